#include "layout/readlayout.h"

#include "base/diagswitch.h"
#include "layout/container.h"
#include "layout/formlayout.h"
#include "layout/layout.h"
#include "layout/nativelayout.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tamb {

namespace {

std::atomic<std::uint64_t> gFileReads{0};

vorn::DiagSwitch gButtonLines("TAMB_LAYOUT_BUTTONS", vorn::EnvMeaning::Set);

void printButtons(const Layout& L)
{
    for (const LayoutButton& b : L.buttons)
        std::fprintf(stderr, "[button] sw=%d key=%d lamp=%d coin=%d at %d,%d \"%s\"\n", b.switchNumber, b.key,
                     b.lamp, b.coin ? 1 : 0, b.x, b.y, b.caption.c_str());
}

// Offset just past the first "TPF0", or 0 when there is none.
std::size_t afterFormSignature(const Bytes& bytes)
{
    static constexpr char kSignature[] = "TPF0";
    const auto it = std::search(bytes.begin(), bytes.end(), kSignature, kSignature + 4);
    return it == bytes.end() ? 0 : static_cast<std::size_t>(it - bytes.begin()) + 4;
}

} // namespace

bool readLayout(const std::string& path, Layout& layout)
{
    // A name cut short at a NUL byte would open some other file.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    gFileReads.fetch_add(1, std::memory_order_relaxed);
    if (isZendryLayoutName(path)) {
        Bytes stream = readZendryManifest(path);
        if (stream.empty() || !parseZ20(std::move(stream), layout))
            return false;
        readGraphicLcds(path, layout.graphicLcd);
        return true;
    }
    // Shared with the layout, whose records and pictures stay views into it.
    const auto shared = std::make_shared<const Bytes>(readContainerCached(path));
    const Bytes& bytes = *shared;
    if (bytes.empty())
        return false;
    // Pictures inside a z20 stream may hold the letters "TPF0", so the stream is tried first and
    // a scratch copy keeps a failed attempt from leaving header values behind.
    Layout z20;
    z20.group = layout.group;
    if (parseZ20(shared, z20)) {
        layout = std::move(z20);
        if (gButtonLines.on())
            printButtons(layout);
        return true;
    }
    if (const std::size_t form = afterFormSignature(bytes))
        return readFormLayout(bytes.data(), bytes.size(), form, layout);
    std::fprintf(stderr, "[layout] %s decoded ok but z20 parse failed \xE2\x80\x94 falling back to .dat\n",
                 path.c_str());
    return false;
}

std::uint64_t layoutFileReads()
{
    return gFileReads.load(std::memory_order_relaxed);
}

} // namespace tamb
