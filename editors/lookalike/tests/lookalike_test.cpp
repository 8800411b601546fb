// The tool windows' control helpers on controls the form interpreter built from a small form text
// of our own, driven through their real arrow buttons, edits and panels.
#include "editors/lookalike/imageconvert.h"
#include "editors/lookalike/noescape.h"
#include "editors/lookalike/vclctl.h"

#include "forms/form.h"
#include "forms/inputs.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds the test form, binds the named up-down and counts the binding's callbacks in changes. The
// arrow handlers keep the address of binding and the callback keeps this, so an instance must not
// be copied or moved while its form lives.
struct UpDownForm {
    dfm::Form form{QStringLiteral("TUPDOWNTEST"), nullptr, false};
    vclctl::UpDownBinding binding;
    int changes = 0;

    explicit UpDownForm(const char* name)
    {
        EXPECT_TRUE(form.window);
        EXPECT_TRUE(vclctl::bindUpDown(binding, form, QLatin1String(name), [this] { ++changes; }));
    }
    // The body runs before the members are destroyed, so the window goes while the binding its
    // arrow handlers point to still exists.
    ~UpDownForm() { delete form.window.data(); }
    QLineEdit* edit() const { return binding.associate; }
    QToolButton* arrow(Qt::ArrowType type) const
    {
        // Searches direct children only, as bindUpDown does, so a button found here is one that
        // was rewired to the binding.
        for (QToolButton* b : binding.widget->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            if (b->arrowType() == type)
                return b;
        return nullptr;
    }
};

} // namespace

TEST(LookAlikeHelpers, BindingTakesTheFormsLimitsAndItsArrows)
{
    UpDownForm f("CountUpDown");
    const vclctl::UpDownBinding& b = f.binding;
    EXPECT_EQ(b.name, QStringLiteral("CountUpDown"));
    EXPECT_EQ(b.min, 1);
    EXPECT_EQ(b.max, 12);
    EXPECT_EQ(b.position, 12);
    // Binding sets shown to the position clamped into the limits; 12 lies within 1 to 12, so the
    // two agree.
    EXPECT_EQ(b.shown, 12);
    EXPECT_TRUE(b.thousands);
    EXPECT_FALSE(b.active);
    ASSERT_NE(f.edit(), nullptr);
    EXPECT_EQ(f.edit()->objectName(), QStringLiteral("CountEdit"));

    // A control that is missing, or that is no widget, leaves the binding as it was.
    vclctl::UpDownBinding missing;
    // A marker: it would be overwritten if the limits were read before the check that the control
    // exists.
    missing.min = 7;
    bool called = false;
    EXPECT_FALSE(vclctl::bindUpDown(missing, f.form, QStringLiteral("NoSuchUpDown"), [&] { called = true; }));
    // The name is stored before the lookup, so it changes even when the bind fails.
    EXPECT_EQ(missing.name, QStringLiteral("NoSuchUpDown"));
    EXPECT_EQ(missing.min, 7);
    EXPECT_FALSE(missing.onChange);
    EXPECT_FALSE(called);

    // One without an associate still binds, and its arrows move only the position.
    UpDownForm lonely("LonelyUpDown");
    EXPECT_EQ(lonely.edit(), nullptr);
    // With no edit to read, the step counts from shown, and setValue returns before it reaches the
    // callback. That is why the position moves while changes stays 0.
    lonely.arrow(Qt::DownArrow)->click();
    EXPECT_EQ(lonely.binding.position, -1);
    EXPECT_EQ(lonely.changes, 0);
}

TEST(LookAlikeHelpers, ArrowsStepTheEditWithinItsLimits)
{
    // One click per row: the text in the edit beforehand, the arrow, then the text, the callbacks
    // and the position expected afterwards.
    struct Case {
        const char* name;
        const char* text;
        Qt::ArrowType arrow;
        const char* after;
        int changes;
        int position;
    };
    // min 1, max 12, the form's own increment 3 (which must not count: the binding steps by one).
    const Case cases[] = {
        {"up at the maximum", "12", Qt::UpArrow, "12", 0, 12},
        {"down from the maximum", "12", Qt::DownArrow, "11", 1, 11},
        {"down at the minimum", "1", Qt::DownArrow, "1", 0, 1},
        {"up from a typed value", "5", Qt::UpArrow, "6", 1, 6},
        {"typed above the maximum", "40", Qt::UpArrow, "12", 1, 12},
        {"not a number steps from the shown value", "abc", Qt::DownArrow, "11", 1, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpDownForm f("CountUpDown");
        f.binding.activate();
        // Activating has already written 12 and called back once; clearing the count leaves only
        // what the click causes.
        f.changes = 0;
        // Replaces the text behind the binding's back, as typing would, while shown keeps the 12
        // from activation. So "5" steps to 6, but "abc" cannot be read and steps from 12 to 11.
        f.edit()->setText(QLatin1String(c.text));
        QToolButton* arrow = f.arrow(c.arrow);
        ASSERT_NE(arrow, nullptr);
        arrow->click();
        EXPECT_EQ(f.edit()->text().toStdString(), c.after);
        // A callback comes only when the clamped result differs from the number read. From 12, up
        // gives 13, clamped to 12, so nothing is written; from 40, up gives 41, clamped to 12,
        // which differs and is written once.
        EXPECT_EQ(f.changes, c.changes);
        EXPECT_EQ(f.binding.position, c.position);
    }
}

TEST(LookAlikeHelpers, ValueReadsTheEditOnlyInsideTheLimits)
{
    // value is both what the read must return and what the position must hold afterwards.
    struct Case {
        const char* name;
        const char* text;
        bool active;
        int value;
    };
    // max 2000, stored position 5.
    const Case cases[] = {
        {"thousands separator", "1,234", true, 1234},
        {"plain", "77", true, 77},
        {"not a number", "12a", true, 5},
        {"above the maximum", "2500", true, 5},
        {"below the minimum", "-1", true, 5},
        {"not yet active", "300", false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpDownForm f("BigUpDown");
        // The edit is ignored until activation, so the last row gets the stored 5 although 300 is
        // within the limits.
        if (c.active)
            f.binding.activate();
        // This has to follow activation, which writes the position into the edit and would replace
        // the row's text.
        f.edit()->setText(QLatin1String(c.text));
        EXPECT_EQ(f.binding.value(), c.value);
        // An accepted number is stored before it is returned, and a refused one returns the stored
        // position, so both cases end with the two equal. "1,234" loses its comma and stores 1234;
        // "2500" exceeds 2000 and leaves 5.
        EXPECT_EQ(f.binding.position, c.value);
        // A refused text stays shown as typed.
        EXPECT_EQ(f.edit()->text().toStdString(), c.text);
    }
}

TEST(LookAlikeHelpers, SetValueWritesWithOrWithoutThousands)
{
    UpDownForm big("BigUpDown");
    // Writing needs no activation; only reading the edit back does.
    big.binding.setValue(1234);
    EXPECT_EQ(big.edit()->text(), QStringLiteral("1,234"));
    EXPECT_EQ(big.changes, 1);
    // setValue touches the edit and runs the callback, nothing more, so both fields still hold the
    // 5 taken from the form.
    EXPECT_EQ(big.binding.position, 5);
    EXPECT_EQ(big.binding.shown, 5);
    // The same control refuses -1 as below its minimum when reading, yet -1500 is written here:
    // setValue does not apply the limits.
    big.binding.setValue(-1500);
    EXPECT_EQ(big.edit()->text(), QStringLiteral("-1,500"));

    UpDownForm plain("PlainUpDown");
    EXPECT_FALSE(plain.binding.thousands);
    plain.binding.setValue(1234);
    EXPECT_EQ(plain.edit()->text(), QStringLiteral("1234"));
    // Stepping past a thousand keeps the separator off.
    plain.edit()->setText(QStringLiteral("999"));
    plain.binding.activate();
    // Activation has just written the clamped position over the edit, so 999 must be put back
    // before the click.
    plain.edit()->setText(QStringLiteral("999"));
    plain.arrow(Qt::UpArrow)->click();
    EXPECT_EQ(plain.edit()->text(), QStringLiteral("1000"));
}

TEST(LookAlikeHelpers, ActivatingWritesTheClampedPositionAndKeepsIt)
{
    UpDownForm f("CountUpDown");
    // Above the maximum of 12, so that the clamped text and the untouched position can be told
    // apart.
    f.binding.position = 30;
    f.binding.activate();
    EXPECT_TRUE(f.binding.active);
    EXPECT_EQ(f.edit()->text(), QStringLiteral("12"));
    EXPECT_EQ(f.binding.shown, 12);
    // Only an accepted read or a step replaces the position. A call to value() here would read 12
    // from the edit and store that.
    EXPECT_EQ(f.binding.position, 30);
    EXPECT_EQ(f.changes, 1);
}

TEST(LookAlikeHelpers, LengthLimitRefusesTypingButNotTheProgramsText)
{
    QLineEdit edit;
    // A line edit's own maximum length also cuts text set by the program, so it is kept far above
    // 3 and the validator alone does the limiting.
    edit.setMaxLength(32767);
    edit.setValidator(new vclctl::LengthLimit(3, &edit));
    edit.show();
    edit.setFocus();
    // The fourth key would make four characters, which the validator calls Invalid, so the line
    // edit drops it.
    QTest::keyClicks(&edit, QStringLiteral("abcd"));
    EXPECT_EQ(edit.text(), QStringLiteral("abc"));
    // setText does not consult the validator, so ten characters stand despite the limit of 3.
    edit.setText(QStringLiteral("0123456789"));
    EXPECT_EQ(edit.text(), QStringLiteral("0123456789"));
    // Cut back by the user, it takes typing again up to the limit only.
    edit.setText(QStringLiteral("ab"));
    // The cursor must be after the b for y to be appended. That makes three characters, and z
    // would be the fourth.
    edit.end(false);
    QTest::keyClicks(&edit, QStringLiteral("yz"));
    EXPECT_EQ(edit.text(), QStringLiteral("aby"));

    // Asked directly, without a line edit: the limit itself is accepted, one more is refused, and
    // empty text is complete rather than Intermediate.
    const vclctl::LengthLimit two(2, nullptr);
    const std::pair<const char*, QValidator::State> checks[] = {
        {"", QValidator::Acceptable}, {"12", QValidator::Acceptable}, {"123", QValidator::Invalid}};
    for (const auto& [text, state] : checks) {
        QString s = QString::fromUtf8(text);
        int pos = 0;
        EXPECT_EQ(two.validate(s, pos), state) << text;
    }
}

TEST(LookAlikeHelpers, ColourPanelKeepsItsReferenceAndPaintsIt)
{
    EXPECT_EQ(vclctl::colourRef(nullptr), 0u);
    vclctl::setColourRef(nullptr, 0x0000FF); // nothing to paint

    dfm::Form form(QStringLiteral("TUPDOWNTEST"), nullptr, false);
    auto* panel = qobject_cast<QWidget*>(form.find(QStringLiteral("Swatch")));
    ASSERT_NE(panel, nullptr);
    // Never given a colour: its palette's window colour, red in the low byte.
    QPalette pal = panel->palette();
    // Three different bytes show the order: red 0x12 ends up lowest and blue 0x56 third, giving
    // 0x563412.
    pal.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    panel->setPalette(pal);
    EXPECT_EQ(vclctl::colourRef(panel), 0x563412u);

    vclctl::setColourRef(panel, 0x0000FF);
    EXPECT_EQ(vclctl::colourRef(panel), 0x0000FFu);
    EXPECT_EQ(panel->property("vclColorRef").toUInt(), 0x0000FFu);
    EXPECT_EQ(panel->property("vclFill").value<QColor>(), QColor(255, 0, 0));
    EXPECT_TRUE(panel->autoFillBackground());
    // A group left out would show the old colour whenever the window is inactive or the panel
    // disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(panel->palette().color(group, QPalette::Window), QColor(255, 0, 0));
    // Renders the panel for real, since the properties alone do not prove that anything is
    // painted. The centre pixel keeps clear of any border.
    const QImage face = panel->grab().toImage();
    EXPECT_EQ(face.pixelColor(face.width() / 2, face.height() / 2), QColor(255, 0, 0));

    // The high byte of a reference is no colour.
    vclctl::setColourRef(panel, 0x01C08040);
    // From the low byte up, 0x40 is red, 0x80 green and 0xC0 blue. The leading 0x01 does not reach
    // the colour, but the stored reference keeps it.
    EXPECT_EQ(panel->property("vclFill").value<QColor>(), QColor(0x40, 0x80, 0xC0));
    EXPECT_EQ(vclctl::colourRef(panel), 0x01C08040u);
    delete form.window.data();
}

TEST(LookAlikeHelpers, SetTextIfChangedWritesOnlyADifferentText)
{
    QLineEdit edit(QStringLiteral("12"));
    int calls = 0;
    const auto count = [&] { ++calls; };
    EXPECT_FALSE(vclctl::setTextIfChanged(nullptr, QStringLiteral("1"), count));
    // Equal text returns before the write, so the callback must not run either.
    EXPECT_FALSE(vclctl::setTextIfChanged(&edit, QStringLiteral("12"), count));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(vclctl::setTextIfChanged(&edit, QStringLiteral("13"), count));
    EXPECT_EQ(edit.text(), QStringLiteral("13"));
    EXPECT_EQ(calls, 1);
    // An empty callback is skipped rather than called, which would throw; the text is still
    // written and reported as changed.
    EXPECT_TRUE(vclctl::setTextIfChanged(&edit, QStringLiteral("14"), {}));
    EXPECT_EQ(edit.text(), QStringLiteral("14"));
}

TEST(LookAlikeHelpers, PicturesConvertBothWaysWithTheirAlpha)
{
    // A side of zero or less is refused before the pixel count is looked at, where a negative side
    // cast to size_t would turn into a huge number.
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-2, 3}}) {
        Img32 none;
        none.width = w, none.height = h;
        EXPECT_TRUE(bitmapToQImage(none).isNull()) << w << " x " << h;
    }
    const Img32 empty = img32FromQImage(QImage());
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    EXPECT_TRUE(empty.pixels.empty());

    // Alpha 0 with colour bits and half alpha: a premultiplied step on the way would change them.
    Img32 src;
    src.setSize(3, 2, 0);
    // Premultiplying scales colour by alpha, so 0x00FF0000 would come back as 0.
    const std::uint32_t px[6] = {0xFF102030, 0x00FF0000, 0x80FFFFFF, 0x7F00FF00, 0x01020304, 0xFFFFFFFF};
    std::copy(std::begin(px), std::end(px), src.pixels.begin());
    const QImage q = bitmapToQImage(src);
    ASSERT_EQ(q.size(), QSize(3, 2));
    EXPECT_EQ(q.format(), QImage::Format_ARGB32);
    // Checks the first direction by itself, because two matching mistakes could cancel out in the
    // round trip below. Pixel (1, 1) is px[4], as rows are three words long.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(q.pixel(x, y), px[y * 3 + x]) << x << "," << y;
    const Img32 back = img32FromQImage(q);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, src.pixels);

    // Other formats arrive as straight ARGB: an opaque picture gains alpha 255.
    QImage rgb(2, 1, QImage::Format_RGB888);
    rgb.setPixel(0, 0, qRgb(1, 2, 3));
    rgb.setPixel(1, 0, qRgb(250, 128, 0));
    const Img32 opaque = img32FromQImage(rgb);
    ASSERT_EQ(opaque.pixels.size(), 2u);
    EXPECT_EQ(opaque.pixels[0], 0xFF010203u);
    EXPECT_EQ(opaque.pixels[1], 0xFFFA8000u);
}

TEST(LookAlikeHelpers, NoEscapeSwallowsEscapeButNotClosing)
{
    QDialog dialog;
    // The dialog is the parent and so deletes the filter.
    auto* filter = new tooldisco::NoEscape(&dialog);
    static_assert(std::is_same_v<tooldisco::NoEscape, tooldisc::NoEscape>);
    dialog.installEventFilter(filter);
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    edit->setFocus();
    // Escape reaches the dialog by two routes: passed up from the line edit, which does not use
    // it, and sent to the dialog directly below.
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    // Other keys pass.
    QTest::keyClicks(edit, QStringLiteral("ok"));
    EXPECT_EQ(edit->text(), QStringLiteral("ok"));
    // Only the press is consumed; a release of the same key gets false and goes on to the dialog.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(filter->eventFilter(&dialog, &release));
    // Closing the window as its system menu does.
    ASSERT_NE(dialog.windowHandle(), nullptr);
    // This arrives as a close request and not as a key press, so the filter lets it through.
    dialog.windowHandle()->close();
    QApplication::processEvents();
    EXPECT_FALSE(dialog.isVisible());

    // Without the filter the same key does close a dialog: the check above means something.
    QDialog plain;
    plain.show();
    QTest::keyClick(&plain, Qt::Key_Escape);
    EXPECT_FALSE(plain.isVisible());
}
