#pragma once
// Intel HEX images of sound ROMs: a file is taken as HEX only when every line of it is valid.
#include <cstdint>
#include <vector>

namespace z20sound {

// True, with bytes replaced by the image it describes (0xFF where no record wrote), when the
// whole buffer is Intel HEX; otherwise false with bytes unchanged.
bool decodeIntelHex(std::vector<std::uint8_t>& bytes);

} // namespace z20sound
