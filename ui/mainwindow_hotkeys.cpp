// The program's keyboard shortcuts: the three key hooks every Cabinet of the window calls before
// a key reaches the machine, the reel highlight of Tab, and the synthetic keys that the test
// player and linked windows type into the window.
#include "forms/form.h"
#include "machine/host/generalsettings.h"
#include "render/fancyreel.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/virtualkeys.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/trackballcapture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>

namespace {

// A key the window takes and drops: the code some keyboards send for a key that has no meaning.
constexpr int kIgnoredKey = 252;
// The two main-row codes count as volume keys only together with Shift, the keypad ones with or
// without it; isVolumeKey holds that rule.
constexpr int kKeypadPlus = 107, kKeypadMinus = 109, kMainPlus = 187, kMainMinus = 189;
// Window-link codes the keys broadcast.
constexpr int kLinkResetReload = 10, kLinkReset = 20, kLinkClose = 9;
// Machine commands of the keys.
constexpr int kResetMode1 = 5, kResetMode2 = 9, kWriteRam = 11, kResetReloadRam = 12;
// The reel lamp that Tab lights on reels with an overlay.
constexpr int kHighlightLamp = 2;

// Loaded alone is not enough: a game can be loaded and yet closed, and the machine commands must
// not run then.
bool gameRunning(MainWindow& w)
{
    return w.isGameLoaded() && !w.isGameClosed();
}

// Clears the hold and restarts both clocks. The reset and RAM commands call it whether or not the
// clock is held, so a game paused with Ctrl+P runs again after any of them.
void resumeClock(Cabinet* c)
{
    c->clock.held = false;
    c->clock.restart(0);
    c->tickClock.restart();
}

// Restarts both clocks just as resumeClock does; the two differ only in the held flag.
void pauseClock(Cabinet* c)
{
    c->clock.held = true;
    c->clock.restart(0);
    c->tickClock.restart();
}

bool isVolumeKey(int vk, bool shift)
{
    return vk == kKeypadPlus || vk == kKeypadMinus || ((vk == kMainPlus || vk == kMainMinus) && shift);
}

} // namespace

// Packs Shift as 1, Alt as 2 and Control as 4, so Shift with Control gives 5. syntheticModifiers
// unpacks the same bits, and the two must stay in step. The keypad flag is not packed, because the
// key code alone yields it.
int packedModifiers(Qt::KeyboardModifiers m)
{
    return (m.testFlag(Qt::ShiftModifier) ? 1 : 0) | (m.testFlag(Qt::AltModifier) ? 2 : 0) |
           (m.testFlag(Qt::ControlModifier) ? 4 : 0);
}

namespace {

// Turns a virtual-key code and packed bits back into what a QKeyEvent needs: the Qt key goes out
// through key, the flags are returned. The keypad flag is added from the code, since
// packedModifiers never carries it.
Qt::KeyboardModifiers syntheticModifiers(int vk, int modifiers, int& key)
{
    bool keypad = false;
    key = vkeys::toQtKey(vk, &keypad);
    Qt::KeyboardModifiers m;
    if (modifiers & 1)
        m |= Qt::ShiftModifier;
    if (modifiers & 2)
        m |= Qt::AltModifier;
    if (modifiers & 4)
        m |= Qt::ControlModifier;
    if (keypad)
        m |= Qt::KeypadModifier;
    return m;
}

} // namespace

// Sends one edge only; the caller owes the matching release, as the I/O board's inputs do by
// sending both. sendEvent delivers before it returns, so the scope around it covers the whole
// handling of the event.
void sendSyntheticKeyEdge(QObject* target, int vk, int modifiers, bool down)
{
    if (!target)
        return;
    int key = 0;
    const Qt::KeyboardModifiers m = syntheticModifiers(vk, modifiers, key);
    vkeys::SyntheticKeyScope scope(vk);
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, key, m, QString(), false, 1);
    QCoreApplication::sendEvent(target, &e);
}

void sendSyntheticKey(QObject* target, int vk, int modifiers)
{
    if (!target)
        return;
    int key = 0;
    const Qt::KeyboardModifiers m = syntheticModifiers(vk, modifiers, key);
    vkeys::SyntheticKeyScope scope(vk);
    // Handling the press may destroy the target, for instance by closing a window. The guard then
    // turns null and the release is not sent to a dead object.
    QPointer<QObject> guard(target);
    QKeyEvent press(QEvent::KeyPress, key, m, QString(), false, 1);
    QCoreApplication::sendEvent(target, &press);
    if (!guard)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, m, QString(), false, 1);
    QCoreApplication::sendEvent(target, &release);
}

void MainWindow::installHotKeys()
{
    installKeyHooks(mainCabinet);
    // Hints shown while the user switches to another program would stay behind.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && !keyHints.isEmpty())
            showKeyHints(false);
    });
}

// The handlers read the member cabinet instead of taking a parameter, so each hook runs inside
// withCabinet for its own Cabinet. The answer comes out through a captured variable, because the
// callback itself returns nothing.
void MainWindow::installKeyHooks(Cabinet* c)
{
    c->keyPressHook = [this, c](QKeyEvent* e) {
        bool taken = false;
        withCabinet(c, [&] { taken = handleKeyPress(e); });
        return taken;
    };
    c->unhandledKeyHook = [this, c](QKeyEvent* e) { withCabinet(c, [&] { handleFunctionKey(e); }); };
    c->keyReleaseHook = [this, c](QKeyEvent* e) {
        bool taken = false;
        withCabinet(c, [&] { taken = handleKeyRelease(e); });
        return taken;
    };
}

// Returns true when the window has used the key, false to let it go on to the machine. Order
// decides between meanings: special keys and the design view come first, then Alt, then Shift
// without Control, then Control. Control+Alt+R therefore acts as Alt+R, and Shift+Control+R as
// Control+R.
bool MainWindow::handleKeyPress(QKeyEvent* e)
{
    Cabinet* c = cabinet;
    if (!c)
        return false;
    const int key = e->key();
    // Both codes are needed: the letter shortcuts compare Qt's key, while the volume and hopper
    // tests compare the virtual-key code, which tells keypad plus from main-row plus.
    const int vk = c->eventVirtualKey(e);
    const Qt::KeyboardModifiers m = e->modifiers();
    const bool shift = m.testFlag(Qt::ShiftModifier), ctrl = m.testFlag(Qt::ControlModifier),
               alt = m.testFlag(Qt::AltModifier);
    const bool design = c->editMode;
    LinkPort* link = linkPort();

    // Space closes the reminder but is not taken, so it still goes through the tests below.
    if (key == Qt::Key_Space && snapshotForm)
        closeSnapReminder();
    if (vk == kIgnoredKey)
        return true;
    // Taken only when the hook says it used the key; otherwise these two codes go on like any
    // other.
    if ((vk == 219 || vk == 221) && hosts.hopperKey && hosts.hopperKey(vk))
        return true;
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && screenMode <= 5 && c->magnifierShown) {
        stepMagnifier(key == Qt::Key_Up ? 1 : -1);
        return true;
    }
    // In the design view the cabinet gets the key before the shortcuts do. From designKey only a
    // result of 1 takes it.
    if (design) {
        if (c->pickKey(e))
            return true;
        if (c->recordDesignActive() && c->designKey(e) == 1)
            return true;
    }
    if (isVolumeKey(vk, shift)) {
        // The first key shows the volume window; a key that reaches the main window while it is
        // shown (it need not have the focus) steps the volume as the window's own keys do.
        const bool shown = volumeForm != nullptr;
        volumeWindow();
        if (shown)
            stepVolumeByKey(vk, shift);
        // The modifiers go along because Shift decides whether a main-row code means volume:
        // Shift+187 is sent as 187 with 1.
        if (link)
            link->forwardKey(vk, packedModifiers(m));
        return true;
    }
    // Moves this window and its linked ones one pixel, so Left gives dx -1 and dy 0. It must stand
    // before the Shift block, whose default case would let the arrows go.
    if (shift && screenMode == 2 && linkReady() &&
        (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)) {
        const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
        const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
        move(pos() + QPoint(dx, dy));
        if (link)
            link->moveAll(dx, dy);
        return true;
    }
    // The highlight stays until handleKeyRelease sees Tab go up. In the design view Tab is left
    // alone.
    if (key == Qt::Key_Tab && !design) {
        setReelHighlight(true);
        return true;
    }
    if (key == Qt::Key_Delete && design && !c->selection.empty()) {
        c->deleteSelected(true);
        return true;
    }

    // Each case of this block returns, so a key held with Alt never reaches the Shift or Control
    // shortcuts.
    if (alt) {
        switch (key) {
        case Qt::Key_R:
            // The key is taken even when no game runs, so that it does not fall through to the
            // machine. Unlike Ctrl+R, this reset also clears the drift and reloads the RAM, and
            // linked windows get code 10 instead of 20.
            if (gameRunning(*this)) {
                resetDrift();
                runCommand(kResetReloadRam);
                resumeClock(c);
                if (link)
                    link->broadcast(kLinkResetReload, 0);
            }
            return true;
        case Qt::Key_S:
            // Works only in the window that leads a link. The empty path makes saveGame ask for
            // the name.
            if (link && link->leading)
                saveGame(QString());
            return true;
        case Qt::Key_P:
            if (hosts.toggleAutoplay)
                hosts.toggleAutoplay();
            return true;
        case Qt::Key_F1:
            if (hosts.showPreview)
                hosts.showPreview();
            return true;
        case Qt::Key_U:
            if (gameRunning(*this)) {
                keepLinkedPosition = false;
                // The load mode goes back to the first number of the game's LoadMode setting, or
                // to -1 when it has none. This happens even if unlinkAll then reports nothing to
                // unlink.
                const std::vector<int> modes = gameSettingInts("LoadMode");
                loadMode = modes.empty() ? -1 : modes.front();
                if (link && link->unlinkAll()) {
                    if (hosts.toast)
                        hosts.toast(QStringLiteral("Game Unlinked"));
                    else
                        showStatus(QStringLiteral("Game Unlinked"), 5000);
                }
            }
            return true;
        case Qt::Key_L:
            if (gameRunning(*this) && (screenMode == 0 || screenMode == 2)) {
                // A link type above 1 is refused with a box; otherwise discover() counts the games
                // found, and 0 changes nothing.
                if (linkType() > 1) {
                    if (messageBox)
                        messageBox(int(QMessageBox::Information), QStringLiteral("Info"),
                                   QStringLiteral("Not Available on Slave"), int(QMessageBox::Ok),
                                   int(QMessageBox::Ok));
                    else
                        QMessageBox::information(this, QStringLiteral("Info"),
                                                 QStringLiteral("Not Available on Slave"));
                } else if (link) {
                    const int n = link->discover();
                    if (n > 0) {
                        link->leading = true;
                        link->expected = n;
                        const QString text = QString::number(n) + QStringLiteral(" Games Linked");
                        if (hosts.toast)
                            hosts.toast(text);
                        else
                            showStatus(text, 5000);
                        // The cabinet's top left corner on the screen is kept as the linked
                        // position. All the link state is set before linkAll(1) goes out.
                        linkedPosition = mainCabinet->mapToGlobal(QPoint(0, 0));
                        keepLinkedPosition = true;
                        loadMode = screenMode;
                        link->linkAll(1);
                    }
                }
            }
            return true;
        default: return false;
        }
    }

    if (shift && !ctrl) {
        switch (key) {
        case Qt::Key_C:
        case Qt::Key_P:
        case Qt::Key_R:
        case Qt::Key_S:
        case Qt::Key_T:
            // A held key repeats its press; only the first one may reach cabinetKey, and
            // handleKeyRelease sends the other edge.
            if (e->isAutoRepeat())
                return false;
            return cabinetKey(key, true);
        case Qt::Key_F12:
            // Only the meters shown with LongTermMeters at 0 can be cleared; with the setting on,
            // the key is taken without effect.
            if (vorn::readSettingFlag("LongTermMeters") == 0)
                clearDrift();
            return true;
        case Qt::Key_F3:
            if (!design && !(link && (link->leading || link->following)))
                setScreenMode(5);
            return true;
        default: return false;
        }
    }

    // Runs in three steps: shortcuts that work without a game, then those of the design view, then
    // those that need a running game. A letter in the first switch can therefore never be a design
    // shortcut, while one in the last, such as A or S, goes to designShortcut first when
    // designing.
    if (ctrl) {
        switch (key) {
        case Qt::Key_D:
            if (hosts.showDataWindow)
                hosts.showDataWindow();
            return true;
        case Qt::Key_E:
            if (screenMode <= 1)
                setEditMode(!design);
            return true;
        case Qt::Key_H: toggleScreensHidden(); return true;
        case Qt::Key_M:
            muted = !muted;
            setMuted(muted);
            updateWindowTitle();
            if (link)
                link->forwardKey('M', packedModifiers(m));
            return true;
        case Qt::Key_N:
            if (hosts.openNotes)
                hosts.openNotes();
            return true;
        case Qt::Key_Q:
            if (linkReady()) {
                // A following window does not close itself: it sends its process id to the leader
                // with the close code. Any other window closes directly.
                if (link && link->following)
                    link->sendMessage(link->leaderProcess(), kLinkClose,
                                      static_cast<int>(QCoreApplication::applicationPid()));
                else
                    close();
            }
            return true;
        case Qt::Key_Y:
            // Key repeat must not build the hints again while they are shown; letting go of Y
            // removes them.
            if (keyHints.isEmpty())
                showKeyHints(true);
            return true;
        default: break;
        }
        if (design && c->designShortcut(key))
            return true;
        if (!gameRunning(*this))
            return false;
        switch (key) {
        case Qt::Key_A:
            if (hosts.gameManagerInstance)
                if (GameManagerSlot* g = hosts.gameManagerInstance())
                    g->scanGameFolder();
            return true;
        case Qt::Key_K:
            runCommand(kResetMode2);
            resumeClock(c);
            return true;
        case Qt::Key_O: showGameInExplorer(); return true;
        case Qt::Key_P:
            // Ctrl+P pauses and opens the design view, or resumes and leaves it. Ctrl+E switches
            // the view without these clock calls. In other screen modes the key is taken and does
            // nothing.
            if (screenMode == 0) {
                if (!design) {
                    pauseClock(c);
                    setEditMode(true);
                } else {
                    resumeClock(c);
                    setEditMode(false);
                }
            }
            return true;
        case Qt::Key_R:
            runCommand(kResetMode1);
            resumeClock(c);
            if (link)
                link->broadcast(kLinkReset, 0);
            return true;
        case Qt::Key_S:
            runCommand(kWriteRam);
            resumeClock(c);
            return true;
        default: return false;
        }
    }
    return false;
}

// Gets the keys that neither handleKeyPress nor the cabinet used. It returns nothing, so an
// unknown key is marked as ignored in the default case.
void MainWindow::handleFunctionKey(QKeyEvent* e)
{
    Cabinet* c = cabinet;
    if (!c)
        return;
    // Changes of view wait until neither the design view nor a crop selection is active. Some also
    // need an unlinked window, one that neither leads nor follows.
    const bool free = !c->editMode && !cropSelecting;
    LinkPort* link = linkPort();
    const bool unlinked = !(link && (link->leading || link->following));
    switch (e->key()) {
    case Qt::Key_Escape:
        // Each press undoes one thing: first the screen mode, then the trackball capture. Only
        // when neither applies does it close the window, and then only if EscQuitsProgram is set.
        if (screenMode != 0) {
            setScreenMode(0);
        } else if (trackballState().captured) {
            setTrackballCapture(false);
        } else if (vorn::readSettingFlag("EscQuitsProgram") != 0) {
            close();
        }
        break;
    case Qt::Key_F1:
        if (free)
            setScreenMode(2);
        break;
    case Qt::Key_F2:
        if (free && unlinked)
            setScreenMode(3);
        break;
    case Qt::Key_F3:
        if (free && unlinked)
            setScreenMode(4);
        break;
    case Qt::Key_F4:
        if (free)
            requestLibrary(true);
        break;
    case Qt::Key_F5:
        if (free && unlinked && screenMode == 0) {
            // Cropping can always be switched off, but on only when a crop rectangle with some
            // area exists.
            if (mainCabinet->cropEnabled)
                setCropped(false);
            else if (mainCabinet->cropRect.isValid() && !mainCabinet->cropRect.isEmpty())
                setCropped(true);
        }
        break;
    case Qt::Key_F6: randomGame(); break;
    case Qt::Key_F7:
        if (layoutSaver)
            layoutSaver();
        break;
    case Qt::Key_F8: takeScreenshot(); break;
    case Qt::Key_F9:
        if (!c->editMode && screenMode <= 1) {
            if (shell) {
                shell->setControlsVisible(!shell->controlsVisible());
            } else if (meterToolBar) {
                // Showing or hiding the bar changes the room left for the cabinet. If its height
                // drops from 600 to 560, the window grows by those 40 pixels and the cabinet gets
                // its size back.
                const QSize before = mainCabinet->size();
                meterPanelShown = !meterPanelShown;
                meterToolBar->setVisible(meterPanelShown && screenMode <= 1);
                // The new size is known only after the layout has run, hence the wait for the next
                // turn of the event loop. With this as context, the call is dropped if the window
                // goes first.
                QTimer::singleShot(0, this, [this, before] {
                    const QSize after = mainCabinet->size();
                    resize(size() + (before - after));
                });
                updateWindowTitle();
            }
        }
        break;
    case Qt::Key_F10: cycleReelArc(); break;
    case Qt::Key_F11:
        profitLossShown = !profitLossShown;
        refreshMeters();
        break;
    case Qt::Key_F12:
        // Any value but 0 goes to 0, and 0 goes to 1; refreshMeters must follow the write to show
        // the new choice.
        vorn::writeSettingInt("LongTermMeters", vorn::readSettingFlag("LongTermMeters") == 0 ? 1 : 0);
        refreshMeters();
        break;
    default:
        // Nobody uses it: it ends at the window like any key the machine front does not take.
        e->ignore();
        break;
    }
}

bool MainWindow::handleKeyRelease(QKeyEvent* e)
{
    Cabinet* c = cabinet;
    if (!c)
        return false;
    const int key = e->key();
    const int vk = c->eventVirtualKey(e);
    const Qt::KeyboardModifiers m = e->modifiers();
    // The press was dropped too, so the machine sees neither edge of this key.
    if (vk == kIgnoredKey)
        return true;
    // Shift holds the lasso open in the design view; letting it go completes the selection.
    if (key == Qt::Key_Shift && c->editMode && c->lassoMode && c->lassoActive) {
        c->finishLasso();
        return true;
    }
    if ((vk == 219 || vk == 221) && hosts.hopperKeyUp && hosts.hopperKeyUp(vk))
        return true;
    // Only a bare R refills, and the release is not taken, so it still goes on to the machine.
    if (vk == 'R' && !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) && hosts.refillKeyUp)
        hosts.refillKeyUp();
    // Modifiers are not tested, because Control may be let go before Y and the hints must vanish
    // all the same.
    if (vk == 'Y' && !keyHints.isEmpty())
        showKeyHints(false);
    if (m.testFlag(Qt::ShiftModifier) &&
        (key == Qt::Key_C || key == Qt::Key_P || key == Qt::Key_R || key == Qt::Key_S || key == Qt::Key_T) &&
        cabinetKey(key, false))
        return true;
    // Tests the highlight, not the design view, so a highlight lit before the view changed is
    // still put out.
    if (key == Qt::Key_Tab && reelHighlightOn) {
        setReelHighlight(false);
        return true;
    }
    // Ends the peek and repaints, but the release of Alt goes on.
    if (key == Qt::Key_Alt && c->selectionPeek) {
        c->selectionPeek = false;
        c->update();
    }
    return false;
}

// Lights or clears one lamp on every reel that has an overlay. The flag is stored even without a
// cabinet, so that the release of Tab still finds it.
void MainWindow::setReelHighlight(bool on)
{
    reelHighlightOn = on;
    Cabinet* c = cabinet;
    if (!c)
        return;
    for (FancyReelEntry& e : c->fancyReels) {
        if (!e.draw)
            continue;
        bool overlay = false;
        // A reel has an overlay when a layout record with its number has toggle set; one such
        // record is enough. The lamp then gets 255 for on and 0 for off.
        for (const tamb::LayoutFancyReel& f : c->layout.reelDetails)
            if (f.number == e.number && f.toggle)
                overlay = true;
        if (overlay)
            e.draw->setLamp(kHighlightLamp, on, on ? 255 : 0);
    }
    c->update();
}
