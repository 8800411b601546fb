/*
 * Splits a lamp picture's file name into three numbers, a state text and an optional sequence
 * number, and maps a state text to its index. parseName walks one position through the name;
 * readInt and literal move it only on success, so each read starts right behind the last accepted
 * byte. The state stays plain text there, and stateIndex is a separate exact lookup.
 */
#include "editors/lamp/lampfilename.h"

#include <array>
#include <limits>

namespace lampfile {

namespace {

// The white space scanf's %d skips.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

enum class Read { Ok, Missing, Overflow };

Read readInt(std::string_view s, std::size_t& at, std::int32_t& out)
{
    std::size_t i = at;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const std::size_t digits = i;
    std::int64_t value = 0;
    // One past the largest magnitude, so that INT32_MIN still reads.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    bool overflow = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (!overflow) {
            value = value * 10 + (s[i] - '0');
            // Testing after each digit keeps value below eleven times the limit, far inside 64
            // bits. Once over, the digits are only skipped.
            overflow = value > kLimit;
        }
        ++i;
    }
    if (i == digits)
        return Read::Missing;
    if (overflow || (!negative && value == kLimit))
        return Read::Overflow;
    out = static_cast<std::int32_t>(negative ? -value : value);
    at = i;
    return Read::Ok;
}

bool literal(std::string_view s, std::size_t& at, char c)
{
    if (at >= s.size() || s[at] != c)
        return false;
    ++at;
    return true;
}

} // namespace

std::optional<Name> parseName(std::string_view name)
{
    Name out;
    std::size_t at = 0;
    for (std::int32_t* field : {&out.x, &out.y, &out.lamp}) {
        if (readInt(name, at, *field) != Read::Ok || !literal(name, at, '_'))
            return std::nullopt;
    }
    const std::size_t start = at;
    // A longer state is cut at 255 bytes; the next byte is then no underscore and the name is
    // accepted without a sequence.
    while (at < name.size() && name[at] != '_' && at - start < 255)
        ++at;
    if (at == start)
        return std::nullopt;
    out.state = std::string(name.substr(start, at - start));
    if (literal(name, at, '_')) {
        std::int32_t sequence = 0;
        const Read r = readInt(name, at, sequence);
        // A missing number is accepted, so 1_2_3_On1_ parses with an empty sequence. Text after
        // the last field read is not looked at.
        if (r == Read::Overflow)
            return std::nullopt;
        if (r == Read::Ok)
            out.sequence = sequence;
    }
    return out;
}

int stateIndex(std::string_view state)
{
    static constexpr std::array<std::string_view, 5> kStates = {"Off", "On1", "On2", "On3", "On4"};
    for (std::size_t i = 0; i < kStates.size(); ++i)
        if (state == kStates[i])
            return static_cast<int>(i);
    return -1;
}

} // namespace lampfile
