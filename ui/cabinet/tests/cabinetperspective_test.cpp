// Cabinet openings seen at an angle: four corners in the profile, the layout drawn and mapped
// through their perspective, and a scripted click sent through the fitted cabinet.
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

// A 400x320 cabinet; its top glass narrows towards the top, as a glass leaning back does.
const char* const kSlantedTop = R"("top":[[60,20],[340,20],[360,140],[40,140]])";

bool slantedProfile(const std::string& top, CabinetProfile& out, QString* error)
{
    const std::string text = R"({"id":"lean","size":[400,320],)" + top + "}";
    return CabinetProfile::parse(QByteArray::fromStdString(text), QStringLiteral("cabinet.json"),
                                 QStringLiteral("/lean"), out, error);
}

CabinetFit slantedFit(QRectF top = {0, 0, 200, 80})
{
    CabinetProfile profile;
    QString error;
    EXPECT_TRUE(slantedProfile(kSlantedTop, profile, &error)) << error.toStdString();
    NativeLayout section;
    section.cabinetProfile = QStringLiteral("lean");
    section.top = top;
    CabinetFit fit;
    EXPECT_TRUE(fit.fit(profile, section, QSize(200, 150), {}, {}, QImage(), QRectF(), &error))
        << error.toStdString();
    fit.setViewSize(QSizeF(400, 320)); // scale 1, no offset
    return fit;
}

} // namespace

TEST(CabinetPerspective, CornersAreReadAndCheckedAsAShape)
{
    CabinetProfile profile;
    QString error;
    ASSERT_TRUE(slantedProfile(kSlantedTop, profile, &error)) << error.toStdString();
    EXPECT_EQ(profile.top, QRectF(40, 20, 320, 120)) << "the rectangle is the shape's bounds";
    ASSERT_EQ(profile.topShape.size(), 4);
    EXPECT_EQ(profile.topShape[2], QPointF(360, 140));

    ASSERT_TRUE(slantedProfile(R"("top":[50,20,300,120])", profile, &error));
    EXPECT_TRUE(profile.topShape.isEmpty()) << "a rectangle keeps no corners";

    const char* const bad[] = {
        R"("top":[[60,20],[340,20],[360,140]])",            // three corners
        R"("top":[[60,20],[340,20],[200,60],[40,140]])",    // bent inwards
        R"("top":[[60,20],[340,20],[40,140],[360,140]])",   // crossed
        R"("top":[[60,20],[60,20],[360,140],[40,140]])",    // two corners on one point
        R"("top":[[60,20],[340,20],[360,"a"],[40,140]])",   // not a number
        R"("top":[[60,20],[340,20],[360,140],[40,140,1]])", // three numbers
        R"("top":[[60,20],[340,20],[360,1e300],[40,140]])", // far off
    };
    for (const char* top : bad) {
        SCOPED_TRACE(top);
        CabinetProfile kept;
        kept.id = QStringLiteral("kept");
        EXPECT_FALSE(slantedProfile(top, kept, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("\"top\" is not a rectangle"))) << error.toStdString();
        EXPECT_EQ(kept.id, QStringLiteral("kept")) << "nothing handed out";
    }
    EXPECT_FALSE(slantedProfile(R"("top":[[0,20],[340,20],[360,140],[-40,140]])", profile, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("outside the cabinet"))) << error.toStdString();
}

TEST(CabinetPerspective, PointsMapThroughTheSlantedGlassBothWays)
{
    const CabinetFit fit = slantedFit();
    ASSERT_TRUE(fit.fitted());
    ASSERT_EQ(fit.parts.size(), 1u);
    EXPECT_EQ(fit.parts[0].opening, QRectF(40, 20, 320, 120));
    struct Case {
        QPointF layout, view;
    } corners[] = {{{0, 0}, {60, 20}}, {{100, 0}, {200, 20}}};
    for (const Case& c : corners) {
        SCOPED_TRACE(c.layout.x());
        QPointF view;
        ASSERT_TRUE(fit.mapFromLayout(c.layout, &view));
        EXPECT_NEAR(view.x(), c.view.x(), 1e-9);
        EXPECT_NEAR(view.y(), c.view.y(), 1e-9);
    }
    // The bottom edge is wider: a point near the bottom-left lies left of the top-left corner.
    QPointF low;
    ASSERT_TRUE(fit.mapFromLayout(QPointF(0, 79.9), &low));
    EXPECT_LT(low.x(), 41);
    EXPECT_GT(low.y(), 139);
    for (const QPointF layout : {QPointF(0, 0), QPointF(100, 40), QPointF(13.5, 71.25), QPointF(199, 1)}) {
        SCOPED_TRACE(layout.x() * 1000 + layout.y());
        QPointF view, back;
        ASSERT_TRUE(fit.mapFromLayout(layout, &view));
        ASSERT_TRUE(fit.mapToLayout(view, &back));
        EXPECT_NEAR(back.x(), layout.x(), 1e-6);
        EXPECT_NEAR(back.y(), layout.y(), 1e-6);
    }
    QPointF unused;
    EXPECT_FALSE(fit.mapToLayout(QPointF(45, 25), &unused)) << "inside the bounds, outside the glass";
    EXPECT_FALSE(fit.mapToLayout(QPointF(355, 25), &unused));
    EXPECT_TRUE(fit.mapToLayout(QPointF(45, 135), &unused));
    EXPECT_FALSE(fit.mapFromLayout(QPointF(100, 100), &unused)) << "below the top glass";

    // A top glass partly off the layout fills the same share of the shape.
    const CabinetFit half = slantedFit({100, 0, 200, 80});
    ASSERT_EQ(half.parts.size(), 1u);
    EXPECT_EQ(half.parts[0].layout, QRectF(100, 0, 100, 80));
    const double left[] = {60, 200, 200, 40};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(half.parts[0].shape[i].x(), left[i], 1e-9) << "the left half of the glass, corner " << i;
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
        fit.draw(p, layoutPicture, 1.0);
    }
    const QColor wood = view.pixelColor(5, 5);
    EXPECT_NE(wood, QColor(255, 0, 0));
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
    cab.cabinetFit = slantedFit();
    cab.layoutWidth = 200;
    cab.layoutHeight = 150;
    cab.resize(400, 320);
    cab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cab));
    ASSERT_TRUE(cab.cabinetLookActive());
    cab.buttonSlots.clear();
    ButtonSlot b;
    b.switchNumber = 9;
    b.x = 90, b.y = 30, b.width = 20, b.height = 20;
    cab.buttonSlots.push_back(b);
    const auto pressed = [&cab] {
        const auto it = cab.heldButtons.find(Cabinet::kMouseKey);
        return it != cab.heldButtons.end() && it->second.switchNumber == 9;
    };

    testing::internal::CaptureStderr();
    cab.clickAtLayoutPoint(QPointF(100, 180), 50);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[click] (100,180) is not seen\n");
    EXPECT_FALSE(pressed()) << "nothing sent";

    QPointF expected;
    ASSERT_TRUE(cab.cabinetFit.mapFromLayout(QPointF(100, 40), &expected));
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
    QTRY_VERIFY_WITH_TIMEOUT(!pressed(), 2000);
}
