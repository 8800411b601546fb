// An IMPACT video game in the Cabinet: without a video screen in its layout the GSP's 400 x 300
// picture fills the whole front: pen 1 over it, pen 2 in the program's rectangle.
#include "base/testsupport/tools.h"
#include "drivers/timpactv.h"
#include "machine/host/machineapi.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/tests/impactvgame.h"
#include "ui/cabinet/cabinet.h"

#include <QImage>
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

} // namespace impactvcabinet
