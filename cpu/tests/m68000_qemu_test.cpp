// Differential runs against Debian's qemu-m68k (user mode) as a black-box oracle: one small static
// program per model is assembled here, run under qemu and on the core, and the records it writes
// (flags, registers and a memory cell after each instruction over a table of inputs) are compared.
// The test skips when the cross assembler or qemu is missing.
#include "base/diagswitch.h"
#include "base/testsupport/tools.h"
#include "cpu/tests/m68000_board.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace m68ktest;

namespace {

constexpr uint32_t kLoad = 0x80000;
constexpr uint32_t kSyscall = 0xE00000;
constexpr int kRecord = 28;

bool run(const std::string& cmd)
{
    return std::system(cmd.c_str()) == 0;
}

std::vector<uint8_t> readAll(FILE* f)
{
    std::vector<uint8_t> out;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    return out;
}

const uint32_t kValues[] = {0,      1,          0x7F,       0x80,       0xFF,       0x7FFF,     0x8000,
                            0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x12345678, 0x0001FFFE, 0xFFFF8001};

// N and Z are undefined after a divide overflow; both sides clear them so that only defined flags
// are compared.
#define kUndefinedNZ "\nbvc.s 9f\nandi.b #0xf3,%ccr\n9:"

// Decimal operands are made valid (digits 0, 1, 8 and 9 only): the two disagree on other digits,
// which the chip does not define. N and V are undefined after ABCD, SBCD and NBCD.
#define kDecimal "andi.l #0x99999999,%d0\nandi.l #0x99999999,%d1\nandi.l #0x99999999,(%a0)\n"
#define kUndefinedNV "\nandi.b #0xf5,%ccr"

// Instructions that both processors run identically on user-mode state. They may use D0-D2, A0 (the
// buffer: the long at 0 holds D1, the long at 4 holds D0, the long at 12 points at the buffer) and A1
// (set to D0); D2 holds D0 AND 7.
const char* const kCommon[] = {
    "add.b %d1,%d0",
    "add.w %d1,%d0",
    "add.l %d1,%d0",
    "add.l (%a0),%d0",
    "add.w %d0,(%a0)",
    "add.b #0x81,%d0",
    "sub.b %d1,%d0",
    "sub.w %d1,%d0",
    "sub.l %d1,%d0",
    "sub.l %d0,(%a0)",
    "subi.w #0x8001,%d0",
    "addx.b %d1,%d0",
    "addx.w %d1,%d0",
    "addx.l %d1,%d0",
    "subx.b %d1,%d0",
    "subx.w %d1,%d0",
    "subx.l %d1,%d0",
    "addx.w -(%a0),-(%a0)",
    "subx.b -(%a0),-(%a0)",
    "neg.b %d0",
    "neg.w %d0",
    "neg.l %d0",
    "negx.b %d0",
    "negx.w %d0",
    "negx.l %d0",
    "neg.l (%a0)",
    "negx.w (%a0)",
    "cmp.b %d1,%d0",
    "cmp.w %d1,%d0",
    "cmp.l %d1,%d0",
    "cmp.l (%a0),%d0",
    "cmpi.l #0x80000000,%d0",
    "cmpa.w %d1,%a1",
    "cmpa.l %d1,%a1",
    "cmpm.w (%a0)+,(%a0)+",
    "adda.w %d1,%a1",
    "suba.l %d1,%a1",
    "addq.w #3,%d0",
    "subq.l #8,%d0",
    "addq.l #1,%a1",
    "subq.w #1,%a1",
    "and.b %d1,%d0",
    "and.w %d1,%d0",
    "and.l %d1,%d0",
    "or.b %d1,%d0",
    "or.w %d1,%d0",
    "or.l (%a0),%d0",
    "eor.b %d1,%d0",
    "eor.w %d1,%d0",
    "eor.l %d1,%d0",
    "eor.l %d0,(%a0)",
    "not.b %d0",
    "not.w (%a0)",
    "not.l %d0",
    "andi.w #0xf0f0,%d0",
    "ori.b #0x81,%d0",
    "eori.l #0xffffffff,%d0",
    "andi.l #0x8000ffff,(%a0)",
    "ori.b #0x1f,%ccr",
    "andi.b #0x00,%ccr",
    "eori.b #0x15,%ccr",
    "move.w %d0,%ccr",
    "tst.b %d0",
    "tst.w %d0",
    "tst.l %d0",
    "tst.l (%a0)",
    "clr.w %d0",
    "clr.l (%a0)",
    "tas %d0",
    "tas (%a0)",
    "ext.w %d0",
    "ext.l %d0",
    "swap %d0",
    "exg %d0,%d1",
    "exg %d0,%a1",
    "move.b %d1,%d0",
    "move.w %d1,%d0",
    "move.l %d1,%d0",
    "move.l (%a0)+,%d0",
    "move.w %d0,-(%a0)",
    "move.b (4,%a0),%d0",
    "move.l (0,%a0,%d2.w),%d0",
    "movea.w %d1,%a1",
    "moveq #-128,%d0",
    "movem.l %d0-%d1,(%a0)",
    "movem.w (%a0),%d0-%d1",
    "movem.l (%a0)+,%d0/%a1",
    "movep.w %d0,(1,%a0)",
    "movep.l (0,%a0),%d1",
    "movep.l %d1,(0,%a0)",
    "shi %d0",
    "sls %d0",
    "scc %d0",
    "scs %d0",
    "sne %d0",
    "seq %d0",
    "svc %d0",
    "svs %d0",
    "spl %d0",
    "smi %d0",
    "sge %d0",
    "slt %d0",
    "sgt %d0",
    "sle %d0",
    "st (%a0)",
    "dbhi %d0,1f\n1:",
    "dbeq %d0,1f\n1:",
    "dbf %d0,1f\n1:",
    "dble %d0,1f\n1:",
    "bhi.s 1f\nnot.l %d0\n1:",
    "bge.s 1f\nnot.l %d0\n1:",
    "blt.w 1f\nnot.l %d0\n1:",
    "ble.s 1f\nnot.l %d0\n1:",
    "bvs.s 1f\nnot.l %d0\n1:",
    "bpl.w 1f\nnot.l %d0\n1:",
    "lea (2,%a0,%d2.l),%a1",
    "pea (%a1)\nmove.l (%sp)+,%d0",
    "link %a1,#-8\nmove.l %sp,%d1\nsub.l %a1,%d1\nunlk %a1",
    // Byte accesses through A7 move it by 2; only differences of stack addresses are recorded.
    "move.l %sp,%d2\nmove.b %d0,-(%sp)\nsub.l %sp,%d2\nmove.w (%sp)+,%d0\nexg %d2,%a1",
    "move.b %d1,-(%sp)\nadd.b (%sp)+,%d0",
    "move.w %d1,-(%sp)\nsub.w (%sp)+,%d0",
    "move.w %d1,-(%sp)\ncmp.b (%sp)+,%d0\naddq.l #1,%sp",
    "move.l %d1,-(%sp)\nmovem.w (%sp)+,%d0-%d1",
    "move.b (-1,%a0,%d2.w),%d0",
    "move.w (2,%a0),(6,%a0)",
    "add.l (%a0)+,%d0\nadd.l -(%a0),%d0",
    "subq.b #1,(%a0)",
    "addi.l #0x7fffffff,(4,%a0)",
    "or.w %d0,(%a0)+",
    "and.b %d0,-(%a0)",
    "asl.b %d1,%d0",
    "asl.w %d1,%d0",
    "asl.l %d1,%d0",
    "asr.b %d1,%d0",
    "asr.l %d1,%d0",
    "lsl.w %d1,%d0",
    "lsr.b %d1,%d0",
    "lsr.l %d1,%d0",
    "rol.b %d1,%d0",
    "rol.w %d1,%d0",
    "ror.l %d1,%d0",
    "roxl.b %d1,%d0",
    "roxl.w %d1,%d0",
    "roxr.b %d1,%d0",
    "roxr.l %d1,%d0",
    "asl.l #8,%d0",
    "asl.b #8,%d0",
    "asr.w #1,%d0",
    "lsl.l #5,%d0",
    "roxl.l #3,%d0",
    "roxr.w #8,%d0",
    "ror.b #8,%d0",
    "rol.l #1,%d0",
    "moveq #8,%d1\nasl.b %d1,%d0",
    "moveq #16,%d1\nlsl.w %d1,%d0",
    "moveq #31,%d1\nasl.l %d1,%d0",
    "moveq #32,%d1\nlsr.l %d1,%d0",
    "moveq #33,%d1\nroxl.l %d1,%d0",
    "moveq #17,%d1\nroxl.w %d1,%d0",
    "moveq #9,%d1\nroxr.b %d1,%d0",
    "moveq #40,%d1\nasr.l %d1,%d0",
    "moveq #16,%d1\nror.w %d1,%d0",
    "moveq #64,%d1\nroxr.w %d1,%d0",
    "asr.w (%a0)",
    "lsr.w (%a0)+",
    "roxl.w (%a0)",
    "roxr.w -(%a0)",
    "rol.w (2,%a0)",
    "ror.w (%a0)",
    "btst %d1,%d0",
    "bchg %d1,%d0",
    "bclr %d1,%d0",
    "bset %d1,%d0",
    "bset %d1,(%a0)",
    "bchg %d2,(3,%a0)",
    "bclr %d1,(%a0)+",
    "btst %d1,#0x5a",
    "btst #33,%d0",
    "bchg #9,(%a0)",
    "bclr #15,%d0",
    "bset #2,-(%a0)",
    "mulu.w %d1,%d0",
    "muls.w %d1,%d0",
    "mulu.w #0xffff,%d0",
    "muls.w (%a0),%d0",
    "divu.w #7,%d0" kUndefinedNZ,
    "divs.w #-3,%d0" kUndefinedNZ,
    "divs.w #2,%d0" kUndefinedNZ,
    "ori.w #1,%d1\ndivu.w %d1,%d0" kUndefinedNZ,
    "bclr #0,%d1\nbset #1,%d1\ndivs.w %d1,%d0" kUndefinedNZ,
    kDecimal "abcd %d1,%d0" kUndefinedNV,
    kDecimal "sbcd %d1,%d0" kUndefinedNV,
    kDecimal "addq.l #4,%a0\nabcd -(%a0),-(%a0)" kUndefinedNV,
    kDecimal "addq.l #4,%a0\nsbcd -(%a0),-(%a0)" kUndefinedNV,
    kDecimal "nbcd %d0" kUndefinedNV,
    kDecimal "nbcd (3,%a0)" kUndefinedNV,
};

// Where qemu departs from the chip, in this one place:
// - qemu accepts 68020 forms (EXTB.L, TST An, the full extension word ...) under -cpu m68000, where
//   the chip takes the illegal-instruction exception; they are run on the 68020 only.
// - qemu raises no address error for odd word and long accesses, and neither does this core; the
//   tables keep word and long operands even so that the real chip would agree.
// - User mode only: privileged instructions and traps that the kernel turns into signals (TRAPcc
//   that fire, CHK, TRAPV with V set) are left to the core's own tests.
// - qemu itself dies of a host fault on a signed divide of 0x80000000 by -1, so register divisors
//   are made even and non-zero (never 0 or -1); the core's own tests cover that overflow.
// - qemu leaves V clear on ASL of a memory word whose sign changes; the memory form of ASL is
//   left to the core's own tests.
// - qemu's 68020 lacks CMP2 and CHK2 (it has them only for the CPU32); they too are left to the core's
//   own tests.
// - qemu does not run PACK and UNPK as the chip does (it faults on some forms and leaves the
//   destination alone on others); they are left to the core's own tests.
const char* const k68020[] = {
    "extb.l %d0",
    "tst.w %a1",
    "tst.l %a1",
    "tst.b #0x80",
    "cmpi.w #0x8000,(4,%pc)\nbra.s 1f\n.long 0x80008000\n1:",
    "lea (4,%a0,%d2.l*4),%a1",
    "lea ([0,%a0],%d2.w*2,8),%a1",
    "lea ([0,%a0,%d2.w*2],8),%a1",
    "move.l ([12,%a0]),%d0",
    "move.l ([12,%a0],%d2.l*2,4),%d0",
    "lea ([%a0]),%a1",
    "bra.l 1f\nnot.l %d0\n1:",
    "bsr.l 2f\nbra.s 1f\n2: rts\n1:",
    "link.l %a1,#-8\nmove.l %sp,%d1\nsub.l %a1,%d1\nunlk %a1",
    "trapf.w #1",
    "trapf.l #1",
    "mulu.l %d1,%d0",
    "muls.l %d1,%d0",
    "mulu.l %d1,%d1:%d0",
    "muls.l %d1,%d1:%d0",
    "muls.l #-2,%d1:%d0",
    "divu.l #3,%d0" kUndefinedNZ,
    "divs.l #-7,%d0" kUndefinedNZ,
    "divsl.l #-7,%d1:%d0" kUndefinedNZ,
    "divul.l #10,%d1:%d0" kUndefinedNZ,
    "divs.l #7,%d1:%d0" kUndefinedNZ,
    "divu.l #0x10000,%d1:%d0" kUndefinedNZ,
    "ori.l #1,%d1\ndivu.l %d1,%d0" kUndefinedNZ,
    "bclr #0,%d1\nbset #1,%d1\ndivs.l %d1,%d1:%d0" kUndefinedNZ,
    "chk.l #0x7fffffff,%d2",
    "cas.b %d1,%d0,(%a0)",
    "cas.w %d0,%d1,(%a0)",
    "cas.l %d1,%d0,(%a0)",
    "cas.l %d0,%d1,(4,%a0)",
    "cas2.w %d0:%d1,%d1:%d0,(%a0):(%a0)",
    "cas2.l %d1:%d0,%d0:%d1,(%a0):(%a0)",
    "bftst %d0{%d1:%d2}",
    "bfextu %d0{%d1:%d2},%d1",
    "bfexts %d0{#28:#8},%d1",
    "bfffo %d0{%d1:%d2},%d1",
    "bfchg %d0{%d1:%d1}",
    "bfclr %d0{#30:%d1}",
    "bfset %d0{%d2:#0}",
    "bfins %d1,%d0{%d2:%d1}",
    "bfextu (%a0){%d2:%d1},%d0",
    "bfexts (1,%a0){#5:%d1},%d0",
    "bfffo (%a0){%d2:%d1},%d0",
    "bftst (%a0){#3:#30}",
    "bfchg (%a0){%d2:%d1}",
    "bfset (%a0){#7:#32}",
    "bfclr (2,%a0){%d2:#12}",
    "bfins %d1,(%a0){%d2:%d0}",
};

std::string makeProgram(bool with68020)
{
    std::ostringstream s;
    s << "\t.text\n\t.globl _start\n_start:\n\tlea out,%a5\n";
    std::vector<const char*> insns(std::begin(kCommon), std::end(kCommon));
    if (with68020)
        insns.insert(insns.end(), std::begin(k68020), std::end(k68020));
    const size_t cases = std::size(kValues) * std::size(kValues) * 2;
    int n = 0;
    for (const char* insn : insns) {
        s << "\tlea values,%a4\n\tmove.w #" << cases - 1 << ",%d6\n";
        s << "L" << n << ":\n";
        s << "\tmove.l (%a4)+,%d0\n\tmove.l (%a4)+,%d1\n\tlea buf,%a0\n\tmove.l %d1,(%a0)\n\tmove.l "
             "%d0,(4,%a0)\n"
             "\tmovea.l %d0,%a1\n\tmoveq #7,%d2\n\tand.l %d0,%d2\n\tmove.w (%a4)+,%ccr\n";
        s << insn << "\n\tbsr save\n\tdbf %d6,L" << n << "\n";
        ++n;
    }
    s << "\tmove.l #4,%d0\n\tmove.l #1,%d1\n\tmove.l #out,%d2\n\tmove.l %a5,%d3\n\tsub.l %d2,%d3\n\ttrap #0\n"
         "\tmove.l #1,%d0\n\tmoveq #0,%d1\n\ttrap #0\n";
    // Flags first, with instructions that leave them alone; X last through ADDX.
    s << "save:\n\tscs (%a5)+\n\tsvs (%a5)+\n\tseq (%a5)+\n\tsmi (%a5)+\n\tmove.l %d0,(%a5)+\n\tmove.l "
         "%d1,(%a5)+\n"
         "\tmove.l buf,(%a5)+\n\tmove.l %a1,(%a5)+\n\tmove.l %a0,(%a5)+\n\tmoveq #0,%d7\n\taddx.b %d7,%d7\n"
         "\tmove.b %d7,(%a5)+\n\taddq.l #3,%a5\n\trts\n";
    s << "\t.data\n\t.align 4\nvalues:\n";
    for (uint32_t a : kValues)
        for (uint32_t b : kValues)
            for (uint32_t ccr : {0x00u, 0x14u})
                s << "\t.long " << a << "," << b << "\n\t.word " << ccr << "\n";
    s << "\t.align 4\n\t.long 0,0,0,0\nbuf:\n\t.long 0,0,0,buf,0,0,0,0\n\t.align 4\nout:\n";
    s << "\t.skip " << (insns.size() * cases * kRecord + 64) << "\n";
    return s.str();
}

struct Built {
    std::string elf;
    std::vector<uint8_t> image;
};

bool build(const std::filesystem::path& dir, bool m68020, Built& out)
{
    const std::string base = (dir / (m68020 ? "diff020" : "diff000")).string();
    std::ofstream(base + ".s") << makeProgram(m68020);
    const std::string cpu = m68020 ? "-m68020" : "-m68000";
    if (!run("m68k-linux-gnu-as " + cpu + " -o " + base + ".o " + base + ".s") ||
        !run("m68k-linux-gnu-ld -static -e _start -Ttext=0x80000 -Tdata=0xA0000 -o " + base + " " + base +
             ".o") ||
        !run("m68k-linux-gnu-objcopy -O binary " + base + " " + base + ".bin"))
        return false;
    std::ifstream bin(base + ".bin", std::ios::binary);
    out.image.assign(std::istreambuf_iterator<char>(bin), {});
    out.elf = base;
    return !out.image.empty();
}

std::vector<uint8_t> runQemu(const std::string& elf, const char* cpu)
{
    FILE* p = popen(("qemu-m68k -cpu " + std::string(cpu) + " " + elf).c_str(), "r");
    if (!p)
        return {};
    auto out = readAll(p);
    pclose(p);
    return out;
}

// The core runs the same image in user mode; TRAP #0 lands on an RTE at kSyscall, where the two
// Linux calls the program makes (write and exit) are served before the RTE runs.
std::vector<uint8_t> runCore(const std::vector<uint8_t>& image, uint32_t model)
{
    auto b = std::make_unique<TestBoard>();
    b->logging = false;
    b->start(model);
    for (size_t i = 0; i < image.size(); ++i)
        b->put8(kLoad + static_cast<uint32_t>(i), image[i]);
    b->put32(32 * 4, kSyscall);
    b->put16(kSyscall, 0x4E73);
    b->m68k_cpu.sp[0] = 0x00F80000;
    b->setSr(0x0000);
    b->setPc(kLoad);
    std::vector<uint8_t> out;
    for (long step = 0; step < 50'000'000; ++step) {
        if (b->pc() == kSyscall) {
            if (b->d(0) == 1)
                return out;
            if (b->d(0) == 4)
                for (uint32_t i = 0; i < b->d(3); ++i)
                    out.push_back(static_cast<uint8_t>(b->get8(b->d(2) + i)));
        }
        b->execute();
    }
    ADD_FAILURE() << "program did not exit";
    return out;
}

std::vector<const char*> instructionList(bool with68020)
{
    std::vector<const char*> insns(std::begin(kCommon), std::end(kCommon));
    if (with68020)
        insns.insert(insns.end(), std::begin(k68020), std::end(k68020));
    return insns;
}

void compare(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got, bool with68020)
{
    ASSERT_EQ(got.size(), want.size());
    const auto insns = instructionList(with68020);
    const size_t perInsn = std::size(kValues) * std::size(kValues) * 2;
    int reported = 0;
    for (size_t r = 0; r * kRecord < want.size() && reported < 10; ++r) {
        if (std::equal(want.begin() + r * kRecord, want.begin() + (r + 1) * kRecord,
                       got.begin() + r * kRecord))
            continue;
        // The loop counts down, so record r of an instruction is input pair (cases - 1 - r).
        const size_t insn = r / perInsn, k = r % perInsn;
        std::ostringstream m;
        m << insns[insn] << " case " << k << ":";
        for (int i = 0; i < kRecord; ++i)
            m << ' ' << std::hex << int(want[r * kRecord + i]) << '/' << int(got[r * kRecord + i]);
        ADD_FAILURE() << m.str();
        ++reported;
    }
}

class M68000Qemu : public testing::Test {
protected:
    void SetUp() override
    {
        ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as", "m68k-linux-gnu-ld", "m68k-linux-gnu-objcopy", "qemu-m68k");
        char tmpl[] = "/tmp/zendry-m68k-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        if (!dir.empty() && !vorn::environmentSet("ZENDRY_KEEP_TEMP"))
            std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

} // namespace

TEST_F(M68000Qemu, Model68000)
{
    Built p;
    ASSERT_TRUE(build(dir, false, p));
    const auto want = runQemu(p.elf, "m68000");
    ASSERT_FALSE(want.empty());
    compare(want, runCore(p.image, 1), false);
}

TEST_F(M68000Qemu, Model68020)
{
    Built p;
    ASSERT_TRUE(build(dir, true, p));
    const auto want = runQemu(p.elf, "m68020");
    ASSERT_FALSE(want.empty());
    compare(want, runCore(p.image, 4), true);
}
