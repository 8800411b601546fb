/*
 * Builds and repaints the dot pictures of four display kinds from raw frame bytes. Each make
 * function sizes a picture from its layout entry and draws whatever can be prepared, such as glyph
 * sheets or dot tiles; the matching update or paint function then compares a frame with the
 * record's last bytes, redraws the differences and stores them. Two of the painters also take a
 * null frame, which paints the whole picture from the stored bytes and gives a new record its
 * first look.
 */
#include "ui/cabinet/displaypainters.h"

#include "devices/alphafont.h"
#include "render/core/softdisc.h"

#include <algorithm>

namespace {

// Display scales past this are a hostile layout's, not a display's.
constexpr int kMaxScale = 64;

// The fallback replaces a scale that is too small instead of raising it to the limit: with below 2
// and fallback 7, a scale of 1 gives 7, 2 stays 2 and 100 gives 64.
int scaleOr(int scale, int below, int fallback)
{
    return scale < below ? fallback : std::min(scale, kMaxScale);
}

// The display's own signs beyond the conventional font, Latin-1 and Windows-1252 shapes in the
// column coding (bit 0 the top row).
struct ProconnSign {
    int code;
    AlphaGlyph glyph;
};
constexpr ProconnSign kProconnSigns[] = {
    {0x7F, {0x15, 0x16, 0x7C, 0x16, 0x15, 0}}, // yen
    {0x92, {0x00, 0x04, 0x03, 0x00, 0x00, 0}}, // right single quote
    {0x93, {0x06, 0x01, 0x00, 0x06, 0x01, 0}}, // left double quote
    {0x94, {0x04, 0x03, 0x00, 0x04, 0x03, 0}}, // right double quote
    {0x96, {0x08, 0x08, 0x08, 0x08, 0x08, 0}}, // en dash
    {0x98, {0x02, 0x01, 0x02, 0x01, 0x00, 0}}, // small tilde
    {0x99, {0x01, 0x07, 0x01, 0x07, 0x06, 0}}, // trade mark
    {0x9F, {0x0D, 0x10, 0x70, 0x10, 0x0D, 0}}, // Y diaeresis
    {0xA3, {0x48, 0x7E, 0x49, 0x41, 0x42, 0}}, // pound
    {0xA8, {0x00, 0x01, 0x00, 0x01, 0x00, 0}}, // diaeresis
    {0xAB, {0x08, 0x14, 0x2A, 0x14, 0x22, 0}}, // left guillemet
    {0xAC, {0x08, 0x08, 0x08, 0x08, 0x38, 0}}, // not sign
    {0xAF, {0x01, 0x01, 0x01, 0x01, 0x01, 0}}, // macron
    {0xB0, {0x00, 0x06, 0x09, 0x09, 0x06, 0}}, // degree
    {0xB1, {0x44, 0x44, 0x5F, 0x44, 0x44, 0}}, // plus-minus
    {0xB7, {0x00, 0x00, 0x08, 0x00, 0x00, 0}}, // middle dot
    {0xBB, {0x22, 0x14, 0x2A, 0x14, 0x08, 0}}, // right guillemet
    {0xBE, {0x15, 0x0A, 0x30, 0x28, 0x7C, 0}}, // three quarters
    {0xEC, {0x00, 0x45, 0x7C, 0x40, 0x00, 0}}, // i grave
    {0xED, {0x00, 0x44, 0x7C, 0x41, 0x00, 0}}, // i acute
    {0xEE, {0x00, 0x46, 0x7D, 0x42, 0x00, 0}}, // i circumflex
    {0xEF, {0x00, 0x45, 0x7C, 0x41, 0x00, 0}}, // i diaeresis
    {0xF0, {0x38, 0x45, 0x47, 0x46, 0x3C, 0}}, // eth
    {0xF1, {0x7A, 0x09, 0x05, 0x06, 0x79, 0}}, // n tilde
    {0xF2, {0x38, 0x45, 0x44, 0x44, 0x38, 0}}, // o grave
    {0xF3, {0x38, 0x44, 0x44, 0x45, 0x38, 0}}, // o acute
    {0xF4, {0x38, 0x46, 0x45, 0x46, 0x38, 0}}, // o circumflex
    {0xF5, {0x38, 0x46, 0x45, 0x46, 0x39, 0}}, // o tilde
    {0xF6, {0x38, 0x45, 0x44, 0x45, 0x38, 0}}, // o diaeresis
    {0xF7, {0x08, 0x08, 0x2A, 0x08, 0x08, 0}}, // division
    {0xF8, {0x58, 0x64, 0x54, 0x4C, 0x34, 0}}, // o stroke
    {0xFA, {0x3C, 0x40, 0x40, 0x21, 0x7C, 0}}, // u acute
    {0xFB, {0x3C, 0x42, 0x41, 0x42, 0x7C, 0}}, // u circumflex
    {0xFC, {0x3C, 0x41, 0x40, 0x41, 0x7C, 0}}, // u diaeresis
    {0xFD, {0x0C, 0x50, 0x50, 0x51, 0x3C, 0}}, // y acute
    {0xFE, {0x2A, 0x55, 0x2A, 0x55, 0x2A, 0}}, // checkerboard
};

} // namespace

// The glyph of a character code in the display's column coding: the shared 5 by 7 font for 0x21
// to 0x7E (small letters shown as capitals), the display's own signs, every other code blank.
const AlphaGlyph& proconnGlyph(int code)
{
    // Static because the function returns a reference, which must outlive the call.
    static const AlphaGlyph blank{};
    for (const ProconnSign& sign : kProconnSigns)
        if (sign.code == code)
            return sign.glyph;
    if (code < 0x21 || code > 0x7E)
        return blank;
    return asciiGlyph(code);
}

namespace {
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
    // Set before the first paint, because updateIgtVfd returns at once for a record that is not
    // ready.
    r.ready = true;
    updateIgtVfd(r, nullptr);
    return r;
}

// Two bytes make a column of 16 dots, the odd one above the even one, bit 0 on top. The bytes are
// shifted by one column: position i shows byte i + 382, wrapped at 384, so the first column drawn
// comes from bytes 382 and 383, and byte 0 is the lower half of the second column. Null data
// repaints everything from the stored bytes.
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

// The 80 cells stand in 4 rows of 20, and the sheet holds the glyphs of all 256 codes side by
// side. With dots of 3 and a gap of 1 the picture is 341 by 93 pixels. The size formula holds the
// last cell for gaps up to 2; a wider gap would have its edge cut off.
ProconnRecord makeProconnMatrix(const tamb::LayoutProconnMatrix& e)
{
    ProconnRecord r;
    r.number = e.number;
    r.x = e.x;
    r.y = e.y;
    const int s = e.dotSize <= 0 ? 3 : std::min(e.dotSize, kMaxScale);
    // A dot of 1 takes no gap, since the gap comes off the dot's own size and would leave nothing.
    const int g = s == 1 ? 0 : (s <= 3 ? 1 : 2);
    r.dot = s;
    r.gap = g;
    r.targetWidth = e.width;
    r.targetHeight = e.height;
    r.picture.setSize(18 * g + 100 * s + 23, 28 * s + 2 * g + 7, e.backgroundColour);
    r.glyphs.setSize(1280 * s, 7 * s, e.backgroundColour);
    for (int c = 0; c < 256; ++c) {
        const AlphaGlyph& glyph = proconnGlyph(c);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 7; ++y) {
                const bool on = (glyph[static_cast<std::size_t>(x)] >> y) & 1;
                r.glyphs.fillRect((5 * c + x) * s, y * s, (5 * c + x + 1) * s - g, (y + 1) * s - g,
                                  on ? e.onColour : e.offColour);
            }
    }
    return r;
}

// With dots of 3 and a gap of 1, cell 25 is column 5 of row 1 and starts at x = 17 * 5 + 2 = 87, y
// = 23 + 2 = 25. Code 65 is copied from x = 975 of the sheet.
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

// Each of the 8 rows takes six bytes, of which five are shown, giving 40 dots across. The sixth is
// skipped here and in updateAstraMatrix.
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

// Bit 7 is the leftmost dot. At scale 7, byte 8 is the third byte of row 1, and its first dot
// fills x from 114 to 119 and y from 8 to 13. The stored copy is left to the caller.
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
    // Both dot states are drawn once as tiles, so a repaint only copies them.
    drawSoftDisc(r.litDot, e.onColour, s / 2.0f, s / 2.0f, (s - 1) * 0.5f, 1.0f);
    drawSoftDisc(r.unlitDot, e.offColour, s / 2.0f, s / 2.0f, (s - 1) * 0.5f, 1.0f);
    paintMaygayMatrix(r, nullptr);
    return r;
}

// A byte holds six dots, three in each half of the picture. The 7 banks, 6 steps and 35 columns
// visit each of the 70 by 21 dots once. Bank 3, for example, starts at byte 35, and mask 0x08 of
// byte 39 is the dot at row 15, column 4.
int paintMaygayMatrix(MaygayRecord& r, const std::uint8_t* data)
{
    struct Step {
        bool right;
        int rowLater, maskLater, rowFirst, maskFirst; // banks 2-6, banks 0-1 (rows from a)
    };
    // Banks 2 to 6 cover rows 14-18, 7-11 and 0-4; banks 0 and 1 fill in rows 12-13, 5-6 and
    // 19-20.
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
                    // Flips this step's bit alone. Copying the whole byte would hide changes in
                    // its other dots from the steps still to come.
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
