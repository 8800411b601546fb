// The drawn states a picture Cabinet takes from the designer's tests: lamp slots lit at a level
// in every lamp-bearing renderer, segment patterns on the digits, both kept while the Cabinet
// ticks with its machine feed off; and the item list of record and classic layouts.
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <gtest/gtest.h>

namespace {

tamb::LayoutRecord forcedLampsRecord(tamb::RecTags t)
{
    std::optional<tamb::LayoutRecord> r = tamb::encodeRecord(t);
    EXPECT_TRUE(r.has_value());
    return r ? *r : tamb::LayoutRecord{};
}

// A picture Cabinet over a Background and the records, renderers built.
void forcedLampsShow(Cabinet& c, const std::vector<tamb::LayoutRecord>& records)
{
    c.layout.makeBlank(200, 150, 0x102030);
    for (const tamb::LayoutRecord& r : records)
        c.layout.records.push_back(r);
    c.layout.rebuild();
    c.hasLayout = true;
    c.buildComponentRenderers(c.layout);
    c.rebuildComponentIndex();
}

} // namespace

TEST(ForcedLampStates, LampSlotsAndDigitsKeepWhatTheTestsGave)
{
    Cabinet c(nullptr);
    c.machineFeedOff = true;
    tamb::RecTags lamp = tamb::RecTags::make(4, 10, 10, 20, 20, 1);
    lamp.setLampSlots({1, 2, 3, 4, 5, 6, -2, -2, -2, -2, -2, -2});
    tamb::RecTags band = tamb::RecTags::make(8, 40, 10, 40, 100, 0);
    band.setLampSlots(std::vector<int>(40, 7));
    forcedLampsShow(c, {forcedLampsRecord(lamp), forcedLampsRecord(band),
                        forcedLampsRecord(tamb::RecTags::make(14, 100, 10, 30, 50, 3))});
    ASSERT_EQ(c.lampRenderers.size(), 1u);
    ASSERT_EQ(c.bandReels.size(), 1u);
    ASSERT_EQ(c.segmentSlots.size(), 1u);
    struct Case {
        int slot;
        bool on;
        int level;
        bool lampLit;
        int lampLevel;
        bool bright;
    };
    const Case cases[] = {
        {4, true, 511, true, 255, true}, // the bright test level: full and highlighted
        {5, true, 100, true, 100, false},
        {4, false, 255, false, -1, false},
        {30, true, 255, false, -1, false}, // past the lamp's twelve inputs; the band reel has it
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.slot);
        c.forceLampState(k.slot, k.on, k.level);
        const LampDraw& d = *c.lampRenderers[0].draw;
        if (k.slot < 12) {
            EXPECT_EQ(((d.litMask >> k.slot) & 1u) != 0, k.lampLit);
            if (k.lampLevel >= 0)
                EXPECT_EQ(d.level[static_cast<std::size_t>(k.slot)], k.lampLevel);
            EXPECT_EQ(d.flag[static_cast<std::size_t>(k.slot)] != 0, k.bright);
        }
        EXPECT_EQ(c.bandReels[0].lampStates[static_cast<std::size_t>(k.slot)], k.on ? 1 : 0);
    }
    c.forceLampState(-1, true, 255);
    c.forceLampState(64, true, 255); // out of every renderer's range: nothing
    c.setAlphaDisplayLevel(91);
    EXPECT_EQ(c.segmentSlots[0].forcedWord, 91);
    // Ticks without a machine feed change none of it.
    for (int i = 0; i < 3; ++i)
        c.tickOnce();
    EXPECT_TRUE((c.lampRenderers[0].draw->litMask >> 5) & 1u);
    EXPECT_EQ(c.bandReels[0].lampStates[30], 1);
    EXPECT_EQ(c.segmentSlots[0].forcedWord, 91);
    QImage frame(200, 150, QImage::Format_ARGB32);
    c.resize(200, 150);
    c.render(&frame);
    EXPECT_EQ(c.segmentSlots[0].forcedWord, 91) << "painting reads no machine digit";
}

TEST(ForcedLampStates, ItemListOfRecordAndClassicLayouts)
{
    Cabinet c(nullptr);
    forcedLampsShow(c, {rigtest::lampRecord(1, 10, 20, 30, 40), rigtest::lampRecord(2, 50, 60, 10, 10)});
    const std::vector<ItemRect> items = c.itemList();
    ASSERT_EQ(items.size(), 3u) << "every record, the Background too";
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].kind, 9);
        EXPECT_EQ(items[i].id, static_cast<int>(i));
    }
    EXPECT_EQ(QRect(items[1].x, items[1].y, items[1].width, items[1].height), QRect(10, 20, 30, 40));

    // A classic layout lists its typed entries.
    Cabinet classic(nullptr);
    classic.layout = tamb::Layout{};
    classic.hasLayout = true;
    classic.designAddComponent(2, QPoint(10, 10));
    classic.designAddComponent(6, QPoint(80, 10));
    std::vector<int> kinds;
    for (const ItemRect& it : classic.itemList())
        kinds.push_back(it.kind);
    EXPECT_EQ(kinds, (std::vector<int>{2, 6}));
}
