// An assembled program boots the 68340 test board: module base register, chip selects, the PIT and
// a timer, with both interrupts counted in RAM at their programmed rates.
#include "cpu/tests/m68340_board.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace m68340test;

namespace {

bool loadProgram340(Board340& b, const std::string& name)
{
    std::ifstream in(std::string(M68K_TEST_PROGRAMS) + "/" + name, std::ios::binary);
    if (!in)
        return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i < bytes.size(); ++i)
        b.put8(static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]));
    return !bytes.empty();
}

} // namespace

TEST(Mc68340Program, BootCountsPitAndTimerInterrupts)
{
    Board340 b;
    ASSERT_TRUE(loadProgram340(b, "m68340_boot.bin"));
    b.reset();
    EXPECT_EQ(b.pc(), 0x400u) << "the reset vector";
    b.logging = false;
    uint64_t cycles = 0;
    // Up to the idle loop: boot code only.
    while (b.pc() != 0x468 && cycles < 10000)
        cycles += b.execute();
    ASSERT_EQ(b.pc(), 0x468u);
    EXPECT_TRUE(b.mbar_valid);
    EXPECT_EQ(b.mbar, 0x00FFF000u);
    EXPECT_EQ(b.chipSelect(0x00100000, 5), 2u);
    EXPECT_EQ(b.chipSelect(0x00200000, 5), 0u);
    const uint64_t start = cycles;
    b.logging = true;
    constexpr uint64_t kRun = 25600 * 40;
    while (cycles - start < kRun)
        cycles += b.execute();
    const uint32_t pit = b.get32(0x100000), timer = b.get32(0x100004);
    EXPECT_NEAR(pit, 40, 1);
    EXPECT_NEAR(timer, kRun / 2000, 1);
    bool sawRamWrite = false;
    for (const auto& a : b.accesses('W'))
        if (a.address == 0x100000 || a.address == 0x100004) {
            EXPECT_EQ(a.cs, 2u);
            sawRamWrite = true;
        }
    EXPECT_TRUE(sawRamWrite);
}
