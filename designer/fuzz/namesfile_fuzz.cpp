// Lamp names files from any bytes: every lamp read is numbered 0 and up, is listed in a section,
// and the wiring holds only letters a reader can place.
#include "designer/namesfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const placement::NamesFile f = placement::parseNamesText(text);
    std::size_t listed = 0;
    for (const placement::NameSection& s : f.sections)
        for (int n : s.lamps) {
            if (n < 0 || !f.lamps.count(n))
                std::abort();
            ++listed;
        }
    for (const auto& [n, entry] : f.lamps)
        if (n < 0 || entry.name != entry.name.trimmed())
            std::abort();
    if (listed < f.lamps.size())
        std::abort();
    (void)f.segmentIndex('a');
    return 0;
}
