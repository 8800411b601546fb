// The mask tools' shared pieces: integer conversion, up-downs on real form controls, the preview's
// fitted rectangle, the mask record and the extended arithmetic checked against GNU MPFR.
#include "editors/mask/maskhelpers.h"

#include "forms/form.h"
#include "machine/desktop/tooldialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <random>

using namespace devmask;

namespace {

#ifdef ZENDRY_HARDWARE_EXTENDED
// MPFR at the extended format's precision, rounding to nearest even.
struct Mp {
    // 64 bits is the significand width of the x87 extended format, so one MPFR operation rounds
    // just as one hardware operation should.
    mpfr_t v;
    Mp() { mpfr_init2(v, 64); }
    // A long double of that format fits in 64 bits, so the rounding mode changes nothing here.
    explicit Mp(long double x) : Mp() { mpfr_set_ld(v, x, MPFR_RNDN); }
    ~Mp() { mpfr_clear(v); }
    // The number owns memory that the destructor clears; a member-wise copy would clear it twice.
    Mp(const Mp&) = delete;
    long double ld() const { return mpfr_get_ld(v, MPFR_RNDN); }
};
#endif

} // namespace

// Pins down which texts count as integers: leading blanks and one sign are taken, trailing blanks
// are not, and $, 0x or X starts a hexadecimal number. A leading zero does not mean octal, so 012
// is 12.
TEST(ImageToolHelpers, TryParseIntTable)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    // Hexadecimal may fill all 32 bits, so $ffffffff wraps to -1, while decimal 2147483648 is
    // refused as one above the largest int32. $123456789 needs more than 32 bits and is refused
    // too.
    const Case cases[] = {{"12", true, 12},
                          {"  -0x1F", true, -31},
                          {"$ffffffff", true, -1},
                          {"012", true, 12},
                          {"0", true, 0},
                          {"2147483648", false, 0},
                          {"-2147483648", true, INT32_MIN},
                          {"$123456789", false, 0},
                          {"0x", false, 0},
                          {"12 ", false, 0},
                          {"", false, 0},
                          {"   ", false, 0},
                          {"-", false, 0},
                          {"+7", true, 7},
                          {"X10", true, 16},
                          {"--1", false, 0}};
    for (const Case& c : cases) {
        const auto v = tryParseInt(QString::fromLatin1(c.text));
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        // The value is compared just where one is present, since reading an empty optional is
        // undefined.
        if (c.ok && v)
            EXPECT_EQ(*v, c.value) << c.text;
    }
    EXPECT_EQ(toIntDef(QStringLiteral("zz"), 9), 9);
    // The text reads as hexadecimal 16, so the default 9 must not be used.
    EXPECT_EQ(toIntDef(QStringLiteral("$10"), 9), 16);
}

TEST(ImageToolHelpers, ToIntRaisesAndTheBoxAddsAFullStop)
{
    try {
        toInt(QStringLiteral("abc"));
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        // what() is a fixed text; the wording for the user travels in message, which must survive
        // the copy made below.
        EXPECT_STREQ(e.what(), "VCL exception");
        EXPECT_EQ(e.message, QStringLiteral("'abc' is not a valid integer value"));
        const ConvertError copy = e;
        EXPECT_EQ(convertErrorText(copy), QStringLiteral("'abc' is not a valid integer value."));
    }
    // A text that already ends in a full stop or an exclamation mark gains nothing, and an empty
    // one stays empty instead of becoming a lone full stop.
    EXPECT_EQ(convertErrorText(ConvertError(QStringLiteral("Done."))), QStringLiteral("Done."));
    EXPECT_EQ(convertErrorText(ConvertError(QStringLiteral("Stop!"))), QStringLiteral("Stop!"));
    EXPECT_EQ(convertErrorText(ConvertError(QString())), QString());

    QString title, text;
    int icon = 0;
    // The hook holds references to the locals above, so it is reset before they go out of scope.
    tooldialogs::dialogs().message = [&](QWidget*, int i, const QString& t, const QString& m, int, int) {
        icon = i;
        title = t;
        text = m;
        return static_cast<int>(QMessageBox::Ok);
    };
    // The box takes its title from the application name, so the test sets a known one first.
    QApplication::setApplicationName(QStringLiteral("Zendry"));
    showConvertError(nullptr, ConvertError(QStringLiteral("'x' is not a valid integer value")));
    tooldialogs::dialogs() = {};
    EXPECT_EQ(icon, static_cast<int>(QMessageBox::Critical));
    EXPECT_EQ(title, QStringLiteral("Zendry"));
    EXPECT_EQ(text, QStringLiteral("'x' is not a valid integer value."));
}

TEST(ImageToolHelpers, UpDownsKeepTheLastGoodValue)
{
    initResources();
    dfm::Form form(QStringLiteral("TLAMPMASKFORM"), nullptr, false);
    ASSERT_TRUE(form.window);
    UpDown edge;
    edge.bind(form, QStringLiteral("UpDown1"));
    ASSERT_TRUE(edge.associate);
    EXPECT_EQ(edge.max, 255);
    int changes = 0;
    edge.onChange = [&] { ++changes; };
    // Setting the position from code also writes the edit's text and fires onChange once.
    edge.setPosition(40);
    EXPECT_EQ(edge.associate->text(), QStringLiteral("40"));
    EXPECT_EQ(changes, 1);
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // The order of the cases matters, because a refused text gives back the value before it. 300
    // is above the maximum of 255 and xyz is no number, so both keep the 40 set above; an empty
    // text reads as 0. The last case gives 12 either way, as 12 is also the last good value by
    // then.
    for (const Case& c : {Case{"300", 40}, Case{"xyz", 40}, Case{"", 0}, Case{" 12", 12}, Case{"12 ", 12}}) {
        edge.associate->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(edge.value(), c.value) << c.text;
    }

    // The dark level starts at 255; grouping shows and reads 1,234.
    UpDown dark;
    dark.bind(form, QStringLiteral("UpDown3"));
    EXPECT_EQ(dark.value(), 255);
    UpDown origin;
    origin.bind(form, QStringLiteral("OriginX"));
    // The range has to take in 1234 and 2345, since a value past the maximum is not taken up, as
    // 300 showed above.
    origin.setRange(-5000, 5000);
    origin.setPosition(1234);
    EXPECT_EQ(origin.associate->text(), QStringLiteral("1,234"));
    origin.associate->setText(QStringLiteral("2,345"));
    EXPECT_EQ(origin.value(), 2345);

    // The arrows step through the record, and the down arrow at the minimum does nothing.
    auto* widget = qobject_cast<QWidget*>(form.find(QStringLiteral("UpDown1")));
    ASSERT_NE(widget, nullptr);
    QToolButton *up = nullptr, *down = nullptr;
    // Whatever is not the up arrow lands in down, so this relies on the control holding no tool
    // buttons but its two arrows.
    for (QToolButton* b : widget->findChildren<QToolButton*>())
        (b->arrowType() == Qt::UpArrow ? up : down) = b;
    ASSERT_TRUE(up && down);
    edge.setPosition(0);
    // Cleared after setPosition, which may itself have fired onChange, so that the count covers
    // the clicks alone.
    changes = 0;
    down->click();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(edge.associate->text(), QStringLiteral("0"));
    up->click();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(edge.associate->text(), QStringLiteral("1"));
    EXPECT_EQ(edge.position, 1);
    // The form was made without a parent, so the test deletes the window itself, after the last
    // use of the controls that the up-downs point to.
    delete form.window.data();
}

TEST(ImageToolHelpers, FittedPreviewRectangle)
{
    struct Case {
        int vw, vh, iw, ih, w, h;
    };
    // The picture grows or shrinks until one side fills the view: 50x25 is scaled by 125 / 50 =
    // 2.5, and 25 * 2.5 = 62.5 is cut to 62. A zero side in the view or the image gives an empty
    // rectangle, not a division by zero.
    for (const Case& c :
         {Case{125, 125, 50, 25, 125, 62}, Case{125, 125, 25, 50, 62, 125}, Case{125, 125, 10, 10, 125, 125},
          Case{125, 125, 0, 10, 0, 0}, Case{0, 125, 10, 10, 0, 0}}) {
        const gr32::Rect r = fitRect(c.vw, c.vh, c.iw, c.ih);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.width(), c.w) << c.iw << "x" << c.ih;
        EXPECT_EQ(r.height(), c.h) << c.iw << "x" << c.ih;
    }
    // Inside the fitted rectangle a point scales to the image; outside it goes on scaling past it.
    EXPECT_EQ(previewToImage(125, 125, 50, 25, 62, 31), (Point{24, 12}));
    // Row 100 lies below the 62-pixel-high rectangle and still maps to 40, beyond the image's 25
    // rows, so the result is not clamped. Across, 124 * 50 / 125 = 49.6 is cut to 49.
    EXPECT_EQ(previewToImage(125, 125, 50, 25, 124, 100), (Point{49, 40}));
    // With an empty image there is no scale, so the point passes through with its fractions
    // dropped.
    EXPECT_EQ(previewToImage(125, 125, 0, 0, 7.9, 3.2), (Point{7, 3}));
}

TEST(ImageToolHelpers, MaskRecordIsTwentyFourLittleEndianBytes)
{
    const MaskRecord r{
        -3, 70000, 12, 24, static_cast<std::int32_t>(0xFFFF8000u), static_cast<std::int32_t>(0xFF000000u)};
    const auto bytes = writeMaskRecord(r);
    // The lowest byte comes first: -3 is 0xFFFFFFFD, so FD leads and FF ends the first field.
    // 70000 is 0x00011170, which puts 70 at byte 4 and 01 at byte 6. The fifth field, 0xFFFF8000,
    // starts at byte 16.
    EXPECT_EQ(bytes[0], 0xFD);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(bytes[4], 0x70);
    EXPECT_EQ(bytes[6], 0x01);
    EXPECT_EQ(bytes[16], 0x00);
    EXPECT_EQ(bytes[17], 0x80);
    MaskRecord back;
    ASSERT_TRUE(readMaskRecord(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back, r);
    // A read that fails, one byte short or with no data, must leave the target as it was.
    MaskRecord kept{1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(readMaskRecord(bytes.data(), 23, kept));
    EXPECT_FALSE(readMaskRecord(nullptr, 24, kept));
    EXPECT_EQ(kept, (MaskRecord{1, 2, 3, 4, 5, 6}));
}

#ifdef ZENDRY_HARDWARE_EXTENDED
TEST(ImageToolHelpers, ExtendedAgreesWithMpfr)
{
    EXPECT_EQ(((Extended(4) - Extended(2)) / (Extended(6) - Extended(2)) * Extended(255)).toDouble(), 127.5);
    EXPECT_EQ((Extended(1) / Extended(3)).toFloat(), 1.0f / 3.0f);

    // The fixed seed makes a failing step number repeatable.
    std::mt19937_64 rng(125);
    std::uniform_real_distribution<double> mant(-1e6, 1e6);
    for (int i = 0; i < 4000; ++i) {
        // Operands with all 64 bits of significand in use.
        const long double a =
            static_cast<long double>(mant(rng)) / 3.0L + static_cast<long double>(rng() >> 40);
        // The added 1e-3 keeps a draw of 0 from becoming a zero divisor below.
        const long double b = static_cast<long double>(mant(rng)) / 7.0L + 1e-3L;
        const Extended ea = Extended::fromLongDouble(a), eb = Extended::fromLongDouble(b);
        Mp ma(a), mb(b), r;
        mpfr_add(r.v, ma.v, mb.v, MPFR_RNDN);
        // Compared with ==, without a tolerance: the results must agree to the last bit.
        ASSERT_EQ((ea + eb).raw(), r.ld()) << i;
        mpfr_sub(r.v, ma.v, mb.v, MPFR_RNDN);
        ASSERT_EQ((ea - eb).raw(), r.ld()) << i;
        mpfr_mul(r.v, ma.v, mb.v, MPFR_RNDN);
        ASSERT_EQ((ea * eb).raw(), r.ld()) << i;
        mpfr_div(r.v, ma.v, mb.v, MPFR_RNDN);
        ASSERT_EQ((ea / eb).raw(), r.ld()) << i;
        // The operand may be negative, so the root is taken of its absolute value.
        const long double pos = std::fabs(a);
        Mp mp(pos);
        mpfr_sqrt(r.v, mp.v, MPFR_RNDN);
        ASSERT_EQ(Extended::fromLongDouble(pos).sqrt().raw(), r.ld()) << i;
        ASSERT_EQ(ea.toDouble(), mpfr_get_d(ma.v, MPFR_RNDN)) << i;
        ASSERT_EQ(ea.toFloat(), mpfr_get_flt(ma.v, MPFR_RNDN)) << i;
        // Conversion to an integer cuts toward zero, unlike the conversions to double and float
        // above, which round to nearest.
        ASSERT_EQ(ea.toInt64(), mpfr_get_sj(ma.v, MPFR_RNDZ)) << i;
        // All 64 random bits are used, and a 64-bit significand holds any int64 exactly.
        const auto n = static_cast<std::int64_t>(rng());
        Mp mn;
        mpfr_set_sj(mn.v, n, MPFR_RNDN);
        ASSERT_EQ(Extended(n).raw(), mn.ld()) << i;
    }
    // 2^63 is one above the largest int64; the conversion gives INT64_MIN for it and does not stop
    // at INT64_MAX.
    EXPECT_EQ(Extended::fromLongDouble(9223372036854775808.0L).toInt64(), INT64_MIN);
    EXPECT_EQ(Extended::fromLongDouble(-9223372036854775808.0L).toInt64(), INT64_MIN);
    EXPECT_EQ(Extended(-2.9).toInt64(), -2);
}
#endif
