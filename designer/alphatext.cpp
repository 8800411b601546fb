/*
 * Builds the text of a display one position at a time, reading from the last position back when
 * forward is false.
 */
#include "designer/alphatext.h"

#include <cstdint>

namespace placement {

std::string alphaText(int count, bool forward, const std::function<int(int position)>& charAt)
{
    std::string text;
    if (count <= 0 || !charAt)
        return text;
    for (int i = 0; i < count; ++i) {
        const auto code = static_cast<std::uint32_t>(charAt(forward ? i : count - 1 - i));
        char ch = ' ';
        // A negative code wraps to a huge unsigned value and stays blank.
        if (code < 65536 && (code & 0xFF) != 0) {
            // Code 1 gives 65, 'A'; code 48 stays 48, '0'.
            const int k = static_cast<int>(code & 63);
            ch = static_cast<char>(k < 32 ? 64 + k : k);
        }
        text += ch;
        const char second = static_cast<char>((code >> 8) & 0xFF);
        if (second == '.' || second == ',')
            text += second;
    }
    return text;
}

} // namespace placement
