// The later Z80 machines in a Cabinet with their layouts: the reels stand where the driver says,
// PROCONN's text display and graphic LCD show what the board holds, and COINMASTER's black frame
// fills its screen.
#include "drivers/tsys1_20.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

#ifdef CABINET_Z80_PROGRAMS

// A grey front with three reels of 96 steps and the alpha display below them.
tamb::Layout sys1Z80Layout()
{
    tamb::Layout l;
    l.makeBlank(200, 150, 0x808080);
    for (int n = 0; n < 3; ++n)
        l.records.push_back(rigtest::reelRecord(n, 10 + 60 * n, 10, 50, 90));
    l.records.push_back(rigtest::alphaRecord(10, 110, 110, 20));
    return l;
}

struct Sys1Z80CabinetGame {
    testsupport::TempDir dir;
    Sys1Z80CabinetGame(const char* system, const char* program)
    {
        for (const auto& [from, to] : {std::pair{std::string(program), std::string("prog.bin")},
                                       std::pair{std::string("ecoinsnd"), std::string("snd.bin")}}) {
            std::ifstream in(std::string(CABINET_Z80_PROGRAMS) + "/leastz80_" + from + ".bin",
                             std::ios::binary);
            std::ofstream(dir.file(to), std::ios::binary) << in.rdbuf();
        }
        std::ofstream(dir.file("z80.gam"))
            << "System " << system
            << "\nROM prog.bin\nSLAVEROM snd.bin\nLayout z80.kpw\nREEL 1 5\nREEL 2 "
               "6\nREEL 3 7\n";
        EXPECT_TRUE(rigtest::writeLayout(dir.file("z80.kpw"), sys1Z80Layout()));
    }
    // The game in a Cabinet offscreen at the layout's size, the machine run by the tests' slices.
    std::unique_ptr<Cabinet> open()
    {
        testing::internal::CaptureStderr();
        auto cab = std::make_unique<Cabinet>(dir.file("z80.gam").c_str(), nullptr, false);
        testing::internal::GetCapturedStderr();
        cab->clock.setTurbo(false);
        cab->resize(200, 150);
        return cab;
    }
};

TEST(Sys1Z80Cabinet, ReelsAndScreenOfEachMachine)
{
    struct Case {
        const char* system;
        const char* program;
        bool reels; // the layout's reels are fitted at the REEL positions
        bool video;
    };
    const Case cases[] = {
        {"SYS1", "ace1", true, false},
        {"PROCONN", "proconn", true, false},
        {"COINMASTER", "coinmaster", false, true},
        {"ELECTROCOIN", "ace1", true, false},
    };
    installGameLoader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        Sys1Z80CabinetGame game(c.system, c.program);
        std::unique_ptr<Cabinet> front = game.open();
        ASSERT_TRUE(front->gameLoaded) << defaultMachine().lastLoadError();
        Cabinet& cab = *front;
        MachineHost& host = defaultMachine();
        host.runSlice(host.clockRate() / 100);
        EXPECT_EQ(host.driver()->getPC(), 0x0009u);
        const QImage shot = cab.grab().toImage();
        ASSERT_EQ(cab.reelSlots.size(), 3u);
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(host.reelPosition(n), c.reels ? 5 + n : 0);
            if (c.video)
                continue; // the frame covers the whole front
            const int drawn = host.board.reels.drawPosition ? host.board.reels.drawPosition(n) : -1;
            const int expected = drawn >= 0 ? drawn : host.reelPosition(n);
            int shown = cab.reelSlots[static_cast<size_t>(n)].shown;
            for (const FancyReelEntry& e : cab.fancyReels)
                if (e.number == n) {
                    ASSERT_TRUE(e.draw && e.draw->ready);
                    shown = e.shownPosition;
                }
            EXPECT_EQ(shown, expected);
        }
        // Beside the reels: the glass, or COINMASTER's black frame over it.
        EXPECT_EQ(shot.pixelColor(195, 140), c.video ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
        host.closeGame();
    }
}

TEST(Sys1Z80Cabinet, ProconnTextDisplayAndGraphicLcd)
{
    installGameLoader();
    Sys1Z80CabinetGame game("PROCONN", "proconn");
    std::unique_ptr<Cabinet> front = game.open();
    ASSERT_TRUE(front->gameLoaded) << defaultMachine().lastLoadError();
    Cabinet& cab = *front;
    MachineHost& host = defaultMachine();
    auto* d = dynamic_cast<TPROCONN20*>(host.driver());
    ASSERT_NE(d, nullptr);
    host.runSlice(10000);
    const QRect alpha(10, 110, 110, 20);
    const QImage before = cab.grab().toImage();
    d->alphaDisplay[0] = 'H';
    d->alphaDisplay[1] = 'I';
    host.runSlice(10000);
    const QImage after = cab.grab().toImage();
    EXPECT_NE(before.copy(alpha), after.copy(alpha)) << "the text display shows what the board holds";

    // The graphic LCD: the board's record through the host's source onto the layout's panel.
    tamb::LayoutGraphicLcd& lcd = cab.layout.graphicLcd;
    lcd.present = true;
    lcd.x = 130, lcd.y = 110, lcd.width = 64, lcd.height = 32;
    lcd.drivenColour = 0xFF102030;
    lcd.clearColour = 0xFFC0D0E0;
    d->lcdFitted = true;
    d->lcd.width = 16;
    d->lcd.height = 8;
    d->lcd.graphicWidth = 2;
    d->lcd.displayFlags = 8;     // graphics on
    d->lcd.displayRam[0] = 0x80; // dot (0, 0)
    ++d->lcd.changes;
    QImage panel(200, 150, QImage::Format_ARGB32);
    panel.fill(Qt::black);
    {
        QPainter p(&panel);
        cab.drawGraphicLcd(p);
    }
    // Each dot covers a 4 x 4 square of the 64 x 32 panel.
    EXPECT_EQ(panel.pixel(130 + 1, 110 + 1), 0xFF102030u);
    EXPECT_EQ(panel.pixel(130 + 4 + 1, 110 + 1), 0xFFC0D0E0u);
    EXPECT_EQ(panel.pixel(130 + 60 + 1, 110 + 28 + 1), 0xFFC0D0E0u);
    host.closeGame();
}

#endif

} // namespace
