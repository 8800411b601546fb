// Any set of ROM images goes into the later Z80 boards and any bytes make a PROCONN speech image:
// a set that fits is placed from 0x0000, one that does not is refused with the memory left as it
// was, whatever program the images make runs on both ELECTROCOIN boards without reaching past a
// memory, and the speech pages land inside the ROM they grow.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivers/fuzz/romimagesplit.h"
#include "drivers/tcoinmaster20.h"
#include "drivers/tecoin20.h"
#include "drivers/tsys1_20.h"

namespace {

uint64_t sys1FuzzTotal(const std::vector<std::vector<uint8_t>>& images)
{
    uint64_t total = 0;
    for (const auto& im : images)
        total += im.size();
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::vector<uint8_t>> images = romfuzz::splitImages(data, size);
    const uint64_t total = sys1FuzzTotal(images);

    for (const char* system : {"SYS1", "PROCONN"}) {
        std::unique_ptr<TSys1Family> d = makeSys1Family(system, "game.", ".", nullptr);
        BoardWiring w = configureSys1Family(*d, {});
        const bool placed = d->loadRomImages(images);
        romfuzz::check(placed == (total <= d->map->romSize));
        d->hard_reset();
        for (int i = 0; i < 2000; ++i)
            w.run.step();
    }

    auto cm = std::make_unique<TCOINMASTER20>("game.", ".", nullptr, nullptr, nullptr);
    BoardWiring cw = configureCoinmaster(*cm, {});
    romfuzz::check(cm->loadQuestionImages(images) == (total <= TCOINMASTER20::kQuestionSize));
    romfuzz::check(cm->loadCharacterImages(images) == (total <= TCOINMASTER20::kCharacterSize));
    cm->loadRomImages(images);
    cm->hard_reset();
    for (int i = 0; i < 2000; ++i)
        cw.run.step();

    auto ec = std::make_unique<TECOIN20>("game.", ".", nullptr, nullptr);
    BoardWiring ew = configureEcoin(*ec, {});
    romfuzz::check(ec->loadRomImages(images) == (total <= kEcoinMainMap.romSize));
    romfuzz::check(ec->loadSoundImages(images) == (total <= ECOIN20_SND::kRomSize));
    ec->hard_reset();
    for (int i = 0; i < 2000; ++i)
        ew.run.step();
    romfuzz::check(ec->credit <= 0);

    const std::vector<uint8_t> image(data, data + size);
    std::vector<uint8_t> rom;
    int step = 0;
    const int pages =
        placeProconnSpeech(image, static_cast<int>(images.size()), size > 0 ? data[0] : 0, rom, step);
    romfuzz::check(pages >= 0 && (step == 1 || step == 4));
    romfuzz::check(rom.size() <=
                   static_cast<uint64_t>(pages > 0 ? pages - 1 : 0) * step * TPROCONN20::kSpeechPage +
                       (pages > 0 ? TPROCONN20::kSpeechPage : 0));
    return 0;
}
