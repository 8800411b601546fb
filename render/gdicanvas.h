#pragma once
// A drawing surface with the drawing rules of the older program's GDI canvas, over a QImage: a
// 32-bit surface whose pixels are copied to and from an Img32, one-pixel lines that leave out
// their end point, shapes whose bounding boxes exclude the right and bottom edges, arcs
// counter-clockwise from the start radial to the end radial, and text through QFontMetrics.
// Pen, brush and font are made lazily from the colours set. Owned by the renderer drawing with
// it; GUI thread only (text needs the QGuiApplication).
#include "render/core/img32.h"
#include "render/partinputs.h"

#include <QFont>
#include <QImage>

#include <cstdint>
#include <optional>
#include <string>

// Text format bits of drawText, the values of the older program's calls.
namespace textfmt {
enum : unsigned {
    Centre = 0x1,
    Right = 0x2,
    VCentre = 0x4,
    Bottom = 0x8,
    WordBreak = 0x10,
    SingleLine = 0x20,
    NoClip = 0x100,
    CalcRect = 0x400,
    NoPrefix = 0x800,
    // A single line cut to the box width with "..." at its end.
    EndEllipsis = 0x8000,
};
}

struct CanvasPoint {
    int x = 0, y = 0;
};

// a * b / c rounded half away from zero, -1 when c is 0: the font-size arithmetic of the layouts.
int mulDiv(int a, int b, int c);

// Font height of a font record's size in points at 96 dpi, negative (a character height).
inline int gdiFontHeight(int points)
{
    return -mulDiv(points, 96, 72);
}

// Text colour of a font record: a system colour when the top byte is 0xFF, else the low 24 bits.
std::uint32_t fontTextColour(std::int32_t colour);

class GdiCanvas {
public:
    GdiCanvas() = default;
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    [[nodiscard]] bool create(int w, int h);
    void release();
    bool isValid() const { return !image_.isNull(); }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    void writePixels(const Img32& img);
    void readPixels(Img32& img) const;

    void setPenColor(std::int32_t vcl);
    void setBrush(std::int32_t vcl, bool clear);
    void setFont(const FontRecord& font);
    const std::optional<QFont>& font() const { return font_; }

    void moveTo(int x, int y);
    void lineTo(int x, int y);
    void ellipse(int left, int top, int right, int bottom);
    void arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    void polygon(const CanvasPoint* points, int count);
    void fillRect(int left, int top, int right, int bottom);
    int drawText(const std::u16string& text, int& left, int& top, int& right, int& bottom, unsigned format);

private:
    void plot(int x, int y, std::uint32_t argb);

    QImage image_;
    std::uint32_t penColour_ = 0; // COLORREF
    std::uint32_t brushColour_ = 0xFFFFFF;
    std::uint32_t textColour_ = 0;
    bool brushClear_ = false;
    std::optional<QFont> font_;
    int curX_ = 0, curY_ = 0;
};
