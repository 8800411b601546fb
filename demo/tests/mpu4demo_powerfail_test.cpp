// The demo machine powered down at close: its program sees the AC sense stop, counts the power
// failure and saves it with the credits, and that is what the RAM file keeps and the next cold
// start reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/files.h"
#include "base/testsupport/tempdir.h"
#include "demo/mpu4demo.h"
#include "demo/tests/demotestsupport.h"
#include "drivers/mpu4.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"
#include "machine/state/savestates.h"

namespace {

using demotest::sym;

void runMs(MachineHost& m, int ms)
{
    for (int i = 0; i < ms; ++i)
        m.runSlice(MPU4_20::kClock / 1000);
}

std::string shown(MachineHost& m)
{
    std::string s;
    for (int i = 0; i < 16; ++i)
        s += demotest::alphaLetter(m.alphaChar(i));
    return s;
}

} // namespace

TEST(Mpu4DemoPowerFail, TheRamFileKeepsWhatTheProgramSavedOnItsWayDown)
{
    testsupport::TempDir dir;
    const std::string game = demotest::copyDemoFolder(dir);
    installGameLoader();
    installSaveStates();
    MachineHost& m = defaultMachine();
    ASSERT_TRUE(m.loadGame(game)) << m.lastLoadError();
    EXPECT_TRUE(m.board.persistence.powerDown) << "the MPU4 board has an AC sense";
    runMs(m, 1000);
    m.pressSwitch(mpu4demo::kCoinSwitch[1]);
    runMs(m, 150);
    m.releaseSwitch(mpu4demo::kCoinSwitch[1]);
    runMs(m, 500);
    ASSERT_EQ(shown(m), "PRESS START CR02");
    ASSERT_EQ(m.peekByte(sym("NVDOWNS")), 0);

    testing::internal::CaptureStderr();
    m.powerDown();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[STATE] power-down at close: RAM file written with the program's checksum"),
              std::string::npos)
        << log;

    // The RAM file holds the program's own power-down: the failure counted, credits and count
    // with their check bytes.
    std::string ram;
    ASSERT_TRUE(vorn::readWholeFile(dir.file("mpu4demo.ram"), ram));
    ASSERT_GE(ram.size(), 0x800u);
    auto at = [&ram](const char* name) { return static_cast<uint8_t>(ram[sym(name)]); };
    EXPECT_EQ(at("NVDOWNS"), 1);
    EXPECT_EQ(at("NVDSUM"), 1 ^ 0xA5);
    EXPECT_EQ(at("CREDITS"), 2);
    EXPECT_EQ(at("NVSUM"), 2 ^ 0xA5);
    EXPECT_EQ(at("NVSIG"), 'Z');

    // The running machine is put back as it was before the power went, and plays on.
    EXPECT_EQ(m.peekByte(sym("NVDOWNS")), 0);
    runMs(m, 200);
    EXPECT_EQ(shown(m), "PRESS START CR02");

    // A cold start from the RAM file finds the count and the credits valid.
    std::filesystem::remove(game + ".qsnap");
    ASSERT_TRUE(m.loadGame(game)) << m.lastLoadError();
    runMs(m, 1000);
    EXPECT_EQ(m.peekByte(sym("NVDOWNS")), 1);
    EXPECT_EQ(shown(m), "PRESS START CR02");
}
