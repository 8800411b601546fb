/*
 * Translates between a reel record's tags and an editable lamp set. fromRecTags starts from
 * defaults and overrides them with what the tags hold, so missing or short tags are no error;
 * toRecTags writes the set back and draws new light pictures through lightPicture. Each of the
 * three lights owns five consecutive lamp numbers and one picture tag, and its colour is recovered
 * from that picture's centre pixel.
 */
#include "render/reellamps.h"

#include "render/recimages.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace reellamps {

namespace {

// Accepts a 32-bit number or a single byte; an absent tag or another length gives no value,
// leaving the default to the caller.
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

// Indexed by light, in the same order as the colours and the groups of five lamps.
constexpr int kReelLightTags[3] = {15, 25, 40};
constexpr int kReelLightPictureSize = 128;

} // namespace

tamb::Bytes lightPicture(std::uint32_t colour)
{
    QImage light(kReelLightPictureSize, kReelLightPictureSize, QImage::Format_ARGB32);
    const int red = static_cast<int>((colour >> 16) & 0xFF), green = static_cast<int>((colour >> 8) & 0xFF),
              blue = static_cast<int>(colour & 0xFF);
    for (int row = 0; row < kReelLightPictureSize; ++row) {
        auto* line = reinterpret_cast<QRgb*>(light.scanLine(row));
        // Pixel centres are measured from the middle of the picture in units of 0.9 of its size.
        const double dy = ((row + 0.5) / kReelLightPictureSize - 0.5) / 0.9;
        for (int column = 0; column < kReelLightPictureSize; ++column) {
            // The falloff is gentle: alpha is 245 at the centre, about 197 at the middle of a side
            // and about 140 in a corner. The max keeps pow from getting a negative base.
            const double dx = ((column + 0.5) / kReelLightPictureSize - 0.5) / 0.9;
            // The scale (245 / 255) keeps even the centre just short of opaque.
            const double alpha =
                255.0 * 0.9607843137254902 * std::pow(std::max(0.0, 1.0 - (dx * dx + dy * dy)), 0.6);
            line[column] = qRgba(red, green, blue, static_cast<int>(std::lround(alpha)));
        }
    }
    return imageToBmp32Bytes(light);
}

void toRecTags(tamb::RecTags& tags, const Lamps& lamps)
{
    tamb::setScalarTag(tags.base, 3, 56, true, 15);
    tamb::Bytes numbers;
    numbers.reserve(60);
    for (std::int32_t n : lamps.lamps)
        tamb::appendLe32(numbers, static_cast<std::uint32_t>(n));
    tamb::setTag(tags.base, 57, numbers);
    tamb::removeTag(tags.base, 58);
    tamb::setScalarTag(tags.base, 3, 28, true, 15);
    tamb::setScalarTag(tags.typeTags, 3, 6, false, 1);
    // This is the tag fromRecTags reads as customLamps; being non-zero it stops the group reversal
    // there, so the order written is the order read.
    tamb::setScalarTag(tags.typeTags, 3, 7, false, 1);
    tamb::setScalarTag(tags.typeTags, 3, 42, false, 3);
    tamb::setScalarTag(tags.typeTags, 3, 41, false, std::clamp<std::int32_t>(lamps.tag41, 0, 255));
    for (std::size_t light = 0; light < 3; ++light) {
        const auto first = lamps.lamps.begin() + static_cast<std::ptrdiff_t>(5 * light);
        // Lamp number 0 counts as a lamp; the "none" value -2 does not.
        const bool lit = std::any_of(first, first + 5, [](std::int32_t n) { return n >= 0; });
        if (lit || lamps.colourFound[light])
            tamb::setTag(tags.typeTags, kReelLightTags[light], lightPicture(lamps.colours[light]));
    }
}

Lamps fromRecTags(const tamb::RecTags& tags)
{
    Lamps out;
    out.lamps.fill(-2);
    out.colours.fill(0xFFFFF4E0u);
    // Only whole numbers are read: a 22-byte value fills five entries and the rest stay at -2.
    if (const tamb::RecTagEntry* e = tamb::findTag(tags.base, 57))
        for (std::size_t k = 0; k < out.lamps.size() && 4 * k + 4 <= e->value.size(); ++k)
            out.lamps[k] = tamb::readLeI32(e->value.data() + 4 * k);
    for (std::size_t k = 0; k < 3; ++k) {
        const tamb::RecTagEntry* e = tamb::findTag(tags.typeTags, kReelLightTags[k]);
        if (!e || e->value.empty())
            continue;
        const QImage mask = QImage::fromData(
            e->value.data(), static_cast<int>(std::min<std::size_t>(e->value.size(), INT32_MAX)), "BMP");
        if (mask.isNull())
            continue;
        // Alpha is forced to 0xFF because only the colour is wanted; it matches the form of the
        // default.
        out.colours[k] = mask.pixel(mask.width() / 2, mask.height() / 2) | 0xFF000000u;
        out.colourFound[k] = 1;
    }
    out.tag41 = tagNumber(tags.typeTags, 41).value_or(70);
    out.tag42Is3 = tagNumber(tags.typeTags, 42) == 3 ? 1 : 0;
    out.lampsShown = tagNumber(tags.typeTags, 6).value_or(0) != 0 ? 1 : 0;
    out.customLamps = tagNumber(tags.typeTags, 7).value_or(0) != 0 ? 1 : 0;
    // Type tag 19 decides whenever it is present, even if its value is 0; base tag 64 is consulted
    // only without it.
    const std::optional<std::int32_t> reversed =
        tamb::findTag(tags.typeTags, 19) ? tagNumber(tags.typeTags, 19) : tagNumber(tags.base, 64);
    // Each group turns within itself, so 1 2 3 4 5 becomes 5 4 3 2 1 and no lamp moves to another
    // light.
    if (reversed.value_or(0) != 0 && !out.customLamps)
        for (std::size_t group = 0; group < 15; group += 5)
            std::reverse(out.lamps.begin() + static_cast<std::ptrdiff_t>(group),
                         out.lamps.begin() + static_cast<std::ptrdiff_t>(group + 5));
    return out;
}

} // namespace reellamps
