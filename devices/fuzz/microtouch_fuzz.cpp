// Feeds arbitrary bytes to the MicroTouch command parser, mixed with touches and queue reads:
// commands of any length and any touch position must keep the queue and the command text in
// their bounds.
#include "devices/microtouch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MicroTouchSerial t;
    uint64_t now = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        now += b;
        if (b >= 0xF0 && i + 2 < size) {
            // A touch: down by bit 0, positions from the next two bytes, some outside 0-1.
            t.touch(b & 1, data[i + 1] / 200.0 - 0.1, data[i + 2] / 200.0 - 0.1, now, 40000000);
            i += 2;
        } else if (b == 0xE0) {
            while (t.ready(now)) {
                t.take();
            }
        } else {
            t.receive(b, now, 40000000);
        }
        if (t.outLen > MicroTouchSerial::kQueue || t.outPos > t.outLen ||
            t.commandLen > MicroTouchSerial::kCommand || t.x < 0 || t.y < 0 ||
            t.x > MicroTouchSerial::kMaxCoordinate || t.y > MicroTouchSerial::kMaxCoordinate) {
            std::abort();
        }
    }
    return 0;
}
