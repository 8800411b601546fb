// Decoding a machine's sound ROMs into the sound manager's machine bank: the OKI phrase-table
// layout (4-bit OKI ADPCM) and the uPD7759 layout (its ADPCM with the command stream).
#include "sound/core/okisteps.h"
#include "sound/core/soundmanager.h"
#include "sound/core/wavfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Bound by reference, so the length of 49 stays part of the type and matches the 0 to 48 clamp
// that loadOkiRoms puts on okiIdx.
constexpr const std::int16_t (&kOkiStep)[49] = kOkiDialogicSteps;
constexpr const int (&kOkiIndexShift)[8] = kOkiDialogicIndexShift;

// Change of the step row after each nibble. The second half repeats the first because bit 3 of a
// nibble carries only the sign.
constexpr int kUpdAdjust[16] = {-1, -1, 0, 0, 1, 2, 2, 3, -1, -1, 0, 0, 1, 2, 2, 3};
// The row is the adaptive state 0 to 15, the column the low three bits of the nibble. Nibbles 8 to
// 15 subtract the same column, so no negative entries are needed.
constexpr std::int16_t kUpdStep[16][8] = {
    {0, 0, 1, 2, 3, 5, 7, 10},          {0, 1, 2, 3, 4, 6, 8, 13},        {0, 1, 2, 4, 5, 7, 10, 15},
    {0, 1, 3, 4, 6, 9, 13, 19},         {0, 2, 3, 5, 8, 11, 15, 23},      {0, 2, 4, 7, 10, 14, 19, 29},
    {0, 3, 5, 8, 12, 16, 22, 33},       {1, 4, 7, 10, 15, 20, 29, 43},    {1, 4, 8, 13, 18, 25, 35, 53},
    {1, 6, 10, 16, 22, 31, 43, 64},     {2, 7, 12, 19, 27, 37, 51, 76},   {2, 9, 16, 24, 34, 46, 64, 96},
    {3, 11, 19, 29, 41, 57, 79, 117},   {4, 13, 24, 36, 50, 69, 96, 143}, {4, 16, 29, 44, 62, 85, 118, 175},
    {6, 20, 36, 54, 76, 104, 144, 214},
};

constexpr std::uint8_t kUpdSignature[4] = {0x5A, 0xA5, 0x69, 0x55};
constexpr std::uint64_t kUpdBank = 0x20000;

// There is no bounds check: at + 3 must lie inside d. The 12-byte minimum in isOkiBank covers its
// reads at 4 and 8.
std::uint32_t be32(const std::vector<std::uint8_t>& d, std::uint64_t at)
{
    return std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 | std::uint32_t(d[at + 2]) << 8 |
           d[at + 3];
}

// A bank start has an all-zero first entry and a fixed pattern in its second or third. Bytes 00 02
// 20 00 read as 0x22000 here, while loadOkiRoms takes only the first three of them and gets offset
// 0x220.
bool isOkiBank(const std::vector<std::uint8_t>& f)
{
    if (f.size() < 12 || f[0] || f[1] || f[2] || f[3])
        return false;
    return (be32(f, 4) & 0x1FFFFF) == 0x22000 || (be32(f, 8) & 0x1FFFFF) == 0x22000;
}

} // namespace

// The order of the paths matters, since both decoders join the images in that order and derive
// bank numbers from it.
void Z20SoundManager::loadSoundRoms(const std::vector<std::string>& paths, int soundType, int rate)
{
    std::vector<std::vector<std::uint8_t>> files;
    files.reserve(paths.size());
    for (const std::string& p : paths)
        files.push_back(readFileBytes(p));
    loadSoundRomImages(files, soundType, rate);
}

// The old samples are cleared first, so an empty list leaves the machine bank empty. The signature
// in the data wins over soundType; type 7 without a signature decodes nothing.
void Z20SoundManager::loadSoundRomImages(const std::vector<std::vector<std::uint8_t>>& files, int soundType,
                                         int rate)
{
    clearMachineSamples();
    if (files.empty())
        return;
    // Zero padding lets a first image shorter than five bytes be compared without reading past its
    // end. The signature has no zero byte, so such an image cannot match.
    std::uint8_t head[5] = {};
    for (std::size_t i = 0; i < 5 && i < files[0].size(); ++i)
        head[i] = files[0][i];
    level = 255;
    if (std::equal(head + 1, head + 5, kUpdSignature))
        loadUpd7759Roms(files);
    else if (soundType != 7)
        loadOkiRoms(files, rate);
}

// Slots are handed out in sequence: 112 phrases for each bank, then eight generated tones for each
// bank. Two banks fill slots 0 to 223 and 224 to 239, which still fit the 8-bit map entries. The
// map index is bank * 256 + phrase.
void Z20SoundManager::loadOkiRoms(const std::vector<std::vector<std::uint8_t>>& files, int rate)
{
    std::vector<std::uint8_t> all;
    std::vector<std::uint64_t> bankStart;
    for (std::size_t f = 0; f < files.size() && f < 4; ++f) {
        // The start is noted before the image is appended. An image without a table opens no bank
        // but is still joined, so phrase offsets can reach into it.
        if (isOkiBank(files[f]))
            bankStart.push_back(all.size());
        all.insert(all.end(), files[f].begin(), files[f].end());
    }
    okiBanks = static_cast<std::int32_t>(std::min<std::size_t>(bankStart.size(), 2));
    const std::uint64_t total = all.size();
    int next = 0;
    // An entry with the undefined rate code 3 keeps the rate of the entry before it; the first
    // such entry of a load gets the nominal rate, since a phrase with rate 0 would never end.
    std::int32_t lastRate = rate;
    // Rate and divisor move together so that their product stays the same: a nominal 16000 gives
    // 16000 * 8, 12800 * 10 and 8000 * 16, each 128000.
    std::uint8_t lastDivisor = 8;
    for (int b = 0; b < okiBanks; ++b) {
        const std::uint64_t base = bankStart[static_cast<std::size_t>(b)];
        for (int p = 0; p < 112; ++p) {
            unsigned code = 0;
            std::uint64_t offset = 0;
            const std::uint64_t entry = base + 4ull * p;
            // A table entry cut off by the end of the data keeps code 0 and offset 0, which makes
            // it an empty phrase at the nominal rate.
            if (entry + 3 <= total) {
                const std::uint32_t v =
                    std::uint32_t(all[entry]) << 16 | std::uint32_t(all[entry + 1]) << 8 | all[entry + 2];
                // The top two bits are the rate code, bit 21 is ignored and the low 21 bits are
                // the offset: 0x400220 gives code 1 and offset 0x220.
                code = v >> 22;
                offset = v & 0x1FFFFF;
            }
            switch (code) {
            case 0: lastRate = rate, lastDivisor = 8; break;
            case 1: lastRate = 4 * rate / 5, lastDivisor = 10; break;
            case 2: lastRate = rate / 2, lastDivisor = 16; break;
            default: break;
            }
            SampleData& s = samples[static_cast<std::size_t>(next)];
            std::vector<std::int16_t> out;
            // An empty phrase still takes a slot, which keeps the numbering regular. Only phrase 0
            // gets four zero samples; the others stay without data.
            if (offset == 0 || offset >= total) {
                if (p == 0)
                    out.assign(4, 0);
            } else {
                // Every phrase starts from the same predictor and step index, so its decoding does
                // not depend on the phrase before it.
                okiPred = -2;
                okiIdx = 0;
                std::uint64_t at = base + offset;
                // A phrase is a chain of blocks. A header with bit 7 set gives the number of data
                // bytes in its low seven bits, so 0x83 brings 3 bytes or 6 samples. A header with
                // bit 7 clear, or the end of the data, stops it.
                while (at < total && (all[at] & 0x80)) {
                    const unsigned n = all[at] & 0x7F;
                    ++at;
                    for (unsigned k = 0; k < n && at < total; ++k, ++at) {
                        // The high nibble is the earlier sample.
                        for (int shift = 4; shift >= 0; shift -= 4) {
                            const int c = (all[at] >> shift) & 15;
                            const int step = kOkiStep[okiIdx];
                            // Each part is divided and truncated on its own, so the sum must not
                            // be folded into one formula. With step 16, code 7 gives 2 + 16 + 8 +
                            // 4 = 30 and code 15 gives -30.
                            int diff = step / 8;
                            if (c & 4)
                                diff += step;
                            if (c & 2)
                                diff += step / 2;
                            if (c & 1)
                                diff += step / 4;
                            if (c & 8)
                                diff = -diff;
                            // The clamp also keeps the output in range: 2048 * 15 is 30720, inside
                            // 16 bits.
                            okiPred = static_cast<std::int16_t>(std::clamp(okiPred + diff, -2048, 2048));
                            okiIdx = std::clamp(okiIdx + kOkiIndexShift[c & 7], 0, 48);
                            out.push_back(static_cast<std::int16_t>(okiPred * 15));
                        }
                    }
                }
            }
            s.data = std::move(out);
            s.rate = lastRate;
            s.clock = clockOpt;
            s.divisor = lastDivisor;
            s.loaded = 1;
            map[static_cast<std::size_t>(b * 256 + p)] = static_cast<std::uint8_t>(next);
            ++next;
        }
    }
    // The tones come in a second pass, after the phrases of both banks, so the slot numbers of the
    // phrases do not shift.
    for (int b = 0; b < okiBanks; ++b) {
        for (int p = 112; p < 120; ++p) {
            static constexpr int kLength[4] = {2048, 4000, 8000, 16000};
            // The buffer ends up with length / 2 samples: for 2048 it is 984 + 40 = 1024, or 64 ms
            // at 16000 Hz. Phrases 112 to 115 are 2000 Hz, 116 to 119 are 1000 Hz.
            const int length = kLength[p % 4];
            const double f = p <= 115 ? 2000.0 : 1000.0;
            SampleData& s = samples[static_cast<std::size_t>(next)];
            s.data.assign(static_cast<std::size_t>(length - 80) / 2 + 40, 0);
            for (int j = 0; j < (length - 80) / 2; ++j) {
                // Starting at index 20 leaves 20 zero samples before and after the sine, whose
                // peak is a quarter of full scale.
                s.data[static_cast<std::size_t>(20 + j)] = static_cast<std::int16_t>(
                    std::sin(f * 2.0 * std::numbers::pi * j / 16000.0) * 0.25 * 32767.0);
            }
            s.rate = 16000;
            s.clock = clockOpt;
            s.divisor = 8;
            s.loaded = 1;
            map[static_cast<std::size_t>(b * 256 + p)] = static_cast<std::uint8_t>(next);
            ++next;
        }
    }
    count = next;
}

// Each 128 KB bank holds its last phrase number, the signature and a table of 16-bit word offsets.
// Phrases take slots from 1 upward; slot 0 is what every unmapped phrase number points to after
// the fill.
void Z20SoundManager::loadUpd7759Roms(const std::vector<std::vector<std::uint8_t>>& files)
{
    map.fill(0);
    count = 0;
    bankMaskByte = 0;
    std::vector<std::uint8_t> all;
    for (const auto& f : files)
        all.insert(all.end(), f.begin(), f.end());
    const std::uint64_t total = all.size();
    if (total == 0) {
        bankMaskByte = 3;
        count = 1;
        return;
    }
    // Rounded up, so a partial last bank is decoded too: 0x30000 bytes make two banks.
    const std::uint64_t banks = (total + kUpdBank - 1) / kUpdBank;
    // Reads past the end give 0, which is also the end command, so a phrase that runs off the data
    // stops there.
    const auto byteAt = [&](std::uint64_t at) -> std::uint8_t { return at < total ? all[at] : 0; };

    std::int32_t rate = 16000;
    int slotNo = 1;
    std::uint64_t decoded = 0;
    bool bounded = false;
    for (std::uint64_t k = 0; k < banks && !bounded; ++k) {
        const std::uint64_t base = k * kUpdBank;
        if (byteAt(base + 1) != kUpdSignature[0] || byteAt(base + 2) != kUpdSignature[1] ||
            byteAt(base + 3) != kUpdSignature[2] || byteAt(base + 4) != kUpdSignature[3])
            return; // a bank without the signature ends the decoding; count stays 0
        // With two images that make two banks, the second goes to map row 4: its phrase 5 sits at
        // 4 * 256 + 5 = 1029. Otherwise the row is the bank number.
        const std::uint64_t row = (banks == 2 && files.size() == 2 && k == 1) ? 4 : k;
        if (row >= kMapRows) {
            std::fprintf(stderr,
                         "[SOUND] uPD7759 ROM set has more than %d banks; decoding stopped at bank %llu\n",
                         kMapRows, static_cast<unsigned long long>(k));
            break;
        }
        const int last = byteAt(base);
        // The first byte is the last phrase number, not a count, so 0 still means one phrase.
        for (int p = 0; p <= last; ++p) {
            // The map holds 8-bit slot numbers: a set with more phrases than that is cut here.
            if (slotNo > 255 || slotNo >= kSlots) {
                std::fprintf(stderr,
                             "[SOUND] uPD7759 ROM set has more phrases than the sample slots hold; decoding "
                             "stopped at bank %llu phrase %d\n",
                             static_cast<unsigned long long>(k), p);
                bounded = true;
                break;
            }
            const std::uint64_t w =
                std::uint64_t(byteAt(base + 5 + 2ull * p)) << 8 | byteAt(base + 6 + 2ull * p);
            // The table counts 16-bit words, and the stream starts one byte after the address:
            // entry 0x0100 leads to base + 513.
            std::uint64_t at = base + 2 * w + 1;
            // Value and state restart for each phrase, but rate does not: a phrase without a rate
            // command inherits the one left by the phrase before.
            int v = 0;
            int s = 0;
            std::vector<std::int16_t> out;
            const auto nibble = [&](int d) {
                // From state 0, nibble 7 adds 10 and outputs 1280, and the state moves to 3.
                // Nibble 15 then subtracts 19, so v is -9 and the output -1152. Only the output is
                // clamped; v itself runs on in 16 bits.
                v = static_cast<std::int16_t>(v + (d < 8 ? kUpdStep[s][d] : -kUpdStep[s][d - 8]));
                s = std::clamp(s + kUpdAdjust[d], 0, 15);
                out.push_back(static_cast<std::int16_t>(std::clamp(v * 128, -32767, 32767)));
            };
            const auto nibbles = [&](std::uint64_t from, std::uint64_t n) {
                for (std::uint64_t i = 0; i < n; ++i) {
                    const std::uint8_t byte = byteAt(from + i / 2);
                    nibble((i & 1) ? (byte & 15) : (byte >> 4));
                }
                // An odd count uses up its last byte whole: 5 nibbles advance by 3 bytes.
                return from + (n + 1) / 2;
            };
            while (at <= total + 0x100000) {
                const std::uint8_t c = byteAt(at++);
                if (c == 0)
                    break;
                if (c < 0x40) {
                    // Codes 0x01 to 0x3F are silence of 8 to 256 samples. The step state is reset,
                    // while v is kept for the nibbles that follow.
                    out.insert(out.end(), 4u * (c + 1u), std::int16_t{0});
                    s = 0;
                } else if (c < 0x80) {
                    // The low six bits divide 160000: 0x53 gives 160000 / 20 = 8000 Hz. This
                    // command has a fixed length of 256 nibbles, or 128 bytes.
                    rate = 160000 / ((c & 0x3F) + 1);
                    at = nibbles(at, 256);
                } else if (c < 0xC0) {
                    rate = 160000 / ((c & 0x3F) + 1);
                    const std::uint64_t n = byteAt(at++) + 1ull;
                    at = nibbles(at, n);
                } else {
                    rate = 160000 / ((byteAt(at++) & 0x3F) + 1);
                    const std::uint64_t n = byteAt(at++) + 1ull;
                    std::uint64_t end = at;
                    // The same nibbles are decoded (c & 7) + 1 times, three times for 0xC2. The
                    // passes cannot be copied from the first, because v and s carry on from one to
                    // the next.
                    for (int r = 0; r <= (c & 7); ++r)
                        end = nibbles(at, n);
                    at = end;
                }
            }
            if (out.empty())
                out.assign(128, 0);
            SampleData& sd = samples[static_cast<std::size_t>(slotNo)];
            sd.data = std::move(out);
            // A slot has a single rate, so the last rate command of the phrase applies to all its
            // samples.
            sd.rate = rate;
            sd.clock = 0;
            sd.divisor = 0;
            sd.loaded = 1;
            map[static_cast<std::size_t>(row * 256 + static_cast<std::uint64_t>(p))] =
                static_cast<std::uint8_t>(slotNo);
            ++slotNo;
        }
        ++decoded;
    }
    // A bank cut short by the bound counts as decoded: its earlier phrases are in the map.
    if (decoded == 0)
        return;
    // One bank needs no select bits, two need one, and more get two. The count includes the
    // reserved slot 0.
    bankMaskByte = decoded == 1 ? 0 : decoded == 2 ? 1 : 3;
    count = slotNo;
}
