// The records the window lends the Game Manager and the update check: the running game as the
// manager lists it, what happens when the manager plays, hides or forgets a game, the hand-over
// of the running game when it ends, the once-only notice about the manager's own list, and the
// library command.
#include "base/errorlog.h"
#include "forms/form.h"
#include "machine/host/settingsstore.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdlib>

namespace {

// Joins the main window to the Game Manager and the update check through records of callbacks.
// managerHost and updateHost fill those records, and the callbacks act on the window when they are
// called later. In the other direction, updateManagerGame takes the running game's record from
// fillLiveGame and hands it to the manager or to a linked instance. Library requests enter at
// requestLibrary, which either passes them over the link or shows the library here through
// showLibrary. This number marks the library message on that link.
constexpr int kLinkLibrary = 7;

// Cuts the header at its first zero byte, so leftover bytes behind it never show. Without a zero
// byte, find returns npos and substr keeps the whole string.
QString layoutHeaderText(const Cabinet& c, int tag)
{
    const std::string raw = c.layout.headerString(tag);
    return decodeLayoutText(raw.substr(0, raw.find('\0')));
}

// The fallback stands in for an empty value only. Text that is not a number goes through atoi and
// gives 0, so a Rating of "abc" becomes 0 and not -1.
int settingInt(MainWindow& w, const char* name, int fallback)
{
    const std::string value = w.gameSetting(name);
    return value.empty() ? fallback : std::atoi(value.c_str());
}

} // namespace

void MainWindow::bindHostCommands()
{
    // The main form must exist before this is called, as it is dereferenced without a test.
    dfm::Form& f = *mainForm;
    // Each command keeps its notice while the window it reaches is not in this build.
    f.bind(QStringLiteral("GameManager1Click"), [this] {
        // Tested at click time, so a hook set after binding still counts.
        if (shell || hosts.gameManager || hosts.gameManagerInstance)
            requestLibrary(false);
        else
            openTool(QStringLiteral("Game Manager"), neighbours.showGameManager);
    });
    f.bind(QStringLiteral("MainBoard1Click"), [this] {
        if (hosts.makeMachineDebugger || machineDebuggerWidget)
            openMachineDebugger();
        else
            openTool(QStringLiteral("Debugger"), neighbours.showDebugger);
    });
    f.bind(QStringLiteral("ClassicDebugger1Click"), [this] { openDebugger(0); });
    f.bind(QStringLiteral("ClassicDebugger2Click"), [this] { openDebugger(1); });
    f.bind(QStringLiteral("DotMatrixBoard1Click"), [this] {
        if (!hosts.makeMachineDebugger && !machineDebuggerWidget) {
            openTool(QStringLiteral("Debugger"), neighbours.showDebugger);
            return;
        }
        openMachineDebugger();
        // Opening may leave no debugger behind, so both pointers are tested again before the
        // processor test is asked for.
        if (machineDebuggerWidget && machineDebugger)
            machineDebugger->test(QStringLiteral("cpu1"));
    });
    f.bind(QStringLiteral("CheckForUpdates1Click"), [this] {
        // The address hook is tested before it is called; a missing hook, an empty address or no
        // checker all end in the same notice.
        if (!hosts.updateFeedUrl || hosts.updateFeedUrl().isEmpty() || !hosts.checkForUpdates) {
            showStatus(QStringLiteral("Check For Updates: VORN has no update service yet"), 6000);
            return;
        }
        updatecheck::Host host;
        updateHost(host);
        hosts.checkForUpdates(this, host);
    });
}

// Shows the warning itself when the list is empty, so a caller only has to stop on false. The call
// does not return until the box is closed.
bool GameManagerSlot::hasGames(QWidget* parent)
{
    if (!games().isEmpty())
        return true;
    noGamesBox(parent);
    return false;
}

QString GameManagerSlot::randomGame()
{
    const QList<QStringList> list = games();
    if (list.isEmpty())
        return {};
    // The empty list has already returned, so the bound is at least 1. bounded leaves out its
    // upper limit: three games give an index from 0 to 2.
    const QStringList& entry = list[qsizetype(QRandomGenerator::global()->bounded(quint32(list.size())))];
    // value returns an empty string if the entry is too short to hold a path.
    return entry.value(kGameListPath);
}

void GameManagerSlot::noGamesBox(QWidget* parent)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Game Manager"),
                    QStringLiteral("No Games Found!\r\n\r\nPerform a Database Scan or Clear Filters"),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MainWindow::managerHost()
{
    GameManagerSlot* manager = hosts.gameManager ? hosts.gameManager() : nullptr;
    gamemgr::ManagerHost h;
    // An empty string means no running game; one that is loaded but already closed counts as none.
    h.currentGame = [this] {
        return isGameLoaded() && !isGameClosed() ? QString::fromLocal8Bit(gameFilePath().c_str()) : QString();
    };
    h.hiddenFromManager = [this] { return isHiddenFromManager(); };
    h.fillLiveGame = [this](gamemgr::LiveGame& live) { return fillLiveGame(live); };
    h.play = [this](const QString& path) {
        // An answer of 2 means stay. It is asked before anything is changed, so the running game
        // and its edit mark are left as they were.
        if (isGameLoaded() && !isGameClosed() && confirmLeaveGame(false) == 2)
            return;
        layoutEdited = false;
        updateWindowTitle();
        const std::string local = path.toLocal8Bit().toStdString();
        // The set that is open now is closed before the next game is tried, so a failed load does
        // not bring it back.
        closeInProcessSet(false);
        const bool set = neighbours.inProcessSetUsable && neighbours.inProcessSetUsable(local);
        // The neighbour opens the game only if it accepts the file and also has an open function;
        // otherwise the cabinet loads it.
        const bool ok = set && neighbours.openInProcessSet ? neighbours.openInProcessSet(*this, local, false)
                                                           : mainCabinet->loadGame(local, true);
        if (ok) {
            // Display settings held back until now are applied once a game has loaded in mode 6,
            // the mode showLibrary sets when there is no shell.
            if (displaySettingsPending && screenMode == 6)
                applyDisplaySettings();
            return;
        }
        const QString name = QFileInfo(path).fileName();
        QString text =
            QStringLiteral("Could not load ") + (name.isEmpty() ? QStringLiteral("that game") : name);
        const std::string error = lastLoadError();
        // Gives "Could not load a.gam: bad header." with an error text and "Could not load a.gam."
        // without one. The box names just the file, while the log gets the full path.
        text +=
            error.empty() ? QStringLiteral(".") : QStringLiteral(": ") + QString::fromStdString(error) + ".";
        vorn::logError("cannot load " + QDir::toNativeSeparators(path).toStdString() +
                       (error.empty() ? std::string() : ": " + error));
        neighbours.warningBox(this, QStringLiteral("Game Manager"), text);
    };
    h.back = [this] {
        setScreenMode(7);
        if (isHidden())
            show();
    };
    h.randomGame = [this] { randomGame(); };
    h.setVtp = [this](int vtp) { setVtp(vtp); };
    h.hideThisGame = [this] {
        setHiddenFromManager(true);
        if (QAction* a = formAction(QStringLiteral("HiddenFromManager"))) {
            // Comes before setChecked, because an action that is not checkable cannot show a check
            // mark.
            a->setCheckable(true);
            a->setChecked(true);
        }
    };
    h.forget = [this](const QString& path) {
        // The same file in another spelling (relative, with "..", through a link) is the same
        // entry: paths are compared in their canonical form.
        const QString key = samePathKey(path);
        for (int i = 0; i < recentGames.size(); ++i)
            if (samePathKey(recentGames[i]) == key) {
                // Removing shifts the later entries down, so the loop ends here and at most one
                // entry goes.
                recentGames.removeAt(i);
                updateHistoryMenu(true);
                return;
            }
    };
    // The manager gets its record by move, so this copy is taken first. It is kept even when there
    // is no manager yet.
    managerCallbacks = h;
    if (manager)
        manager->setHost(std::move(h));
}

// Returns false before writing to live when no game is running, so the caller must not use the
// record then.
bool MainWindow::fillLiveGame(gamemgr::LiveGame& live)
{
    const std::string path = gameFilePath();
    if (!isGameLoaded() || isGameClosed() || path.empty())
        return false;
    live.path = QString::fromLocal8Bit(path.c_str());
    live.layoutName = layoutHeaderText(*mainCabinet, 44);
    live.title = layoutHeaderText(*mainCabinet, 12);
    // The game's own setting is used only if the layout name is no help either. With an empty
    // title, the name "Reel" leaves the title empty, while an empty name or " Reel" brings in the
    // setting.
    if (live.title.isEmpty() && (live.layoutName.isEmpty() || live.layoutName.startsWith(QLatin1Char(' '))))
        live.title = QString::fromLocal8Bit(gameSetting("Game").c_str());
    live.version = layoutHeaderText(*mainCabinet, 13);
    if (live.version.isEmpty())
        live.version = QString::fromLocal8Bit(gameSetting("Version").c_str());
    live.rating = settingInt(*this, "Rating", -1);
    // Read once, so the three figures come from the same record.
    const MeterRecord m = meters();
    live.lastMeter = m.timesPlayed;
    live.totalIn = m.totalIn;
    live.totalOut = m.totalOut;
    live.linkType = settingInt(*this, "LinkType", 0);
    live.wip = settingInt(*this, "WIP", 0) != 0;
    live.dx = settingInt(*this, "DX", 0) != 0;
    live.loTech = settingInt(*this, "LoTech", 0) != 0;
    live.readOnly = isNoSave() || !QFileInfo(live.path).isWritable();
    return true;
}

void MainWindow::updateManagerGame()
{
    // A neighbour's function replaces the whole update, including the saving.
    if (neighbours.updateManagerGame) {
        neighbours.updateManagerGame(*this);
        return;
    }
    GameManagerSlot* manager = hosts.gameManager ? hosts.gameManager() : nullptr;
    if (!manager)
        return;
    gamemgr::LiveGame live;
    const bool filled = fillLiveGame(live);
    // Without a running game the update is skipped, but changes already waiting in the list are
    // still saved or handled below.
    if (filled)
        manager->updateLiveGame(live);
    LinkPort* link = linkPort();
    if (!link || !link->linked()) {
        manager->saveIfChanged();
        return;
    }
    // On a linked instance the peer keeps the list and gets the totals. The changed mark is
    // cleared only once they went; totals that could not be sent leave the list to be saved here.
    if (!manager->changed())
        return;
    // With no running game filled is false, so nothing is sent and the list is saved here.
    if (filled && link->sendGameStats(live.path, live.totalIn, live.totalOut, live.lastMeter))
        manager->takeChanged();
    else
        manager->saveIfChanged();
}

void MainWindow::noteLayoutTitles()
{
    const QString name = layoutHeaderText(*mainCabinet, 44);
    // A name that starts with a space counts as no name, the same rule fillLiveGame uses.
    layoutHadTitle = (!name.isEmpty() && !name.startsWith(QLatin1Char(' '))) ||
                     !layoutHeaderText(*mainCabinet, 12).isEmpty();
    layoutHadVersion = !layoutHeaderText(*mainCabinet, 13).isEmpty();
}

// Returns true once for a folder and records it in the same step, so asking uses the notice up.
// Only the last folder is kept: going from A to B and back to A gives the notice again.
bool takeGameListNotice(const QString& folder)
{
    std::string seen;
    if (vorn::settingsGet("GameListNotice", seen) && QString::fromLocal8Bit(seen.c_str()) == folder)
        return false;
    vorn::settingsSet("GameListNotice", folder.toLocal8Bit().toStdString());
    return true;
}

void MainWindow::showGameListNotice(QWidget* parent)
{
    GameManagerSlot* manager = hosts.gameManager ? hosts.gameManager() : nullptr;
    // These tests come before takeGameListNotice, so a scripted run or a missing older list does
    // not use up the notice.
    if (vorn::isScriptedRun() || !manager || !manager->hasOlderList())
        return;
    const QString folder = QDir::toNativeSeparators(manager->mainFolder());
    if (!takeGameListNotice(folder))
        return;
    auto* box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("Game Manager list"),
        QStringLiteral("VORN keeps its own Game Manager list, so it never changes TAMB's.\n\nYour main game "
                       "folder\n    ") +
            folder +
            QStringLiteral(
                "\nhas a list (gamesZ20.0.db) from TAMB or an earlier VORN. VORN does not change it. "
                "To copy its games into VORN's list: Library menu (the three dots) > Import a Game "
                "Manager list."),
        QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    // The box is shown without waiting, so it must outlive this method; it deletes itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void MainWindow::showLibrary()
{
    if (!shell) {
        // The library view hides the window behind the Game Manager's own window: without that
        // window it would hide this one with nothing in its place.
        if ((!hosts.gameManager && !hosts.gameManagerInstance) || !neighbours.showGameManager) {
            showStatus(notAvailableText(QStringLiteral("Game Manager")), kNotAvailableMs);
            return;
        }
        setScreenMode(6);
        return;
    }
    // Modes 0 and 1 stay as they are; a higher mode goes back to 0 before the search gets the
    // focus.
    if (screenMode > 1)
        setScreenMode(0);
    shell->focusSearch();
}

void MainWindow::requestLibrary(bool toPeer)
{
    LinkPort* link = linkPort();
    // A following instance does not open the library itself. It sends the request with 0, to the
    // leader alone if toPeer is set and to all otherwise.
    if (link && link->following) {
        if (toPeer)
            link->sendMessage(link->leaderProcess(), kLinkLibrary, 0);
        else
            link->broadcast(kLinkLibrary, 0);
        return;
    }
    if (link && link->topBox() && link->tableEmpty())
        return;
    showLibrary();
    // Sent after the library is shown here, with 1 where a follower's request carries 0.
    if (link)
        link->broadcast(kLinkLibrary, 1);
}

void MainWindow::updateHost(updatecheck::Host& host)
{
    host.closeGame = [this] {
        const bool running = isGameLoaded() && !isGameClosed();
        // True lets the update go on. With no running game and no edited layout there is nothing
        // to ask about.
        if (!running && !layoutEdited)
            return true;
        if (confirmLeaveGame(false) == 2)
            return false;
        closeInProcessSet(false);
        // Closing the set may already have ended the game, so the state is read again and exitGame
        // runs only for what is left.
        if (isGameLoaded() || layoutEdited)
            exitGame();
        return true;
    };
    host.hide = [this] { hide(); };
    host.show = [this] {
        show();
        raise();
        activateWindow();
    };
    host.closeAndQuit = [this] {
        close();
        // Quitting waits for the event loop, so close can finish first. The application is the
        // context, not this window, so the quit still runs if closing destroys the window.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    };
    host.otherInstances = [this] { return hosts.otherInstances ? hosts.otherInstances() : 0; };
}
