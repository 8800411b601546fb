// The LED array tool on fake hooks: its real dialog run modally and driven through its edits,
// arrows, combo box, buttons and colour menu, with every hook call recorded.
#include "editors/led/discoform.h"

#include "editors/lookalike/vclctl.h"
#include "layout/rectags.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using tooldisco::DiscoForm;
using tooldisco::DiscoLed;
using tooldisco::ObjRect;

namespace {

// Stands in for the layout and the colour dialogs. The hooks capture its address, so it must
// outlive the form and not move.
struct FakeHost {
    // The rectangle most expectations rest on: centre (60, 50) and, from its shorter side, radius
    // 30.
    std::optional<ObjRect> selection = ObjRect{10, 20, 100, 60};
    // Makes createLed record the request but answer 0, as a host that could not make the
    // component.
    bool idsOfZero = false;
    // Starts away from 0, which the tool reads as no component.
    std::uint32_t nextId = 1000;
    std::vector<DiscoLed> created;   // every LED asked for, in order
    std::vector<std::uint32_t> live; // ids made and not deleted
    std::vector<std::uint32_t> deleted;
    int refreshes = 0;
    // Empty means the user cancelled or, for the clipboard, that it holds no colour.
    std::optional<std::uint32_t> picked, modified, clipboard;
    // pickedFrom holds the colours the tool offered as a starting point, copied those it put on
    // the clipboard.
    std::vector<std::uint32_t> pickedFrom, copied;

    DiscoForm::Hooks hooks()
    {
        DiscoForm::Hooks h;
        h.selectedRect = [this](ObjRect& r) {
            if (selection)
                r = *selection;
            return selection.has_value();
        };
        h.createLed = [this](const DiscoLed& led) -> std::uint32_t {
            // Recorded before the idsOfZero check, so created counts requests while live counts
            // components.
            created.push_back(led);
            if (idsOfZero)
                return 0;
            live.push_back(nextId);
            return nextId++;
        };
        h.deleteComponent = [this](std::uint32_t id) {
            deleted.push_back(id);
            std::erase(live, id);
        };
        h.refresh = [this] { ++refreshes; };
        h.pickColour = [this](std::uint32_t& c) {
            // Noted before the cancel check, so a cancelled request leaves its trace too.
            pickedFrom.push_back(c);
            if (!picked)
                return false;
            c = *picked;
            return true;
        };
        h.modifyColour = [this](std::uint32_t& c) {
            if (!modified)
                return false;
            c = *modified;
            return true;
        };
        h.copyColour = [this](std::uint32_t argb) { copied.push_back(argb); };
        h.pasteColour = [this](std::uint32_t& argb) {
            if (!clipboard)
                return false;
            argb = *clipboard;
            return true;
        };
        h.canPaste = [this] { return clipboard.has_value(); };
        return h;
    }
    // The last ring made: the last twelve LEDs asked for.
    std::vector<DiscoLed> ring() const
    {
        // Fewer than twelve requests make no ring; the empty result fails the callers' size check
        // instead of reading out of bounds.
        if (created.size() < 12)
            return {};
        return std::vector<DiscoLed>(created.end() - 12, created.end());
    }
};

// Member order matters: the form is destroyed first and deletes its dialog while the parent and
// the fake host still exist.
struct Tool {
    FakeHost host;
    QWidget parent;
    DiscoForm form{&parent, host.hooks()};

    QDialog* dialog() const { return qobject_cast<QDialog*>(form.widget()); }
    template <typename T = QWidget> T* get(const char* name) const
    {
        // Looks controls up by their names in the form text; null when the dialog or the control
        // is missing.
        return form.widget() ? form.widget()->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    QLineEdit* edit(const char* name) const { return get<QLineEdit>(name); }
    QPushButton* button(const char* name) const { return get<QPushButton>(name); }
    QString text(const char* name) const
    {
        QLineEdit* e = edit(name);
        // A visible marker, so that a missing edit fails a comparison with a readable message
        // instead of passing as empty.
        return e ? e->text() : QStringLiteral("<missing>");
    }
    // As a user types: the old text selected and replaced, key by key.
    void type(const char* name, const QString& text) const
    {
        QLineEdit* e = edit(name);
        ASSERT_NE(e, nullptr) << name;
        e->setFocus();
        // With the old text selected, the first key replaces it, so 15 typed over 0 gives two
        // changes, 1 and then 15, with no empty text between.
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, text);
    }
    void click(const char* name) const
    {
        QPushButton* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        // QPushButton::click does nothing on a disabled button, so tests check enabled() where
        // that matters.
        b->click();
    }
    bool enabled(const char* name) const
    {
        QPushButton* b = button(name);
        // False for a missing button as well as for a disabled one.
        return b && b->isEnabled();
    }
    QToolButton* arrow(const char* upDown, Qt::ArrowType type) const
    {
        QWidget* u = get(upDown);
        if (!u)
            return nullptr;
        // The two arrows are unnamed here and told apart by their arrow type; only direct children
        // of the up-down count.
        for (QToolButton* b : u->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            if (b->arrowType() == type)
                return b;
        return nullptr;
    }
    // Runs the dialog modally with body inside it, then ends it with result unless body did.
    int run(const std::function<void()>& body, int result = 0)
    {
        QDialog* d = dialog();
        EXPECT_NE(d, nullptr);
        if (!d)
            return -1;
        bool ran = false;
        // The zero timer fires once exec has entered its event loop, so body works on a dialog
        // that is really open. A failed ASSERT returns from body alone, and the dialog is still
        // ended below, so the test does not hang.
        QTimer::singleShot(0, d, [&] {
            body();
            ran = true;
            // Skipped when body has closed the dialog itself, so that the result of that closing
            // is what exec returns.
            if (d->isVisible())
                d->done(result);
        });
        const int r = form.exec();
        // Catches a dialog that returned before the timer ran, when none of body's checks would
        // have been made.
        EXPECT_TRUE(ran);
        return r;
    }
};

} // namespace

TEST(DiscoForm, OpensWithItsDefaults)
{
    Tool t;
    ASSERT_NE(t.dialog(), nullptr);
    EXPECT_EQ(t.dialog()->windowTitle(), QStringLiteral("Disco LED Setup"));
    EXPECT_EQ(t.dialog()->size(), QSize(229, 326));
    // The result 3 is passed to done() and must come back unchanged through exec.
    EXPECT_EQ(t.run(
                  [&] {
                      EXPECT_TRUE(t.dialog()->isVisible());
                      EXPECT_TRUE(t.dialog()->isModal());
                      const std::pair<const char*, const char*> texts[] = {
                          {"Base", ""},      {"Spacing", "16"}, {"RowSize", "4"},
                          {"LEDSize", "12"}, {"DiffX", "0"},    {"DiffY", "0"},
                          {"CentreX", "0"},  {"CentreY", "0"},  {"StartPos", "0"}};
                      for (const auto& [name, text] : texts)
                          EXPECT_EQ(t.text(name).toStdString(), text) << name;
                      ASSERT_NE(t.get<QComboBox>("Type"), nullptr);
                      // Six entries, matching the colour types 0 to 5 that createLeds knows.
                      EXPECT_EQ(t.get<QComboBox>("Type")->count(), 6);
                      EXPECT_EQ(t.get<QComboBox>("Type")->currentText(), QStringLiteral("Red and Green"));
                      EXPECT_TRUE(t.get<QCheckBox>("Circular")->isChecked());
                      EXPECT_EQ(vclctl::colourRef(t.get("OffColour")), 0x00C0C0C0u);
                      // Base is empty and there is no ring, so neither Create nor Delete has
                      // anything to work with.
                      EXPECT_FALSE(t.enabled("CreateButton"));
                      EXPECT_FALSE(t.enabled("DeleteButton"));
                      EXPECT_TRUE(t.enabled("DefaultButton"));
                      // Escape does not end the tool.
                      QTest::keyClick(t.edit("Spacing"), Qt::Key_Escape);
                      // Sent to the dialog as well as to an edit, since the key can arrive at
                      // either.
                      QTest::keyClick(t.dialog(), Qt::Key_Escape);
                      EXPECT_TRUE(t.dialog()->isVisible());
                  },
                  3),
              3);
    // Opening and filling in the defaults reach the layout through no hook: the ring is not live
    // yet.
    EXPECT_TRUE(t.host.created.empty());
    EXPECT_EQ(t.host.refreshes, 0);
}

TEST(DiscoForm, CreatePutsTwelveLedsRoundTheSelection)
{
    Tool t;
    t.run([&] {
        t.type("Base", QStringLiteral("100"));
        EXPECT_TRUE(t.enabled("CreateButton"));
        t.click("CreateButton");
        EXPECT_FALSE(t.enabled("CreateButton"));
        EXPECT_TRUE(t.enabled("DeleteButton"));
    });
    ASSERT_EQ(t.host.created.size(), 12u);
    // One refresh for the whole ring, not one for each LED.
    EXPECT_EQ(t.host.refreshes, 1);
    // 100 x 60 at (10, 20): radius 30 round (60, 50), LEDs of 12 clockwise from the top.
    struct Spot {
        int index, x, y;
    };
    // LED 3 is a quarter turn on: x = 60 + floor(30 - 6) = 84, y = 50 - floor(0 + 6) = 44. LED 6
    // at the bottom gets y = 50 - floor(-30 + 6) = 74.
    for (const Spot s : {Spot{0, 54, 14}, Spot{3, 84, 44}, Spot{6, 54, 74}}) {
        const DiscoLed& led = t.host.created[static_cast<std::size_t>(s.index)];
        EXPECT_EQ(led.x, s.x) << s.index;
        EXPECT_EQ(led.y, s.y) << s.index;
    }
    for (int i = 0; i < 12; ++i) {
        const DiscoLed& led = t.host.created[static_cast<std::size_t>(i)];
        EXPECT_EQ(led.index, i);
        EXPECT_EQ(led.size, 12);
        // The default grey, now with the alpha of 0xFF that the hook expects.
        EXPECT_EQ(led.offColour, 0xFFC0C0C0u);
        // Red and green from base 100, four to a row, rows 16 apart.
        const int first = 100 + (i / 4) * 16 + (i % 4) * 2;
        // LED 5, for example, is the second of the second row: 100 + 16 + 2 = 118 for red, 119 for
        // green.
        EXPECT_EQ(led.red, first) << i;
        EXPECT_EQ(led.green, first + 1) << i;
        EXPECT_EQ(led.blue, -2);
        EXPECT_EQ(led.white, -2);
    }
}

TEST(DiscoForm, FieldsMoveSizeAndStartTheRing)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> typed;
        int led, x, y, size;
    };
    // Worked from centre (60, 50) and radius 30: offset 5 and radius 40 put LED 3 at 65 + 40 - 6 =
    // 99; offset -7 lifts LED 0 to 43 - 36 = 7; start 3 puts LED 0 where LED 3 stood; size 20
    // gives 60 - 10 = 50 and 50 - 40 = 10.
    const Case cases[] = {
        // Circular on: DiffX carries DiffY along, radius 40 both ways.
        {"diff x and offset x", {{"DiffX", "10"}, {"CentreX", "5"}}, 3, 99, 44, 12},
        {"diff x at the top", {{"DiffX", "10"}}, 0, 54, 4, 12},
        {"offset y", {{"CentreY", "-7"}}, 0, 54, 7, 12},
        {"start position three quarters", {{"StartPos", "3"}}, 0, 84, 44, 12},
        {"led size", {{"LEDSize", "20"}}, 0, 50, 10, 20},
        // A number field that is no number reads 0.
        {"size not a number", {{"LEDSize", "x"}}, 0, 60, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tool for each case, so no field carries over from the one before.
        Tool t;
        t.run([&] {
            // Create stays disabled until Base is in range; typed first, it lets every later field
            // change leave the button enabled.
            t.type("Base", QStringLiteral("0"));
            for (const auto& [name, text] : c.typed)
                t.type(name, QLatin1String(text));
            t.click("CreateButton");
        });
        const std::vector<DiscoLed> ring = t.host.ring();
        ASSERT_EQ(ring.size(), 12u);
        EXPECT_EQ(ring[static_cast<std::size_t>(c.led)].x, c.x);
        EXPECT_EQ(ring[static_cast<std::size_t>(c.led)].y, c.y);
        EXPECT_EQ(ring[static_cast<std::size_t>(c.led)].size, c.size);
    }
}

TEST(DiscoForm, LampNumbersFollowRowsAndColourType)
{
    struct Case {
        const char* name;
        const char* perRow;
        const char* increment;
        int type;
        // The lower of the two lamps, whichever colour it belongs to; the last four members say
        // which colours LED 0 uses.
        std::vector<int> firsts;     // each LED's first lamp
        int red, green, blue, white; // LED 0's lamps
    };
    // Four to a row, two lamps each, with the row starts 16 apart: 100, 116 and 132.
    const std::vector<int> rowsOfFour = {100, 102, 104, 106, 116, 118, 120, 122, 132, 134, 136, 138};
    std::vector<int> eachRow, rowsOfThree;
    for (int i = 0; i < 12; ++i) {
        eachRow.push_back(100 + i * 10);
        // Three to a row with rows 8 apart: 100, 102, 104, then 108, 110, 112 and so on.
        rowsOfThree.push_back(100 + (i / 3) * 8 + (i % 3) * 2);
    }
    // The first six cases share one numbering and differ only in colours. A row size of 0 or -3
    // starts a new row at every LED, so the numbers climb by the increment of 10.
    const Case cases[] = {
        {"red and green", "4", "16", 0, rowsOfFour, 100, 101, -2, -2},
        {"red and blue", "4", "16", 1, rowsOfFour, 100, -2, 101, -2},
        {"green and red", "4", "16", 2, rowsOfFour, 101, 100, -2, -2},
        {"blue and red", "4", "16", 3, rowsOfFour, 101, -2, 100, -2},
        {"red and white", "4", "16", 4, rowsOfFour, 100, -2, -2, 101},
        {"white and red", "4", "16", 5, rowsOfFour, 101, -2, -2, 100},
        {"none per row", "0", "10", 0, eachRow, 100, 101, -2, -2},
        {"negative per row", "-3", "10", 0, eachRow, 100, 101, -2, -2},
        {"three per row", "3", "8", 0, rowsOfThree, 100, 101, -2, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tool t;
        t.run([&] {
            t.type("Base", QStringLiteral("100"));
            t.type("RowSize", QLatin1String(c.perRow));
            t.type("Spacing", QLatin1String(c.increment));
            // Picked as a user does, one step down at a time.
            QComboBox* type = t.get<QComboBox>("Type");
            type->setFocus();
            // The type index counts key presses from the default entry 0; the check below makes
            // sure the combo box arrived there.
            for (int i = 0; i < c.type; ++i)
                QTest::keyClick(type, Qt::Key_Down);
            EXPECT_EQ(type->currentIndex(), c.type);
            t.click("CreateButton");
        });
        const std::vector<DiscoLed> ring = t.host.ring();
        ASSERT_EQ(ring.size(), 12u);
        for (std::size_t i = 0; i < 12; ++i) {
            const DiscoLed& led = ring[i];
            // Unassigned lamps are -2 and would win the minimum, so each is replaced by 9999,
            // above every number used here.
            const int first = std::min({led.red < 0 ? 9999 : led.red, led.green < 0 ? 9999 : led.green,
                                        led.blue < 0 ? 9999 : led.blue, led.white < 0 ? 9999 : led.white});
            EXPECT_EQ(first, c.firsts[i]) << "LED " << i;
        }
        // The numbering check above is blind to colours; these four show which colour gets the
        // first lamp and which the second.
        EXPECT_EQ(ring[0].red, c.red);
        EXPECT_EQ(ring[0].green, c.green);
        EXPECT_EQ(ring[0].blue, c.blue);
        EXPECT_EQ(ring[0].white, c.white);
    }
}

TEST(DiscoForm, ALiveRingFollowsEveryTakenChange)
{
    Tool t;
    t.run([&] {
        t.type("Base", QStringLiteral("10"));
        t.click("CreateButton");
        ASSERT_EQ(t.host.live.size(), 12u);
        // A copy, because host.live changes as soon as the ring is rebuilt.
        const std::vector<std::uint32_t> first = t.host.live;

        // DiffX with Circular on: DiffY follows once per change, and each of the two fields taken
        // rebuilds the ring once.
        int diffYChanges = 0;
        QObject::connect(t.edit("DiffY"), &QLineEdit::textChanged, [&] { ++diffYChanges; });
        const int before = t.host.refreshes;
        t.type("DiffX", QStringLiteral("15"));
        EXPECT_EQ(t.text("DiffY"), QStringLiteral("15"));
        // Two keys, so DiffY goes to 1 and then to 15; the value offered back to DiffX is equal
        // and causes no further change.
        EXPECT_EQ(diffYChanges, 2);
        // Two keys times two fields: each key rebuilds once for DiffY inside the handler of DiffX
        // and once more for DiffX.
        EXPECT_EQ(t.host.refreshes - before, 4);
        // The old ring went, twelve new ones stand.
        EXPECT_EQ(t.host.live.size(), 12u);
        // Every id of the first ring must have been handed back for deletion, or rebuilding would
        // leave stray LEDs.
        for (std::uint32_t id : first)
            EXPECT_NE(std::find(t.host.deleted.begin(), t.host.deleted.end(), id), t.host.deleted.end());
        // Radius 45 both ways: LED 3 at x = 99 and LED 0 at y = -1, since the ring may reach past
        // the layout's edge.
        EXPECT_EQ(t.host.ring()[3].x, 60 + 30 + 15 - 6);
        EXPECT_EQ(t.host.ring()[0].y, 50 - 45 - 6);

        // The arrows of DiffY carry DiffX back.
        t.arrow("UpDown6", Qt::UpArrow)->click();
        // Up steps DiffY from 15 to 16, and its handler writes the 16 to DiffX.
        EXPECT_EQ(t.text("DiffY"), QStringLiteral("16"));
        EXPECT_EQ(t.text("DiffX"), QStringLiteral("16"));

        // Circular off: the two diffs part.
        t.get<QCheckBox>("Circular")->click();
        const int off = t.host.refreshes;
        t.type("DiffX", QStringLiteral("2"));
        EXPECT_EQ(t.text("DiffY"), QStringLiteral("16"));
        // One key and no linked field, so exactly one rebuild.
        EXPECT_EQ(t.host.refreshes - off, 1);
        // An ellipse now: 32 across and 46 down, which puts LED 3 at x = 86 and LED 0 at y = -2.
        EXPECT_EQ(t.host.ring()[3].x, 60 + 32 - 6);
        EXPECT_EQ(t.host.ring()[0].y, 50 - 46 - 6);

        // The colour type follows too.
        const int typed = t.host.refreshes;
        QTest::keyClick(t.get<QComboBox>("Type"), Qt::Key_Down);
        EXPECT_EQ(t.host.refreshes - typed, 1);
        // The second type is red and blue, so blue takes the second lamp, base 10 plus 1.
        EXPECT_EQ(t.host.ring()[0].blue, 11);
    });
}

TEST(DiscoForm, BaseOutsideItsRangeKeepsCreateDisabled)
{
    struct Case {
        const char* text;
        bool create;
    };
    // Both ends of 0 to 499 and the first number past each, then text that is no number and one
    // too large for an int.
    const Case cases[] = {{"0", true}, {"499", true}, {"250", true}, {"500", false},
                          {"", false}, {"-1", false}, {"1x", false}, {"99999999999", false}};
    Tool t;
    t.run([&] {
        // All cases run in one dialog, so Create must switch both ways. Typing goes key by key: 1x
        // first enables it at 1, then disables it at x.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            t.type("Base", QLatin1String(c.text));
            EXPECT_EQ(t.enabled("CreateButton"), c.create);
        }
        // Default keeps a Base in range but Create waits for the next edit of it.
        t.type("Base", QStringLiteral("250"));
        t.type("Spacing", QStringLiteral("3"));
        t.click("DefaultButton");
        // Base is kept while Spacing, typed as 3, returns to its default 16.
        EXPECT_EQ(t.text("Base"), QStringLiteral("250"));
        EXPECT_EQ(t.text("Spacing"), QStringLiteral("16"));
        EXPECT_FALSE(t.enabled("CreateButton"));
        t.type("Base", QStringLiteral("251"));
        EXPECT_TRUE(t.enabled("CreateButton"));
        // Default with a Base out of range empties it.
        t.type("Base", QStringLiteral("900"));
        // 900 is a number but lies outside 0 to 499, so the defaults do not keep it.
        t.click("DefaultButton");
        EXPECT_EQ(t.text("Base"), QString());
    });
    EXPECT_TRUE(t.host.created.empty());
}

TEST(DiscoForm, DeleteRemovesTheRingAndRefreshes)
{
    Tool t;
    t.run([&] {
        t.type("Base", QStringLiteral("100"));
        t.click("CreateButton");
        // Copied before Delete, which empties host.live.
        const std::vector<std::uint32_t> ring = t.host.live;
        ASSERT_EQ(ring.size(), 12u);
        const int before = t.host.refreshes;
        t.click("DeleteButton");
        // Compares order too: the LEDs are deleted from LED 0 onwards, as they were made.
        EXPECT_EQ(t.host.deleted, ring);
        EXPECT_TRUE(t.host.live.empty());
        EXPECT_EQ(t.host.refreshes - before, 1);
        EXPECT_FALSE(t.enabled("DeleteButton"));
        // Base still holds 100, so a new ring can be made without typing it again.
        EXPECT_TRUE(t.enabled("CreateButton"));
        // No longer live: a change makes nothing.
        t.type("DiffX", QStringLiteral("4"));
        // Still the twelve of the first Create.
        EXPECT_EQ(t.host.created.size(), 12u);
    });
}

TEST(DiscoForm, NothingIsMadeWithoutASelectionOrAnId)
{
    {
        SCOPED_TRACE("no selection");
        Tool t;
        t.host.selection.reset();
        t.run([&] {
            // Create works without a selection as far as the button goes: nothing is made, but the
            // ring counts as live and the layout is refreshed once.
            t.type("Base", QStringLiteral("100"));
            t.click("CreateButton");
            // Live all the same: the next change tries again.
            EXPECT_TRUE(t.enabled("DeleteButton"));
            t.host.selection = ObjRect{0, 0, 40, 40};
            // A single key, so a single rebuild, which now finds a selection.
            t.type("LEDSize", QStringLiteral("8"));
        });
        EXPECT_EQ(t.host.created.size(), 12u);
        // One refresh from Create, which made nothing, and one from the size change.
        EXPECT_EQ(t.host.refreshes, 2);
    }
    {
        SCOPED_TRACE("ids of 0");
        Tool t;
        t.host.idsOfZero = true;
        t.run([&] {
            t.type("Base", QStringLiteral("100"));
            t.click("CreateButton");
            const int before = t.host.refreshes;
            t.click("DeleteButton");
            // Every id is 0, so there was nothing to delete and Delete asks for no refresh.
            EXPECT_EQ(t.host.refreshes, before);
        });
        // All twelve were asked for; a 0 from one does not stop the rest.
        EXPECT_EQ(t.host.created.size(), 12u);
        EXPECT_TRUE(t.host.deleted.empty());
    }
}

TEST(DiscoForm, ColourMenuAndPanel)
{
    Tool t;
    t.run([&] {
        QWidget* panel = t.get("OffColour");
        ASSERT_NE(panel, nullptr);
        auto* menu = t.get<QMenu>("ColourMenu");
        ASSERT_NE(menu, nullptr);
        auto action = [&](const char* name) { return t.get<QAction>(name); };
        ASSERT_NE(action("PasteColour"), nullptr);

        // Paste is offered only while the clipboard holds a colour, as the popup finds it.
        for (bool held : {true, false, true}) {
            SCOPED_TRACE(held);
            if (held)
                t.host.clipboard = 0xFF204060;
            else
                t.host.clipboard.reset();
            QTest::mouseClick(panel, Qt::RightButton, {}, QPoint(5, 5));
            // The menu request is sent separately after the right click, so the test does not
            // depend on the click producing one.
            QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                                      panel->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(panel, &request);
            // Lets the popup come up before its state is checked.
            QApplication::processEvents();
            EXPECT_TRUE(menu->isVisible());
            EXPECT_EQ(menu->property("PopupComponent").value<QWidget*>(), panel);
            // The popup handler sets this on each opening; the round without a colour must not
            // leave it disabled for the next.
            EXPECT_EQ(action("PasteColour")->isEnabled(), held);
            menu->close();
        }
        // A right press asks for no colour.
        EXPECT_TRUE(t.host.pickedFrom.empty());

        // The last round left a colour on the clipboard and Paste enabled, and a disabled action
        // would ignore trigger().
        action("PasteColour")->trigger();
        // 0xFF204060 pasted: alpha dropped, red and blue swapped. Copy below turns it back into
        // the same value.
        EXPECT_EQ(vclctl::colourRef(panel), 0x00604020u);
        action("CopyColour")->trigger();
        EXPECT_EQ(t.host.copied, std::vector<std::uint32_t>{0xFF204060u});
        t.host.clipboard.reset();
        // The action is still enabled from the last popup, so it is the failing hook that keeps
        // the colour.
        action("PasteColour")->trigger(); // nothing on the clipboard: the colour stays
        EXPECT_EQ(vclctl::colourRef(panel), 0x00604020u);

        // Set Colour and a left click on the panel ask the host, cancelled or not.
        action("SetColour")->trigger();
        // picked is still empty, so Set Colour counts as cancelled.
        EXPECT_EQ(vclctl::colourRef(panel), 0x00604020u);
        t.host.picked = 0x000000FF;
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
        // Two requests, both starting from the same colour: the cancelled one changed nothing.
        EXPECT_EQ(t.host.pickedFrom, (std::vector<std::uint32_t>{0x00604020u, 0x00604020u}));
        EXPECT_EQ(vclctl::colourRef(panel), 0x000000FFu);
        // The low byte of the panel's value is red, so 0x000000FF fills the panel with pure red.
        EXPECT_EQ(panel->property("vclFill").value<QColor>(), QColor(255, 0, 0));

        action("ModifyColour")->trigger(); // the modifier cancelled
        EXPECT_EQ(vclctl::colourRef(panel), 0x000000FFu);
        t.host.modified = 0x00123456;
        action("ModifyColour")->trigger();
        EXPECT_EQ(vclctl::colourRef(panel), 0x00123456u);

        // A live ring takes the colour at once.
        t.type("Base", QStringLiteral("1"));
        t.click("CreateButton");
        // 0x00123456 in the panel's order is blue 0x12, green 0x34 and red 0x56, hence 0xFF563412.
        EXPECT_EQ(t.host.ring()[0].offColour, 0xFF563412u);
        action("DefaultColour")->trigger();
        EXPECT_EQ(vclctl::colourRef(panel), 0x00C0C0C0u);
        EXPECT_EQ(t.host.ring()[0].offColour, 0xFFC0C0C0u);
        // Twelve from Create and twelve from the rebuild that the default colour set off.
        EXPECT_EQ(t.host.created.size(), 24u);
    });
}

TEST(DiscoForm, ReopeningStartsWithNoRingToDelete)
{
    Tool t;
    t.run([&] {
        t.type("Base", QStringLiteral("100"));
        t.click("CreateButton");
        // Closed from its system menu.
        t.dialog()->windowHandle()->close();
    });
    EXPECT_EQ(t.host.live.size(), 12u); // the ring stays in the layout
    t.run([&] {
        // The new opening has forgotten the ids, so the ring already in the layout is out of this
        // dialog's reach.
        EXPECT_FALSE(t.enabled("DeleteButton"));
        EXPECT_FALSE(t.enabled("CreateButton"));
        // Emptied on closing, which is also why Create is disabled until a new Base is typed.
        EXPECT_EQ(t.text("Base"), QString());
        t.type("LEDSize", QStringLiteral("20")); // no longer live
    });
    // Neither the closing nor the size typed afterwards may touch the ring left behind.
    EXPECT_TRUE(t.host.deleted.empty());
    EXPECT_EQ(t.host.created.size(), 12u);

    // Ended with a result instead, it forgets its ring as well.
    t.run([&] {
        t.type("Base", QStringLiteral("7"));
        // The body leaves the dialog open, so run() ends it with done() and no close event; the
        // finished signal has to do the clearing.
        t.click("CreateButton");
    });
    t.run([&] { EXPECT_FALSE(t.enabled("DeleteButton")); });
    EXPECT_TRUE(t.host.deleted.empty());
    // Both rings remain in the layout, twelve LEDs each.
    EXPECT_EQ(t.host.live.size(), 24u);
}

TEST(DiscoForm, LedRecordTags)
{
    struct Case {
        const char* name;
        std::uint32_t colour;
        bool colourTag;
    };
    // The middle colour is the one value that is stored as no tag at all; red shows that other
    // colours are written as they are.
    const Case cases[] = {
        {"grey", 0xFFC0C0C0, true}, {"no colour", 0xFF7F0000, false}, {"red", 0xFFFF0000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::RecTags t = tamb::RecTags::make(38, 0, 0, 1, 1, 4);
        tamb::setTagInt(t.typeTags, 2, 0x11223344); // an older colour goes either way
        DiscoLed led;
        // The negative x checks that the sign survives, as a ring can reach left of the layout's
        // edge.
        led.x = -3, led.y = 44, led.size = 9, led.offColour = c.colour;
        tooldisco::fillDiscoLedTags(t, led);
        EXPECT_EQ(tamb::tagInt(t.base, 1, 0), -3);
        EXPECT_EQ(tamb::tagInt(t.base, 2, 0), 44);
        EXPECT_EQ(tamb::tagInt(t.base, 3, 0), 9);
        // Tags 3 and 4 both carry the one size, so the LED is square.
        EXPECT_EQ(tamb::tagInt(t.base, 4, 0), 9);
        EXPECT_EQ(tamb::findTag(t.typeTags, 2) != nullptr, c.colourTag);
        // Compared as unsigned, because the tag holds the same 32 bits as a signed number,
        // negative here with alpha 0xFF.
        if (c.colourTag)
            EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(t.typeTags, 2, 0)), c.colour);
        for (const auto& [tag, value] : {std::pair{6, 0}, std::pair{7, 1}, std::pair{8, 1}}) {
            const auto* e = tamb::findTag(t.typeTags, tag);
            ASSERT_NE(e, nullptr) << tag;
            // Exactly one byte each; an integer tag of the same value would be longer and fail.
            EXPECT_EQ(e->value, std::vector<std::uint8_t>{static_cast<std::uint8_t>(value)}) << tag;
        }
        // The record stores and reads back as an LED's.
        const auto record = tamb::encodeRecord(t);
        ASSERT_TRUE(record.has_value());
        tamb::RecTags back;
        ASSERT_TRUE(record->decode(back));
        // Encoding and decoding must give back every tag, so nothing written here is lost or
        // altered in the stored record.
        EXPECT_EQ(back, t);
    }
}

TEST(DiscoForm, ArrowsStepTheirFieldsWithinTheirLimits)
{
    struct Case {
        const char* name;
        const char* upDown;
        const char* field;
        const char* start;
        Qt::ArrowType arrow;
        const char* after;
        int refreshes; // of the live ring
    };
    // At a limit the text does not change, so the handler is not run and the refresh count stays
    // 0. Typing is not limited: -150 stands until an arrow is used, and up then gives the minimum
    // -100, not -149.
    const Case cases[] = {
        {"size at its maximum", "UpDown1", "LEDSize", "50", Qt::UpArrow, "50", 0},
        {"size down", "UpDown1", "LEDSize", "50", Qt::DownArrow, "49", 1},
        {"size at its minimum", "UpDown1", "LEDSize", "3", Qt::DownArrow, "3", 0},
        {"start at its maximum", "UpDown5", "StartPos", "11", Qt::UpArrow, "11", 0},
        {"start down", "UpDown5", "StartPos", "11", Qt::DownArrow, "10", 1},
        {"offset x below its minimum", "UpDown3", "CentreX", "-150", Qt::UpArrow, "-100", 1},
        {"offset y up", "UpDown4", "CentreY", "0", Qt::UpArrow, "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tool t;
        t.run([&] {
            t.type("Base", QStringLiteral("0"));
            t.type(c.field, QLatin1String(c.start));
            t.click("CreateButton");
            // Taken after Create, so that only the refreshes caused by the arrow are counted.
            const int before = t.host.refreshes;
            QToolButton* arrow = t.arrow(c.upDown, c.arrow);
            ASSERT_NE(arrow, nullptr);
            arrow->click();
            EXPECT_EQ(t.text(c.field).toStdString(), c.after);
            // A changed text rebuilds the live ring exactly once, which shows that the arrow's
            // change is not reported twice.
            EXPECT_EQ(t.host.refreshes - before, c.refreshes);
        });
    }
    // The field the arrow wrote is the one the ring uses: start 10 puts LED 0 at 300 degrees,
    // sin 300 x 30 - 6 = -31.98 left of the centre.
    Tool t;
    t.run([&] {
        t.type("Base", QStringLiteral("0"));
        t.type("StartPos", QStringLiteral("11"));
        t.click("CreateButton");
        t.arrow("UpDown5", Qt::DownArrow)->click();
    });
    // 60 - 32 = 28. Had the ring still used start 11, LED 0 would be at 330 degrees, about 21 left
    // of the centre.
    EXPECT_EQ(t.host.ring()[0].x, 60 - 32);
}
