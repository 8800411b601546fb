#pragma once
// The painters of the games library's two views: RowDelegate draws the list's rows (game rows
// with a thumbnail, group rows in amber), GridDelegate the picture cards. Both draw only what
// the picture cache already holds, so a screen of items never waits for a picture file. Owned
// by the view they paint; the cache is not owned.
#include <QStyledItemDelegate>

class PictureCache;

namespace vorn {

// Item data both views carry; a game runs when its status is exactly "OK".
enum LibraryItemRole : int {
    LibraryPathRole = Qt::UserRole + 1,
    LibraryRatingRole = Qt::UserRole + 2,
    LibraryStatusRole = Qt::UserRole + 3,
    LibrarySecondLineRole = Qt::UserRole + 4,
};

class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(PictureCache& pictures, QObject* parent) : QStyledItemDelegate(parent), pictures_(pictures) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    PictureCache& pictures_;
};

class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(PictureCache& pictures, QObject* parent) : QStyledItemDelegate(parent), pictures_(pictures)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    PictureCache& pictures_;
};

} // namespace vorn
