/*
 * Gives each kind of layout component a plain record whose fields start at usable defaults, so
 * that a parser needs to overwrite just what a source states. The records have no behaviour beyond
 * two constructors that fill arrays, and nothing here checks ranges or keeps related fields in
 * step. Start values also act as markers: many indexes and some settings begin at -1, and several
 * lamp slots begin at -2, which keeps an unwritten slot apart from number 0. Where 0 could be real
 * data, such as the colour black, a separate flag says whether the value was given.
 */
#pragma once
// Typed layout entries: plain value records derived from component records when a layout is
// parsed, read by the renderers, the cabinet and the game loader. Each keeps the index of its
// source record; they are never edited directly (edit the record and rebuild).
#include "layout/tagreaders.h"

#include <array>
#include <string>
#include <vector>

namespace tamb {

// Holds both a raw and a processed form of some colours, so a change to one of them has to be
// carried to the other by whoever fills the record. Nothing in the record links the two.
struct LayoutButton {
    std::int32_t switchNumber = 0;
    std::int32_t key = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t lamp = 0;
    std::uint32_t onColour = 0;
    bool coin = false;
    // Starts at -1 because 0 would be a possible type; test coin before giving this a meaning.
    std::int32_t coinType = -1;
    std::int32_t effect = 0;
    std::int32_t inhibit = -1;
    std::int32_t buttonNumber = 0;
    bool lock = false;
    // A variable-length list that starts empty, separate from the single lamp number above;
    // filling one does not fill the other.
    std::vector<std::int32_t> lamps;
    std::uint32_t offColour = 0;
    // Tells a missing off colour from black, since offColour is 0 in both cases.
    bool hasOffColour = false;
    SharedBytes onPicture;
    SharedBytes offPicture;
    bool noPicture = false;
    std::int32_t fontHeight = 0;
    bool fontBold = false;
    std::uint32_t fontColour = 0;
    std::string fontName;
    std::string caption;
    bool fromLamp = false;
    CommonProps common;
    std::int32_t shape = 0;
    std::int32_t colour2 = 0;
    std::int32_t onColour2 = 0;
    std::int32_t offColourRaw = 0;
    // These flags belong to colour2, onColour2 and offColourRaw, whose 0 is also a valid colour.
    // Set the flag together with the value, or a reader that tests the flag will pass over the
    // colour.
    bool hasColour2 = false, hasOnColour2 = false, hasOffColourRaw = false;
    bool graphic = false;
    SharedBytes onPicture2;
    bool split = false;
    SharedBytes mask1;
    SharedBytes mask2;
    std::int32_t offsetX = 0, offsetY = 0;
    bool led = false;
};

// The on and off colours start with a zero top byte (0xFFFF00, 0xC0C0C0), whereas the LED and
// matrix records below start with 0xFF there. Code that passes a colour from one family to the
// other has to mind the top byte.
struct LayoutLamp {
    std::int32_t number = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t shape = 2;
    std::int32_t outlineWidth = 1;
    std::int32_t roundPercent = 25;
    std::uint32_t onColour = 0xFFFF00;
    std::uint32_t offColour = 0xC0C0C0;
    std::uint32_t outlineColour = 0;
    std::uint32_t fontColour = 0;
    std::int32_t fontHeight = 13;
    bool fontBold = false;
    std::string fontName;
    std::string caption;
    bool overBackground = false;
    // Starts at -1, which no list index can be, so it must be tested before it is used as one.
    std::int32_t detailIndex = -1;
};

struct LayoutLampImage {
    std::int32_t number = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    SharedBytes onPicture;
    SharedBytes offPicture;
    std::int32_t detailIndex = -1;
    // The three settings start at different values (-1, 0 and 1), so clearing them all to zero
    // does not give back a fresh record.
    std::int32_t setting1 = -1, setting2 = 0, setting3 = 1;
};

// Five arrays here have twelve slots: lampNumbers, colour, onPicture, maskPicture and
// multiplyMask. Change their length together, or an index that is valid in one runs past the end
// of another.
struct LampDetail {
    std::int32_t number = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t recordIndex = -1;
    // The empty braces set all twelve numbers to 0, not to the -2 used by the LED records, so a 0
    // in a slot cannot by itself tell an unused slot from lamp 0.
    std::array<std::int32_t, 12> lampNumbers{};
    std::int32_t assignedCount = 0;
    std::array<std::int32_t, 12> colour{};
    bool hasOffColour = false;
    std::int32_t offColour = 0;
    // The field is signed but 0xFF000000 is above the largest int32, so the cast keeps the bit
    // pattern and the stored number is -16777216. Convert back to unsigned before shifting out
    // channels, or the sign bit is carried along.
    std::int32_t outlineColour = static_cast<std::int32_t>(0xFF000000u);
    std::array<SharedBytes, 12> onPicture;
    std::array<SharedBytes, 12> maskPicture;
    std::array<bool, 12> multiplyMask{};
    SharedBytes offPicture;
    SharedBytes overlayPicture;
    bool pictureMode = false;
    bool outline = true;
    bool transparent = false;
    std::int32_t shape = 0;
    std::int32_t vertices = 6, roundness = 10, angle = 90, starDepth = 0;
    std::int32_t captionDx = 0, captionDy = 0;
    bool clickAll = false;
    bool ledInputs = false;
    std::int32_t pieSize = 120, pieStart = 0;
    bool mixMode = false;
    bool keepProportions = false;
    bool layered = false;
    // Texts and fonts both have eight slots, and the single caption and font below are held apart
    // from them.
    std::array<TagText, 8> texts;
    std::array<FontBlock, 8> fonts;
    TagText caption;
    FontBlock font;
    bool showNumber = false;
};
using LayoutLampDef = LampDetail;

struct LayoutLabel {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t alignment = 2;
    std::int32_t fontHeight = 13;
    bool fontBold = false;
    std::uint32_t fontColour = 0;
    std::string fontName;
    std::string caption;
    CommonProps common;
    std::int32_t colour = 0;
    bool hasColour = false;
    bool transparent = true;
    bool hasLamps = false;
};

struct LayoutBitmap {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    SharedBytes picture;
    CommonProps common;
    bool transparent = false;
    std::int32_t stretchFilter = 2;
    SharedBytes extraPicture;
};

struct LayoutFrame {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t shape = 0;
    std::int32_t style = 0;
    CommonProps common;
};

struct LayoutCheckbox {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    CommonProps common;
    bool checked = false;
};

struct LayoutBorder {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    CommonProps common;
    SharedBytes picture;
};

struct LayoutLed {
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0, recordIndex = -1;
    // The off colour is the same channel at about half strength: 0xFF is 255 and 0x80 is 128, both
    // with a full top byte.
    std::uint32_t onColour = 0xFFFF0000;
    std::uint32_t offColour = 0xFF800000;
    std::int32_t style = 0;
    std::int32_t segmentBit = -1;
    bool ledLook = false, plainOutline = false, noHighlights = false;
    // Starts at -2, so neither lamp 0 nor a stored -1 is mistaken for the untouched state.
    std::int32_t lamp = -2;
    std::int32_t assignedLamps = 0;
};

struct LayoutRgbLed {
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0, recordIndex = -1;
    std::int32_t style = 0;
    bool singleChannel = true;
    bool plainOutline = false;
    bool noHighlights = false;
    std::array<std::int32_t, 8> colours{};
    // The eight values are spelled out because a braced list shorter than the array zero-fills the
    // rest: {-1} would give one -1 followed by seven zeros.
    std::array<std::int32_t, 8> stateColours{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<std::int32_t, 4> lamps{-2, -2, -2, -2};
};

struct LayoutPrismLamp {
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0, recordIndex = -1;
    bool hasOffPicture = false, hasPicture1 = false, hasPicture2 = false;
    SharedBytes offPicture, picture1, picture2, mask1, mask2;
    std::int32_t spacingH = 2;
    std::int32_t spacingV = 2;
    std::int32_t style = 0;
    bool horizontal = true;
    std::int32_t angle = 40;
    bool line = true;
    // Both entries are written out for the same reason; a third lamp added without its own -2
    // would start as lamp 0.
    std::array<std::int32_t, 2> lamps{-2, -2};
    std::int32_t assignedLamps = 0;
};

struct LayoutReel {
    std::int32_t number = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t stops = 16;
    // Starts empty and its length is not tied to stops, so compare an index with size() and not
    // with stops.
    std::vector<Bytes> stopPictures;
    SharedBytes bandPicture;
    bool lampsShown = false;
    std::int32_t darkness = 50;
    std::int32_t lamp1 = 0, lamp2 = 0, lamp3 = 0;
    std::int32_t steps = 96;
    std::int32_t offset = 0;
    std::int32_t flag = 0;
    bool inverted = false;
    std::int32_t bandOffset = 0;
    std::int32_t reelHeight = 0;
    bool reversed = false;
    bool extraFlag = false;
    SharedBytes lampMask;
    SharedBytes extraPicture;
    std::int32_t winLines = 1;
    std::int32_t optoFlag = 0;
    bool machineInverted = false;
    // Begins equal to stops, as machineSteps does to steps, but the pairs are independent: writing
    // stops = 12 leaves machineStops at 16.
    std::int32_t machineStops = 16;
    std::int32_t machineSteps = 96;
    // A setting of its own that starts at 1 and is not worked out from the other two; 96 steps
    // over 16 stops would give 6.
    std::int32_t stepsPerStop = 1;
    std::int32_t bounce = 1;
};

// Shares many field names with LayoutReel but not every default: reelHeight starts at 190 here and
// at 0 there. Copying between the two needs the fields set one by one.
struct LayoutReelDetail {
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0;
    std::int32_t recordIndex = -1;
    std::int32_t offset = 0;
    std::int32_t stops = 16;
    std::int32_t steps = 96;
    bool lampsShown = false, customLamps = false, toggle = false;
    std::int32_t stepsPerStop = 1;
    std::int32_t borderWidth = 1;
    std::int32_t winLines = 1;
    std::int32_t winLineWidth = 1;
    std::uint32_t borderColour = 0xFF000000;
    std::int32_t reelHeight = 190;
    bool horizontal = false;
    bool reversed = false;
    bool opaque = false;
    std::int32_t filter = 6;
    std::int32_t numberOffset = 0;
    std::int32_t winLineOffset = 0;
    bool mirrored = false;
    std::uint32_t winLineColour = 0xFF000000;
    std::int32_t reelWidth = 0;
    std::uint32_t backgroundColour = 0xFF000000;
    std::int32_t mirrorBrightness = 64;
    std::int32_t setting41 = 64;
    std::int32_t offColour2 = 0;
    SharedBytes bandPicture, lampMask, lampMask2, lampMask3, gradientPicture, secondBand, extraPicture;
    // Zero-filled, unlike the -2 of the disc reel's lamps, so the two arrays need different tests
    // for an unused slot.
    std::array<std::int32_t, 15> lamps{};
};
using LayoutFancyReel = LayoutReelDetail;

// The user-written constructor means this is not an aggregate, so it cannot be built from a braced
// list of field values.
struct LayoutDiscReel {
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0;
    std::int32_t recordIndex = -1;
    std::int32_t kind = 1;
    std::int32_t steps = 96;
    std::int32_t stops = 12;
    std::int32_t stepsPerStop = 1;
    bool inverted = false;
    std::int32_t optoFlag = 0;
    std::int32_t bounce = 0;
    std::int32_t offset = 0;
    std::int32_t lampOffset = 0;
    std::int32_t outerLampSize = 53;
    std::int32_t innerLampSize = 53;
    std::int32_t outerHigh = 0, outerLow = 0, innerHigh = 0, innerLow = 0;
    bool reversed = false;
    bool lampsShown = true;
    // Starts at 12 like stops but does not follow it; set both when the number of stops changes.
    std::int32_t lampStops = 12;
    bool lampGap = false;
    bool transparentPicture = false;
    SharedBytes discPicture, overlayPicture, lampMask, lampMask2, lampMask1, lampMask3;
    // Has no initialiser here and would hold indeterminate values without the constructor's fill.
    std::array<std::int32_t, 64> lamps;
    std::int32_t bandOffset = 0;
    std::int32_t borderWidth = 1;
    std::uint32_t borderColour = 0xFF000000;
    // horizontal: the band scrolls along x (the designer shows its negation).
    bool bandLampsShown = false, bandCustomLamps = false, horizontal = true, opaque = false;
    std::int32_t visibleStops = 5;
    std::int32_t offLevel = 128;
    // offLevel holds 128 even when no level was given, so read this flag first.
    bool offLevelUsed = false;
    SharedBytes bandPicture, bandMask, bandMask2, secondPicture;
    SharedBytes extraPicture;
    // Uses fill because an initialiser of {-2} would set slot 0 alone and leave the other 63 at 0.
    LayoutDiscReel() { lamps.fill(-2); }
};
using LayoutReelVariant = LayoutDiscReel;

struct LayoutAlpha {
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0;
    std::int32_t count = 16; // characters shown
    bool reversed = false;
    SharedBytes fontPicture; // style 7: 64 glyph cells side by side
    std::uint32_t colour = 0;
    std::int32_t style = 7; // component type: 7 glyph picture, 25 segments
    std::uint32_t onColour = 0xFF00FF00;
    std::uint32_t dimColour = 0xFF002000;
    std::uint32_t background = 0xFF000000;
    // Segment shape of style 25, in layout pixels except slant (degrees) and the percentages.
    float thickness = 2.0f, gap = 0.0f, marginX = 5.0f, marginY = 4.0f, slant = 5.0f, centreRatio = 48.0f;
    float bevel = 90.0f;
    std::int32_t font = 1;   // segment font 0..2
    std::int32_t pitch = 0;  // cell width
    std::int32_t offset = 0; // x of the first cell
    bool sixteenSegment = true;
    std::uint32_t glyphColour = 0xFF00FF00;
    std::int32_t glyphWidth = 17;
};

struct LayoutDotAlpha {
    std::int32_t componentType = 19;
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0;
    std::int32_t dotSizeX = 2, dotSizeY = 2, setting3 = 31, digitSpacing = 2, dotSpacing = 1;
    std::uint32_t onColour = 0xFF00FFFF, offColour = 0xFF002C2C, backgroundColour = 0xFF000000;
};

// Stores a position but no width or height, so code that needs the extent cannot take it from this
// record as it can from LayoutDotAlpha. setting3 also starts at 0 here and at 31 there.
struct LayoutEpochAlpha {
    std::int32_t number = 0, x = 0, y = 0;
    std::int32_t dotSizeX = 2, dotSizeY = 2, setting3 = 0, digitSpacing = 2, dotSpacing = 1, setting9 = 0;
    std::uint32_t onColour = 0xFF00FFFF, offColour = 0xFF002C2C, backgroundColour = 0xFF000000;
};

struct LayoutDotMatrix {
    std::int32_t number = 0, x = 0, y = 0;
    std::int32_t dotSize = 7;
    std::uint32_t onColour = 0xFFFF0000, offColour = 0xFF000000, backgroundColour = 0xFF000000;
};

struct LayoutAceMatrix {
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0;
    std::int32_t dotSize = 7;
    bool flip180 = false;
    bool vertical = false;
    std::uint32_t onColour = 0xFFFF0000, offColour = 0xFF000000, backgroundColour = 0xFF000000;
};

struct LayoutProconnMatrix {
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0;
    std::int32_t dotSize = 3;
    std::uint32_t onColour = 0xFF00FF00, offColour = 0xFF000000, backgroundColour = 0xFF000000;
};

struct LayoutPlasma {
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0;
    std::int32_t dotSize = 5;
    std::uint32_t onColour = 0xFFFF8D1C, offColour = 0xFF000000, backgroundColour = 0xFF000000;
};

// Carries an off and a background colour but no lit colour, unlike the single-colour matrices
// around it.
struct LayoutBfmColourLed {
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0;
    std::int32_t pitch = 7;
    std::int32_t gap = 2;
    std::uint32_t offColour = 0xFF000000, background = 0xFF000000;
};
using LayoutColourLed = LayoutBfmColourLed;

struct LayoutIgtVfd {
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0;
    std::int32_t dotSize = 1;
    std::int32_t dotSpacing = 2;
    std::uint32_t onColour = 0xFF00FF00, offColour = 0xFF000000, backgroundColour = 0xFF000000;
};

// Three lit levels of one channel: bright 0xFF (255), middle 0xAA (170) and dim 0x77 (119).
struct LayoutEpochMatrix {
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0;
    std::int32_t dotSize = 7;
    std::int32_t setting2 = 0;
    std::uint32_t brightColour = 0xFFFF0000, offColour = 0xFF000000, backgroundColour = 0xFF000000,
                  dimColour = 0xFF770000, middleColour = 0xFFAA0000;
};

struct LayoutDotLcd {
    std::int32_t number = 0, x = 0, y = 0;
    std::int32_t size1 = 2, size2 = 2, size3 = 2, spacing = 4;
    std::uint32_t colour1 = 0xFF000000, colour2 = 0xFF95CA56, colour3 = 0xFF95CA56;
};

struct LayoutSevenSeg {
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0;
    bool valid = true; // the parser filled it from a record
    std::int32_t thickness = 3;
    std::int32_t spacing = 1;
    std::int32_t horizontalSpacing = 10;
    std::int32_t verticalSpacing = 6;
    std::uint32_t backgroundColour = 0xFF000000;
    std::uint32_t onColour = 0xFFFF0000;
    std::uint32_t offColour = 0xFF303030;
    bool pointRight = true, pointOn = false, sixteenSegments = false, programmable = false;
    std::int32_t slope = 6;
    bool zeroOn = false;
    std::int32_t chop = 75;
    std::int32_t centre = 50; // x of the sixteen-segment centre column, percent of left + right
    std::int32_t style = 0;
    bool autoPoint = false;
    std::int32_t rotation = 0; // degrees
    std::int32_t setting35 = 1;
    bool flag36 = false;
    std::int32_t shift = 0;                    // horizontal shift of the digit box
    bool digitAlpha = false, pointOff = false; // digitAlpha: the value is a character code
    // Sixteen slots, enough for the sixteen-segment form; the list is written in full so that no
    // slot falls back to 0.
    std::array<std::int32_t, 16> segmentLamps{-2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2};
};

// Describes a grid of digits as one component, with per-digit data in arrays of 48. A digit index
// taken from rows and columns must stay below 48: 6 rows of 8 just fit, 7 rows of 8 do not.
struct LayoutSevenSegBlock {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t recordIndex = -1;
    bool visible = true;
    std::int32_t thickness = 3;
    std::int32_t spacing = 1;
    std::int32_t horizontalSpacing = 64;
    std::int32_t verticalSpacing = 78;
    std::uint32_t backgroundColour = 0xFF000000;
    std::uint32_t onColour = 0xFFFF0000;
    std::uint32_t offColour = 0xFF303030;
    bool pointRight = true;
    bool fourteenSegments = false;
    std::int32_t slant = 6;
    std::int32_t chop = 75;
    std::int32_t centre = 50;
    std::int32_t blockStyle = 0;
    std::int32_t angle = 0;
    std::int32_t rows = 1, columns = 1;
    std::int32_t rowSpacing = 0, columnSpacing = 0;
    std::int32_t digitWidth = 0, digitHeight = 0;
    std::int32_t offset = 0;
    // Per-digit tables: point on, lamp driven, zero shown, automatic point, point off, present.
    std::array<std::array<std::uint8_t, 48>, 6> digitTables{};
    // Eight entries for each of the 48 digits, left uninitialised here; the constructor supplies
    // the start values.
    std::array<std::array<std::int32_t, 8>, 48> digitEntries;
    std::array<std::int32_t, 48> digitLamps;
    std::uint32_t faceColour = 0xC0C0C0;
    LayoutSevenSegBlock()
    {
        // Table 5 marks a digit as present, so all 48 start as present, while the other five
        // tables keep the zeros from their braces.
        digitTables[5].fill(1);
        for (auto& e : digitEntries)
            e.fill(-1);
        // The -1 is needed because 0 could be a real lamp number.
        digitLamps.fill(-1);
    }
};

struct LayoutVideo {
    std::int32_t recordIndex = -1;
    std::int32_t number = 0, x = 0, y = 0, width = 504, height = 296;
    bool visible = true;
};
using LayoutMpu4Video = LayoutVideo;

struct LayoutVideo47 {
    std::int32_t recordIndex = -1;
    std::int32_t number = 0, x = 0, y = 0, width = 368, height = 256;
    std::int32_t setting1 = 0;
    std::int32_t setting2 = 0;
    bool visible = true;
};

// Keeps two sizes: the component's own, which starts at 0 by 0, and the screen's, which starts
// upright at 600 wide and 800 high.
struct LayoutScreenVideo {
    std::int32_t recordIndex = -1;
    std::int32_t number = 0, x = 0, y = 0, width = 0, height = 0;
    std::int32_t mode = 0;
    std::int32_t screenWidth = 600, screenHeight = 800;
    bool visible = true;
    SharedBytes picture;
};

struct LayoutMaygayVideo {
    std::int32_t recordIndex = -1;
    std::int32_t number = 0, x = 0, y = 0, width = 640, height = 300;
    std::int32_t quality = 0;
    std::int32_t vertical = 0;
    bool visible = true;
    SharedBytes picture;
};
using LayoutVideoScreen = LayoutMaygayVideo;

// The graphic LCD panel of the system's own layout package (filled from its manifest).
struct LayoutGraphicLcd {
    // False until a panel with a usable rectangle has been read; readGraphicLcds sets it last,
    // after the other fields.
    bool present = false;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    // This colour and the clear colour stay in force when the manifest gives none or one that
    // cannot be parsed.
    std::uint32_t drivenColour = 0xFF2C3448;
    std::uint32_t clearColour = 0xFFC8DC90;
};

} // namespace tamb
