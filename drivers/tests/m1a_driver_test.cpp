// The M1A driver: ROM placement and its mirror rule, the debugger's view, the lamp-to-reel
// table and the interleaved run of the two processors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/debuggate.h"
#include "drivers/tm1a.h"

namespace {

std::vector<uint8_t> filled(size_t size, uint8_t value)
{
    return std::vector<uint8_t>(size, value);
}

// A main program of LDS and a loop of NOPs; the 8051 loops on itself.
void tinyPrograms(TM1A& m, bool withDot)
{
    // A 64 KiB image loads from address 0, so the offsets in this buffer are also the addresses
    // the main processor sees: rom[0xE000] is its byte at $E000.
    std::vector<uint8_t> rom(0x10000, 0x12); // NOP
    rom[0xE000] = 0x10;
    rom[0xE001] = 0xCE;
    rom[0xE002] = 0x1F;
    rom[0xE003] = 0x00;
    rom[0xE004] = 0x7E; // JMP $E004
    rom[0xE005] = 0xE0;
    rom[0xE006] = 0x04;
    // The 6809 fetches its reset vector high byte first from $FFFE, so these two bytes start the
    // program at $E000.
    rom[0xFFFE] = 0xE0;
    rom[0xFFFF] = 0x00;
    m.loadRomImages({rom});
    if (withDot)
        m.loadDotImages({{0x00, 0x00, 0x80, 0xFC}}); // NOP, NOP, SJMP back to 0
    else
        m.loadDotImages({});
    // The reset has to follow the loading, because it takes the start address from the vector just
    // placed in the ROM.
    m.hard_reset();
}

// A debugger gate that, while hold is set, refuses the main processor (cpu 0) but lets the dot
// board's steps through. It also counts the main processor's completed steps.
class Gate final : public Z20DebugGate {
public:
    bool hold = false;
    int afterMain = 0;
    bool beforeStep(int cpu) override { return !(hold && cpu == 0); }
    void afterStep(int cpu, uint32_t) override { afterMain += cpu == 0; }
};

} // namespace

TEST(M1ARoms, PlacementAndMirror)
{
    struct Case {
        const char* name;
        std::vector<size_t> sizes; // in list order
        uint32_t probe;
        uint8_t expected;
    };
    // Files are laid out from the last in the list upwards. With sizes 0x8000 and 0x10000, the
    // second file fills 0x0000-0xFFFF and the first starts at 0x10000. A lone 32 KiB file sits at
    // 0x8000 and shows again at 0x10000, while a lone 64 KiB file gets no such copy.
    const Case cases[] = {
        {"32 KiB at the top", {0x8000}, 0x8000, 1},
        {"32 KiB mirrored above", {0x8000}, 0x10000, 1},
        {"32 KiB leaves the bottom", {0x8000}, 0x7FFF, 0},
        {"64 KiB from 0", {0x10000}, 0x0000, 1},
        {"64 KiB leaves page 1", {0x10000}, 0x10000, 0},
        {"0x18000 from 0", {0x8000, 0x10000}, 0x0000, 2},
        {"0x18000 first file after the last", {0x8000, 0x10000}, 0x10000, 1},
        {"two 64 KiB: last in page 0", {0x10000, 0x10000}, 0xFFFF, 2},
        {"two 64 KiB: first in page 1", {0x10000, 0x10000}, 0x1FFFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TM1A m("", "", nullptr);
        std::vector<std::vector<uint8_t>> images;
        // Each image is filled with its list position plus one, so the probed byte tells which
        // file landed there and 0 means that none did.
        for (size_t i = 0; i < c.sizes.size(); ++i)
            images.push_back(filled(c.sizes[i], static_cast<uint8_t>(i + 1)));
        m.loadRomImages(images);
        EXPECT_EQ(m.peek(c.probe), c.expected);
    }
}

TEST(M1ARoms, PeekPokeAndNvram)
{
    TM1A m("", "", nullptr);
    m.loadRomImages({filled(0x20000, 0x33)});
    EXPECT_EQ(m.peek(0x1FFFF), 0x33);
    // The block ends at 0x1FFFF, and a peek past it gives -1, which no stored byte can equal.
    EXPECT_EQ(m.peek(0x20000), -1);
    m.pokeByte(0x9000, 0x44); // ROM can be patched from the debugger
    EXPECT_EQ(m.peek(0x9000), 0x44);
    m.pokeByte(0x80000, 0x55); // beyond the block: ignored
    m.pokeByte(0x100, 0x66);
    // Clearing the NVRAM wipes the RAM byte at 0x100 but must leave the ROM, including the patch
    // at 0x9000, as it was.
    m.clearNvram();
    EXPECT_EQ(m.peek(0x100), 0);
    EXPECT_EQ(m.peek(0x9000), 0x44);
}

TEST(M1ARoms, DotRomSitsAtTheTopWithoutMirror)
{
    TM1A m("", "", nullptr);
    EXPECT_EQ(m.loadDotImages({filled(0x100, 0xAA), filled(0x100, 0xBB)}), 0x200u);
    EXPECT_EQ(m.dot.code[0xFE00], 0xBB); // the last file lowest, as on the main board
    EXPECT_EQ(m.dot.code[0xFF00], 0xAA);
    EXPECT_EQ(m.dot.code[0xFD00], 0x00);
    // The images loaded above are still in place here, so the zero read back at 0xFF00 shows that
    // a failed load also removes the old program.
    m.dotRoms = {"/nonexistent/dot.bin"};
    EXPECT_EQ(m.loadDotRom(), 0u); // a missing file leaves the board idle
    EXPECT_EQ(m.dot.code[0xFF00], 0x00);
}

TEST(M1ADriver, ReelLampCells)
{
    TM1A m("", "", nullptr);
    struct Case {
        int lamp;
        bool result;
        int reel, row;
    };
    // Lamps 10-21 run three to a reel: lamp 21 is 11 past the first, giving reel 11 / 3 = 3 and
    // row 11 % 3 = 2. Lamps 22 and 23 belong to no reel and come back false with row 4. The count
    // resumes at lamp 24 with reel 4.
    const Case cases[] = {{10, true, 0, 0},  {12, true, 0, 2},  {13, true, 1, 0}, {21, true, 3, 2},
                          {22, false, 0, 4}, {23, false, 0, 4}, {24, true, 4, 0}, {26, true, 4, 2},
                          {27, true, 5, 0},  {29, true, 5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lamp);
        int reel = -1, row = -1;
        EXPECT_EQ(m.reelLampCell(c.lamp, reel, row), c.result);
        EXPECT_EQ(reel, c.reel);
        EXPECT_EQ(row, c.row);
    }
    int reel = -1, row = -1;
    EXPECT_FALSE(m.reelLampCell(9, reel, row));
    EXPECT_FALSE(m.reelLampCell(30, reel, row));
}

TEST(M1AInterleave, SharesEachFrameAndNeverRunsAhead)
{
    TM1A m("", "", nullptr);
    tinyPrograms(m, true);
    int64_t mainCycles = 0, dotCycles = 0;
    // LDS immediate and JMP extended take 4 cycles each on the main board. The 8051's SJMP takes 2
    // machine cycles, each worth 2 time units.
    const int64_t maxMain = 4, maxDot = 2 * 2; // longest instruction of each program, in time units
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        mainCycles = 0;
        // Both budgets can be zero on entry, since a new frame is opened by the step itself, so
        // the loop must step once before testing them.
        do {
            mainCycles += m.stepMachine();
            EXPECT_LE(m.dsTimeM - m.dsTimeD, maxMain + maxDot);
            EXPECT_LE(m.dsTimeD - m.dsTimeM, maxMain + maxDot);
        } while (m.dsBudgetM > 0 || m.dsBudgetD > 0);
        // The dot board's time is kept in the shared unit, so dividing by its weight gives its own
        // cycles: 20000 units at weight 2 are 10000 cycles.
        dotCycles = m.dsTimeD / m.dsWD;
        EXPECT_EQ(m.dsTimeM, mainCycles);
        EXPECT_GE(mainCycles, 20000);
        EXPECT_GE(dotCycles, 10000);
        // A frame ends on an instruction boundary, so it may overrun its 20000 cycles, but by less
        // than one instruction.
        EXPECT_LT(mainCycles, 20000 + maxMain);
    }
}

TEST(M1AInterleave, RefusingGateCountsOneCycle)
{
    TM1A m("", "", nullptr);
    tinyPrograms(m, true);
    Gate gate;
    gate.hold = true;
    m.dbgGate = &gate;
    const uint32_t pc = m.getPC();
    const uint32_t before = m.Total_cycles;
    for (int i = 0; i < 10; ++i)
        m.stepInterleaved();
    EXPECT_EQ(m.getPC(), pc);
    // Some of the ten turns may go to the dot board, which the gate does not hold, so only a lower
    // bound is checked here.
    EXPECT_GE(m.Total_cycles - before, 5u);
    // A refused turn is charged to the frame's budget as well as to the total, so time moves on
    // and the dot board is not starved while the main processor is held.
    EXPECT_EQ(m.Total_cycles - before, static_cast<uint32_t>(20000 - m.dsBudgetM));
    EXPECT_EQ(gate.afterMain, 0);
}

TEST(M1AInterleave, WithoutDotRomTheMainBoardRunsAlone)
{
    TM1A m("", "", nullptr);
    tinyPrograms(m, false);
    const uint16_t dotPc = m.dot.pc;
    for (int i = 0; i < 100; ++i)
        EXPECT_GT(m.stepMachine(), 0);
    EXPECT_EQ(m.dot.pc, dotPc);
    // With the dot board idle there is nothing to share, so no frame budget is opened.
    EXPECT_EQ(m.dsBudgetM, 0);
}

TEST(M1ADriver, DatapakRepliesReachChannelAOnlyWithProtocolOne)
{
    for (int protocol : {0, 1}) {
        SCOPED_TRACE(protocol);
        TM1A m("", "", nullptr);
        tinyPrograms(m, false);
        m.board.protocol = protocol;
        // A two-byte message (type below 0x60) from the program: the datapak acknowledges it.
        m.board.duart.transmit[0](0x10);
        // The second byte is the checksum, which for a message of a single byte equals that byte.
        m.board.duart.transmit[0](0x10);
        EXPECT_EQ(m.board.txA, 2u);
        // The reply does not arrive at once; the machine has to run before the byte is counted on
        // channel A's receive side.
        for (int i = 0; i < 100000; ++i)
            m.stepMachine();
        EXPECT_EQ(m.board.rxA, protocol == 1 ? 1u : 0u);
    }
    // An overlong message is abandoned by the collector and the next one still completes.
    TM1A m("", "", nullptr);
    tinyPrograms(m, false);
    m.board.protocol = 1;
    // 0x70 is not below 0x60, so a length follows, and 0xFE is too long to collect. The message is
    // dropped there and 0x01 opens a new one, hence the count of 1.
    for (uint8_t b : {0x70, 0xFE, 0x01})
        m.board.duart.transmit[0](b);
    EXPECT_EQ(m.board.datapak.count, 1);
    m.board.duart.transmit[0](0x01); // the checksum of the new message
    for (int i = 0; i < 100000; ++i)
        m.stepMachine();
    EXPECT_EQ(m.board.rxA, 1u);
}

TEST(M1ADriver, HopperOpticAndMotorFollowTheFittingWord)
{
    struct Case {
        const char* name;
        int32_t fit;
        uint8_t bits; // switch-matrix byte 3 bits the optic drives
    };
    const Case cases[] = {
        {"hopper at 0x40", 0x40, 0x80}, {"other hopper", 0x10, 0x14}, {"no hopper", 0x50, 0x00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TM1A m("", "", nullptr);
        tinyPrograms(m, false);
        m.board.hopperFit = c.fit;
        m.board.hopper.coinInOptic = 1;
        // The read is made for its side effect: it copies the optic's state into the switch
        // matrix, so the value returned is ignored.
        m.board.readMemory(0x2031);
        EXPECT_EQ(m.board.matrix[3], c.bits);
        m.board.hopper.coinInOptic = 0;
        m.board.readMemory(0x2031);
        EXPECT_EQ(m.board.matrix[3], 0);
        // AY port A bit 6 drives the motor unless no hopper is fitted; the rest are meters.
        m.board.writeMemory(0x2091, 7);
        // Bit 6 of AY register 7 makes port A an output; register 14, selected next, is that
        // port's data.
        m.board.writeMemory(0x2090, 0x40);
        m.board.writeMemory(0x2091, 14);
        m.board.writeMemory(0x2090, 0x41);
        EXPECT_EQ(m.board.hopper.motor, c.fit == 0x50 ? 0 : 1);
        // With a hopper fitted, bit 6 of 0x41 is taken for the motor and the meters get 0x01.
        // Without one, the whole 0x41 reaches them.
        EXPECT_EQ(m.board.meter.state, c.fit == 0x50 ? 0x41 : 0x01);
    }
}

TEST(M1ADriver, TwoPhaseReelStepsOnSixAndNine)
{
    TM1A m("", "", nullptr);
    Z20LayoutReel reel;
    reel.present = true;
    reel.steps = 8;
    reel.kind = 3;
    m.configureReels({reel}, {});
    const Z20Reels::Reel& r = m.board.z20reels.r[0];
    EXPECT_EQ(r.offset, 0);
    struct Case {
        uint8_t nibble;
        int pos;
    };
    // 9 after 6 advances only when its bit 0 differs from the position's; repeats and other
    // patterns are only stored.
    const Case cases[] = {{0x6, 0}, {0x9, 1}, {0x9, 1}, {0x6, 2}, {0x5, 2}, {0x9, 2}, {0x6, 2}, {0x9, 3}};
    // The 9 after 5 does not step because the stored pattern before it was not 6. The 6 that
    // follows does not step either, as its bit 0 and that of position 2 are both 0. The last 9
    // differs from position 2 in bit 0 and moves the reel to 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nibble);
        m.board.writeMemory(0x2000, c.nibble);
        EXPECT_EQ(r.pos, c.pos);
    }
    // The displayed position runs against the counted one, wrapped to the reel's 8 steps: 13 % 8 =
    // 5.
    EXPECT_EQ(r.dispPos, (16 - 3) % 8);
    EXPECT_EQ(m.board.reelByte[0], 0x9);
}

TEST(M1ADriver, HardResetStartsANewFrameAndTheStatusLineReportsTheBoard)
{
    TM1A m("", "", nullptr);
    tinyPrograms(m, true);
    // Enough turns for the main program to reach its jump to itself, so the status line must show
    // PC=E004 wherever in the frame the run stops.
    for (int i = 0; i < 1000; ++i)
        m.stepInterleaved();
    m.board.writeMemory(0x20C6, 1);
    const std::string line = m.statusLine();
    EXPECT_EQ(line.rfind("t=", 0), 0u);
    EXPECT_NE(line.find("PC=E004 srsel=1"), std::string::npos);
    EXPECT_NE(line.find("udi=1FF"), std::string::npos);
    m.hard_reset();
    // A reset in the middle of a frame drops what was left of it, so the next step opens a fresh
    // one.
    EXPECT_EQ(m.dsBudgetM, 0);
    EXPECT_EQ(m.dsTimeD, 0);
    EXPECT_EQ(m.dsSliceM, 20000); // the rates survive
    EXPECT_EQ(m.board.srsel, 0);
    EXPECT_EQ(m.getPC(), 0xE000u);
}
