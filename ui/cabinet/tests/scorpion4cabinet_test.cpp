// A SCORPION4 game with its Adder4 in a Cabinet (offscreen): our programs draw the video board's
// split picture, light lamp 0 and write "HI" to the alphanumeric and the dot VFD, and each shows
// on the glass.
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

} // namespace

TEST(Scorpion4Cabinet, TheAdder4PictureALampAndBothVfdsShowOnTheGlass)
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
}
