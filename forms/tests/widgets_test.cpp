/*
 * Checks look-alike widgets from the dfm namespace in two ways: by grabbing them into an image and
 * reading single pixels, and by driving them through steps, clicks and free helper functions and
 * reading the resulting state or geometry. Pixel tests share one palette, one grab function and
 * three colour constants, so an expected colour tells which part of the widget was painted at that
 * point. A widget's palette and size are set before the grab, since the sampled coordinates hold
 * for that size alone. Several tests are tables whose rows each build a fresh widget, so no state
 * leaks between rows.
 */
#include "base/testsupport/tools.h"
#include "forms/inputs.h"
#include "forms/layouter.h"
#include "forms/panels.h"
#include "forms/rocker.h"
#include "forms/tabs.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A palette whose colours are easy to tell apart in a grabbed picture.
QPalette fixedPalette()
{
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(200, 200, 200));
    pal.setColor(QPalette::Light, QColor(255, 255, 255));
    pal.setColor(QPalette::Dark, QColor(64, 64, 64));
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
    pal.setColor(QPalette::Base, QColor(250, 250, 210));
    // Must follow the plain Base call, because setColor without a group writes the active,
    // inactive and disabled groups at once. The purple differs strongly from the active Base so a
    // disabled widget shows which of the two it painted with.
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(100, 0, 100));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    return pal;
}

QImage grabbed(QWidget& w)
{
    // grab() renders the widget even if it was never shown. The fixed 32-bit format makes pixel
    // values comparable whatever format the platform's pixmaps use.
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb px(const QImage& img, int x, int y)
{
    // RGB32 pixels carry 0xFF in the top byte; masking it off lets the tests compare with plain
    // values such as 0x0000FF.
    return img.pixel(x, y) & 0xFFFFFF;
}

// These repeat Light, Dark and Window of fixedPalette() (64 is 0x40, 200 is 0xC8), so a change
// there must be made here too.
constexpr QRgb kLight = 0xFFFFFF, kDark = 0x404040, kBack = 0xC8C8C8;

} // namespace

TEST(LookAlikeShape, FigureGeometry)
{
    struct Case {
        const char* shape;
        int pen;
        QRect figure;
    };
    // On a 100 by 60 widget, pen 3 leaves 97 by 57 starting at 1, which is the ellipse. The circle
    // and the round square take the centred square of side 57, so x is 1 + (97 - 57) / 2 = 21.
    // Pens 0 and 1 give the same 99 by 59 rectangle.
    const Case cases[] = {
        {"stCircle", 3, {21, 1, 57, 57}},  {"stRoundSquare", 3, {21, 1, 57, 57}},
        {"stEllipse", 3, {1, 1, 97, 57}},  {"stRectangle", 0, {0, 0, 99, 59}},
        {"stTriangle", 1, {0, 0, 99, 59}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        dfm::VclShape s;
        s.resize(100, 60);
        s.shape = c.shape;
        s.penWidth = c.pen;
        EXPECT_EQ(s.figureRect(), c.figure);
    }
    dfm::VclShape round;
    round.resize(100, 60);
    round.shape = "stRoundSquare";
    round.penWidth = 3;
    // The radius is fractional, so rounding it to whole pixels would fail here.
    EXPECT_DOUBLE_EQ(round.cornerRadius(), 14.5);
}

TEST(LookAlikeShape, Pixels)
{
    dfm::VclShape s;
    s.setPalette(fixedPalette());
    // Fills everything outside the figure with the Window colour, which is what the kBack checks
    // rely on.
    s.setAutoFillBackground(true);
    s.resize(100, 60);
    s.shape = "stCircle";
    s.penWidth = 3;
    s.penColour = QColor(255, 0, 0);
    s.brushColour = QColor(0, 0, 255);
    QImage img = grabbed(s);
    EXPECT_EQ(px(img, 49, 30), 0x0000FFu); // inside
    EXPECT_EQ(px(img, 49, 1), 0xFF0000u);  // the outline at the top of the circle
    EXPECT_EQ(px(img, 5, 30), kBack);      // left of the square
    EXPECT_EQ(px(img, 22, 3), kBack);      // the square's corner lies outside the circle

    dfm::setShapeColour(&s, QColor(0, 255, 0));
    // A null widget must be accepted and ignored.
    dfm::setShapeColour(nullptr, QColor(1, 1, 1));
    s.brushClear = false;
    EXPECT_EQ(px(grabbed(s), 49, 30), 0x00FF00u);
    // The brush colour is still green; brushClear has to win over it and let the background show
    // through.
    s.brushClear = true;
    EXPECT_EQ(px(grabbed(s), 49, 30), kBack);
}

TEST(LookAlikePanel, BevelRingsAndCaption)
{
    dfm::VclPanel p;
    p.setPalette(fixedPalette());
    p.setAutoFillBackground(true);
    p.resize(40, 30);
    // Bevel codes as used here: 0 draws nothing, 1 is raised, 2 is lowered. With a width of 2 the
    // outer bevel covers rings 0 and 1, the inner one rings 2 and 3.
    p.bevelOuter = 1;
    p.bevelInner = 2;
    p.bevelWidth = 2;
    const QImage img = grabbed(p);
    // Two raised rings, then two lowered ones; the inside is untouched.
    const QRgb topLeft[] = {kLight, kLight, kDark, kDark};
    const QRgb bottomRight[] = {kDark, kDark, kLight, kLight};
    // Each ring is sampled at the middle of its four sides, away from the corners where light and
    // dark meet. Ring 3, for example, is read at row 3, column 3, row 26 and column 36.
    for (int ring = 0; ring < 4; ++ring) {
        SCOPED_TRACE(ring);
        EXPECT_EQ(px(img, 20, ring), topLeft[ring]);
        EXPECT_EQ(px(img, ring, 15), topLeft[ring]);
        EXPECT_EQ(px(img, 20, 29 - ring), bottomRight[ring]);
        EXPECT_EQ(px(img, 39 - ring, 15), bottomRight[ring]);
    }
    EXPECT_EQ(px(img, 20, 4), kBack);

    // A value that yields no colour has to leave the background as it was, not paint black.
    p.setProperty("vclFill", QStringLiteral("no colour at all"));
    EXPECT_EQ(px(grabbed(p), 20, 5), kBack);
    p.setProperty("vclFill", QColor(255, 255, 0));
    EXPECT_EQ(px(grabbed(p), 20, 5), 0xFFFF00u);

    p.bordered = true;
    p.bevelOuter = p.bevelInner = 0;
    // Setting an invalid QVariant removes a dynamic property, so the yellow fill is gone and the
    // frame is seen against the plain background. The frame is one black pixel wide: (1, 1) is
    // background again.
    p.setProperty("vclFill", QVariant());
    const QImage framed = grabbed(p);
    EXPECT_EQ(px(framed, 0, 0), 0u);
    EXPECT_EQ(px(framed, 39, 29), 0u);
    EXPECT_EQ(px(framed, 1, 1), kBack);
    EXPECT_EQ(dfm::bevelKind("bvSpace", 1), 0);
    EXPECT_EQ(dfm::bevelKind("bvLowered", 1), 2);
    // The second argument is the fallback for unknown names. Matching is case-sensitive:
    // "bvraised" is not recognised, so the 5 comes back.
    EXPECT_EQ(dfm::bevelKind("bvraised", 5), 5);
}

TEST(LookAlikeBevel, Shapes)
{
    struct Case {
        const char* shape;
        bool raised;
        QPoint a;
        QRgb aColour;
        QPoint b;
        QRgb bColour;
    };
    // Each row names two points on the 30 by 20 widget and their colours. A lowered line is dark
    // first and light beside it; raised swaps the two. An unknown shape name draws nothing, so
    // both opposite corners keep the background.
    const Case cases[] = {
        {"bsTopLine", true, {10, 0}, kLight, {10, 1}, kDark},
        {"bsTopLine", false, {10, 0}, kDark, {10, 1}, kLight},
        {"bsBottomLine", false, {10, 18}, kDark, {10, 19}, kLight},
        {"bsLeftLine", false, {0, 10}, kDark, {1, 10}, kLight},
        {"bsRightLine", false, {28, 10}, kDark, {29, 10}, kLight},
        {"bsBox", false, {10, 0}, kDark, {10, 18}, kLight},
        {"bsFrame", false, {0, 10}, kDark, {29, 10}, kLight},
        {"bsNothing", false, {0, 0}, kBack, {29, 19}, kBack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + (c.raised ? " raised" : ""));
        dfm::VclBevel b;
        b.setPalette(fixedPalette());
        b.setAutoFillBackground(true);
        b.resize(30, 20);
        b.shape = c.shape;
        b.raised = c.raised;
        const QImage img = grabbed(b);
        EXPECT_EQ(px(img, c.a.x(), c.a.y()), c.aColour);
        EXPECT_EQ(px(img, c.b.x(), c.b.y()), c.bColour);
    }
}

TEST(LookAlikeStatusBar, PanelsAndSeparators)
{
    dfm::VclStatusBar s;
    s.setPalette(fixedPalette());
    s.setAutoFillBackground(true);
    s.resize(300, 20);
    s.panelTexts = {"a", "b", "c"};
    // Fewer widths than texts is legal: the second panel falls back to the default, and the last
    // one runs to the right edge whatever its width.
    s.panelWidths = {100};
    const QImage img = grabbed(s);
    EXPECT_EQ(px(img, 150, 0), kDark);
    // Separators after the first panel (100), the second (50 by default) and the last (the edge).
    for (int x : {99, 149, 299}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(px(img, x, 10), kDark);
    }
    EXPECT_EQ(px(img, 120, 18), kBack);

    dfm::setStatusPanelText(&s, 1, "new");
    EXPECT_EQ(s.panelTexts[1], "new");
    // The indexes just outside the valid 0 to 2. Neither may change the list or make it grow.
    for (int bad : {-1, 3}) {
        dfm::setStatusPanelText(&s, bad, "x");
        EXPECT_EQ(s.panelTexts, (QStringList{"a", "new", "c"}));
    }
}

TEST(LookAlikeEdit, ValidatorTable)
{
    struct Case {
        int maxLength;
        bool numbersOnly;
        const char* input;
        QValidator::State state;
    };
    // A maxLength of 0 means no limit. Empty text is acceptable so the field can be cleared, and a
    // minus sign counts as a non-digit. Refused input is Invalid rather than Intermediate, which
    // makes a line edit reject the keystroke.
    const Case cases[] = {
        {3, true, "", QValidator::Acceptable},     {3, true, "12", QValidator::Acceptable},
        {3, true, "123", QValidator::Acceptable},  {3, true, "1234", QValidator::Invalid},
        {3, true, "1a", QValidator::Invalid},      {0, true, "12345678", QValidator::Acceptable},
        {3, false, "abc", QValidator::Acceptable}, {3, false, "abcd", QValidator::Invalid},
        {0, true, "-1", QValidator::Invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        dfm::VclEditValidator v(c.maxLength, c.numbersOnly);
        QString in = c.input;
        int pos = 0;
        EXPECT_EQ(v.validate(in, pos), c.state);
    }
}

TEST(LookAlikeEdit, DisabledKeepsTheActiveBase)
{
    // Created without a parent, so the test owns the edit and must delete it.
    std::unique_ptr<dfm::VclEdit> e(dfm::newVclEdit(nullptr));
    e->setPalette(fixedPalette());
    e->resize(100, 24);
    e->setText("x");
    e->setEnabled(false);
    const QImage img = grabbed(*e);
    // 0xFAFAD2 is the active Base (250, 250, 210). The point lies well to the right of the single
    // letter, so text cannot tint it.
    EXPECT_EQ(px(img, 90, 12), 0xFAFAD2u);
}

TEST(LookAlikeUpDown, StepTable)
{
    struct Case {
        const char* name;
        int position;
        int direction;
        bool wrap;
        int expected;
    };
    // The range is 0 to 10 in steps of 3. From 9 a step up gives 12, which is clamped to 10, or
    // with wrap becomes 0: wrapping goes to the opposite end and does not carry the excess over to
    // 2.
    const Case cases[] = {
        {"up to the top", 9, +1, false, 10}, {"up past the top", 10, +1, false, 10},
        {"up wraps", 9, +1, true, 0},        {"down at the bottom", 0, -1, false, 0},
        {"down wraps", 0, -1, true, 10},     {"plain step", 3, -1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dfm::VclUpDown u;
        u.min = 0;
        u.max = 10;
        u.increment = 3;
        u.wrap = c.wrap;
        u.position = c.position;
        u.step(c.direction);
        EXPECT_EQ(u.position, c.expected);
    }
}

TEST(LookAlikeUpDown, AssociatedEdit)
{
    QWidget box;
    box.show();
    auto* edit = new QLineEdit("1,250", &box);
    auto* u = new dfm::VclUpDown(&box);
    u->associate = edit;
    u->increment = 10;
    u->max = 5000;
    int changed = 0;
    QList<bool> clicks;
    u->onAssociateChanged = [&] { ++changed; };
    u->onClick = [&](bool up) { clicks << up; };
    // The step starts from the number in the edit, not from the stored position: "1,250" is read
    // with its separator, 10 is added, and the result is written back in the same style.
    u->step(+1);
    EXPECT_EQ(edit->text(), "1,260");
    EXPECT_EQ(u->position, 1260);
    u->thousands = false;
    u->step(-1);
    EXPECT_EQ(edit->text(), "1250");
    // A text that is no number leaves the position where it was.
    edit->setText("lots");
    // The previous step left position at 1250, so the unreadable text makes this one count from
    // there: 1250 + 10 = 1260.
    u->step(+1);
    EXPECT_EQ(u->position, 1260);
    // Nothing new to write: no change callback, but still a click.
    edit->setText("5000");
    // 5000 + 10 is clamped to the maximum of 5000, which the edit already shows.
    u->step(+1);
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(clicks, (QList<bool>{true, false, true, true}));
    // The real button must lead to the same stepping: 5000 - 10 = 4990.
    QTest::mouseClick(u->downButton, Qt::LeftButton);
    EXPECT_EQ(u->position, 4990);

    // The up-down must notice that its edit is gone and step from its own position, 4990 + 10,
    // without touching the deleted object.
    delete edit;
    u->step(+1);
    EXPECT_EQ(u->position, 5000);

    // Lowering the maximum pulls the position down with it. The position setter clamps at both
    // ends as well, and reading from a widget of another kind gives 0.
    dfm::setUpDownMax(u, 100);
    EXPECT_EQ(u->position, 100);
    dfm::setUpDownPosition(u, -5);
    EXPECT_EQ(dfm::upDownPosition(u), 0);
    dfm::setUpDownPosition(u, 500);
    EXPECT_EQ(dfm::upDownPosition(u), 100);
    EXPECT_EQ(dfm::upDownPosition(&box), 0);
}

TEST(LookAlikeUpDown, ButtonLayout)
{
    dfm::VclUpDown u;
    // Qt holds back resize events of hidden widgets, so the widget is shown first to have its
    // buttons laid out at once.
    u.show();
    u.resize(17, 21);
    // An odd size does not split evenly; the second button takes the spare pixel, 10 + 11 here and
    // 8 + 9 when horizontal. Turning horizontal also puts the down button first, on the left.
    EXPECT_EQ(u.upButton->geometry(), QRect(0, 0, 17, 10));
    EXPECT_EQ(u.downButton->geometry(), QRect(0, 10, 17, 11));
    u.setHorizontal(true);
    EXPECT_EQ(u.downButton->geometry(), QRect(0, 0, 8, 21));
    EXPECT_EQ(u.upButton->geometry(), QRect(8, 0, 9, 21));
    EXPECT_EQ(u.upButton->arrowType(), Qt::RightArrow);
}

TEST(LookAlikeRadioGroup, ColumnsTopToBottom)
{
    // The font is the test's own, loaded from its file, so the line height is the same on every
    // machine: 13, as the designer's default font has.
    const char* const file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    if (id < 0) {
        // On CI a missing font is a failure, so the geometry check cannot drop out unnoticed
        // there; elsewhere the test is skipped.
        if (testsupport::underCi())
            FAIL() << file << " is missing (Debian fonts-dejavu-core)";
        GTEST_SKIP() << file << " is missing";
    }
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    // A size in pixels, unlike one in points, does not depend on the screen's resolution.
    font.setPixelSize(11);
    ASSERT_EQ(QFontMetrics(font).height(), 13);
    dfm::VclRadioGroup g;
    g.setFont(font);
    g.columns = 2;
    g.resize(200, 100);
    // Five items in two columns make three rows, filled downwards: 0 to 2 on the left, 3 and 4 on
    // the right. Rows are 27 high, so item 2 starts at 14 + 2 * 27 = 68, and the second column at
    // 8 + 95 = 103.
    g.setItems({"a", "b", "c", "d", "e"});
    EXPECT_EQ(g.group.button(0)->geometry(), QRect(8, 14, 95, 27));
    EXPECT_EQ(g.group.button(2)->geometry(), QRect(8, 68, 95, 27));
    EXPECT_EQ(g.group.button(3)->geometry(), QRect(103, 14, 95, 27));
}

TEST(LookAlikeRadioGroup, IndexHelpersRaiseNothing)
{
    dfm::VclRadioGroup g;
    g.resize(200, 100);
    g.setItems({"a", "b", "c"});
    // Connected after the items exist, so it counts just what the helpers below cause.
    QSignalSpy toggled(&g.group, &QButtonGroup::idToggled);
    dfm::setControlIndex(&g, 2);
    EXPECT_EQ(dfm::controlIndex(&g), 2);
    // Index -1 must leave no button checked, although an exclusive button group, Qt's default,
    // does not let its checked button be unchecked directly.
    dfm::setControlIndex(&g, -1);
    EXPECT_EQ(dfm::controlIndex(&g), -1);
    EXPECT_EQ(toggled.count(), 0);
    EXPECT_FALSE(g.group.signalsBlocked());

    dfm::setControlIndex(&g, 2);
    // Index 2 no longer exists among two items, so the selection is dropped, not moved to the last
    // one. Further down, index 1 survives the change to three items.
    dfm::setControlItems(&g, {"x", "y"});
    EXPECT_EQ(dfm::controlIndex(&g), -1);
    EXPECT_EQ(g.group.buttons().size(), 2);
    dfm::setControlIndex(&g, 1);
    dfm::setControlItems(&g, {"p", "q", "r"});
    EXPECT_EQ(dfm::controlIndex(&g), 1);
    EXPECT_EQ(dfm::controlIndex(nullptr), -1);
}

TEST(LookAlikeHelpers, ComboAndSliderChangeSilently)
{
    QComboBox combo;
    combo.addItems({"a", "b", "c"});
    QSlider slider;
    slider.setRange(0, 50);
    QSignalSpy comboSpy(&combo, &QComboBox::currentIndexChanged);
    QSignalSpy sliderSpy(&slider, &QSlider::valueChanged);
    dfm::setControlIndex(&combo, 2);
    dfm::setControlIndex(&slider, 30);
    // The selection is kept by index, not by text: index 2 was "c" and is now "z".
    dfm::setControlItems(&combo, {"x", "y", "z", "w"});
    EXPECT_EQ(dfm::controlIndex(&combo), 2);
    EXPECT_EQ(combo.currentText(), "z");
    EXPECT_EQ(dfm::controlIndex(&slider), 30);
    EXPECT_EQ(comboSpy.count(), 0);
    EXPECT_EQ(sliderSpy.count(), 0);
    EXPECT_FALSE(combo.signalsBlocked() || slider.signalsBlocked());
    // The earlier blocking state is restored, not cleared.
    slider.blockSignals(true);
    dfm::setControlIndex(&slider, 10);
    EXPECT_TRUE(slider.signalsBlocked());
    // Widgets of an unsupported type are left alone by the setters and report -1.
    QLabel other;
    dfm::setControlIndex(&other, 1);
    dfm::setControlItems(&other, {"x"});
    EXPECT_EQ(dfm::controlIndex(&other), -1);
}

TEST(LookAlikeGroupedButtons, OneDownPerGroupAndParent)
{
    QWidget a, b;
    // Qt flips a checkable button before it emits clicked, so applyToolButtonGroup sees the new
    // state and corrects it from the two properties. Without this connection the buttons would
    // toggle independently.
    auto make = [](QWidget* parent, int group, bool allowAllUp) {
        auto* t = new QToolButton(parent);
        t->setCheckable(true);
        t->setProperty("vclGroupIndex", group);
        t->setProperty("vclAllowAllUp", allowAllUp);
        QObject::connect(t, &QToolButton::clicked, t, [t] { dfm::applyToolButtonGroup(t); });
        return t;
    };
    QToolButton* a1 = make(&a, 1, false);
    QToolButton* a2 = make(&a, 1, false);
    QToolButton* other = make(&a, 2, false);
    QToolButton* b1 = make(&b, 1, false);
    // setChecked emits no clicked signal, so the group helper does not run here. These two stay
    // down throughout to show that a click reaches neither another group nor the same group number
    // under another parent.
    other->setChecked(true);
    b1->setChecked(true);
    a1->click();
    a2->click();
    EXPECT_FALSE(a1->isChecked());
    EXPECT_TRUE(a2->isChecked());
    a2->click(); // the last one down stays down
    EXPECT_TRUE(a2->isChecked());
    EXPECT_TRUE(other->isChecked());
    EXPECT_TRUE(b1->isChecked());

    QWidget c;
    QToolButton* free = make(&c, 4, true);
    free->click();
    // With vclAllowAllUp set, the second click may leave the whole group up.
    free->click();
    EXPECT_FALSE(free->isChecked());
}

TEST(LookAlikeTabs, TabControlAreaAndEdges)
{
    dfm::VclTabControl t;
    t.setPalette(fixedPalette());
    t.setAutoFillBackground(true);
    t.tabBar->addTab("One");
    t.resize(200, 100);
    t.show();
    auto* child = new QWidget(&t);
    child->setProperty("vclRect", QRect(0, 0, 10, 10));
    child->setProperty("vclAlign", 5);
    child->show();
    dfm::installLayouter(&t);
    // The new size triggers the layouter. The child drops its 10 by 10 vclRect and fills the area
    // inside the control: 220 - 4 - 4 = 212 wide and 120 - 22 - 4 = 94 high.
    t.resize(220, 120);
    EXPECT_EQ(child->geometry(), QRect(4, 22, 212, 94));
    EXPECT_EQ(dfm::tabBarOf(&t), t.tabBar);

    // The child would otherwise cover the point (100, 110) that is checked for background.
    child->hide();
    const QImage img = grabbed(t);
    // The tab bar's height depends on style and font, so it is asked for rather than written as a
    // number.
    const int h = t.tabBar->sizeHint().height();
    EXPECT_EQ(t.tabBar->geometry(), QRect(0, 0, 220, h));
    EXPECT_EQ(px(img, 0, 110), kLight);
    EXPECT_EQ(px(img, 100, 119), kDark);
    EXPECT_EQ(px(img, 219, 110), kDark);
    EXPECT_EQ(px(img, 100, 110), kBack);
}

TEST(LookAlikeTabs, PageControlPinsItsPages)
{
    dfm::VclPageControl pc;
    EXPECT_EQ(dfm::tabBarOf(&pc), nullptr);
    EXPECT_FALSE(pc.pinPages);
    pc.resize(400, 300);
    pc.addTab(new QWidget, "a");
    // Margins come from the difference between control and page size. The spare width of 8 is
    // split 4 and 4; of the spare height of 28, 4 go to the bottom and 24 to the top, where the
    // tabs are.
    pc.setPageMargins({400, 300}, {392, 272});
    EXPECT_EQ(pc.pageMargins, QMargins(4, 24, 4, 4));
    // Lets the page control watch its inner stack and put back the margin-based geometry after
    // QTabWidget has laid the stack out itself.
    pc.pageStack()->installEventFilter(&pc);
    pc.show();
    QApplication::processEvents();
    EXPECT_EQ(pc.pageStack()->geometry(), QRect(4, 24, 392, 272));
    pc.resize(500, 350);
    QApplication::processEvents();
    // The margins stay fixed while the size grows: 500 - 8 = 492 and 350 - 28 = 322.
    EXPECT_EQ(pc.pageStack()->geometry(), QRect(4, 24, 492, 322));
}

TEST(LookAlikeRocker, LampsAndPicture)
{
    dfm::ZcLightOnOff l;
    l.setPalette(fixedPalette());
    l.resize(61, 60);
    // A QRect built from two points includes both, so the lamp is 13 by 4 pixels. Switching on
    // moves it by (2, 8) without changing its size, which is why the samples below differ between
    // the states.
    EXPECT_EQ(l.lampRect(), QRect(QPoint(23, 24), QPoint(35, 27)));
    QImage off = grabbed(l);
    EXPECT_EQ(px(off, 29, 26), 0x008000u);
    EXPECT_EQ(px(off, 29, 24), 0u); // the outline along the top edge
    EXPECT_EQ(px(off, 5, 5), kBack);
    l.on = true;
    EXPECT_EQ(l.lampRect(), QRect(QPoint(25, 32), QPoint(37, 35)));
    QImage on = grabbed(l);
    EXPECT_EQ(px(on, 31, 34), 0x00FF00u);
    EXPECT_EQ(px(on, 31, 35), 0u);
    // Facets: the lit top face when on, the front faces in the face colour.
    EXPECT_EQ(px(on, 30, 4), 0xFFFFFFu);
    EXPECT_EQ(px(on, 30, 20), 0xF0F0F0u);
    EXPECT_EQ(px(off, 30, 10), 0xF0F0F0u);

    // The light is still on, yet a disabled rocker shows the face colour where the lit lamp was.
    l.setEnabled(false);
    QImage disabled = grabbed(l);
    EXPECT_EQ(px(disabled, 31, 34), 0xF0F0F0u);
}

TEST(LookAlikeRocker, OnlyALeftClickInsideToggles)
{
    QWidget top;
    auto* l = new dfm::ZcLightOnOff(&top);
    l->setGeometry(0, 0, 61, 60);
    top.show();
    int clicks = 0;
    l->onClick = [&] { ++clicks; };
    QTest::mouseClick(l, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_TRUE(dfm::isLightOn(l));
    QTest::mouseClick(l, Qt::RightButton, {}, QPoint(30, 20));
    QTest::mousePress(l, Qt::LeftButton, {}, QPoint(30, 20));
    // x = 90 lies outside the 61-pixel width, so a press inside followed by this release does not
    // count as a click.
    QTest::mouseRelease(l, Qt::LeftButton, {}, QPoint(90, 20));
    QTest::keyClick(l, Qt::Key_Space);
    EXPECT_TRUE(dfm::isLightOn(l));
    EXPECT_EQ(clicks, 1);
    // Setting the state from code does not call onClick, so the counter stays at 1.
    dfm::setLightState(l, false);
    EXPECT_FALSE(dfm::isLightOn(l));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(dfm::isLightOn(&top));
    EXPECT_FALSE(dfm::isLightOn(nullptr));
    // A widget that is no light must be ignored; it is enough that the call returns.
    dfm::setLightState(&top, true);
}
