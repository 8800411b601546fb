// Design mode of the Cabinet on a record layout: the hit-test index, resize handles, drags,
// groups that follow a move, menus, drop-onto, nudges and the design keys.
#include "base/testsupport/scopedenv.h"
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Builds a record from its tags and encodes it as the layout stores it. An extraTag of 0 means
// none, while an extraValue of 0 is still written, as for the unpickable reel in IndexAndHitTest.
// ADD_FAILURE is used because the fatal ASSERT macros cannot stand in a function that returns a
// value; the test then goes on with an empty record.
tamb::LayoutRecord designRecord(int type, int x, int y, int w, int h, int extraTag = 0, int extraValue = 0)
{
    tamb::RecTags t = tamb::RecTags::make(type, x, y, w, h, 0);
    if (extraTag)
        rigtest::setScalar(t, extraTag, extraValue, true);
    auto r = tamb::encodeRecord(t);
    if (!r)
        ADD_FAILURE() << "record of type " << type << " does not encode";
    return r ? *r : tamb::LayoutRecord{};
}

// A record whose bounds cannot be read gives a null rectangle, which differs from every rectangle
// the tests expect.
QRect designBounds(const tamb::LayoutRecord& r)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (!r.bounds(x, y, w, h))
        return {};
    return QRect(x, y, w, h);
}

// A picture Cabinet holding a 200x100 record layout in design mode, driven through its
// design handlers with layout points.
struct DesignCanvas {
    std::unique_ptr<Cabinet> cab = std::make_unique<Cabinet>(nullptr);
    // Each menu request in order, as its point and kind: 0 for a selected component or a Border, 1
    // for another component, 2 for empty ground.
    std::vector<std::pair<QPoint, int>> menus;

    // The records go in before setEditMode, after which the component index is ready without a
    // further call. The layout size is set by hand because nothing is loaded here.
    explicit DesignCanvas(std::vector<tamb::LayoutRecord> records)
    {
        cab->layout.makeBlank(200, 100, 0);
        for (auto& r : records)
            cab->layout.records.push_back(std::move(r));
        cab->layoutWidth = 200, cab->layoutHeight = 100;
        // The hook captures this, so a DesignCanvas must stay where it was built.
        cab->designMenuHook = [this](const QPoint& p, int kind) { menus.push_back({p, kind}); };
        cab->setEditMode(true);
    }
    // Record index of the n-th added record (the Background is record 0).
    static int rec(int n) { return n + 1; }
    // Builds the event as Qt reports it: a move has no button of its own but lists the held one,
    // and a release no longer lists the button let go. It then calls the handler directly, with p
    // as both widget and layout point. Moves count as made with the button held, in the hover test
    // too.
    void mouse(QEvent::Type type, QPointF p, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, p, p, type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
        if (type == QEvent::MouseButtonPress)
            cab->recPress(&e, p);
        else if (type == QEvent::MouseMove)
            cab->designMove(&e, p);
        else
            cab->designRelease(&e, p);
    }
    // Makes a single move straight to the end point, so the handlers get the whole distance in one
    // step.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
        mouse(QEvent::MouseMove, to, Qt::LeftButton, mods);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, mods);
    }
    // Reads the record itself, not the component index. The two differ while a drag is under way,
    // and the tests compare them for that reason.
    QRect stored(int n) const { return designBounds(cab->layout.records[static_cast<std::size_t>(rec(n))]); }
    // Returns designKey's answer: in these tests 0 is a key left alone, 2 an arrow key taken for a
    // nudge, and 1 a zoom or Tab key.
    int key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        return cab->designKey(&e);
    }
};

} // namespace

TEST(CabinetDesign, IndexAndHitTest)
{
    // Later records lie on top of earlier ones, so the frame covers the first reel and the border
    // covers the light source.
    DesignCanvas c({designRecord(3, 10, 10, 50, 50),         // reel
                    designRecord(9, 0, 0, 100, 100),         // frame over everything
                    designRecord(43, 150, 10, 20, 20),       // light source
                    designRecord(27, 140, 0, 50, 50),        // border over the light
                    designRecord(3, 70, 10, 10, 10, 9, 0)}); // not pickable
    Cabinet& cab = *c.cab;
    // The index starts with record 1, so componentIndex[0] describes c.rec(0), whereas componentAt
    // and the selection use record indices.
    ASSERT_EQ(cab.componentIndex.size(), 5u) << "the Background is not indexed";
    EXPECT_TRUE(cab.componentIndex[0].resizable);
    EXPECT_FALSE(cab.componentIndex[3].resizable) << "a Border is not resizable by default";
    EXPECT_FALSE(cab.componentIndex[4].pickable);

    struct HitCase {
        const char* name;
        QPointF at;
        bool any;
        int want;
    };
    // Without any, the hit falls through unselected frames, borders and light sources to what lies
    // below; with it the topmost one counts. A rectangle includes its left edge but not its right:
    // the reel covers 10 up to but not including 60.
    const HitCase cases[] = {
        {"the reel under an unselected frame", {20, 20}, false, c.rec(0)},
        {"the frame with any", {20, 20}, true, c.rec(1)},
        {"empty beside the frame", {90, 90}, false, -1},
        {"a light source only with any, under a border", {155, 15}, false, -1},
        {"the border with any", {155, 15}, true, c.rec(3)},
        {"not pickable", {75, 15}, false, -1},
        {"right edge is outside", {60, 20}, false, -1},
    };
    for (const HitCase& h : cases) {
        SCOPED_TRACE(h.name);
        EXPECT_EQ(cab.componentAt(h.at, h.any), h.want);
    }
    // The same point gave -1 above, so only the selection makes the difference.
    cab.setSelection({c.rec(1)});
    EXPECT_EQ(cab.componentAt({90, 90}, false), c.rec(1)) << "a selected frame is hit";
    // With the border gone the light source answers only to any.
    DesignCanvas light({designRecord(43, 10, 10, 20, 20)});
    EXPECT_EQ(light.cab->componentAt({15, 15}, false), -1);
    EXPECT_EQ(light.cab->componentAt({15, 15}, true), light.rec(0));
}

TEST(CabinetDesign, ResizeHandlesAndCursors)
{
    // One component for each handle rule: 3x3 is the smallest with handles, 2x8 is too narrow,
    // 40x40 has full handles, and the last is the same size but locked by tag 8.
    DesignCanvas c({designRecord(3, 10, 10, 3, 3), designRecord(3, 50, 10, 2, 8),
                    designRecord(3, 100, 10, 40, 40), designRecord(3, 150, 10, 40, 40, 8, 1)});
    Cabinet& cab = *c.cab;
    cab.setSelection({c.rec(0)});
    // The result is a sum of edge bits: 1 left, 2 right, 4 top, 8 bottom. The top left corner is 1
    // + 4 = 5.
    EXPECT_EQ(cab.handleAt({10.5, 10.5}), 5) << "3x3 has 1-pixel handles";
    // The middle pixel of the 3x3 is the only one left for moving the component.
    EXPECT_EQ(cab.handleAt({11.5, 11.5}), 0);
    cab.setSelection({c.rec(1)});
    EXPECT_EQ(cab.handleAt({50.5, 10.5}), 0) << "2x8 has none";
    cab.setSelection({c.rec(2)});
    // The y works out at 50, the first row below the component, which covers 10..49.
    EXPECT_EQ(cab.handleAt({100, 100 - 60 + 10}), 0) << "outside";
    EXPECT_EQ(cab.handleAt({139.5, 49.5}), 10) << "5-pixel handles, bottom right";
    // The left handle covers x 100..104, so 105 already belongs to the inside. At y = 30 neither
    // the top nor the bottom handle is near.
    EXPECT_EQ(cab.handleAt({104, 30}), 1);
    EXPECT_EQ(cab.handleAt({105, 30}), 0);
    cab.setSelection({c.rec(3)});
    EXPECT_EQ(cab.handleAt({150, 10}), 0) << "size lock";
    // The point is the top left corner of the third component and would give 5 if that were
    // selected alone.
    cab.setSelection({c.rec(2), c.rec(3)});
    EXPECT_EQ(cab.handleAt({100, 10}), 0) << "two selected";

    // Opposite corners share a cursor: 5 and 10 lie on one diagonal, 6 (right and top) and 9 (left
    // and bottom) on the other.
    const std::pair<int, Qt::CursorShape> cursors[] = {
        {1, Qt::SizeHorCursor},   {2, Qt::SizeHorCursor},   {4, Qt::SizeVerCursor},
        {8, Qt::SizeVerCursor},   {5, Qt::SizeFDiagCursor}, {10, Qt::SizeFDiagCursor},
        {6, Qt::SizeBDiagCursor}, {9, Qt::SizeBDiagCursor}, {0, Qt::ArrowCursor}};
    for (const auto& [bits, shape] : cursors) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(Cabinet::handleCursor(bits), shape);
    }
}

TEST(CabinetDesign, DragsWriteRecordsAtTheRelease)
{
    DesignCanvas c({designRecord(3, 10, 10, 20, 20), designRecord(3, 100, 50, 30, 30)});
    Cabinet& cab = *c.cab;
    int edited = 0;
    cab.layoutEditedHook = [&edited] { ++edited; };

    // Nothing is selected yet, so there are no handles in the way and the press begins a move, not
    // a resize.
    c.mouse(QEvent::MouseButtonPress, {15, 15});
    EXPECT_EQ(cab.selection, std::vector<int>{c.rec(0)}) << "a click selects what it hits, and drags it";
    c.mouse(QEvent::MouseMove, {25, 18});
    // The pointer went by (10, 3), so (10, 10) becomes (20, 13).
    EXPECT_EQ(cab.componentRect(c.rec(0)), QRect(20, 13, 20, 20)) << "the index follows";
    EXPECT_EQ(c.stored(0), QRect(10, 10, 20, 20)) << "the record waits for the release";
    c.mouse(QEvent::MouseButtonRelease, {25, 18});
    EXPECT_EQ(c.stored(0), QRect(20, 13, 20, 20));
    // One edit is reported for the whole drag, not one for each move.
    EXPECT_EQ(edited, 1);

    // Clamped into the layout, unless off-screen dragging is on; snapping goes toward zero.
    // Taken by its middle, away from the selection's handles.
    c.drag({30, 23}, {-95, -90});
    // The pointer went by (-125, -113), which would put the component at (-105, -100); both are
    // held at 0.
    EXPECT_EQ(c.stored(0), QRect(0, 0, 20, 20));
    cab.dragOffscreen = true;
    cab.snapToGrid = true;
    cab.gridX = 1, cab.gridY = 5;
    // The move of (-11, -13) starts from (0, 0). With a grid of 5, -13 becomes -10; rounding down
    // would give -15.
    c.drag({10, 10}, {-1, -3});
    EXPECT_EQ(c.stored(0), QRect(-11, -10, 20, 20)) << "x not snapped with a grid of 1, y toward zero";
    cab.dragOffscreen = cab.snapToGrid = false;

    // Without dragMove a press on another component only selects it.
    cab.dragMove = false;
    // The first component is selected so that the press has to change the selection, which shows
    // that it was handled although nothing moved.
    cab.setSelection({c.rec(0)});
    c.drag({110, 60}, {150, 60});
    EXPECT_EQ(c.stored(1), QRect(100, 50, 30, 30));
    EXPECT_EQ(cab.selection, std::vector<int>{c.rec(1)});

    // A selected keep-square component resized by its bottom edge takes the height as width.
    tamb::RecTags t;
    ASSERT_TRUE(cab.layout.records[c.rec(1)].decode(t));
    // Tag 62 makes the component keep-square. It has to go through decode and fromRecTags, because
    // the record stores its tags encoded.
    rigtest::setScalar(t, 62, 1, true);
    ASSERT_TRUE(cab.layout.records[c.rec(1)].fromRecTags(t));
    // The record was changed behind the index's back, so the index is rebuilt before the drag
    // reads it.
    cab.rebuildComponentIndex();
    cab.setSelection({c.rec(1)});
    // Row 79 is the last of 50..79 and x = 115 is clear of the corners, so the press takes the
    // bottom handle alone. Ten pixels more make the height 40, and the width follows. Resizing
    // works although dragMove is still off.
    c.drag({115, 79}, {115, 89});
    EXPECT_EQ(c.stored(1), QRect(100, 50, 40, 40));
}

TEST(CabinetDesign, BorderMembersFollowAMoveNotAResize)
{
    DesignCanvas c({designRecord(27, 10, 10, 60, 60), designRecord(3, 20, 20, 10, 10),
                    designRecord(3, 120, 20, 10, 10)});
    Cabinet& cab = *c.cab;
    auto& recs = cab.layout.records;
    // Groups refer to components by id and not by record index, so the test gives out small known
    // ids.
    recs[c.rec(0)].id = 1, recs[c.rec(1)].id = 2, recs[c.rec(2)].id = 3;
    // Membership is kept twice: inBorder marks the member, and borderGroups lists it under its
    // Border's id. A group built by hand has to set both.
    recs[c.rec(1)].inBorder = 1;
    cab.borderGroups[1] = {2, 99}; // 99 is a stale id: skipped

    cab.setSelection({c.rec(0)});
    c.mouse(QEvent::MouseButtonPress, {40, 40});
    c.mouse(QEvent::MouseMove, {45, 43});
    EXPECT_EQ(cab.componentRect(c.rec(1)), QRect(20, 20, 10, 10))
        << "a selection move moves only the selection";
    c.mouse(QEvent::MouseButtonRelease, {45, 43});
    EXPECT_EQ(c.stored(0), QRect(15, 13, 60, 60));
    EXPECT_EQ(c.stored(1), QRect(25, 23, 10, 10)) << "the member followed at the release";

    // Resizing a Border keeps its members in place.
    ASSERT_TRUE(cab.setComponentRect(c.rec(0), 15, 13, 80, 80));
    EXPECT_EQ(c.stored(1), QRect(25, 23, 10, 10));
    // Moving it by setComponentRect moves them.
    ASSERT_TRUE(cab.setComponentRect(c.rec(0), 5, 3, 80, 80));
    EXPECT_EQ(c.stored(1), QRect(15, 13, 10, 10));
    EXPECT_EQ(c.stored(2), QRect(120, 20, 10, 10)) << "not a member";

    // A Shift click on a member neither selects nor deselects it.
    c.mouse(QEvent::MouseButtonPress, {16, 14}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(cab.selection.empty());
}

TEST(CabinetDesign, GroupCyclesEndAndBadIndicesAreRefused)
{
    DesignCanvas c(
        {designRecord(29, 10, 10, 50, 50), designRecord(27, 10, 10, 50, 50), designRecord(3, 20, 20, 5, 5)});
    Cabinet& cab = *c.cab;
    auto& recs = cab.layout.records;
    recs[c.rec(0)].id = 1, recs[c.rec(1)].id = 2, recs[c.rec(2)].id = 3;
    cab.blockGroups[1] = {2};
    // Following the groups without remembering what was visited would go round between ids 1 and 2
    // without end.
    cab.borderGroups[2] = {1, 3}; // the Border gathers the Block that holds it
    // The move is (10, 20), and each record may take it only once: the reel goes from (20, 20) to
    // (30, 40), and a second visit would carry it on to (40, 60).
    ASSERT_TRUE(cab.setComponentRect(c.rec(0), 20, 30, 50, 50));
    EXPECT_EQ(c.stored(1), QRect(20, 30, 50, 50));
    EXPECT_EQ(c.stored(2), QRect(30, 40, 5, 5));
    EXPECT_EQ(c.stored(0), QRect(20, 30, 50, 50));

    EXPECT_FALSE(cab.setComponentRect(-1, 0, 0, 1, 1));
    EXPECT_FALSE(cab.setComponentRect(99, 0, 0, 1, 1));
    EXPECT_FALSE(cab.isBorderMember(99));
    EXPECT_TRUE(cab.componentRect(99).isNull());
    // Three bytes are too few for a tag list, so decoding fails and setComponentRect has to give
    // up before it writes anything.
    tamb::LayoutRecord broken;
    broken.type = 3;
    broken.props = {1, 2, 3};
    recs.push_back(broken);
    EXPECT_FALSE(cab.setComponentRect(static_cast<int>(recs.size()) - 1, 0, 0, 1, 1));
    EXPECT_EQ(recs.back().props, (tamb::Bytes{1, 2, 3})) << "an undecodable record is left as it is";

    // Leaving design mode removes the Block records and keeps the others.
    cab.setEditMode(false);
    // Background, Block, Border, reel and the broken record were five; without the Block the
    // Border moves up to index 1. Record indices therefore do not survive leaving design mode, but
    // ids do.
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[1].type, 27u);
    EXPECT_EQ(recs[1].id, 2u);
}

TEST(CabinetDesign, MenusBandAndDropOnto)
{
    DesignCanvas c({designRecord(3, 10, 10, 20, 20), designRecord(3, 50, 10, 20, 20),
                    designRecord(27, 100, 10, 50, 50)});
    Cabinet& cab = *c.cab;
    // The three right clicks meet a selected component, an unselected one and empty ground, in
    // that order.
    cab.setSelection({c.rec(0)});
    c.mouse(QEvent::MouseButtonPress, {15, 15}, Qt::RightButton);
    c.mouse(QEvent::MouseButtonPress, {55, 15}, Qt::RightButton);
    // For a record, pickKind is 9 and pickNumber holds the record index.
    EXPECT_TRUE(cab.picked && cab.pickKind == 9 && cab.pickNumber == c.rec(1)) << "the right-clicked pick";
    c.mouse(QEvent::MouseButtonPress, {180, 90}, Qt::RightButton);
    ASSERT_EQ(c.menus.size(), 3u);
    EXPECT_EQ(c.menus[0].second, 0);
    EXPECT_EQ(c.menus[1].second, 1);
    EXPECT_EQ(c.menus[2].second, 2);
    EXPECT_EQ(cab.menuPoint, QPoint(180, 90));
    cab.setSelection({c.rec(0)});
    c.mouse(QEvent::MouseButtonPress, {120, 20}, Qt::RightButton);
    EXPECT_EQ(c.menus.back().second, 0) << "a Border asks for the group menu";
    EXPECT_EQ(cab.selection, std::vector<int>{c.rec(0)}) << "and keeps the selection";

    // The rubber band takes what lies wholly inside it.
    c.drag({5, 5}, {75, 35});
    // The press at (5, 5) hits nothing and so starts a band. Its area up to (75, 35) encloses
    // 10..29 and 50..69 whole.
    EXPECT_EQ(cab.selection, (std::vector<int>{c.rec(0), c.rec(1)}));
    // Drawn from bottom right to top left over empty ground; a band that catches nothing clears
    // the selection.
    c.drag({195, 95}, {190, 90});
    EXPECT_TRUE(cab.selection.empty());

    // Ctrl-drag onto another component asks the hook; the drop is made only when allowed.
    std::vector<std::pair<int, int>> asked, dropped;
    // Only the second component accepts a drop, so the drag onto the Border is asked about and
    // then refused.
    cab.canDropOntoHook = [&](int s, int t) {
        asked.push_back({s, t});
        return t == c.rec(1);
    };
    cab.dropOntoHook = [&](int s, int t, QPoint) { dropped.push_back({s, t}); };
    c.drag({15, 15}, {55, 15}, Qt::ControlModifier);
    c.drag({15, 15}, {120, 50}, Qt::ControlModifier);
    // The exact list also shows that the hook is asked once for each drag, although each one has
    // both a move and a release.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{c.rec(0), c.rec(1)}, {c.rec(0), c.rec(2)}}));
    EXPECT_EQ(dropped, (std::vector<std::pair<int, int>>{{c.rec(0), c.rec(1)}}));
    EXPECT_EQ(c.stored(0), QRect(10, 10, 20, 20)) << "a drop-onto moves nothing";
}

TEST(CabinetDesign, DesignKeys)
{
    DesignCanvas c({designRecord(3, 10, 10, 20, 20)});
    Cabinet& cab = *c.cab;
    EXPECT_EQ(c.key(Qt::Key_Left), 0) << "reaches the machine with nothing selected";
    // With Shift an arrow key is consumed even when there is nothing to move.
    EXPECT_EQ(c.key(Qt::Key_Left, Qt::ShiftModifier), 2);
    EXPECT_EQ(c.stored(0), QRect(10, 10, 20, 20)) << "nothing to move";
    cab.setSelection({c.rec(0)});
    // Each arrow key moves by one pixel, so right and up turn (10, 10) into (11, 9).
    EXPECT_EQ(c.key(Qt::Key_Right), 2);
    EXPECT_EQ(c.key(Qt::Key_Up), 2);
    EXPECT_EQ(c.stored(0), QRect(11, 9, 20, 20));
    EXPECT_EQ(cab.selection, std::vector<int>{c.rec(0)}) << "kept over the refresh";
    // Ctrl with an arrow key is not a nudge, even with a component selected.
    EXPECT_EQ(c.key(Qt::Key_Left, Qt::ControlModifier), 0);
    // Nine presses bring y from 9 to 0, and the other three must change nothing.
    for (int i = 0; i < 12; ++i)
        c.key(Qt::Key_Up);
    EXPECT_EQ(c.stored(0), QRect(11, 0, 20, 20)) << "clamped to the layout";

    std::vector<int> steps;
    cab.zoomStepHook = [&steps](int s) { steps.push_back(s); };
    EXPECT_EQ(c.key(Qt::Key_PageUp), 1);
    EXPECT_EQ(c.key(Qt::Key_PageDown), 1);
    EXPECT_EQ(steps, (std::vector<int>{1, -1}));
    // Without a hook the Cabinet changes its own zoom level; with one it only reports the step.
    cab.zoomStepHook = nullptr;
    EXPECT_EQ(c.key(Qt::Key_PageUp), 1);
    EXPECT_NE(cab.zoomLevel, 0) << "zoomed without the hook";
    int clicked = -1;
    cab.componentClickedHook = [&clicked](int r) { clicked = r; };
    // Tab reports a component through the click hook, and here there is only one to report.
    EXPECT_EQ(c.key(Qt::Key_Tab), 1);
    EXPECT_EQ(clicked, c.rec(0));
}

namespace {
// A Border at (bx, by) whose outer and inner rectangles are given relative to it.
tamb::LayoutRecord borderRecord(int bx, int by, int mode, QRect outer, QRect inner)
{
    // The record's own size is that of the outer rectangle, with its position in layout
    // coordinates.
    tamb::RecTags t = tamb::RecTags::make(27, bx, by, outer.width(), outer.height(), 0);
    auto rect = [](QRect r) {
        tamb::Bytes b;
        // The rectangles are stored as four little-endian 32-bit edges, and QRect's right and
        // bottom are inclusive: a 100x60 outer rectangle at 0 is written as 0, 0, 99, 59. An empty
        // QRect gives 0, 0, -1, -1, which the cast keeps as two's complement.
        for (int v : {r.left(), r.top(), r.right(), r.bottom()})
            tamb::appendLe32(b, static_cast<std::uint32_t>(v));
        return b;
    };
    rigtest::setScalar(t, 4, mode);
    tamb::setTag(t.typeTags, 6, rect(outer));
    tamb::setTag(t.typeTags, 7, rect(inner));
    auto r = tamb::encodeRecord(t);
    if (!r)
        ADD_FAILURE() << "the border does not encode";
    return r ? *r : tamb::LayoutRecord{};
}
} // namespace

TEST(CabinetDesign, BorderModesGatherByGeometry)
{
    struct ModeCase {
        int mode;
        bool inside, onTheRim;
    };
    // Mode 1 takes all within the outer rectangle, mode 3 only what lies between the outer and the
    // inner one, and mode 0 nothing.
    const ModeCase cases[] = {{1, true, true}, {3, false, true}, {0, false, false}};
    for (const ModeCase& m : cases) {
        SCOPED_TRACE(m.mode);
        // Outer 0..99 x 0..59 around (10, 10); inner 10..89 x 10..49.
        DesignCanvas c({borderRecord(10, 10, m.mode, QRect(0, 0, 100, 60), QRect(10, 10, 80, 40)),
                        designRecord(3, 40, 30, 10, 10), designRecord(3, 12, 12, 5, 5),
                        designRecord(3, 150, 10, 5, 5)});
        Cabinet& cab = *c.cab;
        // Relative to the Border the first reel is at (30, 20), inside the inner rectangle, and
        // the second at (2, 2), on the rim. The third starts at x = 150, beyond the outer edge at
        // 109.
        cab.gatherAllBorders(nullptr);
        EXPECT_EQ(cab.isBorderMember(c.rec(1)), m.inside);
        EXPECT_EQ(cab.isBorderMember(c.rec(2)), m.onTheRim);
        EXPECT_FALSE(cab.isBorderMember(c.rec(3)));
    }
    // A component already in one Border is not taken by a second.
    DesignCanvas c({borderRecord(0, 0, 1, QRect(0, 0, 100, 100), QRect()),
                    borderRecord(0, 0, 1, QRect(0, 0, 100, 100), QRect()), designRecord(3, 10, 10, 5, 5)});
    // Both Borders cover the reel equally, so record order decides and the earlier one gets it.
    c.cab->gatherAllBorders(nullptr);
    const auto& recs = c.cab->layout.records;
    EXPECT_EQ(c.cab->borderGroups[recs[c.rec(0)].id], std::vector<std::uint32_t>{recs[c.rec(2)].id});
    EXPECT_TRUE(c.cab->borderGroups[recs[c.rec(1)].id].empty());
}

TEST(CabinetDesign, ClipboardAndUndo)
{
    DesignCanvas c({designRecord(3, 100, 100, 20, 20), designRecord(3, 150, 120, 20, 20)});
    Cabinet& cab = *c.cab;
    cab.layout.group = 0;
    cab.setSelection({c.rec(0), c.rec(1)});
    ASSERT_TRUE(cab.copySelected());
    // The smallest rectangle around both: x 100..169 and y 100..139.
    EXPECT_EQ(cab.clipboardRect, QRect(100, 100, 70, 40));
    cab.setSelection({});
    // The top left corner of the clipboard rectangle lands on the given point and the rest keeps
    // its distance: the second component goes to (150 - 100 + 10, 120 - 100 + 10) = (60, 30).
    cab.pasteAt({10, 10});
    auto& recs = cab.layout.records;
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(designBounds(recs[3]), QRect(10, 10, 20, 20));
    EXPECT_EQ(designBounds(recs[4]), QRect(60, 30, 20, 20));
    // A pasted copy needs an id of its own, because groups find their members by id.
    EXPECT_NE(recs[3].id, recs[1].id);
    EXPECT_NE(recs[3].id, 0u);
    EXPECT_TRUE(cab.selection.empty());
    EXPECT_EQ(cab.componentAt({15, 15}, false), 3) << "indexed on the current screen";

    // Delete and undo: the eleventh delete drops the oldest group.
    for (int i = 0; i < 11; ++i) {
        // The first two rounds delete the pasted pair. Later rounds paste two and delete one, so
        // the originals stay. The selection is set again after a paste because the last index has
        // changed by then.
        cab.setSelection({static_cast<int>(recs.size()) - 1});
        if (i >= 2) // keep something to delete: paste again
            cab.pasteAt({0, 0}), cab.setSelection({static_cast<int>(recs.size()) - 1});
        ASSERT_TRUE(cab.deleteSelected(true));
    }
    // Eleven deletes were made, so the limit of ten has already dropped one.
    EXPECT_EQ(cab.deleteUndo.size(), 10u);
    const std::size_t before = recs.size();
    // Undo takes back one delete step, which here is a single record.
    ASSERT_TRUE(cab.undoDelete());
    EXPECT_EQ(recs.size(), before + 1);
    EXPECT_EQ(cab.deleteUndo.size(), 9u);
    cab.setEditMode(false);
    EXPECT_TRUE(cab.deleteUndo.empty()) << "leaving design mode empties the undo stack";
}

TEST(CabinetDesign, GroupsCopyAndDeleteWithTheirMembers)
{
    DesignCanvas c({borderRecord(0, 0, 1, QRect(0, 0, 60, 60), QRect()), designRecord(3, 10, 10, 5, 5),
                    designRecord(29, 100, 10, 50, 50), designRecord(3, 110, 20, 5, 5),
                    designRecord(3, 120, 20, 5, 5)});
    Cabinet& cab = *c.cab;
    // The Border finds its reel by geometry, while a Block's members have to be named; the
    // repeated entry below must count once.
    cab.gatherAllBorders(nullptr);
    cab.addGroupMembers(c.rec(2), {c.rec(3), c.rec(4), c.rec(3)});
    auto& recs = cab.layout.records;
    ASSERT_TRUE(cab.isBorderMember(c.rec(1)));

    cab.setSelection({c.rec(2)});
    ASSERT_TRUE(cab.copySelected());
    // The count of two also shows that the member named twice was stored once.
    ASSERT_EQ(cab.clipboard.size(), 2u) << "a Block copies its members only";
    EXPECT_EQ(cab.clipboard[0].id, recs[c.rec(3)].id);
    cab.setSelection({c.rec(0)});
    ASSERT_TRUE(cab.copySelected());
    ASSERT_EQ(cab.clipboard.size(), 2u);
    EXPECT_EQ(cab.clipboard[0].id, recs[c.rec(1)].id) << "a Border copies its members, then itself";
    EXPECT_EQ(cab.clipboard[1].id, recs[c.rec(0)].id);

    // Delete is refused on a Border member (true, nothing removed); a Border's delete keeps only
    // itself in the undo group.
    const std::size_t n = recs.size();
    cab.setSelection({c.rec(1)});
    EXPECT_TRUE(cab.deleteSelected(true));
    EXPECT_EQ(recs.size(), n);
    cab.setSelection({c.rec(0)});
    ASSERT_TRUE(cab.deleteSelected(true));
    // Only the Border is removed; its member stays in the layout. That is why the undo group must
    // not hold the member, which undo would otherwise add a second time.
    ASSERT_EQ(recs.size(), n - 1);
    ASSERT_EQ(cab.deleteUndo.back().size(), 1u);
    EXPECT_FALSE(cab.isBorderMember(c.rec(0))) << "the member is freed when its Border goes";
    ASSERT_TRUE(cab.undoDelete());
    EXPECT_EQ(recs.size(), n) << "no member duplicated";
    EXPECT_TRUE(cab.isBorderMember(c.rec(0))) << "the restored Border gathers again";
}

TEST(CabinetDesign, CtrlShortcuts)
{
    DesignCanvas c({designRecord(3, 10, 10, 20, 20), designRecord(3, 50, 10, 20, 20)});
    Cabinet& cab = *c.cab;
    auto& recs = cab.layout.records;
    // Only the mark is set, with no Border behind it, which is enough for Delete to refuse.
    recs[c.rec(0)].inBorder = 1; // a Border member: Delete refuses it, Ctrl+X cuts it
    cab.setSelection({c.rec(0)});
    EXPECT_TRUE(cab.deleteSelected(true));
    // The true above means that the key was handled, not that something was removed: the
    // Background and both reels are still there.
    EXPECT_EQ(recs.size(), 3u);
    EXPECT_TRUE(cab.designShortcut(Qt::Key_X));
    EXPECT_EQ(recs.size(), 2u);
    EXPECT_TRUE(cab.deleteUndo.empty()) << "a cut is no undo step";
    EXPECT_TRUE(cab.clipboardFull);

    // With a step of 1 every pixel would be a grid point, so the grid stays hidden.
    cab.gridX = 1;
    EXPECT_TRUE(cab.designShortcut(Qt::Key_G)) << "consumed with a grid below 2";
    EXPECT_FALSE(cab.showGrid);
    cab.gridX = 5;
    EXPECT_TRUE(cab.designShortcut(Qt::Key_G));
    EXPECT_TRUE(cab.showGrid);

    std::vector<bool> lasso;
    cab.lassoModeHook = [&lasso](bool on) { lasso.push_back(on); };
    EXPECT_TRUE(cab.designShortcut(Qt::Key_L));
    EXPECT_TRUE(cab.designShortcut(Qt::Key_L));
    EXPECT_EQ(lasso, (std::vector<bool>{true, false}));
    EXPECT_EQ(cab.cursor().shape(), Qt::ArrowCursor);
    // False leaves an unknown key to other handlers.
    EXPECT_FALSE(cab.designShortcut(Qt::Key_Q));
    cab.setEditMode(false);
    EXPECT_FALSE(cab.designShortcut(Qt::Key_C)) << "only in design mode";
}

TEST(CabinetDesign, HoverHint)
{
    DesignCanvas c({designRecord(4, 10, 10, 20, 20), designRecord(9, 50, 10, 20, 20)});
    Cabinet& cab = *c.cab;
    tamb::RecTags t;
    ASSERT_TRUE(cab.layout.records[c.rec(0)].decode(t));
    // The hint shows this number, so it has to be written back into the record before the pointer
    // arrives.
    tamb::setTagInt(t.base, 5, 12);
    ASSERT_TRUE(cab.layout.records[c.rec(0)].fromRecTags(t));
    cab.pictureMode = false;
    // The move only starts the wait of 750 ms. The steps below are called by hand, so the test
    // does not depend on real time.
    c.mouse(QEvent::MouseMove, {15, 15});
    ASSERT_NE(cab.hintTimer, nullptr);
    EXPECT_TRUE(cab.hintTimer->isActive());
    EXPECT_EQ(cab.hintTimer->interval(), 750);
    // The first step shows the hint and sets the timer for the 2000 ms it stays; the next one
    // hides it and stops the timer.
    cab.hintStep();
    ASSERT_NE(cab.hintWindow, nullptr);
    EXPECT_EQ(cab.hintWindow->text(), " 12 ");
    const QImage hint = cab.hintWindow->picture();
    EXPECT_EQ(cab.hintWindow->size(), hint.size());
    EXPECT_EQ(hint.pixelColor(0, 0), QColor(180, 180, 180)) << "the raised frame";
    EXPECT_EQ(hint.pixelColor(hint.width() - 1, hint.height() - 1), QColor(100, 100, 100));
    EXPECT_EQ(hint.pixelColor(3, 3), QColor(255, 255, 164)) << "the text background";
    EXPECT_TRUE(cab.hintShown);
    EXPECT_EQ(cab.hintTimer->interval(), 2000);
    cab.hintStep();
    EXPECT_FALSE(cab.hintShown);
    EXPECT_FALSE(cab.hintWindow->isVisible());
    EXPECT_FALSE(cab.hintTimer->isActive());
    // A frame shows no hint; a record that went stops the timer quietly.
    c.mouse(QEvent::MouseMove, {55, 15});
    EXPECT_FALSE(cab.hintTimer->isActive());
    c.mouse(QEvent::MouseMove, {15, 15});
    // Only the Background is left while the timer still waits for record 1, so the step has to
    // check the record before reading it.
    cab.layout.records.resize(1);
    cab.hintStep();
    EXPECT_FALSE(cab.hintShown);
    EXPECT_FALSE(cab.hintTimer->isActive());
}

TEST(CabinetDesign, WidgetEventsReachTheDesignHandlers)
{
    DesignCanvas c({designRecord(3, 10, 10, 20, 20)});
    Cabinet& cab = *c.cab;
    // Widget and layout are both 200x100, so real mouse events at widget points arrive at the same
    // layout points. Here the widget's own event handlers run, which the other drag tests bypass.
    cab.resize(200, 100);
    ASSERT_EQ(cab.windowToLayout(QPointF(15, 15)), QPointF(15, 15)) << "the view maps one to one";
    ASSERT_TRUE(cab.recordDesignActive());
    QTest::mousePress(&cab, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QTest::mouseMove(&cab, QPoint(35, 25));
    QTest::mouseRelease(&cab, Qt::LeftButton, Qt::NoModifier, QPoint(35, 25));
    // The pointer went by (20, 10), taken from (15, 15), a point clear of the handles since
    // nothing was selected.
    EXPECT_EQ(c.stored(0), QRect(30, 20, 20, 20));
    QTest::mouseClick(&cab, Qt::RightButton, Qt::NoModifier, QPoint(150, 80));
    ASSERT_FALSE(c.menus.empty());
    EXPECT_EQ(c.menus.back().second, 2);
}

TEST(CabinetDesign, DropsOnlyInDesignMode)
{
    testsupport::ScopedEnv env;
    env.set("TAMB_DRAGLOG", "");
    DesignCanvas c({designRecord(3, 10, 10, 20, 20)});
    Cabinet& cab = *c.cab;
    cab.pictureMode = false;
    cab.resize(200, 100);
    std::vector<std::pair<QString, QPoint>> groups;
    cab.groupDropHook = [&groups](const QString& text, QPoint p) { groups.push_back({text, p}); };
    QMimeData data;
    data.setData("application/x-tamb-group", "group.tgp");
    // Qt hands a drop only to the widget that accepted the drag's entry.
    auto drop = [&cab, &data] {
        QDragEnterEvent enter(QPoint(40, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&cab, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent e(QPointF(40, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Cleared explicitly so that the result below comes from the widget's handler alone.
        e.setAccepted(false);
        QApplication::sendEvent(&cab, &e);
        return e.isAccepted();
    };
    EXPECT_TRUE(drop());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].first, "group.tgp");
    // The view maps one to one at this size, so the drop point arrives unchanged.
    EXPECT_EQ(groups[0].second, QPoint(40, 30));

    // Outside design mode the drag is turned away on entry, so the lambda never sends the drop and
    // the group count stays at 1.
    cab.setEditMode(false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(drop());
    const std::string log = testing::internal::GetCapturedStderr();
    // The line names the offered formats, the state the decision rests on and, after the arrow,
    // the answer.
    EXPECT_NE(log.find("[drag] enter: formats application/x-tamb-group, preview 0 edit 0 onPlaceDrop 0 -> 0"),
              std::string::npos)
        << log;
    EXPECT_EQ(groups.size(), 1u);
    QMimeData place;
    place.setData("application/x-tamb-place", "Lamp");
    cab.setEditMode(true);
    EXPECT_FALSE(cab.acceptsDrop(&place)) << "without a placement hook";
    // The hook is the only thing that changes between the two checks, so the same data is refused
    // without it and accepted with it.
    cab.placeDropHook = [](const QString&, QPoint) {};
    EXPECT_TRUE(cab.acceptsDrop(&place));
}

TEST(CabinetDesign, AddingComponents)
{
    // Built without DesignCanvas, because the first add has to start from no layout at all.
    Cabinet cab(nullptr);
    cab.designMenuHook = [](const QPoint&, int) {};
    ASSERT_FALSE(cab.hasLayout);
    const int at = cab.addComponent(4, QPoint(-20, 30), QSize(40, 40), nullptr, 7, true, true);
    ASSERT_EQ(at, 1) << "after the new layout's Background";
    EXPECT_EQ(cab.layout.width, 800);
    EXPECT_EQ(cab.layout.height, 600);
    EXPECT_EQ(cab.layout.records[0].type, 1u);
    // Only the negative x is raised, from -20 to 0; y stays 30.
    EXPECT_EQ(designBounds(cab.layout.records[1]), QRect(0, 30, 40, 40)) << "negative positions become 0";
    // Nobody called setEditMode, so adding the component switched design mode on.
    EXPECT_TRUE(cab.editMode);
    EXPECT_EQ(cab.componentAt({10, 40}, false), 1);

    // A classic layout (no records) is refused, not replaced.
    Cabinet classic(nullptr);
    // A layout counts as classic when it is present but has no records; its lamps stand in their
    // own list.
    classic.hasLayout = true;
    classic.layout.width = 320;
    classic.layout.lamps.resize(2);
    QString told;
    classic.designMessageHook = [&told](const QString& t) { told = t; };
    // The refusal gives -1 and a message, and the checks after it show that size, lamps and
    // records were left as they were.
    EXPECT_EQ(classic.addComponent(4, QPoint(10, 10), QSize(20, 20), nullptr, 0, true, true), -1);
    EXPECT_FALSE(told.isEmpty());
    EXPECT_EQ(classic.layout.width, 320);
    EXPECT_EQ(classic.layout.lamps.size(), 2u);
    EXPECT_TRUE(classic.layout.records.empty());
}

TEST(CabinetDesign, MirrorKeepsOnlySelectionInRange)
{
    DesignCanvas source({designRecord(3, 10, 10, 20, 20)});
    DesignCanvas screen({designRecord(3, 10, 10, 20, 20), designRecord(3, 50, 10, 20, 20)});
    // Both reels are selected, but the source has only one, so after mirroring index 2 points past
    // the end and must go, while index 1 is still valid.
    screen.cab->setSelection({1, 2});
    screen.cab->mirrorLayout(source.cab->layout);
    EXPECT_EQ(screen.cab->layout.records.size(), 2u);
    EXPECT_EQ(screen.cab->selection, std::vector<int>{1});
    // The index has to be rebuilt with the new records, or it would still describe the second
    // reel.
    EXPECT_EQ(screen.cab->componentIndex.size(), 1u);
}
