/*
 * Swaps one window between the game library and a running game, both pages of a single stacked
 * layout. A tile press reaches play(), which hands a usable set file to openSet and otherwise
 * loads the path into one cabinet that is created for the first game and reused for later ones.
 * gamePath names the game last opened and noSave bars its files from being written; the saving
 * code here goes through mayWriteSaves. A half-second tick takes missing tile pictures, and in a
 * picture run it also moves on to the next game, so that run is a chain of makeNextPicture, play
 * and tick.
 */
#include "shell/touchshell.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "library/portablelibrary.h"
#include "machine/host/machineapi.h"
#include "shell/setsession.h"
#include "shell/touchlauncher.h"
#include "sound/out/setaudiopump.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/overlaybutton.h"
#include "ui/cabinet/touchsettings.h"
#include "ui/gamepictures.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStackedLayout>

#include <algorithm>
#include <cstdio>

namespace {

// A touch shot is a scripted run: it saves nothing, even before start-up has settled that.
bool touchShellScripted()
{
    return vorn::isScriptedRun() || (vorn::touchUiRequested() && vorn::environmentSet("TAMB_TOUCH_SHOT"));
}

// The position function gets the parent's size and then the button's, and returns the top left
// corner: in a parent 1180 wide, a button 80 wide with a right margin of 8 lands at x = 1092.
struct TouchOverlaySpec {
    const char* name;
    const char* caption;
    QColor colour;
    bool round;
    touchui::OverlayButton::DefaultPosition at;
};

} // namespace

TouchShell::TouchShell() : QWidget(nullptr)
{
    setWindowTitle(QStringLiteral("VORN Desktop"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, Qt::black);
    setPalette(pal);
    stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    library = new touchui::GameManagerView(this);
    stack->addWidget(library);
    library->play = [this](const QString& path) {
        play(path);
        // Only a game that shows counts as played; a picture run plays through play() itself.
        if (cabinet && cabinet->gameLoaded && gamePath == path && stack->currentWidget() == cabinet &&
            !touchShellScripted())
            markPlayed(path, touchui::gamesFolder());
    };
    // When the files of the loaded game are about to be deleted, its saving is barred, or leaving
    // the game or quitting would write its RAM and saved state back.
    library->aboutToRemoveFiles = [this](const QString& path) {
        if (cabinet && cabinet->gameLoaded && gamePath == path)
            noSave = true;
    };
    connect(&tickTimer, &QTimer::timeout, this, [this] { tick(); });
    tickTimer.start(500);
    connect(&noteTimer, &QTimer::timeout, this, [this] { refreshNoteButtons(); });
    noteTimer.start(200);

    // The game is started from a timer, so the constructor has finished and the event loop is
    // running by the time play() builds a cabinet.
    if (const auto game = vorn::environmentText("TAMB_TOUCH_PLAY"); game && !game->empty()) {
        const QString path = QString::fromLocal8Bit(game->c_str());
        QTimer::singleShot(200, this, [this, path] { play(path); });
    }
    if (const auto shot = vorn::environmentText("TAMB_TOUCH_SHOT"); shot && !shot->empty()) {
        const ShotRequest r = parseTouchShot(QString::fromLocal8Bit(shot->c_str()));
        // noSave goes on before the quit so that a saveMachine call on the way out writes nothing.
        // A picture that cannot be written is reported and the program still ends.
        QTimer::singleShot(r.delayMs, this, [this, r] {
            noSave = true;
            if (!grab(rect()).save(r.file))
                std::fprintf(stderr, "TAMB_TOUCH_SHOT: cannot write %s\n", qPrintable(r.file));
            QApplication::quit();
        });
    }
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { onApplicationState(s); });

    // With both switches set only the deletion starts here; deletePicturesStep begins the picture
    // run once the last picture is gone, so the two never work on the same files at once.
    if (vorn::environmentSet("VORN_DELETE_PICTURES"))
        QTimer::singleShot(0, this, [this] { collectGameFiles(); });
    else if (vorn::environmentSet("VORN_MAKE_PICTURES"))
        QTimer::singleShot(1000, this, [this] { startPictures(); });
}

// The fallback timer starts at the first call and counts up from about 0. It never gives a
// negative value, which is why -1 can mean "not started" in shownClock and pictureClock.
std::int64_t TouchShell::nowMs() const
{
    if (clockMs)
        return clockMs();
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

TouchShell::~TouchShell()
{
    // The set's cabinets are children of this window and show its machines: they go together,
    // before the window's children do.
    closeSet(true);
}

// Reads a size such as "1024x768", with spaces around the numbers allowed. Anything else, such as
// "1024", "0x768" or a third part, falls back to 1180 by 820 as a whole; a good half is not kept.
QSize TouchShell::startSize()
{
    const auto text = vorn::environmentText("VORN_TOUCH_SIZE");
    if (text) {
        const QStringList parts = QString::fromStdString(*text).split(QLatin1Char('x'));
        bool okW = false, okH = false;
        const int w = parts.size() == 2 ? parts[0].trimmed().toInt(&okW) : 0;
        const int h = parts.size() == 2 ? parts[1].trimmed().toInt(&okH) : 0;
        if (okW && okH && w > 0 && h > 0)
            return {w, h};
    }
    return {1180, 820};
}

// Splits at the last comma, so a file name may contain commas itself: "a,b.png,2.5" gives the file
// "a,b.png" and 2500 ms. Without a comma, or with one only at the very start, the whole value is
// the file and the delay keeps its default. Text after the comma that is not a number counts as 0.
TouchShell::ShotRequest TouchShell::parseTouchShot(const QString& value)
{
    ShotRequest r;
    const int comma = value.lastIndexOf(QLatin1Char(','));
    if (comma <= 0) {
        r.file = value;
        return r;
    }
    r.file = value.left(comma);
    r.delayMs = int(value.mid(comma + 1).toDouble() * 1000);
    return r;
}

bool TouchShell::showingLibrary() const
{
    return stack->currentWidget() == library;
}

// Gives null without a cabinet or for an unknown name. play() uses the result unchecked, so the
// names it lists must match those given to the buttons in setUpCabinet.
touchui::OverlayButton* TouchShell::overlay(const QString& name) const
{
    if (!cabinet)
        return nullptr;
    for (touchui::OverlayButton* b :
         {cabinet->overlayExitButton, cabinet->overlayCoinButton, cabinet->overlayNoteButton,
          cabinet->overlayTrackballButtons[0], cabinet->overlayTrackballButtons[1]})
        if (b && b->name() == name)
            return b;
    return nullptr;
}

// The shell's gate for saving the single game: noSave speaks for the current game, the scripted
// test for the whole run.
bool TouchShell::mayWriteSaves() const
{
    return !noSave && !touchShellScripted();
}

// Saves the single game through machineapi. The machines of a set are saved through their own
// session in closeSet and holdSet.
void TouchShell::saveMachine()
{
    if (!mayWriteSaves())
        return;
    machineapi::writeRamFile();
    machineapi::saveSnapshot();
}

// Needs a cabinet. The hold is copied before it is erased, since a reference into the table would
// dangle by the time btnUp gets it.
void TouchShell::releaseHeldButtons()
{
    // Each press is taken out of the table first: btnUp may look at what is still held.
    while (!cabinet->heldButtons.empty()) {
        const Cabinet::BtnHold h = cabinet->heldButtons.begin()->second;
        cabinet->heldButtons.erase(cabinet->heldButtons.begin());
        cabinet->btnUp(h);
    }
}

// Runs once, after the first game has loaded. The cabinet then outlives that game, so the hooks
// read gamePath when they fire instead of keeping a copy, and a zoom or pan is stored under the
// game being played at that time.
void TouchShell::setUpCabinet()
{
    cabinet->hostedView = true;
    cabinet->exitHook = [this] {
        if (picturesMode)
            stopPictures(true);
        else
            leaveGame();
    };
    cabinet->portraitFit = true;
    cabinet->userZoomEnabled = true;
    cabinet->pinchEndHook = [this](double zoom, double x, double y) {
        if (!gamePath.isEmpty())
            touchui::saveZoom(gamePath, {zoom, x, y});
    };
    cabinet->panEndHook = [this](double pan) {
        if (!gamePath.isEmpty())
            touchui::savePan(gamePath, pan);
    };
    const QString pound = QStringLiteral("\u00a3");
    // The order of this table is fixed by the code below, which picks the buttons out by index.
    // The note button's y is the coin's top of 52, the button height and a gap of 8: with buttons
    // 60 high, 120.
    const TouchOverlaySpec specs[] = {
        {"exit", "Exit", QColor(110, 112, 118), false, [](QSize, QSize) { return QPoint(8, 52); }},
        {"coin", "1", QColor(176, 132, 24), false,
         [](QSize p, QSize b) { return QPoint(p.width() - b.width() - 8, 52); }},
        {"note", "20", QColor(112, 70, 150), false,
         [](QSize p, QSize b) { return QPoint(p.width() - b.width() - 8, b.height() + 60); }},
        {"tbleft", "", QColor(232, 196, 36), true,
         [](QSize p, QSize) { return QPoint(8, int(p.height() * 0.62)); }},
        {"tbright", "", QColor(214, 44, 36), true,
         [](QSize p, QSize b) { return QPoint(p.width() - b.width() - 8, int(p.height() * 0.62)); }},
    };
    touchui::OverlayButton* made[5] = {};
    for (int i = 0; i < 5; ++i) {
        const TouchOverlaySpec& s = specs[i];
        QString caption = QString::fromLatin1(s.caption);
        if (i == 1 || i == 2)
            caption.prepend(pound);
        made[i] = new touchui::OverlayButton(cabinet, QString::fromLatin1(s.name), caption, s.colour, s.at);
        made[i]->round = s.round;
        made[i]->relayout();
    }
    cabinet->overlayExitButton = made[0];
    cabinet->overlayCoinButton = made[1];
    cabinet->overlayNoteButton = made[2];
    cabinet->overlayTrackballButtons = {made[3], made[4]};
    made[0]->progress = [this] { return cabinet ? cabinet->exitHoldProgress() : -1.0; };
    // The two round buttons start hidden; play() calls setupTouchTrackball for each game it loads
    // into this cabinet.
    made[3]->hide();
    made[4]->hide();
    stack->addWidget(cabinet);
}

// Closes and saves an open set, then opens the path as a set or as a single game. Nothing is
// returned: gamePath changes only once a load has worked, so callers find out by comparing it with
// the path they asked for.
void TouchShell::play(const QString& path)
{
    closeSet(false);
    // A picture run plays a set file as a single game: its top box alone.
    std::string reason;
    const bool set = !picturesMode && inProcessSetUsable(path.toLocal8Bit().toStdString(), &reason);
    if (set) {
        if (cabinet && cabinet->gameLoaded) {
            // The single game is put away before the set's machines start: saved, paused and
            // closed, and kept from saving again until a single game is played.
            if (!picturesMode)
                saveMachine();
            cabinet->setPaused(true);
            machineapi::closeGame();
            noSave = true;
        } else if (cabinet) {
            cabinet->setPaused(true);
        }
        if (!openSet(path, false))
            library->showInfo(QStringLiteral("Could not load ") + path +
                              QStringLiteral(" (unsupported system or missing files)."));
        return;
    }
    // A reason means the path was refused as a set, and the user is told why. An empty one lets it
    // go on as a single game. In a picture run the check above is skipped, so the reason stays
    // empty.
    if (!picturesMode && !reason.empty()) {
        library->showInfo(QStringLiteral("Could not open the set: ") +
                          QString::fromLocal8Bit(reason.c_str()) + QLatin1Char('.'));
        return;
    }
    if (cabinet) {
        // Read before the load, while noSave still speaks of the game being replaced; it is
        // cleared for the new game only after the load has worked.
        const bool saveCurrent = mayWriteSaves();
        if (!cabinet->loadGame(path.toLocal8Bit().toStdString(), saveCurrent)) {
            library->showInfo(gameLoadErrorText(path));
            return;
        }
    } else {
        // The new cabinet is kept only if its game loaded, so a failed first game leaves the
        // member null and the next call tries this branch again.
        auto* made = new Cabinet(path.toLocal8Bit().constData(), nullptr, false);
        if (!made->gameLoaded) {
            delete made;
            library->showInfo(gameLoadErrorText(path));
            return;
        }
        cabinet = made;
        setUpCabinet();
    }
    gamePath = path;
    noSave = false;
    for (const QString& n : {QStringLiteral("exit"), QStringLiteral("coin"), QStringLiteral("note"),
                             QStringLiteral("tbleft"), QStringLiteral("tbright")})
        overlay(n)->setGame(path);
    // A negative answer from loadPan is taken as 0.0. Pan and zoom are set for every game because
    // the cabinet still carries the values of the one before.
    const double pan = touchui::loadPan(path);
    cabinet->panFraction = pan < 0 ? 0.0 : pan;
    const touchui::ZoomSetting z = touchui::loadZoom(path);
    cabinet->userZoom = z.zoom;
    cabinet->userShiftX = z.x;
    cabinet->userShiftY = z.y;

    const bool topBox = QFileInfo(path).fileName().contains(QLatin1String("topbox"), Qt::CaseInsensitive);
    touchui::OverlayButton* coin = cabinet->overlayCoinButton;
    touchui::OverlayButton* note = cabinet->overlayNoteButton;
    coin->setVisible(!topBox && cabinet->coinButtonIndex() >= 0);
    note->setVisible(!topBox && cabinet->hasNoteInput());
    // isVisibleTo asks whether the button would show if the cabinet did. The cabinet may not be
    // the current page yet, and isVisible would then say false for a button that is about to
    // appear.
    noteShown = note->isVisibleTo(cabinet);
    note->dimmed = !cabinet->noteAccepted();
    cabinet->setupTouchTrackball();

    // A game without a tile picture gets one from tick(). Setting shownClock to -1 makes the wait
    // for it start anew with this game.
    takePicture = !touchui::hasTilePicture(path) && !touchShellScripted();
    shownClock = -1;
    cabinet->setPaused(false);
    stack->setCurrentWidget(cabinet);
    cabinet->setFocus(Qt::OtherFocusReason);
}

// Grabs the machine without the overlay buttons and the picture-run label, then puts each back as
// it was. The cabinet must be on screen: under a hidden parent isVisible says false for every
// button, and all of them would stay hidden afterwards.
QImage TouchShell::grabMachinePicture()
{
    if (!cabinet)
        return {};
    std::vector<std::pair<QWidget*, bool>> hidden;
    for (QWidget* w :
         {static_cast<QWidget*>(cabinet->overlayExitButton),
          static_cast<QWidget*>(cabinet->overlayCoinButton),
          static_cast<QWidget*>(cabinet->overlayNoteButton),
          static_cast<QWidget*>(cabinet->overlayTrackballButtons[0]),
          static_cast<QWidget*>(cabinet->overlayTrackballButtons[1]), static_cast<QWidget*>(pictureLabel)})
        if (w) {
            hidden.emplace_back(w, w->isVisible());
            w->hide();
        }
    // An empty layout rectangle falls back to the whole cabinet, and the intersection cuts off any
    // part that a zoom or shift has moved outside the widget.
    QRect source = cabinet->layoutViewRect().toRect();
    if (source.width() <= 0 || source.height() <= 0)
        source = cabinet->rect();
    source &= cabinet->rect();
    const QImage picture = cabinet->grab(source).toImage();
    for (const auto& [w, visible] : hidden)
        w->setVisible(visible);
    return picture;
}

// Puts the game away but keeps it loaded and paused in the cabinet. The picture is taken first,
// while the cabinet is still the current page, and the library is reloaded after it so that the
// tile can show the new picture.
void TouchShell::leaveGame()
{
    if (!cabinet)
        return;
    if (cabinet->gameLoaded && !cabinet->clock.turbo && mayWriteSaves() && !gamePath.isEmpty()) {
        // The PNG goes only after the JPEG has been written, so a failed write leaves the old
        // picture in place.
        if (touchui::saveTilePicture(touchui::tileJpegPath(gamePath), grabMachinePicture()))
            QFile::remove(touchui::tilePngPath(gamePath));
    }
    // The refill state is ended before saveMachine, so the files are written with the machine
    // already out of it.
    if (cabinet->refillMode)
        cabinet->refillModeOff();
    else
        cabinet->clearRefillState();
    saveMachine();
    releaseHeldButtons();
    cabinet->setPaused(true);
    library->reload();
    stack->setCurrentWidget(library);
}

// Three cases in order: an open set is held or released, the library rereads its games when the
// app comes back, and a single game on screen is saved and paused or resumed. The set comes first
// because its page is neither the library nor the single cabinet.
void TouchShell::onApplicationState(Qt::ApplicationState state)
{
    if (set) {
        holdSet(state != Qt::ApplicationActive);
        return;
    }
    if (showingLibrary()) {
        if (state == Qt::ApplicationActive)
            library->reloadWhenIdle();
        return;
    }
    if (!cabinet || !cabinet->gameLoaded || stack->currentWidget() != cabinet)
        return;
    if (state == Qt::ApplicationActive) {
        cabinet->setPaused(false);
        if (vorn::environmentSet("TAMB_KEYS"))
            std::fprintf(stderr, "[gm] foreground back: resumed\n");
        return;
    }
    saveMachine();
    cabinet->setPaused(true);
    if (vorn::environmentSet("TAMB_KEYS"))
        std::fprintf(stderr, "[gm] foreground lost: %s and paused\n",
                     mayWriteSaves() ? "saved" : "not saved");
}

// Polled every 200 ms, since whether a note is accepted can change during play. noteShown leaves
// out games whose note button play() has hidden.
void TouchShell::refreshNoteButtons()
{
    if (cabinet && cabinet->overlayNoteButton && noteShown && stack->currentWidget() == cabinet)
        cabinet->overlayNoteButton->dimmed = !cabinet->noteAccepted();
}

// Called every 500 ms. It gives up on a picture-run game that has produced nothing for 90 seconds,
// and it takes the missing tile picture of the game on screen.
void TouchShell::tick()
{
    if (picturesMode && cabinet && !cabinet->paused && pictureClock >= 0 && nowMs() - pictureClock > 90000) {
        std::fprintf(stderr, "[pictures] no screenshot from %s after %d s: passed over\n",
                     qPrintable(gamePath), 90);
        makeNextPicture();
        return;
    }
    if (!takePicture || !cabinet || stack->currentWidget() != cabinet || cabinet->clock.turbo ||
        cabinet->paused)
        return;
    // The wait starts at the first tick that finds the game on screen, running and out of turbo.
    // If that tick reads 1000 ms, the ticks up to 3500 return and the one at 4000 takes the
    // picture.
    if (shownClock < 0) {
        shownClock = nowMs();
        return;
    }
    if (nowMs() - shownClock < 3000)
        return;
    // takePicture is cleared whether or not the file was written, so a failed write is not tried
    // again at every tick. In a picture run a failure is left uncounted and the run moves on.
    const bool saved = touchui::saveTilePictureIfMissing(gamePath, grabMachinePicture());
    takePicture = false;
    if (!picturesMode)
        return;
    if (saved) {
        ++picturesMade;
        // The one save of a picture run: the game resumes from here when it is played.
        machineapi::setNoSave(false);
        machineapi::writeRamFile();
        machineapi::saveSnapshot();
        machineapi::setNoSave(true);
    }
    makeNextPicture();
}

// Queues the games that have no tile picture, sorted because the folder walk gives them in no set
// order. picturesMode must be on before makeNextPicture, since play() reads it to open a set file
// as a single game.
void TouchShell::startPictures()
{
    QStringList queue;
    for (const QString& game : touchui::launcherGameFiles(touchui::gamesFolder()))
        if (!touchui::hasTilePicture(game))
            queue << game;
    std::sort(queue.begin(), queue.end());
    // Writes the count line the picture tools share.
    countMissingTilePictures(touchui::gamesFolder());
    pictureQueue = queue;
    picturesTotal = int(queue.size());
    picturesMade = 0;
    picturesMode = true;
    makeNextPicture();
}

// Takes games off the queue until one loads, then returns and leaves the rest to tick(), which
// calls it again after the picture or the timeout. An empty queue ends the run.
void TouchShell::makeNextPicture()
{
    while (!pictureQueue.isEmpty()) {
        const QString path = pictureQueue.takeFirst();
        // A game may have gained a picture since the queue was built, so it is checked again.
        if (touchui::hasTilePicture(path))
            continue;
        play(path);
        if (cabinet && cabinet->gameLoaded && gamePath == path && stack->currentWidget() == cabinet) {
            machineapi::setMuted(true);
            machineapi::setNoSave(true);
            pictureClock = nowMs();
            if (!pictureLabel) {
                pictureLabel = new QLabel(cabinet);
                pictureLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
                pictureLabel->setStyleSheet(QStringLiteral(
                    "QLabel { background: rgba(14,15,20,200); color: white; border-radius: 10px; "
                    "padding: 8px 16px; font-size: 17px; }"));
            }
            // The number shown is the total less what is still queued: with 10 in all and 7 left
            // after this one was taken, it reads 3 of 10. Games passed over count too.
            pictureLabel->setText(QStringLiteral("Making pictures: %1 of %2 - hold Exit to stop")
                                      .arg(picturesTotal - int(pictureQueue.size()))
                                      .arg(picturesTotal));
            pictureLabel->adjustSize();
            pictureLabel->move((cabinet->width() - pictureLabel->width()) / 2, 52);
            pictureLabel->show();
            pictureLabel->raise();
            return;
        }
        std::fprintf(stderr, "[pictures] %s did not load: passed over\n", qPrintable(path));
    }
    stopPictures(false);
}

// Ends a picture run, with stopped true when the user held Exit and false when the queue ran out.
// The run's state is cleared first, so a later tick finds nothing left to do.
void TouchShell::stopPictures(bool stopped)
{
    const int made = picturesMade, total = picturesTotal;
    picturesMode = false;
    pictureQueue.clear();
    pictureClock = -1;
    takePicture = false;
    if (pictureLabel)
        pictureLabel->hide();
    if (cabinet) {
        releaseHeldButtons();
        cabinet->setPaused(true);
        noSave = true;
    }
    // The run muted the machine and barred its saves; the next game the user plays must sound
    // and save again (the shell's own noSave still keeps the last game of the run as it was).
    machineapi::setMuted(false);
    // A scripted run keeps the machine's own bar on saving.
    if (!touchShellScripted())
        machineapi::setNoSave(false);
    library->reload();
    stack->setCurrentWidget(library);
    QString text = stopped ? QStringLiteral("Stopped. Pictures made: %1 of %2.").arg(made).arg(total)
                           : QStringLiteral("Pictures made: %1 of %2.").arg(made).arg(total);
    // Only a run that went through its whole queue explains the shortfall; after a stop the
    // missing pictures are simply games not reached.
    if (!stopped && made < total)
        text += QStringLiteral(" The rest did not load or did not finish starting up in time.");
    library->showInfo(text);
    // The result for whoever ran the program with the switch and watches its output.
    std::fprintf(stderr, "[pictures] %s\n", qPrintable(text));
}

void TouchShell::collectGameFiles()
{
    deleteRun = std::make_shared<DeleteRun>();
    deleteRun->games = touchui::launcherGameFiles(touchui::gamesFolder());
    QTimer::singleShot(0, this, [this] { deletePicturesStep(); });
}

// Handles at most 8 games and then goes back to the event loop, so the window stays responsive: 20
// games take three passes of 8, 8 and 4. Dropping deleteRun marks the end, and a step that finds
// it gone returns at once.
void TouchShell::deletePicturesStep()
{
    if (!deleteRun)
        return;
    for (int i = 0; i < 8 && !deleteRun->games.isEmpty(); ++i)
        if (touchui::deleteTilePictures(deleteRun->games.takeFirst()))
            ++deleteRun->deleted;
    if (!deleteRun->games.isEmpty()) {
        QTimer::singleShot(0, this, [this] { deletePicturesStep(); });
        return;
    }
    std::fprintf(stderr, "[pictures] VORN_DELETE_PICTURES: %d tile pictures deleted\n", deleteRun->deleted);
    deleteRun.reset();
    library->reload();
    if (vorn::environmentSet("VORN_MAKE_PICTURES"))
        QTimer::singleShot(1000, this, [this] { startPictures(); });
}

// Closing the set saves its machines; the single game has a cabinet of its own and is saved
// separately, subject to mayWriteSaves.
void TouchShell::saveAtQuit()
{
    closeSet(false);
    if (cabinet && cabinet->gameLoaded)
        saveMachine();
}
