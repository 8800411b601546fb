// An M1VIDEO game in the Cabinet: the layout's video screen turns the board's rendering on and
// shows the object chip's picture in its place; a layout without one renders nothing.
#include "base/testsupport/tools.h"
#include "drivers/tm1video.h"
#include "machine/host/machineapi.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/tests/m1vgame.h"
#include "ui/cabinet/cabinet.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace m1vcabinet {

#ifdef CABINET_M1V_PROGRAMS
constexpr const char* kPrograms = CABINET_M1V_PROGRAMS;
#else
constexpr const char* kPrograms = "";
#endif

// A Cabinet on the game, its load's report kept off the output; null when it did not load.
std::unique_ptr<Cabinet> openCabinet(const m1vgame::M1vGame& game)
{
    installGameLoader();
    testing::internal::CaptureStderr();
    auto cab = std::make_unique<Cabinet>(game.gam().c_str(), nullptr, false);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(cab->gameLoaded) << defaultMachine().lastLoadError();
    if (!cab->gameLoaded)
        return nullptr;
    cab->clock.setTurbo(false);
    return cab;
}

TEST(M1VideoCabinet, TheScreenShowsTheBoardsPicture)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as", "as31");
    m1vgame::M1vGame game(kPrograms);
    ASSERT_TRUE(game.ready) << "test programs missing";
    const std::unique_ptr<Cabinet> opened = openCabinet(game);
    ASSERT_NE(opened, nullptr);
    Cabinet& cab = *opened;
    ASSERT_EQ(cab.videoFeeds.count(VideoFeeds::kM1Video), 1u);
    cab.resize(800, 600);
    // Without the flag the board draws nothing; building the front's renderers sets it again.
    cab.setPlasmaFlag(0);
    std::int32_t before = 0, renders = 0;
    ASSERT_NE(cab.m1VideoFrame(before), nullptr);
    for (int i = 0; i < 4; ++i)
        cab.runSlice(TM1VIDEO::kClock / 100);
    cab.m1VideoFrame(renders);
    EXPECT_EQ(renders, before) << "nothing rendered with the flag clear";
    cab.buildComponentRenderers(cab.layout);
    for (int i = 0; i < 12; ++i)
        cab.runSlice(TM1VIDEO::kClock / 100);
    ASSERT_NE(cab.m1VideoFrame(renders), nullptr);
    EXPECT_GE(renders, before + 6) << "the Cabinet's front turned rendering on";

    const QImage shot = cab.grab().toImage();
    struct Region {
        const char* name;
        int x, y; // layout pixels; the screen's top left is (100, 50)
        QColor colour;
    };
    const Region regions[] = {
        {"object, red pair", 100 + 20, 50 + 0, QColor(0xF0, 0, 0)},
        {"object, green pair", 100 + 22, 50 + 50, QColor(0, 0xF0, 0)},
        {"background right of the object", 100 + 60, 50 + 10, QColor(0, 0, 0xF0)},
        {"below line 100", 100 + 20, 50 + 150, QColor(0, 0, 0xF0)},
        {"the screen's last pixel", 100 + 639, 50 + 299, QColor(0, 0, 0xF0)},
        {"layout outside the screen", 50, 20, QColor(0x10, 0x10, 0x10)},
    };
    for (const Region& r : regions) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(shot.pixelColor(r.x, r.y), r.colour);
    }
}

TEST(M1VideoCabinet, WithoutAScreenNothingIsRendered)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as", "as31");
    m1vgame::M1vGame game(kPrograms, false);
    ASSERT_TRUE(game.ready) << "test programs missing";
    const std::unique_ptr<Cabinet> opened = openCabinet(game);
    ASSERT_NE(opened, nullptr);
    Cabinet& cab = *opened;
    EXPECT_EQ(cab.videoFeeds.count(VideoFeeds::kM1Video), 0u);
    for (int i = 0; i < 5; ++i)
        cab.runSlice(TM1VIDEO::kClock / 100);
    std::int32_t renders = -1;
    ASSERT_NE(cab.m1VideoFrame(renders), nullptr);
    EXPECT_EQ(renders, 0);
}

} // namespace m1vcabinet
