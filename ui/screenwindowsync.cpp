// An extra screen's window moved or resized in design mode: its layout follows the window.
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <algorithm>

void MainWindow::syncScreenWindow(Cabinet* screen)
{
    const auto it = std::find_if(screens.begin(), screens.end(),
                                 [screen](const ScreenWin& w) { return screen && w.cabinet == screen; });
    if (it == screens.end())
        return;
    const QPoint now = screen->mapToGlobal(QPoint(0, 0));
    const QPoint moved = now - it->topLeft;
    // The top-left is followed outside design mode too: a window moved while playing must not
    // shift every component by that distance at the next move in design mode.
    it->topLeft = now;
    if (!mainCabinet->editMode || !screen->isVisible())
        return;
    const int background = backgroundComponentIndex(*screen);
    if (background < 0)
        return;
    auto& records = screen->layout.records;
    int bx = 0, by = 0, bw = 0, bh = 0;
    if (!records[std::size_t(background)].bounds(bx, by, bw, bh))
        return;
    if (bw == screen->width() && bh == screen->height() && moved.isNull())
        return;
    screen->setComponentRect(background, bx, by, screen->width(), screen->height());
    if (!moved.isNull()) {
        // The components stay where they were on the desktop. Group members follow their Border
        // or Block inside setComponentRect, so moving them here as well would move them twice.
        const int group = screen->layout.group;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const int r = static_cast<int>(i);
            if (r == background || records[i].type == tamb::kScreenHeaderType ||
                records[i].group() != group || screen->isBorderMember(r) || screen->isBlockMember(r))
                continue;
            int x = 0, y = 0, w = 0, h = 0;
            if (records[i].bounds(x, y, w, h))
                screen->setComponentRect(r, x - moved.x(), y - moved.y(), w, h);
        }
    }
    screen->refreshAfterRecordEdit(false);
    screen->update();
}
