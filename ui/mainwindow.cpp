#include "ui/mainwindow.h"
#include "ui/designer/zidproperties.h"
#include "ui/fontcheckform.h"
#include "ui/tools/autoplay.h"
#include "ui/tools/configform.h"
#include "ui/tools/effectsform.h"
#include "ui/tools/romloader.h"
#include "ui/tools/smallwindows.h"
#include "ui/tools/viewers.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "editors/soundrom/okieditor.h"
#include "em/editorwindow/emeditorwindow.h"
#include "forms/form.h"
#include "forms/panels.h"
#include "hardware/pacio.h"
#include "machine/host/machineapi.h"
#include "machine/host/machineworker.h"
#include "machine/host/settingsstore.h"
#include "ui/commandline.h"
#include "ui/maincabinet.h"
#include "ui/rawmouse.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <cstdio>

// The form texts live in this static library; the resource must be registered by name.
static void initUiResources()
{
    Q_INIT_RESOURCE(ui);
}

namespace {

// Runs the window's handed-over actions whenever an event reaches it. It never reads the event,
// which the machine's thread made: the actions come through the window's own queue.
class HandOverReceiver : public QObject {
public:
    HandOverReceiver(QObject* parent, std::function<void()> run) : QObject(parent), run_(std::move(run)) {}
    bool event(QEvent* e) override
    {
        run_();
        return QObject::event(e);
    }

private:
    std::function<void()> run_;
};

// A machine slice of the default machine's worker: short enough that the interface never waits
// long for the lock, long enough that the worker's wake-ups cost little.
constexpr std::int64_t kWorkerPeriodUs = 1000;

void defaultWarningBox(QWidget* parent, const QString& title, const QString& text)
{
    // The text may name a file: it is shown as plain text, never as markup.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool scriptedFormsTest()
{
    return vorn::environmentFlag("TAMB_FORMSTEST");
}

} // namespace

QString notAvailableText(const QString& tool)
{
    return QStringLiteral("%1 is not available in this version").arg(tool);
}

bool deterministicRun()
{
    return vorn::environmentFlag("TAMB_DETERMINISTIC") || vorn::environmentFlag("TAMB_SHOT") ||
           vorn::environmentFlag("VORN_SET_SHOT") || vorn::environmentFlag("TAMB_TOUCH_SHOT");
}

QString cabinetTitle(const Cabinet& cabinet)
{
    const std::string raw = cabinet.layout.headerString(12);
    const std::string title = raw.substr(0, raw.find('\0'));
    return title.empty() ? QStringLiteral("VORN Desktop")
                         : QString::fromLatin1(title.data(), qsizetype(title.size()));
}

bool MainWindow::TrackFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // The trackball capture's raw motion is taken into its totals; every message goes on.
    if (eventType == "xcb_generic_event_t")
        takeNativeRawMouseEvent(message);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Construction

MainWindow::MainWindow(const char* gamePath, const char* assetsFolder, WindowNeighbours neighboursIn)
    : neighbours(std::move(neighboursIn))
{
    handOverReceiver_ = new HandOverReceiver(this, [this] { runHandOvers(); });
    initUiResources();
    // The screen title borrows the tool library's label dialog.
    initToolForms();
    if (!neighbours.warningBox)
        neighbours.warningBox = defaultWarningBox;
    if (!neighbours.portSettings)
        neighbours.portSettings = [](MainWindow& w) { return w.openConfigDialog(); };
    if (!neighbours.showConfiguration)
        neighbours.showConfiguration = [](MainWindow& w) { w.openConfigForm(); };
    if (!neighbours.configDoorControls)
        neighbours.configDoorControls = [this](bool doorOpen) {
            if (configForm)
                configForm->setKeysEnabled(doorOpen);
        };
    if (!neighbours.configMeters)
        neighbours.configMeters = [this](int in, int out) {
            if (!configForm || !configForm->window()->isVisible())
                return;
            configForm->setText(QStringLiteral("InMeter"), QString::number(in));
            configForm->setText(QStringLiteral("OutMeter"), QString::number(out));
        };
    if (!neighbours.openIoMonitor)
        neighbours.openIoMonitor = [](MainWindow& w) { w.showIoMonitor(); };
    if (!neighbours.addTechPanel)
        neighbours.addTechPanel = addPlatformTechPanel;
    const bool formsTest = scriptedFormsTest();
    std::string muteSetting, panelOff;
    muted = vorn::settingsGet("Muted", muteSetting) && std::atoi(muteSetting.c_str()) != 0;
    meterPanelShown = !(vorn::settingsGet("MeterPanelOff", panelOff) && std::atoi(panelOff.c_str()) != 0);
    if (std::string scale; vorn::settingsGet("MagnifierScale2", scale))
        magnifierScale = std::clamp(std::atoi(scale.c_str()), 5, 44);

    // A linked set opens on the next turn; anything else loads inside the cabinet.
    const std::string path = gamePath ? gamePath : "";
    const bool isSet =
        !path.empty() && !formsTest && neighbours.inProcessSetUsable && neighbours.inProcessSetUsable(path);
    mainCabinet = new MainCabinet(isSet ? "" : path.c_str(), assetsFolder, !formsTest);
    cabinet = mainCabinet;
    mainCabinet->hostWindow = this;
    wireCabinetExtras();
    wireDesignerSlots();
    wirePlacementPanel();
    // The desktop shell, a library above this one, is asked for before the central widget is
    // set: with it the window is frameless and the cabinet sits in the shell's bezel.
    if (neighbours.makeShell)
        shell = neighbours.makeShell(*this);
    if (QWidget* face = shell ? shell->widget() : nullptr) {
        setWindowFlag(Qt::FramelessWindowHint);
        mainCabinet->setObjectName(QStringLiteral("vornMachine"));
        setCentralWidget(face);
        shell->placeCabinet(mainCabinet);
        mainCabinet->onGameLoading = [this](const std::string& game) {
            if (shell)
                shell->setLoading(QFileInfo(QString::fromLocal8Bit(game.c_str())).completeBaseName());
        };
        mainCabinet->onGameLoadFinished = [this] {
            if (shell)
                shell->setLoading(QString());
        };
    } else {
        setCentralWidget(mainCabinet);
    }

    // The game's outcome is told once the event loop runs, so that a box never opens inside the
    // constructor.
    if (isSet) {
        QTimer::singleShot(0, this, [this, path] {
            if (neighbours.closeInProcessSet)
                neighbours.closeInProcessSet(*this, false);
            const bool ok = neighbours.openInProcessSet ? neighbours.openInProcessSet(*this, path, false)
                                                        : mainCabinet->loadGame(path, true);
            if (!ok)
                neighbours.warningBox(this, QStringLiteral("Load Game"),
                                      QStringLiteral("Could not load ") +
                                          QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName() +
                                          QStringLiteral(" (unsupported system?)."));
        });
    } else if (!mainCabinet->gameLoaded && !path.empty() && !formsTest) {
        std::fprintf(stderr, "Could not load %s\n", vorn::printable(path).c_str());
        const QString reason = QString::fromStdString(vorn::printable(lastLoadError()));
        QTimer::singleShot(0, this, [this, path, reason] {
            exitGame();
            updateWindowTitle();
            QString text = QStringLiteral("Could not load ") + QString::fromLocal8Bit(path.c_str());
            if (!reason.isEmpty())
                text += QStringLiteral(":\n") + reason;
            neighbours.warningBox(this, QStringLiteral("Load Game"), text);
        });
    } else if (!mainCabinet->gameLoaded && shell && !formsTest) {
        QTimer::singleShot(0, this, [this] {
            exitGame();
            updateWindowTitle();
        });
    }

    // The settings store may have set a broken settings file aside before the window existed;
    // the log has the line, the user gets the box.
    if (const std::string notice = vorn::takeSettingsNotice(); !notice.empty() && !formsTest)
        QTimer::singleShot(0, this, [this, text = QString::fromStdString(vorn::printable(notice))] {
            neighbours.warningBox(this, QStringLiteral("Settings"),
                                  text.left(1).toUpper() + text.mid(1) + QLatin1Char('.'));
        });

    setWindowTitle(cabinetTitle(*mainCabinet));
    buildMenus();
    buildToolbar();
    buildStatusBar();
    mainCabinet->onCabinetKey = [this](int letter, bool pressed) { return cabinetKey(letter, pressed); };
    installTechDeviceMenu();

    // Of the hosted forms only the SEC window is in this build; the others are neighbours.
    secForm = std::make_unique<SecForm>(this, this);
    buildToolWindows();
    registerMachineHooks();
    if (secForm->built()) {
        for (int n = 0; n <= 30; ++n)
            if (secEntrySeen(n))
                secForm->showCounter(n);
    }
    refreshMeters();
    // The keys' notices and Ctrl+N use the window's own toast and notes window; a neighbour set up
    // below may put its own in their place.
    hosts.toast = [this](const QString& text) { showToast(text); };
    hosts.openNotes = [this] { notesOpen(); };
    hosts.updateFeedUrl = [] { return updatecheck::baseUrl(); };
    hosts.checkForUpdates = [](QWidget* parent, const updatecheck::Host& host) {
        updatecheck::check(parent, host);
    };
    hosts.makeDebugForm = &MainWindow::makeClassicDebugForm;
    hosts.makeMachineDebugger = &MainWindow::makeVornDebugger;
    if (!formsTest) {
        managerHost();
        if (neighbours.managerHost)
            neighbours.managerHost(*this);
    }
    if (shell)
        shellWire();
    // Once now and once the window has its frame.
    cabinet->fitWindowToLayout();
    QTimer::singleShot(0, this, [this] { cabinet->fitWindowToLayout(); });

    // The cabinet hardware once the window is built, then configured for the game on show.
    pacStart();
    configurePacIo();

    if (!deterministicRun())
        startWorker();
}

MainWindow::~MainWindow()
{
    // A set's machines are shown in this window's widgets: the set goes while they still stand.
    if (neighbours.closeInProcessSet)
        neighbours.closeInProcessSet(*this, false);
    // The lamp wizard filters every event of the application and works on the creator's sheets:
    // it goes before anything else.
    lampWizard.reset();
    // The reel band editor's window is a child of this one; the editor goes before it.
    reelEditor.reset();
    // The cabinet hardware's worker posts to this window: it ends first.
    if (pac) {
        pac->stop();
        PacIo* self = pac.get();
        pacIo.compare_exchange_strong(self, nullptr);
    }
    // The leader's foreign window is ours to free; the leader's own window stays.
    delete ownerHandle.data();
    // The machine stops before anything it could call goes: first the worker, then the hooks.
    if (worker) {
        worker->stop();
        mainCabinet->runOnWorker(nullptr);
        worker.reset();
    }
    // Every machine the window registered on is cleared: an attached one and the default one.
    for (int pass = 0; pass < 2; ++pass) {
        setMetersHook({});
        setStatusHook({});
        setTicketHook({});
        setSaveSettingsHook({});
        if (!boundMachine())
            break;
        bindMachine(nullptr, nullptr);
    }
    if (debugNotifyInstalled)
        setDebugHooks(false);
    else if (reportSinkInstalled)
        setReportSinkHook(false);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(&trackFilter);
    if (shellMenuBar && !shellMenuBar->parent())
        delete shellMenuBar;
    // The tool's hooks reach the main Cabinet.
    discoTool.reset();
    if (autoPlayForm)
        autoPlayForm->stop();
    autoPlayForm.reset();
    spriteViewer.reset();
    fontCheck.reset();
    dataWindow.reset();
    // Its voices are stopped before the samples they play go.
    okiEditor.reset();
    // Never left holding a circuit that the machine frees.
    emEditor.reset();
    delete previewForm.data();
    secForm.reset();
    mainForm.reset();
}

void MainWindow::startWorker()
{
    worker = std::make_unique<MachineWorker>(nullptr, kWorkerPeriodUs);
    mainCabinet->runOnWorker(worker.get());
    try {
        worker->start();
    } catch (const std::exception& e) {
        // Without a thread the window's own clock runs the machine, as in a deterministic run.
        vorn::logError(std::string("the machine worker could not start: ") + e.what());
        mainCabinet->runOnWorker(nullptr);
        worker.reset();
    }
}

QMenuBar* MainWindow::activeMenuBar()
{
    if (!shell)
        return menuBar();
    if (!shellMenuBar) {
        shellMenuBar = new QMenuBar(nullptr);
        shell->takeMenuBar(shellMenuBar);
    }
    return shellMenuBar;
}

void MainWindow::buildMenus()
{
    mainForm = std::make_unique<dfm::Form>(QStringLiteral("TMainForm"), this, true);
    loadRecentGames();
    if (!mainForm->window) {
        mainForm.reset();
        buildZendryMenu();
        return;
    }
    mainForm->window->hide();
    mainForm->fallback = [this](const dfm::Event& e) { showNotPorted(e); };
    bindMenuHandlers();
    bindLayoutCommands();
    bindHostCommands();
    bindEditMenus();
    installHotKeys();
    installDesignHooks();
    installLifeCycleHooks();
    installPointerHooks();
    setSaveSettingsHook([this] {
        if (neighbours.saveWindowSettings)
            neighbours.saveWindowSettings(*this);
        else
            saveWindowSettings();
    });
    QCoreApplication::instance()->installNativeEventFilter(&trackFilter);
    mainForm->buildMenuBar(QStringLiteral("MainMenu"), activeMenuBar());
    if (QAction* samples = formAction(QStringLiteral("Samples1")))
        samples->setVisible(false);
    if (QAction* sound = formAction(QStringLiteral("LoadSoundROMs1")))
        sound->setVisible(false);
    // The ROM tools are offered only to those who asked for them on the command line.
    if (ripWizardTools())
        for (const char* name : {"EncodeMPU5Sample", "OKISoundROMeditor1", "MoveMux2Lamps1", "ReverseReels1"})
            if (QAction* a = formAction(QLatin1String(name)))
                a->setVisible(true);
    loadRecentGames();
    updateHistoryMenu(false);
    buildZendryMenu();
    linkSetup();
    startTimedActions();
}

// ---------------------------------------------------------------------------------------------
// ROM loader

bool romLoaderGameText(const QString& system, const QList<QString>& roms, const QList<QString>& sounds,
                       const QList<QString>& videoRoms, const QList<QString>& slaveRoms, QByteArray& out)
{
    out.clear();
    // A line break or NUL inside a name would add lines of its own to the game file.
    auto safe = [](const QString& s) {
        return !s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n')) && !s.contains(QChar(0));
    };
    QByteArray text = "System " + system.toLatin1() + "\r\n";
    if (!safe(system))
        return false;
    const std::pair<const char*, const QList<QString>*> lists[] = {
        {"ROM ", &roms}, {"Sound ", &sounds}, {"VIDROM ", &videoRoms}, {"SLAVEROM ", &slaveRoms}};
    for (const auto& [key, list] : lists) {
        for (const QString& p : *list) {
            if (!safe(p))
                return false;
            text += key + QDir::toNativeSeparators(p).toLocal8Bit() + "\r\n";
        }
    }
    out = text;
    return true;
}

bool MainWindow::launchRomLoaderGame(const QString& system, const QList<QString>& roms,
                                     const QList<QString>& sounds, const QList<QString>& videoRoms,
                                     const QList<QString>& slaveRoms)
{
    if (isGameLoaded() && confirmLeaveGame(true) == 2)
        return false;
    QByteArray text;
    if (!romLoaderGameText(system, roms, sounds, videoRoms, slaveRoms, text)) {
        vorn::logError("ROM Loader: a name with a line break or NUL was refused");
        return false;
    }
    // A folder of the user's own, not the shared temporary folder, which others can write to.
    const QString folder = QString::fromStdString(vorn::userDataDir()) + QStringLiteral("/vorn_romloader");
    if (!QDir().mkpath(folder))
        return false;
    const QString file = folder + QStringLiteral("/ROM Loader.gam");
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || out.write(text) != text.size() ||
        !out.commit())
        return false;
    romLoaderGamePath = file;
    // The machine starts with a missing ROM left empty; from loose files that is a wrong pick.
    for (const QList<QString>* list : {&roms, &sounds, &videoRoms, &slaveRoms}) {
        for (const QString& p : *list) {
            const QFileInfo rom(QDir(folder), p);
            if (!rom.isFile() || !rom.isReadable()) {
                vorn::logError("ROM Loader: cannot read " + QDir::toNativeSeparators(p).toStdString());
                neighbours.warningBox(this, QStringLiteral("ROM Loader"),
                                      QStringLiteral("Could not start that platform."));
                return false;
            }
        }
    }

    const std::string path = file.toLocal8Bit().toStdString();
    if (neighbours.closeInProcessSet)
        neighbours.closeInProcessSet(*this, false);
    const bool before = romLoaderNoSave ? romLoaderNoSaveBefore : isNoSave();
    const bool ok = mainCabinet->loadGame(path, true);
    if (!ok) {
        neighbours.warningBox(this, QStringLiteral("ROM Loader"),
                              QStringLiteral("Could not start that platform."));
        return false;
    }
    romLoaderNoSaveBefore = before;
    romLoaderNoSave = true;
    setNoSave(true);
    // A bare platform gets its panel; a layout that has buttons of its own is left as it is.
    if (cabinet->layout.buttons.empty() && neighbours.addTechPanel) {
        const std::string added = neighbours.addTechPanel(*cabinet, system.toStdString());
        if (!added.empty()) {
            showStatus(QStringLiteral("Added the ") + QString::fromStdString(added), 10000);
            std::fprintf(stderr, "[ROM Loader] added the %s\n", vorn::printable(added).c_str());
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Machine attachment and hooks

void MainWindow::attachMachine(MachineContext* m, TicketMutex* l)
{
    bindMachine(m, l);
    cabinet->bindMachine(boundMachine(), boundLock());
    if (mainCabinet != cabinet)
        mainCabinet->bindMachine(boundMachine(), boundLock());
    // A view of a set's machine is hosted by the set's window: it takes no picture of its own.
    cabinet->hostedView = mainCabinet->hostedView = boundMachine() != nullptr;
    // The default machine's worker rests while another machine is on show and takes up again
    // when the window comes back to it.
    if (worker) {
        if (boundMachine()) {
            mainCabinet->runOnWorker(nullptr);
            worker->setPaused(true);
        } else {
            mainCabinet->runOnWorker(worker.get());
        }
    }
    mainCabinet->clock.runElsewhere = boundMachine() != nullptr || mainCabinet->worker() != nullptr;
    registerMachineHooks();
}

void MainWindow::handOver(std::function<void()> action)
{
    // Whenever the machine runs on a thread of its own (the default machine on its worker
    // included) the action is posted and the machine goes on at once; a window destroyed before
    // the post runs takes the post with it.
    if (QThread::currentThread() == thread()) {
        action();
        return;
    }
    queueHandOver(std::move(action));
}

void MainWindow::queueHandOver(std::function<void()> action)
{
    {
        const std::lock_guard lock(handOverMutex_);
        handOvers_.push_back(std::move(action));
    }
    pendingHandOvers_.fetch_add(1);
    if (!handOverReceiver_)
        return; // not constructed yet or going away: nothing runs on a window that is not there
    QCoreApplication::postEvent(handOverReceiver_, new QEvent(QEvent::User));
}

void MainWindow::runHandOvers()
{
    for (;;) {
        std::function<void()> action;
        {
            const std::lock_guard lock(handOverMutex_);
            if (handOvers_.empty())
                return;
            action = std::move(handOvers_.front());
            handOvers_.pop_front();
        }
        pendingHandOvers_.fetch_sub(1);
        action();
    }
}

void MainWindow::registerMachineHooks()
{
    setMetersHook([this] { handOver([this] { refreshMeters(); }); });
    setStatusHook([this](int code) { handOver([this, code] { showMachineStatus(code); }); });
    if (secForm && secForm->built())
        setTicketHook([this](int n) {
            handOver([this, n] {
                if (secForm)
                    secForm->showCounter(n);
            });
        });
    else
        setTicketHook({});
    // Runs where it fires: the machine writes its per-game lines right after it.
    setSaveSettingsHook([this] {
        if (neighbours.saveWindowSettings)
            neighbours.saveWindowSettings(*this);
        else
            saveWindowSettings();
    });
}

// ---------------------------------------------------------------------------------------------
// Window events

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (mainCabinet)
        mainCabinet->passKey(event, true);
}

void MainWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (mainCabinet)
        mainCabinet->passKey(event, false);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (!restoringGeometry && screenMode == 0 && !shell && isVisible())
        geometryChanged = true;
    scheduleGeometryAnnounce();
    scheduleLinkedScreens();
}

bool MainWindow::keepAspect(QResizeEvent* event)
{
    if (restoringSize_.isValid()) {
        if (event->size() == restoringSize_)
            restoringSize_ = QSize();
        return false;
    }
    if (sizing_ || screenMode != 0 || shell || !mainCabinet || mainCabinet->editMode ||
        mainCabinet->layoutWidth <= 0 || mainCabinet->layoutHeight <= 0)
        return false;
    // The window stays as wide as its menu bar and meter panel want; over a front narrower than
    // that the front is centred in the width and no aspect is kept.
    const int barsWidth = std::max(
        menuBar()->sizeHint().width(),
        meterToolBar && !meterToolBar->isHidden() ? meterToolBar->property("vornNaturalWidth").toInt() : 0);
    const double aspect = layoutAspect();
    const QSize now = event->size(), was = event->oldSize();
    const int dw = now.width() - mainCabinet->width(), dh = now.height() - mainCabinet->height();
    int w = now.width(), h = now.height();
    if (was.isValid() && now.width() == was.width() && now.height() != was.height()) {
        // The top or bottom edge moved: the width follows.
        w = std::max(dw + static_cast<int>(std::floor((now.height() - dh) * aspect)),
                     std::min(barsWidth, now.width()));
    } else if (now.width() <= barsWidth && now.width() - dw >= (now.height() - dh) * aspect) {
        return false;
    } else {
        h = dh + static_cast<int>(std::ceil((now.width() - dw) / aspect));
    }
    if (w == now.width() && h == now.height())
        return false;
    sizing_ = true;
    resize(w, h);
    sizing_ = false;
    return true;
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!restoringGeometry && screenMode == 0 && !shell && isVisible())
        geometryChanged = true;
    if (mainForm) {
        fitMeterPanel();
        // The panel places its right-anchored read-outs once the toolbar has laid it out.
        QTimer::singleShot(0, this, [this] { fitMeterPanel(); });
    }
    keepAspect(event);
    scheduleGeometryAnnounce();
    scheduleLinkedScreens();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A layout save serves events while it writes; the window it writes from stays.
    if (savingLayout) {
        event->ignore();
        return;
    }
    if (!scriptedFormsTest() && !vorn::environmentFlag("TAMB_SHOT") && confirmLeaveGame(false) == 2) {
        event->ignore();
        return;
    }
    if (neighbours.closeInProcessSet)
        neighbours.closeInProcessSet(*this, false);
    if (GameManagerSlot* manager = hosts.gameManager ? hosts.gameManager() : nullptr)
        manager->saveSettings();
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Title and status bar

void MainWindow::updateWindowTitle()
{
    static constexpr int kZoom[] = {1, 2, 3, 4, 5, 6, 10, 20};
    QStringList states;
    const bool design = mainCabinet->editMode;
    if (design && (!meterToolBar || meterToolBar->isHidden()))
        states << QStringLiteral("Edit Mode");
    if (muted)
        states << QStringLiteral("Muted");
    if (layoutEdited)
        states << QStringLiteral("Edited");
    if (const int z = mainCabinet->zoomLevel; z != 0)
        states << QStringLiteral("Zoom x%1").arg(kZoom[std::clamp(z, 0, 7)]);
    if (mainCabinet->cropEnabled && !design)
        states << QStringLiteral("Cropped");
    if (autoplayOn)
        states << QStringLiteral("Autoplay");
    const QString suffix =
        states.isEmpty() ? QString() : QStringLiteral(" [") + states.join(QStringLiteral(", ")) + "]";
    setWindowTitle(cabinetTitle(*mainCabinet) + suffix);
    if (shell)
        shell->refresh();
}

void MainWindow::buildStatusBar()
{
    mainCabinet->ledLabel = new QLabel(QStringLiteral("  LED  "), this);
    mainCabinet->reelsLabel = new QLabel(QStringLiteral("  reels  "), this);
    mainCabinet->speedLabel = new QLabel(QStringLiteral("  --  "), this);
    statusBar()->addWidget(mainCabinet->ledLabel, 0);
    statusBar()->addWidget(mainCabinet->reelsLabel, 0);
    statusBar()->addPermanentWidget(mainCabinet->speedLabel, 0);
}

void MainWindow::showStatus(const QString& text, int ms)
{
    lastStatusText = text;
    lastStatusMs = ms;
    statusBar()->showMessage(text, ms);
}

bool MainWindow::openTool(const QString& tool, const std::function<void(MainWindow&)>& slot)
{
    if (!slot) {
        showStatus(notAvailableText(tool), kNotAvailableMs);
        return false;
    }
    slot(*this);
    return true;
}

void MainWindow::showMachineStatus(int code)
{
    if (!mainForm)
        return;
    static const QColor kColours[4] = {{240, 240, 240}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}};
    if (auto* w = qobject_cast<QWidget*>(mainForm->find(QStringLiteral("Status"))))
        dfm::setShapeColour(w, kColours[(code >> 4) & 3]);
}
