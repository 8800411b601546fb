/*
 * Builds small phrase ROMs in memory and checks the Msm6650 model against them, from serial
 * command bytes to decoded samples. A test fills an MsmRom, msmWith copies it into a freshly reset
 * model, and msmSend clocks bytes in as a host would. A control byte sets how the phrase byte sent
 * after it is played, so the order of sends matters. From there decode(0) takes voice 0 one sample
 * at a time, while clock advances both voices by processor cycles and returns their sum. Expected
 * samples come from MsmReference, which keeps its own decoder state.
 */
#include "video/msm6650.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A sound ROM made in code: phrase table at 0x800, phrase data from 0x1000.
struct MsmRom {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x2000, 0);
    uint32_t nextData = 0x1000;

    // Places a phrase of the given blocks (each a list of sample bytes) and points phrase N at it.
    void phrase(int n, const std::vector<std::vector<uint8_t>>& blocks, uint8_t rateByte = 0)
    {
        const uint32_t at = nextData;
        for (const auto& b : blocks) {
            // The count is one byte, so a block holds 1 to 255 sample bytes; an empty block, or
            // one of 256, would write 0 and end the phrase early.
            bytes[nextData++] = static_cast<uint8_t>(b.size());
            for (uint8_t x : b)
                bytes[nextData++] = x;
        }
        bytes[nextData++] = 0;
        entry(n, at, rateByte);
    }
    // Writes the rate byte, then a 23-bit address with its high byte first: phrase 1 at 0x1000
    // puts 00 00 10 00 at 0x804. N must stay below 512, since 0x800 + 4 * 512 is already the
    // phrase data at 0x1000.
    void entry(int n, uint32_t address, uint8_t rateByte = 0)
    {
        const size_t e = 0x800 + 4 * static_cast<size_t>(n);
        bytes[e] = rateByte;
        bytes[e + 1] = static_cast<uint8_t>((address >> 16) & 0x7F);
        bytes[e + 2] = static_cast<uint8_t>(address >> 8);
        bytes[e + 3] = static_cast<uint8_t>(address);
    }
};

Msm6650 msmWith(const MsmRom& r)
{
    Msm6650 m;
    m.rom = r.bytes;
    m.reset();
    return m;
}

// Shifts BITS bits of C in, most significant first, then raises the strobe.
void msmSend(Msm6650& m, uint8_t c, int bits = 8, int channel = 1)
{
    m.ch = static_cast<uint8_t>(channel);
    m.writeStrobe(0);
    for (int i = bits - 1; i >= 0; --i) {
        // The data bit is set before the clock rises, so that the edge shifts in the new bit.
        m.sd = (c >> i) & 1;
        m.writeClock(0);
        m.writeClock(1);
    }
    // Leaves the clock low, so the first writeClock(0) of the next byte makes no edge.
    m.writeClock(0);
    m.writeStrobe(1);
}

// The reference decoder, with step sizes computed rather than taken from a table.
struct MsmReference {
    // Starting at -2 cancels the smallest step: nibble 0 at step 0 adds 16 / 8 = 2 and gives 0.
    int signal = -2;
    int step = 0;
    int next(int nibble)
    {
        const int s = static_cast<int>(std::floor(16.0 * std::pow(1.1, step)));
        // Each term is truncated on its own, which matters: with s = 19, nibble 7 gives 2 + 4 + 9
        // + 19 = 34, where 19 * 15 / 8 would give 35.
        int d = s / 8 + ((nibble & 1) ? s / 4 : 0) + ((nibble & 2) ? s / 2 : 0) + ((nibble & 4) ? s : 0);
        if (nibble & 8)
            d = -d;
        signal = std::clamp(signal + d, -2048, 2047);
        static constexpr int kShift[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
        // The step moves after the sample is made, so a nibble changes only the size of later
        // ones. Nibble 7 at step 0 adds 30 and then moves to step 8.
        step = std::clamp(step + kShift[nibble & 7], 0, 48);
        return signal;
    }
};

} // namespace

TEST(Msm6650Serial, CommandBytesAreTakenOnlyWhenComplete)
{
    MsmRom r;
    r.phrase(3, {{0x11}});
    Msm6650 m = msmWith(r);
    msmSend(m, 0x03, 7);
    EXPECT_FALSE(m.voice[0].playing) << "seven clocks are dropped at the strobe";
    EXPECT_EQ(m.bits, 0);
    EXPECT_EQ(m.shiftReg, 0);

    // Clocks while the strobe is high shift nothing.
    m.sd = 1;
    m.writeClock(0);
    m.writeClock(1);
    EXPECT_EQ(m.bits, 0);

    msmSend(m, 0x03, 8, 0);
    EXPECT_TRUE(m.voice[1].playing) << "channel low selects voice 1";
    EXPECT_FALSE(m.voice[0].playing);
    EXPECT_EQ(m.lastPhrase, 3);
    EXPECT_EQ(m.phrasesStarted, 1u);
}

TEST(Msm6650Commands, ControlBytes)
{
    struct Case {
        const char* name;
        uint8_t c;
        uint8_t repeats, atten;
        bool awaitSilence;
        uint32_t unported;
    };
    // Bits 3-2 give the plays (01 is 2, 10 is 4, 11 is 0 for endless) and bits 1-0 the
    // attenuation. 0xC5 has 01 in both places yet leaves the defaults, while 0xF4 is counted as
    // unported and still sets its two plays.
    const Case cases[] = {
        {"two plays, full volume, bit 4 unported", 0xF4, 2, 0, false, 1},
        {"endless", 0xEC, 0, 0, false, 0},
        {"four plays, attenuated", 0xEA, 4, 2, false, 0},
        {"silence follows", 0xA0, 1, 0, true, 0},
        {"bits 6-5 00", 0x80, 1, 0, false, 1},
        {"bits 6-5 10", 0xC5, 1, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Msm6650 m = msmWith(MsmRom{});
        msmSend(m, c.c);
        EXPECT_EQ(m.commands, 1u);
        EXPECT_EQ(m.voice[0].repeats, c.repeats);
        EXPECT_EQ(m.voice[0].atten, c.atten);
        EXPECT_EQ(m.voice[0].awaitSilence, c.awaitSilence);
        EXPECT_EQ(m.unported, c.unported);
    }
}

TEST(Msm6650Phrases, SampleSequenceFollowsTheAdpcmOfTheRom)
{
    MsmRom r;
    // Two blocks; the first nibble 0 makes the first sample -2 + 2 = 0.
    const std::vector<uint8_t> a = {0x07, 0x7F, 0x88, 0x3C}, b = {0xF0, 0x12, 0x4B};
    r.phrase(1, {a, b});
    Msm6650 m = msmWith(r);
    msmSend(m, 0x01);
    ASSERT_TRUE(m.voice[0].playing);
    MsmReference ref;
    std::vector<int> want, got;
    // One reference decoder runs through both blocks, so signal and step must carry over the block
    // boundary.
    for (const auto* blk : {&a, &b})
        for (uint8_t x : *blk) {
            want.push_back(ref.next(x >> 4));
            want.push_back(ref.next(x & 15));
        }
    for (size_t i = 0; i < want.size(); ++i)
        got.push_back(m.decode(0));
    EXPECT_EQ(got, want);
    EXPECT_EQ(got[0], 0);
    // The last sample does not stop the voice; only the next decode, which meets the 0 count,
    // does.
    EXPECT_TRUE(m.voice[0].playing);
    EXPECT_EQ(m.decode(0), 0) << "the end of the phrase";
    EXPECT_FALSE(m.voice[0].playing);
}

TEST(Msm6650Phrases, RateThroughClock)
{
    struct Case {
        const char* name;
        uint8_t rateByte;
        uint32_t samplesPerSecond;
    };
    // Bits 1-0 of the rate byte choose the code and bit 2 halves it: 7 is code 3 halved, 31250 / 2
    // = 15625.
    const Case cases[] = {{"code 0", 0, 7812},  {"code 1", 1, 10416},        {"code 2", 2, 12500},
                          {"code 3", 3, 31250}, {"code 3 halved", 7, 15625}, {"code 0 halved", 4, 3906}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MsmRom r;
        r.phrase(2, {std::vector<uint8_t>(255, 0x11)}, c.rateByte);
        Msm6650 m = msmWith(r);
        msmSend(m, 0xE3); // attenuation 3
        msmSend(m, 0x02);
        // 10 ms of a 16 MHz processor in steps of 16 cycles.
        int32_t last = 0;
        for (int i = 0; i < 10000; ++i)
            last = m.clock(16, 16000000);
        // The voice is two samples ahead of the elapsed time: code 0 gives 7812 / 100 = 78, so 80.
        // The phrase has 510 samples and the fastest case uses 314, so it never runs out here.
        EXPECT_EQ(m.voice[0].sample, 2 + c.samplesPerSecond / 100);
        EXPECT_EQ(last, m.voice[0].signal >> 3);
    }
}

TEST(Msm6650Phrases, QueueSilenceStopAndRepeats)
{
    MsmRom r;
    r.phrase(1, {{0x77, 0x77}});
    r.phrase(2, {{0x11}});
    r.entry(5, 0);
    Msm6650 m = msmWith(r);

    msmSend(m, 0x05);
    EXPECT_FALSE(m.voice[0].playing) << "phrase 5 has no address";
    EXPECT_EQ(m.lastPhrase, 5);
    EXPECT_EQ(m.phrasesStarted, 0u);

    // Two plays of phrase 1 with phrase 2 queued behind it.
    msmSend(m, 0xE4);
    msmSend(m, 0x01);
    msmSend(m, 0x02);
    EXPECT_EQ(m.voice[0].phrase, 1);
    EXPECT_EQ(m.voice[0].next, 2);
    // Phrase 1 has four samples, so eight decodes cover both plays with no gap between them; the
    // ninth finds the end.
    for (int i = 0; i < 8; ++i)
        m.decode(0);
    EXPECT_EQ(m.voice[0].phrase, 1) << "the second play";
    EXPECT_EQ(m.voice[0].left, 1);
    EXPECT_EQ(m.decode(0), 0);
    EXPECT_TRUE(m.voice[0].playing);
    EXPECT_EQ(m.voice[0].phrase, 2) << "the queued phrase starts after the last repeat";
    EXPECT_EQ(m.voice[0].next, -1);

    // Stop: the voice adds 0 from the next clock on.
    m.clock(4096, 16000000);
    msmSend(m, 0x00);
    EXPECT_EQ(m.stops, 1u);
    EXPECT_EQ(m.clock(4096, 16000000), 0);
    EXPECT_FALSE(m.voice[0].playing);

    // Silence of 2 x 16,384 microseconds; a phrase queued meanwhile starts when it runs out.
    msmSend(m, 0xA0);
    msmSend(m, 0x02);
    EXPECT_EQ(m.voice[0].silence, 32768);
    msmSend(m, 0x01);
    EXPECT_FALSE(m.voice[0].playing);
    EXPECT_EQ(m.voice[0].next, 1);
    // At 16 MHz, 16 cycles are one microsecond, so this stops one microsecond short of the end of
    // the silence.
    m.clock(16 * 32767, 16000000);
    EXPECT_FALSE(m.voice[0].playing);
    m.clock(16, 16000000);
    EXPECT_TRUE(m.voice[0].playing);
    EXPECT_EQ(m.voice[0].phrase, 1);
}

TEST(Msm6650BadInput, PhrasesWithoutSamplesAndShortRoms)
{
    // Endless repeats of a phrase whose first count byte is 0, or that lies past the ROM, end as
    // after the last repeat instead of restarting for ever; the queued phrase follows.
    struct Case {
        const char* name;
        uint32_t address;
    };
    const Case cases[] = {{"empty phrase", 0x1F00}, {"past the ROM", 0x7FFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MsmRom r;
        r.entry(1, c.address);
        r.phrase(2, {{0x11}});
        Msm6650 m = msmWith(r);
        msmSend(m, 0xEC);
        msmSend(m, 0x01);
        // A nonzero address is enough to start a phrase; that it has no samples shows only at the
        // first decode.
        ASSERT_TRUE(m.voice[0].playing);
        msmSend(m, 0x02);
        EXPECT_EQ(m.decode(0), 0);
        EXPECT_EQ(m.voice[0].phrase, 2);
        EXPECT_EQ(m.voice[0].next, -1);
        msmSend(m, 0x00);
        msmSend(m, 0x01);
        EXPECT_EQ(m.clock(1600000, 16000000), 0);
        EXPECT_FALSE(m.voice[0].playing);
    }

    // A ROM shorter than the table's first entry has no phrases, even where its bytes say one.
    MsmRom r;
    r.entry(0, 0x10);
    Msm6650 m;
    // Keeps offsets up to 0x802, which cuts off the last byte of entry 0, the 0x10 at 0x803.
    m.rom.assign(r.bytes.begin(), r.bytes.begin() + 0x803);
    m.reset();
    // Called directly because command byte 0x00 means stop and cannot start phrase 0.
    m.startPhrase(0, 0);
    EXPECT_FALSE(m.voice[0].playing);
    EXPECT_EQ(m.lastPhrase, 0);
    EXPECT_EQ(m.romByte(0x803), 0) << "reads past the end give 0";
    EXPECT_EQ(m.romByte(0xFFFFFFFFull), 0);
}

TEST(Msm6650BadInput, NoClockMakesNoSamples)
{
    MsmRom r;
    r.phrase(1, {{0x77, 0x77}});
    for (const bool chipClockZero : {true, false}) {
        SCOPED_TRACE(chipClockZero ? "chip clock 0" : "processor clock 0");
        Msm6650 m = msmWith(r);
        if (chipClockZero)
            m.clockHz = 0;
        msmSend(m, 0x01);
        ASSERT_TRUE(m.voice[0].playing);
        m.voice[0].silence = 100;
        EXPECT_EQ(m.clock(1000000, chipClockZero ? 16000000 : 0), 0);
        EXPECT_EQ(m.voice[0].sample, 0u);
        EXPECT_TRUE(m.voice[0].playing);
        // Silence runs on processor time: 1,000,000 cycles at 16 MHz are 62,500 microseconds, well
        // over 100, even with the chip clock at 0. With a processor clock of 0 no time passes and
        // it stays at 100.
        if (chipClockZero)
            EXPECT_LE(m.voice[0].silence, 0);
        else
            EXPECT_EQ(m.voice[0].silence, 100);
    }
}

TEST(Msm6650Phrases, TheTwoVoicesAdd)
{
    MsmRom r;
    r.phrase(1, {std::vector<uint8_t>(64, 0x77)});
    Msm6650 m = msmWith(r);
    msmSend(m, 0xE1, 8, 1); // voice 0: attenuation 1
    msmSend(m, 0x01, 8, 1);
    msmSend(m, 0x01, 8, 0); // voice 1: full volume
    const int32_t sum = m.clock(16 * 1000, 16000000);
    ASSERT_TRUE(m.voice[0].playing && m.voice[1].playing);
    // Both voices play the same phrase in step, so the signal of voice 1 also gives the expected
    // output of voice 0, halved by attenuation 1.
    EXPECT_EQ(m.voice[0].out, m.voice[1].signal >> 1);
    EXPECT_EQ(m.voice[1].out, m.voice[1].signal);
    EXPECT_EQ(sum, m.voice[0].out + m.voice[1].out);
    // Without this, two silent voices would pass the checks above.
    EXPECT_NE(sum, 0);
}
