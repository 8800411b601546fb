// The touch shell's linked sets: every machine of a set file on its own worker in this process,
// shown together on one page with overlay buttons of their own.
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "machine/host/machineapi.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machineworker.h"
#include "shell/setsession.h"
#include "shell/touchlauncher.h"
#include "shell/touchshell.h"
#include "sound/out/setaudiopump.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/overlaybutton.h"
#include "ui/cabinet/touchsettings.h"

#include <QStackedLayout>
#include <QTimer>

#include <cstdio>
#include <system_error>

// Both the RAM files and the saved states of a set depend on this answer. openSet reads it once
// into the set's options, while closeSet and holdSet ask again at the moment they would save.
bool TouchShell::setSavesAllowed()
{
    return !vorn::isScriptedRun() && !vorn::environmentSet("TAMB_TOUCH_SHOT");
}

// Opens a set in stages: the options and hooks are filled in, loading then builds the cabinets
// through the load hook, the cabinets go onto one page, and the machines run last. With boot true
// the machines are asked to start fresh instead of resuming. A false return tells play() to show
// its error line.
bool TouchShell::openSet(const QString& path, bool boot)
{
    if (set)
        closeSet(true);
    const bool saves = setSavesAllowed();
    set = std::make_unique<SetSession>();
    set->pump = std::make_unique<SetAudioPump>(machineapi::sampleRate());
    InProcessSetOptions& o = set->options;
    o.startDelayMs = 500;
    o.clock = -1;
    o.writeRamFiles = saves;
    // The third opening of a set whose saved state a machine did not share boots without it.
    o.snapshots = saves && setResumeRetries < 2;
    o.bootFresh = boot;
    SetSession* s = set.get();
    o.prepare = [s, saves](MachineContext& m) { s->attachMachine(m, saves); };
    // Runs for a station while the set loads. The cabinet is tied to that station's machine and to
    // its worker's lock, so it must be gone before the set is. A failed load still pushes a null
    // entry, because the code below uses a position in stationCabinets as the station number.
    o.load = [this](int index, MachineContext& m, MachineWorker& worker, const std::string& gamePath) {
        auto* c = new Cabinet(gamePath.c_str(), nullptr, false, &m, &worker.lock());
        if (!c->gameLoaded) {
            delete c;
            stationCabinets.push_back(nullptr);
            return false;
        }
        touchView(c, QString::fromLocal8Bit(gamePath.c_str()), index == 0);
        stationCabinets.push_back(c);
        return true;
    };

    const std::string local = path.toLocal8Bit().toStdString();
    // An answer with a value ends this call. The two callbacks let the helper throw the set away
    // and open the same path again with boot true, so by then the set member may be empty or hold
    // another session, and the pointers taken above must not be used.
    if (const std::optional<bool> answer = loadSetOrReopen(
            *set, local, setResumeRetries, [this] { closeSet(true); },
            [this, &path] { return openSet(path, true); }))
        return *answer;

    // Station 0 is the top box and stays out of the bank. The two lists run in parallel and skip
    // stations without a cabinet: if station 2 of 0 to 3 failed, stations holds 1 and 3 and
    // positions holds the net ids of those two. bankOrder answers with station numbers, not with
    // places in these lists.
    std::vector<int> stations, positions;
    for (size_t i = 1; i < stationCabinets.size(); ++i) {
        if (!stationCabinets[i])
            continue;
        stations.push_back(static_cast<int>(i));
        positions.push_back(set->stationStatus(static_cast<int>(i)).netId);
    }
    setView = new SetView();
    setView->top = stationCabinets.empty() ? nullptr : stationCabinets.front();
    for (int i : bankOrder(stations, positions))
        setView->bank.push_back(stationCabinets[static_cast<size_t>(i)]);
    // From here the page owns the cabinets, and closeSet relies on that when it deletes the page
    // alone. setParent hides a widget, hence the show after it.
    for (Cabinet* c : stationCabinets) {
        if (!c)
            continue;
        c->setParent(setView);
        c->show();
    }
    stack->addWidget(setView);
    stack->setCurrentWidget(setView);
    setView->layoutMachines();

    set->pump->start(!vorn::environmentSet("TAMB_NOAUDIO") && !vorn::environmentSet("TAMB_TOUCH_SHOT"));
    // A std::system_error here, such as a thread that cannot be created, is turned into an
    // ordinary failure: the half-started set is discarded unsaved and the caller gets false.
    try {
        set->run();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "[set] %s: the set cannot start: %s\n", local.c_str(), e.what());
        closeSet(true);
        return false;
    }
    // The callback lets the log ask whether its session is still the open one. It compares
    // pointers and does not follow them, so it can be asked about a session that has already gone.
    startSetLog(this, set.get(), [this](SetSession* which) { return which && which == set.get(); });
    gamePath = path;
    noSave = false;
    takePicture = false;
    std::fprintf(stderr, "[set] %s: %d machines in this process\n", local.c_str(),
                 static_cast<int>(set->stationCount()));
    return true;
}

// The path is the station's own game, not the set file, so each machine of a set keeps a zoom of
// its own. The hook holds a copy of it because it runs long after this call has returned.
void TouchShell::touchView(Cabinet* c, const QString& path, bool isTopBox)
{
    c->hostedView = true;
    c->userZoomEnabled = true;
    c->pinchEndHook = [path](double zoom, double x, double y) { touchui::saveZoom(path, {zoom, x, y}); };
    const QString pound = QStringLiteral("\u00a3");
    if (isTopBox) {
        // The hook runs inside the cabinet's own event handling: the set, and the cabinet with
        // it, goes once that has returned.
        c->exitHook = [this] {
            QTimer::singleShot(0, this, [this] {
                closeSet(false);
                library->reload();
                stack->setCurrentWidget(library);
            });
        };
        auto* exit =
            new touchui::OverlayButton(c, QStringLiteral("exit"), QStringLiteral("Exit"),
                                       QColor(110, 112, 118), [](QSize, QSize) { return QPoint(8, 52); });
        exit->progress = [c] { return c->exitHoldProgress(); };
        exit->setGame(path);
        c->overlayExitButton = exit;
    } else {
        const bool hasCoin = c->coinButtonIndex() >= 0;
        if (hasCoin) {
            auto* coin = new touchui::OverlayButton(
                c, QStringLiteral("coin"), pound + QStringLiteral("1"), QColor(176, 132, 24),
                [](QSize p, QSize b) { return QPoint(p.width() - b.width() - 8, 8); });
            coin->setGame(path);
            c->overlayCoinButton = coin;
        }
        if (c->hasNoteInput()) {
            auto* note = new touchui::OverlayButton(c, QStringLiteral("note"), pound + QStringLiteral("20"),
                                                    QColor(112, 70, 150), [hasCoin](QSize p, QSize b) {
                                                        // The note button sits below the coin button when
                                                        // there is one: with buttons 60 high, y is 60 + 16 =
                                                        // 76, which is the coin's top margin of 8, its
                                                        // height and a gap of 8. Without a coin button it
                                                        // takes the top place at y 8.
                                                        return QPoint(p.width() - b.width() - 8,
                                                                      hasCoin ? b.height() + 16 : 8);
                                                    });
            note->setGame(path);
            note->dimmed = !c->noteAccepted();
            c->overlayNoteButton = note;
        }
    }
    const touchui::ZoomSetting z = touchui::loadZoom(path);
    c->userZoom = z.zoom;
    c->userShiftX = z.x;
    c->userShiftY = z.y;
    c->setPaused(false);
}

// Does nothing without an open set, so callers need not check. The order matters: held buttons are
// released while the machines still exist, the machines stop and save unless discard is true, the
// cabinets go next, and the session they point into goes last.
void TouchShell::closeSet(bool discard)
{
    if (!set)
        return;
    const bool keys = vorn::environmentSet("TAMB_KEYS");
    for (Cabinet* c : stationCabinets) {
        if (!c)
            continue;
        // Each press is taken out of the table first: btnUp may look at what is still held.
        while (!c->heldButtons.empty()) {
            const Cabinet::BtnHold h = c->heldButtons.begin()->second;
            c->heldButtons.erase(c->heldButtons.begin());
            if (keys && h.buttonIndex >= 0)
                std::fprintf(stderr, "[btn] release sw=%d held=%lld ms\n", h.switchNumber,
                             static_cast<long long>(c->inputClockMs() - h.pressTimeMs));
            c->btnUp(h);
        }
    }
    set->stopMachines(!discard && setSavesAllowed());
    // Deleting the page deletes the cabinets that are its children. A set that failed before it
    // had a page still owns them one by one, and deleting a null entry does nothing.
    if (setView) {
        stack->removeWidget(setView);
        delete setView;
        setView = nullptr;
    } else {
        for (Cabinet* c : stationCabinets)
            delete c;
    }
    stationCabinets.clear();
    set.reset();
}

void TouchShell::holdSet(bool hold)
{
    if (!set)
        return;
    std::fprintf(stderr, "[set] %s\n",
                 hold ? "held: the app is not active" : "running: the app is active again");
    if (!hold)
        set->releaseHold();
    // The set is first saved as a whole. Only if that fails, and saved states are switched on,
    // does each running machine write its own files. The isHeld test keeps a set that is already
    // held from being saved again.
    if (hold && setSavesAllowed() && !set->isHeld() && !set->save(nullptr) && set->options.snapshots) {
        for (size_t i = 0; i < set->stationCount(); ++i) {
            SetStation& s = set->station(static_cast<int>(i));
            if (s.stationState() != StationState::Running)
                continue;
            // The workers are paused only further down, so the machine may still be running on its
            // own thread; the lock keeps it still while its files are written.
            TicketLock held(s.worker->lock());
            s.machine->writeRamFile();
            s.machine->saveSnapshot();
        }
    }
    for (size_t i = 0; i < set->stationCount(); ++i) {
        SetStation& s = set->station(static_cast<int>(i));
        if (s.stationState() == StationState::Running)
            s.worker->setPaused(hold);
    }
}
