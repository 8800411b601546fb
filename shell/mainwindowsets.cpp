/*
 * Runs a set of linked machines inside this process. The first machine uses the main window's own
 * cabinet; each further one gets a station window or, when the window has a shell, a cabinet
 * placed as a bank around the main one. Opening closes what is running, builds a SetSession, loads
 * the machines through its hooks, places the stations and then starts the sound and the machines.
 * Closing stops the machines before their views are deleted and destroys the session last. The
 * object is a named child of the main window, made when a set is first opened.
 */
#include "shell/mainwindowsets.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machineworker.h"
#include "sound/out/setaudiopump.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/neighbours.h"

#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace {

// Also the key by which find recognises the object among the window's children.
constexpr const char* kObjectName = "vornSets";

// The bank log's file, opened once for appending and kept open while VORN_BANK_LOG names it;
// null without the variable.
std::FILE* bankLogFile()
{
    // The variable is read at every call, so a changed name closes the old file and opens the new
    // one. The name is stored even when opening fails, so a failed file is not tried again until
    // the name changes.
    static std::FILE* file = nullptr;
    static std::string openName;
    const std::string name = vorn::environmentText("VORN_BANK_LOG").value_or(std::string());
    if (name != openName) {
        if (file)
            std::fclose(file);
        file = name.empty() ? nullptr : std::fopen(name.c_str(), "a");
        openName = name;
    }
    return file;
}

// Screen modes 3 to 5 give view 2, mode 2 gives view 1 and anything else view 0. Closing a set
// uses this to give the main cabinet its ordinary view back.
int viewModeForScreenMode(int mode)
{
    if (mode >= 3 && mode <= 5)
        return 2;
    return mode == 2 ? 1 : 0;
}

} // namespace

MainWindowSets::MainWindowSets(MainWindow& window) : QObject(&window), w(window)
{
    setObjectName(QLatin1String(kObjectName));
    // Both hooks hold a pointer to this object, which is why the destructor empties them.
    w.linkHooks.inProcessSetOpen = [this] { return isOpen(); };
    w.linkHooks.arrangeInProcessSet = [this] { arrangeBanks(); };
}

MainWindowSets::~MainWindowSets()
{
    w.linkHooks.inProcessSetOpen = {};
    w.linkHooks.arrangeInProcessSet = {};
}

MainWindowSets& MainWindowSets::of(MainWindow& window)
{
    if (MainWindowSets* found = find(window))
        return *found;
    // Not a leak: the constructor makes the window the parent, which owns the object, and the next
    // find returns it.
    return *new MainWindowSets(window);
}

MainWindowSets* MainWindowSets::find(MainWindow& window)
{
    return window.findChild<MainWindowSets*>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly);
}

// ---------------------------------------------------------------------------------------------
// Opening

bool MainWindowSets::openInProcessSet(const std::string& setFile, bool boot)
{
    const bool scripted = vorn::isScriptedRun();
    if (w.isGameLoaded()) {
        // Scripted runs leave the RAM file alone, here as in the options below.
        if (!scripted)
            w.writeRamFile();
        w.closeGame();
    }
    // A set still open would leave its banks over machines about to go.
    if (set)
        closeInProcessSet(true);
    set = std::make_unique<SetSession>();
    set->pump = std::make_unique<SetAudioPump>(w.sampleRate());

    InProcessSetOptions& o = set->options;
    o.startDelayMs = 500;
    // The variable replaces the default of 500; atoi turns text that does not start with a number
    // into 0.
    if (const std::optional<std::string> stagger = vorn::environmentText("MP_STAGGER_MS"))
        o.startDelayMs = std::atoi(stagger->c_str());
    o.clock = -1;
    o.writeRamFiles = !scripted;
    // The third opening of a set whose saved state a machine did not share boots without it.
    o.snapshots = !scripted && resumeRetries < 2;
    o.bootFresh = boot;
    o.linkTraceName = vorn::environmentText("TAMB_LINK_TRACE").value_or(std::string());
    SetSession* s = set.get();
    // Closing a machine's game powers it down and writes its settings, as the window's own
    // machine does, except in scripted runs.
    o.prepare = [s, scripted](MachineContext& m) { s->attachMachine(m, !scripted); };
    o.load = [this](int index, MachineContext& m, MachineWorker& worker, const std::string& path) {
        return loadStationHook(index, m, worker, path);
    };

    // An answer ends this opening. The callbacks may by then have closed the set or opened it
    // again through this same function with a fresh boot, so neither set nor s may be used as
    // before once there is an answer.
    if (const std::optional<bool> answer = loadSetOrReopen(
            *set, setFile, resumeRetries, [this] { closeInProcessSet(true); },
            [this, &setFile] { return openInProcessSet(setFile, true); }))
        return *answer;

    placeStations();
    logBanks("opened");
    // The top box is computed from the bank rectangles, so this has to follow placeStations.
    if (w.shell)
        placeTopBox();

    set->pump->start(!vorn::environmentSet("TAMB_NOAUDIO") && !vorn::environmentSet("TAMB_SHOT"));
    // Starting threads can throw std::system_error. The set is then taken down completely and the
    // caller gets false.
    try {
        set->run();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "[set] %s: the set cannot start: %s\n", setFile.c_str(), e.what());
        closeInProcessSet(true);
        return false;
    }
    std::fprintf(stderr, "[set] %s: %d machines in this process\n", setFile.c_str(),
                 static_cast<int>(set->stationCount()));

    // The session is passed along with a test for whether it is still the current one, since it
    // can be closed or replaced later.
    startSetLog(this, set.get(), [this](SetSession* which) { return isCurrent(which); });
    startSetInput();
    startSetShots();

    // Station windows were shown earlier, so the main window is brought to the front last.
    w.raise();
    w.activateWindow();
    return true;
}

// Machine 0 belongs to the main window; machine n is kept in views[n - 1]. A view is stored only
// after its game has loaded, so a failed cabinet leaves no dangling pointer behind.
bool MainWindowSets::loadStationHook(int index, MachineContext& context, MachineWorker& worker,
                                     const std::string& path)
{
    if (index == 0) {
        w.attachMachine(&context, &worker.lock());
        return w.mainCabinet->loadGame(path, false);
    }
    std::vector<StationView>& views = set->views;
    const size_t wanted = static_cast<size_t>(index);
    // Cuts the list to exactly index entries, deleting the windows of later stations, which resize
    // alone would not do. Machines must therefore load in rising order: loading 1 after 2 drops
    // the view of 2.
    while (views.size() > wanted) {
        delete views.back().window.data();
        views.pop_back();
    }
    views.resize(wanted);
    const std::string& layout = w.mainCabinet->manifestDir;
    if (w.shell) {
        auto* cabinet = new Cabinet(path.c_str(), layout.empty() ? nullptr : layout.c_str(), false, &context,
                                    &worker.lock());
        if (!cabinet->gameLoaded) {
            delete cabinet;
            return false;
        }
        cabinet->hostedView = true;
        cabinet->setObjectName(QStringLiteral("vornStation%1").arg(index));
        views[wanted - 1].cabinet = cabinet;
        return true;
    }
    auto* window = new StationWindow(&context, &worker, path, layout);
    if (!window->cabinet->gameLoaded) {
        delete window;
        return false;
    }
    SetSession* s = set.get();
    // Closing one station's window stops and mutes only that machine while the others play on. The
    // check comes first because s may belong to a set that has since been closed.
    window->onClose = [this, s, index] {
        if (!isCurrent(s))
            return;
        s->stopStation(index);
        if (static_cast<size_t>(index) < s->audioSources.size())
            s->pump->setSourceMuted(s->audioSources[static_cast<size_t>(index)], true);
    };
    // Frees a window left in this slot by an earlier load; deleting null does nothing.
    delete views[wanted - 1].window.data();
    views[wanted - 1] = StationView{window->cabinet, window, QRect()};
    return true;
}

void MainWindowSets::placeStations()
{
    const std::vector<ScreenPlacement> rows = w.screenPlacements();
    const QPoint at = w.linkedPosition;
    // Stations and placements are paired by position; a station without a placement stays where it
    // is. With linkedPosition at 100,50 and a row at 800,0 the corner is 900,50.
    for (size_t i = 0; i < set->views.size() && i < rows.size(); ++i) {
        StationView& v = set->views[i];
        if (!v.cabinet)
            continue;
        const ScreenPlacement& row = rows[i];
        const QPoint corner = at + QPoint(row.x, row.y);
        v.rect = QRect(corner, stationSize(row, v.cabinet->naturalSize()));
        if (v.window) {
            v.window->resize(stationWindowSize(row, v.window->cabinet->naturalSize()));
            v.window->move(corner);
            v.window->show();
        } else {
            // Setting a parent hides a widget in Qt, so show has to come after it. The bank's
            // final geometry comes from arrangeBanks.
            v.cabinet->setParent(w.mainCabinet->parentWidget());
            v.cabinet->show();
        }
    }
}

QRect MainWindowSets::banksWhole() const
{
    // Uniting with a null rectangle gives the other one, so the empty start adds nothing, and a
    // set without banks gives a null result.
    QRect banks;
    for (const StationView& v : set->views)
        if (v.cabinet && !v.window)
            banks = banks.united(v.rect);
    return banks;
}

void MainWindowSets::placeTopBox()
{
    setTopRect =
        topBoxRect(w.gameSetting("Position"), w.linkedPosition, banksWhole(), w.mainCabinet->naturalSize());
    arrangeBanks();
}

void MainWindowSets::arrangeBanks()
{
    // The window's hook can call this at any time, also without a set or before placeTopBox has
    // given a valid rectangle.
    if (!set || !w.shell || !setTopRect.isValid())
        return;
    const QRect whole = setTopRect.united(banksWhole());
    w.shell->setMachineRects(whole, setTopRect, true);
    for (StationView& v : set->views) {
        if (!v.cabinet || v.window)
            continue;
        const QRect onScreen = w.shell->screenRectFor(v.rect);
        QWidget* parent = v.cabinet->parentWidget();
        // The shell answers in screen coordinates, while a child's geometry is relative to its
        // parent. Without a parent the two are the same.
        const QRect target(parent ? parent->mapFromGlobal(onScreen.topLeft()) : onScreen.topLeft(),
                           onScreen.size());
        if (v.cabinet->geometry() != target)
            v.cabinet->setGeometry(target);
        v.cabinet->raise();
    }
    logBanks("arrange");
}

void MainWindowSets::logBanks(const char* event)
{
    std::FILE* f = bankLogFile();
    if (!f || !set)
        return;
    const QRect whole = setTopRect.isValid() ? setTopRect.united(banksWhole()) : QRect();
    const Cabinet* main = w.mainCabinet;
    const QWidget* parent = main->parentWidget();
    std::fprintf(
        f, "%s: mode %d shell %d whole %d,%d %dx%d top %d,%d %dx%d -> view %d,%d %dx%d in %dx%d (vm %d)",
        event, w.screenMode, w.shell ? 1 : 0, whole.x(), whole.y(), whole.width(), whole.height(),
        setTopRect.x(), setTopRect.y(), setTopRect.width(), setTopRect.height(), main->x(), main->y(),
        main->width(), main->height(), parent ? parent->width() : -1, parent ? parent->height() : -1,
        main->viewMode);
    for (const StationView& v : set->views) {
        if (!v.cabinet)
            continue;
        const QRect g = v.cabinet->geometry();
        std::fprintf(f, " | st %s %d,%d %dx%d %s", v.window ? "window" : "bank", g.x(), g.y(), g.width(),
                     g.height(), v.cabinet->isVisible() ? "shown" : "hidden");
    }
    std::fputs("\n", f);
    // Flushed after each line so that the log is complete even if the process dies.
    std::fflush(f);
}

// ---------------------------------------------------------------------------------------------
// Closing

void MainWindowSets::closeInProcessSet(bool discard)
{
    if (!set)
        return;
    MainCabinet* main = w.mainCabinet;
    // Called while the game is still loaded and its machine attached, so it has to come before the
    // machines stop.
    if (main && main->onLeavingGame && w.isGameLoaded() && !w.isGameClosed())
        main->onLeavingGame();
    set->stopMachines(!discard && !vorn::isScriptedRun());
    for (StationView& v : set->views) {
        if (v.window) {
            // Emptied first, or close would call back to stop a station whose machine has already
            // been stopped.
            v.window->onClose = {};
            v.window->close();
        } else {
            delete v.cabinet;
        }
        v.cabinet = nullptr;
    }
    // Windows go in a second pass, after the cabinet pointers are cleared. Bank cabinets were
    // deleted directly above, as no station window owns them.
    for (StationView& v : set->views)
        delete v.window.data();
    set->views.clear();
    if (w.shell)
        w.shell->setMachineRects(QRect(), QRect(), false);
    setTopRect = QRect();
    if (main) {
        main->viewMode = viewModeForScreenMode(w.screenMode);
        main->update();
    }
    // The main window lets go of the machine before the session is destroyed.
    w.attachMachine(nullptr, nullptr);
    set.reset();
}

// ---------------------------------------------------------------------------------------------
// The window's slots

void installInProcessSets(WindowNeighbours& neighbours)
{
    neighbours.inProcessSetUsable = [](const std::string& path) { return inProcessSetUsable(path, nullptr); };
    neighbours.openInProcessSet = [](MainWindow& window, const std::string& path, bool boot) {
        return MainWindowSets::of(window).openInProcessSet(path, boot);
    };
    // Uses find and not of, so closing without a set does not create the object.
    neighbours.closeInProcessSet = [](MainWindow& window, bool discard) {
        if (MainWindowSets* sets = MainWindowSets::find(window))
            sets->closeInProcessSet(discard);
    };
}
