// The components list: a tool window over the main Cabinet's layout that shows one row per
// component record, sorts by any column, follows the component under the pointer and runs the
// delete, visibility, selection, drawing-order and properties commands on its selected rows.
#include "forms/form.h"
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/virtualkeys.h"
#include "ui/designcommands.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace {

// Fills a tree with one row per layout record and ties each row to its record by index, kept in
// the first cell's user data. compOpen builds the form once and binds its commands, which turn the
// selected rows back into record indices. Commands that edit the records refresh the Cabinet first
// and then call compRefresh, because an edit can shift the indices the rows hold. compHovered,
// compSortColumn and compDescending carry state from call to call.
constexpr int kColumns = 17;
constexpr int kBackground = 1, kRubberBand = 2, kBorder = 27, kBlock = 29;
// Lamp numbers run 0 to 623; anything above is a slot the designer never filled properly.
constexpr int kLampLimit = 624;

// Tells compSort which columns to compare as strings; the others go through compCellNumber. The
// numbers are positions in the row compTexts builds, so the two must change together. Column 9,
// the lamp list, is not here and therefore sorts by its first lamp.
bool compTextColumn(int column)
{
    switch (column) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 11:
    case 12:
    case 14: return true;
    default: return false;
    }
}

// A number cell's value: the whole text, else what stands before the first comma ("12, 13" is
// 12), else 0.
long long compCellNumber(const QString& text)
{
    bool ok = false;
    const long long whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        const long long head = text.left(comma).toLongLong(&ok);
        if (ok)
            return head;
    }
    // Empty cells end here too, but compSort has already placed those by their text before it
    // looks at the number.
    return 0;
}

using CompRects = std::unordered_map<int, QRect>;

// Built once per refresh so that compTexts need not search componentIndex for each row. A record
// listed twice keeps its first rectangle, and one not listed has no entry, which compTexts shows
// as position and size 0.
CompRects compIndexRects(const Cabinet& c)
{
    CompRects rects;
    rects.reserve(c.componentIndex.size());
    for (const Cabinet::IndexEntry& e : c.componentIndex)
        rects.emplace(e.record, QRect(e.x, e.y, e.width, e.height));
    return rects;
}

// Returns kColumns cells, or an empty list when the index is outside the layout.
QStringList compTexts(const Cabinet& c, const CompRects& rects, int record)
{
    QStringList cells;
    if (record < 0 || static_cast<std::size_t>(record) >= c.layout.records.size())
        return cells;
    const tamb::LayoutRecord& rec = c.layout.records[static_cast<std::size_t>(record)];
    tamb::RecTags t;
    // A record that does not decode still gets its row, from its type and the tag defaults.
    if (!rec.decode(t)) {
        // A fresh RecTags drops anything the failed decode may have left in t, so the cells below
        // show defaults and not half a record.
        t = tamb::RecTags{};
        t.type = static_cast<int>(rec.type);
    }
    const tamb::TagList& b = t.base;
    QRect r;
    // The Background takes its size from its own tags and sits at the origin; other records use
    // the rectangle from the index.
    if (rec.type == kBackground) {
        r = QRect(0, 0, tamb::tagInt(b, 4, 0), tamb::tagInt(b, 3, 0));
    } else if (const auto it = rects.find(record); it != rects.end()) {
        r = it->second;
    }
    const QRect area(0, 0, c.layout.width, c.layout.height);
    // The whole rectangle must lie inside the layout: with a layout 800 wide, a component at x 790
    // and 20 wide ends at 809 and gives No. A record without a rectangle gives No as well.
    const bool inView = !r.isEmpty() && area.contains(r);
    const auto yesNo = [](bool v) { return v ? QStringLiteral("Yes") : QStringLiteral("No"); };

    QStringList lamps;
    const int assigned = tamb::tagInt(b, 28, 0);
    if (assigned > 0) {
        // Slots out of range are skipped but still count towards assigned: with assigned 4, slots
        // 12, -1, 700, 13 give "12, 13".
        const std::vector<int> slots = t.lampSlots(std::max(assigned, 1));
        for (std::size_t k = 0; k < slots.size() && k < static_cast<std::size_t>(assigned); ++k)
            if (slots[k] >= 0 && slots[k] < kLampLimit)
                lamps << QString::number(slots[k]);
    }
    // A flag of 0 leaves the cell empty whatever the key tag holds, and compSort puts empty cells
    // last.
    const auto keyName = [&b](int flagTag, int keyTag) {
        return tamb::tagInt(b, flagTag, 0) != 0 ? vkeys::keyNameText(tamb::tagInt(b, keyTag, 0)) : QString();
    };

    cells.reserve(kColumns);
    // This order defines the column numbers, from the component number at 0 to the record index at
    // 16. An empty QRect can still report a negative width or height, so both are written as 0 in
    // that case.
    cells << QString::number(tamb::tagInt(b, 5, 0))
          << QString::fromLatin1(tamb::componentListTypeName(rec.type)) << yesNo(inView)
          << yesNo(tamb::tagInt(b, 7, 1) != 0) << yesNo(c.isSelected(record)) << QString::number(r.x())
          << QString::number(r.y()) << QString::number(r.isEmpty() ? 0 : r.width())
          << QString::number(r.isEmpty() ? 0 : r.height()) << lamps.join(QStringLiteral(", "))
          << (tamb::tagInt(b, 23, 0) != 0 ? QString::number(tamb::tagInt(b, 24, 0)) : QString())
          << keyName(21, 22) << keyName(42, 43)
          << (tamb::tagInt(b, 25, 0) != 0 ? QString::number(tamb::tagInt(b, 73, 71)) : QString())
          << (tamb::tagInt(b, 41, 0) != 0 ? QStringLiteral("yes") : QString()) << QStringLiteral("0")
          << QString::number(record);
    return cells;
}

// A row's index is the record's position when the rows were built, so it holds only until records
// are erased or moved. No item gives -1, which compInRange rejects.
int compRecordOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

bool compInRange(const Cabinet& c, int record)
{
    return record >= 0 && static_cast<std::size_t>(record) < c.layout.records.size();
}

// Records the list's commands leave alone: the Background, the rubber band and group members.
bool compUntouchable(const tamb::LayoutRecord& rec)
{
    return rec.type == kBackground || rec.type == kRubberBand || rec.inBorder || rec.inBlock;
}

// Null when the form is absent or has no QAction of that name, so callers test the result before
// use.
QAction* compAction(const std::unique_ptr<dfm::Form>& form, const char* name)
{
    return form ? qobject_cast<QAction*>(form->find(QLatin1String(name))) : nullptr;
}

// The list's grid: every cell drawn as usual, then its right and bottom edges in the mid-light
// colour of the palette, as a report list with grid lines shows them.
class CompGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QRect r = option.rect;
        // The view uses one painter for many cells, so the pen has to be put back.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Midlight).darker(110));
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

} // namespace

// Null until compOpen has built the form, which is why callers check it even when they run from
// the list's own commands.
QTreeWidget* MainWindow::compListView() const
{
    if (!componentsForm || !componentsForm->window)
        return nullptr;
    return qobject_cast<QTreeWidget*>(componentsForm->find(QStringLiteral("ListView")));
}

// Does nothing outside edit mode or on an empty layout. The first call builds and wires the form;
// later calls only refill and raise it.
void MainWindow::compOpen()
{
    Cabinet* c = mainCabinet;
    if (!c || !c->editMode || c->layout.records.empty())
        return;
    if (!componentsForm) {
        auto form = std::make_unique<dfm::Form>(QStringLiteral("TCOMPONENTSFORM"), this, false);
        // The form stays in a local until its window is known to exist, so a failed build leaves
        // componentsForm null and the next call tries again.
        if (!form->window)
            return;
        componentsForm = std::move(form);
        dfm::Form& f = *componentsForm;
        if (QTreeWidget* list = compListView()) {
            list->setContextMenuPolicy(Qt::CustomContextMenu);
            // Qt's own sorting would compare the number cells as text; compSort orders the rows
            // instead, on header clicks.
            list->setSortingEnabled(false);
            list->setUniformRowHeights(true);
            // A view does not own its delegate, so the list is made its parent to free it.
            list->setItemDelegate(new CompGridDelegate(list));
            list->header()->setSectionsClickable(true);
            list->header()->setSortIndicatorShown(false);
            connect(list->header(), &QHeaderView::sectionClicked, this,
                    [this](int column) { compSort(column); });
        }
        f.bind(QStringLiteral("PopupMenuPopup"), [this] { compPopup(); });
        f.bind(QStringLiteral("DeleteClick"), [this] { compDelete(); });
        f.bind(QStringLiteral("Visible1Click"), [this] { compToggleVisible(); });
        f.bind(QStringLiteral("AddToGroup1Click"), [this] { compToggleGroup(); });
        f.bind(QStringLiteral("SendToBack1Click"), [this] { compMoveToEnd(false); });
        f.bind(QStringLiteral("BringToFront1Click"), [this] { compMoveToEnd(true); });
        f.bind(QStringLiteral("PropertiesClick"), [this] { compProperties(); });
        f.bind(QStringLiteral("DeleteNotInViewClick"), [this] { compDeleteNotInView(); });
        // The hook stays installed while the window is hidden; compHover ignores those calls
        // itself.
        c->hoverChangedHook = [this](int record) { compHover(record); };
        QWidget* w = componentsForm->window;
        if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            const QRect avail = screen->availableGeometry();
            // Centred only when the form is first built, so later openings keep the place the user
            // chose. With 1920 available and a window 800 wide, the offset from the left is 560.
            w->move(avail.left() + (avail.width() - w->width()) / 2,
                    avail.top() + (avail.height() - w->height()) / 2);
        }
    }
    QWidget* w = componentsForm->window;
    // Visibility has to be read before show(). A list that is already open is refilled in record
    // order, without a sort.
    compRefresh(!w->isVisible());
    w->show();
    w->raise();
}

QStringList MainWindow::compRowTexts(int record) const
{
    // Builds the whole rectangle map for a single row; compRefresh shares one map among all its
    // rows instead.
    return compTexts(*mainCabinet, compIndexRects(*mainCabinet), record);
}

// Clearing the list deletes its items and the row selection with them, so commands must read
// compSelectedIndices before they call this.
void MainWindow::compRefresh(bool sortByFirstColumn)
{
    QTreeWidget* list = compListView();
    if (!list)
        return;
    const Cabinet& c = *mainCabinet;
    const CompRects rects = compIndexRects(c);
    list->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(c.layout.records.size()));
    for (std::size_t i = 0; i < c.layout.records.size(); ++i) {
        auto* item = new QTreeWidgetItem(compTexts(c, rects, static_cast<int>(i)));
        // Stored on the item, so the link to the record survives when compSort moves the row.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        for (int col = 1; col < kColumns; ++col)
            item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
        rows.push_back(item);
    }
    list->addTopLevelItems(rows);
    if (sortByFirstColumn)
        compSort(0);
    compTitle();
}

// Follows the order of selectedItems, which need not be record order, so compDelete sorts the
// result itself.
std::vector<int> MainWindow::compSelectedIndices() const
{
    std::vector<int> out;
    if (const QTreeWidget* list = compListView())
        for (const QTreeWidgetItem* item : list->selectedItems())
            out.push_back(compRecordOf(item));
    return out;
}

void MainWindow::compSort(int column)
{
    QTreeWidget* list = compListView();
    if (!list)
        return;
    // The same column again reverses the direction; a different one starts ascending.
    compDescending = column == compSortColumn ? !compDescending : false;
    compSortColumn = column;
    const int direction = compDescending ? -1 : 1;
    const bool text = compTextColumn(column);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(list->topLevelItemCount());
    // Taking rows from the end avoids shifting the rest each time. The reverse then restores the
    // shown order, which the stable sort relies on for equal keys.
    while (list->topLevelItemCount() > 0)
        rows.push_back(list->takeTopLevelItem(list->topLevelItemCount() - 1));
    std::reverse(rows.begin(), rows.end());
    // Keys read once: a number column would otherwise parse each cell at every comparison.
    struct Keyed {
        QTreeWidgetItem* item;
        QString text;
        long long number;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<std::size_t>(rows.size()));
    for (QTreeWidgetItem* item : rows) {
        const QString cell = item->text(column);
        keyed.push_back({item, cell, text ? 0 : compCellNumber(cell)});
    }
    // Equal keys keep their earlier order in both directions, so sorting by x (column 5) and then
    // by type (column 1) leaves each type ordered by x.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        const bool emptyA = a.text.isEmpty(), emptyB = b.text.isEmpty();
        // Empty cells go last whichever way the column runs.
        if (emptyA != emptyB)
            return emptyB;
        int cmp = 0;
        if (text)
            cmp = QString::compare(a.text, b.text, Qt::CaseSensitive);
        else
            cmp = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        // For 3 against 7 cmp is -1: ascending gives -1 and puts 3 first, descending gives 1 and
        // puts 7 first.
        return cmp * direction < 0;
    });
    rows.clear();
    for (const Keyed& k : keyed)
        rows.push_back(k.item);
    list->addTopLevelItems(rows);
}

void MainWindow::compTitle()
{
    if (!componentsForm || !componentsForm->window)
        return;
    const QTreeWidget* list = compListView();
    const int count = list ? list->topLevelItemCount() : 0;
    QString title =
        QStringLiteral("%1 Component%2").arg(count).arg(count > 1 ? QStringLiteral("s") : QString());
    const Cabinet& c = *mainCabinet;
    // An index outside the layout, such as -1, leaves the title with the count alone.
    if (compInRange(c, compHovered)) {
        const tamb::LayoutRecord& rec = c.layout.records[static_cast<std::size_t>(compHovered)];
        tamb::RecTags t;
        const int number = rec.decode(t) ? tamb::tagInt(t.base, 5, 0) : 0;
        title +=
            QStringLiteral(" - %1 %2").arg(number).arg(QLatin1String(tamb::componentListTypeName(rec.type)));
    }
    componentsForm->window->setWindowTitle(title);
}

// Replaces the row selection with the hovered record's row. The same record again returns early,
// so moving within one component leaves the list alone; a record without a row just clears the
// selection.
void MainWindow::compHover(int record)
{
    if (!componentsForm || !componentsForm->window || !componentsForm->window->isVisible() ||
        record == compHovered)
        return;
    compHovered = record;
    if (QTreeWidget* list = compListView()) {
        list->clearSelection();
        // Rows may be sorted, so the row number says nothing about the record and each item has to
        // be asked.
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = list->topLevelItem(row);
            if (compRecordOf(item) != record)
                continue;
            item->setSelected(true);
            list->scrollToItem(item, QAbstractItemView::EnsureVisible);
            break;
        }
    }
    compTitle();
}

// Sets the menu's state from the first selected row and the number of rows. With nothing selected
// the actions stay as they were.
void MainWindow::compPopup()
{
    const std::vector<int> chosen = compSelectedIndices();
    const Cabinet& c = *mainCabinet;
    if (chosen.empty() || !compInRange(c, chosen.front()))
        return;
    const tamb::LayoutRecord& first = c.layout.records[static_cast<std::size_t>(chosen.front())];
    tamb::RecTags t;
    // A record that does not decode counts as visible, the same default tag 7 gets when it is
    // missing.
    const bool visible = !first.decode(t) || tamb::tagInt(t.base, 7, 1) != 0;
    const bool one = chosen.size() == 1;
    const bool background = first.type == kBackground;
    if (QAction* a = compAction(componentsForm, "Visible1")) {
        a->setCheckable(true);
        a->setChecked(visible);
    }
    if (QAction* a = compAction(componentsForm, "Properties"))
        a->setEnabled(one);
    // compMoveToEnd takes exactly one record and makes its own checks, which also turn away Border
    // and Block records.
    for (const char* name : {"SendToBack1", "BringToFront1"})
        if (QAction* a = compAction(componentsForm, name))
            a->setEnabled(one && !background);
    for (const char* name : {"Delete", "AddToGroup1"})
        if (QAction* a = compAction(componentsForm, name))
            a->setEnabled(!background);
}

void MainWindow::compDelete()
{
    Cabinet* c = mainCabinet;
    std::vector<int> chosen = compSelectedIndices();
    // From the highest index down, so that every removal leaves the lower indices in place.
    std::sort(chosen.begin(), chosen.end(), std::greater<>());
    // unique only drops neighbours, so it depends on the sort above. Rows 3, 7 and 5 are removed
    // as 7, 5, 3.
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    bool removed = false;
    std::vector<tamb::LayoutRecord>& records = c->layout.records;
    for (int r : chosen) {
        if (!compInRange(*c, r) || compUntouchable(records[static_cast<std::size_t>(r)]))
            continue;
        // A Block's step holds the Block record itself: its members stay in the layout, so an
        // undo that brought their copies back would show each of them twice.
        std::vector<tamb::LayoutRecord> step{records[static_cast<std::size_t>(r)]};
        c->pushDeleteUndo(std::move(step));
        records.erase(records.begin() + r);
        removed = true;
    }
    // The selection holds record indices, which the removals have shifted, so it is dropped and
    // not remapped.
    c->selection.clear();
    c->picked = false;
    refreshCabinetAfterEdit(c, -1, true);
    if (removed && c->layoutEditedHook)
        c->layoutEditedHook();
    compRefresh(false);
}

void MainWindow::compToggleVisible()
{
    Cabinet* c = mainCabinet;
    bool changed = false;
    for (int r : compSelectedIndices()) {
        if (!compInRange(*c, r))
            continue;
        tamb::LayoutRecord& rec = c->layout.records[static_cast<std::size_t>(r)];
        tamb::RecTags t;
        if (compUntouchable(rec) || !rec.decode(t))
            continue;
        // Each record flips on its own, so a mixed selection swaps its states. A missing tag reads
        // as 1 and becomes 0.
        tamb::setTagByte(t.base, 7, static_cast<std::uint8_t>(tamb::tagInt(t.base, 7, 1) == 0 ? 1 : 0));
        // With |= the write still runs once changed is true; a short-circuiting || would skip the
        // remaining records.
        changed |= rec.fromRecTags(t);
    }
    // Toggling moves no record, so the saved indices still name the same components after the
    // refresh.
    const std::vector<int> kept = c->selection;
    refreshCabinetAfterEdit(c, -1, true);
    c->selection = kept;
    if (changed && c->layoutEditedHook)
        c->layoutEditedHook();
    compRefresh(false);
}

// Changes only the Cabinet's selection and no record, so there is no layoutEditedHook call; the
// rows are rebuilt for their selected column.
void MainWindow::compToggleGroup()
{
    Cabinet* c = mainCabinet;
    std::vector<int> next = c->selection;
    for (int r : compSelectedIndices()) {
        if (!compInRange(*c, r))
            continue;
        const tamb::LayoutRecord& rec = c->layout.records[static_cast<std::size_t>(r)];
        // Unlike compUntouchable, this lets the rubber band through.
        if (rec.type == kBackground || rec.inBorder || rec.inBlock)
            continue;
        // Each row toggles its own membership: selection 4, 9 with rows 9 and 12 chosen becomes 4,
        // 12.
        if (const auto it = std::find(next.begin(), next.end(), r); it != next.end())
            next.erase(it);
        else
            next.push_back(r);
    }
    c->setSelection(std::move(next));
    compRefresh(false);
}

// Drawing order is the order of the records, with the front at the end of the vector.
void MainWindow::compMoveToEnd(bool toFront)
{
    Cabinet* c = mainCabinet;
    const std::vector<int> chosen = compSelectedIndices();
    if (chosen.size() != 1 || !compInRange(*c, chosen.front()))
        return;
    const int r = chosen.front();
    std::vector<tamb::LayoutRecord>& records = c->layout.records;
    const std::uint32_t type = records[static_cast<std::size_t>(r)].type;
    if (type == kBackground || type == kBorder || type == kBlock)
        return;
    // The record keeps its run-time id and group flags, so groups still find it.
    tamb::LayoutRecord moved = records[static_cast<std::size_t>(r)];
    records.erase(records.begin() + r);
    if (toFront) {
        records.push_back(std::move(moved));
    } else {
        // A leading Background keeps index 0: record 5 then goes to 1, and the former 1 to 4
        // become 2 to 5. The empty check covers a layout whose only record was just taken out.
        const std::ptrdiff_t at = !records.empty() && records.front().type == kBackground ? 1 : 0;
        records.insert(records.begin() + at, std::move(moved));
    }
    // Records between the old and new place have changed index, so a kept selection would name the
    // wrong ones.
    c->selection.clear();
    c->picked = false;
    refreshCabinetAfterEdit(c, -1, true);
    if (c->layoutEditedHook)
        c->layoutEditedHook();
    compRefresh(false);
}

// showProperties is passed no record, so the choice is put on the Cabinet first: nothing picked
// for the Background, a highlight for other types. With several rows selected the first one
// counts.
void MainWindow::compProperties()
{
    Cabinet* c = mainCabinet;
    const std::vector<int> chosen = compSelectedIndices();
    if (chosen.empty() || !compInRange(*c, chosen.front()))
        return;
    const int r = chosen.front();
    if (c->layout.records[static_cast<std::size_t>(r)].type == kBackground) {
        c->picked = false;
        c->update();
    } else {
        c->highlightItem(9, r);
    }
    showProperties();
}

void MainWindow::compDeleteNotInView()
{
    // Triggers the main window's existing action, so the rule for what is off screen stays in one
    // place. The rows are rebuilt afterwards because their indices may have shifted.
    if (QAction* a = formAction(QStringLiteral("DeleteOffScreenComps")))
        a->trigger();
    compRefresh(false);
}
