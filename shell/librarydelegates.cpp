// Painting the library's rows and cards from the item data and the cached pictures.
#include "shell/librarydelegates.h"

#include "library/gamepicturecache.h"
#include "shell/glyphs.h"
#include "shell/look.h"

#include <QLinearGradient>
#include <QPainter>

namespace vorn {

namespace {

// Paints the games library one item at a time, as a cell of a list row or as a picture card, from
// the index's item data and a cached thumbnail. Both paint methods save the painter, lay the
// background first, then picture and text on top, and restore it before returning. The picture
// cache is the one thing the two delegates share, and it is asked for a thumbnail of the same size
// as the box to be filled.
const QColor kDelegateGroupFace{34, 37, 41};
const QColor kDelegateNonRunnerText{138, 140, 144};

// Reads the status from column 0 whatever column is being painted, so the cells of one row agree
// on their text colour.
bool delegateRowRuns(const QModelIndex& index)
{
    return index.siblingAtColumn(0).data(LibraryStatusRole).toString() == QLatin1String("OK");
}

// Rounds to whole pixels, because thumbnails are requested by integer size.
QSize delegateBoxSize(const QRectF& r)
{
    return r.size().toSize();
}

} // namespace

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The fixed height of 38 leaves a thumbnail 30 high, with 4 free above and below.
    return {QStyledItemDelegate::sizeHint(option, index).width(), 38};
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect r = option.rect;
    // A heading is a top-level item with children; a top-level item without children is painted as
    // a game. The fill runs in each column so the band spans the row, while the text is written in
    // column 0 alone.
    if (!index.parent().isValid() && index.model()->hasChildren(index)) {
        p.fillRect(r, kDelegateGroupFace);
        if (index.column() == 0) {
            p.setFont(shellFont(15, 600, true, 4));
            p.setPen(accentAmber);
            p.drawText(r.adjusted(14, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        }
        // This early way out needs its own restore to balance the save above.
        p.restore();
        return;
    }
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QColor separator;
    if (selected) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(224, 34, 32));
        g.setColorAt(1, QColor(176, 18, 18));
        p.fillRect(r, g);
        separator = QColor(122, 10, 10);
    } else {
        // The row number counts within the parent, so the stripes start again under each heading.
        p.fillRect(r, index.row() % 2 == 0 ? QColor(27, 29, 33) : QColor(23, 25, 28));
        separator = QColor(10, 11, 12);
    }
    p.setPen(separator);
    // QRect::bottom() is the last row inside the cell, y = 37 for a cell starting at 0, so the
    // line is not painted over by the next row.
    p.drawLine(r.bottomLeft(), r.bottomRight());
    // Selection wins over status: a selected non-runner is white too.
    const QColor text = selected                 ? QColor(Qt::white)
                        : delegateRowRuns(index) ? textBright
                                                 : kDelegateNonRunnerText;
    p.setFont(shellFont(15.5, 400, true, 0));
    if (index.column() == 0) {
        const QRectF t(r.left() + 6, r.top() + 4, 46, r.height() - 8);
        p.fillRect(t, Qt::black);
        const QPixmap pm = pictures_.thumbnail(index.data(LibraryPathRole).toString(), delegateBoxSize(t));
        if (!pm.isNull())
            drawFitted(p, t, pm);
        p.setPen(QPen(QColor(58, 61, 66), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(t);
        p.setPen(text);
        // The text starts at 62: 6 of margin, 46 of thumbnail and a gap of 10.
        const QRect area = r.adjusted(62, 0, -6, 0);
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, area.width()));
    } else if (index.column() == 1) {
        // Missing or unreadable data becomes 0, which leaves the cell without stars.
        const int rating = index.data(LibraryRatingRole).toInt();
        if (rating > 0)
            drawStars(p, QRectF(r.adjusted(8, 0, -4, 0)), rating, 5);
    } else {
        p.setPen(text);
        p.drawText(r.adjusted(8, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, r.width() - 14));
    }
    p.restore();
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {168, 182};
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool runs = index.data(LibraryStatusRole).toString() == QLatin1String("OK");
    const QRectF c = QRectF(option.rect).adjusted(5, 5, -5, -5);
    p.fillRect(c, selected ? QColor(42, 20, 20) : QColor(28, 30, 34));
    drawBevel(p, c, QColor(72, 76, 83), QColor(7, 8, 9), 1);
    // A 168 by 182 item gives a 158 by 172 card and a 144 by 119 picture box. The 46 below it hold
    // a gap of 5, the title's 20 and the second line's 18.
    const QRectF box = c.adjusted(7, 7, -7, -46);
    p.fillRect(box, Qt::black);
    const QString path = index.data(LibraryPathRole).toString();
    const QSize boxSize = delegateBoxSize(box);
    const QPixmap pm = pictures_.thumbnail(path, boxSize);
    // A null pixmap has two readings. If the cache reports this path and size as cached, the card
    // says there is no picture; otherwise the box just stays black.
    if (!pm.isNull()) {
        drawFitted(p, box, pm);
    } else if (pictures_.isCached(path, boxSize)) {
        p.setFont(shellFont(11.5, 400, true, 6));
        p.setPen(QColor(94, 98, 104));
        p.drawText(box, Qt::AlignCenter, QStringLiteral("NO PICTURE"));
    }
    if (!runs)
        p.fillRect(box, QColor(0, 0, 0, 140));
    p.setPen(QPen(QColor(52, 55, 60), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    p.setPen(selected ? QColor(Qt::white) : runs ? textBright : kDelegateNonRunnerText);
    p.setFont(shellFont(14.5, 600, true, 0));
    const QRectF title(c.left() + 8, box.bottom() + 5, c.width() - 16, 20);
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, int(title.width())));
    p.setFont(shellFont(12.5, 400, true, 0));
    p.setPen(selected ? QColor(240, 200, 192) : textDim);
    const QRectF second(c.left() + 8, title.bottom(), c.width() - 16, 18);
    p.drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(index.data(LibrarySecondLineRole).toString(), Qt::ElideRight,
                                          int(second.width())));
    if (selected) {
        p.setPen(QPen(accentRed, 2.5));
        p.setBrush(Qt::NoBrush);
        // Drawn last so nothing covers it. The 2.5 wide pen reaches a quarter pixel beyond the
        // card, well inside the margin of 5.
        p.drawRect(c.adjusted(1, 1, -1, -1));
    }
    p.restore();
}

} // namespace vorn
