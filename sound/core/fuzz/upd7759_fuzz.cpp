// The uPD7759 state machine over any ROM bytes and phrase number: every read stays inside the
// ROM image and the level stream only grows with time.
#include "sound/core/upd7759.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::vector<std::uint8_t> rom(data + 2, data + size);
    UPD7759 u;
    u.cpuHz_ = 1000000;
    u.installRom(rom.empty() ? nullptr : rom.data(), rom.size());
    u.setData(data[0]);
    u.startPulse();
    std::uint64_t t = 0;
    for (int i = 0; i < 400; ++i) {
        t += 50 + data[1] * 4;
        u.runTo(t);
        if (i == 200 && (data[1] & 1))
            u.setReset(0);
    }
    for (std::size_t i = 1; i < u.stream.steps.size(); ++i) {
        if (u.stream.steps[i].cyc < u.stream.steps[i - 1].cyc)
            std::abort();
    }
    std::int32_t out[64] = {};
    u.stream.render(out, 64, t);
    return 0;
}
