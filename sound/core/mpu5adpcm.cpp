/*
 * Codes 16-bit samples as 4-bit differences and decodes them again. Each code is a sign and a
 * magnitude scaled by the current step, and the code also moves the step index, so quiet passages
 * get fine steps and loud ones coarse steps. The encoder runs the decoding step on every code it
 * picks, which keeps both on the same state; the file encoder wraps this with WAV checks and an
 * atomic write.
 */
#include "sound/core/mpu5adpcm.h"

#include "base/files.h"
#include "sound/core/wavfile.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace {

constexpr std::int32_t kImaStep[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed without the sign bit: magnitudes 0 to 3 shrink the step and 4 to 7 enlarge it.
constexpr std::int32_t kIndexShift[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

using DiffTable = std::array<std::array<std::int32_t, 89>, 16>;

// Built once per process; static initialisation is thread-safe.
const DiffTable& diffTable()
{
    static const DiffTable table = [] {
        DiffTable t{};
        for (int c = 0; c < 16; ++c) {
            for (int k = 0; k < 89; ++k) {
                // Multiplies before dividing, so the fraction is cut once. With step 7, code 3
                // gives 7 * 7 / 8 = 6 and code 11 gives -6. The cap matters at the largest steps,
                // where 32767 * 15 / 8 would be 61438.
                std::int32_t d = std::min(kImaStep[k] * (2 * (c & 7) + 1) / 8, 32767);
                t[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)] = (c & 8) ? -d : d;
            }
        }
        return t;
    }();
    return table;
}

} // namespace

std::int16_t mpu5AdpcmStep(Mpu5AdpcmState& s, int code)
{
    const int n = code & 15;
    // The index is clamped before the lookup as well as after, so a state filled in by the caller
    // cannot index outside the table.
    const int i = std::clamp(s.i, 0, 88);
    s.p = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t(s.p) + diffTable()[static_cast<std::size_t>(n)][static_cast<std::size_t>(i)], -32768,
        32767));
    s.i = std::clamp(i + kIndexShift[n & 7], 0, 88);
    return static_cast<std::int16_t>(s.p);
}

// Picks the magnitude bits greedily, against the whole step, its half and its quarter. From
// predictor -2 and index 0, sample 5 differs by 7, which equals the step: the code is 4, the
// predictor lands on 5 and the index on 2.
int mpu5AdpcmEncodeStep(Mpu5AdpcmState& state, std::int16_t sample)
{
    std::int64_t d = std::int64_t{sample} - state.p;
    int code = 0;
    if (d < 0) {
        code = 8;
        d = -d;
    }
    const std::int32_t step = kImaStep[std::clamp(state.i, 0, 88)];
    if (d >= step) {
        code |= 4;
        d -= step;
    }
    if (d >= step / 2) {
        code |= 2;
        d -= step / 2;
    }
    if (d >= step / 4)
        code |= 1;
    // The predictor follows the decoder, so rounding never drifts between the two.
    mpu5AdpcmStep(state, code);
    return code;
}

std::vector<std::uint8_t> encodeImaAdpcm(const std::vector<std::int16_t>& samples)
{
    // With an odd number of samples the last low nibble stays 0, so 5 samples take 3 bytes.
    std::vector<std::uint8_t> out((samples.size() + 1) / 2, 0);
    Mpu5AdpcmState state{kMpu5AdpcmStartPredictor, 0};
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const int code = mpu5AdpcmEncodeStep(state, samples[n]);
        if (n % 2 == 0)
            out[n / 2] = static_cast<std::uint8_t>(code << 4);
        else
            out[n / 2] = static_cast<std::uint8_t>(out[n / 2] | code);
    }
    return out;
}

bool encodeMpu5Sample(const std::string& wavPath, std::string& outPath, int& sampleCount, std::string& error)
{
    WavFormat format;
    Z20SoundManager::SampleData read;
    if (!probeWav(wavPath, format) || format.tag != 1 || !readWavFile(wavPath, read)) {
        error = "Not a PCM WAV file.";
        return false;
    }
    if (format.channels != 1 || format.bits != 16) {
        error = "The WAV is " + std::to_string(format.bits) + "-bit, " + std::to_string(format.channels) +
                " channel(s): it must be 16-bit mono.";
        return false;
    }
    const std::vector<std::uint8_t> codes = encodeImaAdpcm(read.data);
    std::error_code ec;
    std::filesystem::path folder =
        std::filesystem::absolute(std::filesystem::path(wavPath), ec).parent_path();
    const std::string target = (folder / "Encoded.bin").string();
    // Set before the write, so it names the target even when writing fails; sampleCount changes
    // only on success.
    outPath = target;
    // Written beside it and renamed in, so that a failed write never leaves a cut-short file.
    if (!vorn::writeFileAtomic(target, codes.data(), codes.size())) {
        error = "Cannot write " + target;
        return false;
    }
    sampleCount = static_cast<int>(read.data.size());
    return true;
}
