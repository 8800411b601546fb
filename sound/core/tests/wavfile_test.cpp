/*
 * Runs the WAV reader over well-formed and damaged images, then over real files, and steps the
 * ADPCM decoder at its limits. The images come from the shared helpers; parseWav takes them from
 * memory, while readFileBytes and readWavFile go through the disk. A refused image must leave the
 * caller's sample data as it was, so the tests fill the target beforehand.
 */
#include "sound/core/mpu5adpcm.h"
#include "sound/core/wavfile.h"

#include "testutil.h"

#include <gtest/gtest.h>

using namespace soundtest;

TEST(WavFile, LayoutsReadOrRefused)
{
    const std::vector<std::int16_t> pcm = {1, -2, 300, -32768, 32767};
    std::vector<std::uint8_t> withList;
    chunk(withList, "LIST", {'a', 'b', 'c'}); // odd size: padded
    chunk(withList, "fmt ", fmtBody(1, 22050));
    chunk(withList, "junk", {});
    chunk(withList, "data", pcmBody(pcm));
    std::vector<std::uint8_t> dataFirst;
    chunk(dataFirst, "data", pcmBody({9, 9}));
    chunk(dataFirst, "fmt ", fmtBody(1, 8000));
    // A good data chunk after the format does not rescue the file: the earlier one has already
    // made it fail.
    chunk(dataFirst, "data", pcmBody(pcm));
    std::vector<std::uint8_t> oversized;
    chunk(oversized, "fmt ", fmtBody(1, 44100));
    chunk(oversized, "data", pcmBody(pcm), 0xFFFFFFF0u);
    std::vector<std::uint8_t> oddData;
    chunk(oddData, "fmt ", fmtBody(1, 44100));
    // The low byte comes first, so 0x34, 0x12 is the one sample 0x1234 and 0x77 has no partner.
    chunk(oddData, "data", {0x34, 0x12, 0x77});
    std::vector<std::uint8_t> nonPcm;
    chunk(nonPcm, "fmt ", fmtBody(3, 44100));
    chunk(nonPcm, "data", pcmBody(pcm));
    std::vector<std::uint8_t> shortFmt;
    chunk(shortFmt, "fmt ", std::vector<std::uint8_t>(14, 1));
    chunk(shortFmt, "data", pcmBody(pcm));
    std::vector<std::uint8_t> noData;
    chunk(noData, "fmt ", fmtBody(1, 44100));
    std::vector<std::uint8_t> emptyData;
    chunk(emptyData, "fmt ", fmtBody(1, 44100));
    chunk(emptyData, "data", {});
    std::vector<std::uint8_t> hugeChunk;
    chunk(hugeChunk, "LIST", {}, 0xFFFFFFFFu);
    chunk(hugeChunk, "fmt ", fmtBody(1, 44100));

    std::vector<std::uint8_t> truncated = wav(16000, pcm);
    // Five samples are 10 bytes; 7 remain, which is three whole samples and one odd byte.
    truncated.resize(truncated.size() - 3);
    std::vector<std::uint8_t> badMagic = wav(16000, pcm);
    // Byte 8 is the W of WAVE, after the 4-byte RIFF mark and the 4-byte size.
    badMagic[8] = 'X';

    const std::vector<std::uint8_t> headerOnly = wav(1, {});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::vector<std::int16_t> samples;
        int rate;
    };
    const Case cases[] = {
        {"plain", wav(16000, pcm), true, pcm, 16000},
        {"other chunks and padding", riff(withList), true, pcm, 22050},
        {"data before the format fails", riff(dataFirst), false, {}, 0},
        {"oversized data chunk is cut to the bytes present", riff(oversized), true, pcm, 44100},
        {"odd data byte dropped", riff(oddData), true, {0x1234}, 44100},
        {"truncated: the whole samples present", truncated, true, {1, -2, 300}, 16000},
        {"non-PCM", riff(nonPcm), false, {}, 0},
        {"format chunk under 16 bytes", riff(shortFmt), false, {}, 0},
        {"no data chunk", riff(noData), false, {}, 0},
        {"empty data chunk", riff(emptyData), false, {}, 0},
        {"chunk size past the end", riff(hugeChunk), false, {}, 0},
        {"not WAVE", badMagic, false, {}, 0},
        {"12 bytes of header only",
         std::vector<std::uint8_t>(headerOnly.begin(), headerOnly.begin() + 12),
         false,
         {},
         0},
        {"11 bytes", std::vector<std::uint8_t>(11, 'R'), false, {}, 0},
        {"empty", {}, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20SoundManager::SampleData s;
        // Marker values that no image produces: success has to replace data and rate and clear
        // clock and divisor, and refusal has to leave data and rate alone.
        s.data = {42};
        s.rate = 7;
        s.clock = 9;
        s.divisor = 3;
        EXPECT_EQ(parseWav(c.bytes.data(), c.bytes.size(), s), c.ok);
        if (c.ok) {
            EXPECT_EQ(s.data, c.samples);
            EXPECT_EQ(s.rate, c.rate);
            EXPECT_EQ(s.clock, 0);
            EXPECT_EQ(s.divisor, 0);
            EXPECT_EQ(s.loaded, 1);
        } else {
            EXPECT_EQ(s.data, std::vector<std::int16_t>{42}) << "a refused file changes nothing";
            EXPECT_EQ(s.rate, 7);
            EXPECT_EQ(s.loaded, 0);
        }
    }
}

TEST(WavFile, ReadsFilesWhole)
{
    const auto dir = tempFolder();
    std::vector<std::int16_t> big(100000);
    // The values wrap at 16 bits. One 64 KiB piece is 32768 samples, over which i * 7 shifts by
    // 32768 modulo 65536, so a piece read in place of its neighbour would not compare equal.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::int16_t>(i * 7);
    writeFile(dir / "big.wav", wav(44100, big));
    // 44 is 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header.
    EXPECT_EQ(readFileBytes((dir / "big.wav").string()).size(), 44u + 200000u)
        << "more than one 64 KiB piece";
    Z20SoundManager::SampleData s;
    EXPECT_TRUE(readWavFile((dir / "big.wav").string(), s));
    EXPECT_EQ(s.data, big);
    EXPECT_TRUE(readFileBytes((dir / "missing.wav").string()).empty());
    EXPECT_FALSE(readWavFile((dir / "missing.wav").string(), s));
    EXPECT_FALSE(readWavFile(dir.string(), s)) << "a folder";
}

TEST(Mpu5Adpcm, StepsAndLimits)
{
    Mpu5AdpcmState st;
    // Code 7 at index 0: 7 x 15 / 8 = 13; the index moves by 8.
    EXPECT_EQ(mpu5AdpcmStep(st, 7), 13);
    EXPECT_EQ(st.i, 8);
    // Code 15 at index 8 (step 16): -(16 x 15 / 8) = -30.
    EXPECT_EQ(mpu5AdpcmStep(st, 15), 13 - 30);
    EXPECT_EQ(st.i, 16);
    // The index is already at its top of 88, so it stays there while the value is held at 32767.
    Mpu5AdpcmState high{32000, 88};
    EXPECT_EQ(mpu5AdpcmStep(high, 7), 32767);
    EXPECT_EQ(high.i, 88);
    // Code 8 is the sign bit with no magnitude; the step of 7 contributes 7 / 8 = 0, and the index
    // may not fall below 0.
    Mpu5AdpcmState low{-32000, 0};
    EXPECT_EQ(mpu5AdpcmStep(low, 8), -32000);
    EXPECT_EQ(low.i, 0);
    // A state outside both ranges has to come back into them, without the sum overflowing and
    // without index 500 reaching the step table.
    Mpu5AdpcmState wild{INT32_MAX, 500};
    EXPECT_EQ(mpu5AdpcmStep(wild, 4), 32767);
    EXPECT_EQ(wild.i, 88);
}
