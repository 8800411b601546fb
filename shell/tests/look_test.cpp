// The look kit: the texture against an independent transcription of its generator, the font
// family choice over given lists, and the font factory's sizes.
#include "shell/look.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Holds the shell's look to fixed expectations: the metal texture byte for byte, font families and
// sizes, style sheet text, and two drawing helpers. The texture is flattened to one byte per
// pixel, row by row from the red channel, and the Python script and the digest switch in main use
// the same order, so the byte strings can be compared directly. What must hold in a fresh process
// is checked by starting this same binary with a switch that main answers before Google Test is
// set up.
QByteArray greyValues(const QImage& img)
{
    QByteArray grey;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            grey.append(static_cast<char>(qRed(img.pixel(x, y))));
    return grey;
}

// The given environment replaces the child's whole environment, so callers start from the system
// one and edit it. Standard error is handed back only when err is set, and trimming removes the
// line end that the child prints after its digest.
QByteArray runSelf(const QStringList& args, const QProcessEnvironment& env, QByteArray* err = nullptr)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), args);
    // These checks are non-fatal because a fatal assertion cannot be used in a function that
    // returns a value. After a timeout or a bad exit the caller still gets whatever output there
    // was.
    EXPECT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0);
    if (err)
        *err = child.readAllStandardError();
    return child.readAllStandardOutput().trimmed();
}

// The generator as written, in another language: the state, the rounding and the clamping.
const char* const kTexturePython = R"(
import sys
b = 24301
def u():
    global b
    b = (b * 1664525 + 1013904223) & 0xFFFFFFFF
    return ((b >> 8) & 0xFFFF) / 65535.0
def away(v):
    import math
    return int(math.floor(v + 0.5)) if v >= 0 else -int(math.floor(-v + 0.5))
out = bytearray()
row = 0.0
for y in range(256):
    row = (u() - 0.5) * 0.9 + row * 0.55
    base = row * 9 + 128
    streak = 0.0
    for x in range(256):
        streak = (u() - 0.5) * 0.8 + streak * 0.93
        v = away((u() - 0.5) * 7 + streak * 8 + base)
        out.append(min(255, max(0, v)))
sys.stdout.buffer.write(out)
)";

// The order of the draws is part of the contract: one number per row, then two per pixel, the
// streak before the noise. The first state is 2808820584, whose middle 16 bits are 27443, so u()
// gives about 0.41875, row becomes about -0.0731 and the first base about 127.34. Halves round
// away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
TEST(ShellLook, TextureMatchesAnIndependentTranscription)
{
    QProcess python;
    python.start(QStringLiteral(ZENDRY_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(kTexturePython)});
    ASSERT_TRUE(python.waitForFinished(60000)) << "python did not run";
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    const QByteArray expected = python.readAllStandardOutput();
    // One byte for each of 256 x 256 pixels; a short or translated output stream stops here
    // instead of showing up as a texture difference.
    ASSERT_EQ(expected.size(), 65536);

    const QImage& img = vorn::brushedMetalImage();
    ASSERT_EQ(img.size(), QSize(256, 256));
    const QByteArray grey = greyValues(img);
    EXPECT_EQ(grey, expected);
    // The comparison above sees the red channel alone. The diagonal samples every row and column
    // once to show that the picture is grey and opaque.
    for (int i = 0; i < 256; ++i) {
        const QRgb px = img.pixel(i, i);
        ASSERT_EQ(qRed(px), qGreen(px));
        ASSERT_EQ(qRed(px), qBlue(px));
        ASSERT_EQ(qAlpha(px), 255);
    }
    // The pixmap is the same picture, and the same object every time.
    const QPixmap& pm = vorn::brushedMetalTexture();
    EXPECT_EQ(&pm, &vorn::brushedMetalTexture());
    EXPECT_EQ(greyValues(pm.toImage()), expected);
}

TEST(ShellLook, TextureIsTheSameInTwoProcesses)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QByteArray first = runSelf({QStringLiteral("--texture-digest")}, env);
    const QByteArray second = runSelf({QStringLiteral("--texture-digest")}, env);
    const QByteArray mine =
        QCryptographicHash::hash(greyValues(vorn::brushedMetalImage()), QCryptographicHash::Sha256).toHex();
    // A SHA-256 digest is 32 bytes, hence 64 hex digits. Without this check two empty outputs
    // would count as equal.
    EXPECT_EQ(first.size(), 64);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, mine);
}

// One font list with the narrow and wide families expected from it; name labels a failure in the
// trace.
struct FamilyCase {
    const char* name;
    QStringList installed;
    QString narrow;
    QString wide;
};

TEST(ShellLook, FamilyChoiceOverGivenLists)
{
    // The fallback family, deliberately absent from the installed lists, so a result equal to it
    // shows that no candidate matched.
    const QString app = QStringLiteral("AppFont");
    const FamilyCase cases[] = {
        {"only the third narrow candidate", {"DejaVu Sans", "DIN Condensed"}, "DIN Condensed", app},
        {"only the first wide candidate", {"Bahnschrift", "DejaVu Sans"}, "Bahnschrift", "Bahnschrift"},
        {"lower case keeps the candidate's spelling", {"bahnschrift"}, "Bahnschrift", "Bahnschrift"},
        {"narrow order wins over list order",
         {"Arial Narrow", "Bahnschrift SemiCondensed", "DIN Alternate"},
         "Bahnschrift SemiCondensed",
         "DIN Alternate"},
        {"no candidate", {"DejaVu Sans", "Liberation Serif"}, app, app},
        {"empty list", {}, app, app},
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const vorn::ShellFamilies f = vorn::chooseShellFamilies(c.installed, app);
        EXPECT_EQ(f.narrow, c.narrow);
        EXPECT_EQ(f.wide, c.wide);
        // Only the narrow use of the plain face is condensed; the semi-condensed face is already.
        const int stretch = f.narrow == QLatin1String("Bahnschrift") ? 87 : QFont::AnyStretch;
        EXPECT_EQ(vorn::shellFontOf(f.narrow, 14, 400, true).stretch(), stretch);
        // Bahnschrift can be the wide family too, but with the condensed flag off it must keep its
        // natural width.
        EXPECT_EQ(vorn::shellFontOf(f.wide, 14, 400, false).stretch(), QFont::AnyStretch);
    }
    // The family is matched to the letter: another spelling is no reason to condense.
    EXPECT_EQ(vorn::shellFontOf(QStringLiteral("bahnschrift"), 14, 400, true).stretch(), QFont::AnyStretch);
}

TEST(ShellLook, FontsTakeTheChosenFamilyAndRoundTheirSize)
{
    // None of the candidates is a test package: the application font's family is used.
    const vorn::ShellFamilies expected =
        vorn::chooseShellFamilies(QFontDatabase::families(), QApplication::font().family());
    // The expectation is computed from the fonts really installed, so the test also holds on a
    // machine that has one of the candidates.
    EXPECT_EQ(vorn::shellFontFamily(true), expected.narrow);
    EXPECT_EQ(vorn::shellFontFamily(false), expected.wide);

    // Sizes round to the nearest pixel with halves going up, then have a floor of 1. 14.5 gives
    // 15, which rules out rounding halves to even, and 0.4 rounds to 0 and is raised to 1.
    const std::pair<double, int> sizes[] = {{0.4, 1}, {-3, 1},    {0, 1},  {11.5, 12},
                                            {12, 12}, {14.5, 15}, {15, 15}};
    for (const auto& [in, px] : sizes) {
        SCOPED_TRACE(in);
        EXPECT_EQ(vorn::shellFont(in, 400, true, 0).pixelSize(), px);
    }
    const QFont spaced = vorn::shellFont(14, 600, true, 3);
    EXPECT_EQ(spaced.weight(), QFont::DemiBold);
    EXPECT_EQ(spaced.letterSpacingType(), QFont::PercentageSpacing);
    // The last argument is extra spacing in percent, so 3 becomes 103 per cent of the normal
    // advance.
    EXPECT_DOUBLE_EQ(spaced.letterSpacing(), 103);
    EXPECT_EQ(spaced.hintingPreference(), QFont::PreferVerticalHinting);
    // Zero extra spacing leaves the font's default of 0 in place; it is not stored as 100 per
    // cent.
    EXPECT_EQ(vorn::shellFont(14, 400, true, 0).letterSpacing(), 0);
    if (expected.narrow != QLatin1String("Bahnschrift"))
        EXPECT_EQ(vorn::shellFont(14, 400, true, 0).stretch(), QFont::AnyStretch);
}

TEST(ShellLook, DebugLineIsWrittenOncePerProcess)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORN_SHELL_DEBUG"), QString());
    QByteArray err;
    // The child asks for a narrow, a wide and again a narrow font, so a line written per call or
    // per family would be counted more than once.
    runSelf({QStringLiteral("--three-fonts")}, env, &err);
    EXPECT_EQ(err.count("[vorn] fonts: narrow '"), 1) << err.constData();
    EXPECT_TRUE(err.contains("' wide '"));

    // Removed explicitly, since the variable may also be set in the environment the tests were
    // started from.
    env.remove(QStringLiteral("VORN_SHELL_DEBUG"));
    runSelf({QStringLiteral("--three-fonts")}, env, &err);
    EXPECT_FALSE(err.contains("[vorn]")) << err.constData();
}

TEST(ShellLook, StyleSheetsKeepTheirDoubledBlanks)
{
    // These are exact byte matches, so tidying the blanks in a style string makes the test fail.
    EXPECT_TRUE(QByteArray(vorn::gameTreeStyle).contains("color: #D6D7D9;  border: 0;"));
    EXPECT_TRUE(
        QByteArray(vorn::searchFieldStyle).contains("padding: 0 12px 0 6px;  selection-background-color"));
    EXPECT_TRUE(QByteArray(vorn::pictureGridStyle).endsWith("QScrollBar:horizontal { height: 0; }"));
    EXPECT_TRUE(QByteArray(vorn::gameTreeStyle).endsWith("QScrollBar:horizontal { height: 0; }"));
    EXPECT_TRUE(QByteArray(vorn::menuStyle).startsWith("QMenuBar { background: transparent;"));
    EXPECT_TRUE(QByteArray(vorn::menuStyle).endsWith("margin: 4px 8px; }"));
}

TEST(ShellLook, FittedPictureKeepsItsProportionsAndSkipsEmptyOnes)
{
    QImage canvas(200, 100, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    QPixmap red(10, 10);
    red.fill(Qt::red);
    {
        // The two calls with nothing to draw come after the real one, so the samples below also
        // show that they left it intact. The block ends the painter before the canvas is read.
        QPainter p(&canvas);
        vorn::drawFitted(p, QRectF(0, 0, 200, 100), red); // enlarged to 100 x 100, centred
        vorn::drawFitted(p, QRectF(0, 0, 200, 100), QPixmap());
        vorn::drawFitted(p, QRectF(0, 0, 0, 0), red);
    }
    // The scale is the smaller of 200/10 and 100/10, so the picture is 100 wide and starts at (200
    // - 100) / 2 = 50. It covers columns 50 to 149, and the samples lie just inside and outside
    // that span.
    EXPECT_EQ(canvas.pixelColor(49, 50), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(51, 50), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(148, 50), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(151, 50), QColor(Qt::black));
}

TEST(ShellLook, WordmarkReturnsItsRightEdge)
{
    QImage canvas(600, 120, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    const double first = vorn::drawWordmark(p, QPointF(10, 10), 50, QString());
    const double both = vorn::drawWordmark(p, QPointF(10, 10), 50, QStringLiteral("DESKTOP"));
    p.end();
    // The returned edge is a canvas coordinate, not a width, so it includes the starting x of 10.
    EXPECT_GT(first, 10 + 50);
    EXPECT_GT(both, first + 0.32 * 50);
    // Nothing lies right of the returned edge beyond the outline pen's half width.
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = static_cast<int>(both + 0.13 * 50 / 2 + 2); x < canvas.width(); ++x)
            ASSERT_EQ(qAlpha(canvas.pixel(x, y)), 0) << x << "," << y;
}

} // namespace
