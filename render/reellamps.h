#pragma once
// The lamp set of a drum reel as the placement panel edits it, read from the reel's record.
#include "layout/rectags.h"

#include <array>
#include <cstdint>

namespace reellamps {

struct Lamps {
    // Three groups of five, -2 = none.
    std::array<std::int32_t, 15> lamps{};
    // One per lamp mask picture: its centre pixel, 0xFFFFF4E0 when the mask gives none.
    std::array<std::uint32_t, 3> colours{};
    // The light has a picture (read from the record, or a colour given since).
    std::array<std::uint8_t, 3> colourFound{};
    std::int32_t tag41 = 70;      // type tag 41
    std::uint8_t tag42Is3 = 0;    // type tag 42 equals 3
    std::uint8_t lampsShown = 0;  // type tag 6
    std::uint8_t customLamps = 0; // type tag 7
};

// A reversed reel without custom lamps has each group of five in reverse order.
Lamps fromRecTags(const tamb::RecTags& tags);

// Writes the lamp set back into a reel's record: the 15 numbers in the order given (marked as
// custom lamps, so a reversed reel reads them back unturned), the lamps shown, the unlit level
// (type tag 41) clamped to 0..255, and a round light picture of its colour for every light
// that has a lamp or was given a colour; the other pictures stay as they were.
void toRecTags(tamb::RecTags& tags, const Lamps& lamps);

// The round light the reel renderer shows behind a lamp: a 128 x 128 32-bit BMP, rows stored
// bottom-up, every pixel of the colour (low 24 bits) under the light's alpha.
tamb::Bytes lightPicture(std::uint32_t colour);

} // namespace reellamps
