/*
 * Decides whether a game starts with boot assistance and hands the machine the keys for it, taken
 * from the captions and switch numbers of the layout's buttons.
 */
#include "machine/loader/bootassistsetup.h"

#include "base/diagswitch.h"
#include "layout/layout.h"
#include "machine/host/bootassist.h"
#include "machine/host/machinehost.h"

#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

bool bootAssistWanted(const std::string& system, const std::string& ramPath)
{
    if (system != "EPOCH" || vorn::environmentSet("TAMB_NO_BOOTASSIST"))
        return false;
    std::error_code ec;
    // A failed file_size returns the largest value, which would pass as non-empty, so the error
    // code is checked last. A file that cannot be read counts as missing.
    const bool ramFile = !ramPath.empty() && std::filesystem::is_regular_file(ramPath, ec) &&
                         std::filesystem::file_size(ramPath, ec) > 0 && !ec;
    return !ramFile;
}

void setupBootAssist(MachineHost& host, const tamb::Layout* layout, bool on)
{
    std::vector<std::pair<std::string, int>> buttons;
    if (layout) {
        for (const auto& b : layout->buttons)
            buttons.emplace_back(b.caption, b.switchNumber);
    }
    std::vector<int32_t> keys, more;
    bootAssistKeys(buttons, keys, more);
    // Runs with assistance off too. The key lists are moved away here, so the print below reads
    // the host's copy.
    host.boot.restart(on, std::move(keys), std::move(more));
    if (on && vorn::environmentSet("TAMB_KEYS")) {
        std::fprintf(stderr, "[boot assist] on, keys");
        for (int32_t k : host.boot.keys)
            std::fprintf(stderr, " %d", k);
        std::fprintf(stderr, "\n");
    }
}
