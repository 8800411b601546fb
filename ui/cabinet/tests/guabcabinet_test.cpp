// The GUAB, MAYGAYM2 and SYS5VIDEO machines in a Cabinet with their layouts: the board's picture is the
// whole-screen video under the layout's lamps.
#include "base/testsupport/tools.h"
#include "drivers/tests/bytelanes.h"
#include "drivers/tsys5v.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace {

std::string m68kProgram(const char* name)
{
#ifdef CABINET_M68K_PROGRAMS
    std::ifstream in(std::string(CABINET_M68K_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// The colour that covers most of a layout rectangle on the widget.
QRgb mainColour(const QImage& shot, const Cabinet& cab, const QRect& layoutRect)
{
    const ViewMapping m = cab.viewMapping();
    const QRect r = QRectF(m.offsetX + layoutRect.x() * m.scaleX, m.offsetY + layoutRect.y() * m.sy(),
                           layoutRect.width() * m.scaleX, layoutRect.height() * m.sy())
                        .toAlignedRect()
                        .adjusted(2, 2, -2, -2)
                        .intersected(shot.rect());
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[shot.pixel(x, y) & 0xFFFFFFu];
    QRgb best = 0;
    int most = -1;
    for (const auto& [c, n] : counts)
        if (n > most) {
            most = n;
            best = c;
        }
    return best;
}

// A game folder with a layout of the picture's size and two lamps over it at y = 200: `lit`
// (which the program lights) at x = 40 and `dark` at x = 80.
struct VideoGame {
    testsupport::TempDir dir;
    std::unique_ptr<Cabinet> cab;

    VideoGame(const std::string& gameLines, int width, int height, int lit, int dark)
    {
        tamb::Layout layout;
        layout.makeBlank(width, height, 0x000000);
        layout.records.push_back(rigtest::lampRecord(lit, 40, 200, 24, 24));
        layout.records.push_back(rigtest::lampRecord(dark, 80, 200, 24, 24));
        EXPECT_TRUE(rigtest::writeLayout(dir.file("game.kpw"), layout));
        std::ofstream(dir.file("game.gam")) << gameLines << "Layout game.kpw\r\n";
        installGameLoader();
    }

    // Builds the Cabinet on the game, once its ROM files are in the folder.
    bool load()
    {
        cab = std::make_unique<Cabinet>(dir.file("game.gam").c_str(), nullptr, false);
        cab->clock.deterministic = true;
        cab->clock.setTurbo(false);
        cab->resize(cab->naturalSize());
        return cab->gameLoaded;
    }
    ~VideoGame()
    {
        cab.reset();
        defaultMachine().closeGame();
    }

    // Runs the machine for the slices, then paints the Cabinet once and keeps the picture in the
    // build folder for a look.
    QImage run(int slices, const char* shotName)
    {
        for (int i = 0; i < slices; ++i)
            cab->runSlice(cab->clockRate() / 100);
        cab->feedLamps();
        QImage shot(cab->size(), QImage::Format_ARGB32_Premultiplied);
        cab->render(&shot);
        shot.save(QString::fromStdString(std::string(ZENDRY_BINARY_DIR) + "/ui/cabinet/" + shotName));
        return shot;
    }

    // The lamps are drawn over the picture: the lit one in its lit colour, the dark one in its
    // unlit colour, neither in the picture's black.
    void expectLamps(const QImage& shot) const
    {
        const QRgb lit = mainColour(shot, *cab, QRect(40, 200, 24, 24));
        const QRgb dark = mainColour(shot, *cab, QRect(80, 200, 24, 24));
        EXPECT_EQ(dark, 0x202020u);
        EXPECT_NE(lit, dark);
        EXPECT_NE(lit, 0x000000u);
    }
};

struct Region {
    const char* name;
    QRect rect;
    QRgb colour;
};

TEST(GuabCabinet, PictureUnderTheLamps)
{
    const std::string image = m68kProgram("guabprog.bin");
    if (image.empty()) {
        if (testsupport::underCi())
            FAIL() << "guabprog.bin was not assembled (m68k-linux-gnu-as missing)";
        GTEST_SKIP() << "m68k-linux-gnu-as not installed";
    }
    const auto [even, odd] = byteLanes(image);
    VideoGame g("System GUAB\r\nGame G\r\nROM guab.p1\r\nROM guab.p2\r\n", 512, 256, 0, 1);
    std::ofstream(g.dir.file("guab.p1"), std::ios::binary) << even;
    std::ofstream(g.dir.file("guab.p2"), std::ios::binary) << odd;
    ASSERT_TRUE(g.load()) << defaultMachine().lastLoadError();
    ASSERT_TRUE(g.cab->hasLayout);
    ASSERT_EQ(g.cab->lampSlots.size(), 2u);
    // A fifth of a machine second: the set-up, then several frame boundaries.
    const QImage shot = g.run(20, "guab_cabinet.png");
    const Region regions[] = {
        {"the green block of the picture", QRect(256, 128, 64, 64), 0x00FF00},
        {"black picture beside it", QRect(340, 128, 64, 64), 0x000000},
    };
    for (const auto& r : regions) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(mainColour(shot, *g.cab, r.rect), r.colour);
    }
    g.expectLamps(shot);
}

// MAYGAYM2: the VGA controller's 640 x 480 picture, a green band drawn by the 68000, under lamp
// 32, which the I/O PIC's program lights.
TEST(GuabCabinet, MaygayM2PictureUnderTheLamps)
{
    const std::string image = m68kProgram("m2prog.bin");
    const std::string io = m68kProgram("m2iopic.bin");
    if (image.empty() || io.empty()) {
        if (testsupport::underCi())
            FAIL() << "the MAYGAYM2 test programs were not assembled (m68k-linux-gnu-as or gpasm missing)";
        GTEST_SKIP() << "m68k-linux-gnu-as or gpasm not installed";
    }
    const auto [even, odd] = byteLanes(image);
    VideoGame g("System MAYGAYM2\r\nGame M\r\nROM m2.u28\r\nROM m2.u27\r\nSLAVEROM io.bin\r\n", 640, 480, 32,
                33);
    std::ofstream(g.dir.file("m2.u28"), std::ios::binary) << even;
    std::ofstream(g.dir.file("m2.u27"), std::ios::binary) << odd;
    std::ofstream(g.dir.file("io.bin"), std::ios::binary) << io;
    ASSERT_TRUE(g.load()) << defaultMachine().lastLoadError();
    ASSERT_EQ(g.cab->lampSlots.size(), 2u);
    const QImage shot = g.run(20, "maygaym2_cabinet.png");
    const Region regions[] = {
        {"the green band", QRect(200, 110, 200, 40), 0x00FF00},
        {"black below it", QRect(200, 300, 200, 60), 0x000000},
    };
    for (const auto& r : regions) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(mainColour(shot, *g.cab, r.rect), r.colour);
    }
    g.expectLamps(shot);
}

// SYS5VIDEO: the SYS5 program as its video ROM, a picture painted through the video board's
// RAMDAC and direct access, and lamp 16 (lit by the program) over it.
TEST(GuabCabinet, Sys5VideoPictureUnderTheLamps)
{
    const std::string image = m68kProgram("sys5prog.bin");
    if (image.empty()) {
        if (testsupport::underCi())
            FAIL() << "sys5prog.bin was not assembled (m68k-linux-gnu-as missing)";
        GTEST_SKIP() << "m68k-linux-gnu-as not installed";
    }
    VideoGame g("System SYS5VIDEO\r\nGame V\r\nROM s5v.p1\r\n", 508, 254, 16, 25);
    std::ofstream(g.dir.file("s5v.p1"), std::ios::binary) << image;
    ASSERT_TRUE(g.load()) << defaultMachine().lastLoadError();
    auto* d = dynamic_cast<TSYS5V*>(defaultMachine().driver());
    ASSERT_NE(d, nullptr);
    // Entry 1 blue through the RAMDAC, a band of it across video rows 100-149, the display on.
    d->write8(0x460E1, 1);
    for (uint8_t c : {0x00, 0x00, 0x3F})
        d->write8(0x460E3, c);
    for (uint32_t row = 100; row < 150; ++row)
        for (uint32_t x = 0; x < 254; x += 2)
            d->write16(0xB80000 + row * 256 + x, 0x1111);
    d->write8(0x80005C, 0x20);
    const QImage shot = g.run(10, "sys5video_cabinet.png");
    const Region regions[] = {
        {"the blue band", QRect(100, 110, 300, 30), 0x0000FF},
        {"black above it", QRect(100, 20, 300, 30), 0x000000},
    };
    for (const auto& r : regions) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(mainColour(shot, *g.cab, r.rect), r.colour);
    }
    g.expectLamps(shot);
}

} // namespace
