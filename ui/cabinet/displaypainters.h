#pragma once
// The remaining displays the Cabinet feeds from the machine: its own pictures of the IGT VFD,
// the Proconn character matrix and the Astra and Maygay dot matrices, and the frames the machine
// hands over for the displays whose renderers draw themselves (DotAlpha, Epoch alpha, DotLCD).
// Plain records held by value in the Cabinet's DisplayFeeds; no Qt.
#include "devices/alphafont.h"
#include "layout/layouttypes.h"
#include "render/core/img32.h"

#include <array>
#include <cstdint>

// One DotAlpha row's frame: a brightness level and 96 column bytes, each with its own flag.
struct DotAlphaFrame {
    std::int32_t level = 0;
    std::array<std::uint8_t, 96> columns{};
    bool hasLevel = false, hasColumns = false;
};

// One Epoch alpha source's state with its change counters; source A leaves the user characters
// and their counter at 0.
struct EpochAlphaFrame {
    std::array<std::int32_t, 16> chars{};
    std::int32_t brightness = 0;
    std::array<std::uint8_t, 40> userChars{}; // eight characters of five column bytes
    std::uint8_t userFlags = 0;               // bit i: user character i changed
    std::uint32_t textCount = 0, brightnessCount = 0, userCount = 0;
};

struct DotLcdFrame {
    std::array<std::int32_t, 31> words{};
    std::uint32_t counter = 0;
};

// 192 columns of 16 dots: dot size d, pitch p, the last 384 display bytes.
struct IgtVfdRecord {
    static constexpr int kFrameBytes = 384;
    std::int32_t number = 0, x = 0, y = 0;
    bool ready = false;
    std::int32_t dot = 1, pitch = 3;
    std::uint32_t onColour = 0xFF00FF00, offColour = 0xFF000000;
    std::array<std::uint8_t, kFrameBytes> last{};
    Img32 picture;
};
IgtVfdRecord makeIgtVfd(const tamb::LayoutIgtVfd& e);
// Paints the bytes that differ from the kept copy (all of the copy when data is null); true when
// any byte was painted.
bool updateIgtVfd(IgtVfdRecord& r, const std::uint8_t* data);

// Four rows of 20 characters of 5 by 7 dots, drawn from a strip of every code's glyph.
struct ProconnRecord {
    static constexpr int kFrameBytes = 80;
    std::int32_t number = 0, x = 0, y = 0;
    std::int32_t dot = 3, gap = 1;
    std::int32_t targetWidth = 0, targetHeight = 0;
    std::array<std::uint8_t, kFrameBytes> last{};
    Img32 picture, glyphs;
};
// The 5 by 7 glyph of a character code, in columns with bit 0 the top row.
const AlphaGlyph& proconnGlyph(int code);
ProconnRecord makeProconnMatrix(const tamb::LayoutProconnMatrix& e);
int updateProconnMatrix(ProconnRecord& r, const std::uint8_t* frame);

// Eight rows of 40 dots from 48 display bytes (the sixth byte of each row is not shown).
struct AstraRecord {
    static constexpr int kFrameBytes = 48;
    std::int32_t number = 0, x = 0, y = 0;
    std::int32_t scale = 7;
    std::uint32_t onColour = 0xFFFF0000, offColour = 0xFF000000;
    std::array<std::uint8_t, kFrameBytes> last{};
    Img32 picture;
};
AstraRecord makeAstraMatrix(const tamb::LayoutDotMatrix& e);
void paintAstraByte(AstraRecord& r, int index, std::uint8_t value);
// The bytes of a frame that differ from the kept copy; returns how many were painted.
int updateAstraMatrix(AstraRecord& r, const std::uint8_t* frame);

// 70 columns by 21 rows of dots from seven banks of 35 bytes.
struct MaygayRecord {
    static constexpr int kFrameBytes = 245;
    std::int32_t number = 0, x = 0, y = 0;
    std::int32_t scale = 7;
    std::array<std::uint8_t, kFrameBytes> last{};
    Img32 picture, litDot, unlitDot;
};
MaygayRecord makeMaygayMatrix(const tamb::LayoutDotMatrix& e);
// Paints the dots whose bit differs from the kept copy (every dot from the copy when data is
// null); returns the dots painted.
int paintMaygayMatrix(MaygayRecord& r, const std::uint8_t* data);
