// Design mode's creating side: classic items placed on a point or on the grid, technician panels,
// the background picture and colour, deleting and moving the picked classic item, and the grid
// settings kept in the settings store.
#include "layout/rectags.h"
#include "machine/host/settingsstore.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"

#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A picture Cabinet holding a classic 800x600 layout (typed lists only) in design mode.
std::unique_ptr<Cabinet> classicCanvas(int width = 800, int height = 600)
{
    // The size is set by hand because newLayout would create a Background record, and a layout
    // with records is no longer a classic one. The slots are built from the typed lists by
    // refreshRenderers, so a test that changes those lists calls it again.
    auto cab = std::make_unique<Cabinet>(nullptr);
    cab->layout.width = width;
    cab->layout.height = height;
    cab->hasLayout = true;
    cab->setEditMode(true);
    cab->refreshRenderers();
    return cab;
}

QRect addedBounds(const tamb::LayoutRecord& r)
{
    int x = 0, y = 0, w = 0, h = 0;
    // A record without bounds gives an empty rectangle, which fails the caller's comparison with
    // the expected one.
    if (!r.bounds(x, y, w, h))
        return {};
    return QRect(x, y, w, h);
}

int pressPickKey(Cabinet& cab, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The event goes straight to pickKey, without focus or an event loop. The result is 1 when the
    // key was used for the picked item and 0 when it is left for others.
    QKeyEvent e(QEvent::KeyPress, key, mods);
    return cab.pickKey(&e) ? 1 : 0;
}

techpanel::Panel elevenButtonPanel()
{
    // Switches 10 to 20, where only the first has a caption, so the other ten show what an empty
    // caption turns into.
    techpanel::Panel p;
    p.name = "Test";
    for (int i = 0; i < 11; ++i)
        p.buttons.push_back({10 + i, i == 0 ? std::string("Start") : std::string()});
    return p;
}

} // namespace

TEST(CabinetAdding, ClassicItemsOnAPointOrOnTheGrid)
{
    struct Case {
        const char* name;
        int width;
        QPoint at;
        QPoint wantTopLeft; // of a shape lamp, 24x24
    };
    // The expected corner is the centre less half the lamp's 24 pixels: (185, 220) gives (173,
    // 208), and the middle of the 200 x 600 layout, (100, 300), gives (88, 288). A negative x
    // alone asks for automatic placing; the y of 50 beside it is then ignored.
    const Case cases[] = {
        {"on the point", 800, {30, 40}, {30, 40}},
        {"negative x: the grid centre (185, 220)", 800, {-1, 50}, {185 - 12, 220 - 12}},
        {"a narrow layout: its middle", 200, {-1, -1}, {100 - 12, 300 - 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cab = classicCanvas(c.width);
        // Seven entries already: the next grid cell is the second of the second row.
        cab->layout.bitmaps.resize(2);
        cab->layout.labels.resize(2);
        cab->layout.lamps.resize(3);
        // The numbers 0, 5 and 10 leave gaps, so the expected 11 shows that numbering goes on from
        // the highest one and does not fill holes.
        for (int i = 0; i < 3; ++i) {
            tamb::LayoutLamp& l = cab->layout.lamps[static_cast<std::size_t>(i)];
            l.number = 5 * i;
            l.x = 10 * i, l.y = 10, l.width = l.height = i == 0 ? 0 : 8; // the first has no slot
        }
        cab->refreshRenderers();
        cab->designAddComponent(2, c.at);
        ASSERT_EQ(cab->layout.lamps.size(), 4u);
        const tamb::LayoutLamp& l = cab->layout.lamps.back();
        EXPECT_EQ(QPoint(l.x, l.y), c.wantTopLeft);
        EXPECT_EQ(QSize(l.width, l.height), QSize(24, 24));
        EXPECT_EQ(l.number, 11) << "the next free lamp number";
        EXPECT_EQ(l.onColour, 0xFFFF00u);
        EXPECT_EQ(l.offColour, 0x303000u);
        EXPECT_TRUE(cab->layout.records.empty()) << "the classic layout stays classic";
        EXPECT_TRUE(cab->picked);
        EXPECT_EQ(cab->pickKind, 2);
        // List index and slot differ here: the list holds four lamps, but the first has no size
        // and gets no slot, so entry 3 is shown by slot 2. Mixing the two up would edit the wrong
        // lamp.
        EXPECT_EQ(cab->pickNumber, 2) << "the slot of the new entry";
        EXPECT_EQ(cab->pickedListIndex(), 3);
    }

    // Every kind lands in its own list with its own size.
    auto cab = classicCanvas();
    // Each kind is added to an empty list of its own, so its index is 0 every time. Kind 2 comes
    // before kind 3 because the two lamp lists share one numbering, which the lamp image's number
    // 1 depends on.
    for (int kind : {0, 4, 2, 3, 1, 5, 6}) {
        SCOPED_TRACE(kind);
        cab->designAddComponent(kind, QPoint(-1, -1));
        EXPECT_TRUE(cab->picked) << "the new item is picked";
        EXPECT_EQ(cab->pickKind, kind);
        EXPECT_EQ(cab->pickedListIndex(), 0);
    }
    // Kind 7 has no list among these: the counts that follow must still be one each.
    cab->designAddComponent(7, QPoint(10, 10));
    EXPECT_EQ(cab->layout.bitmaps.size(), 1u);
    EXPECT_EQ(cab->layout.reels.size(), 1u);
    EXPECT_EQ(cab->layout.reels[0].darkness, 255);
    EXPECT_EQ(cab->layout.lampImages.size(), 1u);
    EXPECT_EQ(cab->layout.lampImages[0].number, 1) << "after the shape lamp 0";
    ASSERT_EQ(cab->layout.labels.size(), 1u);
    EXPECT_EQ(cab->layout.labels[0].caption, "Label");
    EXPECT_EQ(cab->layout.sevenSegs.size(), 1u);
    ASSERT_EQ(cab->layout.buttons.size(), 1u);
    EXPECT_EQ(cab->layout.buttons[0].width, 73);
    EXPECT_EQ(cab->layout.buttons[0].caption, "Btn");
    EXPECT_EQ(cab->layout.buttons[0].lamp, -1);
}

TEST(CabinetAdding, RecordKindsAndTheBlankLayout)
{
    Cabinet cab(nullptr);
    cab.designMenuHook = [](const QPoint&, int) {};
    int edited = 0;
    cab.layoutEditedHook = [&edited] { ++edited; };
    // Starts with no layout at all, so the call has to make one first. Here a negative x is moved
    // to the edge and y is kept, giving (0, 20), unlike the automatic placing in a classic layout.
    // Item kind 6 becomes record type 5: the two numberings are separate.
    cab.designAddComponent(6, QPoint(-5, 20));
    ASSERT_EQ(cab.layout.records.size(), 2u);
    EXPECT_EQ(cab.layout.records[0].type, 1u) << "a blank 800x600 layout with its Background first";
    EXPECT_EQ(cab.layout.width, 800);
    EXPECT_EQ(cab.layout.height, 600);
    EXPECT_EQ(cab.layout.backgroundColour, 0xC0C0C0u);
    EXPECT_EQ(cab.layout.records[1].type, 5u);
    EXPECT_EQ(addedBounds(cab.layout.records[1]), QRect(0, 20, 73, 25));
    tamb::RecTags t;
    ASSERT_TRUE(cab.layout.records[1].decode(t));
    // The record keeps the colour with an opaque alpha byte in front. tagInt gives a signed value,
    // so it is cast before it is compared with 0xFFC0C0C0.
    EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(t.typeTags, 2, 0)), 0xFFC0C0C0u);
    // Making the blank layout and adding the button count as one edit.
    EXPECT_EQ(edited, 1);

    // Deleting the picked record.
    ASSERT_TRUE(cab.highlightItem(9, 1));
    // Kind 9 picks by record index, so index 1 is the button and the Background at index 0 stays.
    cab.deleteSelectedItem();
    EXPECT_EQ(cab.layout.records.size(), 1u);
    EXPECT_FALSE(cab.picked);
}

TEST(CabinetAdding, TechnicianPanel)
{
    Cabinet cab(nullptr);
    cab.designMenuHook = [](const QPoint&, int) {};
    techpanel::Panel panel = elevenButtonPanel();
    // A display 400 wide in the blank 800 wide layout is centred at x = (800 - 400) / 2 = 200.
    panel.displayType = 25;
    panel.displayWidth = 400;
    panel.displayHeight = 60;
    panel.displayNumber = 3;
    panel.displayReversed = true;
    panel.refillSwitch = 40;
    int edited = 0;
    cab.layoutEditedHook = [&edited] { ++edited; };
    const QString summary = cab.designAddTechPanel(panel);
    EXPECT_EQ(summary, QStringLiteral("Test panel: the display, 11 buttons, Refill on switch 40"));
    EXPECT_EQ(edited, 1);
    // Background, display, then the buttons in rows stacked up from the bottom.
    ASSERT_EQ(cab.layout.records.size(), 13u);
    EXPECT_EQ(cab.layout.records[1].type, 25u);
    EXPECT_EQ(addedBounds(cab.layout.records[1]), QRect(200, 20, 400, 60));
    tamb::RecTags display;
    ASSERT_TRUE(cab.layout.records[1].decode(display));
    EXPECT_EQ(tamb::tagInt(display.typeTags, 5, 0), 1) << "reversed";
    EXPECT_EQ(tamb::tagInt(display.base, 5, -1), 3);
    // Buttons are 73 x 25 with gaps of 6, so the steps are 79 across and 31 down. Nine fill a row:
    // 9 * 73 + 8 * 6 = 705, and (800 - 705) / 2 gives 47. The last two take 152, so their row
    // starts at (800 - 152) / 2 = 324.
    EXPECT_EQ(addedBounds(cab.layout.records[2]).topLeft(), QPoint(47, 518));
    EXPECT_EQ(addedBounds(cab.layout.records[10]).topLeft(), QPoint(47 + 8 * 79, 518));
    EXPECT_EQ(addedBounds(cab.layout.records[11]).topLeft(), QPoint(324, 549));
    EXPECT_EQ(addedBounds(cab.layout.records[12]).topLeft(), QPoint(324 + 79, 549));
    tamb::RecTags first, last;
    ASSERT_TRUE(cab.layout.records[2].decode(first));
    ASSERT_TRUE(cab.layout.records[12].decode(last));
    EXPECT_EQ(first.caption(), QStringLiteral("Start"));
    // A button without a caption is named after its switch; the eleventh is 10 + 10 = 20. Base tag
    // 5 holds that switch number here and the display number in the display's record.
    EXPECT_EQ(last.caption(), QStringLiteral("SW 20"));
    EXPECT_EQ(tamb::tagInt(last.base, 5, -1), 20);
    // The Refill switch has no record of its own: it is kept in header entry 43.
    EXPECT_EQ(cab.layout.headerInt(43, -1), 40);
    EXPECT_EQ(cab.layout.buttons.size(), 11u) << "the typed lists were rebuilt";

    // Everything present: nothing added, nothing rebuilt.
    EXPECT_TRUE(cab.designAddTechPanel(panel).isEmpty());
    EXPECT_EQ(cab.layout.records.size(), 13u);
    EXPECT_EQ(edited, 1);
    cab.setKeySwitch(2, 255);

    // No Alpha display over a type 7 one.
    Cabinet other(nullptr);
    other.designMenuHook = [](const QPoint&, int) {};
    // This call also creates the Background, which is why the count stays at two when the panel's
    // type 25 display is turned down.
    other.addComponent(7, QPoint(0, 0), QSize(100, 20), nullptr, 0, false, true);
    techpanel::Panel onlyDisplay;
    onlyDisplay.name = "Alpha";
    onlyDisplay.displayType = 25;
    onlyDisplay.displayWidth = onlyDisplay.displayHeight = 10;
    EXPECT_TRUE(other.designAddTechPanel(onlyDisplay).isEmpty());
    EXPECT_EQ(other.layout.records.size(), 2u);

    // A classic layout is refused, not replaced.
    auto classic = classicCanvas(320, 200);
    // One lamp and no records. The width must stay 320, since a replacement would be the blank 800
    // wide layout.
    classic->layout.lamps.resize(1);
    QString told;
    classic->designMessageHook = [&told](const QString& text) { told = text; };
    EXPECT_TRUE(classic->designAddTechPanel(panel).isEmpty());
    EXPECT_FALSE(told.isEmpty());
    EXPECT_TRUE(classic->layout.records.empty());
    EXPECT_EQ(classic->layout.width, 320);
}

TEST(CabinetAdding, BackgroundPictureAndColour)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Larger than the 800 x 600 layout in both directions, so taking over the picture's size shows
    // in width and height.
    QImage art(1024, 768, QImage::Format_RGB32);
    art.fill(QColor(10, 200, 30));
    const QString path = dir.filePath(QStringLiteral("art.png"));
    ASSERT_TRUE(art.save(path));
    const QString notPicture = dir.filePath(QStringLiteral("bad.png"));
    {
        // The inner block ends the QFile's life, which flushes and closes the file before the
        // Cabinet reads it.
        QFile f(notPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }

    Cabinet cab(nullptr);
    cab.newLayout(800, 600);
    // The file has a picture's name but not its contents. It must be refused before the layout's
    // size is touched.
    EXPECT_FALSE(cab.setBackgroundImage(notPicture));
    EXPECT_EQ(cab.layout.width, 800);
    ASSERT_TRUE(cab.setBackgroundImage(path));
    EXPECT_EQ(cab.layout.width, 1024) << "the layout takes the picture's size";
    EXPECT_EQ(cab.layout.height, 768);
    EXPECT_EQ(cab.layoutWidth, 1024);
    tamb::RecTags t;
    ASSERT_TRUE(cab.layout.records[0].decode(t));
    EXPECT_NE(tamb::findTag(t.typeTags, 3), nullptr);
    ASSERT_TRUE(cab.setBackgroundColour(0x123456));
    // The tags decoded earlier describe the record before the colour was set, so it is decoded
    // again.
    ASSERT_TRUE(cab.layout.records[0].decode(t));
    EXPECT_EQ(tamb::findTag(t.typeTags, 3), nullptr) << "the colour removes the picture";
    EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(t.typeTags, 1, 0)), 0xFF123456u);

    // Without a Background record for the screen nothing changes.
    cab.layout.group = 2;
    const std::uint32_t colour = 0x654321;
    // The only Background record was made for another group, so none matches group 2 and the call
    // reports failure.
    EXPECT_FALSE(cab.setBackgroundRecord(nullptr, 0, 0, &colour));

    // A classic layout holds the picture itself.
    auto classic = classicCanvas(320, 200);
    ASSERT_TRUE(classic->setBackgroundImage(path));
    EXPECT_TRUE(classic->layout.hasBackgroundPicture);
    EXPECT_EQ(classic->layout.width, 1024);
    // The stored picture is the record editors' BMP, byte for byte, and reads back as the art.
    const tamb::Bytes& stored = classic->layout.backgroundPicture;
    EXPECT_EQ(stored, imageToBmpBytes(art));
    // A BMP starts with a 14-byte file header and a 40-byte info header, 54 bytes together. The
    // assertion also guards the two reads that follow.
    ASSERT_GE(stored.size(), 54u);
    EXPECT_EQ(stored[0], 'B');
    EXPECT_EQ(stored[1], 'M');
    const QImage storedBack = cappedImageFromBmp(stored);
    ASSERT_EQ(storedBack.size(), art.size());
    EXPECT_EQ(storedBack.pixel(17, 400), art.pixel(17, 400));
    ASSERT_TRUE(classic->setBackgroundColour(0xABCDEF));
    EXPECT_FALSE(classic->layout.hasBackgroundPicture);
    EXPECT_TRUE(classic->layout.backgroundPicture.empty());
    // A classic layout keeps the plain 24-bit colour, without the opaque alpha byte that a
    // Background record gets.
    EXPECT_EQ(classic->layout.backgroundColour, 0xABCDEFu);
}

TEST(CabinetAdding, PickedClassicItemKeys)
{
    auto cab = classicCanvas();
    cab->designAddComponent(2, QPoint(100, 100));
    cab->designAddComponent(2, QPoint(200, 100));
    ASSERT_TRUE(cab->highlightItem(2, 0));
    // Shift moves by 10 and a plain arrow by 1, so (100, 100) becomes (110, 100) and then (110,
    // 99).
    EXPECT_EQ(pressPickKey(*cab, Qt::Key_Right, Qt::ShiftModifier), 1);
    EXPECT_EQ(pressPickKey(*cab, Qt::Key_Up), 1);
    EXPECT_EQ(QPoint(cab->lampSlots[0].x, cab->lampSlots[0].y), QPoint(110, 99));
    EXPECT_EQ(pressPickKey(*cab, Qt::Key_A), 0) << "other keys reach the machine";
    // The keys move only the slot on show. The layout entry keeps its old place until the
    // positions are stored, so this has to run before the layout is read.
    cab->storePositionsInLayout();
    EXPECT_EQ(QPoint(cab->layout.lamps[0].x, cab->layout.lamps[0].y), QPoint(110, 99));
    // Delete removes the picked entry; the later one moves down.
    EXPECT_EQ(pressPickKey(*cab, Qt::Key_Delete), 1);
    ASSERT_EQ(cab->layout.lamps.size(), 1u);
    EXPECT_EQ(cab->layout.lamps[0].x, 200);
    EXPECT_FALSE(cab->picked);
    // A pick that outlived its item moves nothing.
    cab->picked = true;
    // Only slot 0 is left, so slot 5 does not exist. The arrow key is still used up, because
    // something counts as picked, but no lamp moves.
    cab->pickKind = 2;
    cab->pickNumber = 5;
    EXPECT_EQ(pressPickKey(*cab, Qt::Key_Left), 1);
    EXPECT_EQ(cab->lampSlots[0].x, 200);
    cab->deleteSelectedItem();
    EXPECT_EQ(cab->layout.lamps.size(), 1u) << "an index out of range removes nothing";

    // The display rectangle moves too and goes back into the layout.
    auto vfd = classicCanvas();
    vfd->layout.hasAlpha = true;
    vfd->layout.alphaX = 20, vfd->layout.alphaY = 30, vfd->layout.alphaWidth = 160,
    vfd->layout.alphaHeight = 24;
    vfd->refreshRenderers();
    // Kind 8 is the alpha display. A layout has a single one, so its number is 0.
    ASSERT_TRUE(vfd->highlightItem(8, 0));
    EXPECT_EQ(pressPickKey(*vfd, Qt::Key_Down), 1);
    vfd->storePositionsInLayout();
    EXPECT_EQ(QPoint(vfd->layout.alphaX, vfd->layout.alphaY), QPoint(20, 31));

    // The ball unit: Ctrl resizes it within its floor, arrows move it, Delete never removes it.
    auto ball = classicCanvas();
    ball->ballUnit.on = true;
    ball->ballUnit.x = 300, ball->ballUnit.y = 350, ball->ballUnit.w = 44, ball->ballUnit.h = 32;
    ASSERT_TRUE(ball->highlightItem(7, 0));
    EXPECT_EQ(pressPickKey(*ball, Qt::Key_Delete), 0);
    // Ctrl resizes in steps of 4: the first press takes the width from 44 to 40 and the other two
    // leave it at the floor. The height would go from 32 to 28 and is held at 30. Growing again
    // from the floors gives 40 + 4 = 44 and 30 + 4 = 34.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pressPickKey(*ball, Qt::Key_Left, Qt::ControlModifier), 1);
    EXPECT_EQ(ball->ballUnit.w, 40) << "not narrower than 40";
    EXPECT_EQ(pressPickKey(*ball, Qt::Key_Up, Qt::ControlModifier), 1);
    EXPECT_EQ(ball->ballUnit.h, 30) << "not lower than 30";
    EXPECT_EQ(pressPickKey(*ball, Qt::Key_Down, Qt::ControlModifier), 1);
    EXPECT_EQ(pressPickKey(*ball, Qt::Key_Right, Qt::ControlModifier), 1);
    EXPECT_EQ(QSize(ball->ballUnit.w, ball->ballUnit.h), QSize(44, 34));
    EXPECT_EQ(pressPickKey(*ball, Qt::Key_Right, Qt::ShiftModifier), 1);
    EXPECT_EQ(pressPickKey(*ball, Qt::Key_Up), 1);
    EXPECT_EQ(QPoint(ball->ballUnit.x, ball->ballUnit.y), QPoint(310, 349));
}

TEST(CabinetAdding, GridSettingsInTheStore)
{
    // A scripted run keeps the settings as they are.
    Cabinet scripted(nullptr);
    scripted.writesSettings = false;
    scripted.gridX = 13;
    scripted.writeGridSettings();
    std::string stored;
    // The store may already hold an XGrid from elsewhere, so a missing key and any value other
    // than 13 both pass.
    EXPECT_FALSE(vorn::settingsGet("XGrid", stored) && stored == "13");

    Cabinet writer(nullptr);
    writer.writesSettings = true;
    // All four values differ from the defaults of 5, 5, false and false, so a reader that loads
    // nothing cannot pass.
    writer.gridX = 7;
    writer.gridY = 9;
    writer.snapToGrid = true;
    writer.showGrid = true;
    writer.writeGridSettings();
    ASSERT_TRUE(vorn::settingsSet("DragOffscreen", "true"));
    // The two switches are stored in different spellings on purpose: "true" has to read as true
    // and "0" as false.
    ASSERT_TRUE(vorn::settingsSet("DragMove", "0"));
    // A new Cabinet shares no members with the writer, so what it shows can only have come through
    // the store.
    Cabinet reader(nullptr);
    reader.readGridSettings();
    EXPECT_EQ(reader.gridX, 7);
    EXPECT_EQ(reader.gridY, 9);
    EXPECT_TRUE(reader.snapToGrid);
    EXPECT_TRUE(reader.showGrid);
    EXPECT_TRUE(reader.dragOffscreen);
    EXPECT_FALSE(reader.dragMove);

    // Ctrl+G toggles the shown grid and keeps it.
    reader.newLayout(100, 100);
    reader.setEditMode(true);
    reader.writesSettings = true;
    // The grid was read as shown, so one toggle hides it. Writing is switched on for this Cabinet,
    // which lets the next one find the change.
    ASSERT_TRUE(reader.designShortcut(Qt::Key_G));
    EXPECT_FALSE(reader.showGrid);
    Cabinet again(nullptr);
    again.readGridSettings();
    EXPECT_FALSE(again.showGrid);

    // Back to the defaults for the other tests.
    writer.gridX = writer.gridY = 5;
    writer.snapToGrid = writer.showGrid = false;
    writer.writeGridSettings();
    vorn::settingsSet("DragOffscreen", "false");
    vorn::settingsSet("DragMove", "true");
}

TEST(CabinetAdding, BadRecordsAndStaleGroupsLoseNothing)
{
    Cabinet cab(nullptr);
    cab.designMenuHook = [](const QPoint&, int) {};
    cab.newLayout(200, 100);
    cab.setEditMode(true);
    const int a = cab.addComponent(3, QPoint(10, 10), QSize(20, 20), nullptr, 1, false, true);
    const int b = cab.addComponent(3, QPoint(40, 10), QSize(20, 20), nullptr, 2, false, true);
    ASSERT_EQ(b, a + 1);
    // A reference to the vector itself stays valid while records are pasted and deleted; a
    // reference to one element would not.
    auto& recs = cab.layout.records;

    // A clipboard record that does not decode is pasted as it is, without its old group state.
    tamb::LayoutRecord broken;
    broken.type = 3;
    // Three bytes are too few to decode. The group flags are set so that the paste has something
    // to clear: the copy belongs to no group in this layout.
    broken.props = {1, 2, 3};
    broken.inBorder = 1;
    broken.inBlock = 1;
    cab.clipboard = {broken};
    cab.clipboardFull = true;
    cab.pasteAt(QPoint(5, 5));
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs.back().props, (tamb::Bytes{1, 2, 3}));
    EXPECT_EQ(recs.back().inBorder, 0);
    EXPECT_EQ(recs.back().inBlock, 0);
    EXPECT_NE(recs.back().id, 0u);
    // The layout now holds four records, and the index has just the two added components: the
    // Background is not in it either.
    EXPECT_EQ(cab.componentIndex.size(), 2u) << "the undecodable record is not indexed";

    // Member ids without a record are pruned; a group without its owner dissolves.
    const std::uint32_t idA = recs[static_cast<std::size_t>(a)].id,
                        idB = recs[static_cast<std::size_t>(b)].id;
    // Two kinds of stale group are set up. The Block has a real owner with one unknown member, and
    // the Border has a real member but an unknown owner. The flag marks b as held by that Border,
    // so dissolving it must also clear the flag.
    recs[static_cast<std::size_t>(b)].inBorder = 1;
    cab.blockGroups[idA] = {999999, idB};
    cab.borderGroups[999998] = {idB};
    cab.refreshComponentIds();
    EXPECT_EQ(cab.blockGroups[idA], std::vector<std::uint32_t>{idB});
    // Looked up with count, because the index operator would create the very entry that should be
    // gone.
    EXPECT_EQ(cab.borderGroups.count(999998), 0u);
    EXPECT_EQ(recs[static_cast<std::size_t>(b)].inBorder, 0) << "freed from the dissolved Border";

    // Indices out of range are skipped by the group, delete and copy steps.
    cab.blockGroups.clear();
    recs[static_cast<std::size_t>(b)].inBlock = 0;
    cab.addGroupMembers(a, {-1, 99, b});
    EXPECT_EQ(cab.blockGroups[idA], std::vector<std::uint32_t>{idB});
    // The owner is out of range, so no group is made and a must not be marked as a member of one.
    cab.addGroupMembers(99, {a});
    EXPECT_EQ(recs[static_cast<std::size_t>(a)].inBlock, 0);
    // Index 99 is dropped by both copy and delete. Record a owns the Block with b in it, yet only
    // a is removed: four records become three, and the single undo step holds one.
    cab.selection = {a, 99};
    ASSERT_TRUE(cab.copySelected());
    EXPECT_EQ(cab.clipboard.size(), 1u);
    ASSERT_TRUE(cab.deleteSelected(true));
    EXPECT_EQ(recs.size(), 3u);
    ASSERT_EQ(cab.deleteUndo.size(), 1u);
    EXPECT_EQ(cab.deleteUndo.back().size(), 1u) << "only the record removed";
}
