// Runs settings-store commands in a fresh process, one after another, printing one line each:
//   key | get NAME | set NAME VALUE | raw KEY NAME | has-older | import | typed NAME KIND VALUE
//   | notice | flag NAME | set-int NAME VALUE | slow-slice MS (one worker slice whose hook takes MS
//   milliseconds, its log on stdout)
#include "machine/host/generalsettings.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machineworker.h"
#include "machine/host/settingsstore.h"

#include <QSettings>
#include <QStringList>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// A clock that moves only when told to.
class ManualClock final : public WorkerClock {
public:
    int64_t now() override { return t; }
    void sleepUntil(int64_t deadline) override { t = deadline; }
    int64_t t = 0;
};

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string cmd = argv[i];
        auto arg = [&](int k) { return i + k < argc ? std::string(argv[i + k]) : std::string(); };
        if (cmd == "key") {
            std::printf("%s|%s|%s\n", vorn::settingsKey().c_str(), vorn::olderSettingsKey().c_str(),
                        vorn::settingsFilePath().c_str());
        } else if (cmd == "get") {
            std::string v = "(unchanged)";
            bool ok = vorn::settingsGet(arg(1), v);
            std::printf("%d %s\n", ok, v.c_str());
            i += 1;
        } else if (cmd == "set") {
            std::printf("%d\n", vorn::settingsSet(arg(1), arg(2)));
            i += 2;
        } else if (cmd == "raw") {
            std::string v = "(unchanged)";
            bool ok = vorn::readRegistryText(arg(1), arg(2), v);
            std::printf("%d %s\n", ok, v.c_str());
            i += 2;
        } else if (cmd == "flag") {
            std::printf("%d\n", vorn::readSettingFlag(arg(1)));
            i += 1;
        } else if (cmd == "set-int") {
            std::printf("%d\n", vorn::writeSettingInt(arg(1), std::stoi(arg(2))));
            i += 2;
        } else if (cmd == "notice") {
            const std::string n = vorn::takeSettingsNotice();
            std::printf("%s\n", n.empty() ? "(none)" : n.c_str());
        } else if (cmd == "has-older") {
            std::printf("%d\n", vorn::hasOlderSettings());
        } else if (cmd == "import") {
            std::vector<std::string> names;
            unsigned n = vorn::importOlderSettings(&names);
            std::printf("%d", static_cast<int>(n));
            for (const auto& name : names)
                std::printf(" %s", name.c_str());
            std::printf("\n");
        } else if (cmd == "typed") {
            // Values as Qt-side writers store them.
            auto s = vorn::openSettings();
            std::string kind = arg(2);
            QString name = QString::fromStdString(arg(1));
            QString value = QString::fromStdString(arg(3));
            if (kind == "int")
                s->setValue(name, value.toInt());
            else if (kind == "bytes")
                s->setValue(name, value.toUtf8());
            else if (kind == "list")
                s->setValue(name, value.split(QLatin1Char(',')));
            else
                s->setValue(name, value);
            s->sync();
            std::printf("%d\n", s->status() == QSettings::NoError);
            i += 3;
        } else if (cmd == "slow-slice") {
            const int64_t ms = std::stoll(arg(1));
            ManualClock clock;
            MachineContext machine;
            MachineWorker worker(&machine, 1000, &clock);
            worker.setBeforeSliceHook([&](MachineContext*) { clock.t += ms * 1000000; });
            std::fflush(stdout);
            ::dup2(1, 2); // the log goes to the standard error stream
            TicketLock held(worker.lock());
            worker.workerSlice(0);
            std::printf("sliced\n");
            i += 1;
        } else {
            std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
            return 2;
        }
    }
    return 0;
}
