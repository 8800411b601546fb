// The program: opens the main window on the game named on the command line, or on the user's own
// copy of the demo machine built with the program, and plays it with sound. With --headless it
// runs the game for a few machine seconds instead and prints what its displays show.
#include "base/buildinfo.h"
#include "base/devswitches.h"
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/extendedlamp.h"
#include "base/files.h"
#include "base/snapshot/snapshotwriter.h"
#include "debugger/core/debugger.h"
#include "demo/mpu4demo.h"
#include "forms/form.h"
#include "library/manager.h"
#include "link/machinelink.h"
#include "machine/host/generalsettings.h"
#include "machine/host/machineapi.h"
#include "machine/host/machinehost.h"
#include "machine/host/settingsstore.h"
#include "machine/host/startupclock.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/usercopy.h"
#include "machine/state/savestates.h"
#include "online/updatecheck.h"
#include "render/programfonts.h"
#include "shell/mainwindowsets.h"
#include "shell/shell.h"
#include "shell/touchlauncher.h"
#include "shell/touchshell.h"
#include "ui/commandline.h"
#include "ui/diagnostichooks.h"
#include "ui/gamelibrary.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/sessionend.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void noteStopRequest(int)
{
    stopRequested = 1;
}

} // namespace

namespace {

void usage()
{
    std::printf(
        "usage: zendry [--headless [--no-save]] [--seconds N] [--version] [--help] [options] [game.gam | "
        "layout.kpw [assets]]\n"
        "Opens a window that plays the game; with --seconds it closes after N seconds.\n"
        "Window options (letter case does not matter):\n"
        "  -x N -y N      place the window (both given once)\n"
        "  -w N -h N      size the window (both given once)\n"
        "  -slave         keep the window above other windows\n"
        "  -i NAME        join the linked set whose top box listens as NAME\n"
        "  -LinkSet NAME  a linked machine resumes from the set's save NAME\n"
        "  -mode N        start in screen mode N (0 to 4)\n"
        "  -nohistory     keep the game out of the recent games\n"
        "  -g FILE        the game or layout file to load\n"
        "  --ripwizard    offer the ROM tools in the menus\n"
        "With --headless it runs the game for N machine seconds (default 5) and prints its displays;\n"
        "it goes on where the last run stopped and saves where it stops; --no-save does neither.\n"
        "Without a game file it runs your own copy of the demo machine built with the program\n"
        "(the \"demo\" folder of the user data folder).\n");
}

// One line for whoever started the program and the same in the error log.
void tellAtStart(const std::string& line)
{
    std::fprintf(stderr, "Zendry: %s\n", line.c_str());
    vorn::logErrorInAnyRun(line);
}

// The start-up clean-up removed switches the user may have meant, or a switch left makes the run
// save nothing: each is said once, so that neither goes unnoticed.
void tellStartSwitches(const std::vector<std::string>& removed)
{
    std::string ignored;
    for (const std::string& name : removed) {
        // The user data folder and the settings name are read before the clean-up and still hold.
        if (name == "VORN_USER_DATA_DIR" || name == "VORN_SETTINGS_APP")
            continue;
        ignored += (ignored.empty() ? "" : ", ") + name;
    }
    if (!ignored.empty())
        tellAtStart("start-up: developer features are off, so these switches do nothing: " + ignored +
                    " (TAMB_ZID_FEATURES=1 or the setting \"DeveloperFeatures\" set to 1 turns them on)");
    if (const std::string scripted = vorn::scriptedRunSwitches(); !scripted.empty())
        tellAtStart("start-up: this run saves nothing (no RAM file, meters, snapshot, settings or recent "
                    "games) because " +
                    scripted + (scripted.find(',') == std::string::npos ? " is" : " are") + " set");
}

// Where the demo machine's game shipped: beside the program when it was installed with it, else
// in the build tree it was built in.
std::string shippedDemoGame()
{
    for (const std::string& candidate :
         {vorn::programFolder() + "demo/mpu4demo.gam", std::string(ZENDRY_DEMO_GAME)}) {
        if (vorn::isRegularFile(candidate))
            return candidate;
    }
    return {};
}

// The demo as this user plays it: their own copy in the user data folder's "demo" folder, made on
// the first start and brought up to date when the shipped one is newer, so that play goes on per
// user and the shipped folder is only read. A run that may not write the user data folder plays a
// copy in a temporary folder that goes with the run. Empty when there is nothing to play.
std::string userDemoGame(std::unique_ptr<QTemporaryDir>& scratch)
{
    const std::string shipped = shippedDemoGame();
    if (shipped.empty())
        return {};
    std::string folder = vorn::userDataDir() + "demo/";
    if (!vorn::mayWriteUserData()) {
        scratch = std::make_unique<QTemporaryDir>();
        if (!scratch->isValid())
            return {};
        folder = scratch->path().toStdString() + "/demo/";
    }
    const gamecopy::Result copy = gamecopy::refreshUserCopy(shipped, folder);
    if (!copy.problem.empty()) {
        vorn::logError("demo: the user's copy in " + folder + " is not up to date: " + copy.problem);
        std::fprintf(stderr, "Zendry: the demo's copy in %s is not up to date: %s\n",
                     vorn::printable(folder).c_str(), vorn::printable(copy.problem).c_str());
    }
    return copy.gamePath;
}

// What the default machine's alpha display shows, and how many of its lamps are lit; each read
// takes the machine's lock, so a worker thread may be running it.
std::string displayText()
{
    std::string s;
    for (int i = 0; i < 16; ++i) {
        const int c = machineapi::alphaChar(i);
        s += c >= 0x20 && c < 0x7F ? static_cast<char>(c)
             : c >= 0 && c < 0x20  ? static_cast<char>(c + 0x40)
                                   : ' ';
    }
    return s;
}

int litLamps()
{
    int lit = 0;
    for (int lamp = 0; lamp < 256; ++lamp)
        lit += machineapi::lampOn(lamp) ? 1 : 0;
    return lit;
}

// The command line's problems go to the error log; when nothing usable was named they are also
// told in a box once the event loop runs. Number errors beside a usable game are only logged.
QString commandLineErrorText(const CommandLine& line)
{
    if (line.argumentCount <= 0)
        return {};
    const QStringList problems = commandLineProblems(line);
    for (const QString& p : problems)
        vorn::logError("command line: " + p.toStdString());
    if (problems.isEmpty() || (!line.file.isEmpty() && line.kind != 3))
        return {};
    return problems.join(QLatin1Char('\n'));
}

void showCommandLineErrors(QWidget* window, const QString& errors)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("VORN Desktop"),
                                QStringLiteral("Nothing was loaded from the command line:\n\n") + errors +
                                    QStringLiteral("\n\nSee ") +
                                    QDir::toNativeSeparators(QString::fromStdString(vorn::errorLogPath())),
                                QMessageBox::Ok, window, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// The touch front end: the library of picture tiles and the game played over it, for as long
// as the user keeps it open or, with --seconds, that many seconds.
int runTouchShell(QApplication& app, int seconds, bool timed)
{
    const bool mayLeaveTraces = !vorn::isScriptedRun() && !vorn::environmentSet("TAMB_TOUCH_SHOT");
    machineapi::setSavingAllowed(mayLeaveTraces);
    // The end of the session (or SIGTERM) quits through the ordinary path, which saves the game.
    SessionEndWatch sessionEnd(&app);
    TouchShell shell;
    shell.resize(TouchShell::startSize());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &shell, [&shell] {
        shell.saveAtQuit();
        machineapi::waitSnapshotWriter();
        machineapi::flushGameSettings();
        machineapi::closeAudio();
    });
    shell.show();
    std::printf("Zendry: the touch shell shows %d games\n", shell.libraryView()->tiles()->count());
    std::fflush(stdout);
    if (timed)
        QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    const int rc = QApplication::exec();
    // The quit step saved what may be saved: closing the game must not save it again.
    MachineHost& machine = defaultMachine();
    machine.setNoSave(true);
    machine.closeGame();
    return rc;
}

// The desktop front end: the main window on the command line's game (the user's demo when the
// program was given nothing) with the machine link, for as long as the user keeps it open or,
// with --seconds, that many seconds. A game that does not load is told in the window, which opens without it.
int runWindow(int argc, char** argv, const std::vector<std::string>& rest, const std::string& demoGame,
              int seconds, bool timed)
{
    QApplication app(argc, argv);
    if (vorn::environmentSet("VORN_QT_DIALOGS"))
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    dfm::applyApplicationStyle();
    vorn::extendedLampCheck() = machineapi::isExtendedLamp;

    QStringList arguments{QCoreApplication::applicationFilePath()};
    for (const std::string& a : rest)
        arguments << QString::fromLocal8Bit(a.c_str());
    const CommandLine line = parseCommandLine(arguments, QDir::currentPath());
    ripWizardTools() = line.ripWizard;
    if (!line.classicSwitches.isEmpty())
        std::fprintf(stderr,
                     "[vorn] command line: %s ignored - TAMB's classic window is not in this build "
                     "(VORN_CLASSIC_UI off)\n",
                     line.classicSwitches.join(QStringLiteral(", ")).toLocal8Bit().constData());
    InstanceOptions options = instanceOptionsOf(line);
    // A set name names snapshot files: one of another form is not taken, and the machine boots.
    if (!options.linkSetName.isEmpty() && !MachineLink::isSetName(options.linkSetName)) {
        std::fprintf(stderr, "[link] the set name given with -LinkSet is not valid: this machine boots\n");
        options.linkSetName.clear();
    }
    machineapi::setLinkedStart(!options.serverName.isEmpty(), options.linkSetName.toStdString());
    const QString commandLineGame = line.kind == 1 ? line.file : QString();
    QString assets = line.assetsFolder;
    const QString errors = commandLineErrorText(line);
    // Diagnostic files of the run land in the user data's diagnostics folder.
    QDir::setCurrent(QString::fromStdString(vorn::diagnosticsFolder()));
    registerProgramFonts(QString::fromStdString(vorn::baseFolder()));

    // The switch survives the start-up clean-up only with developer features on.
    if (vorn::touchUiRequested())
        return runTouchShell(app, seconds, timed);

    // ---- the desktop path
    if (assets.isEmpty() &&
        QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/assets")).isDir())
        assets = QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
    QString game = commandLineGame;
    if (game.isEmpty() && line.argumentCount < 1 && vorn::zidFeaturesEnabled()) {
        const QFileInfoList games = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/game"))
                                        .entryInfoList({QStringLiteral("*.gam")}, QDir::Files);
        if (!games.isEmpty())
            game = games.first().absoluteFilePath();
    }
    // Given nothing, the program plays the demo.
    if (game.isEmpty() && line.argumentCount < 1)
        game = QString::fromLocal8Bit(demoGame.c_str());
    const bool libraryAtStart = game.isEmpty() && line.argumentCount < 1;
    machineapi::allowSetResume(true);

    SessionEndWatch sessionEnd(&app);
    logSuspendNotAvailable();
    const QByteArray gameBytes = game.toLocal8Bit(), assetBytes = assets.toLocal8Bit();
    WindowNeighbours faces;
    installInProcessSets(faces);
    if (vorn::shellEnabled())
        faces.makeShell = [](MainWindow& owner) -> DesktopShell* { return new vorn::Shell(&owner); };
    auto window = std::make_unique<MainWindow>(
        gameBytes.constData(), assetBytes.isEmpty() ? nullptr : assetBytes.constData(), std::move(faces));
    auto link = std::make_unique<MachineLink>();
    MainWindow* w = window.get();
    MachineLink* l = link.get();
    if (!options.serverName.isEmpty()) {
        link->setServerName(options.serverName);
        link->setSetArgument(options.linkSetName);
        // A slave without its top box has nothing to play: its window closes.
        link->onTopBoxLost = [w, name = options.serverName, told = false]() mutable {
            if (!told)
                vorn::logError("machine link: " + vorn::printable(name.toStdString()) +
                               " is not connected: this linked machine closes");
            told = true;
            // Closing the last window does not always end the program, and a slave has nothing
            // left to do: once its window has closed (the user may keep an edited layout open),
            // the program ends.
            QTimer::singleShot(0, w, [w] {
                if (w->close())
                    QCoreApplication::quit();
            });
        };
    }
    link->onSetNotResumed = [w] {
        machineapi::skipSetResumeOnce();
        w->mainCabinet->loadGame(machineapi::gameFilePath(), false);
    };
    w->mainCabinet->onBeforeGameSave = [l] { l->saveSet(); };
    // While the link clock is on, the linked machine runs here in 1 ms slices with the link's
    // exchange after each; a worker thread of the machine then waits paused.
    w->mainCabinet->linkLockStepHook = [l](int cycles) { l->runLinked(cycles); };
    w->applyLaunchOptions(options);
    // The game library stands behind the window from the start: Random Game draws from its list,
    // and the game just loaded joins it.
    installGameLibrary(*w, programLibrary());
    w->connectShellLibrary();
    if (w->mainCabinet->gameLoaded && !game.isEmpty() && !options.noHistory)
        w->addRecentGame(game);
    if (line.kind == 2 && game.isEmpty()) {
        QTimer::singleShot(0, w, [w, file = line.file] {
            if (w->mainCabinet->loadLayoutFile(file.toLocal8Bit().toStdString()))
                return;
            const QString native = QDir::toNativeSeparators(file);
            vorn::logError("command line: the layout could not be read: " + native.toStdString());
            QMessageBox::warning(w, QStringLiteral("Load Layout"),
                                 QStringLiteral("The layout could not be read:\n") + native);
        });
    }
    if (!errors.isEmpty())
        QTimer::singleShot(0, w, [w, errors] { showCommandLineErrors(w, errors); });
    // The slaves get the layout argument this instance was started with, when there was one.
    const QString layoutArgument = line.assetsFolder;
    w->mainCabinet->onGameLoaded = [w, l, layoutArgument, previous = w->mainCabinet->onGameLoaded] {
        if (previous)
            previous();
        w->startMachineLink(*l, layoutArgument);
    };
    w->show();
    QTimer::singleShot(0, w, [w, l, layoutArgument] { w->startMachineLink(*l, layoutArgument); });
    if (vorn::environmentSet("VORN_MAKE_PICTURES"))
        QTimer::singleShot(1500, w, [w] {
            if (w->neighbours.makeMissingPictures)
                w->neighbours.makeMissingPictures(*w, false);
            else
                w->makeMissingPictures(false);
        });
    // The start-up diagnostics; their files go to the diagnostics folder, which is the current one.
    const QString diagnostics = QString::fromStdString(vorn::diagnosticsFolder());
    if (const auto folder = vorn::environmentText("TAMB_LINK_LOG")) {
        const auto secs = vorn::environmentText("TAMB_LINK_SECS");
        startLinkLog(*w, *l, QString::fromLocal8Bit(folder->c_str()),
                     secs ? QString::fromLocal8Bit(secs->c_str()) : QString());
    }
    if (vorn::environmentSet("TAMB_DESIGNTEST"))
        runDesignerCheck(*w->mainCabinet, diagnostics);
    if (vorn::environmentSet("TAMB_KPWTEST") && w->mainCabinet->hasLayout &&
        !w->mainCabinet->layoutPath.empty())
        runKpwCheck(*w->mainCabinet, diagnostics, vorn::environmentSet("TAMB_KPWTEST_SHOW"));
    w->mainCabinet->setFocus(Qt::OtherFocusReason);
    if (vorn::environmentSet("TAMB_IOMON"))
        w->openIoMonitor();
    if (const auto forms = vorn::environmentText("TAMB_FORMSTEST")) {
        QTimer::singleShot(1500, w, [w, argument = QString::fromLocal8Bit(forms->c_str())] {
            w->formsTest(argument);
            QCoreApplication::quit();
        });
    }
    if (const auto script = vorn::environmentText("TAMB_UITEST"))
        w->scheduleUiTestScript(QString::fromLocal8Bit(script->c_str()));
    if (const auto top = vorn::environmentText("TAMB_UITEST_TOP");
        top && options.serverName.isEmpty() && !options.slave)
        w->scheduleUiTestScript(QString::fromLocal8Bit(top->c_str()));
    if (libraryAtStart ||
        (commandLineGame.isEmpty() && line.argumentCount < 1 &&
         vorn::readSettingFlag("StartInManager") != 0 && !vorn::environmentSet("TAMB_FORMSTEST")))
        QTimer::singleShot(0, w, [w] { w->startInLibrary(); });
    // A hand-over from the previous build is completed first; the quiet look for a newer build
    // waits until the window is up and the game has started.
    if (vorn::shellEnabled() && !updatecheck::baseUrl().isEmpty()) {
        QTimer::singleShot(600, w, [w] { updatecheck::finishAtStart(w); });
        QTimer::singleShot(5000, w, [w] {
            updatecheck::Host host;
            w->updateHost(host);
            updatecheck::startupCheck(w, host);
        });
    }
    // Runs driven by a script or a screenshot leave the game file as it was.
    const bool mayLeaveTraces = !vorn::environmentSet("TAMB_SHOT") && !vorn::isScriptedRun() &&
                                !vorn::environmentSet("TAMB_DETERMINISTIC");
    machineapi::setSavingAllowed(mayLeaveTraces);

    QObject::connect(&app, &QCoreApplication::aboutToQuit, w, [w] { w->closeInProcessSet(false); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, w, [w] { w->updateManagerGame(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, w,
                     [] { programLibrary().manager().saveSettings(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [l, mayLeaveTraces] {
        if (mayLeaveTraces) {
            // The set's snapshots carry the game file's identity: the file is written first, so
            // that lines the window link placed (the Instance lines) do not change it afterwards.
            machineapi::flushGameSettings();
            l->saveSet();
            machineapi::powerDown();
        }
        machineapi::flushGameSettings();
        machineapi::closeAudio();
    });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationSuspended)
            powerDownIfRunning();
    });
    if (timed) {
        QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
        // A timed run says once a second what the machine shows and how far it ran, for whoever
        // started it.
        auto* report = new QTimer(&app);
        auto tell = [count = std::make_shared<int>(-1)] {
            const int second = ++*count;
            std::printf("Zendry: window at %2d s shows [%s], lamps lit %3d, cycles %u\n", second,
                        displayText().c_str(), litLamps(), static_cast<unsigned>(machineapi::totalCycles()));
            std::fflush(stdout);
        };
        QObject::connect(report, &QTimer::timeout, &app, tell);
        QTimer::singleShot(0, &app, tell);
        report->start(1000);
    }
    const int rc = QApplication::exec();
    link.reset();
    window.reset();
    // The quit steps above powered the game down and wrote its settings (or, in a run that may not
    // save, left them alone); closing it now must not do either again.
    MachineHost& machine = defaultMachine();
    machine.setNoSave(true);
    machine.closeGame();
    return rc;
}

} // namespace

namespace {

// Qt's window system plugins abort the process when there is no display to connect to; the user
// is told instead what to do. A platform named in QT_QPA_PLATFORM (offscreen, vnc, ...) is the
// user's own choice and is left to Qt.
bool displayAvailable()
{
    auto set = [](const char* name) { return vorn::environmentText(name).value_or("") != ""; };
    const std::string platform = vorn::environmentText("QT_QPA_PLATFORM").value_or("");
    if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0)
        return true;
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    // Asking for the version or the help touches nothing: no settings, no user data folder.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            ++i;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", vorn::startBanner().c_str());
            return 0;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            usage();
            return 0;
        }
    }
    // A relative VORN_USER_DATA_DIR means the folder the program was started in, whatever folder
    // the run changes to later.
    vorn::anchorUserDataOverride();
    // The developer switch is settled and the developer environment cleared before anything
    // else reads a variable; the first settings read also fixes the settings key and file.
    vorn::cleanUpFollows();
    std::string developer;
    if (vorn::settingsGet("DeveloperFeatures", developer) && developer == "1")
        vorn::setZidFeatures(true);
    std::vector<std::string> removedSwitches;
    vorn::clearDebugEnvironment(&removedSwitches);
    vorn::setLogHeader(vorn::startBanner());
    (void)startupTimer();

    // The program's own options come first; everything else is the window's command line, or,
    // with --headless, at most one game file.
    int seconds = 5;
    bool timed = false, headless = false, noSave = false;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds") {
            // A whole number of seconds and nothing else: "abc" or "3x" is a mistake, not 0.
            char* end = nullptr;
            const long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : -1;
            if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || n < 0 || n > 3600) {
                std::fprintf(stderr, "Zendry: --seconds takes a number of seconds from 0 to 3600\n");
                usage();
                return 2;
            }
            seconds = static_cast<int>(n);
            timed = true;
            ++i;
        } else if (arg == "--headless") {
            headless = true;
        } else if (arg == "--no-save") {
            noSave = true;
        } else {
            rest.push_back(arg);
        }
    }
    std::string game;
    for (const std::string& arg : headless ? rest : std::vector<std::string>{}) {
        if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "Zendry: unknown option %s\n", vorn::printable(arg).c_str());
            usage();
            return 2;
        }
        if (!game.empty()) {
            std::fprintf(stderr, "Zendry: one game at a time: %s and %s are both named\n",
                         vorn::printable(game).c_str(), vorn::printable(arg).c_str());
            usage();
            return 2;
        }
        game = arg;
    }
    if (!headless && !displayAvailable()) {
        std::fprintf(stderr, "no display: start with --headless to run without a window\n");
        return 2;
    }
    tellStartSwitches(removedSwitches);
    // The debugger serves the default machine; the write watch is a start-up diagnostic that
    // VORN_WW switches on for the whole run, logging into the diagnostics folder.
    debugger::installHostLink();
    debugger::reset();
    if (debugger::startWriteWatchFromEnvironment(vorn::diagnosticsFolder()))
        std::printf("Zendry: write watch on\n");

    std::printf("%s\n", vorn::startBanner().c_str());
    std::printf("Zendry: built libraries: %s\n", ZENDRY_LIBRARY_LIST);

    // Given nothing, the program plays the user's copy of the demo; the window opens without a
    // game when the demo was not built.
    std::unique_ptr<QTemporaryDir> scratch;
    const bool givenNothing = headless ? game.empty() : rest.empty();
    const std::string demoGame = givenNothing ? userDemoGame(scratch) : std::string();
    installGameLoader();
    installSaveStates();
    if (!headless) {
        const int rc = runWindow(argc, argv, rest, demoGame, seconds, timed);
        SnapshotWriter::instance().shutdown();
        return rc;
    }
    const bool demo = game.empty();
    if (demo) {
        if (demoGame.empty()) {
            std::printf("Zendry: no game named and the demo machine was not built.\n");
            return 0;
        }
        game = demoGame;
    }
    // A scripted run saves nothing, as the window's does.
    noSave = noSave || vorn::isScriptedRun();
    vorn::extendedLampCheck() = machineapi::isExtendedLamp;
    MachineHost& machine = defaultMachine();
    machine.setNoSave(noSave);
    if (!machine.loadGame(game)) {
        std::fflush(stdout);
        std::fprintf(stderr, "Zendry: %s cannot be loaded: %s\n", vorn::printable(game).c_str(),
                     vorn::printable(machine.lastLoadError()).c_str());
        return 1;
    }
    // A machine without its program would run rubbish: the load ends with what is missing.
    std::vector<std::string> romProblems;
    for (const std::string& m : machine.missingFiles()) {
        if (m.starts_with("ROM "))
            romProblems.push_back(m);
    }
    if (!romProblems.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "Zendry: %s cannot run: ROM files missing or unreadable:\n",
                     vorn::printable(game).c_str());
        for (const std::string& m : romProblems)
            std::fprintf(stderr, "  %s\n", vorn::printable(m).c_str());
        machine.closeGame();
        return 1;
    }
    // The machine goes on where the last run stopped: the run leaves its snapshot and RAM file
    // beside the game at the end. A run without saving starts clean, so that it shows the same
    // whatever an earlier run left.
    const bool resumed = !noSave && machine.resumeFromSnapshot();
    std::printf("Zendry: running \"%s\" (%s) headless for %d machine second(s)%s\n",
                vorn::printable(machine.gameName()).c_str(), vorn::printable(machine.systemName()).c_str(),
                seconds, resumed ? ", resumed" : "");
    // A termination request only raises a flag; the run loop stops at the next slice and the
    // machine is saved and powered down on the way out.
    std::signal(SIGTERM, noteStopRequest);
    std::signal(SIGINT, noteStopRequest);
    const int32_t perSecond = machine.clockRate() > 0 ? machine.clockRate() : 1000000;
    for (int s = 0; s < seconds && !stopRequested; ++s) {
        // The demo is played a little: a coin in the first second, a spin in the second.
        const int press = !demo    ? -1
                          : s == 1 ? mpu4demo::kCoinSwitch[0]
                          : s == 2 ? mpu4demo::kStartSwitch
                                   : -1;
        for (int tick = 0; tick < 100 && !stopRequested; ++tick) {
            if (press >= 0 && tick == 0)
                machine.pressSwitch(press);
            if (press >= 0 && tick == 15)
                machine.releaseSwitch(press);
            machine.runSlice(perSecond / 100);
        }
        std::printf("  %2d s  display [%s]  lamps lit %3d  reels %d %d %d\n", s + 1, displayText().c_str(),
                    litLamps(), machine.reelPosition(0), machine.reelPosition(1), machine.reelPosition(2));
        // A line per machine second as it happens, also into a pipe.
        std::fflush(stdout);
    }
    if (stopRequested)
        std::printf("Zendry: stopped by a termination request\n");
    std::fflush(stdout);
    machine.powerDown();
    machine.closeGame();
    SnapshotWriter::instance().shutdown();
    return 0;
}
