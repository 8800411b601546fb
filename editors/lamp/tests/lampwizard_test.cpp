// The lamp wizard's window driven through its real controls: the free-form cut with Shift and
// Ctrl, the keys it lets pass, the status bar under the mouse, the wheel on the Scale bar, the
// right-button pan, the cursors and closing.
#include "wizardrig.h"

#include <QLabel>

#include <cmath>
#include <numbers>

using namespace wizardtest;

namespace {

// Draws an outline with the left button: press at the first point, moves through the rest,
// release at the last.
void drawOutline(Rig& r, const std::vector<QPoint>& points)
{
    // At least one point is required, since front() and back() are read unchecked. The last point
    // gets a move and then the release, so the outline is complete before the button comes up.
    r.press(points.front().x(), points.front().y());
    for (std::size_t k = 1; k < points.size(); ++k)
        r.move(points[k].x(), points[k].y());
    r.release(points.back().x(), points.back().y());
}

std::vector<QPoint> circle(int cx, int cy, int radius)
{
    std::vector<QPoint> p;
    // The loop runs to 32 inclusive, so the last point lands on the first again and the outline
    // closes by itself.
    for (int k = 0; k <= 32; ++k) {
        const double a = k * 2 * std::numbers::pi / 32;
        // Rounding to the nearest pixel keeps the extremes exact: circle(20, 15, 8) spans x 12 to
        // 28 and y 7 to 23, the box the cut test expects.
        p.emplace_back(cx + static_cast<int>(std::lround(radius * std::cos(a))),
                       cy + static_cast<int>(std::lround(radius * std::sin(a))));
    }
    return p;
}

QString labelText(Rig& r, const char* name)
{
    // A missing label is already reported by control(); the empty string only lets the test run on
    // without a null dereference.
    auto* l = r.control<QLabel>(name);
    return l ? l->text() : QString();
}

} // namespace

TEST(LampWizard, BuiltHiddenThenShownOnTheFirstPresentSheet)
{
    Rig r;
    r.wizard = std::make_unique<LampWizard>(&r.parent, r.host());
    ASSERT_TRUE(r.wizard->isBuilt());
    // The sheet views are numbered 0 to 3 in showView(), so 4 here means that none of them is
    // showing yet.
    EXPECT_EQ(r.d().view, 4);
    EXPECT_FALSE(r.window()->isVisible());
    EXPECT_EQ(r.window()->windowTitle(), QStringLiteral("Create Lamps Wizard"));
    auto* scale = r.control<QScrollBar>("Scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->minimum(), 1);
    EXPECT_EQ(scale->maximum(), 100);
    EXPECT_EQ(r.control("CreateSelected")->property("Tag").toInt(), 1);
    EXPECT_EQ(r.panel(1), QStringLiteral("BG Colour = 00000000"));
    EXPECT_EQ(r.d().sheetContent->objectName(), QStringLiteral("SheetView"));

    // Without a mask the off sheet is the first present one.
    r.mask = devtool::Bmp32();
    // The mask is passed as an empty bitmap rather than a null pointer, so a sheet counts as
    // absent by having no pixels.
    r.wizard->setSheets(&r.mask, &r.off, &r.on, &r.on2);
    EXPECT_TRUE(r.window()->isVisible());
    EXPECT_EQ(r.d().view, 1);
    EXPECT_TRUE(r.control<QRadioButton>("OffView")->isChecked());
    EXPECT_TRUE(r.control("Label1")->isVisibleTo(r.window()));
    EXPECT_FALSE(r.control("AutoCreate")->isEnabled());
    EXPECT_EQ(r.d().display.pixel(3, 4), offAt(3, 4));
    r.showView(0);
    EXPECT_FALSE(r.control("Label1")->isVisibleTo(r.window()));
}

TEST(LampWizard, ShiftInTheMaskViewStartsNothingAndTheKeyGoesOn)
{
    Rig r;
    r.open();
    // The spy is a filter on the window itself, and Qt runs the latest filter of an object first.
    // An empty spy therefore shows that the key was consumed before the window's own filters were
    // reached.
    KeySpy spy;
    r.window()->installEventFilter(&spy);
    r.key(QEvent::KeyPress, Qt::Key_Shift);
    EXPECT_FALSE(r.d().creating);
    EXPECT_EQ(spy.keys, std::vector<int>{Qt::Key_Shift});

    r.showView(1);
    // The Shift from the mask view is still in the list and would hide whether the next one got
    // through.
    spy.keys.clear();
    r.key(QEvent::KeyPress, Qt::Key_Shift);
    EXPECT_TRUE(r.d().creating);
    EXPECT_TRUE(spy.keys.empty());
    EXPECT_EQ(labelText(r, "Creating"), QStringLiteral("On1"));
    EXPECT_EQ(labelText(r, "Label5"), QStringLiteral("Left Click to start drawing"));
    // Other keys are not the wizard's.
    r.key(QEvent::KeyPress, Qt::Key_A);
    EXPECT_EQ(spy.keys, std::vector<int>{Qt::Key_A});
}

TEST(LampWizard, AStraightLineMakesNothingAndTheDisplayReturns)
{
    Rig r;
    r.open();
    r.showView(2);
    // The snapshot is taken before the key goes down, so the comparison at the end covers whatever
    // the cut drew.
    const devtool::Bmp32 before = r.d().display;
    r.key(QEvent::KeyPress, Qt::Key_Shift);
    // All three points lie on row 5, so the outline is 20 pixels wide but only one high. Pixel
    // (10, 5), checked below, is none of the points sent, so it also shows that the moves are
    // joined by a line.
    drawOutline(r, {{5, 5}, {14, 5}, {24, 5}});
    EXPECT_EQ(labelText(r, "DrawMode"), QStringLiteral("Off"));
    EXPECT_EQ(r.d().display.pixel(10, 5), r.d().transparentArgb); // the outline shows meanwhile
    r.key(QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_TRUE(r.records.empty());
    EXPECT_EQ(r.d().display.pixels, before.pixels);
    EXPECT_FALSE(r.d().creating);
    EXPECT_TRUE(r.d().path.empty());
    EXPECT_EQ(labelText(r, "Creating"), QString());
}

TEST(LampWizard, AFreeFormCutRoundADisc)
{
    // Both keys make the same cut and differ only in the pictures stored: Shift fills off and on,
    // Ctrl fills on2 as well. A fresh Rig for each round keeps the counts at one.
    for (const int k : {Qt::Key_Shift, Qt::Key_Control}) {
        SCOPED_TRACE(k);
        Rig r;
        r.open();
        r.showView(1);
        r.key(QEvent::KeyPress, k);
        if (k == Qt::Key_Control)
            EXPECT_EQ(labelText(r, "Creating"), QStringLiteral("On1 & On2"));
        drawOutline(r, circle(20, 15, 8));
        EXPECT_EQ(labelText(r, "Label5"), QStringLiteral("Release Shift to Create Lamp"));
        r.key(QEvent::KeyRelease, k);
        ASSERT_EQ(r.records.size(), 1u);
        const tamb::RecTags t = r.tags(0);
        // Base tags 1 and 2 hold the left and top, 4 the width and 3 the height. The circle
        // reaches from 12 to 28 and from 7 to 23, both ends included, which gives 17 by 17.
        EXPECT_EQ(tamb::tagInt(t.base, 1, 0), 12);
        EXPECT_EQ(tamb::tagInt(t.base, 2, 0), 7);
        EXPECT_EQ(tamb::tagInt(t.base, 4, 0), 17);
        EXPECT_EQ(tamb::tagInt(t.base, 3, 0), 17);
        EXPECT_EQ(tamb::tagInt(t.typeTags, 9, 0), 1);
        EXPECT_EQ(r.transparentCalls, std::vector<bool>{true});
        const QImage off = tamb::image(t, 1), on = tamb::image(t, 2), on2 = tamb::image(t, 3);
        ASSERT_FALSE(off.isNull());
        // The corners of the box lie outside the circle, so they must be clear although the box
        // covers them.
        EXPECT_EQ(qAlpha(off.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(on.pixel(16, 16)), 0);
        // Picture pixels count from the corner of the box: (8, 8) is sheet pixel (12 + 8, 7 + 8),
        // the centre (20, 15).
        EXPECT_EQ(off.pixel(8, 8), offAt(20, 15));
        EXPECT_EQ(on.pixel(8, 8), onAt(20, 15));
        EXPECT_EQ(on2.isNull(), k == Qt::Key_Shift);
        if (!on2.isNull())
            EXPECT_EQ(on2.pixel(8, 8), on2At(20, 15));
        // The Off view shows the lamp lit, and the mask marks it made.
        EXPECT_EQ(r.d().display.pixel(20, 15), onAt(20, 15));
        // Pixel (12, 7) is inside the box but outside the circle, so it shows that both display
        // and mask are changed by shape and not by rectangle.
        EXPECT_EQ(r.d().display.pixel(12, 7), offAt(12, 7));
        EXPECT_EQ(r.d().workMask.pixel(20, 15), LampWizard::Impl::kMade);
        EXPECT_EQ(r.d().workMask.pixel(12, 7), kRigBlack);
        EXPECT_EQ(r.panel(4), QStringLiteral("Created : 1"));
        EXPECT_EQ(r.changed, 1);
    }
}

TEST(LampWizard, OnlyTheStartingKeyEndsTheCut)
{
    Rig r;
    r.open();
    r.showView(1);
    // Ctrl starts this cut, so bothOn has to stay set through the Shift press and release that
    // follow.
    r.key(QEvent::KeyPress, Qt::Key_Control);
    r.key(QEvent::KeyPress, Qt::Key_Shift); // a second key restarts nothing
    EXPECT_TRUE(r.d().bothOn);
    r.key(QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_TRUE(r.d().creating);
    // A held key sends repeated presses and releases flagged as auto-repeat. If such a release
    // counted, the cut would end while the user was still drawing.
    r.key(QEvent::KeyPress, Qt::Key_Control, true);
    r.key(QEvent::KeyRelease, Qt::Key_Control, true);
    EXPECT_TRUE(r.d().creating);
    EXPECT_TRUE(r.d().bothOn);
    r.key(QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_FALSE(r.d().creating);
    EXPECT_TRUE(r.records.empty()); // released without a click

    // The same rule the other way round: Ctrl coming up must not end a cut that Shift began.
    r.key(QEvent::KeyPress, Qt::Key_Shift);
    r.key(QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_TRUE(r.d().creating);
    r.clickAt(9, 9); // one point: a 1 x 1 outline, nothing made and the dot gone
    // The backup is read while the cut is still on, after the dot was drawn, and serves as the
    // picture the display has to return to.
    const devtool::Bmp32 before = r.d().displayBackup;
    r.key(QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_FALSE(r.d().creating);
    EXPECT_TRUE(r.records.empty());
    EXPECT_EQ(r.d().display.pixel(9, 9), before.pixel(9, 9));
}

TEST(LampWizard, TheStatusBarShowsThePixelsUnderTheMouse)
{
    Rig r(40, 30, true);
    // Sheets are changed before open(), which hands them to the wizard. With no On1 sheet its
    // panel has no colour to show even when the mouse is over a valid pixel.
    r.on = devtool::Bmp32();
    r.off.pixel(3, 4) = 0xFF00FF00u;
    r.open();
    r.move(3, 4);
    EXPECT_EQ(r.panel(0), QStringLiteral("X = 3, Y = 4"));
    EXPECT_EQ(r.panel(1), QStringLiteral("BG Colour = ff00ff00"));
    EXPECT_EQ(r.panel(2), QStringLiteral("ON1 Colour ="));
    EXPECT_EQ(r.panel(3), QStringLiteral("ON2 Colour = %1").arg(on2At(3, 4), 8, 16, QLatin1Char('0')));
    // Off the sheet, over the bare viewport.
    r.window()->resize(600, 400);
    QWidget* port = r.d().sheetContent->parentWidget();
    r.mouse(QEvent::MouseMove, port->width() - 5, port->height() - 5, Qt::LeftButton, port);
    EXPECT_EQ(r.panel(0), QStringLiteral("X = , Y ="));
    EXPECT_EQ(r.panel(2), QStringLiteral("ON1 Colour = "));
    // Going back onto the sheet fills the panels again; otherwise the leave event would have
    // nothing to clear and the check would prove nothing.
    r.move(3, 4);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(port, &leave);
    EXPECT_EQ(r.panel(1), QStringLiteral("BG Colour = "));
}

TEST(LampWizard, WheelStepsMoveScaleByOneWithinItsRange)
{
    Rig r;
    r.open();
    auto* scale = r.control<QScrollBar>("Scale");
    // A positive step lowers the scale, and it already stands at its minimum of 1, so nothing
    // moves. The step at 100 below checks the other end.
    r.wheel(120);
    EXPECT_EQ(scale->value(), 1);
    r.wheel(-120);
    r.wheel(-120);
    EXPECT_EQ(scale->value(), 3);
    EXPECT_FLOAT_EQ(r.d().sheetView->scaleX, 3.0f);
    r.wheel(120);
    EXPECT_EQ(scale->value(), 2);
    scale->setValue(100);
    EXPECT_FLOAT_EQ(r.d().sheetView->scaleX, 100.0f);
    r.wheel(-120);
    EXPECT_EQ(scale->value(), 100);
}

TEST(LampWizard, ARightDragScrollsTheViewAgainstTheMouse)
{
    Rig r;
    r.open();
    r.window()->resize(500, 400);
    // At scale 20 the 40 by 30 sheet measures 800 by 600, more than the window shows, so there is
    // room to scroll both ways.
    r.control<QScrollBar>("Scale")->setValue(20);
    QWidget* content = r.d().sheetContent.data();
    const QPoint before = content->pos();
    r.press(100, 100, Qt::RightButton);
    EXPECT_TRUE(r.d().panning);
    EXPECT_TRUE(r.d().cursorOverridden);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeAllCursor);
    // The rig's moves report the left button as held, so the pan has to run on the state set by
    // the right press. The content shifts by (80 - 100, 90 - 100), that is (-20, -10).
    r.move(80, 90);
    EXPECT_EQ(content->pos(), before + QPoint(-20, -10));
    r.release(80, 90, Qt::RightButton);
    EXPECT_FALSE(r.d().panning);
    EXPECT_FALSE(r.d().cursorOverridden);
}

TEST(LampWizard, CursorsNameTheActionUnderTheMouse)
{
    Rig r;
    paint(r.mask, 2, 2, 8, 8, kRigWhite);
    paint(r.mask, 20, 2, 8, 8, kRigWhite);
    r.open();
    // Pixel (3, 3) lies in the first white box, which covers 2 to 9 each way, while (15, 15) is on
    // black between the boxes and drops the override.
    r.move(3, 3);
    EXPECT_TRUE(r.d().cursorOverridden);
    EXPECT_EQ(r.cursorNames.back(), QStringLiteral("add"));
    r.move(15, 15);
    EXPECT_FALSE(r.d().cursorOverridden);
    // The click selects the region and the button turns it into a lamp, so the same pixel now
    // offers deletion instead of creation.
    r.clickAt(3, 3);
    r.click("CreateSelected");
    r.move(3, 3);
    EXPECT_EQ(r.cursorNames.back(), QStringLiteral("delete"));
    // The destructor gives the application its cursor back.
    r.wizard.reset();
    // Override cursors belong to the application and not to a window, so one left behind would
    // carry over into the tests that follow.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(LampWizard, ANewTransparentColourServesOnlyLaterLamps)
{
    Rig r;
    // The two boxes touch and form an L, which becomes one lamp with a 12 by 12 box from (4, 4) to
    // (15, 15). Its lower right corner belongs to neither box and so must take the transparent
    // colour.
    paint(r.mask, 4, 4, 12, 6, kRigWhite);
    paint(r.mask, 4, 10, 6, 6, kRigWhite);
    r.open();
    // The hook stands in for the colour dialog, which would otherwise wait for a user; its result
    // tells whether a colour was chosen.
    r.d().chooseColour = [](QColor& c) {
        c = QColor(0, 0, 255);
        return true;
    };
    QTest::mouseClick(r.control("TransparentColour"), Qt::LeftButton);
    // Blue is 0xFF0000 here because this field keeps red in the lowest byte, while transparentArgb
    // has blue there and a full alpha on top.
    EXPECT_EQ(r.d().transparentColour, 0xFF0000);
    EXPECT_EQ(r.d().transparentArgb, 0xFF0000FFu);
    EXPECT_EQ(r.control("TransparentColour")->property("vclFill").value<QColor>(), QColor(0, 0, 255));
    r.click("AutoCreate");
    ASSERT_EQ(r.records.size(), 1u);
    // Picture pixel (11, 11) is sheet pixel (15, 15), in the corner missing from the L. The alpha
    // byte is masked off so that only the colour is compared.
    EXPECT_EQ(tamb::image(r.tags(0), 1).pixel(11, 11) & 0x00FFFFFFu, 0x0000FFu);
    // A cancelled choice changes nothing.
    r.d().chooseColour = [](QColor&) { return false; };
    QTest::mouseClick(r.control("TransparentColour"), Qt::LeftButton);
    EXPECT_EQ(r.d().transparentColour, 0xFF0000);
}

TEST(LampWizard, ClosingCallsTheHostAndTheFilterLeavesWithTheWizard)
{
    Rig r;
    r.open();
    r.window()->close();
    EXPECT_EQ(r.closed, 1);
    r.wizard.reset();
    // Keys and wheel of other windows pass untouched once the wizard is gone.
    QWidget other;
    KeySpy spy;
    other.installEventFilter(&spy);
    // Shift is a key the wizard consumes in a sheet view, so a filter left behind would be the
    // likeliest to swallow it.
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(&other, &e);
    EXPECT_EQ(spy.keys, std::vector<int>{Qt::Key_Shift});
}

TEST(LampWizard, TheWindowLeftForDeletionPaintsWithoutTheWizard)
{
    Rig r;
    r.open();
    // QPointer turns null when its object is destroyed, which lets the test tell a window waiting
    // for deletion from one already gone.
    QPointer<QWidget> window = r.window();
    QPointer<SheetContent> sheet = r.d().sheetContent;
    r.wizard.reset();
    ASSERT_TRUE(window);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->paint);
    // The window outlives the wizard for a while, and a paint in that time must not call back into
    // it. repaint() paints at once instead of queueing, so a stale callback would fail here.
    sheet->repaint();
    // No event loop runs in the test, so the pending deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}
