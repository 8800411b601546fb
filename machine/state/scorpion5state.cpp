/*
 * Visits a video chip's frame queue, one pixel vector per slot.
 */
#include "machine/state/scorpion5state.h"

#include "drivers/scorpion5ygv.h"

#include <algorithm>
#include <cstdint>

namespace savestate_steps {

void ygvQueueBitmaps(SnapshotArchive& ar, std::string_view name, Z20Ygv& chip)
{
    // A chip without a size yet gives 0, and 640 by 480 gives 307200. Widening before the
    // multiplication keeps large sizes from overflowing.
    const int64_t pixels =
        chip.width > 0 && chip.height > 0 ? static_cast<int64_t>(chip.width) * chip.height : 0;
    const auto maximum = static_cast<std::uint32_t>(std::min<int64_t>(pixels, 2048 * 2048));
    ar.pushName(name);
    for (std::uint32_t i = 0; i < Z20Ygv::kQueueSlots && !ar.failed; ++i) {
        ar.pushIndex(i);
        ar.vector("pixels", chip.queueBitmap[i], maximum);
        ar.popName();
    }
    ar.popName();
}

} // namespace savestate_steps
