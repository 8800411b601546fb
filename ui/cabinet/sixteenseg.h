#pragma once
// The plain sixteen-segment character cell of the alphanumeric displays a layout gives no renderer,
// and the character set of the machines' 6-bit display codes.
#include <cstdint>
#include <functional>

class QColor;
class QImage;
class QPainter;
class QRect;

// The character of a 6-bit display code: '@', 'A' to 'Z', '[', '\\', ']', '^', '_' for entries 0-31,
// then ASCII 32-63 (space, punctuation, digits, ':' to '?'). Only code & 63 counts.
char alphaCodeCharacter(int code);

// Bit k lights segment k: 0-1 the top halves, 2-3 the right side, 4-5 the bottom halves, 6-7 the
// left side, 8-9 the middle halves, 10-15 the diagonals and the centre verticals. Any character
// the cell cannot show (the space among them) is 0.
std::uint16_t sixteenSegmentMask(char c);

// One character cell at (x, y, w, h): every lit segment as a round-capped line of width
// min(w, h) * 0.13 in the colour, and the point, when lit, as a disc beside the bottom right.
void drawSixteenSegments(QPainter& p, double x, double y, double w, double h, std::uint16_t mask, bool dot,
                         const QColor& colour);

// A plain alphanumeric display of n cells (0 or less: 16) in r over its dark glass, character
// code(i) of the machine in place i when inOrder is set, else in place n - 1 - i. Without a glyph
// strip every cell is a sixteen-segment character of the code's character-set entry, its point lit
// for a code above 255. With a strip (64 glyphs side by side; glyph k shows entry k + 1) a code
// picks its glyph and its high byte a point or comma drawn over it; a strip narrower than 64
// pixels leaves only the glass.
void drawPlainAlphaDisplay(QPainter& p, const QRect& r, const std::function<int(int)>& code, bool inOrder,
                           int n, const QImage& strip, const QColor& colour);
