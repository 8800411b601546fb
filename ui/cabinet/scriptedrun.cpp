/*
 * Turns the option texts of a scripted run into plain values. Local helpers cut a text at a
 * separator and strip blanks, the number readers take the leading number of a piece, and the
 * parsers combine these into small structs. Missing or unreadable numbers become 0 and no error is
 * reported. Nothing is remembered between calls, so their order does not matter.
 */
#include "ui/cabinet/scriptedrun.h"

#include <cerrno>
#include <cstdlib>

namespace scriptedrun {
namespace {

// N separators give N + 1 parts, empty ones included: "a;;b" gives "a", "" and "b", and an empty
// text gives one empty part. parseView and parseSeries read part 0 unchecked because of this.
std::vector<std::string> splitAt(std::string_view text, char sep)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(sep, from);
        parts.emplace_back(
            text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos)
            return parts;
        from = at + 1;
    }
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::int64_t leadingInt(std::string_view text)
{
    // strtoll needs a terminated string, which a view does not promise, hence the copy. Overflow
    // shows only in errno, so it is cleared first; an overflowing number reads as 0, not as the
    // clamped limit.
    const std::string s(text);
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    return errno == ERANGE ? 0 : v;
}

double leadingDouble(std::string_view text)
{
    const std::string s(text);
    const double v = std::strtod(s.c_str(), nullptr);
    // NaN and infinities are no delay a run can reach.
    return v == v && v < 1e12 && v > -1e12 ? v : 0.0;
}

TickedPath parseSave(std::string_view text)
{
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos)
        return {std::string(text), 0};
    return {std::string(text.substr(0, at)), leadingInt(text.substr(at + 1))};
}

std::vector<TickedPath> parseShots(std::string_view text)
{
    std::vector<TickedPath> shots;
    for (const std::string& part : splitAt(text, ';')) {
        if (part.empty())
            continue;
        // "a@b@30" is path "a@b" at tick 30 here, where parseSave would read path "a" and tick 0.
        const std::size_t at = part.rfind('@');
        if (at == std::string::npos)
            shots.push_back({part, 0});
        else
            shots.push_back({part.substr(0, at), leadingInt(std::string_view(part).substr(at + 1))});
    }
    return shots;
}

std::vector<std::string> parseViews(std::string_view text)
{
    // splitAt would turn an empty text into one empty view; here it must mean no views at all.
    return text.empty() ? std::vector<std::string>() : splitAt(text, ';');
}

ShotView parseView(std::string_view text)
{
    ShotView v;
    text = trimmed(text);
    if (text.empty() || text == "1:1")
        return v;
    v.layoutSize = false;
    const std::vector<std::string> parts = splitAt(text, ',');
    // Without an 'x' the whole part is the width: "800" gives width 800 and height 0.
    const std::size_t x = parts[0].find('x');
    v.width = static_cast<int>(leadingInt(std::string_view(parts[0]).substr(0, x)));
    v.height =
        x == std::string::npos ? 0 : static_cast<int>(leadingInt(std::string_view(parts[0]).substr(x + 1)));
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string_view p = trimmed(parts[i]);
        if (p == "touch") {
            v.touch = true;
        } else if (p == "nobg") {
            v.noBackground = true;
        } else if (p == "clip") {
            v.clip = true;
        } else if (!p.empty() && p.front() == 'z') {
            // A zoom also switches touch on. "z2:0.1:0" gives zoom 2 and shifts 0.1 and 0; "z3"
            // leaves both shifts at 0.
            v.touch = true;
            const std::vector<std::string> numbers = splitAt(p.substr(1), ':');
            v.zoom = leadingDouble(numbers[0]);
            v.shiftX = numbers.size() > 1 ? leadingDouble(numbers[1]) : 0.0;
            v.shiftY = numbers.size() > 2 ? leadingDouble(numbers[2]) : 0.0;
        }
    }
    return v;
}

PictureShot parsePictureShot(std::string_view text)
{
    const std::size_t comma = text.rfind(',');
    if (comma == std::string_view::npos || comma == 0)
        return {};
    return {std::string(text.substr(0, comma)), leadingDouble(text.substr(comma + 1))};
}

Series parseSeries(std::string_view text)
{
    Series s;
    const std::vector<std::string> parts = splitAt(text, ',');
    // Clamped while still 64 bits wide, so 5000000000 becomes 1000000 instead of being cut by the
    // narrowing to int; -3 becomes 0.
    s.count =
        static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(leadingInt(parts[0]), 1000000)));
    // The rectangle counts only when complete: "10,1,2,3" yields just the count.
    if (parts.size() >= 5) {
        s.hasRect = true;
        s.x = static_cast<int>(leadingInt(parts[1]));
        s.y = static_cast<int>(leadingInt(parts[2]));
        s.w = static_cast<int>(leadingInt(parts[3]));
        s.h = static_cast<int>(leadingInt(parts[4]));
    }
    return s;
}

std::string seriesBase(const std::string& path)
{
    if (path.size() >= 4) {
        std::string tail = path.substr(path.size() - 4);
        // Only this copy is lowered, so the returned path keeps its case: "Shot.PNG" gives "Shot".
        for (char& c : tail)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (tail == ".png")
            return path.substr(0, path.size() - 4);
    }
    return path;
}

} // namespace scriptedrun
