// Lamp picture file names of any bytes: the reader answers a name or nothing, and what it
// answers reads back to itself when written out again.
#include "editors/lamp/lampfilename.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto name = lampfile::parseName(text);
    if (!name)
        return 0;
    if (name->state.empty() || name->state.size() > 255 || name->state.find('_') != std::string::npos)
        std::abort();
    std::string again = std::to_string(name->x) + "_" + std::to_string(name->y) + "_" +
                        std::to_string(name->lamp) + "_" + name->state;
    if (name->sequence)
        again += "_" + std::to_string(*name->sequence);
    const auto back = lampfile::parseName(again);
    if (!back || back->x != name->x || back->y != name->y || back->lamp != name->lamp ||
        back->state != name->state || back->sequence != name->sequence)
        std::abort();
    return 0;
}
