// Design mode of the Cabinet: the hit-test index over the component records, selection,
// rubber band, moving and resizing by the pointer, drop-onto drags, nudges and the design keys.
// During a drag only index entries change; records are written once, at the release.
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

namespace {

// Record type numbers as they appear in LayoutRecord::type. Borders and blocks are the two types
// that own a member group; the hit tests treat frames, borders and light sources specially, and
// the background never enters the index.
constexpr int kFrameType = 9;
constexpr int kBorderType = 27;
constexpr int kBlockType = 29;
constexpr int kLightSourceType = 43;
constexpr int kBackgroundType = 1;

// Gives the value that stands when a decoded record has no tag 10 of its own. The types listed
// start as fixed in size and all others as resizable; rebuildComponentIndex hands the answer to
// tagInt as its default.
bool resizableByDefault(int type)
{
    switch (type) {
    case 21:
    case 26:
    case 27:
    case 28:
    case 29:
    case 34:
    case 35:
    case 36:
    case 37:
    case 39: return false;
    default: return true;
    }
}

// lround takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
QPoint roundedPoint(QPointF p)
{
    return QPoint(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
}

// The rectangle is half open: an entry with x 10 and width 5 is hit from 10 up to, but not
// including, 15, so two components that touch never both claim the shared edge. An entry that is
// not pickable is never hit.
bool entryHit(const Cabinet::IndexEntry& e, QPointF p)
{
    return e.pickable && e.x <= p.x() && p.x() < e.x + e.width && e.y <= p.y() && p.y() < e.y + e.height;
}

} // namespace

// ---- index and queries

void Cabinet::rebuildComponentIndex()
{
    // Entries are appended in record order, and the hit tests walk the index backwards, so the
    // later record wins where two overlap. Each entry stores its record's position in
    // layout.records, so the index has to be rebuilt after any insertion or removal there.
    componentIndex.clear();
    for (std::size_t i = 0; i < layout.records.size(); ++i) {
        const tamb::LayoutRecord& r = layout.records[i];
        // Without an entry these records cannot be hit, hovered or caught by the rubber band.
        if (r.type == kBackgroundType || r.type == tamb::kScreenHeaderType)
            continue;
        IndexEntry e;
        if (!r.bounds(e.x, e.y, e.width, e.height))
            continue;
        // Just the records of the group on display are indexed, so components of other groups
        // neither react to the pointer nor get picked.
        if (r.group() != layout.group)
            continue;
        // A component of zero width or height would fail the half-open hit test everywhere, so it
        // is given at least one pixel here. The record itself is not changed.
        e.width = std::max(e.width, 1);
        e.height = std::max(e.height, 1);
        e.record = static_cast<int>(i);
        e.type = static_cast<int>(r.type);
        e.resizable = resizableByDefault(e.type);
        tamb::RecTags t;
        // The flags come from the record's base tags, with the defaults given here where a tag is
        // absent: pickable, visible, not square, no size lock. Tag 10 overrides the answer of
        // resizableByDefault.
        if (r.decode(t)) {
            e.pickable = tamb::tagInt(t.base, 9, 1) != 0;
            e.resizable = tamb::tagInt(t.base, 10, e.resizable ? 1 : 0) != 0;
            e.keepSquare = tamb::tagInt(t.base, 62, 0) != 0;
            e.visible = tamb::tagInt(t.base, 7, 1) != 0;
            e.sizeLock = tamb::tagInt(t.base, 8, 0);
        } else {
            // A record that does not decode keeps the entry's initial flags apart from this one.
            // Writing a rectangle to it is still refused, because writeComponentRect needs the
            // decoded tags.
            e.resizable = true;
        }
        componentIndex.push_back(e);
    }
}

namespace {
// A linear search that yields null for a record without an entry, which is normal for backgrounds
// and other groups. The pointer leads into the index vector, so it must not be kept across a
// rebuild or across a hook that may cause one.
const Cabinet::IndexEntry* entryOf(const std::vector<Cabinet::IndexEntry>& index, int record)
{
    for (const Cabinet::IndexEntry& e : index)
        if (e.record == record)
            return &e;
    return nullptr;
}
Cabinet::IndexEntry* entryOf(std::vector<Cabinet::IndexEntry>& index, int record)
{
    for (Cabinet::IndexEntry& e : index)
        if (e.record == record)
            return &e;
    return nullptr;
}
QRect entryRect(const Cabinet::IndexEntry& e)
{
    return QRect(e.x, e.y, e.width, e.height);
}
} // namespace

// The index is built anew from the records, so any rectangle that exists only in an index entry,
// as during a drag, is lost here unless setComponentRect has written it first.
void Cabinet::refreshRenderers()
{
    clearComponentRenderers();
    buildComponentRenderers(layout);
    rebuildComponentIndex();
    update();
}

// The common last step after records were changed, added or removed. Ids and groups are settled
// first, so that the rebuilt layout and the hooks see records that all have ids and groups without
// dead members.
void Cabinet::refreshAfterRecordEdit(bool notify, int highlightIndex)
{
    refreshComponentIds();
    layout.rebuild();
    if (layoutChangedHook)
        layoutChangedHook(this);
    refreshRenderers();
    // highlightItem finds a component through the index, so it can run only after refreshRenderers
    // has rebuilt it.
    if (highlightIndex >= 0)
        highlightItem(9, highlightIndex);
    if (notify && componentsChangedHook)
        componentsChangedHook();
}

// Keeps the selection sorted and free of duplicates. isSelected depends on this order for its
// binary search, so code that assigns the member directly must hand it a list that is already
// sorted.
void Cabinet::setSelection(std::vector<int> records)
{
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    selection = std::move(records);
    update();
}

// Unites the rectangles held in the index, so during a drag it gives the place shown and not the
// one recorded. Selected records without an entry are skipped; if none has one, the result is
// null.
QRect Cabinet::selectionRect() const
{
    QRect u;
    for (int s : selection)
        if (const IndexEntry* e = entryOf(componentIndex, s))
            u = u.isNull() ? entryRect(*e) : u.united(entryRect(*e));
    return u;
}

QRect Cabinet::componentRect(int record) const
{
    const IndexEntry* e = entryOf(componentIndex, record);
    return e ? entryRect(*e) : QRect();
}

bool Cabinet::isSelected(int record) const
{
    return std::binary_search(selection.begin(), selection.end(), record);
}

// Reads the flag that gatherBorderMembers sets and pruneGroups clears. An index out of range
// counts as not a member, so callers may pass -1.
bool Cabinet::isBorderMember(int record) const
{
    return record >= 0 && static_cast<std::size_t>(record) < layout.records.size() &&
           layout.records[static_cast<std::size_t>(record)].inBorder != 0;
}

bool Cabinet::isBlockMember(int record) const
{
    return record >= 0 && static_cast<std::size_t>(record) < layout.records.size() &&
           layout.records[static_cast<std::size_t>(record)].inBlock != 0;
}

// Picks what an edit acts on, in falling priority: the whole selection, then the picked component,
// then the one under the pointer. An empty list means there is nothing to edit.
std::vector<int> Cabinet::editTargets() const
{
    if (!selection.empty())
        return selection;
    // Kind 9 marks a component record. The other kinds are classic items or units, whose numbers
    // are not positions in layout.records.
    if (picked && pickKind == 9 && pickNumber >= 0)
        return {pickNumber};
    if (hoverIndex >= 0)
        return {hoverIndex};
    return {};
}

// Finds the topmost component at a point. With any set, frames and borders count too; without it
// they count only while selected, so that a click inside one reaches what lies behind it.
int Cabinet::componentAt(QPointF p, bool any) const
{
    int light = -1;
    for (auto it = componentIndex.rbegin(); it != componentIndex.rend(); ++it) {
        const IndexEntry& e = *it;
        if (!entryHit(e, p))
            continue;
        if (!any && (e.type == kFrameType || e.type == kBorderType) && !isSelected(e.record))
            continue;
        // A light source gives way to whatever lies beneath it. With light 7 drawn over lamp 3 the
        // answer is 3; with the light alone it is 7 if any is set and -1 otherwise.
        if (e.type == kLightSourceType) {
            if (light < 0)
                light = e.record;
            continue;
        }
        return e.record;
    }
    return any ? light : -1;
}

// Returns the edges under the pointer as bits: 1 left, 2 right, 4 top, 8 bottom, so a corner is
// the sum of two. Zero means no handle, and a press there moves the component instead. Handles
// exist only while exactly one component is selected.
int Cabinet::handleAt(QPointF p) const
{
    if (selection.size() != 1)
        return 0;
    const IndexEntry* e = entryOf(componentIndex, componentAt(p, false));
    const IndexEntry* s = entryOf(componentIndex, selection.front());
    if (!e || !s || !e->resizable || e->sizeLock != 0)
        return 0;
    const int px = static_cast<int>(p.x()), py = static_cast<int>(p.y());
    if (!entryRect(*s).contains(px, py))
        return 0;
    // The grip is at most 5 pixels deep and always less than half the shorter side, so opposite
    // edges cannot both match. A 40 by 30 component gets 5, one of 100 by 6 gets 2, and one of 2
    // by 2 gets 0 and thus no handle.
    const int h = std::min((std::min(s->width, s->height) - 1) / 2, 5);
    int bits = 0;
    if (p.x() - s->x < h)
        bits |= 1;
    // The near edge is tested with < and the far edge with <=, which makes both grips equally deep
    // on whole pixels. For x 10, width 40 and h 5, the left grip covers 10 to 14 and the right one
    // 45 to 49.
    if ((s->x + s->width) - p.x() <= h)
        bits |= 2;
    if (p.y() - s->y < h)
        bits |= 4;
    if ((s->y + s->height) - p.y() <= h)
        bits |= 8;
    return h > 0 ? bits : 0;
}

// Takes the bits from handleAt. Left with top (5) and right with bottom (10) share one diagonal;
// right with top (6) and left with bottom (9) share the other.
Qt::CursorShape Cabinet::handleCursor(int handle)
{
    switch (handle) {
    case 1:
    case 2: return Qt::SizeHorCursor;
    case 4:
    case 8: return Qt::SizeVerCursor;
    case 5:
    case 10: return Qt::SizeFDiagCursor;
    case 6:
    case 9: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

QCursor Cabinet::hoverCursor(int record) const
{
    if (record < 0 || static_cast<std::size_t>(record) >= layout.records.size() || isSelected(record))
        return QCursor(Qt::ArrowCursor);
    // The hand appears over an unselected component whose tag 23 or 25 is non-zero. A record that
    // does not decode gets the plain arrow.
    tamb::RecTags t;
    if (layout.records[static_cast<std::size_t>(record)].decode(t) &&
        (tamb::tagInt(t.base, 23, 0) != 0 || tamb::tagInt(t.base, 25, 0) != 0))
        return QCursor(Qt::PointingHandCursor);
    return QCursor(Qt::ArrowCursor);
}

// Makes one item the picked one, which the arrow keys and editTargets then act on. Kind 9 is
// looked up in the component index and any other kind in itemRects().
bool Cabinet::highlightItem(int kind, int number)
{
    bool found = false;
    QRect r;
    if (kind == 9) {
        if (const IndexEntry* e = entryOf(componentIndex, number)) {
            found = true;
            r = entryRect(*e);
        }
    } else {
        for (const ItemRect& it : itemRects())
            if (it.kind == kind && it.id == number) {
                found = true;
                r = QRect(it.x, it.y, it.width, it.height);
                break;
            }
    }
    // A failed lookup drops the previous pick as well, so a number that no longer exists cannot
    // leave an old item picked.
    picked = found;
    pickDragging = false;
    if (found) {
        pickKind = kind;
        pickNumber = number;
        // The size is kept with the pick because pickKey writes it back together with the new
        // position when the arrows move a component.
        pickWidth = r.width();
        pickHeight = r.height();
    }
    update();
    return found;
}

// ---- groups and geometry

std::vector<std::uint32_t> Cabinet::groupMemberIds(int record) const
{
    // Only borders and blocks own members. Any other type, a bad index, or a record still without
    // an id gives an empty list.
    if (record < 0 || static_cast<std::size_t>(record) >= layout.records.size())
        return {};
    const tamb::LayoutRecord& r = layout.records[static_cast<std::size_t>(record)];
    const auto* groups = r.type == kBorderType  ? &borderGroups
                         : r.type == kBlockType ? &blockGroups
                                                : nullptr;
    if (!groups || r.id == 0)
        return {};
    const auto it = groups->find(r.id);
    return it == groups->end() ? std::vector<std::uint32_t>{} : it->second;
}

int Cabinet::recordWithId(std::uint32_t id) const
{
    // Id 0 means that no id has been given yet, and several records may carry it at once, so it
    // must not match any of them.
    if (id == 0)
        return -1;
    for (std::size_t i = 0; i < layout.records.size(); ++i)
        if (layout.records[i].id == id)
            return static_cast<int>(i);
    return -1;
}

namespace {
// Writes one record's rectangle; group members follow a move, with every record visited at most
// once so that groups that gather each other cannot recurse forever.
bool writeComponentRect(Cabinet& c, int record, int x, int y, int width, int height, std::set<int>& visited)
{
    if (record < 0 || static_cast<std::size_t>(record) >= c.layout.records.size())
        return false;
    tamb::LayoutRecord& rec = c.layout.records[static_cast<std::size_t>(record)];
    tamb::RecTags t;
    if (!rec.decode(t))
        return false;
    // The record is marked before its members are visited; that ends the recursion when two groups
    // contain each other. A second visit returns false and writes nothing.
    if (!visited.insert(record).second)
        return false;
    if (rec.type == kBorderType || rec.type == kBlockType) {
        const int oldX = tamb::tagInt(t.base, 1, 0), oldY = tamb::tagInt(t.base, 2, 0);
        const bool moved = oldX != x || oldY != y;
        const bool resized = tamb::tagInt(t.base, 4, 0) != width || tamb::tagInt(t.base, 3, 0) != height;
        // Members follow only a pure move. If the size changes as well, as when the left edge is
        // dragged, they stay where they are.
        if (moved && !resized) {
            for (std::uint32_t id : c.groupMemberIds(record)) {
                const int m = c.recordWithId(id);
                int mx = 0, my = 0, mw = 0, mh = 0;
                if (m < 0 || !c.layout.records[static_cast<std::size_t>(m)].bounds(mx, my, mw, mh))
                    continue;
                // Each member keeps its offset from the owner. If a border goes from (100, 50) to
                // (110, 55), a member at (120, 60) lands on (130, 65). A member that is itself a
                // border or block carries its own members along in the same way.
                writeComponentRect(c, m, x + (mx - oldX), y + (my - oldY), mw, mh, visited);
            }
        }
    }
    // Tags 1 and 2 hold x and y. Tag 4 is the width and tag 3 the height, so the two sizes are
    // easily swapped by mistake.
    tamb::setTagInt(t.base, 1, x);
    tamb::setTagInt(t.base, 2, y);
    tamb::setTagInt(t.base, 4, width);
    tamb::setTagInt(t.base, 3, height);
    // The members above were written through the same vector; re-fetch the record.
    tamb::LayoutRecord& again = c.layout.records[static_cast<std::size_t>(record)];
    return again.fromRecTags(t);
}
} // namespace

// Writes the record and, on a pure move, its group members, but leaves the index and the renderers
// alone; the caller has to run refreshAfterRecordEdit afterwards. False means that the record
// itself was not written.
bool Cabinet::setComponentRect(int record, int x, int y, int width, int height)
{
    std::set<int> visited;
    return writeComponentRect(*this, record, x, y, width, height, visited);
}

// The lower limit is applied last, so something larger than the layout ends at 0 and not at a
// negative position. In a layout 800 wide, a component 100 wide asked to go to 750 stops at 700,
// and one 900 wide goes to 0.
QPoint Cabinet::clampToLayout(QPoint topLeft, QSize size) const
{
    if (dragOffscreen)
        return topLeft;
    return QPoint(std::max(std::min(topLeft.x(), layoutWidth - size.width()), 0),
                  std::max(std::min(topLeft.y(), layoutHeight - size.height()), 0));
}

// Drops the remainder of each coordinate, so with a step of 8 the value 23 becomes 16. The
// remainder follows the sign in C++, so -5 becomes 0 and not -8. A step below 2 leaves that axis
// unsnapped.
QPoint Cabinet::snapToGridPoint(QPoint p) const
{
    int gx = 1, gy = 1;
    if (snapToGrid) {
        gx = gridX < 2 ? 1 : gridX;
        gy = gridY < 2 ? 1 : gridY;
    }
    return QPoint(p.x() - p.x() % gx, p.y() - p.y() % gy);
}

// The band may be drawn in any direction. From (50, 40) to (20, 70) it gives position (20, 40) and
// size 30 by 30.
QRect Cabinet::bandRect() const
{
    const int x = std::min(bandStart.x(), bandEnd.x()), y = std::min(bandStart.y(), bandEnd.y());
    return QRect(x, y, std::abs(bandEnd.x() - bandStart.x()), std::abs(bandEnd.y() - bandStart.y()));
}

// ---- mode

void Cabinet::setEditMode(bool on)
{
    // Every half-finished gesture is dropped on each call, in both directions and even if the mode
    // stays the same. The previous mode is remembered because the record work further down runs
    // only on a real change.
    const bool was = editMode;
    editMode = on;
    picked = pickDragging = false;
    selection.clear();
    hoverIndex = -1;
    bandActive = moveActive = resizeActive = false;
    dropSource = -1;
    selectionPeek = false;
    if (hintTimer)
        hintTimer->stop();
    if (hintWindow)
        hintWindow->hide();
    hintShown = false;
    if (!on) {
        lassoMode = lassoActive = false;
        lassoStroke.clear();
        lassoPolygon.clear();
        clearDeleteUndo();
        if (zoomLevel != 0)
            setZoom(0);
    }
    // Blocks exist only while designing. Leaving the mode removes their records and frees their
    // members. This shifts record positions, which is harmless to the selection, pick and hover
    // because they were reset above.
    if (was && !on) {
        const std::size_t before = layout.records.size();
        std::erase_if(layout.records, [](const tamb::LayoutRecord& r) { return r.type == kBlockType; });
        blockGroups.clear();
        for (tamb::LayoutRecord& r : layout.records)
            r.inBlock = 0;
        // When block records went away, the layout has to be rebuilt and its hook told; otherwise
        // new renderers and a new index are enough.
        if (layout.records.size() != before)
            refreshAfterRecordEdit(false);
        else if (!layout.records.empty())
            refreshRenderers();
    } else if (!was && on && !layout.records.empty()) {
        refreshRenderers();
    }
    setTurbo(false);
    // Drops stay switched on once the designer has been used, so that a drop made outside
    // design mode is refused (and logged) by the Cabinet itself.
    setAcceptDrops(true);
    setCursor(Qt::ArrowCursor);
    update();
}

// ---- pointer

void Cabinet::recPress(QMouseEvent* event, QPointF p)
{
    const QPoint q = roundedPoint(p);
    // A press outside the layout is ignored completely, so it does not clear the selection either.
    // The test is skipped while the layout has no size.
    if (layoutWidth > 0 && layoutHeight > 0 &&
        (p.x() < 0 || p.y() < 0 || p.x() >= layoutWidth || p.y() >= layoutHeight))
        return;
    picked = false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    const bool right = event->button() == Qt::RightButton, left = event->button() == Qt::LeftButton;
    if (!left && !right)
        return;
    // Shift and the right button also reach frames, borders and light sources, which a plain left
    // click passes through.
    int g = componentAt(p, shift || right);
    // In lasso mode a left press counts as empty ground even over a component, so the strokes and
    // bands below can start anywhere. Ctrl keeps its usual meaning.
    if (lassoMode && !right && !ctrl)
        g = -1;
    const IndexEntry* ge = entryOf(componentIndex, g);
    // Taken before this press can change the selection. Further down it separates dragging what
    // was already selected from clicking something new.
    const bool onSelected = g >= 0 && isSelected(g) && !shift;
    // A press elsewhere gives up the selection. It survives a press on a selected component, a
    // shift click and a press that hits a border.
    if (!selection.empty() && !onSelected && ((left && !shift) || right) && !(ge && ge->type == kBorderType))
        selection.clear();
    const QPoint global = roundedPoint(event->globalPosition());
    if (g < 0) {
        if (right) {
            // Pressing the right button while the left is still held abandons the lasso stroke and
            // opens no menu.
            if ((event->buttons() & Qt::LeftButton) && lassoMode) {
                selection.clear();
                lassoActive = false;
                lassoStroke.clear();
                lassoPolygon.clear();
                update();
            } else if (!lassoActive) {
                menuPoint = q;
                update();
                if (designMenuHook)
                    designMenuHook(global, 2);
            }
        } else if (shift) {
            if (lassoMode && !ctrl) {
                if (lassoActive) {
                    addLassoPoint(q);
                } else {
                    // The starting point is drawn but not cut: the cut polygon begins after it.
                    lassoActive = true;
                    lassoPolygon.clear();
                    lassoStroke = {QPoint(std::clamp(q.x(), 0, std::max(layoutWidth - 1, 0)),
                                          std::clamp(q.y(), 0, std::max(layoutHeight - 1, 0)))};
                    update();
                }
            }
        } else if (!ctrl) {
            // Starts the rubber band. It also serves lasso mode, where designRelease passes the
            // finished rectangle to bandCutHook instead of selecting with it.
            selection.clear();
            bandActive = true;
            bandStart = bandEnd = q;
            update();
        }
        return;
    }
    if (right) {
        menuPoint = q;
        // The component becomes the pick, so with no selection left editTargets gives it to the
        // commands that follow.
        highlightItem(9, g);
        if (designMenuHook)
            designMenuHook(global, onSelected || (ge && ge->type == kBorderType) ? 0 : 1);
        return;
    }
    // Ctrl starts a drag of one component onto another. No drop is allowed until designMove has
    // found a target that canDropOntoHook accepts.
    if (ctrl && !shift) {
        dropSource = g;
        dropTarget = -1;
        dropAllowed = false;
        setCursor(Qt::ForbiddenCursor);
        return;
    }
    if (shift) {
        // Members of a border or block cannot be added one by one with Shift; they move with their
        // owner.
        if (isBorderMember(g) || isBlockMember(g))
            return;
        // Shift toggles: a selected component is taken out and another one added. The work is done
        // on a copy because setSelection restores the sorted order after push_back.
        std::vector<int> next = selection;
        if (const auto it = std::find(next.begin(), next.end(), g); it != next.end())
            next.erase(it);
        else
            next.push_back(g);
        setSelection(std::move(next));
        return;
    }
    // A plain click selects what it hits: design mode never plays the machine by accident. Alt
    // with the click is the test press of a button, the one way a press reaches the machine here.
    if (!onSelected && !isBorderMember(g))
        setSelection({g});
    if (componentPickHook)
        componentPickHook(g);
    if (componentClickedHook)
        componentClickedHook(g);
    if ((mods & Qt::AltModifier) && componentPressedHook)
        componentPressedHook(g);
    // The hooks may have changed the index; look the entry up again.
    ge = entryOf(componentIndex, g);
    // Reached only if the component was selected before this press. A component that this very
    // click selected goes to the single drag below.
    if (onSelected) {
        resizeHandle = handleAt(p);
        if (resizeHandle != 0) {
            resizeActive = true;
            // The rectangle at the press is kept, and each pointer move computes the new one from
            // it, so rounding and clipping do not add up during the drag.
            resizeStartRect = selection.empty() ? QRect() : componentRect(selection.front());
            resizePressPoint = q;
        } else {
            moveActive = true;
            // A value of -1 marks a move of the whole selection; otherwise the member names the
            // one component being dragged.
            moveSingleIndex = -1;
            movePressPoint = q;
            moveOrigin = selectionRect().topLeft();
            moveStartPositions.clear();
            for (int s : selection) {
                const IndexEntry* e = entryOf(componentIndex, s);
                // The list runs parallel to the selection by position, so a record without an
                // entry still needs a placeholder to keep the later ones aligned.
                moveStartPositions.push_back(e ? QPoint(e->x, e->y) : QPoint());
            }
        }
        return;
    }
    // An unselected component can be dragged straight away only while dragMove is on, and never
    // when it belongs to a border.
    if (ge && ge->pickable && !isBorderMember(g) && dragMove) {
        moveActive = true;
        moveSingleIndex = g;
        movePressPoint = q;
        moveOrigin = QPoint(ge->x, ge->y);
        moveStartPositions = {moveOrigin};
        moveMemberStarts.clear();
        // Seeding the set with the dragged component keeps a group that contains its own owner
        // from listing it as a member.
        std::set<int> visited{g};
        // Depth first through the groups, each record once.
        std::function<void(int)> follow = [&](int record) {
            for (std::uint32_t id : groupMemberIds(record)) {
                const int d = recordWithId(id);
                const IndexEntry* e = entryOf(componentIndex, d);
                if (d < 0 || !e || !visited.insert(d).second)
                    continue;
                // The start positions let designMove show the members in step with their owner;
                // their records are written later, through the owner.
                moveMemberStarts.push_back({d, e->x, e->y});
                follow(d);
            }
        };
        follow(g);
    }
    update();
}

void Cabinet::designMove(QMouseEvent* event, QPointF p)
{
    const QPoint q = roundedPoint(p);
    // The hover is worked out anew on every move, topmost entry first. Frames, light sources and
    // unselected borders are passed over, so the component behind them is found.
    const int before = hoverIndex;
    hoverIndex = -1;
    for (auto it = componentIndex.rbegin(); it != componentIndex.rend(); ++it) {
        if (!entryHit(*it, p) || it->type == kFrameType || it->type == kLightSourceType ||
            (it->type == kBorderType && !isSelected(it->record)))
            continue;
        hoverIndex = it->record;
        break;
    }
    // While something is being moved or resized no hint may show, so -1 is passed, which also
    // hides one already open.
    showHoverHint(moveActive || resizeActive ? -1 : hoverIndex, event->position());
    if (hoverIndex != before && hoverChangedHook)
        hoverChangedHook(hoverIndex);

    // From here on the first active gesture takes the move and returns, so the order of these
    // branches decides which one wins.
    if (lassoActive && (event->buttons() & Qt::LeftButton) && (event->modifiers() & Qt::ShiftModifier)) {
        addLassoPoint(q);
        return;
    }
    // Searches as componentAt does with any set: the topmost hit wins, and a light source counts
    // only if nothing else is there.
    if (dropSource >= 0) {
        int target = -1, light = -1;
        for (auto it = componentIndex.rbegin(); it != componentIndex.rend(); ++it) {
            if (!entryHit(*it, p))
                continue;
            if (it->type == kLightSourceType) {
                if (light < 0)
                    light = it->record;
                continue;
            }
            target = it->record;
            break;
        }
        if (target < 0)
            target = light;
        if (target < 0) {
            dropTarget = -1;
            dropAllowed = false;
            setCursor(Qt::ForbiddenCursor);
        } else if (target != dropSource) {
            dropTarget = target;
            // Without a canDropOntoHook no drop is ever allowed. The answer is stored, and
            // designRelease relies on it instead of asking again.
            dropAllowed = canDropOntoHook && canDropOntoHook(dropSource, target);
            setCursor(dropAllowed ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
        }
        return;
    }
    if (bandActive) {
        bandEnd = q;
        update();
        return;
    }
    if (resizeActive && !selection.empty()) {
        // The single edges and the four corners. Any other value, such as two opposite edges at
        // once, does nothing.
        static constexpr int kActing[] = {1, 2, 4, 5, 6, 8, 9, 10};
        if (std::find(std::begin(kActing), std::end(kActing), resizeHandle) == std::end(kActing))
            return;
        IndexEntry* e = entryOf(componentIndex, selection.front());
        if (!e)
            return;
        const int dx = q.x() - resizePressPoint.x(), dy = q.y() - resizePressPoint.y();
        QRect r = resizeStartRect;
        // setLeft and setTop shift one edge and leave the opposite one in place. With left 100,
        // width 50 and a drag of -10, the left edge goes to 90 and the width to 60.
        if (resizeHandle & 1)
            r.setLeft(r.left() + dx);
        if (resizeHandle & 2)
            r.setRight(r.right() + dx);
        if (resizeHandle & 4)
            r.setTop(r.top() + dy);
        if (resizeHandle & 8)
            r.setBottom(r.bottom() + dy);
        // Dragging an edge past its opposite turns the rectangle inside out; this puts the corners
        // back in order before the size is used.
        r = r.normalized();
        if (r.width() <= 0)
            r.setWidth(1);
        if (r.height() <= 0)
            r.setHeight(1);
        // Width leads whenever a left or right edge takes part, corners included; height leads
        // only for the pure top and bottom handles.
        if (e->keepSquare) {
            if (resizeHandle & 3)
                r.setHeight(r.width());
            else
                r.setWidth(r.height());
        }
        if (!dragOffscreen)
            r = r.intersected(QRect(0, 0, layoutWidth, layoutHeight));
        e->x = r.x(), e->y = r.y(), e->width = r.width(), e->height = r.height();
        update();
        return;
    }
    if (moveActive) {
        // The corner of the moved area is snapped, not the pointer. With origin (10, 10), a press
        // at (12, 12) and the pointer at (29, 20), the raw corner is (27, 18), and a grid of 8
        // makes it (24, 16).
        const QPoint candidate = snapToGridPoint(moveOrigin + (q - movePressPoint));
        if (moveSingleIndex < 0) {
            // The selection is clamped as one rectangle, so at the edge of the layout it stops as
            // a whole and the distances inside it are kept.
            const QPoint to = clampToLayout(candidate, selectionRect().size());
            for (std::size_t i = 0; i < selection.size() && i < moveStartPositions.size(); ++i)
                if (IndexEntry* e = entryOf(componentIndex, selection[i])) {
                    const QPoint at = to + (moveStartPositions[i] - moveOrigin);
                    e->x = at.x(), e->y = at.y();
                }
        } else {
            IndexEntry* e = entryOf(componentIndex, moveSingleIndex);
            if (!e)
                return;
            const QPoint to = clampToLayout(candidate, QSize(e->width, e->height));
            e->x = to.x(), e->y = to.y();
            // Members are placed by their offset from the start position and are not clamped
            // themselves. This is the same rule by which writeComponentRect moves them at the
            // release.
            for (const MemberStart& m : moveMemberStarts)
                if (IndexEntry* me = entryOf(componentIndex, m.record))
                    me->x = to.x() + (m.x - moveOrigin.x()), me->y = to.y() + (m.y - moveOrigin.y());
        }
        update();
        return;
    }
    // With no gesture running, only the cursor is left to settle; a resize handle takes precedence
    // over the hover cursor.
    const int handle = handleAt(p);
    setCursor(handle ? QCursor(handleCursor(handle)) : hoverCursor(hoverIndex));
    if (hoverIndex != before)
        update();
}

void Cabinet::designRelease(QMouseEvent* event, QPointF p)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint q = roundedPoint(p);
    // Runs once the records have been written. The refresh calls hooks that may touch the
    // selection, so it is put back afterwards; this holds because moving and resizing do not
    // change record positions.
    auto commit = [this] {
        const std::vector<int> kept = selection;
        refreshAfterRecordEdit(true);
        selection = kept;
        if (layoutEditedHook)
            layoutEditedHook();
    };
    if (dropSource >= 0) {
        // The drag state is copied and cleared before the hook runs, so a hook that opens a dialog
        // or edits the layout does not meet a drag still in progress.
        const int source = dropSource, t = dropTarget;
        const bool ok = dropAllowed;
        dropSource = dropTarget = -1;
        dropAllowed = false;
        setCursor(lassoMode ? designCrossCursor() : QCursor(Qt::ArrowCursor));
        if (ok && t >= 0 && dropOntoHook)
            dropOntoHook(source, t, q);
        return;
    }
    if (bandActive) {
        bandActive = false;
        const QRect r = bandRect();
        if (lassoMode) {
            update();
            if (bandCutHook)
                bandCutHook(r);
            return;
        }
        // A QRect made from two points includes both corners, and the component rectangles below
        // are built in the same way. A band from 10 to 60 therefore takes in a component at x 10
        // with width 50, whose corners are 10 and 60.
        const QRect area(r.topLeft(), QPoint(r.x() + r.width(), r.y() + r.height()));
        std::vector<int> chosen;
        // A component must lie wholly inside the band. Members of borders and blocks are left out,
        // since they are moved by way of their owner.
        for (const IndexEntry& e : componentIndex)
            if (e.pickable && !isBorderMember(e.record) && !isBlockMember(e.record) &&
                area.contains(QRect(QPoint(e.x, e.y), QPoint(e.x + e.width, e.y + e.height))))
                chosen.push_back(e.record);
        setSelection(std::move(chosen));
        return;
    }
    if (resizeActive) {
        resizeActive = false;
        if (selection.empty())
            return;
        if (const IndexEntry* e = entryOf(componentIndex, selection.front())) {
            setComponentRect(selection.front(), e->x, e->y, e->width, e->height);
            commit();
        }
        return;
    }
    if (moveActive) {
        moveActive = false;
        bool wrote = false;
        if (moveSingleIndex < 0) {
            // A click without movement leaves the corner where it was, so nothing is written and
            // no edit is reported.
            if (selectionRect().topLeft() != moveOrigin) {
                for (int s : selection)
                    if (const IndexEntry* e = entryOf(componentIndex, s)) {
                        const IndexEntry copy = *e;
                        wrote |= setComponentRect(s, copy.x, copy.y, copy.width, copy.height);
                    }
            }
        } else if (const IndexEntry* e = entryOf(componentIndex, moveSingleIndex);
                   e && QPoint(e->x, e->y) != moveOrigin) {
            const IndexEntry copy = *e;
            // Only the dragged record is written here. If it owns a group, writeComponentRect
            // still finds the old position in the tags and moves the members by the same distance.
            wrote = setComponentRect(moveSingleIndex, copy.x, copy.y, copy.width, copy.height);
        }
        moveSingleIndex = -1;
        if (wrote)
            commit();
    }
}

// ---- keys

bool Cabinet::nudge(int dx, int dy)
{
    // Acts on the selection, or on the hovered component if nothing is selected. False is returned
    // only if there is neither; a nudge stopped by the edge of the layout still returns true.
    const std::vector<int> targets = !selection.empty() ? selection
                                     : hoverIndex >= 0  ? std::vector<int>{hoverIndex}
                                                        : std::vector<int>{};
    if (targets.empty())
        return false;
    QRect u;
    for (int t : targets)
        if (const IndexEntry* e = entryOf(componentIndex, t))
            u = u.isNull() ? entryRect(*e) : u.united(entryRect(*e));
    if (u.isNull())
        return true;
    QPoint to(u.x() + dx, u.y() + dy);
    // The bounding rectangle of all targets is clamped, not each target by itself. If it already
    // touches the right edge, a step to the right gives a zero offset and nothing is written.
    if (!dragOffscreen)
        to = QPoint(std::max(std::min(to.x(), layoutWidth - u.width()), 0),
                    std::max(std::min(to.y(), layoutHeight - u.height()), 0));
    const QPoint offset = to - u.topLeft();
    if (offset.isNull())
        return true;
    std::vector<IndexEntry> moving;
    for (int t : targets)
        if (const IndexEntry* e = entryOf(componentIndex, t))
            moving.push_back(*e);
    for (const IndexEntry& e : moving)
        setComponentRect(e.record, e.x + offset.x(), e.y + offset.y(), e.width, e.height);
    const std::vector<int> kept = selection;
    refreshAfterRecordEdit(true);
    selection = kept;
    if (layoutEditedHook)
        layoutEditedHook();
    return true;
}

// Returns 0 for keys it leaves to the caller, which includes Alt although that switches the peek
// on, 1 for Tab and the page keys, and 2 for an arrow key it took.
int Cabinet::designKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Alt:
        if (!selection.empty()) {
            selectionPeek = true;
            update();
        }
        return 0;
    case Qt::Key_Tab:
        if (selection.size() == 1 && componentClickedHook)
            componentClickedHook(selection.front());
        return 1;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int step = event->key() == Qt::Key_PageUp ? 1 : -1;
        if (zoomStepHook)
            zoomStepHook(step);
        else
            setZoom(step);
        return 1;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Plain arrows need a selection. Shift or Alt lets them through without one, and nudge
        // then falls back to the hovered component. With Ctrl they are not handled here.
        if ((mods & Qt::ControlModifier) ||
            (!(mods & (Qt::ShiftModifier | Qt::AltModifier)) && selection.empty()))
            return 0;
        const int k = event->key();
        nudge(k == Qt::Key_Left    ? -1
              : k == Qt::Key_Right ? 1
                                   : 0,
              k == Qt::Key_Up     ? -1
              : k == Qt::Key_Down ? 1
                                  : 0);
        return 2;
    }
    default: return 0;
    }
}

namespace {
// The x and y fields of the drawn classic item of that kind and number, looked up afresh each
// time; null when the item is gone.
std::pair<int*, int*> classicItemPosition(Cabinet& c, int kind, int number)
{
    if (number < 0)
        return {nullptr, nullptr};
    const auto n = static_cast<std::size_t>(number);
    // Works for every slot list because each slot type has x and y. The pointers lead into the
    // vector, so they must be used before anything changes that list.
    auto at = [n](auto& slots) -> std::pair<int*, int*> {
        if (n >= slots.size())
            return {nullptr, nullptr};
        return {&slots[n].x, &slots[n].y};
    };
    switch (kind) {
    case 0: return at(c.bitmapSlots);
    case 1: return at(c.reelSlots);
    case 2: return at(c.lampSlots);
    case 3: return at(c.pictureLampSlots);
    case 4: return at(c.labelSlots);
    case 5: return at(c.segmentSlots);
    case 6: return at(c.buttonSlots);
    default: return {nullptr, nullptr};
    }
}
} // namespace

bool Cabinet::pickKey(QKeyEvent* event)
{
    // Does not act on a component layout that has a design menu hook. Otherwise it serves the one
    // picked item, whatever its kind.
    if (!editMode || !picked || (!layout.records.empty() && designMenuHook))
        return false;
    const int k = event->key();
    // Kind 7, the ball unit, cannot be deleted with these keys.
    if ((k == Qt::Key_Backspace || k == Qt::Key_Delete) && pickKind != 7) {
        deleteSelectedItem();
        return true;
    }
    if (k != Qt::Key_Left && k != Qt::Key_Right && k != Qt::Key_Up && k != Qt::Key_Down)
        return false;
    if (pickKind == 7 && (event->modifiers() & Qt::ControlModifier)) {
        // Ctrl resizes the ball unit, never below the size its holes can still be told apart at.
        if (k == Qt::Key_Left)
            ballUnit.w = std::max(40, ballUnit.w - 4);
        else if (k == Qt::Key_Right)
            ballUnit.w += 4;
        else if (k == Qt::Key_Up)
            ballUnit.h = std::max(30, ballUnit.h - 4);
        else
            ballUnit.h += 4;
        saveBallUnitGeometry();
        update();
        return true;
    }
    const int step = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    const int dx = k == Qt::Key_Left ? -step : k == Qt::Key_Right ? step : 0;
    const int dy = k == Qt::Key_Up ? -step : k == Qt::Key_Down ? step : 0;
    // The item is looked up by its kind and number, so a pick that outlived a rebuild acts on
    // nothing.
    if (pickKind == 9) {
        // A missing entry still returns true, so the key counts as used and is not passed on to
        // something else.
        const IndexEntry* e = entryOf(componentIndex, pickNumber);
        if (!e)
            return true;
        const int record = pickNumber;
        if (setComponentRect(record, e->x + dx, e->y + dy, pickWidth, pickHeight)) {
            refreshAfterRecordEdit(true);
            // The refresh rebuilds the index, so the pick is looked up again and takes its size
            // from the new entry.
            highlightItem(9, record);
        }
        return true;
    }
    if (pickKind == 7) {
        if (ballUnit.on) {
            ballUnit.x += dx;
            ballUnit.y += dy;
            saveBallUnitGeometry();
        }
        update();
        return true;
    }
    if (pickKind == 8) {
        if (alphaRect.width() > 0) {
            alphaRect.translate(dx, dy);
            layoutModified = true;
        }
        update();
        return true;
    }
    // Both pointers are null for an unknown kind or a number past the end of its list, and then
    // nothing moves.
    const auto [x, y] = classicItemPosition(*this, pickKind, pickNumber);
    if (x && y) {
        *x += dx;
        *y += dy;
        layoutModified = true;
    }
    update();
    return true;
}

// ---- ids and groups

namespace {
// Ids are never given twice in a run, whichever Cabinet gives them.
std::uint32_t nextComponentId = 1;

// Brings the groups of one kind into line with the records that still exist. The flag argument
// names the membership field to clear, so borders and blocks share the code.
void pruneGroups(std::vector<tamb::LayoutRecord>& records,
                 std::map<std::uint32_t, std::vector<std::uint32_t>>& groups,
                 std::uint8_t tamb::LayoutRecord::*flag)
{
    std::map<std::uint32_t, int> byId;
    for (std::size_t i = 0; i < records.size(); ++i)
        byId.emplace(records[i].id, static_cast<int>(i));
    for (auto it = groups.begin(); it != groups.end();) {
        // The owner still exists, so the group stays and only the ids of vanished members are
        // dropped from it.
        if (byId.count(it->first)) {
            std::erase_if(it->second, [&byId](std::uint32_t id) { return !byId.count(id); });
            ++it;
            continue;
        }
        // The owner is gone, so the surviving members are released; with the flag still set, no
        // other group could ever take them in.
        for (std::uint32_t id : it->second)
            if (const auto m = byId.find(id); m != byId.end())
                records[static_cast<std::size_t>(m->second)].*flag = 0;
        it = groups.erase(it);
    }
}

QRect borderTagRect(const tamb::TagList& list, int tag, int bx, int by)
{
    const tamb::RecTagEntry* e = tamb::findTag(list, tag);
    // Four little-endian 32-bit numbers are needed: left, top, right and bottom, relative to the
    // border's position. A shorter or absent value gives a null rectangle, which contains nothing.
    if (!e || e->value.size() < 16)
        return {};
    const std::uint8_t* d = e->value.data();
    return QRect(QPoint(tamb::readLeI32(d), tamb::readLeI32(d + 4)),
                 QPoint(tamb::readLeI32(d + 8), tamb::readLeI32(d + 12)))
        .translated(bx, by);
}
} // namespace

void Cabinet::assignComponentIds(std::vector<tamb::LayoutRecord>& records)
{
    for (tamb::LayoutRecord& r : records)
        if (r.id == 0)
            r.id = nextComponentId++;
}

// Ids have to be given first, because the groups are keyed and pruned by id.
void Cabinet::refreshComponentIds()
{
    assignComponentIds(layout.records);
    pruneGroups(layout.records, borderGroups, &tamb::LayoutRecord::inBorder);
    pruneGroups(layout.records, blockGroups, &tamb::LayoutRecord::inBlock);
}

void Cabinet::addGroupMembers(int owner, const std::vector<int>& members)
{
    refreshComponentIds();
    if (owner < 0 || static_cast<std::size_t>(owner) >= layout.records.size())
        return;
    // Only blocks get members this way; borders collect theirs by position in gatherBorderMembers.
    auto& group = blockGroups[layout.records[static_cast<std::size_t>(owner)].id];
    for (int m : members) {
        if (m < 0 || static_cast<std::size_t>(m) >= layout.records.size() || m == owner)
            continue;
        tamb::LayoutRecord& r = layout.records[static_cast<std::size_t>(m)];
        // A record belongs to at most one block, so one that is already taken is passed over.
        if (r.inBlock)
            continue;
        r.inBlock = 1;
        group.push_back(r.id);
    }
}

// Collects the records that lie inside a border and are not yet in one. A null candidates pointer
// means every record in the layout.
void Cabinet::gatherBorderMembers(int border, const std::vector<int>* candidates)
{
    refreshComponentIds();
    if (border < 0 || static_cast<std::size_t>(border) >= layout.records.size())
        return;
    tamb::RecTags t;
    const tamb::LayoutRecord& b = layout.records[static_cast<std::size_t>(border)];
    if (!b.decode(t))
        return;
    const int bx = tamb::tagInt(t.base, 1, 0), by = tamb::tagInt(t.base, 2, 0);
    const QRect outer = borderTagRect(t.typeTags, 6, bx, by);
    QRect inner = borderTagRect(t.typeTags, 7, bx, by);
    // With tag 8 present and zero, the inner area shrinks by a pixel on each side, so an inner
    // rectangle from 10 to 50 is treated as 11 to 49.
    if (tamb::findTag(t.typeTags, 8) && tamb::tagInt(t.typeTags, 8, 1) == 0)
        inner =
            QRect(QPoint(inner.left() + 1, inner.top() + 1), QPoint(inner.right() - 1, inner.bottom() - 1));
    const int mode = tamb::tagInt(t.typeTags, 4, 0);
    auto& group = borderGroups[b.id];
    std::vector<int> all;
    if (!candidates) {
        for (std::size_t i = 0; i < layout.records.size(); ++i)
            all.push_back(static_cast<int>(i));
        candidates = &all;
    }
    for (int c : *candidates) {
        if (c < 0 || static_cast<std::size_t>(c) >= layout.records.size())
            continue;
        tamb::LayoutRecord& r = layout.records[static_cast<std::size_t>(c)];
        int x = 0, y = 0, w = 0, h = 0;
        // Borders do not nest, and a record that already has a border keeps it, so the first
        // border to gather wins.
        if (r.type == kBorderType || r.type == 2 || r.inBorder || !r.bounds(x, y, w, h))
            continue;
        const QRect cr(QPoint(x, y), QPoint(x + w, y + h));
        const bool inOuter = !outer.isNull() && outer.contains(cr);
        const bool inInner = !inner.isNull() && inner.contains(cr);
        // Mode 1 takes everything within the outer rectangle; modes 2 and 3 take only what is not
        // also within the inner one. With outer 0 to 100 and inner 20 to 80, a component from 5 to
        // 15 joins in all three modes, one from 30 to 50 in mode 1 alone.
        if ((mode == 1 && inOuter) || ((mode == 2 || mode == 3) && inOuter && !inInner)) {
            r.inBorder = 1;
            group.push_back(r.id);
        }
    }
}

void Cabinet::gatherAllBorders(const std::vector<int>* candidates)
{
    std::vector<int> all;
    if (!candidates) {
        for (std::size_t i = 0; i < layout.records.size(); ++i)
            all.push_back(static_cast<int>(i));
        candidates = &all;
    }
    // Borders gather in the order of the candidate list, so where two overlap the earlier one
    // claims the shared components.
    for (int c : *candidates)
        if (c >= 0 && static_cast<std::size_t>(c) < layout.records.size() &&
            layout.records[static_cast<std::size_t>(c)].type == kBorderType)
            gatherBorderMembers(c, candidates);
}

namespace {
// Appends copies of a record and its members, members first. The visited set keeps each record to
// one copy and ends groups that refer to each other; an id whose record is gone gives -1 and is
// dropped by the range test.
void appendWithMembers(const Cabinet& c, int record, bool withBorderMembers,
                       std::vector<tamb::LayoutRecord>& out, std::set<int>& visited)
{
    if (record < 0 || static_cast<std::size_t>(record) >= c.layout.records.size() ||
        !visited.insert(record).second)
        return;
    const tamb::LayoutRecord& r = c.layout.records[static_cast<std::size_t>(record)];
    const bool block = r.type == kBlockType, border = r.type == kBorderType && withBorderMembers;
    if (block || border)
        for (std::uint32_t id : c.groupMemberIds(record))
            appendWithMembers(c, c.recordWithId(id), true, out, visited);
    // A block contributes only its members. Its own record is left out, so a copied block arrives
    // as loose components.
    if (!block)
        out.push_back(r);
}
} // namespace

void Cabinet::appendRecordWithMembers(int record, bool withBorderMembers,
                                      std::vector<tamb::LayoutRecord>& out) const
{
    std::set<int> visited;
    appendWithMembers(*this, record, withBorderMembers, out, visited);
}

// ---- delete, undo and the clipboard

bool Cabinet::deleteSelected(bool undoable)
{
    // Returns false only if there was nothing to act on. True means the command was dealt with,
    // even if the next check refuses to delete.
    std::vector<int> targets = editTargets();
    if (targets.empty())
        return false;
    const auto inRange = [this](int r) {
        return r >= 0 && static_cast<std::size_t>(r) < layout.records.size();
    };
    // An undoable delete is refused as a whole if any target belongs to a border; the cut command
    // passes false and skips this test.
    if (undoable && std::any_of(targets.begin(), targets.end(), [&](int r) { return isBorderMember(r); }))
        return true;
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    // Only the records removed go into the undo group: a group's members stay in the layout, so
    // restoring copies of them too would duplicate them.
    std::vector<tamb::LayoutRecord> group;
    for (int t : targets)
        if (inRange(t))
            group.push_back(layout.records[static_cast<std::size_t>(t)]);
    // Erasing from the highest position down keeps the remaining targets valid: of 3 and 7,
    // removing 3 first would turn the old 7 into 6.
    for (auto it = targets.rbegin(); it != targets.rend(); ++it)
        if (inRange(*it))
            layout.records.erase(layout.records.begin() + *it);
    if (undoable)
        pushDeleteUndo(std::move(group));
    // Every stored position may now point at a different record, so the selection, pick and hover
    // are dropped before the refresh.
    selection.clear();
    picked = false;
    hoverIndex = -1;
    refreshAfterRecordEdit(true);
    if (layoutEditedHook)
        layoutEditedHook();
    return true;
}

void Cabinet::pushDeleteUndo(std::vector<tamb::LayoutRecord>&& group)
{
    deleteUndo.push_back(std::move(group));
    // The list grows by one group per call, so removing the oldest entry is enough to keep the
    // limit.
    if (deleteUndo.size() > kMaxDeleteUndo)
        deleteUndo.erase(deleteUndo.begin());
}

namespace {
void appendAsNew(std::vector<tamb::LayoutRecord>& records, tamb::LayoutRecord r)
{
    // With id 0 the copy gets a fresh id at the next refresh, and with the flags cleared it can be
    // gathered again. Keeping the old id could make two records answer to one id.
    r.id = 0;
    r.inBorder = r.inBlock = 0;
    records.push_back(std::move(r));
}
} // namespace

bool Cabinet::undoDelete()
{
    if (deleteUndo.empty())
        return false;
    // Restored records go to the end of the list, not back to their old positions; the first new
    // position is kept so that the loop below can find them.
    const std::size_t first = layout.records.size();
    for (const tamb::LayoutRecord& r : deleteUndo.back())
        appendAsNew(layout.records, r);
    deleteUndo.pop_back();
    refreshComponentIds();
    // Restored borders collect their members first. After that all borders get a chance, so that a
    // restored component can return to a border that was never deleted.
    for (std::size_t i = first; i < layout.records.size(); ++i)
        if (layout.records[i].type == kBorderType)
            gatherBorderMembers(static_cast<int>(i), nullptr);
    gatherAllBorders(nullptr);
    refreshAfterRecordEdit(true);
    if (layoutEditedHook)
        layoutEditedHook();
    return true;
}

bool Cabinet::copySelected()
{
    std::vector<int> targets = editTargets();
    if (targets.empty())
        return false;
    std::sort(targets.begin(), targets.end());
    clipboard.clear();
    clipboardRect = QRect();
    // One set serves all targets, so a component that is both selected itself and a member of a
    // selected border is copied once.
    std::set<int> visited;
    for (int t : targets) {
        appendWithMembers(*this, t, true, clipboard, visited);
        const QRect r = componentRect(t);
        // The union of the targets' rectangles becomes the reference for pasteAt, which places
        // each copy relative to its top left corner.
        if (!r.isNull())
            clipboardRect = clipboardRect.isNull() ? r : clipboardRect.united(r);
    }
    clipboardFull = !clipboard.empty();
    return clipboardFull;
}

void Cabinet::pasteAt(QPoint point)
{
    if (clipboard.empty())
        return;
    const std::size_t first = layout.records.size();
    for (const tamb::LayoutRecord& source : clipboard) {
        tamb::RecTags t;
        if (!source.decode(t)) {
            // Without decoded tags the position cannot be changed, so the record is added exactly
            // as it was copied.
            appendAsNew(layout.records, source);
            continue;
        }
        int x = 0, y = 0, w = 0, h = 0;
        QPoint at = point;
        // Keeps the arrangement of the copied parts. With the clipboard corner at (100, 50), a
        // part from (120, 60) pasted at (300, 200) lands on (320, 210). A part without bounds goes
        // to the point itself.
        if (source.bounds(x, y, w, h))
            at = point + (QPoint(x, y) - clipboardRect.topLeft());
        tamb::setTagInt(t.base, 1, at.x());
        tamb::setTagInt(t.base, 2, at.y());
        // The copy is made visible and put into the group on display; in another group it would
        // get no index entry and could not be picked after pasting.
        tamb::setTagByte(t.base, 7, 1);
        tamb::setTagInt(t.base, 61, layout.group);
        tamb::LayoutRecord copy = source;
        // If the changed tags cannot be stored, the unchanged source is pasted instead, so that no
        // part of the clipboard is dropped.
        if (!copy.fromRecTags(t))
            copy = source;
        appendAsNew(layout.records, std::move(copy));
    }
    refreshComponentIds();
    for (std::size_t i = first; i < layout.records.size(); ++i)
        if (layout.records[i].type == kBorderType)
            gatherBorderMembers(static_cast<int>(i), nullptr);
    gatherAllBorders(nullptr);
    refreshAfterRecordEdit(true);
    if (layoutEditedHook)
        layoutEditedHook();
}

// ---- Ctrl shortcuts

void Cabinet::setLassoMode(bool on)
{
    lassoMode = on;
    if (on) {
        setCursor(designCrossCursor());
    } else {
        // Switching off also discards a stroke in progress, so that none is left over when the
        // mode is next entered.
        lassoActive = false;
        lassoStroke.clear();
        lassoPolygon.clear();
        setCursor(Qt::ArrowCursor);
    }
    update();
    if (lassoModeHook)
        lassoModeHook(on);
}

bool Cabinet::designShortcut(int key)
{
    if (!editMode || layout.records.empty())
        return false;
    switch (key) {
    case Qt::Key_C: copySelected(); return true;
    case Qt::Key_G:
        // The grid can be shown only if both steps are at least 2, the same limit below which
        // snapToGridPoint stops snapping.
        if (gridX >= 2 && gridY >= 2) {
            showGrid = !showGrid;
            writeGridSettings();
            update();
        }
        return true;
    case Qt::Key_L: setLassoMode(!lassoMode); return true;
    case Qt::Key_T:
        showLampNumbers = !showLampNumbers;
        refreshRenderers();
        return true;
    case Qt::Key_V:
        if (clipboardFull && !clipboard.empty()) {
            // Pastes at the pointer, converted from the screen to layout coordinates, and
            // remembers the place in the same member the context menu uses.
            menuPoint = roundedPoint(windowToLayout(mapFromGlobal(QCursor::pos()).toPointF()));
            pasteAt(menuPoint);
        }
        return true;
    case Qt::Key_X: {
        const std::vector<int> targets = editTargets();
        // A border or block that is merely picked or hovered is not cut; it has to be selected
        // first. The shortcut still counts as handled.
        if (selection.empty() && targets.size() == 1 && targets.front() >= 0 &&
            static_cast<std::size_t>(targets.front()) < layout.records.size()) {
            const std::uint32_t type = layout.records[static_cast<std::size_t>(targets.front())].type;
            if (type == kBorderType || type == kBlockType)
                return true;
        }
        // A cut goes to the clipboard and not to the undo list, so it is brought back by pasting
        // and not by Ctrl+Z.
        if (copySelected())
            deleteSelected(false);
        return true;
    }
    case Qt::Key_Z: undoDelete(); return true;
    default: return false;
    }
}

// ---- hover hint

void Cabinet::showHoverHint(int record, QPointF widgetPoint)
{
    if (!editMode || layout.records.empty() || pictureMode)
        return;
    auto stop = [this] {
        if (hintTimer)
            hintTimer->stop();
        if (hintWindow)
            hintWindow->hide();
        hintShown = false;
    };
    if (record < 0) {
        stop();
        return;
    }
    // Only these component types show a hint, and only while they are not selected.
    static constexpr int kHinted[] = {3, 4, 5, 6, 8, 18, 20, 45};
    const IndexEntry* e = entryOf(componentIndex, record);
    if (!e || std::find(std::begin(kHinted), std::end(kHinted), e->type) == std::end(kHinted) ||
        isSelected(record)) {
        stop();
        return;
    }
    hintPos = mapToGlobal(roundedPoint(widgetPoint)) + QPoint(2, 20);
    if (!hintTimer) {
        hintTimer = new QTimer(this);
        connect(hintTimer, &QTimer::timeout, this, [this] { hintStep(); });
    }
    // Until the hint is up, each pointer move starts the 750 ms again, so the pointer has to rest
    // on the component. Once it is shown, moving about on the same component does not restart it.
    if (!hintShown || record != hintIndex) {
        hintTimer->start(750);
        if (hintWindow)
            hintWindow->hide();
        hintShown = false;
    }
    hintIndex = record;
}

void Cabinet::hintStep()
{
    // The same timer serves both phases: its first timeout shows the hint and sets a period of
    // 2000 ms, and the next one arrives here to hide it and stop the timer.
    if (hintShown) {
        if (hintWindow)
            hintWindow->hide();
        if (hintTimer)
            hintTimer->stop();
        hintShown = false;
        return;
    }
    // The layout may have changed between the last pointer move and this timeout, so the stored
    // position is checked again.
    if (hintIndex < 0 || static_cast<std::size_t>(hintIndex) >= layout.records.size()) {
        if (hintTimer)
            hintTimer->stop();
        return;
    }
    tamb::RecTags t;
    const bool decoded = layout.records[static_cast<std::size_t>(hintIndex)].decode(t);
    const int number = decoded ? tamb::tagInt(t.base, 5, -1) : -1;
    // The hint shows the number in tag 5, or None if it is absent, negative or cannot be read.
    const QString text = number < 0 ? QStringLiteral(" None ") : QStringLiteral(" %1 ").arg(number);
    if (!hintWindow)
        hintWindow = std::make_unique<HintWindow>();
    hintWindow->setText(text);
    hintWindow->move(hintPos);
    hintWindow->show();
    hintShown = true;
    if (hintTimer)
        hintTimer->setInterval(2000);
}

// ---- drag and drop

namespace {
const vorn::DiagSwitch kDragLog("TAMB_DRAGLOG", vorn::EnvMeaning::Set);
const QString kGroupMime = QStringLiteral("application/x-tamb-group");
const QString kPlaceMime = QStringLiteral("application/x-tamb-place");
} // namespace

// Drops are taken in design mode only and never in picture mode. A dragged group is accepted by
// its format alone, while the place format also needs placeDropHook.
bool Cabinet::acceptsDrop(const QMimeData* data) const
{
    if (!data || pictureMode || !editMode)
        return false;
    if (data->hasFormat(kGroupMime))
        return true;
    return placeDropHook && data->hasFormat(kPlaceMime);
}

void Cabinet::dragEnterEvent(QDragEnterEvent* event)
{
    const bool ok = acceptsDrop(event->mimeData());
    if (kDragLog.on())
        std::fprintf(stderr, "[drag] enter: formats %s, preview %d edit %d onPlaceDrop %d -> %d\n",
                     event->mimeData() ? event->mimeData()->formats().join(',').toUtf8().constData() : "",
                     pictureMode ? 1 : 0, editMode ? 1 : 0, placeDropHook ? 1 : 0, ok ? 1 : 0);
    if (ok)
        event->acceptProposedAction();
    else
        event->ignore();
}

void Cabinet::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Cabinet::dropEvent(QDropEvent* event)
{
    const bool ok = acceptsDrop(event->mimeData());
    if (kDragLog.on())
        std::fprintf(stderr, "[drag] drop at %.0f,%.0f -> %d\n", event->position().x(), event->position().y(),
                     ok ? 1 : 0);
    if (!ok) {
        event->ignore();
        return;
    }
    // Drop positions arrive in widget coordinates, whereas the hooks expect layout coordinates.
    const QPoint p = roundedPoint(windowToLayout(event->position()));
    const QMimeData* data = event->mimeData();
    // If the data carries both formats, the place format takes precedence.
    if (data->hasFormat(kPlaceMime)) {
        if (placeDropHook)
            placeDropHook(QString::fromUtf8(data->data(kPlaceMime)), p);
    } else if (groupDropHook) {
        groupDropHook(QString::fromUtf8(data->data(kGroupMime)), p);
    }
    event->acceptProposedAction();
}

// ---- adding components

void Cabinet::newLayout(int width, int height)
{
    layout = tamb::Layout();
    layout.makeBlank(width, height, 0xC0C0C0);
    // Groups and undo entries belong to the records just discarded, so they must not carry over
    // into the new layout.
    borderGroups.clear();
    blockGroups.clear();
    clearDeleteUndo();
    layoutPath.clear();
    hasLayout = true;
    picked = false;
    selection.clear();
    refreshAfterRecordEdit(false);
    fitWindowToLayout();
    if (onLayoutLoaded)
        onLayoutLoaded();
}

// Adds one component and returns its position in layout.records, or -1 if nothing was added.
int Cabinet::addComponent(int type, QPoint pos, QSize size, const std::function<void(tamb::RecTags&)>& init,
                          int number, bool notifyEdited, bool rebuild)
{
    if (layout.records.empty()) {
        // A loaded layout without component records is a classic one and is refused with a
        // message. With no layout at all, a blank one of 800 by 600 is made first.
        if (hasLayout) {
            const QString text =
                QStringLiteral("This layout has no component records; components can only be "
                               "added to it from the classic design menu.");
            if (designMessageHook)
                designMessageHook(text);
            else
                vorn::logError(text.toStdString());
            return -1;
        }
        newLayout(800, 600);
    }
    // Negative coordinates are raised to 0, so a new component never starts to the left of or
    // above the layout.
    tamb::RecTags t = tamb::RecTags::make(type, std::max(pos.x(), 0), std::max(pos.y(), 0), size.width(),
                                          size.height(), number);
    if (layout.group != 0)
        tamb::setTagInt(t.base, 61, layout.group);
    // The caller's function runs after the defaults are set, so it can override any of them,
    // position and group included.
    if (init)
        init(t);
    std::string why;
    auto record = tamb::encodeRecord(t, &why);
    if (!record) {
        const QString text =
            QStringLiteral("The component could not be added: %1").arg(QString::fromStdString(why));
        if (designMessageHook)
            designMessageHook(text);
        else
            vorn::logError(text.toStdString());
        return -1;
    }
    layout.records.push_back(*record);
    const int index = static_cast<int>(layout.records.size()) - 1;
    // The record is already in the list, so switching the mode on builds its renderers too. It
    // also clears the selection, so a caller that wants the new component selected must do that
    // afterwards.
    if (!editMode)
        setEditMode(true);
    hasLayout = true;
    // A caller adding several components can pass false for rebuild and refresh once at the end;
    // until then the new record has no index entry.
    if (rebuild)
        refreshAfterRecordEdit(false);
    if (notifyEdited && layoutEditedHook)
        layoutEditedHook();
    return index;
}

// ---- layout copies

void Cabinet::mirrorLayout(const tamb::Layout& source)
{
    if (&source != &layout) {
        // This Cabinet keeps its own size and group. They are put back after the rebuild, so that
        // values taken from the copied records do not replace them.
        const std::int32_t width = layout.width, height = layout.height, group = layout.group;
        layout.headerRaw = source.headerRaw;
        layout.tail = source.tail;
        layout.records = source.records;
        layout.rebuild();
        layout.width = width, layout.height = height, layout.group = group;
    } else {
        layout.rebuild();
    }
    // Selected positions beyond the end of the new list are dropped. Removing elements keeps the
    // rest in order, as isSelected requires.
    std::erase_if(selection,
                  [this](int r) { return r < 0 || static_cast<std::size_t>(r) >= layout.records.size(); });
    picked = false;
    refreshRenderers();
}
