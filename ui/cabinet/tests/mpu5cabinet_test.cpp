// An MPU5 game made here (the board's own CPU32 test program as its ROM, a layout with two lamps,
// the alphanumeric display and a reel) in a Cabinet offscreen: the lamps, the display and the
// reel change where the program drives them.
#include "base/testsupport/tools.h"
#include "devices/barbus.h"
#include "drivers/tmpu5.h"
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

std::vector<uint8_t> mpu5Program()
{
#ifdef CABINET_M68K_PROGRAMS
    std::ifstream in(std::string(CABINET_M68K_PROGRAMS) + "/mpu5prog.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

// A game folder: the program with the part the selector picks, and the layout.
struct Mpu5CabinetGame {
    testsupport::TempDir dir;
    std::string game;
    explicit Mpu5CabinetGame(uint8_t selector)
    {
        std::vector<uint8_t> rom = mpu5Program();
        rom.resize(0x20000, 0xFF);
        rom[0x10000] = selector;
        rom[0x10004] = rom[0x10005] = 0;
        rom[0x10006] = 0x9C; // a meter hold of 40,000 passes
        rom[0x10007] = 0x40;
        std::ofstream(dir.file("prog.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        tamb::Layout l;
        l.makeBlank(200, 150, 0x000000);
        l.records.push_back(rigtest::lampRecord(16, 10, 10, 20, 20));
        l.records.push_back(rigtest::lampRecord(23, 40, 10, 20, 20));
        l.records.push_back(rigtest::lampRecord(17, 70, 10, 20, 20)); // never driven
        l.records.push_back(rigtest::reelRecord(0, 10, 40, 60, 90));
        l.records.push_back(rigtest::alphaRecord(80, 40, 110, 20));
        rigtest::writeLayout(dir.file("five.kpw"), l);
        game = dir.file("five.gam");
        std::ofstream(game) << "System MPU5\nGame Five\nROM prog.bin\nLayout five.kpw\n";
        installGameLoader();
    }
};

bool regionDiffers(const QImage& a, const QImage& b, const QRect& r)
{
    return a.copy(r) != b.copy(r);
}

// The game of one part of the program in a Cabinet offscreen at the layout's size, the machine
// run by the tests' own slices; a missing program ends the test (a failure in CI).
class Mpu5Cabinet : public ::testing::Test {
protected:
    void open(uint8_t selector)
    {
        if (mpu5Program().empty()) {
            if (testsupport::underCi())
                FAIL() << "the MPU5 test program was not assembled";
            GTEST_SKIP() << "the MPU5 test program was not assembled";
        }
        game = std::make_unique<Mpu5CabinetGame>(selector);
        testing::internal::CaptureStderr();
        cab = std::make_unique<Cabinet>(game->game.c_str(), nullptr, false);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(cab->gameLoaded) << defaultMachine().lastLoadError();
        cab->clock.setTurbo(false);
        cab->resize(200, 150);
    }
    void TearDown() override
    {
        if (cab)
            defaultMachine().closeGame();
        cab.reset();
    }
    std::unique_ptr<Mpu5CabinetGame> game;
    std::unique_ptr<Cabinet> cab;
};

TEST_F(Mpu5Cabinet, LampsAndDisplayChangeWhereTheProgramDrivesThem)
{
    open(1);
    if (HasFatalFailure() || IsSkipped())
        return;
    cab->feedLamps();
    const QImage before = cab->grab().toImage();
    MachineHost& h = defaultMachine();
    for (int i = 0; i < 10; ++i)
        h.runSlice(100000);
    cab->feedLamps();
    const QImage after = cab->grab().toImage();
    EXPECT_TRUE(regionDiffers(before, after, QRect(10, 10, 20, 20))) << "lamp 16";
    EXPECT_TRUE(regionDiffers(before, after, QRect(40, 10, 20, 20))) << "lamp 23";
    EXPECT_FALSE(regionDiffers(before, after, QRect(70, 10, 20, 20))) << "lamp 17 stays dark";
    EXPECT_TRUE(regionDiffers(before, after, QRect(80, 40, 110, 20))) << "the display shows HI";
    EXPECT_FALSE(regionDiffers(before, after, QRect(10, 40, 60, 90))) << "no reel was driven";
}

TEST_F(Mpu5Cabinet, TheReelTurnsWhereTheBarbusDrivesIt)
{
    open(2);
    if (HasFatalFailure() || IsSkipped())
        return;
    MachineHost& h = defaultMachine();
    EXPECT_EQ(h.reelDrawPosition(0), -1) << "no reel unit yet: the board's own record";
    for (int i = 0; i < 40; ++i)
        h.runSlice(100000);
    // The program's frames made the Barbus's reel unit and turned reel 0: the cabinet draws it
    // from the bus's reel bank now. (A reel without band pictures draws alike at every step, so
    // the position the cabinet reads is what shows the turn.)
    ASSERT_NE(h.mpu5Barbus, nullptr);
    EXPECT_FALSE(h.mpu5Barbus->bus.units.empty());
    EXPECT_NE(h.reelPosition(0), 0);
    EXPECT_GE(h.reelDrawPosition(0), 0);
    EXPECT_EQ(h.reelPosition(1), 0) << "reel 1 was never driven";
    cab->grab();
}

} // namespace
