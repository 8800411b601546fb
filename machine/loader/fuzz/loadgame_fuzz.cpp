// Loads arbitrary bytes as a game file onto a machine with a driver of the fuzzer's own: every
// load either fails with a reason or attaches a driver, the RAM file it keeps for writing never
// lies outside the game's folder, and neither do the ROM images and the layout it takes.
#include "machine/loader/gamefile.h"
#include "machine/loader/tests/loaderfixture.h"

#include <cstdio>
#include <filesystem>
#include <stdlib.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The folder goes with the process: a smoke run starts dozens of these.
    static const struct Folder {
        std::string path;
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } folderKeeper = [] {
        char tmpl[] = "/tmp/zendry-loadgame-fuzz-XXXXXX";
        if (!::mkdtemp(tmpl))
            return Folder{};
        const std::string f = tmpl;
        loadertest::writeBytes(f + "/prog.bin", std::string(64, '\x01'));
        loadertest::writeBytes(f + "/game.ram", std::string(2048, '\x02'));
        return Folder{f};
    }();
    if (folderKeeper.path.empty())
        return 0;
    const std::string& folder = folderKeeper.path;
    // Kept to the end of the process: its driver logs into a static that may go first.
    static loadertest::Machine& machine = *new loadertest::Machine;
    const std::string path = folder + "/game.gam";
    loadertest::writeBytes(path, std::string(reinterpret_cast<const char*>(data), size));
    loadertest::events().clear();
    std::FILE* out = std::freopen("/dev/null", "w", stdout);
    const bool ok = machine.load(path);
    if (out)
        std::fflush(stdout);
    MachineHost& h = *machine.host;
    if (!ok && h.lastLoadError().empty())
        __builtin_trap();
    if (ok && (!h.driver() || h.gameFilePath() != path))
        __builtin_trap();
    const auto inside = [](const std::string& file) {
        const std::string normal = std::filesystem::path(file).lexically_normal().generic_string();
        return normal.compare(0, folder.size() + 1, folder + "/") == 0;
    };
    if (ok && !h.layoutPath().empty() && !inside(h.layoutPath()))
        __builtin_trap();
    for (const std::string& rom : ok ? h.romList : std::vector<std::string>{})
        if (!inside(rom))
            __builtin_trap();
    if (ok && !h.ramPath.empty()) {
        if (h.ramPath.compare(0, folder.size() + 1, folder + "/") != 0 ||
            climbsOutOfFolder(h.ramPath.substr(folder.size() + 1)))
            __builtin_trap();
    }
    return 0;
}
