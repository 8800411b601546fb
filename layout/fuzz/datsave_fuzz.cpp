// A stored form from anywhere: the .dat rewriter stays inside the bytes, copies what it does
// not change byte for byte, and whatever it writes reads back as the entries it was given.
#include "layout/datsave.h"
#include "layout/formlayout.h"
#include "layout/formstream.h"
#include "layout/layout.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

template <typename List> void sameRects(const List& a, const List& b)
{
    if (a.size() != b.size())
        std::abort();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].width != b[i].width || a[i].height != b[i].height)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // With nothing to hand out, a copy is the stream itself.
    {
        const tamb::Layout empty;
        tamb::Bytes out;
        tamb::DatPatchCounters counters;
        tamb::DatRewriter copier(data, size);
        const bool ok = copier.copyObject(out, empty, counters);
        if (copier.position() > size)
            std::abort();
        if (ok && (out.size() != copier.position() || std::memcmp(out.data(), data, out.size()) != 0))
            std::abort();
    }
    tamb::Layout layout;
    if (!tamb::readFormLayout(data, size, 0, layout))
        return 0;
    // Move every entry so that each replacement differs from what was stored.
    for (auto& e : layout.labels)
        e.x += 3, e.height += 1;
    for (auto& e : layout.lamps)
        e.y -= 2, e.width += 5;
    for (auto& e : layout.lampImages)
        e.x += 1;
    for (auto& e : layout.reels)
        e.y += 4;
    for (auto& e : layout.bitmaps)
        e.width += 2;
    for (auto& e : layout.sevenSegs)
        e.x -= 1;
    tamb::Bytes out;
    tamb::DatPatchCounters counters;
    tamb::DatRewriter rewriter(data, size);
    if (!rewriter.copyObject(out, layout, counters))
        return 0;
    tamb::Layout back;
    if (!tamb::readFormLayout(out.data(), out.size(), 0, back))
        std::abort();
    sameRects(layout.labels, back.labels);
    sameRects(layout.lamps, back.lamps);
    sameRects(layout.lampImages, back.lampImages);
    sameRects(layout.reels, back.reels);
    sameRects(layout.bitmaps, back.bitmaps);
    sameRects(layout.sevenSegs, back.sevenSegs);
    return 0;
}
