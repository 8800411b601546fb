/*
 * Reads a front description line by line into items. parseText() cuts the text into lines, and
 * parseLine() looks the first word up in a table of patterns, whose field letters tell
 * readFields() which Cursor reader to use for each position. An item's numbers and texts both run
 * parallel to those letters, so a field has the same index in either list and the unused slot
 * stays 0 or empty. Lines with an unknown keyword or too few fields yield no item and are skipped.
 */
#include "ui/cabinet/manifestlines.h"

#include <array>
#include <limits>

namespace cabinetmanifest {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A cursor over one line with the three field readers of the patterns.
struct Cursor {
    std::string_view s;
    std::size_t at = 0;

    void skipBlanks()
    {
        while (at < s.size() && isBlank(s[at]))
            ++at;
    }
    // Reads an optional sign and decimal digits. Without a digit it fails and leaves the cursor
    // before the sign, past the blanks only.
    bool readInt(std::int64_t& out)
    {
        skipBlanks();
        std::size_t p = at;
        bool negative = false;
        if (p < s.size() && (s[p] == '+' || s[p] == '-'))
            negative = s[p++] == '-';
        const std::size_t first = p;
        std::int64_t v = 0;
        constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
            // Clamped at every digit, so a long run cannot overflow: 99999999999 stops at
            // 2147483648, which becomes 2147483647 when positive and -2147483648 when negative.
            v = std::min<std::int64_t>(v * 10 + (s[p] - '0'), kLimit + 1);
            ++p;
        }
        if (p == first)
            return false;
        at = p;
        out = negative ? -v : std::min(v, kLimit);
        return true;
    }
    bool readHex(std::int64_t& out)
    {
        skipBlanks();
        std::size_t p = at;
        auto hexDigit = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        // The prefix is skipped only when a hex digit follows it; otherwise the 0 is read as the
        // number and the x is left for the next field.
        if (p + 2 < s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X') &&
            hexDigit(s[p + 2]) >= 0)
            p += 2;
        const std::size_t first = p;
        std::uint64_t v = 0;
        while (p < s.size() && hexDigit(s[p]) >= 0)
            v = (v << 4) | static_cast<std::uint64_t>(hexDigit(s[p++]));
        if (p == first)
            return false;
        at = p;
        // Only the low 24 bits are a colour.
        out = static_cast<std::int64_t>(v & 0xFFFFFFu);
        return true;
    }
    bool readName(std::string& out)
    {
        skipBlanks();
        std::size_t p = at;
        // A name stops at a blank or at kMaxName characters; what is left of a longer word is read
        // as the next field.
        while (p < s.size() && !isBlank(s[p]) && p - at < kMaxName)
            ++p;
        if (p == at)
            return false;
        out.assign(s.substr(at, p - at));
        at = p;
        return true;
    }
};

struct Pattern {
    std::string_view keyword;
    Kind kind;
    // 'd' decimal, 'x' hex colour, 's' name.
    std::string_view fields;
    // Fields that must match for the line to count; the ones after them may be absent and keep
    // their defaults. SIZE needs none, so the bare keyword is accepted.
    int required;
    std::array<std::int64_t, 16> defaults;
    std::array<std::string_view, 2> nameDefaults;
};

// Marks a number the line did not give. readInt() stays within 32 bits, so no typed value can
// equal it.
constexpr std::int64_t kKeep = std::numeric_limits<std::int64_t>::min();

// Dispatch order of the keywords; defaults by field position (names take nameDefaults in turn).
constexpr std::array<Pattern, 12> kPatterns{{
    {"BG", Kind::Background, "sdd", 1, {0, kKeep, kKeep}, {}},
    {"SIZE", Kind::Size, "dd", 0, {kKeep, kKeep}, {}},
    {"BGCOLOR", Kind::BackgroundColour, "x", 0, {0}, {}},
    {"ALPHA", Kind::Alpha, "dddd", 4, {}, {}},
    {"IMAGE", Kind::Image, "dddds", 5, {}, {}},
    {"LABEL", Kind::Label, "ddddddxd", 4, {0, 0, 0, 0, 13, 0, 0, 2}, {}},
    {"SHAPELAMP",
     Kind::ShapeLamp,
     "ddddddxxxddddx",
     5,
     {0, 0, 0, 0, 0, 2, 0xFFFF00, 0xC0C0C0, 0, 1, 25, 13, 0, 0},
     {}},
    {"LAMP", Kind::Lamp, "dddddss", 7, {}, {}},
    {"REEL",
     Kind::Reel,
     "ddddds"
     "dddddd",
     6,
     {0, 0, 0, 0, 0, 0, 1, 0, 255, -1, -1, -1},
     {}},
    {"SEG", Kind::Segment, "ddddd", 5, {}, {}},
    {"BUTTON",
     Kind::Button,
     "dddddd"
     "dxss",
     6,
     {0, 0, 0, 0, 0, 0, -1, 0xFFFF00},
     {"-", "-"}},
    {"SHAPEBUTTON",
     Kind::ShapeButton,
     "dddddd"
     "ddxddx",
     6,
     {0, 0, 0, 0, 0, 0, -1, 0, 0xFF0000, 11, 0, 0},
     {}},
}};

// Reads the fields after the keyword; returns how many matched.
int readFields(Cursor c, std::string_view fields, const Pattern& defaults, Item& item)
{
    // Every slot gets its default first, so a short line still gives full lists. The cursor is a
    // copy, which lets parseLine() read the same fields again with another pattern.
    item.numbers.assign(fields.size(), 0);
    item.texts.assign(fields.size(), std::string());
    std::size_t name = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == 's')
            item.texts[i] = std::string(name < 2 ? defaults.nameDefaults[name++] : std::string_view());
        else
            item.numbers[i] = defaults.defaults[i];
    }
    int matched = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::int64_t v = 0;
        std::string text;
        const bool ok = fields[i] == 'd' ? c.readInt(v) : fields[i] == 'x' ? c.readHex(v) : c.readName(text);
        // Reading ends at the first field that does not fit, with no later field tried: "SIZE 800"
        // matches 1 and leaves the second number at kKeep.
        if (!ok)
            break;
        if (fields[i] == 's')
            item.texts[i] = std::move(text);
        else
            item.numbers[i] = v;
        ++matched;
    }
    return matched;
}

} // namespace

const std::string& Item::text(std::size_t i) const
{
    // Static, so the reference returned for an index out of range stays valid.
    static const std::string none;
    return i < texts.size() ? texts[i] : none;
}

std::string captionBytes(std::string_view line)
{
    const std::size_t bar = line.find('|');
    if (bar == std::string_view::npos)
        return {};
    std::string_view rest = line.substr(bar + 1);
    // The line end goes before the escapes are turned into newlines, so a written \n at the end of
    // a caption survives.
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
        rest.remove_suffix(1);
    std::string out;
    out.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += rest[i];
        }
    }
    return out;
}

std::optional<Item> parseLine(std::string_view line)
{
    Cursor c{line};
    std::string keyword;
    c.skipBlanks();
    const std::size_t start = c.at;
    // The longest keyword has 11 characters, so a word cut at 15 cannot match one by accident.
    while (c.at < line.size() && !isBlank(line[c.at]) && c.at - start < 15)
        ++c.at;
    keyword.assign(line.substr(start, c.at - start));
    for (const Pattern& p : kPatterns) {
        if (keyword != p.keyword)
            continue;
        Item item;
        item.kind = p.kind;
        item.matched = readFields(c, p.fields, p, item);
        // "LAMP 5 10 20 a.bmp b.bmp" stops at the fourth field with 3 matched, so it is read again
        // as the short form.
        if (p.kind == Kind::Lamp && item.matched < 7) {
            // The short form: number, x, y and the two pictures drawn at their own size.
            Item shortForm;
            const Pattern shortPattern{"LAMP", Kind::Lamp, "dddss", 5, {}, {}};
            if (readFields(c, shortPattern.fields, shortPattern, shortForm) < 5)
                return std::nullopt;
            // Laid out like the long form, with the names at 5 and 6 and zeros for the missing
            // numbers, so a reader of the item needs only one set of indexes.
            item.numbers = {shortForm.numbers[0], shortForm.numbers[1], shortForm.numbers[2], 0, 0, 0, 0};
            item.texts = {{}, {}, {}, {}, {}, shortForm.texts[3], shortForm.texts[4]};
            item.matched = 7;
        }
        if (item.matched < p.required)
            return std::nullopt;
        item.caption = captionBytes(line);
        return item;
    }
    return std::nullopt;
}

std::size_t nextLineLength(std::string_view text)
{
    // A line longer than kMaxLine is cut there, and its remainder is parsed as a line of its own.
    const std::size_t limit = std::min(text.size(), kMaxLine);
    const std::size_t end = text.substr(0, limit).find('\n');
    // The newline is counted, so an empty line still moves parseText() on by one.
    return end == std::string_view::npos ? limit : end + 1;
}

std::vector<Item> parseText(std::string_view text)
{
    std::vector<Item> items;
    while (!text.empty()) {
        const std::size_t n = nextLineLength(text);
        if (auto item = parseLine(text.substr(0, n)))
            items.push_back(std::move(*item));
        text.remove_prefix(n);
    }
    return items;
}

} // namespace cabinetmanifest
