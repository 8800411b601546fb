/*
 * Checks two processor cores by running programs assembled during the build on bare boards whose
 * memories are plain 64 KiB arrays. Each test loads an image, copies it into the board before
 * reset, calls execute twenty times and compares the bytes the program left in memory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu/mc6800.h"
#include "cpu/mcs51.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error, so both tests assert on the
// size before they copy.
std::vector<uint8_t> image(const std::string& name)
{
    std::ifstream in(std::string(ZENDRY_TEST_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Hd6303Board final : mc6800 {
    std::vector<uint8_t> mem = std::vector<uint8_t>(65536, 0);
    uint8_t read(uint16_t a) override { return mem[a]; }
    void write(uint16_t a, uint8_t v) override { mem[a] = v; }
};

struct Mcs51Board final : Z20Mcs51 {
    std::vector<uint8_t> rom = std::vector<uint8_t>(65536, 0);
    std::vector<uint8_t> xram = std::vector<uint8_t>(65536, 0);
    uint8_t readCode(uint16_t a) override { return rom[a]; }
    uint8_t readExternal(uint16_t a) override { return xram[a]; }
    void writeExternal(uint16_t a, uint8_t v) override { xram[a] = v; }
};

} // namespace

// The images come from the build: crasm's S-records through objcopy, and as31's binary.
TEST(BuildTimePrograms, Hd6303ImageRunsWithItsByteLines)
{
    const std::vector<uint8_t> im = image("hd6303prog.bin");
    // The exact size also protects the copy below: 0xE000 + 0x2000 is 0x10000, the end of mem, so
    // a longer image would write past it.
    ASSERT_EQ(im.size(), 0x2000u); // $E000 to the vector at $FFFF
    Hd6303Board b;
    b.m6800_subtype = 1;
    std::copy(im.begin(), im.end(), b.mem.begin() + 0xE000);
    b.reset();
    EXPECT_EQ(b.regs.pc, 0xE000u);
    for (int i = 0; i < 20; ++i)
        b.execute();
    EXPECT_EQ(b.mem[0x80], 0x12); // X after xgdx
    EXPECT_EQ(b.mem[0x81], 0x34);
    EXPECT_EQ(b.mem[0x82], 0x02); // D after xgdx
    EXPECT_EQ(b.mem[0x83], 0x03);
    EXPECT_EQ(b.mem[0x84], 0x00); // MUL: 2 x 3
    EXPECT_EQ(b.mem[0x85], 0x06);
}

TEST(BuildTimePrograms, Mcs51ImageRuns)
{
    const std::vector<uint8_t> im = image("mcs51prog.bin");
    ASSERT_FALSE(im.empty());
    Mcs51Board b;
    std::copy(im.begin(), im.end(), b.rom.begin());
    b.reset();
    for (int i = 0; i < 20; ++i)
        b.execute();
    EXPECT_EQ(b.iram[0x30], 0x5A);
    EXPECT_EQ(b.iram[0x31], 0x77);
    EXPECT_EQ(b.xram[0x1234], 0x5A);
}
