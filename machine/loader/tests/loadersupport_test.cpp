/*
 * Checks the loader's helpers apart from a whole game load: RAM images and companion files, number
 * scanning in text, coin and note mechanisms, sound clocks, the speech header and the award
 * display's text. The file tests work in a temporary folder and compare the bytes left there, and
 * for failed writes the error log too. Tests that need a host take it from a MachineContext, call
 * the helper on it and then look at the hooks, switch matrix or queues it changed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/errorlog.h"
#include "devices/coinentry.h"
#include "machine/loader/gamefile.h"
#include "machine/loader/loadersupport.h"
#include "settingsfixture.h"

namespace {

TEST(RamFile, SizesAndTheTailRule)
{
    // ok and loaded are separate answers: ok turns false for a file of a wrong length, loaded
    // tells whether bytes reached the NVRAM. A missing file is ok but not loaded, so a game
    // without a RAM file is no error.
    struct Case {
        const char* name;
        std::string file; // empty: no file
        bool tailRule;
        bool ok, loaded;
        const char* nvram;
        std::size_t older = 0; // the length of an older board's file
    };
    // The NVRAM is four bytes here. With the tail rule the last four bytes of XABCD are taken,
    // giving ABCD, while a file that is too short is refused with or without the rule. An older
    // length of 2 accepts AB and zeroes the other two bytes, but ABC matches neither 2 nor 4 and
    // is refused.
    const Case cases[] = {
        {"exact", "ABCD", false, true, true, "ABCD"},
        {"one byte longer with the tail rule", "XABCD", true, true, true, "ABCD"},
        {"longer without the tail rule", "XABCD", false, false, false, "----"},
        {"shorter", "AB", false, false, false, "----"},
        {"shorter with the tail rule", "AB", true, false, false, "----"},
        {"empty", std::string("\0", 0), false, false, false, "----"},
        {"missing", "", false, true, false, "----"},
        {"an older board's length: its head, the rest zeroed", "AB", false, true, true, "AB\0\0", 2},
        {"neither length", "ABC", false, false, false, "----", 2},
        {"the full length beside an older one", "ABCD", false, true, true, "ABCD", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string path = dir.file("game.ram");
        // A missing file and an empty one both carry an empty string, so the case name decides
        // whether a file of length 0 is created.
        if (!c.file.empty() || std::string(c.name) == "empty")
            writeText(path, c.file);
        // The dashes show untouched bytes: after a refusal or a missing file the buffer must come
        // back as it went in.
        std::string nvram = "----";
        const RamFileResult r = readRamImage(path, reinterpret_cast<std::uint8_t*>(nvram.data()),
                                             nvram.size(), c.tailRule, c.older);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.loaded, c.loaded);
        // The length is given because one case expects NUL bytes, at which a plain C string would
        // end.
        EXPECT_EQ(nvram, std::string(c.nvram, 4));
        EXPECT_EQ(r.error.empty(), c.ok);
        if (!c.ok)
            EXPECT_NE(r.error.find("game.ram"), std::string::npos);
        // Reading never writes.
        EXPECT_EQ(std::filesystem::exists(path), !c.file.empty() || std::string(c.name) == "empty");
    }
}

TEST(RamFile, WrittenAtomicallyAndLoggedOnFailure)
{
    testsupport::TempDir dir;
    MachineContext ctx;
    MachineHost& h = ctx.host();
    std::array<std::uint8_t, 8> nvram{1, 2, 3, 4, 5, 6, 7, 8};
    h.board.persistence.nvram = nvram.data();
    h.board.persistence.nvramLength = 8;
    h.ramPath = dir.file("game.ram");
    writeText(h.ramPath, "previous");
    // Set up after the old file is written, so that the one replacement counted below is the one
    // made by writeRamFile.
    ReplaceWatch watch(dir.path(), "game.ram");
    EXPECT_TRUE(h.writeRamFile());
    EXPECT_EQ(watch.take(), 1);
    EXPECT_EQ(readText(h.ramPath), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    std::array<std::uint8_t, 8> back{};
    EXPECT_TRUE(readRamImage(h.ramPath, back.data(), back.size(), false).loaded);
    EXPECT_EQ(back, nvram);

    // The folder "gone" is not created, so the write must fail, return false and log the full
    // path.
    h.ramPath = dir.file("gone/game.ram");
    EXPECT_FALSE(h.writeRamFile());
    EXPECT_NE(readText(vorn::errorLogPath()).find("cannot write the RAM file " + h.ramPath),
              std::string::npos);
}

TEST(CompanionFile, WrittenAtomicallyAndLoggedOnFailure)
{
    testsupport::TempDir dir;
    const std::string base = dir.file("game");
    writeText(base + ".eep", "old contents");
    ReplaceWatch watch(dir.path(), "game.eep");
    EXPECT_TRUE(writeCompanionFile(base, "eep", "new", 3));
    EXPECT_EQ(readText(base + ".eep"), "new");
    EXPECT_EQ(watch.take(), 1); // replaced by a rename, never written in place
    // No temporary left beside it.
    int files = 0;
    // Counting the folder's entries finds a leftover temporary whatever its name is.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);

    // A folder that cannot take the file: false, the old file elsewhere untouched.
    EXPECT_FALSE(writeCompanionFile(dir.file("nofolder/game"), "rtc", "x", 1));
    EXPECT_NE(readText(vorn::errorLogPath())
                  .find("cannot write the companion file " + dir.file("nofolder/game.rtc")),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("nofolder")));
    EXPECT_EQ(readText(base + ".eep"), "new");
}

TEST(TextIntValue, NumbersAfterAQuotedName)
{
    struct Case {
        const char* text;
        const char* name;
        int def;
        int value;
    };
    // The number may be quoted, and its prefix sets the base: 0x1F is 31 and 010 is octal 8. A
    // missing name, a missing colon or a value that is no number gives the default, and a number
    // too large for an int stops at 2147483647.
    const Case cases[] = {
        {R"({"id": 0x1F})", "id", -1, 31},    {R"({"id":"42"})", "id", -1, 42},
        {R"({"id":	 -7})", "id", 0, -7}, {R"({"id": 010})", "id", 0, 8},
        {R"({"id": abc})", "id", 5, 5},       {R"({"other": 3})", "id", 5, 5},
        {R"({"id" 3})", "id", 5, 5},          {R"({"id": 99999999999})", "id", 0, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textIntValue(c.text, c.name, c.def), c.value);
    }
    // The last argument is where the search starts. Offset 5 is the colon after the first "id", so
    // the second one is found and gives 2; an offset past the end of the text gives the default.
    EXPECT_EQ(textIntValue(R"({"id": 1, "id": 2})", "id", 0, 5), 2);
    EXPECT_EQ(textIntValue("x", "id", 4, 100), 4);
}

TEST(CoinMech, LayoutCoinButtonsDriveTheMech)
{
    MachineContext ctx;
    MachineHost& h = ctx.host();
    initCoinMech(h, 5, 50, 30, 20);
    ASSERT_TRUE(h.board.inputs.button);
    ASSERT_TRUE(h.board.inputs.keypadColumn);
    EXPECT_EQ(h.board.inputs.keypadColumn(), 5);
    // Taken before the coin, since the check is that bit 0x08 is added and the row's other bits
    // keep their resting state.
    const std::uint8_t before = h.globals.matrix[5];
    EXPECT_TRUE(h.board.inputs.button(0x08, 2, 0));
    EXPECT_EQ(h.globals.matrix[5], before | 0x08);
    EXPECT_FALSE(h.board.inputs.button(0x08, 2, 0)); // busy with the first coin
}

TEST(CoinMech, M1abPatternReversesTheLowNibble)
{
    struct Case {
        int code, sw;
        std::uint32_t pattern;
    };
    // Bits 0 to 3 swap ends, so 0x01 becomes 0x08 and 0x02 becomes 0x04, while bit 4 stays where
    // it is. 0x61 first loses bits 5 and 6, leaving 0x01, and so also gives 0x08.
    const Case cases[] = {
        {0x01, 0, 0x08},   {0x02, 1, 0x04}, {0x04, 2, 0x02}, {0x08, 3, 0x01},
        {0x10, 4, 0x10},   {0x1F, 6, 0x1F}, {0x61, 0, 0x08}, // bits 5 and 6 are dropped
        {0x101, 0, 0x101},                                   // a switch code passes unchanged
        {0x01, 7, 0x01},                                     // so does a switch of 7 or more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(m1abCoinPattern(c.code, c.sw), c.pattern);
    }
}

TEST(CoinMech, PulsesItsRowForTheClosedTime)
{
    struct Case {
        const char* name;
        int row;
        int expectRow; // -1: no byte changes
    };
    const Case cases[] = {{"row 3", 3, 3}, {"row -1 pulses no switch", -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineContext ctx;
        MachineHost& h = ctx.host();
        initCoinMech(h, c.row, 50, 30, 20);
        Z20CoinMech& mech = h.hostMech;
        EXPECT_TRUE(h.mechActive);
        EXPECT_EQ(mech.period, 1000); // a million cycles a second
        // The whole pulse is the closed time plus the time after it, 50 + 30 = 80, and clearAt is
        // the 30 still left when the switch opens.
        EXPECT_EQ(mech.length, 80);
        EXPECT_EQ(mech.clearAt, 30);
        std::array<std::uint8_t, 32> before{};
        std::copy_n(h.globals.matrix, 32, before.begin());
        EXPECT_TRUE(mech.insertCoin(0x04, 0));
        // The whole matrix is compared, so a pulse in a wrong row shows up too. With row -1 the
        // coin is still accepted, but no byte may change.
        for (int i = 0; i < 32; ++i) {
            const std::uint8_t want =
                i == c.expectRow ? static_cast<std::uint8_t>(before[i] | 0x04) : before[i];
            EXPECT_EQ(h.globals.matrix[i], want) << i;
        }
    }

    MachineContext ctx;
    // The note mechanism adds its times the same way: 100 + 40 = 140, with clearAt at 40.
    initNoteMech(ctx.host(), 2, 100, 40);
    EXPECT_TRUE(ctx.host().noteActive);
    EXPECT_EQ(ctx.host().hostNote.length, 140);
    EXPECT_EQ(ctx.host().hostNote.clearAt, 40);
    EXPECT_TRUE(ctx.host().hostNote.start(0x10));
    EXPECT_EQ(ctx.host().globals.matrix[2] & 0x10, 0x10);
}

TEST(FixedSoundClock, ByPlatform)
{
    EXPECT_EQ(fixedSoundClock("ACE100"), 92589);
    EXPECT_EQ(fixedSoundClock("SUMMIT"), 333333);
    EXPECT_EQ(fixedSoundClock("TRIDENT"), 4000000);
    // Zero means that the platform has no fixed sound clock.
    EXPECT_EQ(fixedSoundClock("MPU4"), 0);
}

TEST(SpeechHeader, FirstSoundFile)
{
    testsupport::TempDir dir;
    writeText(dir.file("s1"), std::string("\x07\x5A\xA5\x69\x55", 5));
    writeText(dir.file("s2"), std::string("\x07\x5A\xA5\x69", 4));
    GameFileInfo info;
    EXPECT_FALSE(soundRomHasSpeechHeader(info));
    info.soundRomFiles = {dir.file("s1")};
    EXPECT_TRUE(soundRomHasSpeechHeader(info));
    // The second file has the header but does not count: the first one, a byte short of it,
    // decides. An empty list or a missing file gives false as well.
    info.soundRomFiles = {dir.file("s2"), dir.file("s1")};
    EXPECT_FALSE(soundRomHasSpeechHeader(info));
    info.soundRomFiles = {dir.file("missing")};
    EXPECT_FALSE(soundRomHasSpeechHeader(info));
}

TEST(AwardDisplay, SegmentsOfTheLampRange)
{
    std::vector<std::uint8_t> lamps(2008, 0);
    // Digit j takes the eight lamps from base + 8 * j, one for each bit, with bit 0 first. Bit 7
    // is the point, which the text shows as a character of its own after the digit.
    auto digit = [&](int base, int j, int bits) {
        for (int s = 0; s < 8; ++s)
            lamps[static_cast<std::size_t>(base + 8 * j + s)] = (bits >> s) & 1;
    };
    digit(1973, 0, 0x06);        // 1
    digit(1973, 1, 0x5B | 0x80); // 2.
    digit(1973, 2, 0x40);        // -
    digit(1973, 3, 0x01);        // ? (segment a alone)
    digit(1428, 3, 0x7F);        // 8
    const std::string text = awardDisplayText(lamps.data(), lamps.size());
    EXPECT_EQ(text.substr(0, 6), "12.-? ");
    // The lit lamps add up as 2 + 6 + 1 + 1 for the first four digits and 7 for the 8, which makes
    // 17. With the array cut at 1900 the digits from 1973 on drop out and the 7 remain.
    EXPECT_EQ(text.substr(text.size() - 13), "   8 (17 lit)");
    // Lamps outside 1408-2007 and beyond the array do not count.
    lamps[100] = 1;
    EXPECT_NE(awardDisplayText(lamps.data(), 1900).find("(7 lit)"), std::string::npos);
    EXPECT_NE(awardDisplayText(lamps.data(), lamps.size()).find("(17 lit)"), std::string::npos);
}

TEST(DisplayTrackers, ForgetTheLastGamesFrames)
{
    MachineContext ctx;
    MachineHost& h = ctx.host();
    const std::uint8_t frame[4] = {1, 2, 3, 4};
    h.queueFrame(MachineHost::FrameKind::DotMatrix, frame, 4);
    h.queueFrame(MachineHost::FrameKind::ColourLed, frame, 4);
    // Both kinds hold a frame at this point, so a clear that missed one of the queues would fail
    // below.
    clearDisplayTrackers(h);
    EXPECT_TRUE(h.frameCache(MachineHost::FrameKind::DotMatrix).queue.empty());
    EXPECT_TRUE(h.frameCache(MachineHost::FrameKind::ColourLed).queue.empty());
}

TEST(RomNames, IndexOfTheAddedName)
{
    std::vector<std::string> list;
    EXPECT_EQ(addRomName(list, "a"), 0);
    EXPECT_EQ(addRomName(list, "b"), 1);
    EXPECT_EQ(list.size(), 2u);
}

} // namespace
