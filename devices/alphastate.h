#pragma once
// The legacy state block of the first-generation serial display records, `alpha` and `BFMalpha`:
// both keep the same fields under the same names and write them as the same 71 bytes.
#include "cpu/legacystate.h"

#include <cstdint>

template <class Display> void saveAlphaBlock(const Display& d, uint8_t*& cursor)
{
    using legacystate::put;
    put(cursor, d.clk);
    put(cursor, d.ch_pos);
    put(cursor, d.ch);
    put(cursor, d.clks);
    put(cursor, d.nbr_digits);
    for (int32_t c : d.chs) {
        put(cursor, c);
    }
    put(cursor, d.enabled);
    put(cursor, d.intensity);
}

// Reads the block back into d, keeps the brightness in its 0-31 range and marks the cells and
// the brightness changed. Other fields a block from elsewhere may hold out of range are the
// caller's to mend.
template <class Display> void loadAlphaBlock(Display& d, const uint8_t*& cursor)
{
    using legacystate::get;
    get(cursor, d.clk);
    get(cursor, d.ch_pos);
    get(cursor, d.ch);
    get(cursor, d.clks);
    get(cursor, d.nbr_digits);
    for (int32_t& c : d.chs) {
        get(cursor, c);
    }
    get(cursor, d.enabled);
    get(cursor, d.intensity);
    d.intensity &= 0x1F;
    ++d.display_changed;
    ++d.intensity_changed;
}
