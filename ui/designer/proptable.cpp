/*
 * Holds one fixed table that ties the controls of a component type to the tags their values live
 * in, and reads and writes records through it. The table is built on first use; findDescriptor and
 * colourField scan it for a row, and a found row is then given to readField or storeField, which
 * pick the tag list, the tag of the lamp page and a possible fallback tag. Reading goes through
 * tagIntValue and writing through storeTagInt, which between them handle one-byte and four-byte
 * values. The table does not change once built, and the records belong to the caller.
 */
#include "ui/designer/proptable.h"

#include <initializer_list>
#include <memory>
#include <string>

namespace designer {

namespace {

// Colour defaults are written as unsigned hex, with the top bit set. A brace list refuses such a
// constant for a signed field as a narrowing conversion, so the rows pass it through this cast.
constexpr std::int32_t i32(std::uint32_t v)
{
    // The bits stay the same and only the sign reading changes: 0xFFFFFF00 becomes -256 and
    // 0xFF000000 becomes -16777216.
    return static_cast<std::int32_t>(v);
}

// A run of lamp-number rows named prefix + first, prefix + first + 1, ...: base tag 57, four
// bytes, no default, differing only in index and slot.
void lampRun(std::vector<PropertyDescriptor>& v, std::int32_t type, const char* prefix, int first, int count,
             std::initializer_list<std::int32_t> indices, std::initializer_list<std::int32_t> elements)
{
    // The names must outlive every copy of a row: they are kept for the process.
    static std::vector<std::unique_ptr<std::string>> names;
    // Both lists are walked by bare pointer with no length check, so each must hold at least count
    // numbers. A shorter list would be read past its end.
    const std::int32_t* index = indices.begin();
    const std::int32_t* element = elements.begin();
    for (int i = 0; i < count; ++i) {
        // Each string has its own heap block, so its characters stay put when the vector grows and
        // moves the pointers. Strings held directly in the vector could move their short texts and
        // leave earlier rows pointing at freed memory.
        names.push_back(std::make_unique<std::string>(std::string(prefix) + std::to_string(first + i)));
        // For prefix ReelLamp and first 1, i = 5 gives the row ReelLamp6 with index 17 and slot 5.
        // Store 'b' sends it to the record's base list.
        v.push_back(
            {type, names.back()->c_str(), index[i], 'b', {57, 57, 57}, 0, '4', 'n', false, 0, element[i]});
    }
}

// Columns in order: type, control name, index, store ('b' base list, otherwise type tags), the tag
// for each of the three lamp pages, fallback base tag (0 for none), size mark, kind, whether a
// default exists, the default, and the lamp slot. A second row with the same type and control name
// would never be found, because the search stops at the first.
std::vector<PropertyDescriptor> makeTable()
{
    std::vector<PropertyDescriptor> v;
    // Only a capacity hint that spares reallocations while the rows are added. The table still
    // builds properly if rows are added without raising it.
    v.reserve(458);
    // Type 1, Background.
    v.push_back({1, "BackgroundImage", 0, 'p', {3, 3, 3}, 0, 'B', 'b', false, 0, 0});
    // Rows with size mark 'B' hold picture bytes. readField does not look at the mark or the kind,
    // so asking it for such a row would give the first four bytes of the picture as a number.
    v.push_back({1, "BorderImage", 30, 'p', {12, 12, 12}, 0, 'B', 'b', false, 0, 0});
    // With a default, a record lacking tag 1 reads as 0xFFF0F0F0 and readField returns true.
    // BorderColour below has none, so its absence gives 0 and false.
    v.push_back({1, "BackgroundColour", 0, 'p', {1, 1, 1}, 0, '4', 'c', true, i32(0xFFF0F0F0u), 0});
    v.push_back({1, "BorderColour", 23, 'p', {7, 7, 7}, 0, '4', 'c', false, 0, 0});
    v.push_back({1, "TransparentColour", 25, 'p', {9, 9, 9}, 0, '4', 'c', false, 0, 0});
    // The only row of this type kept in the base list. The number 75 has to be looked up there and
    // not among the type tags.
    v.push_back({1, "NoOverlay", 2, 'b', {75, 75, 75}, 0, '1', 'k', false, 0, 0});
    v.push_back({1, "Tiled", 0, 'p', {13, 13, 13}, 0, '1', 'k', false, 0, 0});
    v.push_back({1, "RandomTiled", 1, 'p', {14, 14, 14}, 0, '1', 'k', false, 0, 0});
    // OffsetX and OffsetY share index 14 and kind 'i', so index and kind together do not identify
    // a row. Only the control name within a type does.
    v.push_back({1, "OffsetX", 14, 'p', {10, 10, 10}, 0, '4', 'i', false, 0, 0});
    v.push_back({1, "OffsetY", 14, 'p', {11, 11, 11}, 0, '4', 'i', false, 0, 0});
    // Type 3, Reel.
    v.push_back({3, "ReelStops", 0, 'p', {4, 4, 4}, 0, '4', 'i', true, 16, 0});
    v.push_back({3, "ReelSteps", 1, 'p', {5, 5, 5}, 0, '4', 'i', true, 96, 0});
    v.push_back({3, "ReelStepsPerStop", 2, 'p', {8, 8, 8}, 0, '4', 'i', true, 1, 0});
    v.push_back({3, "ReelOffset", 3, 'p', {3, 3, 3}, 0, '4', 'i', true, 0, 0});
    v.push_back({3, "ReelOptoFlag", 4, 'p', {1, 1, 1}, 0, '4', 'i', true, 0, 0});
    // A default flag of false differs from a default of 0. When the tag is absent, ReelOffset
    // above reads 0 with true, while ReelHeight reads 0 with false, so the caller can tell that
    // nothing was stored.
    v.push_back({3, "ReelHeight", 5, 'p', {17, 17, 17}, 0, '4', 'i', false, 0, 0});
    v.push_back({3, "ReelBorderWidth", 6, 'p', {10, 10, 10}, 0, '4', 'i', true, 1, 0});
    v.push_back({3, "ReelWinLines", 7, 'p', {11, 11, 11}, 0, '4', 'i', true, 1, 0});
    v.push_back({3, "ReelWinLineWidth", 8, 'p', {12, 12, 12}, 0, '4', 'i', true, 1, 0});
    // Base tag 5 is the reel number, while type tag 5 of the same component is ReelSteps. Tag
    // numbers mean something only together with the store column, and mixing up the lists would
    // overwrite the wrong field.
    v.push_back({3, "ReelNumber", 14, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    v.push_back({3, "ReelBounce", 15, 'p', {21, 21, 21}, 0, '4', 'i', false, 0, 0});
    v.push_back({3, "ReelFilter", 16, 'p', {23, 23, 23}, 0, '4', 'i', false, 0, 0});
    v.push_back({3, "ReelNumberOffset", 22, 'p', {30, 30, 30}, 0, '4', 'i', true, 0, 0});
    v.push_back({3, "ReelWinLineOffset", 23, 'p', {32, 32, 32}, 0, '4', 'i', true, 0, 0});
    v.push_back({3, "ReelWidth", 24, 'p', {37, 37, 37}, 0, '4', 'i', true, 0, 0});
    v.push_back({3, "MirrorBrightness", 25, 'p', {39, 39, 39}, 0, '4', 'i', true, 64, 0});
    v.push_back({3, "Edit11", 31, 'p', {41, 41, 41}, 0, '1', 'i', false, 0, 0});
    // Despite the name this is kind 'x', not 'c', so colourField passes over it. Colour index 0 of
    // type 3 finds ReelBackgroundColour instead.
    v.push_back({3, "ReelOffColour2", 0, 'p', {42, 42, 42}, 0, '1', 'x', true, 0, 0});
    // The indices jump because other edit rows sit between the groups: 14 to 16 are ReelNumber,
    // ReelBounce and ReelFilter, and 22 to 25 are taken as well. The slots still run from 0 to 14
    // without a gap, so ReelLamp11 has index 26 and slot 10.
    lampRun(v, 3, "ReelLamp", 1, 15, {9, 10, 11, 12, 13, 17, 18, 19, 20, 21, 26, 27, 28, 29, 30},
            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    v.push_back({3, "ReelBorderColour", 23, 'p', {13, 13, 13}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    v.push_back({3, "WinlineColour", 27, 'p', {36, 36, 36}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    v.push_back({3, "ReelBackgroundColour", 0, 'p', {38, 38, 38}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    v.push_back({3, "ReelBand", 14, 'p', {14, 14, 14}, 0, 'B', 'b', false, 0, 0});
    v.push_back({3, "ReelGradient", 16, 'p', {28, 28, 28}, 0, 'B', 'b', false, 0, 0});
    v.push_back({3, "ReelLampMask", 17, 'p', {15, 15, 15}, 0, 'B', 'b', false, 0, 0});
    v.push_back({3, "ReelLampMask2", 18, 'p', {25, 25, 25}, 0, 'B', 'b', false, 0, 0});
    v.push_back({3, "ReelLampMask3", 19, 'p', {40, 40, 40}, 0, 'B', 'b', false, 0, 0});
    // Type tag 19 is read first and base tag 64 only when 19 is absent or empty. A write goes the
    // other way round: 64 is set each time, and 19 only where the record already has it.
    v.push_back({3, "ReelReversed", 0, 'p', {19, 19, 19}, 64, '1', 'k', false, 0, 0});
    v.push_back({3, "ReelToggle", 1, 'p', {9, 9, 9}, 0, '1', 'k', false, 0, 0});
    v.push_back({3, "ReelCustomLamps", 2, 'p', {7, 7, 7}, 0, '1', 'k', false, 0, 0});
    v.push_back({3, "ReelLamps", 3, 'p', {6, 6, 6}, 0, '1', 'k', false, 0, 0});
    v.push_back({3, "ReelInverted", 4, 'p', {2, 2, 2}, 60, '1', 'k', false, 0, 0});
    // Base tag 76 stands behind this row as it does behind BandReelVertical and PrismHorizontal,
    // while the type tag differs by component: 18 here, 10 and 8 there.
    v.push_back({3, "ReelHorizontal", 5, 'p', {18, 18, 18}, 76, '1', 'k', false, 0, 0});
    v.push_back({3, "ReelOpaque", 6, 'p', {22, 22, 22}, 0, '1', 'k', false, 0, 0});
    v.push_back({3, "ReelLeds", 7, 'p', {26, 26, 26}, 0, '1', 'k', false, 0, 0});
    v.push_back({3, "Mirrored", 10, 'p', {33, 33, 33}, 0, '1', 'k', false, 0, 0});
    // Type 4, Lamp.
    v.push_back({4, "OffImage", 1, 'p', {3, 3, 3}, 0, 'B', 'b', false, 0, 0});
    // The three page tags are equal, so this picture is the same whichever lamp page is showing.
    // The page matters only where the three numbers differ, as in the image, mask and colour rows
    // that follow.
    v.push_back({4, "BrightMask", 31, 'p', {90, 90, 90}, 0, 'B', 'b', false, 0, 0});
    // One control serves three lamps, one on each page: with first lamp 0 it uses tag 1, with
    // first lamp 4 tag 54, with first lamp 8 tag 70.
    v.push_back({4, "OnImage1", 2, 'p', {1, 54, 70}, 0, 'B', 'b', false, 0, 0});
    v.push_back({4, "Mask1", 17, 'p', {17, 58, 74}, 0, 'B', 'b', false, 0, 0});
    // The default is the same on the three pages, since a row has only one: a lamp whose tag 4, 50
    // or 66 is missing reads as 0xFFFFFF00.
    v.push_back({4, "LampColour1", 2, 'p', {4, 50, 66}, 0, '4', 'c', true, i32(0xFFFFFF00u), 0});
    // The tag is 57 on each page, so the page cannot pick the lamp through the tag. The slot
    // column is -1 here, where the button rows name fixed slots 0 and 1; readField and storeField
    // do not use that column.
    v.push_back({4, "Number1", 0, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, -1});
    v.push_back({4, "OnImage2", 3, 'p', {2, 55, 71}, 0, 'B', 'b', false, 0, 0});
    v.push_back({4, "Mask2", 18, 'p', {18, 59, 75}, 0, 'B', 'b', false, 0, 0});
    v.push_back({4, "LampColour2", 3, 'p', {5, 51, 67}, 0, '4', 'c', true, i32(0xFFFFFF00u), 0});
    v.push_back({4, "Number2", 1, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, -1});
    v.push_back({4, "OnImage3", 4, 'p', {15, 56, 72}, 0, 'B', 'b', false, 0, 0});
    v.push_back({4, "Mask3", 19, 'p', {19, 60, 76}, 0, 'B', 'b', false, 0, 0});
    v.push_back({4, "LampColour3", 4, 'p', {21, 52, 68}, 0, '4', 'c', true, i32(0xFFFFFF00u), 0});
    v.push_back({4, "Number3", 2, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, -1});
    v.push_back({4, "OnImage4", 5, 'p', {16, 57, 73}, 0, 'B', 'b', false, 0, 0});
    v.push_back({4, "Mask4", 20, 'p', {20, 61, 77}, 0, 'B', 'b', false, 0, 0});
    v.push_back({4, "LampColour4", 5, 'p', {22, 53, 69}, 0, '4', 'c', true, i32(0xFFFFFF00u), 0});
    v.push_back({4, "Number4", 3, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, -1});
    v.push_back({4, "LampColourOff", 1, 'p', {6, 6, 6}, 0, '4', 'c', true, i32(0xFFF0F0F0u), 0});
    v.push_back({4, "LampOutlineColour", 26, 'p', {37, 37, 37}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    v.push_back({4, "LampShape", 0, 'p', {10, 10, 10}, 0, '4', 'x', true, 0, 0});
    v.push_back({4, "LampButton", 0, 'b', {24, 24, 24}, 0, '4', 'i', false, 0, 0});
    v.push_back({4, "LampInhibit", 3, 'b', {74, 74, 74}, 0, '4', 'i', false, 0, 0});
    // LampShape, LampCoin and LampEffect are all kind 'x' with index 0, but LampShape is a type
    // tag and the other two are base tags. Look them up by name.
    v.push_back({4, "LampCoin", 0, 'b', {73, 73, 73}, 0, '4', 'x', false, 0, 0});
    v.push_back({4, "LampEffect", 0, 'b', {72, 72, 72}, 0, '4', 'x', false, 0, 0});
    v.push_back({4, "XOff", 1, 'p', {33, 33, 33}, 0, '4', 'i', true, 0, 0});
    v.push_back({4, "YOff", 1, 'p', {34, 34, 34}, 0, '4', 'i', true, 0, 0});
    v.push_back({4, "Graphic", 0, 'p', {7, 7, 7}, 0, '1', 'k', false, 0, 0});
    v.push_back({4, "Transparent", 1, 'p', {9, 9, 9}, 0, '1', 'k', false, 0, 0});
    // Kind 'K' rather than 'k', with default 1: a lamp without tag 8 reads as 1. readField returns
    // the stored number as it is for both kinds.
    v.push_back({4, "NoOutline", 2, 'p', {8, 8, 8}, 0, '1', 'K', true, 1, 0});
    v.push_back({4, "LampBlend", 3, 'p', {23, 23, 23}, 0, '1', 'k', false, 0, 0});
    v.push_back({4, "LampLock", 4, 'b', {41, 41, 41}, 0, '1', 'k', false, 0, 0});
    // Stored straight in base tag 60, with no type tag before it. ButtonInverted, ReelInverted and
    // others use the same base tag only as a fallback behind a type tag of their own.
    v.push_back({4, "LampInverted", 5, 'b', {60, 60, 60}, 0, '1', 'k', false, 0, 0});
    v.push_back({4, "ClickAll", 6, 'p', {35, 35, 35}, 0, '1', 'k', false, 0, 0});
    v.push_back({4, "LEDLamp", 7, 'p', {36, 36, 36}, 0, '1', 'k', false, 0, 0});
    v.push_back({4, "RGBLamp", 8, 'p', {105, 105, 105}, 0, '1', 'k', false, 0, 0});
    v.push_back({4, "NoStretch", 9, 'p', {108, 108, 108}, 0, '1', 'k', false, 0, 0});
    // Type 5, Button.
    v.push_back({5, "ButtonOffImage", 1, 'p', {6, 6, 6}, 0, 'B', 'b', false, 0, 0});
    v.push_back({5, "ButtonOnImage1", 2, 'p', {5, 5, 5}, 0, 'B', 'b', false, 0, 0});
    v.push_back({5, "ButtonOnImage2", 3, 'p', {7, 7, 7}, 0, 'B', 'b', false, 0, 0});
    v.push_back({5, "ButtonMask1", 17, 'p', {11, 11, 11}, 0, 'B', 'b', false, 0, 0});
    v.push_back({5, "ButtonMask2", 18, 'p', {12, 12, 12}, 0, 'B', 'b', false, 0, 0});
    // The button colours have no default, unlike the lamp colours, so readField answers false for
    // a missing one and the 0 it leaves in value is not a stored black.
    v.push_back({5, "ButtonColourOff", 1, 'p', {3, 3, 3}, 0, '4', 'c', false, 0, 0});
    v.push_back({5, "ButtonColour1", 2, 'p', {2, 2, 2}, 0, '4', 'c', false, 0, 0});
    v.push_back({5, "ButtonColour2", 3, 'p', {8, 8, 8}, 0, '4', 'c', false, 0, 0});
    v.push_back({5, "ButtonNumber1", 0, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, 0});
    // Slot 1 means the second number held under tag 57. ButtonNumber, without a digit, is a
    // different field: base tag 24, kind 'i'.
    v.push_back({5, "ButtonNumber2", 1, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, 1});
    v.push_back({5, "ButtonNumber", 3, 'b', {24, 24, 24}, 0, '4', 'i', false, 0, 0});
    v.push_back({5, "ButtonInhibit", 4, 'b', {74, 74, 74}, 0, '4', 'i', false, 0, 0});
    v.push_back({5, "ButtonCoin", 0, 'b', {73, 73, 73}, 0, '4', 'x', false, 0, 0});
    v.push_back({5, "ButtonEffect", 0, 'b', {72, 72, 72}, 0, '4', 'x', false, 0, 0});
    v.push_back({5, "ButtonGraphic", 0, 'p', {4, 4, 4}, 0, '1', 'k', false, 0, 0});
    v.push_back({5, "ButtonSplit", 1, 'p', {9, 9, 9}, 0, '1', 'k', false, 0, 0});
    // Type tag 10 wins over base tag 60 when both are present, which is why storeField has to
    // bring an existing tag 10 up to date too.
    v.push_back({5, "ButtonInverted", 2, 'p', {10, 10, 10}, 60, '1', 'k', false, 0, 0});
    v.push_back({5, "ButtonLock", 3, 'b', {41, 41, 41}, 0, '1', 'k', false, 0, 0});
    v.push_back({5, "ButtonLED", 4, 'p', {15, 15, 15}, 0, '1', 'k', false, 0, 0});
    v.push_back({5, "ButtonShape", 0, 'p', {1, 1, 1}, 0, '4', 'x', true, 0, 0});
    v.push_back({5, "OffX", 1, 'p', {13, 13, 13}, 0, '4', 'i', true, 0, 0});
    v.push_back({5, "OffY", 1, 'p', {14, 14, 14}, 0, '4', 'i', true, 0, 0});
    // Type 6, DiscReel.
    v.push_back({6, "DiscStops", 0, 'p', {2, 2, 2}, 0, '4', 'i', true, 12, 0});
    // The default for missing steps depends on the component: 96 here and for type 3, but 320 for
    // types 8 and 45.
    v.push_back({6, "DiscSteps", 1, 'p', {1, 1, 1}, 0, '4', 'i', true, 96, 0});
    v.push_back({6, "DiscStepsPerStop", 2, 'p', {3, 3, 3}, 0, '4', 'i', true, 1, 0});
    v.push_back({6, "DiscOffset", 3, 'p', {5, 5, 5}, 0, '4', 'i', true, 0, 0});
    v.push_back({6, "DiscOuterH", 5, 'p', {10, 10, 10}, 0, '4', 'i', true, 0, 0});
    v.push_back({6, "DiscOuterL", 6, 'p', {11, 11, 11}, 0, '4', 'i', true, 0, 0});
    v.push_back({6, "DiscInnerH", 7, 'p', {12, 12, 12}, 0, '4', 'i', true, 0, 0});
    v.push_back({6, "DiscInnerL", 8, 'p', {13, 13, 13}, 0, '4', 'i', true, 0, 0});
    v.push_back({6, "DiscLampOffset", 9, 'p', {7, 7, 7}, 0, '4', 'i', true, 0, 0});
    v.push_back({6, "DiscLampSizeOuter", 10, 'p', {8, 8, 8}, 0, '4', 'i', true, 0, 0});
    v.push_back({6, "DiscLampSizeInner", 11, 'p', {17, 17, 17}, 0, '4', 'i', true, 0, 0});
    v.push_back({6, "DiscReelNumber", 12, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    v.push_back({6, "DiscOptoFlag", 13, 'p', {150, 150, 150}, 0, '4', 'i', true, 0, 0});
    v.push_back({6, "DiscLampStops", 14, 'p', {152, 152, 152}, 0, '4', 'i', false, 0, 0});
    v.push_back({6, "DiscBounce", 15, 'p', {153, 153, 153}, 0, '4', 'i', true, 0, 0});
    v.push_back({6, "DiscReversed", 1, 'p', {18, 18, 18}, 64, '1', 'k', false, 0, 0});
    v.push_back({6, "DiscInverted", 2, 'p', {4, 4, 4}, 60, '1', 'k', false, 0, 0});
    // Default 1, so a record without tag 151 reads as on. The check box rows around it read 0 with
    // false when their tags are missing.
    v.push_back({6, "DiscLamps", 3, 'p', {151, 151, 151}, 0, '1', 'k', true, 1, 0});
    v.push_back({6, "LampGap", 4, 'p', {154, 154, 154}, 0, '1', 'k', false, 0, 0});
    // A check box with size mark '4' where its neighbours have '1'. The mark does not steer
    // storeField, which asks scalarTagWidth for the width of the tag.
    v.push_back({6, "ImageTransparent", 5, 'p', {155, 155, 155}, 0, '4', 'k', false, 0, 0});
    v.push_back({6, "Disc", 0, 'p', {14, 14, 14}, 0, 'B', 'b', false, 0, 0});
    v.push_back({6, "Overlay", 1, 'p', {15, 15, 15}, 0, 'B', 'b', false, 0, 0});
    v.push_back({6, "DiscLampMask", 17, 'p', {16, 16, 16}, 0, 'B', 'b', false, 0, 0});
    // The numbers in the names follow neither the index nor the tag: DiscLampMask2 is index 18
    // with tag 51, and DiscLampMask1 is index 19 with tag 84. Do not sort or renumber these rows
    // by name.
    v.push_back({6, "DiscLampMask2", 18, 'p', {51, 51, 51}, 0, 'B', 'b', false, 0, 0});
    v.push_back({6, "DiscLampMask1", 19, 'p', {84, 84, 84}, 0, 'B', 'b', false, 0, 0});
    v.push_back({6, "DiscLampMask3", 20, 'p', {85, 85, 85}, 0, 'B', 'b', false, 0, 0});
    // One row stands for the 64 lamp slots that lampSlotCount gives for this type, so its slot
    // column is -2 and names no fixed slot.
    v.push_back({6, "LampNumber", 0, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, -2});
    // Type 7, Alpha.
    v.push_back({7, "AlphaImage", 0, 'p', {4, 4, 4}, 0, 'B', 'b', false, 0, 0});
    v.push_back({7, "AlphaColour", 1, 'p', {1, 1, 1}, 0, '4', 'c', false, 0, 0});
    v.push_back({7, "AlphaDigitWidth", 0, 'p', {2, 2, 2}, 0, '4', 'i', false, 0, 0});
    v.push_back({7, "AlphaColumns", 1, 'p', {3, 3, 3}, 0, '4', 'i', false, 0, 0});
    v.push_back({7, "AlphaNumber", 2, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    // Type tag 5 is the reversed flag here, while AlphaNumber above is tag 5 of the base list.
    // With tag 5 missing from the type tags, the flag comes from base tag 64.
    v.push_back({7, "AlphaReversed", 0, 'p', {5, 5, 5}, 64, '1', 'k', false, 0, 0});
    // Type 8, BandReel.
    v.push_back({8, "BandReelStops", 1, 'p', {1, 1, 1}, 0, '4', 'i', true, 16, 0});
    v.push_back({8, "BandReelSteps", 2, 'p', {2, 2, 2}, 0, '4', 'i', true, 320, 0});
    v.push_back({8, "BandReelOffset", 3, 'p', {3, 3, 3}, 0, '4', 'i', true, 0, 0});
    v.push_back({8, "BandReelBorderWidth", 4, 'p', {4, 4, 4}, 0, '4', 'i', true, 1, 0});
    // Here the numbers run evenly: BandReelLampN has index N + 4 and slot N - 1, so BandReelLamp40
    // is index 44 and slot 39. The count of 40 agrees with lampSlotCount(8), and the two must
    // change together.
    lampRun(v, 8, "BandReelLamp", 1, 40,
            {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
             25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44},
            {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
             20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39});
    v.push_back({8, "BandOptoTab", 45, 'p', {14, 14, 14}, 0, '4', 'i', true, 0, 0});
    v.push_back({8, "BandReelView", 46, 'p', {19, 19, 19}, 0, '4', 'i', true, 5, 0});
    v.push_back({8, "LevelOff", 47, 'p', {20, 20, 20}, 0, '4', 'i', false, 0, 0});
    v.push_back({8, "BandReelNumber", 48, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    v.push_back({8, "BandReelReversed", 0, 'p', {11, 11, 11}, 64, '1', 'k', false, 0, 0});
    // Shares base tag 76 with ReelHorizontal and PrismHorizontal but is kind 'K' where they are
    // 'k'. readField gives the raw number for both, so the kind has to travel with the row to
    // whoever shows it.
    v.push_back({8, "BandReelVertical", 1, 'p', {10, 10, 10}, 76, '1', 'K', false, 0, 0});
    v.push_back({8, "BandReelLamps", 2, 'p', {6, 6, 6}, 0, '1', 'k', false, 0, 0});
    v.push_back({8, "BandOpaque", 3, 'p', {12, 12, 12}, 0, '1', 'k', false, 0, 0});
    v.push_back({8, "BandReelInverted", 4, 'p', {15, 15, 15}, 60, '1', 'k', false, 0, 0});
    v.push_back({8, "BandReelCustom", 5, 'p', {16, 16, 16}, 0, '1', 'k', false, 0, 0});
    v.push_back({8, "BandReelMirrored", 6, 'p', {18, 18, 18}, 0, '1', 'k', false, 0, 0});
    v.push_back({8, "OffLevel", 7, 'p', {21, 21, 21}, 0, '1', 'k', false, 0, 0});
    v.push_back({8, "BandReelBorderColour", 23, 'p', {5, 5, 5}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    v.push_back({8, "BandReelBand", 14, 'p', {9, 9, 9}, 0, 'B', 'b', false, 0, 0});
    v.push_back({8, "BandReelMask", 17, 'p', {7, 7, 7}, 0, 'B', 'b', false, 0, 0});
    v.push_back({8, "BandReelMask2", 18, 'p', {13, 13, 13}, 0, 'B', 'b', false, 0, 0});
    // Type 9, Frame.
    v.push_back({9, "FrameShape", 0, 'p', {1, 1, 1}, 0, '4', 'x', false, 0, 0});
    v.push_back({9, "FrameStyle", 1, 'p', {2, 2, 2}, 0, '4', 'x', false, 0, 0});
    // Type 10, Label.
    v.push_back({10, "LabelBackgroundColour", 0, 'p', {1, 1, 1}, 0, '4', 'c', false, 0, 0});
    v.push_back({10, "LabelTransparent", 0, 'p', {2, 2, 2}, 0, '1', 'k', false, 0, 0});
    v.push_back({10, "LabLamp", 0, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, 0});
    // Type 11, Bitmap.
    v.push_back({11, "BitmapImage", 0, 'p', {2, 2, 2}, 0, 'B', 'b', false, 0, 0});
    v.push_back({11, "BitmapTransparent", 0, 'p', {1, 1, 1}, 0, '1', 'k', false, 0, 0});
    v.push_back({11, "BitmapCustomTransparentColour", 1, 'p', {4, 4, 4}, 0, '1', 'k', false, 0, 0});
    v.push_back({11, "StretchFilter", 0, 'p', {3, 3, 3}, 0, '4', 'r', false, 0, 0});
    // Type 12, BFMAlpha.
    v.push_back({12, "BFMImage", 0, 'p', {5, 5, 5}, 0, 'B', 'b', false, 0, 0});
    // Index 2 occurs twice in this type, once as a colour and once as the number BFMOff.
    // colourField tests the kind as well as the index and so picks this one.
    v.push_back({12, "BFMColour", 2, 'p', {1, 1, 1}, 0, '4', 'c', false, 0, 0});
    v.push_back({12, "BFMOff", 2, 'p', {2, 2, 2}, 0, '4', 'i', false, 0, 0});
    v.push_back({12, "BFMDigitWidth", 0, 'p', {3, 3, 3}, 0, '4', 'i', false, 0, 0});
    v.push_back({12, "BFMColumns", 1, 'p', {4, 4, 4}, 0, '4', 'i', false, 0, 0});
    v.push_back({12, "BFMReversed", 0, 'p', {6, 6, 6}, 64, '1', 'k', false, 0, 0});
    // Type 13, DotMatrix.
    v.push_back({13, "DotMatrixSize", 0, 'p', {1, 1, 1}, 0, '4', 'i', true, 7, 0});
    v.push_back({13, "DotOnColour", 2, 'p', {2, 2, 2}, 0, '4', 'c', true, i32(0xFFFF0000u), 0});
    v.push_back({13, "DotOffColour", 1, 'p', {3, 3, 3}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    v.push_back({13, "DotBackColour", 0, 'p', {4, 4, 4}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    // Type 44, AstraMatrix.
    v.push_back({44, "DotMatrixSize", 0, 'p', {1, 1, 1}, 0, '4', 'i', true, 7, 0});
    // Types 44 and 46 repeat the rows of type 13 with the same names, tags and defaults. They
    // share its tab, but rows are matched on the exact type, so a change to one set has to be made
    // in all three.
    v.push_back({44, "DotOnColour", 2, 'p', {2, 2, 2}, 0, '4', 'c', true, i32(0xFFFF0000u), 0});
    v.push_back({44, "DotOffColour", 1, 'p', {3, 3, 3}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    v.push_back({44, "DotBackColour", 0, 'p', {4, 4, 4}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    // Type 46, MaygayMatrix.
    v.push_back({46, "DotMatrixSize", 0, 'p', {1, 1, 1}, 0, '4', 'i', true, 7, 0});
    v.push_back({46, "DotOnColour", 2, 'p', {2, 2, 2}, 0, '4', 'c', true, i32(0xFFFF0000u), 0});
    v.push_back({46, "DotOffColour", 1, 'p', {3, 3, 3}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    v.push_back({46, "DotBackColour", 0, 'p', {4, 4, 4}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    // Type 14, SevenSeg.
    v.push_back({14, "SegmentThickness", 0, 'p', {1, 1, 1}, 0, '4', 'i', false, 0, 0});
    v.push_back({14, "SegmentSpacing", 1, 'p', {2, 2, 2}, 0, '4', 'i', false, 0, 0});
    v.push_back({14, "SegmentHorzSpacing", 2, 'p', {3, 3, 3}, 0, '4', 'i', false, 0, 0});
    v.push_back({14, "SegmentVertSpacing", 3, 'p', {4, 4, 4}, 0, '4', 'i', false, 0, 0});
    v.push_back({14, "SegmentNumber", 4, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    // SegmentLampN has index N + 4 and slot N - 1: SegmentLamp16 is index 20 and slot 15, the last
    // of the 16 slots lampSlotCount gives for type 14.
    lampRun(v, 14, "SegmentLamp", 1, 16, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    v.push_back({14, "SegmentSlope", 21, 'p', {28, 28, 28}, 0, '4', 'i', false, 0, 0});
    v.push_back({14, "Chop", 22, 'p', {30, 30, 30}, 0, '4', 'i', false, 0, 0});
    // Names such as Edit1, Edit6 and Edit10 are what the lookup compares, letter by letter. A more
    // telling name here would stop the control from being found.
    v.push_back({14, "Edit1", 23, 'p', {31, 31, 31}, 0, '4', 'i', false, 0, 0});
    v.push_back({14, "Edit6", 24, 'p', {34, 34, 34}, 0, '4', 'i', false, 0, 0});
    v.push_back({14, "Edit10", 25, 'p', {37, 37, 37}, 0, '4', 'i', false, 0, 0});
    v.push_back({14, "SegmentBackgroundColour", 0, 'p', {5, 5, 5}, 0, '4', 'c', false, 0, 0});
    v.push_back({14, "SegmentOffColour", 1, 'p', {7, 7, 7}, 0, '4', 'c', false, 0, 0});
    v.push_back({14, "SegmentOnColour", 2, 'p', {6, 6, 6}, 0, '4', 'c', false, 0, 0});
    v.push_back({14, "SegmentDPRight", 0, 'p', {8, 8, 8}, 0, '1', 'k', false, 0, 0});
    v.push_back({14, "SegmentDPOn", 1, 'p', {9, 9, 9}, 0, '1', 'k', false, 0, 0});
    v.push_back({14, "Segment16", 2, 'p', {10, 10, 10}, 0, '1', 'k', false, 0, 0});
    v.push_back({14, "SegmentProgrammable", 3, 'p', {11, 11, 11}, 0, '1', 'k', false, 0, 0});
    v.push_back({14, "SegmentZeroOn", 4, 'p', {29, 29, 29}, 0, '1', 'k', false, 0, 0});
    v.push_back({14, "SegmentAutoDP", 6, 'p', {33, 33, 33}, 0, '1', 'k', false, 0, 0});
    v.push_back({14, "DigitAlpha", 8, 'p', {38, 38, 38}, 0, '1', 'k', false, 0, 0});
    v.push_back({14, "SegmentDPOff", 9, 'p', {39, 39, 39}, 0, '1', 'k', false, 0, 0});
    v.push_back({14, "SegmentStyle", 0, 'p', {32, 32, 32}, 0, '1', 'x', false, 0, 0});
    // Type 15, Video.
    v.push_back({15, "VideoNumber", 0, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    // Type tag 5, not to be confused with VideoNumber in base tag 5 just above.
    v.push_back({15, "LeftSkew", 1, 'p', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    v.push_back({15, "RightSkew", 2, 'p', {6, 6, 6}, 0, '4', 'i', false, 0, 0});
    // Type 16, AceMatrix.
    v.push_back({16, "AceSize", 0, 'p', {1, 1, 1}, 0, '4', 'i', true, 7, 0});
    v.push_back({16, "AceFlip180", 0, 'p', {2, 2, 2}, 0, '1', 'k', false, 0, 0});
    v.push_back({16, "AceVertical", 1, 'p', {5, 5, 5}, 0, '1', 'k', false, 0, 0});
    v.push_back({16, "AceOnColour", 2, 'p', {3, 3, 3}, 0, '4', 'c', false, 0, 0});
    v.push_back({16, "AceOffColour", 1, 'p', {4, 4, 4}, 0, '4', 'c', false, 0, 0});
    v.push_back({16, "AceBGColour", 0, 'p', {6, 6, 6}, 0, '4', 'c', false, 0, 0});
    // Type 17, ProconnMatrix.
    v.push_back({17, "ProconnSize", 0, 'p', {1, 1, 1}, 0, '4', 'i', false, 0, 0});
    v.push_back({17, "ProconnOnColour", 2, 'p', {2, 2, 2}, 0, '4', 'c', false, 0, 0});
    v.push_back({17, "ProconnOffColour", 1, 'p', {3, 3, 3}, 0, '4', 'c', false, 0, 0});
    v.push_back({17, "ProconnBGColour", 0, 'p', {4, 4, 4}, 0, '4', 'c', false, 0, 0});
    // Type 18, Led.
    v.push_back({18, "LEDNumber", 0, 'b', {5, 5, 5}, 0, '4', 'n', false, 0, 0});
    // LEDNumber and LEDDigit both name base tag 5, so readField gives the same number for either,
    // and a store through one row replaces what the other reads. LEDNumber is also the only 'n'
    // row in the table that is not on tag 57.
    v.push_back({18, "LEDDigit", 1, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    // The default is -1 and not 0, so a record without the tag can be told apart from one that
    // stores 0.
    v.push_back({18, "LEDSegment", 0, 'p', {4, 4, 4}, 0, '4', 'x', true, -1, 0});
    v.push_back({18, "LEDStyle", 1, 'p', {3, 3, 3}, 0, '4', 'x', true, 0, 0});
    v.push_back({18, "LEDLed", 0, 'p', {5, 5, 5}, 0, '1', 'k', false, 0, 0});
    v.push_back({18, "LEDNoOutline", 1, 'p', {6, 6, 6}, 0, '1', 'k', false, 0, 0});
    v.push_back({18, "LEDNoShadow", 2, 'p', {7, 7, 7}, 0, '1', 'k', false, 0, 0});
    v.push_back({18, "LEDOnColour", 2, 'p', {1, 1, 1}, 0, '4', 'c', true, i32(0xFFFF0000u), 0});
    v.push_back({18, "LEDOffColour", 1, 'p', {2, 2, 2}, 0, '4', 'c', false, 0, 0});
    // Type 19, DotAlpha.
    v.push_back({19, "DotAlphaNumber", 4, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    // The four size rows of this type have defaults (2, 2, 1 and 2). Type 22 uses the same tags 1,
    // 2, 8 and 4 without defaults, so the same missing tag reads as 0 with false there.
    v.push_back({19, "DotAlphaXSize", 0, 'p', {1, 1, 1}, 0, '4', 'i', true, 2, 0});
    v.push_back({19, "DotAlphaYSize", 1, 'p', {2, 2, 2}, 0, '4', 'i', true, 2, 0});
    v.push_back({19, "DotAlphaDotSpacing", 2, 'p', {8, 8, 8}, 0, '4', 'i', true, 1, 0});
    v.push_back({19, "DotAlphaDigitSpacing", 3, 'p', {4, 4, 4}, 0, '4', 'i', true, 2, 0});
    v.push_back({19, "DotAlphaOnColour", 2, 'p', {5, 5, 5}, 0, '4', 'c', false, 0, 0});
    v.push_back({19, "DotAlphaOffColour", 1, 'p', {6, 6, 6}, 0, '4', 'c', false, 0, 0});
    v.push_back({19, "DotAlphaBackColour", 0, 'p', {7, 7, 7}, 0, '4', 'c', false, 0, 0});
    // Type 22, DotAlpha.
    v.push_back({22, "EpochAlphaXSize", 0, 'p', {1, 1, 1}, 0, '4', 'i', false, 0, 0});
    v.push_back({22, "EpochAlphaYSize", 1, 'p', {2, 2, 2}, 0, '4', 'i', false, 0, 0});
    v.push_back({22, "EpochAlphaDotSpacing", 2, 'p', {8, 8, 8}, 0, '4', 'i', false, 0, 0});
    v.push_back({22, "EpochAlphaDigitSpacing", 3, 'p', {4, 4, 4}, 0, '4', 'i', false, 0, 0});
    v.push_back({22, "EpochAlphaOnColour", 2, 'p', {5, 5, 5}, 0, '4', 'c', false, 0, 0});
    v.push_back({22, "EpochAlphaOffColour", 1, 'p', {6, 6, 6}, 0, '4', 'c', false, 0, 0});
    v.push_back({22, "EpochAlphaBackColour", 0, 'p', {7, 7, 7}, 0, '4', 'c', false, 0, 0});
    // Type 26, MatrixAlpha.
    v.push_back({26, "MatrixAlphaNumber", 3, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    v.push_back({26, "MatrixAlphaXSize", 0, 'p', {1, 1, 1}, 0, '4', 'i', false, 0, 0});
    v.push_back({26, "MatrixAlphaYSize", 1, 'p', {2, 2, 2}, 0, '4', 'i', false, 0, 0});
    v.push_back({26, "MatrixAlphaDotSpacing", 2, 'p', {7, 7, 7}, 0, '4', 'i', false, 0, 0});
    // The colour tags are 4, 5 and 6 here, one lower than the 5, 6 and 7 of types 19 and 22, so
    // rows cannot be copied between these alphas unchanged.
    v.push_back({26, "MatrixAlphaOnColour", 2, 'p', {4, 4, 4}, 0, '4', 'c', false, 0, 0});
    v.push_back({26, "MatrixAlphaOffColour", 1, 'p', {5, 5, 5}, 0, '4', 'c', false, 0, 0});
    v.push_back({26, "MatrixAlphaBackgroundColour", 0, 'p', {6, 6, 6}, 0, '4', 'c', false, 0, 0});
    // Type 20, Checkbox.
    v.push_back({20, "CheckboxNumber", 0, 'b', {24, 24, 24}, 0, '4', 'i', false, 0, 0});
    // Type 21, BFMLED.
    v.push_back({21, "BFMSizeX", 0, 'p', {1, 1, 1}, 0, '4', 'i', true, 4, 0});
    v.push_back({21, "BFMSizeY", 1, 'p', {2, 2, 2}, 0, '4', 'i', true, 4, 0});
    v.push_back({21, "BFMDigitSpacing", 2, 'p', {3, 3, 3}, 0, '4', 'i', true, 4, 0});
    v.push_back({21, "BFMLEDSize", 3, 'p', {7, 7, 7}, 0, '4', 'i', true, 4, 0});
    v.push_back({21, "BFMOnColour", 2, 'p', {4, 4, 4}, 0, '4', 'c', true, i32(0xFFFF0000u), 0});
    v.push_back({21, "BFMOffColour", 1, 'p', {5, 5, 5}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    v.push_back({21, "BFMBackColour", 0, 'p', {6, 6, 6}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    // Type 25, Alpha.
    v.push_back({25, "Edit2", 0, 'p', {6, 6, 6}, 0, 'F', 'f', false, 0, 0});
    // Size mark 'F' and kind 'f' set these six rows apart from the integer edits. readField does
    // not check for that and would return the first four bytes as a plain integer.
    v.push_back({25, "Edit3", 1, 'p', {7, 7, 7}, 0, 'F', 'f', false, 0, 0});
    v.push_back({25, "Edit4", 2, 'p', {8, 8, 8}, 0, 'F', 'f', false, 0, 0});
    v.push_back({25, "Edit5", 3, 'p', {9, 9, 9}, 0, 'F', 'f', false, 0, 0});
    v.push_back({25, "Edit7", 4, 'p', {10, 10, 10}, 0, 'F', 'f', false, 0, 0});
    v.push_back({25, "Edit9", 6, 'p', {11, 11, 11}, 0, 'F', 'f', false, 0, 0});
    v.push_back({25, "AlphaNewNumber", 7, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    v.push_back({25, "AlphaNewBackground", 0, 'p', {3, 3, 3}, 0, '4', 'c', false, 0, 0});
    v.push_back({25, "AlphaNewOff", 1, 'p', {2, 2, 2}, 0, '4', 'c', false, 0, 0});
    v.push_back({25, "AlphaNewOn", 2, 'p', {1, 1, 1}, 0, '4', 'c', false, 0, 0});
    v.push_back({25, "Reversed", 0, 'p', {5, 5, 5}, 64, '1', 'k', false, 0, 0});
    v.push_back({25, "seg16", 1, 'p', {15, 15, 15}, 0, '1', 'k', false, 0, 0});
    // Three controls share type tag 12 and differ in index: 0, 1 and 2. readField gives the same
    // number for each of them, so the index is what tells the rows apart.
    v.push_back({25, "OldCharset", 0, 'p', {12, 12, 12}, 0, '1', 'r', false, 0, 0});
    v.push_back({25, "NewCharset", 1, 'p', {12, 12, 12}, 0, '1', 'r', false, 0, 0});
    v.push_back({25, "BFMCharset", 2, 'p', {12, 12, 12}, 0, '1', 'r', false, 0, 0});
    // Type 27, Border.
    v.push_back({27, "BorderBorderWidth", 0, 'p', {2, 2, 2}, 0, '4', 'i', true, 1, 0});
    v.push_back({27, "BorderBorderSpacing", 1, 'p', {8, 8, 8}, 0, '4', 'i', false, 0, 0});
    v.push_back({27, "BorderOuterColour", 23, 'p', {1, 1, 1}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    v.push_back({27, "BorderInnerColour", 24, 'p', {5, 5, 5}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    // BorderOuter and BorderInner both live in tag 4, so storing through either row replaces the
    // whole value. Only the outer row has a default: without the tag it reads 1 with true, while
    // BorderInner reads 0 with false.
    v.push_back({27, "BorderOuter", 1, 'p', {4, 4, 4}, 0, '4', 'k', true, 1, 0});
    v.push_back({27, "BorderInner", 2, 'p', {4, 4, 4}, 0, '4', 'k', false, 0, 0});
    // Type 28, SevenSegBlock.
    v.push_back({28, "SSWidth", 0, 'p', {25, 25, 25}, 0, '4', 'i', false, 0, 0});
    v.push_back({28, "SSHeight", 1, 'p', {26, 26, 26}, 0, '4', 'i', false, 0, 0});
    v.push_back({28, "SSRows", 2, 'p', {20, 20, 20}, 0, '4', 'i', false, 0, 0});
    v.push_back({28, "SSColumns", 3, 'p', {21, 21, 21}, 0, '4', 'i', false, 0, 0});
    v.push_back({28, "SSRowSpacing", 4, 'p', {22, 22, 22}, 0, '4', 'i', false, 0, 0});
    v.push_back({28, "SSColumnSpacing", 5, 'p', {23, 23, 23}, 0, '4', 'i', false, 0, 0});
    v.push_back({28, "SSThickness", 6, 'p', {1, 1, 1}, 0, '4', 'i', false, 0, 0});
    v.push_back({28, "SSSpacing", 7, 'p', {2, 2, 2}, 0, '4', 'i', false, 0, 0});
    v.push_back({28, "SSHorzSpacing", 8, 'p', {3, 3, 3}, 0, '4', 'i', false, 0, 0});
    v.push_back({28, "SSVertSpacing", 9, 'p', {4, 4, 4}, 0, '4', 'i', false, 0, 0});
    v.push_back({28, "SSAngle", 10, 'p', {18, 18, 18}, 0, '4', 'i', false, 0, 0});
    v.push_back({28, "SSSlant", 11, 'p', {12, 12, 12}, 0, '4', 'i', false, 0, 0});
    v.push_back({28, "SSChop", 12, 'p', {14, 14, 14}, 0, '4', 'i', false, 0, 0});
    v.push_back({28, "SSCentre", 13, 'p', {15, 15, 15}, 0, '4', 'i', false, 0, 0});
    v.push_back({28, "SSOffset", 23, 'p', {28, 28, 28}, 0, '4', 'i', false, 0, 0});
    // The slot is -2, as for LampNumber of type 6: one control for many lamps, here the 48 slots
    // that lampSlotCount gives for type 28.
    v.push_back({28, "SSBNumber", 14, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, -2});
    v.push_back({28, "SSBackColour", 0, 'p', {5, 5, 5}, 0, '4', 'c', false, 0, 0});
    v.push_back({28, "SSOffColour", 1, 'p', {7, 7, 7}, 0, '4', 'c', false, 0, 0});
    v.push_back({28, "SSOnColour", 2, 'p', {6, 6, 6}, 0, '4', 'c', false, 0, 0});
    v.push_back({28, "SegmentBlockStyle", 0, 'p', {16, 16, 16}, 0, '1', 'x', false, 0, 0});
    v.push_back({28, "SSDPRight", 0, 'p', {8, 8, 8}, 0, '1', 'k', false, 0, 0});
    v.push_back({28, "SS14Seg", 3, 'p', {10, 10, 10}, 0, '1', 'k', false, 0, 0});
    // Type 31, BFM Video.
    v.push_back({31, "BFMVideoNumber", 0, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    v.push_back({31, "Video600800V", 0, 'p', {1, 1, 1}, 0, '4', 'r', false, 0, 0});
    // The four video rows share type tag 1 and are told apart by index 0 to 3, in the same way as
    // the charset rows of type 25.
    v.push_back({31, "Video480640V", 1, 'p', {1, 1, 1}, 0, '4', 'r', false, 0, 0});
    v.push_back({31, "Video800600H", 2, 'p', {1, 1, 1}, 0, '4', 'r', false, 0, 0});
    v.push_back({31, "Video640480H", 3, 'p', {1, 1, 1}, 0, '4', 'r', false, 0, 0});
    // Type 32, IGTvfd.
    v.push_back({32, "IGTVFDNumber", 0, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    v.push_back({32, "IGTVFDDotSize", 1, 'p', {1, 1, 1}, 0, '4', 'i', false, 0, 0});
    v.push_back({32, "IGTVFDDotSpacing", 2, 'p', {2, 2, 2}, 0, '4', 'i', false, 0, 0});
    v.push_back({32, "IGTVFDOnColour", 2, 'p', {3, 3, 3}, 0, '4', 'c', false, 0, 0});
    v.push_back({32, "IGTVFDOffColour", 1, 'p', {4, 4, 4}, 0, '4', 'c', false, 0, 0});
    v.push_back({32, "IGTVFDBackgroundColour", 0, 'p', {5, 5, 5}, 0, '4', 'c', false, 0, 0});
    // Type 34, Epoch Matrix.
    v.push_back({34, "EpochMatrixSize", 0, 'p', {1, 1, 1}, 0, '4', 'i', true, 7, 0});
    // The colour index follows neither the name nor the tag: index 3 is the first On colour (tag
    // 6), index 4 the second (tag 7) and index 2 the third (tag 3). A caller of colourField has to
    // pass the index from this table, not one counted from the names.
    v.push_back({34, "EpochMatrixOnColour", 3, 'p', {6, 6, 6}, 0, '4', 'c', false, 0, 0});
    v.push_back({34, "EpochMatrixOn2Colour", 4, 'p', {7, 7, 7}, 0, '4', 'c', false, 0, 0});
    v.push_back({34, "EpochMatrixOn3Colour", 2, 'p', {3, 3, 3}, 0, '4', 'c', false, 0, 0});
    v.push_back({34, "EpochMatrixOffColour", 1, 'p', {4, 4, 4}, 0, '4', 'c', false, 0, 0});
    v.push_back({34, "EpochMatrixBackColour", 0, 'p', {5, 5, 5}, 0, '4', 'c', false, 0, 0});
    // Type 35, PlasmaDisplay.
    v.push_back({35, "PlasmaSize", 0, 'p', {1, 1, 1}, 0, '4', 'i', true, 7, 0});
    v.push_back({35, "PlasmaOnColour", 2, 'p', {2, 2, 2}, 0, '4', 'c', false, 0, 0});
    v.push_back({35, "PlasmaOffColour", 1, 'p', {3, 3, 3}, 0, '4', 'c', false, 0, 0});
    v.push_back({35, "PlasmaBackColour", 0, 'p', {4, 4, 4}, 0, '4', 'c', false, 0, 0});
    // Type 36, BFM Colour LED.
    v.push_back({36, "BFMColourLedSize", 0, 'p', {1, 1, 1}, 0, '4', 'i', true, 7, 0});
    v.push_back({36, "BFMColourLedSpacing", 1, 'p', {5, 5, 5}, 0, '4', 'i', true, 2, 0});
    v.push_back({36, "BFMColourLedOff", 1, 'p', {3, 3, 3}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    v.push_back({36, "BFMColourLedBack", 0, 'p', {4, 4, 4}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    // Type 38, RGB Led.
    v.push_back({38, "RGBLedNumber", 0, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    v.push_back({38, "RedNumber", 1, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, 0});
    // Slots 0 to 3 of tag 57 are red, green, blue and white in that order, which uses up the four
    // slots lampSlotCount gives for this type.
    v.push_back({38, "GreenNumber", 2, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, 1});
    v.push_back({38, "BlueNumber", 3, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, 2});
    v.push_back({38, "WhiteNumber", 4, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, 3});
    v.push_back({38, "RGBLedShape", 0, 'p', {3, 3, 3}, 0, '4', 'x', true, 0, 0});
    v.push_back({38, "RGBMuxLed", 0, 'p', {6, 6, 6}, 0, '1', 'k', true, 1, 0});
    v.push_back({38, "RGBNoOutline", 1, 'p', {7, 7, 7}, 0, '1', 'k', false, 0, 0});
    v.push_back({38, "RGBNoShadow", 2, 'p', {8, 8, 8}, 0, '1', 'k', false, 0, 0});
    // Only the first of the eight colours has a default. RGBColour1 to RGBColour7 read 0 with
    // false when their tags are absent.
    v.push_back({38, "RGBColour0", 1, 'p', {2, 2, 2}, 0, '4', 'c', true, i32(0xFF7F0000u), 0});
    v.push_back({38, "RGBColour1", 2, 'p', {9, 9, 9}, 0, '4', 'c', false, 0, 0});
    v.push_back({38, "RGBColour2", 3, 'p', {10, 10, 10}, 0, '4', 'c', false, 0, 0});
    v.push_back({38, "RGBColour3", 4, 'p', {11, 11, 11}, 0, '4', 'c', false, 0, 0});
    v.push_back({38, "RGBColour4", 5, 'p', {12, 12, 12}, 0, '4', 'c', false, 0, 0});
    v.push_back({38, "RGBColour5", 6, 'p', {13, 13, 13}, 0, '4', 'c', false, 0, 0});
    v.push_back({38, "RGBColour6", 7, 'p', {14, 14, 14}, 0, '4', 'c', false, 0, 0});
    v.push_back({38, "RGBColour7", 8, 'p', {15, 15, 15}, 0, '4', 'c', false, 0, 0});
    // Type 39, ReelBonusReel.
    v.push_back({39, "RBBackground", 0, 'p', {8, 8, 8}, 0, 'B', 'b', false, 0, 0});
    v.push_back({39, "RBOnImage1", 2, 'p', {3, 3, 3}, 0, 'B', 'b', false, 0, 0});
    v.push_back({39, "RBOnImage2", 3, 'p', {4, 4, 4}, 0, 'B', 'b', false, 0, 0});
    v.push_back({39, "RBOnImage3", 4, 'p', {5, 5, 5}, 0, 'B', 'b', false, 0, 0});
    v.push_back({39, "RBOnImage4", 5, 'p', {6, 6, 6}, 0, 'B', 'b', false, 0, 0});
    v.push_back({39, "RBNumber", 1, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    v.push_back({39, "RBSymbolPos", 0, 'p', {2, 2, 2}, 0, '4', 'i', true, 0, 0});
    // The four rows share tag 57 and have slot -1, so they differ only in name and index.
    lampRun(v, 39, "RBLamp", 1, 4, {0, 1, 2, 3}, {-1, -1, -1, -1});
    // Type 40, Video.
    v.push_back({40, "MAYGAYVideoNumber", 0, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    v.push_back({40, "MaygayVideoQuality", 0, 'p', {1, 1, 1}, 0, '4', 'x', true, 0, 0});
    // The default of 0 looks idle but makes readField return true for a record without the tag,
    // where a plain check box row would return false.
    v.push_back({40, "MaygayVideoVertical", 0, 'p', {2, 2, 2}, 0, '1', 'k', true, 0, 0});
    // Type 41, Prism Lamp.
    v.push_back({41, "PrismOffImage", 1, 'p', {3, 3, 3}, 0, 'B', 'b', false, 0, 0});
    v.push_back({41, "PrismImage1", 2, 'p', {1, 1, 1}, 0, 'B', 'b', false, 0, 0});
    v.push_back({41, "PrismImage2", 3, 'p', {2, 2, 2}, 0, 'B', 'b', false, 0, 0});
    v.push_back({41, "PrismMask1", 17, 'p', {4, 4, 4}, 0, 'B', 'b', false, 0, 0});
    v.push_back({41, "PrismMask2", 18, 'p', {5, 5, 5}, 0, 'B', 'b', false, 0, 0});
    v.push_back({41, "PrismSpacingH", 0, 'p', {6, 6, 6}, 0, '4', 'i', true, 2, 0});
    v.push_back({41, "PrismAngle", 1, 'p', {9, 9, 9}, 0, '4', 'i', true, 40, 0});
    v.push_back({41, "PrismSpacingV", 2, 'p', {11, 11, 11}, 0, '4', 'i', true, 2, 0});
    // Kind 'k' with size mark '4', while PrismLine below is 'k' with '1'. The kind therefore does
    // not tell how wide the stored value is.
    v.push_back({41, "PrismStyle", 0, 'p', {7, 7, 7}, 0, '4', 'k', true, 0, 0});
    v.push_back({41, "PrismHorizontal", 1, 'p', {8, 8, 8}, 76, '1', 'k', false, 0, 0});
    v.push_back({41, "PrismLine", 2, 'p', {10, 10, 10}, 0, '1', 'k', true, 1, 0});
    v.push_back({41, "PrismLamp1", 0, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, -1});
    v.push_back({41, "PrismLamp2", 1, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, -1});
    // Type 43, LightSource.
    v.push_back({43, "LightSourceImage", 2, 'p', {1, 1, 1}, 0, 'B', 'b', false, 0, 0});
    v.push_back({43, "LightSourceIntensity", 1, 'p', {2, 2, 2}, 0, '4', 'i', true, 30, 0});
    // Type 45, FlipReel.
    v.push_back({45, "FlipReelNumber", 0, 'b', {5, 5, 5}, 0, '4', 'i', false, 0, 0});
    v.push_back({45, "FlipReelStops", 1, 'p', {1, 1, 1}, 0, '4', 'i', true, 16, 0});
    v.push_back({45, "FlipReelSteps", 2, 'p', {2, 2, 2}, 0, '4', 'i', true, 320, 0});
    v.push_back({45, "FlipReelOffset", 3, 'p', {3, 3, 3}, 0, '4', 'i', true, 0, 0});
    v.push_back({45, "FlipReelBorderWidth", 4, 'p', {4, 4, 4}, 0, '4', 'i', true, 1, 0});
    // Only the first three slots of tag 57 have a row, though lampSlotCount gives 24 for this
    // type. Code that walks the lamps of a flip reel cannot rely on the table to list them.
    v.push_back({45, "FlipReelLamp1", 5, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, 0});
    v.push_back({45, "FlipReelLamp2", 6, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, 1});
    v.push_back({45, "FlipReelLamp3", 7, 'b', {57, 57, 57}, 0, '4', 'n', false, 0, 2});
    v.push_back({45, "FlipReelBorderColour", 23, 'p', {5, 5, 5}, 0, '4', 'c', true, i32(0xFF000000u), 0});
    v.push_back({45, "FlipReelLamps", 2, 'p', {6, 6, 6}, 0, '1', 'k', false, 0, 0});
    // The control name says nothing about the field: it is type tag 11 with base tag 60 behind it,
    // the same fallback as ReelInverted and BandReelInverted.
    v.push_back({45, "CheckBox4", 4, 'p', {11, 11, 11}, 60, '1', 'k', false, 0, 0});
    v.push_back({45, "FlipReelBand", 14, 'p', {8, 8, 8}, 0, 'B', 'b', false, 0, 0});
    v.push_back({45, "FlipReelMask1", 17, 'p', {7, 7, 7}, 0, 'B', 'b', false, 0, 0});
    v.push_back({45, "FlipReelMask2", 18, 'p', {10, 10, 10}, 0, 'B', 'b', false, 0, 0});
    v.push_back({45, "FlipReelMask3", 19, 'p', {14, 14, 14}, 0, 'B', 'b', false, 0, 0});
    return v;
}

} // namespace

// Hands out a reference to the one table, so rows and the name pointers in them stay valid until
// the program ends.
const std::vector<PropertyDescriptor>& propertyDescriptors()
{
    // The static is set up once, even if several threads ask first at the same time, and that also
    // keeps lampRun from adding its names twice. The name store is finished while the table is
    // still being built, so at exit it is destroyed after the table that points into it.
    static const std::vector<PropertyDescriptor> table = makeTable();
    return table;
}

// How many lamp numbers a component of this type can hold, which may be more than the controls
// shown at once: a lamp has 12, seen as three pages of four.
int lampSlotCount(int type)
{
    switch (type) {
    case 3: return 15;
    case 4: return 12;
    case 5:
    case 41: return 2;
    case 6: return 64;
    case 8: return 40;
    case 14: return 16;
    case 28: return 48;
    case 38:
    case 39: return 4;
    case 45: return 24;
    // Other types answer 1, including those with no lamp row and numbers that are no type at all,
    // so the result does not prove that a component has a lamp.
    default: return 1;
    }
}

// Turns the first lamp shown into a page number 0, 1 or 2, which indexes pageTags. Callers rely on
// the result being in that range for any int.
int lampPageOf(int firstLamp)
{
    // Lamps 4 to 7 give page 1, 8 to 11 page 2, and 12 wraps to page 0. In C++ the remainder of a
    // negative number is not positive, so -4 gives -1 at first; adding 3 and taking the remainder
    // again makes it 2.
    return ((firstLamp / 4) % 3 + 3) % 3;
}

// Copies the matching row into out and leaves out untouched when there is none. Type 33 has a
// property page but no rows, so any name fails for it.
bool findDescriptor(int type, std::string_view control, PropertyDescriptor& out)
{
    for (const PropertyDescriptor& row : propertyDescriptors()) {
        // Both parts are needed, since DotMatrixSize occurs under types 13, 44 and 46. The name is
        // compared as text and with regard to case.
        if (row.type == type && control == row.control) {
            out = row;
            return true;
        }
    }
    return false;
}

bool findDescriptor(const tamb::RecTags& record, bool recordDecoded, std::string_view control,
                    PropertyDescriptor& out)
{
    // The flag is tested first, so the type of a record that was not decoded is never used. A row
    // found this way belongs to the record's own type, which storeField needs when it asks for the
    // tag width.
    return recordDecoded && findDescriptor(record.type, control, out);
}

// Finds a colour by its number within the type instead of by control name, and reports where it is
// stored and what it defaults to. The four outputs keep their old values when it returns false.
bool colourField(int type, int colourIndex, char& store, int& tag, bool& hasDefault,
                 std::int32_t& defaultValue)
{
    for (const PropertyDescriptor& row : propertyDescriptors()) {
        // The kind must be tested because an index is shared between kinds: in type 4, index 2 is
        // also OnImage1, Number3 and NoOutline. With kind 'c' it can only be LampColour1.
        if (row.type == type && row.kind == 'c' && row.index == colourIndex) {
            store = row.store;
            // Only the tag of the first lamp page is given: colour 2 of type 4 yields tag 4, never
            // 50 or 66. For a colour on another page use the row itself with readField.
            tag = row.pageTags[0];
            hasDefault = row.hasDefault;
            defaultValue = row.defaultValue;
            return true;
        }
    }
    return false;
}

// Reads a tag as a number whatever its length. On false, value is left as it was, so a caller that
// needs 0 has to set it.
bool tagIntValue(const tamb::TagList& list, int tag, std::int32_t& value)
{
    const tamb::RecTagEntry* e = tamb::findTag(list, tag);
    // A tag that is there but empty counts as absent, which lets readField go on to the fallback
    // or the default.
    if (!e || e->value.empty())
        return false;
    // The first four bytes are read as little-endian and the rest ignored: 10 00 00 00 gives 16. A
    // single byte is taken as unsigned, so FF gives 255 and not -1. Two or three bytes give 0.
    if (e->value.size() >= 4)
        value = tamb::readLeI32(e->value.data());
    else if (e->value.size() == 1)
        value = e->value[0];
    else
        value = 0;
    // Also reached for a value of two or three bytes, which therefore counts as a stored 0 and
    // hides any default.
    return true;
}

// Looks in the row's own tag, then the fallback base tag, then the default, and stops at the first
// that answers. The slot column plays no part: for a row on tag 57 the result is the number at the
// start of the tag, whichever lamp the row stands for.
bool readField(const tamb::RecTags& record, const PropertyDescriptor& row, int firstLamp, std::int32_t& value)
{
    // The page is worked out for any row. That does no harm to rows without pages, because their
    // three tags are equal.
    const int tag = row.pageTags[static_cast<std::size_t>(lampPageOf(firstLamp))];
    const tamb::TagList& list = row.store == 'b' ? record.base : record.typeTags;
    if (tagIntValue(list, tag, value))
        return true;
    // Zero means no fallback, so tag 0 could not serve as one. The fallback is looked up in the
    // base list, even though the rows that have one keep their own tag among the type tags.
    if (row.fallbackTag != 0 && tagIntValue(record.base, row.fallbackTag, value))
        return true;
    // Returns true although the record holds nothing, so true means a usable value and not that
    // the tag exists. Use findTag to learn the latter.
    if (row.hasDefault) {
        value = row.defaultValue;
        return true;
    }
    // tagIntValue leaves value alone when it fails, so it is cleared here and the caller never
    // sees a number left from an earlier field.
    value = 0;
    return false;
}

// The list and baseList must speak of the same list. Tag 5 of type 3 is ReelNumber in one and
// ReelSteps in the other, and a wrong flag would ask for the width of the wrong field.
void storeTagInt(tamb::TagList& list, int type, int tag, bool baseList, std::int32_t value)
{
    // A one-byte tag keeps only the low eight bits: 256 is stored as 0, and -1 as 255, which
    // tagIntValue reads back as 255. The range has to be checked before the call.
    if (tamb::scalarTagWidth(type, tag, baseList) == 1)
        tamb::setTagByte(list, tag, static_cast<std::uint8_t>(value));
    else
        tamb::setTagInt(list, tag, value);
}

// Writes a value so that readField with the same row and first lamp finds it again. The row must
// belong to the record's type, because the width is looked up under record.type while the tag
// comes from the row.
void storeField(tamb::RecTags& record, const PropertyDescriptor& row, int firstLamp, std::int32_t value)
{
    const int tag = row.pageTags[static_cast<std::size_t>(lampPageOf(firstLamp))];
    // This branch does not look at the store column and treats the row's own tag as a type tag.
    // That fits the table, where each row with a fallback has store 'p'; a base row given a
    // fallback would go astray here.
    if (row.fallbackTag != 0) {
        storeTagInt(record.base, record.type, row.fallbackTag, true, value);
        // readField prefers the type tag, so an old one left alone would hide the new base value.
        // For ReelReversed a record with both 19 and 64 gets both written; one without 19 gets
        // only 64 and is not given a 19.
        if (tamb::findTag(record.typeTags, tag))
            storeTagInt(record.typeTags, record.type, tag, false, value);
        return;
    }
    // The same test as in readField, so both agree on the list. For rows without a fallback the
    // tag is written even when the value equals the default.
    if (row.store == 'b')
        storeTagInt(record.base, record.type, tag, true, value);
    else
        storeTagInt(record.typeTags, record.type, tag, false, value);
}

// Writes a base tag directly, without a table row, and avoids adding a tag that would say no more
// than its absence does. The caller supplies the default, which should be the one used when
// reading.
void setBaseField(tamb::RecTags& record, int tag, std::int32_t value, std::int32_t defaultValue)
{
    // Only a missing tag may be skipped. With default 0, a record that holds 5 and is set back to
    // 0 must still be written, or the 5 would remain.
    if (!tamb::findTag(record.base, tag) && value == defaultValue)
        return;
    storeTagInt(record.base, record.type, tag, true, value);
}

} // namespace designer
