// The widget kit driven as the shell drives it: sizes, the LED meter's decoding, hover, the
// hint plate's window and the masthead's double-click.
#include "shell/glyphs.h"
#include "shell/look.h"
#include "shell/widgetkit.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using vorn::LedCell;

// Fixed sizes are compared as numbers, while the link's width depends on the installed font and is
// measured here in the same way.
TEST(ShellWidgetKit, SizeHints)
{
    QWidget host;
    vorn::LedMeter labelled(QStringLiteral("CREDIT"), 5, &host);
    vorn::LedMeter bare(QString(), 4, &host);
    vorn::LedMeter none(QString(), 0, &host);
    vorn::MetalButton keyed(1, QStringLiteral("PLAY"), &host, vorn::MetalButton::Metal, QStringLiteral("F3"));
    vorn::MetalButton plain(4, QStringLiteral("COIN IN"), &host);
    vorn::LinkButton link(&host);
    link.setText(QStringLiteral("Show all games"));
    // The link's font has to be rebuilt exactly, underline included, for the measured width plus 6
    // to match its hint.
    QFont linkFont = vorn::shellFont(14, 400, true, 0);
    linkFont.setUnderline(true);

    // A meter is 24 wide plus 17 for each digit: 5 digits give 109, 4 give 92 and none leaves 24.
    // A label adds 22 to the height of 38, and a key text makes a button 6 taller.
    const struct {
        const char* name;
        QSize hint;
        QSize expected;
    } cases[] = {
        {"meter of 5 with a label", labelled.sizeHint(), {109, 60}},
        {"meter of 4 without", bare.sizeHint(), {92, 38}},
        {"meter of 0", none.sizeHint(), {24, 38}},
        {"meter minimum", labelled.minimumSizeHint(), {109, 60}},
        {"button with a key text", keyed.sizeHint(), {136, 50}},
        {"button without", plain.sizeHint(), {136, 44}},
        {"link", link.sizeHint(), {QFontMetrics(linkFont).horizontalAdvance(link.text()) + 6, 24}},
        {"link minimum", link.minimumSizeHint(), link.sizeHint()},
        {"tagline", vorn::TaglinePlate(&host).sizeHint(), {360, 60}},
        {"caption button", vorn::CaptionButton(2, &host).size(), {30, 26}},
        {"icon button", vorn::IconButton(16, QStringLiteral("List"), &host).size(), {38, 32}},
        {"logo area", vorn::LogoArea(&host).size(), {430, 72}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.hint, c.expected);
    }
    // Compact changes the hint of an existing button from 136 x 50 to 104 x 70, so a layout has to
    // ask for it again.
    keyed.setCompact(true);
    EXPECT_EQ(keyed.sizeHint(), QSize(104, 70));
    EXPECT_EQ(keyed.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(keyed.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(labelled.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(ShellWidgetKit, PanelMarginsFollowItsTitle)
{
    QWidget host;
    // A title takes 32 pixels above the content, which moves the top margin from 14 to 46; the
    // other margins do not change.
    for (const auto& [title, top] : {std::pair{QString(), 14}, {QStringLiteral("GAMES LIBRARY"), 46}}) {
        SCOPED_TRACE(title.toStdString());
        vorn::Panel panel(title, 15, &host);
        EXPECT_EQ(panel.layout->contentsMargins(), QMargins(14, top, 14, 14));
        EXPECT_EQ(panel.layout->spacing(), 8);
        // The panel's own member named layout hides QWidget::layout(), hence the qualified call.
        // Both must be the same object, or widgets added through the member would not be laid out
        // in the panel.
        EXPECT_EQ(panel.layout, panel.QWidget::layout());
    }
}

TEST(ShellWidgetKit, LedCellsDecodeValues)
{
    const LedCell blank{};
    // Builds the expected cell from the kit's own segment table, so the digit cases check placing
    // and points, not the shapes themselves.
    auto digit = [](int d, bool point = false) {
        return LedCell{vorn::sevenSegmentTable[static_cast<size_t>(d)], point};
    };
    // Values are aligned right and lose their leading characters when too long: "12345" on 4
    // digits shows 2345. A point or comma lights on the cell before it and takes none of its own,
    // so "3.5" fills two cells; with nothing before it, as in ".5", it gets an unlit cell. A
    // character without a shape, like the r in "Err", still takes up a blank cell. Zero or
    // negative digits give an empty list.
    const struct {
        const char* value;
        int digits;
        std::vector<LedCell> cells;
    } cases[] = {
        {"12345", 4, {digit(2), digit(3), digit(4), digit(5)}},
        {"7", 4, {blank, blank, blank, digit(7)}},
        {"3.5", 4, {blank, blank, digit(3, true), digit(5)}},
        {".5", 4, {blank, blank, LedCell{0, true}, digit(5)}},
        {"1,5", 3, {blank, digit(1, true), digit(5)}},
        {"Err", 3, {LedCell{121, false}, blank, blank}},
        {"-aEl", 4, {LedCell{64, false}, LedCell{119, false}, LedCell{121, false}, LedCell{56, false}}},
        {"", 2, {blank, blank}},
        {"99", 0, {}},
        {"99", -3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(vorn::ledCells(QString::fromLatin1(c.value), c.digits), c.cells);
    }
}

// Counts the paints a widget receives.
struct WidgetPaintCounter : QObject {
    int paints = 0;
    // Returning false lets the event go on to the widget, which therefore paints as usual while
    // being counted.
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

TEST(ShellWidgetKit, MeterRepaintsOnlyForANewValue)
{
    vorn::LedMeter meter(QStringLiteral("BANK"), 4, nullptr);
    meter.resize(meter.sizeHint());
    meter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&meter));
    // Handles the paints of the first showing before the counter is installed; otherwise they
    // would be counted too.
    QApplication::processEvents();
    WidgetPaintCounter counter;
    meter.installEventFilter(&counter);
    meter.setValue(QStringLiteral("120"));
    QApplication::processEvents();
    EXPECT_EQ(meter.value, QStringLiteral("120"));
    EXPECT_EQ(counter.paints, 1);
    // Setting the same text again must not ask for a repaint, so the count stays at 1 even after
    // the events are processed.
    meter.setValue(QStringLiteral("120"));
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
}

TEST(ShellWidgetKit, MetalButtonHoverFollowsThePointer)
{
    QWidget host;
    vorn::MetalButton button(1, QStringLiteral("PLAY"), &host, vorn::MetalButton::Red);
    EXPECT_FALSE(button.hover || button.lamp || button.lit || button.compact);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    // The events are made by hand and sent straight to the button, so the result does not depend
    // on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.hover);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.hover);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    // The button is in no layout, so it is given a size here; mouseClick() without a position aims
    // at the centre of the widget.
    button.resize(136, 44);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(ShellWidgetKit, HintPlateSizesItselfFromItsTexts)
{
    QWidget window;
    const QString text = QStringLiteral("Press to show the library");
    // The texts are measured in the fonts the plate is expected to use, 16 pixels for the hint and
    // 14 for the key, so the test holds whichever font is installed.
    const int textAdvance = QFontMetrics(vorn::shellFont(16, 400, true, 0)).horizontalAdvance(text);
    const int keyAdvance =
        QFontMetrics(vorn::shellFont(14, 600, true, 4)).horizontalAdvance(QStringLiteral("ESC"));

    // The plates are made with new because their parent, window, deletes them at the end of the
    // test.
    auto* keyless = new vorn::HintPlate(&window, QString(), text);
    EXPECT_EQ(keyless->keyCapWidth, 0);
    EXPECT_EQ(keyless->size(), QSize(textAdvance + 40, 46));

    auto* keyed = new vorn::HintPlate(&window, QStringLiteral("ESC"), text);
    EXPECT_EQ(keyed->keyCapWidth, keyAdvance + 24);
    // The key cap is its text plus 24, and the plate adds 52 instead of 40, which leaves 12 for
    // the gap. With a key text of 30 and a hint of 200 the cap is 54 and the plate 306 wide;
    // without a key it would be 240.
    EXPECT_EQ(keyed->size(), QSize(keyAdvance + 24 + textAdvance + 52, 46));

    // Despite its parent the plate is a top-level window of its own; the parent still owns it.
    EXPECT_TRUE(keyed->isWindow());
    const Qt::WindowFlags flags = keyed->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool) && flags.testFlag(Qt::FramelessWindowHint) &&
                flags.testFlag(Qt::WindowStaysOnTopHint) && flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    // Together with the flags above, these let the plate appear without taking the focus and let
    // clicks pass through it. WA_DeleteOnClose means a pointer to the plate must not be used once
    // it has been closed.
    for (Qt::WidgetAttribute a : {Qt::WA_TranslucentBackground, Qt::WA_ShowWithoutActivating,
                                  Qt::WA_TransparentForMouseEvents, Qt::WA_DeleteOnClose})
        EXPECT_TRUE(keyed->testAttribute(a)) << a;
    EXPECT_EQ(keyed->windowTitle(), QStringLiteral("VORN Desktop - the way back"));
    EXPECT_EQ(keyed->parentWidget(), &window);
}

TEST(ShellWidgetKit, MastheadDoubleClickCallsItsHook)
{
    QWidget window;
    vorn::Masthead masthead(&window);
    masthead.resize(400, 92);
    EXPECT_EQ(masthead.height(), 92);
    // Without a hook the double-click is harmless.
    QTest::mouseDClick(&masthead, Qt::LeftButton);
    int calls = 0;
    masthead.doubleClicked = [&calls] { ++calls; };
    // The right button comes first, so a hook that ignored which button was pressed would show up
    // as a count of 1.
    QTest::mouseDClick(&masthead, Qt::RightButton);
    EXPECT_EQ(calls, 0);
    QTest::mouseDClick(&masthead, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
}

TEST(ShellWidgetKit, ButtonsAndPlatesAreBuiltAsTheShellNeedsThem)
{
    QWidget host;
    vorn::TabButton tab(QStringLiteral("ALL GAMES"), &host);
    EXPECT_TRUE(tab.isCheckable());
    EXPECT_EQ(tab.height(), 32);
    vorn::IconButton grid(17, QStringLiteral("Pictures"), &host, true);
    EXPECT_TRUE(grid.isCheckable());
    EXPECT_EQ(grid.toolTip(), QStringLiteral("Pictures"));
    vorn::TaglinePlate tagline(&host);
    EXPECT_EQ(tagline.title, QStringLiteral("FRUIT MACHINE EMULATION"));
    // The title is painted rather than held in a label, so the accessible name is what gives it to
    // a screen reader.
    EXPECT_EQ(tagline.accessibleName(), tagline.title);
    EXPECT_EQ(tagline.maximumWidth(), 380);
    EXPECT_TRUE(tagline.testAttribute(Qt::WA_TransparentForMouseEvents));
    vorn::Field field(&host);
    EXPECT_EQ(field.height(), 30);
    EXPECT_EQ(field.minimumWidth(), 120);
    vorn::LoadingPlate loading(&host);
    // With this attribute Qt does not clear the background before a paint, so the plate has to
    // fill its whole area itself.
    EXPECT_TRUE(loading.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_TRUE(loading.isHidden());
}

TEST(ShellWidgetKit, TaglineTitleShrinksToFitThenStopsAt13)
{
    const QString title = QStringLiteral("FRUIT MACHINE EMULATION");
    const QFont roomy = vorn::TaglinePlate::titleFont(title, 10000);
    EXPECT_EQ(roomy.pixelSize(), 19);
    // Letter spacing is a percentage, and the 18 added at 19 pixels shrinks with the size: at 13
    // pixels it is 13 * 18 / 19, about 12.3, which gives 112.3.
    EXPECT_NEAR(roomy.letterSpacing(), 118, 0.01);
    // No size fits a width of 1, so this shows that the search ends at 13 and accepts a title that
    // is too wide.
    const QFont tight = vorn::TaglinePlate::titleFont(title, 1);
    EXPECT_EQ(tight.pixelSize(), 13);
    EXPECT_NEAR(tight.letterSpacing(), 100 + 13.0 * 18 / 19, 0.01);
    // Between the two, the first size that fits is taken.
    const int width =
        static_cast<int>(
            QFontMetricsF(vorn::shellFont(16, 400, true, 16 * 18.0 / 19)).horizontalAdvance(title)) +
        1;
    // The width is what 16 pixels needs, plus 1 for the fraction cut off by the cast. Size 16 is
    // therefore sure to fit, and a smaller result would mean the search had gone past it; a larger
    // one is accepted if it fits as well.
    const QFont mid = vorn::TaglinePlate::titleFont(title, width);
    EXPECT_LE(QFontMetricsF(mid).horizontalAdvance(title), width);
    EXPECT_GE(mid.pixelSize(), 16);
}

} // namespace
