// The lamp export window's batch tools over a record list of the tests' own: pictures cut from
// the background, masking by another state's outline, painting into the Background picture and
// the Set To Graphic options, each asserted on the records it leaves.
#include "exportrig.h"

using namespace exporttest;

namespace {

// These are the items passed to choose(). They also equal the image slots the tools write: Off is
// slot 1, On1 slot 2 and On2 slot 3, which the mask test relies on when it uses one number for
// both.
constexpr int kBatchOff = 1, kBatchOn1 = 2, kBatchOn2 = 3;

// Five different pictures of a lamp by image slot 1 to 5.
std::vector<std::pair<int, QImage>> fivePictures(int w, int h)
{
    std::vector<std::pair<int, QImage>> out;
    // Slot 1 is 0xFF101010 and slot 5 is 0xFF505050, so a picture that lands in the wrong slot
    // shows up as a different grey.
    for (int slot = 1; slot <= 5; ++slot)
        out.emplace_back(slot, solidPicture(w, h, 0xFF000000u | static_cast<unsigned>(slot) * 0x101010u));
    return out;
}

// The choice has to come before the click, because the button acts on the item chosen at that
// moment.
void apply(ExportRig& r, const char* group, int item, const char* button)
{
    r.choose(group, item);
    r.click(button);
}

} // namespace

TEST(LampExportBatch, ExtractReplacesOnlyTheChosenSlotOfLampsInsideTheArea)
{
    ExportRig r;
    r.records.push_back(backgroundRecord(40, 30));
    // Red holds x and blue holds y, so no two pixels are equal and a cut taken even one pixel off
    // fails the comparison. Both stay below 256, so neither spills into another channel.
    r.glass = QImage(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            r.glass.setPixel(x, y, 0xFF000000u | static_cast<unsigned>(x) << 16 | static_cast<unsigned>(y));
    r.records.push_back(lampRecord({5, 6, 4, 3, 1, {1}, fivePictures(4, 3)}));
    // The right edge is 38 + 4 = 42, past the 40-pixel width, so this lamp must be skipped whole
    // rather than cut short.
    r.records.push_back(lampRecord({38, 6, 4, 3, 2, {2}, fivePictures(4, 3)})); // reaches outside
    r.open();
    apply(r, "ExtractType", kBatchOn2, "ExtractApply");
    // Two lamps are in the list but one is counted, since the skipped lamp does not add to the
    // number.
    EXPECT_EQ(r.answers.last(), QStringLiteral("1 Images extracted"));
    EXPECT_EQ(argbOf(r.picture(1, 3)), argbOf(r.glass.copy(5, 6, 4, 3)));
    for (int slot : {1, 2, 4, 5})
        EXPECT_EQ(argbOf(r.picture(1, slot)), argbOf(solidPicture(4, 3, 0xFF000000u | slot * 0x101010u)))
            << slot;
    EXPECT_EQ(argbOf(r.picture(2, 3)), argbOf(solidPicture(4, 3, 0xFF303030u))) << "outside: kept";
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(r.edited, 1);
}

TEST(LampExportBatch, MaskPaintsTheSourceOutlineOverTheTarget)
{
    // Sources and targets of 3 x 2: the source's key colour (its bottom-left pixel) marks the
    // area outside the lamp, which the target takes over in that colour.
    constexpr QRgb kKey = 0xFF00FF00u, kLit = 0xFFFF0000u, kTarget = 0xFF0000FFu;
    // The key pixels (0, 1) and (2, 0) do not touch. The second shows that matching goes by colour
    // over the whole picture, not by the region joined to the bottom-left corner.
    auto outline = [] {
        QImage p = solidPicture(3, 2, kLit);
        p.setPixel(0, 1, kKey);
        p.setPixel(2, 0, kKey);
        return p;
    };
    struct Case {
        const char* name;
        int item;   // the state masked
        int source; // the image slot whose outline it takes
        bool transparent;
    };
    const Case cases[] = {
        {"Off takes On1's outline", kBatchOff, 2, false},
        {"On1 takes Off's", kBatchOn1, 1, false},
        {"On2 takes Off's", kBatchOn2, 1, false},
        {"a transparent lamp keys both", kBatchOn1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRig r;
        const int target = c.item;
        r.records.push_back(lampRecord({1,
                                        1,
                                        3,
                                        2,
                                        1,
                                        {1, 2},
                                        {{c.source, outline()}, {target, solidPicture(3, 2, kTarget)}},
                                        c.transparent}));
        r.open();
        apply(r, "MaskType", c.item, "MaskApply");
        const QImage a = r.picture(0, target);
        ASSERT_EQ(a.size(), QSize(3, 2));
        // Key-colour pixels of the source turn the target's into the key; the rest keep theirs.
        const QRgb key = c.transparent ? kKey & 0x00FFFFFFu : kKey;
        // On an opaque lamp the key is copied as it is, 0xFF00FF00. On a transparent one its alpha
        // is cleared, giving 0x0000FF00.
        EXPECT_EQ(a.pixel(0, 1), key);
        EXPECT_EQ(a.pixel(2, 0), key);
        EXPECT_EQ(a.pixel(1, 0), kTarget);
        // The source is read back too, because masking a transparent lamp also rewrites the
        // source's key pixels with alpha 0.
        const QImage s = r.picture(0, c.source);
        EXPECT_EQ(s.pixel(0, 1), key) << "the source stored keyed only on a transparent lamp";
        EXPECT_EQ(s.pixel(1, 1), kLit);
        EXPECT_EQ(r.edited, 1);
        EXPECT_EQ(r.changed, 1);
    }
}

TEST(LampExportBatch, MaskWithoutASourceChangesNothing)
{
    ExportRig r;
    // Only slot 3 is filled. On2 takes its outline from Off, slot 1, so there is a target but
    // nothing to mask it with.
    const tamb::LayoutRecord lamp = lampRecord({1, 1, 3, 2, 1, {1}, {{3, solidPicture(3, 2, 0xFF0000FFu)}}});
    r.records.push_back(lamp);
    r.open();
    apply(r, "MaskType", kBatchOn2, "MaskApply");
    tamb::RecTags before;
    ASSERT_TRUE(lamp.decode(before));
    // Comparing the decoded tags covers the whole record, not just the picture in slot 3.
    EXPECT_EQ(r.tags(0), before);
    EXPECT_EQ(r.edited, 0);
    // The two counters differ here: changed rises with the click even when no record is altered,
    // while edited stays 0.
    EXPECT_EQ(r.changed, 1);
}

TEST(LampExportBatch, CopyPaintsEveryLampIntoTheBackgroundAtItsOffset)
{
    struct Case {
        const char* name;
        int offsetX, offsetY;
        QPoint lamp, drawnAt;
        bool withPicture;
    };
    // The drawing position is the lamp's position less the background's offset: (110, 220) - (10,
    // 20) = (100, 200).
    const Case cases[] = {
        {"no offset", 0, 0, {110, 220}, {110, 220}, true},
        {"a picture offset by (10, 20)", 10, 20, {110, 220}, {100, 200}, true},
        {"a lamp without a picture still counts", 0, 0, {110, 220}, {110, 220}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRig r;
        r.records.push_back(backgroundRecord(300, 300, c.offsetX, c.offsetY));
        r.background = solidPicture(300, 300, 0xFF101010u);
        std::vector<std::pair<int, QImage>> pictures;
        if (c.withPicture)
            pictures.emplace_back(2, solidPicture(4, 3, 0xFFABCDEFu));
        r.records.push_back(lampRecord({c.lamp.x(), c.lamp.y(), 4, 3, 1, {1}, pictures}));
        r.open();
        apply(r, "CopyType", kBatchOn1, "CopyApply");
        // The background is handed over once even when the lamp has no picture and no pixel
        // differs.
        ASSERT_EQ(r.backgroundsSet.size(), 1u);
        const QImage bg = r.backgroundsSet.back();
        // Four probes pin the painted box. For a 4 x 3 lamp drawn at (100, 200), (100, 200) and
        // (103, 202) are its corners, while (104, 203) and (99, 199) lie just outside and must
        // keep the ground colour.
        const QRgb at = bg.pixel(c.drawnAt);
        EXPECT_EQ(at, c.withPicture ? 0xFFABCDEFu : 0xFF101010u);
        EXPECT_EQ(bg.pixel(c.drawnAt + QPoint(3, 2)), at);
        EXPECT_EQ(bg.pixel(c.drawnAt + QPoint(4, 3)), 0xFF101010u);
        EXPECT_EQ(bg.pixel(c.drawnAt - QPoint(1, 1)), 0xFF101010u);
        EXPECT_EQ(r.edited, 1);
    }
}

TEST(LampExportBatch, CopyKeysATransparentLampsPicture)
{
    ExportRig r;
    r.records.push_back(backgroundRecord(20, 20));
    r.background = solidPicture(20, 20, 0xFF101010u);
    QImage p = solidPicture(4, 3, 0xFFABCDEFu);
    // The bottom-left pixel sets the key colour, and (3, 0) repeats it away from that corner. With
    // the lamp at (2, 2) they fall on (2, 4) and (5, 2) of the background.
    p.setPixel(0, 2, 0xFF00FF00u);
    p.setPixel(3, 0, 0xFF00FF00u);
    r.records.push_back(lampRecord({2, 2, 4, 3, 1, {1}, {{2, p}}, true}));
    r.open();
    apply(r, "CopyType", kBatchOn1, "CopyApply");
    const QImage bg = r.background;
    EXPECT_EQ(bg.pixel(2, 2), 0xFFABCDEFu);
    EXPECT_EQ(bg.pixel(5, 2), 0xFF101010u) << "the key colour lets the background through";
    EXPECT_EQ(bg.pixel(2, 4), 0xFF101010u);
}

TEST(LampExportBatch, SetToGraphicAppliesTheChosenOptions)
{
    struct Case {
        const char* name;
        bool transparent, clearText, noOutline, rectangle, clearUnused;
    };
    const Case cases[] = {
        {"every box off", false, false, false, false, false},
        {"every box on", true, true, true, true, true},
        {"clear unused alone", false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRig r;
        // Each picture carries its slot number in blue. Slots 4, 5, 6, 9, 19, 20 and 24 belong to
        // no numbered state, so they are the ones clearing may remove.
        LampSpec spec{1, 1, 3, 2, 1, {1, 2}, {}};
        for (int slot : {2, 3, 4, 5, 6, 9, 17, 18, 19, 20, 24})
            spec.pictures.emplace_back(slot, solidPicture(3, 2, 0xFF000000u | static_cast<unsigned>(slot)));
        tamb::RecTags t;
        ASSERT_TRUE(lampRecord(spec).decode(t));
        // Tags 7 and 8 start at the opposite of what the click should write, so a tag left alone
        // cannot pass for one that was set.
        tamb::setTagByte(t.typeTags, 7, 0);
        tamb::setTagByte(t.typeTags, 8, 1);
        tamb::setTagInt(t.typeTags, 10, 3); // a shape with its outline mark
        tamb::setTagByte(t.base, 62, 1);
        t.setCaption(QStringLiteral("WIN"));
        // The texts are stored as a four-byte count, low byte first, then the characters: 3, 0, 0,
        // 0 before WIN. Tag 82 uses two bytes per character, so its count of 1 covers 'A', 0.
        tamb::setTag(t.base, 40, tamb::Bytes{3, 0, 0, 0, 'W', 'I', 'N'});
        tamb::setTag(t.typeTags, 27, tamb::Bytes{2, 0, 0, 0, 'O', 'N'});
        tamb::setTag(t.typeTags, 82, tamb::Bytes{1, 0, 0, 0, 'A', 0});
        std::string why;
        const auto record = tamb::encodeRecord(t, &why);
        ASSERT_TRUE(record.has_value()) << why;
        r.records.push_back(*record);
        r.open();
        // Every box is set in every case, on or off, so the result does not depend on how the
        // window fills them when it opens.
        r.check("Transparent", c.transparent);
        r.check("ClearText", c.clearText);
        r.check("NoOutLine", c.noOutline);
        r.check("Rectangle", c.rectangle);
        r.check("ClearUnused", c.clearUnused);
        r.click("SetGraphicApply");
        const tamb::RecTags a = r.tags(0);
        // The fallback of -1 makes a missing tag fail, as it matches neither 0 nor 1. For tag 9
        // the fallback is 0, so a missing tag passes as not transparent.
        EXPECT_EQ(tamb::tagInt(a.typeTags, 7, -1), 1) << "always a graphic lamp";
        EXPECT_EQ(tamb::tagInt(a.typeTags, 8, -1), c.noOutline ? 0 : 1);
        EXPECT_EQ(tamb::tagInt(a.typeTags, 9, 0), c.transparent ? 1 : 0);
        EXPECT_EQ(tamb::findTag(a.typeTags, 10) != nullptr, !c.rectangle);
        EXPECT_EQ(tamb::findTag(a.base, 62) != nullptr, !c.rectangle);
        // Cleared text takes two forms: tags 63 and 40 stay with a zero count, while 27 and 82 are
        // removed altogether.
        const tamb::Bytes empty(4, 0);
        // Comparing with the option checks both directions: the text must go when the box is on
        // and must survive when it is off.
        EXPECT_EQ(tamb::RecTags::bytes(a.base, 63) == empty, c.clearText);
        EXPECT_EQ(tamb::RecTags::bytes(a.base, 40) == empty, c.clearText);
        EXPECT_EQ(tamb::findTag(a.typeTags, 27) == nullptr, c.clearText);
        EXPECT_EQ(tamb::findTag(a.typeTags, 82) == nullptr, c.clearText);
        // Numbers in slots 0 and 1 only: On1, On2 and their masks stay.
        for (int slot : {2, 3, 17, 18})
            EXPECT_FALSE(tamb::image(a, slot).isNull()) << slot;
        for (int slot : {4, 5, 6, 9, 19, 20, 24})
            EXPECT_EQ(tamb::image(a, slot).isNull(), c.clearUnused) << slot;
        EXPECT_EQ(r.changed, 1);
        EXPECT_EQ(r.refreshed, 1);
        EXPECT_EQ(r.edited, 1);
        // Unlike extraction, which reports a count, this tool finishes without a message.
        EXPECT_TRUE(r.answers.messages.empty());
    }
}
