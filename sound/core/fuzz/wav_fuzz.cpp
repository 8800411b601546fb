// The WAV readers must refuse or read any bytes without reading past them, and a refused file must
// leave the sample as it was.
#include "sound/core/wavfile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    // Inputs with an odd first byte get a RIFF/WAVE header, so that the chunk walk is reached often.
    if (size > 0 && (data[0] & 1)) {
        const std::uint8_t head[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        bytes.assign(head, head + 12);
        bytes.insert(bytes.end(), data + 1, data + size);
    }
    Z20SoundManager::SampleData s;
    s.data = {1, 2, 3};
    s.rate = 99;
    const bool ok = parseWav(bytes.data(), bytes.size(), s);
    if (ok && (s.data.empty() || s.loaded != 1 || s.data.size() > bytes.size() / 2))
        std::abort();
    if (!ok && (s.data.size() != 3 || s.rate != 99 || s.loaded != 0))
        std::abort();
    // The probe and the mono reader walk the same chunks; the mono reader never yields more
    // values than the bytes hold (8-bit data widens one value per byte).
    WavFormat format;
    const bool probed = probeWavBytes(bytes.data(), bytes.size(), format);
    if (probed && (format.tag < 0 || format.tag > 0xFFFF))
        std::abort();
    Z20SoundManager::SampleData mono;
    if (parseWavMono16(bytes.data(), bytes.size(), mono) &&
        (!probed || mono.data.empty() || mono.data.size() > bytes.size()))
        std::abort();
    return 0;
}
