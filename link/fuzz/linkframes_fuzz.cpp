// Any bytes as a machine-link socket may hold: frames are taken whole from the front, a control
// frame's payload never reaches past the input, and what is left is shorter than its frame.
#include "link/linkframes.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    for (const bool skipControl : {false, true}) {
        size_t offset = 0;
        for (;;) {
            linkframes::Frame f;
            size_t used = 0;
            const linkframes::ReadResult r =
                linkframes::readFrame(bytes + offset, size - offset, skipControl, f, used);
            if (r != linkframes::ReadResult::Frame) {
                if (used != 0)
                    std::abort();
                if (r == linkframes::ReadResult::ControlWaiting &&
                    (!skipControl || static_cast<uint8_t>(bytes[offset]) != linkframes::kControlMark))
                    std::abort();
                break;
            }
            if (used < linkframes::kHeaderSize || used > size - offset)
                std::abort();
            if (f.control &&
                (static_cast<size_t>(f.payload.size()) != used - linkframes::kHeaderSize || skipControl))
                std::abort();
            if (!f.control && used != linkframes::kHeaderSize)
                std::abort();
            offset += used;
        }
    }
    return 0;
}
