// The MPU3 board and driver: a program of our own assembled at build time runs through the
// host's calling interface, and the board's map, square waves and outputs are driven directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/testsupport/tempdir.h"
#include "drivers/mpu3.h"

namespace {

std::vector<uint8_t> programImage(const std::string& name)
{
    std::ifstream in(std::string(ZENDRY_TEST_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A machine built by the configure function. Without a program the ROM is an endless BRA at
// 0xC000, so the board runs with nothing but its own timers.
struct Mpu3Rig {
    std::array<uint8_t, 32> matrix{};
    std::array<uint8_t, 2> dips{};
    std::unique_ptr<TMPU3> d = std::make_unique<TMPU3>("game.", ".", nullptr);
    BoardWiring w;

    explicit Mpu3Rig(std::vector<uint8_t> image = {}, Mpu3Options o = {})
    {
        if (image.empty()) {
            image.assign(0x4000, 0x01); // NOP
            image[0] = 0x20;            // BRA *
            image[1] = 0xFE;
            image[0x3FFE] = 0xC0;
            image[0x3FFF] = 0x00;
        }
        o.romImages = {image};
        o.switchMatrix = matrix.data();
        o.dips = dips.data();
        w = configureMpu3(*d, o);
    }
    MPU3& b() { return d->board; }
    int64_t run(int64_t cycles)
    {
        const uint32_t from = d->Total_cycles;
        while (static_cast<int64_t>(d->Total_cycles - from) < cycles)
            w.run.step();
        return d->Total_cycles - from;
    }
    void setPiaOutputs(uint16_t base, int port, uint8_t ddr, uint8_t control = 0x04)
    {
        const uint16_t cr = static_cast<uint16_t>(base + 1 + 2 * port);
        b().write(cr, 0x00);
        b().write(static_cast<uint16_t>(base + 2 * port), ddr);
        b().write(cr, control);
    }
};

} // namespace

TEST(Mpu3Program, BootsAndTakesThePtmInterruptAtItsProgrammedRate)
{
    const std::vector<uint8_t> image = programImage("mpu3prog.bin");
    ASSERT_EQ(image.size(), 0x4000u);
    Mpu3Rig m(image);
    EXPECT_EQ(m.d->getPC(), 0xC000u);
    m.run(1000000); // one second
    EXPECT_EQ(m.b().memory[0x10], 0xA5);
    const int count = m.b().memory[0x20] << 8 | m.b().memory[0x21];
    EXPECT_NEAR(count, 1000, 2);
    EXPECT_EQ(m.b().irqs, static_cast<uint32_t>(count));

    // Switches in, triacs out, and the triacs mirrored as lamps 64-73.
    m.matrix[4] = 0x85;
    m.run(200);
    EXPECT_EQ(m.b().triac.value, 0x85);
    EXPECT_EQ(*m.w.outputs.triacPort, 0x85);
    EXPECT_EQ(m.b().lamps.lamp[64].state, 1);
    EXPECT_EQ(m.b().lamps.lamp[65].state, 0);
    EXPECT_EQ(m.b().lamps.lamp[71].state, 1);
}

TEST(Mpu3Map, RomMirrorRamAndUnmappedWrites)
{
    std::vector<uint8_t> image(0x4000);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    Mpu3Rig m(image);
    MPU3& b = m.b();
    EXPECT_EQ(b.read(0x4123), b.memory[0xC123]);
    EXPECT_EQ(b.read(0xC123), image[0x123]);
    EXPECT_EQ(b.read(0x4123), image[0x123]);
    b.write(0x8123, 0x5A); // the second RAM window
    EXPECT_EQ(b.read(0x0123), 0x5A);
    const uint32_t before = b.unmappedWrites;
    b.write(0xC123, 0x00);
    EXPECT_EQ(b.unmappedWrites, before + 1);
    EXPECT_EQ(b.read(0xC123), image[0x123]);
}

TEST(Mpu3Signals, ZeroAndTimerSquareWaves)
{
    Mpu3Rig m;
    MPU3& b = m.b();
    // Edges of each wave, as cycle counts from reset.
    std::vector<std::pair<uint32_t, int>> zero, timer;
    uint8_t lastZero = b.signals.zero, lastTimer = b.signals.timer;
    while (b.now < 25000) {
        m.w.run.step();
        if (b.signals.zero != lastZero)
            zero.emplace_back(b.now, lastZero = b.signals.zero);
        if (b.signals.timer != lastTimer)
            timer.emplace_back(b.now, lastTimer = b.signals.timer);
    }
    ASSERT_GE(zero.size(), 3u);
    ASSERT_GE(timer.size(), 3u);
    // The idle loop's 3-cycle branch rounds each edge up to the next instruction.
    EXPECT_NEAR(zero[0].first, 3000, 3);
    EXPECT_EQ(zero[0].second, 2);
    EXPECT_NEAR(zero[1].first - zero[0].first, 1800, 3);
    EXPECT_NEAR(zero[2].first - zero[1].first, 8200, 3);
    EXPECT_EQ(b.ic3.cb1, 0);
    EXPECT_NEAR(timer[0].first, 600, 3);
    EXPECT_NEAR(timer[1].first - timer[0].first, 1280, 3);
    EXPECT_NEAR(timer[2].first - timer[1].first, 540, 3);
}

TEST(Mpu3Signals, FallingEdgesClockThePtmExternally)
{
    Mpu3Rig m;
    MPU3& b = m.b();
    b.write(0x8804, 0x01); // CR2: external clock, register 0 is CR1
    b.write(0x8808, 0x00);
    b.write(0x880C, 0x10); // timer 1 latch 16
    b.write(0x8800, 0x00); // CR1: external clock, released
    m.run(3000 + 1800 + 8200 + 1800 + 100);
    // Two falling edges of `zero`: timer 1 counted down twice.
    EXPECT_EQ(b.ptm.t[0].counter, 14);
}

TEST(Mpu3Inputs, DipBanksThroughTheStrobe)
{
    Mpu3Rig m;
    MPU3& b = m.b();
    struct Case {
        const char* name;
        uint8_t strobe, dip1, dip2, matrixByte, expect;
    };
    const Case cases[] = {
        {"bank 1 bit 0 reversed", 4, 0x01, 0, 0, 0x80},
        {"bank 1 bit 5", 4, 0x20, 0, 0, 0x04},
        {"bank 1 bits 7 and 6 swapped", 5, 0x80, 0, 0, 0x40},
        {"bank 2 low bits", 6, 0, 0x03, 0, 0xC0},
        {"bank 2 bit 6", 7, 0, 0x40, 0, 0x80},
        {"switch column", 2, 0, 0, 0x21, 0x84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.write(0x9001, 0x34); // port A data, CA2 an output held low
        b.strobe.bits = c.strobe;
        b.dip1 = c.dip1;
        b.dip2 = c.dip2;
        m.matrix[c.strobe & 3] = c.matrixByte;
        EXPECT_EQ(b.read(0x9000) & 0xFD, c.expect);
        EXPECT_EQ(b.read(0x9000) & 0x02, b.signals.zero);
    }
}

TEST(Mpu3Reels, TwoBitPatternsAndTheOptoGate)
{
    Mpu3Rig m;
    MPU3& b = m.b();
    m.setPiaOutputs(0xA000, 0, 0xFF);
    for (auto& r : b.reels.r)
        r.lastLatch = 0x05; // nothing the two-bit drive produces
    b.write(0xA000, 0x00);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(b.reels.r[static_cast<size_t>(n)].lastLatch, 3) << n;
    const int pos0 = b.reels.r[0].pos;
    b.write(0xA000, 0x00); // a repeat moves nothing
    EXPECT_EQ(b.reels.r[0].pos, pos0);
    b.write(0xA000, 0x03); // code 3 is pattern 12, the complement of 3: no move either
    EXPECT_EQ(b.reels.r[0].pos, pos0);
    b.write(0xA000, 0x01); // pattern 9: one step
    EXPECT_NE(b.reels.r[0].pos, pos0);

    // Port B reads the optos only while its bit 7 output is set.
    b.reels.optos = 0x0F;
    m.setPiaOutputs(0xA000, 1, 0x80);
    b.write(0xA002, 0x00);
    EXPECT_EQ(b.read(0xA002), 0x00);
    b.write(0xA002, 0x80);
    EXPECT_EQ(b.read(0xA002), 0x8F);
}

TEST(Mpu3Strobe, OutputsBlank8000CyclesAfterTheLastCa2Rise)
{
    Mpu3Rig m;
    MPU3& b = m.b();
    b.write(0x9001, 0x38); // CA2 output high
    EXPECT_EQ(b.strobe.enable, 1);
    EXPECT_EQ(b.strobe.bits & 1, 1);
    b.write(0x9801, 0x04);
    EXPECT_EQ(b.read(0x9800), 0x80);
    m.run(7900);
    EXPECT_EQ(b.strobe.enable, 1);
    m.run(200);
    EXPECT_EQ(b.strobe.enable, 0);
    EXPECT_EQ(b.read(0x9800), 0x00);
}

TEST(Mpu3Outputs, AuxSettingsOnIc4PortA)
{
    struct Case {
        const char* name;
        int aux;
        uint8_t byte;
        uint8_t sample; // the LED sample recorded, or meter lines for aux 1
    };
    const Case cases[] = {
        {"aux 0 through tabLed", 0, 0x01, 0x04},
        {"aux 2 through tabLedAlt", 2, 0x01, 0x04},
        {"aux 2 bit 1", 2, 0x02, 0x01},
        {"aux 1 drives meters", 1, 0x7E, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mpu3Options o;
        o.aux = c.aux;
        o.meterSense = 9 << 8; // switch 9: matrix byte 1 bit 1
        o.meterMask = 0x01;
        Mpu3Rig m({}, o);
        MPU3& b = m.b();
        b.write(0x9001, 0x38); // strobe enable on
        m.setPiaOutputs(0x9800, 0, 0xFF);
        b.write(0x9800, c.byte);
        if (c.aux == 1) {
            EXPECT_EQ(b.meter.state, c.sample);
            EXPECT_EQ(b.z20meters.last, c.sample);
            EXPECT_EQ(b.lamps.lamp[80].state, 1);
            EXPECT_EQ(b.lamps.lamp[81].state, 0);
            EXPECT_EQ((m.matrix[1] >> 1) & 1, b.z20meters.active ? 1 : 0);
        } else {
            ASSERT_GE(b.led.group[0].count, 1u);
            EXPECT_EQ(b.led.group[0].w[b.led.group[0].count - 1].data, c.sample);
        }
    }
}

TEST(Mpu3Outputs, LampsDisplayAndTriacCb2Lines)
{
    Mpu3Rig m;
    MPU3& b = m.b();
    m.setPiaOutputs(0xA800, 1, 0xFF);
    b.write(0xA802, 0xFE); // inverted: lamp 88 on
    EXPECT_EQ(b.lamps.lamp[88].state, 1);
    EXPECT_EQ(b.lamps.lamp[89].state, 0);

    b.write(0x9803, 0x38); // IC4 CB2 high: triac 8
    EXPECT_EQ(b.triac.value, 0x100);
    EXPECT_EQ(b.lamps.lamp[72].state, 1);
    b.write(0xA003, 0x38); // IC5 CB2 high: triac 9
    EXPECT_EQ(b.triac.value, 0x300);
    b.write(0x9803, 0x30);
    EXPECT_EQ(b.triac.value, 0x200);

    // A byte shifted into the display through IC6 port A (enable bit 3, clock 4, data 5).
    m.setPiaOutputs(0xA800, 0, 0xFF);
    auto line = [&](int en, int clk, int data) {
        b.write(0xA800, static_cast<uint8_t>(en << 3 | clk << 4 | data << 5));
    };
    line(0, 1, 0);
    line(1, 1, 0);
    const uint8_t ch = 0x01; // 'A' in the 6-bit set
    for (int bit = 7; bit >= 0; --bit) {
        line(1, 1, (ch >> bit) & 1);
        line(1, 0, (ch >> bit) & 1);
        line(1, 1, (ch >> bit) & 1);
    }
    b.alpha.commit(true);
    EXPECT_EQ(b.alpha.chars[0] & 0x3F, 0x01);
}

TEST(Mpu3Driver, RomPlacementPeekPokeAndNvram)
{
    testsupport::TempDir dir;
    const std::string a = dir.path() + "/a.p1", bname = dir.path() + "/b.p2";
    auto write = [](const std::string& path, uint8_t fill) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> data(0x4000, fill);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    };
    write(a, 0x11);
    write(bname, 0x22);
    std::vector<std::string> roms{a, dir.path() + "/missing.p3", bname};
    TMPU3 d("game.", ".", &roms);
    d.load_intelhex();
    EXPECT_EQ(d.board.memory[0x8000], 0x22); // the last listed sits lower
    EXPECT_EQ(d.board.memory[0xBFFF], 0x22);
    EXPECT_EQ(d.board.memory[0xC000], 0x11);
    EXPECT_EQ(d.board.memory[0xFFFF], 0x11);

    d.pokeByte(0xC123, 0x5A);
    EXPECT_EQ(d.peekByte(0x4123), 0x5A);
    d.pokeByte(0x4123, 0x77); // reaches nothing the processor reads
    EXPECT_EQ(d.peekByte(0x4123), 0x5A);
    EXPECT_EQ(d.peekByte(0xC123), 0x5A);
    EXPECT_EQ(d.peekByte(0x10000), 0xFF);

    for (int i = 0; i < 0x800; ++i)
        d.board.memory[static_cast<size_t>(i)] = 0xEE;
    d.clearNvram();
    EXPECT_EQ(d.board.memory[0x000], 0);
    EXPECT_EQ(d.board.memory[0x3FF], 0); // the whole RAM file, not just 256 bytes
    EXPECT_EQ(d.board.memory[0x400], 0xEE);

    // No ROM at all: zeros and the reset vector 0x0000.
    std::vector<std::string> none{dir.path() + "/nothing"};
    TMPU3 e("game.", ".", &none);
    e.load_intelhex();
    e.hard_reset();
    EXPECT_EQ(e.getPC(), 0u);
}

TEST(Mpu3Driver, ConfigureReelsSkipsEntriesWithoutSteps)
{
    TMPU3 d("game.", ".", nullptr);
    Z20LayoutReel table[5]{};
    table[0] = {true, 0, 96, 24, -1, 0, 0, 0};
    table[1] = {true, 0, 0, 24, -1, 0, 0, 0}; // present but no steps
    table[2] = {true, 0, 200, 20, -1, 1, 3, 0};
    const int32_t positions[5] = {10, 5, 50, -1, -1};
    d.configureReels(table, positions);
    EXPECT_EQ(d.board.reels.fittedMask, 0b101u);
    EXPECT_EQ(d.board.reels.fitted, 2);
    EXPECT_EQ(d.board.reels.r[0].pos, 10);
    EXPECT_EQ(d.board.reels.r[0].dispPos, (2 * 96 - 10 + 7) % 96);
    EXPECT_EQ(d.board.reels.r[1].pos, 0);
    EXPECT_EQ(d.board.reels.r[2].offset, 0);
    EXPECT_EQ(d.board.reels.r[2].dispPos, (400 - 50) % 200);
    EXPECT_EQ(d.board.reels.r[2].invert, 1);
}

TEST(Mpu3Sound, PtmOutputAndCb2MakeTheTone)
{
    Mpu3Rig m;
    MPU3& b = m.b();
    b.write(0x8804, 0x01);
    b.write(0x8808, 0x00);
    b.write(0x880C, 0x63); // timer 1 latch 99: the output toggles every 100 cycles
    b.write(0x8800, 0x82); // CR1: internal clock, output on, released
    int edges = 0;
    uint16_t last = b.tone;
    while (b.now < 10000) {
        m.w.run.step();
        if (b.tone != last) {
            ++edges;
            last = b.tone;
        }
    }
    EXPECT_NEAR(edges, 100, 2);
    // CB2 high inverts the level.
    b.write(0x9003, 0x38);
    m.w.run.step();
    EXPECT_EQ(b.tone, b.ptm.t[0].out ? 0 : 1);
    m.run(50000); // two whole sound frames
    std::vector<float> out(640, 0.0f);
    m.w.sound.mix(out.data(), static_cast<int>(out.size()), 64000);
    EXPECT_NE(*std::max_element(out.begin(), out.end()), *std::min_element(out.begin(), out.end()));
}

TEST(Mpu3Interrupts, PiaLinesFromTheSquareWaves)
{
    struct Case {
        const char* name;
        uint16_t control;
        uint8_t value;
        int64_t cycles;
    };
    const Case cases[] = {
        {"IC3 CB1 on the rise of zero", 0x9003, 0x07, 3100},
        {"IC4 CA1 on the rise of timer", 0x9801, 0x07, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mpu3Rig m;
        MPU3& b = m.b();
        b.regs.s = 0x07F0;
        b.write(c.control, c.value);
        b.regs.cc &= static_cast<uint8_t>(~mc6800::CC_I);
        m.run(c.cycles - 200);
        EXPECT_EQ(b.irqs, 0u);
        m.run(200);
        EXPECT_EQ(b.irqs, 1u);
    }
}

TEST(Mpu3Outputs, MetersCountAPulseHeldOverFiveTicks)
{
    Mpu3Options o;
    o.aux = 1;
    Mpu3Rig m({}, o);
    MPU3& b = m.b();
    m.setPiaOutputs(0x9800, 0, 0xFF);
    b.write(0x9800, 0x7E); // meter line 0
    for (int i = 0; i < 7 * MPU3::kMeterTickSteps; ++i)
        m.w.run.step();
    EXPECT_EQ(b.z20meters.counted[0], 1u);
    EXPECT_EQ(b.z20meters.counted[1], 0u);
}
