// The two 16-bit CRCs the boards' links and chips use, table-driven: the CCITT form (polynomial
// 0x1021, most significant bit first: ccTalk, Pluto 6 frames, floppy ID and data fields) and the
// reflected form (polynomial 0xA001, least significant bit first: the Barbus link). The start value
// is the caller's, since each user seeds it differently.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorn {

namespace crc16detail {

constexpr std::array<uint16_t, 256> ccittTable()
{
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        auto c = static_cast<uint16_t>(i << 8);
        for (int b = 0; b < 8; ++b)
            c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ 0x1021) : static_cast<uint16_t>(c << 1);
        t[static_cast<std::size_t>(i)] = c;
    }
    return t;
}

constexpr std::array<uint16_t, 256> reflectedTable()
{
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        auto c = static_cast<uint16_t>(i);
        for (int b = 0; b < 8; ++b)
            c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
        t[static_cast<std::size_t>(i)] = c;
    }
    return t;
}

inline constexpr std::array<uint16_t, 256> kCcitt = ccittTable();
inline constexpr std::array<uint16_t, 256> kReflected = reflectedTable();

} // namespace crc16detail

constexpr uint16_t crc16CcittByte(uint16_t crc, uint8_t byte)
{
    return static_cast<uint16_t>((crc << 8) ^ crc16detail::kCcitt[((crc >> 8) ^ byte) & 0xFF]);
}

constexpr uint16_t crc16Ccitt(const uint8_t* data, std::size_t n, uint16_t start)
{
    uint16_t crc = start;
    for (std::size_t i = 0; i < n; ++i)
        crc = crc16CcittByte(crc, data[i]);
    return crc;
}

constexpr uint16_t crc16ReflectedByte(uint16_t crc, uint8_t byte)
{
    return static_cast<uint16_t>((crc >> 8) ^ crc16detail::kReflected[(crc ^ byte) & 0xFF]);
}

constexpr uint16_t crc16Reflected(const uint8_t* data, std::size_t n, uint16_t start)
{
    uint16_t crc = start;
    for (std::size_t i = 0; i < n; ++i)
        crc = crc16ReflectedByte(crc, data[i]);
    return crc;
}

} // namespace vorn
