// The Group menu's attribute edits on a selection, the swaps between two components and the
// blended lamp, on layouts made here and run through the main form's items.
#include "ui/tests/designfixture.h"

#include <QStatusBar>

#include <filesystem>
#include <functional>

using designtest::argb;
using designtest::DesignWindow;
using designtest::filled;
using designtest::graphicLamp;
using designtest::lamp;
using designtest::numbered;

namespace {

// Passed to trigger together with a handler name, to choose between the menu items that share one
// handler.
constexpr int kSet = 1, kClear = 0;

// The switch number goes into base tag 24, the same tag that holds a button's number.
tamb::RecTags checkbox(int sw)
{
    tamb::RecTags t = tamb::RecTags::make(20, 60, 60, 40, 20, 0);
    tamb::setTagInt(t.base, 24, sw);
    return t;
}

// Types 18 and 38 get the same record here but keep their attributes under different type tags:
// outline 6 and shadow 7 for type 18, outline 7 and shadow 8 for type 38. Tag 7 thus means one
// thing or the other depending on the type.
tamb::RecTags led(int type)
{
    tamb::RecTags t = tamb::RecTags::make(type, 5, 5, 8, 8, 0);
    t.setLampSlots({1});
    return t;
}

// The flag in base tag 23 makes the number in tag 24 count. Without it the number is only handed
// to make, and the inverted and swap commands do not treat the record as a numbered button. Both
// lamp slots are -2, which is unassigned.
tamb::RecTags button(bool flag, int number)
{
    tamb::RecTags t = tamb::RecTags::make(5, 40, 10, 30, 20, number);
    t.setLampSlots({-2, -2});
    if (flag) {
        tamb::setTagByte(t.base, 23, 1);
        tamb::setTagInt(t.base, 24, number);
    }
    return t;
}

// An image slot is not always the tag of the same number: the row for removed masks expects type
// tags 17 and 77 to go, while slots 17 and 28 are filled here.
tamb::RecTags withMasks(tamb::RecTags t)
{
    tamb::setImage(t, 17, filled(20, 20, 0xFF808080u), true);
    tamb::setImage(t, 28, filled(20, 20, 0xFF404040u), true);
    return t;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TEST(SelectionAttributes, RulesGiveTheirRecordsAndEditedMarks)
{
    using Make = std::function<tamb::RecTags()>;
    using Edit = std::function<void(tamb::RecTags&)>;
    // A row makes a record, runs one menu handler on it and compares the result with expected
    // applied to the same record. The edited mark is a column of its own because it does not
    // follow from a change: clearing transparency on a plain lamp changes no byte and still marks,
    // while turning a plain lamp to normal does not.
    struct Case {
        const char* name;
        const char* handler;
        int tag;
        Make before;
        Edit expected; // applied to `before` gives the record the command must leave
        bool edited;
    };
    auto plainLamp = [] { return lamp({1}); };
    // Byte 1 in base tag 23 makes this a lamp that is also a button. The inverted command works on
    // it and passes over the plain lamp.
    auto flaggedLamp = [] {
        tamb::RecTags t = lamp({1});
        tamb::setTagByte(t.base, 23, 1);
        return t;
    };
    // The inverted state sits in two places, base tag 60 and type tag 10. Both are set here so
    // that the clearing row can prove that neither is left behind.
    auto invertedButton = [] {
        tamb::RecTags t = button(true, 4);
        tamb::setTagByte(t.base, 60, 1);
        tamb::setTagByte(t.typeTags, 10, 1);
        return t;
    };
    // Expects the record to come out byte for byte as it went in.
    const Edit same = [](tamb::RecTags&) {};
    const std::vector<Case> cases = {
        {"transparent set", "SetTransparentClick", kSet, plainLamp,
         [](tamb::RecTags& t) { tamb::setTagByte(t.typeTags, 9, 1); }, true},
        {"transparent clear on a plain lamp", "SetTransparentClick", kClear, plainLamp, same, true},
        {"no outline set writes the byte 0", "SetNoOutlineClick", kSet, plainLamp,
         [](tamb::RecTags& t) { tamb::setTagByte(t.typeTags, 8, 0); }, true},
        {"no outline on a button", "SetNoOutlineClick", kSet, [] { return button(false, 0); }, same, true},
        {"no outline clear", "SetNoOutlineClick", kClear,
         [] {
             // For tag 8 the byte 0 and a missing tag are different states: setting no outline
             // writes the 0, and clearing takes the whole tag away.
             tamb::RecTags t = lamp({1});
             tamb::setTagByte(t.typeTags, 8, 0);
             return t;
         },
         [](tamb::RecTags& t) { tamb::removeTag(t.typeTags, 8); }, true},
        {"to graphic", "ChangeToGraphicClick", kSet, plainLamp,
         [](tamb::RecTags& t) {
             // Becoming graphic also brings transparency in tag 9 and no outline in tag 8, so one
             // command writes three tags.
             tamb::setTagByte(t.typeTags, 7, 1);
             tamb::setTagByte(t.typeTags, 9, 1);
             tamb::setTagByte(t.typeTags, 8, 0);
         },
         true},
        {"to normal on a plain lamp", "ChangeToGraphicClick", kClear, plainLamp, same, false},
        {"to normal", "ChangeToGraphicClick", kClear, [] { return graphicLamp({1}, 10, 10, 20, 20, true); },
         [](tamb::RecTags& t) {
             // Only tags 7 and 9 are taken back. Tag 8 is left as it was, so going to graphic and
             // back does not undo each tag that the first step wrote.
             tamb::removeTag(t.typeTags, 7);
             tamb::removeTag(t.typeTags, 9);
         },
         true},
        {"checked set", "SetChecked1Click", kSet, [] { return checkbox(0); },
         [](tamb::RecTags& t) { tamb::setTagByte(t.typeTags, 1, 1); }, true},
        {"checked clear", "SetChecked1Click", kClear,
         [] {
             tamb::RecTags t = checkbox(0);
             tamb::setTagByte(t.typeTags, 1, 1);
             return t;
         },
         [](tamb::RecTags& t) { tamb::removeTag(t.typeTags, 1); }, true},
        {"inverted set on a button lamp", "SetInvertedClick", kSet, flaggedLamp,
         [](tamb::RecTags& t) { tamb::setTagByte(t.base, 60, 1); }, true},
        {"inverted on a lamp without the button flag", "SetInvertedClick", kSet, plainLamp, same, false},
        {"inverted clear on a button", "SetInvertedClick", kClear, invertedButton,
         [](tamb::RecTags& t) {
             // Removing just one of the two tags would leave the button half inverted.
             tamb::removeTag(t.base, 60);
             tamb::removeTag(t.typeTags, 10);
         },
         true},
        {"led outline", "SetNoOutline1Click", kSet, [] { return led(18); },
         [](tamb::RecTags& t) { tamb::setTagByte(t.typeTags, 6, 1); }, true},
        {"rgb led outline", "SetNoOutline1Click", kSet, [] { return led(38); },
         [](tamb::RecTags& t) { tamb::setTagByte(t.typeTags, 7, 1); }, true},
        {"led outline clear without one", "SetNoOutline1Click", kClear, [] { return led(18); }, same, false},
        {"led shadow", "NoShadow1Click", kSet, [] { return led(18); },
         [](tamb::RecTags& t) { tamb::setTagByte(t.typeTags, 7, 1); }, true},
        {"rgb led shadow", "NoShadow1Click", kSet, [] { return led(38); },
         [](tamb::RecTags& t) { tamb::setTagByte(t.typeTags, 8, 1); }, true},
        {"masks removed", "RemoveAllMasks1Click", kClear, [] { return withMasks(lamp({1})); },
         [](tamb::RecTags& t) {
             tamb::removeTag(t.typeTags, 17);
             tamb::removeTag(t.typeTags, 77);
         },
         true},
        {"no masks to remove", "RemoveAllMasks1Click", kClear, plainLamp, same, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tamb::RecTags before = c.before();
        DesignWindow dw({before});
        // Index 1 is the first record handed in, because DesignWindow keeps a record of its own at
        // index 0. The counts below include it too.
        dw.select({1});
        // The handler is a plain character pointer, so one side is made a std::string; comparing
        // two pointers would compare addresses. The mask command gets -1 in place of the row's
        // tag.
        dw.trigger(c.handler, c.handler == std::string("RemoveAllMasks1Click") ? -1 : c.tag);
        tamb::RecTags expected = before;
        c.expected(expected);
        // Comparing encoded bytes also catches a tag that was added, lost or written with another
        // value where no one expected it.
        EXPECT_EQ(dw.bytes(1), tamb::encodePropsUnchecked(expected));
        EXPECT_EQ(dw.edited(), c.edited);
        EXPECT_EQ(dw.cab().selection, std::vector<int>{1}) << "the selection stays";
    }
}

// Nothing is selected here, so the command has no record to work on. The edited mark is set all
// the same, and callers must not take it as proof of a change.
TEST(SelectionAttributes, TransparentWithoutTargetsStillMarksEdited)
{
    DesignWindow dw({lamp({1})});
    const tamb::Bytes before = dw.bytes(1);
    dw.trigger("SetTransparentClick", kSet);
    EXPECT_EQ(dw.bytes(1), before);
    EXPECT_TRUE(dw.edited());
}

// Only record 1 is selected, yet the blend attribute must also reach the lamp on screen 2. The
// button shows the limit: the command goes by the kind of component, not by the selection or the
// screen.
TEST(SelectionAttributes, BlendReachesEveryLampOfEveryScreen)
{
    tamb::RecTags second = lamp({2}, 50, 50);
    tamb::setTagInt(second.base, 61, 2);
    DesignWindow dw({lamp({1}), second, button(false, 0)});
    const tamb::Bytes buttonBytes = dw.bytes(3);
    dw.select({1});
    dw.trigger("SetOverlap1Click", kSet);
    for (std::size_t i : {1u, 2u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tamb::tagInt(dw.at(i).typeTags, 23, 0), 1);
    }
    EXPECT_EQ(dw.bytes(3), buttonBytes);
    EXPECT_TRUE(dw.edited());
    dw.trigger("SetOverlap1Click", kClear);
    // Clearing removes the tag instead of writing 0, which tagInt with its default of 0 could not
    // tell apart.
    EXPECT_EQ(tamb::findTag(dw.at(2).typeTags, 23), nullptr);
}

// The command runs twice on the same selection, first without and then with the mask picture on
// disk. The blend lamp is selected both times, so its unchanged bytes show that it is skipped and
// not merely missed.
TEST(SelectionAttributes, DefaultMaskSkipsBlendLampsAndNeedsItsFile)
{
    tamb::RecTags blend = lamp({2}, 50, 50);
    tamb::setTagByte(blend.typeTags, 23, 1);
    DesignWindow dw({lamp({1}), blend});
    const tamb::Bytes blendBytes = dw.bytes(2);

    // Without the mask picture nothing at all happens.
    testsupport::TempDir folder;
    // Points the lookup at an empty folder, so DefaultMasks/ReelLampMask.bmp cannot be found in
    // the first run.
    dw.w().programFolder = QString::fromStdString(folder.path());
    const tamb::Bytes plainBytes = dw.bytes(1);
    dw.select({1, 2});
    dw.trigger("CreateDefaultMasks1Click", 1);
    EXPECT_EQ(dw.bytes(1), plainBytes);
    EXPECT_FALSE(dw.edited());

    std::filesystem::create_directory(folder.file("DefaultMasks"));
    ASSERT_TRUE(
        numbered(8, 6).save(QString::fromStdString(folder.file("DefaultMasks/ReelLampMask.bmp")), "BMP"));
    dw.trigger("CreateDefaultMasks1Click", 1);
    // The item with tag 1 fills image slot 18 and must leave the first mask, type tag 17, missing.
    const QImage mask = argb(tamb::image(dw.at(1), 18));
    ASSERT_EQ(mask.size(), QSize(8, 6)) << "Set Default Mask 2 fills mask 2";
    EXPECT_EQ(mask.pixel(5, 3), numbered(8, 6).pixel(5, 3));
    EXPECT_EQ(tamb::findTag(dw.at(1).typeTags, 17), nullptr);
    EXPECT_EQ(dw.bytes(2), blendBytes) << "a blend lamp takes no mask";
    EXPECT_TRUE(dw.edited());
}

// Ticking a check box in the designer also works the machine's switch, if the number lies in the
// matrix. Switch 5 is byte 5 / 8 = 0 and bit 5 % 8 = 5, so mask 0x20. Switch 200 would be byte 25,
// beyond the 16 bytes compared here.
TEST(SelectionAttributes, SetCheckedDrivesTheMachinesSwitch)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    testsupport::TempDir dir;
    ASSERT_TRUE(layouttest::writeKpw(dir.file("l.kpw"),
                                     propstest::layoutWith({checkbox(5), checkbox(200)}, 400, 300)));
    ASSERT_TRUE(w.mainCabinet->loadLayoutFile(dir.file("l.kpw")));
    w.mainCabinet->setEditMode(true);
    // Takes all 16 switch bytes at once, so a wrong number that lands in some other byte shows up
    // as well.
    auto bytes = [&w] {
        std::vector<int> out;
        for (int i = 0; i < 16; ++i)
            out.push_back(w.switchByte(i));
        return out;
    };
    const std::vector<int> before = bytes();
    // The bit has to be off at the start, or the later check for 0x20 would pass without the
    // command doing anything.
    ASSERT_EQ(before[0] & 0x20, 0);
    w.mainCabinet->setSelection({2});
    QAction* set = designtest::formItems(w, "SetChecked1Click", kSet).front();
    set->trigger();
    EXPECT_EQ(bytes(), before) << "switch 200 is no switch of the matrix";
    // The record is still ticked although no switch moved; the two effects are independent.
    tamb::RecTags t;
    ASSERT_TRUE(w.mainCabinet->layout.records[2].decode(t));
    EXPECT_EQ(tamb::tagInt(t.typeTags, 1, 0), 1);

    // The same action is triggered again and takes the selection as it is at that moment, now the
    // box for switch 5.
    w.mainCabinet->setSelection({1});
    set->trigger();
    EXPECT_EQ(w.switchByte(0) & 0x20, 0x20);
    designtest::formItems(w, "SetChecked1Click", kClear).front()->trigger();
    EXPECT_EQ(w.switchByte(0) & 0x20, 0);
}

TEST(SelectionAttributes, MaskFromCopiesTransparentPixelsOfEqualPictures)
{
    tamb::RecTags differ = graphicLamp({1}, 10, 10, 8, 6, true);
    tamb::setImage(differ, 1, filled(8, 6, 0xFF0000FFu), true);
    // One row fewer than the off picture of 8 x 6. Unequal sizes give no pixel for pixel match, so
    // this lamp must be passed over while the other one is still handled.
    tamb::setImage(differ, 2, filled(8, 5, 0x00102030u), true);
    tamb::RecTags equal = graphicLamp({2}, 40, 10, 8, 6, true);
    tamb::setImage(equal, 1, filled(8, 6, 0xFF0000FFu), true);
    QImage on = filled(8, 6, 0xFFFF0000u);
    // Both pixels have alpha 0 but a colour that is not zero. The check can then tell a copied
    // pixel from one that was merely made transparent.
    on.setPixel(2, 3, 0x00102030u);
    on.setPixel(7, 0, 0x00405060u);
    tamb::setImage(equal, 2, on, true);
    DesignWindow dw({differ, equal});
    const tamb::Bytes differBytes = dw.bytes(1);
    dw.select({1, 2});
    dw.trigger("MaskFromClick", 2); // Off Image from On1 Image
    EXPECT_EQ(dw.bytes(1), differBytes) << "pictures of different sizes";
    const QImage off = argb(tamb::image(dw.at(2), 1));
    ASSERT_EQ(off.size(), QSize(8, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // Where the on picture is clear its whole pixel is taken over, so 2,3 becomes
            // 0x00102030 and 7,0 becomes 0x00405060. Elsewhere the off picture keeps its blue, and
            // the opaque red must never get across.
            const QRgb want = qAlpha(on.pixel(x, y)) == 0 ? on.pixel(x, y) : 0xFF0000FFu;
            ASSERT_EQ(off.pixel(x, y), want) << x << "," << y;
        }
    EXPECT_TRUE(dw.edited());
}

// The command moves the left edge one pixel to the right and keeps the right edge: x goes from 10
// to 11 and the width from 20 to 19. The pictures must lose their first column to match, not be
// scaled.
TEST(SelectionAttributes, FixOverlapMovesAndNarrowsGraphicLamps)
{
    tamb::RecTags t = graphicLamp({1}, 10, 10, 20, 8);
    tamb::setImage(t, 1, numbered(20, 8), true);
    tamb::setImage(t, 2, numbered(20, 8, 0xFF800000u), true);
    // With a width of 20000 this lamp is there for the refusal at the end. It is not selected in
    // the first run.
    tamb::RecTags huge = graphicLamp({2}, 0, 100, 20000, 2);
    DesignWindow dw({t, huge});
    const tamb::Bytes hugeBytes = dw.bytes(2);
    dw.select({1});
    dw.trigger("FixOverlapClick");
    const tamb::RecTags after = dw.at(1);
    EXPECT_EQ(tamb::tagInt(after.base, 1, 0), 11);
    EXPECT_EQ(tamb::tagInt(after.base, 4, 0), 19);
    // The off picture and the first on picture are both cut; were only one cut, the lamp would
    // jump when it lights.
    for (int slot : {1, 2}) {
        SCOPED_TRACE(slot);
        const QImage picture = argb(tamb::image(after, slot));
        ASSERT_EQ(picture.size(), QSize(19, 8));
        const QImage old = numbered(20, 8, slot == 1 ? 0xFF000000u : 0xFF800000u);
        // New column 0 is old column 1 and new column 18 is old column 19. Scaling, or cutting on
        // the right, would fail at one of the two ends.
        EXPECT_EQ(picture.pixel(0, 3), old.pixel(1, 3));
        EXPECT_EQ(picture.pixel(18, 7), old.pixel(19, 7));
    }
    EXPECT_TRUE(dw.edited());

    // A lamp whose canvas the designer cannot make is refused and left as it was.
    dw.w().layoutEdited = false;
    dw.select({2});
    dw.trigger("FixOverlapClick");
    EXPECT_EQ(dw.bytes(2), hugeBytes);
    // The refusal is told in the status bar. The edited mark was reset after the first run, so it
    // must still be down here.
    EXPECT_TRUE(dw.w().statusBar()->currentMessage().contains(QStringLiteral("too large")));
    EXPECT_FALSE(dw.edited());
}

// ---- swaps

TEST(SelectionAttributes, SwapLampNumbers)
{
    // A lamp and a button cannot trade lamp numbers. Both records stay as they were, but the
    // command marks the layout as edited nevertheless.
    DesignWindow mixed({lamp({1}), button(false, 0)});
    const tamb::Bytes a = mixed.bytes(1), b = mixed.bytes(2);
    mixed.select({1, 2});
    mixed.trigger("SwapNumbers1Click");
    EXPECT_EQ(mixed.bytes(1), a);
    EXPECT_EQ(mixed.bytes(2), b);
    EXPECT_TRUE(mixed.edited()) << "stored and marked all the same";

    // Fills all twelve slots with 1 to 12 and 101 to 112, so a swap that stops after the first few
    // slots would be noticed.
    std::vector<int> first, second;
    for (int i = 0; i < 12; ++i) {
        first.push_back(i + 1);
        second.push_back(i + 101);
    }
    DesignWindow lamps({lamp(first), lamp(second, 50)});
    lamps.select({1, 2});
    lamps.trigger("SwapNumbers1Click");
    EXPECT_EQ(lamps.at(1).lampSlots(12), second);
    EXPECT_EQ(lamps.at(2).lampSlots(12), first);
    // Base tag 5 repeats the number of the first slot and has to change along with the slot list.
    EXPECT_EQ(tamb::tagInt(lamps.at(1).base, 5, 0), 101);
    EXPECT_EQ(tamb::tagInt(lamps.at(2).base, 5, 0), 1);
    EXPECT_TRUE(lamps.edited());
}

// The third button has no flag in tag 23, so the pair 1 and 3 is turned down as a whole: no number
// moves and nothing is marked, unlike the swap of lamp numbers above.
TEST(SelectionAttributes, SwapButtonNumbersNeedsTwoButtonFlags)
{
    DesignWindow dw({button(true, 3), button(true, 9), button(false, 5)});
    dw.select({1, 2});
    dw.trigger("SwapButtonsClick");
    EXPECT_EQ(tamb::tagInt(dw.at(1).base, 24, 0), 9);
    EXPECT_EQ(tamb::tagInt(dw.at(2).base, 24, 0), 3);
    EXPECT_TRUE(dw.edited());

    dw.w().layoutEdited = false;
    // Holds the record after the first swap, when its number is 9 and no longer 3.
    const tamb::Bytes kept = dw.bytes(1);
    dw.select({1, 3});
    dw.trigger("SwapButtonsClick");
    EXPECT_EQ(dw.bytes(1), kept);
    EXPECT_FALSE(dw.edited());
}

TEST(SelectionAttributes, SwapTextsOverAllNinePositions)
{
    // Each position gets a text of its own, a0, a1 and so on, so a text that lands in the wrong
    // position is recognised.
    auto texted = [](const QString& prefix, int x) {
        tamb::RecTags t = lamp({1}, x);
        for (int i = 0; i < tamb::kTextPositions; ++i)
            tamb::setText(t, i, prefix + QString::number(i));
        return t;
    };
    tamb::RecTags label = tamb::RecTags::make(10, 100, 100, 50, 20, 0);
    label.setCaption(QStringLiteral("Label"));
    DesignWindow dw({texted(QStringLiteral("a"), 10), label, texted(QStringLiteral("b"), 50)});
    dw.select({1, 2});
    dw.trigger("SwapTextClick");
    // A label has one caption, which pairs with position 0 of the lamp. The lamp's a0 goes to the
    // label and Label comes back.
    EXPECT_EQ(dw.at(2).caption(), QStringLiteral("a0"));
    EXPECT_EQ(dw.at(1).caption(), QStringLiteral("Label"));
    // The other positions trade with nothing. Their tags must be gone from the lamp, neither kept
    // nor written as empty texts.
    for (int tag : {38, 39, 40, 41, 82, 83, 84, 85})
        EXPECT_EQ(tamb::findTag(dw.at(1).typeTags, tag), nullptr) << "the label had no text " << tag;
    EXPECT_TRUE(dw.edited());

    DesignWindow two({texted(QStringLiteral("a"), 10), texted(QStringLiteral("b"), 50)});
    two.select({1, 2});
    two.trigger("SwapTextClick");
    for (int i = 0; i < tamb::kTextPositions; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tamb::text(two.at(1), i), QStringLiteral("b%1").arg(i));
        EXPECT_EQ(tamb::text(two.at(2), i), QStringLiteral("a%1").arg(i));
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

// Alpha 0 with a green colour: what the composed picture holds wherever no lamp has drawn. The
// tests compare the whole value, colour included.
constexpr QRgb kClearGreen = 0x0000FF00u;

// Makes a 20 x 20 graphic lamp with plain pictures, so that any pixel of a composed picture tells
// which lamp and which state it came from. An on2 of 0 means that there is no second on picture;
// if there is one, it has no cleared corner.
tamb::RecTags pictured(std::vector<int> slots, int x, int y, QRgb off, QRgb on1, QRgb on2 = 0)
{
    tamb::RecTags t = graphicLamp(std::move(slots), x, y, 20, 20, true);
    QImage offPicture = filled(20, 20, off);
    offPicture.setPixel(0, 0, 0); // clear in every picture: nothing of the lamp there
    tamb::setImage(t, 1, offPicture, true);
    QImage onPicture = filled(20, 20, on1);
    onPicture.setPixel(0, 0, 0);
    tamb::setImage(t, 2, onPicture, true);
    if (on2 != 0)
        tamb::setImage(t, 3, filled(20, 20, on2), true);
    return t;
}

} // namespace

// The lamps span x 10 to 30 and 40 to 60, so the made lamp lies at 10,10 and is 50 x 20. Inside it
// the second lamp starts at 40 - 10 = 30, and columns 20 to 29 belong to neither.
TEST(BlendedLamp, TwoLampsMakeOneComposedLamp)
{
    DesignWindow dw(
        {pictured({5}, 10, 10, 0xFFFF0000u, 0xFFFFFF00u), pictured({6}, 40, 10, 0xFF0000FFu, 0xFF00FFFFu)});
    dw.select({1, 2});
    dw.trigger("CreateBlendedLampClick", 1);
    // DesignWindow's own record, the two lamps and the new one appended at index 3; the source
    // lamps are kept.
    ASSERT_EQ(dw.count(), 4u);
    const tamb::RecTags made = dw.at(3);
    EXPECT_EQ(made.type, 4);
    EXPECT_EQ(tamb::tagInt(made.base, 1, 0), 10);
    EXPECT_EQ(tamb::tagInt(made.base, 2, 0), 10);
    EXPECT_EQ(tamb::tagInt(made.base, 4, 0), 50);
    EXPECT_EQ(tamb::tagInt(made.base, 3, 0), 20);
    // The slots that the two lamps do not use must read -2, unassigned.
    std::vector<int> slots(12, -2);
    slots[0] = 5, slots[1] = 6;
    EXPECT_EQ(made.lampSlots(12), slots);
    for (int tag : {7, 9, 23})
        EXPECT_EQ(tamb::tagInt(made.typeTags, tag, 0), 1) << tag;
    // The tag is looked up directly, because tagInt with a default of 0 would give the same result
    // for a missing tag as for the byte 0 that is wanted.
    ASSERT_NE(tamb::findTag(made.typeTags, 8), nullptr);
    EXPECT_EQ(tamb::findTag(made.typeTags, 8)->value, tamb::Bytes{0});

    const QImage off = argb(tamb::image(made, 1)), on = argb(tamb::image(made, 2));
    ASSERT_EQ(off.size(), QSize(50, 20));
    ASSERT_EQ(on.size(), QSize(50, 20));
    EXPECT_EQ(argb(tamb::image(made, 3)), on) << "both on slots hold the composed picture";
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x) {
            QRgb wantOff = kClearGreen, wantOn = kClearGreen;
            // The two cleared corner pixels, 0,0 of the first lamp and 30,0 of the second. They
            // must let the green background through instead of being drawn.
            const bool corner = (x == 0 || x == 30) && y == 0;
            if (x < 20 && !corner)
                wantOff = 0xFFFF0000u, wantOn = 0xFFFFFF00u;
            if (x >= 30 && !corner)
                wantOff = 0xFF0000FFu, wantOn = 0xFF00FFFFu;
            ASSERT_EQ(off.pixel(x, y), wantOff) << x << "," << y;
            ASSERT_EQ(on.pixel(x, y), wantOn) << x << "," << y;
        }
    EXPECT_TRUE(dw.cab().selection.empty());
    EXPECT_TRUE(dw.edited()) << "a new component is an edit";
}

// The stride is the number of slots that each lamp takes up in the made one, and the last lamp
// decides it. In the third row the first lamp has a second number, 15, but the last lamp has no
// second on picture, so 15 is dropped and 6 follows 5 directly.
TEST(BlendedLamp, SlotsAndStride)
{
    struct Case {
        const char* name;
        std::vector<tamb::RecTags> lamps;
        std::vector<int> slots;
        std::vector<int> filledImageSlots;
    };
    const std::vector<Case> cases = {
        {"an unassigned first slot draws no on picture",
         {pictured({-2}, 10, 10, 0xFFFF0000u, 0xFFFFFF00u), pictured({6}, 40, 10, 0xFF0000FFu, 0xFF00FFFFu)},
         {-2, 6},
         {2, 3}},
        {"a second on picture from the last lamp: two slots each",
         {pictured({5, 15}, 10, 10, 0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u),
          pictured({6, 16}, 40, 10, 0xFF0000FFu, 0xFF00FFFFu, 0xFF008000u)},
         {5, 15, 6, 16},
         {2, 3, 4, 5}},
        {"the last lamp drew only a first on picture: one slot each",
         {pictured({5, 15}, 10, 10, 0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u),
          pictured({6}, 40, 10, 0xFF0000FFu, 0xFF00FFFFu)},
         {5, 6},
         {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignWindow dw(c.lamps);
        dw.select({1, 2});
        dw.trigger("CreateBlendedLampClick", 1);
        ASSERT_EQ(dw.count(), 4u);
        const tamb::RecTags made = dw.at(3);
        std::vector<int> slots = c.slots;
        // The rows list only the slots in use; the rest of the twelve must be unassigned.
        slots.resize(12, -2);
        EXPECT_EQ(made.lampSlots(12), slots);
        // Image slot 1 is the off picture and slots 2 to 13 are the on pictures of the twelve lamp
        // slots. Those outside the row's list must be empty.
        for (int slot = 2; slot <= 13; ++slot) {
            const bool want = std::find(c.filledImageSlots.begin(), c.filledImageSlots.end(), slot) !=
                              c.filledImageSlots.end();
            EXPECT_EQ(!tamb::image(made, slot).isNull(), want) << "image slot " << slot;
        }
        // Applies to the first row only. Canvas point 5,5 lies in the unassigned lamp and 35,5 in
        // the second one, which starts at x = 30.
        if (slots[0] == -2) {
            const QImage on = argb(tamb::image(made, 2));
            EXPECT_EQ(qAlpha(on.pixel(5, 5)), 0) << "the unassigned lamp's on picture is left out";
            EXPECT_EQ(on.pixel(35, 5), 0xFF00FFFFu);
            EXPECT_EQ(argb(tamb::image(made, 1)).pixel(5, 5), 0xFFFF0000u) << "its off picture is drawn";
        }
        // Applies to the second row only, where image slot 3 must show the green second on picture
        // of the first lamp.
        if (slots[1] == 15)
            EXPECT_EQ(argb(tamb::image(made, 3)).pixel(5, 5), 0xFF00FF00u);
    }
}

// A lamp has twelve slots, so with one slot each the last two of fourteen lamps find no room. They
// still widen the rectangle to 14 * 10 = 140 but are not drawn.
TEST(BlendedLamp, FourteenLampsWithLimitOne)
{
    std::vector<tamb::RecTags> lamps;
    std::vector<int> selection;
    for (int i = 0; i < 14; ++i) {
        tamb::RecTags t = graphicLamp({i + 1}, 10 * i, 100, 10, 10, true);
        // The blue part is 0x10 + i, so the off colour tells which lamp was drawn.
        tamb::setImage(t, 1, filled(10, 10, 0xFF000010u + QRgb(i)), true);
        tamb::setImage(t, 2, filled(10, 10, 0xFFFF0000u), true);
        lamps.push_back(t);
        selection.push_back(i + 1);
    }
    DesignWindow dw(lamps);
    dw.select(selection);
    dw.trigger("CreateBlendedLampClick", 1);
    ASSERT_EQ(dw.count(), 16u);
    const tamb::RecTags made = dw.at(15);
    EXPECT_EQ(tamb::tagInt(made.base, 4, 0), 140) << "the rectangle covers all fourteen";
    std::vector<int> slots;
    for (int i = 0; i < 12; ++i)
        slots.push_back(i + 1);
    EXPECT_EQ(made.lampSlots(12), slots);
    const QImage off = argb(tamb::image(made, 1));
    // x = 115 lies in the lamp with i = 11, the twelfth and last one drawn: 0x10 + 11 = 0x1B.
    EXPECT_EQ(off.pixel(115, 5), 0xFF00001Bu);
    EXPECT_EQ(off.pixel(125, 5), kClearGreen) << "the thirteenth lamp is not drawn";
    EXPECT_EQ(off.pixel(135, 5), kClearGreen);
}

// Both lamps are small, but the rectangle around them is 20020 pixels wide. The refusal must leave
// no trace: no new record, the same selection and no edited mark.
TEST(BlendedLamp, ACanvasTooLargeIsRefused)
{
    DesignWindow dw(
        {pictured({5}, 0, 10, 0xFFFF0000u, 0xFFFFFF00u), pictured({6}, 20000, 10, 0xFF0000FFu, 0xFF00FFFFu)});
    dw.select({1, 2});
    dw.trigger("CreateBlendedLampClick", 1);
    EXPECT_EQ(dw.count(), 3u);
    EXPECT_TRUE(dw.w().statusBar()->currentMessage().contains(QStringLiteral("too large")));
    EXPECT_EQ(dw.cab().selection, (std::vector<int>{1, 2}));
    EXPECT_FALSE(dw.edited());
}

TEST(BlendedLamp, ScreenTwoAndNoGraphicLamps)
{
    tamb::RecTags a = pictured({5}, 10, 10, 0xFFFF0000u, 0xFFFFFF00u);
    tamb::setTagInt(a.base, 61, 2);
    DesignWindow dw({a, lamp({7}, 100, 100)});
    // Sets the Cabinet up as that of screen 2. The refresh has to follow the change of group and
    // come before the selection, so that the Cabinet works on the records of that screen.
    dw.cab().screenIndex = 2;
    dw.cab().layout.group = 2;
    dw.cab().refreshAfterRecordEdit(false);
    dw.select({1});
    dw.trigger("CreateBlendedLampClick", 1);
    ASSERT_EQ(dw.count(), 4u);
    // The made lamp must carry the screen's number, or it would turn up on the main screen.
    EXPECT_EQ(tamb::tagInt(dw.at(3).base, 61, 0), 2);
    EXPECT_EQ(tamb::tagInt(dw.at(3).base, 4, 0), 20) << "a blended copy of the one lamp";

    // Neither component is graphic, so there is no picture to blend. The count of 3 is
    // DesignWindow's own record and the two components.
    DesignWindow plain({lamp({1}), button(false, 0)});
    plain.select({1, 2});
    plain.trigger("CreateBlendedLampClick", 1);
    EXPECT_EQ(plain.count(), 3u);
    EXPECT_FALSE(plain.edited());
    EXPECT_EQ(plain.cab().selection, (std::vector<int>{1, 2}));
}
