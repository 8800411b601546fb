#include "base/textformat.h"

#include <cstdio>

namespace vorn {

std::string formatTextV(const char* fmt, std::va_list args)
{
    if (!fmt)
        return {};
    // Most texts fit the stack buffer; a longer one is formatted a second time at its length.
    char buf[256];
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
    if (n < 0) {
        va_end(again);
        return {};
    }
    if (static_cast<std::size_t>(n) < sizeof buf) {
        va_end(again);
        return std::string(buf, static_cast<std::size_t>(n));
    }
    std::string out(static_cast<std::size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, again);
    va_end(again);
    return out;
}

std::string formatText(const char* fmt, ...)
{
    std::va_list args;
    va_start(args, fmt);
    std::string out = formatTextV(fmt, args);
    va_end(args);
    return out;
}

} // namespace vorn
