// The default spACE driver in a Cabinet (offscreen) with its layout: our program lights the lamps
// its NVRAM names, and the alpha display and the dot matrix show what the NVRAM holds for them
// (the board keeps its display text rightmost character first).
#include "base/testsupport/scopedenv.h"
#include "drivers/tspace20.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

#ifdef CABINET_SPACE_PROGRAMS

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Pixels of a region brighter than the glass's grey in their red part.
int redPixels(const QImage& shot, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += c.red() > 200 && c.green() < 100 && c.blue() < 100;
        }
    return n;
}

// Pixels of a region that differ from its top-left corner (the display's own background).
int markedPixels(const QImage& shot, const QRect& r)
{
    const QRgb ground = shot.pixel(r.topLeft());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += shot.pixel(x, y) != ground;
    return n;
}

TEST(Space20Cabinet, LampsAlphaAndDotMatrixShowOnTheGlass)
{
    testsupport::ScopedEnv off("TAMB_SPACE_2005", nullptr);
    testsupport::TempDir dir;
    {
        std::ifstream in(std::string(CABINET_SPACE_PROGRAMS) + "/spaceprog.bin", std::ios::binary);
        const std::string bin{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_EQ(bin.size(), 0xE000u) << "the spACE test program was not assembled";
        writeFile(dir.file("sp.p1"), bin);
    }
    // The NVRAM: lamp column 3 as the program strobes it (lamps 48 and 63), a text for the alpha
    // display and the first dot row lit from column 0 to 15.
    std::string ram(TSPACE20::kNvramSize, '\0');
    ram[0x52] = 0x01;
    ram[0x53] = static_cast<char>(0x80);
    const std::string text = "SPACE 20";
    for (size_t i = 0; i < text.size(); ++i)
        ram[TSPACE::kDefaultVfdBuffer + i] = text[i];
    ram[TSPACE::kDotBuffer] = static_cast<char>(0xFF);
    ram[TSPACE::kDotBuffer + 1] = static_cast<char>(0xFF);
    writeFile(dir.file("sp.ram"), ram);

    tamb::Layout l;
    l.makeBlank(400, 250, 0x808080);
    l.records.push_back(rigtest::lampRecord(48, 10, 10, 20, 20));
    l.records.push_back(rigtest::lampRecord(49, 40, 10, 20, 20));
    l.records.push_back(rigtest::alphaRecord(80, 10, 300, 30));
    l.records.push_back(*tamb::encodeRecord(tamb::RecTags::make(13, 10, 60, 300, 90, 0))); // dots of 4
    ASSERT_TRUE(rigtest::writeLayout(dir.file("sp.kpw"), l));
    writeFile(dir.file("sp.gam"), "System spACE\r\nGame Sp\r\nROM sp.p1\r\nLayout sp.kpw\r\n");

    installGameLoader();
    Cabinet cab(dir.file("sp.gam").c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded) << defaultMachine().lastLoadError();
    MachineHost& h = defaultMachine();
    ASSERT_NE(dynamic_cast<TSPACE20*>(h.driver()), nullptr);
    cab.clock.setTurbo(false);
    cab.resize(400, 250);
    for (int i = 0; i < 10; ++i)
        h.runSlice(h.clockRate() / 100);
    cab.feedLamps();
    const QImage shot = cab.grab().toImage();

    EXPECT_TRUE(h.lampOn(48));
    EXPECT_FALSE(h.lampOn(49));
    EXPECT_EQ(shot.pixelColor(50, 20), QColor(0x20, 0x20, 0x20)) << "lamp 49 in its off colour";
    EXPECT_NE(shot.pixelColor(20, 20), shot.pixelColor(50, 20)) << "lamp 48, lit";
    EXPECT_EQ(shot.pixelColor(20, 20), shot.pixelColor(25, 25)) << "lit all over";
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0x80, 0x80, 0x80)) << "the glass";
    EXPECT_GT(markedPixels(shot, QRect(80, 10, 300, 30)), 100) << "the alpha display's characters";
    // The dot matrix: the lit dots of its first row, and none below it.
    EXPECT_GT(redPixels(shot, QRect(10, 60, 70, 4)), 16) << "the first row's lit dots";
    EXPECT_EQ(redPixels(shot, QRect(10, 68, 290, 20)), 0) << "the rows not lit";
    h.closeGame();
}

#endif

} // namespace
