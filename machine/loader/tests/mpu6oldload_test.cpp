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
    bool ready = false;
    explicit Mpu6Game(uint8_t part)
    {
        std::string rom = readBytes(LOADER_MPU6_PROGRAM);
        if (rom.empty())
            return;
        rom.resize(0x2000, '\xFF');
        rom[0x1000] = static_cast<char>(part);
        writeBytes(dir.file("prog.bin"), rom);
        writeBytes(dir.file("six.gam"), "System MPU6\r\nGame Six\r\nROM prog.bin\r\n");
        ready = true;
    }
    std::string gam() { return dir.file("six.gam"); }
};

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
    auto* d = dynamic_cast<TMPU6*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_NE(out.find("[MPU6] loaded ROM: 8192 bytes; reset vec SSP=2001f000 PC=00000400"),
              std::string::npos)
        << out;
    EXPECT_EQ(h.clockRate(), 66000000);
    EXPECT_EQ(h.board.persistence.nvram, d->board.batteryRam.data());
    EXPECT_EQ(h.board.persistence.nvramLength, 524288);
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

TEST(Mpu6OldLoad, WithoutTheSwitchMpu6IsTheColdFireRow)
{
    testsupport::ScopedEnv old("TAMB_MPU6_OLD", nullptr);
    Mpu6Game game(0);
    ASSERT_TRUE(game.ready);
    Machine m;
    MachineHost& h = *m.host;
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
    h.runSlice(10000);
    testing::internal::GetCapturedStderr();
    const uint32_t pc = d->getPC(), cycles = d->Total_cycles;
    const uint64_t steps = d->board.steps();
    const std::vector<uint8_t> sram(d->board.sram.begin(), d->board.sram.end());
    h.snapshotsEnabled = true;
    std::string text;
    EXPECT_EQ(h.writeSnapshotFile(game.dir.file("six.qsnap"), 0, text), 1);
    EXPECT_EQ(text, "this board has no portable state yet");
    EXPECT_FALSE(std::filesystem::exists(game.dir.file("six.qsnap")));
    EXPECT_EQ(d->getPC(), pc);
    EXPECT_EQ(d->Total_cycles, cycles);
    EXPECT_EQ(d->board.steps(), steps);
    EXPECT_TRUE(std::equal(sram.begin(), sram.end(), d->board.sram.begin()));
}

#endif

} // namespace
