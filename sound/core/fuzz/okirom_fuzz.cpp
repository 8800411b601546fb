// The OKI sound-ROM reader must take any bytes, as raw data or as Intel HEX, without reading past
// them; every decoded tune must agree with its table of lengths.
#include "sound/core/intelhex.h"
#include "sound/core/sample.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    const auto before = bytes;
    if (!z20sound::decodeIntelHex(bytes) && bytes != before)
        std::abort();
    static Sample engine;
    engine.decodeImage(bytes, 15);
    for (int t = 0; t < Sample::kTunes; ++t) {
        if (engine.Length[t] != static_cast<std::int32_t>(engine.pcm[t].size() * 2))
            std::abort();
        if (engine.RealLength[t] < 0 || static_cast<std::size_t>(engine.RealLength[t]) > bytes.size())
            std::abort();
    }
    engine.play(size % 120, 0);
    engine.play((size / 2) % 120, 1);
    std::int32_t mix[256] = {};
    engine.mix(mix, 256, 64000);
    return 0;
}
