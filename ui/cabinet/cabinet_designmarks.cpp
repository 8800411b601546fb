// The marks design mode draws over the layout: the grid, the outlines of classic items, the
// rubber band, the lasso stroke, the selection with its corner handles and the picked item. All
// in layout coordinates, inside the frame's view mapping.
#include "ui/cabinet/cabinet.h"

#include <QPainter>

#include <algorithm>

// Paints the editing aids over a layout, and only in edit mode outside picture mode. The grid
// needs layout records; the marks split on them: without records the items get dotted outlines,
// with records and a design menu hook the band, lasso and selection show, and otherwise a picked
// item gets its frame. Both methods save and restore the painter, so their pens and hints don't
// leak into later drawing. The check for a grid step above 1 also keeps the loops finite, since a
// step of 0 would never advance.
void Cabinet::drawDesignGrid(QPainter& p)
{
    if (!editMode || layout.records.empty() || !showGrid || gridX <= 1 || gridY <= 1 || pictureMode)
        return;
    p.save();
    p.setPen(QPen(Qt::black, 0));
    for (int y = 0; y < layoutHeight; y += gridY)
        for (int x = 0; x < layoutWidth; x += gridX)
            p.drawPoint(x, y);
    p.restore();
}

void Cabinet::drawDesignMarks(QPainter& p)
{
    if (!editMode || pictureMode)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    const bool records = !layout.records.empty();
    if (!records) {
        QPen dotted(QColor(0, 170, 255, 120), 0, Qt::DotLine);
        p.setPen(dotted);
        for (const ItemRect& it : itemRects())
            if (it.kind != 7)
                p.drawRect(it.x, it.y, it.width, it.height);
    }
    // With records but no hook, control falls through to the picked item, the same branch a layout
    // without records uses.
    if (records && designMenuHook) {
        if (bandActive) {
            const QRect r = bandRect();
            if (r.width() > 0 && r.height() > 0) {
                // The band is built as an image, so its dots are laid out in layout pixels and
                // scale with the view. A side of 1 gets the translucent white fill but no outline,
                // because the outline's width or height would be 0.
                QImage band(r.size(), QImage::Format_ARGB32);
                band.fill(0xC8FFFFFFu);
                if (r.width() > 1 && r.height() > 1) {
                    QPainter b(&band);
                    b.setPen(QPen(Qt::black, 0, Qt::DotLine));
                    b.drawRect(0, 0, r.width() - 1, r.height() - 1);
                }
                p.drawImage(r.topLeft(), band);
            }
        }
        if (lassoStroke.size() >= 2) {
            p.setPen(QPen(QColor(255, 0, 0), 0));
            for (std::size_t i = 1; i < lassoStroke.size(); ++i)
                p.drawLine(lassoStroke[i - 1], lassoStroke[i]);
        }
        for (int s : selection) {
            const QRect r = componentRect(s);
            if (r.isNull() || r.isEmpty())
                continue;
            // Limits the handles so that opposite ones never touch: 2 * k is at most the shorter
            // side minus 1. A 20 x 8 item gives half 3 and k 3; a 40 x 20 item gives half 9,
            // capped to 5. A side of 2 gives 0 and no handles.
            const int half = (std::min(r.width(), r.height()) - 1) / 2;
            const int k = std::min(5, half);
            // Peeking leaves out the white wash and the frame, so the item shows through with just
            // its handles.
            if (!selectionPeek) {
                p.fillRect(r, QColor(255, 255, 255, 216));
                p.setPen(QPen(Qt::black, 1));
                p.drawRect(r.x(), r.y(), r.width() - 1, r.height() - 1);
            }
            if (half > 0)
                for (const QPoint corner : {r.topLeft(), QPoint(r.x() + r.width() - k, r.y()),
                                            QPoint(r.x(), r.y() + r.height() - k),
                                            QPoint(r.x() + r.width() - k, r.y() + r.height() - k)})
                    p.fillRect(QRect(corner, QSize(k, k)), Qt::black);
        }
    } else if (picked) {
        for (const ItemRect& it : itemRects()) {
            if (it.kind != pickKind || it.id != pickNumber)
                continue;
            const QColor cyan(0, 200, 255);
            p.setPen(QPen(cyan, 2, Qt::DashLine));
            p.drawRect(it.x, it.y, it.width, it.height);
            p.setPen(Qt::NoPen);
            for (const QPoint c : {QPoint(it.x, it.y), QPoint(it.x + it.width, it.y),
                                   QPoint(it.x, it.y + it.height), QPoint(it.x + it.width, it.y + it.height)})
                p.fillRect(QRect(c - QPoint(3, 3), QSize(6, 6)), cyan);
            break;
        }
    }
    p.restore();
}
