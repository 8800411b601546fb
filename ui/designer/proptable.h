#pragma once
// Which field of which component type each control of the component properties window shows:
// one row per pair of type and control, with where the value lives, how it is shown and what a
// record without it is taken to hold. The table holds no values; reading and storing go through
// the free functions below, which the window and its tests share.
#include "layout/rectags.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace designer {

struct PropertyDescriptor {
    std::int32_t type = 0;
    const char* control = "";
    std::int32_t index = 0;
    // 'p' type tags, 'b' base tags.
    char store = 'p';
    // The tag while lamp page 1, 2 or 3 is shown.
    std::array<std::uint8_t, 3> pageTags{};
    // Base tag read when the record lacks the page tag; 0 for none.
    std::uint8_t fallbackTag = 0;
    // '1', '4', 'B' (a whole BMP file) or 'F' (a 32-bit float).
    char width = '4';
    // k K i f n c b r x: check box, inverted check box, integer, float, lamp number, colour,
    // picture, radio, combo box.
    char kind = 'i';
    bool hasDefault = false;
    std::int32_t defaultValue = 0;
    // Kind 'n' only: the lamp slot, -1 index plus the page's first lamp, -2 shown by own code.
    std::int32_t element = 0;
};

// Every row, grouped by type, in a fixed order; built once, lives until the process ends.
const std::vector<PropertyDescriptor>& propertyDescriptors();

// The length of the lamp slot list that lamp-number rows read and write.
int lampSlotCount(int type);

// The lamp page (0 to 2) that the first lamp of the shown page selects.
int lampPageOf(int firstLamp);

// The first row of the type whose control is the name (compared case-sensitively).
bool findDescriptor(int type, std::string_view control, PropertyDescriptor& out);
// The same for the shown record, which finds nothing unless it was decoded with all its tags
// known: no control can then change a record the window keeps as it is.
bool findDescriptor(const tamb::RecTags& record, bool recordDecoded, std::string_view control,
                    PropertyDescriptor& out);

// The first colour row of the type with that index: its store letter, page-1 tag and default.
bool colourField(int type, int colourIndex, char& store, int& tag, bool& hasDefault,
                 std::int32_t& defaultValue);

// A tag's value as an integer: four or more bytes the int32 little-endian, one byte that byte,
// two or three bytes 0; false for an absent tag or an empty value.
bool tagIntValue(const tamb::TagList& list, int tag, std::int32_t& value);

// The value a row shows for the record: the page tag, else the fallback base tag, else the
// default; false (value 0) when none of them gives one.
bool readField(const tamb::RecTags& record, const PropertyDescriptor& row, int firstLamp,
               std::int32_t& value);

// Writes an integer through a row: with a fallback tag into that base tag, and into the page
// type tag too when the record has it; else into the page tag of the row's list. One byte or
// four by the tag's value kind.
void storeField(tamb::RecTags& record, const PropertyDescriptor& row, int firstLamp, std::int32_t value);

// An integer into a base tag, except that an absent tag stays absent when the value is the
// default.
void setBaseField(tamb::RecTags& record, int tag, std::int32_t value, std::int32_t defaultValue);

// An integer into one tag of a list, one byte or four by the tag's value kind for the type.
void storeTagInt(tamb::TagList& list, int type, int tag, bool baseList, std::int32_t value);

} // namespace designer
