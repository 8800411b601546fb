// The LED array tool on a real main window: opened from the design popup's item, its ring made,
// moved and deleted as records of the main Cabinet's layout through the window's hooks.
#include "ui/tests/layoutfixture.h"

#include "editors/colourmodifier.h"
#include "editors/led/discoform.h"
#include "editors/lookalike/vclctl.h"
#include "forms/form.h"
#include "ui/formstest.h"
#include "ui/tests/modifierdrive.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <set>

using layouttest::LayoutWindow;

namespace {

// The record type leds() picks out of the layout; the ring counts in these tests rest on it.
constexpr std::uint32_t kLed = 38;

// A window with one selected box in edit mode, ready for the tool. Tests reach the tool's fields
// through type(), click() and get(), which look them up by object name, and do so inside open(),
// while the dialog is up. What the tool did is then read back from the layout records with leds()
// and tags().
struct LedWindow : LayoutWindow {
    // An index into the layout's records, not a record id, so it holds only while no record before
    // it comes or goes.
    int box = -1; // the component the ring goes round
    // The colour handed to the chooser at each call, noted before any change to it.
    std::vector<QColor> chooserStarts;
    QColor chosen;

    LedWindow()
    {
        cab().newLayout(400, 300);
        // The box spans x 10 to 110 and y 20 to 80, so its centre is (60, 50); the ring positions
        // expected below are worked out from that point.
        cab().layout.records.push_back(layouttest::boxRecord(4, 10, 20, 100, 60, 7));
        cab().refreshAfterRecordEdit(false);
        w().setEditMode(true);
        box = static_cast<int>(cab().layout.records.size()) - 1;
        cab().setSelection({box});
        // Cleared last, so that a set flag later on comes from the tool and not from this
        // preparation.
        w().layoutEdited = false;
        // Takes the place of the colour dialog, which would wait for a user. It captures this, so
        // the fixture has to stay where it was built.
        w().colourChooser = [this](QColor& c, const QString& title) {
            EXPECT_EQ(title, QStringLiteral("Colour"));
            chooserStarts.push_back(c);
            if (!chosen.isValid())
                return false;
            c = chosen;
            return true;
        };
    }
    // Null until the window has made the tool, which get() passes on as null instead of
    // dereferencing it.
    QWidget* tool() { return w().discoTool ? w().discoTool->widget() : nullptr; }
    template <typename T = QWidget> T* get(const char* name)
    {
        return tool() ? tool()->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    void type(const char* name, const QString& text)
    {
        auto* e = get<QLineEdit>(name);
        ASSERT_NE(e, nullptr) << name;
        // Selecting first makes the keys replace the old text. They arrive one by one, so "100"
        // passes through "1" and "10", and a field that acts on edits sees those values too.
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    void click(const char* name)
    {
        auto* b = get<QPushButton>(name);
        ASSERT_NE(b, nullptr) << name;
        // A click on a disabled button does nothing, so a button wrongly disabled shows up in the
        // caller's later checks.
        b->click();
    }
    // Opens the tool from the design popup's item and runs body inside its modal loop.
    void open(const std::function<void()>& body)
    {
        // The design popup's "Create Disco Button".
        QAction* item = formItemAction(*w().mainForm, QStringLiteral("CreateDiscoButton1"));
        ASSERT_NE(item, nullptr);
        bool ran = false;
        // Queued before the trigger, because trigger() does not return until the dialog closes;
        // the timer fires inside the dialog's own event loop. The captured locals stay alive for
        // the same reason.
        QTimer::singleShot(0, &w(), [&] {
            auto* dialog = qobject_cast<QDialog*>(tool());
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->isVisible());
            // A failed ASSERT in body returns from body alone, so the dialog is still closed below
            // and the test does not hang in the modal loop.
            body();
            ran = true;
            dialog->done(0);
        });
        item->trigger();
        // Catches an item that returns without running a modal loop, in which case none of the
        // body's checks would have been made.
        EXPECT_TRUE(ran);
    }
    // Indexes of the ring's records in layout order, which the tests also take as ring order.
    // Creating, changing or deleting the ring makes them stale, so ask again after each such step.
    std::vector<int> leds() const
    {
        std::vector<int> out;
        const auto& recs = window->mainCabinet->layout.records;
        for (std::size_t i = 0; i < recs.size(); ++i)
            if (recs[i].type == kLed)
                out.push_back(static_cast<int>(i));
        return out;
    }
    tamb::RecTags tags(int record) const
    {
        tamb::RecTags t;
        // A failed decode is reported without stopping the test, and the caller gets whatever t
        // holds by then.
        EXPECT_TRUE(window->mainCabinet->layout.records[static_cast<std::size_t>(record)].decode(t));
        return t;
    }
};

} // namespace

TEST(LedArrayHost, CreateAddsTwelveLedRecordsAndMarksTheLayoutEdited)
{
    LedWindow l;
    l.open([&] {
        l.type("Base", QStringLiteral("100"));
        l.click("CreateButton");
    });
    const std::vector<int> leds = l.leds();
    ASSERT_EQ(leds.size(), 12u);
    EXPECT_TRUE(l.w().layoutEdited);
    std::set<std::uint32_t> ids;
    for (std::size_t i = 0; i < leds.size(); ++i) {
        SCOPED_TRACE(i);
        const tamb::LayoutRecord& r = l.cab().layout.records[static_cast<std::size_t>(leds[i])];
        EXPECT_NE(r.id, 0u);
        ids.insert(r.id);
        const tamb::RecTags t = l.tags(leds[i]);
        // The default of -1 keeps an absent tag from passing as the first LED, whose value is 0.
        EXPECT_EQ(tamb::tagInt(t.base, 5, -1), static_cast<int>(i)); // the LED's place in the ring
        EXPECT_EQ(tamb::tagInt(t.base, 3, 0), 12);
        EXPECT_EQ(tamb::tagInt(t.base, 4, 0), 12);
        EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(t.typeTags, 2, 0)), 0xFFC0C0C0u);
        for (const auto& [tag, value] : {std::pair{6, 0}, std::pair{7, 1}, std::pair{8, 1}}) {
            // The raw entry is compared instead of its number, so the length counts as well: a 1
            // stored in four bytes would fail against the single byte expected here.
            const tamb::RecTagEntry* e = tamb::findTag(t.typeTags, tag);
            ASSERT_NE(e, nullptr) << tag;
            EXPECT_EQ(e->value, tamb::Bytes{static_cast<std::uint8_t>(value)}) << tag;
        }
        // Each LED takes two neighbouring lamps, four LEDs make a group, and groups start 16
        // apart. LED 5 gives 100 + 16 + 2 = 118, so lamps 118 and 119; the last, LED 11, gives 100
        // + 32 + 6 = 138.
        const int first = 100 + static_cast<int>(i / 4) * 16 + static_cast<int>(i % 4) * 2;
        EXPECT_EQ(t.lampSlots(4), (std::vector<int>{first, first + 1, -2, -2}));
    }
    EXPECT_EQ(ids.size(), 12u);
    // Round the 100 x 60 box at (10, 20): the first at the top, the fourth at the right.
    EXPECT_EQ(l.cab().componentRect(leds[0]), QRect(54, 14, 12, 12));
    // A quarter of the way round, 30 to the right of the centre (60, 50): 60 + 30 - 6 = 84 and 50
    // - 6 = 44. The first LED lies 30 above it, so the radius follows half the box's height both
    // ways, not its width.
    EXPECT_EQ(l.cab().componentRect(leds[3]), QRect(84, 44, 12, 12));
    // The box stays chosen, and the records go out with the layout.
    EXPECT_EQ(l.cab().selection, std::vector<int>{l.box});
    EXPECT_EQ(l.cab().layout.records[static_cast<std::size_t>(l.box)].type, 4u);
}

TEST(LedArrayHost, AChangeReplacesTheRingAndDeleteRemovesIt)
{
    LedWindow l;
    std::size_t others = 0;
    l.open([&] {
        l.type("Base", QStringLiteral("20"));
        l.click("CreateButton");
        // The layout's size without the ring, the figure that both the replacement and the
        // deletion have to come back to.
        others = l.cab().layout.records.size() - 12;
        std::set<std::uint32_t> before;
        for (int r : l.leds())
            before.insert(l.cab().layout.records[static_cast<std::size_t>(r)].id);
        ASSERT_EQ(before.size(), 12u);

        // No button is pressed here: with a ring in place, typing the offset is enough to have it
        // rebuilt.
        l.type("DiffX", QStringLiteral("10"));
        const std::vector<int> moved = l.leds();
        ASSERT_EQ(moved.size(), 12u);
        // The total shows that the old ring's records were taken out and not just joined by a
        // second dozen.
        EXPECT_EQ(l.cab().layout.records.size(), others + 12);
        for (int r : moved)
            EXPECT_EQ(before.count(l.cab().layout.records[static_cast<std::size_t>(r)].id), 0u);
        // Radius 40 both ways now: Circular carried DiffY along.
        EXPECT_EQ(l.cab().componentRect(moved[0]), QRect(54, 4, 12, 12));
        // From the centre (60, 50) the radius of 40 gives 60 + 40 - 6 = 94, where it was 84
        // before.
        EXPECT_EQ(l.cab().componentRect(moved[3]), QRect(94, 44, 12, 12));

        // Creating and moving have already set the flag; clearing it lets the check below see the
        // mark made by the deletion itself.
        l.w().layoutEdited = false;
        l.click("DeleteButton");
        EXPECT_TRUE(l.leds().empty());
        EXPECT_EQ(l.cab().layout.records.size(), others);
        EXPECT_TRUE(l.w().layoutEdited);
        EXPECT_EQ(l.cab().selection, std::vector<int>{l.box});
    });
    EXPECT_TRUE(l.leds().empty());
}

TEST(LedArrayHost, ColoursThroughTheChooserAndTheClipboard)
{
    LedWindow l;
    // Looks the action up afresh at each use and gives null without a tool, so it is called inside
    // open().
    auto action = [&](const char* name) { return l.get<QAction>(name); };
    l.open([&] {
        QWidget* panel = l.get("OffColour");
        ASSERT_NE(panel, nullptr);
        l.type("Base", QStringLiteral("1"));
        l.click("CreateButton");

        // The chooser cancelled, then a dark red: the one colour an LED record leaves out.
        action("SetColour")->trigger();
        EXPECT_EQ(vclctl::colourRef(panel), 0x00C0C0C0u);
        l.chosen = QColor(0x7F, 0, 0);
        action("SetColour")->trigger();
        ASSERT_EQ(l.chooserStarts.size(), 2u);
        EXPECT_EQ(l.chooserStarts[0], QColor(0xC0, 0xC0, 0xC0));
        // The panel's value has red in its lowest byte, so red 0x7F with no green or blue reads
        // 0x0000007F.
        EXPECT_EQ(vclctl::colourRef(panel), 0x0000007Fu);
        const std::vector<int> leds = l.leds();
        ASSERT_EQ(leds.size(), 12u);
        for (int r : leds)
            EXPECT_EQ(tamb::findTag(l.tags(r).typeTags, 2), nullptr);

        // Copy writes the colour as hexadecimal text of the tool's clipboard type.
        action("CopyColour")->trigger();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        // The text runs alpha, red, green, blue, the reverse of the panel's byte order for the
        // three colours.
        EXPECT_EQ(data->data(QStringLiteral("application/x-tamb-colour")), QByteArray("ff7f0000"));

        // Paste takes it back; plain text or a text that is no number is no colour.
        auto* held = new QMimeData;
        held->setData(QStringLiteral("application/x-tamb-colour"), QByteArray("ff204060"));
        // The clipboard takes ownership of the data, so the test does not delete it.
        QApplication::clipboard()->setMimeData(held);
        // Asks for the context menu as a right click would and tells whether Paste was offered.
        // The state is read while the menu is up, after the request has had its chance to look at
        // the clipboard.
        auto popUp = [&] {
            QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(4, 4),
                                      panel->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(panel, &request);
            auto* menu = l.get<QMenu>("ColourMenu");
            EXPECT_TRUE(menu && menu->isVisible());
            const bool offered = action("PasteColour")->isEnabled();
            if (menu)
                menu->close();
            return offered;
        };
        EXPECT_TRUE(popUp());
        action("PasteColour")->trigger();
        // Text ff204060 is red 20, green 40, blue 60, which the panel holds as 0x00604020 and the
        // LED record as 0xFF204060.
        EXPECT_EQ(vclctl::colourRef(panel), 0x00604020u);
        EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(l.tags(l.leds()[0]).typeTags, 2, 0)), 0xFF204060u);
        auto* bad = new QMimeData;
        bad->setData(QStringLiteral("application/x-tamb-colour"), QByteArray("zz"));
        QApplication::clipboard()->setMimeData(bad);
        action("PasteColour")->trigger();
        EXPECT_EQ(vclctl::colourRef(panel), 0x00604020u);
        // This text would be a valid colour under the tool's own type; as plain text it is not
        // offered, and triggering Paste changes nothing.
        QApplication::clipboard()->setText(QStringLiteral("ff000000"));
        EXPECT_FALSE(popUp());
        action("PasteColour")->trigger();
        EXPECT_EQ(vclctl::colourRef(panel), 0x00604020u);
    });
}

TEST(ModifyColourHooks, TheLedToolsColourMenuTunesItsOffColour)
{
    LedWindow l;
    auto action = [&](const char* name) { return l.get<QAction>(name); };
    l.open([&] {
        QWidget* panel = l.get("OffColour");
        ASSERT_NE(panel, nullptr);
        l.type("Base", QStringLiteral("1"));
        l.click("CreateButton");
        vclctl::setColourRef(panel, 0x00604020u);

        // Closed after edits: the panel and the ring stay as they were.
        QString red, blue;
        QWidget* parent = nullptr;
        bool livePanel = false;
        // Handed over before the trigger, so that it is waiting when the form opens. It notes what
        // it sees in the locals outside, which are checked once the form has closed.
        modifiertest::drive([&](dfm::Form& f) {
            red = qobject_cast<QLineEdit*>(f.find("Red"))->text();
            blue = qobject_cast<QLineEdit*>(f.find("Blue"))->text();
            parent = f.window->parentWidget();
            modifiertest::type(f, "Green", QStringLiteral("FF"));
            // Read while the form is still open: green 0xFF turns 0x204060 into 0x20FF60, so the
            // panel follows the edits before they are applied.
            livePanel = ColourModifier::widgetColour(panel) == 0x20FF60u;
        });
        action("ModifyColour")->trigger();
        EXPECT_EQ(red, "20"); // the panel's 0x00BBGGRR read as red, green, blue
        EXPECT_EQ(blue, "60");
        EXPECT_EQ(parent, l.tool());
        EXPECT_TRUE(livePanel);
        EXPECT_EQ(vclctl::colourRef(panel), 0x00604020u);
        EXPECT_EQ(ColourModifier::widgetColour(panel), 0x204060u);

        // Applied: the panel keeps the tuned colour and the live ring takes it.
        modifiertest::drive([&](dfm::Form& f) {
            modifiertest::type(f, "Red", QStringLiteral("A0"));
            qobject_cast<QPushButton*>(f.find("Apply"))->click();
        });
        action("ModifyColour")->trigger();
        // Red is the low byte here, so A0 replaces the 20 of 0x00604020; in the records the same
        // colour reads 0xFFA04060.
        EXPECT_EQ(vclctl::colourRef(panel), 0x006040A0u);
        const std::vector<int> leds = l.leds();
        ASSERT_EQ(leds.size(), 12u);
        for (int r : leds)
            EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(l.tags(r).typeTags, 2, 0)), 0xFFA04060u);
    });
}

TEST(LedArrayHost, TheToolIsMadeOnceAndStartsAfreshEachTime)
{
    LedWindow l;
    l.open([&] {
        l.type("Base", QStringLiteral("300"));
        l.click("CreateButton");
    });
    // Kept for the comparison of addresses below; the window still owns the tool.
    tooldisco::DiscoForm* first = l.w().discoTool.get();
    ASSERT_NE(first, nullptr);
    l.open([&] {
        // The first ring is still in the layout, yet the reopened tool does not take it up: there
        // is nothing for it to delete.
        EXPECT_FALSE(l.get<QPushButton>("DeleteButton")->isEnabled());
        EXPECT_EQ(l.get<QLineEdit>("Base")->text(), QString());
    });
    EXPECT_EQ(l.w().discoTool.get(), first);
    EXPECT_EQ(l.leds().size(), 12u); // the ring stays after closing
}
