// A component record shown in the properties window: the page of every type, the displays that
// the property table cannot express, and the seven-segment block's digit tabs.
#include "ui/tests/propertiesfixture.h"

#include "forms/tabs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>

using propstest::PropsWindow;

namespace {

// Packs the numbers back to back, four bytes each and with no count in front, so the 16 values
// used below become 64 bytes. A negative value would keep its two's-complement bits through the
// cast.
tamb::Bytes le32s(const std::vector<std::int32_t>& values)
{
    tamb::Bytes out;
    for (std::int32_t v : values)
        tamb::appendLe32(out, static_cast<std::uint32_t>(v));
    return out;
}

// A widget that is not found counts as hidden, so a check for "hidden" also holds when the form
// has no control of that name. isHidden looks at the widget's own flag, so a control on a tab that
// is not in front still counts as shown.
bool hidden(PropsWindow& pw, const char* name)
{
    auto* w = pw.find<QWidget>(name);
    return !w || w->isHidden();
}

QString title(PropsWindow& pw, int box)
{
    auto* g = pw.find<QGroupBox>(QStringLiteral("Lamp%1").arg(box).toLatin1().constData());
    return g ? g->title() : QStringLiteral("<none>");
}

} // namespace

TEST(RecordDisplay, EveryTypeShowsItsPage)
{
    PropsWindow pw;
    // Type 2 is in the list too, although its page is "None": it must still decode and leave
    // exactly one tab visible.
    const int types[] = {1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                         22, 25, 26, 27, 28, 31, 32, 33, 34, 35, 36, 38, 39, 40, 41, 43, 44, 45, 46, 2};
    for (int type : types) {
        SCOPED_TRACE(type);
        pw.showOnly({propstest::encoded(tamb::RecTags::make(type, 10, 10, 40, 30, 1))});
        // A Background is no pick: the screen's first Background is shown, on the same page.
        ASSERT_EQ(pw.props().shownIndex, type == 1 ? 0 : 1);
        EXPECT_TRUE(pw.props().recordDecoded);
        EXPECT_EQ(pw.currentPage(), designer::propertyPageOf(type));
        auto* pages = pw.find<QTabWidget>("Pages");
        // The current page alone does not tell whether the other tabs were hidden, so the visible
        // ones are counted.
        int visible = 0;
        for (int i = 0; i < pages->count(); ++i)
            visible += pages->isTabVisible(i) ? 1 : 0;
        EXPECT_EQ(visible, 1) << "one page only";
    }
    EXPECT_EQ(designer::propertyPageOf(2), QStringLiteral("None"));
}

TEST(RecordDisplay, LampPagesAndShapes)
{
    struct Case {
        const char* what;
        bool led, rgb;
        // The index of the page's first lamp, 0, 4 or 8, not the page's number. Titles count from
        // 1, so 8 gives "Lamp 9" to "Lamp 12".
        int page;
        const char* titles[4];
        bool number4Shown;
        bool rgbLampEnabled;
    };
    // The colour titles need both flags: the last row sets the RGB flag without the LED one and
    // must look like a plain lamp.
    const Case cases[] = {
        {"plain, page 1", false, false, 0, {"Lamp 1", "Lamp 2", "Lamp 3", "Lamp 4"}, true, false},
        {"plain, page 3", false, false, 8, {"Lamp 9", "Lamp 10", "Lamp 11", "Lamp 12"}, true, false},
        {"RGB, page 1", true, true, 0, {"Red Lamp", "Green Lamp", "Blue Lamp", "Yellow Lamp"}, false, true},
        {"RGB, page 2", true, true, 4, {"Magenta Lamp", "Teal Lamp", "White Lamp", "Not Used"}, false, true},
        {"RGB flag without LED", false, true, 0, {"Lamp 1", "Lamp 2", "Lamp 3", "Lamp 4"}, true, false},
    };
    PropsWindow pw;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tamb::RecTags t = propstest::lampTags(10, 10, 30, 30);
        // The tags are written only when wanted, so the plain cases run with both tags absent, not
        // with a stored zero.
        if (c.led)
            tamb::setTagByte(t.typeTags, 36, 1);
        if (c.rgb)
            tamb::setTagByte(t.typeTags, 105, 1);
        pw.showOnly({propstest::encoded(t)});
        EXPECT_EQ(pw.props().firstLamp, 0) << "every lamp starts on page 1";
        EXPECT_TRUE(pw.find<QAbstractButton>("Page1")->isChecked());
        // Showing a record goes back to the first lamp page, so the page can only be chosen after
        // showOnly.
        pw.props().showLampPage(c.page);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(title(pw, i + 1), QLatin1String(c.titles[i]));
        EXPECT_EQ(!hidden(pw, "Number4"), c.number4Shown);
        // Number1 disappears only for an RGB LED past its first page. For "RGB, page 2" all three
        // terms are false, so the box must be hidden.
        EXPECT_EQ(!hidden(pw, "Number1"), !c.rgb || !c.led || c.page == 0);
        EXPECT_EQ(pw.enabled("RGBLamp"), c.rgbLampEnabled);
        // The fixture's lamp slots hold 10 plus their index, so page 8 must show 18 in Number1.
        if (!c.rgb)
            EXPECT_EQ(pw.text("Number1"), QString::number(10 + c.page)) << "the page's lamp slots";
    }

    struct Shape {
        int shape, tag11, tag12;
        const char* name1;
        const char* value1;
        bool second;
    };
    // The shape decides which tag feeds the box and how. Shape 7 shows half of tag 11, so 10 reads
    // "5" and 11 reads "5.5"; shape 8 shows tag 11 unchanged; shape 2 takes its 30 from tag 12.
    // Shape 4 has no property, so the label and both boxes are hidden.
    const Shape shapes[] = {
        {7, 10, 0, "Points", "5", true},    {7, 11, 0, "Points", "5.5", true},
        {8, 6, 0, "Sides", "6", true},      {2, 0, 30, "Roundness", "30", false},
        {4, 0, 0, nullptr, nullptr, false},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.shape);
        tamb::RecTags t = propstest::lampTags(10, 10, 30, 30);
        tamb::setTagInt(t.typeTags, 10, s.shape);
        tamb::setTagInt(t.typeTags, 11, s.tag11);
        tamb::setTagInt(t.typeTags, 12, s.tag12);
        pw.showOnly({propstest::encoded(t)});
        EXPECT_EQ(pw.find<QComboBox>("LampShape")->currentIndex(), s.shape);
        EXPECT_EQ(hidden(pw, "LampProp1"), s.name1 == nullptr);
        EXPECT_EQ(hidden(pw, "LampPropType1"), s.name1 == nullptr);
        EXPECT_EQ(hidden(pw, "LampProp2"), !s.second);
        // The names are null for a shape without properties and must not reach the text
        // comparisons.
        if (s.name1) {
            EXPECT_EQ(pw.find<QLabel>("LampPropType1")->text(), QLatin1String(s.name1));
            EXPECT_EQ(pw.text("LampProp1"), QLatin1String(s.value1));
        }
    }
}

TEST(RecordDisplay, DerivedDisplaysOverwriteTheTable)
{
    PropsWindow pw;

    // An LED on segment 7 is a digit's point.
    tamb::RecTags led = tamb::RecTags::make(18, 10, 10, 10, 10, 9);
    // With a segment in tag 4 the record's number, 9, is shown as the digit and the LED number box
    // stays empty.
    tamb::setTagInt(led.typeTags, 4, 7);
    pw.showOnly({propstest::encoded(led)});
    EXPECT_EQ(pw.find<QComboBox>("LEDSegment")->currentText(), QStringLiteral("DP"));
    EXPECT_EQ(pw.text("LEDDigit"), QStringLiteral("9"));
    EXPECT_EQ(pw.text("LEDNumber"), QString());

    // A Border's bits, not what its rows alone would check.
    tamb::RecTags border = tamb::RecTags::make(27, 10, 10, 50, 50, 0);
    // Tag 4 holds bits, 1 for the outer edge and 2 for the inner one, so 2 must check the inner
    // box alone.
    tamb::setTagInt(border.typeTags, 4, 2);
    pw.showOnly({propstest::encoded(border)});
    EXPECT_FALSE(pw.find<QCheckBox>("BorderOuter")->isChecked());
    EXPECT_TRUE(pw.find<QCheckBox>("BorderInner")->isChecked());

    // A button that is a coin input: the coin of data 3 and only that coin's effects.
    tamb::RecTags button = tamb::RecTags::make(5, 10, 10, 40, 30, 4);
    // Tag 25 makes the button a coin input and tag 73 names the coin. The stored 2 shows as the
    // list entry whose data is 3, so the tag and the list's data are not the same number.
    tamb::setTagByte(button.base, 23, 1);
    tamb::setTagInt(button.base, 24, 6);
    tamb::setTagByte(button.base, 25, 1);
    tamb::setTagInt(button.base, 73, 2);
    tamb::setTagInt(button.base, 72, 1);
    pw.showOnly({propstest::encoded(button)});
    auto* coin = pw.find<QComboBox>("ButtonCoin");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->count(), 75) << "every listed coin";
    EXPECT_EQ(coin->itemText(29), QStringLiteral("50p New EPOCH"));
    // An entry's position and its data differ, here 29 and 69, so a coin has to be looked up by
    // data and not by index.
    EXPECT_EQ(coin->itemData(29).toInt(), 69);
    EXPECT_EQ(coin->currentData().toInt(), 3);
    EXPECT_EQ(pw.text("ButtonNumber"), QString()) << "a coin has no button number";
    auto* effect = pw.find<QComboBox>("ButtonEffect");
    ASSERT_EQ(effect->count(), 1);
    EXPECT_EQ(effect->itemText(0), QStringLiteral("Electronic"));
    // Without the coin: the number, and every effect but "Note".
    tamb::removeTag(button.base, 25);
    // Tag 24 kept its 6 all along. The number was only held back by the coin, and it appears again
    // once the coin tags are gone.
    tamb::removeTag(button.base, 73);
    pw.showOnly({propstest::encoded(button)});
    EXPECT_EQ(pw.text("ButtonNumber"), QStringLiteral("6"));
    EXPECT_EQ(coin->currentIndex(), 0);
    EXPECT_EQ(effect->count(), 11);
    EXPECT_EQ(effect->findText(QStringLiteral("Note")), -1);

    // A disc reel's lamp number by the text of "LampNum".
    tamb::RecTags disc = tamb::RecTags::make(6, 10, 10, 80, 80, 0);
    // -2 marks a slot without a lamp, and such a slot shows as an empty box.
    std::vector<int> slots(64, -2);
    slots[0] = 5;
    slots[11] = 77;
    disc.setLampSlots(slots);
    pw.showOnly({propstest::encoded(disc)});
    EXPECT_EQ(pw.text("LampNum"), QStringLiteral("1"));
    EXPECT_EQ(pw.text("LampNumber"), QStringLiteral("5"));
    struct Typed {
        const char* lampNum;
        const char* shown;
    };
    // The text counts positions from 1. "1,2" loses its comma and becomes 12, which is slot 11 and
    // shows 77; "70" lies past the 64 slots and shows nothing; "abc" is no number and shows the
    // first slot's 5.
    for (const Typed& t : {Typed{"1,2", "77"}, Typed{"70", ""}, Typed{"abc", "5"}}) {
        SCOPED_TRACE(t.lampNum);
        // The flag makes the new text count as loading and not as a user's edit; showRecord then
        // works out LampNumber from the text it finds in the box.
        pw.props().loading = true;
        pw.find<QLineEdit>("LampNum")->setText(QLatin1String(t.lampNum));
        pw.props().showRecord();
        pw.props().loading = false;
        EXPECT_EQ(pw.text("LampNumber"), QLatin1String(t.shown));
    }
}

TEST(RecordDisplay, PositionControlsFollowTheirFlagsAndTheBorder)
{
    PropsWindow pw;
    struct Case {
        const char* what;
        int record;
        bool inBorder;
        bool pos, size;
    };
    const Case cases[] = {
        {"a lamp", 1, false, true, true},
        {"a Border member", 1, true, false, false},
        {"the Background", 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is set straight in the layout, so followSelection has to read the record again
        // to see it.
        pw.cab().layout.records[1].inBorder = c.inBorder ? 1 : 0;
        if (c.record == 0)
            pw.cab().picked = false;
        else
            pw.cab().highlightItem(9, c.record);
        ASSERT_TRUE(pw.props().followSelection());
        EXPECT_EQ(pw.enabled("PosX"), c.pos);
        EXPECT_EQ(pw.enabled("UpDownY"), c.pos);
        EXPECT_EQ(pw.enabled("PosWidth"), c.size);
        EXPECT_EQ(pw.enabled("Angle"), c.pos) << "a lamp turns; a Background and a member do not";
        // Being in a Border disables the controls but does not blank them: the member still shows
        // its stored x of 100.
        EXPECT_EQ(pw.text("PosX"), c.record == 0 ? QStringLiteral("0") : QStringLiteral("100"));
    }
}

TEST(RecordDisplay, AnUndecodableRecordIsKeptAndSaysSo)
{
    PropsWindow pw;
    tamb::LayoutRecord broken;
    // The type is known although the three bytes are not readable tags, so the page can still be
    // chosen by type.
    broken.type = 4;
    broken.props = tamb::Bytes{0x01, 0x02, 0x03};
    pw.showOnly({broken});
    ZidProperties& p = pw.props();
    // Stepping reaches it although no pick can.
    p.shownKind = 9;
    p.shownIndex = 1;
    p.showComponent();
    EXPECT_FALSE(p.recordDecoded);
    EXPECT_EQ(pw.currentPage(), QStringLiteral("Lamp"));
    ASSERT_FALSE(pw.statusTexts.empty());
    EXPECT_EQ(pw.statusTexts.back(), QStringLiteral("record 1 is kept as it is: its tags are not all known"));
    // Without a decoded working copy there is nothing to encode, and Apply must therefore leave
    // the stored bytes alone.
    EXPECT_EQ(p.applyProbe(), QStringLiteral("no copy"));
    p.applyProperties();
    // Both ends of both ranges are given, so a change in length fails the comparison as well as a
    // changed byte.
    EXPECT_TRUE(std::equal(pw.cab().layout.records[1].props.begin(), pw.cab().layout.records[1].props.end(),
                           broken.props.begin(), broken.props.end()))
        << "Apply leaves it as it was";
}

TEST(SegmentBlockDigits, TabsAndDigits)
{
    PropsWindow pw;
    auto tabs = [&pw] { return dfm::tabBarOf(pw.form().find(QStringLiteral("Digits")))->count(); };
    struct Grid {
        int columns, rows, tabs;
    };
    // There is one tab for each digit, columns times rows, up to 48: 7 by 8 would be 56 and gives
    // 48, 3 by 2 gives 6, and no rows give none. The current digit is 0 even without tabs.
    for (const Grid& g : {Grid{7, 8, 48}, Grid{3, 2, 6}, Grid{5, 0, 0}}) {
        SCOPED_TRACE(g.tabs);
        tamb::RecTags t = tamb::RecTags::make(28, 10, 10, 200, 60, 0);
        tamb::setTagInt(t.typeTags, 21, g.columns);
        tamb::setTagInt(t.typeTags, 20, g.rows);
        pw.showOnly({propstest::encoded(t)});
        EXPECT_EQ(tabs(), g.tabs);
        EXPECT_EQ(pw.props().currentDigit(), 0);
    }

    // Digit 0 programmable, digit 1 not, a 64-byte segment array (digits 0 and 1 only).
    tamb::RecTags t = tamb::RecTags::make(28, 10, 10, 200, 60, 0);
    tamb::setTagInt(t.typeTags, 21, 3);
    tamb::setTagInt(t.typeTags, 20, 1);
    // One byte for each of the 48 digits: digits 0 and 2 are programmable, and only digit 1 has
    // its point lit.
    tamb::Bytes programmable(48, 0), points(48, 0);
    programmable[0] = programmable[2] = 1;
    points[1] = 1;
    tamb::setTag(t.typeTags, 11, programmable);
    tamb::setTag(t.typeTags, 9, points);
    // A digit takes eight numbers of four bytes, so digit 0 owns 100 to 107 and digit 1 owns 108
    // to 115. Digit 2 would start at byte 64, just past the end.
    std::vector<std::int32_t> segments(16);
    for (int i = 0; i < 16; ++i)
        segments[static_cast<std::size_t>(i)] = 100 + i;
    std::vector<int> slots(48, -2);
    slots[1] = 42;
    t.setLampSlots(slots);
    pw.showOnly({propstest::encoded(t)});
    // A stored record holds all 48 digits; a shorter value reaches the window only in its working
    // copy, and reads as padded.
    tamb::setTag(pw.props().shownRecord.typeTags, 27, le32s(segments));
    struct Digit {
        int d;
        bool programmable;
        const char* number;
        const char* seg1;
        const char* seg8;
        bool dpOn;
    };
    const Digit digits[] = {
        {0, true, "", "100", "107", false},
        {1, false, "42", "", "", true},
        {2, true, "", "0", "0", false}, // past the 64 bytes: padded with zeros
    };
    QTabBar* bar = dfm::tabBarOf(pw.form().find(QStringLiteral("Digits")));
    for (const Digit& d : digits) {
        SCOPED_TRACE(d.d);
        bar->setCurrentIndex(d.d);
        // Tag 27 was put in after the record was shown, and choosing the tab that is already
        // current sends no change signal, so digit 0 needs this direct call to be redrawn.
        pw.props().showDigit();
        EXPECT_EQ(pw.find<QCheckBox>("SSProgrammable")->isChecked(), d.programmable);
        EXPECT_EQ(pw.text("SSBNumber"), QLatin1String(d.number));
        EXPECT_EQ(pw.enabled("SSBNumber"), !d.programmable);
        EXPECT_EQ(pw.text("SSBDigit1"), QLatin1String(d.seg1));
        EXPECT_EQ(pw.text("SSBDigit8"), QLatin1String(d.seg8));
        EXPECT_EQ(pw.enabled("SSBDigit1"), d.programmable);
        EXPECT_EQ(pw.enabled("SSBFill"), d.programmable);
        EXPECT_EQ(pw.find<QCheckBox>("SSDPOn")->isChecked(), d.dpOn);
        EXPECT_FALSE(pw.find<QCheckBox>("SSVisible")->isChecked()) << "no tag 19: clear";
    }
    // 1536 is 48 digits of eight four-byte numbers. The 64 bytes present are padded up to the
    // length asked for.
    EXPECT_EQ(pw.props().typeTagBytes(27, 1536).size(), 1536u);

    // Without tag 27 a programmable digit's boxes are empty.
    pw.showOnly({propstest::encoded(t)});
    // Only the working copy was given tag 27, never t, so showing t again drops it. The boxes are
    // empty but can still be typed into.
    EXPECT_EQ(pw.text("SSBDigit1"), QString());
    EXPECT_TRUE(pw.enabled("SSBDigit1"));
}
