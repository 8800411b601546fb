#pragma once
// The standard CRC-32 (reflected 0xEDB88320, all-ones start, final complement) by which the
// first-generation boards recognise their ROM images.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

uint32_t romCrc32(const uint8_t* data, size_t size);
inline uint32_t romCrc32(const std::vector<uint8_t>& data)
{
    return romCrc32(data.data(), data.size());
}

// Reads at most cap bytes of a ROM file into out; false (out empty) when it cannot be opened as
// a regular file. size, when given, takes the file's size on disk.
bool readRomFile(const std::string& path, uint64_t cap, std::vector<uint8_t>& out, uint64_t* size = nullptr);

// The images of a game's ROM files in list order, each cut to cap bytes (a larger file costs no
// more than that); files that cannot be opened as regular files are left out.
std::vector<std::vector<uint8_t>> readRomImages(const std::vector<std::string>& files, uint64_t cap);

// A game's images placed in a 64 KiB map from the last to the first, upward, so that the set ends
// at the top; a set larger than the map starts at 0 and what is left over is not placed. Bytes
// below the set keep their value. Returns the bytes placed.
uint32_t placeRomsAtTop(std::array<uint8_t, 0x10000>& map, const std::vector<std::vector<uint8_t>>& images);

// The board mask ROM of MPU1 and MPU2 machines (2,048 bytes).
inline constexpr uint32_t kMpuMaskRomCrc = 0x198D77EE;
