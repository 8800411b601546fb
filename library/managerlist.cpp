// The Game Manager's list view: its columns, their saved order, the sort by a header click, rows
// and records pointing at each other, the default fill and the technology boxes of the filter.
#include "forms/form.h"
#include "forms/layouter.h"
#include "library/managerimpl.h"

#include <QCheckBox>
#include <QCollator>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace gamemgr {

namespace {

// A 16 x 16 header picture: a black triangle through the three points, or none, on transparent
// ground.
QIcon listArrowIcon(const QPolygon& triangle)
{
    // The pixmap is made and cleared even when the triangle is empty, so the blank icon is a real
    // 16 x 16 picture that takes up the same room as an arrow.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    if (!triangle.isEmpty()) {
        QPainter p(&picture);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(triangle);
    }
    return QIcon(picture);
}

// The header's pictures: an up and a down arrow 9 wide and 5 high, and a blank that keeps the
// titles in place.
const QIcon& listHeaderIcon(int kind)
{
    // Built on the first call rather than at program start, because a QPixmap needs a running
    // QGuiApplication. Kind 0 is the up arrow, 1 the down arrow and 3 the blank; another number
    // gives a null icon, which takes no room in the title.
    static const QIcon icons[3] = {listArrowIcon(QPolygon({QPoint(3, 10), QPoint(12, 10), QPoint(7, 5)})),
                                   listArrowIcon(QPolygon({QPoint(3, 5), QPoint(12, 5), QPoint(7, 10)})),
                                   listArrowIcon(QPolygon())};
    static const QIcon none;
    return kind == 0 ? icons[0] : kind == 1 ? icons[1] : kind == 3 ? icons[2] : none;
}

// The rows are painted whole by the delegate; the style's focus frame over the current row would
// tint the selection's colour.
class ListNoFocusFrameStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // Skipping the base call leaves this one primitive undrawn; the others go on to the
        // wrapped style unchanged.
        if (element == PE_FrameFocusRect)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// A trimmed decimal integer, or fallback when the text is no number.
qint64 listTrimmedInt(const QString& text, qint64 fallback)
{
    // Base 10 in the C locale: " 12 " gives 12, while "1,000", an empty text or a number too big
    // for 64 bits leaves ok false and gives the fallback.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    return ok ? v : fallback;
}

// Reduces a weighted comparison result to -1, 0 or 1, so the size of the weight does not reach the
// caller.
int listSign(qint64 v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// The sign of x - y without forming the difference, which may not fit.
int listOrder(qint64 x, qint64 y)
{
    return x < y ? -1 : x > y ? 1 : 0;
}

} // namespace

int compareText(const QString& a, const QString& b)
{
    // The user's locale, made once: the sort compares thousands of pairs.
    static const QCollator collator{QLocale::system()};
    // Cut down to -1, 0 or 1 so that compareRows can multiply it by a column's sort entry and rely
    // on the sign alone.
    const int r = collator.compare(a, b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

QString Manager::Impl::displayName(const GameRecord& record) const
{
    // completeBaseName drops the folder and just the last suffix: "games/Ace.v2.gam" shows as
    // "Ace.v2".
    return useFileNames ? QFileInfo(record.strings[kPath]).completeBaseName() : record.strings[kName];
}

void Manager::Impl::setupList()
{
    if (!list)
        return;
    QTreeWidget* l = list;
    l->setRootIsDecorated(false);
    l->setIndentation(0);
    l->setUniformRowHeights(true);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setFocusPolicy(Qt::StrongFocus);
    l->setIconSize(QSize(16, 16));
    // The base is set to white in all three colour groups, so the empty part of the list stays the
    // same when the window loses focus or is disabled.
    QPalette pal = l->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, Qt::white);
    l->setPalette(pal);
    // The order comes from sortRows. With Qt's own sorting on, each added row or changed text
    // could move rows by Qt's comparison instead of compareRows.
    l->setSortingEnabled(false);
    // The view does not take ownership of a delegate, so the list is also passed to it as its
    // parent.
    l->setItemDelegate(new Delegate(this, l));
    // A QProxyStyle owns the style it wraps, so it gets a fresh instance by name; handing it
    // l->style() would take over a style shared with other widgets. setStyle does not take
    // ownership either, hence the parent set on the next line.
    auto* style = new ListNoFocusFrameStyle(QStyleFactory::create(l->style()->name()));
    style->setParent(l);
    l->setStyle(style);
    QHeaderView* h = l->header();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setStretchLastSection(false);
    // Saved widths from 16 up are the user's; the style's own minimum would widen them.
    h->setMinimumSectionSize(16);
    // The direction is shown by the icons from setSortIcon, so the header's own indicator would be
    // a second arrow.
    h->setSortIndicatorShown(false);
    if (QTreeWidgetItem* titles = l->headerItem())
        for (int c = 0; c < std::min(titles->columnCount(), kListColumns); ++c)
            titles->setTextAlignment(c, (c <= 3 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    // The signal passes the logical column, which stays the same after the user has dragged
    // columns to other places.
    QObject::connect(h, &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
    QObject::connect(l, &QTreeWidget::itemDoubleClicked, this, [this] { playSelected(); });
    // selected is set before the details are shown, so code called from here already sees the new
    // record. sortRows blocks this signal while it moves rows; removeListRow lets it run while the
    // row still exists.
    QObject::connect(l, &QTreeWidget::itemSelectionChanged, this, [this] {
        QTreeWidgetItem* row = selectedRow();
        selected = entryOfRow(row);
        if (row)
            showGameDetails(row);
        else
            updateStatusBar();
    });
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(l, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The row under the pointer becomes current first, so the menu applies to it. A click on
        // empty ground leaves the current row as it was and still opens the menu.
        if (QTreeWidgetItem* row = list->itemAt(at))
            list->setCurrentItem(row);
        if (QMenu* menu = form ? form->findMenu(QStringLiteral("GameListMenu")) : nullptr) {
            menu->setProperty("PopupComponent", QVariant::fromValue<QObject*>(list.data()));
            menu->popup(list->viewport()->mapToGlobal(at));
        }
    });
}

void Manager::Impl::updateNameColumnTitle()
{
    if (list && list->headerItem())
        list->headerItem()->setText(0,
                                    useFileNames ? QStringLiteral("File Name") : QStringLiteral("Game Name"));
}

// order[n] is the logical column to be shown at position n. The list must be a permutation of 0 to
// kListColumns - 1; a wrong length, a value out of range or a repeated value makes the whole list
// give way to the natural order.
void Manager::Impl::applyColumnOrder(QList<int> order)
{
    if (!list)
        return;
    bool good = order.size() == kListColumns;
    QList<bool> seen(kListColumns, false);
    for (int v : order) {
        if (v < 0 || v >= kListColumns || seen[v]) {
            good = false;
            break;
        }
        seen[v] = true;
    }
    if (!good) {
        order.clear();
        for (int n = 0; n < kListColumns; ++n)
            order.append(n);
    }
    QHeaderView* h = list->header();
    // Positions are filled from left to right. Those below n are already final, and the wanted
    // section sits at n or further right, so the move shifts nothing that is settled. For an order
    // starting 2, 0, 1 the first move turns 0 1 2 into 2 0 1, and the next two find their sections
    // in place.
    for (int n = 0; n < kListColumns; ++n)
        h->moveSection(h->visualIndex(order[n]), n);
}

void Manager::Impl::resetColumns()
{
    QList<int> natural;
    for (int n = 0; n < kListColumns; ++n)
        natural.append(n);
    applyColumnOrder(natural);
}

// A column out of range is ignored, so a caller may pass an icon column that does not stand for a
// real one.
void Manager::Impl::setSortIcon(int column, int kind)
{
    if (list && list->headerItem() && column >= 0 && column < kListColumns)
        list->headerItem()->setIcon(column, listHeaderIcon(kind));
}

// Each entry holds a column number plus one, its sign giving the direction. With entry 3 for
// column 2, the first click sorts ascending, a second click makes it -3 and sorts descending, and
// coming back after another column starts ascending again.
void Manager::Impl::sortByColumn(int column)
{
    if (column < 0 || column >= kListColumns || sortEntries.size() != kListColumns)
        return;
    const int c = std::abs(sortEntries[column]) - 1;
    if (c == sortedColumn)
        sortEntries[column] = -sortEntries[column];
    else
        sortEntries[column] = std::abs(sortEntries[column]);
    sortedColumn = c;
    sortDirection = sortEntries[column] < 0 ? -1 : 1;
    sortRows();
    // The old arrow is blanked before the new one is set. When the same column is clicked twice,
    // the reverse order would wipe out the new arrow.
    setSortIcon(iconColumn, 3);
    setSortIcon(c, sortDirection > 0 ? 0 : 1);
    iconColumn = c;
    refreshCurrentGame();
}

// Gives -1, 0 or 1 for a before, level with or after b. The entry s multiplies a plain comparison,
// so a negative s turns the order round; where s is squared its sign drops out and the rule holds
// in both directions.
int Manager::Impl::compareRows(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column) const
{
    if (column < 0 || column >= kListColumns)
        return 0;
    // Without a full set of entries the column sorts ascending.
    const qint64 s = sortEntries.size() == kListColumns ? sortEntries[column] : column + 1;
    const QString A = a->text(column), B = b->text(column);
    qint64 result = 0;
    switch (column) {
    case 1: {
        // A rating of 0 goes after the others whichever way the column is sorted. With s = 2, a
        // zero on the left gives 4 and on the right 2 * -3 = -6; with s = -2 the results are 4 and
        // -2 * 1 = -2. Text that is no number counts as -1 and follows the direction like a normal
        // rating.
        const qint64 x = listTrimmedInt(A, -1), y = listTrimmedInt(B, -1);
        if (x == 0)
            result = y != 0 ? s * s : 0;
        else if (y == 0)
            result = s * (-s - 1);
        else
            result = s * listOrder(x, y);
        break;
    }
    case 2:
    case 10:
        // Empty cells go to the bottom in both directions; two empty ones tie and are ordered by
        // name.
        if (A.isEmpty() && B.isEmpty())
            result = 0;
        else if (A.isEmpty())
            result = s * s;
        else if (B.isEmpty())
            result = -s * s;
        else
            result = s * compareText(A, B);
        break;
    case 4:
    case 5:
    case 6:
    case 13: result = s * listOrder(listTrimmedInt(A, 0), listTrimmedInt(B, 0)); break;
    case 7: {
        // Unreadable text counts as 0 here. The difference is used just for its sign, so 95.5
        // against 95.2 is told apart although a cast to an integer would make it 0.
        bool okA = false, okB = false;
        double x = A.trimmed().toDouble(&okA), y = B.trimmed().toDouble(&okB);
        if (!okA)
            x = 0;
        if (!okB)
            y = 0;
        result = x == y ? 0 : s * (x - y <= 0 ? -1 : 1);
        break;
    }
    default: result = s * compareText(A, B); break;
    }
    // Ties are settled by the text of column 0, always ascending, even when the column itself runs
    // descending.
    if (result == 0 && column != 0)
        return compareText(a->text(0), b->text(0));
    return listSign(result);
}

void Manager::Impl::sortRows()
{
    if (!list)
        return;
    // Read before the rows are taken out, since an item outside the tree is no longer selected.
    QTreeWidgetItem* current = selectedRow();
    // Taking the rows out and back is no change of the selection the handlers should see.
    const QSignalBlocker quiet(list);
    const QSignalBlocker quietSelection(list->selectionModel());
    QList<QTreeWidgetItem*> rows = list->invisibleRootItem()->takeChildren();
    const int column = sortedColumn;
    // Rows that compare equal even by name keep their present order, so sorting again does not
    // shuffle them.
    std::stable_sort(rows.begin(), rows.end(),
                     [this, column](const QTreeWidgetItem* x, const QTreeWidgetItem* y) {
                         return compareRows(x, y, column) < 0;
                     });
    list->addTopLevelItems(rows);
    if (current) {
        list->setCurrentItem(current);
        current->setSelected(true);
    }
    // The blocked selection signals also fail to reach the view, so it is repainted by hand.
    list->viewport()->update();
}

// Links both ways: the row keeps the record's address in its user data for entryOfRow, and the
// record keeps the row. The address is stored bare, so the record must stay where it is until
// removeListRow has run. The row is appended at the end; sorting is left to the caller.
QTreeWidgetItem* Manager::Impl::addListRow(GameRecord* record)
{
    if (!list || !record)
        return nullptr;
    auto* row = new QTreeWidgetItem;
    row->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(record)));
    row->setText(0, displayName(*record));
    for (int c = 1; c < kListColumns; ++c)
        row->setText(c, record->strings[c]);
    list->addTopLevelItem(row);
    record->row = row;
    return row;
}

// Column 0 is left out because its text comes from displayName and not straight from the record's
// strings.
void Manager::Impl::refreshRowTexts(GameRecord* record)
{
    if (!record || !record->row)
        return;
    for (int c = 1; c < kListColumns; ++c)
        record->row->setText(c, record->strings[c]);
    if (list)
        list->viewport()->update();
}

// Takes the row out of every place here that points to it, then deletes it; the record itself
// stays. A record without a row is left alone, so a second call does nothing.
void Manager::Impl::removeListRow(GameRecord* record)
{
    if (!record || !record->row)
        return;
    QTreeWidgetItem* row = record->row;
    if (lastFound == row)
        lastFound = nullptr;
    if (list && (row->isSelected() || list->currentItem() == row)) {
        // Cleared while the row is still alive, because the selection handler runs during this
        // call and asks for the selected row.
        list->selectionModel()->clear();
        list->setCurrentItem(nullptr);
    }
    if (selected == record)
        selected = nullptr;
    delete row;
    record->row = nullptr;
}

void Manager::Impl::clearStore()
{
    // Rows go first, since removeListRow needs the records to find them.
    for (auto& r : records)
        removeListRow(r.get());
    clearRecords();
}

GameRecord* Manager::Impl::entryOfRow(const QTreeWidgetItem* row) const
{
    // Data that was never set reads as 0 and so gives a null record, the same answer as for a null
    // row.
    return row ? reinterpret_cast<GameRecord*>(row->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* Manager::Impl::selectedRow() const
{
    if (!list)
        return nullptr;
    const QList<QTreeWidgetItem*> rows = list->selectedItems();
    return rows.isEmpty() ? nullptr : rows.front();
}

GameRecord* Manager::Impl::currentGameEntry() const
{
    // The host's callback may be unset; then, as with an empty path, there is no current game.
    const QString path = owner.host.currentGame ? owner.host.currentGame() : QString();
    return path.isEmpty() ? nullptr : findRecord(path);
}

void Manager::Impl::selectCurrentGame()
{
    GameRecord* r = currentGameEntry();
    // A current game without a row, such as one left out by the default fill, leaves the selection
    // unchanged.
    if (r && r->row && list) {
        list->setCurrentItem(r->row);
        list->scrollToItem(r->row);
    }
}

void Manager::Impl::fillDefaultRows()
{
    if (!list)
        return;
    list->setUpdatesEnabled(false);
    // These two are counted afresh over all records, listed or not. The money sums, listedCount
    // and randomPool are added to and not reset here, so for a full refill they must be cleared
    // beforehand.
    nonRunnerCount = wipCount = 0;
    for (auto& r : records) {
        const bool wip = r->wip(), nonRunner = !r->runner();
        if (wip)
            ++wipCount;
        if (nonRunner)
            ++nonRunnerCount;
        // A record in both groups has been counted in both. One that already has a row is skipped,
        // so calling this again neither doubles the row nor its money.
        if (wip || nonRunner || r->row)
            continue;
        addListRow(r.get());
        totalIn += listTrimmedInt(r->strings[kMoneyIn], 0);
        totalOut += listTrimmedInt(r->strings[kMoneyOut], 0);
        ++listedCount;
        const QString& link = r->strings[kLinkType];
        if (link.isEmpty() || link == QLatin1String("Master"))
            randomPool.append(r->strings[kPath]);
    }
    sortRows();
    list->setUpdatesEnabled(true);
    list->viewport()->update();
    updateStatusBar();
    list->show();
}

void Manager::Impl::rebuildTechFilter()
{
    for (auto& r : records) {
        // -1 stands for a system that is empty or not among the technologies; otherwise the first
        // match without regard to case wins.
        r->techIndex = -1;
        const QString& system = r->strings[kSystem];
        for (qsizetype i = 0; i < technologies.size() && !system.isEmpty(); ++i)
            if (technologies[i].compare(system, Qt::CaseInsensitive) == 0) {
                r->techIndex = int(i);
                break;
            }
    }
    // The pointers are guarded, so a box already destroyed with its panel reads as null and
    // deleting it does nothing.
    for (const QPointer<QCheckBox>& box : techBoxes)
        delete box.data();
    techBoxes.clear();
    QObject* panelObject = filterForm ? filterForm->find(QStringLiteral("IncludedTechs")) : nullptr;
    auto* panel = panelObject && panelObject->isWidgetType() ? static_cast<QWidget*>(panelObject) : nullptr;
    if (!panel)
        return;
    for (qsizetype i = 0; i < technologies.size(); ++i) {
        auto* box = new QCheckBox(technologies[i], panel);
        box->setFont(panel->font());
        const int n = int(i);
        // Twenty boxes to a column, 110 apart across and 20 down: number 23 falls in the second
        // column, fourth place, at x = 120 and y = 76.
        dfm::setControlRect(box, QRect((n / 20) * 110 + 10, (n % 20) * 20 + 16, 97, 17));
        box->setProperty("vclAlign", 0);
        box->setProperty("vclAnchors", 3);
        // An index beyond the end of techExcluded reads as a default value, which leaves the box
        // ticked.
        box->setChecked(!techExcluded.value(i));
        box->setProperty("Tag", n);
        QPointer<QCheckBox> guard(box);
        // clicked fires for the user's clicks and not for setChecked, so ticking boxes from code
        // does not call the handler.
        QObject::connect(box, &QCheckBox::clicked, this, [this, guard] {
            if (guard)
                onTechBoxClicked(guard);
        });
        box->show();
        techBoxes.append(box);
    }
    // A new child widget is stacked above its older siblings, so the two buttons are lifted back
    // over the boxes.
    for (const char* name : {"ClearAllButton", "SelectAllButton"})
        if (QObject* b = filterForm->find(QString::fromLatin1(name)); b && b->isWidgetType())
            static_cast<QWidget*>(b)->raise();
}

} // namespace gamemgr
