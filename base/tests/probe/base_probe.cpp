// Runs one platform service in a process of its own, for the tests that need a fresh process
// (once-per-process values, environment clean-up) or a second process (shared log).
#include "base/devswitches.h"
#include "base/errorlog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv)
{
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "clearenv") {
        // Prints the count removed, then the names left.
        int removed = vorn::clearDebugEnvironment();
        std::printf("%d\n", removed);
        for (char** e = environ; e && *e; ++e) {
            const char* eq = std::strchr(*e + (**e ? 1 : 0), '=');
            std::printf("%.*s\n", eq ? static_cast<int>(eq - *e) : static_cast<int>(std::strlen(*e)), *e);
        }
        return 0;
    }
    if (cmd == "startup") {
        // As the program starts: the developer environment goes, then a line is logged and the
        // diagnostics folder made. Prints the user data folder and the log's path.
        vorn::clearDebugEnvironment();
        vorn::setLogHeader("---- probe ----");
        (void)vorn::diagnosticsFolder();
        vorn::logError("started");
        std::printf("%s\n%s\n", vorn::userDataDir().c_str(), vorn::errorLogPath().c_str());
        return 0;
    }
    if (cmd == "scripted") {
        std::printf("%d\n", vorn::isScriptedRun());
        return 0;
    }
    if (cmd == "cleanscripted") {
        // As the program starts: asked before the clean-up, as the first settings read does, and
        // again after it. Prints both answers, the switches that make it scripted and the names
        // the clean-up removed.
        vorn::cleanUpFollows();
        const bool before = vorn::isScriptedRun();
        std::vector<std::string> removed;
        vorn::clearDebugEnvironment(&removed);
        std::string names;
        for (const std::string& n : removed)
            names += (names.empty() ? "" : ",") + n;
        std::printf("%d %d [%s] [%s]\n", before, vorn::isScriptedRun(), vorn::scriptedRunSwitches().c_str(),
                    names.c_str());
        return 0;
    }
    if (cmd == "programstart") {
        // The program's order: the user data folder is first asked for (by the settings read)
        // before the clean-up; a line is logged after it. Prints the folder.
        vorn::cleanUpFollows();
        const std::string folder = vorn::userDataDir();
        vorn::clearDebugEnvironment();
        vorn::logError("started");
        std::printf("%s\n", folder.c_str());
        return 0;
    }
    if (cmd == "userdata") {
        std::printf("%s\n", vorn::userDataDir().c_str());
        return 0;
    }
    if (cmd == "log" && argc > 3) {
        // log <count> <tag>: lines of different lengths, so a torn line shows.
        int count = std::atoi(argv[2]);
        vorn::setLogHeader("---- probe ----");
        for (int i = 0; i < count; ++i)
            vorn::logError(std::string(argv[3]) + " " + std::to_string(i) + " " + std::string(i % 97, 'x') +
                           " end");
        return 0;
    }
    std::fprintf(stderr, "usage: base_probe clearenv | startup | userdata | log <count> <tag>\n");
    return 2;
}
