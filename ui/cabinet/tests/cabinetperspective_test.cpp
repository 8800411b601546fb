// Cabinet glasses seen at an angle: four corners in the profile, the layout drawn and mapped
// through their perspective, and a scripted click sent through the fitted cabinet.
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/cabinetfixture.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

// A 400x320 cabinet; its top glass narrows towards the top, as a glass leaning back does.
const QPolygonF kSlantedGlass({{60, 20}, {340, 20}, {360, 140}, {40, 140}});
// The corners of kSlantedGlass as profile text. The two must stay equal, since the first test
// compares what was read with the polygon.
const std::string kSlantedTop = R"("top":[[60,20],[340,20],[360,140],[40,140]])";

// The fixture's profile file with another top glass (and the opening of the same corners).
std::string slantedText(const std::string& top)
{
    // The fixture's opening repeats the text of its top glass, so the first search has to meet the
    // glass before the opening. Both searches need the fixture's exact wording: a miss gives npos,
    // and replace then throws std::out_of_range.
    std::string text = cabinettest::profileJson("lean", "Lean");
    const std::string upright = R"("top":)" + cabinettest::pointsJson(cabinettest::kTopGlass);
    text.replace(text.find(upright), upright.size(), top);
    const std::string opening = R"("openings":{"top":)" + cabinettest::pointsJson(cabinettest::kTopGlass);
    text.replace(text.find(opening), opening.size(),
                 R"("openings":{"top":)" + cabinettest::pointsJson(kSlantedGlass));
    return text;
}

// Writes the profile into temporary folders and reads it back. The opening and the frame keep the
// slanted shape whatever the top text says, so a case changes the glass alone.
bool slantedProfile(const std::string& top, CabinetProfile& out, QString& error)
{
    cabinettest::CabinetFolders folders;
    const QString folder =
        cabinettest::writeProfile(folders.userRoot(), QStringLiteral("lean"), slantedText(top),
                                  cabinettest::drawFrame(QSize(400, 320), {kSlantedGlass}));
    return readCabinetProfile(folder, out, error);
}

// Fits the slanted profile with a top area only, the other areas being empty. It returns a value,
// so it has to use EXPECT: the fatal ASSERT macros work only in functions returning void.
CabinetFit slantedFit(QRectF top = {0, 0, 200, 80})
{
    CabinetProfile profile;
    QString error;
    EXPECT_TRUE(slantedProfile(kSlantedTop, profile, error)) << error.toStdString();
    CabinetFit fit;
    EXPECT_TRUE(fit.fit(profile, QStringLiteral("lean"), top, QRectF(), QRectF(), QRectF(), QRectF(),
                        QColor(), {}, {}, QImage(), QRectF(), error))
        << error.toStdString();
    fit.setView(QSizeF(400, 320)); // scale 1, no offset
    return fit;
}

} // namespace

TEST(CabinetPerspective, CornersAreReadAndCheckedAsAShape)
{
    CabinetProfile profile;
    QString error;
    ASSERT_TRUE(slantedProfile(kSlantedTop, profile, error)) << error.toStdString();
    EXPECT_EQ(profile.top, kSlantedGlass);
    EXPECT_EQ(profile.top.boundingRect(), QRectF(40, 20, 320, 120));

    // The old rectangle form is no list of corners: no top glass.
    EXPECT_FALSE(slantedProfile(R"("top":[50,20,300,120])", profile, error));
    EXPECT_TRUE(error.endsWith(QStringLiteral(": no top glass"))) << error.toStdString();

    // Reading checks the number of corners, and the fit judges their shape. A doubled corner, or
    // three on one line (x 60, 200 and 340 at y 20), reads well and fails only in the fit, because
    // a perspective needs four corners with no three in line.
    const struct {
        const char* top;
        const char* readError; // null: reads
        const char* fitError;  // null: fits
    } cases[] = {
        {R"("top":[[60,20],[340,20],[360,140]])", ": no top glass", nullptr},            // three corners
        {R"("top":[[60,20],[340,20],[360,140],[40,140,1]])", ": no top glass", nullptr}, // three numbers
        // Any four corners with no three on a line have their perspective, bent or crossed.
        {R"("top":[[60,20],[340,20],[200,60],[40,140]])", nullptr, nullptr},
        {R"("top":[[60,20],[340,20],[40,140],[360,140]])", nullptr, nullptr},
        {R"("top":[[60,20],[60,20],[360,140],[40,140]])", nullptr,
         "the top glass does not map onto the cabinet"},
        {R"("top":[[60,20],[200,20],[340,20],[40,140]])", nullptr,
         "the top glass does not map onto the cabinet"},
        {R"("top":[[60,20],[340,20],[360,"a"],[40,140]])", nullptr, nullptr}, // reads as 0
        // A corner that far off leaves no map of finite numbers.
        {R"("top":[[60,20],[340,20],[360,1e300],[40,140]])", nullptr,
         "the top glass does not map onto the cabinet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        CabinetProfile read;
        const bool ok = slantedProfile(c.top, read, error);
        EXPECT_EQ(ok, c.readError == nullptr) << error.toStdString();
        if (!ok) {
            EXPECT_TRUE(error.endsWith(QLatin1String(c.readError))) << error.toStdString();
            continue;
        }
        CabinetFit fit;
        const bool fitted = fit.fit(read, QStringLiteral("lean"), QRectF(0, 0, 200, 80), QRectF(), QRectF(),
                                    QRectF(), QRectF(), QColor(), {}, {}, QImage(), QRectF(), error);
        EXPECT_EQ(fitted, c.fitError == nullptr) << error.toStdString();
        if (c.fitError)
            EXPECT_EQ(error, QLatin1String(c.fitError));
    }
}

TEST(CabinetPerspective, PointsMapThroughTheSlantedGlassBothWays)
{
    const CabinetFit fit = slantedFit();
    ASSERT_TRUE(fit.valid);
    // Layout points beside their places in the view. The middle of the top edge stays the middle,
    // (60 + 340) / 2 = 200, because the glass's top and bottom edges are parallel.
    struct Case {
        QPointF layout, view;
    } corners[] = {{{0, 0}, {60, 20}}, {{100, 0}, {200, 20}}, {{200, 80}, {360, 140}}};
    for (const Case& c : corners) {
        SCOPED_TRACE(c.layout.x());
        QPointF view;
        fit.layoutToWidget(c.layout, view);
        EXPECT_NEAR(view.x(), c.view.x(), 1e-9);
        EXPECT_NEAR(view.y(), c.view.y(), 1e-9);
    }
    // The bottom edge is wider: a point near the bottom-left lies left of the top-left corner.
    QPointF low;
    ASSERT_TRUE(fit.layoutToWidget(QPointF(0.1, 79.9), low));
    EXPECT_LT(low.x(), 41);
    EXPECT_GT(low.y(), 139);
    for (const QPointF layout :
         {QPointF(0.5, 0.5), QPointF(100, 40), QPointF(13.5, 71.25), QPointF(199, 1)}) {
        // Names the point in one number: (100,40) gives 100040.
        SCOPED_TRACE(layout.x() * 1000 + layout.y());
        QPointF view, back;
        ASSERT_TRUE(fit.layoutToWidget(layout, view));
        ASSERT_TRUE(fit.widgetToLayout(view, back));
        EXPECT_NEAR(back.x(), layout.x(), 1e-6);
        EXPECT_NEAR(back.y(), layout.y(), 1e-6);
    }
    QPointF unused;
    // The glass's left edge runs from x 60 at y 20 to x 40 at y 140. At y 25 it stands at about
    // 59.2, so x 45 is off the glass; at y 135 it stands at about 40.8, so x 45 is on it.
    EXPECT_FALSE(fit.widgetToLayout(QPointF(45, 25), unused)) << "inside the bounds, outside the glass";
    EXPECT_FALSE(fit.widgetToLayout(QPointF(355, 25), unused));
    EXPECT_TRUE(fit.widgetToLayout(QPointF(45, 135), unused));
    EXPECT_FALSE(fit.layoutToWidget(QPointF(100, 100), unused)) << "below the top glass";

    // A top area away from the layout's corner fills the same glass.
    const CabinetFit moved = slantedFit({100, 0, 200, 80});
    // The x of each glass corner, clockwise from the top left, to match the order of the mapped
    // corners.
    const double left[] = {60, 340, 360, 40};
    const QPolygonF shape = moved.topTransform.map(rectCorners(QRectF(100, 0, 200, 80)));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(shape[i].x(), left[i], 1e-9) << "corner " << i;
}

TEST(CabinetPerspective, TheLayoutIsDrawnIntoTheShapeOnly)
{
    const CabinetFit fit = slantedFit();
    QImage layoutPicture(200, 150, QImage::Format_ARGB32_Premultiplied);
    layoutPicture.fill(QColor(255, 0, 0));
    QImage view(400, 320, QImage::Format_ARGB32_Premultiplied);
    view.fill(Qt::black);
    {
        QPainter p(&view);
        fit.paint(p, layoutPicture, 1.0);
    }
    EXPECT_EQ(view.pixelColor(5, 5), cabinettest::kWood);
    // The probes at y 25 lie inside the glass's bounding rectangle but beside its slanted edges,
    // so a layout scaled into the rectangle would turn them red. (200,160) lies below the bottom
    // edge at y 140.
    const struct {
        QPoint at;
        bool glass;
    } probes[] = {{{200, 80}, true}, {{45, 135}, true},  {{355, 135}, true},
                  {{45, 25}, false}, {{355, 25}, false}, {{200, 160}, false}};
    for (const auto& c : probes) {
        SCOPED_TRACE(c.at.x() * 1000 + c.at.y());
        EXPECT_EQ(view.pixelColor(c.at) == QColor(255, 0, 0), c.glass);
    }
}

TEST(CabinetPerspective, AScriptedClickGoesThroughTheFittedCabinet)
{
    rigtest::RigGame g;
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    // The fit was given a view of 400x320, so the window is resized to the same size below and the
    // two share their coordinates.
    cab.cabinetFit = slantedFit();
    cab.layoutWidth = 200;
    cab.layoutHeight = 150;
    cab.resize(400, 320);
    cab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cab));
    ASSERT_TRUE(cab.cabinetLookActive());
    // Only the button added below may answer the click. It spans x 90 to 110 and y 30 to 50, with
    // (100,40) in its middle.
    cab.buttonSlots.clear();
    ButtonSlot b;
    b.switchNumber = 9;
    b.x = 90, b.y = 30, b.width = 20, b.height = 20;
    cab.buttonSlots.push_back(b);
    // Looks for switch 9 among the held buttons under the mouse's key, which reads the state
    // without sending anything.
    const auto pressed = [&cab] {
        const auto it = cab.heldButtons.find(Cabinet::kMouseKey);
        return it != cab.heldButtons.end() && it->second.switchNumber == 9;
    };

    testing::internal::CaptureStderr();
    // y 180 is past the layout's height of 150 and the top area's 80, so the point has no place in
    // the window.
    cab.clickAtLayoutPoint(QPointF(100, 180), 50);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[click] (100,180) is not seen\n");
    EXPECT_FALSE(pressed()) << "nothing sent";

    QPointF expected;
    // (100,40) is the middle of the 200x80 area, and perspective puts the middle where the glass's
    // diagonals cross, at (200,76). Scaling it into the bounds from y 20 to 140 would give 80.
    ASSERT_TRUE(cab.cabinetFit.layoutToWidget(QPointF(100, 40), expected));
    testing::internal::CaptureStderr();
    cab.clickAtLayoutPoint(QPointF(100, 40), 50);
    err = testing::internal::GetCapturedStderr();
    char line[160];
    std::snprintf(line, sizeof line,
                  "[click] layout (100.0,40.0) -> window (%.1f,%.1f) -> layout (100.0,40.0) [cabinet view]\n",
                  expected.x(), expected.y());
    EXPECT_EQ(err, line);
    EXPECT_NE(expected.y(), 80.0) << "the slant moves the point off the plain scaling";
    EXPECT_TRUE(pressed()) << "pressed at once through the cabinet";
    // The release comes later, through the event loop, which this macro keeps running while it
    // waits.
    QTRY_VERIFY_WITH_TIMEOUT(!pressed(), 2000);
}
