// An MPU6 game made here (the board's own ColdFire 5372 program as the ROM, a layout with a lamp
// of a Mux unit, a colour lamp of the Reel6 unit, a lamp no unit drives, the alphanumeric display
// and a reel) in a Cabinet offscreen: the units' lamps, the display's text and the reel change on
// screen where the program drives them, and nowhere else.
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tools.h"
#include "drivers/tmpu6_20.h"
#include "machine/host/machinehost.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts this file beside the other boards' tests.
namespace mpu6cabinet {
namespace {

std::string mpu6Program()
{
#ifdef CABINET_MPU6_COLDFIRE
    std::ifstream in(CABINET_MPU6_COLDFIRE, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

const QRect kLamp(300, 200, 40, 40);     // lamp 64: Mux unit 0's first lamp
const QRect kDarkLamp(350, 200, 40, 40); // lamp 65: never driven
const QRect kReelLamp(250, 200, 40, 40); // lamp 480: the Reel6 unit's first colour lamp
const QRect kAlpha(180, 60, 200, 30);
const QRect kReel(20, 60, 60, 120);

struct Mpu6CabinetGame {
    testsupport::TempDir dir;
    std::string game;
    Mpu6CabinetGame()
    {
        std::ofstream(dir.file("prog.bin"), std::ios::binary) << mpu6Program();
        tamb::Layout l;
        l.makeBlank(400, 300, 0x000000);
        l.records.push_back(rigtest::reelRecord(0, kReel.x(), kReel.y(), kReel.width(), kReel.height()));
        l.records.push_back(rigtest::alphaRecord(kAlpha.x(), kAlpha.y(), kAlpha.width(), kAlpha.height()));
        l.records.push_back(rigtest::lampRecord(64, kLamp.x(), kLamp.y(), kLamp.width(), kLamp.height()));
        l.records.push_back(
            rigtest::lampRecord(65, kDarkLamp.x(), kDarkLamp.y(), kDarkLamp.width(), kDarkLamp.height()));
        l.records.push_back(
            rigtest::lampRecord(480, kReelLamp.x(), kReelLamp.y(), kReelLamp.width(), kReelLamp.height()));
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

class Mpu6Cabinet : public ::testing::Test {
protected:
    void open()
    {
        if (mpu6Program().empty()) {
            ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
            FAIL() << "the MPU6 ColdFire program was not assembled";
        }
        game = std::make_unique<Mpu6CabinetGame>();
        testing::internal::CaptureStderr();
        cab = std::make_unique<Cabinet>(game->game.c_str(), nullptr, false);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(cab->gameLoaded) << defaultMachine().lastLoadError();
        ASSERT_NE(dynamic_cast<TMPU6_20*>(defaultMachine().driver()), nullptr);
        cab->clock.setTurbo(false);
        cab->resize(400, 300);
    }
    void run(int slices)
    {
        testing::internal::CaptureStderr();
        for (int i = 0; i < slices; ++i)
            defaultMachine().runSlice(800000);
        testing::internal::GetCapturedStderr();
    }
    void TearDown() override
    {
        if (cab)
            defaultMachine().closeGame();
        cab.reset();
    }
    testsupport::ScopedEnv old{"TAMB_MPU6_OLD", nullptr};
    std::unique_ptr<Mpu6CabinetGame> game;
    std::unique_ptr<Cabinet> cab;
};

TEST_F(Mpu6Cabinet, UnitLampsDisplayTextAndReelShow)
{
    open();
    if (HasFatalFailure() || IsSkipped())
        return;
    MachineHost& h = defaultMachine();
    cab->feedLamps();
    const QImage before = cab->grab().toImage();
    EXPECT_FALSE(h.lampOn(64));
    EXPECT_EQ(h.reelPosition(0), 0);
    const int drawnBefore = h.reelDrawPosition(0);
    run(50); // half a machine second
    cab->feedLamps();
    const QImage after = cab->grab().toImage();
    EXPECT_TRUE(h.lampOn(64));
    EXPECT_TRUE(regionDiffers(before, after, kLamp)) << "the Mux unit's lamp lit";
    EXPECT_FALSE(regionDiffers(before, after, kDarkLamp)) << "a lamp no unit drives stays dark";
    EXPECT_TRUE(h.lampOn(480));
    EXPECT_TRUE(regionDiffers(before, after, kReelLamp)) << "the Reel6 unit's colour lamp lit";
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += static_cast<char>('@' + h.alphaCharOf(0, i));
    EXPECT_EQ(text, "HELLO");
    EXPECT_TRUE(regionDiffers(before, after, kAlpha)) << "display 0 shows HELLO";
    // A reel without band pictures draws alike at every step: the position the cabinet draws it
    // at shows the turn.
    EXPECT_NE(h.reelPosition(0), 0) << "the Reel6 turned reel 0";
    EXPECT_GE(h.reelDrawPosition(0), 0);
    EXPECT_NE(h.reelDrawPosition(0), drawnBefore);
    EXPECT_EQ(h.reelPosition(1), 0) << "reel 1 was never driven";
}

// The program's serial side in a game without a layout: the Cabinet draws the LCD's first line as
// its text display, the same picture the text display's own drawing gives for that text.
TEST(Mpu6CabinetLcd, AnEmptyLayoutShowsTheLcdText)
{
    testsupport::ScopedEnv old{"TAMB_MPU6_OLD", nullptr};
    std::string rom = mpu6Program();
    if (rom.size() < 0x400) {
        ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
        FAIL() << "the MPU6 ColdFire program was not assembled";
    }
    rom[0x3FC] = 1;
    testsupport::TempDir dir;
    std::ofstream(dir.file("prog.bin"), std::ios::binary) << rom;
    const std::string game = dir.file("six.gam");
    std::ofstream(game) << "System MPU6\nGame Six\nROM prog.bin\n";
    installGameLoader();
    testing::internal::CaptureStderr();
    auto cab = std::make_unique<Cabinet>(game.c_str(), nullptr, false);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cab->gameLoaded) << defaultMachine().lastLoadError();
    cab->clock.setTurbo(false);
    cab->resize(400, 300);
    MachineHost& h = defaultMachine();
    const QImage before = cab->grab().toImage();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 30; ++i)
        h.runSlice(800000);
    testing::internal::GetCapturedStderr();
    const QImage after = cab->grab().toImage();
    std::string text;
    for (int i = 0; i < 16; ++i)
        text += static_cast<char>(h.textDisplayChar(i));
    EXPECT_EQ(text, "MPU6 SERIAL     ");
    // Where the Cabinet puts the text display on the blank layout it makes for the game.
    const QRect r(102, 6, 196, 13);
    EXPECT_NE(before.copy(r), after.copy(r)) << "the text arrived";
    // Ink in the cells that hold a character, the glass alone in the blank ones.
    auto darkIn = [&after, &r](int cell) {
        int dark = 0;
        const int x0 = r.x() + cell * r.width() / 16 + 1, x1 = r.x() + (cell + 1) * r.width() / 16 - 1;
        for (int y = r.y() + 1; y < r.bottom(); ++y)
            for (int x = x0; x < x1; ++x)
                dark += after.pixelColor(x, y).green() < 120 ? 1 : 0;
        return dark;
    };
    for (int cell : {0, 1, 2, 3, 5, 10})
        EXPECT_GT(darkIn(cell), 3) << "cell " << cell << " of \"MPU6 SERIAL\"";
    for (int cell : {4, 11, 12, 15})
        EXPECT_EQ(darkIn(cell), 0) << "blank cell " << cell;
    EXPECT_EQ(after.pixelColor(r.x() + r.width() - 4, r.y() + r.height() / 2), QColor(150, 200, 70))
        << "a blank cell shows the glass";
    h.closeGame();
}

} // namespace
} // namespace mpu6cabinet
