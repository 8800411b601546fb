// The MPU6 bring-up branch: a game made here (a game file with the board's own ColdFire test
// program as its ROM) loads through loadGame when TAMB_MPU6_OLD is set, and runs.
#include "loaderfixture.h"

#include "base/testsupport/scopedenv.h"
#include "drivers/tmpu6.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_MPU6_PROGRAM

// A game folder with the program as its one ROM and the program's part picked by its byte.
struct Mpu6Game {
    testsupport::TempDir dir;
    // Stays false when the program cannot be read, so a test must check it before loading; no
    // files are written in that case.
    bool ready = false;
    explicit Mpu6Game(uint8_t part)
    {
        // Empty content ends the constructor early, and each test's ASSERT on ready then stops it
        // before loadGame meets a missing game file.
        std::string rom = readBytes(LOADER_MPU6_PROGRAM);
        if (rom.empty())
            return;
        // Pads the image with 0xFF to 8192 bytes, the size the load message is expected to report.
        // It has to come before the next line, which writes at offset 0x1000 and needs the string
        // to reach that far.
        rom.resize(0x2000, '\xFF');
        rom[0x1000] = static_cast<char>(part);
        writeBytes(dir.file("prog.bin"), rom);
        writeBytes(dir.file("six.gam"), "System MPU6\r\nGame Six\r\nROM prog.bin\r\n");
        ready = true;
    }
    std::string gam() { return dir.file("six.gam"); }
};

// Returns loadGame's own result and hands over the captured stderr text when out is given. The
// capture ends before the return, since googletest allows one stderr capture at a time and the
// tests start their own afterwards.
bool loadQuietly(MachineHost& h, Mpu6Game& game, std::string* out = nullptr)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    const std::string text = testing::internal::GetCapturedStderr();
    if (out)
        *out = text;
    return ok;
}

TEST(Mpu6OldLoad, LoadsAsTmpu6WithItsSwitchAndRuns)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", "1");
    testsupport::ScopedEnv door("MPU6_DOORCOL", "3");
    testsupport::ScopedEnv rows("MPU6_DOORROWS", "5");
    Mpu6Game game(2);
    ASSERT_TRUE(game.ready) << "the ColdFire test program was not assembled";
    Machine m;
    MachineHost& h = *m.host;
    std::string out;
    ASSERT_TRUE(loadQuietly(h, game, &out)) << h.lastLoadError();
    // The cast gives null for any other driver class, so this proves which driver the switch
    // selected.
    auto* d = dynamic_cast<TMPU6*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_NE(out.find("[MPU6] loaded ROM: 8192 bytes; reset vec SSP=2001f000 PC=00000400"),
              std::string::npos)
        << out;
    EXPECT_EQ(h.clockRate(), 66000000);
    // Compares addresses, not contents: the host must save from the board's own battery RAM, not
    // from a copy.
    EXPECT_EQ(h.board.persistence.nvram, d->board.batteryRam.data());
    EXPECT_EQ(h.board.persistence.nvramLength, 524288);
    // Read before the first slice, so these are the reset values: PC is 0x400 and A7 is the
    // 2001F000 from the reset vector in the load message.
    EXPECT_EQ(h.statusLine(), "PC=000400  D0=00000000 D1=00000000 D2=00000000 D3=00000000 D4=00000000 "
                              "D5=00000000 D6=00000000 D7=00000000\nA0=00000000 A1=00000000 A2=00000000 "
                              "A3=00000000 A4=00000000 A5=00000000 A6=00000000 A7=2001F000  --Z-- S- I7 L0");
    testing::internal::CaptureStderr();
    h.runSlice(100000);
    testing::internal::GetCapturedStderr();
    std::string text;
    for (int i = 0; i < 16; ++i)
        text += static_cast<char>(h.textDisplayChar(i));
    EXPECT_EQ(text, "A       X       ");
    EXPECT_EQ(h.peekByte(0x20000040), 0x35) << "the door switch through its developer switches";
}

// Joins four host byte reads, high byte first, as the ColdFire stores a long: 20 00 00 21 gives
// 0x20000021.
uint32_t hostLong(MachineHost& h, uint32_t a)
{
    uint32_t v = 0;
    for (uint32_t k = 0; k < 4; ++k)
        v = v << 8 | static_cast<uint32_t>(h.peekByte(a + k));
    return v;
}

// The program's parts loaded as games and read back through the host's calls only: the PIT
// interrupts counted, MOVEC and TRAP, the Barbus answers with the display and reel, the ccTalk
// acceptor.
TEST(Mpu6OldLoad, TheProgramThroughTheHostCalls)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", "1");
    testsupport::ScopedEnv reply("MPU6_BARBUSREPLY", "1");
    testsupport::ScopedEnv hz("MPU6_REELHZ", "660000");
    testsupport::ScopedEnv dev("MPU6_CCTALKDEV", "1");
    constexpr uint32_t kSram = 0x20000000;
    struct Check {
        uint32_t address;
        std::vector<uint8_t> bytes;
    };
    struct Case {
        uint8_t part;
        std::vector<Check> checks;
    };
    // The CRC covers the three answer bytes without the leading 0x7F, and the expected frame below
    // holds it low byte first.
    const uint16_t crc = MPU6::barbusCrc(std::vector<uint8_t>{0x21, 0xF1, 0xF0}.data(), 3);
    // Two ccTalk frames back to back. The request is 02 00 01 F5 with checksum 08, which brings
    // the sum to 0x100, zero in the low byte. The reply goes to address 1 with length 0x0D, the 13
    // letters of the name; its checksum is not compared.
    std::vector<uint8_t> coin{0x02, 0x00, 0x01, 0xF5, 0x08, 0x01, 0x0D, 0x02, 0x00};
    for (char c : std::string("Coin Acceptor"))
        coin.push_back(static_cast<uint8_t>(c));
    // In part 1, 0x2001EFF8 is eight bytes below the starting stack 0x2001F000, where a ColdFire
    // exception frame lands. Its first word 0x4094 means format 4 and vector 0x94 / 4 = 37, which
    // is TRAP #5.
    const std::vector<Case> cases{
        {1,
         {{kSram + 0x10, {0x20, 0x00, 0x00, 0x21}},
          {kSram + 0x14, {0, 0, 0, 0}},
          {kSram + 0x18, {0, 0, 0xAA, 0x55}},
          {kSram + 0x1C, {0, 0, 0, 1}},
          {0x2001EFF8, {0x40, 0x94}}}},
        {3,
         {{kSram + 0x100,
           {0x7F, 0x21, 0x00, 0x00, 0x00, 0x7F, 0x21, 0xF1, 0xF0, static_cast<uint8_t>(crc),
            static_cast<uint8_t>(crc >> 8)}}}},
        {4, {{kSram + 0x200, coin}}},
    };
    // A new game and machine for each part, so no SRAM or display state carries over from the part
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.part));
        Mpu6Game game(c.part);
        ASSERT_TRUE(game.ready);
        Machine m;
        MachineHost& h = *m.host;
        ASSERT_TRUE(loadQuietly(h, game)) << h.lastLoadError();
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i)
            h.runSlice(100000);
        testing::internal::GetCapturedStderr();
        for (const Check& k : c.checks)
            for (size_t i = 0; i < k.bytes.size(); ++i)
                EXPECT_EQ(h.peekByte(k.address + static_cast<uint32_t>(i)), k.bytes[i])
                    << std::hex << k.address << "+" << i;
        if (c.part == 3) {
            std::string text;
            // Only the low six bits are compared, so 'H' (0x48) counts as 0x08 on both sides.
            for (int i = 0; i < 5; ++i)
                text += static_cast<char>(h.alphaChar(i) & 0x3F);
            EXPECT_EQ(text, (std::string{'H' & 0x3F, 'E' & 0x3F, 'L' & 0x3F, 'L' & 0x3F, 'O' & 0x3F}));
            // The classic alpha cells the host offers follow the same display by the slice.
            ASSERT_NE(h.board.displays.classicAlpha, nullptr);
            ASSERT_NE(h.board.displays.classicLamps, nullptr);
            EXPECT_EQ(h.board.displays.classicAlpha->chars[0], 'H' & 0x3F);
            EXPECT_EQ(h.board.displays.classicAlpha->chars[4], 'O' & 0x3F);
            EXPECT_NE(h.reelPosition(0), 0) << "the reel node turned reel 0";
            EXPECT_EQ(h.reelPosition(1), 0);
        }
    }
    // PIT 0 every 4th step: the program's count in SRAM grows with the run.
    Mpu6Game game(0);
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(loadQuietly(h, game)) << h.lastLoadError();
    // Two equal slices are compared, so a counter that stops after the first one fails as well as
    // one that never starts.
    h.runSlice(10000);
    const uint32_t first = hostLong(h, kSram);
    h.runSlice(10000);
    const uint32_t second = hostLong(h, kSram);
    EXPECT_GT(first, 100u);
    EXPECT_GT(second, first + 100u);
}

TEST(Mpu6OldLoad, WithoutTheSwitchMpu6IsTheColdFireRow)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", nullptr);
    Mpu6Game game(0);
    ASSERT_TRUE(game.ready);
    Machine m;
    MachineHost& h = *m.host;
    // The result is ignored on purpose: only the choice of driver matters here, not whether this
    // program loads under it.
    loadQuietly(h, game);
    EXPECT_EQ(dynamic_cast<TMPU6*>(h.driver()), nullptr);
    const DriverEntry* e = selectDriver(driverTable(), "MPU6", false);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->driverClass, "TMPU6_20");
}

TEST(Mpu6OldLoad, SaveIsRefusedAndTheMachineIsUnchanged)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", "1");
    Mpu6Game game(0);
    ASSERT_TRUE(game.ready);
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(loadQuietly(h, game)) << h.lastLoadError();
    auto* d = dynamic_cast<TMPU6*>(h.driver());
    ASSERT_NE(d, nullptr);
    testing::internal::CaptureStderr();
    // Moves the machine off its reset state, so that an unwanted reset during the refused save
    // would show in the values compared below.
    h.runSlice(10000);
    testing::internal::GetCapturedStderr();
    const uint32_t pc = d->getPC(), cycles = d->Total_cycles;
    const uint64_t steps = d->board.steps();
    // A copy, because the board's own array would only be compared with itself afterwards.
    const std::vector<uint8_t> sram(d->board.sram.begin(), d->board.sram.end());
    // Turned on so that the refusal checked below is the board's own answer.
    h.snapshotsEnabled = true;
    std::string text;
    EXPECT_EQ(h.writeSnapshotFile(game.dir.file("six.qsnap"), 0, text), 1);
    EXPECT_EQ(text, "this board has no portable state yet");
    // A refused save must not leave even an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(game.dir.file("six.qsnap")));
    EXPECT_EQ(d->getPC(), pc);
    EXPECT_EQ(d->Total_cycles, cycles);
    EXPECT_EQ(d->board.steps(), steps);
    EXPECT_TRUE(std::equal(sram.begin(), sram.end(), d->board.sram.begin()));
}

#endif

} // namespace
