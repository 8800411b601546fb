// An MPU6 game made here for the bring-up board (its own ColdFire test program as the ROM, a
// layout with the alphanumeric display and a reel) in a Cabinet offscreen: the LCD text, the
// Barbus display and the reel change where the program drives them.
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tools.h"
#include "drivers/tmpu6.h"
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

// A namespace of its own: the unity build puts this file beside the other boards' tests.
namespace mpu6oldcabinet {
namespace {

// Checks the bring-up board's path from ROM program to screen. A test picks a part of the program
// by number; the game folder is written with that number in the ROM image, a Cabinet loads it, and
// grabs taken before and after a short run are compared region by region. Characters and reel
// positions are also read straight from the machine. The environment settings are fixture members,
// so they are in place before open() loads the game, and TearDown closes the game before it
// destroys the Cabinet.
std::vector<uint8_t> mpu6Program()
{
#ifdef CABINET_MPU6_PROGRAM
    std::ifstream in(CABINET_MPU6_PROGRAM, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

// The layout is 400 x 300: the text display then stands at (102, 6), 196 x 13.
const QRect kTextDisplay(102, 6, 196, 13);
// The layout records and the pixel checks share these rectangles. kAlpha starts at row 60, below
// the text display's rows 6 to 18, so a change in one display cannot count as a change in the
// other.
const QRect kAlpha(180, 60, 200, 30);
const QRect kReel(20, 60, 60, 120);

struct Mpu6CabinetGame {
    testsupport::TempDir dir;
    std::string game;
    explicit Mpu6CabinetGame(uint8_t part)
    {
        std::vector<uint8_t> rom = mpu6Program();
        // Makes the image 8 KB whatever the program's length: a shorter one is padded with 0xFF, a
        // longer one cut. Index 0x1000 is then valid, and the byte there gives way to the part
        // number.
        rom.resize(0x2000, 0xFF);
        rom[0x1000] = part;
        std::ofstream(dir.file("prog.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        tamb::Layout l;
        l.makeBlank(400, 300, 0x000000);
        l.records.push_back(rigtest::reelRecord(0, kReel.x(), kReel.y(), kReel.width(), kReel.height()));
        l.records.push_back(rigtest::alphaRecord(kAlpha.x(), kAlpha.y(), kAlpha.width(), kAlpha.height()));
        rigtest::writeLayout(dir.file("six.kpw"), l);
        game = dir.file("six.gam");
        std::ofstream(game) << "System MPU6\nGame Six\nROM prog.bin\nLayout six.kpw\n";
        installGameLoader();
    }
};

bool regionDiffers(const QImage& a, const QImage& b, const QRect& r)
{
    return a.copy(r) != b.copy(r);
}

class Mpu6OldCabinet : public ::testing::Test {
protected:
    void open(uint8_t part)
    {
        if (mpu6Program().empty()) {
            if (testsupport::underCi())
                FAIL() << "the MPU6 test program was not assembled";
            GTEST_SKIP() << "the MPU6 test program was not assembled";
        }
        game = std::make_unique<Mpu6CabinetGame>(part);
        testing::internal::CaptureStderr();
        cab = std::make_unique<Cabinet>(game->game.c_str(), nullptr, false);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(cab->gameLoaded) << defaultMachine().lastLoadError();
        ASSERT_NE(dynamic_cast<TMPU6*>(defaultMachine().driver()), nullptr);
        cab->clock.setTurbo(false);
        // At the layout's own size the rectangles above apply to the grabs unscaled.
        cab->resize(400, 300);
    }
    void run(int slices)
    {
        // Googletest allows one stderr capture at a time, so each capture has to be ended before
        // the next begins.
        testing::internal::CaptureStderr();
        for (int i = 0; i < slices; ++i)
            defaultMachine().runSlice(100000);
        testing::internal::GetCapturedStderr();
    }
    void TearDown() override
    {
        if (cab)
            defaultMachine().closeGame();
        cab.reset();
    }
    testsupport::ScopedEnv old{"TAMB_MPU6_OLD", "1"};
    testsupport::ScopedEnv reply{"MPU6_BARBUSREPLY", "1"};
    testsupport::ScopedEnv reelHz{"MPU6_REELHZ", "660000"};
    std::unique_ptr<Mpu6CabinetGame> game;
    std::unique_ptr<Cabinet> cab;
};

TEST_F(Mpu6OldCabinet, TheLcdTextShows)
{
    open(2);
    // FAIL, GTEST_SKIP and the ASSERT macros return only from open(), so the test has to stop here
    // itself; after a skip, cab is still null.
    if (HasFatalFailure() || IsSkipped())
        return;
    const QImage before = cab->grab().toImage();
    run(2);
    const QImage after = cab->grab().toImage();
    std::string text;
    // Reads all 16 cells, so a stray character fails too: A is in cell 0, X in cell 8, and the
    // rest are spaces.
    for (int i = 0; i < 16; ++i)
        text += static_cast<char>(defaultMachine().textDisplayChar(i));
    EXPECT_EQ(text, "A       X       ");
    EXPECT_TRUE(regionDiffers(before, after, kTextDisplay)) << "the LCD shows the program's text";
    EXPECT_FALSE(regionDiffers(before, after, kAlpha)) << "no Barbus display frame was sent";
}

TEST_F(Mpu6OldCabinet, TheBarbusDisplayAndReelShow)
{
    open(3);
    if (HasFatalFailure() || IsSkipped())
        return;
    MachineHost& h = defaultMachine();
    const QImage before = cab->grab().toImage();
    EXPECT_EQ(h.reelPosition(0), 0);
    run(2);
    const QImage after = cab->grab().toImage();
    EXPECT_TRUE(regionDiffers(before, after, kAlpha)) << "display 0 shows HELLO";
    EXPECT_NE(h.reelPosition(0), 0) << "the reel node turned reel 0";
    EXPECT_EQ(h.reelPosition(1), 0) << "reel 1 was never driven";
}

} // namespace
} // namespace mpu6oldcabinet
