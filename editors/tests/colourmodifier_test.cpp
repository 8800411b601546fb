// The colour modifier's real dialog, run modally on a small panel and driven through its edits,
// arrows, slider, buttons and window close while it runs.
#include "editors/colourmodifier.h"

#include "forms/form.h"
#include "forms/inputs.h"

#include <QAbstractSlider>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace cm = ColourModifier;

namespace {

// One dialog of its own per test, on a panel that starts with the given colour.
struct ModifierRun {
    // Kept for the life of the struct, not for one run, so a second run() on the same object
    // reuses the form. It is separate from the process-wide cm::state(), which keeps the tests
    // apart.
    cm::State state;
    std::unique_ptr<QWidget> panel = std::make_unique<QWidget>();
    std::vector<std::uint32_t> calls; // every colour the callback was given
    // Starts at a value exec returns in none of these tests, so a run that never finished shows
    // up.
    int result = -1;

    explicit ModifierRun(std::uint32_t rgb) { cm::setWidgetColour(panel.get(), rgb); }

    // The form exists only once exec has built it, so call this from inside a run or after one.
    // The controls stay readable after the dialog closes. A wrong name or type gives null, which
    // the callers dereference at once.
    template <class T = QWidget> T* control(const char* name) const
    {
        return qobject_cast<T*>(state.form->find(QLatin1String(name)));
    }
    QDialog* dialog() const { return qobject_cast<QDialog*>(state.form->window.data()); }

    // Runs the dialog; drive works on it while it is open and ends it.
    void run(const std::function<void()>& drive)
    {
        // Queued before exec is entered, because exec blocks; the timer then fires from the
        // dialog's own event loop. Capturing by reference works since this frame outlives the
        // modal run.
        QTimer::singleShot(0, [&] {
            drive();
            if (dialog() && dialog()->isVisible())
                dialog()->close(); // a drive that forgot to end the run must not hang the test
        });
        result = cm::exec(
            state, panel.get(), [this](std::uint32_t c) { calls.push_back(c); }, nullptr);
    }
    void type(const char* edit, const QString& text)
    {
        // Clearing and typing go through real key events, so the dialog reacts after each key just
        // as it would for a user. An empty text still sends the Backspace, which is how the ""
        // case brings a channel to 0.
        auto* e = control<QLineEdit>(edit);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    void apply() { control<QPushButton>("Apply")->click(); }
    // Qt signals a change only when the value differs, so sliding to the present position would
    // exercise nothing.
    void slide(int v) { control<QAbstractSlider>("Adjust")->setValue(v); }
    std::uint32_t panelRgb() const { return cm::widgetColour(panel.get()); }
};

} // namespace

// A character that is no hexadecimal digit adds nothing to the value: "G7" over 0x102040 leaves 7,
// so red becomes 07 and the colour 0xFF072040. "zz" has no digit at all and gives blue 00.
TEST(ColourModifier, EditsShiftInHexadecimalDigitsAndSkipTheRest)
{
    struct Case {
        const char* edit;
        const char* text;
        std::uint32_t current;
    } cases[] = {
        {"Red", "G7", 0xFF072040},   {"Red", "FF", 0xFFFF2040},  {"Red", "", 0xFF002040},
        {"Green", "a5", 0xFF10A540}, {"Blue", "zz", 0xFF102000}, {"Blue", "0c", 0xFF10200C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " '" + c.text + "'");
        // A new run per case, so that each edit starts from 0x102040 and not from the last case's
        // result.
        ModifierRun m(0x102040);
        QString shown;
        m.run([&] {
            m.type(c.edit, QString::fromLatin1(c.text));
            shown = m.control<QLineEdit>(c.edit)->text();
            m.apply();
        });
        EXPECT_EQ(m.result, 1);
        EXPECT_EQ(m.state.current, c.current);
        // The state carries FF in its top byte while the panel's colour has only 24 bits, hence
        // the mask.
        EXPECT_EQ(m.panelRgb(), c.current & 0xFFFFFFu);
        EXPECT_EQ(shown, QString::fromLatin1(c.text)); // the edit being typed in is not rewritten
        // Must be an ASSERT: back() on an empty vector is undefined.
        ASSERT_FALSE(m.calls.empty());
        EXPECT_EQ(m.calls.back(), c.current);
    }
    // The digits 1, 2 and 3 shift in one after another: (1 * 16 + 2) * 16 + 3 = 0x123.
    EXPECT_EQ(cm::parseHex(QStringLiteral("1x2y3")), 0x123u);
    EXPECT_EQ(cm::parseHex(QString()), 0u);
}

// Each slider value is added to the base colour, not to the last result, and every channel is
// clamped to 0..255 by itself. With -0x20, A0 becomes 80, 10 stops at 00 and 30 becomes 10.
// Channels flattened by -255 or 255 therefore come back intact at 0.
TEST(ColourModifier, AdjustMovesEveryChannelFromTheBaseAndBackExactly)
{
    struct Step {
        int adjust;
        std::uint32_t current;
    } steps[] = {
        {-255, 0xFF000000}, {255, 0xFFFFFFFF}, {0x30, 0xFFD04060}, {-0x20, 0xFF800010}, {0, 0xFFA01030}};
    // One dialog takes all the steps on purpose: a result that built on the step before would show
    // here.
    ModifierRun m(0xA01030);
    std::vector<std::uint32_t> seen;
    std::vector<QString> reds;
    m.run([&] {
        for (const Step& s : steps) {
            m.slide(s.adjust);
            seen.push_back(m.state.current);
            reds.push_back(m.control<QLineEdit>("Red")->text());
        }
        m.apply();
    });
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].adjust);
        EXPECT_EQ(seen[i], steps[i].current);
        // The shift binds before the mask, so this is the red byte without the FF above it.
        EXPECT_EQ(reds[i], cm::hexByte(static_cast<int>(steps[i].current >> 16 & 0xFF)));
    }
    EXPECT_EQ(m.panelRgb(), 0xA01030u);
}

// The single channels give 60, 173 and 20, which add up to 253, yet white must give 255. Adding
// three separately truncated bytes would therefore fail.
TEST(ColourModifier, IntensityWeighsGreenMostOnThePanelsOwnColour)
{
    struct Case {
        std::uint32_t rgb;
        const char* intensity;
    } cases[] = {{0x00FF00, "AD"}, {0xFFFFFF, "FF"}, {0x000000, "00"}, {0xFF0000, "3C"}, {0x0000FF, "14"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        ModifierRun m(c.rgb);
        QString shown, red, panel;
        m.run([&] {
            // Read before any edit, so the values must have been filled in when the dialog opened.
            shown = m.control<QLineEdit>("IntensityValue")->text();
            red = m.control<QLineEdit>("Red")->text();
            m.dialog()->close();
        });
        EXPECT_EQ(shown, QString::fromLatin1(c.intensity));
        EXPECT_EQ(red, cm::hexByte(static_cast<int>(c.rgb >> 16)));
        EXPECT_FALSE(m.control<QLineEdit>("IntensityValue")->isEnabled());
    }
}

// Blue goes from FE to FF and the second click must neither wrap to 00 nor carry into green. Red
// then steps from 10 to 0F, leaving the new blue alone.
TEST(ColourModifier, SpinArrowsSetTheirChannelAndUndoGoesBackToTheBase)
{
    ModifierRun m(0x1020FE);
    std::uint32_t afterUp = 0, afterDown = 0, afterUndo = 0;
    QString blueText;
    // Starts off zero, so the final check cannot pass without the slider having been read.
    int adjustAfterUndo = 1;
    m.run([&] {
        auto* blue = m.control<dfm::VclUpDown>("BlueValue");
        blue->upButton->click();
        blue->upButton->click(); // stops at 255
        afterUp = m.state.current;
        blueText = m.control<QLineEdit>("Blue")->text();
        m.control<dfm::VclUpDown>("RedValue")->downButton->click();
        afterDown = m.state.current;
        // Gives Undo both arrow changes and a slider offset to discard.
        m.slide(40);
        m.control<QPushButton>("Undo")->click();
        afterUndo = m.state.current;
        adjustAfterUndo = m.control<QAbstractSlider>("Adjust")->value();
        m.dialog()->close();
    });
    EXPECT_EQ(afterUp, 0xFF1020FFu);
    EXPECT_EQ(blueText, "FF");
    EXPECT_EQ(afterDown, 0xFF0F20FFu);
    EXPECT_EQ(afterUndo, 0xFF1020FEu);
    EXPECT_EQ(adjustAfterUndo, 0);
    // The arrows hold a position of their own, which has to follow the colour back to the base.
    EXPECT_EQ(m.control<dfm::VclUpDown>("BlueValue")->position, 0xFE);
}

// A close that was not preceded by Apply writes the base back to the panel and also reports it
// through the callback, so a caller that followed the live colours ends on the right one.
TEST(ColourModifier, ClosingWithoutApplyRestoresTheRunsOwnBase)
{
    ModifierRun m(0x336699);
    m.run([&] {
        m.type("Green", QStringLiteral("00"));
        m.dialog()->close();
    });
    EXPECT_NE(m.result, 1);
    EXPECT_EQ(m.panelRgb(), 0x336699u);
    ASSERT_FALSE(m.calls.empty());
    EXPECT_EQ(m.calls.back(), 0xFF336699u);

    // A run ended with Apply, then one closed after edits: the second goes back to what the
    // first applied, not to where the first began.
    m.run([&] {
        m.type("Red", QStringLiteral("C0"));
        m.apply();
    });
    EXPECT_EQ(m.result, 1);
    EXPECT_EQ(m.panelRgb(), 0xC06699u);
    // Drops the earlier runs' colours, so back() can only come from the run that follows.
    m.calls.clear();
    m.run([&] {
        // Takes C06699 to 5C0235 while the dialog is open, far enough that a missing restore would
        // be seen.
        m.slide(-100);
        m.dialog()->close();
    });
    EXPECT_NE(m.result, 1);
    EXPECT_EQ(m.panelRgb(), 0xC06699u);
    ASSERT_FALSE(m.calls.empty());
    EXPECT_EQ(m.calls.back(), 0xFFC06699u);

    // Escape ends the run as a close does.
    m.run([&] {
        m.type("Blue", QStringLiteral("11"));
        QTest::keyClick(m.dialog(), Qt::Key_Escape);
    });
    EXPECT_NE(m.result, 1);
    EXPECT_EQ(m.panelRgb(), 0xC06699u);
}

// The panel is destroyed while the dialog is open. Editing, the preview and the callback must go
// on working without it.
TEST(ColourModifier, ATargetDeletedMeanwhileIsNotWritten)
{
    ModifierRun m(0x808080);
    std::uint32_t shownOnPanel = 0;
    m.run([&] {
        m.panel.reset();
        m.type("Red", QStringLiteral("10"));
        // The dialog's own preview, the one place left where the colour can be seen.
        shownOnPanel = cm::widgetColour(m.control("ColourPanel"));
        m.apply();
    });
    EXPECT_EQ(m.result, 1);
    // Nothing in the test clears this pointer; it has to become null by itself when the widget
    // dies.
    EXPECT_EQ(m.state.target, nullptr);
    EXPECT_EQ(shownOnPanel, 0x108080u);
    ASSERT_FALSE(m.calls.empty());
    EXPECT_EQ(m.calls.back(), 0xFF108080u);

    // Closed without Apply once the target is gone: nothing to put back, the callback keeps the
    // last colour.
    m.panel = std::make_unique<QWidget>();
    cm::setWidgetColour(m.panel.get(), 0x404040);
    m.calls.clear();
    m.run([&] {
        m.panel.reset();
        m.type("Blue", QStringLiteral("FF"));
        m.dialog()->close();
    });
    EXPECT_NE(m.result, 1);
    ASSERT_FALSE(m.calls.empty());
    EXPECT_EQ(m.calls.back(), 0xFF4040FFu);
}

TEST(ColourModifier, TheDialogIsBuiltOnceAndAgainWhenItsParentTookItDown)
{
    cm::State s;
    auto parent = std::make_unique<QWidget>();
    QWidget panel;
    cm::setWidgetColour(&panel, 0x123456);
    // Becomes null when the widget is destroyed, which is how the test sees the parent take the
    // dialog down.
    QPointer<QWidget> first;
    int nested = -1;
    QTimer::singleShot(0, [&] {
        first = s.form->window;
        // Returns 0 at once instead of opening a second dialog. The empty callback must be
        // accepted too.
        nested = cm::exec(s, &panel, {}, nullptr); // one run at a time
        qobject_cast<QDialog*>(s.form->window.data())->close();
    });
    EXPECT_EQ(cm::exec(s, &panel, {}, parent.get()), 0);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(first->parentWidget(), parent.get());
    // Qt deletes children with their parent, so the dialog goes while the state lives on. The next
    // exec has to notice this and build again.
    parent.reset();
    EXPECT_TRUE(first.isNull());

    std::uint32_t seen = 0;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(s.form && s.form->window);
        qobject_cast<QPushButton*>(s.form->find(QStringLiteral("Apply")))->click();
    });
    EXPECT_EQ(cm::exec(
                  s, &panel, [&](std::uint32_t c) { seen = c; }, nullptr),
              1);
    // Apply reports the colour even when nothing was edited.
    EXPECT_EQ(seen, 0xFF123456u);
    EXPECT_EQ(s.form->window->windowTitle(), QStringLiteral("Colour Modifier"));

    // A panel that was never given an "rgb" starts from the colour it shows.
    QWidget plain;
    // With no stored colour, the palette's Window role is what widgetColour falls back on.
    QPalette pal = plain.palette();
    pal.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
    plain.setPalette(pal);
    EXPECT_EQ(cm::widgetColour(&plain), 0x204060u);
    EXPECT_EQ(cm::widgetColour(nullptr), 0u);
}

TEST(ColourModifier, TheProcessWideRecordIsOne)
{
    EXPECT_EQ(&cm::state(), &cm::state());
    // Only the outer colour bytes trade places: 11 and 33 swap, while 80 and 22 stay.
    EXPECT_EQ(cm::swapRedBlue(0x80112233u), 0x80332211u);
    EXPECT_EQ(cm::intensity(0xFF00FF00u), 0xAD);
}
