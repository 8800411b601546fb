// An ADDER5 game in a Cabinet (offscreen): our ColdFire program fills a red block with the first
// video chip, lights lamps of the board's matrix and writes "HI" to its first dot VFD; the chip's
// frame in the layout's video output, the lamp and the VFD's dots show on the glass.
#include "base/testsupport/tools.h"
#include "machine/host/machinehost.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string sc5CabinetProgram()
{
#ifdef CABINET_SC5_PROGRAM
    std::ifstream in(CABINET_SC5_PROGRAM, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

void writeSc5Cabinet(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(Scorpion5Cabinet, TheVideoChipsFrameALampAndTheDotVfdShowOnTheGlass)
{
    const std::string prog = sc5CabinetProgram();
    if (prog.empty()) {
        if (testsupport::underCi())
            FAIL() << "the SCORPION5 test program was not built";
        GTEST_SKIP() << "the SCORPION5 test program was not built";
    }
    testsupport::TempDir dir;
    std::string odd, even;
    for (size_t i = 0; i < prog.size(); ++i)
        (i & 1 ? odd : even) += prog[i];
    writeSc5Cabinet(dir.file("s5.p0"), odd);
    writeSc5Cabinet(dir.file("s5.p1"), even);
    tamb::Layout l;
    l.makeBlank(800, 600, 0x000000);
    l.setHeaderInts(157, {640, 480, 640, 480});
    l.records.push_back(*tamb::encodeRecord(tamb::RecTags::make(31, 0, 0, 640, 480, 0)));
    l.records.push_back(rigtest::lampRecord(0, 700, 20, 20, 20));
    // The dot VFD, number 0, dots of one pixel with one pixel between.
    tamb::RecTags dot = tamb::RecTags::make(19, 10, 540, 227, 20, 0);
    rigtest::setScalar(dot, 1, 1);
    rigtest::setScalar(dot, 2, 1);
    rigtest::setScalar(dot, 8, 1);
    l.records.push_back(*tamb::encodeRecord(dot));
    ASSERT_TRUE(rigtest::writeLayout(dir.file("s5.kpw"), l));
    writeSc5Cabinet(dir.file("s5.gam"),
                    "System ADDER5\r\nGame Five\r\nROM s5.p0\r\nROM s5.p1\r\nLayout s5.kpw\r\n");
    installGameLoader();
    Cabinet cab(dir.file("s5.gam").c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded) << defaultMachine().lastLoadError();
    cab.clock.setTurbo(false);
    cab.resize(800, 600);
    cab.feedLamps();
    const QImage dark = cab.grab().toImage();
    MachineHost& h = defaultMachine();
    for (int i = 0; i < 10; ++i)
        h.runSlice(200000);
    cab.feedLamps();
    cab.pullBfmVideo();
    const QImage shot = cab.grab().toImage();
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(248, 0, 0)) << "the red block, top left";
    EXPECT_EQ(shot.pixelColor(3, 3), QColor(248, 0, 0));
    EXPECT_EQ(shot.pixelColor(100, 100), QColor(0, 0, 0)) << "the rest of the frame";
    EXPECT_NE(shot.pixelColor(710, 30), dark.pixelColor(710, 30)) << "lamp 0, lit";
    EXPECT_NE(shot.copy(10, 540, 227, 20), dark.copy(10, 540, 227, 20)) << "the dot VFD shows HI";
    EXPECT_EQ(shot.copy(300, 540, 100, 20), dark.copy(300, 540, 100, 20)) << "beside the VFD nothing changed";
}
