#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Cursor over a caller's byte buffer for the fixed-layout state blocks that drivers, cores and
// devices chain one after another: fields little-endian in their declared widths, no length
// prefix, no padding. The caller sizes the buffer; each call advances the cursor.
namespace legacystate {

template <typename T> inline void put(uint8_t*& cursor, T value)
{
    static_assert(std::is_integral_v<T>);
    using U = std::make_unsigned_t<T>;
    const U v = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        *cursor++ = static_cast<uint8_t>(v >> (8 * i));
}

template <typename T> inline void get(const uint8_t*& cursor, T& value)
{
    static_assert(std::is_integral_v<T>);
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v = static_cast<U>(v | static_cast<U>(static_cast<U>(*cursor++) << (8 * i)));
    value = static_cast<T>(v);
}

} // namespace legacystate
