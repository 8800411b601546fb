/*
 * Compares the size of each saved type in this build with the size its visitor was made for, and
 * turns save states off when one differs. The rows sit in one constant table; a comparison walks
 * them and builds the text that names the differing types. SnapshotCodeCheck wraps that comparison
 * so that it runs once and keeps its answer, and a single process-wide instance serves both the
 * start-up call and later queries.
 */
#include "machine/state/snapshotcodecheck.h"

#include "base/tsystem.h"
#include "cpu/m68000.h"
#include "cpu/mc6800.h"
#include "cpu/mc6809.h"
#include "cpu/mcs51.h"
#include "cpu/z180.h"
#include "cpu/z80.h"
#include "machine/state/acez80_generated.h"
#include "machine/state/blackbox_generated.h"
#include "machine/state/cctalk_generated.h"
#include "machine/state/devices_generated.h"
#include "machine/state/electro_generated.h"
#include "machine/state/extras_generated.h"
#include "machine/state/hd6303_generated.h"
#include "machine/state/igtsplus_generated.h"
#include "machine/state/leastz80_generated.h"
#include "machine/state/m1a_generated.h"
#include "machine/state/m1video_generated.h"
#include "machine/state/mpu1_generated.h"
#include "machine/state/mpu2_generated.h"
#include "machine/state/mpu3_generated.h"
#include "machine/state/mpu4_generated.h"
#include "machine/state/mpu5_generated.h"
#include "machine/state/mpu5host_generated.h"
#include "machine/state/peripherals_generated.h"
#include "machine/state/phoenix_generated.h"
#include "machine/state/scorpion1_generated.h"
#include "machine/state/scorpion2_generated.h"
#include "machine/state/scorpion4_generated.h"
#include "machine/state/sound_generated.h"
#include "machine/state/sys1z80_generated.h"
#include "machine/state/sys83_generated.h"
#include "machine/state/sys85_generated.h"

#include "sound/core/soundmanager.h"

#include <cstdio>

namespace {
// The last column is the size each visitor was written for; a type that changed since fails
// the check until its visitor and this row are brought up to date together (docs/SAVESTATE.md).
#define SCHEMA_ROW(type, generated)                                                                          \
    SchemaSizeRow                                                                                            \
    {                                                                                                        \
#type, sizeof(type), sizeof(type), generated                                                         \
    }
// The .inc files are pasted into this initialiser, so each has to supply whole rows with their
// trailing commas, and sizeof needs the complete types from the headers above. SCHEMA_ROW(mc6809,
// 72) becomes the name "mc6809", the present size twice, and 72. The m6800_Regs row is written out
// because its label differs from the type given to sizeof.
constexpr SchemaSizeRow kRows[] = {
#include "machine/state/acez80_generated.inc"
#include "machine/state/blackbox_generated.inc"
#include "machine/state/cctalk_generated.inc"
#include "machine/state/dealem_generated.inc"
#include "machine/state/devices_generated.inc"
#include "machine/state/electro_generated.inc"
#include "machine/state/extras_generated.inc"
#include "machine/state/guab_generated.inc"
#include "machine/state/hd6303_generated.inc"
#include "machine/state/igtsplus_generated.inc"
#include "machine/state/impact_generated.inc"
#include "machine/state/impactv_generated.inc"
#include "machine/state/leastz80_generated.inc"
#include "machine/state/m1a_generated.inc"
#include "machine/state/m1video_generated.inc"
#include "machine/state/maygaym2_generated.inc"
#include "machine/state/mpu1_generated.inc"
#include "machine/state/mpu2_generated.inc"
#include "machine/state/mpu3_generated.inc"
#include "machine/state/mpu4_generated.inc"
#include "machine/state/mpu4vid_generated.inc"
#include "machine/state/mpu5_generated.inc"
#include "machine/state/mpu5host_generated.inc"
#include "machine/state/peripherals_generated.inc"
#include "machine/state/phoenix_generated.inc"
#include "machine/state/plasma_generated.inc"
#include "machine/state/pluto5_generated.inc"
#include "machine/state/pluto6_generated.inc"
#include "machine/state/scorpion1_generated.inc"
#include "machine/state/scorpion2_generated.inc"
#include "machine/state/scorpion4_generated.inc"
#include "machine/state/scorpion5_generated.inc"
#include "machine/state/sound_generated.inc"
#include "machine/state/sys1z80_generated.inc"
#include "machine/state/sys5_generated.inc"
#include "machine/state/sys83_generated.inc"
#include "machine/state/sys85_generated.inc"
#include "machine/state/sysa1_generated.inc"
#include "machine/state/tsystem_generated.inc"
    SCHEMA_ROW(Z20SoundManager, 33400),
    SCHEMA_ROW(Z20CcTalkRegs, 844),
    SCHEMA_ROW(mc6809, 72),
    SCHEMA_ROW(Z20M6809, 80),
    SCHEMA_ROW(mc6800, 176),
    SCHEMA_ROW(Z20M6800, 192),
    SCHEMA_ROW(Z20Hd6303, 488),
    SCHEMA_ROW(Z20Mcs51, 4888),
    SCHEMA_ROW(z80cpu, 1648),
    SCHEMA_ROW(Z20Z180, 440),
    SCHEMA_ROW(mc68000, 524784),
    SchemaSizeRow{"mc6800::m6800_Regs", sizeof(m6800_Regs), sizeof(m6800_Regs), 152},
    SCHEMA_ROW(Z80_Regs, 76),
    SCHEMA_ROW(Z20Z180::Asci, 64),
    SCHEMA_ROW(mc68000::m68k_cpu_core, 184),
};
#undef SCHEMA_ROW
} // namespace

std::span<const SchemaSizeRow> schemaSizeTable()
{
    // The span refers to a constant with static storage, so it stays valid for the whole process.
    return kRows;
}

// The list doubles as the result: it is cleared first, only differing rows add to it, and an empty
// list means a match. An empty table therefore matches.
bool snapshotCodeMatchesBuild(std::span<const SchemaSizeRow> rows, std::string& list)
{
    list.clear();
    for (const auto& r : rows) {
        // A generated size of 0 marks a row that is not compared. A row made for 72 bytes whose
        // type now takes 80 adds "mc6809 (72 -> 80 bytes)".
        if (r.generatedSize == 0 || r.generatedSize == r.size)
            continue;
        if (!list.empty())
            list += ", ";
        list += std::string(r.name) + " (" + std::to_string(r.generatedSize) + " -> " +
                std::to_string(r.size) + " bytes)";
    }
    return list.empty();
}

bool snapshotCodeMatchesBuild(std::string& list)
{
    return snapshotCodeMatchesBuild(schemaSizeTable(), list);
}

// Only the span is kept, not a copy of the rows, so the table must outlive this object. The sink
// may be empty; check() then reports nothing.
SnapshotCodeCheck::SnapshotCodeCheck(std::span<const SchemaSizeRow> rows,
                                     std::function<void(std::string_view)> sink)
    : rows_(rows), sink_(std::move(sink))
{
}

// Writes on_ without a lock of its own; the once flag in available() is what keeps two threads
// from running it together.
void SnapshotCodeCheck::check()
{
    std::string list;
    on_ = snapshotCodeMatchesBuild(rows_, list);
    if (!on_ && sink_)
        sink_("[STATE] save state off: the save-state code was generated for other versions of " + list +
              " (run tools/savestate: docs/SAVESTATE.md 4)\n");
}

bool SnapshotCodeCheck::available()
{
    // Threads that arrive while the check runs wait here until it is done, so the read of on_
    // below sees the finished answer. If check() throws, the flag stays unset and the next caller
    // tries again.
    std::call_once(once_, [this] { check(); });
    return on_;
}

namespace {
SnapshotCodeCheck& processCheck()
{
    // A function-local static is built on first use, and by one thread only, so the check does not
    // depend on the order in which other statics are initialised.
    static SnapshotCodeCheck c(schemaSizeTable(), [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        // Flushed at once so that the line is out even if the process ends abruptly afterwards.
        std::fflush(stderr);
    });
    return c;
}
} // namespace

void checkSnapshotCode()
{
    // The answer is dropped here: the call is made for the report, and saveStatesAvailable()
    // returns the same stored result.
    processCheck().available();
}

bool saveStatesAvailable()
{
    return processCheck().available();
}
