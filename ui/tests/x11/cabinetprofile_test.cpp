// A layout that names a cabinet profile, shown by the main window on the X server: the screen
// shows the recoloured frame round the layout, the layout through the top glass and the strip
// panel below the cabinet, where the fit puts them. The screenshot is kept in the test's working
// folder for a look.
#include "ui/cabinet/tests/cabinetfixture.h"
#include "ui/tests/windowfixture.h"
#include "x11server.h"

#include <QDir>
#include <QScreen>
#include <QTest>

#include <fstream>

TEST(CabinetProfileOnScreen, FrameGlassAndStripWhereTheFitPutsThem)
{
    cabinettest::CabinetFolders folders;
    cabinettest::writeProfile(folders.userRoot(), QStringLiteral("oak"),
                              cabinettest::profileJson("oak", "Oak"), cabinettest::standardFrame());
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    Cabinet& cab = *w.mainCabinet;
    const std::string manifest = rig.game.dir.file("look.tzk");
    std::ofstream(manifest)
        << R"({"format":"tamb-zendry-layout","version":1,"size":[200,150],"cabinet":)"
        << R"({"profile":"oak","colour":"#3c5aa0","top":[0,0,200,80],"lower":[0,80,200,50],)"
        << R"("strip":[0,130,200,20]}})";
    ASSERT_TRUE(cab.loadLayoutFile(manifest));
    // One button on the strip, so the panel is drawn below the cabinet.
    tamb::LayoutButton b;
    b.x = 90, b.y = 132, b.width = 20, b.height = 16;
    cab.layout.buttons = {b};
    cab.applyCabinetLook();
    ASSERT_TRUE(cab.cabinetLookActive());
    ASSERT_EQ(cab.cabinetFit.stripButtons.size(), 1u);
    cab.setTurbo(false);
    cab.layoutBackground = QImage();
    cab.layoutBackgroundColour = QColor(0, 200, 0);
    w.resize(900, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    cab.repaint();
    QTest::qWait(200);

    const QPoint at = cab.mapTo(&w, QPoint(0, 0));
    const QImage screen = w.screen()
                              ->grabWindow(w.winId(), at.x(), at.y(), cab.width(), cab.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(QStringLiteral("cabinet_profile_screen.png")));
    ASSERT_EQ(screen.size(), cab.size());
    CabinetFit fit = cab.cabinetFit;
    fit.setView(QSizeF(cab.size()));
    const QRectF panel = fit.stripPlace;
    const struct {
        const char* name;
        QPointF view; // view units
        QColor colour;
    } probes[] = {
        {"frame, in the layout's colour", {10, 10}, QColor(0x3c, 0x5a, 0xa0)},
        {"frame between the glasses", {200, 150}, QColor(0x3c, 0x5a, 0xa0)},
        {"the layout through the top glass", {200, 80}, QColor(0, 200, 0)},
        {"the layout through the lower glass", {200, 210}, QColor(0, 200, 0)},
        {"the strip panel", {panel.left() + 10, panel.center().y()}, QColor(22, 26, 33)},
    };
    for (const auto& c : probes) {
        SCOPED_TRACE(c.name);
        const QPoint px = fit.view.map(c.view).toPoint();
        ASSERT_TRUE(screen.rect().contains(px)) << px.x() << "," << px.y();
        const QColor got = screen.pixelColor(px);
        EXPECT_NEAR(got.red(), c.colour.red(), 2);
        EXPECT_NEAR(got.green(), c.colour.green(), 2);
        EXPECT_NEAR(got.blue(), c.colour.blue(), 2);
    }
    // The view sits inside the widget, the panel below the cabinet.
    EXPECT_GT(fit.view.map(panel.topLeft()).y(), fit.view.map(QPointF(0, 320)).y());
}
