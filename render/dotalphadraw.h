#pragma once
// Renderers of the 16-character vacuum-fluorescent dot displays: `DotAlphaDraw` shows 96 dot
// columns written directly by the display controller (DotAlpha: 16 characters of five columns and a
// decimal-point column; MatrixAlpha: 96 plain columns of eight dots), `EpochAlphaDraw` shows 16
// character codes through its built-in 5 x 7 font with eight user-definable characters. Each keeps
// a background of unlit dots, a lit layer of what the machine wrote and the output, the lit layer
// blended on at the display's brightness. Plain records the Cabinet holds through shared pointers;
// GUI thread only.
#include "layout/layouttypes.h"
#include "render/core/dotfonts.h"
#include "render/core/img32.h"

#include <array>
#include <cstdint>

// Largest image a dot renderer makes from its layout values; beyond it set-up fails.
inline constexpr std::int32_t kDotMaxSide = 16384;
inline constexpr std::int64_t kDotMaxPixels = std::int64_t{1} << 24;

inline bool dotPictureFits(std::int64_t w, std::int64_t h)
{
    return w > 0 && h > 0 && w <= kDotMaxSide && h <= kDotMaxSide && w * h <= kDotMaxPixels;
}

struct DotAlphaDraw {
    bool ready = false;
    std::int32_t kind = 19; // 19 DotAlpha, 26 MatrixAlpha
    std::int32_t width = 0, height = 0;
    std::int32_t brightnessIndex = 31;
    std::int32_t level = 255;
    std::int32_t dotWidth = 2, dotHeight = 2, dotSpacing = 1, digitSpacing = 2;
    std::uint32_t onColour = 0xFF00FFFF, offColour = 0xFF002C2C, backColour = 0xFF000000;
    std::array<std::uint8_t, 96> columns{};
    Img32 litLayer, background, output;
    Img32 strip; // one cell per byte value
    std::array<gr32::Rect, 256> stripCell{};
    std::array<gr32::Rect, 2> dpSource{}; // decimal point off / on (DotAlpha only)
    std::array<gr32::Rect, 96> columnPos{};

    bool setup(const tamb::LayoutDotAlpha& entry);
    void setColumns(const std::uint8_t values[96]);
    // Index 0..31 picks the level from the table; any other value gives full brightness.
    void setBrightness(int index);
    const Img32& image();

private:
    void drawColumn(int column, std::uint8_t value, Img32& target) const;
    bool dirty_ = true;
};

struct EpochAlphaDraw {
    bool ready = false;
    std::int32_t width = 0, height = 0;
    std::int32_t dotWidth = 2, dotHeight = 2, digitSpacing = 2, dotSpacing = 1;
    std::uint32_t onColour = 0xFF00FFFF, offColour = 0xFF002C2C, backColour = 0xFF000000;
    std::int32_t brightnessIndex = 0;
    std::int32_t level = 255;
    std::array<std::int32_t, 16> chars{};
    std::array<dotfont::Glyph, dotfont::kEpochGlyphs> font{};
    Img32 litLayer, background, output;
    Img32 strip; // one cell per glyph
    std::array<gr32::Rect, dotfont::kEpochGlyphs> glyphCell{};
    std::array<gr32::Rect, 16> charPos{};

    bool setup(const tamb::LayoutEpochAlpha& entry);
    // Character words: code in bits 0-7, 0x2C00 / 0x2E00 add a comma / full stop, bit 0x20000 blank.
    void setChars(const std::int32_t words[16]);
    // Replaces the five columns of user character 0..7 and redraws every position.
    void defineChar(const std::uint8_t columns[5], int code);
    // Index 0..7 (larger counts as 7) picks the level; a negative index gives full brightness.
    void setBrightness(int index);
    const Img32& image();

    // The Cabinet's names for the same.
    void setText(const std::int32_t words[16]) { setChars(words); }
    void setUserChar(const std::uint8_t columns[5], int index) { defineChar(columns, index); }

private:
    void drawGlyph(int glyph, bool fiveColumnsOnly);
    void drawChars(const std::int32_t words[16], bool all);
    bool dirty_ = true;
};

// The output of both: background with the lit layer on top at `level` (255 draws it "over").
void composeDotLayers(const Img32& background, const Img32& lit, int level, Img32& output);
