// Drives the WD1773 with arbitrary register accesses and time steps, over an image of a size and a
// format the input chooses: every command sequence must end in defined states, keep the image's
// size, never run time backwards and leave no event due in the past.
#include "video/wd1773.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    Wd1773 w;
    // The image: none, short, or whole; the format: the board's or a small odd one.
    static const size_t kSizes[4] = {0, 4096, 737280 / 2 + 77, 737280};
    w.image.assign(kSizes[data[0] & 3], 0xE5);
    if (data[0] & 4)
        w.fmt = Wd1773::Format{5, 3, 1, 300, 0x30, 3, 2, 1};
    w.cyl = data[1] % 84;
    w.reset(data[0] >> 3);
    uint64_t t = w.now;
    for (size_t i = 2; i + 1 < size; i += 2) {
        const uint8_t op = data[i];
        const uint8_t v = data[i + 1];
        switch (op & 7) {
        case 0: // The command's high nibble comes from the operation byte, so that printable seeds reach
            // every command group.
            w.writeCommand(static_cast<uint8_t>(((((op >> 3) + 12) & 0x0F) << 4) | (v & 0x0F)));
            break;
        case 1: w.writeTrackRegister(v); break;
        case 2: w.writeSectorRegister(v); break;
        case 3: w.writeData(v); break;
        case 4: w.readStatus(); break;
        case 5: w.readData(); break;
        case 6: w.side = v & 1; break;
        default: break;
        }
        // Time steps from one cycle to several revolutions.
        t += (uint64_t{v} << ((op >> 3) & 31)) % (8 * Wd1773::kRevolution) + 1;
        w.runUntil(t);
        if (w.now != t)
            std::abort();
        for (uint64_t due : {w.tCmd, w.tTrack, w.tSector, w.tGen, w.liveState ? w.liveNext : 0})
            if (due != 0 && due <= t)
                std::abort();
    }
    if (w.image.size() != kSizes[data[0] & 3] || w.cyl < 0 || w.cyl > 83)
        std::abort();
    return 0;
}
