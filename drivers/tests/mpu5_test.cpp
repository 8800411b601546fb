// The MPU5 board on its own CPU32 program (drivers/tests/programs/mpu5prog.s), driven only
// through the driver's calling interface, and its parts (ASIC, reel node, sound commands, ROM and
// RAM loading) on small fixtures.
#include "drivers/tmpu5.h"

#include "base/buswatch.h"
#include "base/crc16.h"
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "base/writewatch.h"
#include "drivers/tests/testprogram.h"
#include "sound/core/sample.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kSel = 0x10000, kHold = 0x10004, kTune = 0x10008, kTuneAt = 0x20000;
constexpr uint32_t kRam = 0x00900000;

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void put32(std::vector<uint8_t>& rom, uint32_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        rom[at + static_cast<uint32_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A 16-bit PCM tune of 64 samples behind a "SAMP" header at kTuneAt.
void addTune(std::vector<uint8_t>& rom)
{
    const uint8_t h[16] = {'S', 'A', 'M', 'P', 1, 0, 0, 0, 0, 64, 0x3E, 0x80, 0, 0, 0, 0};
    std::copy(std::begin(h), std::end(h), rom.begin() + kTuneAt);
    for (int i = 0; i < 64; ++i) {
        rom[kTuneAt + 16 + 2 * static_cast<uint32_t>(i)] = static_cast<uint8_t>(i * 100);
        rom[kTuneAt + 17 + 2 * static_cast<uint32_t>(i)] = static_cast<uint8_t>((i * 100) >> 8);
    }
}

// A whole machine around the assembled program: its own shared-state table and sound engine,
// the ROM written to a file of a temporary folder and loaded the way the loader loads it.
struct Rig {
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    Sample snd;
    std::unique_ptr<TMPU5> d;
    BoardWiring w;

    explicit Rig(uint8_t selector, uint32_t hold = 1000)
    {
        MachineGlobals::bindContext(table, store);
        std::vector<uint8_t> rom = assembledTestProgram("mpu5prog.bin");
        if (rom.empty())
            return;
        rom.resize(0x40000, 0xFF);
        rom[kSel] = selector;
        put32(rom, kHold, hold);
        put32(rom, kTune, kTuneAt + 16);
        addTune(rom);
        writeFile(dir.file("prog.bin"), rom);
        roms = {dir.file("prog.bin")};
        d = std::make_unique<TMPU5>(dir.path() + "/game.", dir.path(), &roms, table);
        Mpu5Options o;
        o.sound = &snd;
        o.layoutTag = [](int, int fallback) { return fallback; };
        w = configureMpu5(*d, o);
        d->load_intelhex();
        d->hard_reset();
    }
    bool ready() const { return d != nullptr; }
    MPU5& b() { return d->board; }
    uint32_t ram32(uint32_t a) const
    {
        const auto& r = d->board.ram;
        const uint32_t o = a & 0xFFFF;
        return static_cast<uint32_t>(r[o] << 24 | r[o + 1] << 16 | r[o + 2] << 8 | r[o + 3]);
    }
    uint8_t ram8(uint32_t a) const { return d->board.ram[a & 0xFFFF]; }
    void run(uint32_t cycles)
    {
        const uint32_t start = d->Total_cycles;
        while (d->Total_cycles - start < cycles)
            w.run.step();
    }
    // Runs until the program's progress marker reaches phase; false when it does not within limit.
    bool runToPhase(uint32_t phase, uint32_t limit = 4000000)
    {
        const uint32_t start = d->Total_cycles;
        while (ram32(kRam + 12) < phase) {
            if (d->Total_cycles - start > limit)
                return false;
            w.run.step();
        }
        return true;
    }
};

#define MPU5_RIG(name, ...)                                                                                  \
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");                                                               \
    Rig name(__VA_ARGS__);                                                                                   \
    ASSERT_TRUE(name.ready()) << "the build did not assemble mpu5prog.bin"

TEST(Mpu5Program, DuartTimerInterruptsAtTheProgrammedRateAndLevel)
{
    MPU5_RIG(r, 0);
    r.store.ints[44 - 15] = 1; // the level selector: 1 x 2 + 3 = level 5
    r.run(20000);              // past the set-up
    EXPECT_EQ(r.b().duart.s.clk64, 145);
    const uint32_t ticks0 = r.ram32(kRam);
    const uint32_t cycles = 116000;
    r.run(cycles);
    // Timer mode: one interrupt per full period of 2 x 256 crystal periods, 8 x clk64 cycles.
    const uint32_t period = 8 * 145;
    const uint32_t got = r.ram32(kRam) - ticks0;
    EXPECT_GE(got, cycles / period - 1);
    EXPECT_LE(got, cycles / period + 1);
    EXPECT_EQ((r.ram32(kRam + 4) >> 24 & 7), 5u) << "the handler runs at the selected level";

    // Single-stepping delivers the DUART at level 3 whatever the selector.
    const uint32_t before = r.ram32(kRam);
    for (int i = 0; i < 4000 && r.ram32(kRam) == before; ++i) {
        r.d->state = 1;
        r.w.run.step();
        EXPECT_EQ(r.d->state, 10);
    }
    ASSERT_GT(r.ram32(kRam), before);
    r.d->state = 1; // the handler's next instruction stores its SR
    r.w.run.step();
    EXPECT_EQ((r.ram32(kRam + 4) >> 24 & 7), 3u);

    // A halted board runs nothing and reports no cycles.
    const uint32_t pc = r.d->getPC(), total = r.d->Total_cycles;
    r.d->state = 4;
    r.w.run.step();
    EXPECT_EQ(r.d->getPC(), pc);
    EXPECT_EQ(r.d->Total_cycles, total);
    EXPECT_EQ(r.d->state, 10);
}

TEST(Mpu5Program, SwitchesLampsMeterAndAlphaDisplay)
{
    MPU5_RIG(r, 1, 40000);
    for (int c = 0; c < 4; ++c)
        r.store.matrix[static_cast<size_t>(c)] = static_cast<uint8_t>(c + 1);
    ASSERT_TRUE(r.runToPhase(1));
    // Column value in the high nibble, the hopper sense (idle hopper, output pin high) below.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(r.ram8(kRam + 8 + static_cast<uint32_t>(c)), ((c + 1) << 4) | 1) << "column " << c;

    ASSERT_TRUE(r.runToPhase(2));
    for (int n = 16; n < 24; ++n) {
        const bool lit = n == 16 || n == 23;
        EXPECT_EQ(r.b().z20lamps.lamp[static_cast<size_t>(n)].state, lit ? 1 : 0) << "lamp " << n;
    }
    EXPECT_GT(r.b().z20lamps.lamp[16].level, 240) << "lit for the whole strobe";

    const uint32_t on = r.d->Total_cycles;
    ASSERT_TRUE(r.runToPhase(3));
    const uint32_t held = r.d->Total_cycles - on;
    EXPECT_GE(held, 100000u) << "the hold loop is long enough";
    EXPECT_EQ(r.b().z20meters.counted[0], 1u);

    ASSERT_TRUE(r.runToPhase(4));
    EXPECT_EQ(r.b().display[0].chs[0] & 0x3F, 'H' & 0x3F);
    EXPECT_EQ(r.b().display[0].chs[1] & 0x3F, 'I' & 0x3F);
}

TEST(Mpu5Program, MeterPulseCountsOnlyWhenHeldLongEnough)
{
    struct Case {
        uint32_t hold;
        uint32_t counted;
    };
    for (const Case c : {Case{2000, 0}, Case{40000, 1}}) {
        MPU5_RIG(r, 1, c.hold);
        ASSERT_TRUE(r.runToPhase(3));
        r.run(200000);
        EXPECT_EQ(r.b().z20meters.counted[0], c.counted) << "hold loop " << c.hold;
    }
}

TEST(Mpu5Program, BarbusFramesLightLampsFillDisplaysAndTurnReels)
{
    MPU5_RIG(r, 2);
    const int still = r.b().reel.pos[1];
    ASSERT_TRUE(r.runToPhase(0x100));
    EXPECT_EQ(r.b().barbusFrames, 3u);
    EXPECT_EQ(r.b().display[1].chs[0] & 0x3F, 'A' & 0x3F);
    EXPECT_EQ(r.b().display[1].chs[2] & 0x3F, 'C' & 0x3F);
    // The board's lamp persistence has long run out by now: the lamps' set counts tell.
    EXPECT_EQ(r.b().lamp.acc_set[0], 1);
    EXPECT_EQ(r.b().lamp.acc_set[16], 1);
    EXPECT_EQ(r.b().lamp.acc_set[8], 0);
    EXPECT_EQ(r.b().barbusReplies, 1u);
    // 17 passes of step +2 then a wait of 2 ticks, one tick every 1,300 steps; the node's
    // position restarts whenever it meets the reel's opto on a whole phase cycle.
    r.run(2000000);
    const auto& ch = r.b().reelp.reels[0];
    EXPECT_EQ(ch.pos, reel5::kIdle);
    EXPECT_NE(r.b().reel.pos[0], 0) << "the reel model followed the node's phases";
    EXPECT_EQ(r.b().reel.pos[1], still) << "reels without a program stay";
}

TEST(Mpu5Program, SoundCommandsSetLevelsAndRateThenPlay)
{
    MPU5_RIG(r, 3);
    ASSERT_FALSE(r.snd.mpu5.tunes.empty());
    EXPECT_EQ(r.store.flags[0], 1) << "the ROM holds samples";
    ASSERT_TRUE(r.runToPhase(0x200));
    const uint8_t expected[6] = {0x99, 0x99, 3, 3, 3, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.ram8(kRam + 16 + static_cast<uint32_t>(i)), expected[i]) << "result " << i;
    const int v = r.snd.mpu5.slot[1];
    ASSERT_GE(v, 0);
    const auto& voice = r.snd.mpu5.voice[static_cast<size_t>(v)];
    EXPECT_EQ(voice.ch, 1);
    EXPECT_EQ(voice.L, 0x80);
    EXPECT_EQ(voice.R, 0x40);
    EXPECT_EQ(voice.hz, 8000);
}

// Two machines on two threads at once: each reads its own switches and ends where a lone run
// ends, so nothing of one reaches the other.
TEST(Mpu5Program, MachineSecondsCountTheClockFromPowerOn)
{
    MPU5_RIG(r, 0);
    ASSERT_TRUE(r.w.persistence.machineSeconds);
    r.run(TMPU5::kClock - 2000);
    EXPECT_EQ(r.w.persistence.machineSeconds(), 0);
    r.run(2000);
    EXPECT_EQ(r.w.persistence.machineSeconds(), 1);
    EXPECT_LT(r.b().secondCycles, 100u);
    r.d->hard_reset();
    EXPECT_EQ(r.w.persistence.machineSeconds(), 0) << "a power-on starts again";
    EXPECT_EQ(r.b().secondCycles, 0u);
}

TEST(Mpu5Program, TwoMachinesOnTwoThreadsKeepTheirOwnResults)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
    struct Result {
        bool ran = false;
        std::array<uint8_t, 4> switches{};
        uint32_t pc = 0, cycles = 0, meter = 0;
        int alpha0 = 0;
    };
    auto run = [](uint8_t base, Result& out) {
        Rig r(1, 40000);
        if (!r.ready())
            return;
        for (int c = 0; c < 4; ++c)
            r.store.matrix[static_cast<size_t>(c)] = static_cast<uint8_t>(base + c);
        if (!r.runToPhase(4))
            return;
        r.run(50000);
        out.ran = true;
        for (int c = 0; c < 4; ++c)
            out.switches[static_cast<size_t>(c)] = r.ram8(kRam + 8 + static_cast<uint32_t>(c));
        out.pc = r.d->getPC();
        out.cycles = r.d->Total_cycles;
        out.meter = r.b().z20meters.counted[0];
        out.alpha0 = r.b().display[0].chs[0] & 0x3F;
    };
    Result alone, a, b;
    run(1, alone);
    ASSERT_TRUE(alone.ran);
    std::thread ta([&] { run(1, a); });
    std::thread tb([&] { run(5, b); });
    ta.join();
    tb.join();
    ASSERT_TRUE(a.ran);
    ASSERT_TRUE(b.ran);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(a.switches[static_cast<size_t>(c)], ((1 + c) << 4) | 1);
        EXPECT_EQ(b.switches[static_cast<size_t>(c)], ((5 + c) << 4) | 1);
    }
    EXPECT_EQ(a.pc, alone.pc);
    EXPECT_EQ(a.cycles, alone.cycles);
    EXPECT_EQ(b.cycles, alone.cycles);
    EXPECT_EQ(a.meter, 1u);
    EXPECT_EQ(b.meter, 1u);
    EXPECT_EQ(a.alpha0, 'H' & 0x3F);
    EXPECT_EQ(b.alpha0, 'H' & 0x3F);
}

// ---- the parts on their own ----------------------------------------------------------------------

TEST(Mpu5Asic, PowerOnAndResetValues)
{
    Z20Mpu5Asic a;
    EXPECT_EQ(a.lowside, 0xFF);
    EXPECT_EQ(a.f284, 1);
    EXPECT_EQ(a.dspResult, 0x99);
    EXPECT_EQ(a.dspStatus, 0x85);
    EXPECT_EQ(a.highside, 0);
    EXPECT_EQ(a.dspState, 0u);
    for (int v = 0; v < 256; ++v) {
        int expect = 0;
        for (int k = 0; k < 8; ++k)
            if (v == 1 << k)
                expect = k + 1;
        EXPECT_EQ(a.table[static_cast<size_t>(v)], expect) << v;
    }
    a.status = 0x30;
    a.statusChanged = 1;
    a.coin = 7;
    a.ledselect = 2;
    a.lowside = 0x12;
    a.dspState = 2;
    a.reset();
    EXPECT_EQ(a.status, 0x30);
    EXPECT_EQ(a.statusChanged, 1);
    EXPECT_EQ(a.coin, 7);
    EXPECT_EQ(a.ledselect, 2);
    EXPECT_EQ(a.lowside, 0xFF);
    EXPECT_EQ(a.dspState, 0u);
}

// A board with no program: the I/O page mapped by hand (chip select 1 valid at 0xA00000).
struct BareBoard {
    MachineGlobalsStore store{false};
    MachineGlobals table;
    std::unique_ptr<TMPU5> d;
    Sample snd;
    explicit BareBoard(int32_t protocol = 2)
    {
        MachineGlobals::bindContext(table, store);
        d = std::make_unique<TMPU5>("", "", nullptr, table);
        Mpu5Options o;
        o.protocol = protocol;
        o.sound = &snd;
        configureMpu5(*d, o);
        d->hard_reset();
        auto& s = d->board.sim40;
        s.writeLong(95 - 0x40, 0x007FFFF0);
        s.writeLong(95 - 0x44, 0x00000001);
        s.writeLong(95 - 0x48, 0x000000F0);
        s.writeLong(95 - 0x4C, 0x00A00001);
        s.writeLong(95 - 0x50, 0x0000FFF0);
        s.writeLong(95 - 0x54, 0x00900001);
    }
    MPU5& b() { return d->board; }
    void asic(int r, uint8_t v) { b().busWrite8(0xA000F0 + static_cast<uint32_t>(r), v, 2); }
    uint8_t asicRead(int r) { return b().busReadData8(0xA000F0 + static_cast<uint32_t>(r), 2); }
};

// Lines of text that start with the prefix.
int linesStarting(const std::string& text, const std::string& prefix)
{
    int n = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (text.compare(at, prefix.size(), prefix) == 0)
            ++n;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return n;
}

TEST(Mpu5Driver, DiagnosticLogsAreEachMachinesOwn)
{
    std::unique_ptr<BareBoard> logged, second, quiet;
    {
        testsupport::ScopedEnv ae("MPU5_AELOG", "1");
        testsupport::ScopedEnv io("MPU5_IOLOG", "1");
        logged = std::make_unique<BareBoard>();
        second = std::make_unique<BareBoard>();
    }
    quiet = std::make_unique<BareBoard>();
    testing::internal::CaptureStderr();
    for (BareBoard* m : {logged.get(), second.get(), quiet.get()}) {
        m->asicRead(5);
        m->asicRead(5);
        for (uint32_t i = 0; i < 45; ++i)
            m->b().busReadData16(0x900001 + 2 * i, 3);
        m->b().busReadData16(0x900002, 3);
        m->b().busReadData32(0x900002, 3);
        m->b().busReadData32(0x900004, 3);
    }
    const std::string text = testing::internal::GetCapturedStderr();
    // Each logging machine prints the pair it reads once and at most 40 misaligned word reads;
    // the machine built without the switches prints nothing.
    EXPECT_EQ(linesStarting(text, "[IO rd F5 = "), 2) << text;
    EXPECT_EQ(linesStarting(text, "AE16 pc=0x"), 80);
    EXPECT_EQ(linesStarting(text, "AE32 pc=0x"), 2);
    EXPECT_NE(text.find(" addr=0x900002 cs=3\n"), std::string::npos);
    EXPECT_EQ(logged->b().alignLines16, 40);
    EXPECT_EQ(logged->b().ioPairs, 1);
    EXPECT_EQ(quiet->b().alignLines16 + quiet->b().alignLines32 + quiet->b().ioPairs, 0);
}

TEST(Mpu5Driver, DuartBytesLoopBackByProtocol)
{
    struct Case {
        int32_t protocol;
        int channel;
        bool heard;
    };
    for (const Case c : {Case{2, 0, true}, Case{2, 1, false}, Case{1, 0, false}, Case{1, 1, true},
                         Case{0, 0, false}, Case{0, 1, false}}) {
        BareBoard m(c.protocol);
        Z20Duart68681& duart = m.b().duart;
        const auto ch = static_cast<size_t>(c.channel);
        ASSERT_EQ(static_cast<bool>(duart.transmit[ch]), c.heard) << c.protocol << "/" << c.channel;
        if (!c.heard)
            continue;
        duart.s.rxEnabled[ch] = 1;
        duart.transmit[ch](0x5A);
        duart.transmit[ch](0xA5);
        for (int i = 0; i < 3; ++i)
            duart.tick(duart.s.charTime[ch] / 64 + 1);
        ASSERT_EQ(duart.s.rxCount[ch], 2) << c.protocol << "/" << c.channel;
        EXPECT_EQ(duart.readRegister(c.channel * 8 + 3), 0x5A);
        EXPECT_EQ(duart.readRegister(c.channel * 8 + 3), 0xA5);
    }
}

TEST(Mpu5Asic, RegisterEdgeCases)
{
    BareBoard m;
    ASSERT_EQ(m.b().chipSelect(0xA000F5, 5), 2u) << "the fixture maps the I/O page";
    m.asic(5, 0xFB);
    EXPECT_EQ(m.b().z20asic.lowselect, 3);
    m.asic(5, 0xF3);
    EXPECT_EQ(m.b().z20asic.lowselect, 0) << "two columns low select none";
    EXPECT_EQ(m.b().z20LampFlag, 0);

    m.asic(9, 0x01);
    EXPECT_EQ(m.b().z20asic.meterBits, 0x01);
    m.asic(9, 0x01);
    EXPECT_EQ(m.b().z20asic.meterBits, 0) << "the same meter value changes nothing";

    // With the SEC fitted, bit 2 low enables the unit and bit 2 high resets it; a change of
    // bit 0 alone leaves it as it was.
    {
        BareBoard sec;
        sec.b().secFitted() = 1;
        struct Step {
            uint8_t meters, enabled, dataOut;
        } const steps[] = {{0x04, 0, 1}, {0x00, 1, 0}, {0x01, 1, 0}, {0x05, 0, 1}, {0x04, 0, 1}};
        for (const Step& s : steps) {
            SCOPED_TRACE(int(s.meters));
            sec.asic(9, s.meters);
            EXPECT_EQ(sec.b().z20sec.enabled, s.enabled);
            EXPECT_EQ(sec.b().z20sec.dataOut & 1, s.dataOut);
        }
        EXPECT_EQ(sec.b().z20meters.last, 0u) << "the meter lines stay off";
    }

    EXPECT_EQ(m.asicRead(2), 0x85) << "no command yet";
    m.store.matrix[4] = 0xF;
    m.asic(5, static_cast<uint8_t>(~0x10)); // column 5
    EXPECT_EQ(m.asicRead(13), m.b().z20asic.pin) << "columns 5-8 give only the hopper sense";
    EXPECT_EQ(m.b().busReadData16(0xA000F0, 2), 0) << "word reads of the I/O page";

    // The CRC register runs CRC-16 (reflected 0xA001) over the bytes written to register 13.
    for (uint8_t v : {0x31, 0x32, 0x33})
        m.asic(13, v);
    EXPECT_EQ(m.asicRead(8),
              static_cast<uint8_t>(vorn::crc16Reflected(reinterpret_cast<const uint8_t*>("123"), 3, 0)));
}

TEST(Mpu5Sound, CommandBlockEdgeCases)
{
    BareBoard m;
    // The block at RAM 0x100, vector 23 in ROM.
    auto& rom = m.b().rom;
    rom[92] = 0x00;
    rom[93] = 0x90;
    rom[94] = 0x01;
    rom[95] = 0x00;
    auto& ram = m.b().ram;
    auto command = [&](uint8_t b0, uint8_t b1 = 0, uint8_t b14 = 0, uint8_t b16 = 0) {
        ram[0x100] = b0;
        ram[0x101] = b1;
        ram[0x10E] = b14;
        ram[0x110] = b16;
        m.asic(11, 0x40);
        m.asic(11, 0x00);
        return m.asicRead(1);
    };
    EXPECT_EQ(command(0x07, 3), 0x99) << "handshake 1 reads no block";
    EXPECT_EQ(command(0x07, 3), 0x99) << "handshake 2";
    EXPECT_EQ(m.b().dspRate(0), 0);
    EXPECT_EQ(command(0x07, 16), 3);
    EXPECT_EQ(m.b().dspRate(0), 0) << "code 16 is no rate";
    struct Case {
        uint8_t code;
        uint16_t hz;
    };
    for (const Case c :
         {Case{0, 32000}, Case{3, 8000}, Case{15, 2000}, Case{239, 30203}, Case{16, 0}, Case{255, 0}})
        EXPECT_EQ(MPU5::rateOfCode(c.code), c.hz) << int(c.code);
    // Channels 3-7 keep their settings apart from channels 0-2.
    EXPECT_EQ(command(0x28, 0, 0x10), 3); // channel 1 left 0x20
    EXPECT_EQ(command(0xA8, 0, 0x30), 3); // channel 5 left 0x60
    EXPECT_EQ(command(0xE7, 1), 3);       // channel 7 rate 16000
    EXPECT_EQ(m.b().dspLeft(1), 0x20);
    EXPECT_EQ(m.b().dspLeft(5), 0x60);
    EXPECT_EQ(m.b().dspRate(7), 16000);
    EXPECT_EQ(m.b().dspRate(0), 0);
    EXPECT_EQ(m.b().dspRight(0), 0);
    EXPECT_EQ(m.b().z20DspReg[13], 0) << "the busy count untouched";
    // Command 11: the next command answers 3 without acting, the one after acts.
    EXPECT_EQ(command(0x0B), 0);
    EXPECT_EQ(command(0x27, 0), 3);
    EXPECT_EQ(m.b().dspRate(1), 0);
    EXPECT_EQ(command(0x27, 0), 3);
    EXPECT_EQ(m.b().dspRate(1), 32000);
    EXPECT_EQ(command(0x10), 1);
    EXPECT_EQ(command(0x00), 0x99);
    EXPECT_EQ(m.asicRead(2), 0x85);
    // A play on a channel beyond the engine's is ignored.
    EXPECT_EQ(command(0x61), 0);
    EXPECT_EQ(m.snd.mpu5.plays, 0u);

    // A block whose address decodes to no chip select reads as 0xFF: command code 31, result 1.
    rom[92] = 0x00;
    rom[93] = 0xC0;
    rom[94] = 0x00;
    rom[95] = 0x00;
    m.asic(11, 0x40);
    EXPECT_EQ(m.asicRead(1), 1);
    EXPECT_EQ(m.b().z20asic.dspCmd, 0xFF);
}

TEST(Mpu5Sound, StopCutsTheEndAndFadesFromTheLastSample)
{
    Z20Mpu5Snd s;
    Z20Mpu5Snd::Tune t;
    t.rate = 8000;
    for (int i = 0; i < 3000; ++i)
        t.samples.push_back(static_cast<int16_t>(i));
    t.offset = 0x100;
    s.tunes.push_back(t);
    s.playTune(0x100, 0, 255, 255, 8000);
    const int v = s.slot[0];
    ASSERT_GE(v, 0);
    auto& voice = s.voice[static_cast<size_t>(v)];
    voice.pos = 1234.6;
    s.setVoiceLevels(0, 10, 20);
    EXPECT_EQ(voice.L, 10);
    EXPECT_EQ(voice.R, 20);
    s.stopChannels();
    EXPECT_EQ(voice.state, 4);
    EXPECT_EQ(voice.busy, 0);
    EXPECT_EQ(voice.dataEnd, 1250);
    EXPECT_EQ(voice.tail[0], 1249 - 1249 / 100);
    EXPECT_EQ(voice.tail[99], 0);
    s.setVoiceLevels(0, 1, 1);
    EXPECT_EQ(voice.L, 10) << "a stopping voice keeps its levels";
}

// ---- the reel node -------------------------------------------------------------------------------

std::vector<uint8_t> frame(std::initializer_list<uint8_t> body)
{
    std::vector<uint8_t> f{0x7F};
    f.insert(f.end(), body);
    f.push_back(0);
    f.push_back(0);
    f.resize(std::max<size_t>(f.size(), reel5::kMaxReply) + 8, 0);
    return f;
}

int send(reel5& n, std::vector<uint8_t>& f, int length)
{
    return n.message(f.data(), length);
}

// A program for channel 0 of any length, in the long form that carries its length in a byte.
std::vector<uint8_t> programFrame(const std::vector<uint8_t>& program)
{
    std::vector<uint8_t> f{0x7F, 0x10, 0x9F, static_cast<uint8_t>(program.size()), 0x00};
    f.insert(f.end(), program.begin(), program.end());
    f.push_back(0);
    f.push_back(0);
    return f;
}

TEST(Reel5, ProgramsStepWaitAndEnd)
{
    reel5 n;
    auto f = frame({0x10, 0x94, 0x00, 0x83, 0x05, 0x87});
    EXPECT_EQ(send(n, f, 9), 5);
    auto& ch = n.reels[0];
    n.tick();
    EXPECT_EQ(ch.position, 1) << "+1, then the wait without another step";
    EXPECT_EQ(ch.delay, 5);
    for (int i = 0; i < 6; ++i)
        n.tick();
    EXPECT_EQ(ch.pos, reel5::kIdle);
    EXPECT_EQ(ch.position, 1);

    struct Case {
        uint8_t motion;
        int expect;
    };
    for (const Case c : {Case{0x80, 256 - 4}, Case{0x84, 4}}) {
        reel5 m;
        // motion, then a wait with set_delay cleared by a first wait
        auto g = frame({0x10, 0x95, 0x00, c.motion, 0x00, 0x00, 0x87});
        send(m, g, 10);
        m.tick();
        m.tick();
        EXPECT_EQ(m.reels[0].position, c.expect) << int(c.motion);
    }
}

TEST(Reel5, WrapAndPositionReplies)
{
    reel5 n;
    auto& ch = n.reels[2];
    ch.position = 255;
    auto f = frame({0x10, 0x93, 0x02, 0x83, 0x87});
    send(n, f, 8);
    n.tick();
    EXPECT_EQ(ch.position, 0);
    EXPECT_EQ(ch.opto_seen, 1);

    struct Case {
        int position;
        uint8_t seen;
        int lengthByte;
        int replyLength;
    };
    for (const Case c : {Case{200, 255, 2, 7}, Case{200, 0, 3, 8}, Case{100, 0, 2, 7}}) {
        reel5 m;
        m.reels[1].position = static_cast<uint16_t>(c.position);
        m.reels[1].opto_seen = c.seen;
        auto g = frame({0x10, 0xA1, 0x01});
        EXPECT_EQ(send(m, g, 6), c.replyLength);
        EXPECT_EQ(g[2], c.lengthByte);
        if (c.lengthByte == 3)
            EXPECT_EQ(g[4], 0);
    }
    reel5 m;
    auto g = frame({0x10, 0x00});
    EXPECT_EQ(send(m, g, 5), 6);
    EXPECT_EQ(g[2], 0xF1);
    EXPECT_EQ(g[3], 0xF0);
}

TEST(Reel5, BoundsKeepEverythingInsideTheNode)
{
    reel5 n;
    const reel5 before = n;
    // A channel above 4 loads nothing and answers.
    auto f = frame({0x10, 0x93, 0x07, 0x83, 0x87});
    EXPECT_EQ(send(n, f, 8), 5);
    for (const auto& ch : n.reels)
        EXPECT_EQ(ch.pos, reel5::kIdle);
    EXPECT_EQ(n.last_opto, before.last_opto);
    // A program longer than the buffer is cut to 50 bytes, and one running off the end stops.
    std::vector<uint8_t> big = programFrame(std::vector<uint8_t>(70, 0x83));
    EXPECT_EQ(n.message(big.data(), static_cast<int>(big.size())), 5);
    n.tick();
    EXPECT_EQ(n.reels[0].pos, reel5::kIdle) << "the program ended where the buffer does";
    EXPECT_EQ(n.reels[0].position, 50);
    // A wait in the last byte: while it runs the next byte is the one past the buffer, which
    // nothing reads, and the program ends when it is over.
    reel5 w;
    std::vector<uint8_t> program(49, 0x83);
    program.push_back(0x02);
    std::vector<uint8_t> last = programFrame(program);
    EXPECT_EQ(w.message(last.data(), static_cast<int>(last.size())), 5);
    w.tick();
    EXPECT_EQ(w.reels[0].pos, uint32_t(reel5::kProgram));
    EXPECT_EQ(w.reels[0].position, 49);
    auto where = frame({0x10, 0xA1, 0x00});
    EXPECT_EQ(send(w, where, 6), 7);
    EXPECT_EQ(where[3], reel5::kProgram);
    auto cut = frame({0x10, 0x83, 0x00, 0x00, 0x05});
    EXPECT_EQ(send(w, cut, 8), 7);
    EXPECT_EQ(cut[3] << 8 | cut[4], 0) << "no loop to cut past the end";
    for (int i = 0; i < 3; ++i)
        w.tick();
    EXPECT_EQ(w.reels[0].pos, reel5::kIdle);
    EXPECT_EQ(w.reels[0].position, 49);
    // A loop reduction of 0 with a running loop removes nothing and ends.
    reel5 m;
    auto g = frame({0x10, 0x96, 0x00, 0x05, 0x86, 0x00, 0x20, 0x87});
    send(m, g, 11);
    m.tick();
    auto h = frame({0x10, 0x83, 0x00, 0x00, 0x00});
    EXPECT_EQ(send(m, h, 8), 7);
    EXPECT_EQ(h[3], 0);
    EXPECT_EQ(h[4], 0);
    // A reduction by 2 x 5 = 10 while 0x20 remain: 10 and 10 and 10 off, 2 left.
    reel5 k;
    auto p = frame({0x10, 0x96, 0x00, 0x05, 0x86, 0x00, 0x20, 0x87});
    send(k, p, 11);
    k.tick();
    auto q = frame({0x10, 0x83, 0x00, 0x00, 0x05});
    EXPECT_EQ(send(k, q, 8), 7);
    EXPECT_EQ(q[3] << 8 | q[4], 30);
}

// The reply CRC checked against Python's crcmod (CRC-16 of reflected 0xA001, register 0, fed
// 0x9B 0xD9 first).
TEST(Reel5, ReplyCrcMatchesCrcmod)
{
    ZENDRY_REQUIRE_TOOLS("python3");
    if (std::system("/usr/bin/python3 -c 'import crcmod' 2>/dev/null") != 0) {
        if (testsupport::underCi())
            FAIL() << "crcmod is not installed, and CI runs every oracle test";
        GTEST_SKIP() << "crcmod is not installed";
    }
    for (uint8_t sub : {uint8_t{18}, uint8_t{250}, uint8_t{253}}) {
        reel5 n;
        auto f = frame({0x12, 0xF1, sub});
        const int len = send(n, f, 6);
        ASSERT_GT(len, 4);
        std::string hex = "9bd9";
        char b[4];
        for (int i = 1; i <= len - 3; ++i) {
            std::snprintf(b, sizeof b, "%02x", f[static_cast<size_t>(i)]);
            hex += b;
        }
        const std::string cmd =
            "/usr/bin/python3 -c \"import crcmod; f = crcmod.mkCrcFun(0x18005, initCrc=0, "
            "rev=True, xorOut=0); print(f(bytes.fromhex('" +
            hex + "')))\"";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        unsigned expect = 0;
        ASSERT_EQ(std::fscanf(p, "%u", &expect), 1);
        pclose(p);
        EXPECT_EQ(f[static_cast<size_t>(len - 2)] | f[static_cast<size_t>(len - 1)] << 8,
                  static_cast<int>(expect))
            << int(sub);
    }
}

// ---- the driver's slots and loading --------------------------------------------------------------

TEST(Mpu5Driver, ReelLampCells)
{
    BareBoard m;
    struct Case {
        int lamp;
        bool ok;
        int reel, row;
    };
    for (const Case c :
         {Case{480, true, 0, 0}, Case{500, true, 4, 2}, Case{503, false, 0, 0}, Case{504, true, 5, 0},
          Case{485, false, 0, 0}, Case{527, false, 0, 0}, Case{524, true, 9, 2}, Case{479, false, 0, 0}}) {
        int reel = -1, row = -1;
        EXPECT_EQ(m.d->reelLampCell(c.lamp, reel, row), c.ok) << c.lamp;
        if (c.ok) {
            EXPECT_EQ(reel, c.reel) << c.lamp;
            EXPECT_EQ(row, c.row) << c.lamp;
        }
    }
}

TEST(Mpu5Driver, RomPlacementAndRamFile)
{
    testsupport::TempDir dir;
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(dir.file("rom" + std::to_string(i)));
        writeFile(files.back(), std::vector<uint8_t>(0x80000, static_cast<uint8_t>(0x10 + i)));
    }
    TMPU5 d(dir.path() + "/game.", dir.path(), &files, table);
    EXPECT_EQ(d.loadRomFiles(files), 4u * 0x80000);
    EXPECT_EQ(d.board.rom[0], 0x10);
    EXPECT_EQ(d.board.rom[1], 0x11);
    EXPECT_EQ(d.board.rom[0xFFFFE], 0x10);
    EXPECT_EQ(d.board.rom[0x100000], 0x12);
    EXPECT_EQ(d.board.rom[0x100001], 0x13);
    EXPECT_EQ(d.board.rom[0x200000], 0xFF);

    // One file is placed linearly; bytes past the 8 MB image are not stored.
    const std::string big = dir.file("big");
    std::vector<uint8_t> bytes(MPU5::kRomSize + 16, 0x5A);
    bytes[1] = 0x01;
    writeFile(big, bytes);
    EXPECT_EQ(d.loadRomFiles({big}), MPU5::kRomSize + 16);
    EXPECT_EQ(d.board.rom.size(), MPU5::kRomSize);
    EXPECT_EQ(d.board.rom[1], 0x01);
    EXPECT_FALSE(d.loadProblems.empty());

    // A file that does not open is named; the next one takes its place.
    d.loadProblems.clear();
    EXPECT_EQ(d.loadRomFiles({dir.file("missing"), files[1]}), 0x80000u);
    ASSERT_EQ(d.loadProblems.size(), 1u);
    EXPECT_NE(d.loadProblems[0].find("missing"), std::string::npos);
    EXPECT_EQ(d.board.rom[0], 0x11);

    // A name that is no regular file (a FIFO) is refused at once, with nobody waiting for a writer.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    d.loadProblems.clear();
    EXPECT_EQ(d.loadRomFiles({fifo, files[1]}), 0x80000u);
    ASSERT_EQ(d.loadProblems.size(), 1u);
    EXPECT_NE(d.loadProblems[0].find("is not a regular file"), std::string::npos) << d.loadProblems[0];
    EXPECT_FALSE(d.loadRamFile(fifo));

    // A short RAM file leaves 0xFF in the rest; a missing one leaves RAM alone.
    writeFile(d.ramFilePath(), {1, 2, 3});
    ASSERT_TRUE(d.loadRamFile(d.ramFilePath()));
    EXPECT_EQ(d.board.ram[2], 3);
    EXPECT_EQ(d.board.ram[3], 0xFF);
    EXPECT_EQ(d.board.ram[0xFFFF], 0xFF);
    EXPECT_FALSE(d.loadRamFile(dir.file("nothing.ram")));
    EXPECT_EQ(d.board.ram[0], 1);
}

TEST(Mpu5Driver, PeeksLeaveTheDuartAndAsicAlone)
{
    BareBoard m;
    auto& du = m.b().duart;
    du.s.rxFifo[0] = 0x41;
    du.s.rxFifo[1] = 0x42;
    du.s.rxCount[0] = 2;
    du.s.sr[0] = 0x01;
    du.s.isr = 0x02;
    m.b().z20asic.dspCmd = 0x03;
    m.b().z20asic.dspStatus = 0x55;
    const auto duart = du.s;
    const auto asic = m.b().z20asic.dspStatus;
    EXPECT_EQ(m.d->peekByte(0xA000E3), 0x41);
    EXPECT_EQ(m.d->peekByte(0xA000E3), 0x41);
    EXPECT_EQ(m.d->peekByte(0xA000F2), 0x55);
    EXPECT_EQ(du.s.rxCount[0], duart.rxCount[0]);
    EXPECT_EQ(du.s.isr, duart.isr);
    EXPECT_EQ(m.b().z20asic.dspStatus, asic);
    char text[80];
    EXPECT_GE(m.d->disassemble(0xA000E0, text, sizeof text), 2);
    EXPECT_EQ(du.s.rxCount[0], duart.rxCount[0]);
    // A real read pops.
    EXPECT_EQ(m.b().busReadData8(0xA000E3, 2), 0x41);
    EXPECT_EQ(du.s.rxCount[0], 1);
}

TEST(Mpu5Driver, BoardDecoderIgnoresDisplayUnitsTwoAndThreeAndBoundsPayloads)
{
    BareBoard m;
    const auto before = m.b().display;
    const uint8_t unit2[] = {0x7F, 0x04, 0xA3, 'X', 'Y', 'Z', 0, 0};
    m.b().decodeBarbusFrame(unit2, sizeof unit2);
    const uint8_t unit3[] = {0x7F, 0x06, 0xA3, 'X', 'Y', 'Z', 0, 0};
    m.b().decodeBarbusFrame(unit3, sizeof unit3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m.b().display[static_cast<size_t>(i)].chs, before[static_cast<size_t>(i)].chs);
    // A length nibble past the bytes received writes only what came.
    const uint8_t shortFrame[] = {0x7F, 0x02, 0xAE, 'Q', 0, 0};
    m.b().decodeBarbusFrame(shortFrame, sizeof shortFrame);
    EXPECT_EQ(m.b().display[2].chs[0] & 0x3F, 'Q' & 0x3F);
    EXPECT_EQ(m.b().display[2].chs[1], before[2].chs[1]);
}

// DMA channel 1 is asked to move a byte whenever bit 6 of the serial status is clear, and only
// channel 1 is.
// What the watch callbacks saw: each bus report with the RAM byte at its address at that moment,
// and each write-watch call with its stack words.
struct WatchSeen {
    const MPU5* board = nullptr;
    std::vector<std::array<uint32_t, 5>> bus; // write, size, address, value, RAM byte then
    std::vector<std::array<uint32_t, 4>> ww;  // pc, address, value, first stack word
};
WatchSeen watchSeen;

void recordBusAccess(int, bool write, int size, uint32_t address, uint32_t value, uint32_t, bool)
{
    watchSeen.bus.push_back({write ? 1u : 0u, static_cast<uint32_t>(size), address, value,
                             watchSeen.board->ram[address & 0xFFFF]});
}

void recordWatchedWrite(uint32_t pc, uint32_t address, uint32_t value, const uint32_t stack[8])
{
    watchSeen.ww.push_back({pc, address, value, stack[0]});
}

// Data accesses report to the bus watch, writes before they land and reads after, and the write
// watch sees the first watched byte a write covers with the stack above A7.
TEST(Mpu5Driver, AccessesReportToTheBusWatchAndTheWriteWatch)
{
    BareBoard m;
    watchSeen = WatchSeen{};
    watchSeen.board = &m.b();
    m.b().ram[0x10] = 0x11;
    const BusWatch saved = vorn::busWatch;
    vorn::busWatch.readWatch[0] = 1;
    vorn::busWatch.writeWatch[0] = 1;
    vorn::busWatch.callback = &recordBusAccess;
    m.b().busWrite8(0x900010, 0x5A, 3);
    EXPECT_EQ(m.b().busReadData16(0x900010, 3), 0x5A00);
    vorn::busWatch = saved;
    ASSERT_EQ(watchSeen.bus.size(), 2u);
    EXPECT_EQ(watchSeen.bus[0], (std::array<uint32_t, 5>{1, 1, 0x900010, 0x5A, 0x11})) << "before the write";
    EXPECT_EQ(watchSeen.bus[1], (std::array<uint32_t, 5>{0, 2, 0x900010, 0x5A00, 0x5A})) << "after the read";

    m.b().m68k_cpu.ar[7] = 0x900100;
    m.b().ram[0x100] = 0xCA;
    m.b().ram[0x101] = 0xFE;
    vorn::setWriteWatch(0x900022, 0xFFFFFFFF, &recordWatchedWrite);
    m.b().busWrite32(0x900020, 0x01020304, 3);
    m.b().busWrite8(0x900030, 0x77, 3);
    vorn::setWriteWatch(0, 0xFFFFFFFF, nullptr);
    ASSERT_EQ(watchSeen.ww.size(), 1u);
    EXPECT_EQ(watchSeen.ww[0][1], 0x900022u);
    EXPECT_EQ(watchSeen.ww[0][2], 0x03u) << "the byte the long stores there";
    EXPECT_EQ(watchSeen.ww[0][3], 0xCAFE0000u);
}

TEST(Mpu5Driver, DmaAnswersFollowTheSerialStatus)
{
    BareBoard m;
    struct Case {
        int channel;
        uint8_t status;
        int pending, delay;
    } const cases[] = {
        {1, 0x00, 1, 0},          {1, 0xBF, 1, 0},          {1, 0x40, 0, 0x7FFFFFFF},
        {0, 0x00, 0, 0x7FFFFFFF}, {2, 0x00, 0, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel) + " " + std::to_string(c.status));
        m.b().serial.srb = c.status;
        EXPECT_EQ(m.b().dmaRequestPending(c.channel), c.pending);
        EXPECT_EQ(m.b().dmaCyclesToRequest(c.channel), c.delay);
    }
}

TEST(Mpu5Driver, LinkBytesLoopBackOrLeaveThroughTheHook)
{
    BareBoard m;
    std::vector<int> sent;
    m.b().linkHook = [&](int kind, int byte, int) { sent.push_back(kind << 8 | byte); };
    m.b().z20Protocol = 2;
    m.b().serial.RxB = true; // the receiver the program would enable
    m.b().linkByteOut(0x31);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(m.b().serial.fifo_countB, 1);
    m.b().linkId = 5;
    m.b().linkByteOut(0x32);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], 11 << 8 | 0x32);
    EXPECT_EQ(m.b().linkSent, 1u);
}

} // namespace
