// The program: opens the main window on the game named on the command line, or on the demo
// machine built beside the program, and plays it with sound. With --headless it runs the
// game for a few machine seconds instead and prints what its displays show.
#include "debugger/core/debugger.h"
#include "demo/mpu4demo.h"
#include "machine/base/buildinfo.h"
#include "machine/base/devswitches.h"
#include "machine/base/errorlog.h"
#include "machine/base/extendedlamp.h"
#include "machine/base/files.h"
#include "machine/host/machineapi.h"
#include "machine/host/machinehost.h"
#include "machine/host/settingsstore.h"
#include "machine/loader/loadgame.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

void usage()
{
    std::printf(
        "usage: zendry [--headless] [--seconds N] [--version] [game.gam]\n"
        "Opens a window that plays the game; with --seconds it closes after N seconds.\n"
        "With --headless it runs the game for N machine seconds (default 5) and prints its displays.\n"
        "Without a game file it runs the demo machine built with the program.\n");
}

std::string displayText(MachineHost& m)
{
    std::string s;
    for (int i = 0; i < 16; ++i) {
        const int c = m.alphaChar(i);
        s += c >= 0x20 && c < 0x7F ? static_cast<char>(c)
             : c >= 0 && c < 0x20  ? static_cast<char>(c + 0x40)
                                   : ' ';
    }
    return s;
}

int litLamps(MachineHost& m)
{
    int lit = 0;
    for (int lamp = 0; lamp < 256; ++lamp)
        lit += m.lampOn(lamp) ? 1 : 0;
    return lit;
}

// The main window on the game, for as long as the user keeps it open or, with --seconds, that
// many seconds. A game that does not load is told in the window, which opens without it.
int runWindow(int argc, char** argv, const std::string& game, int seconds, bool timed)
{
    QApplication app(argc, argv);
    int rc = 0;
    {
        MainWindow window(game.c_str(), nullptr);
        window.show();
        window.mainCabinet->setFocus();
        if (timed)
            QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
        rc = QApplication::exec();
    }
    defaultMachine().closeGame();
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    // The developer switch is settled and the developer environment cleared before anything
    // else reads a variable; the first settings read also fixes the settings key and file.
    std::string developer;
    if (vorn::settingsGet("DeveloperFeatures", developer) && developer == "1")
        vorn::setZidFeatures(true);
    vorn::clearDebugEnvironment();
    vorn::setLogHeader(vorn::startBanner());
    (void)vorn::diagnosticsFolder();

    int seconds = 5;
    bool timed = false, headless = false;
    std::string game;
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
        } else if (arg == "--version") {
            std::printf("%s\n", vorn::startBanner().c_str());
            return 0;
        } else if (arg == "--help") {
            usage();
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "Zendry: unknown option %s\n", vorn::printable(arg).c_str());
            usage();
            return 2;
        } else if (!game.empty()) {
            std::fprintf(stderr, "Zendry: one game at a time: %s and %s are both named\n",
                         vorn::printable(game).c_str(), vorn::printable(arg).c_str());
            usage();
            return 2;
        } else {
            game = arg;
        }
    }
    // The debugger serves the default machine; the write watch is a start-up diagnostic that
    // VORN_WW switches on for the whole run.
    debugger::installHostLink();
    debugger::reset();
    if (debugger::startWriteWatchFromEnvironment())
        std::printf("Zendry: write watch on\n");

    std::printf("%s\n", vorn::startBanner().c_str());
    std::printf("Zendry: built libraries: %s\n", ZENDRY_LIBRARY_LIST);

    const bool demo = game.empty();
    if (demo) {
        struct stat st {};
        if (::stat(ZENDRY_DEMO_GAME, &st) != 0) {
            std::printf("Zendry: no game named and the demo machine was not built.\n");
            return 0;
        }
        game = ZENDRY_DEMO_GAME;
    }

    installGameLoader();
    vorn::extendedLampCheck() = machineapi::isExtendedLamp;
    if (!headless)
        return runWindow(argc, argv, game, seconds, timed);
    MachineHost& machine = defaultMachine();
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
    std::printf("Zendry: running \"%s\" (%s) headless for %d machine second(s)\n",
                vorn::printable(machine.gameName()).c_str(), vorn::printable(machine.systemName()).c_str(),
                seconds);
    const int32_t perSecond = machine.clockRate() > 0 ? machine.clockRate() : 1000000;
    for (int s = 0; s < seconds; ++s) {
        // The demo is played a little: a coin in the first second, a spin in the second.
        const int press = !demo    ? -1
                          : s == 1 ? mpu4demo::kCoinSwitch[0]
                          : s == 2 ? mpu4demo::kStartSwitch
                                   : -1;
        for (int tick = 0; tick < 100; ++tick) {
            if (press >= 0 && tick == 0)
                machine.pressSwitch(press);
            if (press >= 0 && tick == 15)
                machine.releaseSwitch(press);
            machine.runSlice(perSecond / 100);
        }
        std::printf("  %2d s  display [%s]  lamps lit %3d  reels %d %d %d\n", s + 1,
                    displayText(machine).c_str(), litLamps(machine), machine.reelPosition(0),
                    machine.reelPosition(1), machine.reelPosition(2));
    }
    machine.closeGame();
    return 0;
}
