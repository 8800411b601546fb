/*
 * Decodes OKI ADPCM into 16-bit samples and adds the playing voices to a 32-bit block. loadRoms
 * clears the engine, joins the files into one image and lets decodeImage fill the tune tables;
 * play then just points a voice at a decoded tune, whereas playPl5 decodes its bytes when they are
 * started. mix advances the voices by a fractional position and queues the number of a tune voice
 * that ran out, which popFinished hands back in order. Tunes have to be started after loading,
 * since clearing also resets the voices and the queue.
 */
#include "sound/core/sample.h"

#include "base/diagswitch.h"
#include "base/files.h"
#include "sound/core/intelhex.h"
#include "sound/core/wavfile.h"

#include <algorithm>
#include <cstdio>

namespace {

// The OKI step table; entry 47 is 1408 on the chip, not the 1411 of some published tables.
constexpr std::int32_t kOkiSteps[49] = {16,  17,  19,  21,  23,  25,   28,   31,   34,   37,  41,  45,  50,
                                        55,  60,  66,  73,  80,  88,   97,   107,  118,  130, 143, 157, 173,
                                        190, 209, 230, 253, 279, 307,  337,  371,  408,  449, 494, 544, 598,
                                        658, 724, 796, 876, 963, 1060, 1166, 1282, 1408, 1552};
constexpr int kIndexShift[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

vorn::DiagSwitch gPl5Log("PLUTO5_SNDLOG", vorn::EnvMeaning::Set);

} // namespace

// state.index is used unchecked, so it must be 0 to 48 on entry; the clamp at the end keeps it
// there. From a fresh state, code 7 gives signal 30 and index 8 (step 34); code 8 then subtracts
// 34 / 8 = 4 and leaves signal 26 and index 7.
std::int32_t Sample::decodeAdpcm(int code, AdpcmState& state)
{
    const std::int32_t step = kOkiSteps[state.index];
    std::int32_t d = step / 8;
    if (code & 1)
        d += step / 4;
    if (code & 2)
        d += step / 2;
    if (code & 4)
        d += step;
    if (code & 8)
        d = -d;
    const std::int32_t s = static_cast<std::int16_t>(state.signal + d);
    state.signal = std::clamp(s, -2048, 2048);
    state.index = std::clamp(state.index + kIndexShift[code & 7], 0, 48);
    return state.signal;
}

void Sample::clear()
{
    for (auto& t : pcm) {
        t.clear();
        t.shrink_to_fit();
    }
    Length.fill(0);
    RealLength.fill(0);
    rates.fill(0);
    voice.fill(Voice{});
    pl5voice.fill(Pl5Voice{});
    for (auto& p : pl5pcm) {
        p.clear();
        p.shrink_to_fit();
    }
    finishedN = 0;
    plays_ = 0;
    ymz.clear();
    mpu5.clear();
}

int Sample::loadRoms(const std::vector<std::string>& files, int gain, int /*defaultRate*/)
{
    clear();
    std::vector<std::string> sorted = files;
    // The order shapes the image: tune addresses count from the start of the first file, and a
    // tune may run over a file boundary.
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return vorn::fileNameOf(a) < vorn::fileNameOf(b);
    });
    std::vector<std::uint8_t> image;
    for (const std::string& f : sorted) {
        std::vector<std::uint8_t> bytes = readFileBytes(vorn::toCrtPath(f));
        if (z20sound::decodeIntelHex(bytes))
            std::fprintf(stderr, "  sound ROM %s: Intel HEX, %u bytes\n", vorn::fileNameOf(f).c_str(),
                         static_cast<unsigned>(bytes.size()));
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    return decodeImage(image, gain);
}

int Sample::decodeImage(const std::vector<std::uint8_t>& image, int gain)
{
    const std::size_t size = image.size();
    int decoded = 0;
    for (int t = 0; t < kTunes; ++t) {
        const std::size_t e = static_cast<std::size_t>(4 * t);
        std::uint8_t b0 = 0, b1 = 0, b2 = 0;
        if (e + 2 < size) {
            b0 = image[e];
            b1 = image[e + 1];
            b2 = image[e + 2];
        }
        auto& out = pcm[static_cast<std::size_t>(t)];
        out.clear();
        const std::size_t start = ((std::size_t(b0) << 16) + (std::size_t(b1) << 8) + b2) & 0x1FFFFF;
        // The top two bits pick 16000, 12000, 8000 or 4000 Hz.
        const std::int32_t rate = 16000 - (b0 >> 6) * 4000;
        Length[static_cast<std::size_t>(t)] = 0;
        RealLength[static_cast<std::size_t>(t)] = 0;
        rates[static_cast<std::size_t>(t)] = 0;
        if (start == 0 || start >= size) {
            // Tune 0 without data gets four zero samples, so it has a length of 8 and is counted
            // in the result.
            if (t == 0) {
                out.assign(4, 0);
                Length[0] = 8;
            }
            continue;
        }
        AdpcmState st;
        std::size_t p = start;
        std::int64_t dataBytes = 0;
        while (p < size) {
            // The top bit of a block header is ignored: 0x80 ends the tune just as 0 does.
            const int c = image[p++] & 0x7F;
            if (c == 0)
                break;
            for (int k = 0; k < c && p < size; ++k, ++p) {
                const std::uint8_t byte = image[p];
                // The cast does not clamp. A gain of up to 15 keeps the peak of 2048 within 16
                // bits (30720).
                out.push_back(static_cast<std::int16_t>(decodeAdpcm(byte >> 4, st) * gain));
                out.push_back(static_cast<std::int16_t>(decodeAdpcm(byte & 15, st) * gain));
                ++dataBytes;
            }
        }
        // Length is in bytes of decoded sound: one ROM byte gives two samples of two bytes.
        // RealLength counts ROM bytes with the headers and the end mark, so a tune of header 2,
        // two data bytes and a 0 has 8 and 4.
        Length[static_cast<std::size_t>(t)] = static_cast<std::int32_t>(4 * dataBytes);
        RealLength[static_cast<std::size_t>(t)] = static_cast<std::int32_t>(p - start);
        if (dataBytes != 0)
            rates[static_cast<std::size_t>(t)] = rate;
    }
    for (std::int32_t len : Length)
        decoded += len > 0 ? 1 : 0;
    return decoded;
}

void Sample::pushFinished(int v)
{
    // A full queue of eight drops the new entry and keeps the older ones.
    if (finishedN < static_cast<std::int32_t>(finishedQ.size()))
        finishedQ[static_cast<std::size_t>(finishedN++)] = v;
}

void Sample::play(int tune, int voiceNumber)
{
    if (voiceNumber < 0 || voiceNumber > 1)
        return;
    // Tune 0 stops both voices, whichever valid one was named, and queues both numbers even if
    // they were idle.
    if (tune == 0) {
        for (int v = 0; v < 2; ++v) {
            voice[static_cast<std::size_t>(v)].active = false;
            pushFinished(v);
        }
        return;
    }
    if (tune < 1 || tune >= kTunes || Length[static_cast<std::size_t>(tune)] <= 0)
        return;
    // A voice still playing is restarted without an entry in the finished queue.
    Voice& v = voice[static_cast<std::size_t>(voiceNumber)];
    v.pos = 0.0;
    v.active = true;
    v.tune = tune;
    v.rate = rates[static_cast<std::size_t>(tune)] > 0 ? rates[static_cast<std::size_t>(tune)] : 16000;
    v.len = Length[static_cast<std::size_t>(tune)] / 2;
    ++plays_;
}

void Sample::playPl5(const std::uint8_t* data, int bytes, int rate, int channel, bool loop)
{
    if (channel < 0 || channel > 1 || !data || bytes <= 0)
        return;
    Pl5Voice& v = pl5voice[static_cast<std::size_t>(channel)];
    // A loop already running from the same address is left alone, so repeated requests do not jump
    // back to its start; a new length or rate is ignored too.
    if (v.active && v.src == data && loop && v.loop)
        return;
    auto& out = pl5pcm[static_cast<std::size_t>(channel)];
    // Decoded samples are kept for the next start with the same address and size, which takes for
    // granted that the bytes there have not changed.
    if (data != v.src || out.size() != static_cast<std::size_t>(bytes) * 2) {
        out.clear();
        out.reserve(static_cast<std::size_t>(bytes) * 2);
        AdpcmState st;
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<std::int16_t>(decodeAdpcm(data[i] >> 4, st) * 8));
            out.push_back(static_cast<std::int16_t>(decodeAdpcm(data[i] & 15, st) * 8));
        }
    }
    v.active = true;
    v.pos = 0.0;
    v.rate = rate > 0 ? rate : 8000;
    v.len = static_cast<std::int32_t>(out.size());
    v.loop = loop;
    v.src = data;
    ++plays_;
    if (gPl5Log.on())
        std::fprintf(stderr, "[PL5SND] ch=%d src=%p bytes=%d -> %d samp @%dHz\n", channel,
                     static_cast<const void*>(data), bytes, v.len, v.rate);
}

void Sample::mix(std::int32_t* buffer, int count, int outRate)
{
    if (outRate <= 0 || !buffer || count <= 0)
        return;
    ymz.mix(buffer, count, outRate);
    for (int n = 0; n < 2; ++n) {
        Voice& v = voice[static_cast<std::size_t>(n)];
        if (!v.active)
            continue;
        const auto& x = pcm[static_cast<std::size_t>(v.tune)];
        const std::int64_t len = std::min<std::int64_t>(v.len, static_cast<std::int64_t>(x.size()));
        const double step = static_cast<double>(v.rate) / outRate;
        for (int k = 0; k < count; ++k) {
            const std::int64_t i = static_cast<std::int64_t>(v.pos);
            // The end is noticed when a sample past it is wanted, so a tune that ends exactly with
            // the block is queued by the next call.
            if (i >= len) {
                v.active = false;
                pushFinished(n);
                break;
            }
            const std::int32_t x0 = x[static_cast<std::size_t>(i)];
            const std::int32_t x1 = i + 1 < len ? x[static_cast<std::size_t>(i + 1)] : x0;
            buffer[k] += static_cast<std::int32_t>(x0 + (v.pos - static_cast<double>(i)) * (x1 - x0));
            v.pos += step;
        }
    }
    mpu5.mix(buffer, count, outRate);
    for (int n = 0; n < 2; ++n) {
        Pl5Voice& v = pl5voice[static_cast<std::size_t>(n)];
        if (!v.active)
            continue;
        const auto& x = pl5pcm[static_cast<std::size_t>(n)];
        const std::int64_t len = std::min<std::int64_t>(v.len, static_cast<std::int64_t>(x.size()));
        const double step = static_cast<double>(v.rate) / outRate;
        for (int k = 0; k < count; ++k) {
            std::int64_t i = static_cast<std::int64_t>(v.pos);
            if (i >= len) {
                if (!v.loop) {
                    v.active = false;
                    break;
                }
                // Subtracting the length keeps the fraction: with 100 samples, position 100.25
                // becomes 0.25. If the result is still past the end, because a step is longer than
                // the loop, the voice stops instead of reading outside the data.
                v.pos -= static_cast<double>(len);
                i = static_cast<std::int64_t>(v.pos);
                if (len == 0 || i >= len || i < 0) {
                    v.active = false;
                    break;
                }
            }
            const std::int32_t x0 = x[static_cast<std::size_t>(i)];
            std::int32_t x1 = x0;
            // The last sample of a loop blends into the first, which joins the wave at the seam; a
            // one-shot holds its last value.
            if (i + 1 < len)
                x1 = x[static_cast<std::size_t>(i + 1)];
            else if (v.loop)
                x1 = x[0];
            buffer[k] += static_cast<std::int32_t>(x0 + (v.pos - static_cast<double>(i)) * (x1 - x0));
            v.pos += step;
        }
    }
}

bool Sample::popFinished(int& v)
{
    if (finishedN == 0)
        return false;
    v = finishedQ[0];
    for (int i = 1; i < finishedN; ++i)
        finishedQ[static_cast<std::size_t>(i - 1)] = finishedQ[static_cast<std::size_t>(i)];
    --finishedN;
    return true;
}

Sample& Sample::instanceOrDefault(Sample* given)
{
    if (given)
        return *given;
    // Built on the first call without an engine and shared by all such calls.
    static Sample processEngine;
    return processEngine;
}
