// The demo machine's game file loads through the game loader and runs: what the program does
// when it is started without a game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo/mpu4demo.h"
#include "demo/tests/demotestsupport.h"
#include "drivers/mpu4.h"
#include "machine/base/testsupport/tempdir.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"

TEST(Mpu4DemoLoad, GameFileLoadsAndRuns)
{
    // A copy of the game folder, so that the game's settings and RAM written back on closing land
    // in a temporary folder rather than in the build tree.
    testsupport::TempDir dir;
    namespace fs = std::filesystem;
    fs::copy_file(mpu4demo::gamePath(), dir.file("mpu4demo.gam"));
    fs::copy_file(mpu4demo::imagePath(), dir.file("mpu4demo.bin"));

    installGameLoader();
    MachineHost& m = defaultMachine();
    ASSERT_TRUE(m.loadGame(dir.file("mpu4demo.gam"))) << m.lastLoadError();
    EXPECT_EQ(m.systemName(), "MPU4");
    EXPECT_EQ(m.gameName(), "Zendry Demo");
    EXPECT_TRUE(m.missingFiles().empty());

    auto text = [&m] {
        std::string s;
        for (int i = 0; i < 16; ++i)
            s += demotest::alphaLetter(m.alphaChar(i));
        return s;
    };
    auto run = [&m](int ms) {
        for (int i = 0; i < ms; ++i)
            m.runSlice(MPU4_20::kClock / 1000);
    };
    run(1000);
    EXPECT_EQ(text().substr(0, 11), "INSERT COIN");
    m.pressSwitch(mpu4demo::kCoinSwitch[0]);
    run(150);
    m.releaseSwitch(mpu4demo::kCoinSwitch[0]);
    run(500);
    EXPECT_EQ(text(), "PRESS START CR01");

    m.setPersistent(true); // as the windows run a game: its state is written back
    m.closeGame();
    EXPECT_TRUE(fs::exists(dir.file("mpu4demo.ram"))) << "the credits are kept in the RAM file";
}
