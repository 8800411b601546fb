// The canvas calls the lamp, LED and reel renderers add: boxes with outline and fill, reversed
// fill corners, frames in the brush and wide lines.
#include "render/dibcanvas.h"
#include "render/tests/testbmp.h"

#include <gtest/gtest.h>

namespace {

TEST(DibCanvasShapes, BoxesFramesAndLines)
{
    struct Probe {
        const char* name;
        int x, y;
        std::uint32_t colour;
    };
    Img32 img = solid(40, 40, 0xFF000000u);
    {
        DibCanvas c(img);
        ASSERT_TRUE(c.isValid());
        c.penColour = 0x0000FF; // COLORREF red
        c.brushColour = 0x00FF00;
        c.rectangle(2, 2, 12, 12);
        c.brushColour = 0xFF0000;  // blue
        c.fillRect(30, 10, 20, 2); // corners in reverse order fill the box they span
        c.brushColour = 0xFFFFFF;
        c.frameRect(2, 20, 12, 30);
        c.penColour = 0x00FFFF; // yellow
        c.penWidth = 3;
        c.moveTo(20, 35);
        c.lineTo(38, 35);
        c.takeBack();
    }
    const Probe probes[] = {
        {"rectangle outline", 2, 7, 0xFFFF0000u},
        {"rectangle fill", 7, 7, 0xFF00FF00u},
        {"rectangle leaves its right edge", 12, 7, 0xFF000000u},
        {"reversed fill", 25, 5, 0xFF0000FFu},
        {"frame edge", 2, 25, 0xFFFFFFFFu},
        {"frame inside untouched", 7, 25, 0xFF000000u},
        {"wide line centre", 28, 35, 0xFFFFFF00u},
        {"wide line is wide", 28, 36, 0xFFFFFF00u},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(img.pixel(p.x, p.y), p.colour);
    }
}

} // namespace
