// The M1A's sample unit driven through its bus addresses, the uPD7759 phrase start, the choice
// of sound chip, the sound pull, and the dot-matrix board's frame ring and serial input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "drivers/tm1a.h"

namespace {

constexpr uint64_t kPeriod = 125;

// A phrase area marked in bytes 9-11: phrase 1 at 0x200 (a long phrase), phrase 2 at 0x220.
std::vector<uint8_t> okiRom()
{
    std::vector<uint8_t> f(0x1000, 0);
    f[4] = 0x00;
    f[5] = 0x02;
    f[6] = 0x00;
    f[9] = 0x02;
    f[10] = 0x20;
    f[11] = 0x00;
    f[0x200] = 0x90; // 16 bytes, then continues at 0x211
    for (int i = 0; i < 16; ++i)
        f[static_cast<size_t>(0x201 + i)] = 0x18;
    f[0x211] = 0x00;
    f[0x220] = 0x84;
    for (int i = 0; i < 4; ++i)
        f[static_cast<size_t>(0x221 + i)] = 0x18;
    f[0x225] = 0x00;
    return f;
}

// One 128 KiB uPD7759 page whose highest phrase is 3.
std::vector<uint8_t> updRom()
{
    std::vector<uint8_t> f(0x20000, 0);
    f[0] = 3;
    f[1] = 0x5A;
    f[2] = 0xA5;
    f[3] = 0x69;
    f[4] = 0x55;
    return f;
}

struct Machine {
    TM1A m{"", "", nullptr};
    BoardWiring w;
    explicit Machine(std::vector<std::vector<uint8_t>> sound)
    {
        M1AOptions o;
        o.soundRomImages = std::move(sound);
        o.print = false;
        w = configureM1A(m, o);
        m.hard_reset();
    }
    M1A& b() { return m.board; }
    void latch(uint8_t v) { b().writeMemory(0x2420, v); }
    void stLow() { b().readMemory(0x2404); }
    void stHigh() { b().readMemory(0x2406); }
    // A phrase for voice 0: CH2 high and steady, then an ST pulse.
    void voice0(int phrase)
    {
        latch(static_cast<uint8_t>(0x80 | phrase));
        stHigh();
        stLow();
        stHigh();
    }
    void advance(uint64_t cycles)
    {
        b().cycles64 += cycles;
        b().oki.render(b().cycles64);
    }
};

} // namespace

TEST(M1ASampleUnit, StartsQueuesAndForgets)
{
    Machine t({okiRom()});
    ASSERT_TRUE(t.b().oki.loaded);
    t.voice0(1);
    EXPECT_EQ(t.b().snd.playing[0], 1);
    EXPECT_EQ(t.b().oki.voices[0].phrase, 1);
    EXPECT_EQ(t.b().snd.nar, 0);
    EXPECT_EQ(t.b().snd.busy, 0);

    // While NAR is low the next request is lost.
    t.voice0(2);
    EXPECT_EQ(t.b().snd.pend, -1);
    // NAR rises after 50 polls, and the rise is reported once.
    int rises = 0;
    for (int i = 0; i < 50; ++i)
        rises += t.b().sampleTick() ? 1 : 0;
    EXPECT_EQ(rises, 1);
    EXPECT_EQ(t.b().snd.nar, 1);
    // Now it is queued, and plays when voice 0 ends.
    t.voice0(2);
    EXPECT_EQ(t.b().snd.pend, 2);
    EXPECT_EQ(t.b().oki.voices[0].phrase, 1);
    t.advance(40 * kPeriod);
    EXPECT_FALSE(t.b().sampleTick()); // NAR was low and rises here only after the phrase
    EXPECT_EQ(t.b().snd.playing[0], 1);
    EXPECT_EQ(t.b().oki.voices[0].phrase, 2);
    EXPECT_EQ(t.b().snd.pend, -1);
    t.advance(20 * kPeriod);
    EXPECT_TRUE(t.b().sampleTick()); // the end of the queued phrase raises NAR
    EXPECT_EQ(t.b().snd.playing[0], 0);
    EXPECT_EQ(t.b().snd.busy, 1);
}

TEST(M1ASampleUnit, PhraseZeroStopsBothVoices)
{
    Machine t({okiRom()});
    t.voice0(1);
    t.b().oki.play(113, 1, 0, t.b().cycles64);
    t.voice0(0);
    EXPECT_EQ(t.b().oki.voices[0].active, 0);
    EXPECT_EQ(t.b().oki.voices[1].active, 0);
    EXPECT_EQ(t.b().snd.busy, 1);
}

TEST(M1ASampleUnit, SecondChannelAttenuationAndEcho)
{
    struct Case {
        const char* name;
        int pulses;
        int gain;
    };
    const Case cases[] = {{"no pulse", 0, 255},
                          {"one pulse", 1, 255},
                          {"two pulses", 2, 205},
                          {"three pulses", 3, 155},
                          {"four pulses start over", 4, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine t({okiRom()});
        t.latch(0x80);
        t.stHigh();
        t.latch(2); // CH2 falls: the pulse count starts over
        t.stLow();  // ST falls with no pulse counted: voice 1's phrase
        EXPECT_EQ(t.b().snd.ch1Ph, 2);
        for (int i = 0; i < c.pulses; ++i) {
            t.stHigh();
            t.stLow();
        }
        t.latch(0x82); // CH2 rises: voice 1 starts
        EXPECT_EQ(t.b().snd.playing[1], 1);
        EXPECT_EQ(t.b().oki.voices[1].phrase, 2);
        EXPECT_EQ(t.b().oki.voices[1].gain, c.gain);
    }
    // CH2 rising with nothing latched for voice 1 echoes the queued phrase's settings.
    Machine e({okiRom()});
    e.voice0(1);
    for (int i = 0; i < 50; ++i)
        e.b().sampleTick();
    e.voice0(2); // queued
    e.latch(0x02);
    e.latch(0x82);
    EXPECT_EQ(e.b().snd.echo, 1);
    EXPECT_EQ(e.b().snd.atten, 1);
    EXPECT_EQ(e.b().snd.cur, 2);
}

TEST(M1ASampleUnit, NarRisingRaisesFirqThroughTheStep)
{
    Machine t({okiRom()});
    std::vector<uint8_t> rom(0x10000, 0x12); // NOPs
    rom[0xFFFE] = 0xE0;
    t.m.loadRomImages({rom});
    t.m.hard_reset();
    t.voice0(1);
    EXPECT_EQ(t.b().firq, 0);
    for (int i = 0; i < 50 * 50; ++i)
        t.b().step();
    EXPECT_EQ(t.b().firq, 1);
    t.b().readMemory(0x2410);
    EXPECT_EQ(t.b().firq, 0);
    t.b().readMemory(0x2412); // NAR is high: FIRQ again
    EXPECT_EQ(t.b().firq, 1);
}

TEST(M1ANec, HeaderSelectsNecModeAndPhrasesStart)
{
    std::vector<uint8_t> both = updRom();
    const std::vector<uint8_t> oki = okiRom();
    std::copy(oki.begin() + 8, oki.end(), both.begin() + 8); // a phrase area too
    Machine t({both});
    EXPECT_TRUE(t.b().necMode);
    EXPECT_FALSE(t.b().oki.loaded);
    ASSERT_EQ(t.b().updRom.size(), 0x20000u);
    ASSERT_FALSE(t.w.messages.empty());
    EXPECT_NE(t.w.messages.back().find("uPD7759 (NEC)"), std::string::npos);

    struct Case {
        const char* name;
        uint16_t address;
        uint8_t phrase;
        uint8_t tune;
    };
    const Case cases[] = {{"bank 0, in the map", 0x2404, 3, 1},
                          {"bank 0, above the highest", 0x2404, 4, 0},
                          {"bank 1 has no page", 0x2406, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.b().necBusy = 0;
        t.b().writeMemory(c.address, c.phrase);
        EXPECT_EQ(t.b().necBusy, 1);
        EXPECT_EQ(t.b().necTune, c.tune);
    }
    // A phrase that is not in the map holds busy for one poll only, and raises no FIRQ.
    t.b().firq = 0;
    t.b().stepCount = 49;
    t.b().memory[0xFFFE] = 0x20;
    t.b().pc = 0x2000; // reads 0: NEG direct, harmless
    t.b().step();
    EXPECT_EQ(t.b().necBusy, 0);
    EXPECT_EQ(t.b().firq, 0);
    // The sample latch still records, but nothing plays.
    t.voice0(1);
    EXPECT_EQ(t.b().snd.latch, 1);
    EXPECT_EQ(t.b().oki.voices[0].active, 0);
    // Reads 0x240E / 0x240C raise and acknowledge FIRQ in NEC mode only.
    t.b().readMemory(0x240E);
    EXPECT_EQ(t.b().firq, 1);
    t.b().readMemory(0x240C);
    EXPECT_EQ(t.b().firq, 0);
}

// Two sound files of one page each: the second page is bank 1 (0x2406), right after the first,
// and its phrases start; a second file without the header ends the image after page 0.
TEST(M1ANec, TwoPageSetsPutBankOneOnPageOne)
{
    std::vector<uint8_t> second = updRom();
    second[0] = 5; // highest phrase of bank 1
    std::vector<uint8_t> headless(0x20000, 0xAA);
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> files;
        size_t romSize;
        const char* line;
        uint8_t bank1Tune;
    };
    const Case cases[] = {
        {"two pages", {updRom(), second}, 0x40000, "2 page(s) with the header, bank step 1", 1},
        {"second page headless", {updRom(), headless}, 0x20000, "1 page(s) with the header, bank step 1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine t(c.files);
        ASSERT_TRUE(t.b().necMode);
        EXPECT_EQ(t.b().updRom.size(), c.romSize);
        ASSERT_FALSE(t.w.messages.empty());
        EXPECT_NE(t.w.messages.back().find(c.line), std::string::npos) << t.w.messages.back();
        t.b().writeMemory(0x2406, 5);
        EXPECT_EQ(t.b().necTune, c.bank1Tune);
        t.b().writeMemory(0x2406, 6);
        EXPECT_EQ(t.b().necTune, 0) << "above bank 1's highest phrase";
        t.b().writeMemory(0x2404, 3);
        EXPECT_EQ(t.b().necTune, 1);
    }
}

TEST(M1ANec, OutsideNecModePhraseWritesDoNothing)
{
    Machine t({okiRom()});
    EXPECT_FALSE(t.b().necMode);
    t.b().writeMemory(0x2404, 1);
    EXPECT_EQ(t.b().necBusy, 0);
    t.b().readMemory(0x240E);
    EXPECT_EQ(t.b().firq, 0);
}

TEST(M1ASound, BadSoundRomsLeaveNoSampledSound)
{
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> files;
    };
    const Case cases[] = {{"empty file", {{}}}, {"short file", {{0, 0, 0, 0, 0x5A}}}, {"no files", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine t(c.files);
        EXPECT_FALSE(t.b().necMode);
        EXPECT_FALSE(t.b().oki.loaded);
        t.voice0(1);
        EXPECT_EQ(t.b().oki.voices[0].active, 0);
        if (!c.files.empty()) {
            ASSERT_FALSE(t.w.messages.empty());
            EXPECT_NE(t.w.messages.back().find("NO BANK"), std::string::npos);
        }
    }
}

TEST(M1ASound, PullFillsTheWholeRequest)
{
    Machine t({okiRom()});
    std::vector<int16_t> out(10000, 0x1234);
    EXPECT_EQ(t.m.board.mixSound(out.data(), static_cast<int>(out.size())), 10000);
    EXPECT_EQ(out.front(), 0);
    EXPECT_EQ(out[4096], 0);
    EXPECT_EQ(out.back(), 0);
}

TEST(M1ADot, FrameRingDropsTheOldestWhenFull)
{
    M1ADOT20 d;
    auto commitFrame = [&d](uint8_t fill) {
        d.p1 = 0xC0; // block 6
        d.writePort(3, 0x14);
        d.writePort(3, 0x00);
        d.p1 = 0xFF; // the block's start byte
        d.writePort(3, 0x20);
        d.writePort(3, 0x00);
        for (int i = 0; i < M1ADOT20::kFrameBytes + 3; ++i) {
            d.writePort(1, fill);
            d.writePort(3, 0x20);
            d.writePort(3, 0x00);
        }
        d.p1 = 0xC0;
        d.writePort(3, 0x14);
        d.writePort(3, 0x00);
    };
    for (int n = 1; n <= 17; ++n)
        commitFrame(static_cast<uint8_t>(n));
    EXPECT_EQ(d.framesMade, 17u);
    EXPECT_EQ(d.overruns, 2u);
    std::vector<uint8_t> frame(256, 0);
    std::vector<int> got;
    while (d.frameHook(frame.data()))
        got.push_back(frame[244]);
    ASSERT_EQ(got.size(), 15u);
    EXPECT_EQ(got.front(), 3);
    EXPECT_EQ(got.back(), 17);
    // A select with bit 4 low neither commits nor rewinds; an unchanged frame commits nothing.
    d.pos = 7;
    d.p1 = 0xC0;
    d.writePort(3, 0x04);
    d.writePort(3, 0x00);
    EXPECT_EQ(d.pos, 7);
    commitFrame(17);
    EXPECT_EQ(d.framesMade, 17u);
    EXPECT_EQ(d.pos, 0);
}

TEST(M1ADot, SecondSerialByteReplacesAnUnreadOne)
{
    M1ADOT20 d;
    d.serialIn(0x41);
    d.serialIn(0x42);
    EXPECT_EQ(d.rxByte, 0x42);
    EXPECT_EQ(d.rxPending, 1);
    EXPECT_EQ(d.serialInCount, 2u);
}

TEST(M1ANec, PhraseEndClearsBusyAndRaisesFirq)
{
    std::vector<uint8_t> page = updRom();
    page[0] = 0;    // one phrase
    page[5] = 0x00; // phrase 0 starts at 0x41: a short silence, then the end
    page[6] = 0x20;
    page[0x41] = 0x40;
    page[0x42] = 0x70;
    Machine t({page});
    std::vector<uint8_t> rom(0x10000, 0x12); // NOPs
    rom[0xFFFE] = 0xE0;
    t.m.loadRomImages({rom});
    t.m.hard_reset();
    t.b().writeMemory(0x2404, 0);
    EXPECT_EQ(t.b().necTune, 1);
    EXPECT_TRUE(t.b().upd.busy());
    int steps = 0;
    while (!t.b().firq && steps < 200000) {
        t.b().step();
        ++steps;
    }
    EXPECT_EQ(t.b().firq, 1);
    EXPECT_EQ(t.b().necBusy, 0);
    EXPECT_EQ(t.b().necTune, 0);
    EXPECT_FALSE(t.b().upd.busy());
    EXPECT_GT(steps, 50);
}

// The board clocks its AY in batches; the stream it feeds holds the same samples as one fed
// clock by clock after each instruction, through register writes made between instructions.
TEST(M1ASound, AyBatchesMatchClockingEveryInstruction)
{
    Machine t({});
    M1A& b = t.b();
    b.pc = 0x4000; // zero ROM: NEG direct, over and over
    Z20Ay8913 twin = b.ay;
    Z20CoreStream ref;
    ref.core.init(64000, M1A::kClock);
    const uint64_t start = b.cycles64;
    ref.runTo(start);
    b.ayStream.runTo(start);
    struct AyWrite {
        int step;
        uint8_t reg, value;
    };
    const AyWrite writes[] = {{0, 0, 0x30},     {0, 7, 0x3E},    {0, 8, 0x0F},    {700, 2, 0x11},
                              {700, 9, 0x0C},   {700, 7, 0x3C},  {1500, 8, 0x00}, {1500, 9, 0x00},
                              {2600, 6, 0x03},  {2600, 7, 0x37}, {2600, 8, 0x0A}, {4000, 8, 0x10},
                              {4000, 11, 0x20}, {4000, 13, 0x0E}};
    size_t next = 0;
    for (int n = 0; n < 20000; ++n) {
        for (; next < std::size(writes) && writes[next].step == n; ++next) {
            b.writeMemory(0x2091, writes[next].reg);
            b.writeMemory(0x2090, writes[next].value);
            twin.writeRegister(writes[next].reg, writes[next].value);
        }
        const uint64_t t0 = b.cycles64;
        const int32_t c = b.step();
        for (int32_t k = 0; k < c; ++k)
            if (twin.step())
                ref.setLevel(t0 + static_cast<uint64_t>(k), twin.level);
    }
    b.syncAy();
    EXPECT_EQ(b.ay.level, twin.level);
    EXPECT_EQ(b.ay.lfsr, twin.lfsr);
    EXPECT_EQ(b.ay.envCount, twin.envCount);
    EXPECT_EQ(b.ay.ch[1].counter, twin.ch[1].counter);
    std::vector<int32_t> got(1024, 0), want(1024, 0);
    b.ayStream.mixInto(got.data(), 1024, b.cycles64);
    ref.mixInto(want.data(), 1024, b.cycles64);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(std::any_of(want.begin(), want.end(), [](int32_t v) { return v != 0; }))
        << "the tones reached the stream";
}
