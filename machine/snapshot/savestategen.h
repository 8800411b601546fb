#pragma once
// Helpers the visitors written by tools/savestate call (docs/SAVESTATE.md).
#include "machine/snapshot/snapshotarchive.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace savestate_detail {

// The value a wired member is recorded with in the constants pass.
template <class T> std::uint64_t wiredValue(const T& member)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<std::uintptr_t>(member);
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return static_cast<std::uint64_t>(member);
    else
        return reinterpret_cast<std::uintptr_t>(&member);
}

// A constant block: its bytes' checksum in the constants pass, nothing otherwise.
template <class T> void constant(SnapshotArchive& ar, std::string_view name, const T& member)
{
    if constexpr (requires {
                      member.data();
                      member.size();
                  })
        ar.constantCrc(name, member.data(), member.size() * sizeof(*member.data()));
    else
        ar.constantCrc(name, &member, sizeof(member));
}

// A member later used as an index or a shift count: a stored value outside [low, high] is
// refused in the check pass already, so that it never reaches the machine.
template <class T>
void ranged(SnapshotArchive& ar, std::string_view name, T& member, std::type_identity_t<T> low,
            std::type_identity_t<T> high)
{
    T scratch = member;
    const T value = ar.controlValue(name, scratch);
    if (!ar.reading() || ar.failed)
        return;
    if (value < low || value > high) {
        ar.fail("value out of range for this system");
        return;
    }
    if (ar.mode == SnapshotArchive::Load)
        member = value;
}

// The RAM range [first, first + n) of a byte block sized when the machine was built.
template <class B>
void ramRange(SnapshotArchive& ar, std::string_view name, B& block, std::uint32_t first, std::uint32_t n)
{
    if (block.size() < std::uint64_t{first} + n) {
        ar.fail("RAM block " + std::string(name) + " is smaller than its saved range");
        return;
    }
    ar.field(name, block.data() + first, n);
}

// Element i of a nested array, counted in memory order.
template <class T, std::size_t N> auto& element(T (&array)[N], std::uint32_t i)
{
    if constexpr (std::is_array_v<T>) {
        constexpr std::uint32_t inner = sizeof(T) / sizeof(std::remove_all_extents_t<T>);
        return element(array[i / inner], i % inner);
    } else {
        return array[i];
    }
}

} // namespace savestate_detail
