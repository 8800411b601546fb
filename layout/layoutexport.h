#pragma once
// Exporting a layout for the older program: a z20 component stream built from the layout's
// typed lists (so that layouts read from stored forms, which have no records, export too),
// written into a container modelled on a template file. Values equal to what the z20 reader
// takes in a tag's absence are left out. No Qt.
#include "layout/rectags.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tamb {

class Layout;

// Builds the stream and writes it through the template's header, chunk size and key; the
// container write's result.
bool exportLayout(const Layout& layout, const std::string& templatePath, const std::string& outputPath);
// The header's integer tags, the end marker, then one record per typed entry. Never fails.
Bytes buildExportStream(const Layout& layout);

// Tag writers over one tag list's bytes.
void appendBaseBlock(Bytes& out, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::int32_t number, bool visible = true);
void appendIntTag(Bytes& out, std::uint8_t tag, std::int32_t value);
void appendIntTagUnlessDefault(Bytes& out, std::uint8_t tag, std::int32_t value, std::int32_t fallback);
void appendByteTag(Bytes& out, std::uint8_t tag, std::uint8_t value);
void appendTextTag(Bytes& out, std::uint8_t tag, std::string_view text);
// Only a picture of at least 6 bytes that begins with "BM"; anything else writes nothing.
void appendBmpTag(Bytes& out, std::uint8_t tag, const Bytes& bmp);
// Base tags 28 = 1, 56 = 1, 57 = the lamp.
void appendSingleLampTags(Bytes& out, std::int32_t lamp);
// Base tag 39; colour as 0x00RRGGBB, stored with red and blue exchanged. An empty face is
// written as "Arial", a size of 0 or less as 8.
void appendFontTag(Bytes& out, std::string_view face, std::int32_t size, std::uint32_t colour,
                   std::uint8_t style);
// Record head (type, length of the property bytes + 8), base tags, 0, type tags, 0.
void appendZ20Record(Bytes& out, std::uint32_t type, const Bytes& baseTags, const Bytes& typeTags);

} // namespace tamb
