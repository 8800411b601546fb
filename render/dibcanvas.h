#pragma once
// A drawing surface over a copy of an existing image, with explicit pen, brush and font settings
// that each drawing call selects for its own duration. Used by renderers that draw shapes with
// wide or styled pens onto a picture they already hold. The user copies the drawing back with
// takeBack(); GUI thread only.
#include "render/core/img32.h"
#include "render/gdicanvas.h"
#include "render/partinputs.h"

#include <QImage>

#include <cstdint>
#include <string>

// Pen styles of the older program's pens.
namespace penstyle {
enum : int { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Null = 5 };
}

class DibCanvas {
public:
    explicit DibCanvas(Img32& image);
    ~DibCanvas();
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    std::uint32_t penColour = 0; // COLORREF
    std::int32_t penWidth = 1;
    std::int32_t penStyle = penstyle::Solid;
    std::uint32_t brushColour = 0xFFFFFF; // COLORREF
    bool brushClear = false;
    std::u16string faceName;
    std::int32_t fontHeight = -11;
    std::uint8_t charset = 1;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    std::uint32_t textColour = 0; // COLORREF

    bool isValid() const { return !surface_.isNull(); }
    Img32* image() const { return image_; }

    // A set record gives face, size, character set, text colour and styles; an unset one the
    // default face at 8 points in black.
    void setFont(const FontRecord& font);

    void arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    void chord(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    void ellipse(int left, int top, int right, int bottom);
    void polygon(const CanvasPoint* points, int count);
    void polyline(const CanvasPoint* points, int count);
    // Corners given in reverse order fill the box they span.
    void fillRect(int left, int top, int right, int bottom);
    // Outline in the pen, inside in the brush; the box leaves out its right and bottom edges.
    void rectangle(int left, int top, int right, int bottom);
    void roundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    // Counter-clockwise from the start radial to the end radial, closed to the centre.
    void pie(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    // A one-pixel border in the brush colour.
    void frameRect(int left, int top, int right, int bottom);
    // Lines from the current position in the pen (any width); the end point becomes current.
    void moveTo(int x, int y);
    void lineTo(int x, int y);
    // With the brush, a brush that is not clear fills the text's cells first (the opaque
    // background of text); without it, or with a clear brush, only the glyphs are drawn.
    int drawText(const std::u16string& text, int& left, int& top, int& right, int& bottom, unsigned format,
                 bool withBrush = false);
    // One line with its cell's top-left corner at (x, y), no clipping but the surface's.
    void textOut(int x, int y, const std::u16string& text, bool withBrush = false);
    // Width and height of the text's cells in the current font; both 0 without a surface.
    CanvasPoint textExtent(const std::u16string& text) const;
    // The current font as Qt draws it: a negative height is the character height, a positive
    // one the cell height (ascent plus descent), as the older program's fonts take them.
    QFont currentFont() const;

    // Copies the surface's pixels over the image's (same size, rows from the top).
    void takeBack();
    void release();

    // The face of an unset font record.
    static const std::u16string& defaultFace();

private:
    Img32* image_;
    QImage surface_;
    int curX_ = 0, curY_ = 0;
};
