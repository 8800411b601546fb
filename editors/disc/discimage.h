#pragma once
// The disc reel editor's own drawing primitives. Matrices are nine floats, three rows of three;
// a point (x, y) maps to (m0 x + m3 y + m6, m1 x + m4 y + m7) with m2 x + m5 y + m8 as the
// projective denominator. Sampling is inverse-mapped to the nearest source pixel with rounding
// half to even, so pictures come out bit for bit the same on every build.
#include "render/core/img32.h"

#include <QString>

#include <cstdint>

namespace tooldisc {

// Raised by a drawing step that cannot go on; the editor catches it and shows the message.
struct Raise {
    QString message;
};

// Rounds half to even: 2.5 gives 2, 3.5 gives 4, -0.5 gives 0.
int roundHalfEven(double x);

// a / b; for b = 0 raises "Invalid floating point operation" when a is 0 or not a number, else
// "Floating point division by zero".
float divideChecked(double a, double b);

struct Bitmap32 : Img32 {
    std::int32_t drawMode = 0; // 0 copy, 1 blend by alpha, 2 custom (a copy for the transforms)
    std::int32_t combineMode = 0;
    std::int32_t masterAlpha = 255;
    std::int32_t stretchFilter = 0; // 0..6 as for Img32::transfer

    // A side that is not positive empties the picture; a new size gives all-zero pixels; the same
    // size keeps them.
    void setSize(int w, int h);
    void clear(std::uint32_t value = 0);
};

// Size, pixels, draw mode, master alpha and filter of a non-empty src (never the combine mode).
void copyBitmap(Bitmap32& dst, const Bitmap32& src);

// In place; a matrix whose determinant is below 1e-5 in magnitude becomes the identity.
void invertMatrix(float m[9]);
void identityMatrix(float m[9]);
// a applied after b: the product that maps a point by b first, then by a.
void multiplyMatrix(float out[9], const float a[9], const float b[9]);

struct FloatRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Integer rectangle; for bounds the right and bottom are inclusive pixel indices after clipping.
struct IntRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const IntRect&) const = default;
};

struct AffineTransform {
    FloatRect source;
    float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0; // inverse, 20.12 fixed point
    bool prepared = false;

    void reset();
    void translate(float dx, float dy);
    // Positive degrees turn counter-clockwise on the screen (y downwards).
    void rotate(float degrees);
    void prepare();
    IntRect bounds() const;
};

struct ProjectiveTransform {
    FloatRect source;
    float x[4] = {}, y[4] = {}; // corners for top-left, top-right, bottom-right, bottom-left
    float forward[9] = {};
    float inverse[9] = {};
    bool prepared = false;

    void prepare();
    IntRect bounds() const;
};

// Only the pixels of dst inside `within` (right and bottom exclusive) are drawn when it is given.
void drawAffine(Bitmap32& dst, const Bitmap32& src, AffineTransform& t, const IntRect* within = nullptr);
void drawProjective(Bitmap32& dst, const Bitmap32& src, ProjectiveTransform& t);

// A pie of the ellipse inscribed in (left, top, right, bottom), right and bottom exclusive, from
// the radial through (x1, y1) counter-clockwise to the one through (x2, y2); radials in the same
// direction fill the whole ellipse. Pixels take the colour reference (0x00BBGGRR) as a 32-bit
// picture holds it, 0x00RRGGBB. `touched`, when given, receives a box (right and bottom
// exclusive) outside which no pixel was written.
void fillPie(Bitmap32& b, std::uint32_t colorRef, int left, int top, int right, int bottom, int x1, int y1,
             int x2, int y2, IntRect* touched = nullptr);

// Draws srcRect of src (right and bottom exclusive) into dstRect of dst with src's filter, draw
// mode and master alpha; nothing for empty pictures or an empty srcRect; raises "Source rectangle
// is invalid" when srcRect leaves src.
void drawRect(const Bitmap32& src, Bitmap32& dst, gr32::Rect dstRect, gr32::Rect srcRect);

} // namespace tooldisc
