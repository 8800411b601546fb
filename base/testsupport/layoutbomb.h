#pragma once
// A layout container that unpacks without end: 1,100 entries that each truly unpack to 512 KiB
// of zeros, 550 MiB from about half a megabyte. Header-only; the test links zlib (the layout
// library does).
#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

namespace testsupport {

inline std::string layoutBombBytes()
{
    std::vector<std::uint8_t> zeros(0x80000, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(zeros.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, zeros.data(), static_cast<uLong>(zeros.size()), 9) != Z_OK)
        return {};
    packed.resize(packedSize);
    auto le32 = [](std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(v >> (8 * i));
    };
    std::string file(128, '\0');
    file.replace(0, 4, "AACS");
    constexpr std::uint32_t kEntries = 1100;
    for (int i = 0; i < 4; ++i)
        file[static_cast<std::size_t>(12 + i)] = static_cast<char>(kEntries >> (8 * i));
    for (std::uint32_t e = 0; e < kEntries; ++e) {
        le32(file, static_cast<std::uint32_t>(packed.size()));
        le32(file, static_cast<std::uint32_t>(zeros.size()));
        le32(file, 0);
        le32(file, 0);
        file.append(packed.begin(), packed.end());
    }
    return file;
}

} // namespace testsupport
