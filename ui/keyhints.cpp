// The shortcut hints: while Ctrl+Y (or the shell's "keys" button) is held, a small label with
// the key's name sits over every layout button that has a keyboard shortcut.
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/virtualkeys.h"
#include "ui/mainwindow.h"

void MainWindow::showKeyHints(bool show)
{
    // Hidden now: the deletion waits for the event loop, and the hints must not stay up until then.
    for (QWidget* w : keyHints) {
        w->hide();
        w->deleteLater();
    }
    keyHints.clear();
    if (!show || !cabinet)
        return;
    Cabinet* c = cabinet;
    const ViewMapping map = c->viewMapping();
    const double sy = map.scaleY != 0.0 ? map.scaleY : map.scaleX;
    for (const ButtonSlot& b : c->buttonSlots) {
        if (b.shortcut <= 0)
            continue;
        const int x = static_cast<int>(b.x * map.scaleX + map.offsetX);
        const int y = static_cast<int>(b.y * sy + map.offsetY);
        const int w = static_cast<int>(b.width * map.scaleX);
        const int h = static_cast<int>(b.height * sy);
        // A button that starts past the visible front gets none; one reaching past its edge does.
        if (x >= c->width() || y >= c->height())
            continue;
        auto* hint = new Cabinet::HintWindow();
        hint->setText(vkeys::keyNameText(b.shortcut));
        const QPoint global = c->mapToGlobal(QPoint(x, y));
        hint->move(global.x() + (w - hint->width()) / 2, global.y() + (h - hint->height()) / 2 - 2);
        hint->show();
        keyHints.append(hint);
    }
}
