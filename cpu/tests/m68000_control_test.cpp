// MOVEC and MOVES by model, the CPU32's LPSTOP and table lookups, the 68020 bit fields and
// compare-and-swap of the 68000-family core.
#include "cpu/tests/m68000_cases.h"

using namespace m68ktest;

namespace {

// A board whose function codes of the alternate-space accessors are logged.
class SpaceBoard final : public mc68000 {
public:
    uint8_t mem[0x10000] = {};
    std::vector<std::pair<uint32_t, uint32_t>> spaces; // (address, function code)
    uint8_t busReadProgram8(uint32_t a, uint32_t) override { return mem[a & 0xFFFF]; }
    uint16_t busReadProgram16(uint32_t a, uint32_t) override { return static_cast<uint16_t>(r16(a)); }
    uint32_t busReadProgram32(uint32_t a, uint32_t) override { return r16(a) << 16 | r16(a + 2); }
    uint16_t busReadOpcode16(uint32_t a, uint32_t) override { return static_cast<uint16_t>(r16(a)); }
    void busWrite8(uint32_t a, uint8_t v, uint32_t) override { mem[a & 0xFFFF] = v; }
    void busWrite16(uint32_t a, uint16_t v, uint32_t) override { put16(a, v); }
    void busWrite32(uint32_t a, uint32_t v, uint32_t) override { put32(a, v); }
    void put16(uint32_t a, uint32_t v)
    {
        mem[a & 0xFFFF] = static_cast<uint8_t>(v >> 8);
        mem[(a + 1) & 0xFFFF] = static_cast<uint8_t>(v);
    }
    void put32(uint32_t a, uint32_t v)
    {
        put16(a, v >> 16);
        put16(a + 2, v);
    }
    uint8_t busReadData8(uint32_t a, uint32_t) override { return mem[a & 0xFFFF]; }
    uint16_t busReadData16(uint32_t a, uint32_t) override { return static_cast<uint16_t>(r16(a)); }
    uint32_t busReadData32(uint32_t a, uint32_t) override { return r16(a) << 16 | r16(a + 2); }
    // Only these four overrides add to spaces. The ordinary bus calls above leave no entry, so the
    // list holds just the MOVES operand accesses.
    uint8_t readNoFc8(uint32_t a, uint32_t fc) override
    {
        spaces.emplace_back(a, fc);
        return mem[a & 0xFFFF];
    }
    uint16_t readNoFc16(uint32_t a, uint32_t fc) override
    {
        spaces.emplace_back(a, fc);
        return static_cast<uint16_t>(r16(a));
    }
    void writeNoFc8(uint32_t a, uint32_t fc, uint8_t v) override
    {
        spaces.emplace_back(a, fc);
        mem[a & 0xFFFF] = v;
    }
    void writeNoFc32(uint32_t a, uint32_t fc, uint32_t v) override
    {
        spaces.emplace_back(a, fc);
        put32(a, v);
    }
    uint32_t r16(uint32_t a) const { return mem[a & 0xFFFF] << 8 | mem[(a + 1) & 0xFFFF]; }

    // Vectors 2 to 63 point at 0x2000 + v * 16, so vector 8 leads to 0x2080. Memory and
    // resetCpuMode must be in place before reset(), which loads A7 and the PC from addresses 0 and
    // 4 and takes its model from that field.
    void start(uint32_t model, std::initializer_list<uint16_t> code)
    {
        put32(0, 0x8000);
        put32(4, 0x1000);
        for (uint32_t v = 2; v < 64; ++v)
            put32(v * 4, 0x2000 + v * 16);
        uint32_t at = 0x1000;
        for (uint16_t w : code) {
            put16(at, w);
            at += 2;
        }
        resetCpuMode = model;
        reset();
    }
};

} // namespace

// The extension word holds the general register in bits 15 to 12 and the control register code in
// the low 12 bits, so 0x0801 is D0 with VBR. The 68000 has no MOVEC and traps for 34 cycles. A
// later model given a code it lacks charges the instruction and then the exception: 12 + 34 for a
// read, 10 + 34 for a write.
TEST(M68000Control, MovecByModel)
{
    struct MovecCase {
        const char* name;
        uint32_t model;
        uint16_t op, ext;
        uint32_t cycles;
        uint32_t vector; // 0: none
    };
    const MovecCase cases[] = {
        {"VBR,D0 on the 68000", 1, 0x4E7A, 0x0801, 34, 4},
        {"VBR,D0 on the 68010", 2, 0x4E7A, 0x0801, 12, 0},
        {"CAAR,D0 on the 68010", 2, 0x4E7A, 0x0802, 12 + 34, 4},
        {"CAAR,D0 on the 68020", 4, 0x4E7A, 0x0802, 12, 0},
        {"CACR,D0 on the CPU32", 8, 0x4E7A, 0x0002, 12, 0},
        {"unknown code on the 68020", 4, 0x4E7A, 0x0003, 12 + 34, 4},
        {"D0,SFC on the 68010", 2, 0x4E7B, 0x0000, 10, 0},
        {"D0,MSP on the 68010", 2, 0x4E7B, 0x0803, 10 + 34, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = makeBoard(c.model);
        b->code({c.op, c.ext});
        // Models after the 68000 add VBR to the vector offset. With zero, vector 4 is read from
        // address 16, where start() put the handler.
        b->m68k_cpu.vbr = 0;
        b->m68k_cpu.caar = 0x55;
        b->m68k_cpu.cacr = 0x66;
        b->d(0) = 0x12345677;
        EXPECT_EQ(b->execute(), c.cycles);
        if (c.vector) {
            EXPECT_EQ(b->pc(), handler(c.vector));
            EXPECT_EQ(b->d(0), 0x12345677u);
        } else {
            EXPECT_EQ(b->pc(), kCode + 4);
        }
    }
}

// Four moves in sequence: VBR to D0, D0 to SFC, D1 to DFC and USP to A1. SFC and DFC keep three
// bits, so 0x12345677 becomes 7 and 0xFFFFFFFA becomes 2.
TEST(M68000Control, MovecRegisters)
{
    auto b = makeBoard(2);
    b->m68k_cpu.vbr = 0x400;
    b->code({0x4E7A, 0x0801, 0x4E7B, 0x0000, 0x4E7B, 0x1001, 0x4E7A, 0x9800});
    b->d(0) = 0;
    b->d(1) = 0xFFFFFFFA;
    b->m68k_cpu.sp[0] = 0xABCD;
    b->execute();
    EXPECT_EQ(b->d(0), 0x400u);
    b->d(0) = 0x12345677;
    b->execute();
    EXPECT_EQ(b->m68k_cpu.sfc, 7u);
    b->execute();
    EXPECT_EQ(b->m68k_cpu.dfc, 2u);
    b->execute();
    EXPECT_EQ(b->a(1), 0xABCDu) << "USP into A1";

    // ISP is A7 while it is the active stack; MSP is then the saved slot.
    auto c = makeBoard(4);
    // A0 to ISP, A1 to MSP, then ISP to D2. With M clear the write to ISP lands in A7, while the
    // write to MSP lands in sp[3] and leaves A7 at 0x7000.
    c->code({0x4E7B, 0x8804, 0x4E7B, 0x9803, 0x4E7A, 0x2804});
    c->a(0) = 0x7000;
    c->a(1) = 0x6000;
    c->execute();
    EXPECT_EQ(c->a(7), 0x7000u);
    c->execute();
    EXPECT_EQ(c->m68k_cpu.sp[3], 0x6000u);
    EXPECT_EQ(c->a(7), 0x7000u);
    c->execute();
    EXPECT_EQ(c->d(2), 0x7000u);
}

TEST(M68000Control, MovecInUserModeIsPrivileged)
{
    auto b = makeBoard(2);
    b->code({0x4E7A, 0x0801});
    b->m68k_cpu.sp[0] = 0x9000;
    b->setSr(0);
    b->log.clear();
    EXPECT_EQ(b->execute(), 34u);
    EXPECT_EQ(b->pc(), handler(8));
    // Only the opcode was fetched before the trap: no extension word.
    EXPECT_TRUE(b->accesses('P').empty());
}

TEST(M68000Control, MovesUsesSfcAndDfc)
{
    SpaceBoard b;
    // MOVES.B D1,-(A7); MOVES.W (A0),A2; MOVES.L D0,(A1); MOVES.L D0,(A1) in user mode.
    b.start(2, {0x0E27, 0x1800, 0x0E50, 0xA000, 0x0E91, 0x0800, 0x0E91, 0x0800});
    // Reads must go out with SFC and writes with DFC, so the two differ and the recorded pairs
    // show which one each move used.
    b.m68k_cpu.dfc = 5;
    b.m68k_cpu.sfc = 1;
    b.m68k_cpu.dr[1] = 0x12345678;
    b.m68k_cpu.ar[0] = 0x3000;
    b.m68k_cpu.ar[1] = 0x3100;
    b.m68k_cpu.dr[0] = 0xCAFEF00D;
    b.put16(0x3000, 0x8000);
    EXPECT_EQ(b.execute(), 20u);
    // A byte predecrement on A7 steps by 2 to keep the stack even, from 0x8000 to 0x7FFE. The byte
    // stored is the low one of D1.
    EXPECT_EQ(b.m68k_cpu.ar[7], 0x7FFEu);
    EXPECT_EQ(b.mem[0x7FFE], 0x78);
    EXPECT_EQ(b.execute(), 18u);
    // A word loaded into an address register is sign-extended, so 0x8000 becomes 0xFFFF8000.
    EXPECT_EQ(b.m68k_cpu.ar[2], 0xFFFF8000u);
    EXPECT_EQ(b.execute(), 8u);
    EXPECT_EQ(b.r16(0x3100), 0xCAFEu);
    const std::vector<std::pair<uint32_t, uint32_t>> want = {{0x7FFE, 5}, {0x3000, 1}, {0x3100, 5}};
    EXPECT_EQ(b.spaces, want);
    // The fourth MOVES now runs in user mode: it takes the privilege violation through vector 8
    // and makes no alternate-space access, so spaces stays at three entries.
    b.setSr(0);
    b.put32(0x3100, 0);
    EXPECT_EQ(b.execute(), 34u);
    EXPECT_EQ(b.m68k_cpu.pc, 0x2000u + 8 * 16);
    EXPECT_EQ(b.m68k_cpu.ar[1], 0x3100u);
    EXPECT_EQ(b.spaces.size(), 3u);

    SpaceBoard c;
    c.start(1, {0x0E91, 0x0800});
    c.execute();
    EXPECT_EQ(c.m68k_cpu.pc, 0x2000u + 4 * 16) << "MOVES on the 68000";
}

namespace {

// Runs one CPU32 opcode through the handler the CPU32 processor installs.
std::unique_ptr<TestBoard> cpu32Board(std::initializer_list<uint16_t> code)
{
    // The first reset, done in makeBoard, is what fills the opcode table, so these entries have to
    // be set after it. The range is 64 opcodes, one for each six-bit effective address.
    auto b = makeBoard(8);
    for (uint32_t op = 0xF800; op <= 0xF83F; ++op)
        b->opcode_table[op] = &m68kLpstopTbl;
    b->code(code);
    return b;
}

} // namespace

// The third word is the new status register. 0x2000 keeps supervisor mode, sets the interrupt mask
// to 0 and stops with the PC past all six bytes. 0x0700 has the supervisor bit clear, which is a
// privilege violation even from supervisor mode, and so is 0x2700 from user mode. Neither of these
// may leave stopped set.
TEST(M68000Cpu32, Lpstop)
{
    auto b = cpu32Board({0xF800, 0x01C0, 0x2000});
    b->execute();
    EXPECT_EQ(b->m68k_cpu.stopped, 1u);
    EXPECT_EQ(b->m68k_cpu.int_mask, 0u);
    EXPECT_EQ(b->pc(), kCode + 6);

    auto p = cpu32Board({0xF800, 0x01C0, 0x0700});
    p->execute();
    EXPECT_EQ(p->m68k_cpu.stopped, 0u);
    EXPECT_EQ(p->pc(), handler(8));

    auto u = cpu32Board({0xF800, 0x01C0, 0x2700});
    u->m68k_cpu.sp[0] = 0x9000;
    u->setSr(0);
    u->execute();
    EXPECT_EQ(u->m68k_cpu.stopped, 0u);
    EXPECT_EQ(u->pc(), handler(8));
}

// The lookup gives Y0 + (Y1 - Y0) * f / 256, where f is the low byte of Dx. With 10, 20 and f =
// 0x80 the rounded form gives 10 + 10 * 128 / 256 = 15; the unrounded form keeps eight fraction
// bits, 10 * 256 + 10 * 128 = 0x0F00. In the extension word bits 14 to 12 name Dx, bit 11 selects
// signed, bit 10 unrounded, bits 7 and 6 the size.
TEST(M68000Cpu32, TableLookups)
{
    struct TblCase {
        const char* name;
        std::vector<uint16_t> code;
        uint32_t y0, y1, dx; // Y0 in D0 (register form), Y1 in D1, Dx = D2
        uint32_t result;
        uint32_t ccr;
        uint32_t cycles;
    };
    // The signed word row is 100 - 200 * 64 / 256 = 50; unrounded, -100 * 64 = -6400 is 0xFFFFE700
    // and sets N. Unrounded longs are scaled by 256 and can overflow: 0x007FFFFF still fits as
    // 0x7FFFFF00, but 0x00800000 gives 0x80000000 with N and V.
    const TblCase cases[] = {
        {"tblu.b rounds", {0xF800, 0x2001}, 10, 20, 0x80, 15, 0, 30},
        {"tbluN.b keeps the fraction", {0xF800, 0x2401}, 10, 20, 0x80, 0x00000F00, 0, 40},
        {"tbls.w", {0xF800, 0x2841}, 100, 0xFF9C, 0x40, 50, 0, 30},
        {"tblsn.w negative", {0xF800, 0x2C41}, 0, 0xFF9C, 0x40, 0xFFFFE700, 8, 34},
        {"tblu.b replaces only the low byte", {0xF800, 0x2001}, 0, 0, 0x12345600, 0x12345600, 4, 30},
        {"tblun.l above 24 bits sets V", {0xF800, 0x2481}, 0x01000000, 0x01000000, 0, 0, 6, 40},
        {"tblsn.l within range", {0xF800, 0x2C81}, 0x007FFFFF, 0x007FFFFF, 0, 0x7FFFFF00, 0, 34},
        {"tblsn.l beyond range sets V", {0xF800, 0x2C81}, 0x00800000, 0x00800000, 0, 0x80000000, 10, 34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // code() takes an initializer list and not a vector, so the words are stored one at a time
        // below.
        auto b = cpu32Board({});
        for (size_t i = 0; i < c.code.size(); ++i)
            b->put16(kCode + 2 * static_cast<uint32_t>(i), c.code[i]);
        b->d(0) = c.y0;
        b->d(1) = c.y1;
        b->d(2) = c.dx;
        // V and C start set so that the instruction has to replace them, while X has to survive,
        // hence the X in the expected flags.
        b->setCcr(X | V | C);
        EXPECT_EQ(b->execute(), c.cycles);
        EXPECT_EQ(b->d(2), c.result);
        EXPECT_EQ(b->ccrImage(), c.ccr | X);
    }
}

TEST(M68000Cpu32, TableInMemoryAndIllegalForms)
{
    // TBLU.L (A0),D2 with D2 bits 15-8 = 3 reads entries 3 and 4.
    auto b = cpu32Board({0xF810, 0x2180});
    b->a(0) = 0x3000;
    // Bits 15 to 8 are the entry number 3 and 0x40 is the fraction. Entries are four bytes wide,
    // so the first read falls at 0x3000 + 3 * 4 = 0x300C, and the result is 1000 + 1000 * 64 / 256
    // = 1250.
    b->d(2) = 0x0340;
    b->put32(0x300C, 1000);
    b->put32(0x3010, 2000);
    EXPECT_EQ(b->execute(), 38u);
    EXPECT_EQ(b->d(2), 1250u);
    const auto r = b->accesses('R');
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].address, 0x300Cu);
    EXPECT_EQ(r[1].address, 0x3010u);

    // Each word has a field the instruction rejects: 0x8001 sets bit 15, 0x2201 bit 9 and 0x2009
    // bit 3, 0x20C1 asks for size 3, and 0x2181 is the memory form applied to a data register.
    for (const uint16_t ext : {0x8001, 0x2201, 0x20C1, 0x2009, 0x2181}) {
        SCOPED_TRACE(ext);
        auto i = cpu32Board({0xF800, ext});
        i->execute();
        EXPECT_EQ(i->pc(), handler(4));
        // The CPU32 frame is eight bytes, with SR at the bottom and the PC two bytes up, so the PC
        // sits at kStack - 6.
        EXPECT_EQ(i->get32(kStack - 6), kCode) << "stacked PC is the instruction";
    }
    // The memory form does not take a data register operand.
    auto m = cpu32Board({0xF800, 0x2100});
    m->execute();
    EXPECT_EQ(m->pc(), handler(4));
}

// Offsets count from the most significant bit. In the extension word bit 11 takes the offset from
// a register and bit 5 the width; otherwise bits 10 to 6 and 4 to 0 hold them, with width 0
// meaning 32. N is the top bit of the field and Z means it is zero. bfchg, bfset and bfclr judge
// the field before changing it, bfins judges the inserted value.
TEST(M68000BitField, Registers)
{
    // A register field wraps from bit 0 back to bit 31: {28:8} of 0xA000000B joins B and A into
    // 0xBA. Offsets are taken modulo 32, so 0x25 is 5, and bfffo returns 5 + 3 for a first set bit
    // at position 8. With no set bit it returns offset plus width, 5 + 8 = 13.
    runCases({
        {"bfextu {28:8}", {0xE9C0, 0x1708}, {{D0, 0xA000000B}}, {}, {{D1, 0xBA}, {CCR, N}}, {}, 8, 4},
        {"bfextu width 0 is 32", {0xE9C0, 0x1000}, {{D0, 0x12345678}}, {}, {{D1, 0x12345678}}, {}, 8, 4},
        {"bfextu width register 33 is 1",
         {0xE9C0, 0x1023},
         {{D0, 0x80000000}, {D3, 33}},
         {},
         {{D1, 1}, {CCR, N}},
         {},
         8,
         4},
        {"bfchg {8:8}", {0xEAC0, 0x0208}, {{D0, 0}}, {}, {{D0, 0x00FF0000}, {CCR, Z}}, {}, 12, 4},
        {"bfset {8:8}", {0xEEC0, 0x0208}, {{D0, 0x00120000}}, {}, {{D0, 0x00FF0000}, {CCR, 0}}, {}, 12, 4},
        {"bfclr {8:8}", {0xECC0, 0x0208}, {{D0, 0xFFFFFFFF}}, {}, {{D0, 0xFF00FFFF}, {CCR, N}}, {}, 12, 4},
        {"bfins wraps round bit 0",
         {0xEFC0, 0x1784},
         {{D1, 0xA}, {D0, 0}},
         {},
         {{D0, 0x80000002}, {CCR, N}},
         {},
         10,
         4},
        {"bfexts {0:32}", {0xEBC0, 0x1000}, {{D0, 0x80000001}}, {}, {{D1, 0x80000001}, {CCR, N}}, {}, 8, 4},
        {"bfexts {0:8}", {0xEBC0, 0x1008}, {{D0, 0x80000000}}, {}, {{D1, 0xFFFFFF80}, {CCR, N}}, {}, 8, 4},
        {"bfffo of zero", {0xEDC0, 0x1148}, {{D0, 0}}, {}, {{D1, 13}, {CCR, Z}}, {}, 18, 4},
        {"bfffo with a register offset",
         {0xEDC0, 0x1888},
         {{D2, 0x25}, {D0, 0x00800000}},
         {},
         {{D1, 5 + 3}},
         {},
         18,
         4},
        {"bftst keeps X, V and C",
         {0xE8C0, 0x0008},
         {{D0, 0}, {CCR, X | V | C | N}},
         {},
         {{CCR, X | Z | V | C}},
         {},
         6,
         4},
        {"bfextu on the 68000 runs all the same",
         {0xE9C0, 0x1708},
         {{D0, 0xA000000B}},
         {},
         {{D1, 0xBA}},
         {},
         8,
         1},
        {"one register as field, offset, width and destination",
         {0xE9C0, 0x0020 | 0x0800},
         {{D0, 0x24}},
         {},
         {{D0, 0x24 >> 0 & 0}},
         {},
         8,
         4},
    });
}

// In memory a field runs on into later bytes: {4:32} starts in the middle of 0x3000 and ends in
// 0x3004, so 0x12345678 followed by 0x9F yields 0x23456789. bfffo does not reduce its offset here:
// 0x25 begins at bit 5 of 0x3004, the set bit is four places on, and the result is 0x29.
TEST(M68000BitField, Memory)
{
    runCases({
        {"bfextu (A0){4:32} reaches the fifth byte",
         {0xE9D0, 0x1100},
         {{A0, 0x3000}},
         {{0x3000, 4, 0x12345678}, {0x3004, 1, 0x9F}},
         {{D1, 0x23456789}},
         {},
         23,
         4},
        {"bfset (A0){4:32}",
         {0xEED0, 0x0100},
         {{A0, 0x3000}},
         {{0x3000, 4, 0}, {0x3004, 1, 0x05}},
         {{CCR, Z}},
         {{0x3000, 4, 0x0FFFFFFF}, {0x3004, 1, 0xF5}},
         28,
         4},
        {"bfins (d16,A0)",
         {0xEFE8, 0x10C8, 0x0010},
         {{A0, 0x3000}, {D1, 0xAB}},
         {{0x3010, 4, 0xFFFFFFFF}},
         {{CCR, N}},
         {{0x3010, 4, 0xF57FFFFF}},
         29,
         4},
        {"register offset -8",
         {0xE9D0, 0x1888},
         {{A0, 0x3001}, {D2, 0xFFFFFFF8}},
         {{0x3000, 1, 0x5A}},
         {{D1, 0x5A}},
         {},
         23,
         4},
        {"bfffo memory keeps the whole offset",
         {0xEDD0, 0x1888},
         {{A0, 0x3000}, {D2, 0x25}},
         {{0x3004, 4, 0x00400000}},
         {{D1, 0x25 + 4}},
         {},
         36,
         4},
        {"bfchg (xxx).L",
         {0xEAF9, 0x0004, 0x0000, 0x3000},
         {},
         {{0x3000, 1, 0xF0}},
         {{CCR, N}},
         {{0x3000, 1, 0x00}},
         36,
         4},
        {"bftst (d16,PC)", {0xE8FA, 0x0008, 0x0002, 0x0000}, {}, {}, {{CCR, Z}}, {}, 25, 4},
    });
}

TEST(M68000BitField, FifthByteOrder)
{
    auto b = makeBoard(4);
    b->code({0xEED0, 0x0100});
    b->a(0) = 0x3000;
    b->execute();
    // The fifth byte is read before the long at 0x3000, then each part is read again just before
    // it is written. Opcode and extension fetches are filtered out.
    std::vector<std::pair<char, uint32_t>> got;
    for (const auto& a : b->log)
        if (a.kind == 'R' || a.kind == 'W')
            got.emplace_back(a.kind, a.address);
    const std::vector<std::pair<char, uint32_t>> want = {{'R', 0x3004}, {'R', 0x3000}, {'R', 0x3000},
                                                         {'W', 0x3000}, {'R', 0x3004}, {'W', 0x3004}};
    EXPECT_EQ(got, want);
}

TEST(M68000BitField, OffsetNearTopOfAddressSpace)
{
    // A register offset of 0xFFFFFFFF: base + 0x1FFFFFFF, bit 7, with no undefined arithmetic.
    auto b = makeBoard(4);
    b->code({0xE9D0, 0x1841});
    b->a(0) = 0x00000001;
    b->d(1) = 0xFFFFFFFF;
    // The board masks addresses to 24 bits, so this byte lands at address 0. That overwrites part
    // of the reset vector, which makeBoard has already used; the log still shows the full address.
    b->put8(0x20000000 & 0xFFFFFF, 0x01);
    b->execute();
    EXPECT_EQ(b->d(1), 1u);
    EXPECT_EQ(b->accesses('R')[0].address, 0x20000000u);
}

// Bits 8 to 6 of the extension word are the update register Du and bits 2 to 0 the compare
// register Dc. Only the operand size takes part: a word compare ignores the upper half of D1, and
// a failed one replaces the low half, giving 0xFFFF1235. Flags come from memory minus Dc with X
// kept, so 0x80000000 - 1 overflows and sets V.
TEST(M68000Cas, CasForms)
{
    runCases({
        {"cas.w equal writes Du",
         {0x0CD0, 0x0081},
         {{A0, 0x3000}, {D1, 0xFFFF1234}, {D2, 0xABCD}},
         {{0x3000, 2, 0x1234}},
         {{D1, 0xFFFF1234}, {CCR, Z}},
         {{0x3000, 2, 0xABCD}},
         19,
         4},
        {"cas.w unequal loads Dc",
         {0x0CD0, 0x0081},
         {{A0, 0x3000}, {D1, 0xFFFF1234}, {D2, 0xABCD}, {CCR, X}},
         {{0x3000, 2, 0x1235}},
         {{D1, 0xFFFF1235}, {CCR, X}},
         {{0x3000, 2, 0x1235}},
         19,
         4},
        {"cas.b (A7)+ moves A7 by 2", {0x0ADF, 0x0040}, {{A7, 0x4000}}, {}, {{A7, 0x4002}}, {}, 19, 4},
        {"cas.b (A3)+ moves A3 by 1", {0x0ADB, 0x0040}, {{A3, 0x4000}}, {}, {{A3, 0x4001}}, {}, 19, 4},
        {"cas.l -(A2) fails",
         {0x0EE2, 0x0040},
         {{A2, 0x4004}, {D0, 1}},
         {{0x4000, 4, 0x80000000}},
         {{A2, 0x4000}, {D0, 0x80000000}, {CCR, V}},
         {},
         25,
         4},
        {"cas.l (xxx).L",
         {0x0EF9, 0x0040, 0x0000, 0x4000},
         {{D1, 9}},
         {},
         {{CCR, Z}},
         {{0x4000, 4, 9}},
         31,
         4},
        {"cas.w on the 68010 is illegal",
         {0x0CD0, 0x0081},
         {{A0, 0x3000}},
         {},
         {{PC, handler(4)}},
         {},
         34,
         2},
        {"cas2.w on the 68000 is illegal",
         {0x0CFC, 0x8000, 0x9000},
         {},
         {},
         {{PC, handler(4)}},
         {{kStack - 4, 4, kCode}},
         34,
         1},
    });
}

TEST(M68000Cas, Cas2)
{
    // CAS2.L D0:D1,D2:D3,(A0):(D4)
    const std::vector<uint16_t> code = {0x0EFC, 0x8080, 0x40C1};
    // Flags come from the first pair that differs: 4 - 5 borrows and sets N and C, while 8 - 6
    // leaves all clear. A mismatch loads both compare registers, operand 1 first, so when both are
    // D0 the value 3 of operand 2 stays.
    runCases({
        {"both equal writes both",
         code,
         {{A0, 0x3000}, {D4, 0x3100}, {D0, 5}, {D1, 6}, {D2, 50}, {D3, 60}},
         {{0x3000, 4, 5}, {0x3100, 4, 6}},
         {{CCR, Z}},
         {{0x3000, 4, 50}, {0x3100, 4, 60}},
         22,
         4},
        {"first fails: flags of the first, both loaded",
         code,
         {{A0, 0x3000}, {D4, 0x3100}, {D0, 5}, {D1, 6}},
         {{0x3000, 4, 4}, {0x3100, 4, 7}},
         {{D0, 4}, {D1, 7}, {CCR, N | C}},
         {{0x3000, 4, 4}},
         25,
         4},
        {"second fails",
         code,
         {{A0, 0x3000}, {D4, 0x3100}, {D0, 5}, {D1, 6}},
         {{0x3000, 4, 5}, {0x3100, 4, 8}},
         {{D0, 5}, {D1, 8}, {CCR, 0}},
         {},
         25,
         4},
        {"cas2.w loads the low word",
         {0x0CFC, 0x8080, 0x40C1},
         {{A0, 0x3000}, {D4, 0x3100}, {D0, 0xABCD0000}, {D1, 0}},
         {{0x3000, 2, 0x1234}, {0x3100, 2, 0}},
         {{D0, 0xABCD1234}},
         {},
         25,
         4},
        {"equal compare registers keep operand 2",
         {0x0EFC, 0x8080, 0x40C0},
         {{A0, 0x3000}, {D4, 0x3100}, {D0, 1}},
         {{0x3000, 4, 2}, {0x3100, 4, 3}},
         {{D0, 3}},
         {},
         25,
         4},
    });
}

// Memory at 0x3000 holds 1 against 0 in D0, so the first compare already fails, yet the second
// operand must still be read and nothing written.
TEST(M68000Cas, Cas2ReadsBothBeforeComparing)
{
    auto b = makeBoard(4);
    b->code({0x0EFC, 0x8080, 0x40C1});
    b->a(0) = 0x3000;
    b->d(4) = 0x3100;
    b->put32(0x3000, 1);
    b->execute();
    const auto r = b->accesses('R');
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].address, 0x3000u);
    EXPECT_EQ(r[1].address, 0x3100u);
    EXPECT_TRUE(b->accesses('W').empty());
}

// Every CPU32 opcode with extension words of every kind: each either runs or takes an exception,
// and the sanitizer build sees the extreme table entries.
TEST(M68000Cpu32, EveryFormRunsOrTraps)
{
    auto b = cpu32Board({});
    b->logging = false;
    const uint16_t extensions[] = {0x0000, 0x2001, 0x2C81, 0x2D81, 0x2180,
                                   0x2D80, 0x3DC0, 0xFFFF, 0x01C0, 0x0DC0};
    for (uint32_t op = 0xF800; op <= 0xF83F; ++op) {
        for (const uint16_t ext : extensions) {
            SCOPED_TRACE(testing::Message() << std::hex << op << " " << ext);
            // State is set again for each form, since the one before may have stopped the CPU,
            // changed SR or pushed a frame.
            b->m68k_cpu.stopped = 0;
            b->setSr(0x2700);
            b->a(7) = kStack;
            for (int i = 0; i < 7; ++i) {
                b->d(i) = 0x80000000u >> i | 0xFF;
                b->a(i) = 0x3000;
            }
            // 0x2700 stands where LPSTOP expects its new status register, with the supervisor bit
            // set.
            b->code({static_cast<uint16_t>(op), ext, 0x2700, 0x0010, 0x0000}, kCode);
            b->setPc(kCode);
            b->execute();
            EXPECT_TRUE(b->pc() > kCode || b->pc() >= kHandlers);
        }
    }
}
