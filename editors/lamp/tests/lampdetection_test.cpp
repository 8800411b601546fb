// Lamps found in the wizard's mask: Create All in column order with the records it appends,
// areas joined by selections and red pixels, Create Selected across far areas, the pictures cut
// from the sheets, and what a deletion puts back in every view.
#include "wizardrig.h"

#include "editors/layoutrec.h"

#include <algorithm>

using namespace wizardtest;

namespace {

// Compares the pixels of the half-open rectangle from (x, y) and returns at the first mismatch. A
// zero width or height gives true, and nothing here checks bounds, so the area has to lie inside
// the picture.
bool allOf(const devtool::Bmp32& b, int x, int y, int w, int h, std::uint32_t v)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (b.pixel(i, j) != v)
                return false;
    return true;
}

// Tag 4 holds the width and tag 3 the height, hence the swapped order for QRect's x, y, width,
// height. A missing tag reads as -1, which matches none of the expected boxes.
QRect boxOf(Rig& r, int index)
{
    const tamb::RecTags t = r.tags(index);
    return {tamb::tagInt(t.base, 1, -1), tamb::tagInt(t.base, 2, -1), tamb::tagInt(t.base, 4, -1),
            tamb::tagInt(t.base, 3, -1)};
}

// A picture lamp of the layout whose off and on pictures fill its box.
tamb::LayoutRecord existingLamp(int x, int y, int w, int h, int group)
{
    tamb::RecTags t = tamb::RecTags::make(4, x, y, w, h, 7);
    // Group 0 writes no tag 61 at all, and the deletion test counts such lamps as belonging to a
    // wizard whose group was left alone.
    if (group)
        tamb::setTagInt(t.base, 61, group);
    tamb::setTagByte(t.typeTags, 7, 1);
    QImage off(w, h, QImage::Format_ARGB32), on(w, h, QImage::Format_ARGB32);
    off.fill(0xFF111111u);
    on.fill(0xFFEEEEEEu);
    tamb::setImage(t, 1, off, true);
    tamb::setImage(t, 2, on, true);
    return *tamb::encodeRecord(t);
}

} // namespace

// Three areas give two records. The order follows the left edge, so the area at x = 3 comes before
// the one at x = 20 although it lies lower; a scan by rows would reverse them.
TEST(LampDetection, CreateAllMakesOneRecordPerAreaInColumnOrder)
{
    for (const int group : {0, 3}) {
        SCOPED_TRACE(group);
        Rig r;
        r.group = group;
        paint(r.mask, 20, 2, 10, 10, kRigWhite);
        paint(r.mask, 3, 15, 10, 10, kRigWhite);
        // At 4 by 4 this area is too small for a record, so it does not count in Created, yet the
        // click still paints it kMade.
        paint(r.mask, 34, 24, 4, 4, kRigWhite);
        r.open();
        ASSERT_EQ(r.d().view, 0);
        ASSERT_TRUE(r.control("AutoCreate")->isEnabled());
        r.click("AutoCreate");

        ASSERT_EQ(r.records.size(), 2u);
        EXPECT_EQ(boxOf(r, 0), QRect(3, 15, 10, 10));
        EXPECT_EQ(boxOf(r, 1), QRect(20, 2, 10, 10));
        EXPECT_TRUE(allOf(r.d().workMask, 20, 2, 10, 10, LampWizard::Impl::kMade));
        EXPECT_TRUE(allOf(r.d().workMask, 3, 15, 10, 10, LampWizard::Impl::kMade));
        EXPECT_TRUE(allOf(r.d().workMask, 34, 24, 4, 4, LampWizard::Impl::kMade));
        EXPECT_EQ(r.panel(4), QStringLiteral("Created : 2"));
        EXPECT_EQ(r.changed, 1);
        EXPECT_EQ(r.edited, 2);
        // Areas filling their boxes use no key colour: no transparency asked for.
        EXPECT_TRUE(r.transparentCalls.empty());
        for (int n = 0; n < 2; ++n) {
            SCOPED_TRACE(n);
            const tamb::RecTags t = r.tags(n);
            const QRect box = boxOf(r, n);
            EXPECT_EQ(t.type, 4);
            EXPECT_EQ(tamb::tagInt(t.base, 5, 0), -1);
            EXPECT_EQ(t.lampSlots(12), std::vector<int>(12, -2));
            EXPECT_EQ(tamb::tagInt(t.typeTags, 7, -1), 1);
            EXPECT_EQ(tamb::tagInt(t.typeTags, 8, -1), 0);
            EXPECT_EQ(tamb::findTag(t.typeTags, 9), nullptr);
            EXPECT_EQ(tamb::tagInt(t.base, 61, -1), group);
            const QImage off = tamb::image(t, 1), on = tamb::image(t, 2), on2 = tamb::image(t, 3);
            ASSERT_FALSE(off.isNull());
            ASSERT_FALSE(on.isNull());
            ASSERT_FALSE(on2.isNull());
            for (int j = 0; j < box.height(); ++j)
                for (int i = 0; i < box.width(); ++i) {
                    // Picture pixels map to the sheet by adding the box origin: pixel (2, 1) of
                    // the lamp at (3, 15) must equal the sheet's value at (5, 16).
                    const int x = box.x() + i, y = box.y() + j;
                    ASSERT_EQ(off.pixel(i, j), offAt(x, y));
                    ASSERT_EQ(on.pixel(i, j), onAt(x, y));
                    ASSERT_EQ(on2.pixel(i, j), on2At(x, y));
                    // The mark of a finished lamp: off and on swapped in the working copies.
                    ASSERT_EQ(r.d().offCopy.pixel(x, y), onAt(x, y));
                    ASSERT_EQ(r.d().onCopy.pixel(x, y), offAt(x, y));
                }
        }
        EXPECT_EQ(r.d().createdIds.size(), 2u);
    }
}

TEST(LampDetection, AnAreaShortOfItsBoxIsKeyedAndFlaggedTransparent)
{
    Rig r;
    paint(r.mask, 4, 4, 12, 6, kRigWhite); // an L: a bar and a leg down its left side
    paint(r.mask, 4, 10, 6, 6, kRigWhite);
    r.open();
    r.click("AutoCreate");
    ASSERT_EQ(r.records.size(), 1u);
    // The bar covers columns 4 to 15 and rows 4 to 9, the leg columns 4 to 9 and rows 10 to 15, so
    // their common box is 12 by 12 with its lower right quarter empty.
    EXPECT_EQ(boxOf(r, 0), QRect(4, 4, 12, 12));
    EXPECT_EQ(r.transparentCalls, std::vector<bool>{true});
    const tamb::RecTags t = r.tags(0);
    EXPECT_EQ(tamb::tagInt(t.typeTags, 9, 0), 1);
    const QImage off = tamb::image(t, 1);
    EXPECT_EQ(qAlpha(off.pixel(11, 11)), 0); // outside the L
    EXPECT_EQ(off.pixel(1, 1), offAt(5, 5));
    // The bottom-left pixel carries the key even though the L covers it.
    EXPECT_EQ(qAlpha(off.pixel(0, 11)), 0);
}

TEST(LampDetection, WhatMakesOneLampAndWhatMakesNone)
{
    {
        SCOPED_TRACE("corner touch");
        Rig r;
        // The squares meet only diagonally, at (7, 7) and (8, 8). Two records show that an area
        // grows across pixel edges, not across corners.
        paint(r.mask, 2, 2, 6, 6, kRigWhite);
        paint(r.mask, 8, 8, 6, 6, kRigWhite);
        r.open();
        r.click("AutoCreate");
        ASSERT_EQ(r.records.size(), 2u);
        EXPECT_EQ(boxOf(r, 0), QRect(2, 2, 6, 6));
        EXPECT_EQ(boxOf(r, 1), QRect(8, 8, 6, 6));
    }
    {
        SCOPED_TRACE("white under full alpha");
        Rig r;
        // The search compares all 32 bits, so white with alpha FE is no lamp area: it gets no
        // record and is not even marked kMade.
        paint(r.mask, 2, 2, 8, 8, 0xFEFFFFFFu);
        r.open();
        r.click("AutoCreate");
        EXPECT_TRUE(r.records.empty());
        EXPECT_TRUE(allOf(r.d().workMask, 2, 2, 8, 8, 0xFEFFFFFFu));
        EXPECT_EQ(r.panel(4), QStringLiteral("Created : 0"));
        EXPECT_EQ(r.changed, 0);
    }
    {
        SCOPED_TRACE("selected before Create All");
        Rig r;
        paint(r.mask, 3, 3, 8, 8, kRigWhite);
        paint(r.mask, 25, 10, 8, 8, kRigWhite);
        r.open();
        r.clickAt(28, 12);
        EXPECT_TRUE(allOf(r.d().workMask, 25, 10, 8, 8, LampWizard::Impl::kSelected));
        EXPECT_TRUE(allOf(r.d().display, 25, 10, 8, 8, LampWizard::Impl::kSelected));
        EXPECT_TRUE(r.control("CreateSelected")->isEnabled());
        r.click("AutoCreate");
        ASSERT_EQ(r.records.size(), 1u);
        // The selected area joins the first lamp made instead of getting its own. Columns 3 to 32
        // and rows 3 to 17 give 30 by 15.
        EXPECT_EQ(boxOf(r, 0), QRect(3, 3, 30, 15));
    }
    {
        SCOPED_TRACE("pure red never selected");
        Rig r;
        paint(r.mask, 2, 2, 8, 8, kRigWhite);
        // One half-transparent red pixel counts toward the box without any click: columns 2 to 30
        // and rows 2 to 25 give 29 by 24.
        r.mask.pixel(30, 25) = 0x80FF0000u;
        r.open();
        r.click("AutoCreate");
        ASSERT_EQ(r.records.size(), 1u);
        EXPECT_EQ(boxOf(r, 0), QRect(2, 2, 29, 24));
    }
    {
        SCOPED_TRACE("under six pixels");
        Rig r;
        // One short side is enough to drop the area: 5 wide fails although it is 9 high. Marking
        // it kMade keeps a later search for white from meeting it again.
        paint(r.mask, 2, 2, 5, 9, kRigWhite);
        r.open();
        r.click("AutoCreate");
        EXPECT_TRUE(r.records.empty());
        EXPECT_TRUE(allOf(r.d().workMask, 2, 2, 5, 9, LampWizard::Impl::kMade));
    }
}

TEST(LampDetection, FillsTakeExactColoursWhateverTheEditorsTolerance)
{
    const int saved = devtool::fillTolerance;
    // A fill that heeded this tolerance would take black for white and run across the whole mask.
    // fillTolerance is global state, so its old value is saved first.
    devtool::fillTolerance = 255;
    Rig r;
    paint(r.mask, 2, 2, 8, 8, kRigWhite);
    paint(r.mask, 20, 2, 8, 8, kRigWhite);
    r.open();
    r.clickAt(4, 4);
    EXPECT_TRUE(allOf(r.d().workMask, 20, 2, 8, 8, kRigWhite));
    EXPECT_EQ(r.d().workMask.pixel(0, 0), kRigBlack);
    // A second click takes the selection back. Left selected, the area would join the other one
    // and Create All would make a single lamp.
    r.clickAt(4, 4);
    r.click("AutoCreate");
    // Put back ahead of the first ASSERT, because a failing ASSERT returns from the test and would
    // leave 255 for later tests in this process.
    devtool::fillTolerance = saved;
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(boxOf(r, 0), QRect(2, 2, 8, 8));
}

TEST(LampDetection, CreateSelectedJoinsFarAreasWithTheKeyBetween)
{
    Rig r;
    paint(r.mask, 2, 2, 6, 6, kRigWhite);
    paint(r.mask, 30, 20, 6, 6, kRigWhite);
    r.open();
    r.clickAt(3, 3);
    r.clickAt(31, 21);
    EXPECT_EQ(r.d().selectionCount, 2);
    r.click("CreateSelected");
    ASSERT_EQ(r.records.size(), 1u);
    // Columns 2 to 35 and rows 2 to 25 make 34 by 24. The gap, such as picture pixel (15, 10) at
    // sheet (17, 12), holds the key and comes out transparent.
    EXPECT_EQ(boxOf(r, 0), QRect(2, 2, 34, 24));
    const tamb::RecTags t = r.tags(0);
    EXPECT_EQ(tamb::tagInt(t.typeTags, 9, 0), 1);
    const QImage off = tamb::image(t, 1);
    EXPECT_EQ(qAlpha(off.pixel(15, 10)), 0);
    EXPECT_EQ(off.pixel(1, 1), offAt(3, 3));
    EXPECT_EQ(off.pixel(30, 20), offAt(32, 22));
    EXPECT_TRUE(allOf(r.d().workMask, 30, 20, 6, 6, LampWizard::Impl::kMade));
    EXPECT_EQ(r.d().selectionCount, 0);
    EXPECT_FALSE(r.control("CreateSelected")->isEnabled());
    EXPECT_FALSE(r.control("ClearSelections")->isEnabled());

    // Without a selection the button has nothing to make.
    r.d().createSelected(true);
    // The direct call gets past the disabled button, so createSelected itself has to cope with an
    // empty selection and append nothing.
    EXPECT_EQ(r.records.size(), 1u);
}

TEST(LampDetection, SelectionsToggleAndClear)
{
    Rig r;
    paint(r.mask, 2, 2, 6, 6, kRigWhite);
    r.open();
    r.clickAt(3, 3);
    EXPECT_TRUE(r.control("ClearSelections")->isEnabled());
    r.clickAt(3, 3);
    EXPECT_TRUE(allOf(r.d().workMask, 2, 2, 6, 6, kRigWhite));
    EXPECT_FALSE(r.control("ClearSelections")->isEnabled());
    r.clickAt(3, 3);
    r.click("ClearSelections");
    EXPECT_TRUE(allOf(r.d().workMask, 2, 2, 6, 6, kRigWhite));
    EXPECT_TRUE(allOf(r.d().display, 2, 2, 6, 6, kRigWhite));
    EXPECT_EQ(r.d().selectionCount, 0);
}

TEST(LampDetection, NoOn2SheetStoresNoThirdPicture)
{
    Rig r(40, 30, false);
    paint(r.mask, 2, 2, 8, 8, kRigWhite);
    r.open();
    r.click("AutoCreate");
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_TRUE(tamb::image(r.tags(0), 3).isNull());
    EXPECT_FALSE(tamb::image(r.tags(0), 2).isNull());
}

TEST(LampDetection, DeletingPutsTheSheetsBackByView)
{
    struct Case {
        int view;
        std::uint32_t (*display)(int, int); // null: white
        std::uint32_t workMask;
    };
    const Case cases[] = {
        {0, nullptr, kRigWhite}, {1, offAt, kRigBlack}, {2, onAt, kRigBlack}, {3, on2At, kRigBlack}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        Rig r;
        paint(r.mask, 10, 10, 8, 8, kRigWhite);
        // The first two lamps overlap and belong to the wizard's group. The third has the first
        // one's box but group 2, so it is neither loaded nor deleted.
        r.records = {existingLamp(10, 10, 8, 8, 0), existingLamp(12, 12, 6, 6, 0),
                     existingLamp(10, 10, 8, 8, 2)};
        r.open();
        EXPECT_EQ(r.panel(5), QStringLiteral("Loaded : 2"));
        EXPECT_TRUE(allOf(r.d().workMask, 10, 10, 8, 8, LampWizard::Impl::kExisting));
        // The mark of an existing lamp: lit in the Off view, unlit in the On views.
        EXPECT_EQ(r.d().offCopy.pixel(13, 13), 0xFFEEEEEEu);
        EXPECT_EQ(r.d().onCopy.pixel(13, 13), 0xFF111111u);
        if (c.view != 0)
            r.showView(c.view);
        // The point (13, 13) lies inside both loaded lamps, and one click deletes both.
        r.clickAt(13, 13);
        ASSERT_EQ(r.records.size(), 1u);
        EXPECT_EQ(tamb::tagInt(r.tags(0).base, 61, 0), 2);
        EXPECT_EQ(r.panel(5), QStringLiteral("Loaded : 0"));
        EXPECT_EQ(r.changed, 1);
        for (int y = 10; y < 18; ++y)
            for (int x = 10; x < 18; ++x) {
                ASSERT_EQ(r.d().display.pixel(x, y), c.display ? c.display(x, y) : kRigWhite)
                    << x << "," << y;
                // A deletion in the mask view makes the area white again. In the other three views
                // it turns black, so Create All would find no white there.
                ASSERT_EQ(r.d().workMask.pixel(x, y), c.workMask);
                // The copy of the view on show is left out of these checks; its pixels are
                // compared through display instead.
                if (c.view != 1)
                    ASSERT_EQ(r.d().offCopy.pixel(x, y), offAt(x, y));
                if (c.view != 2)
                    ASSERT_EQ(r.d().onCopy.pixel(x, y), onAt(x, y));
                if (c.view != 3)
                    ASSERT_EQ(r.d().on2Copy.pixel(x, y), on2At(x, y));
                if (c.view != 0)
                    ASSERT_EQ(r.d().maskCopy.pixel(x, y), kRigBlack);
            }
    }
}

TEST(LampDetection, ATransparentCornerIsNoHitAndRefreshMakesCreatedLampsLoaded)
{
    Rig r;
    paint(r.mask, 4, 4, 12, 6, kRigWhite);
    paint(r.mask, 4, 10, 6, 6, kRigWhite);
    paint(r.mask, 25, 5, 8, 8, kRigWhite);
    r.open();
    r.click("AutoCreate");
    ASSERT_EQ(r.records.size(), 2u);
    // The L's box corner (15, 15) is keyed out of its pictures.
    r.d().deleteLampAt(15, 15, LampWizard::Impl::kMade);
    EXPECT_EQ(r.records.size(), 2u);
    r.clickAt(5, 14);
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(boxOf(r, 0), QRect(25, 5, 8, 8));
    EXPECT_EQ(r.panel(4), QStringLiteral("Created : 1"));
    // The area is white again, so Create All finds it anew.
    EXPECT_EQ(r.d().workMask.pixel(5, 5), kRigWhite);

    // After a refresh the remaining lamp counts as loaded, so the DeleteAll button, which takes
    // the wizard's created lamps, leaves it alone.
    r.wizard->refresh();
    EXPECT_EQ(r.panel(5), QStringLiteral("Loaded : 1"));
    r.click("DeleteAll");
    EXPECT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.panel(4), QStringLiteral("Created : 0"));

    // Before a refresh Delete Created takes the wizard's own lamps.
    r.click("AutoCreate");
    ASSERT_EQ(r.records.size(), 2u);
    r.click("DeleteAll");
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(boxOf(r, 0), QRect(25, 5, 8, 8));
}

TEST(LampDetection, AnAreaNeedingManyPendingSeedsIsSelectedWhole)
{
    // A comb: one white spine down the left edge with a white tooth on every other row. Every
    // tooth waits as a seed while the spine is filled, far more than a fixed stack of 32,767.
    constexpr int kTall = 70000;
    Rig r(4, kTall);
    for (int y = 0; y < kTall; ++y) {
        r.mask.pixel(0, y) = kRigWhite;
        // Even rows are white from column 0 to 3, odd rows only in column 0, so the 35,000 teeth
        // connect through the spine alone.
        if (y % 2 == 0)
            paint(r.mask, 1, y, 3, 1, kRigWhite);
    }
    r.open();
    r.d().toggleSelection(0, 0);
    EXPECT_EQ(std::count(r.d().workMask.pixels.begin(), r.d().workMask.pixels.end(), kRigWhite), 0);
    EXPECT_EQ(r.d().workMask.pixel(3, kTall - 2), LampWizard::Impl::kSelected);
    EXPECT_EQ(r.d().display.pixel(3, kTall - 2), LampWizard::Impl::kSelected);
}

TEST(LampDetection, FaintRedJoinsEveryLampAndSelectionsOnlyTheFirst)
{
    Rig r;
    paint(r.mask, 2, 2, 6, 6, kRigWhite);
    paint(r.mask, 20, 2, 6, 6, kRigWhite);
    paint(r.mask, 10, 20, 6, 6, kRigWhite);
    r.mask.pixel(35, 25) = 0x80FF0000u;
    r.open();
    r.clickAt(11, 21);
    r.click("AutoCreate");
    ASSERT_EQ(r.records.size(), 2u);
    // The red pixel at (35, 25) stretches both boxes, which would otherwise end well short of it:
    // columns 2 to 35 here and columns 20 to 35 for the second lamp, with rows 2 to 25 in both.
    EXPECT_EQ(boxOf(r, 0), QRect(2, 2, 34, 24));
    EXPECT_EQ(boxOf(r, 1), QRect(20, 2, 16, 24));
    EXPECT_TRUE(allOf(r.d().workMask, 10, 20, 6, 6, LampWizard::Impl::kMade));
    // The red pixel keeps its colour instead of turning kMade, which is why the second lamp still
    // finds it.
    EXPECT_EQ(r.d().workMask.pixel(35, 25), 0x80FF0000u);
    // The first lamp holds the selected area's pictures, the second only its own area.
    EXPECT_EQ(tamb::image(r.tags(0), 1).pixel(9, 19), offAt(11, 21));
    EXPECT_EQ(qAlpha(tamb::image(r.tags(1), 1).pixel(0, 19)), 0);
}
