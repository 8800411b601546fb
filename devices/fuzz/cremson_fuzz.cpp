// Runs arbitrary display lists, with arbitrary drawing registers, on a card with 64 KB of video
// memory, and renders the result both ways: nothing may touch memory outside the card, run
// without end, or make the two renderers disagree.
#include "devices/calypsobus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CalypsoCard* card = [] {
        auto* c = new CalypsoCard;
        c->build(0x1000000, 0x10000);
        return c;
    }();
    std::fill(card->gmem.begin(), card->gmem.end(), 0);
    std::fill(card->draw.begin(), card->draw.end(), 0);
    std::fill(card->disp.begin(), card->disp.end(), 0);
    // The first 112 bytes are drawing registers from 0x420, the next 64 display registers, the
    // rest the list.
    size_t i = 0;
    for (; i < size && i < 112; ++i)
        card->draw[0x420 + i] = data[i];
    for (; i < size && i < 176; ++i)
        card->disp[i - 112] = data[i];
    const size_t list = size - i;
    for (size_t k = 0; k < list && k < card->gmem.size(); ++k)
        card->gmem[k] = data[i + k];
    card->displayList.run(0, static_cast<uint32_t>((list + 3) / 4));
    // Small pictures only: the geometry's upper bits are cleared.
    card->disp[0x09] &= 0;
    card->disp[0x17] &= 0;
    card->disp[0x08] &= 0x3F;
    card->disp[0x16] &= 0x3F;
    CalypsoCard::Frame fast, ref;
    card->renderFast(fast);
    card->renderReference(ref);
    if (fast.pixels != ref.pixels || fast.ok != ref.ok)
        std::abort();
    return 0;
}
