/*
 * Keeps the developer switch and strips developer variables from the process environment at
 * start-up. The clean-up first saves the user data folder's variable, then asks the switch,
 * removes the matching names, and last has the scripted-run decision made from what remains. That
 * order matters, since both the folder's variable and the switch's own carry developer prefixes.
 */
#include "base/devswitches.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vorn {

namespace {

constexpr std::array<std::string_view, 74> kPrefixes = {
    "TAMB_",      "VORN_",       "PROBE_",  "STATE_",  "MPU2_",   "MPU4_",    "MPU5_",     "MPU6_",
    "MMM_",       "INDER_",      "IMPACT_", "IGTS_",   "M68340_", "MCS51_",   "MACH2000_", "PLUTO5_",
    "PLUTO6_",    "P5V_",        "SPACE_",  "SRU_",    "SYS1_",   "SYS5_",    "SYS80_",    "SYS83_",
    "SYS85_",     "SYSA1_",      "S80_",    "SC1_",    "SC2_",    "EPOCH_",   "PHOENIX_",  "PROCONN_",
    "ELECTRO_",   "COINMASTER_", "BB_",     "BARBUS_", "CCTALK_", "PIC_",     "SERIAL_",   "TMS_",
    "SEC_",       "SWITCH_",     "LINK_",   "PC_",     "ALPHA_",  "FANCY_",   "SEG_",      "SEGBLOCK_",
    "REEL_",      "LAYOUT_",     "IMAGE_",  "FIND_",   "DFM_",    "TT_",      "TQ_",       "MP_",
    "KEBSET_",    "KEBTOP_",     "KEB_",    "LOTI3P_", "RG_",     "TTT_",     "W777_",     "ACEVIDEO_",
    "IGTS2000_",  "I960_",       "QUART_",  "DS1904_", "RTC_",    "PCLMAXI_", "OXO_",      "MARIANVID_",
    "SUMMITVID_", "QUIZ_BOT",
};

std::atomic<bool>& zidSwitch()
{
    // Read once, at the first call. The clean-up asks before it removes anything, so the answer
    // outlives the removal of TAMB_ZID_FEATURES itself.
    static std::atomic<bool> on = environmentIsOne("TAMB_ZID_FEATURES");
    return on;
}

} // namespace

std::span<const std::string_view> developerPrefixes()
{
    return kPrefixes;
}

bool hasDeveloperPrefix(std::string_view name)
{
    // Only the start of the name counts: "MPU4_TRACE" matches "MPU4_", while "MY_MPU4_" matches
    // nothing.
    for (std::string_view p : kPrefixes) {
        if (name.starts_with(p))
            return true;
    }
    return false;
}

bool zidFeaturesEnabled()
{
    return zidSwitch().load();
}

void setZidFeatures(bool on)
{
    zidSwitch().store(on);
}

int clearDebugEnvironment(std::vector<std::string>* removedNames)
{
    // The user data folder the user named stays where it was pointed. Whether the run is a
    // scripted one is decided from what is left, so that a switch that is gone saves nothing less.
    keepUserDataOverride();
    if (zidFeaturesEnabled()) {
        decideScriptedRun();
        return 0;
    }
    // The names are copied first and removed in a second pass: unsetenv changes the array that
    // environ points to, which must not happen during the walk.
    std::vector<std::string> names;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        if (entry.size() <= 1)
            continue;
        // From the second character, so that a name beginning with "=" keeps it.
        auto eq = entry.find('=', 1);
        if (eq == std::string_view::npos)
            continue;
        std::string_view name = entry.substr(0, eq);
        if (hasDeveloperPrefix(name))
            names.emplace_back(name);
    }
    int removed = 0;
    for (const std::string& name : names) {
        // A variable that could not be removed is neither counted nor listed.
        if (::unsetenv(name.c_str()) != 0)
            continue;
        ++removed;
        if (removedNames)
            removedNames->push_back(name);
    }
    decideScriptedRun();
    return removed;
}

} // namespace vorn
