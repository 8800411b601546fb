// Pictures of component records: the stored BMP forms, image slots, transparency and the lamp
// set of a reel.
#include "base/testsupport/tools.h"
#include "render/recimages.h"
#include "render/reellamps.h"

#include "base/diagswitch.h"
#include "base/testsupport/tempdir.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using tamb::Bytes;

// A w x h picture whose pixel (x, y) is given by the function.
template <typename F> QImage picture(int w, int h, F pixel)
{
    // ARGB32 is not premultiplied, so a colour under partial or zero alpha is kept as given, and
    // several tests compare it. QImage leaves new pixels uninitialised, so the loops must set each
    // one.
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, pixel(x, y));
    return img;
}

// There is no bounds check here, so the caller asserts the size of the bytes first.
std::uint32_t le32(const Bytes& b, std::size_t at)
{
    return tamb::readLe32(b.data() + at);
}

// Keeps the list's own order, so a test can tell a tag replaced in place from one removed and
// appended again.
std::vector<int> tagsOf(const tamb::TagList& list)
{
    std::vector<int> out;
    for (const auto& e : list)
        out.push_back(e.tag);
    return out;
}

// The 32-bit form is a 14-byte file header, a 40-byte info header and the pixels. For 3 x 2 pixels
// of 4 bytes that makes 54 + 24 = 78 bytes; rows of whole 32-bit pixels need no padding.
TEST(RecordImages, Bmp32HeaderAndRows)
{
    const QImage img =
        picture(3, 2, [](int x, int y) { return qRgba(10 * x, 100 + y, 7, x == 1 ? 0x40 : 0xFF); });
    const Bytes b = imageToBmp32Bytes(img);
    ASSERT_EQ(b.size(), 54u + 24u);
    struct Field {
        const char* name;
        std::size_t at;
        int width;
        std::uint32_t value;
    };
    // Offsets count from the start of the file and the values are little-endian. Planes and bits
    // are the two 16-bit fields, so reading them as 32 bits would run into the next field.
    const Field fields[] = {
        {"file size", 2, 4, 78},   {"reserved", 6, 4, 0}, {"pixel offset", 10, 4, 54},
        {"info size", 14, 4, 40},  {"width", 18, 4, 3},   {"height", 22, 4, 2},
        {"planes", 26, 2, 1},      {"bits", 28, 2, 32},   {"compression", 30, 4, 0},
        {"image size", 34, 4, 24},
    };
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.width == 4 ? le32(b, f.at) : tamb::readLe16(b.data() + f.at), f.value);
    }
    // The rest of the info header, resolution and palette counts, stays 0.
    for (std::size_t i = 38; i < 54; ++i)
        EXPECT_EQ(b[i], 0) << i;
    // The bottom row first, each pixel blue, green, red, alpha.
    EXPECT_EQ(Bytes(b.begin() + 54, b.begin() + 62), (Bytes{7, 101, 0, 0xFF, 7, 101, 10, 0x40}));
    // The second stored row starts at 54 + 3 * 4 = 66 and is the picture's row 0, so its green is
    // 100 instead of 101.
    EXPECT_EQ(Bytes(b.begin() + 66, b.begin() + 70), (Bytes{7, 100, 0, 0xFF}));

    // Read back with its alpha, and without it as plain RGB.
    const QImage back = imageFromBmpBytes(b);
    ASSERT_EQ(back.size(), img.size());
    EXPECT_TRUE(back.hasAlphaChannel());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(back.pixel(x, y), img.pixel(x, y)) << x << "," << y;
    const QImage rgb = imageFromBmpBytes(imageToBmpBytes(img));
    ASSERT_EQ(rgb.size(), img.size());
    // This pixel had alpha 0x40. The plain form drops the alpha without blending: red 10, green
    // 100 and blue 7 come back as 0A, 64 and 07, now opaque.
    EXPECT_EQ(rgb.pixel(1, 0), 0xFF0A6407u);
    // A null picture gives no bytes at all, not a header without pixels.
    EXPECT_TRUE(imageToBmp32Bytes(QImage()).empty());
    EXPECT_TRUE(imageToBmpBytes(QImage()).empty());
}

// Pillow reads the file's header as any BMP reader does; its raw BGRA decoder over the pixel
// block at the header's offset gives the alpha that BMP readers drop.
TEST(RecordImages, Bmp32ReadByPillow)
{
    // The system interpreter comes first because the python3-pil package installs for it; another
    // python3 on the path may lack the module.
    const char* python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // Takes the file's path as its argument. The pixel offset is read from bytes 10 to 13, and the
    // -1 tells the raw decoder that the rows are stored bottom first. It prints the format and
    // size, then the pixels as alpha, red, green, blue in hex from the top row down.
    const char* script =
        "import sys\n"
        "from PIL import Image\n"
        "p = sys.argv[1]\n"
        "d = open(p, 'rb').read()\n"
        "im = Image.open(p)\n"
        "off = int.from_bytes(d[10:14], 'little')\n"
        "a = Image.frombuffer('RGBA', im.size, d[off:], 'raw', 'BGRA', 0, -1)\n"
        "print(im.format, im.size[0], im.size[1])\n"
        "print(' '.join('%02x%02x%02x%02x' % (q[3], q[0], q[1], q[2]) for q in a.getdata()))\n";
    QProcess probe;
    // A trial import tells a missing module from a wrong file. An interpreter that cannot start
    // also ends up here, since waitForFinished then returns false.
    probe.start(python, {"-c", "import PIL"});
    if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        if (testsupport::underCi())
            FAIL() << "python3 with PIL (python3-pil) is needed";
        GTEST_SKIP() << "python3-pil missing";
    }
    testsupport::TempDir dir;
    // The two pixels with x + y = 1 get alpha 0 but keep their colours, so the output also shows
    // that colour under full transparency reaches the file.
    const QImage img =
        picture(2, 2, [](int x, int y) { return qRgba(0x11 * x, 0x22 * y, 0x33, x + y == 1 ? 0 : 0xFF); });
    const Bytes b = imageToBmp32Bytes(img);
    const std::string path = dir.file("alpha.bmp");
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size()));
    // Closing flushes the bytes before the other process opens the file.
    f.close();
    QProcess run;
    run.start(python, {"-c", script, QString::fromStdString(path)});
    ASSERT_TRUE(run.waitForFinished(20000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    // Trimming removes the final newline, which would otherwise add an empty third entry to the
    // split.
    const QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("BMP 2 2"));
    EXPECT_EQ(lines[1].trimmed(), QStringLiteral("ff000033 00110033 00002233 ff112233"));
}

TEST(RecordImages, AlphaIsTakenOnlyWhenItMeansSomething)
{
    const QImage mixed = picture(2, 2, [](int x, int) { return qRgba(200, 100, 50, x ? 0x80 : 0xFF); });
    // Despite its name, this holds the rows bottom first, as imageToBmp32Bytes writes them. The
    // top-down form is the one built in flipped below.
    Bytes topDown = imageToBmp32Bytes(mixed);
    // The same pixels stored top-down under a negative height.
    tamb::Bytes flipped = topDown;
    // The height is the 32-bit field at offset 22; a negative value means that the first stored
    // row is the top one.
    const std::int32_t minus2 = -2;
    std::memcpy(flipped.data() + 22, &minus2, 4);
    // A row is 2 * 4 = 8 bytes, so this exchanges bytes 54 to 61 with 62 to 69 and keeps the
    // picture the same under the negative height.
    std::swap_ranges(flipped.begin() + 54, flipped.begin() + 62, flipped.begin() + 62);
    // Marks one pixel with an alpha of its own. A reader that ignored the sign of the height would
    // show it at (0, 1) instead of (0, 0).
    flipped[54 + 3] = 0x10; // top-left pixel of the stored rows: row 0 when top-down

    struct Case {
        const char* name;
        Bytes bytes;
        bool alpha;
    };
    Bytes opaque = imageToBmp32Bytes(picture(2, 2, [](int, int) { return 0xFF102030u; }));
    Bytes cut = topDown;
    // One byte short is enough for the alpha to be ignored. The loop below accepts either a null
    // picture or an opaque one for this case.
    cut.resize(cut.size() - 1);
    const Case cases[] = {
        {"mixed alpha", topDown, true},
        {"all opaque", opaque, false},
        {"pixel block cut short", cut, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = imageFromBmpBytes(c.bytes);
        if (c.bytes.empty()) {
            EXPECT_TRUE(img.isNull());
            continue;
        }
        if (c.alpha) {
            ASSERT_FALSE(img.isNull());
            // Column 1 was stored with alpha 0x80 and column 0 with 0xFF, so both values must
            // survive in the same row.
            EXPECT_EQ(qAlpha(img.pixel(1, 1)), 0x80);
            EXPECT_EQ(qAlpha(img.pixel(0, 1)), 0xFF);
        } else if (!img.isNull()) {
            EXPECT_EQ(qAlpha(img.pixel(1, 1)), 0xFF);
        }
    }
    const QImage top = imageFromBmpBytes(flipped);
    ASSERT_EQ(top.size(), QSize(2, 2));
    EXPECT_EQ(qAlpha(top.pixel(0, 0)), 0x10);
    EXPECT_EQ(qAlpha(top.pixel(1, 0)), 0x80);
}

// A soft picture has no fully opaque pixel and still means its alpha; a writer that leaves the
// fourth bytes 0 means none.
TEST(RecordImages, AlphaWithoutAnOpaquePixel)
{
    // Alpha of 0 throughout is read as opaque, while one even level of 0x80 is kept. So neither
    // the lack of an opaque pixel nor a uniform alpha is a reason to drop it.
    const struct {
        const char* name;
        int left, right; // alpha stored in the two columns
        int leftRead, rightRead;
    } cases[] = {
        {"soft light", 0x40, 0xF5, 0x40, 0xF5},
        {"one even level", 0x80, 0x80, 0x80, 0x80},
        {"fourth bytes left 0", 0x00, 0x00, 0xFF, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = imageFromBmpBytes(imageToBmp32Bytes(
            picture(2, 2, [&c](int x, int) { return qRgba(200, 100, 50, x ? c.right : c.left); })));
        ASSERT_EQ(img.size(), QSize(2, 2));
        EXPECT_EQ(qAlpha(img.pixel(0, 1)), c.leftRead);
        EXPECT_EQ(qAlpha(img.pixel(1, 0)), c.rightRead);
        // The colour is 200, 100, 50 in each case, neither premultiplied nor cleared, even where
        // the stored alpha was 0.
        EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFFu, 0xC86432u);
    }
}

TEST(RecordImages, ImageSlots)
{
    tamb::RecTags t = tamb::RecTags::make(4, 0, 0, 4, 4, 1);
    const QImage red = picture(2, 2, [](int, int) { return 0xFFFF0000u; });
    // Slot 1 of this record type is stored under tag 3. Tag 4 is added next as a neighbour, to
    // make the order of the tags visible.
    tamb::setImage(t, 1, red, false);
    tamb::setTagInt(t.typeTags, 4, 0x00FFFF00);
    EXPECT_EQ(tagsOf(t.typeTags), (std::vector<int>{3, 4}));
    EXPECT_EQ(tamb::image(t, 1).pixel(0, 0), 0xFFFF0000u);
    EXPECT_TRUE(tamb::image(t, 2).isNull());

    // Setting a null picture removes the tag instead of storing an empty one, and tag 4 stays.
    tamb::setImage(t, 1, QImage(), true);
    EXPECT_EQ(tagsOf(t.typeTags), std::vector<int>{4});
    // The removed tag does not return to its old place but is appended, so the order is now 4, 3.
    // With true as the last argument the tag holds the 32-bit form.
    tamb::setImage(t, 1, red, true);
    EXPECT_EQ(tagsOf(t.typeTags), (std::vector<int>{4, 3}));
    EXPECT_EQ(tamb::RecTags::bytes(t.typeTags, 3), imageToBmp32Bytes(red));
    // A slot without a tag changes nothing.
    const tamb::RecTags before = t;
    tamb::setImage(t, 14, red, true);
    tamb::setImage(t, 14, QImage(), true);
    EXPECT_EQ(t, before);
    // What the accessors store walks as a record of that type.
    tamb::LayoutRecord record;
    EXPECT_TRUE(record.fromRecTags(t));
}

TEST(RecordImages, Transparency)
{
    const QRgb white = 0xFFFFFFFFu, red = 0xFFFF0000u, blue = 0xFF0000FFu;
    // Off picture: white corner; on picture 1: red corner with a white pixel; mask: white.
    const QImage off = picture(2, 2, [&](int x, int) { return x ? blue : white; });
    const QImage on1 = picture(2, 2, [&](int x, int y) { return x == 1 && y == 0 ? white : red; });
    const QImage mask = picture(2, 2, [&](int, int) { return white; });
    // The pictures go into slots 1 and 2 and the mask into slot 17, whose bytes are kept to show
    // later that the switch leaves them alone.
    tamb::RecTags t = tamb::RecTags::make(4, 0, 0, 2, 2, 1);
    tamb::setImage(t, 1, off, true);
    tamb::setImage(t, 2, on1, true);
    tamb::setImage(t, 17, mask, true);
    const Bytes maskBytes = tamb::RecTags::bytes(t.typeTags, 17);

    struct Step {
        const char* name;
        bool on;
        bool flagged;
        QRgb off00, off10, on00, on10;
    };
    // The steps run in order on the same record. Each picture is keyed by its own corner colour:
    // white clears in the off picture, red in the other, where the white pixel stays opaque. Only
    // the alpha goes to 0, so switching off can bring the colours back.
    const Step steps[] = {
        {"on", true, true, 0x00FFFFFFu, blue, 0x00FF0000u, white},
        {"on again", true, true, 0x00FFFFFFu, blue, 0x00FF0000u, white},
        {"off", false, false, white, blue, red, white},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const tamb::RecTags before = t;
        tamb::setTransparent(t, s.on, true);
        // A second switch to the same state must leave the whole record equal, stored bytes
        // included.
        if (std::string(s.name) == "on again")
            EXPECT_EQ(t, before);
        EXPECT_EQ(tamb::findTag(t.typeTags, 9) != nullptr, s.flagged);
        if (s.flagged)
            EXPECT_EQ(tamb::RecTags::bytes(t.typeTags, 9), Bytes{1});
        const QImage o = tamb::image(t, 1), l = tamb::image(t, 2);
        ASSERT_FALSE(o.isNull());
        ASSERT_FALSE(l.isNull());
        EXPECT_EQ(o.pixel(0, 0), s.off00);
        EXPECT_EQ(o.pixel(1, 0), s.off10);
        EXPECT_EQ(l.pixel(0, 0), s.on00);
        EXPECT_EQ(l.pixel(1, 0), s.on10);
        EXPECT_EQ(tamb::RecTags::bytes(t.typeTags, 17), maskBytes);
    }
}

TEST(ReelLamps, FromRecTags)
{
    // Builds a reel record with 15 lamps, 100 to 114, as little-endian values in base tag 57 and
    // their count in base tag 56. The arguments add type tags and, if asked, base tag 64.
    auto reel = [](std::initializer_list<std::pair<int, Bytes>> typeTags, bool base64) {
        tamb::RecTags t = tamb::RecTags::make(3, 0, 0, 70, 140, 1);
        Bytes lamps;
        for (int k = 0; k < 15; ++k)
            tamb::appendLe32(lamps, static_cast<std::uint32_t>(100 + k));
        tamb::setTagInt(t.base, 56, 15);
        tamb::setTag(t.base, 57, lamps);
        if (base64)
            tamb::setTagByte(t.base, 64, 1);
        for (const auto& [tag, value] : typeTags)
            tamb::setTag(t.typeTags, tag, value);
        return t;
    };
    const std::vector<std::int32_t> plain = {100, 101, 102, 103, 104, 105, 106, 107,
                                             108, 109, 110, 111, 112, 113, 114};
    // Each group of five is turned round by itself, and the groups stay in place. Position 6 is
    // the second of the group 5 to 9, so it takes the lamp from position 8, which is 108.
    const std::vector<std::int32_t> reversed = {104, 103, 102, 101, 100, 109, 108, 107,
                                                106, 105, 114, 113, 112, 111, 110};
    struct Case {
        const char* name;
        tamb::RecTags tags;
        std::vector<std::int32_t> lamps;
    };
    // Type tag 19 decides the order when present, even as 0; base tag 64 counts only without it.
    // Type tag 7, set for custom lamps, keeps the plain order although tag 19 asks for the
    // reversed one.
    const Case cases[] = {
        {"plain", reel({}, false), plain},
        {"type tag 19", reel({{19, {1}}}, false), reversed},
        {"custom lamps keep their order", reel({{19, {1}}, {7, {1}}}, false), plain},
        {"base tag 64", reel({}, true), reversed},
        {"type tag 19 clear wins over base 64", reel({{19, {0}}}, true), plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const reellamps::Lamps l = reellamps::fromRecTags(c.tags);
        EXPECT_EQ(std::vector<std::int32_t>(l.lamps.begin(), l.lamps.end()), c.lamps);
    }

    // Masks: the centre pixel of the first, none from junk; the other values.
    const QImage mask =
        picture(3, 3, [](int x, int y) { return x == 1 && y == 1 ? 0x00123456u : 0xFF000000u; });
    tamb::RecTags t =
        reel({{15, imageToBmpBytes(mask)}, {25, {'B', 'M', 1, 2}}, {41, {5}}, {42, {3}}, {6, {1}}}, false);
    tamb::removeTag(t.base, 57);
    // Six bytes hold one whole lamp number, 9, and half of another. The half must not be read as
    // 8: that position stays at -2, though base tag 56 still says 15.
    tamb::setTag(t.base, 57, {9, 0, 0, 0, 8, 0});
    const reellamps::Lamps l = reellamps::fromRecTags(t);
    EXPECT_EQ(l.lamps[0], 9);
    EXPECT_EQ(l.lamps[1], -2);
    // The centre was given with alpha 0, but the plain BMP form stores no alpha, so the colour
    // comes back opaque.
    EXPECT_EQ(l.colours[0], 0xFF123456u);
    EXPECT_EQ(l.colourFound[0], 1);
    // Bytes that cannot be decoded give the default colour. colourFound tells it apart from a mask
    // that really has that colour, and it is also 0 for the third mask, which has no tag.
    EXPECT_EQ(l.colours[1], 0xFFFFF4E0u);
    EXPECT_EQ(l.colourFound[1], 0);
    EXPECT_EQ(l.colourFound[2], 0);
    EXPECT_EQ(l.tag41, 5);
    EXPECT_EQ(l.tag42Is3, 1);
    EXPECT_EQ(l.lampsShown, 1);
    EXPECT_EQ(l.customLamps, 0);
    // A record without these tags gets the defaults: 70 for tag41 and -2 for a lamp that is not
    // set.
    const reellamps::Lamps none = reellamps::fromRecTags(tamb::RecTags::make(3, 0, 0, 1, 1, 0));
    EXPECT_EQ(none.tag41, 70);
    EXPECT_EQ(none.lamps[14], -2);
}

} // namespace
