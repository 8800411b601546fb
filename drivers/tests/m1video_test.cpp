// The M1 video machine: the video board's bus and devices, the object chip's renderer, the reel
// board's ports and link, the speech ROM pages, the interleave and the ROM placement.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tools.h"
#include "drivers/tests/m1vrig.h"
#include "drivers/tests/testprogram.h"
#include "drivers/tm1video.h"

namespace m1vtest {

using Bytes = std::vector<uint8_t>;

// Vectors (stack at the top of RAM, start 0x400, interrupts 25, 27 and 29 to an RTE at 0x500),
// then at 0x400 the words given (by default: open the interrupt mask and spin).
Bytes miniRom(std::vector<uint16_t> code = {0x46FC, 0x2000, 0x60FE})
{
    Bytes rom(0x1000, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            rom[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    put32(0, 0x000A0000);
    put32(4, 0x400);
    for (uint32_t v : {25u, 27u, 29u})
        put32(v * 4, 0x500);
    for (size_t i = 0; i < code.size(); ++i) {
        rom[0x400 + 2 * i] = static_cast<uint8_t>(code[i] >> 8);
        rom[0x401 + 2 * i] = static_cast<uint8_t>(code[i]);
    }
    rom[0x500] = 0x4E; // RTE
    rom[0x501] = 0x73;
    return rom;
}

struct Machine {
    std::unique_ptr<TM1VIDEO> d = std::make_unique<TM1VIDEO>("", "", nullptr, std::vector<std::string>{});
    std::array<uint8_t, 32> matrix{};

    explicit Machine(const Bytes& rom = miniRom())
    {
        d->matrix = matrix.data();
        d->loadRomImages({rom});
        d->hard_reset();
    }
    // Runs the 68000 alone for at least the given cycles.
    void run68(int64_t cycles)
    {
        for (int64_t done = 0; done < cycles;)
            done += d->step68();
    }
};

using m1vrig::speechPage;

// ---- the video board's bus

TEST(M1VideoBus, WidthsReachOnlyTheirDevices)
{
    struct Case {
        const char* name;
        int width; // 1, 2 or 4 bytes, data reads
        uint32_t address;
        uint32_t unmappedAfter;
    };
    const Case cases[] = {
        {"8279 by byte", 1, 0x820000, 0},        {"8279 by word", 2, 0x820000, 1},
        {"DUART by byte", 1, 0x8A0002, 0},       {"DUART by word", 2, 0x8A0000, 1},
        {"PIA by word", 2, 0x8C0000, 1},         {"latches read 0 uncounted", 1, 0x860000, 0},
        {"object chip by word", 2, 0x880000, 0}, {"object chip by byte", 1, 0x880000, 1},
        {"object chip by long", 4, 0x880000, 1}, {"nothing at 0x200000", 2, 0x200000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        uint32_t v = 0xFFFF;
        if (c.width == 1)
            v = m.d->cpu.busReadData8(c.address, 0);
        else if (c.width == 2)
            v = m.d->cpu.busReadData16(c.address, 0);
        else
            v = m.d->cpu.busReadData32(c.address, 0);
        EXPECT_EQ(m.d->unmappedReads, c.unmappedAfter);
        if (c.unmappedAfter)
            EXPECT_EQ(v, 0u);
    }
    Machine m;
    m.d->cpu.busWrite16(0x001000, 0x1234, 0); // ROM is not written
    m.d->cpu.busWrite8(0x820000 | 0x10000, 0, 0);
    EXPECT_EQ(m.d->unmappedWrites, 2u);
    EXPECT_EQ(m.d->rom[0x1000], 0);
    m.d->cpu.busWrite16(0x09FFFF, 0xABCD, 0); // the byte past RAM is dropped
    EXPECT_EQ(m.d->ram[0x1FFFF], 0xAB);
}

TEST(M1VideoBus, ProgramReadsFromRomWait)
{
    struct Case {
        const char* name;
        uint32_t address;
        int kind; // 0 program byte, 1 program word, 2 program long, 3 data long
        uint32_t wait;
    };
    const Case cases[] = {
        {"byte fetch", 0x000100, 0, 1},        {"word fetch", 0x000100, 1, 1},
        {"long fetch", 0x000100, 2, 2},        {"long data read", 0x000100, 3, 0},
        {"long fetch of RAM", 0x080100, 2, 0}, {"long fetch upper ROM", 0x100100, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.d->cpu.wait = 0;
        switch (c.kind) {
        case 0: m.d->cpu.busReadProgram8(c.address, 0); break;
        case 1: m.d->cpu.busReadProgram16(c.address, 0); break;
        case 2: m.d->cpu.busReadProgram32(c.address, 0); break;
        default: m.d->cpu.busReadData32(c.address, 0); break;
        }
        EXPECT_EQ(m.d->cpu.wait, c.wait);
    }
}

TEST(M1VideoDevices, LatchesWatchdogAndVblank)
{
    Machine m;
    m.d->cpu.busWrite8(0x860008, 0x01, 0); // latch 4 with 0x01: nothing starts
    EXPECT_EQ(m.d->watchdog, 0);
    m.d->cpu.busWrite8(0x860008, 0x00, 0);
    EXPECT_EQ(m.d->watchdog, TM1VIDEO::kWatchdogCycles);
    m.d->cpu.busWrite8(0x860008, 0x01, 0); // nor stops
    EXPECT_EQ(m.d->watchdog, TM1VIDEO::kWatchdogCycles);
    m.run68(TM1VIDEO::kWatchdogCycles);
    EXPECT_TRUE(m.d->resetReq);
    EXPECT_EQ(m.d->watchdogResets, 1u);
    m.d->latches[3] = 0x77;
    EXPECT_EQ(m.d->step68(), 1); // the reset step
    EXPECT_FALSE(m.d->resetReq);
    EXPECT_EQ(m.d->latches[3], 0);
    EXPECT_EQ(m.d->watchdog, 0);
    EXPECT_EQ(m.d->cpu.m68k_cpu.pc, 0x400u);

    // Latch 7 bit 0 clear: frames end without a vertical-blank request.
    Machine v;
    v.run68(TM1VIDEO::kFramePeriod + 100);
    EXPECT_EQ(v.d->frames, 1u);
    EXPECT_EQ(v.d->level3, 0u);
    v.d->cpu.busWrite8(0x86000E, 0x01, 0);
    v.run68(TM1VIDEO::kFramePeriod);
    EXPECT_TRUE(v.d->vblankPending);
    const uint32_t asked = v.d->level3;
    v.run68(200);
    EXPECT_GT(v.d->level3, asked); // requested again while pending
    v.d->cpu.busWrite8(0x86000E, 0x00, 0);
    EXPECT_FALSE(v.d->vblankPending);
    const uint32_t after = v.d->level3;
    v.run68(2000);
    EXPECT_EQ(v.d->level3, after);
}

TEST(M1VideoDevices, LockoutsFollowPortAOutputsOnly)
{
    Machine m;
    auto lampLevel = [&](int n) {
        const Z20Lamps::Lamp& l = m.d->lamps.lamp[static_cast<size_t>(n)];
        return l.state ? l.level : 0;
    };
    m.d->cpu.busWrite8(0x8C0002, 0x00, 0); // control A: the direction register
    m.d->cpu.busWrite8(0x8C0000, 0xFF, 0);
    // Turning the lines to outputs counts as a change of the port's outputs.
    EXPECT_EQ(m.d->lockout, 0xFF);
    m.d->cpu.busWrite8(0x8C0002, 0x04, 0); // control A: the port
    struct Case {
        const char* name;
        uint32_t address;
        uint8_t value;
        uint8_t lockout;
        std::array<int, 8> levels;
    };
    const Case cases[] = {
        {"port A 0x05", 0x8C0000, 0x05, 0x05, {255, 0, 255, 0, 0, 0, 0, 0}},
        {"control A leaves them", 0x8C0002, 0x04, 0x05, {255, 0, 255, 0, 0, 0, 0, 0}},
        {"the same byte again changes nothing", 0x8C0000, 0x05, 0x05, {255, 0, 255, 0, 0, 0, 0, 0}},
        {"port A 0x82", 0x8C0000, 0x82, 0x82, {0, 255, 0, 0, 0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.d->cpu.busWrite8(c.address, c.value, 0);
        EXPECT_EQ(m.d->lockout, c.lockout);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(lampLevel(256 + i), c.levels[static_cast<size_t>(i)]) << i;
    }
}

TEST(M1VideoDevices, Kbd8279StrobesLampRowsAndReadsSwitches)
{
    Machine m;
    m.matrix[3] = 0x81;
    m.d->ownDips[0] = 0x0F;
    auto lampOn = [&](int n) {
        const Z20Lamps::Lamp& l = m.d->lamps.lamp[static_cast<size_t>(n)];
        return l.state != 0 && l.level == 255;
    };
    for (int pass = 0; pass < 2; ++pass) { // the lamp filter needs two samples
        m.d->cpu.busWrite8(0x820002, 0x90, 0);
        m.d->cpu.busWrite8(0x820000, 0x12, 0);
        m.d->cpu.busWrite8(0x820000, 0x34, 0);
    }
    // Nibbles swapped: row 0 shows 0x21, row 1 0x43.
    EXPECT_TRUE(lampOn(0));
    EXPECT_TRUE(lampOn(5));
    EXPECT_FALSE(lampOn(1));
    EXPECT_TRUE(lampOn(8 + 0) && lampOn(8 + 1) && lampOn(8 + 6));
    EXPECT_FALSE(lampOn(8 + 2));
    // The clear command at an odd address writes every row with 0.
    m.d->cpu.busWrite8(0x820003, 0xC1, 0);
    m.d->cpu.busWrite8(0x820003, 0xC1, 0);
    EXPECT_FALSE(lampOn(0));
    EXPECT_FALSE(lampOn(9));
    EXPECT_EQ(m.d->kbd.ram[0], 0);
    // Sensor reads: row 0 the inverted DIP bank, rows 1-7 the inverted matrix, auto-increment.
    m.d->cpu.busWrite8(0x820002, 0x50, 0);
    EXPECT_EQ(m.d->cpu.busReadData8(0x820000, 0), 0xF0);
    EXPECT_EQ(m.d->cpu.busReadData8(0x820001, 0), 0xFF);
    EXPECT_EQ(m.d->cpu.busReadData8(0x820000, 0), 0xFF);
    EXPECT_EQ(m.d->cpu.busReadData8(0x820000, 0), 0x7E);
    EXPECT_EQ(m.d->cpu.busReadData8(0x820002, 0), 0); // command address reads 0
}

TEST(M1VideoDevices, DuartOutputsAndInputs)
{
    Machine m;
    // Output pins reach the triacs only while latch 2 is not 0.
    m.d->cpu.busWrite8(0x8A0000 + 2 * 14, 0x01, 0); // set OPR bit 0
    EXPECT_EQ(m.d->triac, 0);
    m.d->cpu.busWrite8(0x860004, 0x01, 0); // latch 2
    m.d->cpu.busWrite8(0x8A0000 + 2 * 14, 0x02, 0);
    EXPECT_EQ(m.d->triac, 0xFC); // the pins are the complement of OPR
    EXPECT_EQ(m.d->triacs.value, 0xFC);
    m.d->cpu.busWrite8(0x8A0000 + 2 * 15, 0x03, 0); // reset both
    EXPECT_EQ(m.d->triac, 0xFF);
    // The input port reads switch byte 8; a change of a line ACR enables raises ISR bit 7.
    m.d->cpu.busWrite8(0x8A0000 + 2 * 4, 0x01, 0); // ACR: input 0's change
    m.matrix[8] = 0x02;
    m.d->cpu.busReadData8(0x8A0000 + 2 * 13, 0);
    EXPECT_EQ(m.d->duart.s.isr & 0x80, 0) << "line 1 is not enabled";
    m.matrix[8] = 0x03;
    EXPECT_EQ(m.d->cpu.busReadData8(0x8A0000 + 2 * 13, 0) & 0x3F, 0x03);
    EXPECT_EQ(m.d->duart.s.isr & 0x80, 0x80);
    EXPECT_EQ(m.d->cpu.busReadData8(0x8A0000 + 2 * 4, 0) & 0xF0, 0x30); // IPCR: both changes
}

TEST(M1VideoDevices, DatapakWiringByProtocol)
{
    for (const int protocol : {0, 1, 2}) {
        SCOPED_TRACE(protocol);
        Machine m;
        m.d->protocol = protocol;
        const int32_t queued = m.d->duart.s.queueWr[1];
        // A short message: header 0x10 then its checksum byte.
        m.d->datapakReceive(0x10);
        m.d->datapakReceive(0x10);
        EXPECT_EQ(m.d->duart.s.queueWr[1] - queued, protocol == 2 ? 2 : 0) << "looped back";
        EXPECT_EQ(m.d->datapak.replyLeft, 1) << "acknowledged";
        m.d->datapak.tick(Z20Datapak::kReplyDelay + 1);
        EXPECT_EQ(m.d->duart.s.queueWr[1] - queued, protocol == 2 ? 2 : protocol == 1 ? 1 : 0) << "the reply";
    }
}

TEST(M1VideoDevices, OlderTimingRaisesLevel3AtEveryFrameEnd)
{
    testsupport::ScopedEnv env("TAMB_M1V_ZOR_TIMING", "1");
    Machine m;
    EXPECT_EQ(m.d->clk51, TM1VIDEO::kClk51Zor);
    while (m.d->frames == 0)
        m.d->step68();
    EXPECT_EQ(m.d->level3, 1u); // at once, latch 7 or not
    EXPECT_FALSE(m.d->vblankPending);
    m.run68(1000);
    EXPECT_EQ(m.d->level3, 1u);
}

TEST(M1VideoRoms, ProgramAndSlaveRomPlacement)
{
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
        bool slave;
        uint32_t probe;
        int expected; // file number + 1, 0 for empty
    };
    const Case cases[] = {
        {"one program file whole", {0x100}, false, 0x0FF, 1},
        {"pair: even bytes from file 1", {0x100, 0x100}, false, 0x0, 1},
        {"pair: odd bytes from file 2", {0x100, 0x100}, false, 0x1, 2},
        {"second pair after twice the first", {0x100, 0x100, 0x100, 0x100}, false, 0x201, 4},
        {"two 32 KiB slaves: second at 0", {0x8000, 0x8000}, true, 0x0000, 2},
        {"two 32 KiB slaves: first at 0x8000", {0x8000, 0x8000}, true, 0x8000, 1},
        {"a small slave sits at the top", {0x1000}, true, 0xF000, 1},
        {"below a small slave nothing", {0x1000}, true, 0xEFFF, 0},
        {"an oversized slave is cut", {0x18000}, true, 0xFFFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TM1VIDEO d("", "", nullptr, {});
        std::vector<Bytes> images;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            images.emplace_back(c.sizes[i], static_cast<uint8_t>(i + 1));
        if (c.slave) {
            d.loadReelRomImages(images);
            EXPECT_EQ(d.reelRom[c.probe], c.expected);
        } else {
            d.loadRomImages(images);
            EXPECT_EQ(d.peek(c.probe), c.expected);
        }
    }
    TM1VIDEO d("", "", nullptr, {});
    d.loadReelRomImages({Bytes(0x18000, 1)});
    EXPECT_EQ(d.reelRomDropped, 0x8000u);
    d.loadRomImages({Bytes(0x200000, 1)});
    EXPECT_EQ(d.romDropped, 0x200000u - TM1VIDEO::kRomSize);
    EXPECT_EQ(d.peek(0x0FFFFF), -1); // the hole between the ROM halves
}

// ---- the object chip

// A machine whose object chip shows a scene set straight into its registers and DRAM: the
// palette at 0x40 (slot k: red k x 16), objects at 0x100, attributes at 0x1000 (all 0xFFFF but
// line 0, which shows the given objects).
struct Scene {
    Machine m;
    TM1VIDEO& d = *m.d;

    explicit Scene(uint16_t shown = 0xFFFE, uint16_t l = 0x3F8)
    {
        d.objRegs[0] = 0xE008;
        d.objRegs[3] = static_cast<uint16_t>(0x8000 | l);
        d.objRegs[7] = 0x100;
        d.objRegs[8] = 0x1000;
        d.objRegs[9] = 0x40;
        for (uint16_t k = 0; k < 16; ++k)
            d.dram[0x40 + k] = static_cast<uint16_t>(k << 12 | k);
        for (uint32_t y = 0; y < 300; ++y)
            d.dram[0x1000 + y] = 0xFFFF;
        d.dram[0x1000] = shown;
    }
    void object(int j, uint16_t w0, int x, int n, uint16_t data)
    {
        const uint32_t at = 0x100 + 4 * static_cast<uint32_t>(j);
        d.dram[at] = w0;
        d.dram[at + 1] = static_cast<uint16_t>((x & 0x3FF) | n << 10);
        d.dram[at + 2] = data;
    }
    uint32_t colour(int k) const { return 0xFF000000u | static_cast<uint32_t>(k) << 20; }
    uint32_t pixel(int x, int y) const { return d.frame[static_cast<size_t>(y) * TM1VIDEO::kWidth + x]; }
};

TEST(M1VideoObjects, AttributeMasksShowAndHideFromTheirLine)
{
    Scene s(0xFFFF); // line 0 hides everything
    s.object(0, 0x0600, 0, 1, 0x2000);
    for (uint32_t i = 0; i < 0x2000; ++i)
        s.d.dram[0x2000 + i] = 0x5555;
    s.d.dram[0x1000 + 10] = 0xFFFE; // shown from line 10
    s.d.dram[0x1000 + 20] = 0xFFFE; // hidden again from line 20
    s.d.renderFrame();
    struct Case {
        int y;
        int colour;
    };
    for (const Case c : {Case{0, 2}, Case{9, 2}, Case{10, 5}, Case{19, 5}, Case{20, 2}, Case{299, 2}}) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(s.pixel(0, c.y), s.colour(c.colour));
    }
}

TEST(M1VideoObjects, LineLimitAndTheBufferEdge)
{
    struct Case {
        const char* name;
        uint16_t l;
        int x;
        std::vector<int> drawn, background; // screen pixels
    };
    const Case cases[] = {
        {"L = 7 after reset: positions 0-6", 0, 0, {0, 13}, {14, 15}},
        {"L = 1023 at x = 316: 316-319 on screen", 0x3F8, 316, {632, 639}, {631}},
        {"x = 508 draws nothing on screen", 0x3F8, 508, {}, {639, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(0xFFFE, c.l);
        s.object(0, 0x0600, c.x, 1, 0x2000);
        for (uint32_t i = 0; i < 0x400; ++i)
            s.d.dram[0x2000 + i] = 0x7777;
        s.d.renderFrame();
        for (int x : c.drawn)
            EXPECT_EQ(s.pixel(x, 0), s.colour(7)) << x;
        for (int x : c.background)
            EXPECT_EQ(s.pixel(x, 0), s.colour(2)) << x;
    }
}

TEST(M1VideoObjects, TwoBitsPerPixelWidthAndBank)
{
    Scene s;
    s.object(0, 0x0400 | 0x0001 | 0x0004, 4, 1, 0x2000); // mode 2, bank 1, transparent
    for (uint32_t i = 0; i < 4; ++i)
        s.d.dram[0x2000 + i] = 0x1B1B; // q = 3, 2, 1, 0 from bit 0
    s.d.renderFrame();
    // Source byte 0 (0x1B): position 4 takes colours 4+3, 4+2; position 5 takes 4+1 and keeps 2.
    EXPECT_EQ(s.pixel(8, 0), s.colour(7));
    EXPECT_EQ(s.pixel(9, 0), s.colour(6));
    EXPECT_EQ(s.pixel(10, 0), s.colour(5));
    EXPECT_EQ(s.pixel(11, 0), s.colour(2));       // q = 0 on a transparent object
    EXPECT_EQ(s.pixel(36, 0), s.colour(7));       // byte 7 at position 18
    EXPECT_EQ(s.pixel(40, 0), s.colour(2));       // 16 positions, no more
    EXPECT_EQ(s.d.dram[0x103], 0x2000 + 4 * 300); // 4 words a line, 300 lines
}

TEST(M1VideoObjects, RegistersLatchAtFrameEnd)
{
    Machine m;
    // Through the register window (word 0x200 at 0x880400): only DRAM changes now.
    m.d->cpu.busWrite16(0x880400, 0x0008, 0);
    m.d->cpu.busWrite16(0x880400 + 2 * 8, 0x1234, 0);
    m.d->cpu.busWrite16(0x880400 + 2 * 9, 0x5678, 0);
    m.d->cpu.busWrite16(0x880400 + 2 * 2, 0x0200, 0); // kept when all registers latch
    m.d->cpu.busWrite16(0x880400 + 2 * 3, 0x8000, 0);
    EXPECT_EQ(m.d->objRegs[0], 0);
    EXPECT_EQ(m.d->cpu.busReadData16(0x880400 + 2 * 9, 0), 0); // reads show the live register
    while (m.d->frames == 0)
        m.d->step68();
    EXPECT_EQ(m.d->objRegs[0], 0x0008);
    EXPECT_EQ(m.d->objRegs[8], 0x1234);
    EXPECT_EQ(m.d->objRegs[9], 0);       // only 0 and 8 without DRAM word 0 bit 0
    EXPECT_EQ(m.d->objRegs[11], 0x1234); // the line counter restarts from register 8
    m.d->cpu.busWrite16(0x880400, 0x0009, 0);
    while (m.d->frames == 1)
        m.d->step68();
    EXPECT_EQ(m.d->objRegs[9], 0x5678);
    EXPECT_EQ(m.d->cpu.busReadData16(0x880400 + 2 * 9, 0), 0x5678);
    // The DRAM window reads and writes DRAM; the debugger sees it, and nothing below it.
    m.d->cpu.busWrite16(0x890000 + 2 * 0x300, 0xBEEF, 0);
    EXPECT_EQ(m.d->dram[0x300], 0xBEEF);
    EXPECT_EQ(m.d->peek(0x890000 + 2 * 0x300), 0xBE);
    EXPECT_EQ(m.d->peek(0x890000 + 2 * 0x300 + 1), 0xEF);
    EXPECT_EQ(m.d->peek(0x880000), -1);
}

TEST(M1VideoObjects, BlinkAndDisplayOff)
{
    Scene s;
    s.d.objRegs[0] = 0x6008;           // duty 3, period bits 0: 8 frames
    s.object(0, 0x0620, 0, 1, 0x2000); // blinking
    for (uint32_t i = 0; i < 0x1000; ++i)
        s.d.dram[0x2000 + i] = 0x5555;
    std::string seen;
    for (int f = 0; f < 16; ++f) {
        s.d.renderFrame();
        s.d.advanceBlink();
        seen += s.pixel(0, 0) == s.colour(5) ? '1' : '0';
    }
    EXPECT_EQ(seen, "1000011110000111");
    s.d.objRegs[0] = 0; // display off: black, and the render still counts
    const uint32_t before = s.d.renders;
    s.d.renderFrame();
    EXPECT_EQ(s.d.renders, before + 1);
    EXPECT_EQ(s.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(s.pixel(639, 299), 0xFF000000u);
}

TEST(M1VideoObjects, BadObjectData)
{
    {
        SCOPED_TRACE("data at the top of DRAM wraps to its bottom");
        Scene s;
        s.object(0, 0x06C0, 0, 1, 0xFFFE); // data 0x3FFFE: its third word is DRAM word 0
        s.d.dram[0x3FFFE] = 0x3333;
        s.d.dram[0x3FFFF] = 0x3333;
        s.d.dram[0] = 0x4444;
        s.d.renderFrame();
        EXPECT_EQ(s.pixel(0, 0), s.colour(3));
        EXPECT_EQ(s.pixel(8, 0), s.colour(4));
    }
    {
        SCOPED_TRACE("x below 0 draws only what reaches position 0");
        Scene s;
        s.object(0, 0x0600, -4, 1, 0x2000);
        s.object(1, 0x0400, -4, 1, 0x2100);
        s.d.dram[0x1000] = 0xFFFE; // object 0 alone first
        s.d.dram[0x1001] = 0xFFFD; // line 1: object 1 too (toggle bit 1)
        for (uint32_t i = 0; i < 4; ++i) {
            s.d.dram[0x2000 + i] = static_cast<uint16_t>(0x1111 * (i + 1)); // bytes 11 11 22 22 ...
            s.d.dram[0x2100 + i] = 0xFFFF;
        }
        s.d.renderFrame();
        EXPECT_EQ(s.pixel(0, 0), s.colour(3)); // U = 4: word 2
        EXPECT_EQ(s.pixel(8, 0), s.colour(2));
        EXPECT_EQ(s.pixel(0, 1), s.colour(0)); // object 0's next line of data: zeros
        EXPECT_EQ(s.pixel(8, 1), s.colour(3)); // source byte 4 of the 2 bpp object at position 4
        EXPECT_EQ(s.pixel(24, 1), s.colour(2));
    }
}

// ---- the reel board

// A machine with four fitted reels of 96 steps, opto type 1 (window 4..6).
struct ReelRig {
    Machine m;
    TM1VIDEO& d = *m.d;
    ReelRig()
    {
        Z20LayoutReel r;
        r.present = true;
        r.type = 1;
        r.steps = 96;
        r.stops = 16;
        d.configureReels({r, r, r, r}, {});
        d.setupSound();
    }
};

TEST(M1VideoReelBoard, Port3Strobes)
{
    ReelRig r;
    TM1VIDEO& d = r.d;
    d.reelPortWrite(1, 0x55); // both reels' first half step
    d.reelPortWrite(3, 0x80);
    EXPECT_EQ(d.reels.r[0].pos, 1);
    EXPECT_EQ(d.reels.r[1].pos, 1);
    d.reelPortWrite(3, 0x00);
    d.reelPortWrite(3, 0x80); // the same P1 again: no second step
    EXPECT_EQ(d.reels.r[0].pos, 1);
    EXPECT_EQ(d.reels.r[2].pos, 0);
    d.reelPortWrite(3, 0xA0); // pair 2
    EXPECT_EQ(d.reels.r[2].pos, 1);
    EXPECT_EQ(d.reels.r[3].pos, 1);
    const uint32_t starts = d.speechStarts;
    d.reelPortWrite(3, 0xA0); // unchanged: nothing at all
    EXPECT_EQ(d.p3Latch, 0xA0);
    EXPECT_EQ(d.speechStarts, starts);
    // Bit 4 hides the optos.
    d.reelPortWrite(3, 0x10);
    EXPECT_EQ(d.reelPortRead(1), 0xFF);
    d.reelPortWrite(3, 0x00);
    d.ownDips[1] = 0x03;
    EXPECT_EQ(d.reelPortRead(1) & 0xF0, 0xC0);
    EXPECT_EQ(d.reelPortRead(2), 0xFF);
}

TEST(M1VideoReelBoard, StopDetectionAfterFiftyThousandCycles)
{
    ReelRig r;
    TM1VIDEO& d = r.d;
    d.reelRom.assign(TM1VIDEO::kReelRomSize, 0); // NOPs
    d.resetReel();
    d.reelPortWrite(1, 0x55);
    d.reelPortWrite(3, 0x80);
    ASSERT_TRUE(d.reels.r[0].moving);
    const uint64_t stepped = d.clock51;
    while (d.clock51 - stepped <= 50000)
        d.stepReel();
    EXPECT_TRUE(d.reels.r[0].moving); // not checked yet, or just at 50,000
    while (d.clock51 - stepped <= 55001)
        d.stepReel();
    EXPECT_FALSE(d.reels.r[0].moving);
    EXPECT_EQ(d.reels.active & 1u, 0u);
}

TEST(M1VideoReelBoard, PhraseEndIsOneInt1Pulse)
{
    ReelRig r;
    TM1VIDEO& d = r.d;
    d.buildSpeechRom({speechPage()});
    d.setupSound();
    d.reelRom.assign(TM1VIDEO::kReelRomSize, 0);
    d.resetReel();
    d.reel.sfr[0x88] |= 0x04; // INT1 on its edge
    d.reelPortWrite(3, 0x44);
    d.reelPortWrite(1, 0x00);
    d.reelPortWrite(3, 0x04); // start falls
    EXPECT_EQ(d.speechStarts, 1u);
    EXPECT_TRUE(d.upd.busy());
    d.reelPortWrite(3, 0x44);
    int pulses = 0;
    for (int i = 0; i < 200000 && d.speechEnds == 0; ++i) {
        d.clock68 += 8;
        d.reel.sfr[0x88] &= static_cast<uint8_t>(~0x08); // TCON: take IE1 away as the core would
        d.stepReel();
        pulses += (d.reel.sfr[0x88] & 0x08) ? 1 : 0;
    }
    EXPECT_EQ(d.speechEnds, 1u);
    EXPECT_EQ(pulses, 1);
    EXPECT_FALSE(d.speechStarted);
    for (int i = 0; i < 1000; ++i) {
        d.clock68 += 8;
        d.stepReel();
    }
    EXPECT_EQ(d.speechEnds, 1u);
}

TEST(M1VideoReelBoard, LinkBytesEachWay)
{
    ReelRig r;
    TM1VIDEO& d = r.d;
    d.videoToReel(0x11);
    d.videoToReel(0x22); // the first was not taken: it is lost
    EXPECT_EQ(d.reel.rxByte, 0x22);
    EXPECT_EQ(d.reel.rxPending, 1);
    EXPECT_EQ(d.videoToReelBytes, 2u);
    d.reelRom.assign(TM1VIDEO::kReelRomSize, 0);
    d.reel.uartOut = 0x5A;
    d.reel.txDone = 1;
    d.stepReel();
    EXPECT_EQ(d.reelToVideoBytes, 1u);
    EXPECT_EQ(d.reel.txDone, 0);
}

// ---- sound, interleave

TEST(M1VideoSound, SpeechPagesByHeader)
{
    struct Case {
        const char* name;
        std::vector<Bytes> files;
        int pages;
        size_t size;
    };
    Bytes threePages;
    for (int k = 0; k < 3; ++k) {
        Bytes p = speechPage(0x20000);
        threePages.insert(threePages.end(), p.begin(), p.end());
    }
    Bytes shortLast = threePages;
    shortLast.resize(0x40000 + 0x100);
    const Case cases[] = {
        {"three headed pages", {threePages}, 3, 0x60000},
        {"a short last page is filled with 0xFF", {shortLast}, 3, 0x60000},
        {"pages across files", {speechPage(0x20000), speechPage(0x300)}, 2, 0x40000},
        {"an unheaded file gives none", {Bytes(0x20000, 0x11)}, 0, 0},
        {"a header cut short gives none", {Bytes{0, 0x5A, 0xA5, 0x69}}, 0, 0},
        {"no files", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TM1VIDEO d("", "", nullptr, {});
        EXPECT_EQ(d.buildSpeechRom(c.files), c.pages);
        EXPECT_EQ(d.speechRom.size(), c.size);
    }
    TM1VIDEO d("", "", nullptr, {});
    d.buildSpeechRom({shortLast});
    EXPECT_EQ(d.speechRom[0x40000 + 0xFF], 0);
    EXPECT_EQ(d.speechRom[0x40000 + 0x100], 0xFF);
}

TEST(M1VideoSound, MixFillsEverySampleAskedFor)
{
    Machine m;
    m.d->ymStream.core.init(48000, TM1VIDEO::kClock);
    m.d->setupSound();
    std::vector<int16_t> out(5000, 0x7B7B);
    EXPECT_EQ(m.d->mixSound(out.data(), static_cast<int>(out.size())), 5000);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NE(out[i], 0x7B7B) << i;
}

TEST(M1VideoInterleave, UnitsAndShares)
{
    struct Case {
        const char* zor;
        int64_t unit68, unit51;
        int32_t budget51;
    };
    for (const Case c : {Case{nullptr, 72, 625, 9216}, Case{"1", 1, 8, 10000}, Case{"0", 72, 625, 9216}}) {
        SCOPED_TRACE(c.zor ? c.zor : "unset");
        testsupport::ScopedEnv env("TAMB_M1V_ZOR_TIMING", c.zor);
        Machine m;
        m.d->reelRom.assign(TM1VIDEO::kReelRomSize, 0);
        EXPECT_EQ(m.d->unit68(), c.unit68);
        EXPECT_EQ(m.d->unit51(), c.unit51);
        // One 10 ms period: each processor gets its budget, and neither runs ahead by more than
        // one instruction.
        int64_t c68 = 0;
        const uint64_t r0 = m.d->clock51;
        m.d->step();
        while (m.d->budget68 > 0 || m.d->budget51 > 0) {
            c68 += m.d->step();
            EXPECT_LE(m.d->time68 - m.d->time51, 80 * c.unit68);
            EXPECT_LE(m.d->time51 - m.d->time68, 4 * c.unit51);
        }
        EXPECT_GE(c68, TM1VIDEO::kMeterPeriod - 80);
        EXPECT_GE(static_cast<int64_t>(m.d->clock51 - r0), c.budget51 - 4);
        EXPECT_LE(static_cast<int64_t>(m.d->clock51 - r0), c.budget51 + 4);
    }
}

} // namespace m1vtest

// ---- both boards running their own programs

namespace m1vtest {

TEST(M1VideoProgram, BothBoardsTogether)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as", "as31");
    m1vrig::Rig rig(assembledTestProgram("m1vprog.bin"), assembledTestProgram("m1vreelprog.bin"));
    ASSERT_TRUE(rig.ready) << "test programs missing";
    TM1VIDEO& d = *rig.d;
    BoardWiring& w = rig.w;
    std::array<uint8_t, 32>& matrix = rig.matrix;
    auto runMs = [&](int ms) { rig.run(static_cast<uint64_t>(ms) * 8000); };
    runMs(120);
    EXPECT_EQ(d.ram[0x100], 0xA1); // the reels found their optos
    EXPECT_EQ(d.ram[0x101], 0xE1); // the phrase ended
    EXPECT_EQ(d.ram[0x10B], 1);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.reels.r[static_cast<size_t>(i)].pos, 5);
        EXPECT_FALSE(d.reels.r[static_cast<size_t>(i)].moving); // stopped a while ago
    }
    EXPECT_EQ(d.reels.optos & 0x0F, 0x0Fu);
    EXPECT_EQ(d.speechStarts, 1u);
    EXPECT_EQ(d.speechEnds, 1u);
    EXPECT_EQ(d.videoToReelBytes, 2u);
    EXPECT_EQ(d.reelToVideoBytes, 2u);
    EXPECT_EQ(d.lockout, 0x05);
    EXPECT_EQ(d.lamps.lamp[256].level, 255);
    EXPECT_EQ(d.lamps.lamp[0].state, 1); // 8279 row 0 shows 0x21
    EXPECT_EQ(d.lamps.lamp[1].state, 0);
    EXPECT_EQ(d.lamps.lamp[8 + 6].state, 1);
    EXPECT_GE(d.renders, 6u);
    // The scene: object 0 at positions 10-25 on lines 0-99, red and green pairs on blue.
    int32_t renders = 0;
    const uint32_t* f = w.displays.m1VideoFrame(renders);
    EXPECT_EQ(renders, static_cast<int32_t>(d.renders));
    auto px = [&](int x, int y) { return f[static_cast<size_t>(y) * TM1VIDEO::kWidth + x]; };
    const uint32_t blue = 0xFF0000F0u, red = 0xFFF00000u, green = 0xFF00F000u;
    struct Case {
        int x, y;
        uint32_t colour;
    };
    for (const Case c :
         {Case{19, 0, blue}, Case{20, 0, red}, Case{21, 0, red}, Case{22, 0, green}, Case{51, 0, green},
          Case{52, 0, blue}, Case{20, 99, red}, Case{20, 100, blue}, Case{639, 299, blue}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(px(c.x, c.y), c.colour);
    }
    // The watchdog is fed while switch 8 is open; closing it starves it into a reset.
    EXPECT_EQ(d.watchdogResets, 0u);
    matrix[1] = 0x01;
    runMs(30);
    EXPECT_EQ(d.watchdogResets, 1u);
}

} // namespace m1vtest
