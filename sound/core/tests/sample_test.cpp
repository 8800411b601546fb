/*
 * Builds small sound ROM images in memory, decodes them with Sample and compares lengths, rates,
 * PCM and voice behaviour with values worked out by hand. buildRom and expectTuneTable share the
 * same formulas for length and rate, so a change to one needs the same change in the other. The
 * playback tests follow one path: decode an image, start a voice with play or playPl5, pull output
 * with mix, then look at the voice or read end reports with popFinished. The IntelHex test calls
 * the in-place text decoder directly.
 */
#include "sound/core/sample.h"

#include "sound/core/intelhex.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// A sound ROM whose tune t (1-119) has (t % 5) + 1 data bytes at its own offset and the rate
// picked by t % 4; tune 0 has no table entry. Some count bytes carry bit 7, which is ignored.
std::vector<std::uint8_t> buildRom()
{
    // The header takes 480 bytes, four for each of 120 entries, and tune data follows it. Tune 1
    // starts at 480 (0x1E0) with entry 40 01 E0 EE and block 82 17 18 00, so tune 2 starts at 484.
    std::vector<std::uint8_t> rom(480, 0);
    for (int t = 1; t < Sample::kTunes; ++t) {
        const std::size_t start = rom.size();
        const int c = t % 5 + 1;
        rom[4 * t] = static_cast<std::uint8_t>((t % 4) << 6 | (start >> 16));
        rom[4 * t + 1] = static_cast<std::uint8_t>(start >> 8);
        rom[4 * t + 2] = static_cast<std::uint8_t>(start);
        rom[4 * t + 3] = 0xEE; // never read
        rom.push_back(static_cast<std::uint8_t>(c | (t % 2 ? 0x80 : 0)));
        for (int k = 0; k < c; ++k)
            rom.push_back(static_cast<std::uint8_t>(0x17 + k));
        rom.push_back(0);
    }
    return rom;
}

// Writes records of up to 16 bytes and then an end record. The address field has four digits and
// no base record is written, so the image must not exceed 64 KiB.
std::string intelHex(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    char line[80];
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
        unsigned sum = static_cast<unsigned>(n + (at >> 8) + (at & 0xFF));
        std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(n), static_cast<unsigned>(at));
        out += line;
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(line, sizeof line, "%02X", bytes[at + i]);
            out += line;
            sum += bytes[at + i];
        }
        // The checksum brings the sum of the record's bytes to 0 modulo 256: 03 00 02 00 11 22 33
        // add up to 0x6B, which gives 95. The outer mask turns 0x100 into 00.
        std::snprintf(line, sizeof line, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out += line;
    }
    return out + ":00000001FF\n";
}

// Length counts PCM bytes: a data byte holds two codes and each becomes a 16-bit sample.
// RealLength counts ROM bytes, including the count and the closing zero. Tune 3 has 4 data bytes,
// hence 16 and 6, at 4000 Hz.
void expectTuneTable(const Sample& s)
{
    EXPECT_EQ(s.Length[0], 8) << "tune 0 without an entry is four silent samples";
    EXPECT_EQ(s.pcm[0], std::vector<std::int16_t>(4, 0));
    for (int t = 1; t < Sample::kTunes; ++t) {
        SCOPED_TRACE(t);
        const int c = t % 5 + 1;
        EXPECT_EQ(s.Length[t], 4 * c);
        EXPECT_EQ(s.RealLength[t], c + 2);
        EXPECT_EQ(s.rates[t], 16000 - (t % 4) * 4000);
        EXPECT_EQ(s.pcm[t].size(), static_cast<std::size_t>(2 * c));
    }
}

TEST(SampleEngine, RawAndIntelHexRomsDecodeTheSameHundredAndTwentyTunes)
{
    const auto rom = buildRom();
    const auto dir = soundtest::tempFolder();
    soundtest::writeFile(dir / "whole.bin", rom);
    Sample raw;
    EXPECT_EQ(raw.loadRoms({(dir / "whole.bin").string()}, 15, 16000), 120);
    expectTuneTable(raw);

    // The same image split over a HEX file and a raw file; files are taken in name order.
    const std::size_t cut = 700;
    // Offset 700 is the last data byte of tune 44, whose block starts at 695, so that tune comes
    // out right only if the two parts join without a gap.
    const std::string hex = intelHex(std::vector<std::uint8_t>(rom.begin(), rom.begin() + cut));
    soundtest::writeFile(dir / "a_low.hex", std::vector<std::uint8_t>(hex.begin(), hex.end()));
    soundtest::writeFile(dir / "b_high.bin", std::vector<std::uint8_t>(rom.begin() + cut, rom.end()));
    Sample split;
    split.loadRoms(
        {(dir / "b_high.bin").string(), (dir / "a_low.hex").string(), (dir / "missing.bin").string()}, 15,
        16000);
    expectTuneTable(split);
    EXPECT_EQ(split.pcm, raw.pcm);
}

TEST(SampleEngine, AdpcmStepTableClampAndGain)
{
    // Code 4 adds the whole step to the fixed eighth of it, and 1408 / 8 is 176.
    Sample::AdpcmState st;
    st.index = 47;
    EXPECT_EQ(Sample::decodeAdpcm(4, st), 1584) << "entry 47 is 1408: 176 + 1408";

    // Code 7 repeated climbs to +2048 and code 15 to -2048, both reachable and held there.
    Sample::AdpcmState up, down;
    std::int32_t hi = 0, lo = 0;
    for (int i = 0; i < 40; ++i) {
        hi = Sample::decodeAdpcm(7, up);
        lo = Sample::decodeAdpcm(15, down);
    }
    EXPECT_EQ(hi, 2048);
    EXPECT_EQ(lo, -2048);

    std::vector<std::uint8_t> rom(480, 0);
    rom[5] = 2; // tune 1 at offset 0x200 (entry bytes 00 02 00)
    rom.resize(0x200);
    // Both halves of 0x77 are code 7, so the order in which they are read does not matter. Six
    // codes give 12 bytes of PCM.
    rom.insert(rom.end(), {3, 0x77, 0x77, 0x77, 0});
    for (int gain : {15, 0}) {
        SCOPED_TRACE(gain);
        Sample s;
        s.decodeImage(rom, gain);
        ASSERT_EQ(s.Length[1], 12);
        // A fresh state repeats the first decoding step outside the engine. With gain 0 the tune
        // keeps its length, but its first sample is 0.
        Sample::AdpcmState ref;
        std::int32_t first = Sample::decodeAdpcm(7, ref);
        EXPECT_EQ(s.pcm[1][0], first * gain);
    }
}

TEST(SampleEngine, BadImagesGiveEmptyTunesNotCrashes)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> image;
        int tune;
    };
    std::vector<std::uint8_t> outside(480, 0);
    outside[4] = 0x00;
    outside[5] = 0x10; // tune 1 at 0x1000, beyond the image
    std::vector<std::uint8_t> truncated(482, 0);
    truncated[4 * 1 + 1] = 0x01;
    truncated[4 * 1 + 2] = 0xE0; // tune 1 at 480: count 5, only one data byte present
    truncated[480] = 5;
    truncated[481] = 0x11;
    const Case cases[] = {
        {"entry outside the image", outside, 1},
        {"all 0xFF", std::vector<std::uint8_t>(4096, 0xFF), 1},
        {"empty image", {}, 1},
        {"two-byte image", {0x40, 0x00}, 0},
        {"data cut by the end of the image", truncated, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sample s;
        s.decodeImage(c.image, 15);
        // Tune 1 of the truncated image is the one exception, because it keeps the byte that is
        // present.
        for (int t = 1; t < Sample::kTunes; ++t)
            if (t != c.tune || std::string(c.name) != "data cut by the end of the image")
                EXPECT_EQ(s.Length[t], 0) << t;
        EXPECT_EQ(s.Length[0], 8);
        s.play(1, 0);
        std::array<std::int32_t, 64> buf{};
        s.mix(buf.data(), 64, 64000);
    }
    Sample cut;
    cut.decodeImage(truncated, 1);
    // The count says 5 but one data byte is left: two samples make 4 bytes, and the count byte
    // plus that byte make 2.
    EXPECT_EQ(cut.Length[1], 4);
    EXPECT_EQ(cut.RealLength[1], 2);
}

TEST(SampleEngine, VoicesPlayAtTheirRateAndReportTheirEndOnce)
{
    auto rom = buildRom();
    Sample s;
    s.decodeImage(rom, 15);
    s.play(4, 0); // 5 data bytes -> 10 samples at 16000 Hz
    EXPECT_EQ(s.plays_, 1u);
    std::array<std::int32_t, 64> buf{};
    // A 16000 Hz tune moves a quarter sample per output at 64000 Hz, so sample 1 first appears at
    // output 4 and the 10 samples last 40 outputs.
    s.mix(buf.data(), 39, 64000);
    int v = -1;
    EXPECT_FALSE(s.popFinished(v)) << "39 output samples cover 9.75 tune samples";
    EXPECT_EQ(buf[0], s.pcm[4][0]);
    EXPECT_EQ(buf[4], s.pcm[4][1]);
    s.mix(buf.data(), 64, 64000);
    ASSERT_TRUE(s.popFinished(v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(s.popFinished(v));

    s.play(4, 2); // no such voice
    s.play(120, 0);
    s.play(-1, 0);
    EXPECT_EQ(s.plays_, 1u);

    s.play(3, 1);
    // Tune 0 acts as a stop for both voices: the report for voice 0, already idle, comes out
    // before the one for voice 1.
    s.play(0, 1);
    EXPECT_FALSE(s.voice[1].active);
    ASSERT_TRUE(s.popFinished(v));
    EXPECT_EQ(v, 0);
    ASSERT_TRUE(s.popFinished(v));
    EXPECT_EQ(v, 1);
    // Six stops with two reports each would make 12, more than the queue takes.
    for (int i = 0; i < 6; ++i)
        s.play(0, 0);
    EXPECT_EQ(s.finishedN, 8) << "the queue holds at most 8";
}

TEST(SampleEngine, DirectVoicesLoopAndKeepTheirDecodedSample)
{
    Sample s;
    const std::uint8_t data[4] = {0x77, 0x10, 0x98, 0x01};
    s.playPl5(data, 4, 64000, 0, true);
    ASSERT_TRUE(s.pl5voice[0].active);
    EXPECT_EQ(s.pl5pcm[0].size(), 8u);
    std::array<std::int32_t, 20> buf{};
    // Four bytes decode to 8 samples and one output takes one sample here, so output 8 opens the
    // second pass.
    s.mix(buf.data(), 20, 64000);
    EXPECT_EQ(buf[8], s.pl5pcm[0][0]) << "a looping voice starts over";
    EXPECT_TRUE(s.pl5voice[0].active);
    s.playPl5(data, 4, 64000, 0, false);
    s.mix(buf.data(), 20, 64000);
    EXPECT_FALSE(s.pl5voice[0].active);
    s.playPl5(data, 4, 0, 2, false);
    s.playPl5(nullptr, 4, 0, 1, false);
    s.playPl5(data, 0, 0, 1, false);
    EXPECT_FALSE(s.pl5voice[1].active);
}

TEST(IntelHex, RefusesAnythingButAWholeValidFile)
{
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        std::size_t size;
    };
    // The size runs from address 0 to the last data byte, so three bytes at address 2 give 5. The
    // records with the unknown type and the 16 MiB base have correct checksums, so it is the type
    // or the address that gets them refused.
    const Case cases[] = {
        {"data and end", ":0300020011223395\n:00000001FF\n", true, 5},
        {"lower case, blanks and Ctrl-Z after the end", "  :0300020011223395 \r\n\n:00000001ff\r\n\x1A", true,
         5},
        {"bad checksum", ":0300020011223397\n:00000001FF\n", false, 0},
        {"no end record", ":0300020011223395\n", false, 0},
        {"no data record", ":00000001FF\n", false, 0},
        {"text after the end", ":0300020011223395\n:00000001FF\nxyz", false, 0},
        {"unknown type", ":030002061122338F\n:00000001FF\n", false, 0},
        {"odd digit count", ":030002001122339\n:00000001FF\n", false, 0},
        {"not hex", "hello world\n", false, 0},
        {"image beyond 16 MiB", ":020000040100F9\n:0100000011EE\n:00000001FF\n", false, 0},
        {"extended linear base", ":020000040000FA\n:0100100011DE\n:00000001FF\n", true, 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes(c.text, c.text + std::strlen(c.text));
        const auto before = bytes;
        EXPECT_EQ(z20sound::decodeIntelHex(bytes), c.ok);
        if (c.ok)
            EXPECT_EQ(bytes.size(), c.size);
        else
            EXPECT_EQ(bytes, before) << "a refused buffer is left as it was";
    }
    std::vector<std::uint8_t> b = {':', '0', '3',  '0', '0', '0', '2', '0', '0', '1', '1', '2', '2', '3', '3',
                                   '9', '5', '\n', ':', '0', '0', '0', '0', '0', '0', '0', '1', 'F', 'F'};
    ASSERT_TRUE(z20sound::decodeIntelHex(b));
    // The two addresses below the first record are filled with 0xFF.
    EXPECT_EQ(b, (std::vector<std::uint8_t>{0xFF, 0xFF, 0x11, 0x22, 0x33}));
}

} // namespace

TEST(SampleEngine, InstanceOrDefaultFallsBackToTheProcessEngine)
{
    // Null yields one shared engine, so state left in it by one caller is there for the next.
    Sample own;
    EXPECT_EQ(&Sample::instanceOrDefault(&own), &own);
    Sample& process = Sample::instanceOrDefault(nullptr);
    EXPECT_EQ(&Sample::instanceOrDefault(nullptr), &process);
    EXPECT_NE(&process, &own);
}
