// Overlays, Blocks and Borders, the border's inner rectangle and picture, and the tidying of a
// layout's pictures and lamps, on layouts made here and run through the main form's items.
#include "ui/designcommands.h"
#include "ui/tests/designfixture.h"

#include <QStatusBar>

#include <filesystem>
#include <set>

using designtest::argb;
using designtest::DesignWindow;
using designtest::filled;
using designtest::graphicLamp;
using designtest::lamp;
using designtest::numbered;

// ---- the border's geometry and picture

TEST(OverlaysBlocksBorders, BorderInnerRect)
{
    // outer and members are in layout coordinates, while inner is measured from outer's own
    // corner.
    struct Case {
        const char* name;
        QRect outer;
        std::vector<QRect> members;
        QRect inner;
    };
    // Four bars around an empty middle, inside an outer rectangle at (5, 7).
    const std::vector<QRect> ring = {QRect(15, 17, 80, 10), QRect(15, 87, 80, 10), QRect(15, 27, 10, 60),
                                     QRect(85, 27, 10, 60)};
    // Small members strewn over the whole area, with no clear ring among them. Some stick out: at
    // i = 157 the member starts at x = 104 and is 2 wide, one pixel past the outer rectangle's
    // right edge.
    std::vector<QRect> many;
    for (int i = 0; i < 200; ++i)
        many.push_back(QRect(5 + (i * 7) % 100, 7 + (i * 13) % 100, 1 + i % 3, 1 + i % 2));
    // In the ring the free middle runs from x = 25 up to the right bar at 85, and from y = 27 up
    // to the lower bar at 87. Less the outer corner (5, 7) that is (20, 20), 60 x 60. Where a
    // member covers the centre, or there is none, the whole outer rectangle comes back.
    const std::vector<Case> cases = {
        {"a ring gives its inner edges", QRect(5, 7, 100, 100), ring, QRect(20, 20, 60, 60)},
        {"the centre inside a member", QRect(9, 9, 32, 22), {QRect(10, 10, 30, 20)}, QRect(0, 0, 32, 22)},
        {"no member", QRect(0, 0, 40, 30), {}, QRect(0, 0, 40, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(borderInnerRect(c.outer, c.members), c.inner);
    }
    // Two hundred members end, and what they leave lies inside the outer rectangle.
    const QRect r = borderInnerRect(QRect(5, 7, 100, 100), many);
    // contains() also answers false for a null rectangle, so a result that shrank to nothing fails
    // here too.
    EXPECT_TRUE(QRect(0, 0, 100, 100).contains(r))
        << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

TEST(OverlaysBlocksBorders, BorderImagePixels)
{
    struct Case {
        const char* name;
        int kind;
        QRect inner;
        std::set<std::pair<int, int>> black;
    };
    std::set<std::pair<int, int>> edge, both;
    // Rows 0 and 5 and columns 0 and 6 are the rim of a 7 x 6 picture. The corners are inserted
    // twice, which a set ignores.
    for (int x = 0; x < 7; ++x)
        edge.insert({x, 0}), edge.insert({x, 5});
    for (int y = 0; y < 6; ++y)
        edge.insert({0, y}), edge.insert({6, y});
    both = edge;
    // The inner rectangle (2, 1) 3 x 3: its own edge pixels.
    for (int x = 2; x <= 4; ++x)
        both.insert({x, 1}), both.insert({x, 3});
    // The middle row of the inner rectangle has just its two ends; (3, 2) is inside and must stay
    // clear.
    both.insert({2, 2}), both.insert({4, 2});
    // Outer gets the same inner rectangle as Both, to show that kind 1 does not draw it.
    const std::vector<Case> cases = {
        {"Outer", 1, QRect(2, 1, 3, 3), edge},
        {"Both", 3, QRect(2, 1, 3, 3), both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = borderImage(7, 6, c.kind, 1, 0xFF000000u, 0xFF000000u, c.inner);
        ASSERT_EQ(picture.size(), QSize(7, 6));
        // Every pixel is compared, so stray ink counts as well as missing ink. What is not black
        // must be 0, fully transparent.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(picture.pixel(x, y), c.black.count({x, y}) ? 0xFF000000u : 0u) << x << "," << y;
    }
}

// ---- overlays

TEST(OverlaysBlocksBorders, OverlaysOnComponents)
{
    tamb::RecTags elsewhere = lamp({2}, 50, 50);
    // Tag 61 holds the component's screen; 2 keeps it off the screen the window opens on.
    tamb::setTagInt(elsewhere.base, 61, 2);
    // Record 0 is the layout's own, so the components made here start at index 1, and count() is
    // one more than their number.
    DesignWindow dw({lamp({1}, 10, 10, 30, 20), elsewhere});

    // Not drawn on this screen: its rendering is empty and nothing changes.
    const tamb::Bytes away = dw.bytes(2);
    dw.select({2});
    dw.trigger("CreateOverlayClick");
    EXPECT_EQ(dw.bytes(2), away);
    EXPECT_FALSE(dw.edited());

    dw.select({1});
    dw.trigger("CreateOverlayClick");
    // findTag returns a pointer, so the record is kept in a named local for as long as overlay is
    // used.
    const tamb::RecTags withOverlay = dw.at(1);
    const tamb::RecTagEntry* overlay = tamb::findTag(withOverlay.base, 54);
    ASSERT_NE(overlay, nullptr);
    // The overlay is a picture of the component as drawn and takes its size, 30 x 20.
    EXPECT_EQ(imageFromBmpBytes(overlay->value).size(), QSize(30, 20));
    EXPECT_TRUE(dw.edited());

    // Deleting where there is none still counts as an edit.
    dw.w().layoutEdited = false;
    dw.select({2});
    dw.trigger("DeleteOverlayClick");
    EXPECT_EQ(tamb::findTag(dw.at(2).base, 54), nullptr);
    EXPECT_TRUE(dw.edited());

    dw.select({1});
    dw.trigger("DeleteOverlayClick");
    EXPECT_EQ(tamb::findTag(dw.at(1).base, 54), nullptr);
}

TEST(OverlaysBlocksBorders, DeleteAllOverlaysCountsWhatItRemoved)
{
    auto overlaid = [](int x) {
        tamb::RecTags t = lamp({1}, x);
        tamb::setTag(t.base, 54, imageToBmpBytes(filled(4, 4, 0xFF00FF00u)));
        return t;
    };
    // Put on screen 2 to show that the command reaches past the screen in view. It needs no
    // selection either.
    tamb::RecTags second = overlaid(60);
    tamb::setTagInt(second.base, 61, 2);
    DesignWindow dw({overlaid(10), second, lamp({3}, 100)});
    dw.trigger("DeleteAllOverlays1Click");
    for (std::size_t i : {1u, 2u, 3u})
        EXPECT_EQ(tamb::findTag(dw.at(i).base, 54), nullptr) << i;
    EXPECT_TRUE(dw.edited());

    // Here a run that removes nothing is no edit, unlike DeleteOverlayClick on a selected
    // component without an overlay.
    dw.w().layoutEdited = false;
    dw.trigger("DeleteAllOverlays1Click");
    EXPECT_FALSE(dw.edited()) << "nothing left to remove";
}

// ---- blocks

TEST(OverlaysBlocksBorders, BlockGathersTheSelection)
{
    DesignWindow dw({lamp({1}, 10, 10), lamp({2}, 50, 20), lamp({3}, 30, 60)});
    dw.trigger("CreateBlockClick");
    EXPECT_EQ(dw.count(), 4u) << "nothing selected, nothing made";

    dw.select({1, 2, 3});
    dw.trigger("CreateBlockClick");
    ASSERT_EQ(dw.count(), 5u);
    const tamb::RecTags block = dw.at(4);
    EXPECT_EQ(block.type, 29);
    // The Block is the rectangle around its members. Base tags 1 and 2 are left and top, 4 is the
    // width and 3 the height. The lamps are 20 x 20, so the right edge is 50 + 20 = 70 and the
    // bottom 60 + 20 = 80, which gives 60 x 70 from (10, 10).
    EXPECT_EQ(tamb::tagInt(block.base, 1, 0), 10);
    EXPECT_EQ(tamb::tagInt(block.base, 2, 0), 10);
    EXPECT_EQ(tamb::tagInt(block.base, 4, 0), 60);
    EXPECT_EQ(tamb::tagInt(block.base, 3, 0), 70);
    EXPECT_TRUE(dw.cab().selection.empty());
    // Membership is kept by record id, not by index, so the expected ids are gathered from the
    // records in layout order.
    std::vector<std::uint32_t> ids;
    for (int i : {1, 2, 3}) {
        EXPECT_TRUE(dw.cab().isBlockMember(i)) << i;
        ids.push_back(dw.cab().layout.records[std::size_t(i)].id);
    }
    EXPECT_EQ(dw.cab().groupMemberIds(4), ids);
    EXPECT_FALSE(dw.edited()) << "Blocks are design aids";

    // UnBlock with a selection does nothing, even with the Block highlighted.
    dw.cab().highlightItem(9, 4);
    dw.cab().selection = {1};
    dw.trigger("UnBlockClick");
    EXPECT_EQ(dw.count(), 5u);

    // With the selection empty, the same highlight is enough for UnBlock to act on the Block.
    dw.cab().selection.clear();
    dw.cab().highlightItem(9, 4);
    dw.trigger("UnBlockClick");
    ASSERT_EQ(dw.count(), 4u);
    // Just the Block's own record goes; the lamps, type 4, stay at their indexes and are free
    // again.
    for (int i : {1, 2, 3}) {
        EXPECT_FALSE(dw.cab().isBlockMember(i)) << i;
        EXPECT_EQ(dw.at(std::size_t(i)).type, 4);
    }
    EXPECT_FALSE(dw.edited());
}

// ---- borders

TEST(OverlaysBlocksBorders, BorderOnScreenTwoAndDeleteAllBorders)
{
    auto onTwo = [](tamb::RecTags t) {
        tamb::setTagInt(t.base, 61, 2);
        return t;
    };
    DesignWindow dw({lamp({1}, 10, 10), onTwo(lamp({2}, 20, 20)), onTwo(lamp({3}, 60, 20))});
    // The number is the kind of border, as borderImage takes it: 1 is Outer, 3 is Both.
    dw.trigger("CreateBorder", 1);
    EXPECT_EQ(dw.count(), 4u) << "a border needs a selection";

    dw.select({1});
    dw.trigger("CreateBorder", 1);
    ASSERT_EQ(dw.count(), 5u);
    // The default kind is not written, so a reader must take a missing tag 4 as Outer.
    EXPECT_EQ(tamb::findTag(dw.at(4).typeTags, 4), nullptr) << "Outer is the default";
    EXPECT_TRUE(dw.cab().isBorderMember(1));

    // The cabinet's screen and the layout's group are set together and then refreshed, so that the
    // lamps of screen 2 are the ones in view and can be selected.
    dw.cab().screenIndex = 2;
    dw.cab().layout.group = 2;
    dw.cab().refreshAfterRecordEdit(false);
    // The first border already marked the layout as edited, so the flag is cleared to make the
    // check further down speak for this border alone.
    dw.w().layoutEdited = false;
    dw.select({2, 3});
    dw.trigger("CreateBorder", 3);
    ASSERT_EQ(dw.count(), 6u);
    const tamb::RecTags border = dw.at(5);
    EXPECT_EQ(border.type, 27);
    EXPECT_EQ(tamb::tagInt(border.base, 61, 0), 2);
    // The two lamps together cover (20, 20) to (80, 40), which is 60 x 20. The border lies one
    // pixel outside on every side: left and top 19, width 62, height 22.
    EXPECT_EQ(tamb::tagInt(border.base, 1, 0), 19);
    EXPECT_EQ(tamb::tagInt(border.base, 2, 0), 19);
    EXPECT_EQ(tamb::tagInt(border.base, 4, 0), 62);
    EXPECT_EQ(tamb::tagInt(border.base, 3, 0), 22);
    // The same tag number means different things in the two lists: tag 4 is the width in base and
    // the border's kind in typeTags.
    EXPECT_EQ(tamb::tagInt(border.typeTags, 4, 0), 3);
    // Tag 6 is four little-endian 32-bit numbers in 16 bytes. The third and fourth, at offsets 8
    // and 12, here equal the border's own size.
    const tamb::Bytes rect = tamb::RecTags::bytes(border.typeTags, 6);
    ASSERT_EQ(rect.size(), 16u);
    EXPECT_EQ(tamb::readLeI32(rect.data() + 8), 62);
    EXPECT_EQ(tamb::readLeI32(rect.data() + 12), 22);
    const QImage picture = argb(imageFromBmpBytes(tamb::RecTags::bytes(border.typeTags, 3)));
    ASSERT_EQ(picture.size(), QSize(62, 22));
    // The corner belongs to the frame and is opaque black; (30, 5), well inside, must have no
    // alpha.
    EXPECT_EQ(picture.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(qAlpha(picture.pixel(30, 5)), 0) << "the frame's inside stays clear";
    EXPECT_TRUE(dw.cab().isBorderMember(2));
    EXPECT_TRUE(dw.cab().isBorderMember(3));
    EXPECT_TRUE(dw.cab().selection.empty());
    EXPECT_TRUE(dw.edited());

    // Borders of every screen go; what they framed stays, in order.
    dw.w().layoutEdited = false;
    // Two borders, one on each screen, leave together: 6 records become 4.
    dw.trigger("DeleteAllBordersClick");
    ASSERT_EQ(dw.count(), 4u);
    for (std::size_t i : {1u, 2u, 3u}) {
        EXPECT_EQ(dw.at(i).type, 4) << i;
        // Each lamp was made with its own index as its number, so slot 0 holding i proves that
        // neither the order nor the contents moved.
        EXPECT_EQ(dw.at(i).lampSlots(12)[0], int(i));
        EXPECT_FALSE(dw.cab().isBorderMember(int(i)));
    }
    // A border is part of the stored layout, so removing it is an edit, whereas making or
    // dissolving a Block is not.
    EXPECT_TRUE(dw.edited()) << "stored records went";
}

TEST(OverlaysBlocksBorders, ABorderTooLargeIsRefused)
{
    DesignWindow dw({lamp({1}, 0, 10, 20000, 20)});
    const QRect wide = dw.cab().componentRect(1);
    // The border adds one pixel on each side, hence the + 2. Should the cap ever be raised past
    // this width, the test stops here with a clear message rather than failing further down.
    ASSERT_GT(wide.width() + 2, Cabinet::kMaxLayoutSide) << "the fixture's component must be past the cap";
    dw.select({1});
    dw.trigger("CreateBorder", 1);
    // Refused before anything is made: no new record, no membership and no edit, just the text in
    // the status bar.
    EXPECT_EQ(dw.count(), 2u);
    EXPECT_TRUE(dw.w().statusBar()->currentMessage().contains(QStringLiteral("too large")));
    EXPECT_FALSE(dw.cab().isBorderMember(1));
    EXPECT_FALSE(dw.edited());
}

// ---------------------------------------------------------------------------------------------

TEST(BitmapHousekeeping, DeleteUnusedBitmaps)
{
    // Three lamp numbers use on pictures 2 to 4, but all twelve slots are filled, and so are the
    // masks, whose slots lie 15 higher.
    tamb::RecTags three = lamp({1, 2, 3});
    for (int slot = 2; slot <= 13; ++slot)
        tamb::setImage(three, slot, filled(20, 20, 0xFF000000u + QRgb(slot)), true);
    for (int slot = 17; slot <= 28; ++slot)
        tamb::setImage(three, slot, filled(20, 20, 0xFF808080u), true);
    tamb::RecTags blendWith = lamp({1, 2, 3, 4, 5, 6, 7, 8}, 60);
    // Type tag 23 marks a blend lamp. The first has an off picture in slot 1, which must go; the
    // second has none and must not be touched.
    tamb::setTagByte(blendWith.typeTags, 23, 1);
    tamb::setImage(blendWith, 1, filled(20, 20, 0xFF0000FFu), true);
    tamb::RecTags blendWithout = lamp({1, 2, 3, 4, 5, 6, 7, 8}, 100);
    tamb::setTagByte(blendWithout.typeTags, 23, 1);
    DesignWindow dw({three, blendWith, blendWithout});
    const tamb::Bytes untouched = dw.bytes(3);
    dw.trigger("DeleteUnusedBitmapsClick");
    const tamb::RecTags after = dw.at(1);
    // Slots 5 to 9 belong to numbers 4 to 8, which this lamp does not have. Slots 10 to 13 are not
    // tied to a lamp number and stay.
    for (int slot = 2; slot <= 13; ++slot)
        EXPECT_EQ(tamb::image(after, slot).isNull(), slot >= 5 && slot <= 9) << "on picture " << slot;
    // The masks follow their pictures: 5 + 15 = 20 up to 9 + 15 = 24 go.
    for (int slot = 17; slot <= 28; ++slot)
        EXPECT_EQ(tamb::image(after, slot).isNull(), slot >= 20 && slot <= 24) << "mask " << slot;
    EXPECT_TRUE(tamb::image(dw.at(2), 1).isNull()) << "a blend lamp's off picture";
    EXPECT_EQ(dw.bytes(3), untouched);
    ASSERT_EQ(dw.boxes(), 1u);
    EXPECT_EQ(dw.lw->asked.boxes[0].title, QStringLiteral("Delete Unused Bitmaps"));
    // Pictures and masks are counted singly: five on pictures, five masks and one off picture make
    // 11.
    EXPECT_EQ(dw.lw->asked.boxes[0].text, QStringLiteral("11 Bitmap(s) Deleted"));
    EXPECT_TRUE(dw.edited());

    // Components other than lamps have nothing for the command to delete. It still reports its
    // count of 0, but leaves the edit flag and the title alone.
    DesignWindow none({tamb::RecTags::make(5, 40, 10, 30, 20, 0), tamb::RecTags::make(10, 5, 5, 20, 10, 0)});
    const QString title = none.w().windowTitle();
    none.trigger("DeleteUnusedBitmapsClick");
    ASSERT_EQ(none.boxes(), 1u);
    EXPECT_EQ(none.lw->asked.boxes[0].text, QStringLiteral("0 Bitmap(s) Deleted"));
    EXPECT_FALSE(none.edited());
    EXPECT_EQ(none.w().windowTitle(), title);
}

TEST(BitmapHousekeeping, OptimiseLampSizes)
{
    tamb::RecTags t = graphicLamp({1, 2}, 100, 50, 40, 40, true);
    // Wholly transparent at first; the loop then paints an opaque block over x 10 to 29 and y 5 to
    // 34, which is 20 x 30.
    QImage off = filled(40, 40, 0);
    for (int y = 5; y <= 34; ++y)
        for (int x = 10; x <= 29; ++x)
            off.setPixel(x, y, 0xFFFF0000u);
    tamb::setImage(t, 1, off, true);
    // The on pictures have contents that change from pixel to pixel, so a cut at the wrong offset
    // would show.
    tamb::setImage(t, 2, numbered(40, 40), true);
    tamb::setImage(t, 3, numbered(40, 40, 0xFF800000u), true);
    // Opaque to its edges, so there is no margin to cut; it must be neither rewritten nor counted.
    tamb::RecTags opaque = graphicLamp({3}, 200, 50, 10, 10, true);
    tamb::setImage(opaque, 1, filled(10, 10, 0xFF00FF00u), true);
    DesignWindow dw({t, opaque});
    const tamb::Bytes opaqueBytes = dw.bytes(2);
    dw.trigger("OptimiseLampsizesClick");
    const tamb::RecTags after = dw.at(1);
    // The lamp moves by the margin cut off, so the visible part stays where it was on the layout:
    // 100 + 10 = 110 and 50 + 5 = 55.
    EXPECT_EQ(tamb::tagInt(after.base, 1, 0), 110);
    EXPECT_EQ(tamb::tagInt(after.base, 2, 0), 55);
    EXPECT_EQ(tamb::tagInt(after.base, 4, 0), 20);
    EXPECT_EQ(tamb::tagInt(after.base, 3, 0), 30);
    EXPECT_EQ(argb(tamb::image(after, 1)), filled(20, 30, 0xFFFF0000u));
    // The off picture alone decides the cut, and the on pictures are cut by the same rectangle.
    // Otherwise the lamp's picture would jump when it lights.
    for (int slot : {2, 3}) {
        SCOPED_TRACE(slot);
        const QImage on = argb(tamb::image(after, slot));
        ASSERT_EQ(on.size(), QSize(20, 30));
        const QImage old = numbered(40, 40, slot == 2 ? 0xFF000000u : 0xFF800000u);
        // Pixel (0, 0) of the new picture has to be pixel (10, 5) of the old one.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(on.pixel(x, y), old.pixel(x + 10, y + 5)) << x << "," << y;
    }
    EXPECT_EQ(dw.bytes(2), opaqueBytes) << "a fully opaque lamp is left";
    ASSERT_EQ(dw.boxes(), 1u);
    EXPECT_EQ(dw.lw->asked.boxes[0].title, QStringLiteral("Optimise lamp sizes"));
    EXPECT_EQ(dw.lw->asked.boxes[0].text, QStringLiteral("1 Lamp(s) Shrunk"));
    EXPECT_TRUE(dw.edited());
}

TEST(BitmapHousekeeping, SetReelBounceKeepsABounceOfTwo)
{
    // The bounce of a type 3 reel is in type tag 21, that of a type 6 reel in tag 153. A reel that
    // has none gets 1, while a value of 2 already there is kept.
    tamb::RecTags two = tamb::RecTags::make(3, 10, 10, 80, 140, 1);
    tamb::setTagInt(two.typeTags, 21, 2);
    tamb::RecTags none = tamb::RecTags::make(3, 100, 10, 80, 140, 2);
    tamb::RecTags disc = tamb::RecTags::make(6, 200, 10, 161, 161, 3);
    DesignWindow dw({two, none, disc});
    dw.trigger("SetReelBounceClick");
    EXPECT_EQ(tamb::tagInt(dw.at(1).typeTags, 21, 0), 2);
    EXPECT_EQ(tamb::tagInt(dw.at(2).typeTags, 21, 0), 1);
    EXPECT_EQ(tamb::tagInt(dw.at(3).typeTags, 153, 0), 1);
    EXPECT_TRUE(dw.edited());
    // Unlike the two commands tested above, this one shows no message box when it is done.
    EXPECT_EQ(dw.boxes(), 0u);
}

TEST(BitmapHousekeeping, BackgroundVisibleToggles)
{
    DesignWindow dw({lamp({1})});
    const tamb::Bytes red = imageToBmpBytes(filled(400, 300, 0xFFFF0000u));
    ASSERT_TRUE(dw.cab().setBackgroundRecord(&red, 400, 300, nullptr));
    // The cabinet gets the size of the picture, so that the background fills what is grabbed.
    dw.cab().resize(400, 300);
    // Samples a point three quarters across and down, clear of the lamp. It is worked out from the
    // grabbed image's own size, which on a high-density screen is larger than 400 x 300. The alpha
    // bits are forced on so that just the colour is compared.
    auto middle = [&dw] {
        const QImage shot = dw.cab().grab().toImage();
        return shot.pixel(shot.width() * 3 / 4, shot.height() * 3 / 4) | 0xFF000000u;
    };
    // Without red here first, the check for "not red" after hiding would prove nothing.
    ASSERT_EQ(middle(), 0xFFFF0000u);
    dw.w().layoutEdited = false;
    dw.trigger("BackgroundVisible1Click");
    EXPECT_TRUE(dw.cab().backgroundHidden);
    EXPECT_NE(middle(), 0xFFFF0000u) << "painted without the background picture";
    // Opening the menu is what brings the check mark up to date, so it is called before each look
    // at the item. The same action object is updated, so the pointer stays good.
    dw.w().newMenuPopup();
    QAction* item = designtest::formItems(dw.w(), "BackgroundVisible1Click").front();
    EXPECT_FALSE(item->isChecked());
    // The second toggle goes through the menu item itself, to show that it leads to the same
    // command.
    item->trigger();
    EXPECT_FALSE(dw.cab().backgroundHidden);
    dw.w().newMenuPopup();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(middle(), 0xFFFF0000u);
    EXPECT_FALSE(dw.edited()) << "nothing of it is stored";
}

TEST(BitmapHousekeeping, UnPublishAsksAndWritesZero)
{
    for (const int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
        SCOPED_TRACE(answer);
        DesignWindow dw({lamp({1})});
        dw.w().setEditMode(true);
        // Header value 150 holds the published state: 2 here, and 0 once the layout is
        // unpublished.
        dw.cab().layout.setHeaderInt(150, 2);
        // As a published layout shows it: the hidden item offered.
        dw.w().formAction(QStringLiteral("ClearPublished1"))->setVisible(true);
        dw.w().formAction(QStringLiteral("ClearPublished1"))->setEnabled(true);
        // The answer is set before the dispatch, because the question is asked and answered inside
        // that call.
        dw.answer(answer);
        dw.w().mainForm->dispatch(QStringLiteral("ClearPublished1Click"), QStringLiteral("OnClick"), nullptr,
                                  nullptr);
        ASSERT_EQ(dw.boxes(), 1u);
        EXPECT_EQ(dw.lw->asked.boxes[0].title, QStringLiteral("Warning"));
        EXPECT_EQ(dw.lw->asked.boxes[0].text, QStringLiteral("UnPublish Layout, Are you Sure?"));
        const bool yes = answer == QMessageBox::Yes;
        // Answering No must leave the 2 as it was and the layout unedited.
        EXPECT_EQ(dw.cab().layout.headerInt(150, -1), yes ? 0 : 2);
        EXPECT_EQ(dw.edited(), yes);
        if (yes) {
            // After a Yes the menu is that of an unpublished layout at once: nothing left to
            // clear, publishing on offer and unchecked, and the lamp image editor available again.
            EXPECT_FALSE(dw.w().formAction(QStringLiteral("ClearPublished1"))->isEnabled());
            EXPECT_TRUE(dw.w().formAction(QStringLiteral("PublishLayout"))->isEnabled());
            EXPECT_FALSE(dw.w().formAction(QStringLiteral("PublishLayout"))->isChecked());
            EXPECT_TRUE(dw.w().formAction(QStringLiteral("LampImageEditor1"))->isEnabled());
        }
    }
    // A layout never marked as published, whose item was not offered: the handler ends without
    // even asking.
    DesignWindow unpublished({lamp({1})});
    unpublished.w().mainForm->dispatch(QStringLiteral("ClearPublished1Click"), QStringLiteral("OnClick"),
                                       nullptr, nullptr);
    EXPECT_EQ(unpublished.boxes(), 0u);
}

TEST(BitmapHousekeeping, StarterLayoutWithAndWithoutItsFile)
{
    testsupport::TempDir folder;
    // The pass without the file has to come first, since both share one folder and the second pass
    // creates the starter in it.
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present);
        DesignWindow dw({lamp({1}), lamp({2}, 50)}, 320, 240);
        dw.w().programFolder = QString::fromStdString(folder.path());
        if (present) {
            std::filesystem::create_directory(folder.file("DefaultLayouts"));
            // Numbers and size differ from the open layout's, so that what is in the window
            // afterwards tells which layout was loaded.
            ASSERT_TRUE(
                layouttest::writeKpw(folder.file("DefaultLayouts/StarterLayout.kpw"),
                                     propstest::layoutWith({lamp({7}), lamp({8}), lamp({9})}, 640, 480)));
        }
        dw.w().layoutEdited = true;
        dw.answer(QMessageBox::No); // leave the edited layout without saving
        dw.w().mainForm->dispatch(QStringLiteral("StarterLayout1Click"), QStringLiteral("OnClick"), nullptr,
                                  nullptr);
        // Both ways end with a fresh, unedited layout, even though the edited one was left without
        // saving.
        EXPECT_FALSE(dw.edited());
        EXPECT_FALSE(dw.w().windowTitle().contains(QStringLiteral("Edited")));
        if (present) {
            ASSERT_EQ(dw.count(), 4u);
            EXPECT_EQ(dw.at(3).lampSlots(12)[0], 9);
            EXPECT_TRUE(dw.cab().layoutPath.empty()) << "a save never overwrites the starter";
        } else {
            // Without the file, just the layout's own record is left. Its size is the 320 x 240
            // that the window had before.
            ASSERT_EQ(dw.count(), 1u) << "the new empty layout";
            EXPECT_EQ(dw.cab().layout.width, 320);
            EXPECT_EQ(dw.cab().layout.height, 240);
        }
    }
}

TEST(BitmapHousekeeping, StarterLayoutStopsWhenLeavingIsCancelled)
{
    DesignWindow dw({lamp({1}), lamp({2}, 50)});
    dw.w().layoutEdited = true;
    dw.answer(QMessageBox::Cancel);
    dw.w().mainForm->dispatch(QStringLiteral("StarterLayout1Click"), QStringLiteral("OnClick"), nullptr,
                              nullptr);
    // Cancel ends the command before anything is replaced: the layout's own record and both lamps
    // are still there, and so is the edit flag.
    EXPECT_EQ(dw.count(), 3u);
    EXPECT_TRUE(dw.edited());
}
