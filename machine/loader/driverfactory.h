#pragma once
// The driver factory: which driver a game's System name builds, the clock its branch starts
// from and who decodes its sound ROMs. A table, first matching row wins; rows of platforms whose
// driver is not in this build have no branch and are refused by name.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct LoadContext;

// Builds, wires and attaches the driver of one platform; false fails the load (lastError says
// why, or stays empty when the branch printed its own reason).
using DriverBranch = bool (*)(LoadContext& load);

struct DriverEntry {
    std::string_view system;    // exact, case-sensitive
    const char* env = nullptr;  // environment switch the row depends on, or none
    std::int8_t envSet = -1;    // -1 any, 0 the switch unset, 1 set
    std::int8_t videoRoms = -1; // -1 any, 0 no VIDROM line, 1 at least one
    const char* driverClass = "";
    std::int32_t clock = 1000000;
    bool ownSound = false; // the branch loads its sound ROMs itself
    DriverBranch branch = nullptr;
    // What the board's program ROMs can fill together, in bytes; 0 for a board whose program is
    // no ROM. An image past it is cut by the board and told by the loader.
    std::uint64_t programSpace = 0;
    // The size every program image of the board is a whole number of (its smallest chip); 0
    // when the board takes any size.
    std::uint32_t romUnit = 0;
    // For a board this version cannot run because it has no core for its processor: that
    // processor, which the refusal names.
    const char* missingProcessor = nullptr;
};

using DriverTable = std::span<const DriverEntry>;

// The table of this build, behind the rows tests added.
DriverTable driverTable();
// Rows that tests put ahead of the build's table (the test machine "TESTRIG"); the program adds
// none. Not to be called while a game loads.
void setTestDriverRows(std::span<const DriverEntry> rows);
// The row a System picks, or null when no row names it. Environment switches count as set when
// the variable exists, whatever its value.
const DriverEntry* selectDriver(DriverTable table, std::string_view system, bool hasVideoRoms);
// The refusal of a System no row names ("the game file (.gam) names no System" when empty).
std::string unsupportedSystemMessage(std::string_view system);
// The refusal of a known System whose driver is not in this build.
std::string notEmulatedMessage(std::string_view system);
// The same for a row: names the processor the board needs when the row says which is missing.
std::string notEmulatedMessage(const DriverEntry& entry);
