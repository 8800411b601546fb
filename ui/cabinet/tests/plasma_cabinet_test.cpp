// An MPU4 plasma game in the Cabinet: the plasma board's frames reach the layout's plasma display
// component, 128 x 32 dots, the last frame the 68000 program sent.
#include "base/testsupport/tools.h"
#include "drivers/tmpu4plasma.h"
#include "machine/host/machineapi.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/tests/plasmagame.h"
#include "ui/cabinet/cabinet.h"

#include <QImage>
#include <gtest/gtest.h>

#include <memory>

namespace plasmacabinet {

#ifdef CABINET_PLASMA_PROGRAMS
constexpr const char* kPrograms = CABINET_PLASMA_PROGRAMS;
#else
constexpr const char* kPrograms = "";
#endif

TEST(PlasmaCabinet, TheDisplayShowsTheLastFrame)
{
    plasmagame::PlasmaGame game(kPrograms, true);
    ASSERT_TRUE(game.ready) << "the plasma test programs were not assembled";
    installGameLoader();
    testing::internal::CaptureStderr();
    auto cab = std::make_unique<Cabinet>(game.gam().c_str(), nullptr, false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cab->gameLoaded) << defaultMachine().lastLoadError();
    cab->clock.setTurbo(false);
    cab->resize(800, 600);
    ASSERT_EQ(cab->displayFeeds.plasmaDisplays.size(), 1u);
    // Each paint takes one frame of the board's queue, as the cabinet's repaints do.
    for (int i = 0; i < 40; ++i) {
        cab->runSlice(MPU4_20::kClock / 100);
        cab->grab();
    }
    auto* d = dynamic_cast<TMPU4PLASMA*>(defaultMachine().driver());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->plasma.ram[3], 3) << "the 68000 sent its three frames";

    const QImage shot = cab->grab().toImage();
    // The last frame: byte j = 0xA0 + 511 - j; dot k of byte j at column 8 (j mod 16) + k, row
    // j / 16, its top bit leftmost; 5 pixels a dot, one of them the gap, from (101, 51).
    struct Dot {
        const char* name;
        int column, row;
    };
    const Dot dots[] = {{"row 0, byte 0 (0x9F), bit 7", 0, 0},  {"row 0, byte 0, bit 6", 1, 0},
                        {"row 0, byte 1 (0x9E), bit 0", 15, 0}, {"row 31, byte 511 (0xA0), bit 5", 122, 31},
                        {"row 31, byte 511, bit 7", 120, 31},   {"row 10, byte 165 (0x3B), bit 2", 45, 10}};
    for (const Dot& dot : dots) {
        SCOPED_TRACE(dot.name);
        const int j = dot.row * 16 + dot.column / 8;
        const uint8_t byte = static_cast<uint8_t>(0xA0 + 511 - j);
        const bool on = (byte >> (7 - dot.column % 8)) & 1;
        const QColor colour = shot.pixelColor(100 + 1 + dot.column * 5 + 2, 50 + 1 + dot.row * 5 + 2);
        EXPECT_EQ(colour, on ? QColor(0xFF, 0x8D, 0x1C) : QColor(0, 0, 0)) << int{byte};
    }
}

} // namespace plasmacabinet
