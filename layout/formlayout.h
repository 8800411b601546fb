#pragma once
// The older program's stored-form layouts: its layout window's components (canvas, pictures,
// labels, lamps, reels, buttons, segment displays) mapped onto a layout's typed lists, and the
// typed reads of form property values that mapping uses.
#include "layout/formstream.h"
#include "layout/rectags.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tamb {

class Layout;

// The property of that exact name, or null (a value of no kind counts as absent everywhere).
const FormValue* formProperty(const FormProps& props, std::string_view name);
std::int32_t formInt(const FormProps& props, std::string_view name, std::int32_t fallback);
bool formBool(const FormProps& props, std::string_view name);
// A colour name of the form's colour table, or an int colour word 0x00BBGGRR, as 0x00RRGGBB.
std::uint32_t formColour(const FormProps& props, std::string_view name, std::uint32_t fallback);
// The text of a string or identifier value.
std::string formText(const FormProps& props, std::string_view name);
// The BMP file inside a picture property's bytes: from the first "BM" to the end.
Bytes formPicture(const FormProps& props, std::string_view name);
// "Font.Height": its size as a positive number; 0 gives minus the default.
std::int32_t formFontHeight(const FormProps& props, std::int32_t fallback);
// "Font.Style" holds fsBold: 1, else 0.
int formFontBold(const FormProps& props);
// The leading decimal number of a text as C's atoi reads it (0 when none), without its
// overflow: a lamp's "Hint".
std::int64_t hintLeadingNumber(const std::string& text);

// Reads the form stream that starts at offset (the byte after "TPF0") into the layout's size,
// background, alpha display and typed lists; false when the stream holds no object.
bool readFormLayout(const std::uint8_t* data, std::size_t size, std::size_t offset, Layout& layout);

} // namespace tamb
