// A Dealem game in the Cabinet: without a video screen in its layout the extension's 320 x 248
// character screen fills the whole front, each flat tile cell where the program put it.
#include "base/testsupport/tools.h"
#include "drivers/tmpu4dealem.h"
#include "machine/host/machineapi.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/tests/dealemgame.h"
#include "ui/cabinet/cabinet.h"

#include <QImage>
#include <gtest/gtest.h>

#include <memory>

namespace dealemcabinet {

#ifdef CABINET_DEALEM_PROGRAM
constexpr const char* kProgram = CABINET_DEALEM_PROGRAM;
#else
constexpr const char* kProgram = "";
#endif

QColor colourOf(uint32_t argb)
{
    return QColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

TEST(DealemCabinet, TheCharacterScreenFillsTheFront)
{
    dealemgame::DealemGame game(kProgram, false, "", true);
    ASSERT_TRUE(game.ready) << "the Dealem test program was not assembled";
    installGameLoader();
    testing::internal::CaptureStderr();
    auto cab = std::make_unique<Cabinet>(game.gam().c_str(), nullptr, false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cab->gameLoaded) << defaultMachine().lastLoadError();
    cab->clock.setTurbo(false);
    cab->resize(800, 600);
    for (int i = 0; i < 30; ++i)
        cab->runSlice(MPU4_20::kClock / 100);
    auto* d = dynamic_cast<TMPU4DEALEM*>(defaultMachine().driver());
    ASSERT_NE(d, nullptr);
    EXPECT_GE(d->frames, 10u);

    const QImage shot = cab->grab().toImage();
    const std::string prom = dealemgame::promBytes();
    // Cell n: code NOT n picks a flat tile of value (NOT n) AND 15; value 0 shows the attribute's
    // background, colour (n >> 4) AND 15.
    struct Cell {
        const char* name;
        int column, row;
    };
    const Cell cells[] = {
        {"cell 0, value 15", 0, 0},
        {"cell 15, background 0", 15, 0},
        {"cell 31, background 1", 31, 0},
        {"cell 33, value 14", 33, 0},
        {"last cell", 39, 30},
        {"middle", 20, 15},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.name);
        const int n = c.row * 40 + c.column;
        const unsigned v = ~static_cast<unsigned>(n) & 15;
        const uint8_t index = static_cast<uint8_t>(v ? v : (n >> 4) & 15);
        const QColor want = colourOf(dealemColour(static_cast<uint8_t>(prom[index])));
        // The centre of the cell on a front of 800 x 600 (2.5 and 600 / 248 layout pixels each).
        const int x = (c.column * 8 + 4) * 800 / 320, y = (c.row * 8 + 4) * 600 / 248;
        EXPECT_EQ(shot.pixelColor(x, y), want);
    }
}

} // namespace dealemcabinet
