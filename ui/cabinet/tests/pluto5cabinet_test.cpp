// A PLUTO5 game with its video card in a Cabinet (offscreen): our program draws the card's picture,
// lights a lamp and writes the VFD through the FPGA, all of which show on the glass where the layout
// places them; a click on the picture reaches the program as a report of the touch screen.
#include "base/testsupport/tools.h"
#include "drivers/pluto5.h"
#include "machine/host/machinehost.h"
#include "machine/loader/tests/pluto5mailbox.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace {

using pluto5test::cardWrite;
using pluto5test::command;
using pluto5test::kRam;

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The game on a 400 x 300 glass: the card's 320 x 240 picture at the top left, lamp 0 to its right
// and the VFD below it; booted.
struct Pluto5Front {
    testsupport::TempDir dir;
    std::unique_ptr<Cabinet> cab;

    // False (with the reason in why) when the game cannot be shown.
    bool load(std::string& why)
    {
#ifdef CABINET_PLUTO5_PROGRAM
        const bool built =
            pluto5test::writeProgramLanes(CABINET_PLUTO5_PROGRAM, dir.file("p5.p0"), dir.file("p5.p1"));
#else
        const bool built = false;
#endif
        if (!built) {
            why = "pluto5prog.bin was not built";
            return false;
        }
        writeBytes(dir.file("p5.v0"), std::string(0x100, '\0'));
        tamb::Layout l;
        l.makeBlank(400, 300, 0x000000);
        l.records.push_back(*tamb::encodeRecord(tamb::RecTags::make(31, 0, 0, 320, 240, 0)));
        l.records.push_back(rigtest::lampRecord(0, 350, 20, 20, 20));
        l.records.push_back(rigtest::alphaRecord(0, 250, 384, 32));
        if (!rigtest::writeLayout(dir.file("p5.kpw"), l)) {
            why = "the layout was not written";
            return false;
        }
        writeBytes(dir.file("p5.gam"),
                   "System PLUTO5\r\nGame Five\r\nROM p5.p0\r\nROM p5.p1\r\nVIDROM p5.v0\r\n"
                   "Variant PROJECT\r\nLayout p5.kpw\r\n");
        installGameLoader();
        cab = std::make_unique<Cabinet>(dir.file("p5.gam").c_str(), nullptr, false);
        if (!cab->gameLoaded) {
            why = defaultMachine().lastLoadError();
            return false;
        }
        cab->clock.setTurbo(false);
        cab->resize(400, 300);
        for (int i = 0; i < 4; ++i)
            defaultMachine().runSlice(16000);
        return true;
    }
};

#define LOAD_FRONT(front)                                                                                    \
    do {                                                                                                     \
        std::string why;                                                                                     \
        if (!(front).load(why)) {                                                                            \
            if (testsupport::underCi())                                                                      \
                FAIL() << why;                                                                               \
            GTEST_SKIP() << why;                                                                             \
        }                                                                                                    \
    } while (0)

// One byte into the VFD through the FPGA's lines (the variant's reset, clock and data offsets):
// the reset line released, eight bits on falling clock edges, the data line inverted.
void vfdByte(MachineHost& h, uint8_t byte)
{
    command(h, 1, 0x10, 0x00);
    for (int bit = 7; bit >= 0; --bit) {
        command(h, 1, 0x12, ((byte >> bit) & 1) ? 0 : 1);
        command(h, 1, 0x11, 1);
        command(h, 1, 0x11, 0);
    }
}

// The pixels of a region lit in the VFD's colour.
int litDots(const QImage& shot, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += shot.pixelColor(x, y) == QColor(0, 255, 255);
    return n;
}

// The program's read of the touch channel (up to n bytes, each awaited a while): what it received.
std::string touchChannel(MachineHost& h, uint8_t n)
{
    TSystem* d = h.driver();
    d->pokeByte(kRam + 1, n);
    d->pokeByte(kRam, 10);
    for (int i = 0; i < 1000 && h.peekByte(kRam) != 0; ++i)
        h.runSlice(2000);
    if (h.peekByte(kRam) != 0)
        return "(still reading)";
    std::string got;
    for (int i = 0; i < h.peekByte(kRam + 3); ++i)
        got.push_back(static_cast<char>(h.peekByte(kRam + 0x40 + static_cast<uint32_t>(i))));
    return got;
}

void mouse(Cabinet& cab, QEvent::Type type, QPoint p)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, cab.mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&cab, &e);
}

} // namespace

TEST(Pluto5Cabinet, TheCardsPictureTheVfdAndALampShowOnTheGlass)
{
    Pluto5Front front;
    LOAD_FRONT(front);
    Cabinet& cab = *front.cab;
    MachineHost& h = defaultMachine();

    // A red 320 x 240 picture with a green square, drawn by a display list.
    cardWrite(h, 0xFD0008, 319 | 0xFFFu << 16);
    cardWrite(h, 0xFD0014, 239u << 16);
    cardWrite(h, 0xFD0070, 0x80000000u | 10u << 16 | 239);
    cardWrite(h, 0xFD0074, 0x100000);
    cardWrite(h, 0xFD0000, 0x80080700);
    cardWrite(h, 0xFF0420, 0x8000u);
    cardWrite(h, 0xFF0440, 0x100000);
    cardWrite(h, 0xFF0444, 320);
    const uint32_t list[] = {0xF1020120,        0x7C00,     0,      0x09410000, 0u | 0u << 16,
                             320u | 240u << 16, 0xF1010120, 0x03E0, 0x09410000, 100u | 100u << 16,
                             50u | 50u << 16};
    for (uint32_t i = 0; i < std::size(list); ++i)
        cardWrite(h, 0x1000 + 4 * i, list[i]);
    cardWrite(h, 0xFC0040, 0x1000);
    cardWrite(h, 0xFC0044, static_cast<uint32_t>(std::size(list)));
    cardWrite(h, 0xFC0048, 1);
    cab.feedLamps();
    const QImage dark = cab.grab().toImage();
    // The VFD's 384 x 32 glass: 2 pixels a dot column, the first cell's 12 columns at the left.
    const QRect firstCell(0, 250, 24, 32), otherCells(30, 250, 354, 32);
    EXPECT_EQ(litDots(dark, QRect(0, 250, 384, 32)), 0) << "the VFD, dark";
    vfdByte(h, 0x41); // "A" into the first cell
    // Lamp 0: the outputs on, multiplex 0, lamp bit 0.
    command(h, 1, 0x30, 0x40);
    command(h, 1, 0x31, 0xFF);
    command(h, 1, 0x80, 0x00);
    command(h, 1, 0x81, 0x01);
    h.runSlice(16000);
    cab.feedLamps();
    cab.pullBfmVideo();
    const QImage shot = cab.grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(255, 0, 0)) << "the picture";
    EXPECT_EQ(shot.pixelColor(120, 120), QColor(0, 255, 0)) << "the square";
    EXPECT_NE(shot.pixelColor(360, 30), dark.pixelColor(360, 30)) << "the lamp, lit";
    EXPECT_EQ(shot.pixelColor(360, 30), shot.pixelColor(365, 35)) << "lit all over";
    EXPECT_EQ(shot.pixelColor(360, 200), QColor(0, 0, 0)) << "the glass";
    EXPECT_GT(litDots(shot, firstCell), 20) << "the character's dots";
    EXPECT_EQ(litDots(shot, otherCells), 0) << "the cells not written";
}

TEST(Pluto5Cabinet, AClickOnThePictureReachesTheProgramAsATouch)
{
    Pluto5Front front;
    LOAD_FRONT(front);
    Cabinet& cab = *front.cab;
    MachineHost& h = defaultMachine();
    EXPECT_EQ(cab.touchScreenRect, QRect(0, 0, 320, 240)) << "the card's picture is the touch screen";
    ASSERT_EQ(touchChannel(h, 0), "") << "the program's receiver on";

    mouse(cab, QEvent::MouseButtonPress, QPoint(360, 200));
    mouse(cab, QEvent::MouseButtonRelease, QPoint(360, 200));
    EXPECT_EQ(touchChannel(h, 1), "") << "a click on the glass beside the picture is no touch";

    // The controller's report: the press flag byte, then x and y in 14 bits (low 7 bits first),
    // y counted from the bottom of the screen.
    struct Step {
        QEvent::Type type;
        QPoint at;
        uint8_t head;
        double fx, fy;
    };
    const Step steps[] = {
        {QEvent::MouseButtonPress, {80, 180}, 0xC0, 0.25, 0.75},
        {QEvent::MouseMove, {160, 60}, 0xC0, 0.5, 0.25},
        {QEvent::MouseButtonRelease, {160, 60}, 0x80, 0.5, 0.25},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.head);
        SCOPED_TRACE(s.at.x());
        mouse(cab, s.type, s.at);
        const std::string got = touchChannel(h, 5);
        ASSERT_EQ(got.size(), 5u);
        const auto byte = [&](int i) { return static_cast<uint8_t>(got[static_cast<size_t>(i)]); };
        EXPECT_EQ(byte(0), s.head);
        EXPECT_NEAR(byte(1) | byte(2) << 7, s.fx * 16383, 2);
        EXPECT_NEAR(byte(3) | byte(4) << 7, (1 - s.fy) * 16383, 2);
    }
    EXPECT_FALSE(cab.touchScreenCaptured) << "the release lets the pointer go";
    EXPECT_EQ(touchChannel(h, 1), "") << "nothing more";
}
