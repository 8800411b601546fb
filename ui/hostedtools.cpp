// The hosted tools' common end: a tool window closed by the user is deleted on the next turn,
// once the handler that closed it has returned.
#include "ui/volumewindow.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

void MainWindow::deleteAfterClose(QWidget* window, std::function<void()> release)
{
    if (!window)
        return;
    // Runs once, whichever comes first: the close, or the window's end.
    auto pending = std::make_shared<std::function<void()>>(std::move(release));
    auto once = [this, pending] {
        if (!*pending)
            return;
        std::function<void()> run = std::move(*pending);
        *pending = nullptr;
        QTimer::singleShot(0, this, run);
    };
    QPointer<QWidget> guard(window);
    auto* filter = new FnFilter(window, [this, guard, once](QObject*, QEvent* event) {
        // A close can still be refused: whether the window went is seen on the next turn.
        if (event->type() == QEvent::Close)
            QTimer::singleShot(0, this, [guard, once] {
                if (!guard || !guard->isVisible())
                    once();
            });
        return false;
    });
    window->installEventFilter(filter);
    connect(window, &QObject::destroyed, this, [once] { once(); });
}
