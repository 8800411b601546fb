// Differential runs of Z20Z180 against Debian's sz80 (sdcc-ucsim, -t Z180), run as a black-box
// tool on programs assembled by sdcc's sdasz80. sz80 models no MMU, on-chip I/O or Z180 timing,
// so only instruction results are compared: registers and a window of memory after the program
// halts. Its departures from this core are masked in one place (kFlagMask and the notes there).
#include "cpu/tests/z180_testboard.h"

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"

#include <gtest/gtest.h>

extern "C" {
#include <z80ex/z80ex.h>
}

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

// sz80's flags differ from the Z180 in many places (AND and DEC leave H clear, BIT leaves P/V
// clear, RRA recomputes S, Z and P/V, bits 5 and 3 are not modelled), so only the carry of F is
// compared here (none at all for DAA, whose carry sz80 drops after a subtraction); CPD and CPDR
// are left out, as sz80 steps HL the wrong way in them. The other flags of the shared instruction set are
// compared against z80ex below and the Z180-only ones in the core tests.
constexpr uint8_t kFlagMask = 0x01;

bool tool(const std::string& cmd)
{
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// Loads an Intel HEX file into memory; false on anything malformed.
bool loadIhx(const fs::path& file, std::vector<uint8_t>& mem)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 11 || line[0] != ':')
            return false;
        auto hex = [&](size_t pos) { return std::stoi(line.substr(pos, 2), nullptr, 16); };
        int count = hex(1), addr = (hex(3) << 8) | hex(5), type = hex(7);
        if (type == 1)
            return true;
        if (type != 0 || line.size() < static_cast<size_t>(11 + 2 * count))
            return false;
        for (int n = 0; n < count; ++n)
            mem[(addr + n) & 0xFFFF] = static_cast<uint8_t>(hex(9 + 2 * n));
    }
    return false;
}

struct Result {
    std::map<std::string, uint32_t> regs;
    std::map<uint32_t, uint8_t> mem;
};

std::optional<Result> runSz80(const fs::path& ihx, uint32_t from, uint32_t to, const fs::path& dir)
{
    fs::path cmds = dir / "cmds", out = dir / "out";
    {
        std::ofstream c(cmds);
        char buf[64];
        std::snprintf(buf, sizeof buf, "dump rom 0x%x 0x%x\n", from, to);
        c << "run\ninfo registers\n" << buf << "quit\n";
    }
    std::string cmd = "timeout 20 sz80 -t Z180 '" + ihx.string() + "' < '" + cmds.string() + "' > '" +
                      out.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return std::nullopt;
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    Result r;
    static const std::regex reg(R"((Flags|A|BC|DE|HL|IX|IY|SP)= 0x([0-9a-fA-F]+))");
    for (std::sregex_iterator it(text.begin(), text.end(), reg), end; it != end; ++it)
        r.regs[(*it)[1]] = static_cast<uint32_t>(std::stoul((*it)[2], nullptr, 16));
    static const std::regex dump(R"(0x([0-9a-f]+) {4,}((?:[0-9a-f]{2} )+))");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, dump) || m.position(0) != 0)
            continue;
        uint32_t addr = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
        if (addr < from || addr > to)
            continue;
        std::istringstream bytes(m[2]);
        std::string b;
        while (bytes >> b)
            r.mem[addr++] = static_cast<uint8_t>(std::stoul(b, nullptr, 16));
    }
    if (r.regs.size() < 8)
        return std::nullopt;
    return r;
}

struct Z180Program {
    const char* name;
    const char* source;
    uint32_t from, to; // memory window compared
    uint8_t flagMask = kFlagMask;
};

// Programs save A and F with PUSH AF after the instructions they check, so the stack below
// 0xFF00 holds a flag trace (sz80 stops when SP falls below 0xF000). Data lives at 0xFD00.
const Z180Program kZ180Programs[] = {
    {"alu", R"(
	ld sp,#0xff00
	ld a,#0x7f
	ld b,#0x01
	add a,b
	push af
	adc a,#0xff
	push af
	sub #0x80
	push af
	sbc a,b
	push af
	and #0x0f
	push af
	xor #0xa5
	push af
	or #0x10
	push af
	cp #0x35
	push af
	cp #0xb5
	push af
	inc a
	push af
	ld a,#0x80
	dec a
	push af
	neg
	push af
	ld a,#0x99
	add a,#0x01
	daa
	push af
	ld a,#0x10
	sub #0x01
	daa
	push af
	cpl
	push af
	scf
	push af
	ccf
	push af
	ld hl,#0x7fff
	ld de,#0x0001
	add hl,de
	push af
	adc hl,de
	push af
	sbc hl,de
	push af
	ld ix,#0x8000
	add ix,ix
	push af
	push ix
	.db 0xdd,0x24
	.db 0xdd,0x85
	push af
	.db 0xfd,0x26,0x42
	.db 0xfd,0x6c
	push iy
	halt
)",
     0xFD00, 0xFEFF},
    {"rotates", R"(
	ld sp,#0xff00
	ld ix,#0xfd00
	ld iy,#0xfd40
	ld a,#0x81
	ld b,#0x5a
	ld hl,#0xfd10
	ld (hl),#0xc3
	ld 5(ix),#0x96
	ld -3(iy),#0x3c
	rlca
	push af
	rrca
	push af
	rla
	push af
	rra
	push af
	rlc b
	push af
	rrc (hl)
	push af
	rl 5(ix)
	push af
	rr -3(iy)
	push af
	sla a
	push af
	sra (hl)
	push af
	srl 5(ix)
	push af
	.db 0xdd,0xcb,0x05,0x00
	push af
	push bc
	rld
	push af
	rrd
	push af
	bit 7,5(ix)
	push af
	bit 0,-3(iy)
	push af
	set 3,5(ix)
	res 7,-3(iy)
	.db 0xfd,0xcb,0xfd,0xc7
	push af
	bit 3,(hl)
	push af
	halt
)",
     0xFD00, 0xFEFF},
    {"blocks", R"(
	ld sp,#0xff00
	ld hl,#data
	ld de,#0xfd00
	ld bc,#12
	ldir
	push af
	ld hl,#0xfd0b
	ld de,#0xfd25
	ld bc,#7
	lddr
	push af
	ld hl,#data
	ld bc,#20
	ld a,#0x33
	cpir
	push af
	push bc
	push hl
	ld hl,#data
	ld de,#0xfd30
	ldi
	push af
	ldd
	push af
	cpi
	push af
	halt
data:	.db 0x11,0x22,0x33,0x44,0x80,0x7f,0xff,0x00,0x01,0xee,0x55,0xaa,0x19
)",
     0xFD00, 0xFEFF},
    {"z180", R"(
	ld sp,#0xff00
	ld bc,#0x0c0b
	mlt bc
	push bc
	ld de,#0xff02
	mlt de
	push de
	ld hl,#0x8080
	mlt hl
	push hl
	ld a,#0x5a
	ld b,#0x0f
	tst b
	push af
	ld hl,#0xfd00
	ld (hl),#0xa5
	tst (hl)
	push af
	tst #0x00
	push af
	ld c,#0x80
	out0 (0x90),a
	ld hl,#0x1234
	ex (sp),hl
	push hl
	exx
	ld bc,#0x1111
	exx
	push bc
	ex af,af'
	push af
	call sub1
	ld b,#3
loop:	djnz loop
	push bc
	jr nz,skip
	nop
skip:	halt
sub1:	ret
)",
     0xFD00, 0xFEFF},
    {"daa", R"(
	ld sp,#0xff00
	ld ix,#0xa000
	ld de,#0
again:	push de
	pop af
	daa
	push af
	pop hl
	ld 0(ix),l
	ld 1(ix),h
	inc ix
	inc ix
	inc d
	jr nz,again
	ld a,e
	add a,#1
	and #0x13
	cp e
	jr c,done
	ld e,a
	jr again
done:	ld hl,#0
	halt
)",
     0xA000, 0xA7FF, 0x00},
};

TEST(Z180Oracle, ProgramsAgreeWithSz80)
{
    TempDir dir;
    ZENDRY_REQUIRE_TOOLS("sz80", "sdasz80", "sdldz80");
    for (const auto& prog : kZ180Programs) {
        SCOPED_TRACE(prog.name);
        fs::path src = fs::path(dir.path()) / (std::string(prog.name) + ".s");
        fs::path rel = fs::path(dir.path()) / (std::string(prog.name) + ".rel");
        fs::path ihx = fs::path(dir.path()) / (std::string(prog.name) + ".ihx");
        {
            std::ofstream out(src);
            out << "\t.hd64\n\t.area CODE (ABS)\n\t.org 0\n" << prog.source;
        }
        ASSERT_TRUE(tool("sdasz80 -o '" + rel.string() + "' '" + src.string() + "'"));
        ASSERT_TRUE(tool("sdldz80 -i '" + ihx.string() + "' '" + rel.string() + "'"));
        auto ref = runSz80(ihx, prog.from, prog.to, fs::path(dir.path()));
        ASSERT_TRUE(ref.has_value());

        Z180TestBoard b;
        std::vector<uint8_t> image(65536, 0);
        ASSERT_TRUE(loadIhx(ihx, image));
        std::copy(image.begin(), image.end(), b.mem.begin());
        b.runToHalt();
        ASSERT_EQ(b.halt, 1);

        EXPECT_EQ(b.a(), ref->regs["A"]);
        EXPECT_EQ(b.f() & prog.flagMask, ref->regs["Flags"] & prog.flagMask);
        EXPECT_EQ(b.bc, ref->regs["BC"]);
        EXPECT_EQ(b.de, ref->regs["DE"]);
        EXPECT_EQ(b.hl, ref->regs["HL"]);
        EXPECT_EQ(b.sp, ref->regs["SP"]);
        ASSERT_EQ(ref->mem.size(), prog.to - prog.from + 1);
        int shown = 0;
        for (const auto& [addr, value] : ref->mem) {
            // Stacked and stored F bytes sit at even addresses.
            uint8_t mask = (addr & 1) == 0 ? prog.flagMask : 0xFF;
            if ((b.mem[addr] & mask) != (value & mask) && shown++ < 8)
                ADD_FAILURE() << std::hex << "memory " << addr << " ours " << int(b.mem[addr]) << " sz80 "
                              << int(value);
        }
    }
}

// The instruction set the Z180 shares with the Z80 is also compared against z80ex, one opcode at
// a time from random states, for results and the flags S, Z, H, P/V, N and C. Left out: what the
// Z180 defines differently (ED 00-3F, MLT, TST n, TSTIO, SLP, OTIM and relatives, the block I/O
// flags, LD A,R), HALT, and EI, whose following instruction z80ex runs in the same step.
struct Z80exRef {
    std::vector<uint8_t>* mem;
    std::vector<Z180TestBoard::PortAccess> writes;
    Z80EX_CONTEXT* cpu;
    explicit Z80exRef(std::vector<uint8_t>* m) : mem(m)
    {
        cpu = z80ex_create([](Z80EX_CONTEXT*, Z80EX_WORD a, int,
                              void* u) -> Z80EX_BYTE { return (*static_cast<Z80exRef*>(u)->mem)[a]; },
                           this,
                           [](Z80EX_CONTEXT*, Z80EX_WORD a, Z80EX_BYTE v, void* u) {
                               (*static_cast<Z80exRef*>(u)->mem)[a] = v;
                           },
                           this,
                           [](Z80EX_CONTEXT*, Z80EX_WORD p, void*) -> Z80EX_BYTE {
                               return static_cast<Z80EX_BYTE>(p ^ 0xA5);
                           },
                           this,
                           [](Z80EX_CONTEXT*, Z80EX_WORD p, Z80EX_BYTE v, void* u) {
                               static_cast<Z80exRef*>(u)->writes.push_back({p, v});
                           },
                           this, [](Z80EX_CONTEXT*, void*) -> Z80EX_BYTE { return 0xFF; }, this);
    }
    ~Z80exRef() { z80ex_destroy(cpu); }
    Z80exRef(const Z80exRef&) = delete;
    Z80exRef& operator=(const Z80exRef&) = delete;
};

bool sharedWithZ80(int prefix, int op)
{
    if (prefix == 0)
        return op != 0x76 && op != 0xFB && op != 0xCB && op != 0xDD && op != 0xED && op != 0xFD;
    if (prefix == 0xED) {
        if (op < 0x40)
            return false;
        switch (op) {
        case 0x4C:
        case 0x5C:
        case 0x6C:
        case 0x7C:
        case 0x64:
        case 0x74:
        case 0x76:
        case 0x5F:
        case 0x83:
        case 0x8B:
        case 0x93:
        case 0x9B:
        case 0xA2:
        case 0xA3:
        case 0xAA:
        case 0xAB:
        case 0xB2:
        case 0xB3:
        case 0xBA:
        case 0xBB: return false;
        default: return true;
        }
    }
    return true;
}

TEST(Z180Oracle, SharedInstructionsAgreeWithZ80ex)
{
    std::mt19937 rng(77);
    const std::vector<uint8_t> noise = [] {
        std::vector<uint8_t> m(1 << 16);
        std::mt19937 g(5);
        for (auto& x : m)
            x = static_cast<uint8_t>(g());
        return m;
    }();
    const std::vector<int> prefixes[] = {{}, {0xCB}, {0xED}, {0xDD}, {0xFD}, {0xDD, 0xCB}, {0xFD, 0xCB}};
    Z180TestBoard b;
    int failures = 0;
    for (const auto& prefix : prefixes) {
        for (int op = 0; op < 256 && failures < 10; ++op) {
            int page = prefix.empty() ? 0 : prefix[0];
            if (prefix.size() == 1 && page != 0xCB && !sharedWithZ80(page, op))
                continue;
            if (prefix.empty() && !sharedWithZ80(0, op))
                continue;
            if ((page == 0xDD || page == 0xFD) && prefix.size() == 1 &&
                (op == 0x76 || op == 0xFB || op == 0xED || op == 0xDD || op == 0xFD))
                continue;
            for (int trial = 0; trial < 6; ++trial) {
                std::copy(noise.begin(), noise.end(), b.mem.begin());
                b.reset();
                std::vector<uint8_t> code(prefix.begin(), prefix.end());
                if (prefix.size() == 2) {
                    code.push_back(static_cast<uint8_t>(rng()));
                    code.push_back(static_cast<uint8_t>(op));
                } else {
                    code.push_back(static_cast<uint8_t>(op));
                    for (int n = 0; n < 3; ++n)
                        code.push_back(static_cast<uint8_t>(rng()));
                }
                for (size_t n = 0; n < code.size(); ++n)
                    b.mem[0x8000 + n] = code[n];
                auto r16 = [&] { return static_cast<uint32_t>(rng() & 0xFFFF); };
                // A and B non-zero keep every port outside the on-chip block.
                b.af = r16() | 0x0100, b.bc = r16() | 0x0100, b.de = r16(), b.hl = r16();
                b.af2 = r16(), b.bc2 = r16(), b.de2 = r16(), b.hl2 = r16();
                b.ix = r16(), b.iy = r16(), b.sp = r16(), b.i = static_cast<uint8_t>(rng());
                b.iff1 = b.iff2 = rng() & 1;
                b.im = static_cast<uint8_t>(rng() % 3);
                b.pc = 0x8000;
                b.ports.clear();

                std::vector<uint8_t> refMem(b.mem.begin(), b.mem.begin() + 65536);
                Z80exRef ref(&refMem);
                auto set = [&](Z80_REG_T r, uint32_t v) {
                    z80ex_set_reg(ref.cpu, r, static_cast<Z80EX_WORD>(v));
                };
                set(regAF, b.af), set(regBC, b.bc), set(regDE, b.de), set(regHL, b.hl);
                set(regAF_, b.af2), set(regBC_, b.bc2), set(regDE_, b.de2), set(regHL_, b.hl2);
                set(regIX, b.ix), set(regIY, b.iy), set(regSP, b.sp), set(regPC, b.pc), set(regI, b.i);
                set(regIM, b.im), set(regIFF1, b.iff1), set(regIFF2, b.iff2);

                b.run();
                do {
                    z80ex_step(ref.cpu);
                } while (z80ex_last_op_type(ref.cpu) != 0);

                auto get = [&](Z80_REG_T r) { return static_cast<uint32_t>(z80ex_get_reg(ref.cpu, r)); };
                std::string diff;
                auto check = [&](const char* name, uint32_t ours, uint32_t theirs) {
                    if (diff.empty() && ours != theirs)
                        diff = std::string(name) + " ours " + std::to_string(ours) + " z80ex " +
                               std::to_string(theirs);
                };
                check("AF", b.af & 0xFFD7, get(regAF) & 0xFFD7);
                check("BC", b.bc, get(regBC));
                check("DE", b.de, get(regDE));
                check("HL", b.hl, get(regHL));
                check("AF'", b.af2, get(regAF_));
                check("BC'", b.bc2, get(regBC_));
                check("IX", b.ix, get(regIX));
                check("IY", b.iy, get(regIY));
                check("SP", b.sp, get(regSP));
                check("PC", b.pc, get(regPC));
                check("IM", b.im, get(regIM));
                check("IFF1", b.iff1, get(regIFF1));
                check("IFF2", b.iff2, get(regIFF2));
                if (diff.empty() && !std::equal(refMem.begin(), refMem.end(), b.mem.begin()))
                    diff = "memory";
                std::vector<Z180TestBoard::PortAccess> ourWrites;
                for (const auto& p : b.ports)
                    if (p.value >= 0)
                        ourWrites.push_back(p);
                if (diff.empty() && ourWrites != ref.writes)
                    diff = "port writes";
                if (!diff.empty()) {
                    ADD_FAILURE() << "prefix " << (prefix.empty() ? 0 : prefix[0]) << " op " << op << ": "
                                  << diff;
                    ++failures;
                    break;
                }
            }
        }
    }
}

} // namespace
