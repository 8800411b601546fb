// The designer's conversions, the Copy and Apply of component parts, the drop of one component
// onto another and the Misc Tools, on layouts made here and driven through the main form's items.
#include "forms/form.h"
#include "render/recimages.h"
#include "ui/designer/conversions.h"
#include "ui/tests/designfixture.h"
#include "ui/tests/propertiesfixture.h"

#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using propstest::PropsWindow;

namespace {

// The face colour with its alpha byte set to opaque, the form in which the tests compare colours.
std::uint32_t kFace()
{
    return tamb::buttonFaceColour() | 0xFF000000u;
}

// The items of the main form with this handler (and Tag, when not negative), in form order.
std::vector<QAction*> conversionItems(MainWindow& w, const std::string& handler, int tag = -1)
{
    std::vector<QAction*> out;
    // An explicit stack walks the tree of nodes depth first, without recursion.
    std::vector<const dfm::Node*> stack{w.mainForm->root.get()};
    while (!stack.empty()) {
        const dfm::Node* n = stack.back();
        stack.pop_back();
        // A node without a Tag counts as Tag 0, so asking for 0 finds those too, while a negative
        // tag accepts them all.
        if (const std::string* h = n->findProp("OnClick");
            h && *h == handler && (tag < 0 || n->intProp("Tag", 0) == tag))
            if (auto* a = qobject_cast<QAction*>(w.mainForm->find(QString::fromStdString(n->name))))
                out.push_back(a);
        // Pushed in reverse, so that the first child is popped first and the items come out in
        // form order.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(&*it);
    }
    return out;
}

// Triggers the first item found when several share the handler. If there is none, the failure is
// recorded and only this function returns.
void conversionTrigger(MainWindow& w, const std::string& handler, int tag = -1)
{
    const std::vector<QAction*> items = conversionItems(w, handler, tag);
    ASSERT_FALSE(items.empty()) << handler;
    items.front()->trigger();
}

// A record of type 4 whose number is its first lamp, or 0 without lamps. The list is padded to 12
// slots with -2, the empty slot, so lampWith({}) has number 0 but no lamp at all.
tamb::RecTags lampWith(std::vector<int> lamps, int x = 10, int y = 10, int w = 17, int h = 17)
{
    tamb::RecTags t = tamb::RecTags::make(4, x, y, w, h, lamps.empty() ? 0 : lamps[0]);
    lamps.resize(12, -2);
    t.setLampSlots(lamps);
    return t;
}

// A record of type 5 with two lamp slots. With the flag it also gets a button number: base tag 23
// set to 1 and the number in tag 24. Without it both tags are left out, which several cases depend
// on.
tamb::RecTags buttonWith(std::vector<int> lamps, int number = 0, bool flag = false)
{
    tamb::RecTags t = tamb::RecTags::make(5, 40, 10, 30, 20, number);
    lamps.resize(2, -2);
    t.setLampSlots(lamps);
    if (flag) {
        tamb::setTagByte(t.base, 23, 1);
        tamb::setTagInt(t.base, 24, number);
    }
    return t;
}

// A record of type 18 with one lamp. The off colour (type tag 2) and the LEDLed byte (type tag 5)
// are written only on request, so that the tests can tell an absent tag from a stored value.
tamb::RecTags ledWith(int lamp, std::optional<std::uint32_t> off = std::nullopt, bool ledLed = true)
{
    tamb::RecTags t = tamb::RecTags::make(18, 5, 5, 8, 8, 0);
    t.setLampSlots({lamp});
    if (off)
        tamb::setTagInt(t.typeTags, 2, std::int32_t(*off));
    if (ledLed)
        tamb::setTagByte(t.typeTags, 5, 1);
    return t;
}

QImage filled(int w, int h, QRgb c)
{
    QImage i(w, h, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it must be filled before it can be compared.
    i.fill(c);
    return i;
}

// Left half opaque in the colour, right half clear.
QImage halfPicture(int w, int h, QRgb c)
{
    // Starts from 0, which is fully transparent in ARGB32, and colours the columns below w / 2:
    // columns 0 to 4 of a picture 10 wide.
    QImage i = filled(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            i.setPixel(x, y, c);
    return i;
}

// The design window of the other design tests: records, bytes and the selection.
using ConvWindow = designtest::DesignWindow;

} // namespace

// ---------------------------------------------------------------------------------------------

TEST(ComponentConversions, ConvertedRecordsGoLastAndKeepTheirSelection)
{
    // Record 0 is the background, so three lamps make four records and the first lamp is record 1.
    ConvWindow cw({lampWith({1}, 10), lampWith({2}, 40), lampWith({3}, 70)});
    cw.select({2});
    // Record 2 is taken out and its LED appended: lamps 1, 2, 3 become lamp 1, lamp 3, LED 2. The
    // selection follows the converted component from 2 to 3.
    conversionTrigger(cw.w(), "LampLED1Click");
    ASSERT_EQ(cw.count(), 4u);
    EXPECT_EQ(cw.at(1).type, 4);
    EXPECT_EQ(cw.at(2).lampSlots(12)[0], 3) << "the third lamp moved up";
    EXPECT_EQ(cw.at(3).type, 18);
    EXPECT_EQ(cw.at(3).lampSlots(1)[0], 2);
    EXPECT_EQ(cw.cab().selection, std::vector<int>{3});
    EXPECT_TRUE(cw.w().layoutEdited);

    // {2, 5} selected, 1 converted: the two move down by one.
    ConvWindow five({lampWith({1}), lampWith({2}), lampWith({3}), lampWith({4}), lampWith({5})});
    five.select({2, 5});
    // The targets are given apart from the selection. Taking out record 1 moves 2 to 1 and 5 to 4,
    // and the new LED at 5 is not selected, since its lamp was not.
    five.w().convertComponents(
        [](int, const tamb::RecTags& in, tamb::RecTags& out) { return designer::lampLedConverter(in, out); },
        {1});
    EXPECT_EQ(five.cab().selection, (std::vector<int>{1, 4}));
    EXPECT_EQ(five.at(5).type, 18);

    // Nothing accepted: nothing changes.
    ConvWindow none({buttonWith({}, 3, true)});
    // The converter refuses a button, so the record must stay byte for byte, with its place, the
    // selection and the edited mark untouched.
    const tamb::Bytes before = none.bytes(1);
    none.select({1});
    conversionTrigger(none.w(), "LampLED1Click");
    EXPECT_EQ(none.bytes(1), before);
    EXPECT_EQ(none.count(), 2u);
    EXPECT_EQ(none.cab().selection, std::vector<int>{1});
    EXPECT_FALSE(none.w().layoutEdited);
}

// Runs a table of cases straight through the converters, without a window. Each converter fills
// its second argument and returns whether it accepts the first.
TEST(ComponentConversions, ConvertersMakeTheRecordsOfTheirTable)
{
    using Conv = std::function<bool(const tamb::RecTags&, tamb::RecTags&)>;
    const Conv lampLed = designer::lampLedConverter, prism = designer::lampToPrismConverter,
               check = designer::buttonCheckboxConverter, toLamp = designer::buttonToLamp;
    // The last argument of the RGB converter separates the plain conversion from the mux one;
    // wrapping it gives both the signature the table needs.
    const Conv rgb = [](const tamb::RecTags& i, tamb::RecTags& o) {
        return designer::ledRgbConverter(i, o, false);
    };
    const Conv mux = [](const tamb::RecTags& i, tamb::RecTags& o) {
        return designer::ledRgbConverter(i, o, true);
    };
    // A tag's expected value in the output; nullopt: absent.
    struct Tag {
        // True looks in the base tags, false in the type tags. The two lists number their tags
        // separately, so a number alone does not name a tag.
        bool base;
        int tag;
        std::optional<int> value;
    };
    struct Case {
        const char* name;
        tamb::RecTags in;
        Conv convert;
        bool accepted;
        // Type, slots and tags are looked at only for an accepted case. An empty slot list means
        // that the slots are not compared, not that they must be empty.
        int type;
        std::vector<int> slots;
        std::vector<Tag> tags;
    };
    // Type tag 10 with the value 5 makes the difference to a plain lamp: the LED made from this
    // one carries no tag 3, while the one from a lamp without tag 10 gets tag 3 as 1.
    tamb::RecTags circle = lampWith({4});
    tamb::setTagInt(circle.typeTags, 10, 5);
    tamb::RecTags redLamp = lampWith({4});
    tamb::setTagInt(redLamp.typeTags, 4, std::int32_t(0xFFFF0000u));
    // The way back of the same rule: an LED with tag 3 as 1 gives a lamp without tag 10, and the
    // LED without tag 3 in the table gives one with tag 10 as 5.
    tamb::RecTags styled = ledWith(7);
    tamb::setTagInt(styled.typeTags, 3, 1);
    // Segment 3 of digit 2 is expected as lamp 19, which is 2 x 8 + 3. The plain conversion puts
    // it in the first slot and sets the number to 0; the mux one keeps it as the number and leaves
    // the slots empty.
    tamb::RecTags segment = ledWith(0);
    tamb::setTagInt(segment.typeTags, 4, 3);
    tamb::setTagInt(segment.base, 5, 2);
    // Only the first of the four slots is in use, and that lamp becomes the single lamp of the
    // LED. The byte in type tag 7 comes back as type tag 6.
    tamb::RecTags rgbLed = tamb::RecTags::make(38, 1, 1, 8, 8, 0);
    rgbLed.setLampSlots({33, -2, -2, -2});
    tamb::setTagByte(rgbLed.typeTags, 7, 1);
    const std::vector<int> twelve7 = {7, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2};
    // In the off colour cases the colour picks the slot that takes the lamp: green the second,
    // white the fourth, black the first.
    const Case cases[] = {
        {"lamp 7, 9 to LED",
         lampWith({7, 9}),
         lampLed,
         true,
         18,
         {7},
         {{false, 1, int(0xFFFFFF00u)}, {false, 2, int(kFace())}, {false, 3, 1}, {false, 5, std::nullopt}}},
        {"LED back to a lamp",
         styled,
         lampLed,
         true,
         4,
         twelve7,
         {{false, 4, int(0xFFFF0000u)},
          {false, 6, int(0xFF800000u)},
          {false, 8, 0},
          {false, 10, std::nullopt},
          {false, 36, 1}}},
        {"circular lamp", circle, lampLed, true, 18, {4}, {{false, 3, std::nullopt}}},
        {"red lamp", redLamp, lampLed, true, 18, {4}, {{false, 1, std::nullopt}}},
        {"LED of style 0",
         ledWith(7, std::nullopt, false),
         lampLed,
         true,
         4,
         twelve7,
         {{false, 10, 5}, {true, 62, 1}, {false, 14, std::nullopt}, {false, 36, std::nullopt}}},
        {"lamp without pictures to prism",
         lampWith({1, 2, 3}),
         prism,
         true,
         41,
         {1, 2},
         {{false, 1, std::nullopt}, {false, 2, std::nullopt}, {false, 3, std::nullopt}}},
        {"prism lamp left alone", tamb::RecTags::make(41, 0, 0, 5, 5, 0), prism, false, 0, {}, {}},
        {"button 12 to check box",
         tamb::RecTags::make(5, 1, 1, 9, 9, 12),
         check,
         true,
         20,
         {},
         {{true, 23, 1}, {true, 24, 12}, {true, 7, 0}}},
        {"button with lamps 7, 9 to lamp",
         buttonWith({7, 9}),
         toLamp,
         true,
         4,
         {7, 9, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2},
         {}},
        {"segment 3 of digit 2", segment, rgb, true, 38, {19, -2, -2, -2}, {{true, 5, 0}, {false, 6, 0}}},
        {"segment 3 of digit 2, mux",
         segment,
         mux,
         true,
         38,
         {-2, -2, -2, -2},
         {{true, 5, 19}, {false, 6, std::nullopt}}},
        {"green off colour", ledWith(6, 0xFF008000u), rgb, true, 38, {-2, 6, -2, -2}, {}},
        {"white off colour", ledWith(6, 0xFFFFFFFFu), rgb, true, 38, {-2, -2, -2, 6}, {}},
        {"black off colour goes red", ledWith(6, 0xFF000000u), rgb, true, 38, {6, -2, -2, -2}, {}},
        {"LEDLed 0 refused", ledWith(6, std::nullopt, false), rgb, false, 0, {}, {}},
        {"RGB LED to LED",
         rgbLed,
         rgb,
         true,
         18,
         {33},
         {{false, 5, 1}, {false, 6, 1}, {false, 7, std::nullopt}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        tamb::RecTags out;
        ASSERT_EQ(k.convert(k.in, out), k.accepted);
        // A refused case promises nothing about the output record, so none of it is read.
        if (!k.accepted)
            continue;
        EXPECT_EQ(out.type, k.type);
        // A converted record must also be one that can be written to a layout.
        EXPECT_TRUE(tamb::encodeRecord(out).has_value());
        // The length of the expected list decides how many slots are read, so it must cover each
        // slot that matters, empty ones included.
        if (!k.slots.empty())
            EXPECT_EQ(out.lampSlots(int(k.slots.size())), k.slots);
        for (const Tag& t : k.tags) {
            const tamb::TagList& list = t.base ? out.base : out.typeTags;
            SCOPED_TRACE(t.tag);
            // An absent tag and a tag holding 0 are different results. A missing tag reads as
            // -12345, a value no case expects, so it cannot pass as a stored one.
            if (!t.value)
                EXPECT_EQ(tamb::findTag(list, t.tag), nullptr);
            else
                EXPECT_EQ(tamb::tagInt(list, t.tag, -12345), *t.value);
        }
    }
}

// The source is of a type outside the table, so what the new records share with it is only what
// the function carries over: the place 3, 4 and the number 9.
TEST(ComponentConversions, RecordFromRecordGivesEachTypeItsStart)
{
    const tamb::RecTags source = tamb::RecTags::make(10, 3, 4, 1, 1, 9);
    struct Case {
        int type, slots;
    } cases[] = {{4, 12}, {5, 2}, {18, 1}, {38, 4}, {41, 2}, {20, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        const tamb::RecTags r = designer::makeRecordFrom(k.type, source);
        EXPECT_EQ(r.type, k.type);
        EXPECT_EQ(tamb::tagInt(r.base, 1, -1), 3);
        EXPECT_EQ(tamb::tagInt(r.base, 2, -1), 4);
        EXPECT_EQ(tamb::tagInt(r.base, 5, -1), 9);
        // Base tag 56 holds the number of lamp slots. The fallback is 0, so for type 20 a record
        // without the tag counts as having no slots.
        EXPECT_EQ(tamb::tagInt(r.base, 56, 0), k.slots);
    }
    // A check box takes the source's number as its button number in tag 24 too, besides the number
    // in tag 5.
    const tamb::RecTags box = designer::makeRecordFrom(20, source);
    EXPECT_EQ(tamb::tagInt(box.base, 24, -1), 9);
    EXPECT_EQ(tamb::tagInt(box.base, 7, -1), 0);
    EXPECT_EQ(tamb::tagInt(designer::makeRecordFrom(38, source).typeTags, 6, -1), 0);
    const tamb::RecTags prism = designer::makeRecordFrom(41, source);
    // A new prism lamp is given pictures of its own: opaque red in 2, opaque blue in 3 and opaque
    // black in 1.
    EXPECT_EQ(tamb::image(prism, 2).pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(tamb::image(prism, 3).pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(tamb::image(prism, 1).pixel(0, 0), 0xFF000000u);
}

TEST(ComponentConversions, GraphicLampBecomesButtonDrawnAsShownWithItsOwnPicture)
{
    // Lamp number and x position are the same value, so each lamp differs in number, place and
    // colour. The byte in type tag 7 makes the lamp a graphic one, and the half clear picture lets
    // the rendering below it show through.
    auto graphic = [](int x, QRgb colour) {
        tamb::RecTags t = lampWith({x}, x, 20, 10, 10);
        tamb::setTagByte(t.typeTags, 7, 1);
        tamb::setImage(t, 1, halfPicture(10, 10, colour), true);
        return t;
    };
    ConvWindow cw({graphic(10, 0xFFFF0000u), graphic(40, 0xFF00FF00u), graphic(70, 0xFF0000FFu)});
    std::vector<QImage> expected;
    // Worked out before the conversion, because afterwards the lamp is gone: the component as the
    // cabinet draws it, with the lamp's own picture 1 painted on top.
    for (int record : {1, 2, 3}) {
        QImage e = cw.cab().componentImage(record, false).convertToFormat(QImage::Format_ARGB32);
        QPainter p(&e);
        p.drawImage(QPoint(0, 0),
                    tamb::image(cw.at(std::size_t(record)), 1).convertToFormat(QImage::Format_ARGB32));
        // Painting has to end before the image is copied into the list.
        p.end();
        expected.push_back(e);
    }
    // If the renderings looked alike, a picture taken from the wrong lamp would pass the
    // comparisons below.
    ASSERT_NE(expected[0].pixel(0, 0), expected[1].pixel(0, 0)) << "each lamp draws its own colour";
    // Brings the button's picture to the format of the expected images, so that the pixels can be
    // compared directly.
    auto buttonPicture = [](ConvWindow& in, std::size_t record) {
        const tamb::RecTags button = in.at(record);
        EXPECT_EQ(button.type, 5);
        EXPECT_EQ(tamb::tagInt(button.typeTags, 4, 0), 1);
        return tamb::image(button, 1).convertToFormat(QImage::Format_ARGB32);
    };
    auto samePixels = [](const QImage& got, const QImage& want) {
        // Sizes are compared first, since reading a pixel outside the image is not valid.
        if (got.size() != want.size())
            return false;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                if (got.pixel(x, y) != want.pixel(x, y))
                    return false;
        return true;
    };
    // The middle lamp is converted and goes last, so its button is found at record 3.
    cw.select({2});
    conversionTrigger(cw.w(), "ButtonLamp1Click");
    ASSERT_EQ(cw.count(), 4u);
    EXPECT_TRUE(samePixels(buttonPicture(cw, 3), expected[1]));

    // A target that cannot be converted in the middle of the list must not move the renderings
    // of the later targets onto other lamps: each is named by its own record.
    ConvWindow three({graphic(10, 0xFFFF0000u), graphic(40, 0xFF00FF00u)});
    designer::ButtonLampConverter converter;
    // The renderings are stored under the record numbers that hold before the conversion, so the
    // converter must be called with those same numbers even after earlier targets were handled.
    for (int record : {1, 2})
        converter.renderings[record] = three.cab().componentImage(record, false);
    // Record 99 does not exist and is passed over. Both lamps are converted in order, so the
    // buttons end up at 1 and 2. The converter is captured by reference, which leaves its
    // renderings in one place.
    three.w().convertComponents([&converter](int record, const tamb::RecTags& in,
                                             tamb::RecTags& out) { return converter(record, in, out); },
                                {1, 99, 2});
    ASSERT_EQ(three.count(), 3u);
    EXPECT_TRUE(samePixels(buttonPicture(three, 1), expected[0]));
    EXPECT_TRUE(samePixels(buttonPicture(three, 2), expected[1]))
        << "the second lamp keeps its own rendering";
}

// ---------------------------------------------------------------------------------------------

TEST(CopiedProperties, EveryCopyItemKeepsItsPartsAndEmptiesTheClipboard)
{
    ConvWindow cw({lampWith({1}), lampWith({2}, 50)});
    // The parts are bits that add up: All is 1 + 2 + 4 + 8 + 16 = 31, without the position's 512,
    // and Size and Position is 4 + 512 = 516. The picture items add a picture number to 1024:
    // OnImage 1 is 1024 + 2, Mask 1 is 1024 + 17.
    const std::pair<const char*, int> items[] = {
        {"All", 31},
        {"Text and Font", 3},
        {"Text", 1},
        {"Font", 2},
        {"Size", 4},
        {"Position", 512},
        {"Size and Position", 516},
        {"Shape", 8},
        {"Angle", 16},
        {"Colours", 32},
        {"Off Colour", 64},
        {"On Colour", 128},
        {"Background Colour", 256},
        {"OffImage", 1025},
        {"OnImage 1", 1026},
        {"OnImage 2", 1027},
        {"OnImage 3", 1028},
        {"OnImage 4", 1029},
        {"Mask 1", 1041},
        {"Mask 2", 1042},
        {"Mask 3", 1043},
        {"Mask 4", 1044},
        {"All Masks", 1053},
    };
    // The items are spread over two handlers, so both sets are searched by caption.
    std::vector<QAction*> all = conversionItems(cw.w(), "CopyPropertiesClick");
    for (QAction* a : conversionItems(cw.w(), "BitmapCopy"))
        all.push_back(a);
    cw.select({2});
    for (const auto& [caption, parts] : items) {
        SCOPED_TRACE(caption);
        QAction* item = nullptr;
        // Captions are compared without their shortcut marks. The text is a copy, so the item
        // itself does not change, and the first match wins when a caption occurs twice.
        for (QAction* a : all)
            if (a->text().remove(QLatin1Char('&')) == QLatin1String(caption) && !item)
                item = a;
        ASSERT_NE(item, nullptr);
        // Set again before each item, so that finding it cleared is the work of that item and not
        // of the one before.
        cw.cab().clipboardFull = true;
        item->trigger();
        EXPECT_TRUE(cw.w().copiedProperties.held);
        EXPECT_EQ(cw.w().copiedProperties.parts, parts);
        EXPECT_EQ(cw.w().copiedProperties.source, 2);
        // The whole record is kept whatever the parts are; the parts only decide later what is
        // applied.
        EXPECT_EQ(cw.w().copiedProperties.record.props.toBytes(), cw.bytes(2));
        EXPECT_FALSE(cw.cab().clipboardFull);
    }
    // A component copied for pasting is offered until a part is copied.
    cw.cab().clipboard = {cw.cab().layout.records[1]};
    cw.cab().clipboardFull = true;
    QAction* paste = cw.w().popupItem("NewMenu", "Paste1Click");
    ASSERT_NE(paste, nullptr);
    // The signal is sent by hand, since the menu is never opened here and its items are enabled or
    // disabled at this moment.
    Q_EMIT cw.w().mainForm->findMenu(QStringLiteral("NewMenu"))->aboutToShow();
    EXPECT_TRUE(paste->isEnabled());
    conversionTrigger(cw.w(), "CopyPropertiesClick", 516);
    EXPECT_EQ(cw.w().copiedProperties.parts, 516);
    Q_EMIT cw.w().mainForm->findMenu(QStringLiteral("NewMenu"))->aboutToShow();
    EXPECT_FALSE(paste->isEnabled()) << "Paste is no longer offered";
    // Nothing selected or highlighted: the component under the pointer is copied.
    cw.cab().setSelection({});
    cw.cab().picked = false;
    cw.cab().hoverIndex = 1;
    conversionTrigger(cw.w(), "CopyPropertiesClick", 8);
    EXPECT_EQ(cw.w().copiedProperties.source, 1);
    EXPECT_EQ(cw.w().copiedProperties.parts, 8);
    EXPECT_FALSE(cw.w().layoutEdited);
}

TEST(CopiedProperties, PositionAppliesToEveryTargetButTheUntouchedSource)
{
    // Targets of two types and several sizes, with record 1 as the source. It is selected again
    // among the targets later, to show that applying leaves it alone.
    ConvWindow cw(
        {lampWith({1}, 100, 120, 17, 17), lampWith({2}, 10, 10, 5, 6), buttonWith({}), lampWith({3}, 5, 5)});
    cw.select({1});
    conversionTrigger(cw.w(), "CopyPropertiesClick", 512);
    const tamb::Bytes source = cw.bytes(1);
    cw.select({1, 2, 3, 4});
    conversionTrigger(cw.w(), "SelectionApplyClick");
    EXPECT_EQ(cw.bytes(1), source);
    for (std::size_t i = 2; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const tamb::RecTags t = cw.at(i);
        EXPECT_EQ(tamb::tagInt(t.base, 1, -1), 100);
        EXPECT_EQ(tamb::tagInt(t.base, 2, -1), 120);
    }
    // Base tag 4 is the width, 5 for this lamp, while the source is 17 wide.
    EXPECT_EQ(tamb::tagInt(cw.at(2).base, 4, -1), 5) << "sizes stay";
    EXPECT_EQ(cw.cab().selection, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(cw.w().layoutEdited);
}

// Calls applyPartsFrom directly: the first argument is changed, the second is the source, and the
// last says which parts are carried.
TEST(CopiedProperties, PartsCarryOnlyWhatTheyName)
{
    tamb::RecTags lamp = lampWith({1}, 3, 4, 20, 30);
    lamp.setCaption(QStringLiteral("WIN"));
    tamb::setTag(lamp.base, 39, tamb::Bytes{1, 2, 3});
    tamb::setTagInt(lamp.base, 8, 90);
    tamb::setTagInt(lamp.typeTags, 10, 2);
    tamb::RecTags button = buttonWith({});
    tamb::setTag(button.base, 39, tamb::Bytes{9});
    tamb::setTagInt(button.typeTags, 1, 7);
    // Kept for comparison, since the lamp has a shape in type tag 10 that must not reach a record
    // of another type, even with all parts asked for.
    const tamb::TagList buttonTypeTags = button.typeTags;
    designer::applyPartsFrom(button, lamp, designer::kPartsAll);
    EXPECT_EQ(button.caption(), QStringLiteral("WIN"));
    EXPECT_EQ(tamb::RecTags::bytes(button.base, 39), (tamb::Bytes{1, 2, 3}));
    // The width is in base tag 4 and the height in tag 3, the other way round from the order of
    // the arguments of make.
    EXPECT_EQ(tamb::tagInt(button.base, 4, 0), 20);
    EXPECT_EQ(tamb::tagInt(button.base, 3, 0), 30);
    EXPECT_EQ(tamb::tagInt(button.base, 8, 0), 90);
    EXPECT_EQ(tamb::tagInt(button.base, 1, 0), 40) << "All is not a position";
    EXPECT_EQ(button.typeTags, buttonTypeTags) << "no type tags between types";

    // On Colour from default lamp colours clears a red lamp's.
    tamb::RecTags red = lampWith({2});
    // The source has none of these tags, so carrying its colours means removing them from the
    // target and not leaving the old ones.
    for (int tag : {4, 5, 21, 22, 50, 51, 52, 53, 66, 67, 68, 69})
        tamb::setTagInt(red.typeTags, tag, std::int32_t(0xFFFF0000u));
    designer::applyPartsFrom(red, lampWith({1}), designer::kPartsOnColour);
    for (int tag : {4, 5, 21, 22, 50, 51, 52, 53, 66, 67, 68, 69})
        EXPECT_EQ(tamb::findTag(red.typeTags, tag), nullptr) << tag;

    // Pictures: a button's off image onto a lamp, not onto a reel.
    tamb::RecTags pictured = buttonWith({});
    tamb::setImage(pictured, 1, filled(4, 4, 0xFF123456u), true);
    tamb::RecTags toLamp = lampWith({3});
    designer::applyPartsFrom(toLamp, pictured, designer::kPartsPicture | 1);
    EXPECT_EQ(tamb::image(toLamp, 1).pixel(0, 0), 0xFF123456u);
    // A type that takes no such picture must come through unchanged, so the whole record is
    // compared.
    tamb::RecTags reel = tamb::RecTags::make(3, 0, 0, 20, 60, 0);
    const tamb::RecTags reelBefore = reel;
    designer::applyPartsFrom(reel, pictured, designer::kPartsPicture | 1);
    EXPECT_EQ(reel, reelBefore);

    // Mask 1 goes only with an on image 1; All Masks takes every mask the source has.
    tamb::RecTags masked = lampWith({1});
    tamb::setImage(masked, 17, filled(4, 4, 0xFFFFFFFFu), true);
    tamb::setImage(masked, 19, filled(4, 4, 0xFF808080u), true);
    tamb::RecTags plain = lampWith({2});
    // The source has no on image 1, so nothing is applied and the lamp still equals a newly made
    // one.
    designer::applyPartsFrom(plain, masked, designer::kPartsPicture | 17);
    EXPECT_EQ(plain, lampWith({2}));
    designer::applyPartsFrom(plain, masked, designer::kPartsPicture | 29);
    EXPECT_EQ(tamb::image(plain, 17).pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(tamb::image(plain, 19).pixel(0, 0), 0xFF808080u);
    // Mask 2 is absent from the source, and All Masks must not make up an empty one for it.
    EXPECT_TRUE(tamb::image(plain, 18).isNull());

    // A DotAlpha's background colour onto another's background colour.
    tamb::RecTags dotFrom = tamb::RecTags::make(19, 0, 0, 50, 10, 0), dotTo = dotFrom;
    tamb::setTagInt(dotFrom.typeTags, 7, 0x00112233);
    tamb::setTagInt(dotTo.typeTags, 5, 0x00445566);
    designer::applyPartsFrom(dotTo, dotFrom, designer::kPartsBackColour);
    // The colour arrives under the source's tag 7, and the target's own tag 5 is left as it was.
    EXPECT_EQ(tamb::tagInt(dotTo.typeTags, 7, 0), 0x00112233);
    EXPECT_EQ(tamb::tagInt(dotTo.typeTags, 5, 0), 0x00445566);
}

// ---------------------------------------------------------------------------------------------

TEST(DropOnto, AcceptsThePairsThatChangeARecord)
{
    // A disc reel has 64 lamp slots; one is taken here, which leaves room for more.
    tamb::RecTags reel = tamb::RecTags::make(6, 0, 0, 60, 60, 0);
    std::vector<int> reelSlots(64, -2);
    reelSlots[0] = 8;
    reel.setLampSlots(reelSlots);
    tamb::RecTags fullReel = reel;
    // Fills all the slots with 100 to 163, so that lamp 1 is refused for want of room and not
    // because it is there already.
    for (int i = 0; i < 64; ++i)
        reelSlots[std::size_t(i)] = 100 + i;
    fullReel.setLampSlots(reelSlots);
    tamb::RecTags prism = tamb::RecTags::make(41, 0, 0, 9, 9, 0);
    prism.setLampSlots({5, -2});
    tamb::RecTags emptyPrism = tamb::RecTags::make(41, 0, 0, 9, 9, 0);
    // The table fixes the limits of a drop: a lamp takes numbers only up to four although its
    // record has 12 slots, a button up to two, and a reel takes one lamp from a source with a
    // single number. A drop that would change nothing is refused.
    struct Case {
        const char* name;
        tamb::RecTags source, target;
        bool accepted;
    } cases[] = {
        {"lamp onto button", lampWith({1}), buttonWith({}), true},
        {"lamp onto full button", lampWith({1}), buttonWith({2, 3}), false},
        {"lamp without numbers onto button", lampWith({}), buttonWith({}), false},
        {"lamp onto lamp", lampWith({1}), lampWith({2}), true},
        {"lamp onto lamp of four", lampWith({1}), lampWith({2, 3, 4, 5}), false},
        {"lamp without numbers onto lamp", lampWith({}), lampWith({2}), false},
        {"lamp onto prism lamp", lampWith({1}), emptyPrism, false},
        {"lamp onto disc reel", lampWith({1}), reel, true},
        {"lamp already on the reel", lampWith({8}), reel, false},
        {"lamp onto full reel", lampWith({1}), fullReel, false},
        {"two-lamp lamp onto reel", lampWith({1, 2}), reel, false},
        {"lamp onto label", lampWith({1}), tamb::RecTags::make(10, 0, 0, 5, 5, 0), false},
        {"button with lamps onto lamp", buttonWith({4}), lampWith({2}), true},
        {"button without lamps onto lamp", buttonWith({}, 3, true), lampWith({2}), false},
        {"button flag onto plain button", buttonWith({}, 3, true), buttonWith({}), true},
        {"button flag onto button flag", buttonWith({}, 3, true), buttonWith({}, 4, true), false},
        {"plain button with lamps onto button", buttonWith({4}), buttonWith({}), false},
        {"button with one lamp onto reel", buttonWith({4}), reel, true},
        {"button onto label", buttonWith({4}), tamb::RecTags::make(10, 0, 0, 5, 5, 0), false},
        {"prism onto lamp", prism, lampWith({2}), true},
        {"empty prism onto lamp", emptyPrism, lampWith({2}), false},
        {"prism onto prism", prism, emptyPrism, false},
        {"label onto lamp", tamb::RecTags::make(10, 0, 0, 5, 5, 0), lampWith({2}), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case gets a window of its own, with the source as record 1 and the target as record
        // 2.
        ConvWindow cw({k.source, k.target});
        EXPECT_EQ(cw.w().canDropOnto(1, 2), k.accepted);
        EXPECT_EQ(cw.cab().canDropOntoHook(1, 2), k.accepted) << "the Cabinet asks the same";
    }
    ConvWindow cw({lampWith({1}), lampWith({2})});
    // A record number past the end and a component dropped onto itself are both refused.
    EXPECT_FALSE(cw.w().canDropOnto(1, 9));
    EXPECT_FALSE(cw.w().canDropOnto(1, 1));
}

TEST(DropOnto, MergesNumbersColoursAndInputs)
{
    {
        // The colours travel with the numbers. Lamp 3 has its colour in tag 4 and lamp 4 in tag 5;
        // on the target they become the second and third lamp, whose colours are in tags 5 and 21.
        tamb::RecTags source = lampWith({3, 4});
        tamb::setTagInt(source.typeTags, 4, std::int32_t(0xFF00FF00u));
        tamb::setTagInt(source.typeTags, 5, std::int32_t(0xFF0000FFu));
        ConvWindow cw({source, lampWith({1})});
        cw.cab().dropOntoHook(1, 2, QPoint());
        ASSERT_EQ(cw.count(), 2u) << "the emptied source goes";
        // The source was record 1 and is gone, so the target has moved down to 1.
        const tamb::RecTags t = cw.at(1);
        EXPECT_EQ(t.lampSlots(4), (std::vector<int>{1, 3, 4, -2}));
        EXPECT_EQ(std::uint32_t(tamb::tagInt(t.typeTags, 5, 0)), 0xFF00FF00u);
        EXPECT_EQ(std::uint32_t(tamb::tagInt(t.typeTags, 21, 0)), 0xFF0000FFu);
        EXPECT_TRUE(cw.w().layoutEdited);
    }
    {
        // A number the target has stays on the source, which stays.
        ConvWindow cw({lampWith({1, 5}), lampWith({1})});
        cw.w().dropOnto(1, 2, QPoint());
        // Background, source and target are all still there, so the target is still record 2.
        ASSERT_EQ(cw.count(), 3u);
        EXPECT_EQ(cw.at(1).lampSlots(2), (std::vector<int>{1, -2}));
        EXPECT_EQ(cw.at(2).lampSlots(3), (std::vector<int>{1, 5, -2}));
    }
    {
        // A lamp with three numbers hands a button only its third.
        ConvWindow cw({lampWith({1, 2, 3}), buttonWith({})});
        cw.w().dropOnto(1, 2, QPoint());
        EXPECT_EQ(cw.at(1).lampSlots(3), (std::vector<int>{1, 2, -2}));
        EXPECT_EQ(cw.at(2).lampSlots(2), (std::vector<int>{3, -2}));
    }
    {
        // A button hands over its number and its input settings and stays.
        tamb::RecTags button = buttonWith({6}, 14, true);
        tamb::setTagByte(button.base, 41, 1);
        tamb::setTagByte(button.base, 21, 1);
        tamb::setTagInt(button.base, 22, 65);
        ConvWindow cw({button, lampWith({2})});
        cw.w().dropOnto(1, 2, QPoint());
        ASSERT_EQ(cw.count(), 3u);
        EXPECT_EQ(cw.at(1).lampSlots(2), (std::vector<int>{-2, -2}));
        const tamb::RecTags t = cw.at(2);
        EXPECT_EQ(t.lampSlots(3), (std::vector<int>{2, 6, -2}));
        // The first pair fixes the type of the list, so the others can be written as plain braces.
        for (const auto& [tag, value] : {std::pair{23, 1}, {24, 14}, {41, 1}, {21, 1}, {22, 65}})
            EXPECT_EQ(tamb::tagInt(t.base, tag, -1), value) << tag;
    }
    {
        // A prism lamp's numbers come without colours.
        tamb::RecTags prism = tamb::RecTags::make(41, 0, 0, 9, 9, 0);
        prism.setLampSlots({5, -2});
        tamb::RecTags lamp = lampWith({2});
        tamb::setTagInt(lamp.typeTags, 5, std::int32_t(0xFF112233u));
        ConvWindow cw({prism, lamp});
        cw.w().dropOnto(1, 2, QPoint());
        ASSERT_EQ(cw.count(), 2u);
        EXPECT_EQ(cw.at(1).lampSlots(2), (std::vector<int>{2, 5}));
        // Lamp 5 now sits in the second slot, whose colour is in tag 5, and the colour the target
        // had there stays.
        EXPECT_EQ(std::uint32_t(tamb::tagInt(cw.at(1).typeTags, 5, 0)), 0xFF112233u);
    }
    {
        // A button's button number onto a plain button, as its number too.
        ConvWindow cw({buttonWith({}, 9, true), buttonWith({})});
        const tamb::Bytes source = cw.bytes(1);
        cw.w().dropOnto(1, 2, QPoint());
        EXPECT_EQ(cw.bytes(1), source);
        EXPECT_EQ(tamb::tagInt(cw.at(2).base, 24, -1), 9);
        // The target was made with number 0, so the 9 in tag 5 can only come from the drop.
        EXPECT_EQ(tamb::tagInt(cw.at(2).base, 5, -1), 9);
        EXPECT_EQ(tamb::tagInt(cw.at(2).base, 23, -1), 1);
        EXPECT_TRUE(cw.w().layoutEdited);
    }
    {
        // One lamp onto a disc reel joins its list.
        tamb::RecTags reel = tamb::RecTags::make(6, 0, 0, 60, 60, 0);
        std::vector<int> slots(64, -2);
        slots[0] = 8;
        reel.setLampSlots(slots);
        ConvWindow cw({lampWith({11}), reel});
        cw.w().dropOnto(1, 2, QPoint());
        ASSERT_EQ(cw.count(), 2u);
        // The new lamp takes the first free slot after 8, and the lamp record, emptied by the
        // drop, is gone.
        EXPECT_EQ(cw.at(1).lampSlots(3), (std::vector<int>{8, 11, -2}));
    }
}

// ---------------------------------------------------------------------------------------------

TEST(MiscTools, ClassicLayoutRefusesEveryToolButTheSoundTools)
{
    ConvWindow cw({});
    // A layout without any record, not even a background. The renderers are refreshed so that the
    // cabinet agrees with the replaced layout.
    cw.cab().layout = tamb::Layout{};
    cw.cab().refreshRenderers();
    for (const char* handler :
         {"ConvertButtonstoLamps1Click", "ConsolidateLamps1Click", "ClearAllLampNumbersClick",
          "RebaseLampsClick", "DeleteAllShortcuts1Click", "CopyImagestoBGClick", "ConvertAlphaClick",
          "ReverseReelsMPU5Click", "ReverseReelsMPS2Click", "MoveMux2Lamps1Click", "LampLED1Click",
          "CopyPropertiesClick"}) {
        SCOPED_TRACE(handler);
        // Cleared so that a message left by the handler before cannot be taken for this one's.
        cw.w().lastStatusText.clear();
        for (QAction* a : conversionItems(cw.w(), handler)) {
            a->trigger();
            EXPECT_EQ(cw.w().lastStatusText,
                      a->text().remove(QLatin1Char('&')) + QStringLiteral(" is not in this version yet"));
        }
        EXPECT_TRUE(cw.cab().layout.records.empty());
    }
    EXPECT_FALSE(cw.w().layoutEdited);
}

TEST(MiscTools, AmalgamateMergesStackedLampsUpToFour)
{
    // The first three lamps have the same place and size, and the fourth starts one pixel to the
    // right. Lamps 2 and 3 join lamp 1, which makes three numbers; two more would make five, so
    // the third lamp stays as it is.
    ConvWindow cw({lampWith({1}), lampWith({2, 3}), lampWith({4, 5}), lampWith({6}, 11)});
    conversionTrigger(cw.w(), "ConsolidateLamps1Click");
    ASSERT_EQ(cw.count(), 4u);
    EXPECT_EQ(cw.at(1).lampSlots(4), (std::vector<int>{1, 2, 3, -2}));
    EXPECT_EQ(cw.at(2).lampSlots(3), (std::vector<int>{4, 5, -2})) << "3 + 2 is more than 4";
    EXPECT_EQ(cw.at(3).lampSlots(2), (std::vector<int>{6, -2})) << "one pixel off never merges";
    ASSERT_EQ(cw.lw->asked.boxes.size(), 1u);
    EXPECT_EQ(cw.lw->asked.boxes[0].title, QStringLiteral("Success"));
    // The count is of the lamps merged away, not of those that are left.
    EXPECT_EQ(cw.lw->asked.boxes[0].text, QStringLiteral("1 Lamps Consolidated."));
    EXPECT_TRUE(cw.w().layoutEdited);

    // One pixel apart in y is enough to keep them separate, and when nothing is merged no message
    // box appears.
    ConvWindow apart({lampWith({1}), lampWith({2}, 10, 11)});
    conversionTrigger(apart.w(), "ConsolidateLamps1Click");
    EXPECT_EQ(apart.count(), 3u);
    EXPECT_TRUE(apart.lw->asked.boxes.empty());
    EXPECT_FALSE(apart.w().layoutEdited);
}

TEST(MiscTools, NumberToolsRewriteOnlyWhatTheyName)
{
    tamb::RecTags extra = lampWith({30});
    // Base tag 61 puts the lamp on an extra screen; without the tag it belongs to the main one.
    tamb::setTagInt(extra.base, 61, 1);
    // Numbers on both sides of each limit. 256 to 383 move down by 64, giving 192 and 319, while
    // 255 and 384 just outside stay.
    tamb::RecTags mux = lampWith({255, 256, 383, 384});
    ConvWindow cw({lampWith({12}), lampWith({}), extra, mux});
    conversionTrigger(cw.w(), "RebaseLampsClick");
    EXPECT_EQ(tamb::tagInt(cw.at(1).base, 5, -1), 12);
    EXPECT_EQ(tamb::tagInt(cw.at(3).base, 5, -1), 30) << "made with it";
    tamb::setTagInt(extra.base, 5, 0);
    conversionTrigger(cw.w(), "MoveMux2Lamps1Click");
    EXPECT_EQ(cw.at(4).lampSlots(4), (std::vector<int>{255, 192, 319, 384}));
    EXPECT_EQ(cw.at(3).lampSlots(1), (std::vector<int>{30}));

    // Here the number is set back to 0 after the lamp is made, so a 12 afterwards must come from
    // the tool reading the first lamp slot.
    ConvWindow rebase({[] {
                           tamb::RecTags t = lampWith({12});
                           tamb::setTagInt(t.base, 5, 0);
                           return t;
                       }(),
                       [] {
                           tamb::RecTags t = lampWith({12});
                           tamb::setTagInt(t.base, 5, 0);
                           tamb::setTagInt(t.base, 61, 1);
                           return t;
                       }()});
    conversionTrigger(rebase.w(), "RebaseLampsClick");
    EXPECT_EQ(tamb::tagInt(rebase.at(1).base, 5, -1), 12);
    EXPECT_EQ(tamb::tagInt(rebase.at(2).base, 5, -1), 0) << "only the main screen";
    EXPECT_TRUE(rebase.w().layoutEdited);

    // Two shortcuts, in tags 21 and 22 and in 42 and 43. The tool must remove all four tags and
    // not just set them to zero.
    tamb::RecTags keyed = buttonWith({3, 4}, 2, true);
    tamb::setTagByte(keyed.base, 21, 1);
    tamb::setTagInt(keyed.base, 22, 65);
    tamb::setTagByte(keyed.base, 42, 1);
    tamb::setTagInt(keyed.base, 43, 66);
    ConvWindow clear({keyed, lampWith({7, 8})});
    conversionTrigger(clear.w(), "DeleteAllShortcuts1Click");
    for (int tag : {21, 22, 42, 43})
        EXPECT_EQ(tamb::findTag(clear.at(1).base, tag), nullptr) << tag;
    conversionTrigger(clear.w(), "ClearAllLampNumbersClick");
    EXPECT_EQ(clear.at(1).lampSlots(2), (std::vector<int>{-2, -2}));
    EXPECT_EQ(clear.at(2).lampSlots(2), (std::vector<int>{-2, -2}));
    EXPECT_EQ(tamb::findTag(clear.at(2).base, 28), nullptr);
}

TEST(MiscTools, ReverseReelsAndConvertAlpha)
{
    tamb::RecTags reel = tamb::RecTags::make(3, 0, 0, 20, 60, 1);
    // This reel counts as reversed through type tag 19 alone, without base tag 64, so the first
    // run has to turn it back and clear the old tag.
    tamb::setTagByte(reel.typeTags, 19, 1);
    tamb::RecTags far = tamb::RecTags::make(3, 30, 0, 20, 60, 10);
    tamb::RecTags disc = tamb::RecTags::make(6, 60, 0, 20, 20, 2);
    ConvWindow cw({reel, far, disc});
    const tamb::Bytes farBytes = cw.bytes(2), discBytes = cw.bytes(3);
    conversionTrigger(cw.w(), "ReverseReelsMPS2Click");
    EXPECT_EQ(tamb::findTag(cw.at(1).base, 64), nullptr) << "it was reversed";
    EXPECT_EQ(tamb::findTag(cw.at(1).typeTags, 19), nullptr);
    // The second run reverses it again, and from now on the state is kept in base tag 64 and no
    // longer in type tag 19.
    conversionTrigger(cw.w(), "ReverseReelsMPS2Click");
    EXPECT_EQ(tamb::tagInt(cw.at(1).base, 64, 0), 1);
    EXPECT_EQ(tamb::findTag(cw.at(1).typeTags, 19), nullptr);
    EXPECT_EQ(cw.bytes(2), farBytes);
    EXPECT_EQ(cw.bytes(3), discBytes) << "drum reels only";
    // The MPU5 tool does reach the disc reel, which the MPS2 tool left byte for byte as it was.
    conversionTrigger(cw.w(), "ReverseReelsMPU5Click");
    EXPECT_EQ(tamb::tagInt(cw.at(3).base, 64, 0), 1);

    // Starts with no reversal tag, so the 1 expected below is the default of the conversion and
    // not a copied value.
    ConvWindow alpha({tamb::RecTags::make(12, 5, 6, 160, 20, 0)});
    conversionTrigger(alpha.w(), "ConvertAlphaClick");
    ASSERT_EQ(alpha.count(), 2u);
    const tamb::RecTags a = alpha.at(1);
    EXPECT_EQ(a.type, 25);
    EXPECT_EQ(tamb::tagInt(a.base, 64, 0), 1) << "a BFM alpha is reversed unless it says not";
    EXPECT_EQ(tamb::tagInt(a.typeTags, 12, 0), 2);
    EXPECT_EQ(tamb::tagInt(a.typeTags, 13, 0), 10);
    EXPECT_EQ(tamb::tagInt(a.typeTags, 15, 0), 1);
    EXPECT_EQ(std::uint32_t(tamb::tagInt(a.typeTags, 1, 0)), 0xFF00FF00u);
    const std::pair<int, float> floats[] = {{6, 2.0f}, {7, 0.0f},  {8, 5.0f},
                                            {9, 4.0f}, {10, 5.0f}, {11, 48.0f}};
    for (const auto& [tag, value] : floats) {
        const tamb::Bytes b = tamb::RecTags::bytes(a.typeTags, tag);
        // Fatal on purpose: the copy below reads four bytes, so a shorter tag must stop the test
        // first.
        ASSERT_EQ(b.size(), 4u) << tag;
        float f = 0;
        // The float is stored as raw bytes, and copying them avoids reading through a pointer of
        // another type. Small whole numbers are exact in a float, so plain equality is enough.
        std::memcpy(&f, b.data(), 4);
        EXPECT_EQ(f, value) << tag;
    }
    EXPECT_TRUE(alpha.w().layoutEdited);
}

TEST(MiscTools, CopyImagesToBackgroundPaintsOnlyGraphicLamps)
{
    // Builds a 100 by 80 layout whose background, record 0, holds a black picture as BMP bytes in
    // type tag 3. The tool paints on that picture, and the test reads it back from the same tag.
    auto withPicture = [](std::vector<tamb::RecTags> records) {
        tamb::Layout l = propstest::layoutWith(records, 100, 80);
        tamb::RecTags bg;
        EXPECT_TRUE(l.records[0].decode(bg));
        tamb::setTag(bg.typeTags, 3, imageToBmpBytes(filled(100, 80, 0xFF000000u)));
        l.records[0] = propstest::encoded(bg);
        return l;
    };
    // The lamp has a red on image but no graphic byte, so the tool must leave the background's
    // bytes alone.
    tamb::RecTags plainLamp = lampWith({1});
    tamb::setImage(plainLamp, 2, filled(17, 17, 0xFFFF0000u), true);
    PropsWindow none(withPicture({plainLamp}));
    const tamb::Bytes before = none.cab().layout.records[0].props.toBytes();
    conversionTrigger(none.w(), "CopyImagestoBGClick", 1);
    EXPECT_EQ(none.cab().layout.records[0].props.toBytes(), before);
    EXPECT_FALSE(none.w().layoutEdited);

    // The same lamp with only this byte added, so that the byte alone accounts for the different
    // outcome.
    tamb::setTagByte(plainLamp.typeTags, 7, 1);
    PropsWindow graphic(withPicture({plainLamp}));
    conversionTrigger(graphic.w(), "CopyImagestoBGClick", 1);
    tamb::RecTags bg;
    ASSERT_TRUE(graphic.cab().layout.records[0].decode(bg));
    const QImage painted = imageFromBmpBytes(tamb::RecTags::bytes(bg.typeTags, 3));
    // The lamp covers 10 to 26 in both directions, so 15, 15 is painted and 50, 50 is not. Alpha
    // is forced to opaque on both sides, since only the colour matters after the way through BMP.
    EXPECT_EQ(painted.pixel(15, 15) | 0xFF000000u, 0xFFFF0000u);
    EXPECT_EQ(painted.pixel(50, 50) | 0xFF000000u, 0xFF000000u);
    EXPECT_TRUE(graphic.w().layoutEdited);
}

TEST(DropOnto, AnExtraScreenDropsOnItsOwnRecords)
{
    ConvWindow cw({lampWith({3}), lampWith({1})});
    MainWindow::ScreenWin& screen = cw.w().addScreenWindow(1, QRect(40, 40, 320, 240));
    ASSERT_NE(screen.cabinet, nullptr);
    Cabinet& s = *screen.cabinet;
    ASSERT_TRUE(s.canDropOntoHook && s.dropOntoHook);
    ASSERT_EQ(s.layout.records.size(), 3u);
    // Remembered because a drop on the extra screen works on that screen's cabinet, and later
    // commands of the main window must find their own again.
    Cabinet* const before = cw.w().cabinet;
    EXPECT_TRUE(s.canDropOntoHook(1, 2));
    s.dropOntoHook(1, 2, QPoint());
    // Lamp 3 moved onto the other lamp and left its record empty, so the background and the merged
    // lamp remain.
    ASSERT_EQ(s.layout.records.size(), 2u);
    tamb::RecTags merged;
    ASSERT_TRUE(s.layout.records[1].decode(merged));
    EXPECT_EQ(merged.lampSlots(3), (std::vector<int>{1, 3, -2}));
    EXPECT_EQ(cw.w().cabinet, before) << "the command's cabinet goes back";
    EXPECT_TRUE(cw.w().layoutEdited);
}
