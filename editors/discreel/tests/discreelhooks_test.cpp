// The desktop hooks of the Disc Reel Editor: picture files by name, the colour clipboard in RGB
// both ways, and a cancelled colour choice.
#include "editors/discreel/discreelhooks.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A bottom-up 24-bit BMP of w x h, every pixel the same colour.
QByteArray hooksBmp(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // BMP rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and a stride of 12.
    const int stride = (w * 3 + 3) & ~3;
    // The pixels follow a 14 byte file header and a 40 byte info header, so a 3 x 2 picture takes
    // 54 + 24 = 78 bytes.
    const int size = 54 + stride * h;
    // Starting from zeros leaves the row padding and the header fields not set below, such as the
    // compression, at 0.
    QByteArray out(size, '\0');
    // Writes a header field with its lowest byte first, as BMP requires.
    auto put32 = [&](int at, int v) {
        for (int k = 0; k < 4; ++k)
            out[at + k] = static_cast<char>(v >> (8 * k) & 0xFF);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    // A positive height marks the rows as stored from the bottom up.
    put32(22, h);
    out[26] = 1;
    out[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int at = 54 + y * stride + x * 3;
            // BMP keeps the channels as blue, green, red.
            out[at] = static_cast<char>(b);
            out[at + 1] = static_cast<char>(g);
            out[at + 2] = static_cast<char>(r);
        }
    return out;
}

void hooksWrite(const QString& path, const QByteArray& bytes)
{
    // The file is flushed and closed when f goes out of scope, so the test can read it right after
    // the call.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(DiscReelEditor, HooksReadPicturesByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The upper-case suffix also checks that the name is matched without regard to case.
    const QString bmp = dir.filePath(QStringLiteral("band.BMP"));
    hooksWrite(bmp, hooksBmp(3, 2, 255, 0, 0));
    Img32 image;
    ASSERT_TRUE(tooldisc::loadDiscReelPicture(bmp, image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    // The alpha is masked off, since a 24-bit file carries none; red proves that the channel order
    // was turned round.
    EXPECT_EQ(image.pixel(2, 1) & 0xFFFFFFu, 0xFF0000u);

    // A PNG under a BMP name: only the BMP decoder is asked, so the file is refused.
    QImage png(4, 4, QImage::Format_ARGB32);
    png.fill(QColor(0, 0, 255));
    const QString disguised = dir.filePath(QStringLiteral("disguised.BMP"));
    // The format is named explicitly because save would otherwise choose it from the suffix.
    ASSERT_TRUE(png.save(disguised, "PNG"));
    Img32 kept = image;
    EXPECT_FALSE(tooldisc::loadDiscReelPicture(disguised, kept));
    EXPECT_EQ(kept, image) << "a failed read leaves the picture";

    const QString truncated = dir.filePath(QStringLiteral("cut.bmp"));
    // 30 bytes end inside the info header, before any pixel.
    hooksWrite(truncated, hooksBmp(3, 2, 1, 2, 3).left(30));
    EXPECT_FALSE(tooldisc::loadDiscReelPicture(truncated, kept));

    const QString pngPath = dir.filePath(QStringLiteral("band.png"));
    ASSERT_TRUE(png.save(pngPath, "PNG"));
    ASSERT_TRUE(tooldisc::loadDiscReelPicture(pngPath, kept));
    EXPECT_EQ(kept.width, 4);
    EXPECT_EQ(kept.pixel(0, 0), 0xFF0000FFu);
    EXPECT_FALSE(tooldisc::loadDiscReelPicture(dir.filePath(QStringLiteral("missing.png")), kept));
}

TEST(DiscReelEditor, HooksColourClipboardAndChooser)
{
    tooldisc::DiscReelHostParts parts;
    bool accept = false;
    // The chooser captures accept by reference, so setting it later changes the answer even though
    // the hooks hold their own copy of parts.
    parts.colourChooser = [&](QColor& c, const QString& title) {
        EXPECT_EQ(title, QStringLiteral("Colour"));
        if (accept)
            c = QColor(0x10, 0x20, 0x30);
        return accept;
    };
    QString shownTitle, shownMessage;
    // With this set, showError returns without opening a modal message box, which would block the
    // test.
    parts.errorBox = [&](const QString& t, const QString& m) {
        shownTitle = t;
        shownMessage = m;
    };
    QString filterAsked;
    parts.fileChooser = [&](QWidget*, const QString& title, const QString& filter) {
        EXPECT_EQ(title, QStringLiteral("Open"));
        filterAsked = filter;
        // An empty path stands for a cancelled dialog.
        return QString();
    };
    const tooldisc::DiscReelEditor::Hooks h = tooldisc::discReelDesktopHooks(parts);

    // Editor red (0x0000FF) leaves as opaque ARGB and sits on the clipboard as RGB.
    h.copyColour(0xFFFF0000u);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(QLatin1String(tooldisc::kDiscReelColourMime)), QByteArray("ff0000"));
    std::uint32_t argb = 0;
    ASSERT_TRUE(h.pasteColour(argb));
    EXPECT_EQ(tooldisc::discColourRefOf(argb), 0x000000FFu) << "red stays red";

    auto* bad = new QMimeData;
    bad->setData(QLatin1String(tooldisc::kDiscReelColourMime), QByteArray("zz"));
    QApplication::clipboard()->setMimeData(bad);
    // A marker value that shows whether the refused paste wrote to it.
    argb = 7;
    EXPECT_FALSE(h.pasteColour(argb));
    EXPECT_EQ(argb, 7u);

    std::uint32_t ref = 0x00ABCDEF;
    EXPECT_FALSE(h.pickColour(ref));
    EXPECT_EQ(ref, 0x00ABCDEFu) << "a cancelled choice keeps the value";
    accept = true;
    EXPECT_TRUE(h.pickColour(ref));
    // QColor(0x10, 0x20, 0x30) packed with red in the low byte.
    EXPECT_EQ(ref, 0x00302010u);

    QString path = QStringLiteral("kept");
    EXPECT_FALSE(h.chooseImageFile(path));
    EXPECT_EQ(path, QStringLiteral("kept"));
    EXPECT_EQ(filterAsked, QStringLiteral("Images (*.bmp *.jpg *.png)"));

    h.showError(QStringLiteral("Division by zero"));
    EXPECT_EQ(shownMessage, QStringLiteral("Division by zero"));
    EXPECT_EQ(shownTitle, QApplication::applicationDisplayName());
}
