// Any bytes as an X input raw motion event: the reader never reads past the size it is given, and
// an event it takes gives finite motion.
#include "ui/rawmouse.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int opcode = size > 1 ? data[1] : 131;
    double dx = 0.0, dy = 0.0;
    if (rawMotionOfXcbEvent(data, size, opcode, &dx, &dy) && (!std::isfinite(dx) || !std::isfinite(dy)))
        std::abort();
    return 0;
}
