#pragma once
// Exhaustive sweeps (every opcode, every instruction word) run whole in the release build. Under
// the sanitizers, which slow the code under test tenfold, they take every kSweepStride-th case:
// an odd stride still lands in every handler group, and the release run covers the rest.
// Header-only, for the tests of every library.
namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr unsigned kSweepStride = 7;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr unsigned kSweepStride = 7;
#else
inline constexpr unsigned kSweepStride = 1;
#endif
#else
inline constexpr unsigned kSweepStride = 1;
#endif

} // namespace testsupport
