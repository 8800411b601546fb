#pragma once
// printf-style formatting into a std::string, for messages and disassembly text. The whole text
// is kept, however long.
#include <cstdarg>
#include <string>

namespace vorn {

[[nodiscard]] std::string formatText(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[nodiscard]] std::string formatTextV(const char* fmt, std::va_list args)
    __attribute__((format(printf, 1, 0)));

} // namespace vorn
