// A PLUTO5 game with its video card in a Cabinet (offscreen): our program draws the card's picture
// and lights a lamp through the FPGA, and both show on the glass where the layout places them.
#include "base/testsupport/tools.h"
#include "machine/host/machinehost.h"
#include "machine/loader/tests/pluto5mailbox.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using pluto5test::cardWrite;
using pluto5test::command;

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(Pluto5Cabinet, TheCardsPictureAndALampShowOnTheGlass)
{
    testsupport::TempDir dir;
#ifdef CABINET_PLUTO5_PROGRAM
    const bool built =
        pluto5test::writeProgramLanes(CABINET_PLUTO5_PROGRAM, dir.file("p5.p0"), dir.file("p5.p1"));
#else
    const bool built = false;
#endif
    if (!built) {
        if (testsupport::underCi())
            FAIL() << "pluto5prog.bin was not built";
        GTEST_SKIP() << "pluto5prog.bin was not built";
    }
    writeBytes(dir.file("p5.v0"), std::string(0x100, '\0'));
    tamb::Layout l;
    l.makeBlank(400, 300, 0x000000);
    l.records.push_back(*tamb::encodeRecord(tamb::RecTags::make(31, 0, 0, 320, 240, 0)));
    l.records.push_back(rigtest::lampRecord(0, 350, 20, 20, 20));
    ASSERT_TRUE(rigtest::writeLayout(dir.file("p5.kpw"), l));
    writeBytes(dir.file("p5.gam"), "System PLUTO5\r\nGame Five\r\nROM p5.p0\r\nROM p5.p1\r\nVIDROM p5.v0\r\n"
                                   "Variant PROJECT\r\nLayout p5.kpw\r\n");
    installGameLoader();
    Cabinet cab(dir.file("p5.gam").c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded) << defaultMachine().lastLoadError();
    cab.clock.setTurbo(false);
    cab.resize(400, 300);
    MachineHost& h = defaultMachine();
    for (int i = 0; i < 4; ++i)
        h.runSlice(16000);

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
}
