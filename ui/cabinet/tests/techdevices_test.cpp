// The technician devices of a system layout as the Cabinet runs them: the ticket dispenser's set-up
// from its section, its slot, the strip fed from the printer poll and torn by a press.
#include "machine/host/machinehost.h"
#include "machine/loader/gamesettings.h"
#include "machine/loader/meters.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using rigtest::RigGame;

namespace {

// A package of a 200 x 150 layout with a ticket dispenser whose 40-unit strip hangs at (100, 20).
std::string writeTicketPackage(const RigGame& g, const std::string& ticketName, bool writePicture)
{
    // The picture is saved as t.png whatever ticketName says, so a package can name a file that
    // was not written. At 200 x 100 it is half as high as wide, which makes a ticket on the
    // 40-unit strip 20 units long.
    if (writePicture) {
        QImage ticket(200, 100, QImage::Format_ARGB32);
        // The red part, 243, is what the strip test looks for on screen.
        ticket.fill(QColor(243, 231, 196));
        ticket.save(QString::fromStdString(g.dir.file("t.png")));
    }
    const std::string path = g.dir.file("tickets.tzk");
    // The name goes into the JSON as it is, so it must hold no quotes or backslashes. The stream
    // is a temporary and closes at the end of the statement, so the file is complete before its
    // path is returned.
    std::ofstream(path) << R"({"format":"tamb-zendry-layout","version":1,"size":[200,150],)"
                        << R"("ticketDispenser":{"slot":[100,20],"width":40,"ticket":")" << ticketName
                        << R"("}})";
    return path;
}

} // namespace

TEST(TicketDispenserSetup, SizesFromStripWidthAndPicture)
{
    testsupport::TempDir dir;
    const QString picture = QString::fromStdString(dir.file("t.png"));
    QImage source(200, 100, QImage::Format_ARGB32);
    source.fill(QColor(250, 250, 250));
    ASSERT_TRUE(source.save(picture));
    struct Case {
        const char* name;
        double width;
        const char* ticket;
        QString path;
        bool ok;
        int pw, ph;
        double length;
    };
    // The pixel width is twice the strip's width, rounded, and the height follows the picture's
    // 2:1 shape. For 12.3 that is 24.6, so 25, then 12.5, so 13, and the length goes back to
    // layout units as 13 x 12.3 / 25, about 6.4. A failed set-up leaves 1 x 1 and length 0.
    const Case cases[] = {
        {"two pixels a unit", 40, "t.png", picture, true, 80, 40, 20.0},
        {"odd width", 12.3, "t.png", picture, true, 25, 13, 13 * 12.3 / 25},
        {"width 0: no picture although it exists", 0, "t.png", picture, false, 1, 1, 0},
        {"no picture name", 40, "", picture, false, 1, 1, 0},
        {"picture missing", 40, "t.png", QString::fromStdString(dir.file("none.png")), false, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TicketDispenser d;
        d.fed = 5; // the set-up starts from a fresh dispenser whatever it does
        d.feeding = true;
        TicketNumberStyle s;
        s.width = c.width;
        s.ticket = QString::fromLatin1(c.ticket);
        // Marks the style, so that the check below can tell a style taken over (7) from one reset
        // by a failed set-up (0).
        s.slotX = 7;
        EXPECT_EQ(d.setup(s, c.path), c.ok);
        EXPECT_EQ(d.picture.isNull(), !c.ok);
        EXPECT_FALSE(d.feeding);
        EXPECT_EQ(d.fed, 0.0);
        EXPECT_EQ(d.ticketWidthPx, c.pw);
        EXPECT_EQ(d.ticketHeightPx, c.ph);
        EXPECT_DOUBLE_EQ(d.ticketLength, c.length);
        EXPECT_EQ(d.style.slotX, c.ok ? 7.0 : 0.0);
        if (c.ok) {
            EXPECT_EQ(d.shadow.size(), QSize(c.pw, c.ph));
            const QColor shade = d.shadow.pixelColor(c.pw / 2, c.ph / 2);
            EXPECT_NEAR(shade.alpha(), 90, 2) << "black at 90/255 of an opaque ticket";
            EXPECT_EQ(shade.red(), 0);
        }
    }
}

TEST(TicketDispenserSetup, SlotRectangleRoundsHalfAway)
{
    Cabinet cab(static_cast<void*>(nullptr));
    TicketNumberStyle& s = cab.nativeLayout.ticketDispenser;
    s.slotX = 100.4;
    s.slotY = 200.5;
    s.width = 5;
    // The left edge is the slot's centre less half the style's width: 100.4 - 2.5 = 97.9, so 98,
    // although the rectangle itself is widened from 5 to 8. It is 16 high and ends at the slot:
    // 200.5 - 16 = 184.5, which rounds up to 185.
    EXPECT_EQ(cab.ticketSlotRect(), QRect(98, 185, 8, 16));
    s.width = 30.5;
    // Here 100.4 - 15.25 = 85.15 gives 85, and the width 30.5 rounds up to 31.
    EXPECT_EQ(cab.ticketSlotRect(), QRect(85, 185, 31, 16));
}

// The steps build on each other: the dispenser's count carries over from the host's poll to the
// Cabinet's hook, and the tear needs the tickets hung before it.
TEST(TicketStripInCabinet, FedFromThePrinterPollAndTornByAPress)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    cab.setTurbo(false);
    // At the layout's own size the pixel checks below can use layout positions directly.
    cab.resize(200, 150);
    ASSERT_TRUE(cab.loadLayoutFile(writeTicketPackage(g, "t.png", true)));
    ASSERT_TRUE(cab.nativeLayoutActive);
    ASSERT_FALSE(cab.ticketDispenser.picture.isNull());
    EXPECT_DOUBLE_EQ(cab.ticketDispenser.ticketLength, 20.0);

    // The rig has no ticket printer: the host's own poll answers none and nothing is fed.
    EXPECT_FALSE(cab.pollTicketStrip());
    EXPECT_FALSE(cab.ticketDispenser.feeding);
    // With a printer the host's poll counts its tickets into the game's number.
    setupTicketPrinter(defaultMachine());
    GameSettingsState& settings = gameSettingsState(defaultMachine());
    settings.ticketPrinterHook = [](std::uint32_t& count, double& progress) {
        count = 2;
        progress = 0;
    };
    EXPECT_TRUE(cab.pollTicketStrip());
    EXPECT_TRUE(cab.ticketDispenser.feeding);
    EXPECT_DOUBLE_EQ(cab.ticketDispenser.fed, 2.0);
    EXPECT_EQ(cab.ticketDispenser.ticketNumber, static_cast<int>(settings.ticketNumber));
    // Both hooks sit on the shared machine and would outlast this test. With them cleared, the
    // readings below come from the Cabinet's own hook alone.
    settings.ticketPrinterHook = nullptr;
    defaultMachine().ticketPollHook = nullptr;

    // The hook captures these by reference, so assigning to them changes what the next poll
    // reports.
    std::uint32_t printed = 3;
    double travel = 0.25;
    int polls = 0;
    cab.ticketPrinterPollHook = [&](std::uint32_t& out, double& t, std::int32_t& number) {
        ++polls;
        out = printed;
        t = travel;
        number = 12;
        return true;
    };
    cab.tickOnce();
    EXPECT_EQ(polls, 1) << "the tick polls the printer";
    EXPECT_TRUE(cab.ticketDispenser.feeding);
    // The length fed is the count plus the share of the next ticket already out: 3 + 0.25.
    EXPECT_DOUBLE_EQ(cab.ticketDispenser.fed, 3.25);
    EXPECT_EQ(cab.ticketDispenser.ticketNumber, 12);
    // The first sight of the printer counts what is already out as torn; more tickets hang.
    printed = 6;
    travel = 0;
    cab.pollTicketStrip();
    // Lengths are in tickets of 20 units, so more than one ticket hanging from the slot at y 20
    // reaches past y 40, where the pixel is read and the press lands.
    ASSERT_GT(cab.ticketDispenser.fed - cab.ticketDispenser.style.mouth, cab.ticketDispenser.torn + 1);
    const QImage strip = cab.grab().toImage();
    EXPECT_EQ(strip.pixelColor(100, 40).red(), 243) << "the strip hangs below the slot";

    // Turns a layout point into a widget position through the view's current mapping, so the
    // presses do not depend on the scale or the offset.
    const auto at = [&](QPointF layoutPoint) {
        const ViewMapping m = cab.viewMapping();
        return QPointF(m.offsetX + layoutPoint.x() * m.scaleX, m.offsetY + layoutPoint.y() * m.sy())
            .toPoint();
    };
    const double tornBefore = cab.ticketDispenser.torn;
    // The strip is 40 wide around x 100 and so ends at 120; x 140 is well clear of it.
    QTest::mousePress(&cab, Qt::LeftButton, {}, at({100 + 40, 40}));
    QTest::mouseRelease(&cab, Qt::LeftButton, {}, at({100 + 40, 40}));
    EXPECT_EQ(cab.ticketDispenser.torn, tornBefore) << "a press beside the strip";
    QTest::mousePress(&cab, Qt::LeftButton, {}, at({100, 40}));
    QTest::mouseRelease(&cab, Qt::LeftButton, {}, at({100, 40}));
    // One press takes all the hanging tickets as a single piece, and torn catches up with the
    // printer's count of 6.
    EXPECT_EQ(cab.ticketDispenser.torn, 6.0);
    EXPECT_EQ(cab.ticketDispenser.pieces.size(), 1u);

    // In design mode the strip is not drawn and the slot is marked.
    cab.editMode = true;
    cab.selectedTechDevice = 2;
    const QImage design = cab.grab().toImage();
    EXPECT_NE(design.pixelColor(100, 40).red(), 243);
    // For a width of 40 at (100, 20) the slot's rectangle starts at 100 - 20 = 80 and 20 - 16 = 4,
    // so (82, 6) lies two units inside its corner.
    EXPECT_EQ(design.pixelColor(82, 6), QColor(30, 32, 38)) << "the TICKETS slot";
    cab.editMode = false;

    // A classic layout drops the dispenser.
    ASSERT_TRUE(cab.loadLayoutFile(g.dir.file("rig.kpw")));
    EXPECT_TRUE(cab.ticketDispenser.picture.isNull());
    // The Cabinet's hook is still set and would report a printer, so the refusal comes from the
    // dropped dispenser.
    EXPECT_FALSE(cab.pollTicketStrip());
}

TEST(TicketStripInCabinet, PicturesThatDoNotLoadLeaveNoDispenser)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    testing::internal::CaptureStderr();
    // A missing picture does not fail the layout: it loads, and only the dispenser is left out,
    // with a message.
    ASSERT_TRUE(cab.loadLayoutFile(writeTicketPackage(g, "t.png", false)));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ticket picture t.png does not load"), std::string::npos) << err;
    EXPECT_TRUE(cab.ticketDispenser.picture.isNull());
    cab.ticketPrinterPollHook = [](std::uint32_t& out, double&, std::int32_t&) {
        out = 1;
        return true;
    };
    EXPECT_FALSE(cab.pollTicketStrip()) << "no picture: the printer is not even asked";

    // A name that leaves the package is refused when the package is read; an edit in memory that
    // names one is refused when the devices are reloaded.
    testing::internal::CaptureStderr();
    // The message is checked as well as the failure, because ../t.png is also a file this test
    // never wrote; only the text shows that the path was the reason.
    EXPECT_FALSE(cab.loadLayoutFile(writeTicketPackage(g, "../t.png", true)));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is not inside the layout's folder"),
              std::string::npos);
    ASSERT_TRUE(cab.loadLayoutFile(writeTicketPackage(g, "t.png", true)));
    EXPECT_FALSE(cab.ticketDispenser.picture.isNull());
    // This path leads to the very picture that has just loaded, so the refusal below is about how
    // the name is written and not about a missing file.
    cab.nativeLayout.ticketDispenser.ticket = QString::fromStdString(g.dir.file("t.png"));
    testing::internal::CaptureStderr();
    cab.reloadTechDevices();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("lies outside the package"), std::string::npos);
    // The reload also drops the picture that was loaded before, rather than keeping it.
    EXPECT_TRUE(cab.ticketDispenser.picture.isNull());
}

TEST(DeviceMarks, GlassLightsInDesignMode)
{
    RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    cab.setTurbo(false);
    cab.resize(200, 150);
    const std::string path = g.dir.file("lights.tzk");
    std::ofstream(path) << R"({"format":"tamb-zendry-layout","version":1,"size":[200,150],)"
                        << R"("lamps":[{"output":3,"x":50,"y":50,"spread":10},{"output":4,"x":120,"y":50}]})";
    ASSERT_TRUE(cab.loadLayoutFile(path));
    const auto at = [&](double x, double y) {
        const ViewMapping m = cab.viewMapping();
        return QPoint(static_cast<int>(m.offsetX + x * m.scaleX), static_cast<int>(m.offsetY + y * m.sy()));
    };
    EXPECT_NE(cab.grab().toImage().pixelColor(at(50, 50)), QColor(150, 160, 175)) << "no marks in play";
    cab.editMode = true;
    // The warm levels go by output number and the dragged light by its place in the list: output 4
    // is the second light, and 0 picks the first.
    cab.glass.warmLevels[4] = 0.9f;
    cab.draggedLight = 0;
    const QImage marks = cab.grab().toImage();
    EXPECT_EQ(marks.pixelColor(at(50, 50)), QColor(150, 160, 175)) << "an unlit light";
    EXPECT_EQ(marks.pixelColor(at(120, 50)), QColor(255, 210, 90)) << "a warm light";
    // The picked light shows its reach, lampSpread (1) times its spread.
    const QColor reach = marks.pixelColor(at(60, 50));
    // The sample is the circle's rightmost point: 50 + 1 x 10 = 60.
    EXPECT_GT(reach.red(), 100) << "the dashed circle of radius 10";
    cab.editMode = false;
}
