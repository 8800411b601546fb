/*
 * Runs memory-operand instructions of the TMS34010 on a small board and compares memory,
 * registers, flags and cycle costs with worked values. A table pairs code words with a setup and a
 * check function, and one loop gives each row a fresh rig, so rows share no state. The later tests
 * draw a line with an instruction that handles one pixel per execution: they follow it pass by
 * pass, clip it to a window, and interrupt it partway to compare it with an undisturbed run.
 */
#include "video/tests/tms34010_rig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tms34010test;
using Dev = tms340x0_device;

namespace {

constexpr uint32_t memN = 0x80000000u;
constexpr uint32_t memZ = 0x20000000u;
constexpr uint32_t memV = 0x10000000u;
// A bit address and a multiple of 16, so a number added to it is directly a bit offset. The table
// loop drops logged accesses below it, so code must stay under it and checked data at or above it.
constexpr uint32_t memData = 0x00100000u;

constexpr uint16_t rsRd(uint16_t base, int s, int d)
{
    // Rs loses its file bit, because bit 4 of Rd picks the register file for both. Base 0x9400
    // with A1 and A2 gives 0x9422.
    return uint16_t(base | ((s & 0xF) << 5) | (d & 0x1F));
}
constexpr uint32_t memXy(int x, int y)
{
    // Without the mask a negative X would spill its sign bits into Y; memXy(-1, 2) must be
    // 0x0002FFFF.
    return (uint32_t(y) << 16) | (uint32_t(x) & 0xFFFF);
}

// One row: the loop boots the code, calls setup, runs until the PC passes the last word, then
// calls check. The code therefore has to fall through to its end, and cycles is the sum over all
// its instructions.
struct MemCase {
    const char* name;
    std::vector<uint16_t> code;
    std::function<void(Rig&)> setup;
    int cycles;
    std::function<void(Rig&)> check;
};

// 8-bit pixels, a 1024-pixel pitch, the window 10..20 in X and Y.
void memopsPixelSetup(Rig& rig, uint16_t control)
{
    rig.cpu.writeIoRegister(Dev::REG_PSIZE, 8, 0xFFFF);
    // The register holds the complement of the pitch's power of two in its low five bits: 31 -
    // 0x12 = 13, and 2^13 = 8192 bits, or 1024 pixels of 8 bits.
    rig.cpu.writeIoRegister(Dev::REG_CONVDP, 0x0012, 0xFFFF); // 8192 bits a row
    rig.cpu.writeIoRegister(Dev::REG_CONVSP, 0x0012, 0xFFFF);
    rig.cpu.writeIoRegister(Dev::REG_CONTROL, control, 0xFFFF);
    rig.r(B4) = memData;
    // B5 and B6 are the window's corners, both inclusive, while B4 is the address of pixel (0,0).
    rig.r(B5) = memXy(10, 10);
    rig.r(B6) = memXy(20, 20);
}
uint32_t memopsPixel(Rig& rig, int x, int y)
{
    const uint32_t a = memData + uint32_t(y) * 8192 + uint32_t(x) * 8;
    // Two pixels share a word and the odd X is the upper byte. Pixel (3,4) is at offset 0x8018,
    // where bit 3 is set, so the word is shifted down by 8.
    return (rig.word(a) >> (a & 8)) & 0xFF;
}

} // namespace

TEST(Tms34010MemOps, MovesBytesRegisterListsAndPixels)
{
    const MemCase cases[] = {
        {"MOVE *Rs+,Rd,0 sign-extends a byte field",
         {rsRd(0x9400, A1, A2)},
         [](Rig& r) {
             // Field size 8 with the extend bit 0x20. The field starts at bit 8 of 0x8000, so it
             // reads 0x80 and extends to 0xFFFFFF80.
             r.cpu.m_st = 8 | 0x20;
             r.r(A1) = memData + 8;
             r.setWord(memData, 0x8000);
         },
         3,
         [](Rig& r) {
             EXPECT_EQ(r.r(A2), 0xFFFFFF80u);
             EXPECT_EQ(r.cpu.m_st & (memN | memZ | memV), memN);
             EXPECT_EQ(r.r(A1), memData + 16);
         }},
        {"MOVE Rs,*Rd+,1 with FS1 0 writes 32 bits",
         {uint16_t(rsRd(0x9000, A1, A2) | 0x0200)},
         [](Rig& r) {
             r.cpu.m_st = 16; // FS0 16, FS1 0
             // A size of 0 stands for 32 bits. Using field 0 by mistake would store one word and
             // advance A2 by only 16.
             r.r(A1) = 0x12345678;
             r.r(A2) = memData;
         },
         1,
         [](Rig& r) {
             EXPECT_EQ(r.longAt(memData), 0x12345678u);
             EXPECT_EQ(r.r(A2), memData + 32);
         }},
        {"MOVE *Rs+,*Rd+ through one register",
         {rsRd(0x9800, A3, A3)},
         [](Rig& r) {
             r.cpu.m_st = 16;
             // The read uses memData and steps A3 by 16 before the write uses it, so the copy
             // lands at +16 and the second step leaves +32.
             r.r(A3) = memData;
             r.setWord(memData, 0xAAAA);
         },
         4,
         [](Rig& r) {
             EXPECT_EQ(r.word(memData + 16), 0xAAAA);
             EXPECT_EQ(r.r(A3), memData + 32);
         }},
        {"MOVE -*Rs,-*Rd through one register",
         {rsRd(0xA800, A3, A3)},
         [](Rig& r) {
             r.cpu.m_st = 16;
             // Each operand decrements first: 64 - 16 = 48 is read, then 48 - 16 = 32 is written.
             r.r(A3) = memData + 64;
             r.setWord(memData + 48, 0x5555);
         },
         4,
         [](Rig& r) {
             EXPECT_EQ(r.word(memData + 32), 0x5555);
             EXPECT_EQ(r.r(A3), memData + 32);
         }},
        {"MOVE Rs,-*Rd stores the decremented address",
         {rsRd(0xA000, A4, A4)},
         [](Rig& r) {
             r.cpu.m_st = 0; // 32-bit field
             // Address and data are the same register, and the decrement comes first, so the
             // stored value is memData + 32 and not memData + 64.
             r.r(A4) = memData + 64;
         },
         2,
         [](Rig& r) {
             EXPECT_EQ(r.longAt(memData + 32), memData + 32);
             EXPECT_EQ(r.r(A4), memData + 32);
         }},
        {"MOVE *Rs(Disp),*Rd(Disp): source displacement first",
         {rsRd(0xB800, A1, A2), 0x0010, 0xFFF0},
         [](Rig& r) {
             r.cpu.m_st = 16;
             r.r(A1) = memData;
             r.r(A2) = memData + 0x100;
             // The second displacement word, 0xFFF0, is -16, so the target is 0x100 - 16 = 0xF0.
             // Swapped displacements would read and write elsewhere.
             r.setWord(memData + 16, 0x1111);
         },
         5,
         [](Rig& r) {
             EXPECT_EQ(r.word(memData + 0xF0), 0x1111);
             EXPECT_EQ(r.cpu.m_pc, kOrigin + 48);
         }},
        {"MOVE @SAddr,@DAddr",
         {0x05C0, uint16_t(memData + 16), uint16_t((memData + 16) >> 16), uint16_t(memData + 64),
          uint16_t((memData + 64) >> 16)},
         [](Rig& r) {
             r.cpu.m_st = 16;
             r.setWord(memData + 16, 0x2222);
         },
         7,
         [](Rig& r) {
             EXPECT_EQ(r.word(memData + 64), 0x2222);
             EXPECT_EQ(r.cpu.m_pc, kOrigin + 80);
         }},
        {"MOVE @SAddr,Rd,1 zero-extends with FE1 clear",
         {0x07A5, uint16_t(memData), uint16_t(memData >> 16)},
         [](Rig& r) {
             // Field 1 has its size in bits 6 to 10 and its extend bit at 11. A 4-bit 0xF would
             // become -1 if it were sign-extended.
             r.cpu.m_st = 4 << 6;
             r.setWord(memData, 0x000F);
         },
         5,
         [](Rig& r) {
             EXPECT_EQ(r.r(A5), 0xFu);
             EXPECT_EQ(r.cpu.m_st & (memN | memZ | memV), 0u);
         }},
        {"MOVB *Rs,Rd inside one word",
         {rsRd(0x8E00, A1, A2)},
         [](Rig& r) {
             r.r(A1) = memData + 8;
             r.setWord(memData, 0x7F00);
         },
         3,
         [](Rig& r) {
             EXPECT_EQ(r.r(A2), 0x7Fu);
             // The whole log is compared, so a needless second read of the next word fails the
             // row.
             EXPECT_EQ(r.log, (std::vector<Access>{{'r', memData, 0x7F00}}));
         }},
        {"MOVB *Rs,Rd across two words",
         {rsRd(0x8E00, A1, A2)},
         [](Rig& r) {
             r.r(A1) = memData + 9;
             r.setWord(memData, 0x0000);
             // Seven bits come from the first word, starting at bit 9, and the eighth from bit 0
             // of this one. It becomes bit 7 of the byte, hence 0x80 and the negative result.
             r.setWord(memData + 16, 0x0001);
         },
         3,
         [](Rig& r) {
             EXPECT_EQ(r.r(A2), 0xFFFFFF80u);
             EXPECT_EQ(r.cpu.m_st & (memN | memZ | memV), memN);
             ASSERT_EQ(r.log.size(), 2u);
             EXPECT_EQ(r.log[0].address, memData);
             EXPECT_EQ(r.log[1].address, memData + 16);
         }},
        {"MOVB Rs,*Rd(Disp) writes the low byte only",
         {rsRd(0xAC00, A1, A2), 0x0008},
         [](Rig& r) {
             r.r(A1) = 0x123456AB;
             r.r(A2) = memData;
             r.setWord(memData, 0x1111);
         },
         3,
         [](Rig& r) { EXPECT_EQ(r.word(memData), 0xAB11); }},
        {"MOVB @SAddr,@DAddr",
         {0x0340, uint16_t(memData), uint16_t(memData >> 16), uint16_t(memData + 40),
          uint16_t((memData + 40) >> 16)},
         [](Rig& r) { r.setWord(memData, 0x00C3); },
         6,
         [](Rig& r) {
             // Offset 40 is bit 8 of the word at 32, so the byte goes to the upper half and the
             // next word stays clear.
             EXPECT_EQ(r.word(memData + 32), 0xC300);
             EXPECT_EQ(r.word(memData + 48), 0x0000);
         }},
        {"MMTM SP stores A0 first and the decremented SP",
         {0x098F, 0x8001},
         [](Rig& r) { r.r(A0) = 0xA0A0A0A0; },
         10,
         [](Rig& r) {
             // In the MMTM list bit 15 is register 0 and bit 0 is register 15, so 0x8001 names A0
             // and SP. MMFM reads its list the other way round.
             EXPECT_EQ(r.longAt(kStackTop - 32), 0xA0A0A0A0u);
             EXPECT_EQ(r.longAt(kStackTop - 64), kStackTop - 64);
             EXPECT_EQ(r.cpu.sp(), kStackTop - 64);
         }},
        {"MMFM SP loads SP first, then A0 from the new SP",
         {0x09AF, 0x8001},
         [](Rig& r) {
             // SP takes memData from the stack, and the step of 32 then applies to this new value:
             // A0 comes from memData + 32 and SP ends at memData + 64.
             r.setLong(kStackTop, memData);
             r.setLong(memData + 32, 0x0BADF00D);
         },
         11,
         [](Rig& r) {
             EXPECT_EQ(r.r(A0), 0x0BADF00Du);
             EXPECT_EQ(r.cpu.sp(), memData + 64);
         }},
        {"MMTM of B registers at an unaligned pointer, and back with MMFM",
         {0x0993, 0x6000, 0x09B3, 0x0006},
         [](Rig& r) {
             r.r(B1) = 0x11112222;
             r.r(B2) = 0x33334444;
             // Two pushes from 0x104 fill offsets 0xC4 to 0x103, so both end words are only partly
             // written.
             r.r(B3) = memData + 0x104;
             // The area is filled with ones so that a store touching neighbouring bits shows up in
             // the check.
             r.setLong(memData + 0xC0, 0xFFFFFFFF);
             r.setLong(memData + 0xE0, 0xFFFFFFFF);
             r.setLong(memData + 0x100, 0xFFFFFFFF);
         },
         2 + 8 + 3 + 8,
         [](Rig& r) {
             EXPECT_EQ(r.r(B3), memData + 0x104);
             EXPECT_EQ(r.r(B1), 0x11112222u);
             EXPECT_EQ(r.r(B2), 0x33334444u);
             EXPECT_EQ(r.word(memData + 0xC0) & 0xF, 0xF);        // the bits below the offset kept
             EXPECT_EQ(r.word(memData + 0x100) & 0xFFF0, 0xFFF0); // and those above the end
         }},
        {"PIXT *Rs,Rd of 0 clears V",
         {rsRd(0xFA00, A1, A2)},
         [](Rig& r) {
             memopsPixelSetup(r, 0);
             r.cpu.m_st = memV;
             r.r(A1) = memData;
         },
         4,
         [](Rig& r) { EXPECT_EQ(r.cpu.m_st & memV, 0u); }},
        {"PIXT *Rs,Rd of 5 sets V",
         {rsRd(0xFA00, A1, A2)},
         [](Rig& r) {
             memopsPixelSetup(r, 0);
             r.r(A1) = memData + 8;
             r.setWord(memData, 0x0500);
         },
         4,
         [](Rig& r) {
             EXPECT_EQ(r.cpu.m_st & memV, memV);
             EXPECT_EQ(r.r(A2), 5u);
         }},
        {"PIXT Rs,*Rd.XY outside the window sets V and writes nothing",
         {rsRd(0xF000, A1, A2)},
         [](Rig& r) {
             memopsPixelSetup(r, 0x0080);
             r.r(A1) = 0x77;
             // Only X is outside, one past the inclusive edge 20, so the X comparison alone has to
             // reject the pixel.
             r.r(A2) = memXy(21, 15);
         },
         4,
         [](Rig& r) {
             EXPECT_EQ(r.cpu.m_st & memV, memV);
             EXPECT_EQ(memopsPixel(r, 21, 15), 0u);
         }},
        {"PIXT *Rs.XY,*Rd.XY inside the window",
         {rsRd(0xF400, A1, A2)},
         [](Rig& r) {
             memopsPixelSetup(r, 0x00C0);
             r.cpu.m_st = memV;
             // The source pixel (2,3) lies outside the window on purpose: only the destination is
             // tested against it.
             r.setWord(memData + 3 * 8192 + 2 * 8, 0x0042);
             r.r(A1) = memXy(2, 3);
             r.r(A2) = memXy(11, 12);
         },
         7,
         [](Rig& r) {
             EXPECT_EQ(r.cpu.m_st & memV, 0u);
             EXPECT_EQ(memopsPixel(r, 11, 12), 0x42u);
         }},
        {"DRAV with W 1 inside: no pixel, V clear, Rd advanced",
         {rsRd(0xF600, A1, A2)},
         [](Rig& r) {
             memopsPixelSetup(r, 0x0040);
             r.cpu.m_st = memV;
             r.r(B9) = 0x99;
             // X and Y are added separately: 15 - 1 = 14 and 15 + 2 = 17, with no carry from X
             // into Y.
             r.r(A1) = memXy(-1, 2);
             r.r(A2) = memXy(15, 15);
         },
         4,
         [](Rig& r) {
             EXPECT_EQ(r.cpu.m_st & memV, 0u);
             EXPECT_EQ(memopsPixel(r, 15, 15), 0u);
             EXPECT_EQ(r.r(A2), memXy(14, 17));
         }},
        {"DRAV with W 1 outside sets V",
         {rsRd(0xF600, A1, A2)},
         [](Rig& r) {
             memopsPixelSetup(r, 0x0040);
             r.r(A1) = memXy(1, 1);
             r.r(A2) = memXy(5, 15);
         },
         4,
         [](Rig& r) {
             EXPECT_EQ(r.cpu.m_st & memV, memV);
             EXPECT_EQ(r.r(A2), memXy(6, 16));
         }},
        {"DRAV with W 0 draws COLOR1",
         {rsRd(0xF600, A1, A2)},
         [](Rig& r) {
             memopsPixelSetup(r, 0);
             r.r(B9) = 0x99;
             // (3,4) is outside the window, which has no effect in mode 0.
             r.r(A2) = memXy(3, 4);
         },
         4,
         [](Rig& r) { EXPECT_EQ(memopsPixel(r, 3, 4), 0x99u); }},
    };
    for (const MemCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.boot(c.code);
        c.setup(rig);
        rig.logging = true;
        int used = 0;
        const uint32_t end = kOrigin + uint32_t(c.code.size()) * 16;
        // The limit ends the loop if the PC never reaches the end, and the cycle comparison then
        // fails.
        while (rig.cpu.m_pc != end && used < 200)
            used += rig.cpu.runCycles(1);
        rig.logging = false;
        // Only the data accesses: the fetches are below the data area.
        std::erase_if(rig.log, [](const Access& a) { return a.address < memData; });
        EXPECT_EQ(used, c.cycles);
        c.check(rig);
    }
}

namespace {

// A line from (2,3) with DX 3, DY 2 in the octant stepping X always: INC1 (1,1), INC2 (1,0).
void memopsLineSetup(Rig& rig, uint16_t control, int count)
{
    memopsPixelSetup(rig, control);
    rig.r(B2) = memXy(2, 3);
    rig.r(B7) = memXy(3, 2);
    // The starting decision value is 2 * DY - DX = 1; its sign selects the diagonal or the
    // straight step.
    rig.r(B0) = uint32_t(2 * 2 - 3);
    rig.r(B10) = uint32_t(count);
    rig.r(B11) = memXy(1, 1);
    rig.r(B12) = memXy(1, 0);
    rig.r(B9) = 0x3C;
    // A marker: the first pass has to replace it with the 0 or 1 that the opcode selects.
    rig.r(B14) = 77;
}

} // namespace

TEST(Tms34010MemOps, LineResumesOncePerPixel)
{
    Rig rig;
    rig.boot({0xDF10});
    memopsLineSetup(rig, 0, 3);
    std::vector<int> costs;
    for (int i = 0; i < 4; ++i) {
        costs.push_back(rig.cpu.runCycles(1));
        if (i < 3) {
            EXPECT_EQ(rig.cpu.m_pc, kOrigin);
            // The PC stays on the instruction, and the P bit tells the next execution to continue
            // instead of starting over.
            EXPECT_NE(rig.cpu.m_st & Dev::ST_P, 0u);
        }
    }
    // The fourth execution costs nothing; the NOP of empty memory after it takes the cycle.
    EXPECT_EQ(costs, (std::vector<int>{2, 2, 2, 1}));
    EXPECT_EQ(rig.cpu.m_pc, kOrigin + 32);
    EXPECT_EQ(rig.cpu.m_st & Dev::ST_P, 0u);
    EXPECT_EQ(rig.r(B14), 0u);
    EXPECT_EQ(rig.r(B10), 0u);
    EXPECT_EQ(memopsPixel(rig, 2, 3), 0x3Cu);
    EXPECT_EQ(memopsPixel(rig, 3, 4), 0x3Cu);
    EXPECT_EQ(memopsPixel(rig, 4, 4), 0x3Cu);
    // The decision value runs 1, -1, 3, so the steps are diagonal, straight, diagonal. B2 is
    // advanced after the last pixel too and ends one step beyond it.
    EXPECT_EQ(rig.r(B2), memXy(5, 5));
}

TEST(Tms34010MemOps, LineWindowModes)
{
    for (const uint16_t control : {uint16_t(0x0040), uint16_t(0x00C0)}) {
        SCOPED_TRACE(control);
        Rig rig;
        rig.boot({0xDF90});
        memopsLineSetup(rig, control, 3);
        // This replaces the setup's window, so the first pixel at X 2 is just outside and the
        // second at X 3 just inside.
        rig.r(B5) = memXy(3, 0);
        rig.r(B6) = memXy(100, 100);
        rig.cpu.runCycles(7);
        EXPECT_EQ(rig.r(B14), 1u);
        EXPECT_EQ(memopsPixel(rig, 2, 3), control == 0x0040 ? 0x3Cu : 0u); // W 1 plots all
        EXPECT_EQ(memopsPixel(rig, 3, 4), 0x3Cu);
    }
}

TEST(Tms34010MemOps, InterruptBetweenLinePassesResumes)
{
    Rig straight;
    straight.boot({0xDF10});
    memopsLineSetup(straight, 0, 6);
    straight.cpu.runCycles(13);

    Rig rig;
    rig.boot({0xDF10});
    // The vector of interrupt 1, 32 bits below the one at 0xFFFFFFE0, points to a handler that
    // only returns.
    rig.setLong(0xFFFFFFC0u, 0x00400000u);
    rig.setWord(0x00400000u, 0x0940); // RETI
    memopsLineSetup(rig, 0, 6);
    rig.cpu.m_IOregs[Dev::REG_INTENB] = 0x0002;
    rig.cpu.m_st |= Dev::ST_IE;
    // Two passes of 2 cycles each, so the interrupt arrives with four of the six pixels left.
    EXPECT_EQ(rig.cpu.runCycles(4), 4);
    rig.cpu.setInputLine(0, 1);
    rig.cpu.runCycles(1); // the entry
    EXPECT_EQ(rig.cpu.m_pc, 0x00400000u);
    EXPECT_EQ(rig.longAt(kStackTop - 32), kOrigin);
    // The saved status must carry P, and the saved PC the instruction itself, or RETI could not
    // resume the line.
    EXPECT_NE(rig.longAt(kStackTop - 64) & Dev::ST_P, 0u);
    // The line is lowered before RETI runs; otherwise the interrupt would be taken again on
    // return.
    rig.cpu.setInputLine(0, 0);
    rig.r(B14) = 0; // the threshold is not set again on resuming
    // RETI's 11 cycles and four passes of 2 make 19, so 30 finishes the line.
    rig.cpu.runCycles(30);
    EXPECT_EQ(rig.cpu.m_st & Dev::ST_P, 0u);
    EXPECT_EQ(rig.r(B2), straight.r(B2));
    EXPECT_EQ(rig.r(B0), straight.r(B0));
    // The six pixels run from (2,3) to (7,6), so this square holds the whole line and a border
    // where stray pixels would show.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            EXPECT_EQ(memopsPixel(rig, x, y), memopsPixel(straight, x, y)) << x << "," << y;
}
