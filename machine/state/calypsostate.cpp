/*
 * Carries a Calypso card and a PLUTO5 board's DUART through one sequence of fields, whichever mode
 * the archive is in. Each optional device is preceded by a fitted flag, and its own fields are
 * visited only when the machine has it. Nothing here makes or removes a device, so a load needs a
 * machine already fitted like the snapshot's.
 */
#include "machine/state/calypsostate.h"

#include "drivers/pluto5.h"
#include "machine/state/peripherals_generated.h"

template <> void SnapshotArchive::visitCalypsoCard<CalypsoCard>(std::string_view name, CalypsoCard& card)
{
    if (!name.empty())
        pushName(name);
    // Visited through a local, so the card's own gmemSize stays unchanged for the comparison.
    uint32_t size = card.gmemSize;
    field("gmemSize", size);
    if (reading() && !failed && size != card.gmemSize) {
        fail("a Calypso card's SDRAM size differs");
    } else {
        field("gmem", card.gmem.data(), static_cast<std::uint32_t>(card.gmem.size()));
        field("host", card.host.data(), static_cast<std::uint32_t>(card.host.size()));
        field("disp", card.disp.data(), static_cast<std::uint32_t>(card.disp.size()));
        field("tex", card.third.data(), static_cast<std::uint32_t>(card.third.size()));
        field("draw", card.draw.data(), static_cast<std::uint32_t>(card.draw.size()));
        field("vsyncs", card.vsyncs);
        field("vsyncLeft", card.vsyncLeft);
        field("frameCount", card.frameCount);
        // Neither a check pass nor a failed load touches the counter.
        if (mode == Load && !failed)
            ++card.changes;
    }
    if (!name.empty())
        popName();
}

template <> void SnapshotArchive::visitCalypsoSlot<Pluto5>(std::string_view name, Pluto5& board)
{
    pushName(name);
    // A card object that is not built counts as no card, so its flag is 0.
    CalypsoCard* card = board.calypso && board.calypso->built() ? board.calypso.get() : nullptr;
    uint8_t fitted = card ? 1 : 0;
    field("fitted", fitted);
    if (reading() && !failed && (fitted != 0) != (card != nullptr)) {
        fail("a Calypso card is fitted in the snapshot or the machine, not both");
    } else if (card && !failed) {
        field("byteOrder", card->byteOrder);
        // With the empty name the card's fields sit directly under the slot's name, beside
        // byteOrder.
        visitCalypsoCard(std::string_view{}, *card);
    }
    popName();
}

namespace savestate_steps {

void pluto5Duart(SnapshotArchive& ar, std::string_view name, Pluto5& board)
{
    uint8_t fitted = board.duart ? 1 : 0;
    ar.field("duartFitted", fitted);
    if (ar.reading() && !ar.failed && (fitted != 0) != (board.duart != nullptr)) {
        ar.fail("the snapshot and the board differ in the Casino DUART");
        return;
    }
    if (board.duart && !ar.failed) {
        ar.pushName(name);
        snapshotVisit(ar, *board.duart);
        ar.popName();
    }
}

} // namespace savestate_steps
