// Two demo machines side by side in one process, each on a thread of its own, playing different
// games: each ends exactly where the same game run alone ends, so no state of one reaches the
// other through the process.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/testsupport/tempdir.h"
#include "demo/mpu4demo.h"
#include "demo/tests/demotestsupport.h"
#include "drivers/mpu4.h"
#include "machine/host/machinecontext.h"
#include "machine/loader/loadgame.h"
#include "machine/state/savestates.h"

namespace {

using demotest::sym;

// The second game: the demo's program with its coins worth three times as much and another
// attract message, under a game file of its own name.
constexpr std::array<uint8_t, 4> kTripleCoins = {3, 6, 15, 30};
constexpr char kOtherMessage[] = "FEED ME NOW";

std::string makeGame(const testsupport::TempDir& dir, bool other)
{
    const std::string gam = demotest::copyDemoFolder(dir);
    if (!other || gam.empty())
        return gam;
    std::string image;
    const std::string imagePath = dir.file("mpu4demo.bin");
    EXPECT_TRUE(vorn::readWholeFile(imagePath, image));
    EXPECT_EQ(image.size(), mpu4demo::kImageSize);
    const uint32_t coins = sym("COINVAL") - mpu4demo::kImageBase;
    for (std::size_t i = 0; i < kTripleCoins.size(); ++i)
        image[coins + i] = static_cast<char>(kTripleCoins[i]);
    const uint32_t message = sym("M_INSERT") - mpu4demo::kImageBase;
    for (std::size_t i = 0; i + 1 < sizeof kOtherMessage; ++i)
        image[message + i] = kOtherMessage[i];
    EXPECT_TRUE(vorn::writeFileAtomic(imagePath, image.data(), image.size()));
    const std::string gameFile = "System MPU4\r\nGame Zendry Demo Triple\r\nROM mpu4demo.bin\r\n"
                                 "Layout mpu4demo.kpw\r\n";
    EXPECT_TRUE(vorn::writeFileAtomic(gam, gameFile.data(), gameFile.size()));
    return gam;
}

// What a run leaves: the whole machine state, the display text in attract and at the end, and the
// credits in RAM.
struct Outcome {
    std::vector<uint8_t> state;
    std::string attract;
    std::string text;
    int credits = -1;
    bool operator==(const Outcome&) const = default;
};

// A player's session, in machine milliseconds: coins, a start, and play to the end. The script
// differs per game only by which coin goes in.
Outcome play(MachineContext& m, int coin)
{
    auto run = [&m](int ms) {
        for (int i = 0; i < ms; ++i)
            m.runSlice(MPU4_20::kClock / 1000);
    };
    auto text = [&m] {
        std::string t;
        for (int i = 0; i < 16; ++i)
            t += demotest::alphaLetter(m.alphaChar(i));
        return t;
    };
    Outcome o;
    run(1000);
    o.attract = text();
    for (int n = 0; n < 2; ++n) {
        m.pressSwitch(mpu4demo::kCoinSwitch[static_cast<std::size_t>(coin)]);
        run(150);
        m.releaseSwitch(mpu4demo::kCoinSwitch[static_cast<std::size_t>(coin)]);
        run(350);
    }
    m.pressSwitch(mpu4demo::kStartSwitch);
    run(150);
    m.releaseSwitch(mpu4demo::kStartSwitch);
    run(4000);
    EXPECT_TRUE(m.stateBytes(o.state));
    o.text = text();
    o.credits = m.peekByte(sym("CREDITS"));
    return o;
}

struct Station {
    testsupport::TempDir dir;
    MachineContext m;
    std::string gam;
    explicit Station(bool other) : gam(makeGame(dir, other))
    {
        m.enableSnapshots(true);
        EXPECT_TRUE(m.loadGame(gam)) << m.lastLoadError();
    }
};

} // namespace

TEST(Mpu4DemoSideBySide, TwoGamesOnTheirOwnThreadsEndAsEachDoesAlone)
{
    installGameLoader();
    installSaveStates();
    struct Game {
        bool other;
        int coin;
    };
    const Game games[2] = {{false, 1}, {true, 0}};

    std::array<Outcome, 2> alone;
    for (std::size_t i = 0; i < 2; ++i) {
        Station s(games[i].other);
        alone[i] = play(s.m, games[i].coin);
    }
    // The games differ: the second shows its own message, and its coin buys three credits.
    EXPECT_EQ(alone[0].attract, demotest::creditsText("INSERT COIN", 0));
    EXPECT_EQ(alone[1].attract, demotest::creditsText(kOtherMessage, 0));
    EXPECT_EQ(alone[0].credits, 2 * 2 - 1);
    EXPECT_EQ(alone[1].credits, 2 * 3 - 1);
    EXPECT_NE(alone[0].state, alone[1].state);
    ASSERT_FALSE(alone[0].state.empty());

    // Both at once, twice over, so that the threads interleave differently.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Station a(games[0].other);
        Station b(games[1].other);
        std::array<Outcome, 2> together;
        std::thread second([&] { together[1] = play(b.m, games[1].coin); });
        together[0] = play(a.m, games[0].coin);
        second.join();
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(together[i].attract, alone[i].attract);
            EXPECT_EQ(together[i].text, alone[i].text);
            EXPECT_EQ(together[i].credits, alone[i].credits);
            EXPECT_TRUE(together[i].state == alone[i].state) << "every state byte";
        }
    }
}
