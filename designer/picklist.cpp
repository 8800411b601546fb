/*
 * Carries a lamp number from a list row to a reel cell as short text in a private drag format. The
 * list writes the text its rowText callback gives for the dragged row, and the grid parses it on
 * enter, on move and again on drop. The grid then reports row, column and lamp through cellDropped
 * and changes no cell itself, so showing the result is left to the callback's owner.
 */
#include "designer/picklist.h"

#include "base/diagswitch.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>

#include <cmath>
#include <cstdio>

namespace placement {

QString mimeType()
{
    return QStringLiteral("application/x-tamb-place");
}

// "lamp:12" gives 12, while "digit:4", "lamp:" and "lamp:1:2" give -1. A negative number parses as
// it stands, so callers test for below zero rather than for -1 alone.
int lampFromMime(const QMimeData* mime)
{
    if (!mime || !mime->hasFormat(mimeType()))
        return -1;
    const QStringList parts = QString::fromUtf8(mime->data(mimeType())).split(QLatin1Char(':'));
    if (parts.size() != 2 || parts[0] != QLatin1String("lamp"))
        return -1;
    bool ok = false;
    const int n = parts[1].toInt(&ok, 10);
    return ok ? n : -1;
}

namespace {

bool pickListDragLog()
{
    return vorn::environmentSet("TAMB_DRAGLOG");
}

QPoint gridCellPoint(QPointF p)
{
    return QPoint(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
}

} // namespace

PickList::PickList(QWidget* parent) : QListWidget(parent) {}

void PickList::startDrag(Qt::DropActions supportedActions)
{
    const bool log = pickListDragLog();
    if (log)
        std::fprintf(stderr, "[drag] start row %d actions %d\n", currentRow(),
                     static_cast<int>(supportedActions));
    // Runs the whole drag and returns once it is dropped or cancelled, so the second log line
    // marks its end.
    QListWidget::startDrag(supportedActions);
    if (log)
        std::fprintf(stderr, "[drag] ended\n");
}

QStringList PickList::mimeTypes() const
{
    return {mimeType()};
}

QMimeData* PickList::mimeData(const QList<QListWidgetItem*>& items) const
{
    auto* mime = new QMimeData;
    // Only the first item travels. With no item or no rowText the data stays without the format,
    // and the grid refuses it.
    if (!items.isEmpty() && rowText)
        mime->setData(mimeType(), rowText(row(items.front())).toUtf8());
    return mime;
}

ReelGrid::ReelGrid(QWidget* parent) : QTableWidget(5, 3, parent)
{
    setVerticalHeaderLabels({QStringLiteral("2 above"), QStringLiteral("Above"), QStringLiteral("Payline"),
                             QStringLiteral("Below"), QStringLiteral("2 below")});
    setHorizontalHeaderLabels(
        {QStringLiteral("Light 1"), QStringLiteral("Light 2"), QStringLiteral("Light 3")});
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(30);
    for (int r = 0; r < 5; ++r)
        setRowHeight(r, 30);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The header's height depends on the style sheet, so it comes first.
    setStyleSheet(QStringLiteral(
        "QTableWidget { background:#101822; gridline-color:#2f3e50; } QHeaderView::section { "
        "background:#24303e; "
        "color:#e5e9ef; border:0; padding:3px; } QTableWidget::item:selected { background:#675424; }"));
    // Polishing applies the style sheet now rather than at first show, so the size hint below
    // counts the section padding.
    ensurePolished();
    horizontalHeader()->ensurePolished();
    // Five rows of 30 take 150 of the 164, and the rest is spare. With both scroll bars off, a row
    // beyond this height would be out of reach.
    setFixedHeight(horizontalHeader()->sizeHint().height() + 164);
}

void ReelGrid::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex cell = currentIndex();
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && cell.isValid()) {
        // Lamp -1 asks for the cell to be cleared. The key is consumed even when no callback is
        // set.
        if (cellDropped)
            cellDropped(cell.row(), cell.column(), -1);
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void ReelGrid::dragEnterEvent(QDragEnterEvent* event)
{
    if (lampFromMime(event->mimeData()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ReelGrid::dragMoveEvent(QDragMoveEvent* event)
{
    const QModelIndex cell = indexAt(gridCellPoint(event->position()));
    if (cell.isValid() && lampFromMime(event->mimeData()) >= 0) {
        // Moves the highlight to the cell under the pointer, which is also the cell Delete would
        // then clear.
        setCurrentIndex(cell);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ReelGrid::dropEvent(QDropEvent* event)
{
    const QModelIndex cell = indexAt(gridCellPoint(event->position()));
    const int lamp = lampFromMime(event->mimeData());
    if (!cell.isValid() || lamp < 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (cellDropped)
        cellDropped(cell.row(), cell.column(), lamp);
}

} // namespace placement
