// The MPU5 "SAMP" scanner and the YMZ280B range decoder must take any ROM bytes and any scan
// limit without reading past them.
#include "sound/core/z20mpu5snd.h"
#include "sound/core/z20ymz280b.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The limit is varied apart from the real length: with data[0] % 8 at 0 it is one more than
    // the size - 1 bytes handed over, and a two-byte input with data[0] at 7 wraps it to a huge
    // value.
    const std::size_t limit = size - (data[0] % 8);
    // Static, so the object is reused from one input to the next and each load runs over the state
    // the previous one left.
    static Z20Mpu5Snd snd;
    snd.loadRom(data + 1, size - 1, limit, data[1] % 6);
    if (snd.tunes.size() > Z20Mpu5Snd::kMaxTunes)
        std::abort();
    for (const auto& t : snd.tunes)
        if (t.offset < 16 || static_cast<std::size_t>(t.offset) > size)
            std::abort();
    if (!snd.tunes.empty())
        snd.playTune(snd.tunes.back().offset, 0, 255, 255, 0);
    std::int32_t mix[128] = {};
    snd.mix(mix, 128, 64000);

    static Z20Ymz280b ymz;
    ymz.clear();
    ymz.setRom(data, size);
    for (std::size_t i = 0; i + 2 < size && i < 64; i += 3) {
        const std::uint32_t start = data[i] * 4u, length = data[i + 1] * 3u;
        // Two samples per byte is the ceiling, as each byte holds two 4-bit codes.
        const int t = ymz.decodeSample(start, length, data[i + 2] % 5);
        const auto& tune = ymz.tunes[static_cast<std::size_t>(t)];
        if (tune.samples.size() > std::size_t(length) * 2)
            std::abort();
    }
    ymz.mix(mix, 128, 44100);
    return 0;
}
