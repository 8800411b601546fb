// Fonts as the records store them, pictures drawn into image labels, and colour panels.
#include "render/recimages.h"
#include "ui/designer/fields.h"
#include "ui/designer/tests/designerfixture.h"

#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

using designertest::fontValue;

namespace {

// An image label as the form interpreter makes one.
std::unique_ptr<QLabel> imageLabel(int w, int h, const char* scaleMode, const char* align, int checker)
{
    auto label = std::make_unique<QLabel>();
    label->resize(w, h);
    label->setProperty("vclScaleMode", QString::fromLatin1(scaleMode));
    label->setProperty("vclBitmapAlign", QString::fromLatin1(align));
    // Without a checker size none of the three checkerboard properties exist, which is how the
    // tests ask for a label with no board.
    if (checker > 0) {
        label->setProperty("vclCheckerSize", checker);
        label->setProperty("vclCheckerOn", QColor(192, 192, 192));
        label->setProperty("vclCheckerOff", QColor(Qt::white));
    }
    return label;
}

QImage shown(const QLabel& label)
{
    // RGB32 drops any alpha, so pixels compare equal to qRgb values, whose alpha is 255.
    return label.pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

tamb::Bytes solidBmp(int w, int h, QColor c)
{
    // A format without alpha, so the drawn picture covers what is under it completely.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return imageToBmpBytes(img);
}

const QRgb silver = qRgb(192, 192, 192);
const QRgb white = qRgb(255, 255, 255);

} // namespace

TEST(FontFields, ValueLengthDecidesWhetherItIsAFont)
{
    const tamb::Bytes exact = fontValue("Arial", 10, 7, 0x0000FF, 3);
    // Five name bytes plus 14 fixed ones: length 4, size 4, kept byte 1, colour 4, style 1.
    ASSERT_EQ(exact.size(), 5u + 14u);
    designer::FontField f = designer::fontFromBytes(exact);
    ASSERT_TRUE(f.read);
    EXPECT_EQ(f.name, QStringLiteral("Arial"));
    EXPECT_EQ(f.size, 10);
    EXPECT_EQ(f.kept, 7);
    EXPECT_EQ(f.colour, 0x0000FF);
    EXPECT_EQ(f.style, 3);

    // Longer values read the same; one byte short is no font.
    tamb::Bytes longer = exact;
    longer.push_back(0xEE);
    EXPECT_TRUE(designer::fontFromBytes(longer).read);
    EXPECT_EQ(designer::fontFromBytes(longer).style, 3);
    const tamb::Bytes shortOne(exact.begin(), exact.end() - 1);
    EXPECT_FALSE(designer::fontFromBytes(shortOne).read);
    // Three bytes cannot even hold the name length.
    EXPECT_FALSE(designer::fontFromBytes(tamb::Bytes{1, 0, 0}).read);
    EXPECT_FALSE(designer::fontFromBytes({}).read);

    // A length whose sum with 14 passes 2^32 wraps to a small need in 32 bits; it is no font and
    // nothing past the value is read.
    tamb::Bytes huge;
    // 0xFFFFFFF5 + 14 is 0x100000003, which is 3 in 32 bits, less than the 20 bytes present. The
    // sum therefore has to be checked without wrapping.
    tamb::appendLe32(huge, 0xFFFFFFF5u);
    huge.resize(20, 0x41);
    EXPECT_FALSE(designer::fontFromBytes(huge).read);
    // Now only the length field is left, still more than the wrapped need of 3.
    huge.resize(4);
    EXPECT_FALSE(designer::fontFromBytes(huge).read);
}

TEST(FontFields, WriterRoundTripsEveryField)
{
    designer::FontField f;
    f.read = true;
    // The accented letter takes two bytes in UTF-8, so the stored length must be 8 although the
    // name has 7 characters.
    f.name = QStringLiteral("Dé Font");
    // The negative size and colour, and a kept byte above 127, show that signs and high bits
    // survive both directions.
    f.size = -12;
    f.kept = 0xAB;
    f.colour = -16;
    f.style = 0x0F;
    const tamb::Bytes b = designer::fontToBytes(f);
    const designer::FontField back = designer::fontFromBytes(b);
    ASSERT_TRUE(back.read);
    EXPECT_EQ(back.name, f.name);
    EXPECT_EQ(back.size, f.size);
    EXPECT_EQ(back.kept, f.kept);
    EXPECT_EQ(back.colour, f.colour);
    EXPECT_EQ(back.style, f.style);
    // Compares with bytes built independently of the writer. A round trip alone would still pass
    // if writer and reader shared the same mistake. The space after \xA9 also ends the hex escape.
    EXPECT_EQ(b, fontValue("D\xC3\xA9 Font", -12, 0xAB, -16, 0x0F));
}

TEST(FontFields, PositionsNameTheirTags)
{
    struct Case {
        int position;
        bool base;
        int tag;
    };
    // Position 0 is the only one kept in the base list; the other eight are type tags, and their
    // numbers are not contiguous.
    const Case cases[] = {{0, true, 39},  {1, false, 25}, {2, false, 26}, {3, false, 29}, {4, false, 30},
                          {5, false, 78}, {6, false, 79}, {7, false, 80}, {8, false, 81}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        tamb::RecTags rec;
        rec.type = 4;
        // Every other font tag holds a decoy, so only the right tag gives this name.
        for (int t : {25, 26, 29, 30, 78, 79, 80, 81})
            tamb::setTag(rec.typeTags, t, fontValue("decoy", 8, 0, 0, 0));
        tamb::setTag(rec.base, 39, fontValue("decoy", 8, 0, 0, 0));
        // Replaces the decoy at the expected tag, so reading any other font tag would give the
        // wrong name.
        tamb::setTag(c.base ? rec.base : rec.typeTags, c.tag, fontValue("Wanted", 9, 0, 0, 0));
        designer::FontField f;
        ASSERT_TRUE(designer::readFont(rec, c.position, f));
        EXPECT_EQ(f.name, QStringLiteral("Wanted"));

        // The writer puts it back in the same place.
        tamb::RecTags empty;
        empty.type = 4;
        ASSERT_TRUE(designer::writeFont(empty, c.position, f));
        // The record started without tags, so finding this one shows that the writer adds a
        // missing tag to the right list.
        EXPECT_NE(tamb::findTag(c.base ? empty.base : empty.typeTags, c.tag), nullptr);
    }
    tamb::RecTags rec;
    rec.type = 4;
    designer::FontField f;
    // Valid positions run from 0 to 8; the ones just outside are refused.
    EXPECT_FALSE(designer::readFont(rec, 9, f));
    EXPECT_FALSE(designer::readFont(rec, -1, f));
    EXPECT_FALSE(designer::writeFont(rec, 9, f));
    EXPECT_TRUE(rec.typeTags.empty());
    // An absent tag, and a tag that holds no font.
    EXPECT_FALSE(designer::readFont(rec, 3, f));
    // The length says 9, so 23 bytes would be needed, but the value has 5.
    tamb::setTag(rec.typeTags, 29, tamb::Bytes{9, 0, 0, 0, 'x'});
    EXPECT_FALSE(designer::readFont(rec, 3, f));
    // A failed read must also leave the field marked as not read, so callers can test either one.
    EXPECT_FALSE(f.read);
}

TEST(FontFields, QtFontOfAField)
{
    struct Case {
        std::int32_t points;
        int pixels;
    };
    // The expected pixels match points * 96 / 72 rounded to nearest: 8 gives 10.67, so 11, and 10
    // gives 13.33, so 13. Zero and negative sizes end at 1, since Qt does not accept a pixel size
    // of 0 or less.
    for (const Case& c : {Case{8, 11}, Case{0, 1}, Case{10, 13}, Case{-5, 1}, Case{72, 96}})
        EXPECT_EQ(designer::fontPixelSize(c.points), c.pixels) << c.points;

    designer::FontField f;
    f.read = true;
    f.name = QStringLiteral("DejaVu Sans");
    f.size = 8;
    // Runs through all combinations of the four style bits, to show that they act independently:
    // style 5, for example, is bold and underlined but neither italic nor struck out.
    for (int style = 0; style < 16; ++style) {
        f.style = style;
        const QFont q = designer::fontFromEntry(f);
        EXPECT_EQ(q.pixelSize(), 11);
        EXPECT_EQ(q.weight(), (style & 1) ? QFont::Bold : QFont::Normal);
        EXPECT_EQ(q.italic(), (style & 2) != 0);
        EXPECT_EQ(q.underline(), (style & 4) != 0);
        EXPECT_EQ(q.strikeOut(), (style & 8) != 0);
        EXPECT_EQ(q.family(), f.name);
    }
}

TEST(FontFields, InstalledFamiliesCompareWithoutCase)
{
    // fonts-dejavu-core is one of the build's packages; without it this fails, as it should.
    EXPECT_TRUE(designer::fontFamilyInstalled(QStringLiteral("DejaVu Sans")));
    EXPECT_TRUE(designer::fontFamilyInstalled(QStringLiteral("dejavu sans")));
    EXPECT_TRUE(designer::fontFamilyInstalled(QStringLiteral("DEJAVU SANS")));
    EXPECT_FALSE(designer::fontFamilyInstalled(QStringLiteral("No Such Family Zq")));
    // The start of an installed name is not enough; the whole family name has to match.
    EXPECT_FALSE(designer::fontFamilyInstalled(QStringLiteral("DejaVu")));
}

TEST(FontFields, PictureDrawnBySizeModeAndAlignment)
{
    struct Case {
        const char* mode;
        const char* align;
        QRect drawn;
    };
    // The picture is 100 by 50 and the label 40 by 40. smResize keeps the proportions: the factor
    // 0.4 gives 40 by 20, and centring leaves (40 - 20) / 2 = 10 rows above. smStretch ignores the
    // proportions. Centred at its own size, the offsets are (40 - 100) / 2 = -30 and (40 - 50) / 2
    // = -5.
    const Case cases[] = {
        {"smResize", "baCenter", QRect(0, 10, 40, 20)},
        {"smResize", "baTopLeft", QRect(0, 0, 40, 20)},
        {"smStretch", "baCenter", QRect(0, 0, 40, 40)},
        // Its own size: the picture runs past the label, from the corner or centred (negative
        // offsets truncated toward zero).
        {"smNormal", "baTopLeft", QRect(0, 0, 100, 50)},
        {"smScale", "baCenter", QRect(-30, -5, 100, 50)},
    };
    const tamb::Bytes bmp = solidBmp(100, 50, Qt::red);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.align);
        auto label = imageLabel(40, 40, c.mode, c.align, 0);
        // With no checkerboard, the pixels the picture does not cover are expected in the label's
        // window colour.
        const QRgb back = label->palette().color(QPalette::Window).rgb();
        designer::showImageInLabel(label.get(), bmp);
        const QImage img = shown(*label);
        ASSERT_EQ(img.size(), QSize(40, 40));
        // Checks every pixel, so both the picture's edges and the area around it are covered.
        // QRect(0, 10, 40, 20) contains rows 10 to 29. ASSERT ends the test at the first wrong
        // pixel instead of reporting up to 1600.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(img.pixel(x, y), c.drawn.contains(x, y) ? qRgb(255, 0, 0) : back) << x << "," << y;
    }
}

TEST(FontFields, PictureOverTheCheckerboardIsOpaque)
{
    // Left half opaque green, right half fully transparent blue: the BMP keeps the alpha.
    QImage img(20, 20, QImage::Format_ARGB32);
    // ARGB32 is not premultiplied, so the blue survives in pixels whose alpha is 0.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            img.setPixel(x, y, x < 10 ? qRgba(0, 255, 0, 255) : qRgba(0, 0, 255, 0));
    const tamb::Bytes bmp = imageToBmp32Bytes(img);
    // Makes sure that the alpha really comes back from the BMP; otherwise the opaque drawing below
    // would prove nothing.
    ASSERT_TRUE(imageFromBmpBytes(bmp).hasAlphaChannel());

    auto label = imageLabel(40, 30, "smNormal", "baTopLeft", 10);
    designer::showImageInLabel(label.get(), bmp);
    const QImage out = shown(*label);
    ASSERT_EQ(out.size(), QSize(40, 30));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // A square is silver when its column and row numbers are both even or both odd: (0, 0)
            // and (10, 10) are silver, (10, 0) is white.
            QRgb want = (((x / 10) ^ (y / 10)) & 1) == 0 ? silver : white;
            // Inside the 20 by 20 picture no board may show through, so even the fully transparent
            // half is expected as solid blue.
            if (x < 20 && y < 20)
                want = x < 10 ? qRgb(0, 255, 0) : qRgb(0, 0, 255);
            ASSERT_EQ(out.pixel(x, y), want) << x << "," << y;
        }
    }
}

TEST(FontFields, EmptyPictureFields)
{
    // With a checkerboard: the bare board, squares from the top-left corner.
    auto board = imageLabel(25, 15, "smNormal", "baTopLeft", 10);
    designer::showImageInLabel(board.get(), {});
    const QImage out = shown(*board);
    ASSERT_EQ(out.size(), QSize(25, 15));
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 25; ++x)
            ASSERT_EQ(out.pixel(x, y), (((x / 10) ^ (y / 10)) & 1) == 0 ? silver : white) << x << "," << y;

    // Without one: cleared, whatever it showed before; bytes that are no picture count as none.
    for (const tamb::Bytes& bytes : {tamb::Bytes{}, tamb::Bytes{'B', 'M', 1, 2}}) {
        auto plain = imageLabel(20, 20, "smNormal", "baTopLeft", 0);
        // Shows a real picture first, so that the null pixmap afterwards can only come from
        // clearing.
        designer::showImageInLabel(plain.get(), solidBmp(4, 4, Qt::red));
        ASSERT_FALSE(plain->pixmap().isNull());
        designer::showImageInLabel(plain.get(), bytes);
        EXPECT_TRUE(plain->pixmap().isNull());
    }
}

TEST(FontFields, PanelColourKeepsRgbOnly)
{
    QWidget panel;
    // Starts as true, so the check below shows that setting a colour resets it.
    panel.setProperty("changed", true);
    designer::setPanelColour(&panel, 0x80123456u);
    // The top byte 0x80 is dropped; the rest is read as red 0x12, green 0x34, blue 0x56.
    EXPECT_EQ(panel.property("rgb").toUInt(), 0x123456u);
    EXPECT_FALSE(panel.property("changed").toBool());
    EXPECT_TRUE(panel.autoFillBackground());
    // The colour has to be set in each palette group, or the panel would look different when its
    // window is inactive or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(panel.palette().color(group, QPalette::Window), QColor(0x12, 0x34, 0x56));
    // A null panel is no panel.
    designer::setPanelColour(nullptr, 0xFF000000u);
}
