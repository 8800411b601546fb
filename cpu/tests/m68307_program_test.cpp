// An assembled program programs the 68307's MBAR, chip selects, PIVR and a timer interrupt and
// counts its interrupts in RAM; the count follows the programmed rate.
#include "cpu/tests/m68307_board.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace m68307test;

TEST(Mc68307Program, CountsTimerInterruptsAtTheProgrammedRate)
{
    Board307 b;
    std::ifstream in(std::string(M68K_TEST_PROGRAMS) + "/m68307_boot.bin", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    for (size_t i = 0; i < bytes.size(); ++i)
        b.put8(static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]));
    b.logging = false;
    b.reset();
    EXPECT_EQ(b.pc(), 0x400u);
    while (b.pc() != 0x452 && b.cycles < 10000)
        b.cycles += b.execute();
    ASSERT_EQ(b.pc(), 0x452u) << std::hex << b.pc();
    EXPECT_EQ(b.chipSelect(0x100000, 5), 2u);
    EXPECT_EQ(b.chipSelect(0x000400, 6), 1u);
    EXPECT_TRUE(b.sim.intEnabled);
    b.logging = true;
    b.run(1000 * 200);
    EXPECT_NEAR(b.get32(0x100000), 200, 1);
    bool sawRamWrite = false;
    for (const auto& a : b.log)
        if (a.kind == 'W' && a.address == 0x100000) {
            EXPECT_EQ(a.cs, 2u);
            sawRamWrite = true;
        }
    EXPECT_TRUE(sawRamWrite);
}
