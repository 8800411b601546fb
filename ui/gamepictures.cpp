// Game pictures: the photo of a running game's front written beside its game file, taken once a
// game without one has run undisturbed on screen for 3 s, and the run that loads every library
// game without a picture in turn to take its photo.
#include "ui/gamepictures.h"

#include "base/errorlog.h"
#include "library/gamepicturecache.h"
#include "machine/host/inprocessset.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/touchsettings.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Works from two entry points that share the window's picture state. armPictureWatch chooses the
// game to watch, and pictureTick, called repeatedly, waits until that game has been ready without
// a break, then grabs and writes its picture. A run starts in makeMissingPictures, which builds
// the queue; makeNextPicture loads a game, pictureTick calls it again after each picture or
// timeout, and finishPictures ends the run. picturesRunning tells the two uses apart, and
// picturesSwitching holds ticks back while a game is being changed.
constexpr qint64 kReadyMs = 3000;
// Counted from the end of a successful load and used only during a run, so it covers the start-up
// as well as the steady wait.
constexpr qint64 kGiveUpMs = 90000;

QByteArray local(const QString& s)
{
    return s.toLocal8Bit();
}

// Milliseconds from the window's own clock hook if set, else from a monotonic timer that starts at
// the first call. Only differences between two readings mean anything; readings from the timer are
// never negative, which leaves -1 free for "not started".
qint64 pictureNow(const MainWindow& w)
{
    if (w.pictureClockMs)
        return w.pictureClockMs();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

bool libraryHasPicture(const MainWindow& w, const QString& path)
{
    return w.pictureLibrary.hasPicture ? w.pictureLibrary.hasPicture(path) : gamePictureExists(path);
}

unsigned instancesOf(const MainWindow& w, const QString& path)
{
    return w.pictureLibrary.instanceCount ? w.pictureLibrary.instanceCount(path)
                                          : countGameInstances(local(path).toStdString());
}

// With a messageBox hook set no dialog opens: the hook gets the icon and buttons as integers and
// must return a StandardButton value, since callers compare the result with those.
int askPictures(MainWindow& w, QMessageBox::Icon icon, const QString& text,
                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                const QString& title = QStringLiteral("Make missing pictures"))
{
    if (w.messageBox)
        return w.messageBox(int(icon), title, text, int(buttons), int(defaultButton));
    QMessageBox box(icon, title, text, buttons, &w);
    // Stops Qt from guessing that the text is rich text and reading parts of it as markup.
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return box.exec();
}

} // namespace

bool gamePictureExists(const QString& gamePath)
{
    return hasGamePicture(gamePath);
}

// A path already ending in bmp, jpg or png, in either case, is accepted without looking at the
// disk. Otherwise .bmp is tried before .jpg: "cover" becomes "cover.jpg" when only that file
// exists. A .png has to be named in full. On false the path is unchanged.
bool completeImageFileName(QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("bmp") || suffix == QLatin1String("jpg") || suffix == QLatin1String("png"))
        return true;
    for (const char* s : {".bmp", ".jpg"}) {
        if (QFileInfo::exists(path + QLatin1String(s))) {
            path += QLatin1String(s);
            return true;
        }
    }
    return false;
}

int countMissingTilePictures(const QString& gamesFolder)
{
    QStringList games;
    QDirIterator it(gamesFolder, {QStringLiteral("*.gam"), QStringLiteral("*.GAM")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The picture's name is the whole game name plus the ending: "a.gam" is covered by
        // "a.gam.jpg" or "a.gam.png", not by "a.jpg".
        if (!QFileInfo::exists(path + QStringLiteral(".jpg")) &&
            !QFileInfo::exists(path + QStringLiteral(".png")))
            games << path;
    }
    games.removeDuplicates();
    std::sort(games.begin(), games.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    std::fprintf(stderr, "[pictures] VORN_MAKE_PICTURES: %d games without a picture\n", int(games.size()));
    return int(games.size());
}

bool writeGamePicture(const QImage& picture, const QString& path)
{
    // Through a part file and a rename, as the tile pictures are: a tile never shows half a JPEG.
    return touchui::saveTilePicture(path, picture);
}

// ---------------------------------------------------------------------------------------------
// The run

void MainWindow::makeMissingPictures(bool ask)
{
    // A second start during a run would overwrite the queue and counters in use.
    if (picturesRunning)
        return;
    QList<QString> queue;
    QList<QString> keys;
    int linked = 0, nonRunners = 0;
    const std::vector<PictureLibrary::Entry> games =
        pictureLibrary.games ? pictureLibrary.games() : std::vector<PictureLibrary::Entry>{};
    for (const PictureLibrary::Entry& e : games) {
        if (e.path.isEmpty())
            continue;
        // The same file listed twice is made once; files are told apart as the file system does.
        const QString key = samePathKey(e.path);
        // Repeats, files that are gone and games with a picture drop out uncounted, before the two
        // counted reasons below. Say the library lists A twice with status OK, B with another
        // status and C with running instances, none with a picture: the queue gets A, nonRunners
        // is 1 and linked is 1.
        if (keys.contains(key) || !QFileInfo::exists(e.path) || libraryHasPicture(*this, e.path))
            continue;
        // Tested before the instance count, so a game that fails both tests counts as a non-runner
        // only.
        if (e.status != QLatin1String("OK")) {
            ++nonRunners;
            continue;
        }
        if (instancesOf(*this, e.path) > 0) {
            ++linked;
            continue;
        }
        keys << key;
        queue << e.path;
    }
    std::sort(queue.begin(), queue.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    std::fprintf(stderr,
                 "[pictures] Make missing pictures: %d games without a picture (%d linked sets, %d "
                 "non-runners left out)\n",
                 int(queue.size()), linked, nonRunners);
    QString note;
    if (linked > 0)
        note = QStringLiteral("%1 linked set(s) without a picture are left out: their machines would start.")
                   .arg(linked);
    if (nonRunners > 0) {
        if (!note.isEmpty())
            note += QLatin1Char(' ');
        note += QStringLiteral("%1 non-runner(s) are left out.").arg(nonRunners);
    }
    // Nothing of the run's state has been touched yet, so returning needs no clean-up. Without ask
    // the result shows only in the log line.
    if (queue.isEmpty()) {
        if (ask)
            askPictures(*this, QMessageBox::Information,
                        QStringLiteral("Every game in the library has a picture.") +
                            (note.isEmpty() ? QString() : QStringLiteral("\n\n") + note),
                        QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    if (ask) {
        const QString text =
            QStringLiteral(
                "%1 game(s) in the library have no picture.\n\nVORN starts each one in turn with the fast "
                "start-up, takes its picture once it has started, and goes on to the next. Each game's "
                "start-up "
                "is kept (its RAM and resume snapshot), so it starts at once next time; nothing else of it "
                "changes - no plays are counted and it is not added to the recent games.%2\n\nThe game "
                "playing "
                "now is saved first. Start?")
                .arg(queue.size())
                .arg(note.isEmpty() ? QString() : QStringLiteral("\n\n") + note);
        if (askPictures(*this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::NoButton) != QMessageBox::Yes)
            return;
    }
    // The run replaces the loaded game and its layout, so unsaved layout edits are settled first.
    // A read-only file can only be given up or kept by not starting; a file that does not exist
    // yet takes the save question instead.
    if (isGameLoaded() && layoutEdited && !cabinet->layout.records.empty()) {
        const QString file = QString::fromLocal8Bit(cabinet->layoutPath.c_str());
        const QFileInfo info(file);
        if (info.exists() && !info.isWritable()) {
            if (askPictures(*this, QMessageBox::Warning,
                            QStringLiteral("Layout has changed, But is Read-Only, Exit anyway?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton,
                            QStringLiteral("Warning")) != QMessageBox::Yes)
                return;
        } else {
            const int answer = askPictures(*this, QMessageBox::Warning,
                                           QStringLiteral("Layout has changed, Save before exit?"),
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                           QMessageBox::Yes, QStringLiteral("Warning"));
            // Cancel leaves the edits and the playing game as they were. No goes on and gives the
            // edits up.
            if (answer == QMessageBox::Cancel)
                return;
            // A layout that could not be saved is not left behind by the run.
            if (answer == QMessageBox::Yes && !(layoutSaver && layoutSaver())) {
                showStatus(QStringLiteral("The layout could not be saved: no pictures were made"), 6000);
                return;
            }
        }
        // From here the edits are either saved or knowingly given up, so the layout no longer
        // counts as changed.
        layoutEdited = false;
        updateWindowTitle();
    }
    // Set only after the last early return, so a declined run leaves no trace, and before the
    // progress dialog exists, because its cancel handler tests this flag.
    picturesRunning = true;
    // Games in the run are played with saving off; finishPictures puts this value back.
    picturesNoSaveBefore = isNoSave();
    picturesFirstGame = true;
    pictureQueue = queue;
    picturesTotal = int(queue.size());
    picturesMade = 0;
    picturesLinked = linked;
    mainCabinet->pictureBatch = true;

    auto* progress = new QProgressDialog(this);
    progress->setLabelText(QString());
    progress->setCancelButtonText(QStringLiteral("Stop"));
    progress->setRange(0, picturesTotal);
    progress->setWindowTitle(QStringLiteral("Make missing pictures"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    // Without these two the dialog would reset and hide itself on reaching its maximum; closing it
    // is left to finishPictures.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    // Qt emits canceled when the dialog is closed as well as for the Stop button, so
    // finishPictures' own close comes through here too. The flag is false by then and the handler
    // does nothing.
    connect(progress, &QProgressDialog::canceled, this, [this] {
        if (picturesRunning)
            finishPictures(true);
    });
    pictureProgress = progress;
    progress->show();
    makeNextPicture();
}

void MainWindow::makeNextPicture()
{
    // Keeps a call that arrives while a game is still being switched from starting a second load
    // inside the first.
    if (picturesSwitching)
        return;
    // Switches the give-up timer off until a load has succeeded, so time spent loading is not held
    // against the game.
    pictureGameStart = -1;
    // Each pass takes one path off the queue, so passing over games ends at the latest when the
    // queue is empty. A loop rather than recursion keeps the stack flat over a long row of
    // failures.
    for (;;) {
        if (!picturesRunning)
            return;
        if (pictureQueue.isEmpty()) {
            finishPictures(false);
            return;
        }
        const QString path = pictureQueue.takeFirst();
        // The picture may have been written since the queue was built.
        if (libraryHasPicture(*this, path))
            continue;
        if (auto* progress = qobject_cast<QProgressDialog*>(pictureProgress.data())) {
            // setValue on a modal progress dialog lets Qt process events, so a tick can arrive in
            // the middle of this block; the flag makes it return early.
            picturesSwitching = true;
            const int position = picturesTotal - int(pictureQueue.size());
            progress->setLabelText(QStringLiteral("Making pictures: %1 of %2\n%3")
                                       .arg(position)
                                       .arg(picturesTotal)
                                       .arg(gameDisplayName(local(path).toStdString())));
            // Shows games finished, not the one in hand. With 5 in total and 4 left after the
            // first take, the label says 1 of 5 and the bar stands at 0.
            progress->setValue(position - 1);
            picturesSwitching = false;
        }
        // Stop may have been pressed while setValue processed events; the run is then already
        // finished and no further game may be loaded.
        if (!picturesRunning)
            return;
        // Has to be read before the set is closed on the next line, as the answer decides whether
        // the current game is saved.
        const bool setWasOpen = linkHooks.inProcessSetOpen && linkHooks.inProcessSetOpen();
        closeInProcessSet(false);
        // Only the first load can replace the user's own game, so only that one asks for a save,
        // and not when an in-process set was open. Later loads replace games the run itself
        // started.
        const bool saveCurrent = picturesFirstGame && !setWasOpen;
        picturesFirstGame = false;
        // Events handled inside loadGame must not let a tick judge or replace a game that is half
        // loaded.
        picturesSwitching = true;
        const bool ok = cabinet->loadGame(local(path).toStdString(), saveCurrent) && isGameLoaded();
        picturesSwitching = false;
        if (ok) {
            // Reached only with a game loaded. Saving goes off after the load, so the first load
            // could still save the user's game; the give-up timer starts here.
            setMuted(true);
            setNoSave(true);
            pictureGameStart = pictureNow(*this);
            return;
        }
        std::fprintf(stderr, "[pictures] %s did not load: passed over\n", local(path).constData());
    }
}

// Starts the steady wait afresh for the game now loaded. In a run the game is watched whatever its
// picture state; otherwise only if it has no picture and picturesScripted is off. An empty
// pictureWatchedGame is what tells pictureTick there is nothing to do.
void MainWindow::armPictureWatch()
{
    pictureReadyStart = -1;
    const QString path = QString::fromLocal8Bit(gameFilePath().c_str());
    if (isGameLoaded() && !isGameClosed() && !path.isEmpty() &&
        (picturesRunning || (!picturesScripted && !libraryHasPicture(*this, path))))
        pictureWatchedGame = path;
    else
        pictureWatchedGame.clear();
}

void MainWindow::pictureTick()
{
    const qint64 now = pictureNow(*this);
    // Tested before readiness, so a game that never settles cannot hold up the run: the first tick
    // more than 90000 ms after the load moves on.
    if (picturesRunning && !picturesSwitching && pictureGameStart >= 0 &&
        now - pictureGameStart > kGiveUpMs) {
        std::fprintf(stderr, "[pictures] no picture from %s after %d s: passed over\n",
                     local(pictureWatchedGame).constData(), int(kGiveUpMs / 1000));
        // Cleared first so that the old path cannot be photographed while the next game comes up.
        pictureWatchedGame.clear();
        makeNextPicture();
        return;
    }
    if (pictureWatchedGame.isEmpty() || picturesSwitching)
        return;
    const bool setOpen = linkHooks.inProcessSetOpen && linkHooks.inProcessSetOpen();
    // No windowLink counts as not linked.
    const bool linkBusy = windowLink && (windowLink->linkedFollower || windowLink->otherActive);
    // Everything that would spoil the photo or show something other than normal play: another or
    // closed game, turbo or held clock, edit mode, an open set, a busy link or a hidden cabinet.
    const bool ready = isGameLoaded() && !isGameClosed() &&
                       QString::fromLocal8Bit(gameFilePath().c_str()) == pictureWatchedGame &&
                       !mainCabinet->clock.turbo && !mainCabinet->clock.held && !mainCabinet->editMode &&
                       !setOpen && !linkBusy && mainCabinet->isVisible();
    if (!ready) {
        // One tick that is not ready throws away the time gathered so far. Ready from 10000, not
        // ready at 12000 and ready again at 12500 gives the picture at the first tick from 15500
        // on.
        pictureReadyStart = -1;
        return;
    }
    if (pictureReadyStart < 0) {
        pictureReadyStart = now;
        return;
    }
    if (now - pictureReadyStart < kReadyMs)
        return;
    // The path is copied before the watch is cleared. Clearing it ahead of the grab means one
    // attempt for each arming, even if writing fails.
    const QString path = pictureWatchedGame;
    pictureWatchedGame.clear();
    const QImage picture = grabGamePicture();
    const bool written = writeGamePicture(picture, path + QStringLiteral(".jpg"));
    std::fprintf(stderr, "[pictures] %s: %s\n", local(path).constData(),
                 written ? "picture made" : "the picture could not be written");
    // The cache may still hold what it knew of this game before the file was written, so its entry
    // is dropped, through the window's hook if there is one.
    if (written) {
        if (pictureLibrary.forget)
            pictureLibrary.forget(path);
        else
            pictureCache().forgetGame(path);
    }
    if (!picturesRunning)
        return;
    if (written) {
        ++picturesMade;
        // Saving is off for games in a run, so it is switched on just long enough to write the RAM
        // file and snapshot, then off again before the next load. A game whose picture could not
        // be written skips this and is not counted.
        setNoSave(false);
        writeRamFile();
        autosaveSnapshot();
        setNoSave(true);
    }
    makeNextPicture();
}

// Grabs the whole cabinet when its look is active in plain play at a known layout size, with no
// edit or picture mode and no view rectangle. Otherwise it takes only the layout's own area, or
// the full widget if the layout has no size.
QImage MainWindow::grabGamePicture()
{
    Cabinet* c = mainCabinet;
    const bool sizeSet = c->layoutWidth > 0 && c->layoutHeight > 0;
    if (c->cabinetLookActive() && !c->editMode && !c->pictureMode && !c->viewRect.isValid() && sizeSet)
        return c->grab().toImage();
    QRect area = c->rect();
    if (sizeSet)
        area = c->layoutViewRect().toAlignedRect() & c->rect();
    // A layout wholly outside the widget, or a widget without size, gives a null image.
    if (area.isEmpty())
        return {};
    return c->grab(area).toImage();
}

void MainWindow::finishPictures(bool stopped)
{
    if (!picturesRunning)
        return;
    // Must come before the dialog is closed below, since closing emits canceled and would
    // otherwise enter this method again. It also makes makeNextPicture return if it is still in
    // its loop.
    picturesRunning = false;
    pictureQueue.clear();
    pictureGameStart = -1;
    pictureWatchedGame.clear();
    if (pictureProgress)
        pictureProgress->close();
    mainCabinet->pictureBatch = false;
    exitGame();
    // The run's games ran without saving; the next game the user plays saves as before the run.
    setNoSave(picturesNoSaveBefore);
    std::fprintf(stderr, "[pictures] %s: %d of %d pictures made\n", stopped ? "stopped" : "done",
                 picturesMade, picturesTotal);
    QString text =
        stopped ? QStringLiteral("Stopped. Pictures made: %1 of %2.").arg(picturesMade).arg(picturesTotal)
                : QStringLiteral("Pictures made: %1 of %2.").arg(picturesMade).arg(picturesTotal);
    // With 3 made of 5 the report adds that the rest did not load or finish in time; a stopped run
    // leaves this out, as its remaining games were never tried.
    if (!stopped && picturesMade < picturesTotal)
        text += QStringLiteral(" The rest did not load or did not finish starting up in time.");
    if (picturesLinked > 0)
        text += QStringLiteral("\n\n%1 linked set(s) were passed over.").arg(picturesLinked);
    // Stored before the hook test, so the result can be read even when no box is shown.
    lastPictureReport = text;
    if (messageBox)
        return;
    // Shown without waiting, so the caller, which may be a tick, returns at once. The box
    // therefore lives on the heap and deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Make missing pictures"), text,
                                QMessageBox::Ok, this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}
