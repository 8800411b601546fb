/*
 * Checks the text dump of a layout's binary header, then loads MPU2 games and compares the host's
 * hooks with the board. The dump tests feed hand-made words straight to mpu2HeaderDump and need no
 * game. The loading tests write a game folder, optionally with a layout whose tags set the reel
 * type and triac values, and read the outcome from the loader's stderr output and from the driver.
 * They are built only when LOADER_6800_PROGRAMS is defined.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/tmpu2.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

// A raw header built from 32-bit words.
std::vector<std::uint8_t> mpu2Words(std::initializer_list<std::uint32_t> words)
{
    // Each word is stored low byte first: 11 becomes 0B 00 00 00. The shift runs through 0, 8, 16
    // and 24 bits, and the cast keeps the lowest byte.
    std::vector<std::uint8_t> out;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    return out;
}

// An item is a tag word, a length in bytes and then its data, printed as tag/length. Whatever the
// lengths claim, the walk has to end inside the buffer and still return a complete line.
TEST(Mpu2HeaderDump, WalksTagsSkipsNestedItemsAndStopsAtBadLengths)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> header;
        const char* line;
    };
    // In the second case 7/4 skips the one data word 99, 101/0 has none, and 0xFFFFFFFF ends the
    // walk, so 3/0 is not shown. Array values are signed: length 12 gives three of them. An array
    // that is too long keeps its tag and length but shows no values. For the length near 4 GB, a
    // 32-bit offset of 8 + 4294967288 would wrap to 0 and read the first tag again, so the walk
    // must stop there.
    const Case cases[] = {
        {"empty", {}, "    header:\n"},
        {"plain tags and the end marker", mpu2Words({7, 4, 99, 101, 0, 0xFFFFFFFF, 3, 0}),
         "    header: 7/4 101/0\n"},
        {"array tag with values", mpu2Words({11, 12, 1, static_cast<std::uint32_t>(-2), 3, 5, 0}),
         "    header: 11/12[1,-2,3] 5/0\n"},
        {"nested items of tag 69 are skipped", mpu2Words({69, 0, 4, 7, 0, 0, 6, 4, 1}), "    header: 6/4\n"},
        {"nested item longer than the header", mpu2Words({67, 0xFFFFFFF0, 1, 2, 3}), "    header:\n"},
        {"array tag running past the end", mpu2Words({34, 400, 1, 2}), "    header: 34/400\n"},
        {"length near 4 GB", mpu2Words({9, 0xFFFFFFF8, 9, 0}), "    header: 9/4294967288\n"},
        {"short tail", mpu2Words({9, 0, 1}), "    header: 9/0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mpu2HeaderDump(c.header), c.line);
    }
    // At most 64 values are shown.
    std::vector<std::uint32_t> many = {105, 70 * 4};
    // Seventy values from 0 to 69 take 280 bytes, matching the length word, so the header is well
    // formed and only the display limit cuts the list.
    for (std::uint32_t i = 0; i < 70; ++i)
        many.push_back(i);
    // The bytes are laid out here by hand because mpu2Words takes an initializer list, which can't
    // be made from a vector filled at run time.
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t w : many)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    const std::string line = mpu2HeaderDump(bytes);
    // The bracket right after 63 shows that the list was closed after the 64th value, with value 0
    // being the first.
    EXPECT_NE(line.find(",63]"), std::string::npos) << line;
    EXPECT_EQ(line.find(",64"), std::string::npos) << line;
}

#ifdef LOADER_6800_PROGRAMS

// A game folder holding a filler ROM and the MPU2 test program, a game file with extra lines and,
// when tags are given, a layout.
struct Mpu2Game {
    testsupport::TempDir dir;
    // A null pointer means no layout file and no Layout line in the game file, while an empty
    // vector would still produce both. The tests need that difference to tell a missing layout
    // from a layout with missing tags.
    explicit Mpu2Game(const std::string& extra = {}, const std::vector<std::pair<int, int>>* tags = nullptr)
    {
        writeBytes(dir.file("fill.p1"), std::string(0x800, '\x01'));
        // The program is the second ROM named, after 0x800 bytes of filler, so it runs only if the
        // loader places both images correctly.
        writeBytes(dir.file("prog.p2"), readBytes(std::string(LOADER_6800_PROGRAMS) + "/mpu2prog.bin"));
        std::string gam = "System MPU2\r\nGame Two\r\nROM fill.p1\r\nROM prog.p2\r\n" + extra;
        if (tags) {
            writeLayout(dir.path(), "two.kpw", *tags, {}, 96);
            gam += "Layout two.kpw\r\n";
        }
        writeBytes(dir.file("two.gam"), gam);
    }
    std::string gam() { return dir.file("two.gam"); }
};

TEST(Mpu2Load, SyntheticGameLoadsAndRunsOneSecond)
{
    const std::vector<std::pair<int, int>> tags = {{101, 1}};
    Mpu2Game game({}, &tags);
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TMPU2_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(h.missingFiles().empty());
    // The layout gives only tag 101, so the 1 comes from the file and the 3 for tag 89 is the
    // default.
    EXPECT_NE(out.find("  z20 MPU2: BBReelType(101) 1 MPU2Triac(89) 3\n"), std::string::npos) << out;
    EXPECT_EQ(h.clockRate(), 1000000);
    EXPECT_EQ(h.board.displays.lamps, &d->lamps);
    EXPECT_EQ(h.board.displays.lampCount, 108);
    EXPECT_EQ(h.board.persistence.nvram, nullptr);
    EXPECT_TRUE(h.mechActive);
    EXPECT_EQ(h.hostMech.period, 1000);
    ASSERT_TRUE(h.board.run.minHold);
    EXPECT_EQ(h.board.run.minHold(0), 70);
    ASSERT_TRUE(h.board.reels.device);
    EXPECT_EQ(h.board.reels.device(), &d->reels);
    EXPECT_TRUE(h.board.sound.mix || h.board.sound.fill);

    // Ten slices of 100,000 cycles are one second at this clock rate. The NMI count is checked
    // only as a lower bound.
    for (int i = 0; i < 10; ++i)
        h.runSlice(100000);
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=1.00s PC=", 0), 0u) << line;
    EXPECT_GE(d->nmis, 100u) << line;
    EXPECT_EQ(h.statusLine(), formatM6800Registers(d->board));

    // A second load replaces the board.
    Mpu2Game second;
    // This game has a folder of its own and no layout, so nothing from the first game's files can
    // reach it.
    ASSERT_TRUE(loadGame(h, second.gam())) << h.lastLoadError();
    EXPECT_NE(h.driver(), d);
    EXPECT_EQ(dynamic_cast<TMPU2_20*>(h.driver())->nmis, 0u);
}

TEST(Mpu2Load, TriacAndReelTypeFromTheLayout)
{
    struct Case {
        const char* name;
        bool layout;
        std::vector<std::pair<int, int>> tags;
        const char* line;
    };
    // Without tag 89 the triac value stays 3 whether or not there is a layout; a missing tag must
    // not turn it into 0. The last case uses 7 so that a value read from the file can't be
    // mistaken for the default.
    const Case cases[] = {
        {"no layout", false, {}, "BBReelType(101) 0 MPU2Triac(89) 3"},
        {"layout without tag 89", true, {{6, 1}}, "BBReelType(101) 0 MPU2Triac(89) 3"},
        {"layout with both", true, {{101, 1}, {89, 7}}, "BBReelType(101) 1 MPU2Triac(89) 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mpu2Game game({}, c.layout ? &c.tags : nullptr);
        Machine m;
        testing::internal::CaptureStderr();
        const bool ok = loadGame(*m.host, game.gam());
        const std::string out = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << m.host->lastLoadError();
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }
}

TEST(Mpu2Load, ReelBankHooks)
{
    const std::vector<std::pair<int, int>> tags = {{6, 1}};
    Mpu2Game game({}, &tags);
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(h, game.gam())) << h.lastLoadError();
    testing::internal::GetCapturedStderr();
    auto* d = dynamic_cast<TMPU2_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    // The reel state is changed after the load, so the hooks pass only if they read the board at
    // each call. Bit 0 of the mask stands for reel 0. Positions 12 and 13 differ so that mixing up
    // pos and dispPos would show.
    d->reels.fittedMask = 0x1; // reel 0 fitted, the others absent
    d->reels.r[0].pos = 12;
    d->reels.r[0].dispPos = 13;
    d->reels.r[1].pos = 7;
    struct Case {
        int reel, position, steps, draw;
    };
    // A reel that is not fitted reports 0 steps and a draw position of -1, which keeps it apart
    // from a fitted reel standing at 0. Indexes outside the bank must give fixed answers and not
    // read past the array.
    const Case cases[] = {
        {0, 12, d->reels.r[0].steps, 13},
        {1, 7, 0, -1}, // absent: its stored position still shows
        {10, 0, 0, -1},
        {-1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reel);
        EXPECT_EQ(h.reelPosition(c.reel), c.position);
        EXPECT_EQ(h.board.reels.steps(c.reel), c.steps);
        EXPECT_EQ(h.board.reels.drawPosition(c.reel), c.draw);
    }
}

#endif

} // namespace
