#pragma once
// Projective mapping of a source rectangle onto a destination quadrilateral, and the warp that
// draws through it (keystoned video pictures, prism faces). Points are row vectors (x, y, w):
// a matrix M maps p to p.M and the position is (x / w, y / w).
#include "render/core/img32.h"

#include <array>
#include <cstdint>

// Nine floats, row-major: m[row][column].
struct Matrix3 {
    float m[3][3] = {};

    [[nodiscard]] static Matrix3 identity();
    // out = in.M row by row, each sum formed in double and rounded to float.
    void mapPoints(const float in[3][3], float out[3][3]) const;
    // Replaces M by its inverse; a matrix whose determinant is below 0.00001 becomes the identity.
    void invert();
    bool operator==(const Matrix3&) const = default;
};

// Source rectangle, destination corners (top-left, top-right, bottom-right, bottom-left: the
// images of the source's corners in that order) and the two matrices between them.
struct QuadMap {
    float srcX0 = 0, srcY0 = 0, srcX1 = 0, srcY1 = 0;
    float dstX[4] = {};
    float dstY[4] = {};
    Matrix3 forward;
    Matrix3 inverse;
    // The matrices match the corners; whoever changes the corners clears it.
    bool valid = false;

    void solve();
};

// The 256 weights that pull bilinear sampling towards the left column and the top row:
// round(pow(i / 255, 0.7) * 255), built once per process.
const std::array<std::uint8_t, 256>& warpWeights();

// Draws the source rectangle of src onto the destination quadrilateral of dst, solving the quad
// first when it is not valid. Pixels whose mapped position is not a finite number in range are
// left alone.
void warpQuad(Img32& dst, const Img32& src, QuadMap& quad);

// The destination pixels warpQuad may touch in a dstWidth x dstHeight picture (exclusive right
// and bottom; empty when it draws nothing). Solves the quad when it is not valid.
gr32::Rect warpWindow(QuadMap& quad, int dstWidth, int dstHeight);

// warpQuad into a part of a dstWidth x dstHeight picture: buffer holds the pixels from
// (originX, originY) on. The positions are those of the whole picture, so a buffer covering the
// whole warpWindow gets exactly the pixels warpQuad draws; pixels outside the buffer are not
// drawn.
void warpQuadInto(Img32& buffer, int originX, int originY, int dstWidth, int dstHeight, const Img32& src,
                  QuadMap& quad);
