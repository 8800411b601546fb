#pragma once
// The game's ROM files for a board that places them as byte lanes: each read up to `limit`
// bytes, a missing one kept as an empty image so that the files after it keep their lanes.
#include <cstdint>
#include <string>
#include <vector>

// Fills `images` (one per file) and returns the loader's line for each: "  BOARD: ROM name not
// found" or "  BOARD: name, n bytes".
std::vector<std::string> readRomFiles(const std::vector<std::string>& files, uint64_t limit,
                                      const char* board, std::vector<std::vector<uint8_t>>& images);
