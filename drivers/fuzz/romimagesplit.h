#pragma once
// The ROM fuzzers' shared input form: the bytes split into up to four images at each pair of
// bytes 0xF0 0x0D, and the check that ends the run on a broken promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace romfuzz {

inline void check(bool ok)
{
    if (!ok)
        std::abort();
}

inline std::vector<std::vector<uint8_t>> splitImages(const uint8_t* data, size_t size)
{
    std::vector<std::vector<uint8_t>> images(1);
    for (size_t i = 0; i < size; ++i) {
        if (i + 1 < size && data[i] == 0xF0 && data[i + 1] == 0x0D && images.size() < 4) {
            images.emplace_back();
            ++i;
            continue;
        }
        images.back().push_back(data[i]);
    }
    return images;
}

} // namespace romfuzz
