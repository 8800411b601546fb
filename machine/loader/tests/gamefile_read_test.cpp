/*
 * Checks how a game file is read: its lines are parsed into a GameFileInfo and a GameFileConfig,
 * its file names are resolved against the game's folder, and ROM and Layout names that lead out of
 * it are refused. Many tests write a game file into a temporary folder, run readGameFile and
 * compare the lists, numbers and warnings; the name helpers and the line parser are also called
 * directly. At the end, Instance lines are followed from a top game file to the machines it names,
 * to ask whether the set can run in one process.
 */
#include "base/testsupport/tempdir.h"
#include "machine/loader/gamefile.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

void writeText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct Read {
    GameFileInfo info;
    GameFileConfig config;
    bool ok = false;
};

Read readText(const testsupport::TempDir& dir, const std::string& text,
              std::vector<std::string> overrides = {})
{
    Read r;
    writeText(dir.file("game.gam"), text);
    // The overrides travel in the config, so they have to be in place before the read.
    r.config.overrideLines = std::move(overrides);
    r.ok = readGameFile(dir.file("game.gam"), r.info, r.config);
    return r;
}

struct ReadCase {
    const char* name;
    std::string text;
    // Gets the result and the game's folder with a closing slash, so an expected path is the
    // folder plus the name.
    std::function<void(const Read&, const std::string& folder)> check;
};

const ReadCase kReadCases[] = {
    {"DOTROM stays out of the main board's ROM list", "System MPU4\nROM a.p1\nDOTROM d.bin\nROM b.p2\n",
     [](const Read& r, const std::string& f) {
         EXPECT_EQ(r.info.system, "MPU4");
         EXPECT_EQ(r.info.romFiles, (std::vector<std::string>{f + "a.p1", f + "b.p2"}));
         // A DOTROM file is in two lists, its own and the extra one, but not in romFiles.
         EXPECT_EQ(r.info.dotRomFiles, std::vector<std::string>{f + "d.bin"});
         EXPECT_EQ(r.info.extraRomFiles, std::vector<std::string>{f + "d.bin"});
     }},
    {"SLAVEROM goes to the slave and extra lists", "SLAVEROM s.bin\nVIDROM v.bin\nDisk d.img\nSound s1.bin\n",
     [](const Read& r, const std::string& f) {
         EXPECT_EQ(r.info.slaveRomFiles, std::vector<std::string>{f + "s.bin"});
         EXPECT_EQ(r.info.extraRomFiles, std::vector<std::string>{f + "s.bin"});
         EXPECT_TRUE(r.info.romFiles.empty());
         EXPECT_EQ(r.info.videoRomFiles, std::vector<std::string>{f + "v.bin"});
         EXPECT_EQ(r.info.diskFiles, std::vector<std::string>{f + "d.img"});
         EXPECT_EQ(r.info.soundRomFiles, std::vector<std::string>{f + "s1.bin"});
     }},
    {"REEL sets the named reel only", "REEL 3 96 1\nREEL 11 96\nREEL 4\nREEL 0 7\n",
     [](const Read& r, const std::string&) {
         // Reels count from 1, so "REEL 3 96 1" fills index 2. The table holds ten, so reel 11 is
         // dropped; reel 0 and a line with no value also leave the -1 in place.
         std::array<std::int32_t, 10> want;
         want.fill(-1);
         want[2] = 96;
         EXPECT_EQ(r.info.reelOptions, want);
     }},
    {"MasterVolume above 200", "MasterVolume 250\n",
     [](const Read& r, const std::string&) { EXPECT_EQ(r.info.masterVolume, 200); }},
    {"MasterVolume below 0", "MasterVolume -5\n",
     [](const Read& r, const std::string&) { EXPECT_EQ(r.info.masterVolume, 0); }},
    {"defaults without lines", "",
     [](const Read& r, const std::string& f) {
         EXPECT_TRUE(r.ok);
         EXPECT_EQ(r.info.gameFolder, f);
         EXPECT_EQ(r.info.masterVolume, 100);
         EXPECT_EQ(r.info.protocol, 1);
         EXPECT_EQ(r.info.effects, 255);
         // Without a line the value is -1, which keeps it apart from a given 0.
         EXPECT_EQ(r.info.stake, -1);
         EXPECT_EQ(r.info.pluto6Dil1, -1);
     }},
    {"DIP bank bits from bit 0", "DIP 2 10100000\nDIP 4 11111111\nDIP 1\nDIP 3 x1x1x1x1x1x1\n",
     [](const Read& r, const std::string&) {
         // The first character is bit 0: 10100000 sets bits 0 and 2, 1 + 4 = 5. An x counts as 0
         // and characters past the eighth are ignored, so x1x1x1x1x1x1 gives 0xAA. There are three
         // banks, so DIP 4 is dropped, and DIP 1 without bits stays 0.
         EXPECT_EQ(r.config.dip, (std::array<std::uint8_t, 3>{0, 5, 0xAA}));
     }},
    {"numbers and texts",
     "Game Fruit  Party\r\nVariant b\nStake 20\nJackpot 500\nPercentage 78\nVolume 3\n"
     "Delay 2\nEffects 7\nProtocol 2\nLoadMode 1\nPluto6Dil1 1FF\nPluto6Dil2 zz\n"
     "Pluto6LinkPosition 2\nPluto6Game abc\nMinVORN 1.2.3\nStake 99999999999\n",
     [](const Read& r, const std::string&) {
         EXPECT_EQ(r.info.gameName, "Fruit  Party");
         EXPECT_EQ(r.info.variant, "b");
         // The second Stake line replaces the 20, and a number too large for 32 bits is held at
         // the limit.
         EXPECT_EQ(r.info.stake, INT32_MAX);
         EXPECT_EQ(r.info.jackpot, 500);
         EXPECT_EQ(r.info.percentage, 78);
         EXPECT_EQ(r.info.volume, 3);
         EXPECT_EQ(r.info.delay, 2);
         EXPECT_EQ(r.info.effects, 7);
         EXPECT_EQ(r.info.protocol, 2);
         EXPECT_EQ(r.info.loadMode, 1);
         // The value is hexadecimal and keeps its low byte, 1FF becoming FF; text that is no
         // number gives 0.
         EXPECT_EQ(r.info.pluto6Dil1, 0xFF);
         EXPECT_EQ(r.info.pluto6Dil2, 0);
         EXPECT_EQ(r.info.pluto6LinkPosition, 2);
         EXPECT_EQ(r.info.pluto6Game, "abc");
         EXPECT_EQ(r.info.minVersion, "1.2.3");
     }},
    {"keys compare with case; settings lines pass", "system MPU4\nrom x\nTotalIn 100\n   \n",
     [](const Read& r, const std::string&) {
         // Neither lower-case key is recognised, and a line with an unknown key brings no warning,
         // so a setting such as TotalIn passes quietly.
         EXPECT_TRUE(r.info.system.empty());
         EXPECT_TRUE(r.info.romFiles.empty());
         EXPECT_TRUE(r.info.warnings.empty());
     }},
    {"RAM and Layout always inside the folder", "RAM C:\\games\\x.ram\nLayout sub\\lay.dat.\n",
     [](const Read& r, const std::string& f) {
         // Unlike a ROM name, a RAM name with a drive letter is put under the folder as it stands.
         // Backslashes turn into slashes, and the trailing dot of the Layout name goes.
         EXPECT_EQ(r.info.ramPath, f + "C:/games/x.ram");
         EXPECT_EQ(r.info.layoutPath, f + "sub/lay.dat");
     }},
    {"a long line is one line", "Game " + std::string(600, 'x') + "\n",
     [](const Read& r, const std::string&) {
         // The line is longer than the 511 characters that are kept, and the name is then cut
         // again to 255.
         EXPECT_EQ(r.info.gameName, std::string(255, 'x'));
         ASSERT_EQ(r.info.warnings.size(), 1u);
         EXPECT_NE(r.info.warnings[0].find("longer than 511"), std::string::npos);
     }},
};

TEST(GameFileRead, Lines)
{
    for (const auto& c : kReadCases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const Read r = readText(dir, c.text);
        EXPECT_TRUE(r.ok);
        c.check(r, dir.path() + "/");
    }
}

TEST(GameFileRead, MissingFileAndFolderless)
{
    testsupport::TempDir dir;
    GameFileInfo info;
    GameFileConfig config;
    EXPECT_FALSE(readGameFile(dir.file("none.gam"), info, config));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.gam")));
    // A name without a folder gives an empty one. A backslash also ends the folder part, and the
    // separator stays on so that a name can be appended.
    EXPECT_EQ(gameFolderOf("game.gam"), "");
    EXPECT_EQ(gameFolderOf("C:\\g\\game.gam"), "C:\\g\\");
}

TEST(GameFileRead, ReadResetsConfigAndAppliesOverridesLast)
{
    testsupport::TempDir dir;
    Read r;
    // Leftovers as from an earlier read, which have to be gone afterwards. overrideLines sits in
    // the same config and has to survive the reset.
    r.config.dip = {1, 2, 3};
    r.config.stakeCode = 9;
    r.config.overrideLines = {"System SCORPION4", "ROM extra.bin", "DIP 1 1"};
    writeText(dir.file("game.gam"), "System MPU4\nROM a.bin\n");
    ASSERT_TRUE(readGameFile(dir.file("game.gam"), r.info, r.config));
    EXPECT_EQ(r.info.system, "SCORPION4");
    // An override for a single value such as System replaces it, while a ROM override adds to the
    // list.
    EXPECT_EQ(r.info.romFiles.size(), 2u);
    EXPECT_EQ(r.config.dip, (std::array<std::uint8_t, 3>{1, 0, 0}));
    EXPECT_EQ(r.config.stakeCode, 0);
}

// A tail past 511 characters that reads like a key line must not become one.
// A ROM image named again (by the same name, or one that finds it without regard to case) joins
// the list once, in the place it was first named, with one warning that counts the lines.
TEST(GameFileRead, RepeatedRomNamesListTheImageOnce)
{
    testsupport::TempDir dir;
    // Only this image exists. "ROM A.P1" therefore finds it by the search without case, while the
    // two b.p2 lines are matched by their name alone.
    writeText(dir.file("a.p1"), "image");
    std::string text = "System MPU4\nROM a.p1\nROM b.p2\n";
    // The one line above, these 100000 and the A.P1 below make the 100002 of the warning.
    for (int i = 0; i < 100000; ++i)
        text += "ROM a.p1\n";
    text += "ROM A.P1\nROM b.p2\n";
    const Read r = readText(dir, text);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.info.romFiles, (std::vector<std::string>{dir.file("a.p1"), dir.file("b.p2")}));
    EXPECT_EQ(r.info.warnings,
              (std::vector<std::string>{"ROM \"a.p1\" is listed 100002 times; it is read once",
                                        "ROM \"b.p2\" is listed 2 times; it is read once"}));
}

TEST(GameFileRead, LongLineTailIsNoKeyLine)
{
    testsupport::TempDir dir;
    // "Game " and 506 letters make exactly 511 characters, so a reader that split long lines there
    // would find "ROM evil.bin" at the start of the next piece.
    std::string line = "Game " + std::string(506, 'x') + "ROM evil.bin\n";
    const Read r = readText(dir, "System MPU4\n" + line);
    EXPECT_TRUE(r.info.romFiles.empty());
}

TEST(GameFileRead, NulLinesIgnoredAndReported)
{
    testsupport::TempDir dir;
    // The length is given because of the NUL inside. 32 characters stop just short of the last
    // line end, so ROM b.bin is also read from an unterminated line.
    const Read r = readText(dir, std::string("System MPU4\nROM a\0.bin\nROM b.bin\n", 32));
    EXPECT_EQ(r.info.romFiles, std::vector<std::string>{dir.path() + "/b.bin"});
    ASSERT_EQ(r.info.warnings.size(), 1u);
    EXPECT_NE(r.info.warnings[0].find("line 2"), std::string::npos);
}

TEST(GameFileRead, CcTalkKeys)
{
    struct KeyCase {
        const char* line;
        int slot;
        std::vector<int> bytes; // empty: nothing stored
    };
    // The start of the key picks the slot: BNV 0, Mech 1, Hop1 2, Hop2 3. A BNVkey is six decimal
    // digits with a byte for each, a Deskey sixteen hexadecimal digits in eight bytes. One digit
    // or one pair too few stores nothing.
    const KeyCase cases[] = {
        {"BNVkey 123456", 0, {1, 2, 3, 4, 5, 6}},
        {"MechBNVkey 000009", 1, {0, 0, 0, 0, 0, 9}},
        {"Hop1BNVkey 111111", 2, {1, 1, 1, 1, 1, 1}},
        {"Hop2BNVkey 222222", 3, {2, 2, 2, 2, 2, 2}},
        {"BNVkey 12345", 0, {}},
        {"BNVDeskey 0011223344556677", 0, {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}},
        {"MechDeskey FFEEDDCCBBAA9988", 1, {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88}},
        {"Hop1Deskey 0102030405060708", 2, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"Hop2Deskey 01020304050607", 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        GameFileInfo info;
        GameFileConfig config;
        int slot = -1;
        std::vector<int> got;
        config.setSerialKey = [&](int s, const std::array<std::uint8_t, 6>& k) {
            slot = s;
            got.assign(k.begin(), k.end());
        };
        config.setDesKey = [&](int s, const std::array<std::uint8_t, 8>& k) {
            slot = s;
            got.assign(k.begin(), k.end());
        };
        GameFileReader(info, config).parseLine(c.line);
        EXPECT_EQ(got, c.bytes);
        // With nothing stored no callback ran, so slot is still -1 and is not compared with the
        // row's.
        if (!c.bytes.empty())
            EXPECT_EQ(slot, c.slot);
    }
}

TEST(GameFileNames, Resolution)
{
    struct NameCase {
        const char* name;
        const char* folder;
        const char* value;
        const char* want;
    };
    // A drive letter or a leading backslash makes a name absolute, and the folder is not put in
    // front. Dots and blanks at the end of each part are dropped, the folder part included.
    const NameCase cases[] = {
        {"drive letter unchanged", "/g/", "C:\\roms\\a.bin", "C:/roms/a.bin"},
        {"backslash start unchanged", "/g/", "\\roms\\a.bin", "/roms/a.bin"},
        {"relative with subfolder", "/g/", "sub\\a.bin", "/g/sub/a.bin"},
        {"trailing dot and blank dropped", "/g/", "sub.\\a.bin. ", "/g/sub/a.bin"},
        {"folder with backslashes", "C:\\g\\", "a.bin", "C:/g/a.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveGameFile(c.folder, c.value), c.want);
    }
}

TEST(GameFileNames, MissingNameMatchedWithoutCase)
{
    testsupport::TempDir dir;
    writeText(dir.file("Roms/GAME.P1"), "x");
    writeText(dir.file("exact.bin"), "x");
    const std::string f = dir.path() + "/";
    // The folder part is matched without case as well as the file name, and the path returned is
    // the one on disk.
    EXPECT_EQ(resolveGameFile(f, "roms\\game.p1"), f + "Roms/GAME.P1");
    EXPECT_EQ(resolveGameFile(f, "exact.bin"), f + "exact.bin");
    // Still missing: the name as the game gave it, for the missing-file report.
    EXPECT_EQ(resolveGameFile(f, "roms\\other.p1"), f + "roms/other.p1");
    // A name that climbs out is not searched for.
    EXPECT_EQ(resolveGameFile(f + "Roms/", "../EXACT.BIN"), f + "Roms/../EXACT.BIN");
}

TEST(GameFileNames, OutsideTheFolder)
{
    struct OutsideCase {
        const char* name;
        bool outside;
    };
    // What counts is where the path ends up: sub/../a.bin comes back to the folder, while two
    // steps up from sub end one above it. Two dots with a blank behind them, and three dots, count
    // as leading out too.
    const OutsideCase cases[] = {
        {"a.bin", false},      {"sub/../a.bin", false}, {"../a.bin", true}, {"sub\\..\\..\\a", true},
        {"/etc/passwd", true}, {"C:\\x", true},         {"\\x", true},      {".. /a", true},
        {"...\\a", true},      {"./a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reachesOutsideFolder(c.name), c.outside);
    }

    // ROM and Layout lines that lead out of the folder are refused, naming the path they led to;
    // the RAM line that climbs out is not used.
    testsupport::TempDir dir;
    const std::string parent = std::filesystem::path(dir.path()).parent_path().string();
    // The first RAM line climbs out and is dropped, and the second is used, its path kept with the
    // "sub/.." as written. The warnings follow the order of the lines.
    const Read r =
        readText(dir, "ROM ../x.bin\nRAM ..\\..\\x.ram\nLayout ../shared/l.dat\nRAM sub/../g.ram\n");
    EXPECT_TRUE(r.info.romFiles.empty());
    EXPECT_EQ(r.info.layoutPath, "");
    EXPECT_EQ(r.info.ramPath, dir.path() + "/sub/../g.ram");
    ASSERT_EQ(r.info.warnings.size(), 3u);
    EXPECT_EQ(r.info.warnings[0], "the ROM file \"../x.bin\" is refused: it resolves to " + parent +
                                      "/x.bin, outside the game's folder");
    EXPECT_NE(r.info.warnings[1].find("is not used"), std::string::npos);
    EXPECT_EQ(r.info.warnings[2], "the Layout file \"../shared/l.dat\" is refused: it resolves to " + parent +
                                      "/shared/l.dat, outside the game's folder");
    // The RAM name that was not used brings a warning but no entry in this list.
    EXPECT_EQ(r.info.refusedFiles,
              (std::vector<std::string>{"ROM " + parent + "/x.bin", "Layout " + parent + "/shared/l.dat"}));

    const Read refused = readText(dir, "RAM ../x.ram\n");
    EXPECT_TRUE(refused.info.ramPath.empty());
}

TEST(GameFileNames, RomAndLayoutNamesResolvingOutsideTheFolderAreRefused)
{
    testsupport::TempDir dir;
    writeText(dir.file("game/prog.bin"), "x");
    writeText(dir.file("game/sub/l.kpw"), "x");
    writeText(dir.file("elsewhere/prog.bin"), "x");
    // Two links: the first leads to the game's folder from outside, the second from inside that
    // folder to a place elsewhere.
    std::filesystem::create_directory_symlink(dir.file("game"), dir.file("linked"));
    std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("game/shared"));
    const std::string game = dir.file("game");
    const std::string folderName = std::filesystem::path(game).filename().string();
    struct Case {
        const char* name;
        std::string gameFile; // the game file as it is opened
        std::string value;    // the name the ROM and Layout lines give
        std::string refused;  // the path the refusal names; empty when the name is taken
    };
    // Absolute and climbing names are judged by where they lead, and the folder is recognised by
    // its link and by its real name. A link inside the folder is accepted although its target lies
    // elsewhere. The neighbour case needs the comparison to stop at a folder boundary, since
    // "game2" begins with "game".
    const Case cases[] = {
        {"an absolute name inside the folder", game + "/g.gam", game + "/prog.bin", ""},
        {"climbing out and back in", game + "/g.gam", "../" + folderName + "/prog.bin", ""},
        {"the real name of a folder opened through a link", dir.file("linked/g.gam"), game + "/prog.bin", ""},
        {"a link the user put into the folder", game + "/g.gam", "shared/prog.bin", ""},
        {"climbing out", game + "/g.gam", "sub/../../elsewhere/prog.bin", dir.file("elsewhere/prog.bin")},
        {"an absolute name elsewhere", game + "/g.gam", dir.file("elsewhere/prog.bin"),
         dir.file("elsewhere/prog.bin")},
        {"a name beginning with a backslash", game + "/g.gam", "\\etc\\passwd", "/etc/passwd"},
        {"a drive letter", game + "/g.gam", "C:\\roms\\a.bin", "C:/roms/a.bin"},
        {"the folder's neighbour sharing its name's start", game + "/g.gam", game + "2/prog.bin",
         game + "2/prog.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* key : {"ROM", "Layout"}) {
            SCOPED_TRACE(key);
            writeText(c.gameFile, std::string(key) + " " + c.value + "\n");
            GameFileInfo info;
            GameFileConfig config;
            ASSERT_TRUE(readGameFile(c.gameFile, info, config));
            const std::string taken =
                std::string(key) == "ROM" ? (info.romFiles.empty() ? "" : info.romFiles[0]) : info.layoutPath;
            if (c.refused.empty()) {
                EXPECT_FALSE(taken.empty());
                EXPECT_TRUE(info.refusedFiles.empty());
                // front() is reached only when the expectation fails, that is, with a warning in
                // the list.
                EXPECT_TRUE(info.warnings.empty()) << info.warnings.front();
                continue;
            }
            EXPECT_EQ(taken, "");
            EXPECT_EQ(info.refusedFiles, std::vector<std::string>{std::string(key) + " " + c.refused});
            ASSERT_EQ(info.warnings.size(), 1u);
            EXPECT_NE(info.warnings[0].find("is refused: it resolves to " + c.refused + ", outside"),
                      std::string::npos)
                << info.warnings[0];
        }
    }
}

TEST(GameFileNames, InstanceLines)
{
    InstanceLine line;
    // The path must stand in quotes; what follows is read as pairs of an option and its number.
    EXPECT_TRUE(parseInstanceLine("/top/", " \"sub\\slave.gam\" -X 10 -Y 20 -Mode 1 -W 640 -H 480", line));
    EXPECT_EQ(line.gamePath, "/top/sub/slave.gam");
    EXPECT_EQ(std::vector<int>({line.x, line.y, line.mode, line.width, line.height}),
              std::vector<int>({10, 20, 1, 640, 480}));

    InstanceLine partial;
    EXPECT_TRUE(parseInstanceLine("/top/", "\"C:\\g\\s.gam\" -X 5", partial));
    EXPECT_EQ(partial.gamePath, "C:/g/s.gam");
    EXPECT_EQ(partial.x, 5);
    // An option that is not on the line leaves its field at 0.
    EXPECT_EQ(partial.height, 0);

    InstanceLine none;
    EXPECT_FALSE(parseInstanceLine("/top/", "slave.gam -X 1", none));

    testsupport::TempDir dir;
    // The second line has no quoted path, so it adds no instance.
    const Read r = readText(dir, "Instance \"a.gam\" -X 1\nInstance broken\n");
    ASSERT_EQ(r.info.instances.size(), 1u);
    EXPECT_EQ(r.info.instances[0].gamePath, dir.path() + "/a.gam");
}

TEST(GameFileSet, InProcessEligibility)
{
    testsupport::TempDir dir;
    writeText(dir.file("top.gam"), "System MPU5\nInstance \"a.gam\" -X 0\nInstance \"b.gam\"\n");
    writeText(dir.file("a.gam"), "System PLUTO6\nInstance \"c.gam\"\n"); // only the top's count
    writeText(dir.file("b.gam"), "System spACE\n");
    std::string error;
    // MPU5 and PLUTO6 are accepted, so the error names b.gam, the one machine that cannot join a
    // set. The file c.gam was never written, so following a.gam's own Instance line would meet a
    // missing file.
    EXPECT_FALSE(checkInProcessSet(dir.file("top.gam"), error));
    EXPECT_EQ(error, dir.file("b.gam") + ": the spACE board cannot yet run as one machine among several");

    // Without a System line the message puts a fixed text where the board's name would be.
    writeText(dir.file("b.gam"), "Game no system\n");
    EXPECT_FALSE(checkInProcessSet(dir.file("top.gam"), error));
    EXPECT_EQ(error,
              dir.file("b.gam") + ": the (no System line) board cannot yet run as one machine among several");

    writeText(dir.file("b.gam"), "System SCORPION4\r\n");
    // The text of the failed call is still in here, and the last check expects an empty one.
    error.clear();
    EXPECT_TRUE(checkInProcessSet(dir.file("top.gam"), error));
    EXPECT_TRUE(error.empty());
}

} // namespace
