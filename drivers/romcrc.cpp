#include "drivers/romcrc.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "machine/base/files.h"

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

bool readRomFile(const std::string& path, uint64_t cap, std::vector<uint8_t>& out)
{
    out.clear();
    vorn::RegularFile f = vorn::openRegularFile(path);
    if (!f.ok())
        return false;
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
        if (readRomFile(path, cap, data))
            images.push_back(std::move(data));
    }
    return images;
}
