// Editing a record in the properties window: every box, check box and list changes the working
// copy at once (the layout only on Apply), lamp numbers are checked, the bounds, colour panels,
// fonts and caption texts, and a Lamp or Button made a coin input, a switch or a key.
#include "ui/tests/propertiesfixture.h"

#include "ui/cabinet/virtualkeys.h"
#include "ui/designer/fields.h"

#include "forms/tabset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <climits>
#include <optional>

using propstest::PropsWindow;

namespace {

// Stands for a tag or slot that is not there, so that an absent tag and a stored 0 stay different
// results. No case expects this number as a real value.
constexpr int kAbsent = INT_MIN;

// The records the cases edit, each the second record of a layout after its Background.
enum class Rec {
    Lamp,
    StarLamp,
    EllipseLamp,
    Button,
    Reel40,
    Reel16,
    Reel8,
    Disc12,
    Disc40,
    Type25,
    Segment,
    Led,
    RgbLed,
    Checkbox,
    LampReel,
    BandReel,
    Border
};

// Builds a new record on each call, so a case may change its copy without affecting later ones.
// The values are chosen so that a change can be seen: what a case expects to be cleared starts out
// non-zero.
tamb::RecTags recordFor(Rec r)
{
    switch (r) {
    case Rec::Lamp: {
        // Tags 33 and 34 start at 5 and 6 only so that the "Star" case can show the shape change
        // setting both to 0.
        tamb::RecTags t = propstest::lampTags(100, 40, 30, 20);
        tamb::setTagInt(t.typeTags, 33, 5);
        tamb::setTagInt(t.typeTags, 34, 6);
        return t;
    }
    case Rec::StarLamp:
    case Rec::EllipseLamp: {
        tamb::RecTags t = propstest::lampTags(100, 40, 30, 30);
        // Both shapes carry a depth of 50 in tag 14, 12 in tag 11 and the square flag in tag 62,
        // so the change from star to ellipse can show which of them are cleared and which stay.
        tamb::setTagInt(t.typeTags, 10, r == Rec::StarLamp ? 7 : 4);
        tamb::setTagInt(t.typeTags, 11, 12);
        tamb::setTagInt(t.typeTags, 14, 50);
        tamb::setTagByte(t.base, 62, 1);
        return t;
    }
    case Rec::Button: return tamb::RecTags::make(5, 200, 100, 40, 30, 3);
    case Rec::Reel40: return tamb::RecTags::make(3, 10, 10, 40, 120, 0);
    case Rec::Reel16: return tamb::RecTags::make(3, 10, 10, 16, 120, 0);
    case Rec::Reel8: return tamb::RecTags::make(3, 10, 10, 8, 120, 0);
    case Rec::Disc12:
    case Rec::Disc40: {
        tamb::RecTags t = tamb::RecTags::make(6, 10, 10, 100, 100, 0);
        // Tag 2 is the number of stops. 64 slots hold five full rows of 12 but only one of 40,
        // which leaves 24 slots for a second row; the rotation test depends on that.
        tamb::setTagInt(t.typeTags, 2, r == Rec::Disc12 ? 12 : 40);
        std::vector<int> slots(64);
        // Each slot has a number of its own, 100 plus its index, so the place a number came from
        // can be read off its value.
        for (int i = 0; i < 64; ++i)
            slots[static_cast<std::size_t>(i)] = 100 + i;
        t.setLampSlots(slots);
        return t;
    }
    case Rec::LampReel: {
        tamb::RecTags t = tamb::RecTags::make(3, 10, 10, 40, 120, 0);
        // Tag 7 turns the reel's custom lamps on. Rec::Reel40 does not have it, which is why
        // LampReverse does nothing there.
        tamb::setTagByte(t.typeTags, 7, 1);
        std::vector<int> slots(15);
        for (int i = 0; i < 15; ++i)
            slots[static_cast<std::size_t>(i)] = 200 + i;
        t.setLampSlots(slots);
        return t;
    }
    case Rec::BandReel: return tamb::RecTags::make(8, 10, 10, 40, 120, 1);
    case Rec::Border: return tamb::RecTags::make(27, 10, 10, 40, 40, 0);
    case Rec::Type25: return tamb::RecTags::make(25, 30, 30, 12, 20, 0);
    case Rec::Segment: return tamb::RecTags::make(14, 30, 30, 20, 30, 2);
    case Rec::Led: return tamb::RecTags::make(18, 30, 30, 10, 10, 7);
    case Rec::RgbLed: return tamb::RecTags::make(38, 30, 30, 10, 10, 7);
    case Rec::Checkbox: {
        tamb::RecTags t = tamb::RecTags::make(20, 30, 30, 60, 20, 9);
        // The number 9 is in both tags 5 and 24, and an edit has to keep the two equal.
        tamb::setTagInt(t.base, 24, 9);
        return t;
    }
    }
    // Each enumerator returns above; this covers a value outside the enumeration and gives the
    // function a result on every path.
    return {};
}

// 'b' base tag, 't' type tag, 's' lamp slot of the record's slot count.
struct Want {
    char list;
    int tag;
    int value;
};

// Reads from the window's working copy, not from the layout, since nothing is stored there before
// Apply.
int actual(const ZidProperties& p, const Want& w)
{
    const tamb::RecTags& r = p.shownRecord;
    if (w.list == 's') {
        // The slots are read with the count that belongs to the record's type, and an index past
        // that count gives kAbsent instead of reading out of range.
        const std::vector<int> slots = r.lampSlots(designer::lampSlotCount(r.type));
        return static_cast<std::size_t>(w.tag) < slots.size() ? slots[static_cast<std::size_t>(w.tag)]
                                                              : kAbsent;
    }
    const tamb::TagList& list = w.list == 'b' ? r.base : r.typeTags;
    // tagInt answers 0 for a missing tag, so the tag is looked up first to tell it from a stored
    // 0.
    return tamb::findTag(list, w.tag) ? tamb::tagInt(list, w.tag, 0) : kAbsent;
}

// Sets a control as the user would and raises its handler: an edit typed into, a box clicked to
// the state, a list's item chosen.
void drive(PropsWindow& pw, const char* handler, const char* control, const char* text, int value)
{
    QObject* o = pw.form().find(QLatin1String(control));
    // An ASSERT in a helper leaves only the helper. After a missing control the calling test goes
    // on with its own checks.
    ASSERT_NE(o, nullptr) << control;
    if (auto* e = qobject_cast<QLineEdit*>(o)) {
        e->setText(QString::fromUtf8(text));
        // setText does not send textEdited, which Qt keeps for the user's typing, so it is sent by
        // hand.
        Q_EMIT e->textEdited(e->text());
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        if (b->isCheckable()) {
            // click() flips a checkable button, so the button is first put into the opposite state
            // with its signals blocked. For value 1 it is unchecked here and the click checks it,
            // and the handler runs once.
            const bool blocked = b->blockSignals(true);
            b->setChecked(value == 0);
            b->blockSignals(blocked);
        }
        // A plain push button has no state to prepare, so value plays no part for it.
        b->click();
    } else if (auto* c = qobject_cast<QComboBox*>(o)) {
        c->setCurrentIndex(value);
        // Setting the index from code does not send activated, which Qt keeps for the user's
        // choice. Choosing the entry that is already current also gets through this way.
        Q_EMIT c->activated(value);
    } else {
        // A control of another kind has no signal to raise here, so its handler is called by name.
        // This is the one branch that uses the handler argument.
        pw.form().dispatch(QLatin1String(handler), QStringLiteral("OnClick"), o, nullptr);
    }
}

struct EventCase {
    const char* name;
    Rec record;
    // 4 or 8 shows that lamp page first.
    int firstLamp;
    const char* handler;
    const char* control;
    // The text is for edits, and the value below is for check boxes and lists; drive uses the one
    // that fits the control's kind.
    const char* text;
    int value;
    std::vector<Want> want;
    // Whether the window counts as edited afterwards. A refused or unchanged input must leave it
    // false, as well as leaving the values alone.
    bool edited;
    // Another control's text after the change, or a status text sent; null for none.
    const char* otherControl = nullptr;
    const char* otherText = nullptr;
    const char* status = nullptr;
};

// The table is built once, on the first call, and handed out by reference.
const std::vector<EventCase>& eventCases()
{
    // Lamp slots start at 10 plus their index, so a refused entry in Number2 leaves 11 in slot 1.
    // Numbers up to 623 are taken and 624 is not; -2 and an empty box clear the slot, and text
    // that is no number stores -1. A star stores twice its points, so "5" becomes 10. Switch
    // numbers lose their fraction, "12.7" becoming 12, while values that do not fit an int, such
    // as "1e12" or a doubled "2e9", become 0. LampReverse turns 200 to 204 into 204 to 200 within
    // the first group.
    static const std::vector<EventCase> cases = {
        {"an int edit drops commas",
         Rec::Lamp,
         0,
         "LampEditChange",
         "LampInhibit",
         "1,024",
         0,
         {{'b', 74, 1024}},
         true},
        {"lamp number 624 is refused",
         Rec::Lamp,
         0,
         "LampNumberChange",
         "Number2",
         "624",
         0,
         {{'s', 1, 11}},
         false},
        {"lamp number -3 is refused",
         Rec::Lamp,
         0,
         "LampNumberChange",
         "Number2",
         "-3",
         0,
         {{'s', 1, 11}},
         false},
        {"lamp number -2 clears", Rec::Lamp, 0, "LampNumberChange", "Number2", "-2", 0, {{'s', 1, -2}}, true},
        {"an empty lamp number clears",
         Rec::Lamp,
         0,
         "LampNumberChange",
         "Number2",
         "",
         0,
         {{'s', 1, -2}},
         true},
        {"a lamp number that is no number stores -1",
         Rec::Lamp,
         0,
         "LampNumberChange",
         "Number2",
         "x",
         0,
         {{'s', 1, -1}},
         true},
        {"page 2 Number1 sets slot 4 and the number",
         Rec::Lamp,
         4,
         "LampNumberChange",
         "Number1",
         "77",
         0,
         {{'s', 4, 77}, {'s', 0, 10}, {'b', 5, 77}},
         true},
        {"Star",
         Rec::Lamp,
         0,
         "LampShapeChange",
         "LampShape",
         "",
         7,
         {{'t', 10, 7}, {'b', 62, 1}, {'t', 14, 50}, {'t', 11, 10}, {'t', 33, 0}, {'t', 34, 0}},
         true,
         "XOff",
         "0"},
        {"the shape already stored",
         Rec::StarLamp,
         0,
         "LampShapeChange",
         "LampShape",
         "",
         7,
         {{'t', 11, 12}, {'t', 14, 50}},
         false},
        {"Ellipse clears the star's depth and the square flag",
         Rec::StarLamp,
         0,
         "LampShapeChange",
         "LampShape",
         "",
         4,
         {{'t', 10, 4}, {'b', 62, 0}, {'t', 14, 0}, {'t', 11, 12}},
         true},
        {"LampProp1 on a star is twice the points",
         Rec::StarLamp,
         0,
         "LampEditChange",
         "LampProp1",
         "5",
         0,
         {{'t', 11, 10}},
         true},
        {"LampProp1 on an ellipse",
         Rec::EllipseLamp,
         0,
         "LampEditChange",
         "LampProp1",
         "5",
         0,
         {{'t', 11, 12}},
         false,
         nullptr,
         nullptr,
         "LampProp1 (LampEditChange): its field is not ported yet"},
        {"a switch number",
         Rec::Lamp,
         0,
         "LampEditChange",
         "LampButton",
         "12.7",
         0,
         {{'b', 23, 1}, {'b', 24, 12}},
         true},
        {"no switch",
         Rec::Lamp,
         0,
         "LampEditChange",
         "LampButton",
         "",
         0,
         {{'b', 23, 0}, {'b', 24, 0}},
         true},
        {"ReelWidth 21 on a reel 40 wide",
         Rec::Reel40,
         0,
         "ReelEditChange",
         "ReelWidth",
         "21",
         0,
         {{'t', 37, 10}},
         true},
        {"ReelWidth 21 on a reel 16 wide",
         Rec::Reel16,
         0,
         "ReelEditChange",
         "ReelWidth",
         "21",
         0,
         {{'t', 37, 10}},
         true},
        {"ReelWidth 21 on a reel 8 wide",
         Rec::Reel8,
         0,
         "ReelEditChange",
         "ReelWidth",
         "21",
         0,
         {{'t', 37, kAbsent}},
         false},
        {"reel number 9", Rec::Reel40, 0, "ReelEditChange", "ReelNumber", "9", 0, {{'b', 5, 9}}, true},
        {"a negative reel number",
         Rec::Reel40,
         0,
         "ReelEditChange",
         "ReelNumber",
         "-3",
         0,
         {{'b', 5, -3}},
         true},
        {"reel number 10 is ignored",
         Rec::Reel40,
         0,
         "ReelEditChange",
         "ReelNumber",
         "10",
         0,
         {{'b', 5, 0}},
         false},
        {"ReelDouble",
         Rec::Reel40,
         0,
         "ReelCheckBoxClick",
         "ReelDouble",
         "",
         1,
         {{'t', 31, 2}},
         true,
         nullptr},
        {"ReelIGT", Rec::Reel40, 0, "ReelCheckBoxClick", "ReelIGT", "", 1, {{'t', 31, 1}}, true},
        {"ReelDouble unchecked",
         Rec::Reel40,
         0,
         "ReelCheckBoxClick",
         "ReelDouble",
         "",
         0,
         {{'t', 31, 0}},
         true},
        {"Clear All keeps tag 28",
         Rec::Disc12,
         0,
         "ClearAllButtonClick",
         "ClearAllButton",
         "",
         0,
         {{'s', 0, -2}, {'s', 63, -2}, {'b', 28, 64}},
         true},
        {"CheckboxNumber unchanged",
         Rec::Checkbox,
         0,
         "CheckboxEditChange",
         "CheckboxNumber",
         "9",
         0,
         {{'b', 5, 9}, {'b', 24, 9}},
         false},
        {"CheckboxNumber changed",
         Rec::Checkbox,
         0,
         "CheckboxEditChange",
         "CheckboxNumber",
         "11",
         0,
         {{'b', 5, 11}, {'b', 24, 11}},
         true},
        {"LampReverse turns each group of five",
         Rec::LampReel,
         0,
         "LampReverseClick",
         "LampReverse",
         "",
         0,
         {{'s', 0, 204}, {'s', 4, 200}, {'s', 5, 209}, {'s', 14, 210}},
         true,
         "ReelLamp1",
         "204"},
        {"LampReverse without custom lamps",
         Rec::Reel40,
         0,
         "LampReverseClick",
         "LampReverse",
         "",
         0,
         {},
         false},
        {"a band reel lamp",
         Rec::BandReel,
         0,
         "BandReelEditChange",
         "BandReelLamp1",
         "55",
         0,
         {{'s', 0, 55}},
         true},
        {"band reel number 10 is ignored",
         Rec::BandReel,
         0,
         "BandReelEditChange",
         "BandReelNumber",
         "10",
         0,
         {{'b', 5, 1}},
         false},
        {"ButtonInverted",
         Rec::Button,
         0,
         "ButtonCheckboxClick",
         "ButtonInverted",
         "",
         1,
         {{'b', 60, 1}, {'t', 10, kAbsent}},
         true},
        {"BorderOuter", Rec::Border, 0, "BorderClick", "BorderOuter", "", 1, {{'t', 4, 1}}, true},
        // The number checks the edits took unchecked.
        {"disc lamp -100 is refused",
         Rec::Disc12,
         0,
         "LampValueChanged",
         "LampNumber",
         "-100",
         0,
         {{'s', 0, 100}},
         false},
        {"disc lamp 623", Rec::Disc12, 0, "LampValueChanged", "LampNumber", "623", 0, {{'s', 0, 623}}, true},
        {"LED number -100 is refused",
         Rec::Led,
         0,
         "LEDEditChange",
         "LEDNumber",
         "-100",
         0,
         {{'b', 5, 7}},
         false},
        {"LED number 600",
         Rec::Led,
         0,
         "LEDEditChange",
         "LEDNumber",
         "600",
         0,
         {{'b', 5, 600}, {'s', 0, 600}},
         true},
        {"RGB LED number -100 is refused",
         Rec::RgbLed,
         0,
         "RGBLedNbrChange",
         "RGBLedNumber",
         "-100",
         0,
         {{'b', 5, 7}},
         false},
        {"RGB LED number 40",
         Rec::RgbLed,
         0,
         "RGBLedNbrChange",
         "RGBLedNumber",
         "40",
         0,
         {{'b', 5, 40}},
         true},
        {"segment digit 64 is refused",
         Rec::Segment,
         0,
         "SegmentEditChange",
         "SegmentNumber",
         "64",
         0,
         {{'b', 5, 2}},
         false},
        {"a negative segment digit is refused",
         Rec::Segment,
         0,
         "SegmentEditChange",
         "SegmentNumber",
         "-1",
         0,
         {{'b', 5, 2}},
         false},
        {"segment digit 63",
         Rec::Segment,
         0,
         "SegmentEditChange",
         "SegmentNumber",
         "63",
         0,
         {{'b', 5, 63}},
         true},
        {"a switch number too large for an int",
         Rec::Lamp,
         0,
         "LampEditChange",
         "LampButton",
         "1e12",
         0,
         {{'b', 23, 1}, {'b', 24, 0}},
         true},
        {"an infinite switch number",
         Rec::Lamp,
         0,
         "LampEditChange",
         "LampButton",
         "inf",
         0,
         {{'b', 24, 0}},
         true},
        {"star points too large for an int",
         Rec::StarLamp,
         0,
         "LampEditChange",
         "LampProp1",
         "2e9",
         0,
         {{'t', 11, 0}},
         true},
        {"star points NaN", Rec::StarLamp, 0, "LampEditChange", "LampProp1", "nan", 0, {{'t', 11, 0}}, true},
    };
    return cases;
}

// Runs one row on a window that all rows share. Showing the row's record replaces the working copy
// of the row before, so the rows do not build on each other.
void runEventCase(PropsWindow& pw, const EventCase& c)
{
    SCOPED_TRACE(c.name);
    // The record is encoded and loaded like a stored one, so the case edits what decoding gives
    // back and not the object built here.
    pw.showOnly({propstest::encoded(recordFor(c.record))});
    ZidProperties& p = pw.props();
    ASSERT_TRUE(p.recordDecoded);
    if (c.firstLamp == 4)
        pw.dispatch("PageClick", "Page2");
    ASSERT_EQ(p.firstLamp, c.firstLamp);
    // If loading already counted as an edit, the check of c.edited below would prove nothing.
    ASSERT_FALSE(p.pendingApply());
    // Showing the record or changing the page may have sent texts of its own; from here on only
    // the edit's texts are collected.
    pw.statusTexts.clear();
    drive(pw, c.handler, c.control, c.text, c.value);
    for (const Want& w : c.want) {
        // Adds the list letter and the tag to a failure, such as "b74", because several wants
        // share one check.
        SCOPED_TRACE(testing::Message() << w.list << w.tag);
        EXPECT_EQ(actual(p, w), w.value);
    }
    EXPECT_EQ(p.pendingApply(), c.edited);
    if (c.otherControl)
        EXPECT_EQ(pw.text(c.otherControl), QLatin1String(c.otherText));
    // A row that names no status text also requires that none was sent, so a refused input has to
    // be silent unless its row says otherwise.
    if (c.status)
        EXPECT_NE(std::find(pw.statusTexts.begin(), pw.statusTexts.end(), QLatin1String(c.status)),
                  pw.statusTexts.end());
    else
        EXPECT_TRUE(pw.statusTexts.empty()) << pw.statusTexts.front().toStdString();
}

// Reads the text colour from the edit's palette, which is where a refused number shows.
QColor textColour(PropsWindow& pw, const char* edit)
{
    return pw.find<QLineEdit>(edit)->palette().color(QPalette::Text);
}

} // namespace

TEST(PropertyEvents, ControlTable)
{
    PropsWindow pw;
    // A fatal failure in one row ends only that row's call, and the loop goes on with the next.
    for (const EventCase& c : eventCases())
        runEventCase(pw, c);
}

TEST(PropertyEvents, NothingReachesTheLayoutBeforeApply)
{
    PropsWindow pw;
    ASSERT_TRUE(pw.show(1));
    drive(pw, "LampEditChange", "LampInhibit", "33", 0);
    ASSERT_EQ(tamb::tagInt(pw.props().shownRecord.base, 74, 0), 33);
    // Decoded from the layout twice, before and after Apply, so both checks look at stored bytes
    // and not at the window's copy.
    tamb::RecTags stored;
    ASSERT_TRUE(pw.cab().layout.records[1].decode(stored));
    // The tag must be missing altogether: the lamp starts without it, and an early write would
    // create it.
    EXPECT_EQ(tamb::findTag(stored.base, 74), nullptr);
    pw.props().applyProperties();
    ASSERT_TRUE(pw.cab().layout.records[1].decode(stored));
    EXPECT_EQ(tamb::tagInt(stored.base, 74, 0), 33);
}

TEST(PropertyEvents, RejectedLampNumberTurnsRedUntilAValidOne)
{
    PropsWindow pw;
    ASSERT_TRUE(pw.show(1));
    drive(pw, "LampNumberChange", "Number3", "624", 0);
    // 624 is one past the highest number taken. The box keeps the refused text in red while the
    // slot keeps its old number.
    EXPECT_EQ(textColour(pw, "Number3"), QColor(255, 0, 0));
    // Number3 is slot 2, which starts at 12, and the refused number must not have touched it.
    EXPECT_EQ(pw.props().shownRecord.lampSlots(12)[2], 12);
    drive(pw, "LampNumberChange", "Number3", "623", 0);
    // The valid number has to set the colour back as well as store the value, or the box would
    // stay red.
    EXPECT_EQ(textColour(pw, "Number3"), QColor(0, 0, 0));
    EXPECT_EQ(pw.props().shownRecord.lampSlots(12)[2], 623);
}

TEST(PropertyEvents, RotateMovesEachRowAndKeepsEveryNumber)
{
    struct RotateCase {
        const char* name;
        Rec record;
        const char* control;
        // Pairs of a slot and the number expected there after the turn.
        std::vector<std::pair<int, int>> slotValues;
    };
    // Slot i starts with 100 + i. Turning 12 stops to the right puts 111 into slot 0, and the
    // second row does the same on its own, with 123 going into slot 12. Four rows end at slot 47,
    // so slot 48 keeps its 148. With 40 stops the short second row, slots 40 to 63, turns within
    // itself and slot 40 gets 163.
    const RotateCase cases[] = {
        // Four rows of 12: each row's last moves to its first place; slots past the rows stay.
        {"12 stops right",
         Rec::Disc12,
         "RotateRight",
         {{0, 111}, {1, 100}, {11, 110}, {12, 123}, {47, 146}, {48, 148}}},
        {"12 stops left", Rec::Disc12, "RotateLeft", {{0, 101}, {11, 100}, {36, 137}, {47, 136}}},
        // Two rows of 40: the second has only 24 positions, which turn among themselves.
        {"40 stops right",
         Rec::Disc40,
         "RotateRight",
         {{0, 139}, {39, 138}, {40, 163}, {41, 140}, {63, 162}}},
    };
    PropsWindow pw;
    for (const RotateCase& c : cases) {
        SCOPED_TRACE(c.name);
        pw.showOnly({propstest::encoded(recordFor(c.record))});
        // Position 2 is slot 1, so LampNumber has to show whatever number the turn has brought
        // there.
        pw.find<QLineEdit>("LampNum")->setText(QStringLiteral("2"));
        drive(pw, "RotateClick", c.control, "", 0);
        const std::vector<int> slots = pw.props().shownRecord.lampSlots(64);
        for (const auto& [slot, value] : c.slotValues)
            EXPECT_EQ(slots[static_cast<std::size_t>(slot)], value) << "slot " << slot;
        // Sorted, the slots must again read 100 to 163, so no number was lost or doubled in the
        // slots that are not listed in the case.
        std::vector<int> sorted = slots;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(sorted[static_cast<std::size_t>(i)], 100 + i) << "no number lost";
        // Nothing else redraws the box after the click, so the handler itself has to refresh the
        // shown number.
        EXPECT_EQ(pw.text("LampNumber"), QString::number(slots[1]));
        EXPECT_TRUE(pw.props().pendingApply());
    }
}

TEST(PropertyEvents, Bounds)
{
    struct BoundsCase {
        const char* name;
        Rec record;
        // The square flag, tag 62, makes width and height follow each other. hasAngle gives the
        // record an angle to begin with, in tag 8.
        bool square;
        bool hasAngle;
        const char *x, *y, *w, *h, *angle;
        // The box that raises the handler. With the square flag it decides which side wins: 40 by
        // 30 becomes 40 by 40 from the width and 30 by 30 from the height.
        const char* sender;
        std::vector<Want> want;
        bool edited;
        const char* widthShown;
        const char* heightShown;
    };
    // Tags 1 and 2 are x and y, 4 is the width and 3 the height. Angles are stored in half
    // degrees, so 45.5 becomes 91. An angle out of range, 400 or infinite, becomes 0 if the record
    // has an angle and adds no tag if it has none. A type 25 record narrower than 16 is refused as
    // a whole: with 15 even x and y stay at 30, though the boxes keep the typed text.
    const BoundsCase cases[] = {
        {"plain",
         Rec::Lamp,
         false,
         false,
         "7",
         "8",
         "50",
         "1",
         "",
         "PosX",
         {{'b', 1, 7}, {'b', 2, 8}, {'b', 4, 50}, {'b', 3, 1}, {'b', 8, kAbsent}},
         true,
         "50",
         "1"},
        {"square by width",
         Rec::Lamp,
         true,
         false,
         "7",
         "8",
         "40",
         "30",
         "",
         "PosWidth",
         {{'b', 4, 40}, {'b', 3, 40}},
         true,
         "40",
         "40"},
        {"square by height",
         Rec::Lamp,
         true,
         false,
         "7",
         "8",
         "40",
         "30",
         "",
         "PosHeight",
         {{'b', 4, 30}, {'b', 3, 30}},
         true,
         "30",
         "30"},
        {"45.5 degrees",
         Rec::Lamp,
         false,
         false,
         "7",
         "8",
         "40",
         "30",
         "45.5",
         "Angle",
         {{'b', 8, 91}},
         true,
         "40",
         "30"},
        {"400 degrees without an angle",
         Rec::Lamp,
         false,
         false,
         "7",
         "8",
         "40",
         "30",
         "400",
         "Angle",
         {{'b', 8, kAbsent}},
         true,
         "40",
         "30"},
        {"400 degrees with an angle",
         Rec::Lamp,
         false,
         true,
         "7",
         "8",
         "40",
         "30",
         "400",
         "Angle",
         {{'b', 8, 0}},
         true,
         "40",
         "30"},
        {"an infinite angle",
         Rec::Lamp,
         false,
         true,
         "7",
         "8",
         "40",
         "30",
         "inf",
         "Angle",
         {{'b', 8, 0}},
         true,
         "40",
         "30"},
        {"type 25 below 16 wide",
         Rec::Type25,
         false,
         false,
         "7",
         "8",
         "15",
         "30",
         "",
         "PosX",
         {{'b', 1, 30}, {'b', 2, 30}, {'b', 4, 12}, {'b', 3, 20}},
         false,
         "15",
         "30"},
        {"type 25 at 16 wide",
         Rec::Type25,
         false,
         false,
         "7",
         "8",
         "16",
         "30",
         "",
         "PosX",
         {{'b', 1, 7}, {'b', 2, 8}, {'b', 4, 16}, {'b', 3, 30}},
         true,
         "16",
         "30"},
    };
    PropsWindow pw;
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::RecTags t = recordFor(c.record);
        if (c.square)
            tamb::setTagByte(t.base, 62, 1);
        if (c.hasAngle)
            tamb::setTagInt(t.base, 8, 20);
        pw.showOnly({propstest::encoded(t)});
        ZidProperties& p = pw.props();
        // The five boxes are filled as one load, so that the handler does not run on a half-filled
        // set. The single drive below then handles them together.
        p.loading = true;
        for (const auto& [name, text] :
             {std::pair{"PosX", c.x}, std::pair{"PosY", c.y}, std::pair{"PosWidth", c.w},
              std::pair{"PosHeight", c.h}, std::pair{"Angle", c.angle}})
            p.setEditText(QLatin1String(name), QLatin1String(text));
        p.loading = false;
        // The sender's own text is typed in again unchanged: the point is which control raises the
        // handler, not a new value.
        drive(pw, "BoundsChange1", c.sender, pw.text(c.sender).toUtf8().constData(), 0);
        for (const Want& w : c.want) {
            SCOPED_TRACE(testing::Message() << w.list << w.tag);
            EXPECT_EQ(actual(p, w), w.value);
        }
        EXPECT_EQ(p.pendingApply(), c.edited);
        // The boxes are checked apart from the tags, because a square has to update the other box
        // too, and a refused size stays visible as typed.
        EXPECT_EQ(pw.text("PosWidth"), QLatin1String(c.widthShown));
        EXPECT_EQ(pw.text("PosHeight"), QLatin1String(c.heightShown));
    }
}

TEST(PropertyEvents, ColourPanels)
{
    PropsWindow pw;
    ASSERT_TRUE(pw.show(1));
    ZidProperties& p = pw.props();
    QColor start;
    QColor answer = QColor(0x20, 0x20, 0x20);
    // Stands in for the colour dialog. It holds answer by reference, so changing answer later
    // changes what the same prompt returns.
    p.colourPrompt = [&](const QColor& s, QColor& out) {
        start = s;
        out = answer;
        return true;
    };
    auto* panel = pw.find<QWidget>("LampColourOff");
    ASSERT_NE(panel, nullptr);
    // The colour already shown changes nothing.
    p.pickColour(panel);
    // rgb() carries the alpha in its top byte, so only the lower 24 bits are compared.
    EXPECT_EQ(start.rgb() & 0xFFFFFFu, 0x202020u);
    EXPECT_FALSE(p.pendingApply());
    // The stored value has no top byte. Had the unchanged colour been written back, 0xFF202020
    // would stand here and the record would count as edited.
    EXPECT_EQ(tamb::tagInt(p.shownRecord.typeTags, 6, 0), 0x202020);
    answer = QColor(0x12, 0x34, 0x56);
    p.pickColour(panel);
    EXPECT_TRUE(p.pendingApply());
    // A picked colour is stored with FF in its top byte, which makes it negative as an int, hence
    // the cast before comparing.
    EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(p.shownRecord.typeTags, 6, 0)), 0xFF123456u);
    // The panel keeps the same colour without the top byte.
    EXPECT_EQ(panel->property("rgb").toUInt(), 0x123456u);
    // Cancelled: nothing.
    p.colourPrompt = [](const QColor&, QColor&) { return false; };
    // The pick above left the window edited; the mark is cleared so that the check after the
    // cancelled prompt has a meaning.
    p.setEdited(false);
    p.pickColour(panel);
    EXPECT_FALSE(p.pendingApply());
}

namespace {

designer::FontField fontOf(const char* name, int size, int colour, int style)
{
    designer::FontField f;
    f.read = true;
    f.name = QLatin1String(name);
    f.size = size;
    // Neither Qt's font nor the dialog knows this value. It is set so that the font test can see
    // it come through a pick unchanged.
    f.kept = 1;
    f.colour = colour;
    f.style = style;
    return f;
}

} // namespace

TEST(PropertyEvents, FontsThroughTheDialog)
{
    struct FontCase {
        const char* name;
        QFont answer;
        int size;
        // Style bits: bold and italic together are 3, underline and strike-out together are 12.
        int style;
    };
    // A font given in pixels has to be turned into points, at 96 pixels to 72 points: 20 pixels
    // are 15 points.
    QFont pixels(QStringLiteral("DejaVu Sans"));
    pixels.setPixelSize(20);
    QFont points(QStringLiteral("DejaVu Serif"));
    points.setPointSize(14);
    points.setBold(true);
    points.setItalic(true);
    QFont lines(QStringLiteral("DejaVu Sans"));
    lines.setPointSize(9);
    lines.setUnderline(true);
    lines.setStrikeOut(true);
    const FontCase cases[] = {
        {"pixel size", pixels, 15, 0},
        {"point size, bold and italic", points, 14, 3},
        {"underline and strike-out", lines, 9, 12},
    };
    PropsWindow pw;
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::RecTags t = recordFor(Rec::Lamp);
        // Base tag 39 holds the caption's font. It starts in red so that a lost colour would be
        // noticed.
        tamb::setTag(t.base, 39, designer::fontToBytes(fontOf("Old Font", 10, 0x0000FF, 0)));
        pw.showOnly({propstest::encoded(t)});
        ZidProperties& p = pw.props();
        QFont startFont;
        // The lambda refers to startFont and c, which live for one pass only, so each pass
        // installs its own prompt before picking.
        p.fontPrompt = [&](const QFont& s, QFont& out) {
            startFont = s;
            out = c.answer;
            return true;
        };
        p.pickFont();
        EXPECT_EQ(startFont.family(), QStringLiteral("Old Font"));
        // The same conversion the other way: 10 points are 13.3 pixels, and the dialog starts with
        // 13.
        EXPECT_EQ(startFont.pixelSize(), 13);
        designer::FontField f;
        ASSERT_TRUE(designer::readFont(p.shownRecord, 0, f));
        EXPECT_EQ(f.name, c.answer.family());
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.style, c.style);
        // QFont has no colour, so the colour can only come from the field that was there before
        // the pick.
        EXPECT_EQ(f.colour, 0x0000FF) << "the colour is kept";
        EXPECT_EQ(f.kept, 1);
        EXPECT_TRUE(p.pendingApply());
    }
}

TEST(PropertyEvents, TextTabsAndTheCaptionMemo)
{
    PropsWindow pw;
    tamb::RecTags t = recordFor(Rec::Lamp);
    tamb::setTag(t.base, 39, designer::fontToBytes(fontOf("Tab Font", 11, 0x00FF00, 1)));
    pw.showOnly({propstest::encoded(t)});
    ZidProperties& p = pw.props();
    auto* tabs = pw.find<dfm::VclTabSet>("TextTab");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->tabs.size(), 9);
    // Tab 2 takes the caption's font with colour 0 into its own font tag.
    tabs->setTabIndex(2);
    // Changing the tab must also load that text's font, and the checks below read what this first
    // visit has put into the record.
    ASSERT_EQ(p.textTabPosition(), 2);
    designer::FontField f;
    ASSERT_TRUE(designer::readFont(p.shownRecord, 2, f));
    EXPECT_EQ(f.name, QStringLiteral("Tab Font"));
    EXPECT_EQ(f.colour, 0);
    EXPECT_EQ(f.style, 1);
    // Giving the tab its starting font changes the working copy, but it is not the user's edit and
    // must not enable Apply.
    EXPECT_FALSE(p.pendingApply());
    auto* memo = pw.find<QPlainTextEdit>("ComponentText");
    ASSERT_NE(memo, nullptr);
    memo->setPlainText(QStringLiteral("Ω2"));
    // This is tag 39 of the type tags, the text of tab 2, and not the base tag 39 that holds the
    // caption's font. The text is a four-byte count of characters, then two bytes for each: U+03A9
    // is A9 03 and the digit is '2' 0.
    const tamb::Bytes tab2 = tamb::RecTags::bytes(p.shownRecord.typeTags, 39);
    EXPECT_EQ(tab2, (tamb::Bytes{2, 0, 0, 0, 0xA9, 0x03, '2', 0}));
    EXPECT_TRUE(p.pendingApply());

    // The caption: UTF-16 in tag 63 when the record has it, else Latin-1 in tag 40.
    for (const bool utf16 : {true, false}) {
        SCOPED_TRACE(utf16 ? "tag 63" : "tag 40");
        tamb::RecTags r = recordFor(Rec::Lamp);
        // setCaption creates tag 63. Without it the record has neither caption tag, and the first
        // typed text decides on tag 40.
        if (utf16)
            r.setCaption(QStringLiteral("old"));
        pw.showOnly({propstest::encoded(r)});
        ASSERT_EQ(pw.props().textTabPosition(), 0);
        pw.find<QPlainTextEdit>("ComponentText")->setPlainText(QStringLiteral("Hé"));
        const tamb::RecTags& shown = pw.props().shownRecord;
        if (utf16) {
            // The count is in characters in both forms, so "Hé" counts 2 whether é takes two bytes
            // here or the single byte E9 below.
            EXPECT_EQ(tamb::RecTags::bytes(shown.base, 63), (tamb::Bytes{2, 0, 0, 0, 'H', 0, 0xE9, 0}));
            // Only one of the two tags may hold the caption, or the record would carry two texts
            // that can disagree.
            EXPECT_EQ(tamb::findTag(shown.base, 40), nullptr);
        } else {
            EXPECT_EQ(tamb::RecTags::bytes(shown.base, 40), (tamb::Bytes{2, 0, 0, 0, 'H', 0xE9}));
            EXPECT_EQ(tamb::findTag(shown.base, 63), nullptr);
        }
    }
}

// ---- coins, effects and keys

namespace {

// Gives the list's texts in order, so that one comparison covers count, order and wording.
QStringList itemsOf(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The value of a base tag in the working copy, or kAbsent, so a tag set to 0 and a tag that was
// never written stay apart.
int baseOr(const ZidProperties& p, int tag)
{
    return tamb::findTag(p.shownRecord.base, tag) ? tamb::tagInt(p.shownRecord.base, tag, 0) : kAbsent;
}

} // namespace

TEST(CoinsKeysEffects, CoinLists)
{
    PropsWindow pw;
    for (const char* name : {"LampCoin", "ButtonCoin"}) {
        SCOPED_TRACE(name);
        auto* c = pw.find<QComboBox>(name);
        ASSERT_NE(c, nullptr);
        // The count is asserted first, since the checks below read entry 29.
        ASSERT_EQ(c->count(), 75);
        EXPECT_EQ(c->itemText(0), QString());
        // The first entry is blank and has data 0: it is the choice for "no coin".
        EXPECT_EQ(c->itemData(0).toInt(), 0);
        EXPECT_EQ(c->itemText(29), QStringLiteral("50p New EPOCH"));
        EXPECT_EQ(c->itemData(29).toInt(), 69);
    }
}

TEST(CoinsKeysEffects, CoinsAndEffects)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    // Finds the entry by its visible text, because the effect list changes with the coin and a
    // fixed index would not hold. The handler name may be empty, since drive raises a list's own
    // signal.
    const auto choose = [&](const char* combo, const QString& text) {
        auto* c = pw.find<QComboBox>(combo);
        const int at = c->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        drive(pw, "", combo, "", at);
    };

    // A coin on a Button.
    pw.showOnly({propstest::encoded(recordFor(Rec::Button))});
    // The 4 is shown but not stored, so the coin has to empty the box without leaving a number
    // behind in tag 24.
    p.loading = true;
    p.setEditText(QStringLiteral("ButtonNumber"), QStringLiteral("4"));
    p.loading = false;
    choose("ButtonCoin", QStringLiteral("Tok BFM"));
    // Choosing the coin also chooses its effect: tag 72 becomes 2 without a separate click, the
    // list shrinks to the three effects of this coin, and the one stored is current. Tags 25 and
    // 23 mark the record as a coin input and a switch.
    EXPECT_EQ(baseOr(p, 73), 58);
    EXPECT_EQ(baseOr(p, 72), 2);
    EXPECT_EQ(baseOr(p, 25), 1);
    EXPECT_EQ(baseOr(p, 23), 1);
    EXPECT_EQ(baseOr(p, 24), kAbsent) << "the emptied number stores nothing";
    EXPECT_EQ(pw.text("ButtonNumber"), QString());
    EXPECT_EQ(itemsOf(pw.find<QComboBox>("ButtonEffect")),
              (QStringList{QStringLiteral("Electronic"), QStringLiteral("Electronic Token"),
                           QStringLiteral("S10 Token")}));
    EXPECT_EQ(pw.find<QComboBox>("ButtonEffect")->currentText(), QStringLiteral("Electronic Token"));
    EXPECT_TRUE(p.pendingApply());

    // The empty coin keeps the switch while a button number is shown, and drops it without one.
    for (const bool number : {true, false}) {
        SCOPED_TRACE(number ? "with a number" : "without a number");
        // The button starts with a coin and without tag 24, so what decides about the switch is
        // the number shown in the box, not a stored one.
        tamb::RecTags b = recordFor(Rec::Button);
        tamb::setTagByte(b.base, 23, 1);
        tamb::setTagByte(b.base, 25, 1);
        tamb::setTagInt(b.base, 73, 58);
        tamb::setTagInt(b.base, 72, 2);
        pw.showOnly({propstest::encoded(b)});
        p.loading = true;
        p.setEditText(QStringLiteral("ButtonNumber"), number ? QStringLiteral("6") : QString());
        p.loading = false;
        drive(pw, "", "ButtonCoin", "", 0);
        // Taking the coin away resets the tags and does not remove them: 25 and 72 become 0 and 73
        // becomes 71. Only the switch, tag 23, depends on the number.
        EXPECT_EQ(baseOr(p, 23), number ? 1 : 0);
        EXPECT_EQ(baseOr(p, 25), 0);
        EXPECT_EQ(baseOr(p, 73), 71);
        EXPECT_EQ(baseOr(p, 72), 0);
    }

    // A switch button without a coin: an arm pull leaves it a switch, "S1" makes it a coin input.
    struct EffectCase {
        const char* effect;
        // Whether the record already has a coin in tag 73. An effect must not add that tag to a
        // record without it.
        bool has73;
        int want72, want25, want73;
    };
    const EffectCase effects[] = {
        {"Arm Pull Fast", false, 11, 0, kAbsent},
        {"S1", false, 5, 1, kAbsent},
        {"S1", true, 5, 1, 71},
    };
    for (const EffectCase& e : effects) {
        SCOPED_TRACE(testing::Message() << e.effect << (e.has73 ? " with tag 73" : ""));
        tamb::RecTags b = recordFor(Rec::Button);
        tamb::setTagByte(b.base, 23, 1);
        tamb::setTagInt(b.base, 24, 6);
        if (e.has73)
            tamb::setTagInt(b.base, 73, 71);
        pw.showOnly({propstest::encoded(b)});
        // "Arm Pull Fast" stores 11 and leaves the button a switch. "S1" stores 5 and turns tag 25
        // on, which makes it a coin input although no coin was chosen.
        choose("ButtonEffect", QLatin1String(e.effect));
        EXPECT_EQ(baseOr(p, 72), e.want72);
        // Read with a default of 0, so for the arm pull a missing tag 25 counts the same as one
        // set to 0.
        EXPECT_EQ(tamb::tagInt(p.shownRecord.base, 25, 0), e.want25);
        EXPECT_EQ(baseOr(p, 73), e.want73);
        EXPECT_TRUE(p.pendingApply());
    }
}

TEST(CoinsKeysEffects, ShortcutKeys)
{
    struct KeyCase {
        const char* name;
        const char* edit;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Each shortcut has a pair of tags, one that says it is set and one with the key code: 21
        // and 22 for the first, 42 and 43 for the second. The codes are Windows virtual-key codes,
        // so keypad plus is 0x6B.
        int setTag, codeTag, code;
    };
    const KeyCase cases[] = {
        {"a letter", "LampShortcut", Qt::Key_Q, Qt::NoModifier, 21, 22, 'Q'},
        {"F5", "LampShortcut", Qt::Key_F5, Qt::NoModifier, 21, 22, 0x74},
        {"keypad plus", "LampShortcut2", Qt::Key_Plus, Qt::KeypadModifier, 42, 43, 0x6B},
    };
    PropsWindow pw;
    ZidProperties& p = pw.props();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        pw.showOnly({propstest::encoded(recordFor(Rec::Lamp))});
        auto* edit = pw.find<QLineEdit>(c.edit);
        ASSERT_NE(edit, nullptr);
        // The key goes through Qt's event delivery, so the hook on the edit sees it before the
        // edit would type it.
        QTest::keyClick(edit, c.key, c.modifiers);
        EXPECT_EQ(baseOr(p, c.setTag), 1);
        EXPECT_EQ(baseOr(p, c.codeTag), c.code);
        // Checked on its own, because two empty texts would pass the comparison below.
        EXPECT_FALSE(vkeys::keyNameText(c.code).isEmpty());
        EXPECT_EQ(edit->text(), vkeys::keyNameText(c.code));
        EXPECT_TRUE(p.pendingApply());
    }

    // The first shortcut's key is refused in the second; Escape reaches the edit.
    tamb::RecTags t = recordFor(Rec::Lamp);
    tamb::setTagByte(t.base, 21, 1);
    tamb::setTagInt(t.base, 22, 'A');
    pw.showOnly({propstest::encoded(t)});
    auto* second = pw.find<QLineEdit>("LampShortcut2");
    QTest::keyClick(second, Qt::Key_A);
    // The refusal leaves no trace: no tag, no text and no pending edit.
    EXPECT_EQ(baseOr(p, 42), kAbsent);
    EXPECT_EQ(second->text(), QString());
    EXPECT_FALSE(p.pendingApply());
    // The hook is a child object of the edit it watches, so it can be found there and asked
    // directly.
    auto* hook = second->findChild<ZidProperties::KeyHook*>();
    ASSERT_NE(hook, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // False from an event filter means that the event goes on to the widget. The real key press
    // below then shows that no shortcut comes of it.
    EXPECT_FALSE(hook->eventFilter(second, &escape)) << "Escape passes to the edit";
    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_EQ(baseOr(p, 42), kAbsent);
    EXPECT_FALSE(p.pendingApply());
}

TEST(CoinsKeysEffects, PopupClearEmptiesTheSecondShortcutOnly)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    tamb::RecTags t = recordFor(Rec::Lamp);
    tamb::setTagByte(t.base, 21, 1);
    tamb::setTagInt(t.base, 22, 'A');
    tamb::setTagByte(t.base, 42, 1);
    tamb::setTagInt(t.base, 43, 'B');
    pw.showOnly({propstest::encoded(t)});
    auto* second = pw.find<QLineEdit>("LampShortcut2");
    // Makes sure that the second shortcut was loaded, so that an empty box at the end comes from
    // the menu item.
    ASSERT_EQ(second->text(), QStringLiteral("B"));
    QMenu* menu = pw.form().findMenu(QStringLiteral("ShortcutPopup"));
    ASSERT_NE(menu, nullptr);
    // The menu item works on the edit that this property names. The menu is not opened here, so
    // the property is set by hand to the second edit.
    menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(second));
    QAction* clear = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QStringLiteral("Clear2"))
            clear = a;
    // The item is looked up by its object name, not by its visible text or its position in the
    // menu.
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    EXPECT_EQ(second->text(), QString());
    // Clearing writes 0 into both tags and does not remove them. The first shortcut's tags 21 and
    // 22 must keep their values, since the same menu could reach either edit.
    EXPECT_EQ(baseOr(p, 42), 0);
    EXPECT_EQ(baseOr(p, 43), 0);
    EXPECT_EQ(baseOr(p, 21), 1);
    EXPECT_EQ(baseOr(p, 22), 'A');
    EXPECT_TRUE(p.pendingApply());
}
