/*
 * Runs small hand-assembled programs and direct register pokes on an emulated TMS34010 and checks
 * its program counter, status, stack, bus accesses and cycle counts. Most tests build a Rig, boot
 * a few words, set vectors or I/O registers, call runCycles and compare the state left behind.
 * Setup order matters: registers and I/O bits are set after boot or reset. The decode tests walk
 * the handler table instead, and the program tests compare guest results with values worked out in
 * C++ under several slice lengths.
 */
#include "video/tests/tms34010_rig.h"

#include <gtest/gtest.h>

#include <random>

using namespace tms34010test;

namespace {

constexpr uint16_t kSpinHere = 0xC0FF; // JRUC to itself

// Runs until the program first fetches `end`, in slices of `slice`; returns the cycles spent up to
// that fetch, wherever it falls inside a slice.
int64_t coreRunTo(Rig& rig, uint32_t end, int32_t slice)
{
    // Minus one means the fetch has not happened yet. It is also what the caller gets if the
    // program never arrives, so a result must be checked before use.
    int64_t arrival = -1;
    int32_t current = 0;
    auto memory = rig.cpu.m_readCallback;
    rig.cpu.m_readCallback = [&](uint32_t a) {
        // The device's total stands at the start of the slice, so the part already spent is added:
        // with a total of 7, a slice of 7 and 3 cycles left, the arrival is 7 + (7 - 3) = 11.
        // Later fetches of the same address leave the first arrival alone.
        if (a == end && arrival < 0)
            arrival = rig.cpu.m_totalCycles + (current - rig.cpu.m_icount);
        return memory(a);
    };
    // The cap on slices turns a program that never reaches its end into a failed test instead of a
    // hang.
    for (int i = 0; i < 2000000 && arrival < 0; ++i) {
        current = slice;
        rig.cpu.runCycles(slice);
    }
    // The wrapper refers to locals of this function, so it must be taken off before they go out of
    // scope.
    rig.cpu.m_readCallback = memory;
    return arrival;
}

} // namespace

TEST(Tms34010Encoder, MatchesPublishedEncodings)
{
    struct Case {
        const char* text;
        std::vector<uint16_t> got, want;
    };
    // The register number fills the low four bits and bit 4 picks the B file, so B1 gives 0x09F1.
    // Constants are not all stored plainly: MOVK keeps 1 as 1, SRL stores its count negated (1
    // becomes 31, hence 0x2FE3) and BTST stores the bit number inverted (0 becomes 31). Long
    // immediates put the low word first.
    const Case cases[] = {
        {"ADD A1,A2", enc("ADD", A1, A2), {0x4022}},
        {"MOVE B3,B0", enc("MOVE", B3, B0), {0x4C70}},
        {"MOVK 1,A0", enc("MOVK", 1, A0), {0x1820}},
        {"SRL 1,A3", enc("SRL", 1, A3), {0x2FE3}},
        {"BTST 0,A0", enc("BTSTK", 0, A0), {0x1FE0}},
        {"MOVI 0x1234,A5", enc("MOVIW", 0x1234, A5), {0x09C5, 0x1234}},
        {"MOVI 0x12345678,B1", enc("MOVIL", 0x12345678, B1), {0x09F1, 0x5678, 0x1234}},
        {"RETS 0", enc("RETS", 0), {0x0960}},
        {"NOP", enc("NOP"), {0x0300}},
        {"TRAP 31", enc("TRAP", 31), {0x091F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(Tms34010Core, HaltOnResetDefersTheVector)
{
    Rig rig;
    // Must be set before reset, which is where it is looked at.
    rig.cpu.m_halt_on_reset = true;
    rig.setLong(0xFFFFFFE0u, kOrigin + 0x25); // the deferred load keeps the low bits
    rig.load(kOrigin + 0x20, {0x0300, kSpinHere});
    rig.cpu.reset();
    const uint32_t pc = rig.cpu.m_pc;
    EXPECT_EQ(pc, kOrigin + 0x20);
    // A halted processor still uses up the whole budget, so the caller's clock keeps moving while
    // PC stays put.
    EXPECT_EQ(rig.cpu.runCycles(100), 100);
    EXPECT_EQ(rig.cpu.m_pc, pc);
    // The mask limits the write to the halt bit. Releasing it makes the next run load the vector
    // again, this time without the alignment that turned 0x25 into 0x20 at reset.
    rig.cpu.writeIoRegister(tms340x0_device::REG_HSTCTLH, 0, 0x8000);
    EXPECT_EQ(rig.cpu.runCycles(1), 1);
    EXPECT_EQ(rig.cpu.m_ppc, kOrigin + 0x25);
}

TEST(Tms34010Core, ResetClearsTheVectorsLowBits)
{
    Rig rig;
    rig.setLong(0xFFFFFFE0u, kOrigin + 0x0F);
    rig.cpu.reset();
    EXPECT_EQ(rig.cpu.m_pc, kOrigin);
    // 0x10 in ST means a field 0 size of 16 bits with the flags and IE clear.
    EXPECT_EQ(rig.cpu.m_st, 0x10u);
    EXPECT_FALSE(rig.cpu.m_reset_deferred);
}

TEST(Tms34010Core, SliceOverdrawIsReportedInFull)
{
    Rig rig;
    rig.boot(enc("DIVS", A1, A2));
    rig.r(A1) = 3;
    const int64_t before = rig.cpu.m_totalCycles;
    // An instruction is not split across slices. The divide costs 40 cycles, so a budget of 1 is
    // overdrawn by 39, and both the return value and the running total must show it.
    EXPECT_EQ(rig.cpu.runCycles(1), 40);
    EXPECT_EQ(rig.cpu.m_totalCycles - before, 40);
}

TEST(Tms34010Core, IoWindowStaysOnChip)
{
    Rig rig;
    rig.cpu.reset();
    rig.cpu.m_IOregs[tms340x0_device::REG_INTPEND] = 0x0402;
    rig.logging = true;
    // Registers sit 16 bits apart from 0xC0000000, so offset 0x120 is register 0x12. The window
    // holds 32 of them: 0xC00001F0 is register 31, while 0xC0000200 and 0xBFFFFFF0, the words on
    // either side, go out to the bus.
    EXPECT_EQ(rig.cpu.read16(0xC0000120u), 0x0402);
    EXPECT_TRUE(rig.log.empty());
    rig.cpu.read16(0xC0000200u);
    ASSERT_EQ(rig.log.size(), 1u);
    EXPECT_EQ(rig.log[0].address, 0xC0000200u);
    rig.log.clear();
    rig.cpu.write16(0xC00001F0u, 0x1234);
    EXPECT_TRUE(rig.log.empty());
    EXPECT_EQ(rig.cpu.m_IOregs[31], 0x1234);
    rig.cpu.write16(0xBFFFFFF0u, 7);
    ASSERT_EQ(rig.log.size(), 1u);
    EXPECT_EQ(rig.log[0], (Access{'w', 0xBFFFFFF0u, 7}));
}

TEST(Tms34010Core, Read32TakesTheLowWordFirst)
{
    Rig rig;
    rig.setWord(0x1000, 0x5678);
    rig.setWord(0x1010, 0x1234);
    rig.logging = true;
    // The low four address bits are ignored here, unlike in field accesses: 0x1008 reads the words
    // at 0x1000 and 0x1010, and 0x2004 below writes from 0x2000.
    EXPECT_EQ(rig.cpu.read32(0x1008), 0x12345678u);
    const std::vector<Access> want = {{'r', 0x1000, 0x5678}, {'r', 0x1010, 0x1234}};
    EXPECT_EQ(rig.log, want);
    rig.log.clear();
    rig.cpu.write32(0x2004, 0xAABBCCDDu);
    const std::vector<Access> wrote = {{'w', 0x2000, 0xCCDD}, {'w', 0x2010, 0xAABB}};
    EXPECT_EQ(rig.log, wrote);
}

TEST(Tms34010Core, ExternalInterruptPushesPcAndSt)
{
    Rig rig;
    rig.boot({0x0300, 0x0300, kSpinHere});
    rig.setLong(0xFFFFFFC0u, 0x00400000u);
    rig.cpu.m_IOregs[tms340x0_device::REG_INTENB] = 0x0002;
    rig.cpu.m_st |= tms340x0_device::ST_IE;
    const uint32_t st = rig.cpu.m_st;
    EXPECT_EQ(rig.cpu.runCycles(1), 1);
    rig.cpu.setInputLine(0, 1);
    EXPECT_EQ(rig.cpu.m_IOregs[tms340x0_device::REG_INTPEND], 0x0002);
    EXPECT_EQ(rig.cpu.runCycles(20), 20 + 0); // 16 for the entry, then NOPs at the vector
    EXPECT_EQ(rig.cpu.sp(), kStackTop - 64);
    EXPECT_EQ(rig.longAt(kStackTop - 32), kOrigin + 16);
    EXPECT_EQ(rig.longAt(kStackTop - 64), st);
    // Entry replaces ST with the reset value, which clears IE. Without that, the bit still pending
    // would be taken again at once.
    EXPECT_EQ(rig.cpu.m_st, 0x10u);
    EXPECT_EQ(rig.cpu.m_pc, 0x00400000u + 4 * 16); // four 1-cycle do-nothing words of zeros
    // Taking it does not clear the pending bit: the board lowers the line.
    EXPECT_EQ(rig.cpu.m_IOregs[tms340x0_device::REG_INTPEND], 0x0002);
}

TEST(Tms34010Core, InterruptPriorityAndMasks)
{
    struct Case {
        const char* name;
        uint16_t pending, enabled;
        bool ie;
        uint32_t wantPc;
    };
    // The vector address is 0xFFFFFFE0 minus 32 times the pending bit number: bit 9 gives
    // 0xFFFFFEC0, bit 1 gives 0xFFFFFFC0. Each vector points to a different address, so the final
    // PC tells which request won.
    const Case cases[] = {
        {"HI before input 1", 0x0202, 0xFFFF, true, 0x00500000u},
        {"DI before WV", 0x0C00, 0xFFFF, true, 0x00600000u},
        {"input 2 alone", 0x0004, 0x0004, true, 0x00900000u},
        {"IE clear takes nothing", 0x0202, 0xFFFF, false, kOrigin},
        {"masked by INTENB", 0x0002, 0x0004, true, kOrigin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.boot({kSpinHere});
        rig.setLong(0xFFFFFEC0u, 0x00500000u);
        rig.setLong(0xFFFFFEA0u, 0x00600000u);
        rig.setLong(0xFFFFFE80u, 0x00700000u);
        rig.setLong(0xFFFFFFC0u, 0x00800000u);
        rig.setLong(0xFFFFFFA0u, 0x00900000u);
        rig.load(0x00500000u, {kSpinHere});
        rig.load(0x00600000u, {kSpinHere});
        rig.load(0x00900000u, {kSpinHere});
        rig.cpu.m_IOregs[tms340x0_device::REG_INTPEND] = c.pending;
        rig.cpu.m_IOregs[tms340x0_device::REG_INTENB] = c.enabled;
        if (c.ie)
            rig.cpu.m_st |= tms340x0_device::ST_IE;
        // The 16-cycle entry uses up this budget by itself, so PC is seen right at the handler. If
        // nothing is taken, the spin leaves it at kOrigin.
        rig.cpu.runCycles(1);
        EXPECT_EQ(rig.cpu.m_pc, c.wantPc);
    }
}

TEST(Tms34010Core, NmiIgnoresIeAndNmiModeSavesNothing)
{
    for (const bool nmiMode : {false, true}) {
        SCOPED_TRACE(nmiMode ? "NMI mode" : "plain NMI");
        Rig rig;
        rig.boot({kSpinHere});
        rig.setLong(0xFFFFFEE0u, 0x00500000u);
        rig.load(0x00500000u, {kSpinHere});
        // Bit 8 requests the NMI and bit 9 selects the mode that skips the pushes. IE is left
        // clear on purpose. Unlike the external inputs, taking the NMI clears its own request, but
        // the cost is 16 cycles in both modes.
        rig.cpu.m_IOregs[tms340x0_device::REG_HSTCTLH] = nmiMode ? 0x0300 : 0x0100;
        EXPECT_EQ(rig.cpu.runCycles(1), 16);
        EXPECT_EQ(rig.cpu.m_pc, 0x00500000u);
        EXPECT_EQ(rig.cpu.m_IOregs[tms340x0_device::REG_HSTCTLH] & 0x0100, 0);
        EXPECT_EQ(rig.cpu.sp(), nmiMode ? kStackTop : kStackTop - 64);
        EXPECT_EQ(rig.cpu.m_st, 0x10u);
    }
}

TEST(Tms34010Core, InputLinesOtherThanTwoAreIgnored)
{
    Rig rig;
    rig.cpu.reset();
    // The whole register array is kept, so a stray line number that touches any register would
    // show.
    const auto before = rig.cpu.m_IOregs;
    rig.cpu.setInputLine(2, 1);
    rig.cpu.setInputLine(-1, 1);
    EXPECT_EQ(rig.cpu.m_IOregs, before);
    rig.cpu.setInputLine(1, 1);
    EXPECT_EQ(rig.cpu.m_IOregs[tms340x0_device::REG_INTPEND], 0x0004);
    rig.cpu.setInputLine(1, 0);
    EXPECT_EQ(rig.cpu.m_IOregs[tms340x0_device::REG_INTPEND], 0);
}

TEST(Tms34010Core, ProgramHaltEndsTheSlice)
{
    // PUTST puts 0x8000 in ST's low word; PUSHST with SP just above HSTCTLH writes it there.
    Program p;
    // The push lowers SP by 32 bits to 0xC0000100, so ST's low word lands in HSTCTLH and its zero
    // high word in the register after it.
    p("MOVIL", 0x8000, A0)("MOVIL", 0xC0000120, SP)("PUTST", A0)("PUSHST")("NOP")("NOP");
    Rig rig;
    rig.boot(p.build());
    // The halt empties the budget inside PUSHST, whose own 2 cycles then overdraw it.
    EXPECT_EQ(rig.cpu.runCycles(1000), 1002);
    EXPECT_EQ(rig.cpu.m_IOregs[tms340x0_device::REG_HSTCTLH], 0x8000);
    const uint32_t pc = rig.cpu.m_pc;
    EXPECT_EQ(pc, kOrigin + 8 * 16); // straight after PUSHST
    EXPECT_EQ(rig.cpu.runCycles(50), 50);
    EXPECT_EQ(rig.cpu.m_pc, pc);
    rig.cpu.writeIoRegister(tms340x0_device::REG_HSTCTLH, 0, 0xFFFF);
    EXPECT_EQ(rig.cpu.runCycles(1), 1);
    EXPECT_EQ(rig.cpu.m_pc, pc + 16);
}

TEST(Tms34010Core, EmptyCallbacksNeitherThrowNorWrite)
{
    tms34010_device cpu;
    cpu.reset(); // reads the vector from no memory at all
    // A read with no callback gives 0xFFFF, so the vector is all ones and clearing its low four
    // bits leaves 0xFFFFFFF0.
    EXPECT_EQ(cpu.m_pc, 0xFFFFFFF0u);
    EXPECT_EQ(cpu.read16(0x1000), 0xFFFF);
    cpu.write16(0x1000, 1);
    // INTOUT changes with no output callback set.
    cpu.writeIoRegister(tms340x0_device::REG_HSTCTLL, 0x0080, 0xFFFF);
    EXPECT_EQ(cpu.m_IOregs[tms340x0_device::REG_HSTCTLL], 0x0080);
    int got = -1;
    cpu.m_outputIntCallback = [&](int s) { got = s; };
    // INTOUT can be cleared just from the host's side, so the flag is raised around this one write
    // and dropped again, or later writes would count as the host's.
    cpu.m_external_host_access = true;
    cpu.writeIoRegister(tms340x0_device::REG_HSTCTLL, 0, 0x00FF);
    cpu.m_external_host_access = false;
    EXPECT_EQ(got, 0);
}

TEST(Tms34010Decode, CensusOfAllEntries)
{
    struct Range {
        unsigned first, last;
    };
    const Range nops[] = {
        {0x0000, 0x001F}, {0x0040, 0x00FF}, {0x0110, 0x011F}, {0x01D0, 0x01DF}, {0x01F0, 0x01FF},
        {0x0300, 0x031F}, {0x0330, 0x033F}, {0x0350, 0x035F}, {0x0370, 0x037F}, {0x05D0, 0x05DF},
        {0x0600, 0x06FF}, {0x07D0, 0x07DF}, {0x0950, 0x095F}, {0x0D20, 0x0D2F}, {0x0D40, 0x0D4F},
        {0x0D70, 0x0D7F}, {0x0DF0, 0x0DFF}, {0xD420, 0xD4FF}, {0xD520, 0xD5FF}, {0xD620, 0xD6FF},
        {0xD720, 0xD7FF}, {0xDF00, 0xDF0F}, {0xDF20, 0xDF8F}, {0xDFA0, 0xDFFF}, {0xEA00, 0xEBFF}};
    const Range illegal[] = {{0x0200, 0x02FF}, {0x0400, 0x04FF}, {0x0800, 0x08FF}, {0x0A00, 0x0AFF},
                             {0x0C00, 0x0CFF}, {0x0E00, 0x0EFF}, {0x3400, 0x37FF}, {0x7000, 0x7FFF},
                             {0x9E00, 0x9FFF}, {0xBE00, 0xBFFF}, {0xD800, 0xDEFF}, {0xFE00, 0xFFFF}};
    std::array<char, 4096> want{};
    want.fill('i'); // an instruction
    // The table is indexed by the opcode without its low four bits, so {0x0300, 0x031F} marks
    // entries 0x030 and 0x031. The three fills run in order, each overwriting the default 'i'.
    for (const Range& r : nops)
        for (unsigned e = r.first >> 4; e <= r.last >> 4; ++e)
            want[e] = 'n';
    // These are the opcodes 0x0F10, 0x0F30 and so on up to 0x0FF0, which alternate with real
    // instructions and so do not form a range.
    for (unsigned e = 0x0F1; e <= 0x0FF; e += 2)
        want[e] = 'n';
    for (const Range& r : illegal)
        for (unsigned e = r.first >> 4; e <= r.last >> 4; ++e)
            want[e] = 'x';
    const auto& table = tms340x0_device::decodeTable();
    int counts[3] = {};
    for (unsigned e = 0; e < 4096; ++e) {
        SCOPED_TRACE(e << 4);
        const auto h = table[e];
        ASSERT_NE(h, nullptr);
        if (want[e] == 'n')
            EXPECT_EQ(h, &tms340x0_device::noOperation);
        else if (want[e] == 'x')
            EXPECT_EQ(h, &tms340x0_device::illegalOpcode);
        else
            EXPECT_TRUE(h != &tms340x0_device::noOperation && h != &tms340x0_device::illegalOpcode);
        ++counts[want[e] == 'n' ? 0 : want[e] == 'x' ? 1 : 2];
    }
    // Adds up to 624 entries: six 256-opcode blocks of 16 entries each, then the larger ranges in
    // the order they are listed.
    EXPECT_EQ(counts[1], 16 * 6 + 64 + 256 + 32 + 32 + 112 + 32);
    // Every general instruction the encoder knows decodes to its own handler, not a filler.
    for (const Mnemonic& m : mnemonics()) {
        SCOPED_TRACE(m.name);
        // NOP is the one mnemonic whose handler is the filler itself.
        if (std::string(m.name) == "NOP")
            continue;
        const auto h = table[m.opcode >> 4];
        EXPECT_TRUE(h != &tms340x0_device::noOperation && h != &tms340x0_device::illegalOpcode &&
                    h != &tms340x0_device::graphicsPending);
    }
}

TEST(Tms34010Decode, IllegalOpcodeTrapsWithThePcAfterIt)
{
    for (const uint16_t op : {uint16_t(0x0200), uint16_t(0x7ABC), uint16_t(0xFFFF)}) {
        SCOPED_TRACE(op);
        Rig rig;
        rig.boot({0x0300, op});
        rig.setLong(0xFFFFFC20u, 0x00400008u); // loaded as read
        // One cycle for the NOP and 16 for the trap. The NOP in front proves that the pushed PC
        // counts from the illegal word, not from the start of the program.
        EXPECT_EQ(rig.cpu.runCycles(2), 17);
        EXPECT_EQ(rig.cpu.m_pc, 0x00400008u);
        EXPECT_EQ(rig.longAt(kStackTop - 32), kOrigin + 32);
        EXPECT_EQ(rig.cpu.m_st, 0x10u);
    }
    // Unassigned opcodes of this kind do not trap: they cost one cycle, move PC on by one word and
    // leave the stack alone.
    for (const uint16_t op : {uint16_t(0x0600), uint16_t(0xEA00)}) {
        SCOPED_TRACE(op);
        Rig rig;
        rig.boot({op});
        EXPECT_EQ(rig.cpu.runCycles(1), 1);
        EXPECT_EQ(rig.cpu.m_pc, kOrigin + 16);
        EXPECT_EQ(rig.cpu.sp(), kStackTop);
    }
}

// Three programs whose results the test works out itself; each must end in the same state and
// cycle count however the time is sliced.
struct CoreProgramCase {
    const char* name;
    Program program;
    // Register numbers with the values they must hold once the program reaches its "end" label,
    // which every program here has to define.
    std::vector<std::pair<int, uint32_t>> want;
};

namespace {

uint16_t coreCrc16(uint16_t crc, uint16_t word)
{
    // The word goes in whole and is then shifted out bit by bit. The cast drops the bit leaving at
    // the top: from crc 0 and word 0x0001, fifteen shifts reach 0x8000 and the sixteenth gives
    // 0x1021.
    crc ^= word;
    for (int i = 0; i < 16; ++i)
        crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    return crc;
}

std::vector<CoreProgramCase> corePrograms()
{
    std::vector<CoreProgramCase> out;
    {
        const uint16_t data[] = {0x1234, 0xBEEF, 0x0001, 0xFFFF};
        Program p;
        p("MOVIL", 0xFFFF, A0);
        for (int i = 0; i < 4; ++i)
            p("MOVIL", data[i], A1 + i);
        for (int i = 0; i < 4; ++i) {
            p("MOVE", A1 + i, A5);
            p.callr("crc");
        }
        // The spin sits before the subroutines so that the main code cannot run on into them, and
        // it changes no register while a slice runs out.
        p.label("end").raw(kSpinHere);
        p.label("crc")("XOR", A5, A0)("MOVK", 16, A6);
        // A0 is 32 bits wide, so the bit shifted out of the 16-bit CRC is still there as bit 16.
        // If it is clear, the jump skips the XOR. ZEXT0 then trims A0 to field 0, which works
        // because ST still holds the size of 16 from reset.
        p.label("bit")("SLL", 1, A0)("BTSTK", 16, A0).jr(10, "skip")("XORIL", 0x1021, A0);
        p.label("skip")("ZEXT0", A0).dsjs(A6, "bit")("RETS", 0);
        uint16_t crc = 0xFFFF;
        for (uint16_t w : data)
            crc = coreCrc16(crc, w);
        out.push_back({"CRC-16 of register-held words", p, {{A0, crc}, {A6, 0}, {SP, kStackTop}}});
    }
    {
        Program p;
        // An even destination makes these 64-bit operations on a register pair. 0x12345 times -77
        // is -5741505; divided by 13 it leaves -441654 in A0 and the remainder -3 in A1. MODS
        // keeps the dividend's sign, so A6 ends as -654.
        p("MOVIL", 0x12345, A0)("MOVIW", -77, A3)("MPYS", A3, A0)("MOVIW", 13, A4)("DIVS", A4, A0);
        p("MOVE", A0, A6)("MOVIW", 1000, A7)("MODS", A7, A6);
        // The same chain without signs: the 64-bit product fills A10 and A11, and DIVU turns them
        // into quotient and remainder. The quotient must fit in 32 bits, which it does here.
        p("MOVIW", 1234, A10)("MOVIL", 0xDEADBEEF, A8)("MPYU", A8, A10)("MOVIL", 0x12345, A9)("DIVU", A9,
                                                                                              A10);
        p("MOVE", A10, A12)("MODU", A9, A12);
        p.label("end").raw(kSpinHere);
        const int64_t product = int64_t(0x12345) * -77;
        const int64_t q = product / 13, r = product % 13;
        const int32_t q32 = int32_t(q);
        const uint64_t p2 = uint64_t(1234) * 0xDEADBEEFu;
        const uint64_t q2 = p2 / 0x12345, r2 = p2 % 0x12345;
        out.push_back({"multiply-divide chain",
                       p,
                       {{A0, uint32_t(q32)},
                        {A1, uint32_t(int32_t(r))},
                        {A6, uint32_t(q32 % 1000)},
                        {A10, uint32_t(q2)},
                        {A11, uint32_t(r2)},
                        {A12, uint32_t(uint32_t(q2) % 0x12345)}}});
    }
    {
        Program p;
        // Uses each way of calling: CALLA to sub1, CALLR to sub2, CALL through A3 to sub3, then a
        // trap. A1 gets 1 + 1 and A2 gets 2 + 4, counted from registers that start at zero. GETST
        // comes after RETI, so A9 shows the restored status.
        p.movil("sub3", A3).calla("sub1")("TRAP", 5)("GETST", A9);
        p.label("end").raw(kSpinHere);
        p.label("sub1")("ADDK", 1, A1).callr("sub2")("ADDK", 1, A1)("RETS", 0);
        p.label("sub2")("ADDK", 2, A2)("CALL", A3)("RETS", 0);
        p.label("sub3")("GETPC", A4)("ADDK", 4, A2)("RETS", 0);
        p.label("trap5")("ADDK", 8, A5)("PUSHST")("POPST")("RETI");
        out.push_back({"nested calls and a trap",
                       p,
                       {{A1, 2}, {A2, 6}, {A4, p.at("sub3") + 16}, {A5, 8}, {A9, 0x10}, {SP, kStackTop}}});
    }
    return out;
}

} // namespace

TEST(Tms34010Programs, SameResultUnderAnySlicing)
{
    for (const CoreProgramCase& c : corePrograms()) {
        SCOPED_TRACE(c.name);
        int64_t firstCycles = -1;
        std::array<uint32_t, 31> firstRegs{};
        for (const int32_t slice : {1, 7, 1000}) {
            SCOPED_TRACE(slice);
            Rig rig;
            rig.boot(c.program.build());
            // Trap 5 takes its vector from 0xFFFFFFE0 - 160 = 0xFFFFFF40. It is set after boot and
            // before the first cycle.
            if (c.program.has("trap5"))
                rig.setLong(0xFFFFFFE0u - 32 * 5, c.program.at("trap5"));
            const int64_t cycles = coreRunTo(rig, c.program.at("end"), slice);
            ASSERT_GT(cycles, 0);
            for (const auto& [reg, value] : c.want) {
                SCOPED_TRACE(reg);
                EXPECT_EQ(rig.r(reg), value);
            }
            EXPECT_EQ(rig.cpu.m_st & 0xFFFF, 0x10u);
            // The one-cycle slicing runs first and sets the reference for the others. A long slice
            // runs on past the arrival, but the registers can still be compared because the spin
            // leaves them alone.
            if (firstCycles < 0) {
                firstCycles = cycles;
                firstRegs = rig.cpu.m_regs;
            } else {
                EXPECT_EQ(cycles, firstCycles);
                EXPECT_EQ(rig.cpu.m_regs, firstRegs);
            }
        }
    }
}

TEST(Tms34010Fuzz, EveryOpcodeFromRandomStates)
{
    std::mt19937 rng(34010);
    // The counter is wider than an opcode, since a 16-bit one would wrap and never reach the
    // limit.
    for (uint32_t op = 0; op < 0x10000; ++op) {
        Rig rig;
        // Random words behind the opcode serve as its immediates or addresses.
        for (int i = 0; i < 4; ++i)
            rig.setWord(kOrigin + 16 + i * 16, uint16_t(rng()));
        rig.boot({uint16_t(op)});
        for (auto& r : rig.cpu.m_regs)
            r = rng();
        // IE is kept clear so that no interrupt is taken in place of the opcode under test.
        rig.cpu.m_st = rng() & ~tms340x0_device::ST_IE;
        // SP is part of m_regs and was just randomized, so it is put back last.
        rig.cpu.sp() = kStackTop;
        const int32_t used = rig.cpu.runCycles(1);
        ASSERT_GE(used, 1) << op;
        ASSERT_LE(used, 40) << op;
    }
}

TEST(Tms34010Core, HostControlLowByteBelongsToBothSides)
{
    struct Step {
        const char* name;
        bool host;
        uint16_t data;
        uint16_t want;
        std::vector<int> outputs; // interrupt output changes this step reports
    };
    // The steps share one register, so their order matters. From 0x0D, the program's 0xFF adds
    // MSGOUT and INTOUT but leaves MSGIN at 5, giving 0xFD. Its 0x00 then clears MSGOUT and INTIN
    // and leaves 0x85. The host's 0x70 clears MSGIN and INTOUT and cannot touch MSGOUT, giving 0.
    const Step steps[] = {
        {"host sets INTIN and MSGIN", true, 0x000D, 0x000D, {}},
        {"program sets INTOUT and MSGOUT, cannot set MSGIN", false, 0x00FF, 0x00FD, {1}},
        {"program cannot clear INTOUT, clears INTIN", false, 0x0000, 0x0085, {}},
        {"host cannot set MSGOUT, clears INTOUT", true, 0x0070, 0x0000, {0}},
    };
    Rig rig;
    rig.cpu.reset();
    std::vector<int> outputs;
    rig.cpu.m_outputIntCallback = [&](int s) { outputs.push_back(s); };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        outputs.clear();
        rig.cpu.m_external_host_access = s.host;
        rig.cpu.writeIoRegister(tms340x0_device::REG_HSTCTLL, s.data, 0x00FF);
        rig.cpu.m_external_host_access = false;
        EXPECT_EQ(rig.cpu.m_IOregs[tms340x0_device::REG_HSTCTLL], s.want);
        EXPECT_EQ(outputs, s.outputs);
    }
}
