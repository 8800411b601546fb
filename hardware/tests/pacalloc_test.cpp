// The lamp path on the emulation thread allocates nothing: a counting operator new watches it.
#include "hardware/tests/pacfixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PAC_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PAC_SANITIZED 1
#endif

namespace {
// Atomic because the replaced operator new serves every thread of the test program; relaxed order
// is enough for a bare count.
std::atomic<long> gPacAllocations{0};
} // namespace

// The sanitizers bring their own allocator; the count is kept by the plain build.
#ifndef PAC_SANITIZED
void* operator new(std::size_t size)
{
    gPacAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so a size of 0 asks for one
    // byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Both forms of delete have to be replaced along with new, since the memory comes from malloc.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif

TEST(PacIo, LampPathAllocatesNothing)
{
    PacFixture f;
    f.pac.addEntry(pacEntry(3, PacKind::Lamp, 11));
    f.pac.addEntry(pacEntry(4, PacKind::Triac, 2));
    f.pac.addEntry(pacEntry(5, PacKind::Meter, 3));
    f.pac.rebuildOutputMap();
    // Adding entries and rebuilding may allocate, so the count is taken after them.
    const long before = gPacAllocations.load();
    for (int i = 0; i < 1000; ++i) {
        if (f.pac.lampMapped(10))
            f.pac.setLamp(10, i & 1);
        // No entry has lamp 50, so this covers the path of an unmapped lamp.
        f.pac.lampMapped(50);
        f.pac.setLamp(50, true);
        f.pac.setTriac(0, i & 1);
        if (f.pac.meterMapped(1))
            f.pac.pulseMeter(1, true);
    }
    EXPECT_EQ(gPacAllocations.load(), before);
    // Output 3 is bit 2 of the first group.
    EXPECT_EQ(f.pac.group(0, 0).lamp & (1 << 2), 1 << 2) << "the last change (999) was on";
    EXPECT_EQ(f.pac.group(0, 0).lamp & (1 << 4), 1 << 4) << "the meter output stays on";
}
