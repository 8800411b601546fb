#pragma once
// The SCORPION5 video chips' queued frames: each of the sixteen slots as a vector of ARGB pixels
// under NAME[i], at most the chip's frame size (a longer one is refused).
#include "base/snapshot/snapshotarchive.h"

#include <string_view>

class Z20Ygv;

namespace savestate_steps {
void ygvQueueBitmaps(SnapshotArchive& ar, std::string_view name, Z20Ygv& chip);
} // namespace savestate_steps
