// An ASTRASYSA1 game made here (the board's own cpu32 test program as its ROM, a layout with
// lamps, a reel, the alphanumeric display and the dot-matrix display) in a Cabinet offscreen: each
// changes on screen where the program drives it.
#include "base/testsupport/tools.h"
#include "drivers/tsysa1.h"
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

// Comes back empty both when the build names no program and when the named file cannot be opened,
// so a caller has only emptiness to test.
std::vector<uint8_t> sysa1Program()
{
#ifdef CABINET_SYSA1_PROGRAM
    std::ifstream in(CABINET_SYSA1_PROGRAM, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

// Writes the ROM, the layout and the game file into its own temporary folder. The test declares it
// before the Cabinet, so the folder outlives the Cabinet that loads from it.
struct Sysa1CabinetGame {
    testsupport::TempDir dir;
    std::string game;
    Sysa1CabinetGame()
    {
        std::vector<uint8_t> rom = sysa1Program();
        // The zero padding up to 0x12000 bytes makes index 0x10000 valid on the next line, even
        // when the program is empty.
        rom.resize(0x12000, 0);
        rom[0x10000] = 1; // the panel part
        std::ofstream(dir.file("prog.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        // The test compares these rectangles by their numbers, so a control moved here has to be
        // moved there as well.
        tamb::Layout l;
        l.makeBlank(260, 200, 0x000000);
        l.records.push_back(rigtest::lampRecord(2, 10, 10, 20, 20));  // both phases: full
        l.records.push_back(rigtest::lampRecord(65, 40, 10, 20, 20)); // phase 1 only: 160
        l.records.push_back(rigtest::lampRecord(64, 70, 10, 20, 20)); // never lit
        l.records.push_back(rigtest::reelRecord(0, 10, 40, 60, 90));
        l.records.push_back(rigtest::alphaRecord(80, 40, 110, 20));
        // The dot-matrix display, number 0, dots of one pixel with one pixel between.
        tamb::RecTags dot = tamb::RecTags::make(19, 10, 150, 227, 20, 0);
        rigtest::setScalar(dot, 1, 1);
        rigtest::setScalar(dot, 2, 1);
        rigtest::setScalar(dot, 8, 1);
        l.records.push_back(*tamb::encodeRecord(dot));
        rigtest::writeLayout(dir.file("astra.kpw"), l);
        game = dir.file("astra.gam");
        std::ofstream(game) << "System ASTRASYSA1\nGame Astra\nROM prog.bin\nLayout astra.kpw\n";
        installGameLoader();
    }
};

bool sysa1RegionDiffers(const QImage& a, const QImage& b, const QRect& r)
{
    return a.copy(r) != b.copy(r);
}

TEST(Sysa1Cabinet, LampsReelAndBothDisplaysChangeOnScreen)
{
    // Under CI a missing program is a failure, and FAIL returns at once; elsewhere the test is
    // only skipped.
    if (sysa1Program().empty()) {
        if (testsupport::underCi())
            FAIL() << "the ASTRASYSA1 test program was not assembled";
        GTEST_SKIP() << "the ASTRASYSA1 test program was not assembled";
    }
    Sysa1CabinetGame game;
    testing::internal::CaptureStderr();
    auto cab = std::make_unique<Cabinet>(game.game.c_str(), nullptr, false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cab->gameLoaded) << defaultMachine().lastLoadError();
    cab->clock.setTurbo(false);
    cab->resize(260, 200);
    // The first picture is taken with the lamps fed but before any slice has run, so what differs
    // later comes from the program's run.
    cab->feedLamps();
    const QImage before = cab->grab().toImage();
    MachineHost& h = defaultMachine();
    h.matrix()[2] = 0x08;
    // Eight slices of 100000 make 800000 in all; the RAM check below stops the test if the program
    // did not get through its panel part in that time.
    for (int i = 0; i < 8; ++i)
        h.runSlice(100000);
    auto* d = dynamic_cast<TSYSA1*>(h.driver());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->board.ram[19], 1) << "the panel part finished";
    cab->feedLamps();
    const QImage after = cab->grab().toImage();
    EXPECT_TRUE(sysa1RegionDiffers(before, after, QRect(10, 10, 20, 20))) << "lamp 2";
    EXPECT_TRUE(sysa1RegionDiffers(before, after, QRect(40, 10, 20, 20))) << "lamp 65";
    EXPECT_FALSE(sysa1RegionDiffers(before, after, QRect(70, 10, 20, 20))) << "lamp 64 stays dark";
    EXPECT_TRUE(sysa1RegionDiffers(before, after, QRect(80, 40, 110, 20)))
        << "the alphanumeric display shows 12";
    EXPECT_TRUE(sysa1RegionDiffers(before, after, QRect(10, 150, 227, 20)))
        << "the dot-matrix display shows AB";
    EXPECT_NE(h.reelPosition(0), 0) << "the reel turned";
    // Lamp 65's level is between dark and full.
    const QRgb full = after.pixel(20, 20), half = after.pixel(50, 20), dark = after.pixel(80, 20);
    // The three samples are the centres of the 20 x 20 lamps at x 10, 40 and 70, so x is 20, 50
    // and 80 for lamps 2, 65 and 64.
    EXPECT_NE(full, half);
    EXPECT_NE(half, dark);
    // The game runs on the shared default machine, so it is closed here while the Cabinet still
    // exists.
    defaultMachine().closeGame();
}

} // namespace
