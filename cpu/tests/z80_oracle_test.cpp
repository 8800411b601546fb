// Differential runs of z80cpu against libz80ex, which serves only as a black-box reference for
// instruction results (registers, flags including X and Y, memory, port writes) and for the
// documented cycle counts of every opcode, taken and not taken.
#include "base/testsupport/tools.h"
#include "cpu/tests/z80_asm.h"
#include "cpu/tests/z80_testboard.h"
#include "cpu/z80tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

extern "C" {
#include <z80ex/z80ex.h>
}

namespace {

struct Oracle {
    std::array<uint8_t, 65536> mem{};
    std::vector<Z80TestBoard::PortWrite> outs;
    Z80EX_CONTEXT* cpu = nullptr;

    static Z80EX_BYTE mread(Z80EX_CONTEXT*, Z80EX_WORD a, int, void* u)
    {
        return static_cast<Oracle*>(u)->mem[a];
    }
    static void mwrite(Z80EX_CONTEXT*, Z80EX_WORD a, Z80EX_BYTE v, void* u)
    {
        static_cast<Oracle*>(u)->mem[a] = v;
    }
    static Z80EX_BYTE pread(Z80EX_CONTEXT*, Z80EX_WORD p, void*) { return Z80TestBoard::portValue(p); }
    static void pwrite(Z80EX_CONTEXT*, Z80EX_WORD p, Z80EX_BYTE v, void* u)
    {
        static_cast<Oracle*>(u)->outs.push_back({p, v});
    }
    static Z80EX_BYTE intread(Z80EX_CONTEXT*, void*) { return 0xFF; }

    Oracle() { cpu = z80ex_create(mread, this, mwrite, this, pread, this, pwrite, this, intread, this); }
    ~Oracle() { z80ex_destroy(cpu); }
    Oracle(const Oracle&) = delete;
    Oracle& operator=(const Oracle&) = delete;

    // One whole instruction: z80ex stops after each prefix byte.
    int step()
    {
        int t = 0;
        do {
            t += z80ex_step(cpu);
        } while (z80ex_last_op_type(cpu) != 0);
        return t;
    }
    void set(Z80_REG_T r, uint32_t v) { z80ex_set_reg(cpu, r, static_cast<Z80EX_WORD>(v)); }
    uint32_t get(Z80_REG_T r) { return z80ex_get_reg(cpu, r); }
};

void copyState(const Z80TestBoard& b, Oracle& o)
{
    const Z80_Regs& r = b.regs;
    o.set(regAF, r.AF), o.set(regBC, r.BC), o.set(regDE, r.DE), o.set(regHL, r.HL);
    o.set(regAF_, r.AF2), o.set(regBC_, r.BC2), o.set(regDE_, r.DE2), o.set(regHL_, r.HL2);
    o.set(regIX, r.IX), o.set(regIY, r.IY), o.set(regPC, r.PC), o.set(regSP, r.SP);
    o.set(regI, r.I), o.set(regR, r.R & 0x7F), o.set(regR7, r.R_2 & 0x80), o.set(regIM, r.IM);
    o.set(regIFF1, r.IFF1), o.set(regIFF2, r.IFF2);
    o.mem = b.mem;
}

// Compares everything an instruction can change; returns a description of the first difference.
// The reference's known departures from the behaviour this core implements are masked here and
// nowhere else:
// - on a repeating pass of a block instruction the NMOS part puts PC's high byte into X and Y and,
//   for the I/O blocks, works H and P/V once more; the reference leaves them as the single form;
// - SCF and CCF take X and Y from A alone in the reference; this core keeps F's X and Y as well
//   when the instruction before computed no flags (here a lone DD/FD prefix);
// - a DD/FD prefix without an index form is a step of its own here and re-fetches the opcode,
//   so R advances once more than in the reference.
struct Mask {
    uint8_t flags = 0xFF;
    bool checkR = true;
};

std::string compare(Z80TestBoard& b, Oracle& o, Mask mask = {})
{
    const Z80_Regs& r = b.regs;
    struct {
        const char* name;
        uint32_t ours;
        Z80_REG_T reg;
    } items[] = {
        {"AF", r.AF, regAF},    {"BC", r.BC, regBC},    {"DE", r.DE, regDE},       {"HL", r.HL, regHL},
        {"AF'", r.AF2, regAF_}, {"BC'", r.BC2, regBC_}, {"DE'", r.DE2, regDE_},    {"HL'", r.HL2, regHL_},
        {"IX", r.IX, regIX},    {"IY", r.IY, regIY},    {"PC", r.PC, regPC},       {"SP", r.SP, regSP},
        {"I", r.I, regI},       {"IM", r.IM, regIM},    {"IFF1", r.IFF1, regIFF1}, {"IFF2", r.IFF2, regIFF2},
    };
    char buf[128];
    for (const auto& it : items) {
        uint32_t theirs = o.get(it.reg);
        uint32_t ours = it.ours;
        if (it.reg == regAF) {
            ours &= 0xFF00 | mask.flags;
            theirs &= 0xFF00 | mask.flags;
        }
        if (ours != theirs) {
            std::snprintf(buf, sizeof buf, "%s ours %04X z80ex %04X", it.name, it.ours, theirs);
            return buf;
        }
    }
    uint32_t ourR = ((r.R_2 & 0x80) | (r.R & 0x7F));
    uint32_t theirR = (o.get(regR) & 0x7F) | (o.get(regR7) & 0x80);
    if (mask.checkR && ourR != theirR) {
        std::snprintf(buf, sizeof buf, "R ours %02X z80ex %02X", ourR, theirR);
        return buf;
    }
    if (b.mem != o.mem) {
        for (size_t i = 0; i < b.mem.size(); ++i)
            if (b.mem[i] != o.mem[i]) {
                std::snprintf(buf, sizeof buf, "memory %04zX ours %02X z80ex %02X", i, b.mem[i], o.mem[i]);
                return buf;
            }
    }
    if (b.outs != o.outs)
        return "port writes differ";
    return {};
}

// Runs one instruction on both cores from the same random state.
std::string runBoth(Z80TestBoard& b, std::initializer_list<uint8_t> code, std::mt19937& rng, int ourSteps = 1,
                    Mask mask = {})
{
    static const std::array<uint8_t, 65536> noise = [] {
        std::array<uint8_t, 65536> m{};
        std::mt19937 g(99);
        for (auto& x : m)
            x = static_cast<uint8_t>(g());
        return m;
    }();
    auto rnd16 = [&] { return static_cast<uint32_t>(rng() & 0xFFFF); };
    b.mem = noise;
    b.reset();
    b.load(code, 0x8000);
    Z80_Regs& r = b.regs;
    r.AF = rnd16(), r.BC = rnd16(), r.DE = rnd16(), r.HL = rnd16();
    r.AF2 = rnd16(), r.BC2 = rnd16(), r.DE2 = rnd16(), r.HL2 = rnd16();
    r.IX = rnd16(), r.IY = rnd16(), r.SP = rnd16(), r.I = rng() & 0xFF;
    r.R = rng() & 0x7F, r.R_2 = rng() & 0x80, r.IM = rng() % 3;
    r.IFF1 = r.IFF2 = rng() & 1;
    r.PC = 0x8000;
    b.outs.clear();
    // Short block counts keep repeats inside one step comparable: both cores run one pass.
    Oracle o;
    copyState(b, o);
    uint8_t first = code.begin()[0];
    if ((first == 0xDD || first == 0xFD) && !z80tables::hasIndexForm(code.begin()[1]))
        first = code.begin()[1];
    bool eiWindow = first == 0xFB && !r.IFF1;
    int ours = 0;
    for (int i = 0; i < ourSteps; ++i)
        ours += b.execute();
    int theirs = o.step();
    if (eiWindow) // EI runs the next instruction in the same step
        theirs += o.step();
    if (ours != theirs)
        return "cycles ours " + std::to_string(ours) + " z80ex " + std::to_string(theirs);
    bool blockRepeat = code.size() >= 2 && code.begin()[0] == 0xED && (code.begin()[1] & 0xF4) == 0xB0 &&
                       b.regs.PC == 0x8000;
    if (blockRepeat)
        mask.flags = (code.begin()[1] & 2) ? 0xC3 : 0xD7;
    return compare(b, o, mask);
}

struct Page {
    const char* name;
    std::vector<uint8_t> prefix;
};

TEST(Z80Oracle, EveryOpcodeOnRandomStates)
{
    const Page pages[] = {{"unprefixed", {}}, {"CB", {0xCB}},          {"ED", {0xED}},         {"DD", {0xDD}},
                          {"FD", {0xFD}},     {"DD CB", {0xDD, 0xCB}}, {"FD CB", {0xFD, 0xCB}}};
    std::mt19937 rng(1234);
    Z80TestBoard b;
    int failures = 0;
    for (const auto& page : pages) {
        for (int op = 0; op < 256; ++op) {
            bool xy = page.prefix.size() == 1 && page.prefix[0] != 0xCB && page.prefix[0] != 0xED;
            if (page.prefix.empty() && (op == 0x76 || op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD))
                continue; // HALT and lone prefixes have their own tests
            if (xy && (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD || op == 0x76))
                continue;
            if (page.prefix.size() == 1 && page.prefix[0] == 0xED && op == 0xFE)
                continue; // the board's patch hook
            for (int trial = 0; trial < 8 && failures < 20; ++trial) {
                uint8_t d = static_cast<uint8_t>(rng());
                uint8_t n1 = static_cast<uint8_t>(rng()), n2 = static_cast<uint8_t>(rng());
                std::string diff;
                if (page.prefix.size() == 2)
                    diff = runBoth(b, {page.prefix[0], 0xCB, d, static_cast<uint8_t>(op)}, rng);
                else if (page.prefix.size() == 1) {
                    bool lone = xy && !z80tables::hasIndexForm(op);
                    bool scfCcf = op == 0x37 || op == 0x3F;
                    if (op == 0xFB)
                        n1 = 0x00; // EI runs the next instruction with it
                    diff =
                        runBoth(b, {page.prefix[0], static_cast<uint8_t>(op), n1, n2, d}, rng, lone ? 2 : 1,
                                Mask{static_cast<uint8_t>(lone && scfCcf ? 0xD7 : 0xFF), !lone});
                } else
                    diff = runBoth(b, {static_cast<uint8_t>(op), op == 0xFB ? uint8_t{0} : n1, n2}, rng);
                if (!diff.empty()) {
                    ADD_FAILURE() << page.name << " " << std::hex << op << ": " << diff;
                    ++failures;
                    break;
                }
            }
        }
    }
}

TEST(Z80Oracle, DaaOverAllInputs)
{
    Z80TestBoard b;
    for (int flags = 0; flags < 8; ++flags) {
        for (int a = 0; a < 256; ++a) {
            b.reset();
            b.mem[0] = 0x27;
            uint8_t f = static_cast<uint8_t>(((flags & 1) ? 0x01 : 0) | ((flags & 2) ? 0x10 : 0) |
                                             ((flags & 4) ? 0x02 : 0));
            b.regs.AF = static_cast<uint32_t>(a << 8 | f);
            Oracle o;
            copyState(b, o);
            b.execute();
            o.step();
            ASSERT_EQ(b.regs.AF, o.get(regAF)) << "A " << a << " flags " << flags;
        }
    }
}

// Programs that run block moves, compares and I/O over several passes, the rotate and shift
// groups, and BIT/SET/RES on indexed operands, compared after every instruction.
constexpr const char* kZ80Programs[][2] = {
    {"blocks", R"(
 org 0
 ld sp,0xf000
 ld hl,data
 ld de,0x9000
 ld bc,12
 ldir
 ld hl,0x900b
 ld de,0x9105
 ld bc,7
 lddr
 ld hl,data
 ld bc,20
 ld a,0x33
 cpir
 ld hl,data+11
 ld bc,5
 ld a,0xee
 cpdr
 ld hl,data
 ld bc,0x0580
 otir
 ld bc,0x06fe
 ld hl,0x9200
 inir
 ld bc,0x0412
 indr
 ld hl,data+3
 ld bc,0x0391
 otdr
 ldi
 ldd
 cpi
 cpd
 ini
 ind
 outi
 outd
 halt
data: db 0x11,0x22,0x33,0x44,0x80,0x7f,0xff,0x00,0x01,0xee,0x55,0xaa,0x19
)"},
    {"rotates", R"(
 org 0
 ld sp,0xf000
 ld ix,0x9000
 ld iy,0x9100
 ld a,0x81
 ld b,0x5a
 ld hl,0x9010
 ld (hl),0xc3
 ld (ix+5),0x96
 ld (iy-3),0x3c
 rlca
 rrca
 rla
 rra
 rlc b
 rrc (hl)
 rl (ix+5)
 rr (iy-3)
 sla a
 sra (hl)
 srl (ix+5)
 defb 0xcb,0x30
 defb 0xdd,0xcb,0x05,0x36
 defb 0xfd,0xcb,0xfd,0x00
 rld
 rrd
 bit 7,(ix+5)
 bit 0,(iy-3)
 set 3,(ix+5)
 res 7,(iy-3)
 defb 0xdd,0xcb,0x05,0xc7
 defb 0xfd,0xcb,0xfd,0x81
 bit 3,(hl)
 scf
 ccf
 cpl
 neg
 daa
 halt
)"},
    {"arith", R"(
 org 0
 ld sp,0xf000
 ld a,0x7f
 ld b,0x01
 add a,b
 adc a,0xff
 sub 0x80
 sbc a,b
 and 0x0f
 xor 0xa5
 or 0x10
 cp 0x35
 inc a
 dec a
 ld hl,0x7fff
 ld de,0x0001
 add hl,de
 adc hl,de
 sbc hl,de
 ld ix,0x1234
 add ix,ix
 defb 0xdd,0x24
 defb 0xdd,0x85
 defb 0xfd,0x65
 push af
 pop bc
 ex af,af'
 exx
 ex (sp),hl
 call sub1
 jr nz,skip
 nop
skip: djnz skip
 ld a,i
 ld a,r
 ld (0x9000),a
 ld bc,(0x9000)
 ld (0x9002),ix
 in a,(0x12)
 out (0x34),a
 ld c,0x56
 in d,(c)
 out (c),e
 halt
sub1: ret
)"},
};

TEST(Z80Oracle, AssembledPrograms)
{
    ZENDRY_REQUIRE_TOOLS("z80asm");
    for (const auto& prog : kZ80Programs) {
        SCOPED_TRACE(prog[0]);
        auto bin = assembleZ80(prog[1], prog[0]);
        ASSERT_TRUE(bin) << "z80asm rejected the program";
        Z80TestBoard b;
        b.mem.fill(0);
        std::copy(bin->begin(), bin->end(), b.mem.begin());
        b.reset();
        Oracle o;
        copyState(b, o);
        for (int i = 0; i < 5000 && !b.regs.HALT; ++i) {
            uint16_t pc = static_cast<uint16_t>(b.regs.PC);
            uint8_t op0 = b.mem[pc], op1 = b.mem[(pc + 1) & 0xFFFF];
            b.execute();
            o.step();
            Mask mask;
            if (op0 == 0xED && (op1 & 0xF4) == 0xB0 && b.regs.PC == pc)
                mask.flags = (op1 & 2) ? 0xC3 : 0xD7;
            std::string diff = compare(b, o, mask);
            ASSERT_TRUE(diff.empty()) << "after the instruction at " << std::hex << pc << ": " << diff;
            // Carry on from our state so that one masked difference does not spread.
            copyState(b, o);
        }
        EXPECT_EQ(b.regs.HALT, 1u);
    }
}

} // namespace
