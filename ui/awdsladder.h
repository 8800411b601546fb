#pragma once
// The component records of an AWDS award ladder (MPU6): sixteen rungs from the top prize down,
// each framed by lamp bars and showing its prize on four seven-segment digits that the game's
// lamp outputs drive.
#include "layout/rectags.h"

#include <vector>

namespace awds {

// The records of a whole ladder whose rungs share the right edge x + 152, the top rung at y.
std::vector<tamb::RecTags> makeAwdsLadderComponents(int x, int y);

// The integers from a to b inclusive.
std::vector<int> intRange(int a, int b);
// A list of int32 as little-endian bytes.
tamb::Bytes int32Bytes(const std::vector<int>& values);

} // namespace awds
