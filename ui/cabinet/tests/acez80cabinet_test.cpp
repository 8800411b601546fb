// ACEVIDEO and the first-generation ACE1 and Proconn machines in a Cabinet with their layouts:
// the reels stand where the driver says, and ACEVIDEO's black frame fills its video screen.
#include "base/testsupport/scopedenv.h"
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

// A grey front with three reels of 96 steps and, at its right, a video screen.
tamb::Layout aceLayout()
{
    tamb::Layout l;
    l.makeBlank(240, 150, 0x808080);
    for (int n = 0; n < 3; ++n)
        l.records.push_back(rigtest::reelRecord(n, 10 + 50 * n, 20, 40, 90));
    l.records.push_back(*tamb::encodeRecord(tamb::RecTags::make(33, 170, 10, 64, 128, 0)));
    return l;
}

TEST(AceZ80Cabinet, ReelsAndVideoOfEachMachine)
{
    struct Case {
        const char* system;
        const char* program;
        const char* env;
        bool video; // the board is the machine's ACE video source
    };
    const Case cases[] = {
        {"ACEVIDEO", "acevideo", nullptr, true},
        {"ACE1", "ace1", "TAMB_ACE1_2005", false},
        {"ProConn", "proconn", nullptr, false},
    };
    installGameLoader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        testsupport::ScopedEnv env("TAMB_ACE1_2005", c.env ? "1" : nullptr);
        testsupport::TempDir dir;
        {
            std::ifstream in(std::string(CABINET_Z80_PROGRAMS) + "/leastz80_" + c.program + ".bin",
                             std::ios::binary);
            std::ofstream(dir.file("prog.bin"), std::ios::binary) << in.rdbuf();
        }
        std::ofstream(dir.file("ace.gam")) << "System " << c.system << "\nROM prog.bin\nLayout ace.kpw\n";
        ASSERT_TRUE(rigtest::writeLayout(dir.file("ace.kpw"), aceLayout()));
        Cabinet cab(dir.file("ace.gam").c_str(), nullptr, false);
        ASSERT_TRUE(cab.gameLoaded) << defaultMachine().lastLoadError();
        cab.clock.setTurbo(false);
        cab.resize(240, 150);
        MachineHost& host = defaultMachine();
        host.runSlice(host.clockRate() / 100);
        EXPECT_EQ(host.driver()->getPC(), 0x0009u);
        const QImage shot = cab.grab().toImage();
        ASSERT_EQ(cab.reelSlots.size(), 3u);
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(host.reelPosition(n), 0);
            int shown = cab.reelSlots[static_cast<size_t>(n)].shown;
            for (const FancyReelEntry& e : cab.fancyReels)
                if (e.number == n) {
                    ASSERT_TRUE(e.draw && e.draw->ready);
                    shown = e.shownPosition;
                }
            EXPECT_EQ(shown, 0);
        }
        // ACEVIDEO's screen took the board's black frame; the others' screen has no source and
        // stays empty.
        EXPECT_EQ(cab.videoFeeds.lastAceFrame, c.video ? 1 : 0);
        EXPECT_EQ(shot.pixelColor(200, 70), QColor(Qt::black));
        EXPECT_EQ(shot.pixelColor(165, 140), QColor(0x80, 0x80, 0x80)); // the glass beside it
        host.closeGame();
    }
}

#endif

} // namespace
