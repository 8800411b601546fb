#pragma once
// How a 6809 board hands its processor the table of plain read pages (mc6809::readPages) before
// an instruction. A watched read must reach the board's read, which reports it, so the table is
// withdrawn while the bus watch looks at that processor's reads.
#include <array>
#include <cstdint>

#include "base/buswatch.h"
#include "cpu/mc6809.h"

// The rare remapping, out of the step's way. Cold, so that the compiler predicts every
// comparison of a board's stale test against it: an [[unlikely]] on the test's value alone
// leaves all but the first comparison off the straight path once the test is inlined.
template <class Map> [[gnu::cold, gnu::noinline]] void mapMc6809ReadPages(Map& map)
{
    map();
}

// Hands cpu the board's table, or none while reads of bus-watch processor watchSlot are watched.
// stale() says whether the board moved under the pages since map() last built them, and is
// inlined, so that an unchanged board costs its step a load and its own comparisons.
template <class Stale, class Map>
[[gnu::always_inline]] inline void selectMc6809ReadPages(mc6809& cpu, int watchSlot,
                                                         const std::array<const uint8_t*, 256>& table,
                                                         Stale&& stale, Map&& map)
{
    if (vorn::busWatch.readWatch[static_cast<size_t>(watchSlot)] != 0) [[unlikely]] {
        cpu.readPages = nullptr;
        return;
    }
    if (stale()) [[unlikely]]
        mapMc6809ReadPages(map);
    cpu.readPages = table.data();
}

// The same for a table built once, over memory that never moves.
[[gnu::always_inline]] inline void selectMc6809ReadPages(mc6809& cpu, int watchSlot,
                                                         const std::array<const uint8_t*, 256>& table)
{
    selectMc6809ReadPages(
        cpu, watchSlot, table, [] { return false; }, [] {});
}
