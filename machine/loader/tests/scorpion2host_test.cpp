// SCORPION2 machines as the rest of the program sees them: built by the configure function,
// attached to the process's machine, running our own programs (assembled at build time) and
// driven and read back only through the machine's calling interface.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drivers/tscorpion2.h"
#include "drivers/tscorpion2v.h"
#include "machine/host/machinecalls.h"
#include "machine/host/machinehost.h"

#ifdef LOADER_SC2_PROGRAMS

namespace {

// A file that cannot be opened gives an empty vector and no error, which is why the sizes of the
// main and display programs are checked where they are used.
std::vector<uint8_t> image(const char* name)
{
    std::ifstream in(std::string(LOADER_SC2_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// RAM of the main board's program (sc2prog.asm).
constexpr uint32_t kIrqCount = 0x0010, kStatus232E = 0x0012, kReelFound = 0x0020, kFromVideo = 0x0022,
                   kSwitches = 0x0030, kBoots = 0x0040;

// Unbound: every call goes to the process's default machine, the only one these boards run as.
struct Sc2Host : MachineCalls {
    // The driver is handed a pointer to these, so a test sets its switches before calling attach.
    std::array<uint8_t, 6> dips{};

    // Builds a board as the loader's caller would and gives it to the default machine. The RAM is
    // cleared before the reset so that the boot counter starts from zero. The returned pointer
    // does not own the driver: the host does, and the pointer is good only while that board stays
    // attached.
    template <class Driver> Driver* attach(Scorpion2Options o)
    {
        MachineHost& host = defaultMachine();
        const std::vector<uint8_t> program = image("sc2prog.bin");
        EXPECT_EQ(program.size(), 0x8000u);
        auto driver = std::make_unique<Driver>("sc2.", "", &host.romList);
        o.switchMatrix = host.matrix();
        o.engine = host.sampleEngine();
        o.dips = dips.data();
        o.print = false;
        BoardWiring w = configureScorpion2(*driver, o);
        driver->loadRomImages({program});
        driver->clearNvram();
        driver->hard_reset();
        Driver* d = driver.get();
        // The rate is copied because w is moved into the host below, and a clock function that
        // referred to w would outlive it.
        const int32_t rate = w.run.clockRate;
        w.run.clock = [rate] { return rate; };
        host.attachBoard(std::move(driver), std::move(w));
        return d;
    }
    void runMs(int ms)
    {
        // Time passes in slices of one millisecond, so a caller can look at the machine between
        // them.
        for (int i = 0; i < ms; ++i)
            runSlice(TSCORPION2_20::kClock / 1000);
    }
    // The 6809 stores the high byte first: 0x03 followed by 0xD0 is 976.
    int ram16(uint32_t at) { return (peekByte(at) << 8) | peekByte(at + 1); }
    std::string text(int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i) {
            const int c = alphaChar(i);
            // Character codes under 0x20 stand for the letters from 0x40 up, so 0x08 becomes 'H'.
            s += static_cast<char>(c < 0x20 ? c + 0x40 : c);
        }
        return s;
    }
};

} // namespace

TEST(Scorpion2Host, ProgramBootsCountsTimerIrqsLightsLampsStepsReelsAndShowsText)
{
    Sc2Host m;
    m.dips[0] = 0xE0; // DIP bank 1, switches 5-7
    Scorpion2Options o;
    o.reels = {{96, 16, 0, 0}};
    m.attach<TSCORPION2_20>(o);

    std::set<int> strobes;
    for (int i = 0; i < 1000; ++i) {
        m.runMs(1);
        // Bits 3 to 6 of the status byte hold the strobe, a number from 0 to 15. Looking once a
        // millisecond, close to the timer's own period, lets all 16 values be seen.
        strobes.insert((m.peekByte(kStatus232E) >> 3) & 15);
    }
    const int irqs = m.ram16(kIrqCount);
    EXPECT_GE(irqs, 975);
    EXPECT_LE(irqs, 978) << "976.6 timer interrupts a second";
    EXPECT_EQ(strobes.size(), 16u) << "the strobe advances with every timer tick";

    EXPECT_TRUE(m.lampOn(0));
    EXPECT_FALSE(m.lampOn(1));
    EXPECT_TRUE(m.lampOn(2));
    EXPECT_TRUE(m.lampOn(7));
    // A bank is 16 strobes of 8 lamps, so bank 1 starts at lamp 128 and this is lamp 130.
    EXPECT_TRUE(m.lampOn(16 * 8 + 2)) << "bank 1 of 0x2310";
    EXPECT_FALSE(m.lampOn(16 * 8 + 1));

    EXPECT_EQ(m.peekByte(kReelFound), 1) << "reel 0 stepped until its opto showed in 0x2000";
    EXPECT_EQ(m.peekByte(kReelFound + 1) & 0x01, 0x01);

    EXPECT_EQ(m.text(5), "HELLO");
    EXPECT_EQ(m.ledDigit(0), 0x06) << "the second display's '1' on its LED digit";
    EXPECT_EQ(m.ledDigit(1), 0x5B);

    EXPECT_EQ(m.peekByte(kSwitches + 0) & 0x08, 0);
    m.pressSwitch(3);
    // The program copies the switches to RAM as it runs, so the copy follows a press or a release
    // only after some time has passed.
    m.runMs(5);
    EXPECT_EQ(m.peekByte(kSwitches + 0) & 0x08, 0x08);
    m.releaseSwitch(3);
    m.runMs(5);
    EXPECT_EQ(m.peekByte(kSwitches + 0) & 0x08, 0);
    EXPECT_EQ(m.peekByte(kSwitches + 2) & 0xE0, 0xE0) << "DIP1 bits 5-7 at 0x2302";
    EXPECT_EQ(m.peekByte(0x2300), 0xFF) << "a peek reads no switch";

    EXPECT_EQ(m.peekByte(kBoots), 1);
    m.reset(1);
    m.runMs(20);
    EXPECT_EQ(m.peekByte(kBoots), 2) << "a reset keeps RAM";
    // 20 ms bring about 20 interrupts. A count under 30 shows that the program started it again
    // from zero, since it stood near 976 before the reset.
    EXPECT_GT(m.ram16(kIrqCount), 10);
    EXPECT_LT(m.ram16(kIrqCount), 30);
}

TEST(Scorpion2Host, DisplayBoardFramesArrive)
{
    Sc2Host m;
    Scorpion2Options o;
    o.slaveRomImages = {image("dm01prog.bin")};
    ASSERT_EQ(o.slaveRomImages[0].size(), 0xC000u);
    TSCORPION2_20* d = m.attach<TSCORPION2_20>(o);
    ASSERT_TRUE(d->dm01.loaded);
    m.runMs(100);
    std::array<uint8_t, 189> frame{};
    ASSERT_TRUE(m.dotMatrixFrame(frame.data()));
    // A second frame has to arrive after the first, so the display board must keep running and not
    // merely draw once.
    m.runMs(10);
    ASSERT_TRUE(m.dotMatrixFrame(frame.data()));
    EXPECT_EQ(frame[0], 'O') << "the last byte the main board sent";
    EXPECT_EQ(m.text(5).find("HELLO"), std::string::npos) << "the alpha display got nothing";
}

TEST(Scorpion2Host, VideoBoardAnswersAndDraws)
{
    Sc2Host m;
    Scorpion2Options o;
    std::vector<uint8_t> tiles(0x40000, 0x11); // every pixel of every tile is pen 1
    o.vidRomImages = {image("adder2prog.bin"), tiles};
    m.attach<TSCORPION2V>(o);
    m.runMs(500);
    EXPECT_EQ(m.peekByte(kFromVideo), 0x42) << "the Adder2 answered 0x41 with 0x42";
    // The main program is the same as in the reel test, where this byte became 1; here its search
    // for an opto has to end without one.
    EXPECT_EQ(m.peekByte(kReelFound), 0xFF) << "no reels 0 and 1 on the video machine";
    int w = 0, h = 0;
    const uint32_t* f = m.videoFrame(w, h);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 280);
    EXPECT_EQ(f[0], 0xFFFFFFFFu) << "pen 1, set to white by the program";
    // The last pixel of the 400 by 280 picture, so together with the first it shows that the tiles
    // reach both corners.
    EXPECT_EQ(f[400 * 280 - 1], 0xFFFFFFFFu);
    EXPECT_EQ(m.reelPosition(0), 0);
}

#endif
