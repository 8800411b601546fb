#pragma once
// Readers with defaults over one record's tag maps, the properties every text-bearing component
// shares, and the placement of a component's lamps into numbered slots.
#include "layout/rectags.h"

#include <string>
#include <vector>

namespace tamb {

// Decoded font block (kind 8), values as stored.
struct FontBlock {
    std::uint8_t present = 0;
    std::string name;
    std::int32_t height = 8;
    std::uint8_t charset = 1;
    std::int32_t colour = 0;
    std::uint8_t style = 0;
};

// Decoded text tag: kind 1 fills narrow (8-bit), kind 0 fills wide (UTF-16).
struct TagText {
    std::uint8_t kind = 1;
    std::string narrow;
    std::u16string wide;
};

// Shared properties of buttons, labels, bitmaps, frames, check boxes and borders.
struct CommonProps {
    std::uint8_t present = 0;
    std::int32_t recordIndex = -1;
    std::uint8_t visible = 1;
    std::uint8_t hasFont = 0;
    std::string fontName;
    std::int32_t fontHeight = 8;
    std::uint8_t fontCharset = 1;
    std::int32_t fontColour = 0;
    std::uint8_t fontStyle = 0;
    std::uint8_t captionWide = 0;
    std::string caption;
    std::u16string captionW;
    std::int32_t lamp1 = -2;
    std::int32_t lamp2 = -2;
};
using ComponentBase = CommonProps;

bool hasTag(const TagMap& map, int tag);
const TagValue* findTagEntry(const TagMap& map, int tag);
std::int32_t tagIntOr(const TagMap& map, int tag, std::int32_t fallback);
int tagByteOr(const TagMap& map, int tag, int fallback);
inline bool tagFlagOr(const TagMap& map, int tag, bool fallback)
{
    return tagByteOr(map, tag, fallback ? 1 : 0) != 0;
}
std::int32_t tagIntAt(const TagMap& map, int tag, int index, std::int32_t fallback);
float tagFloatOr(const TagMap& map, int tag, float fallback);
// A view into the map's bytes when the map has an owner, else a copy; empty when absent.
SharedBytes tagBytes(const TagMap& map, int tag);
std::string tagLatin1Text(const TagMap& map, int tag);
std::string tagWideTextUtf8(const TagMap& map, int tag);
TagText tagText(const TagMap& map, int tag, int kind);
FontBlock tagFontBlock(const TagMap& map, int tag);
void readFontInto(const TagMap& map, int tag, std::int32_t& height, bool& bold, std::uint32_t& colour,
                  std::string& name);
void fillCommonProps(const TagMap& base, int recordIndex, int lampSlots, CommonProps& out);
void readLampSlots(const TagMap& base, int count, std::int32_t* out, std::int32_t fallback);

// UTF-16 units to UTF-8, unit by unit (surrogates too: a pair becomes two 3-byte sequences).
std::string utf16UnitsToUtf8(const std::uint8_t* units, std::size_t count);

} // namespace tamb
