/*
 * Turns version text into lists of numbers, compares them part by part from the left, and words
 * the message for a version that is too old.
 */
#include "layout/versiontext.h"

#include "base/buildinfo.h"

#include <algorithm>
#include <limits>

std::vector<std::int32_t> parseVersion(std::string_view text)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::vector<std::int32_t> out;
    std::int64_t current = 0;
    bool started = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // Held at the 32-bit maximum, so a long run of digits cannot overflow even the 64-bit
            // product.
            current = std::min(current * 10 + (c - '0'), kMax);
            started = true;
        } else if (c == '.') {
            out.push_back(static_cast<std::int32_t>(current));
            current = 0;
            started = false;
        } else {
            break;
        }
    }
    // Adds the part after the last dot, as 0 if it has no digits. Text with neither digit nor dot
    // before the stop adds nothing and becomes 0.0.0; "1.2-x" gives 1, 2, 0.
    if (started || !out.empty())
        out.push_back(static_cast<std::int32_t>(current));
    while (out.size() < 3)
        out.push_back(0);
    return out;
}

bool needsNewerVersion(std::string_view minimum, std::string_view running)
{
    if (minimum.empty())
        return false;
    std::vector<std::int32_t> need = parseVersion(minimum), have = parseVersion(running);
    // Padding with zeros makes 1.2 equal to 1.2.0.0.
    const std::size_t n = std::max(need.size(), have.size());
    need.resize(n, 0);
    have.resize(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (need[i] != have[i])
            return have[i] < need[i];
    return false;
}

std::string newerVersionMessage(std::string_view minimum, std::string_view running)
{
    std::string text = minimum.empty() ? std::string("it needs a newer VORN")
                                       : "it needs VORN " + std::string(minimum) + " or later";
    text += " (this is VORN " + std::string(running) + ") - the latest version is at ";
    text += vorn::kProductWebAddress;
    return text;
}

std::string runningVersion()
{
    return vorn::buildInfo().version;
}
