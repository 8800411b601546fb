#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "drivers/romunscramble.h"

namespace {

Z20RomWiring reversedBits()
{
    Z20RomWiring w;
    for (int i = 0; i < 13; ++i)
        w.addressBit[static_cast<size_t>(i)] = static_cast<uint8_t>(12 - i);
    w.dataBit = {3, 1, 7, 0, 6, 2, 5, 4};
    return w;
}

Z20RomWiring swappedWeights()
{
    Z20RomWiring w;
    w.kind = Z20RomWiring::Kind::AddressWeights;
    std::swap(w.weight[0], w.weight[14]);
    std::swap(w.weight[3], w.weight[9]);
    return w;
}

std::vector<uint8_t> patterned(size_t size)
{
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i)
        v[i] = static_cast<uint8_t>((i * 131 + (i >> 8) * 7) & 0xFF);
    return v;
}

} // namespace

TEST(RomUnscramble, BitPermutationMapsEachBlockOntoItself)
{
    const Z20RomWiring w = reversedBits();
    ASSERT_TRUE(w.isValid());
    EXPECT_FALSE(w.isIdentity());
    for (uint32_t block = 0; block < 0x10000; block += 0x2000) {
        SCOPED_TRACE(block);
        std::vector<bool> hit(0x2000, false);
        for (uint32_t a = block; a < block + 0x2000; ++a) {
            const uint32_t s = w.storedAddress(a);
            ASSERT_GE(s, block);
            ASSERT_LT(s, block + 0x2000);
            EXPECT_FALSE(hit[s - block]);
            hit[s - block] = true;
        }
    }
    std::vector<bool> seen(256, false);
    for (int d = 0; d < 256; ++d)
        seen[w.cpuData(static_cast<uint8_t>(d))] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
}

TEST(RomUnscramble, ImagesGoThroughTheWiring)
{
    struct Case {
        const char* name;
        Z20RomWiring wiring;
        size_t size;
    };
    const Case cases[] = {
        {"bit permutation, 32 KiB", reversedBits(), 0x8000},
        {"weights, 64 KiB", swappedWeights(), 0x10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> stored = patterned(c.size);
        std::vector<uint8_t> image = stored;
        ASSERT_TRUE(unscrambleRom(c.wiring, image));
        for (size_t a = 0; a < c.size; a += 37)
            EXPECT_EQ(image[a], c.wiring.cpuData(stored[c.wiring.storedAddress(static_cast<uint32_t>(a))]));
        // A permutation keeps every byte value's count.
        std::vector<uint8_t> x = image, y = stored;
        for (auto& v : y)
            v = c.wiring.cpuData(v);
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        EXPECT_EQ(x, y);
    }
}

TEST(RomUnscramble, InvalidTablesAndShortImages)
{
    Z20RomWiring twice = reversedBits();
    twice.addressBit[0] = twice.addressBit[1];
    Z20RomWiring badData;
    badData.dataBit[2] = 9;
    Z20RomWiring badWeight;
    badWeight.kind = Z20RomWiring::Kind::AddressWeights;
    badWeight.weight[5] = 3;
    for (const Z20RomWiring* w : {&twice, &badData, &badWeight}) {
        std::vector<uint8_t> image = patterned(0x2000);
        const std::vector<uint8_t> before = image;
        EXPECT_FALSE(unscrambleRom(*w, image));
        EXPECT_EQ(image, before);
    }
    // A 5,000-byte image: bytes whose stored place lies past the end stay where they are.
    const Z20RomWiring w = reversedBits();
    std::vector<uint8_t> image = patterned(5000);
    const std::vector<uint8_t> before = image;
    ASSERT_TRUE(unscrambleRom(w, image));
    for (uint32_t a = 0; a < 5000; ++a) {
        const uint32_t s = w.storedAddress(a);
        EXPECT_EQ(image[a], s < 5000 ? w.cpuData(before[s]) : before[a]);
    }
}

TEST(RomUnscramble, IdentityTablesLeaveTheImageAndNoteOnce)
{
    const int before = romWiringNotices();
    std::vector<uint8_t> image = patterned(0x4000);
    const std::vector<uint8_t> stored = image;
    EXPECT_TRUE(unscrambleRom(Z20ScrambledBoard::Sys85, image));
    EXPECT_TRUE(unscrambleRom(Z20ScrambledBoard::Sys85, image));
    EXPECT_EQ(image, stored);
    EXPECT_EQ(romWiringNotices(), before + 1);
    for (auto b : {Z20ScrambledBoard::Scorpion1, Z20ScrambledBoard::Scorpion2Classic,
                   Z20ScrambledBoard::Scorpion2, Z20ScrambledBoard::Sys83}) {
        EXPECT_TRUE(romWiring(b).isIdentity());
        EXPECT_TRUE(romWiring(b).isValid());
    }
}
