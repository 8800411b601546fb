#pragma once
// The Calypso video card's saved state, and the PLUTO5 board's optional devices. A board's card
// slot stores whether a card is fitted (a machine with a card and a snapshot without one, or the
// reverse, is refused), then for PLUTO5 the bus's byte order, then the card: its memory size
// (another size is refused), video memory, the host, display, texture and drawing banks and the
// vertical-sync timing. The last drawing is not saved: a load counts a change, so the next frame
// is drawn anew. PLUTO6's slots take the same card visitor.
#include "base/snapshot/snapshotarchive.h"
#include "devices/calypsobus.h"

#include <string_view>

class Pluto5;

template <> void SnapshotArchive::visitCalypsoCard<CalypsoCard>(std::string_view name, CalypsoCard& card);
template <> void SnapshotArchive::visitCalypsoSlot<Pluto5>(std::string_view name, Pluto5& board);

namespace savestate_steps {
// The board's DUART: "duartFitted", then, when fitted, the DUART as NAME; a snapshot and a board
// that differ in it are refused.
void pluto5Duart(SnapshotArchive& ar, std::string_view name, Pluto5& board);
} // namespace savestate_steps
