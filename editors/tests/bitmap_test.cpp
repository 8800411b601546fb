// The editors' bitmap: the per-pixel draw rules against a plain model, clipping and stretching in
// drawTo, the copy rules, resizing, QImage conversion, the number reader and the BMP writer (its
// files read back by PIL and by the renderers' own decoder).
#include "editors/bmp32.h"

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "editors/tests/lockedpath.h"
#include "render/core/argb.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using devtool::Bmp32;
using devtool::Rect;

namespace {

// The size is set before the fill because a change of size clears the pixels. The drawing settings
// keep their defaults, and each test changes the ones it is about.
Bmp32 filled(int w, int h, std::uint32_t argb)
{
    Bmp32 b;
    b.setSize(w, h);
    b.fill(argb);
    return b;
}

// The draw rules as the editors describe them, one pixel at a time.
std::uint32_t modelPixel(int drawMode, int combineMode, int m, bool hasFn, std::uint32_t s, std::uint32_t d)
{
    // A custom draw without a function falls back to the plain copy. This has to come before the
    // test for mode 0.
    if (drawMode == 2 && !hasFn)
        drawMode = 0;
    // The plain copy looks at neither the alpha nor the master alpha, so it replaces the target
    // even at master 0.
    if (drawMode == 0)
        return s;
    // The function's result is taken as it is. This must stand above the check for master 0, since
    // a custom draw still happens there.
    if (drawMode == 2)
        return s ^ 0x00FFFFFFu ^ (static_cast<std::uint32_t>(m) << 24); // the test's own function
    if (m == 0)
        return d;
    const std::uint32_t a = s >> 24;
    switch (combineMode) {
    case 1: {
        // At full master the source is merged as it stands. Below that only its alpha is scaled
        // and its colour is kept: alpha 128 at master 128 gives 128 * 128 / 255 = 64.
        if (m >= 255)
            return argbMerge(s, d);
        const std::uint32_t scaled = (s & 0xFFFFFF) | (a * static_cast<std::uint32_t>(m) / 255) << 24;
        return argbMerge(scaled, d);
    }
    case 2:
        // Beyond zero, the master alpha matters here only for a target with alpha 0, which is kept
        // at 255 and multiplied below that. Master 128 and master 200 give the same result.
        if (a == 0 || (m >= 255 && (d >> 24) == 0))
            return d;
        return argbModulate(s, d);
    default: {
        // At full master the source alpha is the weight itself, with 0 and 255 answered directly
        // so that those pixels come out exact and not rounded by a blend.
        if (m >= 255)
            return a == 0 ? d : a == 255 ? s : blendArgb(s, d, static_cast<int>(a));
        // The added 1 lets an opaque source reach the full master: (255 + 1) * 128 >> 8 = 128.
        // Alpha 0 gives 128 >> 8 = 0, and the target is kept.
        const int w = static_cast<int>(((a + 1) * static_cast<std::uint32_t>(m)) >> 8);
        return w == 0 ? d : blendArgb(s, d, w);
    }
    }
}

TEST(EditorBitmap, PerPixelRulesMatchTheModel)
{
    const std::uint32_t srcRgb = 0x80C040, dstRgb = 0x204060;
    int cases = 0;
    for (int drawMode : {0, 1, 2})
        for (int combine : {0, 1, 2})
            for (int m : {255, 128, 0})
                for (std::uint32_t a : {0u, 1u, 128u, 255u})
                    for (std::uint32_t ta : {0u, 255u})
                        for (bool fn : {false, true}) {
                            SCOPED_TRACE(testing::Message() << "mode " << drawMode << " combine " << combine
                                                            << " M " << m << " A " << a << " target alpha "
                                                            << ta << (fn ? " with function" : ""));
                            Bmp32 src = filled(1, 1, a << 24 | srcRgb);
                            src.drawMode = drawMode;
                            src.combineMode = combine;
                            src.masterAlpha = m;
                            if (fn)
                                src.pixelFn = [](std::uint32_t s, std::uint32_t& d, std::uint32_t master) {
                                    // The shift binds tighter than the exclusive or, so this is
                                    // the same formula modelPixel uses for mode 2. The two must be
                                    // changed together.
                                    d = s ^ 0x00FFFFFFu ^ master << 24;
                                };
                            Bmp32 dst = filled(3, 1, ta << 24 | dstRgb);
                            // The source lands on the middle one of three pixels, so a draw that
                            // is one pixel too wide or out of place shows up in its neighbours.
                            src.drawAt(dst, 1, 0);
                            const std::uint32_t want =
                                modelPixel(drawMode, combine, m, fn, a << 24 | srcRgb, ta << 24 | dstRgb);
                            EXPECT_EQ(dst.pixel(1, 0), want);
                            EXPECT_EQ(dst.pixel(0, 0), ta << 24 | dstRgb);
                            EXPECT_EQ(dst.pixel(2, 0), ta << 24 | dstRgb);
                            ++cases;
                        }
    // 432 combinations. The count makes the test fail if a value is dropped from one of the lists
    // above without notice.
    EXPECT_EQ(cases, 3 * 3 * 3 * 4 * 2 * 2);
}

// The rows that pin the rules down where a model could share a slip with the code.
TEST(EditorBitmap, BlendWeightsAndMultiplyAlpha)
{
    struct Case {
        const char* name;
        int combine, master;
        std::uint32_t src, dst, want;
    };
    // The blended and multiplied rows take their expected value from the renderers' own functions,
    // so they check which function and weight is chosen. The rows that keep the target hold plain
    // numbers.
    const Case cases[] = {
        {"M 128, A 1: weight (2 x 128) >> 8 = 1", 0, 128, 0x01FF0000, 0xFF000000,
         blendArgb(0x01FF0000, 0xFF000000, 1)},
        {"M 128, A 0: weight 0, target kept", 0, 128, 0x00FF0000, 0xFF00FF00, 0xFF00FF00},
        {"M 255, A 128: weight 128", 0, 255, 0x80FF0000, 0xFF0000FF, blendArgb(0x80FF0000, 0xFF0000FF, 128)},
        {"multiply at 255 leaves a transparent target", 2, 255, 0xFF808080, 0x00FFFFFF, 0x00FFFFFF},
        {"multiply at 200 multiplies it", 2, 200, 0xFF808080, 0x00FFFFFF,
         argbModulate(0xFF808080, 0x00FFFFFF)},
        {"merge at master 0 draws nothing", 1, 0, 0xFFFFFFFF, 0x12345678, 0x12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bmp32 s = filled(1, 1, c.src);
        s.drawMode = 1;
        s.combineMode = c.combine;
        s.masterAlpha = c.master;
        Bmp32 d = filled(1, 1, c.dst);
        s.drawAt(d, 0, 0);
        EXPECT_EQ(d.pixel(0, 0), c.want);
    }
    // The first row above would still pass if blendArgb itself changed, as both sides use it. This
    // number pins the function down.
    EXPECT_EQ(blendArgb(0x01FF0000, 0xFF000000, 1), 0xFE010000u);
}

TEST(EditorBitmap, CustomFunctionSeesPixelsInRowOrder)
{
    Bmp32 src;
    src.setSize(3, 2);
    // Each pixel carries its own index in the low bits, so the recorded list tells both which
    // pixels were visited and in what order.
    for (int i = 0; i < 6; ++i)
        src.pixels[static_cast<std::size_t>(i)] = 0xFF000000u + static_cast<std::uint32_t>(i);
    std::vector<std::uint32_t> seen;
    src.drawMode = 2;
    src.masterAlpha = 77;
    src.pixelFn = [&seen](std::uint32_t s, std::uint32_t& d, std::uint32_t m) {
        seen.push_back(s);
        EXPECT_EQ(m, 77u);
        d = s + 0x100;
    };
    Bmp32 dst = filled(4, 4, 0);
    src.drawAt(dst, 2, 3); // only the first row's first two pixels land inside
    // Pixel 2 would land at x = 4 and the second row at y = 4, both outside. The function isn't
    // called for them at all; it isn't enough that their result is thrown away.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0xFF000000, 0xFF000001}));
    EXPECT_EQ(dst.pixel(2, 3), 0xFF000100u);
    EXPECT_EQ(dst.pixel(3, 3), 0xFF000101u);
}

TEST(EditorBitmap, DrawToClipsWithoutShifting)
{
    Bmp32 src;
    src.setSize(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src.pixel(x, y) = 0xFF000000u | static_cast<std::uint32_t>(y << 4 | x);
    // Both rectangles of the first draw are 6 by 6, so nothing is stretched. Each source pixel
    // holds y in its upper and x in its lower hex digit, so a shifted picture can't pass for the
    // right one.
    Bmp32 dst = filled(6, 6, 0x11111111);
    // The source rectangle starts outside: its (0, 0) lands two pixels into the target rectangle.
    devtool::drawTo(src, dst, Rect{1, 1, 7, 7}, Rect{-2, -2, 4, 4});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Target 1 matches source -2, so the source position is the target position less 3.
            // Target (3, 3) shows source (0, 0), and the first three rows and columns keep their
            // old colour.
            const int sx = x - 3, sy = y - 3;
            const std::uint32_t want = (sx >= 0 && sy >= 0) ? src.pixel(sx, sy) : 0x11111111u;
            EXPECT_EQ(dst.pixel(x, y), want);
        }
    // A target rectangle partly off the left and top edges.
    Bmp32 dst2 = filled(3, 3, 0);
    devtool::drawTo(src, dst2, Rect{-1, -1, 3, 3}, Rect{0, 0, 4, 4});
    // Target -1 matches source 0, so the first visible pixel is source (1, 1). Clipping drops the
    // row and column that fall outside and doesn't slide the picture in.
    EXPECT_EQ(dst2.pixel(0, 0), src.pixel(1, 1));
    EXPECT_EQ(dst2.pixel(2, 2), src.pixel(3, 3));
}

TEST(EditorBitmap, StretchedDrawing)
{
    Bmp32 src = filled(10, 10, 0xFF00FF00);
    src.drawMode = 1;
    src.combineMode = 1; // merge cannot be stretched: nothing is drawn
    Bmp32 dst = filled(20, 20, 0xFF000000);
    devtool::drawTo(src, dst, Rect{0, 0, 20, 20}, Rect{0, 0, 10, 10});
    EXPECT_EQ(dst.pixels, std::vector<std::uint32_t>(400, 0xFF000000));
    // The same call with the plain copy does fill the target, which shows that the merge mode was
    // what stopped it before and not the rectangles.
    src.drawMode = 0;
    devtool::drawTo(src, dst, Rect{0, 0, 20, 20}, Rect{0, 0, 10, 10});
    EXPECT_EQ(dst.pixels, std::vector<std::uint32_t>(400, 0xFF00FF00));
    // A custom draw stretches through filter 2 only, with the function's master alpha.
    Bmp32 custom = filled(2, 2, 0xFF102030);
    custom.drawMode = 2;
    custom.stretchFilter = 2;
    custom.masterAlpha = 9;
    int calls = 0;
    custom.pixelFn = [&calls](std::uint32_t, std::uint32_t& d, std::uint32_t m) {
        ++calls;
        d = 0xFF000000u | m;
    };
    Bmp32 big = filled(4, 4, 0);
    devtool::drawTo(custom, big, Rect{0, 0, 4, 4}, Rect{0, 0, 2, 2});
    // The function runs once for each of the 4 * 4 target pixels, not once for each of the 4
    // source pixels.
    EXPECT_EQ(calls, 16);
    EXPECT_EQ(big.pixels, std::vector<std::uint32_t>(16, 0xFF000009));
    custom.stretchFilter = 0;
    Bmp32 other = filled(4, 4, 0);
    devtool::drawTo(custom, other, Rect{0, 0, 4, 4}, Rect{0, 0, 2, 2});
    EXPECT_EQ(other.pixels, std::vector<std::uint32_t>(16, 0));
}

TEST(EditorBitmap, CopyRules)
{
    Bmp32 a = filled(2, 2, 0xFF123456);
    a.drawMode = 1;
    a.combineMode = 2;
    a.masterAlpha = 99;
    a.extra1 = 5;
    a.extra2 = 6;
    a.stretchFilter = 3;
    int calls = 0;
    a.pixelFn = [&calls](std::uint32_t, std::uint32_t&, std::uint32_t) { ++calls; };

    // The copy constructor takes everything, including the combine mode and the function. assign,
    // checked next, leaves those two alone.
    const Bmp32 copy(a);
    EXPECT_EQ(copy.combineMode, 2);
    ASSERT_TRUE(copy.pixelFn);
    EXPECT_EQ(copy.masterAlpha, 99);
    EXPECT_EQ(copy.pixels, a.pixels);

    // The target differs from the source in size and in combine mode, so what is taken over and
    // what is kept can both be seen.
    Bmp32 t = filled(5, 1, 0);
    t.combineMode = 1;
    t.assign(a);
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 2);
    EXPECT_EQ(t.pixels, a.pixels);
    EXPECT_EQ(t.drawMode, 1);
    EXPECT_EQ(t.masterAlpha, 99);
    EXPECT_EQ(t.extra1, 5);
    EXPECT_EQ(t.extra2, 6);
    EXPECT_EQ(t.stretchFilter, 3);
    EXPECT_EQ(t.combineMode, 1) << "the target keeps its combine mode";
    EXPECT_FALSE(t.pixelFn) << "and its (empty) function";

    // From an empty source: the target empties and keeps its settings.
    Bmp32 empty;
    // The empty source has a draw mode of its own, so the check below can tell that the target's
    // mode was not overwritten.
    empty.drawMode = 2;
    t.assign(empty);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.pixels.empty());
    EXPECT_EQ(t.drawMode, 1);

    Bmp32 moved(std::move(a));
    EXPECT_EQ(moved.width, 2);
    EXPECT_TRUE(moved.pixelFn);
    EXPECT_EQ(moved.extra2, 6);
    // The old object drops its size along with its pixels, so the two still agree and it reads as
    // an empty picture.
    EXPECT_EQ(a.width, 0); // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_TRUE(a.pixels.empty());
    Bmp32 target;
    target = std::move(moved);
    EXPECT_EQ(target.pixels.size(), 4u);
    EXPECT_EQ(target.stretchFilter, 3);
}

TEST(EditorBitmap, SizeAndFill)
{
    Bmp32 b;
    // A negative width becomes 0 while the height is kept. A height above zero therefore doesn't
    // mean that there are pixels.
    b.setSize(-3, 4);
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 4);
    EXPECT_TRUE(b.pixels.empty());
    b.setSize(0, 4);
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 4);
    b.fill(0xFFFFFFFF);
    EXPECT_TRUE(b.pixels.empty());

    b.setSize(3, 2);
    b.fill(0xFFAA5500);
    b.setSize(3, 2);
    EXPECT_EQ(b.pixels, std::vector<std::uint32_t>(6, 0xFFAA5500)) << "the same size keeps the picture";
    // 2 by 3 needs six pixels just as 3 by 2 did. Comparing only the number of pixels would keep
    // the old picture with its rows cut in the wrong places.
    b.setSize(2, 3);
    EXPECT_EQ(b.pixels, std::vector<std::uint32_t>(6, 0)) << "a new size clears, even where it overlaps";
}

TEST(EditorBitmap, FromQImage)
{
    EXPECT_TRUE(devtool::fromQImage(QImage()).isEmpty());
    QImage argb(2, 2, QImage::Format_ARGB32);
    argb.setPixel(0, 0, 0x80112233);
    // A fully transparent pixel keeps its colour on the way through; it isn't turned into zero.
    argb.setPixel(1, 0, 0x00FFFFFF);
    argb.setPixel(0, 1, 0xFF445566);
    argb.setPixel(1, 1, 0x01020304);
    const Bmp32 b = devtool::fromQImage(argb);
    EXPECT_EQ(b.pixels, (std::vector<std::uint32_t>{0x80112233, 0x00FFFFFF, 0xFF445566, 0x01020304}));
    EXPECT_EQ(b.masterAlpha, 255);
    // Other formats come through straight ARGB: RGB is opaque, premultiplied is undone.
    QImage rgb(1, 1, QImage::Format_RGB888);
    rgb.setPixel(0, 0, 0xFF0A0B0C);
    EXPECT_EQ(devtool::fromQImage(rgb).pixels, (std::vector<std::uint32_t>{0xFF0A0B0C}));
    QImage pre(1, 1, QImage::Format_ARGB32_Premultiplied);
    // Alpha and red are both 0x33, or 51, in the premultiplied form. Undoing it gives 51 * 255 /
    // 51 = 255, a full red at the same alpha.
    pre.setPixel(0, 0, 0x33330000);
    EXPECT_EQ(devtool::fromQImage(pre).pixels, (std::vector<std::uint32_t>{0x33FF0000}));
}

TEST(EditorBitmap, ParseIntDef)
{
    struct Case {
        const char* text;
        int want;
    };
    // Spaces are skipped in front but not behind, and a tab is refused. Decimal numbers must fit a
    // signed 32-bit int. Hex ones may use all 32 bits and wrap: $FFFFFFFF is 4294967295 -
    // 4294967296 = -1, while $100000000 needs a 33rd bit and gives the default.
    const Case cases[] = {
        {"  42", 42},
        {"42 ", 7},
        {"-0x10", -16},
        {"$ff", 255},
        {"x1F", 31},
        {"0X1f", 31},
        {"+7", 7},
        {"-", 7},
        {"0x", 7},
        {"2147483648", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", 7},
        {"$100000000", 7},
        {"$FFFFFFFF", -1},
        {"$80000000", -2147483647 - 1},
        {"", 7},
        {"   ", 7},
        {"12a", 7},
        {"+-3", 7},
        {"\t5", 7},
        {"0", 0},
        {"007", 7},
        {"99999999999999999999", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(devtool::parseIntDef(QString::fromLatin1(c.text), 7), c.want);
        EXPECT_EQ(devtool::strToIntDef(QString::fromLatin1(c.text), 7), c.want);
    }
}

// ---- the BMP writer

std::vector<std::uint8_t> readAll(const QString& path)
{
    QFile f(path);
    // A file that can't be opened reads as empty, so callers check the size before they index into
    // the bytes.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return {b.begin(), b.end()};
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // The top byte is made unsigned before its shift, because 0x80 or more would otherwise reach
    // the sign bit of an int. The caller makes sure that four bytes are there.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(EditorBitmap, SaveBmpLayout)
{
    testsupport::TempDir dir;
    Bmp32 b;
    b.setSize(2, 1);
    b.pixels = {0x80112233, 0xFF445566};
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        const QString path = QString::fromStdString(dir.file(bottomUp ? "up.bmp" : "down.bmp"));
        ASSERT_TRUE(b.saveBmp(path, bottomUp));
        const auto bytes = readAll(path);
        // 14 bytes of file header, 40 of info header and 2 pixels of 4 bytes make 62. The pixels
        // therefore start at 54, the offset checked below.
        ASSERT_EQ(bytes.size(), 62u);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(le32(bytes, 2), 62u);
        EXPECT_EQ(le32(bytes, 10), 54u);
        EXPECT_EQ(le32(bytes, 14), 40u);
        EXPECT_EQ(le32(bytes, 18), 2u);
        // The sign of the height gives the row order: positive is bottom-up, negative is top-down.
        // -1 stored in 32 bits reads back as 0xFFFFFFFF.
        EXPECT_EQ(le32(bytes, 22), bottomUp ? 1u : 0xFFFFFFFFu);
        EXPECT_EQ(bytes[26] | bytes[27] << 8, 1);
        EXPECT_EQ(bytes[28] | bytes[29] << 8, 32);
        EXPECT_EQ(le32(bytes, 30), 0u);
        EXPECT_EQ(le32(bytes, 34), 8u);
        for (std::size_t i = 38; i < 54; ++i)
            EXPECT_EQ(bytes[i], 0) << i;
        // A pixel is stored as blue, green, red, alpha, so 0x80112233 becomes 33 22 11 80. With a
        // single row both orders give the same bytes; the next test covers the order of rows.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 54, bytes.end()),
                  (std::vector<std::uint8_t>{0x33, 0x22, 0x11, 0x80, 0x66, 0x55, 0x44, 0xFF}));
    }
}

TEST(EditorBitmap, SavedFilesDecodeWithAlpha)
{
    testsupport::TempDir dir;
    Bmp32 b;
    b.setSize(3, 2);
    b.pixels = {0xFF0000FF, 0x8000FF00, 0x00FF0000, 0x01020304, 0xFFFFFFFF, 0x7F7F7F7F};
    const std::string up = dir.file("up.bmp"), down = dir.file("down.bmp");
    ASSERT_TRUE(b.saveBmp(QString::fromStdString(up), true));
    ASSERT_TRUE(b.saveBmp(QString::fromStdString(down), false));
    for (const std::string& path : {up, down}) {
        SCOPED_TRACE(path);
        const auto bytes = readAll(QString::fromStdString(path));
        const Img32 back = Img32::fromBmp(bytes.data(), bytes.size());
        EXPECT_EQ(back.width, 3);
        EXPECT_EQ(back.height, 2);
        // The decoder returns the rows from the top for either kind of file, so both must give
        // back the pixels just as they were saved.
        EXPECT_EQ(back.pixels, b.pixels);
    }
    // PIL reads both files with the same pixels, rows from the top. A 32-bit file without bit
    // fields holds its alpha in what PIL takes for padding: it reports those pixels opaque, so
    // the alpha is checked through the decoder above.
    const std::string script = dir.file("read.py");
    std::ofstream(script) << "import sys\nfrom PIL import Image\n"
                             "for p in sys.argv[1:]:\n"
                             "    im = Image.open(p).convert('RGBA')\n"
                             "    print(' '.join('%08X' % (a << 24 | r << 16 | g << 8 | b)"
                             " for (r, g, b, a) in im.getdata()))\n";
    // The error output is joined to the normal one, so a Python error, such as a missing PIL, ends
    // up in the failure message below.
    const std::string cmd = "/usr/bin/python3 " + script + " " + up + " " + down + " 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe))
        out += buf;
    const int status = ::pclose(pipe);
    ASSERT_EQ(status, 0) << "python3 with PIL must read the files:\n" << out;
    const std::string row = "FF0000FF FF00FF00 FFFF0000 FF020304 FFFFFFFF FF7F7F7F\n";
    // The script prints one line per file, and both files must show the same picture although
    // their rows are stored in opposite orders.
    EXPECT_EQ(out, row + row);
}

TEST(EditorBitmap, SaveBmpFailureKeepsTheOldFile)
{
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.file("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/pic.bmp");
    Bmp32 old = filled(1, 1, 0xFF010203);
    ASSERT_TRUE(old.saveBmp(path, true));
    const auto before = readAll(path);
    ASSERT_EQ(before.size(), 58u);
    Bmp32 next = filled(4, 4, 0xFFFFFFFF);
    {
        // The lock covers this block only. The saves after it need the folder writable again, so
        // that each of them fails for its own reason and the last one can succeed.
        edtest::LockedPath lock(folder);
        // Where the lock has no effect the save would simply work and the test would prove
        // nothing. That is a failure under CI and a skip elsewhere, and either one leaves the
        // whole test here.
        if (lock.writable()) {
            if (testsupport::underCi())
                FAIL() << "the folder could not be made read-only (chattr is needed when run as root)";
            GTEST_SKIP() << "the folder could not be made read-only";
        }
        EXPECT_FALSE(next.saveBmp(path, true));
        EXPECT_EQ(readAll(path), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("pic.bmp")})
            << "no temporary left";
    }

    // A picture whose file would pass 4 GiB is refused before anything is written (the sizes
    // alone decide: no pixels are needed behind them).
    Bmp32 huge;
    // 40000 * 30000 * 4 is 4800000000 bytes, past the 4294967296 that a 32-bit size field can
    // count. The product has to be worked out in a wider type, or it wraps to a size that looks
    // harmless.
    huge.width = 40000;
    huge.height = 30000;
    EXPECT_FALSE(huge.saveBmp(path, true));
    EXPECT_EQ(readAll(path), before);
    // Sizes without the pixels behind them.
    Bmp32 hollow;
    // The size asks for six pixels and there are none. The writer has to compare the two before it
    // reads, or it would run past the end of the empty vector.
    hollow.width = 3;
    hollow.height = 2;
    EXPECT_FALSE(hollow.saveBmp(path, true));
    EXPECT_EQ(readAll(path), before);
    // A folder that does not exist.
    EXPECT_FALSE(next.saveBmp(folder + QStringLiteral("/none/pic.bmp"), true));
    // A folder in place of the file.
    EXPECT_FALSE(next.saveBmp(folder, true));
    EXPECT_TRUE(QDir(folder).exists());
    // And an ordinary replacement goes through whole.
    ASSERT_TRUE(next.saveBmp(path, false));
    // The headers take 54 bytes and the 4 by 4 pixels 64. The new file is larger than the old one
    // of 58 bytes, so the size alone shows that it was replaced.
    EXPECT_EQ(readAll(path).size(), 54u + 64u);
}

} // namespace
