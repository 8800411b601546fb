// The sound-ROM editor's reading of OKI ROM images, the MPU5 sample encoder and the WAV probe and
// mono reader they and the effect samples use.
#include "testutil.h"

#include "sound/core/mpu5adpcm.h"
#include "sound/core/okiromtable.h"
#include "sound/core/wavfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace soundtest;

namespace {

// Collects what parseOkiRomTable reports, as pairs of message kind and text. The function from
// sink() holds a pointer to this object, so the object must stay alive and in place while the
// parser can call it.
struct Reported {
    std::vector<std::pair<int, std::string>> lines;
    std::function<void(int, const std::string&)> sink()
    {
        return [this](int kind, const std::string& text) { lines.emplace_back(kind, text); };
    }
};

// Parses an image from a fresh counter and checks that the counter rises by one per sample listed.
// Without a Reported the parser gets an empty std::function, so callers that expect a report have
// to pass one.
std::vector<std::shared_ptr<OkiRomSample>> readTable(const std::vector<std::uint8_t>& image,
                                                     Reported* r = nullptr)
{
    std::vector<std::shared_ptr<OkiRomSample>> samples;
    std::int32_t counter = 0;
    parseOkiRomTable(image, counter, samples, r ? r->sink() : std::function<void(int, const std::string&)>());
    EXPECT_EQ(counter, static_cast<std::int32_t>(samples.size()));
    return samples;
}

// The outputs of a run of codes from the reset state.
std::vector<std::int16_t> decodeCodes(const std::vector<int>& codes)
{
    // One state serves the whole run, because the step index left by a code sets the size of the
    // next difference. A fresh state per code would give 450 for each 7.
    OkiNibbleState st;
    std::vector<std::int16_t> out;
    for (int c : codes)
        out.push_back(decodeOkiNibble(st, c));
    return out;
}

} // namespace

TEST(OkiRomReading, DecodesOkiAdpcmWithItsLimits)
{
    OkiNibbleState st;
    // Here the signal starts at 0: code 7 at step 16 adds 16 + 8 + 4 + 2 = 30, and 30 * 15 = 450.
    // The next 7 uses the step at index 8, 34, and adds 34 + 17 + 8 + 4 = 63, so the signal is 93
    // and the output 1395.
    EXPECT_EQ(decodeOkiNibble(st, 7), 450);
    EXPECT_EQ(st.signal, 30);
    EXPECT_EQ(st.index, 8);
    EXPECT_EQ(decodeCodes({7, 7, 7, 7, 7, 7, 7}),
              (std::vector<std::int16_t>{450, 1395, 3435, 7830, 17295, 30720, 30720}))
        << "the signal stops at +2048, not 2047";
    // Code 15 is code 7 with the sign bit set, so twelve of them are enough to drive the signal
    // down to its lower limit: -2048 * 15 = -30720.
    std::vector<int> down(12, 15);
    const std::vector<std::int16_t> low = decodeCodes(down);
    EXPECT_EQ(low.back(), -30720) << "and at -2048";
    OkiNibbleState quiet;
    // Code 0 lowers the index by one, so twenty of them from index 0 would run below the step
    // table without the limit.
    for (int k = 0; k < 20; ++k)
        decodeOkiNibble(quiet, 0);
    EXPECT_EQ(quiet.index, 0) << "the index stays at 0";
}

TEST(OkiRomReading, ReadsTheTableAndTheBlockChains)
{
    // Entry 1: rate code 2 (8000 Hz) at 0x10; entry 2: rate code 3 (the rate before) at 0x14;
    // entry 3: code 1 (12800 Hz) at 0x18; entry 4: address 0 ends the table.
    std::vector<std::uint8_t> image(0x20, 0);
    // Entry i lies at byte 4 * i, and entry 0 is left zero. The top two bits of b0 are the rate
    // code, its low bits the highest part of the address.
    auto entry = [&image](int i, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
        image[4 * i] = b0;
        image[4 * i + 1] = b1;
        image[4 * i + 2] = b2;
    };
    // Address 0x10 is also where entry 4 would lie, so this image has room for three entries
    // before the sample data, and three samples are expected below.
    entry(1, 0x80, 0x00, 0x10);
    entry(2, 0xC0, 0x00, 0x14);
    entry(3, 0x40, 0x00, 0x18);
    // 0x82 0x12 0x34 0x00: two data bytes, codes 1, 2, 3, 4, then the end.
    image[0x10] = 0x82, image[0x11] = 0x12, image[0x12] = 0x34, image[0x13] = 0x00;
    // An empty block, then one byte, then a header with bit 7 clear.
    image[0x14] = 0x80, image[0x15] = 0x81, image[0x16] = 0x70, image[0x17] = 0x05;
    // A block that runs past the image's end.
    image[0x18] = 0xFF;
    image[0x19] = 0x11;

    Reported r;
    const auto samples = readTable(image, &r);
    ASSERT_EQ(samples.size(), 3u);
    // Samples are numbered from 0, while the table is read from entry 1 on.
    EXPECT_EQ(samples[0]->number, 0);
    EXPECT_EQ(samples[0]->address, 0x10);
    EXPECT_EQ(samples[0]->sound.rate, 8000);
    EXPECT_EQ(samples[0]->sound.data, decodeCodes({1, 2, 3, 4}));
    EXPECT_EQ(samples[1]->sound.rate, 8000) << "rate code 3 keeps the rate before";
    // The empty block 0x80 adds nothing but does not end the chain: the header after it is still
    // read and gives the codes 7 and 0.
    EXPECT_EQ(samples[1]->sound.data, decodeCodes({7, 0}));
    EXPECT_EQ(samples[2]->sound.rate, 12800);
    // Seven data bytes are left of the block's 127: 0x11, then six zeros.
    std::vector<int> tail = {1, 1};
    // The bytes left are 0x19 to 0x1F: seven bytes, so 14 codes.
    tail.resize(14, 0);
    EXPECT_EQ(samples[2]->sound.data, decodeCodes(tail)) << "ends inside its block at the image end";
    EXPECT_EQ(samples[2]->sound.loaded, 1);
    EXPECT_TRUE(r.lines.empty());

    // 0x80 0x10 0x00: 8000 Hz at 0x1000; 0xC1 0x00 0x00: 0x10000 at the rate before.
    std::vector<std::uint8_t> wide(0x10010, 0);
    // The second entry shows that the address goes beyond two bytes: in 0xC1 the top bits are rate
    // code 3 and the low bit is address bit 16, giving 0x10000. The zero entry after it ends the
    // table.
    wide[4] = 0x80, wide[5] = 0x10, wide[6] = 0x00;
    wide[8] = 0xC1, wide[9] = 0x00, wide[10] = 0x00;
    const auto far = readTable(wide);
    ASSERT_EQ(far.size(), 2u);
    EXPECT_EQ(far[0]->address, 0x1000);
    EXPECT_EQ(far[0]->sound.rate, 8000);
    EXPECT_EQ(far[1]->address, 0x10000);
    EXPECT_EQ(far[1]->sound.rate, 8000);
    EXPECT_TRUE(far[0]->sound.data.empty()) << "a header with bit 7 clear: listed without samples";
}

TEST(OkiRomReading, ShortOddAndCrowdedImages)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> image;
        std::size_t samples;
    };
    std::vector<std::uint8_t> ten(10, 0);
    ten[4] = 0x00, ten[5] = 0x00, ten[6] = 0x08; // entry 1 at 8
    ten[8] = 0x81;
    // The fill byte 0x80 is an empty block header, so the chain from 0x800 runs to the image end
    // without samples. The 120 entries filled in are more than the limit, which alone cuts the
    // list to 111.
    std::vector<std::uint8_t> full(4096, 0x80);
    for (int i = 1; i <= 120; ++i) {
        full[4 * i] = 0x00;
        full[4 * i + 1] = 0x08;
        full[4 * i + 2] = 0x00;
    }
    std::vector<std::uint8_t> beyond(16, 0);
    // The three bytes give address 0x1000, far past the 16 bytes of the image.
    beyond[4] = 0x00, beyond[5] = 0x10, beyond[6] = 0x00;
    const Case cases[] = {
        {"empty", {}, 0},
        {"six bytes: no whole entry", std::vector<std::uint8_t>(6, 0x81), 0},
        {"ten bytes read only the entry at offset 4", ten, 1},
        {"at most 111 entries", full, 111},
        {"a first address beyond the image", beyond, 0},
        {"a first address of 0", std::vector<std::uint8_t>(64, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readTable(c.image).size(), c.samples);
    }
}

TEST(OkiRomReading, AnAddressInsideTheTableIsReportedAndReadAllTheSame)
{
    std::vector<std::uint8_t> image(32, 0);
    image[4] = 0x00, image[5] = 0x00, image[6] = 0x05; // inside its own entry
    image[8] = 0x00;
    Reported r;
    const auto samples = readTable(image, &r);
    ASSERT_EQ(samples.size(), 1u);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].first, 176);
    // Position 7 is where reading stands after the three bytes of entry 1, at 4, 5 and 6. Address
    // 5 lies before it, which is what triggers the report; the sample is listed nevertheless.
    EXPECT_EQ(r.lines[0].second, "Sample 0 sound->Position 7 > address 5 !!");
}

TEST(Mpu5SampleEncoder, EncodesAndDecodesInStep)
{
    // Silence: from the predictor -2 the first difference is +2, so code 1, then zeros.
    const std::vector<std::uint8_t> silent = encodeImaAdpcm(std::vector<std::int16_t>(6, 0));
    // The first code goes into the high nibble: codes 1 and 0 give 0x10. After the code 1 the
    // predictor has reached the silence, so the other five codes are 0.
    EXPECT_EQ(silent, (std::vector<std::uint8_t>{0x10, 0x00, 0x00}));
    // Three samples: two bytes, the last low nibble 0.
    const std::vector<std::uint8_t> three = encodeImaAdpcm({1000, -1000, 500});
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[1] & 0x0F, 0);
    EXPECT_TRUE(encodeImaAdpcm({}).empty());

    // The extremes keep the predictor inside 16 bits, and decoding follows the encoder exactly.
    std::vector<std::int16_t> wave = {0, 32767, -32768, 32767, 32767, -32768, 0, 12345};
    // A ramp that rises by 997 per sample and falls by 29003 whenever it wraps, so the coder has
    // to follow both small steps and large jumps.
    for (int i = 0; i < 400; ++i)
        wave.push_back(static_cast<std::int16_t>((i * 997) % 30000 - 15000));
    const std::vector<std::uint8_t> codes = encodeImaAdpcm(wave);
    ASSERT_EQ(codes.size(), (wave.size() + 1) / 2);
    // Both states start like encodeImaAdpcm does, at the start predictor with step index 0. Any
    // other start would make the codes differ from those in the packed bytes.
    Mpu5AdpcmState enc{kMpu5AdpcmStartPredictor, 0}, st{kMpu5AdpcmStartPredictor, 0};
    for (std::size_t n = 0; n < wave.size(); ++n) {
        // Even samples are in the high nibble and odd ones in the low nibble: sample 5 is the low
        // nibble of byte 2.
        const int code = n % 2 == 0 ? codes[n / 2] >> 4 : codes[n / 2] & 15;
        EXPECT_EQ(mpu5AdpcmEncodeStep(enc, wave[n]), code) << "sample " << n;
        const std::int16_t out = mpu5AdpcmStep(st, code);
        // The encoder has to carry on from the value the decoder will reconstruct, not from the
        // true sample; otherwise the rounding errors would add up and the two would drift apart.
        EXPECT_EQ(out, enc.p) << "the decoder repeats the encoder's predictor at sample " << n;
        EXPECT_EQ(st.i, enc.i);
        EXPECT_GE(st.p, -32768);
        EXPECT_LE(st.p, 32767);
    }
    // The encoding follows the wave: after a few hundred samples the decoded value is near it.
    EXPECT_NEAR(st.p, wave.back(), 2000);
}

TEST(Mpu5SampleEncoder, WritesEncodedBinOrSaysWhy)
{
    const auto dir = tempFolder();
    writeFile(dir / "mono.wav", wav(16000, {0, 0, 0}));
    std::vector<std::uint8_t> stereo, eight, mp3;
    // The fmtBodyOf arguments are format tag, channels, bits and rate. Both files are plain PCM
    // with tag 1, so they fail on channels and bits and get the message that names them.
    chunk(stereo, "fmt ", fmtBodyOf(1, 2, 16, 16000));
    chunk(stereo, "data", pcmBody({1, 2, 3, 4}));
    chunk(eight, "fmt ", fmtBodyOf(1, 1, 8, 8000));
    chunk(eight, "data", {0x80, 0x90});
    writeFile(dir / "stereo.wav", riff(stereo));
    writeFile(dir / "eight.wav", riff(eight));
    mp3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10, 0xFF, 0xFB, 0x90, 0x64};
    writeFile(dir / "song.wav", mp3);

    struct Case {
        const char* file;
        bool ok;
        int samples;
        std::string error;
    };
    const Case cases[] = {
        {"mono.wav", true, 3, ""},
        {"stereo.wav", false, 0, "The WAV is 16-bit, 2 channel(s): it must be 16-bit mono."},
        {"eight.wav", false, 0, "The WAV is 8-bit, 1 channel(s): it must be 16-bit mono."},
        {"song.wav", false, 0, "Not a PCM WAV file."},
        {"missing.wav", false, 0, "Not a PCM WAV file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The output name is fixed and lies in the folder of the input, so a file left by the mono
        // case would hide a missing write or look like output of a refused file.
        std::filesystem::remove(dir / "Encoded.bin");
        std::string out, error;
        int count = 0;
        EXPECT_EQ(encodeMpu5Sample((dir / c.file).string(), out, count, error), c.ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(count, c.samples);
        if (c.ok) {
            EXPECT_EQ(out, (dir / "Encoded.bin").string());
            // Three zero samples give the codes 1, 0, 0 and a filler nibble 0.
            EXPECT_EQ(readFileBytes((dir / "Encoded.bin").string()), (std::vector<std::uint8_t>{0x10, 0x00}));
        } else {
            EXPECT_FALSE(std::filesystem::exists(dir / "Encoded.bin"));
        }
    }
}

TEST(Mpu5SampleEncoder, AFailedWriteKeepsTheOldFileWhole)
{
    const auto dir = tempFolder();
    // 20000 samples encode to 10000 bytes, well above the limit of 4096 set below, while the old
    // file of 64 bytes is far under it.
    std::vector<std::int16_t> longWave(20000, 1000);
    writeFile(dir / "long.wav", wav(16000, longWave));
    const std::vector<std::uint8_t> old(64, 0xAB);
    writeFile(dir / "Encoded.bin", old);
    // A file size limit below the new file's size makes the write fail, for root too.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Lowering just the soft limit lets the process raise it again afterwards without special
    // rights.
    small.rlim_cur = 4096;
    // Past the limit the write fails instead of the process being stopped by the signal.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string out, error;
    int count = 0;
    const bool ok = encodeMpu5Sample((dir / "long.wav").string(), out, count, error);
    // The limit is put back before the signal handler and before the checks, so that neither a
    // later write nor a failed check runs under it.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "Cannot write " + (dir / "Encoded.bin").string());
    EXPECT_EQ(readFileBytes((dir / "Encoded.bin").string()), old) << "the old file stays whole";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++files;
    // The two files are long.wav and the old Encoded.bin.
    EXPECT_EQ(files, 2u) << "no temporary left behind";
}

TEST(WavReaders, ProbeReportsTheFormatChunk)
{
    std::vector<std::uint8_t> listFirst, odd, floatFmt, extensible, dataFirst, hugeChunk, shortFmt;
    chunk(listFirst, "LIST", {1, 2, 3, 4});
    chunk(listFirst, "fmt ", fmtBodyOf(1, 2, 16, 44100));
    // The three-byte body needs a pad byte, since RIFF chunks start at even offsets. A walk that
    // ignored it would look for the format chunk one byte too early.
    chunk(odd, "junk", {9, 9, 9});
    chunk(odd, "fmt ", fmtBodyOf(1, 1, 8, 8000));
    chunk(floatFmt, "fmt ", fmtBodyOf(3, 1, 32, 48000));
    chunk(extensible, "fmt ", fmtBodyOf(0xFFFE, 2, 24, 48000));
    chunk(dataFirst, "data", pcmBody({1, 2}));
    chunk(dataFirst, "fmt ", fmtBodyOf(1, 1, 16, 8000));
    // The size field claims 0xFFFFFFF7 bytes for an empty body. With the 8 header bytes and the
    // pad byte of an odd size that makes 2^32, which is 0 in 32-bit arithmetic: such a walk would
    // stay on this chunk forever.
    chunk(hugeChunk, "LIST", {}, 0xFFFFFFF7u);
    chunk(hugeChunk, "fmt ", fmtBodyOf(1, 1, 16, 8000));
    // Fourteen bytes stop short of the bits-per-sample field, which takes bytes 14 and 15 of the
    // format body.
    chunk(shortFmt, "fmt ", std::vector<std::uint8_t>(14, 1));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool ok;
        WavFormat format;
    };
    const Case cases[] = {
        {"a LIST chunk before the format", riff(listFirst), true, {1, 2, 16}},
        {"an odd chunk with its pad byte", riff(odd), true, {1, 1, 8}},
        {"float", riff(floatFmt), true, {3, 1, 32}},
        {"extensible", riff(extensible), true, {0xFFFE, 2, 24}},
        {"data before the format", riff(dataFirst), true, {1, 1, 16}},
        {"a chunk size of 0xFFFFFFF7 ends the walk", riff(hugeChunk), false, {}},
        {"a format chunk under 16 bytes", riff(shortFmt), false, {}},
        {"an MP3 named .wav",
         {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10, 0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0},
         false,
         {}},
        {"RIFF without WAVE",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ', 0, 0, 0, 0, 0, 0, 0, 0},
         false,
         {}},
        {"empty", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavFormat f;
        EXPECT_EQ(probeWavBytes(c.bytes.data(), c.bytes.size(), f), c.ok);
        if (c.ok) {
            EXPECT_EQ(f.tag, c.format.tag);
            EXPECT_EQ(f.channels, c.format.channels);
            EXPECT_EQ(f.bits, c.format.bits);
        }
    }
    const auto dir = tempFolder();
    writeFile(dir / "list.wav", riff(listFirst));
    WavFormat f;
    EXPECT_TRUE(probeWav((dir / "list.wav").string(), f));
    EXPECT_EQ(f.channels, 2);
    // A missing file gives the same plain false as a file in the wrong format.
    EXPECT_FALSE(probeWav((dir / "none.wav").string(), f));
}

TEST(WavReaders, TheMonoReaderConvertsEightBitAndStereo)
{
    std::vector<std::uint8_t> eight, stereo, stereoEight, quad, deep, floatFmt;
    chunk(eight, "fmt ", fmtBodyOf(1, 1, 8, 8000));
    chunk(eight, "data", {0x80, 0xFF, 0x00, 0xC0});
    chunk(stereo, "fmt ", fmtBodyOf(1, 2, 16, 22050));
    // Both channels are averaged: (100 + 300) / 2 = 200. The last pair adds up to 65534, so the
    // sum needs more than 16 bits to give 32767 back.
    chunk(stereo, "data", pcmBody({100, 300, -1000, -3000, 32767, 32767}));
    chunk(stereoEight, "fmt ", fmtBodyOf(1, 2, 8, 11025));
    // 8-bit samples are unsigned around 128. 0x80 and 0x90 widen to 0 and 16 * 256 and average to
    // 2048; 0x00 and 0xFF widen to -32768 and 32512 and average to -128.
    chunk(stereoEight, "data", {0x80, 0x90, 0x00, 0xFF});
    chunk(quad, "fmt ", fmtBodyOf(1, 4, 16, 8000));
    chunk(quad, "data", pcmBody({1, 2, 3, 4}));
    chunk(deep, "fmt ", fmtBodyOf(1, 1, 24, 8000));
    chunk(deep, "data", {1, 2, 3, 4, 5, 6});
    chunk(floatFmt, "fmt ", fmtBodyOf(3, 1, 32, 8000));
    chunk(floatFmt, "data", {0, 0, 0x80, 0x3F});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::vector<std::int16_t> values;
        int rate;
    };
    const Case cases[] = {
        {"16-bit mono as it is", wav(16000, {5, -5}), true, {5, -5}, 16000},
        {"8-bit widened around 128", riff(eight), true, {0, 127 * 256, -128 * 256, 64 * 256}, 8000},
        {"stereo mixed", riff(stereo), true, {200, -2000, 32767}, 22050},
        {"8-bit stereo widened and mixed", riff(stereoEight), true, {8 * 256, (-128 + 127) * 256 / 2}, 11025},
        {"four channels refused", riff(quad), false, {}, 0},
        {"24-bit refused", riff(deep), false, {}, 0},
        {"float refused", riff(floatFmt), false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20SoundManager::SampleData s;
        // A marker value: it has to be replaced when the file is accepted and still be there when
        // it is refused.
        s.data = {42};
        EXPECT_EQ(parseWavMono16(c.bytes.data(), c.bytes.size(), s), c.ok);
        if (c.ok) {
            EXPECT_EQ(s.data, c.values);
            EXPECT_EQ(s.rate, c.rate);
            EXPECT_EQ(s.loaded, 1);
        } else {
            EXPECT_EQ(s.data, std::vector<std::int16_t>{42}) << "a refused file changes nothing";
        }
    }
}

namespace {

// Runs a Python program and returns what it printed; empty when Python is missing.
std::string pythonOutput(const std::string& program)
{
    // The program stands between single quotes for the shell, so it must not contain one; the
    // Python below uses double quotes. Error output is merged in so that a traceback reaches the
    // caller, and warnings are turned off because they would mix with the expected text.
    const std::string command = "/usr/bin/python3 -W ignore -c '" + program + "' 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The smallest sample that, from a predictor of 0 at step index i, sets the code's step bit:
// the step size at i, whatever the encoder's rounding elsewhere.
int ourStepAt(int i)
{
    // The answer stays within lo to hi: a value that sets the bit becomes hi, one that does not
    // moves lo past it. This relies on the bit staying set for larger samples. The upper end 32767
    // is also the largest IMA step.
    int lo = 1, hi = 32767;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        // The encoder changes the state it is given, so a new one is made for each probe.
        Mpu5AdpcmState st{0, i};
        if (mpu5AdpcmEncodeStep(st, static_cast<std::int16_t>(mid)) & 4)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

} // namespace

// The step and index tables against Python's audioop, the reference IMA coder: the step sizes found
// the same way from both encoders, and the index after every code of a run of audioop's codes.
TEST(Mpu5SampleEncoder, TablesAgreeWithTheReferenceImaCoder)
{
    // The two encoders are searched in the same way. audioop packs two codes into a byte with the
    // first on top, so a zero sample is added to the probe and the code is taken with >> 4.
    const std::string steps = pythonOutput("import audioop\n"
                                           "def step(i):\n"
                                           "    lo, hi = 1, 32767\n"
                                           "    while lo < hi:\n"
                                           "        mid = (lo + hi) // 2\n"
                                           "        code = audioop.lin2adpcm(mid.to_bytes(2, \"little\", "
                                           "signed=True) + bytes(2), 2, (0, i))[0][0] >> 4\n"
                                           "        if code & 4: hi = mid\n"
                                           "        else: lo = mid + 1\n"
                                           "    return lo\n"
                                           "print(\" \".join(str(step(i)) for i in range(89)))\n");
    ASSERT_FALSE(steps.empty()) << "python3 is needed";
    // An exception in Python, such as a failed import of audioop, shows up as text containing
    // "Error" and would otherwise look like a table mismatch.
    ASSERT_EQ(steps.find("Error"), std::string::npos) << steps;
    std::string ours;
    for (int i = 0; i < 89; ++i)
        ours += (i ? " " : "") + std::to_string(ourStepAt(i));
    EXPECT_EQ(ours + "\n", steps);

    // A run of samples coded by audioop: its codes and the index after each.
    const std::string run =
        pythonOutput("import audioop\n"
                     "state = None\n"
                     "for k in range(300):\n"
                     "    v = ((k * 7919) % 40000) - 20000 if k % 50 < 25 else (k % 3) * 5\n"
                     "    b = v.to_bytes(2, \"little\", signed=True)\n"
                     "    code = audioop.lin2adpcm(b + bytes(2), 2, state)[0][0] >> 4\n"
                     "    state = audioop.lin2adpcm(b, 2, state)[1]\n"
                     "    print(code, state[1])\n");
    ASSERT_FALSE(run.empty()) << "python3 is needed";
    std::istringstream in(run);
    Mpu5AdpcmState st{0, 0};
    int code = 0, index = 0, lines = 0;
    while (in >> code >> index) {
        mpu5AdpcmStep(st, code);
        // The index depends on the codes and not on the predictor, so it can be compared even if
        // the two coders round their differences differently.
        EXPECT_EQ(st.i, index) << "after code " << lines;
        ++lines;
    }
    // If Python fails, the first word is no number and the loop ends at once; the count keeps that
    // from passing without a comparison.
    EXPECT_EQ(lines, 300);
}
