// The boards' side of the write watch: which byte of a write is reported, and the stack words.
#include <gtest/gtest.h>

#include <vector>

#include "base/writewatch.h"

namespace {

struct Seen {
    uint32_t pc, address, value;
    uint32_t stack[8];
};
std::vector<Seen> seen;

void record(uint32_t pc, uint32_t address, uint32_t value, const uint32_t stack[8])
{
    Seen s{pc, address, value, {}};
    for (int i = 0; i < 8; ++i)
        s.stack[i] = stack[i];
    seen.push_back(s);
}

// The board's memory for the stack words: each long word is its own address plus one.
uint32_t readLong(void* board, uint32_t address)
{
    ++*static_cast<int*>(board);
    return address + 1;
}

TEST(WriteWatch, ReportsTheByteStoredAtTheWatchedAddress)
{
    struct Case {
        const char* name;
        uint32_t address;
        int size;
        uint32_t value;
        bool reported;
        uint32_t byte;
    };
    constexpr uint32_t kAt = 0x00FF1000;
    constexpr Case kCases[] = {
        {"byte at it", kAt, 1, 0x1AB, true, 0xAB},
        {"byte below it", kAt - 1, 1, 0xAB, false, 0},
        {"word one below: its second byte", kAt - 1, 2, 0x1234, true, 0x34},
        {"word at it: its first byte", kAt, 2, 0x1234, true, 0x12},
        {"word ending below it", kAt - 2, 2, 0x1234, false, 0},
        {"long two below", kAt - 2, 4, 0x11223344, true, 0x33},
        {"long at it", kAt, 4, 0x11223344, true, 0x11},
        {"long three below", kAt - 3, 4, 0x11223344, true, 0x44},
        {"long four below", kAt - 4, 4, 0x11223344, false, 0},
    };
    vorn::setWriteWatch(kAt, 0xFFFFFFFF, record);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        int reads = 0;
        vorn::writeWatchCheck(0x4242, c.address, c.size, c.value, 0x8000, readLong, &reads);
        ASSERT_EQ(seen.size(), c.reported ? 1u : 0u);
        EXPECT_EQ(reads, c.reported ? 8 : 0);
        if (!c.reported)
            continue;
        EXPECT_EQ(seen[0].pc, 0x4242u);
        EXPECT_EQ(seen[0].address, kAt);
        EXPECT_EQ(seen[0].value, c.byte);
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(seen[0].stack[i], 0x8000 + 4 * i + 1);
    }

    // The mask widens the watch; the first covered byte that matches is the one reported.
    vorn::setWriteWatch(0x1000, 0xFFFFFFF0, record);
    seen.clear();
    int reads = 0;
    vorn::writeWatchCheck(0, 0x100E, 4, 0xA1B2C3D4, 0, readLong, &reads);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].address, 0x100Eu);
    EXPECT_EQ(seen[0].value, 0xA1u);

    // Without a callback nothing is tested.
    vorn::setWriteWatch(0x1000, 0xFFFFFFFF, nullptr);
    seen.clear();
    vorn::writeWatchCheck(0, 0x1000, 1, 1, 0, readLong, &reads);
    EXPECT_TRUE(seen.empty());
}

} // namespace
