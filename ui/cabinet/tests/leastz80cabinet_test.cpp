// The seven early Z80 machines in a Cabinet with their layouts: the reels stand where the driver
// says, and the video boards' black frame fills their screen.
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

// A grey front with three reels of 96 steps, so that a black frame over it shows.
tamb::Layout leastZ80Layout()
{
    tamb::Layout l;
    l.makeBlank(200, 150, 0x808080);
    for (int n = 0; n < 3; ++n)
        l.records.push_back(rigtest::reelRecord(n, 10 + 60 * n, 20, 50, 90));
    return l;
}

TEST(LeastZ80Cabinet, ReelsAndVideoOfEachMachine)
{
    struct Case {
        const char* system;
        const char* program;
        int reels[3]; // the positions the driver reports after the REEL lines
        bool video;
    };
    const Case cases[] = {
        {"MMM", "top", {5, 6, 7}, false},           {"INDER", "top", {0, 0, 0}, false},
        {"WHITTAKER", "top", {5, 6, 0}, false},     {"TRIDENT", "top", {5, 6, 7}, false},
        {"CLEARTONE", "top", {5, 6, 7}, false},     {"SUMMITVIDEO", "summit", {0, 0, 0}, true},
        {"MARIANVIDEO", "marian", {0, 0, 0}, true},
    };
    installGameLoader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        testsupport::TempDir dir;
        {
            std::ifstream in(std::string(CABINET_Z80_PROGRAMS) + "/leastz80_" + c.program + ".bin",
                             std::ios::binary);
            std::ofstream(dir.file("prog.bin"), std::ios::binary) << in.rdbuf();
        }
        std::ofstream(dir.file("least.gam"))
            << "System " << c.system << "\nROM prog.bin\nLayout least.kpw\nREEL 1 5\nREEL 2 6\nREEL 3 7\n";
        ASSERT_TRUE(rigtest::writeLayout(dir.file("least.kpw"), leastZ80Layout()));
        Cabinet cab(dir.file("least.gam").c_str(), nullptr, false);
        ASSERT_TRUE(cab.gameLoaded) << defaultMachine().lastLoadError();
        cab.clock.setTurbo(false);
        cab.resize(200, 150);
        MachineHost& host = defaultMachine();
        host.runSlice(host.clockRate() / 100);
        const QImage shot = cab.grab().toImage();
        ASSERT_EQ(cab.reelSlots.size(), 3u);
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(host.reelPosition(n), c.reels[n]);
            if (c.video)
                continue; // the frame covers the whole front
            // The drum shows the drawn position where the board has one, else the position.
            const int drawn = host.board.reels.drawPosition ? host.board.reels.drawPosition(n) : -1;
            const int expected = drawn >= 0 ? drawn : c.reels[n];
            int shown = cab.reelSlots[static_cast<size_t>(n)].shown;
            for (const FancyReelEntry& e : cab.fancyReels)
                if (e.number == n) {
                    ASSERT_TRUE(e.draw && e.draw->ready);
                    shown = e.shownPosition;
                }
            EXPECT_EQ(shown, expected);
        }
        // Between the reels: the glass, or the video board's black frame over it.
        EXPECT_EQ(shot.pixelColor(195, 140), c.video ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
        host.closeGame();
    }
}

#endif

} // namespace
