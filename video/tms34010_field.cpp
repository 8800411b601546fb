/*
 * Reads and writes fields of 1 to 32 bits and pixels at bit addresses, and combines new pixels
 * with old ones. Each size has its own template instance, and the tables at the end turn register
 * values into these instances. selectPixelOps picks the raster operation from CONTROL, then
 * setPixelFunction derives the pixel reader and writer from it, the pixel size and the
 * transparency bit. The choices are kept in the cpu object, so they must be made again when one of
 * those registers changes.
 */
#include "video/tms34010.h"

#include <algorithm>
#include <utility>

// Fields and pixels at bit addresses, built from the four word primitives only. A field that
// fits in one word takes one 16-bit access; only straddling fields use the wider ones.

namespace {

using Dev = tms340x0_device;

// The test for 32 is needed because shifting a 32-bit value by 32 is undefined in C++.
constexpr uint32_t lowMask(int n)
{
    return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
}

// Rounds the address down to its word, fetches enough words to cover the field and shifts it down
// to bit 0. A 17-bit field still fits two words at the worst offset (15 + 17 = 32); from 18 bits
// on a third word may be needed.
template <int N> uint32_t readZero(Dev& cpu, uint32_t address)
{
    const uint32_t base = address & ~0xFu;
    const int off = int(address & 0xF);
    if constexpr (N == 1) {
        return (cpu.read16(base) >> off) & 1u;
    } else if constexpr (N <= 16) {
        if (N == 16 && off == 0)
            return cpu.read16(address);
        if (off <= 16 - N)
            return (uint32_t(cpu.read16(base)) >> off) & lowMask(N);
        return (cpu.read32(base) >> off) & lowMask(N);
    } else if constexpr (N == 17) {
        return (cpu.read32(base) >> off) & lowMask(N);
    } else if constexpr (N < 32) {
        uint32_t v = cpu.read32(base) >> off;
        // With N 20 and off 14 the first long yields 18 bits, and the next word supplies the last
        // 2, placed at bit 18. off is at least 1 here, so the shift stays below 32.
        if (off > 32 - N)
            v |= uint32_t(cpu.read16(base + 32)) << (32 - off);
        return v & lowMask(N);
    } else {
        // An aligned long must return here, because the join below would shift hi by 32, which is
        // undefined.
        if (off == 0)
            return cpu.read32(address);
        const uint32_t lo = cpu.read32(base);
        const uint32_t hi = cpu.read32(base + 32);
        return (lo >> off) | (hi << (32 - off));
    }
}

// Moves the field's top bit up to bit 31 and lets the signed right shift copy it down again: an
// 8-bit 0x80 becomes 0x80000000 and then 0xFFFFFF80.
template <int N> uint32_t readSign(Dev& cpu, uint32_t address)
{
    const uint32_t v = readZero<N>(cpu, address);
    if constexpr (N == 32)
        return v;
    else
        return uint32_t(int32_t(v << (32 - N)) >> (32 - N));
}

// Stores the low N bits of value and keeps the neighbouring bits by reading and merging. Higher
// bits of value are masked off, so callers may pass a whole register. Only word-aligned 16-bit and
// 32-bit fields skip the read.
template <int N> void writeField(Dev& cpu, uint32_t address, uint32_t value)
{
    const uint32_t base = address & ~0xFu;
    const int off = int(address & 0xF);
    const uint32_t m = lowMask(N);
    if constexpr (N == 1) {
        const uint16_t w = cpu.read16(base);
        cpu.write16(base, uint16_t((w & ~(1u << off)) | ((value & 1u) << off)));
    } else if constexpr (N <= 17) {
        if (N == 16 && off == 0) {
            cpu.write16(address, uint16_t(value));
            return;
        }
        if (N < 16 && off <= 16 - N) {
            const uint16_t w = cpu.read16(base);
            cpu.write16(base, uint16_t((w & ~(m << off)) | ((value & m) << off)));
            return;
        }
        const uint32_t w = cpu.read32(base);
        cpu.write32(base, (w & ~(m << off)) | ((value & m) << off));
    } else if constexpr (N < 32) {
        // Only the field's own bits in the first long change, also when it ends below bit 31.
        const int firstBits = std::min(N, 32 - off);
        const uint32_t firstMask = lowMask(firstBits) << off;
        const uint32_t w = cpu.read32(base);
        cpu.write32(base, (w & ~firstMask) | ((value << off) & firstMask));
        // With N 20 and off 14, value bits 0-17 went into the first long and rest is 20 - 18 = 2,
        // so value bits 18-19 go to bits 0-1 of the next word. With off 4 the field ends at bit 23
        // and that word is not accessed.
        if (off > 32 - N) {
            const int rest = N - (32 - off);
            const uint32_t restMask = lowMask(rest);
            const uint16_t w3 = cpu.read16(base + 32);
            cpu.write16(base + 32, uint16_t((w3 & ~restMask) | ((value >> (32 - off)) & restMask)));
        }
    } else {
        if (off == 0) {
            cpu.write32(address, value);
            return;
        }
        const uint32_t lo = cpu.read32(base);
        const uint32_t hi = cpu.read32(base + 32);
        // One mask serves both longs: with off 4 the lower one keeps its bits 0-3, and the upper
        // one replaces its bits 0-3 with the value's top 4 bits.
        const uint32_t below = lowMask(off);
        cpu.write32(base, (lo & below) | (value << off));
        cpu.write32(base + 32, (hi & ~below) | (value >> (32 - off)));
    }
}

template <std::size_t... I> constexpr std::array<Dev::FieldWriter, 32> makeWriters(std::index_sequence<I...>)
{
    return {&writeField < I == 0 ? 32 : int(I) > ...};
}

// Entries 0-31 zero-extend and 32-63 sign-extend, so the index is the extension bit times 32 plus
// the size code, where code 0 means 32 bits. Entry 40 is readSign<8>.
template <std::size_t... I> constexpr std::array<Dev::FieldReader, 64> makeReaders(std::index_sequence<I...>)
{
    return {(I < 32                    ? &readZero < I % 32 == 0 ? 32 : int(I % 32) >
             : &readSign < I % 32 == 0 ? 32
                                       : int(I % 32) >)...};
}

// Pixels of 1-8 bits sit inside one word, aligned down to their size.
template <int B> uint32_t readPixel(Dev& cpu, uint32_t address)
{
    if constexpr (B <= 8) {
        // Clearing the low offset bits gives the pixel's shift in the word: for 4-bit pixels an
        // offset of 6 gives s = 4, so bits 4-7 are returned.
        const int s = int(address & 0xF) & ~(B - 1);
        return (uint32_t(cpu.read16(address)) >> s) & lowMask(B);
    } else if constexpr (B == 16) {
        return cpu.read16(address);
    } else {
        return cpu.read32(address & ~0x1Fu);
    }
}

// Mode bit 0: raster operation; bit 1: transparency, tested on the final pixel value.
template <int Mode, int B> void writePixel(Dev& cpu, uint32_t address, uint32_t value)
{
    constexpr bool raster = (Mode & 1) != 0;
    constexpr bool transparent = (Mode & 2) != 0;
    if constexpr (B <= 8) {
        const int s = int(address & 0xF) & ~(B - 1);
        const uint32_t m = lowMask(B);
        uint32_t pixel = value & m;
        if constexpr (!raster) {
            // Without a raster operation the new pixel alone decides transparency, so a skipped
            // pixel causes no memory access.
            if (transparent && pixel == 0)
                return;
            const uint16_t w = cpu.read16(address);
            cpu.write16(address, uint16_t((w & ~(m << s)) | (pixel << s)));
        } else {
            const uint16_t w = cpu.read16(address);
            // The result is masked again because operations such as ~d or s + d can set bits above
            // the pixel, which would spill into its neighbours and defeat the zero test.
            pixel = cpu.m_raster_op(cpu, pixel, (uint32_t(w) >> s) & m) & m;
            if (transparent && pixel == 0)
                return;
            cpu.write16(address, uint16_t((w & ~(m << s)) | (pixel << s)));
        }
    } else if constexpr (B == 16) {
        uint32_t r = value;
        if constexpr (raster)
            r = cpu.m_raster_op(cpu, value, cpu.read16(address));
        if (transparent && r == 0)
            return;
        cpu.write16(address, uint16_t(r));
    } else {
        const uint32_t a = address & ~0x1Fu;
        uint32_t r = value;
        if constexpr (raster)
            r = cpu.m_raster_op(cpu, value, cpu.read32(a));
        if (transparent && r == 0)
            return;
        cpu.write32(a, r);
    }
}

// The order of sizes has to match the indices that pixelSizeIndex returns.
template <int Mode> constexpr std::array<Dev::PixelWriter, 6> writersOfMode()
{
    return {&writePixel<Mode, 1>, &writePixel<Mode, 2>,  &writePixel<Mode, 4>,
            &writePixel<Mode, 8>, &writePixel<Mode, 16>, &writePixel<Mode, 32>};
}

// Single-pixel raster operations: S the new pixel, D the old one.
uint32_t rop1(Dev&, uint32_t s, uint32_t d)
{
    return s & d;
}
uint32_t rop2(Dev&, uint32_t s, uint32_t d)
{
    return s & ~d;
}
uint32_t rop3(Dev&, uint32_t, uint32_t)
{
    return 0;
}
uint32_t rop4(Dev&, uint32_t s, uint32_t d)
{
    return s | ~d;
}
uint32_t rop5(Dev&, uint32_t s, uint32_t d)
{
    return ~(s ^ d);
}
uint32_t rop6(Dev&, uint32_t, uint32_t d)
{
    return ~d;
}
uint32_t rop7(Dev&, uint32_t s, uint32_t d)
{
    return ~(s | d);
}
uint32_t rop8(Dev&, uint32_t s, uint32_t d)
{
    return s | d;
}
uint32_t rop9(Dev&, uint32_t, uint32_t d)
{
    return d;
}
uint32_t rop10(Dev&, uint32_t s, uint32_t d)
{
    return s ^ d;
}
uint32_t rop11(Dev&, uint32_t s, uint32_t d)
{
    return ~s & d;
}
uint32_t rop12(Dev&, uint32_t, uint32_t)
{
    return 0xFFFF;
}
uint32_t rop13(Dev&, uint32_t s, uint32_t d)
{
    return ~s | d;
}
uint32_t rop14(Dev&, uint32_t s, uint32_t d)
{
    return ~(s & d);
}
uint32_t rop15(Dev&, uint32_t s, uint32_t)
{
    return ~s;
}
uint32_t rop16(Dev&, uint32_t s, uint32_t d)
{
    return s + d;
}
uint32_t rop17(Dev& cpu, uint32_t s, uint32_t d)
{
    // The limit is the largest value of a PSIZE-bit pixel: size 8 shifts by 24 and gives 0xFF, so
    // 0xF0 + 0x20 = 0x110 is stored as 0xFF. The sum takes 64 bits so that 32-bit pixels cannot
    // wrap before the comparison.
    const uint32_t limit = 0xFFFFFFFFu >> ((32 - cpu.m_IOregs[Dev::REG_PSIZE]) & 31);
    const uint64_t sum = uint64_t(s) + d;
    return sum > limit ? limit : uint32_t(sum);
}
uint32_t rop18(Dev&, uint32_t s, uint32_t d)
{
    return d - s;
}
uint32_t rop19(Dev&, uint32_t s, uint32_t d)
{
    return d > s ? d - s : 0;
}
uint32_t rop20(Dev&, uint32_t s, uint32_t d)
{
    return std::max(s, d);
}
uint32_t rop21(Dev&, uint32_t s, uint32_t d)
{
    return std::min(s, d);
}

// Block pixel operations: D the destination bits, M the pixel's mask, S the source pixel.
uint32_t pop0(uint32_t, uint32_t, uint32_t s)
{
    // Returned without the mask, so S must already lie within M's bits; pop1, pop2 and pop15 rely
    // on this too.
    return s;
}
uint32_t pop1(uint32_t d, uint32_t, uint32_t s)
{
    return d & s;
}
uint32_t pop2(uint32_t d, uint32_t, uint32_t s)
{
    return ~d & s;
}
uint32_t pop3(uint32_t, uint32_t, uint32_t)
{
    return 0;
}
uint32_t pop4(uint32_t d, uint32_t m, uint32_t s)
{
    return (~d | s) & m;
}
uint32_t pop5(uint32_t d, uint32_t m, uint32_t s)
{
    return ~(d ^ s) & m;
}
uint32_t pop6(uint32_t d, uint32_t m, uint32_t)
{
    return ~d & m;
}
uint32_t pop7(uint32_t d, uint32_t m, uint32_t s)
{
    return ~(d | s) & m;
}
uint32_t pop8(uint32_t d, uint32_t m, uint32_t s)
{
    return (d | s) & m;
}
uint32_t pop9(uint32_t d, uint32_t m, uint32_t)
{
    return d & m;
}
uint32_t pop10(uint32_t d, uint32_t m, uint32_t s)
{
    return (d ^ s) & m;
}
uint32_t pop11(uint32_t d, uint32_t m, uint32_t s)
{
    return ~s & d & m;
}
uint32_t pop12(uint32_t, uint32_t m, uint32_t)
{
    return m;
}
uint32_t pop13(uint32_t d, uint32_t m, uint32_t s)
{
    return (~s | d) & m;
}
uint32_t pop14(uint32_t d, uint32_t m, uint32_t s)
{
    return ~(d & s) & m;
}
uint32_t pop15(uint32_t, uint32_t m, uint32_t s)
{
    return m ^ s;
}
uint32_t pop16(uint32_t d, uint32_t m, uint32_t s)
{
    return (d + s) & m;
}
uint32_t pop17(uint32_t d, uint32_t m, uint32_t s)
{
    // Adds in place and clamps to the mask, the pixel's largest value where it stands. With M
    // 0xF0, D 0x9A and S 0x80 the sum is 0x90 + 0x80 = 0x110, so 0xF0 is returned. Masking D first
    // keeps neighbouring pixels out of the sum.
    const uint64_t sum = uint64_t(d & m) + s;
    return sum > m ? m : uint32_t(sum);
}
uint32_t pop18(uint32_t d, uint32_t m, uint32_t s)
{
    return (d - s) & m;
}
uint32_t pop19(uint32_t d, uint32_t m, uint32_t s)
{
    const int32_t r = int32_t(s - (d & m));
    return r < 0 ? 0 : uint32_t(r);
}
uint32_t pop20(uint32_t d, uint32_t m, uint32_t s)
{
    return std::max(d & m, s);
}
uint32_t pop21(uint32_t d, uint32_t m, uint32_t s)
{
    return std::min(d & m, s);
}

} // namespace

const std::array<uint8_t, 32> tms340x0_device::fieldSizeTable = {32, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                                 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                                 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
const std::array<tms340x0_device::FieldWriter, 32> tms340x0_device::fieldWriteTable =
    makeWriters(std::make_index_sequence<32>());
const std::array<tms340x0_device::FieldReader, 64> tms340x0_device::fieldReadTable =
    makeReaders(std::make_index_sequence<64>());
const std::array<tms340x0_device::PixelReader, 6> tms340x0_device::pixelReadTable = {
    &readPixel<1>, &readPixel<2>, &readPixel<4>, &readPixel<8>, &readPixel<16>, &readPixel<32>};
const std::array<std::array<tms340x0_device::PixelWriter, 6>, 4> tms340x0_device::pixelWriteTable = {
    writersOfMode<0>(), writersOfMode<1>(), writersOfMode<2>(), writersOfMode<3>()};
// Entry 0 is null, and so are entries 22-31, which have no initializer. setPixelFunction takes
// null as plain replacement and picks writers that do not call m_raster_op.
const std::array<tms340x0_device::RasterOp, 32> tms340x0_device::rasterOpTable = {
    nullptr, &rop1,  &rop2,  &rop3,  &rop4,  &rop5,  &rop6,  &rop7,  &rop8,  &rop9,  &rop10,
    &rop11,  &rop12, &rop13, &rop14, &rop15, &rop16, &rop17, &rop18, &rop19, &rop20, &rop21};
// Unlike rasterOpTable this has no null entries: 22-31 repeat pop0, so a 5-bit code can be called
// without a check.
const std::array<tms340x0_device::PixelOp, 32> tms340x0_device::pixelOpTable = {
    &pop0,  &pop1,  &pop2,  &pop3,  &pop4,  &pop5,  &pop6,  &pop7,  &pop8,  &pop9,  &pop10,
    &pop11, &pop12, &pop13, &pop14, &pop15, &pop16, &pop17, &pop18, &pop19, &pop20, &pop21,
    &pop0,  &pop0,  &pop0,  &pop0,  &pop0,  &pop0,  &pop0,  &pop0,  &pop0,  &pop0};
const std::array<uint8_t, 32> tms340x0_device::pixelOpTimingTable = {
    2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 6, 5, 5, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

// Any size other than 2, 4, 8, 16 or 32 gives index 0, the 1-bit functions, so the result is
// always a valid table index.
int tms340x0_device::pixelSizeIndex(uint16_t psize)
{
    switch (psize) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 32: return 5;
    default: return 0;
    }
}

void tms340x0_device::setPixelFunction()
{
    // This bit overrides the rest: size, raster operation and transparency play no part in the
    // choice.
    if (m_IOregs[REG_DPYCTL] & 0x0800) {
        m_pixel_write = [](tms340x0_device& cpu, uint32_t a, uint32_t v) { cpu.writePixelShiftReg(a, v); };
        m_pixel_read = [](tms340x0_device& cpu, uint32_t a) { return cpu.readPixelShiftReg(a); };
        return;
    }
    const int size = pixelSizeIndex(m_IOregs[REG_PSIZE]);
    const int mode = ((m_IOregs[REG_CONTROL] & 0x0020) ? 2 : 0) + (m_raster_op ? 1 : 0);
    m_pixel_write = pixelWriteTable[mode][size];
    m_pixel_read = pixelReadTable[size];
}

// m_raster_op must be set before the call, since setPixelFunction reads it to choose the mode. A
// CONTROL value of 0x2800 gives code 10 and so rop10, the exclusive or.
void tms340x0_device::selectPixelOps()
{
    m_raster_op = rasterOpTable[(m_IOregs[REG_CONTROL] >> 10) & 31];
    setPixelFunction();
}
