// The demo machine's game file loads through the game loader and runs: what the program does
// when it is started without a game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/testsupport/tempdir.h"
#include "demo/mpu4demo.h"
#include "demo/tests/demotestsupport.h"
#include "drivers/mpu4.h"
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
    fs::copy_file(mpu4demo::layoutPath(), dir.file("mpu4demo.kpw"));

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

    // A whole game: the reels the loader fitted from the layout spin and land, the credit is
    // spent (and whatever the spin paid is added), and the display returns to its idle text.
    for (int r = 0; r < mpu4demo::kReels; ++r)
        EXPECT_EQ(m.reelSteps(r), mpu4demo::kReelSteps) << "reel " << r << " fitted from the layout";
    EXPECT_EQ(m.reelSteps(mpu4demo::kReels), 0);
    m.pressSwitch(mpu4demo::kStartSwitch);
    run(150);
    m.releaseSwitch(mpu4demo::kStartSwitch);
    run(50);
    EXPECT_EQ(text(), "GOOD LUCK   CR00");
    std::vector<int> spinning(mpu4demo::kReels);
    for (int r = 0; r < mpu4demo::kReels; ++r)
        spinning[static_cast<std::size_t>(r)] = m.reelPosition(r);
    run(3000);
    std::vector<int> landed(mpu4demo::kReels);
    for (int r = 0; r < mpu4demo::kReels; ++r)
        landed[static_cast<std::size_t>(r)] = m.reelPosition(r);
    run(500);
    for (int r = 0; r < mpu4demo::kReels; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(m.reelPosition(r), landed[static_cast<std::size_t>(r)]) << "the reel has stopped";
        // The program stops a reel on a symbol: 6 steps apart from the opto flag's edge.
        EXPECT_EQ((96 - landed[static_cast<std::size_t>(r)] + 96 - 93) % 6, 0);
    }
    EXPECT_NE(landed, spinning);
    const std::string idle = text();
    EXPECT_TRUE(idle.starts_with("INSERT COIN CR00") || idle.starts_with("PRESS START CR")) << idle;
    EXPECT_NE(idle.substr(0, 9), "GOOD LUCK");

    m.setPersistent(true); // as the windows run a game: its state is written back
    m.closeGame();
    EXPECT_TRUE(fs::exists(dir.file("mpu4demo.ram"))) << "the credits are kept in the RAM file";
}
