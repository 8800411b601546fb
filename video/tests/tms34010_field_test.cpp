/*
 * Checks bit-field and pixel accesses to word memory, both for their results and for the bus
 * accesses they make. The field tests fill a few words at random, copy them into an array with one
 * element per bit, and compare the device's table functions with that model for each size and
 * offset. The pixel tests first write PSIZE, CONTROL or DPYCTL, because those writes choose the
 * accessors the device then calls. Turning on the rig's log after the setup keeps the setup out of
 * the expected accesses.
 */
#include "video/tests/tms34010_rig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using namespace tms34010test;

namespace {

constexpr uint32_t kFieldBase = 0x00001000u;
// A 32-bit field at offset 15 ends in the third word, and a wide write may touch a fourth. The
// words beyond that show whether anything strays.
constexpr int kFieldWords = 6;

// The plain model: memory as an array of bits.
std::vector<int> fieldBitsOf(const Rig& rig)
{
    std::vector<int> bits;
    // Low bits come first, so index i is the bit at address kFieldBase + i: index 17 is bit 1 of
    // the second word.
    for (int w = 0; w < kFieldWords; ++w)
        for (int b = 0; b < 16; ++b)
            bits.push_back((rig.word(kFieldBase + w * 16) >> b) & 1);
    return bits;
}

void fieldFill(Rig& rig, std::mt19937& rng)
{
    for (int w = 0; w < kFieldWords; ++w)
        rig.setWord(kFieldBase + w * 16, uint16_t(rng()));
}

// Word accesses inside the fixture, each word read (if at all) before it is written, and
// written at most once.
void fieldCheckOrder(const std::vector<Access>& log)
{
    std::vector<uint32_t> written;
    for (const Access& a : log) {
        EXPECT_EQ(a.address & 0xF, 0u);
        EXPECT_GE(a.address, kFieldBase);
        EXPECT_LT(a.address, kFieldBase + kFieldWords * 16);
        // Looked up before the address is added, so a second write and a read after the write both
        // fail.
        const bool seen = std::find(written.begin(), written.end(), a.address) != written.end();
        EXPECT_FALSE(seen) << a.kind << " after a write of " << a.address;
        if (a.kind == 'w')
            written.push_back(a.address);
    }
}

} // namespace

TEST(Tms34010Field, ReadsAgainstABitModel)
{
    std::mt19937 rng(65);
    for (int size = 1; size <= 32; ++size) {
        for (int off = 0; off < 16; ++off) {
            SCOPED_TRACE(testing::Message() << "size " << size << " offset " << off);
            Rig rig;
            fieldFill(rig, rng);
            const std::vector<int> bits = fieldBitsOf(rig);
            uint32_t want = 0;
            for (int i = 0; i < size; ++i)
                want |= uint32_t(bits[off + i]) << i;
            // Bits to set above a negative field: for size 4 with its top bit set, 0xFFFFFFF0.
            // Size 32 has no bits above it, and shifting by 32 would be undefined.
            const uint32_t sign = size < 32 && bits[off + size - 1] ? ~0u << size : 0;
            rig.logging = true;
            // Size 32 is encoded as 0, as in the status register's field size.
            const int fs = size & 31;
            EXPECT_EQ(tms340x0_device::fieldReadTable[fs](rig.cpu, kFieldBase + off), want);
            fieldCheckOrder(rig.log);
            EXPECT_TRUE(
                std::all_of(rig.log.begin(), rig.log.end(), [](const Access& a) { return a.kind == 'r'; }));
            if (off + size <= 16)
                EXPECT_EQ(rig.log.size(), 1u); // one word, one access
            // The upper half of the table, from index 32, holds the sign-extending readers for the
            // same sizes.
            EXPECT_EQ(tms340x0_device::fieldReadTable[32 + fs](rig.cpu, kFieldBase + off), want | sign);
            EXPECT_EQ(tms340x0_device::fieldSizeTable[fs], size);
        }
    }
}

TEST(Tms34010Field, WritesAgainstABitModel)
{
    std::mt19937 rng(34);
    for (int size = 1; size <= 32; ++size) {
        for (int off = 0; off < 16; ++off) {
            SCOPED_TRACE(testing::Message() << "size " << size << " offset " << off);
            Rig rig;
            fieldFill(rig, rng);
            std::vector<int> bits = fieldBitsOf(rig);
            const uint32_t value = rng(); // bits above the field must not reach memory
            for (int i = 0; i < size; ++i)
                bits[off + i] = (value >> i) & 1;
            rig.logging = true;
            tms340x0_device::fieldWriteTable[size & 31](rig.cpu, kFieldBase + off, value);
            EXPECT_EQ(fieldBitsOf(rig), bits);
            fieldCheckOrder(rig.log);
            const auto writes =
                std::count_if(rig.log.begin(), rig.log.end(), [](const Access& a) { return a.kind == 'w'; });
            // An aligned 16-bit field replaces its word, so nothing needs reading. A smaller field
            // inside one word, such as 8 bits at offset 4, takes a read and a write to keep its
            // neighbours. Across words just the minimum number of writes is fixed.
            if (size == 16 && off == 0)
                EXPECT_EQ(rig.log.size(), 1u);
            else if (off + size <= 16)
                EXPECT_EQ(rig.log.size(), 2u);
            else
                EXPECT_GE(writes, 2);
        }
    }
}

TEST(Tms34010Field, StraddlingAccessPatterns)
{
    Rig rig;
    rig.logging = true;
    // Sixteen bits starting one bit into a word need both words, low one first.
    tms340x0_device::fieldReadTable[16](rig.cpu, 0x1001);
    const std::vector<Access> read16AtOne = {{'r', 0x1000, 0}, {'r', 0x1010, 0}};
    EXPECT_EQ(rig.log, read16AtOne);
    rig.log.clear();
    // Offset 14 leaves room for 2 bits in the first word, then 16 in the second and 2 in the
    // third, hence 0xC000, 0xFFFF and 0x0003. The first two words are read and written as a pair
    // before the third is touched.
    tms340x0_device::fieldWriteTable[20](rig.cpu, 0x100E, 0xFFFFF);
    const std::vector<Access> twentyAtFourteen = {{'r', 0x1000, 0},      {'r', 0x1010, 0},
                                                  {'w', 0x1000, 0xC000}, {'w', 0x1010, 0xFFFF},
                                                  {'r', 0x1020, 0},      {'w', 0x1020, 0x0003}};
    EXPECT_EQ(rig.log, twentyAtFourteen);
    rig.log.clear();
    // Index 0 is size 32. Shifted by 8, the value fills 0x7800, 0x3456 and 0x0012, yet a fourth
    // word is read and written back unchanged, so eight accesses are expected.
    tms340x0_device::fieldWriteTable[0](rig.cpu, 0x2008, 0x12345678);
    ASSERT_EQ(rig.log.size(), 8u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rig.log[i].kind, 'r');
    EXPECT_EQ(rig.log[4], (Access{'w', 0x2000, 0x7800}));
    EXPECT_EQ(rig.log[7], (Access{'w', 0x2030, 0x0000}));
    EXPECT_EQ(tms340x0_device::fieldReadTable[0](rig.cpu, 0x2008), 0x12345678u);
}

namespace {

struct PixelRig : Rig {
    void control(int pp, bool transparent)
    {
        // The raster operation sits from bit 10 up and transparency is bit 5: operation 6 with
        // transparency gives 0x1820.
        cpu.writeIoRegister(tms340x0_device::REG_CONTROL, uint16_t(pp << 10 | (transparent ? 0x20 : 0)),
                            0xFFFF);
    }
    void psize(int bits) { cpu.writeIoRegister(tms340x0_device::REG_PSIZE, uint16_t(bits), 0xFFFF); }
};

} // namespace

TEST(Tms34010Pixel, SizesReadAndWriteTheirBits)
{
    for (const int size : {1, 2, 4, 8, 16, 32}) {
        SCOPED_TRACE(size);
        PixelRig rig;
        rig.cpu.reset();
        rig.psize(size);
        // Size 32 is handled apart because shifting a 32-bit one by 32 is undefined.
        const uint32_t mask = size == 32 ? ~0u : (1u << size) - 1;
        // A pixel address inside the pixel is aligned down to it.
        const uint32_t slot = size >= 16 ? 0x2000 : 0x2000 + uint32_t(size);
        // Sizes below 16 use the second pixel of the word, so a missing shift would show. For size
        // 4 the write goes to 0x2005, is aligned to 0x2004 and leaves 0xF0. A one-bit pixel has no
        // inner address to try.
        const uint32_t within = slot + (size > 1 ? 1 : 0);
        rig.cpu.m_pixel_write(rig.cpu, within, 0xFFFFFFFF);
        EXPECT_EQ(rig.cpu.m_pixel_read(rig.cpu, slot), mask);
        const uint32_t stored = rig.word(0x2000) | uint32_t(rig.word(0x2010)) << 16;
        EXPECT_EQ(stored, size >= 16 ? mask : mask << size);
    }
    PixelRig rig;
    rig.cpu.reset();
    rig.psize(4);
    rig.setWord(0x1000, 0x00A0);
    rig.logging = true;
    // Address 0x1007 is aligned to 0x1004, so bits 4 to 7 of the word are returned after a single
    // read.
    EXPECT_EQ(rig.cpu.m_pixel_read(rig.cpu, 0x1007), 0xAu);
    EXPECT_EQ(rig.log, (std::vector<Access>{{'r', 0x1000, 0x00A0}}));
}

TEST(Tms34010Pixel, ResetSelectsThePlainOneBitAccessors)
{
    PixelRig rig;
    rig.cpu.reset();
    ASSERT_NE(rig.cpu.m_pixel_write, nullptr);
    // PSIZE has not been written, so this uses what reset chose: offset 3 sets bit 3, and the word
    // becomes 0x0008.
    rig.cpu.m_pixel_write(rig.cpu, 0x1003, 1);
    EXPECT_EQ(rig.word(0x1000), 0x0008);
    EXPECT_EQ(rig.cpu.m_pixel_read(rig.cpu, 0x1003), 1u);
}

TEST(Tms34010Pixel, RasterOperations)
{
    // S = 0x5A written over D = 0x3C at 8 bits.
    const uint32_t s = 0x5A, d = 0x3C;
    // Indexed by the operation number. 17 is the sum 0x96, which does not saturate, and 20 and 21
    // pick the larger and the smaller of the two. From 22 on, the source is stored as it is.
    const uint32_t want[32] = {s,
                               s & d,
                               s & ~d & 0xFF,
                               0,
                               (s | ~d) & 0xFF,
                               ~(s ^ d) & 0xFF,
                               ~d & 0xFF,
                               ~(s | d) & 0xFF,
                               s | d,
                               d,
                               s ^ d,
                               ~s & d,
                               0xFF,
                               (~s | d) & 0xFF,
                               ~(s & d) & 0xFF,
                               ~s & 0xFF,
                               (s + d) & 0xFF,
                               0x96,
                               (d - s) & 0xFF,
                               0,
                               s,
                               d,
                               s,
                               s,
                               s,
                               s,
                               s,
                               s,
                               s,
                               s,
                               s,
                               s};
    for (int pp = 0; pp < 32; ++pp) {
        SCOPED_TRACE(pp);
        PixelRig rig;
        rig.cpu.reset();
        rig.psize(8);
        rig.control(pp, false);
        // The pixel under test is the high byte. The 0x11 below it must survive each operation: S
        // and D, for example, is 0x18, so the word becomes 0x1811.
        rig.setWord(0x1000, uint16_t(d << 8 | 0x11));
        rig.cpu.m_pixel_write(rig.cpu, 0x1008, s);
        EXPECT_EQ(rig.word(0x1000), uint16_t(want[pp] << 8 | 0x11));
    }
}

TEST(Tms34010Pixel, TransparencyAndEdgeExamples)
{
    {
        SCOPED_TRACE("transparent 0 reads nothing");
        PixelRig rig;
        rig.cpu.reset();
        rig.psize(8);
        rig.control(0, true);
        rig.setWord(0x1000, 0x1234);
        rig.logging = true;
        // The source is cut to the pixel size before the transparency test, so 0x100 counts as 0
        // and the write ends before memory is read.
        rig.cpu.m_pixel_write(rig.cpu, 0x1000, 0x100); // only the low 8 bits count
        EXPECT_TRUE(rig.log.empty());
        rig.cpu.m_pixel_write(rig.cpu, 0x1000, 0x7F);
        EXPECT_EQ(rig.word(0x1000), 0x127F);
    }
    {
        SCOPED_TRACE("PP 6 transparent at 8 bits");
        PixelRig rig;
        rig.cpu.reset();
        rig.psize(8);
        rig.control(6, true);
        rig.setWord(0x1000, 0x00FF);
        rig.logging = true;
        // Operation 6 inverts the destination, so 0xFF gives 0. The transparency test applies to
        // that result, which means the word has to be read first.
        rig.cpu.m_pixel_write(rig.cpu, 0x1000, 0x12);
        EXPECT_EQ(rig.log.size(), 1u); // read, no write
        EXPECT_EQ(rig.word(0x1000), 0x00FF);
    }
    {
        SCOPED_TRACE("PP 6 transparent at 16 bits writes 0");
        PixelRig rig;
        rig.cpu.reset();
        rig.psize(16);
        rig.control(6, true);
        rig.setWord(0x1000, 0xFFFF);
        // The inverted destination is 0 here as well, but at this size it is stored.
        rig.cpu.m_pixel_write(rig.cpu, 0x1000, 0x12);
        EXPECT_EQ(rig.word(0x1000), 0x0000);
    }
    {
        SCOPED_TRACE("PP 17 saturates at the pixel size");
        PixelRig rig;
        rig.cpu.reset();
        rig.psize(8);
        rig.control(17, false);
        rig.setWord(0x1000, 200);
        // 200 + 100 is 300, held at 255. An addition that wrapped would leave 44.
        rig.cpu.m_pixel_write(rig.cpu, 0x1000, 100);
        EXPECT_EQ(rig.word(0x1000), 255);
    }
    {
        SCOPED_TRACE("PP 25 is plain");
        PixelRig rig;
        rig.cpu.reset();
        rig.control(25, false);
        EXPECT_EQ(rig.cpu.m_raster_op, nullptr);
        EXPECT_EQ(rig.cpu.m_pixel_write, tms340x0_device::pixelWriteTable[0][0]);
    }
}

TEST(Tms34010Pixel, BlockOperationsAndTimings)
{
    // Destination, mask and source are already in place in bits 8 to 15, so the functions must
    // work inside the mask without shifting: D is 0xA5 and S is 0x3C.
    const uint32_t d = 0x0000A500, m = 0x0000FF00, s = 0x00003C00;
    struct Case {
        int pp;
        uint32_t want;
        int cycles;
    };
    const Case cases[] = {
        {0, s, 2},
        {1, d & s, 4},
        {3, 0, 4},
        {6, ~d & m, 4},
        {9, d & m, 4},
        {12, m, 4},
        {15, m ^ s, 4},
        {16, (d + s) & m, 4},
        {17, (d & m) + s, 5},
        {18, (d - s) & m, 5},
        {19, 0, 6},
        {20, d & m, 5},
        {21, s, 5},
        {25, s, 2},
        {31, s, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pp);
        EXPECT_EQ(tms340x0_device::pixelOpTable[c.pp](d, m, s), c.want);
        EXPECT_EQ(tms340x0_device::pixelOpTimingTable[c.pp], c.cycles);
    }
    EXPECT_EQ(tms340x0_device::pixelOpTable[19](0x100, 0xF00, 0x300), 0x200u);
    // 0xF0 + 0x3C is 0x12C, more than the lane holds, so the result stops at 0xFF00.
    EXPECT_EQ(tms340x0_device::pixelOpTable[17](0xF000, m, 0x3C00), m); // limited to the mask
}

TEST(Tms34010Pixel, ShiftRegisterTransferMode)
{
    PixelRig rig;
    rig.cpu.reset();
    rig.psize(8);
    rig.cpu.writeIoRegister(tms340x0_device::REG_DPYCTL, 0x0800, 0xFFFF);
    // A known PC lets the test match the whole text of the messages.
    rig.cpu.m_pc = 0x00ABCDE0;
    // No callbacks: a message, and the shift register's first word.
    rig.cpu.m_shiftreg[0] = 0x4321;
    testing::internal::CaptureStderr();
    EXPECT_EQ(rig.cpu.m_pixel_read(rig.cpu, 0x1000), 0x4321u);
    rig.cpu.m_pixel_write(rig.cpu, 0x1000, 5);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[TMS34010] To ShiftReg function not set. PC = 00ABCDE0\n"), std::string::npos);
    EXPECT_NE(err.find("[TMS34010] From ShiftReg function not set. PC = 00ABCDE0\n"), std::string::npos);
    // With them, whatever PSIZE is, pixels become row transfers.
    std::vector<std::pair<char, uint32_t>> calls;
    rig.cpu.m_toShiftRegCallback = [&](uint32_t a, uint16_t* sr) {
        calls.push_back({'t', a});
        sr[0] = 0x9999;
    };
    rig.cpu.m_fromShiftRegCallback = [&](uint32_t a, uint16_t*) { calls.push_back({'f', a}); };
    // Writing PSIZE chooses accessors again, and must not bring back the ordinary ones while the
    // transfer bit is set.
    rig.psize(32);
    rig.logging = true;
    EXPECT_EQ(rig.cpu.m_pixel_read(rig.cpu, 0x5000), 0x9999u);
    rig.cpu.m_pixel_write(rig.cpu, 0x6000, 1);
    // The rows move through the callbacks alone, with no word access on the bus.
    EXPECT_TRUE(rig.log.empty());
    const std::vector<std::pair<char, uint32_t>> want = {{'t', 0x5000}, {'f', 0x6000}};
    EXPECT_EQ(calls, want);
    rig.cpu.writeIoRegister(tms340x0_device::REG_DPYCTL, 0, 0xFFFF);
    // Clearing the bit brings back the reader for the current PSIZE: 32 bits is entry 5, counting
    // 1, 2, 4, 8, 16, 32 from 0.
    EXPECT_EQ(rig.cpu.m_pixel_read, tms340x0_device::pixelReadTable[5]);
}
