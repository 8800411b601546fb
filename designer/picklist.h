#pragma once
// The designer panel's drag widgets: the list of lamps or LED digits (a drag source only) and the
// grid of a reel's 15 lamp cells (a drop target only). Neither knows the layout: the panel hands
// each one callback.
#include <QListWidget>
#include <QTableWidget>

#include <functional>

class QMimeData;

namespace placement {

// "application/x-tamb-place": UTF-8 "lamp:N" or "digit:N".
QString mimeType();
// The lamp number a drag carries, -1 when it carries none.
int lampFromMime(const QMimeData* mime);

class PickList : public QListWidget {
public:
    explicit PickList(QWidget* parent = nullptr);
    std::function<QString(int row)> rowText;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
};

class ReelGrid : public QTableWidget {
public:
    explicit ReelGrid(QWidget* parent = nullptr);
    // Row, column and lamp (-1 clears the cell).
    std::function<void(int row, int column, int lamp)> cellDropped;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace placement
