// The SYS83 machine: its own program assembled at build time runs through the host's calling
// interface; the map, the data latch and its channels, the AY's DIP banks, the datapak framing
// and the ROM placement are driven directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/testsupport/tempdir.h"
#include "drivers/romunscramble.h"
#include "drivers/tsys83_20.h"

namespace {

std::vector<uint8_t> sys83Image(const std::string& name)
{
    std::ifstream in(std::string(ZENDRY_TEST_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Without a program the ROM is an endless BRA at 0xC000 with the interrupts returning at once.
struct Sys83Rig {
    std::array<uint8_t, 32> matrix{};
    std::array<uint8_t, 2> dips{};
    std::unique_ptr<TSYS83_20> d = std::make_unique<TSYS83_20>("game.", ".", nullptr);
    BoardWiring w;

    explicit Sys83Rig(std::vector<uint8_t> image = {})
    {
        if (image.empty()) {
            image.assign(0x4000, 0x3B); // RTI
            image[0] = 0x20;            // BRA *
            image[1] = 0xFE;
            for (int v : {0x3FF8, 0x3FFC}) {
                image[static_cast<size_t>(v)] = 0xC0;
                image[static_cast<size_t>(v + 1)] = 0x10;
            }
            image[0x3FFE] = 0xC0;
            image[0x3FFF] = 0x00;
        }
        Sys83Options o;
        o.romImages = {image};
        o.switchMatrix = matrix.data();
        o.dips = dips.data();
        w = configureSys83(*d, o);
    }
    TSYS83_20& m() { return *d; }
    int64_t run(int64_t cycles)
    {
        const uint64_t from = d->cycles64;
        while (static_cast<int64_t>(d->cycles64 - from) < cycles)
            w.run.step();
        return static_cast<int64_t>(d->cycles64 - from);
    }
    void latch(uint8_t data, uint16_t strobe)
    {
        d->writeMemory(0x0B80, data);
        d->writeMemory(strobe, 0);
    }
};

} // namespace

TEST(Sys83Program, BootsInterruptsKicksTheWatchdogAndCopiesASwitch)
{
    const std::vector<uint8_t> image = sys83Image("sys83prog.bin");
    ASSERT_EQ(image.size(), 0x4000u);
    Sys83Rig r(image);
    TSYS83_20& m = r.m();
    r.run(1000000);
    EXPECT_EQ(m.ram[0x10], 0xA5);
    EXPECT_NEAR(m.ram[0x20] << 8 | m.ram[0x21], 100, 1);
    // One PTM interrupt per 1,000 cycles, less those whose step took an NMI instead (taken at
    // the next step, so none is lost).
    EXPECT_NEAR(m.ram[0x22] << 8 | m.ram[0x23], 1000, 3);
    EXPECT_EQ(m.timerResets, 0u);

    r.matrix[1] = 0x01;
    r.run(500);
    EXPECT_EQ(m.lamps.lamp[0].state, 1);
    r.matrix[1] = 0x00;
    r.run(500);
    EXPECT_EQ(m.lamps.lamp[0].state, 0);

    // The program stops kicking: a reset 20,000 cycles after the last latch-E change.
    r.matrix[2] = 0x01;
    r.run(19000);
    EXPECT_EQ(m.timerResets, 0u);
    r.run(2000);
    EXPECT_EQ(m.timerResets, 1u);
}

TEST(Sys83Interrupts, NmiEvery10000CyclesAndThePtmIrqHeldAsALevel)
{
    Sys83Rig r;
    TSYS83_20& m = r.m();
    r.run(9990);
    EXPECT_EQ(m.board.nmis, 0u);
    r.run(20);
    EXPECT_EQ(m.board.nmis, 1u);

    // A PTM flag nobody clears: the IRQ is taken again after every RTI.
    m.ptm.status = 0x81;
    m.board.regs.s = 0x07F0; // the idle ROM sets no stack
    m.board.regs.cc &= static_cast<uint8_t>(~mc6800::CC_I);
    r.run(200);
    const uint32_t taken = m.ptmIrqs;
    EXPECT_GT(taken, 10u);
    m.ptm.status = 0;
    r.run(200);
    EXPECT_LE(m.ptmIrqs, taken + 1);
}

TEST(Sys83Map, DecodeAndUnmappedAccesses)
{
    Sys83Rig r;
    TSYS83_20& m = r.m();
    EXPECT_EQ(m.readMemory(0x0800), 0);
    EXPECT_EQ(m.unmappedReads, 1u);
    EXPECT_EQ(m.readMemory(0x4000), m.rom[0x4000]);

    // 0x4800 is 0x0800: the display strobe.
    m.writeMemory(0x0B80, 0x41);
    m.writeMemory(0x4800, 0);
    EXPECT_EQ(m.alphaBytes, 1u);
    EXPECT_EQ(m.busyTimer, 150);
    const uint32_t w = m.unmappedWrites;
    m.writeMemory(0x4400, 0);
    m.writeMemory(0x9000, 0);
    EXPECT_EQ(m.unmappedWrites, w + 2);
    EXPECT_EQ(m.rom[0x9000], 0);

    // Switch bytes one bit per address; optos of reels 0-2 in byte 4 bits 4-6.
    r.matrix[3] = 0x20;
    EXPECT_EQ(m.readMemory(0x1405), 0x80);
    EXPECT_EQ(m.readMemory(0x1404), 0x00);
    m.reels.optos = 0x02;
    EXPECT_EQ(m.readMemory(0x1805), 0x80);
}

TEST(Sys83Latches, LampsThroughTheDataLatch)
{
    Sys83Rig r;
    TSYS83_20& m = r.m();
    r.latch(0x01, 0x3C00);
    EXPECT_EQ(m.lamps.lamp[0].state, 1);
    m.writeMemory(0x3C00, 0); // a repeat changes nothing
    EXPECT_EQ(m.lampLatch[0], 0x01);
    r.latch(0x00, 0x3C00);
    EXPECT_EQ(m.lamps.lamp[0].state, 0);

    // A pair: channel A on latch 5 (lamps 40-47), channel B on latch 6 (lamps 48-55).
    r.latch(0x35, 0x09C0); // A: address 2 bit 1; B: address 1 bit 1
    EXPECT_EQ(m.lamps.lamp[42].state, 1);
    EXPECT_EQ(m.lamps.lamp[49].state, 1);
    r.latch(0x01, 0x2400);
    EXPECT_EQ(m.lamps.lamp[120].state, 1);

    // Digits 0 and 1 from 0x9A: blank and a 9 without its bottom segment.
    m.writeMemory(0x0B80, 0x9A);
    m.writeMemory(0x0980, 0);
    EXPECT_EQ(m.leds.segs[0], 0);
    EXPECT_EQ(m.leds.segs[1], 0x67);
    m.writeMemory(0x0B80, 0x06);
    m.writeMemory(0x0980, 0);
    EXPECT_EQ(m.leds.segs[0], 0x7C);

    // The triac latch: bit 0 of triacHi is triac output 2, shown as lamp 130.
    r.latch(0x01, 0x1C00);
    EXPECT_EQ(m.triac.value, 0x0004);
    EXPECT_EQ(m.lamps.lamp[130].state, 1);
}

TEST(Sys83Latches, MeterLines)
{
    struct Case {
        const char* name;
        uint8_t data;
        uint16_t strobe;
        uint32_t lines;
    };
    const Case cases[] = {
        {"channel address 0 sets line 2", 0x01, 0x2800, 0x04},
        {"channel address 5 sets line 7", 0x0B, 0x2800, 0x80},
        {"channel address 6 changes nothing", 0x0D, 0x2800, 0x00},
        {"channel address 7 changes nothing", 0x0F, 0x2800, 0x00},
        {"latch B bit 6 is line 0", 0x0D, 0x2C00, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sys83Rig r;
        r.latch(c.data, c.strobe);
        EXPECT_EQ(r.m().meterWord, c.lines);
        EXPECT_EQ(r.m().meterBank.last, c.lines);
    }
}

TEST(Sys83Inputs, AyReadsTheReversedDipBanksAndTheStatusByte)
{
    Sys83Rig r;
    TSYS83_20& m = r.m();
    r.dips[0] = 0x01;
    m.dip1 = 0x01;
    m.writeMemory(0x0B02, 14); // address latch
    EXPECT_EQ(m.readMemory(0x0B00), 0x7F);
    m.writeMemory(0x0B02, 7);
    m.writeMemory(0x0B00, 0x40); // port A an output: its latch reads back
    m.writeMemory(0x0B02, 14);
    m.writeMemory(0x0B00, 0x12);
    EXPECT_EQ(m.readMemory(0x0B00), 0x12);

    // Status bit 3: ready, then busy for 150 cycles after a display strobe.
    r.matrix[0] = 0x08;
    EXPECT_EQ(m.readMemory(0x0BC3), 0x80);
    m.writeMemory(0x0800, 0);
    EXPECT_EQ(m.readMemory(0x0BC3), 0x00);
    r.run(148);
    EXPECT_EQ(m.readMemory(0x0BC3), 0x00);
    r.run(10);
    EXPECT_EQ(m.readMemory(0x0BC3), 0x80);
}

TEST(Sys83Watchdog, LatchEArmsAndReArms)
{
    Sys83Rig r;
    TSYS83_20& m = r.m();
    r.run(100000);
    EXPECT_EQ(m.timerResets, 0u); // never armed
    r.latch(0x01, 0x2000);        // 0x00 -> 0x01: armed
    EXPECT_EQ(m.resetTimer, 20000);
    r.run(15000);
    r.latch(0x03, 0x2000); // 0x01 -> 0x03: re-armed
    EXPECT_EQ(m.resetTimer, 20000);
    r.run(15000);
    const int32_t left = m.resetTimer;
    m.writeMemory(0x2000, 0); // the same value again: no re-arm
    EXPECT_EQ(m.resetTimer, left);
    r.run(6000);
    EXPECT_EQ(m.timerResets, 1u);
    EXPECT_EQ(m.latchE, 0);
    // The channel set-up survives the reset: the next strobe repeats the last bit.
    m.writeMemory(0x3C00, 0);
    EXPECT_EQ(m.lampLatch[0] & 0x02, 0x02);
}

TEST(Sys83Datapak, AGapOfMoreThan25000CyclesStartsANewMessage)
{
    struct Case {
        const char* name;
        uint64_t gap;
        uint8_t count;
    };
    const Case cases[] = {{"25,000 continues", 25000, 2}, {"25,001 starts again", 25001, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sys83Rig r;
        TSYS83_20& m = r.m();
        m.cycles64 = 100000;
        m.datapakSend(0x70); // a long message: type 0x70
        m.cycles64 += c.gap;
        m.datapakSend(0x05);
        EXPECT_EQ(m.datapak.count, c.count);
    }
}

TEST(Sys83Sound, RenderFillsTheWholeRequest)
{
    Sys83Rig r;
    r.run(50000);
    std::vector<int16_t> out(5000, 0x7777);
    r.w.sound.fill(out.data(), static_cast<int>(out.size()));
    EXPECT_EQ(std::count(out.begin(), out.end(), 0x7777), 0);
}

TEST(Sys83Driver, RomPlacementPeekPokeAndNvram)
{
    testsupport::TempDir dir;
    auto write = [](const std::string& path, uint8_t fill) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> data(0x4000, fill);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    };
    const std::string a = dir.path() + "/a.bin", b = dir.path() + "/b.bin";
    write(a, 0x11);
    write(b, 0x22);
    std::vector<std::string> roms{a, dir.path() + "/missing.bin", b};
    TSYS83_20 d("game.", ".", &roms);
    d.load_intelhex();
    EXPECT_EQ(d.romLoaded, 0x8000u);
    EXPECT_EQ(d.rom[0x4000], 0);
    EXPECT_EQ(d.rom[0x7FFF], 0);
    EXPECT_EQ(d.rom[0x8000], 0x22);
    EXPECT_EQ(d.rom[0xC000], 0x11);
    EXPECT_EQ(d.peekByte(0x0800), 0xFF);
    d.pokeByte(0x0100, 0x55);
    EXPECT_EQ(d.peekByte(0x0100), 0x55);
    d.clearNvram();
    EXPECT_EQ(d.peekByte(0x0100), 0);
    EXPECT_GE(romWiringNotices(), 1); // the identity wiring is noted

    std::vector<std::string> none{dir.path() + "/nothing"};
    TSYS83_20 e("game.", ".", &none);
    e.load_intelhex();
    e.hard_reset();
    EXPECT_EQ(e.getPC(), 0u);
}

// The shared face: the listing reads through the side-effect-free peek (a PTM or ACIA register
// listed is not read), the PC is the processor's.
TEST(Sys83Driver, TheDisassemblerListsWithoutTouchingADevice)
{
    Sys83Rig r;
    char text[64] = {};
    EXPECT_EQ(r.m().disassemble(0xC000, text, sizeof text), 2);
    EXPECT_NE(std::string(text).find("BRA"), std::string::npos) << text;
    r.m().hard_reset();
    EXPECT_EQ(r.m().getPC(), 0xC000u);
    const uint32_t reads = r.m().unmappedReads;
    EXPECT_GT(r.m().disassemble(0x3000, text, sizeof text), 0);
    EXPECT_EQ(r.m().unmappedReads, reads) << "listing a hole in the map is no read of it";
}

// The layout's reels fitted by the configure function: as many as the board drives, each at its
// saved position where the list holds one, the rest where the reel bank leaves them.
TEST(Sys83Reels, TheLayoutsReelsAtTheirSavedPositions)
{
    struct Case {
        const char* name;
        int layoutReels;
        std::vector<int32_t> positions;
        int fitted;
        std::array<int32_t, 4> pos; // -1: not moved by the fit
    };
    const Case cases[] = {
        {"a position for every reel", 4, {10, 20, 30, 95}, 4, {10, 20, 30, 95}},
        {"fewer positions than reels", 3, {12}, 3, {12, -1, -1, -1}},
        {"no saved positions", 2, {}, 2, {-1, -1, -1, -1}},
        {"a negative position is none", 2, {-5, 7}, 2, {-1, 7, -1, -1}},
        {"a position past the band wraps", 1, {96 + 3}, 1, {3, -1, -1, -1}},
        {"more reels than the board drives", 6, {1, 2, 3, 4, 5, 6}, 4, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20LayoutReel reel;
        reel.present = true;
        reel.steps = 96;
        reel.stops = 16;
        Sys83Options o;
        o.romImages = {std::vector<uint8_t>(0x4000, 0x01)};
        o.reels.assign(static_cast<size_t>(c.layoutReels), reel);
        o.reelPositions = c.positions;
        TSYS83_20 bare("game.", ".", nullptr);
        Sys83Options plain;
        plain.romImages = o.romImages;
        (void)configureSys83(bare, plain);
        TSYS83_20 d("game.", ".", nullptr);
        (void)configureSys83(d, o);
        EXPECT_EQ(d.reels.fitted, c.fitted);
        for (size_t i = 0; i < c.pos.size(); ++i)
            EXPECT_EQ(d.reels.r[i].pos, c.pos[i] >= 0 ? c.pos[i] : bare.reels.r[i].pos) << "reel " << i;
    }
}

TEST(Sys83Datapak, PtmTimer2ClocksTheAciaIntoTheDatapak)
{
    Sys83Rig r;
    TSYS83_20& m = r.m();
    m.writeMemory(0x0AC1, 0x83); // CR2: internal clock, output on; register 0 is CR1
    m.writeMemory(0x0AC0, 0x00); // CR1: timers released
    m.writeMemory(0x0AC4, 0x00);
    m.writeMemory(0x0AC5, 0x09); // timer 2: a falling edge every 20 cycles
    m.writeMemory(0x0B40, 0x14); // ACIA: divide by 1, 8 bits, 1 stop bit
    m.writeMemory(0x0B41, 0x70);
    EXPECT_EQ(m.datapak.count, 0);
    r.run(2000);
    EXPECT_EQ(m.datapak.count, 1);
    EXPECT_EQ(m.datapak.type, 0x70);
    EXPECT_NE(m.readMemory(0x0B40) & 0x02, 0); // the transmit register is empty again

    // Without timer 2's output the ACIA never sends.
    Sys83Rig q;
    q.m().writeMemory(0x0B40, 0x14);
    q.m().writeMemory(0x0B41, 0x70);
    q.run(2000);
    EXPECT_EQ(q.m().datapak.count, 0);
}

TEST(Sys83Reels, PairStrobesDriveTheirReels)
{
    const struct {
        uint16_t strobe;
        int reel;
    } cases[] = {{0x08C0, 0}, {0x08C0, 1}, {0x0880, 2}, {0x0880, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reel);
        Sys83Rig r;
        TSYS83_20& m = r.m();
        m.reels.r[static_cast<size_t>(c.reel)].lastLatch = 0x05;
        m.writeMemory(0x0B80, (c.reel & 1) ? 0x10 : 0x01);
        m.writeMemory(c.strobe, 0);
        EXPECT_NE(m.reels.r[static_cast<size_t>(c.reel)].lastLatch, 0x05);
        EXPECT_EQ(m.reels.r[static_cast<size_t>(c.reel ^ 1)].lastLatch, 0);
    }
}
