#pragma once
// Colour texts of the layout package's manifest, read the way Qt's QColor reads a colour name
// (so that a manifest means the same to every reader) without pulling Qt Gui into the layout
// library: "#rgb", "#rrggbb", "#aarrggbb", "#rrrgggbbb", "#rrrrggggbbbb" and the SVG colour names
// in any case, blanks and tabs ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamb {

// The colour as 0xAARRGGBB (alpha 255 unless the text gives one); nothing for no colour.
std::optional<std::uint32_t> parseColourText(std::string_view text);
// "#rrggbb" of the colour's red, green and blue.
std::string colourHexText(std::uint32_t argb);

} // namespace tamb
