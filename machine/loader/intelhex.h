#pragma once
// Intel HEX text to a binary ROM image, for games that ship their program as HEX records.
#include <cstdint>
#include <vector>

// On success the bytes (HEX text) are replaced by the image: as long as the highest address
// written plus one (at most 16 MiB), 0xFF where no record wrote. Any failure leaves the bytes as
// they were, so a binary ROM passes through untouched.
bool intelHexToBinary(std::vector<std::uint8_t>& bytes);
