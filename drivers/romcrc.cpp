/*
 * Loads ROM files, computes their CRC-32 with zlib and lays a set of images against the top of a
 * 64 KiB map. readRomImages() calls readRomFile() for each path, and its result can go straight to
 * placeRomsAtTop().
 */
#include "drivers/romcrc.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "base/files.h"

uint32_t romCrc32(const uint8_t* data, size_t size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt: feed large images in pieces.
    while (size > 0) {
        const uInt n = static_cast<uInt>(size > 0x40000000u ? 0x40000000u : size);
        crc = crc32(crc, data, n);
        data += n;
        size -= n;
    }
    return static_cast<uint32_t>(crc);
}

bool readRomFile(const std::string& path, uint64_t cap, std::vector<uint8_t>& out, uint64_t* size)
{
    out.clear();
    vorn::RegularFile f = vorn::openRegularFile(path);
    if (!f.ok())
        return false;
    if (size)
        *size = f.size;
    // The smaller of file size and cap bounds the memory used; the resize below drops what a short
    // read did not fill.
    out.assign(static_cast<size_t>(std::min(f.size, cap)), 0);
    const size_t n = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f.file);
    out.resize(n);
    std::fclose(f.file);
    return true;
}

std::vector<std::vector<uint8_t>> readRomImages(const std::vector<std::string>& files, uint64_t cap)
{
    std::vector<std::vector<uint8_t>> images;
    std::vector<uint8_t> data;
    for (const std::string& path : files) {
        // data is empty or moved from on the next pass, which is fine because readRomFile() clears
        // it first.
        if (readRomFile(path, cap, data))
            images.push_back(std::move(data));
    }
    return images;
}

uint32_t placeRomsAtTop(std::array<uint8_t, 0x10000>& map, const std::vector<std::vector<uint8_t>>& images)
{
    uint64_t total = 0;
    for (const auto& im : images)
        total += im.size();
    // Two images of 0x800 bytes start at 0xF000: the last goes there and the first at 0xF800.
    uint64_t at = total >= map.size() ? 0 : map.size() - total;
    uint32_t placed = 0;
    for (auto it = images.rbegin(); it != images.rend() && at < map.size(); ++it) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(it->size(), map.size() - at));
        std::copy_n(it->begin(), n, map.begin() + static_cast<std::ptrdiff_t>(at));
        at += n;
        placed += static_cast<uint32_t>(n);
    }
    return placed;
}
