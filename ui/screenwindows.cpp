// The layout's extra screens in windows of their own, each with a Cabinet for its screen number
// that shows the same running machine.
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/screenmodes.h"
#include "ui/screenwindow.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

MainWindow::ScreenWindow::ScreenWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // Once a close is accepted, Qt deletes the window and, as its child, the Cabinet laid out
    // inside it. The code below therefore drops its own pointers to both and deletes neither;
    // onClosed runs while they still exist.
    setAttribute(Qt::WA_DeleteOnClose);
}

MainWindow::ScreenWindow::~ScreenWindow()
{
    mayClose = nullptr;
    onClosed = nullptr;
    onGeometryChanged = nullptr;
}

void MainWindow::ScreenWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (onGeometryChanged)
        onGeometryChanged();
}

void MainWindow::ScreenWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (onGeometryChanged)
        onGeometryChanged();
}

void MainWindow::ScreenWindow::closeEvent(QCloseEvent* event)
{
    if (mayClose && !mayClose()) {
        event->ignore();
        return;
    }
    if (onClosed)
        onClosed();
    QWidget::closeEvent(event);
}

void MainWindow::withCabinet(Cabinet* s, const std::function<void()>& action)
{
    // Commands act on `cabinet`; it goes back even when the action throws.
    struct Restore {
        // slot refers to the member itself and was holds its value from before the call, so nested
        // calls put back their own pointers in reverse order.
        Cabinet*& slot;
        Cabinet* was;
        ~Restore() { slot = was; }
    } restore{cabinet, cabinet};
    cabinet = s;
    action();
}

void MainWindow::wireScreen(Cabinet* s)
{
    // The main Cabinet's design hooks, run with `cabinet` on the screen's Cabinet.
    Cabinet* m = mainCabinet;
    // The main hook is copied by value here, so it must be set before the screen is wired; a hook
    // the main Cabinet lacks stays unset on the screen too.
    if (auto h = m->designMenuHook)
        s->designMenuHook = [this, s, h](const QPoint& global, int kind) {
            withCabinet(s, [&] { h(global, kind); });
        };
    s->lassoModeHook = m->lassoModeHook;
    if (m->componentPressedHook)
        s->componentPressedHook = [this, s](int record) { withCabinet(s, [&] { testPress(record); }); };
    if (auto h = m->lassoCutHook)
        s->lassoCutHook = [this, s, h](QRect area, QImage picture) {
            withCabinet(s, [&] { h(area, picture); });
        };
    if (auto h = m->bandCutHook)
        s->bandCutHook = [this, s, h](QRect area) { withCabinet(s, [&] { h(area); }); };
    installKeyHooks(s);
    installPropertiesHooks(s);
    s->layoutChangedHook = [this](Cabinet* changed) { mirrorLayoutToViews(changed); };
    s->layoutEditedHook = [this] {
        layoutEdited = true;
        updateWindowTitle();
        if (reelEditor)
            reelEditor->layoutChanged();
    };
}

// Builds the window around a new Cabinet, fills the Cabinet from the main one, then shows and fits
// the window and lists it. The returned reference points into screens and holds until that vector
// next changes.
MainWindow::ScreenWin& MainWindow::addScreenWindow(int number, const QRect& r)
{
    auto* window = new ScreenWindow(this);
    auto* s = new Cabinet(nullptr, number);
    s->bindMachine(boundMachine(), boundLock());
    auto* box = new QVBoxLayout(window);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(s);
    s->mirrorLayout(mainCabinet->layout);
    s->gridX = mainCabinet->gridX;
    s->gridY = mainCabinet->gridY;
    s->snapToGrid = mainCabinet->snapToGrid;
    s->showGrid = mainCabinet->showGrid;
    s->dragMove = mainCabinet->dragMove;
    s->dragOffscreen = mainCabinet->dragOffscreen;
    wireScreen(s);
    mainCabinet->screenCabinets.emplace_back(s);

    // Outside design mode the window closes without a question. messageBox, when set, answers in
    // place of the real dialog; No is the default button in both.
    window->mayClose = [this] {
        if (!mainCabinet->editMode)
            return true;
        const int answer = messageBox
                               ? messageBox(int(QMessageBox::Warning), QStringLiteral("Confirm Delete"),
                                            QStringLiteral("Are you sure?"),
                                            int(QMessageBox::Yes | QMessageBox::No), int(QMessageBox::No))
                               : QMessageBox::warning(this, QStringLiteral("Confirm Delete"),
                                                      QStringLiteral("Are you sure?"),
                                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        return answer == QMessageBox::Yes;
    };
    window->onClosed = [this, s] { screenClosed(s); };
    // The resize and setGeometry below can fire this already, but syncScreenWindow finds no entry
    // in screens until the push_back at the end and returns at once.
    window->onGeometryChanged = [this, s] { syncScreenWindow(s); };

    window->resize(r.size());
    window->show();
    // The frame the window system added is taken off so that the outer frame lies on r.
    const QRect f = nativeFrameRect(window);
    // With r at (100, 100) sized 1024 x 768, a frame at (100, 100) sized 1032 x 806 and contents
    // at (104, 134) still 1024 x 768, the contents go to (104, 134) with 1024 + 1024 - 1032 = 1016
    // by 768 + 768 - 806 = 730. The max keeps a tiny r from giving a size below 1.
    const QRect c = window->geometry();
    window->setGeometry(r.x() + c.left() - f.left(), r.y() + c.top() - f.top(),
                        std::max(1, r.width() + c.width() - f.width()),
                        std::max(1, r.height() + c.height() - f.height()));
    screens.push_back({window, s, s->mapToGlobal(QPoint(0, 0))});
    return screens.back();
}

void MainWindow::screenClosed(Cabinet* s)
{
    // Closing a screen window outside design mode only closes it: its screen and components stay
    // in the layout, so that the next save keeps them. In design mode (after "Confirm Delete") the
    // screen goes.
    if (mainCabinet->editMode) {
        removeScreen(s);
        return;
    }
    const auto it =
        std::find_if(screens.begin(), screens.end(), [s](const ScreenWin& w) { return w.cabinet == s; });
    if (it != screens.end())
        screens.erase(it);
    auto& views = mainCabinet->screenCabinets;
    views.erase(std::remove(views.begin(), views.end(), s), views.end());
    // Commands would otherwise act on a Cabinet that is about to be deleted.
    if (cabinet == s)
        cabinet = mainCabinet;
    propertiesCabinetGone(s);
}

// Takes the screen out of the layout as well as out of the window list, then renumbers what is
// left to close the gap. The main Cabinet's records are rewritten first and the open screens are
// copied from them last. A Cabinet that is not in screens changes nothing.
void MainWindow::removeScreen(Cabinet* s)
{
    const auto it =
        std::find_if(screens.begin(), screens.end(), [s](const ScreenWin& w) { return w.cabinet == s; });
    if (it == screens.end())
        return;
    const int n = s->screenIndex;
    if (it->window)
        it->window->onClosed = nullptr;
    screens.erase(it);
    auto& views = mainCabinet->screenCabinets;
    views.erase(std::remove(views.begin(), views.end(), s), views.end());
    if (cabinet == s)
        cabinet = mainCabinet;
    propertiesCabinetGone(s);

    // The screens above n move down one; the removed screen's header and components go.
    std::vector<tamb::LayoutRecord> kept;
    // With screens 1, 2 and 3 open and 2 removed, header 2 and the components tagged 2 are
    // dropped, while header 3 and its components become 2.
    for (const tamb::LayoutRecord& r : mainCabinet->layout.records) {
        tamb::ScreenHeader h;
        if (r.type == tamb::kScreenHeaderType && r.toScreenHeader(h)) {
            if (h.number == n)
                continue;
            if (h.number > n)
                --h.number;
            kept.push_back(tamb::LayoutRecord::fromScreenHeader(h));
            continue;
        }
        tamb::RecTags tags;
        // Tag 61 holds a component's screen number. A record without it, or with a number below n,
        // reaches the last push_back unchanged; so does one that cannot be encoded again, which
        // keeps its old number instead of being lost.
        if (r.decode(tags) && tamb::findTag(tags.base, 61)) {
            const int screen = tamb::tagInt(tags.base, 61, 0);
            if (screen == n)
                continue;
            if (screen > n) {
                tamb::setTagInt(tags.base, 61, screen - 1);
                tamb::LayoutRecord moved = r;
                if (moved.fromRecTags(tags)) {
                    kept.push_back(moved);
                    continue;
                }
            }
        }
        kept.push_back(r);
    }
    mainCabinet->layout.records = std::move(kept);
    // The live Cabinets take their new numbers before the layout is copied to them, so that index,
    // group and records agree.
    for (ScreenWin& w : screens)
        if (w.cabinet && w.cabinet->screenIndex > n) {
            --w.cabinet->screenIndex;
            w.cabinet->layout.group = w.cabinet->screenIndex;
        }
    mainCabinet->refreshAfterRecordEdit(false);
    for (ScreenWin& w : screens)
        if (w.cabinet)
            w.cabinet->mirrorLayout(mainCabinet->layout);
    if (mainCabinet->editMode)
        layoutEdited = true;
    updateWindowTitle();
}

void MainWindow::mirrorLayoutToViews(Cabinet* source)
{
    // A copy's own layout-changed hook would start another pass of copies.
    if (mirroring || screens.empty() || !source)
        return;
    mirroring = true;
    // An edit made on an extra screen goes into the main Cabinet first; then the other screens
    // take it from the same source, which is itself skipped.
    if (source != mainCabinet)
        mainCabinet->mirrorLayout(source->layout);
    for (ScreenWin& w : screens)
        if (w.cabinet && w.cabinet != source)
            w.cabinet->mirrorLayout(source->layout);
    mirroring = false;
}

void MainWindow::newScreen()
{
    if (mainCabinet->layout.records.empty())
        return;
    QScreen* shown = windowScreen(this);
    const QRect area = shown ? shown->availableGeometry() : QRect(0, 0, 1024, 768);
    // Centred by halving the spare space: on a 1920 x 1040 area at (0, 0) the window goes to (448,
    // 136). On an area narrower than 1024 the offset turns negative and the window overhangs both
    // sides.
    const QRect rect(area.x() + (area.width() - 1024) / 2, area.y() + (area.height() - 768) / 2, 1024, 768);
    const int n = static_cast<int>(screens.size()) + 1;
    tamb::ScreenHeader h;
    h.number = n;
    h.width = 1024;
    h.height = 768;
    h.left = rect.x();
    h.top = rect.y();
    h.title = u"VORN Desktop";
    // The header must be in the main layout before addScreenWindow, which copies that layout into
    // the new Cabinet.
    mainCabinet->layout.records.push_back(tamb::LayoutRecord::fromScreenHeader(h));
    ScreenWin& w = addScreenWindow(n, rect);
    // The background takes the window's size after fitting, which is smaller than 1024 x 768 where
    // the frame takes up room, and tag 61 puts it on the new screen.
    tamb::RecTags tags = tamb::RecTags::make(1, 0, 0, w.window->width(), w.window->height(), 0);
    tamb::setTagInt(tags.base, 61, n);
    tamb::LayoutRecord background;
    background.type = 1;
    if (background.fromRecTags(tags))
        mainCabinet->layout.records.push_back(background);
    mainCabinet->refreshAfterRecordEdit(false);
    w.cabinet->mirrorLayout(mainCabinet->layout);
    w.topLeft = w.cabinet->mapToGlobal(QPoint(0, 0));
    w.cabinet->setEditMode(true);
    layoutEdited = true;
    updateWindowTitle();
}

// Flips each open screen's own hidden flag, so screens in different states swap rather than all
// ending up alike. A screen whose header is not found counts as shown.
void MainWindow::toggleScreensHidden()
{
    for (const ScreenWin& w : screens) {
        bool hidden = false;
        const int index = w.cabinet ? findScreenRecord(w.cabinet->screenIndex) : -1;
        tamb::ScreenHeader h;
        if (index >= 0 && mainCabinet->layout.records[static_cast<std::size_t>(index)].toScreenHeader(h)) {
            h.hidden = !h.hidden;
            hidden = h.hidden;
            const tamb::LayoutRecord encoded = tamb::LayoutRecord::fromScreenHeader(h);
            mainCabinet->layout.records[static_cast<std::size_t>(index)] = encoded;
            // The one changed record is written straight into each view's copy, which relies on
            // the copies keeping the main layout's record order; the size test covers a shorter
            // copy.
            for (const ScreenWin& other : screens)
                if (other.cabinet && index < static_cast<int>(other.cabinet->layout.records.size()))
                    other.cabinet->layout.records[static_cast<std::size_t>(index)] = encoded;
        }
        if (!w.window)
            continue;
        if (hidden) {
            w.window->hide();
        } else {
            w.window->show();
            w.window->update();
        }
    }
}

void MainWindow::closeScreenWindows()
{
    // Closed by the program, not by the user: nothing is asked and no screen leaves the layout.
    std::vector<ScreenWin> all;
    // screens is emptied before the first close, so nothing called during the closing finds an
    // entry for a window on its way out.
    all.swap(screens);
    mainCabinet->screenCabinets.clear();
    for (const ScreenWin& w : all) {
        propertiesCabinetGone(w.cabinet);
        if (w.window) {
            w.window->mayClose = nullptr;
            w.window->onClosed = nullptr;
            w.window->onGeometryChanged = nullptr;
            w.window->close();
        }
    }
    cabinet = mainCabinet;
}

void MainWindow::rebuildScreenWindows()
{
    closeScreenWindows();
    std::vector<tamb::ScreenHeader> headers;
    for (const tamb::LayoutRecord& r : mainCabinet->layout.records) {
        tamb::ScreenHeader h;
        if (r.type == tamb::kScreenHeaderType && r.toScreenHeader(h))
            headers.push_back(h);
    }
    for (const tamb::ScreenHeader& h : headers) {
        ScreenWin& w = addScreenWindow(h.number, QRect(h.left, h.top, h.width, h.height));
        if (w.cabinet->layoutWidth > 0 && w.cabinet->layoutHeight > 0)
            w.window->resize(w.cabinet->layoutWidth, w.cabinet->layoutHeight);
        w.topLeft = w.cabinet->mapToGlobal(QPoint(0, 0));
        // addScreenWindow has to show the window to learn its frame, so a hidden screen is put
        // away afterwards.
        if (h.hidden)
            w.window->hide();
        if (mainCabinet->editMode)
            w.cabinet->setEditMode(true);
    }
    updateWindowTitle();
}
