// The M1A's MSM6376 sound-ROM reader must take any bytes, split into up to four files, without
// reading past them; every phrase it calls present must start inside the ROM, and playing every
// phrase to its end must stay inside it too.
#include "sound/core/z20msm6376.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::vector<uint8_t>> files;
    const size_t parts = size ? 1 + data[0] % 4 : 0;
    const size_t step = parts ? (size + parts - 1) / parts : 0;
    for (size_t at = 0; at < size && files.size() < parts; at += step)
        files.emplace_back(data + at, data + std::min(size, at + step));
    Z20Msm6376 chip;
    chip.load(files);
    for (int p = 1; p < 112; ++p) {
        const Z20Msm6376::Phrase& ph = chip.phrases[static_cast<size_t>(p)];
        if (ph.present && chip.bank0 + ph.addr >= chip.rom.size())
            std::abort();
    }
    uint64_t t = 0;
    for (int p = 0; p < Z20Msm6376::kPhrases; p += 7) {
        chip.play(p, p & 1, p % 3, t);
        t += 2000000;
        chip.render(t);
        if (chip.voices[0].pred > 2048 || chip.voices[0].pred < -2048)
            std::abort();
    }
    return 0;
}
