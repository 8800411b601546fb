/*
 * Looks up System names in fixed tables and sets bits in the host's switch matrix. The switch
 * functions all end in one helper that checks the range, so a list from the environment can't
 * write outside the 16 bytes of switches 0 to 127. The power-on switches are applied in layers,
 * and a later layer overrides an earlier one.
 */
#include "machine/loader/machinesetup.h"

#include "base/diagswitch.h"
#include "base/platforms.h"
#include "machine/host/machinehost.h"

#include <cstdlib>
#include <string>

int platformNumber(std::string_view system)
{
    // Starts at 1 because 0 is the answer for an unknown name.
    for (std::size_t i = 1; i < vorn::kPlatformNames.size(); ++i) {
        if (system == vorn::kPlatformNames[i])
            return static_cast<int>(i);
    }
    // Older or variant names that share a platform's cabinet wiring.
    struct Alias {
        std::string_view name, as;
    };
    static constexpr Alias kAliases[] = {
        {"SYS80", "SYSTEM80"},     {"ACE1", "SYS1"},       {"SYS5VIDEO", "SYS5"},
        {"IMPACTVIDEO", "IMPACT"}, {"MPU4DEALEM", "MPU4"}, {"SCORPION2VIDEO", "SCORPION2"},
    };
    for (const Alias& a : kAliases) {
        // The recursion is one level deep, as no target name in the table is itself an alias. Keep
        // it so when adding a row, or two rows could call each other without end.
        if (system == a.name)
            return platformNumber(a.as);
    }
    return 0;
}

bool canRunInProcessSet(std::string_view system)
{
    static constexpr std::string_view kEligible[] = {
        "MPU4",
        "MPU5",
        "SCORPION4",
        "ASTRASYSA1",
        "PLUTO6",
        "TESTRIG",
        "MPU1",
        "MPU2",
        "MPU3",
        "SYS83",
        "SYS85",
        "BLACKBOX",
        "SCORPION1",
        "SCORPION2",
        "SCORPION2VIDEO",
        "M1AB",
        "ELECTRO",
        // The least boards whose drivers keep all their state in the machine.
        "ACEVIDEO",
        "PHOENIX",
        "PHOENIX2",
        "OXO",
        "IGTS+",
    };
    for (std::string_view name : kEligible) {
        if (system == name)
            return true;
    }
    return false;
}

namespace {

// Switch 14 is byte 1 (14 >> 3), bit 6 (14 & 7). A null matrix or a number out of range changes
// nothing.
void setSwitch(MachineHost& host, int sw, bool close)
{
    uint8_t* m = host.matrix();
    if (!m || sw < 0 || sw > 127)
        return;
    const auto bit = static_cast<uint8_t>(1u << (sw & 7));
    if (close)
        m[sw >> 3] |= bit;
    else
        m[sw >> 3] &= static_cast<uint8_t>(~bit);
}

} // namespace

void applySwitchList(MachineHost& host, const char* text, bool close)
{
    if (!text)
        return;
    const std::string_view list(text);
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find_first_of(",; ", start);
        if (end == std::string_view::npos)
            end = list.size();
        // Two separators in a row make an empty item, which is skipped: "3, 14" names just 3 and
        // 14. Without this test the gap would read as switch 0.
        if (end > start) {
            const std::string item(list.substr(start, end - start));
            // atoi's reading, without its overflow: "x" is switch 0, huge numbers are ignored.
            const long long v = std::strtoll(item.c_str(), nullptr, 10);
            if (v >= 0 && v <= 127)
                setSwitch(host, static_cast<int>(v), close);
        }
        start = end + 1;
    }
}

// The order matters: a switch named in both lists ends up open, since the clear list comes last.
// TAMB_NOSWDEF leaves out the defaults but not the two lists.
void applyDefaultSwitches(MachineHost& host)
{
    if (!vorn::environmentSet("TAMB_NOSWDEF")) {
        for (int sw : host.defaultSwitches)
            setSwitch(host, sw, true);
    }
    if (const auto set = vorn::environmentText("TAMB_SETSW"))
        applySwitchList(host, set->c_str(), true);
    if (const auto clear = vorn::environmentText("TAMB_CLRSW"))
        applySwitchList(host, clear->c_str(), false);
}
