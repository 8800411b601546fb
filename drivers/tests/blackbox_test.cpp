// The BLACKBOX machine: its own program assembled at build time runs through the host's calling
// interface; the map, latches, tones, NVRAM, reels and watchdog are driven directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tblackbox20.h"
#include "drivers/tests/effectprobe.h"
#include "sound/core/soundmanager.h"

namespace {

std::vector<uint8_t> bbImage(const std::string& name)
{
    std::ifstream in(std::string(ZENDRY_TEST_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Without a program the ROM is an endless BRA at 0xE000 with the interrupts returning at once.
struct BbRig {
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TBLACKBOX20> d = std::make_unique<TBLACKBOX20>("game.", ".", nullptr);
    BoardWiring w;

    explicit BbRig(std::vector<uint8_t> image = {}, BlackboxOptions o = {})
    {
        if (image.empty()) {
            image.assign(0x2000, 0x3B); // RTI
            image[0] = 0x20;            // BRA *
            image[1] = 0xFE;
            for (int v : {0x1FF8, 0x1FFA, 0x1FFC}) {
                image[static_cast<size_t>(v)] = 0xE0;
                image[static_cast<size_t>(v + 1)] = 0x10;
            }
            image[0x1FFE] = 0xE0;
            image[0x1FFF] = 0x00;
        }
        o.romImages = {image};
        o.switchMatrix = matrix.data();
        w = configureBlackbox(*d, o);
    }
    TBLACKBOX20& m() { return *d; }
    int64_t run(int64_t cycles)
    {
        const uint32_t from = d->Total_cycles;
        while (static_cast<int64_t>(d->Total_cycles - from) < cycles)
            w.run.step();
        return d->Total_cycles - from;
    }
    // PIA port B all outputs, then the byte on it.
    void portB(uint8_t v)
    {
        if (!(d->pia.crb & 0x04)) {
            d->writeMemory(0x1003, 0x00);
            d->writeMemory(0x1002, 0xFF);
            d->writeMemory(0x1003, 0x04);
        }
        d->writeMemory(0x1002, v);
    }
    void portA(uint8_t v)
    {
        if (!(d->pia.cra & 0x04)) {
            d->writeMemory(0x1001, 0x00);
            d->writeMemory(0x1000, 0xFF);
            d->writeMemory(0x1001, 0x04);
        }
        d->writeMemory(0x1000, v);
    }
    // Sets one latch bit: bits 5-7 of port B pick the bit, bit 4 is its value.
    void latch(uint16_t block, int bit, int value)
    {
        portB(static_cast<uint8_t>(bit << 5 | value << 4));
        d->writeMemory(block, 0);
    }
};

} // namespace

TEST(BlackboxProgram, BootsTakesItsInterruptsAndCopiesASwitchToALamp)
{
    const std::vector<uint8_t> image = bbImage("bbprog.bin");
    ASSERT_EQ(image.size(), 0x2000u);
    BbRig r(image);
    r.run(1000000);
    TBLACKBOX20& m = r.m();
    EXPECT_EQ(m.mem[0x10], 0xA5);
    const int nmis = m.mem[0x20] << 8 | m.mem[0x21];
    const int irqs = m.mem[0x22] << 8 | m.mem[0x23];
    EXPECT_NEAR(nmis, 100, 1);
    // Every fifth IRQ chance falls in the step that takes an NMI instead.
    EXPECT_NEAR(irqs, 500, 101);
    EXPECT_GE(irqs, 390);
    EXPECT_EQ(m.lamps.lamp[0].state, 0);
    r.matrix[0] = 0x01;
    r.run(200);
    EXPECT_EQ(m.lamps.lamp[0].state, 1);
    r.matrix[0] = 0x00;
    r.run(200);
    EXPECT_EQ(m.lamps.lamp[0].state, 0);
}

TEST(BlackboxInterrupts, AMaskedIrqIsLost)
{
    BbRig r;
    TBLACKBOX20& m = r.m();
    m.board.regs.cc |= mc6800::CC_I;
    r.run(5000); // two chances, both masked, and half an interval
    EXPECT_EQ(m.board.irqs, 0u);
    m.board.regs.cc &= static_cast<uint8_t>(~mc6800::CC_I);
    r.run(100);
    EXPECT_EQ(m.board.irqs, 0u); // nothing held over from the masked intervals
    r.run(1000);
    EXPECT_EQ(m.board.irqs, 1u);
}

TEST(BlackboxMap, DecodeByAddressBits11To14)
{
    BbRig r;
    TBLACKBOX20& m = r.m();
    for (int i = 0; i < 0x2000; ++i)
        m.mem[static_cast<size_t>(0xE000 + i)] = static_cast<uint8_t>(i * 3 + 1);
    r.matrix[2] = 0x04;
    m.misc = 0x01;
    EXPECT_EQ(m.readMemory(0x9801), m.readMemory(0x1801));
    EXPECT_EQ(m.readMemory(0x1802), 0x80);
    EXPECT_EQ(m.readMemory(0xE123), m.mem[0xE123]);
    EXPECT_EQ(m.readMemory(0x6123), m.mem[0xE123]);
    m.writeMemory(0x0040, 0x5A);
    EXPECT_EQ(m.mem[0x40], 0x5A);
    const uint32_t before = m.unmappedWrites;
    m.writeMemory(0x8040, 0x66); // the RAM test uses the whole address
    EXPECT_EQ(m.mem[0x40], 0x5A);
    EXPECT_EQ(m.unmappedWrites, before + 1);
}

TEST(BlackboxInputs, MiscSelectsTheSwitchGroups)
{
    struct Case {
        const char* name;
        uint8_t misc;
        int testRun;
        int byteIndex;
        uint16_t address;
        uint8_t expect;
    };
    const Case cases[] = {
        {"group 2 off", 0x00, 0, 2, 0x1802, 0x00},
        {"group 2 on", 0x01, 0, 2, 0x1802, 0x80},
        {"group 4", 0x02, 0, 4, 0x1803, 0x80},
        {"test-run byte 5", 0x08, 0, 5, 0x1801, 0x80},
        {"test-run bit 2 not", 0x08, 0, 5, 0x1802, 0x00},
        {"test-run type 1", 0x10, 1, 5, 0x1800, 0x80},
        {"byte 0 always", 0x00, 0, 0, 0x2005, 0x80},
        {"byte 1 by misc 0", 0x01, 0, 1, 0x2006, 0x80},
        {"byte 3 by misc 1", 0x02, 0, 3, 0x2007, 0x80},
        {"byte 3 off", 0x00, 0, 3, 0x2007, 0x00},
        {"test-run type out of range", 0xFF, 9, 5, 0x1800, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BbRig r;
        r.m().misc = c.misc;
        r.m().setBoardOption(123, c.testRun);
        r.matrix[static_cast<size_t>(c.byteIndex)] = 0xFF;
        EXPECT_EQ(r.m().readMemory(c.address), c.expect);
    }
}

TEST(BlackboxLatches, SelectThenWriteSwitchesOneBit)
{
    BbRig r;
    TBLACKBOX20& m = r.m();
    r.portB(0x70); // latch bit 3, data 1
    EXPECT_EQ(m.latchIdx, 3);
    EXPECT_EQ(m.latchSet, 0x08);
    m.writeMemory(0x4000, 0);
    EXPECT_EQ(m.lamps.lamp[3].state, 1);
    r.portB(0x60);
    m.writeMemory(0x4000, 0);
    EXPECT_EQ(m.lamps.lamp[3].state, 0);

    r.latch(0x2800, 2, 1); // triac1 bit 2: triac 2 and lamp 18
    EXPECT_EQ(m.triac.value, 0x0004);
    EXPECT_EQ(m.lamps.lamp[18].state, 1);
    r.latch(0x3000, 0, 1); // triac2 bit 0: triac 8 and lamp 24
    EXPECT_EQ(m.triac.value, 0x0104);
    r.latch(0x3800, 1, 1); // meter 1 and lamp 81
    EXPECT_EQ(m.meter.state, 0x02);
    EXPECT_EQ(m.meterBank.last, 0x02);
    EXPECT_EQ(m.lamps.lamp[81].state, 1);
    r.latch(0x5000, 7, 1);
    EXPECT_EQ(m.lamps.lamp[88].state, 1);

    // Output functions: digits from the nibble, lamps from the latch select.
    r.portB(0x90); // nibble 9, latch bit 4, data 1
    m.writeMemory(0x0600, 0);
    EXPECT_EQ(m.leds.segs[0], 0x6F);
    m.writeMemory(0x0280, 0);
    EXPECT_EQ(m.lamps.lamp[68].state, 1);
    r.portB(0xE0); // nibble 14
    m.writeMemory(0x0580, 0);
    EXPECT_EQ(m.leds.segs[1], 0xB4);
}

TEST(BlackboxTone, HalfPeriodsAndTheMeasuredFrequency)
{
    struct Case {
        const char* name;
        int soundType;
        uint8_t nibble;
        int32_t half;
    };
    const Case cases[] = {
        {"table A entry 7", 1, 7, 325},
        {"table B entry 1", 0, 9, 666},
        {"table B below 8 is silence", 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BbRig r;
        r.m().setBoardOption(104, c.soundType);
        r.portB(static_cast<uint8_t>(c.nibble << 4));
        r.m().writeMemory(0x0500, 0);
        EXPECT_EQ(r.m().tonePeriod, c.half);
        EXPECT_EQ(r.m().digit[4], c.nibble);
    }

    BbRig r;
    r.m().setBoardOption(104, 1);
    r.portB(0x70);
    r.m().writeMemory(0x0500, 0);
    int flips = 0;
    int16_t last = r.m().toneLevel;
    while (r.m().cycles64 < 1000000) {
        r.w.run.step();
        if (r.m().toneLevel != last) {
            ++flips;
            last = r.m().toneLevel;
            EXPECT_TRUE(last == 0 || last == 0x4000);
        }
    }
    EXPECT_NEAR(flips / 2, 1538, 2); // 1.54 kHz
    std::vector<int16_t> pulled(1280);
    r.w.sound.fill(pulled.data(), static_cast<int>(pulled.size()));
    EXPECT_NE(*std::max_element(pulled.begin(), pulled.end()),
              *std::min_element(pulled.begin(), pulled.end()));
}

TEST(BlackboxNvram, WriteAndReadANibble)
{
    BbRig r;
    TBLACKBOX20& m = r.m();
    m.setBoardOption(100, 1);
    r.portA(0x05);
    r.portA(0x45); // bit 6 rises: address 5
    EXPECT_EQ(m.nvAddr, 5);
    r.portB(0x09);
    r.portA(0xC5);
    r.portA(0x45); // bit 7 falls with bit 6 high: store
    EXPECT_EQ(m.nv[5], 9);
    EXPECT_EQ(m.nvWrites, 1u);
    // Reading back: port B's inputs answer with the stored nibble.
    m.writeMemory(0x1003, 0x00);
    m.writeMemory(0x1002, 0xF0);
    m.writeMemory(0x1003, 0x04);
    EXPECT_EQ(m.readMemory(0x1002) & 0x0F, 9);
    m.setBoardOption(100, 0);
    EXPECT_EQ(m.readMemory(0x1002) & 0x0F, 15);
}

TEST(BlackboxReels, StepperStepsWithTheOptoTable)
{
    // The table's windows: upper opto off near the home, own opto off in 24 windows of 11.
    EXPECT_EQ(TBLACKBOX20::optoTable(0) & 2, 2);
    EXPECT_EQ(TBLACKBOX20::optoTable(393) & 2, 2);
    EXPECT_EQ(TBLACKBOX20::optoTable(7) & 2, 0);
    EXPECT_EQ(TBLACKBOX20::optoTable(395) & 1, 1);
    EXPECT_EQ(TBLACKBOX20::optoTable(5) & 1, 1);
    EXPECT_EQ(TBLACKBOX20::optoTable(6) & 1, 0);

    BbRig r;
    TBLACKBOX20& m = r.m();
    m.setBoardOption(101, 1);
    m.reels.r[1].steps = 200;
    r.portB(0x30); // nibble 3: step reel 1
    const int before = m.reels.r[1].pos;
    m.writeMemory(0x0100, 0);
    const int pos = m.reels.r[1].pos;
    EXPECT_EQ(pos, (before + ((before & 1) - 2) + 200) % 200);
    const uint8_t t = TBLACKBOX20::optoTable((200 - pos) % 200);
    EXPECT_EQ((m.reels.optos >> 1) & 1, (t & 1) ? 0u : 1u);
    EXPECT_EQ((m.reels.optos >> 5) & 1, (t & 2) ? 0u : 1u);
    // The reel latch's own bit reverses the step (port B 0x30 also selects latch bit 1 = 1).
    m.writeMemory(0x0180, 0);
    EXPECT_EQ(m.reelLatch, 0x02);
    const int from = m.reels.r[1].pos;
    m.writeMemory(0x0100, 0);
    EXPECT_EQ(m.reels.r[1].pos, (from - ((from & 1) - 2)) % 200);
    // A reel with no steps is skipped rather than divided by.
    m.reels.r[1].steps = 0;
    m.writeMemory(0x0100, 0);
    EXPECT_EQ(m.reels.r[1].steps, 0);
}

TEST(BlackboxReels, MotorsRunOnlyWithTheirTriac)
{
    struct Case {
        const char* name;
        int motorType;
        uint8_t triac2;
        bool moves;
    };
    const Case cases[] = {
        {"motor type 1, bit 5", 1, 0x20, true},
        {"motor type 1, bit 4", 1, 0x10, false},
        {"motor type 0, bit 4", 0, 0x10, true},
        {"motor type out of range", 40, 0xFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BbRig r;
        TBLACKBOX20& m = r.m();
        m.setBoardOption(121, c.motorType);
        m.reels.r[0].steps = 96;
        m.reels.r[0].stops = 12;
        m.reels.r[0].emStop = 0;
        m.triac2 = c.triac2;
        r.run(6100);
        EXPECT_EQ(m.reels.r[0].pos, c.moves ? 1 : 0);
        r.run(6000);
        EXPECT_EQ(m.reels.r[0].pos, c.moves ? 2 : 0);
    }
}

TEST(BlackboxWatchdog, FiresOnlyOnceArmedAndHeld)
{
    BbRig r;
    TBLACKBOX20& m = r.m();
    r.run(100);
    m.misc = 0x30;
    r.run(1999000);
    EXPECT_EQ(m.resets, 0u);
    EXPECT_EQ(m.misc, 0x30);
    r.run(2000);
    EXPECT_EQ(m.resets, 1u);
    EXPECT_EQ(m.misc, 0); // the reset cleared the latches

    // Bit 4 toggled once a second never lets it fire.
    BbRig t;
    for (int s = 0; s < 3; ++s) {
        t.m().misc = 0x30;
        t.run(1000000);
        t.m().misc = 0x20;
        t.run(10);
    }
    EXPECT_EQ(t.m().resets, 0u);
}

TEST(BlackboxOptions, UnknownTagsChangeNothing)
{
    BbRig r;
    TBLACKBOX20& m = r.m();
    m.setBoardOption(105, 7);
    EXPECT_EQ(m.bbNVRam + m.bbReelType + m.bbSoundType + m.bbMotorType + m.bbRelayType + m.bbTestRunType, 0);
    m.setBoardOption(122, 1);
    EXPECT_EQ(m.bbRelayType, 1);
}

TEST(BlackboxDriver, PeekPokeNvramAndMissingRoms)
{
    std::vector<std::string> roms{"/nonexistent/a.bin"};
    TBLACKBOX20 d("game.", ".", &roms);
    d.load_intelhex();
    EXPECT_EQ(d.romSize, 0);
    d.pokeByte(0x6123, 0x42);
    EXPECT_EQ(d.mem[0xE123], 0x42);
    EXPECT_EQ(d.peekByte(0xE123), 0x42);
    d.pokeByte(0x0040, 0x11);
    d.nv[3] = 7;
    d.clearNvram();
    EXPECT_EQ(d.mem[0x40], 0);
    EXPECT_EQ(d.nv[3], 0);
    EXPECT_EQ(d.mem[0xE123], 0x42);
}

TEST(BlackboxWatchdog, TheResetStopsEveryPlayingVoice)
{
    auto sm = std::make_unique<Z20SoundManager>();
    BlackboxOptions o;
    o.soundManager = sm.get();
    BbRig r({}, o);
    sm->voice[0].state = 3;
    sm->fxVoice[2].state = 3;
    sm->voice[1].state = 0;
    r.m().stopReason = 5;
    r.w.run.step();
    EXPECT_EQ(r.m().resets, 1u);
    EXPECT_EQ(sm->voice[0].state, 4);
    EXPECT_EQ(sm->fxVoice[2].state, 4);
    EXPECT_EQ(sm->voice[1].state, 0);
}

// A solenoid's switch-on sound on triac2 waits 20,100 cycles; other triacs sound at once, and a
// solenoid released before the wait is never heard switching on.
TEST(BlackboxEffects, SolenoidSoundsWaitForTheEffectTimer)
{
    EffectProbe probe;
    Z20CabinetEffects& fx = probe.fx;
    const auto& asked = probe.asked;
    fx.triacFx[8] = {2, 0};    // triac2 bit 0: "Solenoid On" (sample 1)
    fx.triacFx[9] = {1, 0};    // triac2 bit 1: "Motor On" (sample 0), not held
    fx.triacFx[10] = {20, 21}; // triac2 bit 2: "Sol/Wiper On" (samples 1, 3), "Sol/Wiper Off" (2)
    BlackboxOptions o;
    o.effects = &fx;
    o.soundManager = probe.sm.get();
    BbRig r({}, o);
    TBLACKBOX20& m = r.m();

    r.latch(0x3000, 0, 1);
    EXPECT_EQ(m.fxMask, 0x0100u);
    EXPECT_EQ(m.fxTimer, TBLACKBOX20::kFxHold);
    EXPECT_EQ(m.triac.value, 0x0100);
    r.latch(0x3000, 1, 1);
    EXPECT_EQ(asked[0], 1) << "an unheld triac sounds at once";
    EXPECT_EQ(asked[1], 0);
    r.run(TBLACKBOX20::kFxHold - 200);
    EXPECT_EQ(asked[1], 0) << "the solenoid is still held";
    r.run(400);
    EXPECT_EQ(asked[1], 1);
    EXPECT_EQ(m.fxMask, 0u);
    EXPECT_EQ(m.fxTimer, 0);

    // Released within the wait: its off sound plays, the held on sound never does.
    r.latch(0x3000, 2, 1);
    EXPECT_EQ(m.fxMask, 0x0400u);
    r.latch(0x3000, 2, 0);
    EXPECT_EQ(m.fxMask, 0u);
    EXPECT_EQ(asked[2], 1);
    r.run(TBLACKBOX20::kFxHold + 200);
    EXPECT_EQ(asked[1], 1);
    EXPECT_EQ(asked[3], 0);

    // A reset forgets a held sound.
    r.latch(0x3000, 0, 0);
    r.latch(0x3000, 0, 1);
    EXPECT_NE(m.fxTimer, 0);
    m.hard_reset();
    EXPECT_EQ(m.fxTimer, 0);
    EXPECT_EQ(m.fxMask, 0u);
}
