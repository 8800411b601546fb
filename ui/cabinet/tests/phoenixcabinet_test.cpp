// The PHOENIX family and IGTS+ in a Cabinet with their layout: the reels stand where the driver
// reports them.
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

#ifdef CABINET_Z80_PROGRAMS

// Three reels 50 wide and 90 high, at x = 10, 70 and 130, on a 200 x 150 grey glass; the strip
// right of x = 180 stays bare for the background check in the test.
tamb::Layout phoenixLayout()
{
    tamb::Layout l;
    l.makeBlank(200, 150, 0x808080);
    for (int n = 0; n < 3; ++n)
        l.records.push_back(rigtest::reelRecord(n, 10 + 60 * n, 20, 50, 90));
    return l;
}

TEST(PhoenixCabinet, ReelsOfEachMachineAndIgtsPlus)
{
    installGameLoader();
    struct Case {
        const char* system;
        const char* program;
        // The address the program counter must hold once the slice has run.
        uint32_t loop;
    };
    const Case cases[] = {
        {"PHOENIX", "phoenixprog", 0x16},
        {"PHOENIX2", "phoenixprog", 0x16},
        {"OXO", "phoenixprog", 0x16},
        {"IGTS+", "igtsplusprog", 0x0B},
    };
    for (const Case& c : cases) {
        const char* system = c.system;
        SCOPED_TRACE(system);
        testsupport::TempDir dir;
        {
            std::ifstream in(std::string(CABINET_Z80_PROGRAMS) + "/" + c.program + ".bin", std::ios::binary);
            std::ofstream(dir.file("prog.bin"), std::ios::binary) << in.rdbuf();
        }
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the Cabinet loads it.
        std::ofstream(dir.file("phx.gam"))
            << "System " << system << "\nROM prog.bin\nLayout phx.kpw\nREEL 1 5\nREEL 2 -1\nREEL 3 40\n";
        ASSERT_TRUE(rigtest::writeLayout(dir.file("phx.kpw"), phoenixLayout()));
        Cabinet cab(dir.file("phx.gam").c_str(), nullptr, false);
        ASSERT_TRUE(cab.gameLoaded) << defaultMachine().lastLoadError();
        cab.clock.setTurbo(false);
        cab.resize(200, 150);
        MachineHost& host = defaultMachine();
        host.runSlice(host.clockRate() / 100);
        EXPECT_EQ(host.driver()->getPC(), c.loop);
        const QImage shot = cab.grab().toImage();
        ASSERT_EQ(cab.reelSlots.size(), 3u);
        // The second reel's setting of -1 in the game file is expected to read back as position 0.
        const int positions[3] = {5, 0, 40};
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(host.reelPosition(n), positions[n]);
            const int drawn = host.board.reels.drawPosition(n);
            // Drawing counts the opposite way round a 96-step strip: position 5 gives 187 % 96 =
            // 91, 0 gives 0 and 40 gives 56.
            EXPECT_EQ(drawn, (192 - positions[n]) % 96);
            // The slot's value stands unless a fancy reel has the same number; then that entry's
            // position is compared, and its drawer must be ready.
            int shown = cab.reelSlots[static_cast<size_t>(n)].shown;
            for (const FancyReelEntry& e : cab.fancyReels)
                if (e.number == n) {
                    ASSERT_TRUE(e.draw && e.draw->ready);
                    shown = e.shownPosition;
                }
            EXPECT_EQ(shown, drawn);
        }
        EXPECT_EQ(shot.pixelColor(195, 140), QColor(0x80, 0x80, 0x80));
        // Every pass loads its game into the same default machine, so this one is closed before
        // the next begins.
        host.closeGame();
    }
}

#endif

} // namespace
