// The sound-ROM editor's table reading must take any image without reading past it: at most one
// sample per table entry, each with two values per data byte it could have read.
#include "sound/core/okiromtable.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::uint8_t> image(data, data + size);
    std::vector<std::shared_ptr<OkiRomSample>> samples;
    std::int32_t counter = 0;
    parseOkiRomTable(image, counter, samples, [](int, const std::string&) {});
    if (samples.size() > static_cast<std::size_t>(kOkiRomEntries) ||
        counter != static_cast<int>(samples.size()))
        std::abort();
    for (const auto& s : samples) {
        if (s->address <= 0 || static_cast<std::size_t>(s->address) >= size)
            std::abort();
        if (s->sound.data.size() > 2 * (size - static_cast<std::size_t>(s->address)))
            std::abort();
        for (std::int16_t v : s->sound.data)
            if (v > 30720 || v < -30720)
                std::abort();
    }
    return 0;
}
