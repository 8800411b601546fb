// Typed numbers and drawing geometry from anywhere: the number reader gives the default or the
// value a plain reading gives, and the drawing operations keep the bitmap's size, write only
// inside it and leave a fill with no matching pixel beside the filled area.
#include "editors/bmp32.h"
#include "editors/colouradjust.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Reader {
    const uint8_t* p;
    size_t n;
    int32_t i32()
    {
        int32_t v = 0;
        if (n >= 4) {
            std::memcpy(&v, p, 4);
            p += 4;
            n -= 4;
        }
        return v;
    }
    int small(int range) { return n ? (--n, *p++ % range) : 0; }
};

// The decimal reading of a text of spaces, one sign and digits; def for anything else.
int plainDecimal(const std::string& s, int def)
{
    size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos)
        return def;
    bool neg = false;
    if (s[i] == '-' || s[i] == '+')
        neg = s[i++] == '-';
    if (i == s.size() || s[i] == '$' || s[i] == 'x' || s[i] == 'X' ||
        (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')))
        return def - 1; // not plain decimal: the caller does not compare
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return def;
        v = v * 10 + (s[i] - '0');
        if (v > 2147483648LL)
            return def;
    }
    if (!neg && v > 2147483647LL)
        return def;
    return static_cast<int>(neg ? -v : v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t textLen = std::min<size_t>(data[0], size - 1);
    const std::string text(reinterpret_cast<const char*>(data + 1), textLen);
    const int def = 12345;
    const int got =
        devtool::parseIntDef(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), def);
    const int plain = plainDecimal(text, def);
    if (plain != def - 1 && got != plain)
        std::abort();

    Reader r{data + 1 + textLen, size - 1 - textLen};
    devtool::Bmp32 b;
    const int w = 1 + r.small(24), h = 1 + r.small(24);
    b.setSize(w, h);
    for (auto& px : b.pixels)
        px = 0xFF000000u | static_cast<uint32_t>(r.small(3));
    // Geometry far outside the bitmap and near the limits of 32 bits.
    const auto coord = [&r] {
        const int k = r.small(4);
        const int32_t v = r.i32();
        return k == 0 ? v : k == 1 ? v % 64 : k == 2 ? v % 100000 : v % 40;
    };
    for (int op = 0; op < 16 && r.n > 0; ++op) {
        switch (r.small(6)) {
        case 0: b.drawLine(coord(), coord(), coord(), coord(), 0xFF0000FF, r.small(2)); break;
        case 1: {
            std::vector<devtool::Point> pts(static_cast<size_t>(r.small(7)));
            for (auto& p : pts)
                p = {coord() % 100000, coord() % 100000};
            if (r.small(2))
                b.fillPolygon(pts, 0xFF00FF00);
            else
                b.drawPolygon(pts, 0x80FF0000, r.small(2));
            break;
        }
        case 2: b.scroll(coord(), coord(), r.small(2), 0xFF000002); break;
        case 3: {
            devtool::Bmp32 src;
            src.setSize(1 + r.small(30), 1 + r.small(30));
            src.fill(0x80FFFFFF);
            src.drawMode = r.small(4);
            src.combineMode = r.small(3);
            src.masterAlpha = r.small(256);
            src.stretchFilter = r.small(8);
            devtool::drawTo(src, b, {coord(), coord(), coord(), coord()},
                            {coord(), coord(), coord(), coord()});
            break;
        }
        case 4: {
            // The colour sliders, neutral or not, on a picture adjusted into itself.
            const bool neutral = r.small(2);
            const auto value = [&] { return neutral ? 255 : r.small(256) * 2 - 40; };
            const int br = value(), co = value(), re = value(), gr = value(), bl = value();
            const std::vector<uint32_t> before = b.pixels;
            devtool::adjustColours(b, b, br, co, re, gr, bl);
            if (neutral && b.pixels != before)
                std::abort();
            break;
        }
        default: {
            const int x = coord(), y = coord();
            const uint32_t paint = 0xFFABCDEF;
            if (!b.contains(x, y))
                break;
            const uint32_t old = b.pixel(x, y);
            b.floodFill(x, y, paint, old, 0);
            // Nothing that still matches may touch the filled area.
            for (int yy = 0; yy < h; ++yy)
                for (int xx = 0; xx < w; ++xx) {
                    if (b.pixel(xx, yy) != paint)
                        continue;
                    const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
                    for (int k = 0; k < 4; ++k)
                        if (b.contains(xx + dx[k], yy + dy[k]) && b.pixel(xx + dx[k], yy + dy[k]) == old &&
                            old != paint)
                            std::abort();
                }
            b.fill(0xFF000001);
        }
        }
        if (b.width != w || b.height != h ||
            b.pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
            std::abort();
    }
    return 0;
}
