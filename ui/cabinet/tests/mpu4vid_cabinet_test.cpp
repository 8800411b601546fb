// An MPU4 video game in the Cabinet: the layout's MPU4 video screen shows the video board's
// picture in its place, the rest of the layout around it.
#include "base/testsupport/tools.h"
#include "drivers/tmpu4vid.h"
#include "machine/host/machineapi.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/tests/mpu4vidgame.h"
#include "ui/cabinet/cabinet.h"

#include <QImage>
#include <gtest/gtest.h>

#include <memory>

namespace mpu4vidcabinet {

#ifdef CABINET_MPU4VID_PROGRAMS
constexpr const char* kPrograms = CABINET_MPU4VID_PROGRAMS;
#else
constexpr const char* kPrograms = "";
#endif

// The game in a Cabinet of 800 x 600, run for 0.3 s; null when it did not load.
std::unique_ptr<Cabinet> runCabinet(const mpu4vidgame::Mpu4VidGame& game)
{
    installGameLoader();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto cab = std::make_unique<Cabinet>(game.gam().c_str(), nullptr, false);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(cab->gameLoaded) << defaultMachine().lastLoadError();
    if (!cab->gameLoaded)
        return nullptr;
    cab->clock.setTurbo(false);
    cab->resize(800, 600);
    for (int i = 0; i < 30; ++i)
        cab->runSlice(MPU4_20::kClock / 100);
    auto* d = dynamic_cast<TMPU4VID*>(defaultMachine().driver());
    EXPECT_TRUE(d && d->frameReady);
    return cab;
}

TEST(Mpu4VideoCabinet, TheScreenShowsTheVideoBoardsPicture)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
    mpu4vidgame::Mpu4VidGame game(kPrograms, true);
    ASSERT_TRUE(game.ready) << "test programs missing";
    const std::unique_ptr<Cabinet> opened = runCabinet(game);
    ASSERT_NE(opened, nullptr);
    Cabinet& cab = *opened;
    ASSERT_EQ(cab.videoFeeds.count(VideoFeeds::kMpu4Video), 1u);

    const QImage shot = cab.grab().toImage();
    struct Region {
        const char* name;
        int x, y; // layout pixels; the screen's top left is (100, 50)
        QColor colour;
    };
    const Region regions[] = {
        {"row 0, colour 1 red", 100 + 3, 50 + 1, QColor(0xFF, 0, 0)},
        {"row 3 takes row 0's palette", 100 + 3, 50 + 25, QColor(0xFF, 0, 0)},
        {"row 5, colour 1 green", 100 + 3, 50 + 41, QColor(0, 0xFF, 0)},
        {"row 10 double height: its third line dark", 100 + 3, 50 + 82, QColor(0, 0, 0)},
        {"column 1, colour 0", 100 + 12, 50 + 1, QColor(0, 0, 0)},
        {"the screen's last pixel", 100 + 503, 50 + 295, QColor(0, 0, 0)},
        {"layout outside the screen", 50, 20, QColor(0x10, 0x10, 0x10)},
    };
    for (const Region& r : regions) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(shot.pixelColor(r.x, r.y), r.colour);
    }
}

// Without a video screen in the layout the picture is stretched over the whole front.
TEST(Mpu4VideoCabinet, WithoutAScreenThePictureFillsTheFront)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
    mpu4vidgame::Mpu4VidGame game(kPrograms, false);
    ASSERT_TRUE(game.ready) << "test programs missing";
    const std::unique_ptr<Cabinet> opened = runCabinet(game);
    ASSERT_NE(opened, nullptr);
    Cabinet& cab = *opened;
    EXPECT_EQ(cab.videoFeeds.count(VideoFeeds::kMpu4Video), 0u);
    const QImage shot = cab.grab().toImage();
    // 800 / 504 and 600 / 296 layout pixels to a picture pixel.
    EXPECT_EQ(shot.pixelColor(4, 2), QColor(0xFF, 0, 0));
    EXPECT_EQ(shot.pixelColor(4, 19), QColor(0xFF, 0, 0)) << "picture line 9: row 1 in row 0's palette";
    EXPECT_EQ(shot.pixelColor(400, 300), QColor(0, 0, 0)) << "the picture, not the layout's background";
}

} // namespace mpu4vidcabinet
