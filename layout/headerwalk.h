#pragma once
// The numbered tags of a layout stream's header, walked from its first byte as the machine
// configuration reads them: tag, 32-bit length and data; the block tags 67-69 carry 8 (69: 4)
// length-prefixed blocks instead. The walk ends at the end marker, at a length that is negative
// or runs past the bytes, and where fewer than 8 bytes remain. Lengths are summed in 64 bits.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace tamb {

struct HeaderTag {
    std::int32_t tag = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    // The little-endian signed 32-bit value at a data offset; bytes past the data read as 0.
    std::int32_t value(std::size_t offset = 0) const;
    std::uint8_t byte(std::size_t offset) const { return offset < size ? data[offset] : 0; }
};

// Visits every counted tag in order (the block tags are skipped, not counted); the number of
// tags counted.
int walkHeaderTags(const std::uint8_t* bytes, std::size_t size,
                   const std::function<void(const HeaderTag&)>& visit);

} // namespace tamb
