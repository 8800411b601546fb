// The same programs run on our core and on Debian's s51 simulator (uCsim, used as a black box):
// internal RAM must agree when both reach the end label. Each program clears internal RAM first
// (the simulator fills it with random bytes) and copies the SFRs it wants compared into RAM last.
//
// Simulator quirk masked here: s51 0.6.4 does not switch the register bank when RS0/RS1 are
// changed by bit instructions (SETB/CLR PSW.3/PSW.4), only by byte writes of PSW, so the programs
// select banks with ORL/ANL PSW. Our own bank switching by bit is covered by Mcs51Core tests.
#include "cpu/mcs51.h"

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

using testsupport::TempDir;

namespace {

// Code and external data are separate 64 KiB arrays, so a 16-bit address can't run outside either
// one and a MOVX write never alters the program.
class DiffBoard final : public Z20Mcs51 {
public:
    std::vector<uint8_t> rom = std::vector<uint8_t>(65536, 0);
    std::vector<uint8_t> xram = std::vector<uint8_t>(65536, 0);
    uint8_t readCode(uint16_t a) override { return rom[a]; }
    uint8_t readExternal(uint16_t a) override { return xram[a]; }
    void writeExternal(uint16_t a, uint8_t v) override { xram[a] = v; }
};

// Must equal the address in the epilogue's ljmp and .org; an assembled body has to end below it.
constexpr uint16_t kEnd = 0x0F00;

// R0 of bank 0 is itself internal RAM address 0. The loop clears 0x7F down to 0x01 and leaves when
// R0 reaches 0, so the last store clears address 0, where R0 lives. SP at 0x50 makes the stack
// grow from 0x51, above the results the programs keep at 0x20 to 0x45 and below the SFR copies at
// 0x70.
const char* kPrologue = R"(
        .org 0
        mov r0,#0x7f
        clr a
clrram: mov @r0,a
        djnz r0,clrram
        mov @r0,a
        mov sp,#0x50
)";

// Copies the SFRs under test into 0x70-0x7F, then stops at the end label.
const char* kEpilogue = R"(
        mov 0x70,a
        mov 0x71,b
        mov 0x72,psw
        mov 0x73,sp
        mov 0x74,dpl
        mov 0x75,dph
        mov 0x76,tl0
        mov 0x77,th0
        mov 0x78,tcon
        mov 0x79,tl1
        mov 0x7a,th1
        ljmp 0x0f00
        .org 0x0f00
stop:   sjmp stop
)";

// The body sits between prologue and epilogue in one source, so it must fall through at its end
// and can't reuse the labels clrram and stop.
struct Mcs51Program {
    const char* name;
    const char* body;
};

// Loops fold results into a few bytes, so a wrong flag in one pass can still show at the end. A
// djnz counter that starts at 0 gives 256 passes. The multiply loop takes R2 from 0xFF down by
// 0x11, 16 passes to 0x00, and leaves on the borrow; R0 moves up one a pass, so each high byte but
// the last is overwritten by the next low byte. In the first timer program 50 passes of nop (1
// cycle) and djnz (2) make 150 cycles, so a wrong cycle count can shift TL0 and TL1.
const Mcs51Program kMcs51Programs[] = {
    {"add, addc and subb over a grid", R"(
        mov r2,#0
        mov r3,#0
        mov r4,#0
grid:   mov a,r2
        add a,r4
        mov r5,psw
        addc a,#0x3b
        xrl a,r5
        subb a,#0x91
        addc a,r3
        mov r3,a
        mov a,psw
        xrl a,r3
        mov r3,a
        mov a,r2
        add a,#0x1d
        mov r2,a
        djnz r4,grid
        mov 0x30,r3
        mov 0x31,r2
)"},
    {"decimal adjust over every value", R"(
        mov r2,#0
        mov r3,#0
        mov r6,#0
dal:    mov a,r2
        add a,#0x00
        da a
        add a,r3
        mov r3,a
        mov a,r2
        add a,#0x67
        da a
        xrl a,r6
        rl a
        mov r6,a
        mov a,r2
        addc a,#0x99
        da a
        addc a,r3
        mov r3,a
        djnz r2,dal
        mov 0x30,r3
        mov 0x31,r6
)"},
    {"multiply and divide", R"(
        mov r2,#0xff
        mov r0,#0x20
md:     mov a,r2
        mov b,#0x37
        mul ab
        mov @r0,a
        inc r0
        mov @r0,b
        mov a,r2
        mov b,#0x0d
        div ab
        xrl a,b
        mov 0x40,a
        mov a,r2
        clr c
        subb a,#0x11
        mov r2,a
        jnc md
        mov a,#5
        mov b,#0
        div ab
        mov 0x41,psw
)"},
    {"logic, rotates and swaps", R"(
        mov a,#0x96
        mov 0x20,#0x5a
        anl a,0x20
        orl a,#0x81
        xrl 0x20,a
        orl 0x20,#0x30
        anl 0x20,#0xf7
        rl a
        rlc a
        rr a
        rrc a
        swap a
        cpl a
        mov r1,#0x21
        mov @r1,#0x3c
        xch a,@r1
        xchd a,@r1
        mov 0x22,a
        mov a,#0x0f
        xch a,0x20
        mov 0x23,a
)"},
    {"bits and branches", R"(
        mov 0x24,#0x0f
        setb 0x20
        cpl 0x21
        clr 0x22
        mov c,0x23
        anl c,/0x24
        orl c,0x25
        mov 0x26,c
        cpl c
        mov 0x27,c
        jbc 0x20,j1
        mov 0x30,#1
j1:     jb 0x20,j2
        mov 0x31,#2
j2:     jnb 0x21,j3
        mov 0x32,#3
j3:     mov a,#0
        jz j4
        mov 0x33,#4
j4:     cjne a,#1,j5
        mov 0x34,#5
j5:     mov 0x35,psw
        mov r7,#5
        mov r6,#0
dj:     inc r6
        djnz r7,dj
        mov 0x36,r6
        mov 0x37,#3
dd:     inc r6
        djnz 0x37,dd
        mov 0x38,r6
)"},
    {"stack, calls and tables", R"(
        mov dptr,#table
        mov r2,#0
        mov r0,#0x28
tl:     mov a,r2
        movc a,@a+dptr
        mov @r0,a
        inc r0
        inc r2
        cjne r2,#6,tl
        acall sub1
        lcall sub2
        push 0x28
        push 0x29
        pop 0x40
        pop 0x41
        mov a,#2
        mov dptr,#jt
        jmp @a+dptr
jt:     sjmp bad
        sjmp good
bad:    mov 0x42,#0xee
good:   mov 0x43,#0x77
        sjmp out
sub1:   mov 0x44,sp
        ret
sub2:   mov 0x45,sp
        ret
table:  .db 0x11,0x22,0x33,0x44,0x55,0x66
out:
)"},
    {"external data and register banks", R"(
        mov dptr,#0x1234
        mov a,#0xa5
        movx @dptr,a
        inc dptr
        mov a,#0x5a
        movx @dptr,a
        mov dptr,#0x1234
        movx a,@dptr
        mov 0x30,a
        inc dptr
        movx a,@dptr
        mov 0x31,a
        mov p2,#0x12
        mov r0,#0x34
        movx a,@r0
        mov 0x32,a
        orl psw,#0x08
        mov r0,#0x99
        orl psw,#0x10
        mov r7,#0x77
        anl psw,#0xe7
        mov 0x33,0x08
        mov 0x34,0x1f
)"},
    {"timers count machine cycles", R"(
        mov tmod,#0x21
        mov th1,#0xf0
        mov tl1,#0xf0
        mov tl0,#0xf0
        mov th0,#0xff
        setb tr0
        setb tr1
        mov r7,#50
tw:     nop
        djnz r7,tw
        clr tr0
        clr tr1
)"},
    {"auto-reload baud clock beside a mode 1 port", R"(
        mov scon,#0x40
        mov tmod,#0x20
        mov th1,#0xfd
        mov tl1,#0xf8
        setb tr1
        mov r7,#40
tb:     nop
        djnz r7,tb
        clr tr1
        mov 0x40,scon
)"},
};

// Reads Intel HEX data records into rom and leaves other bytes as they were. Returns false if
// there was no data record, which includes a file that could not be opened.
bool loadHex(const fs::path& file, std::vector<uint8_t>& rom)
{
    std::ifstream in(file);
    std::string line;
    bool any = false;
    while (std::getline(in, line)) {
        // The shortest record is 11 characters: the colon, two for the count, four for the
        // address, two for the type and two for the checksum.
        if (line.size() < 11 || line[0] != ':')
            continue;
        auto hex = [&](size_t pos) {
            return static_cast<unsigned>(std::stoul(line.substr(pos, 2), nullptr, 16));
        };
        // For :03000000020F00EC this gives count 3, address 0 and type 0, and the loop below
        // stores 02 0F 00, an ljmp to 0x0F00.
        unsigned count = hex(1), addr = hex(3) << 8 | hex(5), type = hex(7);
        if (type != 0)
            continue;
        for (unsigned i = 0; i < count; ++i)
            rom[(addr + i) & 0xFFFF] = static_cast<uint8_t>(hex(9 + 2 * i));
        any = true;
    }
    return any;
}

// Reads internal RAM 0x00-0x7F from the simulator's "dump iram" listing.
bool parseDump(const std::string& out, std::vector<uint8_t>& ram)
{
    std::istringstream in(out);
    std::string line;
    bool inDump = false;
    std::vector<std::pair<unsigned, std::string>> rows;
    std::regex row("^0x([0-9a-f]{2}) +(.*)$");
    while (std::getline(in, line)) {
        // Rows count only after the line that names the dump command, and the first line that
        // isn't a row ends them, so other simulator output is passed over.
        if (line.find("dump iram") != std::string::npos) {
            inDump = true;
            continue;
        }
        if (!inDump)
            continue;
        std::smatch m;
        if (!std::regex_match(line, m, row))
            break;
        rows.emplace_back(std::stoul(m[1].str(), nullptr, 16), m[2].str());
    }
    if (rows.empty())
        return false;
    ram.assign(128, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        unsigned start = rows[i].first;
        // Row lengths aren't assumed: a row runs up to the start of the next, the last one to
        // 0x80. With rows at 0x00 and 0x08 the first yields eight tokens, and text after them on
        // the line stays unread.
        unsigned next = i + 1 < rows.size() ? rows[i + 1].first : 0x80;
        std::istringstream bytes(rows[i].second);
        for (unsigned a = start; a < next && a < 0x80; ++a) {
            std::string tok;
            bytes >> tok;
            ram[a] = static_cast<uint8_t>(std::stoul(tok, nullptr, 16));
        }
    }
    return true;
}

} // namespace

TEST(Mcs51Differential, AgreesWithSimulator)
{
    ZENDRY_REQUIRE_TOOLS("as31", "s51");
    TempDir dir;
    for (const auto& prog : kMcs51Programs) {
        SCOPED_TRACE(prog.name);
        const fs::path asmFile = dir.file("prog.asm");
        {
            // The inner scope closes the stream, so the source is written out before as31 reads
            // it.
            std::ofstream out(asmFile);
            out << kPrologue << prog.body << kEpilogue;
        }
        std::string cmd = "cd '" + dir.path() + "' && as31 -Fhex prog.asm >as.log 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "as31 failed";
        DiffBoard b;
        ASSERT_TRUE(loadHex(dir.file("prog.hex"), b.rom));
        b.reset();
        long steps = 0;
        // Stops before the instruction at the end label runs, where the simulator has its
        // breakpoint. The step limit turns a runaway program into a failure instead of a hang.
        while (b.pc != kEnd && steps < 2000000) {
            b.execute();
            ++steps;
        }
        ASSERT_EQ(b.pc, kEnd) << "our core never reached the end";

        {
            std::ofstream cmds(dir.file("cmds"));
            cmds << "file \"prog.hex\"\nbreak 0x" << std::hex << kEnd << "\nrun\ndump iram 0x00 0x7f\nquit\n";
        }
        cmd = "cd '" + dir.path() + "' && timeout 60 s51 -t 51 -C cmds >sim.log 2>&1 </dev/null";
        // The exit status isn't checked; the run is judged by whether its log holds a dump, and
        // the log is printed if not.
        std::system(cmd.c_str());
        std::ifstream simLog(dir.file("sim.log"));
        std::stringstream text;
        text << simLog.rdbuf();
        std::vector<uint8_t> sim;
        ASSERT_TRUE(parseDump(text.str(), sim)) << text.str();
        // The whole lower half counts, so leftover stack bytes and the register banks are compared
        // along with the stored results. The casts make gtest print numbers rather than
        // characters.
        for (unsigned a = 0; a < 0x80; ++a)
            EXPECT_EQ(static_cast<int>(b.iram[a]), static_cast<int>(sim[a])) << "iram 0x" << std::hex << a;
    }
}
