#pragma once
// Helpers the visitors written by tools/savestate call (docs/SAVESTATE.md).
#include "base/snapshot/snapshotarchive.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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

// The first scalar and the scalar count of a member that is a scalar, a fixed array (nested ones
// flattened) or a std::array of scalars.
template <class T> struct FlatScalars {
    using Element = T;
    static constexpr std::uint32_t count = 1;
    static T* first(T& member) { return &member; }
};
template <class T, std::size_t N> struct FlatScalars<T[N]> {
    using Element = typename FlatScalars<T>::Element;
    static constexpr std::uint32_t count = static_cast<std::uint32_t>(N) * FlatScalars<T>::count;
    static Element* first(T (&member)[N]) { return FlatScalars<T>::first(member[0]); }
};
template <class T, std::size_t N> struct FlatScalars<std::array<T, N>> {
    using Element = typename FlatScalars<T>::Element;
    static constexpr std::uint32_t count = static_cast<std::uint32_t>(N) * FlatScalars<T>::count;
    static_assert(sizeof(std::array<T, N>) == N * sizeof(T));
    static Element* first(std::array<T, N>& member) { return FlatScalars<T>::first(member[0]); }
};
// A pair of two equal scalars, stored as two elements.
template <class T> struct FlatScalars<std::pair<T, T>> {
    using Element = T;
    static constexpr std::uint32_t count = 2;
    static_assert(sizeof(std::pair<T, T>) == 2 * sizeof(T));
    static T* first(std::pair<T, T>& member) { return &member.first; }
};

// A member of pairs of scalars (or an array of them), as one plain field of its scalars.
template <class M> void flatField(SnapshotArchive& ar, std::string_view name, M& member)
{
    ar.field(name, FlatScalars<M>::first(member), FlatScalars<M>::count);
}

// Every element of an array later used as an index: one stored element outside [low, high]
// refuses the whole member in the check pass, and the member is left alone until the load.
template <class M, class L, class H>
void rangedArray(SnapshotArchive& ar, std::string_view name, M& member, L low, H high)
{
    using T = typename FlatScalars<M>::Element;
    constexpr std::uint32_t n = FlatScalars<M>::count;
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (ar.failed)
        return;
    T* values = FlatScalars<M>::first(member);
    std::array<T, n> scratch;
    std::memcpy(scratch.data(), values, sizeof scratch);
    // A check pass stores nothing, so the stored values are read from the input itself.
    const std::uint64_t at = ar.position;
    ar.field(name, scratch.data(), n);
    if (!ar.reading() || ar.failed)
        return;
    std::memcpy(scratch.data(), ar.input + at, sizeof scratch);
    for (const T v : scratch) {
        if (static_cast<std::int64_t>(v) < static_cast<std::int64_t>(low) ||
            static_cast<std::int64_t>(v) > static_cast<std::int64_t>(high)) {
            ar.fail("value out of range for this system");
            return;
        }
    }
    if (ar.mode == SnapshotArchive::Load)
        std::memcpy(values, scratch.data(), sizeof scratch);
}

// The RAM ranges of a byte vector that holds ROM and RAM together: a vector too short for them
// (a board never set up) cannot be saved or loaded.
template <class B>
void ramRanges(SnapshotArchive& ar, std::string_view name, std::vector<B>& bytes,
               std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> ranges)
{
    for (const auto& [first, count] : ranges) {
        if (ar.failed)
            return;
        if (ar.mode != SnapshotArchive::Describe && bytes.size() < std::uint64_t{first} + count) {
            ar.fail("the memory of " + ar.pathOf(name) + " is not set up");
            return;
        }
        const std::string entry = std::string(name) + "@" + std::to_string(first);
        if (ar.mode == SnapshotArchive::Describe && bytes.size() < std::uint64_t{first} + count) {
            std::vector<B> scratch(count);
            ar.field(entry, scratch.data(), count);
        } else {
            ar.field(entry, bytes.data() + first, count);
        }
    }
}

// Entry i of a nested fixed array of records, taken row by row.
template <class R, std::size_t N, std::size_t M> R& flatElement(R (&rows)[N][M], std::uint32_t i)
{
    return rows[i / M][i % M];
}
template <class R, std::size_t N, std::size_t M>
R& flatElement(std::array<std::array<R, M>, N>& rows, std::uint32_t i)
{
    return rows[i / M][i % M];
}

} // namespace savestate_detail
