#pragma once
// The Calypso video card's saved state: its memory size as wiring (a snapshot of a card with
// another memory is refused), the byte order, video memory, the host, display and drawing register
// banks and the vertical-sync timing. The last drawing is not saved: a load draws again. The
// board's slot is a presence byte and then the card; PLUTO6's slots take the same card visitor.
#include "base/snapshot/snapshotarchive.h"
#include "devices/calypsobus.h"

class Pluto5;

template <> void SnapshotArchive::visitCalypsoCard<CalypsoCard>(std::string_view name, CalypsoCard& card);
template <> void SnapshotArchive::visitCalypsoSlot<Pluto5>(std::string_view name, Pluto5& board);
