// A PLUTO6 game made here (the board's own ColdFire test program as its DRAM image, a card image,
// the ticket station's row of the game table and a layout with a lamp, an LED digit and a reel, or
// with an alpha text display and a dot display) in a Cabinet offscreen: each changes on screen
// where the program drives it.
#include "base/testsupport/tools.h"
#include "drivers/tpluto6.h"
#include "machine/host/machinehost.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string pluto6Program()
{
#ifdef CABINET_PLUTO6_PROGRAM
    std::ifstream in(CABINET_PLUTO6_PROGRAM, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

struct Pluto6CabinetGame {
    testsupport::TempDir dir;
    std::string game;
    Pluto6CabinetGame()
    {
        std::ofstream(dir.file("prog.bin"), std::ios::binary) << pluto6Program();
        std::ofstream(dir.file("card.img"), std::ios::binary) << std::string(8 * 512, '\x21');
        tamb::Layout l;
        l.makeBlank(200, 160, 0x000000);
        l.records.push_back(rigtest::lampRecord(103, 10, 10, 20, 20)); // lit by the program
        l.records.push_back(rigtest::lampRecord(104, 40, 10, 20, 20)); // never lit
        l.records.push_back(*tamb::encodeRecord(tamb::RecTags::make(14, 70, 10, 30, 40, 0)));
        // Reel 0 with a band of 16 stripes of their own colours, so that each stop looks its own.
        tamb::RecTags reel = tamb::RecTags::make(3, 10, 60, 60, 90, 0);
        rigtest::setScalar(reel, 4, 16);
        rigtest::setScalar(reel, 5, 96);
        tamb::setTag(reel.typeTags, 14, rigtest::reelTestBmp(60, 16 * 24, [](int, int y) {
                         const auto k = static_cast<std::uint32_t>(y / 24);
                         return 0xFF000000u | (k * 15u) << 16 | (255u - k * 15u) << 8 | ((k * 37u) & 0xFFu);
                     }));
        l.records.push_back(*tamb::encodeRecord(reel));
        rigtest::writeLayout(dir.file("six.kpw"), l);
        game = dir.file("six.gam");
        std::ofstream(game)
            << "System PLUTO6\nGame Six\nROM prog.bin\nLayout six.kpw\nPluto6Game tk_station\n"
               "CFImage card.img\n";
        installGameLoader();
    }
};

bool pluto6RegionDiffers(const QImage& a, const QImage& b, const QRect& r)
{
    return a.copy(r) != b.copy(r);
}

TEST(Pluto6Cabinet, LampsDigitAndReelChangeOnScreen)
{
    if (pluto6Program().empty()) {
        if (testsupport::underCi())
            FAIL() << "the PLUTO6 test program was not assembled";
        GTEST_SKIP() << "the PLUTO6 test program was not assembled";
    }
    Pluto6CabinetGame game;
    testing::internal::CaptureStderr();
    auto cab = std::make_unique<Cabinet>(game.game.c_str(), nullptr, false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cab->gameLoaded) << defaultMachine().lastLoadError();
    cab->clock.setTurbo(false);
    cab->resize(200, 160);
    cab->feedLamps();
    const QImage before = cab->grab().toImage();
    MachineHost& h = defaultMachine();
    for (int i = 0; i < 20; ++i)
        h.runSlice(400000);
    auto* d = dynamic_cast<TPluto6*>(h.driver());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->board.ledDisp.digits[0], 0x3F);
    cab->feedLamps();
    const QImage after = cab->grab().toImage();
    EXPECT_TRUE(pluto6RegionDiffers(before, after, QRect(10, 10, 20, 20))) << "lamp 103";
    EXPECT_FALSE(pluto6RegionDiffers(before, after, QRect(40, 10, 20, 20))) << "lamp 104 stays dark";
    EXPECT_TRUE(pluto6RegionDiffers(before, after, QRect(70, 10, 30, 40))) << "LED digit 0 shows 0";
    EXPECT_EQ(h.reelPosition(0), 1) << "the reel stopped at its opto";
    EXPECT_TRUE(pluto6RegionDiffers(before, after, QRect(10, 60, 60, 90))) << "the reel turned";
    defaultMachine().closeGame();
}

// The display lines: the program writes "ZENDRY 6" once at its start, which the alpha text
// display and the dot display show.
TEST(Pluto6Cabinet, DotDisplayAndAlphaTextShowTheProgramsText)
{
    if (pluto6Program().empty()) {
        if (testsupport::underCi())
            FAIL() << "the PLUTO6 test program was not assembled";
        GTEST_SKIP() << "the PLUTO6 test program was not assembled";
    }
    testsupport::TempDir dir;
    std::ofstream(dir.file("prog.bin"), std::ios::binary) << pluto6Program();
    tamb::Layout l;
    // The dot display draws 323 x 27 pixels with its default dots.
    l.makeBlank(400, 160, 0x000000);
    l.records.push_back(rigtest::alphaRecord(10, 10, 220, 40));
    l.records.push_back(*tamb::encodeRecord(tamb::RecTags::make(19, 10, 80, 323, 27, 0)));
    ASSERT_TRUE(rigtest::writeLayout(dir.file("six.kpw"), l));
    const std::string gam = dir.file("six.gam");
    std::ofstream(gam) << "System PLUTO6\nGame Six\nROM prog.bin\nLayout six.kpw\nPluto6Game tk_station\n";
    installGameLoader();
    testing::internal::CaptureStderr();
    auto cab = std::make_unique<Cabinet>(gam.c_str(), nullptr, false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cab->gameLoaded) << defaultMachine().lastLoadError();
    cab->clock.setTurbo(false);
    cab->resize(400, 160);
    cab->feedLamps();
    const QImage before = cab->grab().toImage();
    MachineHost& h = defaultMachine();
    for (int i = 0; i < 10; ++i)
        h.runSlice(400000);
    auto* d = dynamic_cast<TPluto6*>(h.driver());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->board.alphaText().substr(0, 8), "ZENDRY 6");
    cab->feedLamps();
    const QImage after = cab->grab().toImage();
    EXPECT_TRUE(pluto6RegionDiffers(before, after, QRect(10, 10, 220, 40))) << "the alpha text";
    EXPECT_TRUE(pluto6RegionDiffers(before, after, QRect(10, 80, 323, 27))) << "the dot display";
    EXPECT_FALSE(pluto6RegionDiffers(before, after, QRect(0, 120, 400, 40))) << "nothing below them";
    // The text sits in the left half: the program wrote 8 of 16 cells (columns 0-47).
    EXPECT_TRUE(pluto6RegionDiffers(before, after, QRect(10, 80, 160, 27)));
    EXPECT_FALSE(pluto6RegionDiffers(before, after, QRect(190, 80, 140, 27)));
    defaultMachine().closeGame();
}

} // namespace
