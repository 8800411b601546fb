// A SCORPION4 game with its Adder4 in a Cabinet (offscreen): our programs draw the video board's
// split picture, light lamp 0 and write "HI" to the alphanumeric and the dot VFD; a frame of the
// colour LEDs sent over the board's LED link lines lights the first LED. Each shows on the glass.
#include "base/testsupport/tools.h"
#include "drivers/tscorpion4.h"
#include "machine/host/machinehost.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string sc4CabinetProgram(const char* name)
{
#ifdef CABINET_SC4_PROGRAMS
    std::ifstream in(std::string(CABINET_SC4_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

void writeSc4Cabinet(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// One byte over the colour LED link as the board's port bits carry it: select held, the data
// line inverted, taken on the clock's falling edge.
void sendColourLedByte(Z20BfmColourLed& led, uint8_t byte)
{
    for (int bit = 7; bit >= 0; --bit) {
        const uint8_t data = (byte >> bit) & 1 ? 0 : 2;
        led.clockIn(static_cast<uint8_t>(4 | data | 1));
        led.clockIn(static_cast<uint8_t>(4 | data));
    }
}

} // namespace

TEST(Scorpion4Cabinet, TheAdder4PictureALampTheVfdsAndTheColourLedsShowOnTheGlass)
{
    const std::string prog = sc4CabinetProgram("sc4prog.bin");
    const std::string video = sc4CabinetProgram("adder4prog.bin");
    if (prog.empty() || video.empty()) {
        if (testsupport::underCi())
            FAIL() << "the SCORPION4 test programs were not built";
        GTEST_SKIP() << "the SCORPION4 test programs were not built";
    }
    testsupport::TempDir dir;
    std::string odd, even;
    for (size_t i = 0; i < prog.size(); ++i)
        (i & 1 ? odd : even) += prog[i];
    writeSc4Cabinet(dir.file("s4.p1"), odd);
    writeSc4Cabinet(dir.file("s4.p2"), even);
    writeSc4Cabinet(dir.file("s4.v0"), video);
    tamb::Layout l;
    l.makeBlank(800, 700, 0x000000);
    l.records.push_back(*tamb::encodeRecord(tamb::RecTags::make(31, 0, 0, 640, 480, 0)));
    l.records.push_back(rigtest::lampRecord(0, 700, 20, 20, 20));
    l.records.push_back(rigtest::alphaRecord(10, 610, 160, 24));
    // The dot VFD, number 0, dots of one pixel with one pixel between.
    tamb::RecTags dot = tamb::RecTags::make(19, 10, 650, 227, 20, 0);
    rigtest::setScalar(dot, 1, 1);
    rigtest::setScalar(dot, 2, 1);
    rigtest::setScalar(dot, 8, 1);
    l.records.push_back(*tamb::encodeRecord(dot));
    // The colour LEDs, 24 x 8 cells of 7 pixels.
    l.records.push_back(*tamb::encodeRecord(tamb::RecTags::make(36, 500, 620, 24 * 7 + 4, 8 * 7 + 4, 0)));
    ASSERT_TRUE(rigtest::writeLayout(dir.file("s4.kpw"), l));
    writeSc4Cabinet(
        dir.file("s4.gam"),
        "System SCORPION4\r\nGame Four\r\nROM s4.p1\r\nROM s4.p2\r\nVIDROM s4.v0\r\nLayout s4.kpw\r\n");
    installGameLoader();
    Cabinet cab(dir.file("s4.gam").c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded) << defaultMachine().lastLoadError();
    cab.clock.setTurbo(false);
    cab.resize(800, 700);
    cab.feedLamps();
    const QImage dark = cab.grab().toImage();
    MachineHost& h = defaultMachine();
    for (int i = 0; i < 20; ++i)
        h.runSlice(200000);
    // A frame for the colour LEDs: the six group levels, then the first LED at colour 3 and the
    // other 47 data bytes dark, committed when the select line drops.
    auto* d = dynamic_cast<TSCORPION4*>(h.driver());
    ASSERT_NE(d, nullptr);
    Z20BfmColourLed& led = d->board.z20cled;
    for (int g = 0; g < Z20BfmColourLed::kLevels; ++g) {
        sendColourLedByte(led, 10);
        sendColourLedByte(led, 12);
    }
    for (int i = 0; i < 48; ++i) {
        sendColourLedByte(led, 1);
        sendColourLedByte(led, i == 0 ? 0xC0 : 0x00);
    }
    led.clockIn(0);
    h.runSlice(200000);
    cab.feedLamps();
    cab.pullBfmVideo();
    const QImage shot = cab.grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(255, 0, 0)) << "start A's lines";
    EXPECT_EQ(shot.pixelColor(160, 150), QColor(255, 0, 0)) << "start A's lines, doubled";
    EXPECT_EQ(shot.pixelColor(160, 400), QColor(0, 255, 0)) << "start B's lines, past the split";
    // The picture fills the layout's video screen, not the whole front.
    EXPECT_EQ(shot.pixelColor(700, 300), QColor(0, 0, 0)) << "right of the screen";
    EXPECT_EQ(shot.pixelColor(160, 560), QColor(0, 0, 0)) << "below the screen";
    EXPECT_NE(shot.pixelColor(710, 30), dark.pixelColor(710, 30)) << "lamp 0, lit";
    EXPECT_NE(shot.copy(10, 610, 160, 24), dark.copy(10, 610, 160, 24)) << "the alphanumeric VFD shows HI";
    EXPECT_NE(shot.copy(10, 650, 227, 20), dark.copy(10, 650, 227, 20)) << "the dot VFD shows HI";
    EXPECT_EQ(shot.copy(300, 600, 100, 80), dark.copy(300, 600, 100, 80)) << "beside them nothing changed";
    // The first LED is the first row's right-hand cell.
    EXPECT_NE(shot.copy(658, 620, 14, 10), dark.copy(658, 620, 14, 10)) << "the first colour LED, lit";
    EXPECT_EQ(shot.copy(500, 620, 150, 60), dark.copy(500, 620, 150, 60)) << "the colour LEDs left dark";
}
