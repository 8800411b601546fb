/*
 * Tests how a screen's Cabinet and its layout follow the screen's window when that is moved or
 * resized. SyncWindow builds a fixed list of eight records, opens the window for screen 1 and
 * turns design mode on, and the tests then address the records by their index. The window's change
 * is written into the geometry of the screen's records, and the screen's copy and the main layout
 * must both show it. Positions are relative to the screen, so a window that moves right and down
 * shifts its components left and up.
 */
#include "windowfixture.h"

#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/screenwindow.h"

#include <QRect>

#include <vector>

namespace {

// Screen 0 means the main screen and is expressed by leaving tag 61 out, not by writing a 0.
tamb::LayoutRecord syncRecord(int type, QRect r, int screen)
{
    tamb::RecTags tags = tamb::RecTags::make(type, r.x(), r.y(), r.width(), r.height(), 0);
    if (screen != 0)
        tamb::setTagInt(tags.base, 61, screen);
    tamb::LayoutRecord out;
    out.type = type;
    EXPECT_TRUE(out.fromRecTags(tags));
    return out;
}

// Gives an empty rectangle for a bad index or a record without bounds. EXPECT_LT does not stop the
// function, so the index is tested again before it is used.
QRect syncBounds(const tamb::Layout& layout, std::size_t index)
{
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_LT(index, layout.records.size());
    if (index >= layout.records.size() || !layout.records[index].bounds(x, y, w, h))
        return {};
    return {x, y, w, h};
}

// Records: 0 the main background, 1 a main lamp, 2 screen 1's header, 3 its background, 4 its
// lamp, 5 a Block around 6 and 7, two of its lamps.
struct SyncWindow {
    windowtest::Boxes boxes;
    MainWindow w{nullptr, nullptr, boxes.neighbours()};
    MainWindow::ScreenWin* screen = nullptr;
    explicit SyncWindow(bool withBackground)
    {
        w.mainCabinet->newLayout(800, 600);
        auto& records = w.mainCabinet->layout.records;
        // Drops the records that newLayout made, so that the indexes in the list above start at 0.
        records.clear();
        records.push_back(syncRecord(1, {0, 0, 800, 600}, 0));
        records.push_back(syncRecord(4, {100, 100, 20, 20}, 0));
        tamb::ScreenHeader h;
        h.number = 1;
        h.width = 640;
        h.height = 480;
        records.push_back(tamb::LayoutRecord::fromScreenHeader(h));
        // Without a background a small lamp fills place 3, which keeps records 4 to 7 at the same
        // index in both variants.
        records.push_back(withBackground ? syncRecord(1, {0, 0, 640, 480}, 1)
                                         : syncRecord(4, {5, 5, 5, 5}, 1));
        records.push_back(syncRecord(4, {100, 100, 20, 20}, 1));
        records.push_back(syncRecord(29, {200, 200, 100, 50}, 1));
        records.push_back(syncRecord(4, {210, 210, 20, 20}, 1));
        records.push_back(syncRecord(4, {250, 210, 20, 20}, 1));
        w.mainCabinet->refreshAfterRecordEdit(false);
        w.screens.clear();
        w.rebuildScreenWindows();
        EXPECT_EQ(w.screens.size(), 1u);
        if (w.screens.empty())
            return;
        // Points into w.screens, so a test must not rebuild or clear that list while it still uses
        // screen.
        screen = &w.screens.front();
        Cabinet* s = screen->cabinet;
        // Records 6 and 7 are now members of the Block and also components in their own right. A
        // move could therefore reach them twice, which the move case below looks for.
        s->addGroupMembers(5, {6, 7});
        w.mainCabinet->editMode = true;
        windowtest::settle();
    }
};

} // namespace

// Left out of the index are the main screen's records 0 and 1, the header 2 and the screen's own
// background 3, which is found through backgroundComponentIndex instead.
TEST(ScreenWindows, AScreenCabinetIndexesOnlyItsOwnScreen)
{
    SyncWindow sw(true);
    ASSERT_TRUE(sw.screen);
    Cabinet* s = sw.screen->cabinet;
    EXPECT_EQ(s->layout.group, 1);
    std::vector<int> indexed;
    for (const auto& e : s->componentIndex)
        indexed.push_back(e.record);
    EXPECT_EQ(indexed, (std::vector<int>{4, 5, 6, 7})) << "not the main screen's lamp 1";
    EXPECT_EQ(backgroundComponentIndex(*s), 3);
    EXPECT_EQ(backgroundComponentIndex(*sw.w.mainCabinet), 0);
}

TEST(ScreenWindows, AScreenWindowKeepsItsLayoutInStepInDesignMode)
{
    struct Case {
        const char* name;
        bool design;
        bool background;
        QPoint move;
        QSize resize;           // empty: unchanged
        bool backgroundFollows; // the screen's Background takes the Cabinet's size
        QRect screenLamp, blockRecord, blockMember;
    };
    // With the window moved by 30,20 the lamp goes from 100,100 to 70,80 and the member from
    // 210,210 to 180,190. A member shifted once by itself and once with its Block would end at
    // 150,170.
    const QRect lamp(100, 100, 20, 20), block(200, 200, 100, 50), member(210, 210, 20, 20);
    const Case cases[] = {
        {"outside design mode nothing changes",
         false,
         true,
         {30, 20},
         {700, 500},
         false,
         lamp,
         block,
         member},
        {"a resize gives the background the window's size",
         true,
         true,
         {},
         {700, 500},
         true,
         lamp,
         block,
         member},
        {"a move leaves components where they were on the desktop, group members once",
         true,
         true,
         {30, 20},
         {},
         true,
         lamp.translated(-30, -20),
         block.translated(-30, -20),
         member.translated(-30, -20)},
        {"without a background nothing changes", true, false, {30, 20}, {}, false, lamp, block, member},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncWindow sw(c.background);
        ASSERT_TRUE(sw.screen);
        MainWindow::ScreenWindow* window = sw.screen->window;
        Cabinet* s = sw.screen->cabinet;
        ASSERT_TRUE(window);
        sw.w.mainCabinet->editMode = c.design;
        const QRect mainLampBefore = syncBounds(sw.w.mainCabinet->layout, 1);
        // A default QPoint is null and a default QSize is empty, so {} in the table means that
        // this change is not made.
        if (!c.move.isNull())
            window->move(window->pos() + c.move);
        if (!c.resize.isEmpty())
            window->resize(c.resize);
        windowtest::settle();
        // The stored corner is the Cabinet's own origin on the desktop, not the corner of the
        // window's frame.
        EXPECT_EQ(sw.screen->topLeft, s->mapToGlobal(QPoint(0, 0)))
            << "the position is followed in every mode";
        if (!c.resize.isEmpty())
            EXPECT_EQ(s->size(), c.resize);
        const QRect background = !c.background         ? QRect(5, 5, 5, 5)
                                 : c.backgroundFollows ? QRect(QPoint(0, 0), s->size())
                                                       : QRect(0, 0, 640, 480);
        // The screen's copy and the main layout are held to the same numbers, so a change that
        // stays in one of them fails here.
        for (const tamb::Layout* l : {&s->layout, &sw.w.mainCabinet->layout}) {
            EXPECT_EQ(syncBounds(*l, 3), background);
            EXPECT_EQ(syncBounds(*l, 4), c.screenLamp);
            EXPECT_EQ(syncBounds(*l, 5), c.blockRecord);
            EXPECT_EQ(syncBounds(*l, 6), c.blockMember);
            EXPECT_EQ(syncBounds(*l, 1), mainLampBefore) << "the main screen's lamp stays";
        }
        tamb::ScreenHeader h;
        ASSERT_TRUE(s->layout.records[2].toScreenHeader(h));
        EXPECT_EQ(h.number, 1);
        // A second call with nothing moved changes nothing more.
        const auto before = s->layout.records;
        // If the corner from before the move were still remembered, this call would apply 30,20
        // again and take the lamp from 70,80 to 40,60.
        sw.w.syncScreenWindow(s);
        EXPECT_EQ(s->layout.records.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(s->layout.records[i].props, before[i].props) << i;
    }
}

// Neither null nor the main Cabinet belongs to an entry of screens. Design mode is on here, so the
// records stay the same because the lookup fails and not because of the mode.
TEST(ScreenWindows, SyncingAnUnknownCabinetDoesNothing)
{
    SyncWindow sw(true);
    const auto before = sw.w.mainCabinet->layout.records;
    sw.w.syncScreenWindow(nullptr);
    sw.w.syncScreenWindow(sw.w.mainCabinet);
    ASSERT_EQ(sw.w.mainCabinet->layout.records.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(sw.w.mainCabinet->layout.records[i].props, before[i].props);
}
