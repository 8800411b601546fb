/*
 * Holds the fixed table that ties a System name to its driver class, clock, load branch and ROM
 * limits, and searches it. A lookup takes the view from driverTable and hands it to selectDriver,
 * which walks it from the front and returns the first row whose name, video-ROM condition and
 * environment condition hold, so row order is part of the logic. Rows set by tests live in one
 * function-local vector, which replaces the built-in table as the view while it is not empty. The
 * message functions word two different refusals: a System that no row names, and a row whose board
 * cannot run.
 */
#include "machine/loader/driverfactory.h"

#include "base/diagswitch.h"
#include "drivers/acez80.h"
#include "drivers/leastz80.h"
#include "drivers/mach2000.h"
#include "drivers/tcoinmaster20.h"
#include "drivers/tecoin20.h"
#include "drivers/tsys1_20.h"
#include "machine/loader/branches.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace {

// Clock value for the rows below. It equals the default in DriverEntry, but a row has to spell it
// out because its fields are filled by position and later ones follow.
constexpr std::int32_t k1M = 1000000;
// Program spaces: the MPU1's whole 8 KiB bus, the 64 KiB of the 6800 and 6809 boards, the M1AB's
// two 64 KiB pages and the MPU4's 512 KiB of paged ROM.
constexpr std::uint64_t k8K = 0x2000, k64K = 0x10000, k128K = 0x20000, k512K = 0x80000;
// Goes into romUnit of the MPU4-family rows, whose program images come in whole multiples of 2048
// bytes. Rows that stop before that field keep 0, which accepts any size.
constexpr std::uint32_t k2K = 0x800;
// The processor of the boards this version has no core for.
constexpr const char* kTms9995 = "TMS9995";
// The M1 video board's 1.5 MiB of program ROM.
constexpr std::uint64_t kM1VideoProgram = 0x180000;

// Rows of one System with an environment switch: the switch's row first.
const DriverEntry kTable[] = {
    // 6809 and 6800 boards
    {"MPU4", nullptr, -1, 1, "TMPU4VID", 1720000, false, kMpu4VideoBranch, k512K, k2K},
    {"MPU4", "TAMB_MPU4_2005", 1, 0, "TMPU4", 1720000, false, kMpu4ClassicBranch, k512K, k2K},
    {"MPU4", nullptr, -1, 0, "TMPU4_20", 1720000, false, kMpu4Branch, k512K, k2K},
    {"MPU3", nullptr, -1, -1, "TMPU3", k1M, false, kMpu3Branch, k64K},
    {"MPU2", nullptr, -1, -1, "TMPU2_20", k1M, false, kMpu2Branch, k64K},
    {"MPU1", nullptr, -1, -1, "TMPU1", k1M, false, kMpu1Branch, k8K},
    {"spACE", "TAMB_SPACE_2005", 1, -1, "TSPACE", 2000000, false, kSpaceBranch, k64K},
    {"spACE", nullptr, -1, -1, "TSPACE20", 2000000, true, kSpace20Branch, k64K},
    {"M1AB", nullptr, -1, -1, "TM1A", 2000000, true, kM1abBranch, k128K},
    {"SCORPION1", nullptr, -1, -1, "TSCORPION1_20", k1M, true, kScorpion1Branch, k64K},
    {"SCORPION2", "TAMB_SC2_2005", 1, -1, "TSCORPION2", 2000000, false, kScorpion2ClassicBranch, k64K},
    {"SCORPION2", nullptr, -1, -1, "TSCORPION2_20", 2000000, true, kScorpion2Branch, k64K},
    {"SCORPION2VIDEO", nullptr, -1, -1, "TSCORPION2V", 2000000, true, kScorpion2Branch, k64K},
    {"SYS83", nullptr, -1, -1, "TSYS83_20", k1M, true, kSys83Branch, k64K},
    {"SYS85", nullptr, -1, -1, "TSYS85_20", k1M, true, kSys85Branch, k64K},
    {"BLACKBOX", nullptr, -1, -1, "TBLACKBOX20", k1M, false, kBlackboxBranch, k64K},
    // 68000-family boards
    {"MPU4DEALEM", nullptr, -1, -1, "TMPU4DEALEM", 1720000, false, kMpu4Branch, k512K, k2K},
    {"MPU4VIDEO", nullptr, -1, -1, "TMPU4VID", 1720000, false, kMpu4VideoBranch, k512K, k2K},
    {"MPU4PLASMA", nullptr, -1, -1, "TMPU4PLASMA", 1720000, false, kMpu4PlasmaBranch, k512K, k2K},
    {"IMPACT", nullptr, -1, -1, "TIMPACT", 10000000, true, kImpactBranch, 0x100000},
    {"IMPACTVIDEO", nullptr, -1, -1, "TIMPACTV", 10000000, true, kImpactBranch, 0x100000},
    {"SYS5", nullptr, -1, -1, "TSYS5", 8000000, true, kSys5Branch, 0x40000},
    {"SYS5VIDEO", nullptr, -1, -1, "TSYS5V", 8000000, true, kSys5VideoBranch, 0x420000},
    {"ASTRASYSA1", nullptr, -1, -1, "TSYSA1", 8389000, true, kSysa1Branch, 0x800000},
    {"GUAB", nullptr, -1, -1, "TGUAB", 8000000, false, kGuabBranch, k128K},
    {"MAYGAYM2", nullptr, -1, -1, "TMAYGAYM2", 16000000, true, kMaygayM2Branch, 0x40000},
    {"M1VIDEO", nullptr, -1, -1, "TM1VIDEO", 8000000, true, kM1VideoBranch, kM1VideoProgram},
    {"PLUTO5", nullptr, -1, -1, "TPluto5", 16000000, false, kPluto5Branch, 0x200000},
    {"MPU5", nullptr, -1, -1, "TMPU5", 8389000, false, kMpu5Branch, 0x800000},
    {"MPU6", "TAMB_MPU6_OLD", 1, -1, "TMPU6", 66000000, false, kMpu6OldBranch, 0x600000},
    {"SCORPION4", nullptr, -1, -1, "TSCORPION4", 16670000, false, kScorpion4Branch, 0x200000},
    // ColdFire boards
    {"MPU6", nullptr, -1, -1, "TMPU6_20", 80000000, false, kMpu6Branch, 0x800000},
    {"SCORPION5", nullptr, -1, -1, "TSCORPION5_20", 40000000, false, kScorpion5Branch, 0x1000000},
    {"ADDER5", nullptr, -1, -1, "TSCORPION5_20", 40000000, false, kScorpion5Branch, 0x1000000},
    {"PLUTO6", nullptr, -1, -1, "TPluto6", 40000000, false, kPluto6Branch, 0x200000},
    // Z80 and Z180 boards
    {"ACE1", "TAMB_ACE1_2005", 1, -1, "TACE1", 4000000, false, kAceZ80Branch, kAce1Map.romSize},
    {"SYS1", "TAMB_ACE1_2005", 1, -1, "TACE1", 4000000, false, kAceZ80Branch, kAce1Map.romSize},
    {"ACE1", nullptr, -1, -1, "TSYS1_20", 4000000, false, kSys1Z80Branch, kSys1Z80Map.romSize},
    {"SYS1", nullptr, -1, -1, "TSYS1_20", 4000000, false, kSys1Z80Branch, kSys1Z80Map.romSize},
    {"PROCONN", "TAMB_PROCONN_2005", 1, -1, "TProconn", 3686400, false, kAceZ80Branch, kProconnMap.romSize},
    {"PROCONN", nullptr, -1, -1, "TPROCONN20", 3686400, true, kSys1Z80Branch, kProconn20Map.romSize},
    {"Proconn", nullptr, -1, -1, "TProconn", 3686400, false, kAceZ80Branch, kProconnMap.romSize},
    {"ProConn", nullptr, -1, -1, "TProconn", 3686400, false, kAceZ80Branch, kProconnMap.romSize},
    {"ELECTROCOIN", nullptr, -1, -1, "TECOIN20", 4000000, false, kSys1Z80Branch, kEcoinMainMap.romSize},
    {"MMM", nullptr, -1, -1, "TMMM20", 2500000, false, kLeastZ80Branch, kMmm20Map.romSize},
    {"INDER", nullptr, -1, -1, "TINDER20", 3680000, false, kLeastZ80Branch, kInder20Map.romSize},
    {"ACEVIDEO", nullptr, -1, -1, "TACEVIDEO20", 2500000, false, kAceZ80Branch, kAceVideoMap.romSize},
    {"COINMASTER", nullptr, -1, -1, "TCOINMASTER20", 3500000, false, kSys1Z80Branch,
     kCoinmaster20Map.romSize},
    {"WHITTAKER", nullptr, -1, -1, "TWHITTAKER", 2000000, false, kLeastZ80Branch, kWhittakerMap.romSize},
    {"TRIDENT", nullptr, -1, -1, "TTRIDENT", 4000000, false, kLeastZ80Branch, kTridentMap.romSize},
    {"CLEARTONE", nullptr, -1, -1, "TCLEARTONE", 2000000, true, kLeastZ80Branch, kCleartoneMap.romSize},
    {"SUMMITVIDEO", nullptr, -1, -1, "TSUMMITVID", 4000000, false, kLeastZ80Branch, kSummitVidMap.romSize},
    {"MARIANVIDEO", nullptr, -1, -1, "TMARIANVID", 3000000, false, kLeastZ80Branch, kMarianVidMap.romSize},
    {"PHOENIX", nullptr, -1, -1, "TPHOENIX20", 6144000, true, kPhoenixBranch, k64K},
    {"PHOENIX2", nullptr, -1, -1, "TPHOENIX2_20", 6144000, true, kPhoenixBranch, k64K},
    {"OXO", nullptr, -1, -1, "TOXO", 6144000, true, kPhoenixBranch, k64K},
    // Other boards
    {"MPS2", nullptr, -1, -1, "TMPS2", 1500000, false, nullptr, 0, 0, kTms9995},
    {"SYS80", "TAMB_SYS80_2005", 1, -1, "TSYS80", 2500000, false, nullptr, 0, 0, kTms9995},
    {"SYSTEM80", "TAMB_SYS80_2005", 1, -1, "TSYS80", 2500000, false, nullptr, 0, 0, kTms9995},
    {"SYS80", nullptr, -1, -1, "TSYS80_20", 2500000, false, nullptr, 0, 0, kTms9995},
    {"SYSTEM80", nullptr, -1, -1, "TSYS80_20", 2500000, false, nullptr, 0, 0, kTms9995},
    {"SRU", nullptr, -1, -1, "TSRU20", 1500000, false, nullptr, 0, 0, kTms9995},
    {"MARIAN", nullptr, -1, -1, "TMARIAN", 3000000, false, nullptr, 0, 0, kTms9995},
    {"MACH2000A", nullptr, -1, -1, "TMACH2000A20", 2000000, false, kMach2000Branch, kMach2000AMap.romSize},
    {"MACH2000E", nullptr, -1, -1, "TMACH2000E20", k1M, false, kMach2000Branch, kMach2000EMainMap.romSize},
    {"IGTS+", nullptr, -1, -1, "TIGTSPLUS_20", 833000, false, kIgtsPlusBranch, k64K},
    {"IGTS2000", nullptr, -1, -1, "TIGTS2000_20", 8000000, false, nullptr, 0, 0, "i960"},
    {"ELECTRO", nullptr, -1, -1, "TELECTRO20", k1M, false, kElectroBranch},
    {"PCLMAXI", nullptr, -1, -1, "TPCLMAXI20", 500000, false, nullptr, 0, 0, "INS8060"},
    {"ACE100", nullptr, -1, -1, "TACE100", 92589, false, nullptr, 0, 0, "4040"},
    {"SUMMIT", nullptr, -1, -1, "TSUMMIT", 333333, false, nullptr, 0, 0, "MCS-48"},
    {"ACE1000", nullptr, -1, -1, "TACE1000", 400000, false, nullptr, 0, 0, "MCS-48"},
    {"EPOCH", nullptr, -1, -1, "TEPOCH20", 16000000, false, nullptr, 0, 0, "H8/300"},
};

} // namespace

namespace {
// Storage shared by driverTable and setTestDriverRows. The vector is built on the first call and
// starts empty, which stands for "no test rows, use kTable".
std::vector<DriverEntry>& testTable()
{
    static std::vector<DriverEntry> table;
    return table;
}
} // namespace

// Returns a view, not a copy. While test rows are set it points into the vector, so that view and
// any row pointer taken from it must be dropped before setTestDriverRows runs again.
DriverTable driverTable()
{
    const std::vector<DriverEntry>& t = testTable();
    return t.empty() ? DriverTable(kTable) : DriverTable(t);
}

// Each call replaces the rows of the one before, and an empty span brings back the plain built-in
// table. Entries are copied but their text is not: the system name, class and switch strings must
// outlive the table. The span must not point into the vector itself, since assign overwrites the
// elements it would be reading.
void setTestDriverRows(std::span<const DriverEntry> rows)
{
    std::vector<DriverEntry>& t = testTable();
    t.assign(rows.begin(), rows.end());
    // The built-in rows go behind the test rows because the first match wins: a test row named
    // "MPU4" then hides the built-in ones, while a System the tests don't mention is still found.
    // With no test rows the vector has to stay empty, as driverTable takes that as its cue to use
    // kTable.
    if (!t.empty())
        t.insert(t.end(), std::begin(kTable), std::end(kTable));
}

// The result points into the table that was passed in. A row that comes back may still have a null
// branch, as "MPS2" does, so the branch must be checked before it is called.
const DriverEntry* selectDriver(DriverTable table, std::string_view system, bool hasVideoRoms)
{
    for (const DriverEntry& e : table) {
        // The comparison is exact, so "MPU4" does not pick up "MPU4VIDEO", and "PROCONN",
        // "Proconn" and "ProConn" each need a row of their own.
        if (e.system != system)
            continue;
        // A value of -1 skips this test. For "MPU4" with video ROMs the first row (1) matches and
        // gives TMPU4VID; without them that row is passed over and the rows marked 0 are tried.
        // The video row stands first and has no switch, so TAMB_MPU4_2005 does not affect a game
        // with video ROMs.
        if (e.videoRoms >= 0 && (e.videoRoms == 1) != hasVideoRoms)
            continue;
        // A row without a switch stops at the null check and matches whatever the environment
        // holds, so it must stand behind the switched row of the same System. For "SCORPION2" with
        // TAMB_SC2_2005 set, the row with envSet 1 gives TSCORPION2; with it unset, that row is
        // skipped and the next gives TSCORPION2_20.
        if (e.env && e.envSet >= 0 && vorn::environmentSet(e.env) != (e.envSet == 1))
            continue;
        return &e;
    }
    // Null means that no row fits, which is a different case from a row that is found but has no
    // branch.
    return nullptr;
}

std::string unsupportedSystemMessage(std::string_view system)
{
    // An empty name gets its own sentence, as the general one would quote nothing between its
    // marks.
    if (system.empty())
        return "the game file (.gam) names no System";
    return "its system \"" + std::string(system) + "\" is not supported by this version of VORN";
}

std::string notEmulatedMessage(const DriverEntry& entry)
{
    // Passing entry.system picks the string_view overload, so this is no recursion. The check also
    // keeps a null pointer out of the string concatenation below, where it would be undefined
    // behaviour.
    if (!entry.missingProcessor)
        return notEmulatedMessage(entry.system);
    // For the "ACE100" row this reads "the ACE100 board is not emulated in this version: it needs
    // a 4040 processor, which this version does not have".
    return "the " + std::string(entry.system) + " board is not emulated in this version: it needs a " +
           entry.missingProcessor + " processor, which this version does not have";
}

std::string notEmulatedMessage(std::string_view system)
{
    return "the " + std::string(system) + " board is not emulated in this version";
}
