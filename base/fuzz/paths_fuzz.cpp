// Path mapping must never crash or lose a separator, whatever bytes a game file names.
#include "base/files.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string n = vorn::normalizePath(in);
    if (n.size() > in.size())
        std::abort();
    std::string c = vorn::toCrtPath(in);
    std::size_t sepIn = 0, sepOut = 0;
    for (char ch : in)
        sepIn += ch == '/' || ch == '\\';
    for (char ch : c)
        sepOut += ch == '/' || ch == '\\';
    if (sepIn != sepOut)
        std::abort();
    (void)vorn::toWide(in);
    return 0;
}
