#include "render/reellamps.h"

#include "render/recimages.h"

#include <algorithm>
#include <optional>

namespace reellamps {

namespace {

std::optional<std::int32_t> tagNumber(const tamb::TagList& list, int tag)
{
    const tamb::RecTagEntry* e = tamb::findTag(list, tag);
    if (!e)
        return std::nullopt;
    if (e->value.size() >= 4)
        return tamb::readLeI32(e->value.data());
    if (e->value.size() == 1)
        return e->value[0];
    return std::nullopt;
}

} // namespace

Lamps fromRecTags(const tamb::RecTags& tags)
{
    Lamps out;
    out.lamps.fill(-2);
    out.colours.fill(0xFFFFF4E0u);
    if (const tamb::RecTagEntry* e = tamb::findTag(tags.base, 57))
        for (std::size_t k = 0; k < out.lamps.size() && 4 * k + 4 <= e->value.size(); ++k)
            out.lamps[k] = tamb::readLeI32(e->value.data() + 4 * k);
    static constexpr int kMasks[3] = {15, 25, 40};
    for (std::size_t k = 0; k < 3; ++k) {
        const tamb::RecTagEntry* e = tamb::findTag(tags.typeTags, kMasks[k]);
        if (!e || e->value.empty())
            continue;
        const QImage mask = QImage::fromData(
            e->value.data(), static_cast<int>(std::min<std::size_t>(e->value.size(), INT32_MAX)), "BMP");
        if (mask.isNull())
            continue;
        out.colours[k] = mask.pixel(mask.width() / 2, mask.height() / 2) | 0xFF000000u;
        out.colourFound[k] = 1;
    }
    out.tag41 = tagNumber(tags.typeTags, 41).value_or(70);
    out.tag42Is3 = tagNumber(tags.typeTags, 42) == 3 ? 1 : 0;
    out.lampsShown = tagNumber(tags.typeTags, 6).value_or(0) != 0 ? 1 : 0;
    out.customLamps = tagNumber(tags.typeTags, 7).value_or(0) != 0 ? 1 : 0;
    const std::optional<std::int32_t> reversed =
        tamb::findTag(tags.typeTags, 19) ? tagNumber(tags.typeTags, 19) : tagNumber(tags.base, 64);
    if (reversed.value_or(0) != 0 && !out.customLamps)
        for (std::size_t group = 0; group < 15; group += 5)
            std::reverse(out.lamps.begin() + static_cast<std::ptrdiff_t>(group),
                         out.lamps.begin() + static_cast<std::ptrdiff_t>(group + 5));
    return out;
}

} // namespace reellamps
