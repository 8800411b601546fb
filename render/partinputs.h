#pragma once
// What the static part and button renderers read of a layout component: small value records that
// the cabinet fills from the layout document's typed entries.
#include <cstdint>
#include <string>
#include <vector>

using PictureBytes = std::vector<std::uint8_t>; // a whole BMP file, empty when absent

// Font block of a component: face name in code page 1252, size in points, VCL colour, style
// bits (1 bold, 2 italic, 4 underline, 8 strike-out).
struct FontRecord {
    bool set = false;
    std::string face;
    std::int32_t size = 8;
    std::uint8_t charset = 1;
    std::int32_t colour = 0;
    std::uint8_t style = 0;
};

// Caption of a component: the UTF-16 text when `wide`, else the code page 1252 bytes.
struct CaptionRecord {
    bool wide = false;
    std::string bytes;
    std::u16string text;
};

// Caption of a lamp: the code page 1252 bytes when `narrow`, else the UTF-16 text.
struct LampCaptionRecord {
    bool narrow = false;
    std::string bytes;
    std::u16string text;
};

std::u16string layoutTextToWide(const CaptionRecord& caption);
std::u16string lampTextToWide(const LampCaptionRecord& caption);

// The common part every entry shares.
struct PartCommon {
    bool present = false;
    FontRecord font;
    CaptionRecord caption;
};

struct BitmapPart {
    std::int32_t width = 0, height = 0;
    PartCommon common;
    PictureBytes picture;
    bool transparent = false;
    std::int32_t filter = 2;
    PictureBytes overlay;
};

struct BorderPart {
    std::int32_t width = 0, height = 0;
    PartCommon common;
    PictureBytes picture;
};

// shape: 0 box, 1 frame, 2 top line, 3 bottom line, 4 left line, 5 right line.
struct FramePart {
    std::int32_t width = 0, height = 0;
    PartCommon common;
    std::int32_t shape = 0;
    bool raised = false;
};

struct CheckboxPart {
    std::int32_t width = 0, height = 0;
    PartCommon common;
    bool ticked = false;
};

// colour is ARGB, used only when hasColour.
struct LabelPart {
    std::int32_t width = 0, height = 0;
    PartCommon common;
    bool hasColour = false;
    std::uint32_t colour = 0;
    bool transparent = true;
    bool hasLamp = false;
    std::int32_t lamp = -2;
};

// shape: 0 rectangle, 1 triangle up, 2 down, 3 left, 4 right, 5 ellipse. Colours are ARGB and
// used only with their has-flags.
struct ButtonPart {
    std::int32_t width = 0, height = 0;
    PartCommon common;
    std::int32_t lamp1 = -2, lamp2 = -2;
    std::int32_t shape = 0;
    bool hasLamp1Colour = false, hasLamp2Colour = false, hasUnlitColour = false;
    std::uint32_t lamp1Colour = 0, lamp2Colour = 0, unlitColour = 0;
    bool pictures = false;
    PictureBytes lamp1Picture, unlitPicture, lamp2Picture;
    bool lampHalves = false;
    PictureBytes lamp1Mask, lamp2Mask;
    std::int32_t captionDx = 0, captionDy = 0;
    bool option15 = false;
};
