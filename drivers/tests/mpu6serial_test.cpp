// The MPU6 board's serial side, LCD, sound converter and developer switches on small fixtures:
// the FPGA UARTs register by register, the ccTalk wires and the datapak framing through the
// board, the LCD's strobes, the SSI converter's pull, the switches' parsing, the printf catcher
// and the state hash.
#include "drivers/tmpu6_20.h"

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/tests/testprogram.h"
#include "sound/core/sample.h"
#include "sound/core/z20mpu5snd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mpu6serialtest {

struct Board {
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TMPU6_20> d;
    BoardWiring w;

    Board()
    {
        MachineGlobals::bindContext(table, store);
        d = std::make_unique<TMPU6_20>(dir.path() + "/game.", dir.path(), &roms, table);
        w = configureMpu6_20(*d, Mpu6Options{});
        d->hard_reset();
    }
    MPU6_20& b() { return d->board; }
    void fpga(uint32_t reg, uint8_t v) { b().busWrite8(MPU6_20::kFpgaBase + reg, v, MPU6_20::kCsFpga); }
    uint8_t fpgaRead(uint32_t reg) { return b().busReadData8(MPU6_20::kFpgaBase + reg, MPU6_20::kCsFpga); }
    // Device service in slices of `slice` cycles, every byte the port receives read as it comes.
    std::vector<uint8_t> drain(int port, uint64_t cycles, uint32_t slice = 2000)
    {
        std::vector<uint8_t> got;
        const uint32_t base = 0x10 + 0x10 * static_cast<uint32_t>(port);
        for (uint64_t t = 0; t < cycles; t += slice) {
            b().perStepDevices(slice);
            while (fpgaRead(base + 2) & 0x80)
                got.push_back(fpgaRead(base + 4));
        }
        return got;
    }
};

Mpu6DevSwitches switchesOf(const std::map<std::string, std::string>& vars)
{
    return Mpu6DevSwitches::parse([&vars](const char* name) -> std::optional<std::string> {
        const auto it = vars.find(name);
        if (it == vars.end())
            return std::nullopt;
        return it->second;
    });
}

} // namespace mpu6serialtest

using namespace mpu6serialtest;

// ---- the FPGA UARTs ---------------------------------------------------------------------------------

TEST(Mpu6Uarts, CharacterTimeByBaudCode)
{
    struct Case {
        int code;
        int32_t baud, charTime;
    };
    constexpr Case kCases[] = {{0, 38400, 16664}, {2, 9600, 66664}, {5, 1200, 533328}, {7, 300, 2133328}};
    for (const Case& c : kCases) {
        Z20Mpu6Uarts u;
        u.write(1, 0, static_cast<uint8_t>(0x40 | c.code));
        EXPECT_EQ(u.u[1].baud, c.baud) << c.code;
        EXPECT_EQ(u.u[1].charTime, c.charTime) << c.code;
    }
}

TEST(Mpu6Uarts, TransmitterEdges)
{
    // Enabling shows an empty holding register, before any byte is written; disabling a full one.
    Z20Mpu6Uarts u;
    EXPECT_EQ(u.read(2, 2) & 0x40, 0);
    u.write(2, 0, 0x40);
    EXPECT_EQ(u.read(2, 2) & 0x40, 0x40);
    u.write(2, 0, 0x40);
    EXPECT_EQ(u.read(2, 2) & 0x40, 0x40) << "the same mode again changes nothing";
    u.write(2, 0, 0x00);
    EXPECT_EQ(u.read(2, 2) & 0x40, 0);

    // Two bytes back to back: the second overwrites the holding register; one byte a character.
    u.write(2, 0, 0x40);
    u.write(2, 3, 0x11);
    u.write(2, 3, 0x22);
    EXPECT_EQ(u.act, 1u << 10);
    u.tick(1);
    EXPECT_EQ(u.u[2].txShift, 0x22);
    EXPECT_EQ(u.act, 1u << 2) << "shifting, the holding register free";
    u.tick(16663);
    EXPECT_EQ(u.u[2].txDone, 0u);
    u.tick(1);
    EXPECT_EQ(u.u[2].txDone, 1u);
    EXPECT_EQ(u.u[2].txOut, 0x22);
    EXPECT_EQ(u.act, 0u);
    u.u[2].txDone = 0;
    u.tick(100000);
    EXPECT_EQ(u.u[2].txDone, 0u) << "nothing more went out";
}

TEST(Mpu6Uarts, LoopbackAndTheReceiveFifo)
{
    Z20Mpu6Uarts u;
    u.write(0, 0, 0x40);
    u.write(0, 5, 2);
    u.write(0, 3, 0x5A);
    u.tick(1);
    u.tick(16664);
    EXPECT_EQ(u.u[0].txDone, 0u) << "not for a device";
    EXPECT_EQ(u.read(0, 2) & 0x80, 0x80);
    EXPECT_EQ(u.read(0, 4), 0x5A);
    EXPECT_EQ(u.read(0, 2) & 0x80, 0);

    // A fourth byte is dropped; an empty FIFO reads its stale head and clears the ready bit.
    for (uint8_t v : {1, 2, 3, 4})
        u.receive(3, v);
    EXPECT_EQ(u.u[3].rxCount, 3);
    EXPECT_EQ(u.read(3, 4), 1);
    EXPECT_EQ(u.read(3, 4), 2);
    EXPECT_EQ(u.read(3, 4), 3);
    EXPECT_EQ(u.read(3, 4), 3);
    EXPECT_EQ(u.read(3, 2) & 0x80, 0);
}

// ---- the board's serial channels ---------------------------------------------------------------------

// A simple poll to the coin acceptor on FPGA UART 1: its five bytes come back at once on the
// wire, then the acceptor's acknowledgement, one character time a byte.
TEST(Mpu6Channels, CcTalkEchoBeforeTheReply)
{
    Board m;
    m.fpga(0x20, 0x40); // UART 1, 38,400 baud, transmitter on
    const std::vector<uint8_t> poll{0x02, 0x00, 0x01, 0xFE, 0xFF};
    std::vector<uint8_t> got;
    for (uint8_t v : poll) {
        while (!(m.fpgaRead(0x22) & 0x40))
            for (uint8_t r : m.drain(1, 2000))
                got.push_back(r);
        m.fpga(0x23, v);
    }
    for (uint8_t r : m.drain(1, 40 * 16664))
        got.push_back(r);
    ASSERT_GE(got.size(), 10u);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 5), poll) << "the echo first";
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 5, got.begin() + 10),
              (std::vector<uint8_t>{0x01, 0x00, 0x02, 0x00, 0xFD}));
    MPU6_20& b = m.b();
    EXPECT_EQ(b.uartTxW[1], 5u);
    EXPECT_EQ(b.ccTx[1], 5u);
    EXPECT_EQ(b.ccRx[1], 5u);
    EXPECT_EQ(b.ccTx[2] + b.ccTx[3], 0u) << "the other wires stay quiet";
}

TEST(Mpu6Channels, DatapakFraming)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool complete;
    };
    const Case kCases[] = {
        {"command below 96 and its check byte", {0x10, 0x10}, true},
        {"command below 96 alone", {0x10}, false},
        {"command 96 with length 2", {0x60, 0x02, 0x11, 0x22, 0x95}, true},
        {"command 96 one byte short", {0x60, 0x02, 0x11, 0x22}, false},
        {"a lone zero is dropped", {0x00}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Board m;
        MPU6_20& b = m.b();
        for (uint8_t v : c.bytes)
            b.coreUartTx(2, v);
        EXPECT_EQ(b.coreTx[2], c.bytes.size());
        EXPECT_EQ(b.datapak.timer != 0, c.complete) << "a reply is on its way";
        EXPECT_EQ(b.datapak.count, c.complete || c.bytes == std::vector<uint8_t>{0} ? 0 : c.bytes.size());
    }
}

TEST(Mpu6Channels, BarbusEchoAndDatapakReplyReachTheCoreUarts)
{
    Board m;
    MPU6_20& b = m.b();
    b.coreUartTx(0, 0x7F);
    EXPECT_EQ(b.uart5372[0].fifoCount, 1);
    EXPECT_EQ(b.uart5372[0].fifo[0], 0x7F);
    b.datapakReply(0x06);
    b.perStepDevices(1);
    EXPECT_EQ(b.pakFlag, 1) << "protocol 0: the datapak is not connected";
    EXPECT_EQ(b.uart5372[2].fifoCount, 0);
    b.protocol = 1;
    b.perStepDevices(1);
    EXPECT_EQ(b.pakFlag, 0);
    EXPECT_EQ(b.uart5372[2].fifoCount, 1);
    EXPECT_EQ(b.uart5372[2].fifo[0], 0x06);
}

TEST(Mpu6Channels, InterruptLinesFollowTheStatus)
{
    Board m;
    MPU6_20& b = m.b();
    m.fpga(0x31, 0x80); // UART 2 on line 2
    m.fpga(0x30, 0x40);
    EXPECT_FALSE(b.interruptLinesSettled());
    EXPECT_EQ(b.idleBudget(), 0u) << "no quiet stretch before the line is up";
    b.updateInterruptLines();
    EXPECT_NE(b.intc[0].ipr[1] & 4, 0u);
    EXPECT_EQ(b.irqStatus & 0x40, 0x40);
    EXPECT_TRUE(b.interruptLinesSettled());
    m.fpga(0x30, 0x00);
    b.updateInterruptLines();
    EXPECT_EQ(b.intc[0].ipr[1] & 4, 0u);
}

TEST(Mpu6Channels, CoinAndNoteEntryAreEvents)
{
    Board m;
    MPU6_20& b = m.b();
    ASSERT_TRUE(b.coin && b.note && b.hopper1 && b.hopper2);
    EXPECT_TRUE(b.insertCoin(3)) << "taken whatever the acceptor makes of it";
    EXPECT_NE(b.ccBus.eventFlags & b.coin->bitMask(), 0u);
    EXPECT_TRUE(b.insertNote(1));
    EXPECT_EQ(b.ccBus.devices().size(), 4u);
}

// ---- the LCD ------------------------------------------------------------------------------------------

TEST(Mpu6Lcd, Strobes)
{
    struct Write {
        uint8_t v;
        int rs;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        std::string line1, line2;
    };
    auto text = [](const char* s) {
        std::vector<Write> w;
        for (const char* p = s; *p; ++p)
            w.push_back({static_cast<uint8_t>(*p), 1});
        return w;
    };
    auto join = [](std::vector<Write> a, const std::vector<Write>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // 4-bit: function set in 8-bit form, then every byte as two strobes, high nibble first; the
    // first strobe's register select does not count.
    const std::vector<Write> fourBit{{0x20, 0}, {0x40, 1}, {0x40, 1}, {0x40, 0}, {0x20, 1}};
    const Case kCases[] = {
        {"8-bit, one line", join({{0x30, 0}, {0x01, 0}, {0x06, 0}}, text("HELLO")), "HELLO           ", ""},
        {"8-bit, two lines",
         join(join({{0x38, 0}, {0x01, 0}, {0x06, 0}}, text("TOP")), join({{0xC0, 0}}, text("LOW"))),
         "TOP             ", "LOW             "},
        {"two lines past column 8", join({{0x38, 0}, {0x01, 0}, {0x06, 0}}, text("0123456789")),
         "0123456789      ", "                "},
        {"4-bit", join({{0x30, 0}, {0x01, 0}, {0x06, 0}}, fourBit), "DB              ", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Z20Hd44780 lcd;
        for (const Write& w : c.writes)
            lcd.write(w.v, w.rs, 1);
        std::string l1, l2;
        for (int i = 0; i < 16; ++i) {
            l1 += static_cast<char>(lcd.cell(0, i));
            if (lcd.n)
                l2 += static_cast<char>(lcd.cell(1, i));
        }
        EXPECT_EQ(l1, c.line1);
        EXPECT_EQ(l2, c.line2);
    }
}

TEST(Mpu6Lcd, TwoLineAddressesAndTheArraysBounds)
{
    Z20Hd44780 lcd;
    lcd.write(0x38, 0, 0);
    lcd.write(0x01, 0, 0);
    lcd.write(0x06, 0, 0);
    lcd.write(0xC0, 0, 0);
    lcd.write('Z', 1, 5);
    EXPECT_EQ(lcd.ddram[64], 'Z');
    EXPECT_EQ(lcd.cell(1, 0), static_cast<uint32_t>('Z'));
    EXPECT_EQ(lcd.lastTime, 5u);
    // Beyond the display RAM a data write is lost; the character RAM's addresses wrap at 64.
    const auto before = lcd.ddram;
    lcd.write(0x80 | 104, 0, 0);
    lcd.write('Q', 1, 0);
    EXPECT_EQ(lcd.ddram, before);
    EXPECT_EQ(lcd.ac, 105);
    lcd.write(0x40 | 63, 0, 0);
    lcd.write(0xAA, 1, 0);
    lcd.write(0xBB, 1, 0);
    EXPECT_EQ(lcd.cgram[63], 0xAA);
    EXPECT_EQ(lcd.cgram[0], 0xBB) << "address 64 is address 0";
    // The board's reset keeps the RAM and clears what is shown.
    lcd.hardReset();
    EXPECT_EQ(lcd.ddram[64], 'Z');
    EXPECT_EQ(lcd.cell(1, 0), 0u);
    EXPECT_EQ(lcd.dl, 1);
}

TEST(Mpu6Lcd, StrobedFromThePortsAndShownToTheHost)
{
    Board m;
    MPU6_20& b = m.b();
    // Port 6's pins 0-5 are the LCD's data lines 2-7: the program talks to it in 4-bit form.
    auto strobe = [&b](uint8_t v, int rs) {
        b.gpio.pins[6] = static_cast<uint8_t>(v >> 2);
        b.gpio.pins[10] = static_cast<uint8_t>(rs << 5);
        b.portOutput9(0x10, 0x10, 9);
        b.portOutput9(0x00, 0x10, 9); // the falling edge does nothing
    };
    auto send = [&strobe](uint8_t v, int rs) {
        strobe(static_cast<uint8_t>(v & 0xF0), rs);
        strobe(static_cast<uint8_t>(v << 4), rs);
    };
    strobe(0x20, 0);
    for (uint8_t v : {0x28, 0x01, 0x06})
        send(v, 0);
    for (char ch : std::string("OK"))
        send(static_cast<uint8_t>(ch), 1);
    send(0xC0, 0);
    send('2', 1);
    EXPECT_EQ(b.lcdChar(0), 'O');
    EXPECT_EQ(b.lcdChar(1), 'K');
    EXPECT_EQ(b.lcdChar(2), ' ');
    EXPECT_EQ(b.lcdChar(16), '2') << "the second line";
    EXPECT_EQ(b.lcdChar(32), -1);
    EXPECT_EQ(b.lcd.changes, 4) << "the clear and three characters";
}

// ---- the SSI converter ----------------------------------------------------------------------------------

TEST(Mpu6Dac, PrimingHoldAndMono)
{
    Board m;
    MPU6_20& b = m.b();
    std::vector<int32_t> mix(512, 0);
    // The first pull at a rate adds nothing until n + 256 samples wait.
    EXPECT_EQ(b.ssiPull(mix.data(), 512, 16000), 512);
    EXPECT_FALSE(b.dac.primed);
    b.ssiFrame(-32768, -32767, true, b.cycles64);
    EXPECT_EQ(b.dac.v1, -32767) << "towards zero";
    // 0.05 s of frames at 16 kHz make 800 samples.
    for (int i = 1; i <= 800; ++i)
        b.ssiFrame(1000, 3000, true, b.cycles64 + static_cast<uint64_t>(i) * 5000);
    b.cycles64 += 800 * 5000;
    EXPECT_GE(b.dac.buffered(), 768u);
    EXPECT_EQ(b.ssiPull(mix.data(), 512, 16000), 512);
    EXPECT_TRUE(b.dac.primed);
    EXPECT_EQ(mix[511], 2000 * 1024 / 255);
    EXPECT_EQ(b.dac.under, 0u);
    // With the SSI off the converter holds 0: pulls get values, not underruns.
    b.ssiFrame(0, 0, false, b.cycles64);
    for (int k = 0; k < 8; ++k) {
        b.cycles64 += 512 * 5000;
        std::fill(mix.begin(), mix.end(), 7);
        b.ssiPull(mix.data(), 512, 16000);
    }
    EXPECT_EQ(b.dac.under, 0u);
    EXPECT_EQ(mix[511], 7) << "the held value is 0";
}

TEST(Mpu6Dac, BehindAndOffAndRateChanges)
{
    Board m;
    MPU6_20& b = m.b();
    std::vector<int32_t> mix(64, 0);
    EXPECT_EQ(b.ssiPull(mix.data(), 0, 16000), 0);
    EXPECT_EQ(b.ssiPull(mix.data(), 64, 0), 0);
    b.ssiPull(mix.data(), 64, 16000);
    b.ssiFrame(100, 100, true, b.cycles64);
    // A frame a second later: the converter skips the gap rather than filling it.
    b.ssiFrame(100, 100, true, b.cycles64 + MPU6_20::kClock);
    EXPECT_LT(b.dac.made, 100u);
    // A new host rate starts the converter again.
    b.ssiPull(mix.data(), 64, 48000);
    EXPECT_EQ(b.dac.rate, 48000);
    EXPECT_EQ(b.dac.buffered(), 0u);
    EXPECT_FALSE(b.dac.primed);
    // A ring of the wrong size, as a damaged snapshot might bring, is made whole again.
    b.dac.ring.resize(5);
    b.ssiFrame(1, 1, true, b.cycles64 + 100000);
    EXPECT_EQ(b.dac.ring.size(), MPU6_20::SsiDac::kRing);
}

// ---- the switches -----------------------------------------------------------------------------------------

TEST(Mpu6Switches, Parsing)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> vars;
        bool wanted;
        size_t problems;
    };
    const Case kCases[] = {
        {"nothing", {}, false, 0},
        {"memory dump with three fields", {{"MPU6_MEMDUMP", "1.5,100000,40"}}, false, 1},
        {"memory dump", {{"MPU6_MEMDUMP", "1.5,100000,40,/tmp/x.bin"}}, true, 0},
        {"function trace from >= to", {{"MPU6_FTRACE", "100500,100400"}}, false, 0},
        {"function trace", {{"MPU6_FTRACE", "100400,100500,2"}}, true, 0},
        {"function trace, bad max", {{"MPU6_FTRACE", "100400,100500,x"}}, false, 1},
        {"profile with one time", {{"MPU6_FPROF", "2.5"}}, false, 0},
        {"profile", {{"MPU6_FPROF", "1;2;3;4"}}, true, 0},
        {"marks", {{"MPU6_PCMARK", "100400 100500"}}, true, 0},
        {"marks, trailing separator", {{"MPU6_PCMARK", "100400,"}}, false, 1},
        {"printf", {{"MPU6_PRINTF", "0x100800"}}, true, 0},
        {"printf, not hex", {{"MPU6_PRINTF", "12G4"}}, false, 1},
        {"hash", {{"MPU6_STATEHASH", "0.5"}, {"MPU6_HASHFROM", "2"}}, false, 0},
        {"hash, zero", {{"MPU6_STATEHASH", "0"}}, false, 1},
        {"wake log", {{"MPU6_WAKELOG", "0.1,0.2"}}, true, 0},
        {"wake log, one time", {{"MPU6_WAKELOG", "0.1"}}, false, 1},
        {"pass trace, not numbers", {{"MPU6_QTRACE", "a,b"}}, false, 1},
        {"SRAM dump without a file", {{"MPU6_SRAMDUMP", "3,"}}, false, 1},
        {"switch set empty", {{"MPU6_AWDSCHECK", ""}}, true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Mpu6DevSwitches s = switchesOf(c.vars);
        EXPECT_EQ(s.wanted(), c.wanted);
        EXPECT_EQ(s.problems.size(), c.problems);
        for (const std::string& p : s.problems)
            EXPECT_EQ(p.rfind("[MPU6] MPU6_", 0), 0u) << p;
    }
    const Mpu6DevSwitches s = switchesOf({{"MPU6_MEMDUMP", "1.5, 100000, 40 ,/tmp/a,b.bin"},
                                          {"MPU6_PCMARK", "100400:1004A0"},
                                          {"MPU6_QTRACE", "10,20"}});
    EXPECT_EQ(s.memDump.address, 0x100000u);
    EXPECT_EQ(s.memDump.length, 0x40u);
    EXPECT_EQ(s.memDump.file, "/tmp/a,b.bin") << "the file name is the rest";
    EXPECT_EQ(s.pcMarks, (std::vector<uint32_t>{0x100400, 0x1004A0}));
    EXPECT_TRUE(s.qtrace.on);
    EXPECT_EQ(s.qtrace.to, 20u);
}

TEST(Mpu6Switches, Fnv1a)
{
    EXPECT_EQ(mpu6Fnv1a(reinterpret_cast<const uint8_t*>("a"), 1), 0xE40C292Cu);
    EXPECT_EQ(mpu6Fnv1a(nullptr, 0), 0x811C9DC5u);
}

TEST(Mpu6Switches, HashTimes)
{
    Board m;
    MPU6_20& b = m.b();
    const Mpu6DevSwitches s = switchesOf({{"MPU6_STATEHASH", "1"}, {"MPU6_HASHFROM", "2.5"}});
    b.useSwitches(s);
    std::vector<std::string> lines;
    b.diagnostics()->out = [&lines](std::string_view l) { lines.emplace_back(l); };
    for (double t = 0; t < 5.05; t += 0.25) {
        b.cycles64 = static_cast<uint64_t>(t * MPU6_20::kClock);
        b.diagnostics()->hashTick();
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("[hash 3.00] pc ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" cyc 240000000 h "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("[hash 4.00]", 0), 0u);
    EXPECT_EQ(lines[2].rfind("[hash 5.00]", 0), 0u);
    EXPECT_EQ(b.diagnostics()->nextHashCycle(), uint64_t{6} * MPU6_20::kClock);
    // The hash is over the RAM, then the SRAM: one byte changed changes it.
    const uint32_t h = b.diagnostics()->memoryHash();
    b.sram5372[100] ^= 1;
    EXPECT_NE(b.diagnostics()->memoryHash(), h);
    const uint32_t full = b.diagnostics()->fullStateHash();
    EXPECT_EQ(b.diagnostics()->fullStateHash(), full) << "stable";
    b.uarts.u[1].txHold ^= 1;
    EXPECT_NE(b.diagnostics()->fullStateHash(), full);
}

// Guest printf formats that would break a host printf: bounded text, no conversion of the
// guest's own, strings cut at 60 and the format at 200 characters.
TEST(Mpu6Switches, HostilePrintfFormats)
{
    std::vector<uint8_t> memory(0x1000, 0);
    auto put = [&memory](uint32_t at, const std::string& s) {
        std::memcpy(memory.data() + at, s.c_str(), s.size() + 1);
    };
    auto peek = [&memory](uint32_t a) -> uint8_t { return a < memory.size() ? memory[a] : 0; };
    std::fill(memory.begin() + 0x800, memory.begin() + 0x900, 'A'); // a string without its end
    struct Case {
        const char* name;
        std::string format;
        std::vector<uint32_t> args;
        std::string expected;
    };
    const Case kCases[] = {
        {"plain conversions",
         "v=%d %u %x %X %5d|%-4d|%%",
         {uint32_t(-3), 7, 255, 255, 42, 1},
         "v=-3 7 ff FF    42|1   |%"},
        {"%n is a number", "%n%n", {5, 6}, "56"},
        {"width capped at 64", "%99999d", {1}, std::string(63, ' ') + "1"},
        {"precision capped", "%.99999d", {1}, std::string(63, '0') + "1"},
        {"a string at an unmapped address", "[%s]", {0x40000000u}, "[]"},
        {"an unterminated string", "%s", {0x800}, std::string(60, 'A')},
        {"long modifiers dropped", "%ld %lx", {9, 10}, "9 a"},
        {"a format without its end", std::string(300, 'B'), {}, std::string(200, 'B')},
        {"a conversion at the end", "x%", {}, "x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.format.size() < 0x700)
            put(0x100, c.format);
        std::string format = c.format;
        uint32_t at = 0x100;
        std::vector<uint8_t> big;
        std::function<uint8_t(uint32_t)> reader = peek;
        if (c.format.size() >= 0x700) {
            big.assign(c.format.begin(), c.format.end()); // no terminator at all
            reader = [&big](uint32_t a) -> uint8_t { return a < big.size() ? big[a] : 'B'; };
            at = 0;
        }
        const std::string out = mpu6FormatGuestPrintf(reader, at, [&c](int i) {
            return static_cast<size_t>(i) < c.args.size() ? c.args[static_cast<size_t>(i)] : 0u;
        });
        EXPECT_EQ(out, c.expected);
    }
}

// Two boards with the same switches keep their own counts: each logs its own five marks.
TEST(Mpu6Switches, TwoBoardsKeepTheirOwnState)
{
    const Mpu6DevSwitches s = switchesOf({{"MPU6_PCMARK", "400"}});
    Board one, two;
    std::vector<std::string> a, c;
    for (Board* m : {&one, &two})
        m->b().useSwitches(s);
    one.b().diagnostics()->out = [&a](std::string_view l) { a.emplace_back(l); };
    two.b().diagnostics()->out = [&c](std::string_view l) { c.emplace_back(l); };
    for (int k = 0; k < 8; ++k) {
        for (Board* m : {&one, &two}) {
            m->b().m68k_cpu.pc = 0x400;
            m->b().diagnostics()->beforeStep();
            m->b().m68k_cpu.pc = 0x402;
            m->b().diagnostics()->beforeStep();
        }
    }
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(c.size(), 5u);
    EXPECT_EQ(a[0].rfind("[pcmark ", 0), 0u);
    EXPECT_NE(a[0].find("] 00000400"), std::string::npos) << a[0];
}

// ---- the program's serial side ------------------------------------------------------------------------

namespace mpu6serialtest {

// The board's program with its serial side switched on, loaded as the loader loads it.
bool loadSerialProgram(Board& m)
{
    std::vector<uint8_t> prog = assembledTestProgram("mpu6coldfire.bin");
    if (prog.size() < 0x400)
        return false;
    prog[0x3FC] = 1;
    const std::string path = m.dir.file("prog.bin");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(prog.data()), static_cast<std::streamsize>(prog.size()));
    m.roms = {path};
    m.d->load_intelhex();
    m.b().loadRam(m.dir.file("game"));
    m.b().protocol = 1;
    m.b().clockSource = [] { return int64_t{1700000000}; };
    m.d->hard_reset();
    return true;
}

uint32_t ramLong(MPU6_20& b, uint32_t at)
{
    const uint8_t* r = b.ram() + at;
    return static_cast<uint32_t>(r[0] << 24 | r[1] << 16 | r[2] << 8 | r[3]);
}

void runFor(Board& m, double seconds)
{
    const uint64_t end = m.b().cycles64 + static_cast<uint64_t>(seconds * MPU6_20::kClock);
    while (m.b().cycles64 < end) {
        int32_t steps = 0;
        m.w.run.sliceStart(800000);
        m.w.run.batch(m.d->Total_cycles, 800000, steps);
    }
}

} // namespace mpu6serialtest

TEST(Mpu6SerialProgram, ChannelsLcdAndSound)
{
    Board m;
    if (!loadSerialProgram(m)) {
        ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
        FAIL() << "mpu6coldfire.bin was not built";
    }
    MPU6_20& b = m.b();
    runFor(m, 0.5);
    EXPECT_EQ(ramLong(b, 0x40), 1u);
    std::string line1;
    for (int i = 0; i < 16; ++i)
        line1 += static_cast<char>(b.lcdChar(i));
    EXPECT_EQ(line1, "MPU6 SERIAL     ");
    EXPECT_GT(ramLong(b, 0x44), 20u);
    EXPECT_GT(ramLong(b, 0x48), 20u);
    EXPECT_GT(ramLong(b, 0x4C), 20u);
    EXPECT_EQ(ramLong(b, 0x50), 2u) << "two acknowledgements";
    EXPECT_GT(ramLong(b, 0x58), 5000u) << "SSI interrupts";
    EXPECT_GT(b.dac.made + b.ssiTx.frames, 5000u);
    // Every frame answered: the coin acceptor and the hopper reply on their own wires.
    EXPECT_GT(b.ccRx[1], 50u);
    EXPECT_GT(b.ccRx[2], 50u);
    EXPECT_EQ(b.busErrors, 0u);
    EXPECT_EQ(b.fpgaUnknown, 0u);
}

// Traces, dumps, the profiler and the hash only look: a run with all of them on ends as a run
// without, and what they write goes where the board's diagnostics send it.
TEST(Mpu6SerialProgram, DiagnosticsOnlyObserve)
{
    Board plain, watched;
    if (!loadSerialProgram(plain) || !loadSerialProgram(watched)) {
        ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
        FAIL() << "mpu6coldfire.bin was not built";
    }
    const std::string dump = watched.dir.file("dump.bin"), sram = watched.dir.file("sram.bin");
    const Mpu6DevSwitches s = switchesOf({{"MPU6_FTRACE", "100400,100800,2"},
                                          {"MPU6_FPROF", "0.01,0.02"},
                                          {"MPU6_PCMARK", "100400"},
                                          {"MPU6_ARGDUMP", "100404"},
                                          {"MPU6_PRINTF", "100408"},
                                          {"MPU6_WAKELOG", "0,1"},
                                          {"MPU6_STATEHASH", "0.01"},
                                          {"MPU6_STATEFULL", ""},
                                          {"MPU6_AWDSCHECK", ""},
                                          {"MPU6_MEMDUMP", "0.02,100000,400," + dump},
                                          {"MPU6_SRAMDUMP", "0.02," + sram}});
    ASSERT_TRUE(s.problems.empty());
    watched.b().useSwitches(s);
    std::string text;
    watched.b().diagnostics()->out = [&text](std::string_view l) { text += l; };
    for (Board* m : {&plain, &watched}) {
        const uint64_t end = uint64_t{MPU6_20::kClock} / 20;
        while (m->b().cycles64 < end)
            m->d->step();
    }
    MPU6_20 &a = plain.b(), &b = watched.b();
    EXPECT_EQ(a.cycles64, b.cycles64);
    EXPECT_EQ(a.m68k_cpu.pc, b.m68k_cpu.pc);
    EXPECT_TRUE(std::equal(a.mem.begin(), a.mem.end(), b.mem.begin()));
    EXPECT_EQ(a.sram5372, b.sram5372);
    EXPECT_EQ(a.busErrors, b.busErrors);
    EXPECT_EQ(a.ccTx, b.ccTx);
    EXPECT_EQ(a.ccRx, b.ccRx);
    EXPECT_EQ(a.dac.made, b.dac.made);
    EXPECT_EQ(a.lcd.ddram, b.lcd.ddram);
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(a.m68k_cpu.dr[r], b.m68k_cpu.dr[r]) << r;
    // What they saw.
    EXPECT_NE(text.find("[pcmark 0.0000] 00100400"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("[hash 0.0100] pc "), std::string::npos);
    EXPECT_NE(text.find("[fprof 0.010..0.020] "), std::string::npos);
    EXPECT_NE(text.find("[fprof] CS0 CSAR 00000000 CSMR 007F0001"), std::string::npos);
    EXPECT_NE(text.find("[wake] cyc "), std::string::npos);
    EXPECT_NE(text.find("[uart] cyc "), std::string::npos);
    std::ifstream in(dump, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.size(), 0x400u);
    EXPECT_EQ(std::memcmp(bytes.data(), b.rom() + MPU6_20::kRomBase, 0x400), 0)
        << "the program's first bytes";
    std::ifstream sr(sram + ".ram", std::ios::binary);
    EXPECT_TRUE(sr.good());
}

// ---- the snooping path ----------------------------------------------------------------------------------

TEST(Mpu6Snoop, RateCodes)
{
    struct Case {
        uint8_t code;
        int rate;
    };
    constexpr Case kCases[] = {{24, 8000},  {30, 12000}, {36, 16000}, {42, 22050},
                               {48, 32000}, {40, 16000}, {0, 16000}};
    for (const Case& c : kCases)
        EXPECT_EQ(MPU6_20::snoopRate(c.code), c.rate) << int{c.code};
}

// The program's writes into its sound table: a play byte of 1 starts the channel's tune, a level
// word written again with the same value reaches the engine no more.
TEST(Mpu6Snoop, TableWrites)
{
    Board m;
    MPU6_20& b = m.b();
    b.dacOn = false;
    auto engine = std::make_unique<Sample>();
    b.sound = engine.get();
    b.rambar = 0x20000001;
    b.soundBase = 0x20001000;
    const uint32_t ch1 = b.soundBase + 208;
    b.snoopSoundByte(ch1 + 204, 1);
    EXPECT_EQ(b.sndPlays, 1u);
    b.snoopSoundByte(ch1 + 205, 1);
    b.snoopSoundByte(b.soundBase + 832, 1);
    EXPECT_EQ(b.sndPlays, 1u) << "only the play bytes act";
    // A voice playing on channel 1: the levels reach it once.
    Z20Mpu5Snd& e = engine->mpu5;
    e.slot[1] = 2;
    e.voice[2].ch = 1;
    e.voice[2].state = 3;
    b.snoopSoundWord(ch1 + 190, 0x0040);
    EXPECT_EQ(b.sndR[1], 0x40);
    EXPECT_EQ(e.voice[2].R, 0x40);
    e.voice[2].R = 7;
    b.snoopSoundWord(ch1 + 190, 0x0040);
    EXPECT_EQ(e.voice[2].R, 7) << "the same level does nothing";
    // The tune's end seen by the sound tick: the play byte goes back to 0 for the program.
    e.voice[2].busy = 1;
    e.voice[2].ended = 1;
    b.sram5372[(ch1 + 204) & 0x7FFF] = 1;
    b.soundTick();
    EXPECT_EQ(e.voice[2].busy, 0);
    EXPECT_EQ(b.sram5372[(ch1 + 204) & 0x7FFF], 0) << "the program sees its tune finished";
    // With the SSI path on none of this acts.
    b.dacOn = true;
    b.snoopSoundByte(ch1 + 204, 1);
    EXPECT_EQ(b.sndPlays, 1u);
}
