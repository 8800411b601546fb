#pragma once
// The lines of a plain-text front description ("manifest.txt"): one item per line, read by a
// fixed pattern per keyword the way a scanf pattern reads (the first field that does not match
// ends the reading, later fields keep their defaults). Free of Qt so that the line reader can be
// fuzzed and tested on its own; the Cabinet turns the items into slots.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cabinetmanifest {

// Longest line read at once; a longer line is read on as further lines.
constexpr std::size_t kMaxLine = 511;
constexpr std::size_t kMaxName = 127;

enum class Kind {
    Background,
    Size,
    BackgroundColour,
    Alpha,
    Image,
    Label,
    ShapeLamp,
    Lamp,
    Reel,
    Segment,
    Button,
    ShapeButton
};

struct Item {
    Kind kind = Kind::Size;
    // Every field of the kind's pattern in order, defaults filled in; names go to texts.
    std::vector<std::int64_t> numbers;
    std::vector<std::string> texts;
    // Fields that matched (a LAMP read in its short form is widened to the long one).
    int matched = 0;
    // Everything after the first '|' with the line end removed, still raw bytes.
    std::string caption;

    std::int32_t number(std::size_t i) const
    {
        return i < numbers.size() ? static_cast<std::int32_t>(numbers[i]) : 0;
    }
    std::uint32_t colour(std::size_t i) const
    {
        return i < numbers.size() ? static_cast<std::uint32_t>(numbers[i]) & 0xFFFFFFu : 0;
    }
    const std::string& text(std::size_t i) const;
};

// One line (with or without its line end); nothing for blank lines, other keywords and lines
// missing a field that has no default.
std::optional<Item> parseLine(std::string_view line);
// The length of the next line of text as read with the 511-character limit (line end included).
std::size_t nextLineLength(std::string_view text);
// Every item of a whole text, in order.
std::vector<Item> parseText(std::string_view text);
// The caption bytes of a line: after the first '|', trailing CR and LF removed, "\n" pairs
// turned into line breaks; empty without a '|'.
std::string captionBytes(std::string_view line);

} // namespace cabinetmanifest
