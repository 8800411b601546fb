#pragma once
// One extra screen of a layout (a top box, a second monitor) in a window of its own, holding a
// Cabinet for that screen number. The main window sets the callbacks.
#include "ui/mainwindow.h"

#include <QWidget>

#include <functional>

class MainWindow::ScreenWindow : public QWidget {
public:
    explicit ScreenWindow(QWidget* parent);
    ~ScreenWindow() override;

    // Asked first when the window is to close; false keeps it open.
    std::function<bool()> mayClose;
    std::function<void()> onClosed;
    std::function<void()> onGeometryChanged;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
