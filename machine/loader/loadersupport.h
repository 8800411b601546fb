#pragma once
// Small routines the loader's platform branches and the hooks they install share: the NVRAM
// image and companion files beside the RAM file, a numbered value from a text, the host's coin
// and note mechs, fixed sound-stream clocks, and the award display text of the status lines.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/bfmdotvfd.h"
#include "machine/host/machinehost.h"

class MachineHost;
class Sample;
struct GameFileInfo;
struct Z20CoinMech;

// Reads the NVRAM image from path. A file of the NVRAM's size loads whole; a longer one loads its
// last bytes when the tail rule is set. Anything else is refused with a message in error (and
// logged), leaving the NVRAM untouched. A missing file is no error: loaded stays false.
struct RamFileResult {
    bool ok = true;
    bool loaded = false;
    std::string error;
};
// A file of olderLength bytes (shorter than the NVRAM: an older board's file, 0 for none) fills
// the NVRAM's first bytes and zeroes the rest.
RamFileResult readRamImage(const std::string& path, std::uint8_t* nvram, std::size_t length, bool tailRule,
                           std::size_t olderLength = 0);

// Writes base + "." + name atomically; on failure logs "cannot write the companion file" and
// the path and returns false (the old file stays).
bool writeCompanionFile(const std::string& base, std::string_view name, const void* data, std::size_t length);

// The number after the quoted name and its colon in text, from position start; def when absent
// or not a number.
int textIntValue(std::string_view text, std::string_view name, int def, std::size_t start = 0);

// The host's coin mech, timed by the host's run slice: pulses drive switch-matrix byte row
// (-1: none) for closed + open ms, released when open ms remain, then gap ms of dead time. The
// note mech has no gap. Both tick once per millisecond of machine time.
// It also routes layout coin buttons (board.inputs.button) to the mech and reports row as the keypad
// column.
void initCoinMech(MachineHost& host, int row, int closedMs, int openMs, int gapMs);
// The batch entry of a board that runs many instructions a call: the host's step loop around the
// board's own step, which it calls directly. `step` does what the board's step row does.
template <class Step> std::function<void(uint32_t, int32_t, int32_t&)> batchOf(MachineHost& host, Step step)
{
    return [&host, step](uint32_t start, int32_t cycles, int32_t& steps) {
        steps = host.runSteps(start, cycles > 0 ? static_cast<uint32_t>(cycles) : 0u, step);
    };
}
// The M1AB's coin pattern for a layout code and switch: codes without bit 8 on switches below 7
// have their low nibble reversed and keep bit 4; the rest pass unchanged.
std::uint32_t m1abCoinPattern(int code, int switchOrKey);
void initNoteMech(MachineHost& host, int row, int closedMs, int openMs);

// The next frame a BFM dot VFD published, for the host's dot-row reader: its brightness, and
// its 96 columns when they changed. A reader that fell a whole ring behind gets the screen as
// it stands. False when nothing new was published.
bool popDotVfdFrame(Z20BfmDotVfd& vfd, DotRowEntry& out);

// The sound kinds the early boards bind the machine's sampled-sound engine under.
enum class SampleEngineKind : int {
    Mpu3 = 1,
    M1a = 4,
    Sys85 = 13,
    Mpu2 = 24, // the MPU1 shares it
    Sys83 = 28,
    Blackbox = 40,
    Pluto5 = 38,
    Mmm = 23,
    Inder = 44,
    Scorpion5 = 26,
    Adder5 = 27,
    Mach2000E = 17,
    Mach2000A = 22,
    AceVideo = 31,
    Mpu6, // the snooping path's tunes; the kind has no number of its own
};
// The machine's sampled-sound engine as a driver of system keeps it (null when the machine has
// none). Every kind binds the same engine, the one the loader decoded the game's sound into.
[[nodiscard]] Sample* bindSampleEngine(MachineHost& host, std::string_view system, SampleEngineKind kind);

// The board's meter and triac banks count into this machine's hooks, not the process's: one
// machine of an in-process set never counts on another's meters.
template <class... Banks> void bindMeterHooks(MachineHost& host, Banks&... banks)
{
    ((banks.hooks = host.globals.statusHooks), ...);
}

// The chip clock a platform's sound stream runs at, 0 for a platform without a fixed one.
std::int32_t fixedSoundClock(std::string_view system);

// Whether the first Sound file starts with the uPD7759 speech header at byte 1.
bool soundRomHasSpeechHeader(const GameFileInfo& info);

// The award display of a 600-lamp board as fifteen four-digit groups and the lit count.
std::string awardDisplayText(const std::uint8_t* lamps, std::size_t lampCount);
// The first lamp of each of the award display's fifteen groups: four digits of eight lamps each
// (segments a-g, then the point).
inline constexpr std::array<int, 15> kAwardDisplayGroupLamps = {
    1973, 1934, 1895, 1858, 1819, 1782, 1740, 1701, 1662, 1623, 1584, 1545, 1506, 1467, 1428};

// Before a load: the host's display frame caches forget the last game's frames.
void clearDisplayTrackers(MachineHost& host);

// A load warning of a branch: printed, logged and kept among the load's warnings, made safe to
// print first.
void branchWarning(MachineHost& host, const std::string& raw);

// A board's program ROMs: the game's ROM files without those its DOTROM lines name (a dot-matrix
// or question board's, never the main processor's).
std::vector<std::string> programRomFiles(const GameFileInfo& game);

// Appends a ROM name to the list and gives its index.
int addRomName(std::vector<std::string>& list, std::string name);
