#include "video/pic16c.h"

#include "base/testsupport/tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An image of SIZE bytes from gpasm's Intel HEX (byte addresses), unprogrammed bytes 0xFF.
std::vector<uint8_t> picReadHex(const std::string& path, size_t size)
{
    std::vector<uint8_t> image(size, 0xFF);
    std::ifstream in(path);
    std::string line;
    uint32_t upper = 0;
    while (std::getline(in, line)) {
        if (line.size() < 11 || line[0] != ':')
            continue;
        auto hex = [&](size_t at) {
            return static_cast<uint32_t>(std::stoul(line.substr(at, 2), nullptr, 16));
        };
        const uint32_t n = hex(1);
        const uint32_t addr = (hex(3) << 8) | hex(5);
        const uint32_t type = hex(7);
        if (type == 4)
            upper = ((hex(9) << 8) | hex(11)) << 16;
        if (type != 0)
            continue;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t at = upper + addr + i;
            if (at < size)
                image[at] = static_cast<uint8_t>(hex(9 + 2 * i));
        }
    }
    return image;
}

// What gpsim shows after one step: W, the program counter and the register file (-1 where it
// has no register).
struct PicOracleState {
    int w = -1;
    int pc = -1;
    std::vector<int> regs = std::vector<int>(256, -1);
};

std::vector<PicOracleState> picRunGpsim(const std::string& processor, const std::string& hexPath, int steps)
{
    const std::string dir = ZENDRY_BINARY_DIR "/video";
    const std::string script = dir + "/" + processor + "_oracle.stc";
    {
        std::ofstream s(script);
        for (int i = 0; i < steps; ++i)
            s << "step\ndump\n";
        s << "quit\n";
    }
    const std::string cmd =
        "gpsim -i -S disable -p " + processor + " '" + hexPath + "' -c '" + script + "' </dev/null 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::vector<PicOracleState> out;
    if (!pipe)
        return out;
    const std::regex row("^([0-9a-f]{4}):((?:\\s+(?:[0-9a-f]{2}|--)){16})");
    const std::regex summary("PC\\s+=\\s+([0-9a-f]+).*\\bW\\s+=\\s+([0-9a-f]+)");
    PicOracleState cur;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, pipe)) {
        const std::string line(buf);
        std::smatch m;
        if (std::regex_search(line, m, row)) {
            const int base = std::stoi(m[1].str(), nullptr, 16);
            std::istringstream cells(m[2].str());
            std::string c;
            for (int i = 0; i < 16 && cells >> c; ++i)
                if (base + i < 256)
                    cur.regs[static_cast<size_t>(base + i)] = c == "--" ? -1 : std::stoi(c, nullptr, 16);
        } else if (std::regex_search(line, m, summary)) {
            cur.pc = std::stoi(m[1].str(), nullptr, 16);
            cur.w = std::stoi(m[2].str(), nullptr, 16);
            out.push_back(cur);
            cur = PicOracleState{};
        }
    }
    pclose(pipe);
    return out;
}

// Writes 14- or 12-bit words from address AT on.
template <typename Pic> void picWords(Pic& p, uint16_t at, std::initializer_list<uint16_t> words)
{
    for (uint16_t w : words) {
        p.rom[2u * at] = static_cast<uint8_t>(w);
        p.rom[2u * at + 1] = static_cast<uint8_t>(w >> 8);
        ++at;
    }
}

struct PicPortLog {
    std::vector<std::pair<int, int>> writes;
    uint8_t pins[5] = {0xA5, 0x5A, 0xFF, 0x00, 0x06};
    static uint8_t in(void* c, int port) { return static_cast<PicPortLog*>(c)->pins[port]; }
    static void out(void* c, int which, uint8_t v)
    {
        static_cast<PicPortLog*>(c)->writes.emplace_back(which, v);
    }
};

} // namespace

// gpsim runs the same programs as the oracle. What it cannot stand for is left out here, in one
// place: SLEEP (gpsim sleeps; our model goes on), the watchdog (not modelled), TMR0 on its
// external clock (not modelled), the slave port (no host in gpsim) and PORTB's pull-ups with their
// change flag (pins belong to the board); none of them is in the programs. Nor are taken
// interrupts: gpsim's vectoring step still shows GIE set and counts TMR0 one cycle short; the
// model's own tests cover them. Two display habits of gpsim are masked: its PCL cell shows the
// prefetch address one ahead, so the program counter is compared against its PC instead, and it
// starts a 16C55 at word 0, so our model first executes the GOTO of its reset vector at 0x1FF.
TEST(Pic16cOracle, Pic16c64AgreesWithGpsimAfterEveryStep)
{
    ZENDRY_REQUIRE_TOOLS("gpsim", "gpasm");
    const std::string hex = ZENDRY_PIC_PROGRAMS "/pic64prog.hex";
    std::vector<uint8_t> image = picReadHex(hex, Pic16c64::kImageBytes);
    Pic16c64 pic;
    ASSERT_TRUE(pic.loadProgram(image.data(), image.size()));
    pic.reset();
    const int steps = 2500;
    const std::vector<PicOracleState> oracle = picRunGpsim("p16c64", hex, steps);
    ASSERT_EQ(oracle.size(), static_cast<size_t>(steps));
    for (int i = 0; i < steps; ++i) {
        const uint16_t at = pic.PC;
        pic.step();
        const PicOracleState& o = oracle[static_cast<size_t>(i)];
        SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(at));
        ASSERT_EQ(pic.W, o.w);
        ASSERT_EQ(pic.PC & 0xFF, o.pc & 0xFF);
        ASSERT_EQ(pic.STATUS, o.regs[3]);
        ASSERT_EQ(pic.FSR, o.regs[4]);
        ASSERT_EQ(pic.TMR0, o.regs[1]);
        ASSERT_EQ(pic.INTCON, o.regs[0x0B]);
        for (size_t a = 0; a < 256; ++a)
            if ((a >= 0x20 && a <= 0x7F) || (a >= 0xA0 && a <= 0xBF))
                ASSERT_EQ(pic.ram[a], o.regs[a]) << "register " << a;
    }
    EXPECT_EQ(pic.ram[0x43], 0xA3) << "the computed jump in page 3";
    EXPECT_EQ(pic.ram[0x44], 0) << "the TMR0 loop ran to its end";
    EXPECT_NE(pic.ram[0x47], 0) << "TMR0 wrapped in it";
}

TEST(Pic16cOracle, Pic16c55AgreesWithGpsimAfterEveryStep)
{
    ZENDRY_REQUIRE_TOOLS("gpsim", "gpasm");
    const std::string hex = ZENDRY_PIC_PROGRAMS "/pic55prog.hex";
    std::vector<uint8_t> image = picReadHex(hex, Pic16c55::kImageBytes);
    Pic16c55 pic;
    ASSERT_TRUE(pic.loadProgram(image.data(), image.size()));
    pic.reset();
    EXPECT_EQ(pic.step(), 2);
    const int steps = 800;
    const std::vector<PicOracleState> oracle = picRunGpsim("p16c55", hex, steps);
    ASSERT_EQ(oracle.size(), static_cast<size_t>(steps));
    for (int i = 0; i < steps; ++i) {
        const uint16_t at = pic.PC;
        pic.step();
        const PicOracleState& o = oracle[static_cast<size_t>(i)];
        SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(at));
        ASSERT_EQ(pic.W, o.w);
        ASSERT_EQ(pic.PC & 0xFF, o.pc & 0xFF);
        ASSERT_EQ(pic.STATUS, o.regs[3]);
        ASSERT_EQ(pic.FSR, o.regs[4]);
        ASSERT_EQ(pic.TMR0, o.regs[1]);
        for (size_t a = 8; a < 32; ++a)
            ASSERT_EQ(pic.ram[a], o.regs[a]) << "register " << a;
    }
    EXPECT_EQ(pic.ram[0x10], 0x5C) << "the GOTO into the upper page";
}

TEST(Pic16cModel, ResetVectorsSleepAndTheTmr0WriteDelay)
{
    Pic16c64 a;
    a.PC = 0x123;
    a.reset();
    EXPECT_EQ(a.PC, 0);
    Pic16c55 b;
    b.PC = 0x12;
    b.reset();
    EXPECT_EQ(b.PC, 0x1FF);
    picWords(b, 0x1FF, {0xBF0}); // GOTO 0x1F0: the whole 512 words
    EXPECT_EQ(b.step(), 2);
    EXPECT_EQ(b.PC, 0x1F0);

    // Words outside the instruction sets take one cycle and change nothing else.
    for (const uint16_t undefined : {0x3B12, 0x0001, 0x0061}) {
        SCOPED_TRACE(undefined);
        Pic16c64 u;
        u.reset();
        u.W = 0x42;
        picWords(u, 0, {undefined});
        EXPECT_EQ(u.step(), 1);
        EXPECT_EQ(u.PC, 1);
        EXPECT_EQ(u.W, 0x42);
        EXPECT_EQ(u.STATUS, 0x18);
    }
    Pic16c55 u;
    u.reset();
    picWords(u, 0x1FF, {0x001});
    EXPECT_EQ(u.step(), 1);
    EXPECT_EQ(u.PC, 0);
    EXPECT_EQ(u.STATUS, 0x18);

    // SLEEP only marks STATUS; the next step runs the next instruction.
    picWords(a, 0, {0x0063, 0x3005});
    EXPECT_EQ(a.step(), 1);
    EXPECT_EQ(a.STATUS & 0x18, 0x10);
    a.step();
    EXPECT_EQ(a.W, 5);

    // TMR0 written with 0xFF through a 1:2 prescaler: the writing step and the next do not
    // count, the third step after it wraps TMR0 and sets T0IF.
    Pic16c64 t;
    t.reset();
    t.OPTION = 0x00;
    picWords(t, 0, {0x30FF, 0x0081, 0x0000, 0x0000, 0x0000, 0x0000});
    t.step();
    t.step();
    const uint8_t wantTmr0[] = {0xFF, 0xFF, 0x00};
    for (uint8_t want : wantTmr0) {
        EXPECT_EQ(t.TMR0, 0xFF);
        EXPECT_EQ(t.INTCON & 0x04, 0);
        t.step();
        EXPECT_EQ(t.TMR0, want);
    }
    EXPECT_EQ(t.INTCON & 0x04, 0x04);
}

TEST(Pic16cModel, InterruptsAndTheEightLevelStack)
{
    Pic16c64 p;
    p.reset();
    p.PC = 0x10;
    p.INTCON = 0xA4; // GIE, T0IE, T0IF
    picWords(p, 4, {0x0009});
    EXPECT_EQ(p.step(), 2);
    EXPECT_EQ(p.PC, 4);
    EXPECT_EQ(p.STACK[7], 0x10);
    EXPECT_EQ(p.INTCON, 0x24);
    EXPECT_EQ(p.interrupts, 1u);
    EXPECT_EQ(p.step(), 2); // RETFIE
    EXPECT_EQ(p.PC, 0x10);
    EXPECT_EQ(p.INTCON & 0x80, 0x80);

    // Nine calls: the first return address falls out; extra returns repeat the bottom entry.
    Pic16c64 s;
    s.reset();
    picWords(s, 0x200, {0x0008});
    for (uint16_t i = 0; i < 9; ++i) {
        picWords(s, static_cast<uint16_t>(0x10 + i), {0x2200}); // CALL 0x200
        s.PC = static_cast<uint16_t>(0x10 + i);
        EXPECT_EQ(s.step(), 2);
    }
    std::vector<int> returns;
    for (int i = 0; i < 10; ++i) {
        s.PC = 0x200;
        s.step();
        returns.push_back(s.PC);
    }
    const std::vector<int> want = {0x19, 0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x12, 0x12};
    EXPECT_EQ(returns, want);

    // The 16C55: CALL and a write to PCL land in the first 256 words.
    Pic16c55 c;
    c.reset();
    picWords(c, 0x150, {0x980});        // CALL 0x80
    picWords(c, 0x180, {0xC40, 0x022}); // MOVLW 0x40; MOVWF PCL
    picWords(c, 0x80, {0x8AA});         // RETLW 0xAA
    c.PC = 0x150;
    EXPECT_EQ(c.step(), 2);
    EXPECT_EQ(c.PC, 0x80);
    EXPECT_EQ(c.step(), 2);
    EXPECT_EQ(c.PC, 0x151);
    EXPECT_EQ(c.W, 0xAA);
    c.PC = 0x180;
    c.step();
    EXPECT_EQ(c.step(), 2);
    EXPECT_EQ(c.PC, 0x40);
}

TEST(Pic16cModel, SlavePortAndTrise)
{
    Pic16c64 p;
    p.reset();
    p.tris[4] = 0xC7;
    p.writeRegister(0x89, 0x35);
    EXPECT_EQ(p.tris[4], 0xF5) << "bits 6 and 7 kept";

    // Outside slave-port mode a host read changes nothing but its count.
    Pic16c64 q;
    q.reset();
    const Pic16c64 before = q;
    EXPECT_EQ(q.hostRead(), 0xFF);
    q.hostWrite(0x12);
    EXPECT_EQ(q.hostReads, 1u);
    EXPECT_EQ(q.hostWrites, 1u);
    EXPECT_EQ(q.tris, before.tris);
    EXPECT_EQ(q.PIR1, before.PIR1);
    EXPECT_EQ(q.pspIn, before.pspIn);

    // Slave-port mode: the second host byte before a PORTD read overruns and is lost.
    q.tris[4] = 0x17;
    q.hostWrite(0x11);
    EXPECT_EQ(q.tris[4] & 0x80, 0x80);
    EXPECT_EQ(q.PIR1 & 0x80, 0x80);
    q.hostWrite(0x22);
    EXPECT_EQ(q.overruns, 1u);
    EXPECT_EQ(q.tris[4] & 0xA0, 0xA0);
    EXPECT_EQ(q.pspIn, 0x11);
    q.PIR1 = 0;
    EXPECT_EQ(q.readRegister(0x08), 0x11);
    EXPECT_EQ(q.tris[4] & 0x80, 0);
    q.writeRegister(0x08, 0x99);
    EXPECT_EQ(q.tris[4] & 0x40, 0x40);
    EXPECT_EQ(q.hostRead(), 0x99);
    EXPECT_EQ(q.tris[4] & 0x40, 0);
    EXPECT_EQ(q.PIR1 & 0x80, 0x80);
    EXPECT_EQ(q.readPort(3), 0x11) << "port D reads the host's byte in slave-port mode";
}

TEST(Pic16cModel, PortCallbacks)
{
    PicPortLog log;
    Pic16c64 p;
    p.reset();
    p.ports = {&PicPortLog::in, &PicPortLog::out, &log};
    p.writeRegister(0x05, 0xC3);
    p.writeRegister(0x85, 0xF0);
    p.writeRegister(0x86, 0x0F);
    p.writeRegister(0x06, 0x33);
    p.writeRegister(0x87, 0x00); // TRISC: no callback
    const std::vector<std::pair<int, int>> want = {{0, 0xC3}, {5, 0xF0}, {6, 0x0F}, {1, 0x33}};
    EXPECT_EQ(log.writes, want);
    EXPECT_EQ(p.tris[0], 0x30);
    // Inputs from the pins, outputs from the latch; port A has 6 bits, port E 3.
    EXPECT_EQ(p.readPort(0), ((0xA5 & 0x30) | (0xC3 & ~0x30)) & 0x3F);
    EXPECT_EQ(p.readPort(1), (0x5A & 0x0F) | (0x33 & 0xF0));
    EXPECT_EQ(p.readPort(4), 0x06);
    p.ports = {};
    p.pinsIn[2] = 0x81;
    EXPECT_EQ(p.readPort(2), 0x00) << "port C all outputs after TRISC 0";

    log.writes.clear();
    Pic16c55 c;
    c.reset();
    c.ports = {&PicPortLog::in, &PicPortLog::out, &log};
    picWords(c, 0, {0xC3C, 0x005, 0x006, 0xCA5, 0x025}); // MOVLW; TRIS 5; TRIS 6; MOVLW; MOVWF PORTA
    c.PC = 0;
    for (int i = 0; i < 5; ++i)
        c.step();
    const std::vector<std::pair<int, int>> want55 = {{3, 0x3C}, {4, 0x3C}, {0, 0x05}};
    EXPECT_EQ(log.writes, want55);
    EXPECT_EQ(c.tris[0], 0x0C);
    EXPECT_EQ(c.readRegister(5), 0xF0 | ((0xA5 & 0x0C) | (0x05 & 0x03)));
}

TEST(Pic16cBadInput, ShortImagesAndIndirectThroughFsrZero)
{
    std::vector<uint8_t> image(16400, 0xFF);
    image[0] = 0x34;
    image[16398] = 0x39;
    image[16399] = 0xFF;
    Pic16c64 p;
    EXPECT_FALSE(p.loadProgram(image.data(), 4095));
    EXPECT_EQ(p.word(0), 0) << "a failed load changes nothing";
    EXPECT_EQ(p.config, 0x3FFF);
    EXPECT_FALSE(p.loadProgram(nullptr, 5000));
    ASSERT_TRUE(p.loadProgram(image.data(), 4096));
    EXPECT_EQ(p.word(0), 0x3F34);
    EXPECT_EQ(p.config, 0x3FFF) << "no configuration word in a 4,096-byte image";
    ASSERT_TRUE(p.loadProgram(image.data(), image.size()));
    EXPECT_EQ(p.config, 0x3F39);

    Pic16c55 c;
    EXPECT_FALSE(c.loadProgram(image.data(), 1023));
    EXPECT_EQ(c.word(0), 0);
    image[1024] = 0x0D;
    image[1025] = 0xF0;
    ASSERT_TRUE(c.loadProgram(image.data(), 1025));
    EXPECT_EQ(c.config, 0xFFF);
    ASSERT_TRUE(c.loadProgram(image.data(), 1026));
    EXPECT_EQ(c.config, 0x00D);
    EXPECT_EQ(c.word(0), 0xF34);

    // INDF through an FSR that points at INDF itself reads 0 and ignores writes.
    for (const uint8_t fsr : {0x00, 0x80}) {
        SCOPED_TRACE(static_cast<int>(fsr));
        Pic16c64 q;
        q.reset();
        q.FSR = fsr;
        q.W = 0x5A;
        picWords(q, 0, {0x0080, 0x0800}); // MOVWF INDF; MOVF INDF,W
        const std::array<uint8_t, 256> ram = q.ram;
        q.step();
        EXPECT_EQ(q.ram, ram);
        EXPECT_EQ(q.FSR, fsr);
        q.step();
        EXPECT_EQ(q.W, 0);
        EXPECT_EQ(q.STATUS & 0x04, 0x04);
    }
    Pic16c55 r;
    r.reset();
    r.W = 0x5A;
    picWords(r, 0, {0x020, 0x200}); // MOVWF INDF; MOVF INDF,W
    r.PC = 0;
    const std::array<uint8_t, 32> ram = r.ram;
    r.step();
    EXPECT_EQ(r.ram, ram);
    r.step();
    EXPECT_EQ(r.W, 0);
}

TEST(Pic16cModel, Timer1AndPeripheralInterrupt)
{
    struct Case {
        const char* name;
        uint8_t t1con;
        int steps;
        uint8_t low;
    };
    const Case cases[] = {
        {"off", 0x00, 40, 0}, {"1:1", 0x01, 40, 40}, {"1:8", 0x31, 40, 5}, {"external clock", 0x03, 40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pic16c64 p;
        p.reset();
        p.T1CON = c.t1con;
        for (int i = 0; i < c.steps; ++i)
            p.step(); // NOPs of an empty program
        EXPECT_EQ(p.TMR1L, c.low);
    }
    // A wrap of the 16-bit count raises PIR1 bit 0, which with PEIE and PIE1 interrupts.
    Pic16c64 p;
    p.reset();
    p.T1CON = 0x01;
    p.TMR1L = 0xFF;
    p.TMR1H = 0xFF;
    p.PIE1 = 0x01;
    p.INTCON = 0xC0;
    p.step();
    EXPECT_EQ(p.PIR1 & 0x01, 0x01);
    EXPECT_EQ(p.TMR1H, 0);
    EXPECT_EQ(p.step(), 2);
    EXPECT_EQ(p.PC, 4);
    EXPECT_EQ(p.interrupts, 1u);
}
