#pragma once
// The shell has no icon files: pictograms are line drawings computed from the target square,
// meter digits are slanted seven-segment LEDs, ratings are drawn stars.
#include <QColor>
#include <QPixmap>
#include <QRectF>

#include <array>
#include <cstdint>

class QPainter;

namespace vorn {

// The numbers are stored in the shell's button tables, so they never change.
enum ShellGlyph : int {
    GlyphNone = 0,
    GlyphPlay = 1,
    GlyphScreen = 2,
    GlyphFullScreen = 3,
    GlyphCoins = 4,
    GlyphNotes = 5,
    GlyphSpanner = 6,
    GlyphDoor = 7,
    GlyphSliders = 8,
    GlyphDisplay = 9,
    GlyphSpeaker = 10,
    GlyphKeyboard = 11,
    GlyphGear = 12,
    GlyphFolder = 13,
    GlyphMagnifier = 14,
    GlyphCherries = 15,
    GlyphList = 16,
    GlyphGrid = 17,
    GlyphMore = 18,
    GlyphReset = 19,
};

// Bit 0 = segment a (top) ... bit 6 = g (middle).
inline constexpr std::array<uint8_t, 10> sevenSegmentTable{63, 6, 91, 79, 102, 109, 125, 7, 127, 111};

// The base pen width of a glyph drawn in a square of side s.
double glyphPenWidth(double s);
void drawGlyph(QPainter& p, int glyph, const QRectF& rect, const QColor& colour);
void drawSevenSegmentDigit(QPainter& p, const QRectF& cell, int segments, bool point, bool glow);
// The centre of star i of a row drawn by drawStars.
QPointF starCentre(const QRectF& rect, int i);
void drawStars(QPainter& p, const QRectF& rect, int count, int total);
// The search field's leading icon: the magnifier in the dim text colour, drawn at twice the
// resolution so that it stays sharp on high-density screens.
QPixmap searchIcon();

} // namespace vorn
