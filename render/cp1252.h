#pragma once
// Windows code page 1252, the code page of every byte string in layouts and font records.
#include <string>
#include <string_view>

// Converts as the Windows conversion does: 0x80..0x9F through the code page's table, the five
// unassigned bytes to the C1 controls of the same value, everything else to the same code point.
std::u16string cp1252ToUtf16(std::string_view bytes);
