// The desktop shell around the main Cabinet: the window fills the shell's hooks, keeps its
// library in step with the Game Manager, feeds its game panel and gives it its first size.
#include "base/diagswitch.h"
#include "forms/form.h"
#include "machine/host/settingsstore.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/screenmodes.h"
#include "ui/settingsimport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int kShellLibraryDelayMs = 60;
constexpr int kGameListNoticeDelayMs = 1500;

// Cabinet key types of the shell's machine keys; -1 for a name it does not have.
int machineKeyType(const QString& name)
{
    if (name == QLatin1String("topup"))
        return 3;
    if (name == QLatin1String("jpreset"))
        return 5;
    if (name == QLatin1String("test2"))
        return 6;
    if (name == QLatin1String("demo"))
        return 7;
    return -1;
}

} // namespace

// Takes 92% of the height, at least 860 where that fits, then 1.78 times that as width, held to
// 92% of the area but at least 1280 where that fits, and centres the result. An area of 1920 x
// 1040 gives 1701 x 956 at offset (109, 42); 1366 x 728 gives 1280 x 728.
QRect shellWindowRect(const QRect& available, const QString& sizeText)
{
    const int aw = available.width(), ah = available.height();
    int h = std::min(std::max(static_cast<int>(ah * 0.92), 860), ah);
    const int l = std::min(static_cast<int>(aw * 0.92), static_cast<int>(h * 1.78));
    int w = std::min(std::max(std::min(aw, 1280), l), aw);
    // A text such as 1600x900 replaces both numbers together; 1600x, 0x900 or an empty text leaves
    // the computed size. The given size is not held to the area, so a larger one starts at a
    // negative offset.
    const QStringList parts = sizeText.split(QLatin1Char('x'), Qt::SkipEmptyParts);
    if (parts.size() == 2) {
        bool okW = false, okH = false;
        const int sw = parts[0].toInt(&okW), sh = parts[1].toInt(&okH);
        if (okW && okH && sw > 0 && sh > 0) {
            w = sw;
            h = sh;
        }
    }
    return QRect(available.x() + (aw - w) / 2, available.y() + (ah - h) / 2, w, h);
}

void MainWindow::showInFolder(const QString& path)
{
    // The folder opens in the desktop's own file manager: the path is never part of a command.
    const QString folder = QFileInfo(path).absolutePath();
    if (openFolder)
        openFolder(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void MainWindow::shellWire()
{
    if (!shell)
        return;
    mainCabinet->fitHook = [this] { return sizeShellWindow(); };
    auto focusMain = [this] { mainCabinet->setFocus(Qt::OtherFocusReason); };
    // The shell's keys press the main window's own key button, so a key that is disabled there
    // does nothing here either.
    auto clickKey = [this](int type) {
        if (QAbstractButton* b = keyButton(type); b && b->isEnabled())
            b->click();
    };
    // A shell without hooks skips this block alone; focus tracking, the library timer and the
    // first refresh below still run.
    if (ShellHooks* h = shell->hooks()) {
        h->onPlay = [this, focusMain](const QString& path) {
            if (hosts.gameManager && hosts.gameManager() && managerCallbacks.play)
                managerCallbacks.play(path);
            focusMain();
        };
        h->onBorderless = [this] {
            if (!mainCabinet->editMode && !cropSelecting && !shellIdle())
                setScreenMode(2);
        };
        // Unlike the borderless screen, the full screen is also refused while the link is leading
        // or following.
        h->onFullScreen = [this] {
            LinkPort* link = linkPort();
            if (!mainCabinet->editMode && !cropSelecting && !shellIdle() &&
                !(link && (link->leading || link->following)))
                setScreenMode(4);
        };
        h->onCoin = [this, focusMain] {
            mainCabinet->tapCoin();
            focusMain();
        };
        h->onNotes = [this] {
            if (hosts.openNotes)
                hosts.openNotes();
        };
        h->onConfig = [this] { openTool(QStringLiteral("Configuration"), neighbours.showConfiguration); };
        h->onSound = [this] { volumeWindow(); };
        h->onSettings = [this] { openPreferences(); };
        h->onService = [clickKey, focusMain] {
            clickKey(0);
            focusMain();
        };
        h->onRefill = [clickKey, focusMain] {
            clickKey(2);
            focusMain();
        };
        h->onNoteIn = [this] {
            // Clicking in the shell can take the focus away, so the note goes to the Cabinet that
            // last had it, remembered by the focusChanged handler below, or else to the main one.
            // The focus then goes back there, whether or not the note was taken.
            QWidget* target = focusedStation ? focusedStation.data() : mainCabinet;
            if (auto* c = dynamic_cast<Cabinet*>(target); c && c->noteAccepted())
                c->overlayNoteTap();
            target->setFocus(Qt::OtherFocusReason);
        };
        h->onTestKey = [this, focusMain](bool pressed) {
            if (mainCabinet->onCabinetKey)
                mainCabinet->onCabinetKey('T', pressed);
            if (!pressed)
                focusMain();
        };
        h->windowMenu = [this]() -> QMenu* {
            return mainForm ? mainForm->findMenu(QStringLiteral("Window1")) : nullptr;
        };
        h->onShowFile = [this](const QString& path) { showInFolder(path); };
        h->onCommand = [this](const QString& path, const QString& command) {
            // The Game Manager is asked for at each call instead of being captured, so the hook
            // also works when the manager comes later; without one the result is false.
            GameManagerSlot* g = hosts.gameManager ? hosts.gameManager() : nullptr;
            return g && g->runCommand(path, command);
        };
        h->onMachineKey = [this, clickKey, focusMain](const QString& key, bool pressed) {
            // This key acts on the press alone, through clickKey, and has no entry in
            // machineKeyType.
            if (key == QLatin1String("cdoor")) {
                if (pressed)
                    clickKey(1);
                focusMain();
                return;
            }
            const int type = machineKeyType(key);
            // On release the button returns to its latched property instead of simply coming up,
            // so a latched key stays down. A button without that property reads false and comes
            // up.
            if (pressed)
                toolbarKeyDown(type);
            else if (QAbstractButton* b = toolbarKeyUp(type))
                b->setChecked(b->property("latched").toBool());
        };
        h->onKeyHints = [this, focusMain](bool pressed) {
            showKeyHints(pressed);
            if (!pressed)
                focusMain();
        };
        h->canImportSettings = [] { return vorn::hasOlderSettings(); };
        h->onImportSettings = [this] { offerOlderSettingsImport(this); };
        if (neighbours.makeMissingPictures)
            h->onMakePictures = [this] { neighbours.makeMissingPictures(*this, true); };
        h->onAbout = [this] { showAbout(); };
        h->lastScan = [this] {
            GameManagerSlot* g = hosts.gameManager ? hosts.gameManager() : nullptr;
            return g ? g->lastScanResult() : QVariant();
        };
        h->mainFolder = [this] {
            GameManagerSlot* g = hosts.gameManager ? hosts.gameManager() : nullptr;
            return g && g->hasMainFolder() ? g->mainFolder() : QString();
        };
        h->onReportProblem = [this] { reportProblem(); };
        // Windows laid over the bezel follow the machine's place in it.
        h->onBezelChanged = [this] { scheduleLinkedScreens(); };
        // Offered only where there is a feed to ask.
        if (hosts.updateFeedUrl && !hosts.updateFeedUrl().isEmpty() && hosts.checkForUpdates)
            h->onCheckUpdates = [this, focusMain] {
                updatecheck::Host host;
                updateHost(host);
                hosts.checkForUpdates(this, host);
                focusMain();
            };
    }
    // Focus going to anything but a Cabinet, or nowhere, leaves the last one remembered; onNoteIn
    // depends on that.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (dynamic_cast<Cabinet*>(now))
            focusedStation = now;
    });
    shellTimer = new QTimer(this);
    shellTimer->setSingleShot(true);
    shellTimer->setInterval(kShellLibraryDelayMs);
    connect(shellTimer, &QTimer::timeout, this, [this] { refreshShellLibrary(); });
    connectShellLibrary();
    QTimer::singleShot(kGameListNoticeDelayMs, this, [this] { showGameListNotice(this); });
    statusBar()->hide();
    if (meterToolBar)
        meterToolBar->hide();
    refreshShell();
    refreshMeters();
}

void MainWindow::connectShellLibrary()
{
    if (!shell)
        return;
    if (GameManagerSlot* g = hosts.gameManager ? hosts.gameManager() : nullptr)
        g->setListChanged([this] {
            // Starting a running timer begins its wait again, so a burst of changes leads to one
            // refresh, 60 ms after the last.
            if (shellTimer)
                shellTimer->start();
        });
    refreshShellLibrary();
}

// Without a manager the shell keeps the list it was last given instead of getting an empty one.
void MainWindow::refreshShellLibrary()
{
    GameManagerSlot* g = hosts.gameManager ? hosts.gameManager() : nullptr;
    if (!shell || !g)
        return;
    // Columns 8 and 10 are left out and the rest close up: column 9 lands in text[8], 11 in
    // text[9] and 12 in text[10]. An entry with fewer columns leaves the later texts as ShellGame
    // made them.
    static constexpr int kCopied[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 12};
    QList<ShellGame> list;
    for (const QStringList& entry : g->games()) {
        ShellGame row;
        for (std::size_t i = 0; i < std::size(kCopied); ++i)
            if (kCopied[i] < entry.size())
                row.text[i] = entry[kCopied[i]];
        list.append(row);
    }
    shell->setGames(list);
}

// Sends the shell a full set of texts each time. With no game running, all but the layout path
// stay empty, so nothing of the last game is passed on.
void MainWindow::refreshShell()
{
    if (!shell)
        return;
    shell->setBezelActive(shellIdle());
    const bool running = isGameLoaded() && !isGameClosed();
    const std::string game = gameFilePath();
    QString title, system, gamePath, romPath, played;
    if (running && !game.empty()) {
        gamePath = QString::fromLocal8Bit(game.c_str());
        // The ROM name is taken relative to the game file's folder and may use backslashes:
        // roms\a.bin for /games/x.dat becomes /games/roms/a.bin.
        const std::string rom = gameSetting("ROM");
        if (!rom.empty())
            romPath = QFileInfo(gamePath).absolutePath() + QLatin1Char('/') +
                      QString::fromLocal8Bit(rom.c_str()).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const std::string raw = mainCabinet->layout.headerString(12);
        // Cut at the first NUL; with none, find gives npos and substr keeps the whole string.
        title = decodeLayoutText(raw.substr(0, raw.find('\0')));
        played = QString::number(meters().timesPlayed);
        system = QString::fromLatin1(systemName().c_str());
    }
    const QString layout = QString::fromLocal8Bit(layoutPath().c_str());
    shell->setGameInfo(title, system, gamePath, romPath, layout, played);
    if (QWidget* coin = shell->controlWidget(QStringLiteral("coin")))
        coin->setEnabled(running && mainCabinet->coinButtonIndex() >= 0);
}

// Idle means an empty shell: no running game, no design mode, no unsaved edit and no layout path.
// The const_cast serves the two game queries; nothing is changed here.
bool MainWindow::shellIdle() const
{
    auto* self = const_cast<MainWindow*>(this);
    return shell && !(self->isGameLoaded() && !self->isGameClosed()) && !mainCabinet->editMode &&
           !layoutEdited && mainCabinet->layoutPath.empty();
}

// Sizes the window once: the flag is set before the geometry, so a later call, or one made while
// setGeometry runs, returns true and leaves the present size alone. False means there is no shell.
// With no screen the one try is used up and the result is still true.
bool MainWindow::sizeShellWindow()
{
    if (!shell)
        return false;
    if (shellWindowSized)
        return true;
    shellWindowSized = true;
    QScreen* screen = windowScreen(this);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return true;
    static const vorn::DiagText sizeText("VORN_SHELL_SIZE");
    setGeometry(shellWindowRect(screen->availableGeometry(),
                                QString::fromStdString(sizeText.value().value_or(std::string()))));
    return true;
}
