// Any set of ROM images goes into the default spACE board and both MACH2000 boards: a set that
// fits is placed ending at 0xFFFF, one that does not is refused with the ROM left as it was, and
// whatever program the images make runs through the boards' maps without reaching past a memory.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivers/fuzz/romimagesplit.h"
#include "drivers/mach2000.h"
#include "drivers/tspace20.h"

namespace {

uint64_t totalOf(const std::vector<std::vector<uint8_t>>& images)
{
    uint64_t total = 0;
    for (const auto& im : images)
        total += im.size();
    return total;
}

void runMach(TMach2000& d, BoardWiring& w, const std::vector<std::vector<uint8_t>>& images)
{
    const uint64_t total = totalOf(images);
    const uint8_t top = d.peekByte(0xFFFF);
    const bool placed = d.loadRomImages(images);
    romfuzz::check(placed == (total <= d.map->romSize));
    if (!placed)
        romfuzz::check(d.peekByte(0xFFFF) == top && !d.romError.empty());
    else if (!images.empty() && !images.back().empty())
        romfuzz::check(d.peekByte(0xFFFF) == images.back().back());
    d.hard_reset();
    for (int i = 0; i < 3000; ++i)
        w.run.step();
    romfuzz::check(d.ram.size() == static_cast<size_t>(d.ramImageSize()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::vector<uint8_t>> images = romfuzz::splitImages(data, size);

    auto space = std::make_unique<TSPACE20>("game.", ".", nullptr);
    std::array<uint8_t, 8> matrix{};
    std::array<uint8_t, 2> dips{};
    Space20Options o;
    o.switchMatrix = matrix.data();
    o.dips = dips.data();
    o.loadNow = false;
    BoardWiring sw = configureSpace20(*space, o);
    const uint32_t placed = space->loadRomImages(images);
    romfuzz::check(placed <= 0x10000);
    space->hard_reset();
    uint8_t record[TSPACE20::kFrameBytes];
    for (int i = 0; i < 3000; ++i) {
        sw.run.step();
        if (i % 500 == 0)
            while (sw.displays.aceMatrix(record)) {
            }
    }
    romfuzz::check(space->frameWrite - space->frameRead <= TSPACE20::kFrameRecords);

    auto a = std::make_unique<TMACH2000A20>("game.", ".", nullptr);
    BoardWiring wa = configureMach2000(*a, {});
    runMach(*a, wa, images);

    auto e = std::make_unique<TMACH2000E20>("game.", ".", nullptr, std::vector<std::string>{});
    BoardWiring we = configureMach2000(*e, {});
    const bool subPlaced = e->loadSubRomImages(images);
    romfuzz::check(subPlaced == (totalOf(images) <= e->sub.map->romSize));
    runMach(*e, we, images);
    return 0;
}
