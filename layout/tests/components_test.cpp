/*
 * Checks how the layout parser turns component records into the lists and defaults of a Layout.
 * Each test chains tag calls on a Props, sends the bytes through one or parse, and compares the
 * entries that parseZ20 produced. The first end() closes the tags of the shared base part and the
 * second closes those of the record's own type. A tag number therefore means something different
 * on each side: 25 is a coin flag in the base part but a font in a lamp's type part. Values
 * missing from the record test defaults and fallbacks.
 */
#include "layout/layout.h"

#include "builders.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testz20;
using tamb::Layout;

namespace {

// Parses a stream of the given records (type, property bytes) after an empty header.
Layout parse(std::initializer_list<std::pair<std::uint32_t, Bytes>> records)
{
    Stream s;
    s.endHeader();
    // Records go into the stream in the order given. The reel merge test depends on this, because
    // it compares a plain reel before a banded one with the reverse.
    for (const auto& [type, props] : records)
        s.record(type, props);
    Layout L;
    // A fatal assertion needs a void function, so a failed parse is reported here and the
    // half-filled Layout is still returned. Tests should therefore check a list's size or use at()
    // before they read an entry.
    EXPECT_TRUE(tamb::parseZ20(s.bytes(), L));
    return L;
}

// Parses a single record, so its recordIndex is 0 and the entry it yields stands first in its
// list.
Layout one(std::uint32_t type, const Props& p)
{
    return parse({{type, p.bytes()}});
}

// One type 4 record yields two entries: a simplified lamp and a lampDetails entry that stays close
// to the stored values. The record carries rival captions in base tag 40 and type tags 27 and 38
// to pin down which one wins.
TEST(LampRecords, ShapeLampAndDetail)
{
    const Props p = baseOf(10, 20, 30, 40, 7)
                        .i(56, 2)
                        .ints(57, {3, 4})
                        .text(40, "narrow")
                        .end()
                        .i(4, static_cast<std::int32_t>(0xFF000005)) // a system colour
                        .i(6, 0x00112233)
                        .i(21, 0x0A0B0C)
                        .i(37, 5)
                        .text(27, "eight-bit one")
                        .wide(38, u"Wide")
                        .font(25, "Tahoma", -14, 0x0000FF, 1)
                        .u8(8, 0)
                        .end();
    Layout L = one(4, p);
    ASSERT_EQ(L.lampDetails.size(), 1u);
    ASSERT_EQ(L.lamps.size(), 1u);
    EXPECT_TRUE(L.lampImages.empty());
    // The simplified lamp holds converted values. The font height -14 becomes 14, the font colour
    // 0x0000FF is read with its outer bytes swapped as 0xFF0000, and the off colour 0x00112233
    // comes through in its stored order.
    const auto& lamp = L.lamps[0];
    EXPECT_EQ(lamp.number, 7);
    EXPECT_EQ(lamp.x, 10);
    EXPECT_EQ(lamp.width, 30);
    EXPECT_EQ(lamp.height, 40);
    EXPECT_EQ(lamp.shape, 2);
    EXPECT_EQ(lamp.roundPercent, 25);
    EXPECT_EQ(lamp.onColour, 0xFFFF00u) << "a system colour gives the default";
    EXPECT_EQ(lamp.offColour, 0x112233u);
    EXPECT_EQ(lamp.caption, "Wide") << "type tag 38 before base tag 40";
    EXPECT_EQ(lamp.fontName, "Tahoma") << "type tag 25 before base tag 39";
    EXPECT_EQ(lamp.fontHeight, 14);
    EXPECT_TRUE(lamp.fontBold);
    EXPECT_EQ(lamp.fontColour, 0xFF0000u);
    EXPECT_EQ(lamp.detailIndex, 0);
    // The detail keeps what the lamp converts: colour[0] is still 0xFF000005 and the font height
    // is still -14. Two lamp numbers were stored, so the third slot reads -2, the mark of an
    // unassigned lamp.
    const auto& d = L.lampDetails[0];
    EXPECT_EQ(d.recordIndex, 0);
    EXPECT_EQ(d.lampNumbers[0], 3);
    EXPECT_EQ(d.lampNumbers[1], 4);
    EXPECT_EQ(d.lampNumbers[2], -2);
    EXPECT_EQ(d.colour[0], static_cast<std::int32_t>(0xFF000005));
    EXPECT_EQ(d.colour[1], 0) << "absent colour tags set nothing";
    EXPECT_EQ(d.colour[2], 0x0A0B0C);
    EXPECT_TRUE(d.hasOffColour);
    EXPECT_EQ(d.outlineColour, 5);
    EXPECT_FALSE(d.outline);
    EXPECT_EQ(d.texts[0].kind, 0);
    EXPECT_EQ(d.texts[0].wide, u"Wide");
    EXPECT_EQ(d.texts[0 + 0].narrow, "");
    EXPECT_EQ(d.texts[1].kind, 0) << "no text 2 at all stays wide and empty";
    EXPECT_EQ(d.caption.kind, 1);
    EXPECT_EQ(d.caption.narrow, "narrow");
    EXPECT_EQ(d.fonts[0].present, 1);
    EXPECT_EQ(d.fonts[0].height, -14);
    EXPECT_TRUE(d.multiplyMask[3]);
    EXPECT_FALSE(d.multiplyMask[4]);
    // The record contains neither 90 nor 120, so these two checks pin the defaults.
    EXPECT_EQ(d.angle, 90);
    EXPECT_EQ(d.pieSize, 120);

    // The 8-bit text stands in when the wide one is absent.
    Layout N = one(4, baseOf(0, 0, 1, 1, 0).end().text(27, "old").end());
    EXPECT_EQ(N.lampDetails[0].texts[0].kind, 1);
    EXPECT_EQ(N.lampDetails[0].texts[0].narrow, "old");
}

// A picture in type tag 1 moves the lamp from lamps to lampImages, while lampDetails gets an entry
// as before. The second half covers the extra button that a lamp record can add.
TEST(LampRecords, PictureLampAndButtons)
{
    const Bytes on = bmp(2, 2, 24);
    Layout P = one(4, baseOf(0, 0, 8, 8, 3).end().blob(1, on).end());
    EXPECT_TRUE(P.lamps.empty());
    ASSERT_EQ(P.lampImages.size(), 1u);
    EXPECT_EQ(P.lampImages[0].onPicture, on);
    EXPECT_TRUE(P.lampImages[0].offPicture.empty());
    EXPECT_EQ(P.lampImages[0].detailIndex, 0);
    EXPECT_EQ(P.lampDetails[0].onPicture[0], on);

    // Base tag 23 must be set before a lamp adds a button. Switch -1 then suppresses it unless the
    // coin flag, tag 25, is set, in which case the button appears with coin type 71. Switch 0
    // counts as a real switch here, unlike in a check box record.
    struct Case {
        const char* name;
        Props base;
        std::size_t buttons;
        std::int32_t coinType;
    } cases[] = {
        {"not a button", baseOf(0, 0, 1, 1, 0).u8(23, 0).i(24, 5), 0, -1},
        {"switch -1", baseOf(0, 0, 1, 1, 0).u8(23, 1).i(24, -1), 0, -1},
        {"coin without code", baseOf(0, 0, 1, 1, 0).u8(23, 1).i(24, -1).u8(25, 1), 1, 71},
        {"switch 0", baseOf(0, 0, 1, 1, 0).u8(23, 1).i(24, 0), 1, -1},
        {"key taken without tag 21", baseOf(0, 0, 1, 1, 0).u8(23, 1).i(24, 9).i(22, 65), 1, -1},
    };
    // The cases are not const because end() appends to the Props it is called on.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout L = one(4, c.base.end().end());
        ASSERT_EQ(L.buttons.size(), c.buttons);
        if (c.buttons) {
            EXPECT_TRUE(L.buttons[0].fromLamp);
            EXPECT_EQ(L.buttons[0].lamp, -1);
            EXPECT_EQ(L.buttons[0].coinType, c.coinType);
            EXPECT_EQ(L.buttons[0].lamps.size(), 12u);
        }
    }
    // A lamp's button takes its key from tag 22 alone. A type 5 button needs tag 21 as well, so
    // the same tags give key 0 there.
    EXPECT_EQ(one(4, baseOf(0, 0, 1, 1, 0).u8(23, 1).i(24, 9).i(22, 65).end().end()).buttons[0].key, 65);
}

// The first record sets many tags at once, the second leaves most of them out to show the
// defaults, and the table then works through the coin codes.
TEST(ButtonRecords, FieldsAndCoinRules)
{
    Layout L = one(5, baseOf(1, 2, 3, 4, 12)
                          .i(56, 2)
                          .ints(57, {-5, 6})
                          .i(22, 77)
                          .wide(63, u"Collect")
                          .font(39, "Arial", 9, 0, 0)
                          .end()
                          .i(2, static_cast<std::int32_t>(0xAA123456))
                          .i(3, 0x00654321)
                          .i(8, 99)
                          .u8(9, 1)
                          .i(13, 4)
                          .end());
    ASSERT_EQ(L.buttons.size(), 1u);
    const auto& b = L.buttons[0];
    EXPECT_EQ(b.switchNumber, 12) << "no tag 24: the number";
    EXPECT_EQ(b.key, 0) << "tag 22 counts only with tag 21 = 1";
    EXPECT_EQ(b.lamp, -1);
    EXPECT_EQ(b.lamps, (std::vector<std::int32_t>{-5, 6}));
    // The colour 0xAA123456 loses its top byte and gives 0x123456, while colour2 keeps the full
    // stored value. Only the top byte differs in kind from the lamp test's 0xFF000005, which is
    // replaced by a default.
    EXPECT_EQ(b.onColour, 0x123456u);
    EXPECT_EQ(b.colour2, static_cast<std::int32_t>(0xAA123456));
    EXPECT_EQ(b.offColour, 0x654321u);
    EXPECT_TRUE(b.hasOffColour);
    EXPECT_TRUE(b.hasOnColour2);
    EXPECT_EQ(b.onColour2, 99);
    EXPECT_TRUE(b.split);
    EXPECT_EQ(b.offsetX, 4);
    EXPECT_TRUE(b.noPicture);
    EXPECT_EQ(b.caption, "Collect");
    EXPECT_EQ(b.fontHeight, 9);
    EXPECT_EQ(b.fontName, "Arial");
    EXPECT_EQ(b.coinType, -1);
    EXPECT_EQ(b.inhibit, -1);
    EXPECT_EQ(b.common.recordIndex, 0);

    // With tag 21 set to 1, the key in tag 22 counts. The on colour and the font height are absent
    // here, so 0xFFFF00 and 11 are the defaults.
    Layout K = one(5, baseOf(0, 0, 1, 1, 3).u8(21, 1).i(22, 77).end().end());
    EXPECT_EQ(K.buttons[0].key, 77);
    EXPECT_EQ(K.buttons[0].onColour, 0xFFFF00u);
    EXPECT_EQ(K.buttons[0].fontHeight, 11);

    // Tag 26 alone can make a coin button. Codes 67, 68, 69, 73 and 74 give effects 1, 5, 6, 3 and
    // 4 with coin type 71. Codes 70 and 72 give no coin and a type three lower, 67 and 69, and
    // code 12 passes through unchanged. Tags 73 and 72 then replace just the type or just the
    // effect: code 73 with tag 73 = 5 keeps effect 3 but has type 5.
    struct Coin {
        const char* name;
        Props base;
        bool coin;
        std::int32_t effect, coinType;
    } coins[] = {
        {"plain", baseOf(0, 0, 1, 1, 0), false, 0, -1},
        {"coin flag alone", baseOf(0, 0, 1, 1, 0).u8(25, 1), true, 0, 71},
        {"code 67", baseOf(0, 0, 1, 1, 0).i(26, 67), true, 1, 71},
        {"code 68", baseOf(0, 0, 1, 1, 0).i(26, 68), true, 5, 71},
        {"code 69", baseOf(0, 0, 1, 1, 0).i(26, 69), true, 6, 71},
        {"code 70", baseOf(0, 0, 1, 1, 0).i(26, 70), false, 0, 67},
        {"code 72", baseOf(0, 0, 1, 1, 0).i(26, 72), false, 0, 69},
        {"code 73", baseOf(0, 0, 1, 1, 0).i(26, 73), true, 3, 71},
        {"code 74", baseOf(0, 0, 1, 1, 0).i(26, 74), true, 4, 71},
        {"other code", baseOf(0, 0, 1, 1, 0).i(26, 12), false, 0, 12},
        {"tag 73 overrides", baseOf(0, 0, 1, 1, 0).i(26, 73).i(73, 5), true, 3, 5},
        {"tag 72 sets the effect", baseOf(0, 0, 1, 1, 0).i(26, 73).i(72, 8), true, 8, 71},
    };
    // Tags 74 and 41 are added to each case to show that inhibit and lock are read independently
    // of the coin rules.
    for (auto& c : coins) {
        SCOPED_TRACE(c.name);
        Layout C = one(5, c.base.i(74, 3).u8(41, 1).end().end());
        const auto& btn = C.buttons.at(0);
        EXPECT_EQ(btn.coin, c.coin);
        EXPECT_EQ(btn.effect, c.effect);
        EXPECT_EQ(btn.coinType, c.coinType);
        EXPECT_EQ(btn.inhibit, 3);
        EXPECT_TRUE(btn.lock);
    }
}

TEST(PanelRecords, CheckboxLabelBitmapFrameBorder)
{
    // The check box entry itself is made even though switch 0 adds no button.
    Layout none = one(20, baseOf(0, 0, 1, 1, 0).u8(23, 1).i(24, 0).end().end());
    EXPECT_EQ(none.checkboxes.size(), 1u);
    EXPECT_TRUE(none.buttons.empty()) << "switch 0 adds no check-box button";
    // A check box with switch 4 adds a button that shares its caption. Tag 22 holds 5 but tag 21
    // is absent, so the key stays 0. Type tag 1 ticks the box, which also puts its switch into
    // checkedSwitches.
    Layout cb =
        one(20, baseOf(0, 0, 1, 1, 0).u8(23, 1).i(24, 4).text(40, "Door").i(22, 5).end().u8(1, 1).end());
    ASSERT_EQ(cb.buttons.size(), 1u);
    EXPECT_EQ(cb.buttons[0].caption, "Door");
    EXPECT_EQ(cb.buttons[0].key, 0);
    EXPECT_TRUE(cb.checkboxes[0].checked);
    EXPECT_EQ(cb.checkedSwitches, (std::vector<std::int32_t>{4}));

    // The label colour 0x0000FF stays 0xFF, without the byte swap that a font colour gets. The tag
    // 57 list is written empty, and hasLamps must still be true.
    Layout lab = one(10, baseOf(0, 0, 1, 1, 0).i(28, 1).ints(57, {}).end().i(1, 0x0000FF).end());
    const auto& l = lab.labels.at(0);
    EXPECT_EQ(l.alignment, 2);
    EXPECT_TRUE(l.transparent);
    EXPECT_TRUE(l.hasColour);
    EXPECT_EQ(l.colour, 0xFF);
    EXPECT_TRUE(l.hasLamps);
    EXPECT_EQ(l.fontHeight, 13);

    // The two pictures differ in size and depth, so a mix-up between base tag 54 and type tag 2
    // would show.
    const Bytes pic = bmp(3, 3, 32), extra = bmp(1, 1, 24);
    Layout bm = one(11, baseOf(5, 6, 7, 8, 0).u8(7, 0).blob(54, extra).end().u8(1, 1).blob(2, pic).end());
    const auto& b = bm.bitmaps.at(0);
    EXPECT_EQ(b.picture, pic);
    EXPECT_EQ(b.extraPicture, extra);
    EXPECT_TRUE(b.transparent);
    EXPECT_EQ(b.stretchFilter, 2);
    EXPECT_EQ(b.common.visible, 0);
    EXPECT_EQ(b.x, 5);

    Layout fr = one(9, baseOf(0, 0, 1, 1, 0).end().i(1, 3).i(2, 1).end());
    EXPECT_EQ(fr.frames.at(0).shape, 3);
    EXPECT_EQ(fr.frames.at(0).style, 1);
    Layout bo = one(27, baseOf(0, 0, 1, 1, 0).end().blob(3, pic).blob(6, Bytes(16, 1)).end());
    EXPECT_EQ(bo.borders.at(0).picture, pic);
    // The border record has no lamp list, so its first lamp reads -2, as an unfilled lamp slot
    // does elsewhere.
    EXPECT_EQ(bo.borders.at(0).common.lamp1, -2);
}

TEST(PanelRecords, LedsAndPrismLamps)
{
    // The tag 57 list is empty, so the lamp has to come from tag 29. That single lamp, 44, also
    // makes assignedLamps 1.
    Layout led = one(18, baseOf(1, 1, 9, 9, 2).ints(57, {}).i(28, 1).i(29, 44).end().i(4, 3).u8(6, 1).end());
    const auto& d = led.leds.at(0);
    EXPECT_EQ(d.onColour, 0xFFFF0000u);
    EXPECT_EQ(d.offColour, 0xFF800000u);
    EXPECT_EQ(d.segmentBit, 3);
    EXPECT_TRUE(d.plainOutline);
    EXPECT_EQ(d.lamp, 44) << "older per-slot lamp tag";
    EXPECT_EQ(d.assignedLamps, 1);

    // Type tag 9 sets the second colour and leaves the first at its default. None of the state
    // colours is stored, so they all take the same fallback value.
    Layout rgb = one(38, baseOf(0, 0, 1, 1, 0).i(56, 4).ints(57, {1, 2, 3, 4}).end().i(9, 0x11).end());
    const auto& r = rgb.rgbLeds.at(0);
    EXPECT_TRUE(r.singleChannel);
    EXPECT_EQ(r.colours[0], static_cast<std::int32_t>(0xFFC0C0C0));
    EXPECT_EQ(r.colours[1], 0x11);
    for (auto c : r.stateColours)
        EXPECT_EQ(c, static_cast<std::int32_t>(0xFFFFFFFF)) << "each holds the eighth colour";
    EXPECT_EQ(r.lamps, (std::array<std::int32_t, 4>{1, 2, 3, 4}));

    // An empty type part gives the defaults: horizontal, line and an angle of 40. The next record
    // shows that the direction falls back to base tag 76 before it falls back to that default.
    Layout pr = one(41, baseOf(0, 0, 1, 1, 0).end().end());
    EXPECT_TRUE(pr.prismLamps.at(0).horizontal);
    EXPECT_TRUE(pr.prismLamps.at(0).line);
    EXPECT_EQ(pr.prismLamps.at(0).angle, 40);
    Layout pv = one(41, baseOf(0, 0, 1, 1, 0).u8(76, 0).end().blob(1, bmp(1, 1, 24)).end());
    EXPECT_FALSE(pv.prismLamps.at(0).horizontal) << "base tag 76 stands in";
    EXPECT_TRUE(pv.prismLamps.at(0).hasPicture1);
    EXPECT_FALSE(pv.prismLamps.at(0).hasPicture2);
}

TEST(ReelRecords, StopsAndMachineTable)
{
    // Type tag 4 holds the stop count. The drawn reel accepts 12, 16 or 24 and otherwise uses 16,
    // while machineStops and the detail keep the stored number. A stored 20 is thus drawn with 16
    // stops but stays 20 for the machine, and 0 gives 16 and 0.
    struct Case {
        std::int32_t t4;
        std::int32_t drawn, machine;
    } cases[] = {{12, 12, 12}, {16, 16, 16}, {24, 24, 24}, {20, 16, 20}, {0, 16, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t4);
        Layout L = one(3, baseOf(0, 0, 50, 150, 1).u8(60, 1).ints(57, {}).end().i(4, c.t4).end());
        ASSERT_EQ(L.reels.size(), 1u);
        EXPECT_EQ(L.reels[0].stops, c.drawn);
        EXPECT_EQ(L.reels[0].machineStops, c.machine);
        EXPECT_TRUE(L.reels[0].machineInverted) << "base tag 60 stands in";
        EXPECT_EQ(L.reels[0].machineSteps, 96);
        EXPECT_EQ(L.reels[0].bounce, 1);
        EXPECT_EQ(L.reelDetails.at(0).stops, c.t4);
    }
    // This record replaces the defaults seen above: 200 steps instead of 96 and a bounce of 0
    // instead of 1.
    Layout D = one(3, baseOf(0, 0, 1, 1, 4)
                          .i(56, 4)
                          .ints(57, {10, 11, 12, 13})
                          .u8(64, 1)
                          .end()
                          .i(1, 2)
                          .i(5, 200)
                          .i(8, 2)
                          .i(21, 0)
                          .u8(41, 9)
                          .i(17, 33)
                          .end());
    const auto& r = D.reels.at(0);
    EXPECT_EQ(r.optoFlag, 2);
    EXPECT_EQ(r.machineSteps, 200);
    EXPECT_EQ(r.stepsPerStop, 2);
    EXPECT_EQ(r.bounce, 0);
    // The reel's lamp fields count from zero, so lamp1 is the second number of the list 10, 11,
    // 12, 13. The detail's lamps use the same numbering, and its fifth slot is unassigned.
    EXPECT_EQ(r.lamp1, 11);
    EXPECT_EQ(r.lamp3, 13);
    EXPECT_EQ(r.reelHeight, 33);
    const auto& det = D.reelDetails.at(0);
    EXPECT_TRUE(det.reversed);
    EXPECT_FALSE(det.horizontal);
    EXPECT_EQ(det.setting41, 9);
    EXPECT_EQ(det.reelHeight, 33);
    EXPECT_EQ(det.lamps[0], 10);
    EXPECT_EQ(det.lamps[4], -2);
    EXPECT_EQ(det.recordIndex, 0);
}

// The direction and the step count must agree between the drawn reel, its machine values and its
// detail. Type tag 19 decides the direction whenever it is present, even when it is 0, and base
// tag 64 counts only without it.
TEST(ReelRecords, DirectionAndStepsReachTheDrawnReel)
{
    struct Case {
        const char* name;
        std::function<void(Props&)> base;
        std::function<void(Props&)> type;
        bool reversed;
        std::int32_t steps;
    };
    const Case cases[] = {
        {"plain", [](Props&) {}, [](Props&) {}, false, 96},
        {"type tag 19", [](Props&) {}, [](Props& t) { t.u8(19, 1); }, true, 96},
        {"base tag 64 stands in", [](Props& b) { b.u8(64, 1); }, [](Props&) {}, true, 96},
        {"type tag 19 clear wins", [](Props& b) { b.u8(64, 1); }, [](Props& t) { t.u8(19, 0); }, false, 96},
        {"type tag 5", [](Props&) {}, [](Props& t) { t.i(5, 200); }, false, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the base edits must come before the first end() and the type edits
        // after it, or a tag would land in the wrong part and be read with another meaning.
        Props p = baseOf(0, 0, 50, 150, 1);
        c.base(p);
        p.end();
        c.type(p);
        Layout L = one(3, p.end());
        ASSERT_EQ(L.reels.size(), 1u);
        EXPECT_EQ(L.reels[0].reversed, c.reversed);
        EXPECT_EQ(L.reelDetails.at(0).reversed, c.reversed);
        EXPECT_EQ(L.reels[0].steps, c.steps);
        EXPECT_EQ(L.reels[0].machineSteps, c.steps);
    }
}

// Records with the same reel number share one entry in reels, and one with a band picture wins
// whichever order they come in. The details are not merged, so their count follows the records:
// two, then three.
TEST(ReelRecords, SameNumberMerge)
{
    const Bytes band = bmp(2, 8, 24);
    const Bytes plain = baseOf(0, 0, 1, 1, 2).end().end().bytes();
    const Bytes banded = baseOf(9, 0, 1, 1, 2).end().blob(14, band).end().bytes();
    Layout first = parse({{3, plain}, {3, banded}});
    ASSERT_EQ(first.reels.size(), 1u);
    EXPECT_EQ(first.reels[0].bandPicture, band) << "the banded reel replaces one without a band";
    EXPECT_EQ(first.reels[0].x, 9);
    EXPECT_EQ(first.reelDetails.size(), 2u);
    Layout second = parse({{3, banded}, {3, banded}, {3, plain}});
    ASSERT_EQ(second.reels.size(), 1u);
    EXPECT_EQ(second.reels[0].bandPicture, band);
    EXPECT_EQ(second.reelDetails.size(), 3u);
}

// Types 6, 8 and 45 share the discReels list and are told apart by kind 1, 2 and 3.
TEST(ReelRecords, DiscBandAndFlipReels)
{
    // Tag 58 gives the slot for each lamp of tag 57, so lamp 5 goes to slot 10 and lamp 6 to slot
    // 3.
    Layout remap =
        one(6, baseOf(0, 0, 1, 1, 5).i(56, 2).ints(57, {5, 6}).ints(58, {10, 3}).end().i(2, 16).end());
    const auto& d = remap.discReels.at(0);
    EXPECT_EQ(d.kind, 1);
    EXPECT_EQ(d.lamps[10], 5);
    EXPECT_EQ(d.lamps[3], 6);
    int others = 0;
    // The other 62 of the 64 slots must keep -2, which shows that the lamps were moved and not
    // also left in slots 0 and 1.
    for (int i = 0; i < 64; ++i)
        others += (i != 10 && i != 3 && d.lamps[i] == -2);
    EXPECT_EQ(others, 62);
    EXPECT_EQ(d.lampStops, 16) << "no tag 152: the stops";
    EXPECT_TRUE(d.lampsShown);

    // Tag 57 puts lamp 4 into slot 0, but type tag 19 replaces it with 9. Tag 152 sets lampStops
    // directly instead of letting it follow the stops.
    Layout over =
        one(6, baseOf(0, 0, 1, 1, 5).i(56, 1).ints(57, {4}).end().i(19, 9).i(86, 1).i(152, 4).end());
    EXPECT_EQ(over.discReels.at(0).lamps[0], 9);
    EXPECT_EQ(over.discReels.at(0).lamps[32], 1);
    EXPECT_EQ(over.discReels.at(0).lampStops, 4);

    // Only the stop count and the base direction tag are stored. The -1 steps per stop and the 5
    // visible stops are therefore defaults.
    Layout band = one(8, baseOf(0, 0, 1, 1, 6).u8(64, 1).end().i(1, 20).end());
    const auto& b = band.discReels.at(0);
    EXPECT_EQ(b.kind, 2);
    EXPECT_TRUE(b.horizontal) << "no tag 10 and no base tag 76";
    EXPECT_TRUE(b.reversed);
    EXPECT_EQ(b.stops, 20);
    EXPECT_EQ(b.steps, 320);
    EXPECT_EQ(b.stepsPerStop, -1);
    EXPECT_EQ(b.visibleStops, 5);
    Layout flat = one(8, baseOf(0, 0, 1, 1, 6).u8(76, 0).end().end());
    EXPECT_FALSE(flat.discReels.at(0).horizontal);

    // Nothing is stored in the type part, so 72 stops, 432 steps and no bounce are the flip reel's
    // defaults.
    Layout flip = one(45, baseOf(0, 0, 1, 1, 7).end().end());
    const auto& f = flip.discReels.at(0);
    EXPECT_EQ(f.kind, 3);
    EXPECT_EQ(f.stops, 72);
    EXPECT_EQ(f.steps, 432);
    EXPECT_EQ(f.bounce, 0);
}

// Types 7 and 25 fill the alphas list and also set alpha fields on the Layout itself, so both
// places are checked. Types 26 and 19 share dotAlphas, and type 22 has a list of its own.
TEST(DisplayRecords, Alphas)
{
    const Bytes chars = bmp(4, 4, 24);
    Layout a7 = one(7, baseOf(1, 2, 250, 20, 0).end().i(1, 0x0000FF).blob(4, chars).i(3, 12).end());
    EXPECT_TRUE(a7.hasAlpha);
    EXPECT_EQ(a7.alphaColour, 0xFF0000u) << "stored red-last, read red-first";
    EXPECT_EQ(a7.alphaColumns, 12);
    const auto& e7 = a7.alphas.at(0);
    EXPECT_EQ(e7.colour, 0xFF0000u);
    EXPECT_EQ(e7.fontPicture, chars);
    EXPECT_EQ(e7.count, 12);
    // The same stored colour is kept twice: converted to 0xFF0000 in colour and unchanged as 0xFF
    // in glyphColour.
    EXPECT_EQ(e7.glyphColour, 0xFFu);
    EXPECT_EQ(e7.glyphWidth, 17);

    Layout a25 =
        one(25, baseOf(0, 0, 250, 20, 1).end().i(1, static_cast<std::int32_t>(0xFF000005)).u8(5, 1).end());
    EXPECT_EQ(a25.alphaColour, 0x00FF00u) << "a system colour gives green";
    const auto& e25 = a25.alphas.at(0);
    EXPECT_EQ(e25.style, 25);
    // The width 250 divided by 16 is 15.6, and the fraction is dropped.
    EXPECT_EQ(e25.pitch, 15) << "width / 16";
    EXPECT_TRUE(e25.reversed);
    EXPECT_TRUE(a25.alphaReversed);
    EXPECT_FLOAT_EQ(e25.centreRatio, 48.0f);
    EXPECT_EQ(e25.onColour, 0xFF000005u);

    Layout none = one(7, baseOf(0, 0, 1, 1, 0).u8(64, 1).end().end());
    EXPECT_EQ(none.alphas.at(0).colour, 0u);
    EXPECT_TRUE(none.alphaReversed) << "base tag 64 stands in";

    // The on colour is in tag 4 for type 26 but in tag 5 for type 19. Their default digit spacing
    // differs too, 0 against 2.
    Layout m26 = one(26, baseOf(0, 0, 1, 1, 0).end().i(4, 0x123).i(7, 3).end());
    EXPECT_EQ(m26.dotAlphas.at(0).onColour, 0x123u);
    EXPECT_EQ(m26.dotAlphas.at(0).digitSpacing, 0);
    EXPECT_EQ(m26.dotAlphas.at(0).dotSpacing, 3);
    Layout d19 = one(19, baseOf(0, 0, 1, 1, 0).end().i(5, 0x456).end());
    EXPECT_EQ(d19.dotAlphas.at(0).onColour, 0x456u);
    EXPECT_EQ(d19.dotAlphas.at(0).digitSpacing, 2);
    Layout e22 = one(22, baseOf(0, 0, 1, 1, 0).end().i(9, 4).end());
    EXPECT_EQ(e22.epochAlphas.at(0).setting9, 4);
    EXPECT_EQ(e22.epochAlphas.at(0).setting3, 0);
}

TEST(DisplayRecords, MatricesAndPanels)
{
    for (std::uint32_t type : {13u, 44u, 46u}) {
        SCOPED_TRACE(type);
        Layout L = one(type, baseOf(0, 0, 1, 1, 2).end().i(2, 0x77).end());
        // The three lists have the same type, so the conditional yields a reference to the chosen
        // one and copies nothing.
        const auto& list = type == 13 ? L.dotMatrices : type == 44 ? L.astraMatrices : L.maygayMatrices;
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].onColour, 0x77u);
        EXPECT_EQ(list[0].dotSize, 7);
        // A total of one shows that the record was not also added to either of the other two
        // lists.
        EXPECT_EQ(L.dotMatrices.size() + L.astraMatrices.size() + L.maygayMatrices.size(), 1u);
    }
    // The type 16 matrix sets single fields on the Layout as well as an entry in aceMatrices.
    Layout ace = one(16, baseOf(3, 4, 5, 6, 0).end().i(1, 9).u8(2, 1).end());
    EXPECT_TRUE(ace.hasAceMatrix);
    EXPECT_EQ(ace.aceDotSize, 9);
    EXPECT_EQ(ace.aceX, 3);
    EXPECT_TRUE(ace.aceMatrices.at(0).flip180);
    // The next checks read single values off a temporary Layout. at() throws on an empty list, so
    // a record that yields no entry fails the test cleanly instead of reading past the end.
    EXPECT_EQ(one(17, baseOf(0, 0, 1, 1, 0).end().end()).proconnMatrices.at(0).dotSize, 3);
    EXPECT_EQ(one(35, baseOf(0, 0, 1, 1, 0).end().end()).plasmaDisplays.at(0).onColour, 0xFFFF8D1Cu);
    EXPECT_EQ(one(36, baseOf(0, 0, 1, 1, 0).end().i(5, 4).end()).bfmColourLeds.at(0).gap, 4);
    EXPECT_EQ(one(32, baseOf(0, 0, 1, 1, 0).end().end()).igtVfds.at(0).dotSpacing, 2);
    Layout ep = one(34, baseOf(0, 0, 1, 1, 0).end().u8(2, 3).end());
    EXPECT_EQ(ep.epochMatrices.at(0).setting2, 3);
    EXPECT_EQ(ep.epochMatrices.at(0).middleColour, 0xFFAA0000u);
    Layout lcd = one(37, baseOf(0, 0, 1, 1, 0).end().i(7, 8).end());
    EXPECT_EQ(lcd.dotLcds.at(0).spacing, 8);
    EXPECT_EQ(lcd.dotLcds.at(0).colour2, 0xFF95CA56u);
    Layout counted = one(12, baseOf(0, 0, 1, 1, 0).end().end());
    EXPECT_EQ(counted.records.size(), 1u) << "a BFMAlpha counts as a component without an entry";
}

TEST(DisplayRecords, SevenSegments)
{
    Layout s = one(14, baseOf(0, 0, 1, 1, 3).i(56, 2).ints(57, {1, 2}).end().i(13, 9).end());
    // The lamp list gives segments 0 and 1 the lamps 1 and 2, then type tag 13 replaces the second
    // with 9. Segment 2 has no lamp and reads -2.
    const auto& d = s.sevenSegs.at(0);
    EXPECT_EQ(d.segmentLamps[0], 1);
    EXPECT_EQ(d.segmentLamps[1], 9);
    EXPECT_EQ(d.segmentLamps[2], -2);
    EXPECT_TRUE(d.pointRight);
    EXPECT_EQ(d.chop, 75);
    EXPECT_TRUE(d.valid);

    // Tag 27 holds 48 digits of 8 segments with 4 bytes each, which is 1536 bytes. Digit 2,
    // segment 1 starts at 32 * 2 + 4 * 1 = 68, and setting the low byte there gives 7 because the
    // words are little-endian.
    Bytes entries(1536, 0);
    entries[32 * 2 + 4 * 1] = 7; // digit 2, segment 1
    Bytes table19(48, 0);
    table19[0] = 5;
    Layout blk = one(28, baseOf(0, 0, 40, 50, 0).end().blob(27, entries).blob(19, table19).i(20, 2).end());
    const auto& b = blk.sevenSegBlocks.at(0);
    EXPECT_EQ(b.digitEntries[2][1], 7);
    EXPECT_EQ(b.digitEntries[0][0], 0);
    // Tag 19 fills the table at index 5, with one byte for each of the 48 digits. The table at
    // index 0 was not stored and stays 0.
    EXPECT_EQ(b.digitTables[5][0], 5);
    EXPECT_EQ(b.digitTables[0][0], 0);
    EXPECT_EQ(b.digitLamps[0], -1);
    EXPECT_EQ(b.digitWidth, 40);
    EXPECT_EQ(b.rows, 2);
    EXPECT_EQ(b.faceColour, tamb::buttonFaceColour());

    // A block whose 1536-byte tag is one byte short cannot be walked: no entry, record kept.
    Bytes shortBlock = baseOf(0, 0, 1, 1, 0).end().blob(27, Bytes(1535, 1)).bytes();
    // The label after the cut block must still be read, so a block that cannot be walked does not
    // stop the records behind it.
    Layout cut = parse({{28, shortBlock}, {10, baseOf(0, 0, 1, 1, 0).end().end().bytes()}});
    EXPECT_TRUE(cut.sevenSegBlocks.empty());
    EXPECT_EQ(cut.records.size(), 2u);
    Layout defaults = one(28, baseOf(0, 0, 1, 1, 0).end().end());
    // Digit 47, segment 7 is the last entry, so this also checks that the default -1 reaches the
    // end of the array.
    EXPECT_EQ(defaults.sevenSegBlocks.at(0).digitEntries[47][7], -1);
    EXPECT_EQ(defaults.sevenSegBlocks.at(0).digitTables[5][47], 1);
}

TEST(DisplayRecords, Videos)
{
    // The base tags are written by hand because baseOf would add a width and height, and the point
    // is what happens without them. Each use below copies noSize first, since end() would
    // otherwise change it for the next type.
    Props noSize;
    noSize.i(61, 0).i(1, 5).i(2, 6).u8(7, 0);
    Layout v15 = one(15, Props(noSize).end().end());
    EXPECT_EQ(v15.videos.at(0).width, 504);
    EXPECT_EQ(v15.videos.at(0).height, 296);
    EXPECT_FALSE(v15.videos.at(0).visible);
    Layout v33 = one(33, Props(noSize).end().end());
    EXPECT_EQ(v33.videos33.at(0).width, 256);
    EXPECT_EQ(v33.videos33.at(0).height, 512);
    Layout v47 = one(47, baseOf(0, 0, 10, 20, 0).end().i(1, 3).u8(2, 4).end());
    EXPECT_EQ(v47.videos47.at(0).width, 10);
    EXPECT_EQ(v47.videos47.at(0).setting2, 4);
    Layout v40 = one(40, baseOf(0, 0, 10, 20, 0).end().u8(2, 1).end());
    EXPECT_EQ(v40.maygayVideos.at(0).vertical, 1);

    // The screen size follows the mode in type tag 1, not the 10 by 20 of the base part. Modes 0
    // and 1 are upright, 2 and 3 are the same sizes turned, and the unlisted mode 5 falls back to
    // the size of mode 0.
    struct Mode {
        std::int32_t mode, w, h;
    } modes[] = {{0, 600, 800}, {1, 480, 640}, {2, 800, 600}, {3, 640, 480}, {5, 600, 800}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        Layout v = one(31, baseOf(0, 0, 10, 20, 0).end().i(1, m.mode).end());
        EXPECT_EQ(v.bfmVideos.at(0).screenWidth, m.w);
        EXPECT_EQ(v.bfmVideos.at(0).screenHeight, m.h);
    }
}

} // namespace
