#include "machine/state/calypsostate.h"

#include "drivers/pluto5.h"

template <> void SnapshotArchive::visitCalypsoCard<CalypsoCard>(std::string_view name, CalypsoCard& card)
{
    pushName(name);
    if (mode == Constants) {
        wired("gmemSize", "wired", card.gmemSize);
        wired("window", "wired", card.memSize);
    }
    field("byteOrder", card.byteOrder);
    field("gmem", card.gmem.data(), static_cast<std::uint32_t>(card.gmem.size()));
    field("host", card.host.data(), static_cast<std::uint32_t>(card.host.size()));
    field("disp", card.disp.data(), static_cast<std::uint32_t>(card.disp.size()));
    field("draw", card.draw.data(), static_cast<std::uint32_t>(card.draw.size()));
    field("changes", card.changes);
    field("vsyncs", card.vsyncs);
    field("frameCount", card.frameCount);
    field("vsyncLeft", card.vsyncLeft);
    if (mode == Load && !failed) {
        card.frameChanges = 0;
        card.frameOdd = -1;
    }
    popName();
}

template <> void SnapshotArchive::visitCalypsoSlot<Pluto5>(std::string_view name, Pluto5& board)
{
    SnapshotArchive& self = *this;
    objectPresence(name, board.calypso, [&self](CalypsoCard& card) {
        if (!card.built()) {
            self.fail("a Calypso card without its memory");
            return;
        }
        self.visitCalypsoCard("card", card);
    });
}
