// Any Sound files, SLAVEROM images and object-chip contents must build a speech ROM of whole
// headed pages, place the reel program inside its 64 KiB and render a frame without reaching
// past DRAM, the line buffer or the picture; the phrases the speech ROM names then play through
// the reel board's port lines.
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/fuzz/romimagesplit.h"
#include "drivers/tm1video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::vector<uint8_t>> parts = romfuzz::splitImages(data, size);
    auto d = std::make_unique<TM1VIDEO>("", "", nullptr, std::vector<std::string>{});

    // Sound files: pages of 128 KiB, each with the header.
    const int pages = d->buildSpeechRom(parts);
    romfuzz::check(d->speechRom.size() == static_cast<size_t>(pages) * 0x20000);
    d->setupSound();

    // SLAVEROM images: never more than the 64 KiB ROM.
    romfuzz::check(d->loadReelRomImages(parts) <= TM1VIDEO::kReelRomSize);

    // The first image as object-chip registers and DRAM from word 0.
    const std::vector<uint8_t>& first = parts.front();
    for (size_t i = 0; i + 1 < first.size() && i / 2 < d->dram.size(); i += 2)
        d->dram[i / 2] = static_cast<uint16_t>(first[i] << 8 | first[i + 1]);
    for (size_t r = 0; r < 16; ++r)
        d->objRegs[r] = d->dram[r];
    d->objRegs[0] |= 0x08;
    d->renderFrame();
    d->advanceBlink();
    d->renderFrame();
    romfuzz::check(d->renders == 2);

    // A phrase from the data lines, then the chip runs on.
    d->reelPortWrite(3, 0x44);
    d->reelPortWrite(1, first.empty() ? 0 : first[0]);
    d->reelPortWrite(3, 0x04);
    d->reelPortWrite(3, 0x44);
    std::vector<int16_t> pcm(256);
    for (int i = 0; i < 64; ++i) {
        d->clock68 += 4000;
        d->upd.runTo(d->clock68);
        d->mixSound(pcm.data(), static_cast<int>(pcm.size()));
    }
    return 0;
}
