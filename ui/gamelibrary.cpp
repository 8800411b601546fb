// The window's Game Manager slot over the game library, and its start-up step.
#include "ui/gamelibrary.h"

#include "library/gamepicturecache.h"
#include "library/manager.h"
#include "ui/gamepictures.h"
#include "ui/mainwindow.h"

#include <QVariantMap>

// Puts the window's Game Manager interface over one gamemgr::Manager: the slot's methods hand each
// call on and convert the result where the window wants Qt types, so the slot holds no list or
// settings itself. installGameLibrary then places the slot in the window's hosts and fills the
// picture, link and view hooks with lambdas that ask the same manager. Because those hooks keep
// bare pointers to slot and manager, both have to live at least as long as the hooks can be
// called.
void LibraryManagerSlot::setHost(gamemgr::ManagerHost host)
{
    manager_.host = std::move(host);
}

void LibraryManagerSlot::resetLayout()
{
    manager_.resetLayout();
}

void LibraryManagerSlot::saveSettings()
{
    manager_.saveSettings();
}

void LibraryManagerSlot::updateLiveGame(const gamemgr::LiveGame& live)
{
    // The argument is const, so the manager works on a local copy and nothing it may write there
    // reaches the caller.
    gamemgr::LiveGame copy = live;
    manager_.updateFromLive(copy);
}

bool LibraryManagerSlot::changed() const
{
    return manager_.changed();
}

bool LibraryManagerSlot::takeChanged()
{
    return manager_.takeChanged();
}

void LibraryManagerSlot::saveIfChanged()
{
    manager_.saveList();
}

bool LibraryManagerSlot::hasOlderList() const
{
    return manager_.busy();
}

QString LibraryManagerSlot::mainFolder() const
{
    return manager_.mainFolder();
}

bool LibraryManagerSlot::hasMainFolder() const
{
    return manager_.hasOwnMainFolder();
}

QList<QStringList> LibraryManagerSlot::games() const
{
    QList<QStringList> out;
    // Each entry becomes one string list with its columns in the same order, so callers can go on
    // using the manager's column numbers.
    for (const gamemgr::GameListEntry& e : manager_.games())
        out.append(QStringList(e.begin(), e.end()));
    return out;
}

void LibraryManagerSlot::setListChanged(std::function<void()> changed)
{
    // Replaces the callback held before; there is one listener, not a list of them.
    manager_.listChanged = std::move(changed);
}

bool LibraryManagerSlot::runCommand(const QString& value, const QString& command)
{
    return manager_.runCommand(value, command);
}

QVariant LibraryManagerSlot::lastScanResult() const
{
    // One copy of the summary feeds all five values, so they belong to the same scan.
    const gamemgr::ScanSummary s = manager_.lastScan();
    return QVariantMap{{QStringLiteral("done"), s.done},
                       {QStringLiteral("folder"), s.folder},
                       {QStringLiteral("files"), s.files},
                       {QStringLiteral("found"), s.found},
                       {QStringLiteral("added"), s.added}};
}

void LibraryManagerSlot::scanGameFolder()
{
    manager_.scanCurrentGameFolder();
}

QString LibraryManagerSlot::listLocation() const
{
    return manager_.storeFolder();
}

void LibraryManagerSlot::addGame(const QString& path)
{
    manager_.addGame(path);
}

QWidget* LibraryManagerSlot::window() const
{
    return manager_.window();
}

bool LibraryManagerSlot::hasGames(QWidget* parent)
{
    return manager_.hasGames(parent);
}

QString LibraryManagerSlot::randomGame()
{
    return manager_.randomGame();
}

void LibraryManagerSlot::uiTest(const QString& command, const QString& text)
{
    manager_.uiTest(command, text);
}

void installGameLibrary(MainWindow& w, LibraryManagerSlot& slot)
{
    GameManagerSlot* s = &slot;
    gamemgr::Manager* m = &slot.manager();
    w.hosts.gameManager = [s] { return s; };
    w.hosts.gameManagerInstance = [s] { return s; };
    // The list is built anew at each call, so a picture run sees the library as it is when it
    // starts. Columns 12 and 11 are read by position, which needs entries of at least 13 columns.
    w.pictureLibrary.games = [m] {
        std::vector<PictureLibrary::Entry> out;
        for (const gamemgr::GameListEntry& e : m->games())
            out.push_back({e[12], e[11]});
        return out;
    };
    w.pictureLibrary.hasPicture = hasGamePicture;
    w.pictureLibrary.forget = [](const QString& path) { pictureCache().forgetGame(path); };
    // A null record is the answer for a path the library does not hold.
    w.linkHooks.libraryHasGame = [m](const QString& path) { return m->findRecord(path) != nullptr; };
    w.linkHooks.updateMeters = [m](const QString& path, int in, int out, int played) {
        m->updateStats(path, in, out, played);
    };
    // The library view (screen mode 6) stands the manager's window in for this one.
    w.neighbours.showGameManager = [m](MainWindow&) { m->show(); };
    w.neighbours.hideGameManager = [m](MainWindow&) { m->hide(); };
    w.managerHost();
    // A game opened before the slot was installed has to be added by hand here; one that is
    // already closed is left out.
    if (w.isGameLoaded() && !w.isGameClosed())
        slot.addGame(QString::fromLocal8Bit(w.gameFilePath().c_str()));
}

LibraryManagerSlot& programLibrary()
{
    // Allocated once and never deleted, so no destructor runs at exit while other static objects
    // may still refer to it. Later calls return the same slot.
    static LibraryManagerSlot* slot = new LibraryManagerSlot(gamemgr::Manager::instance());
    return *slot;
}
