// Feeds arbitrary bytes to the count of a game file's "Instance" lines: never more than the
// lines there are, and one more for every "Instance" line added on a line of its own.
#include "machine/host/inprocessset.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const unsigned count = countInstanceLines(text);
    const auto lines = static_cast<unsigned>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (count > lines)
        __builtin_trap();
    if (countInstanceLines(text + "\n\tInstance \"x.gam\"\n") != count + 1)
        __builtin_trap();
    return 0;
}
