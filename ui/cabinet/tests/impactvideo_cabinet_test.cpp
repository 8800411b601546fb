// An IMPACT video game in the Cabinet: without a video screen in its layout the GSP's 400 x 300
// picture fills the whole front: pen 1 over it, pen 2 in the program's rectangle; a click on that
// picture is a touch on the machine's screen.
#include "base/testsupport/tools.h"
#include "drivers/timpactv.h"
#include "machine/host/machineapi.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/tests/impactvgame.h"
#include "ui/cabinet/cabinet.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace impactvcabinet {

#ifdef CABINET_IMPACTV_PROGRAMS
constexpr const char* kPrograms = CABINET_IMPACTV_PROGRAMS;
#else
constexpr const char* kPrograms = "";
#endif

TEST(ImpactVideoCabinet, TheGspPictureFillsTheFront)
{
    impactvgame::ImpactVideoGame game(kPrograms);
    ASSERT_TRUE(game.ready) << "the IMPACT video test program was not assembled";
    installGameLoader();
    testing::internal::CaptureStderr();
    auto cab = std::make_unique<Cabinet>(game.gam().c_str(), nullptr, false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cab->gameLoaded) << defaultMachine().lastLoadError();
    cab->clock.setTurbo(false);
    cab->resize(800, 600);
    for (int i = 0; i < 20; ++i)
        cab->runSlice(TIMPACT::kClock / 100);
    ASSERT_NE(dynamic_cast<TIMPACTV*>(defaultMachine().driver()), nullptr);
    const QImage shot = cab->grab().toImage();
    struct Region {
        const char* name;
        int x, y; // front pixels: two for each picture pixel
        QColor colour;
    };
    const Region regions[] = {
        {"top left, pen 1", 4, 4, QColor(0xFC, 0, 0)},
        {"inside the rectangle, pen 2", 2 * 60, 2 * 40, QColor(0, 0x80, 0)},
        {"left of the rectangle", 2 * 30, 2 * 40, QColor(0xFC, 0, 0)},
        {"bottom right", 795, 595, QColor(0xFC, 0, 0)},
    };
    for (const Region& r : regions) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(shot.pixelColor(r.x, r.y), r.colour);
    }
}

TEST(ImpactVideoCabinet, AClickOnThePictureIsATouch)
{
    impactvgame::ImpactVideoGame game(kPrograms);
    ASSERT_TRUE(game.ready) << "the IMPACT video test program was not assembled";
    installGameLoader();
    testing::internal::CaptureStderr();
    auto cab = std::make_unique<Cabinet>(game.gam().c_str(), nullptr, false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cab->gameLoaded) << defaultMachine().lastLoadError();
    cab->clock.setTurbo(false);
    cab->resize(800, 600);
    for (int i = 0; i < 20; ++i)
        cab->runSlice(TIMPACT::kClock / 100);
    auto* d = dynamic_cast<TIMPACTV*>(defaultMachine().driver());
    ASSERT_NE(d, nullptr);
    cab->grab();
    const Z20Duart68681& u = d->board.duart2;
    ASSERT_EQ(u.s.rxEnabled[1], 1) << "the program turned the touch screen's receiver on";

    auto widgetPoint = [&cab](QPointF layoutPoint) {
        const ViewMapping m = cab->viewMapping();
        return QPointF(m.offsetX + layoutPoint.x() * m.scaleX, m.offsetY + layoutPoint.y() * m.sy())
            .toPoint();
    };
    // Each press on the picture sends "*", the zone row from the top and the zone column from the
    // left of an 8 x 8 grid over the picture; a drag and a release send nothing.
    enum Act { Press, Move, Release };
    struct Case {
        const char* name;
        Act act;
        QPointF at; // layout pixels
        uint32_t touches;
        const char* sent; // null when nothing is sent
    };
    const Case cases[] = {
        {"press at the top right", Press, {790, 10}, 1, "*77"},
        {"dragged to the middle", Move, {400, 300}, 1, nullptr},
        {"released", Release, {400, 300}, 1, nullptr},
        {"press at the bottom left", Press, {10, 590}, 2, "*00"},
        {"released there", Release, {10, 590}, 2, nullptr},
        {"press in the middle", Press, {400, 300}, 3, "*34"},
        {"released in the middle", Release, {400, 300}, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t wr = u.s.queueWr[1];
        const QPoint p = widgetPoint(c.at);
        switch (c.act) {
        case Press: QTest::mousePress(cab.get(), Qt::LeftButton, {}, p); break;
        case Move: QTest::mouseMove(cab.get(), p); break;
        case Release: QTest::mouseRelease(cab.get(), Qt::LeftButton, {}, p); break;
        }
        EXPECT_EQ(cab->touchScreenCaptured, c.act != Release);
        cab->runSlice(TIMPACT::kClock / 100);
        EXPECT_EQ(d->touches, c.touches);
        if (!c.sent) {
            EXPECT_EQ(u.s.queueWr[1], wr);
            continue;
        }
        ASSERT_EQ(u.s.queueWr[1], (wr + 3) % Z20Duart68681::kQueue);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(
                u.s.queue[static_cast<size_t>(Z20Duart68681::kQueue + (wr + i) % Z20Duart68681::kQueue)],
                static_cast<uint8_t>(c.sent[i]));
    }
}

} // namespace impactvcabinet
