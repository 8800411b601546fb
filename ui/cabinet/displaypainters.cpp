#include "ui/cabinet/displaypainters.h"

#include "devices/alphafont.h"
#include "render/core/softdisc.h"

#include <algorithm>

namespace {

// Display scales past this are a hostile layout's, not a display's.
constexpr int kMaxScale = 64;

int scaleOr(int scale, int below, int fallback)
{
    return scale < below ? fallback : std::min(scale, kMaxScale);
}

// The glyph of a character code in the display's column coding: the shared 5 by 7 font for 0x21
// to 0x7E (small letters shown as capitals), a few signs of the display's own, every other code
// blank.
const AlphaGlyph* proconnGlyph(int code)
{
    static const AlphaGlyph blank{};
    // The display's own signs where its font leaves the conventional one.
    static const AlphaGlyph yen{0x15, 0x16, 0x7C, 0x16, 0x15, 0};
    static const AlphaGlyph plusMinus{0x44, 0x44, 0x5F, 0x44, 0x44, 0};
    static const AlphaGlyph checkerboard{0x2A, 0x55, 0x2A, 0x55, 0x2A, 0};
    switch (code) {
    case 0x7F: return &yen;
    case 0xB1: return &plusMinus;
    case 0xFE: return &checkerboard;
    default: break;
    }
    if (code < 0x21 || code > 0x7E)
        return &blank;
    return &asciiGlyph(code);
}

} // namespace

IgtVfdRecord makeIgtVfd(const tamb::LayoutIgtVfd& e)
{
    IgtVfdRecord r;
    r.number = e.number;
    r.x = e.x;
    r.y = e.y;
    r.onColour = e.onColour;
    r.offColour = e.offColour;
    if (e.width <= 0 || e.height <= 0 || e.dotSize <= 0 || e.dotSpacing <= 0 || e.width > 16384 ||
        e.height > 16384)
        return r;
    r.dot = std::min(e.dotSize, kMaxScale);
    r.pitch = r.dot + std::min(e.dotSpacing, kMaxScale);
    r.picture.setSize(e.width, e.height, e.backgroundColour);
    r.ready = true;
    updateIgtVfd(r, nullptr);
    return r;
}

bool updateIgtVfd(IgtVfdRecord& r, const std::uint8_t* data)
{
    if (!r.ready)
        return false;
    bool painted = false;
    const int p = r.pitch, d = r.dot;
    for (int i = 0; i < IgtVfdRecord::kFrameBytes; ++i) {
        const int j = (i + 382) % IgtVfdRecord::kFrameBytes;
        if (data && data[j] == r.last[static_cast<std::size_t>(j)])
            continue;
        const std::uint8_t v = data ? data[j] : r.last[static_cast<std::size_t>(j)];
        const int x0 = p * (i / 2 + 1), y0 = (i % 2) ? p : 9 * p;
        for (int k = 0; k < 8; ++k)
            r.picture.fillRect(x0, y0 + k * p, x0 + d, y0 + k * p + d,
                               ((v >> k) & 1) ? r.onColour : r.offColour);
        r.last[static_cast<std::size_t>(j)] = v;
        painted = true;
    }
    return painted;
}

ProconnRecord makeProconnMatrix(const tamb::LayoutProconnMatrix& e)
{
    ProconnRecord r;
    r.number = e.number;
    r.x = e.x;
    r.y = e.y;
    const int s = e.dotSize <= 0 ? 3 : std::min(e.dotSize, kMaxScale);
    const int g = s == 1 ? 0 : (s <= 3 ? 1 : 2);
    r.dot = s;
    r.gap = g;
    r.targetWidth = e.width;
    r.targetHeight = e.height;
    r.picture.setSize(18 * g + 100 * s + 23, 28 * s + 2 * g + 7, e.backgroundColour);
    r.glyphs.setSize(1280 * s, 7 * s, e.backgroundColour);
    for (int c = 0; c < 256; ++c) {
        const AlphaGlyph& glyph = *proconnGlyph(c);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 7; ++y) {
                const bool on = (glyph[static_cast<std::size_t>(x)] >> y) & 1;
                r.glyphs.fillRect((5 * c + x) * s, y * s, (5 * c + x + 1) * s - g, (y + 1) * s - g,
                                  on ? e.onColour : e.offColour);
            }
    }
    return r;
}

int updateProconnMatrix(ProconnRecord& r, const std::uint8_t* frame)
{
    int drawn = 0;
    const int d = r.dot, g = r.gap;
    for (int i = 0; i < ProconnRecord::kFrameBytes; ++i) {
        if (frame[i] == r.last[static_cast<std::size_t>(i)])
            continue;
        r.last[static_cast<std::size_t>(i)] = frame[i];
        ++drawn;
        const int ox = (g + 5 * d + 1) * (i % 20) + 2, oy = (g + 7 * d + 1) * (i / 20) + 2;
        const int sx = frame[i] * 5 * d;
        for (int y = 0; y < 7 * d; ++y)
            for (int x = 0; x < 5 * d; ++x)
                if (r.picture.contains(ox + x, oy + y))
                    r.picture.pixel(ox + x, oy + y) = r.glyphs.pixel(sx + x, y);
    }
    return drawn;
}

AstraRecord makeAstraMatrix(const tamb::LayoutDotMatrix& e)
{
    AstraRecord r;
    r.number = e.number;
    r.x = e.x;
    r.y = e.y;
    r.scale = scaleOr(e.dotSize, 2, 7);
    r.onColour = e.onColour;
    r.offColour = e.offColour;
    r.picture.setSize(40 * r.scale + 1, 8 * r.scale + 1, e.backgroundColour);
    for (int n = 0; n < AstraRecord::kFrameBytes; ++n)
        if (n % 6 != 5)
            paintAstraByte(r, n, 0);
    return r;
}

void paintAstraByte(AstraRecord& r, int n, std::uint8_t v)
{
    const int c = r.scale, row = n / 6;
    for (int g = 0; g < 8; ++g) {
        const int k = 8 * (n % 6) + g;
        r.picture.fillRect(k * c + 2, row * c + 1, (k + 1) * c, (row + 1) * c - 1,
                           ((v >> (7 - g)) & 1) ? r.onColour : r.offColour);
    }
}

int updateAstraMatrix(AstraRecord& r, const std::uint8_t* frame)
{
    int drawn = 0;
    for (int j = 0; j < AstraRecord::kFrameBytes; ++j) {
        if (j % 6 == 5 || frame[j] == r.last[static_cast<std::size_t>(j)])
            continue;
        r.last[static_cast<std::size_t>(j)] = frame[j];
        paintAstraByte(r, j, frame[j]);
        ++drawn;
    }
    return drawn;
}

MaygayRecord makeMaygayMatrix(const tamb::LayoutDotMatrix& e)
{
    MaygayRecord r;
    r.number = e.number;
    r.x = e.x;
    r.y = e.y;
    const int s = scaleOr(e.dotSize, 2, 7);
    r.scale = s;
    r.picture.setSize(70 * s + 1, 21 * s + 1, e.backgroundColour);
    r.litDot.setSize(s, s, e.backgroundColour);
    r.unlitDot.setSize(s, s, e.backgroundColour);
    drawSoftDisc(r.litDot, e.onColour, s / 2.0f, s / 2.0f, (s - 1) * 0.5f, 1.0f);
    drawSoftDisc(r.unlitDot, e.offColour, s / 2.0f, s / 2.0f, (s - 1) * 0.5f, 1.0f);
    paintMaygayMatrix(r, nullptr);
    return r;
}

int paintMaygayMatrix(MaygayRecord& r, const std::uint8_t* data)
{
    struct Step {
        bool right;
        int rowLater, maskLater, rowFirst, maskFirst; // banks 2-6, banks 0-1 (rows from a)
    };
    static constexpr Step kSteps[] = {
        {true, 0, 0x80, 0, 0x40},  {true, -7, 0x40, -7, 0x20},  {true, -14, 0x20, 7, 0x80},
        {false, 0, 0x08, 0, 0x04}, {false, -7, 0x04, -7, 0x02}, {false, -14, 0x02, 7, 0x08},
    };
    static constexpr int kBankOffsets[] = {175, 210, 0, 35, 70, 105, 140};
    int painted = 0;
    const int s = r.scale;
    for (int t = 0; t < 7; ++t) {
        const int a = 12 + t, base = kBankOffsets[t];
        for (const Step& step : kSteps) {
            const int row = a + (t < 2 ? step.rowFirst : step.rowLater);
            const int mask = t < 2 ? step.maskFirst : step.maskLater;
            for (int k = 0; k < 35; ++k) {
                std::uint8_t& kept = r.last[static_cast<std::size_t>(base + k)];
                bool lit = kept & mask;
                if (data) {
                    if (((data[base + k] ^ kept) & mask) == 0)
                        continue;
                    kept = static_cast<std::uint8_t>(kept ^ mask);
                    lit = data[base + k] & mask;
                }
                const int column = step.right ? 35 + k : k;
                (lit ? r.litDot : r.unlitDot).copyRect(0, 0, s, s, r.picture, column * s, row * s);
                ++painted;
            }
        }
    }
    return painted;
}
