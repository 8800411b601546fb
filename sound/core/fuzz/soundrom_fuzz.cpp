// Sound-ROM decoding of any bytes: OKI phrase tables and the uPD7759 layout must stay inside the
// sample slots and the phrase map whatever the offsets, counts and commands say.
#include "sound/core/soundmanager.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Byte 0: layout hint (bit 0 uPD7759 signature, bit 1 OKI bank header) and file count;
    // byte 1: where the first file ends, in 1/256 of the rest.
    const std::uint8_t mode = data[0];
    const std::size_t rest = size - 2;
    const std::size_t cut = rest * data[1] / 255;
    std::vector<std::vector<std::uint8_t>> files;
    files.emplace_back(data + 2, data + 2 + cut);
    if (mode & 4)
        files.emplace_back(data + 2 + cut, data + size);
    if (mode & 1) {
        static const std::uint8_t sig[5] = {0x10, 0x5A, 0xA5, 0x69, 0x55};
        files[0].insert(files[0].begin(), sig, sig + 5);
    } else if (mode & 2) {
        static const std::uint8_t head[8] = {0, 0, 0, 0, 0x00, 0x02, 0x20, 0x00};
        files[0].insert(files[0].begin(), head, head + 8);
        if (files.size() > 1)
            files[1].insert(files[1].begin(), head, head + 8);
    }
    auto m = std::make_unique<Z20SoundManager>();
    m->loadSoundRomImages(files, (mode >> 3) & 7, 16000);
    if (m->count < 0 || m->count > Z20SoundManager::kSlots || m->okiBanks > 2)
        std::abort();
    for (std::uint8_t slot : m->map) {
        if (slot >= Z20SoundManager::kSlots)
            std::abort();
    }
    // Play whatever was decoded for a moment.
    for (int p = 1; p < 8; ++p)
        m->playPhrase(p, p & 1, 0, 0, 0);
    std::vector<float> out(256);
    m->mixVoices(out.data(), 256, 64000);
    return 0;
}
