// A layout read from any z20 stream exports a stream the reader takes back whole: every
// exported list keeps its length, and from the second export on the stream no longer changes.
#include "layout/layout.h"
#include "layout/layoutexport.h"

#include <cstdint>
#include <cstdlib>

namespace {

void sameCounts(const tamb::Layout& a, const tamb::Layout& b)
{
    if (a.bitmaps.size() != b.bitmaps.size() || a.labels.size() != b.labels.size() ||
        a.lamps.size() != b.lamps.size() || a.lampImages.size() != b.lampImages.size() ||
        a.sevenSegs.size() != b.sevenSegs.size() || a.sevenSegBlocks.size() != b.sevenSegBlocks.size() ||
        a.buttons.size() != b.buttons.size() || a.dotAlphas.size() != b.dotAlphas.size() ||
        a.videos.size() != b.videos.size() || a.videos47.size() != b.videos47.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tamb::Layout first;
    if (!tamb::parseZ20(data, size, first))
        return 0;
    const tamb::Bytes s1 = tamb::buildExportStream(first);
    tamb::Layout second;
    if (!tamb::parseZ20(s1, second))
        std::abort();
    sameCounts(first, second);
    const tamb::Bytes s2 = tamb::buildExportStream(second);
    tamb::Layout third;
    if (!tamb::parseZ20(s2, third))
        std::abort();
    sameCounts(second, third);
    if (tamb::buildExportStream(third) != s2)
        std::abort();
    return 0;
}
