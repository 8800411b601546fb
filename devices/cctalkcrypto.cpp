/*
 * Scrambles and unscrambles ccTalk data in place with three separate families of routines: a
 * six-digit serial cipher, DES, and two fixed hopper transforms. The serial cipher's two
 * directions run the same steps in opposite order, so a change to one needs the mirrored change in
 * the other. DES is split in two: desKeySchedule expands a key into 128 bytes once, and desCrypt
 * then uses that schedule for any number of blocks, in either direction. The only shared state is
 * the set of DES lookup tables, built on first use and constant afterwards.
 */
#include "devices/cctalkcrypto.h"

#include "base/crc16.h"

#include <bit>
#include <utility>

namespace {

// ---- serial cipher ----

// Bit numbers the feedback taps from byte j, chosen by (k1 + j) mod 10. Never bit 7, so that the
// bit leaving the run is the only one the feedback cannot be solved for.
constexpr uint8_t kTaps[10] = {3, 6, 1, 5, 2, 4, 6, 1, 3, 5};
// XOR-ed with key digit 5 to choose which carried bits are inverted.
constexpr uint8_t kCarryMask = 0xA5;
// Both directions must use the same count, because the pass number also selects which carries are
// inverted.
constexpr int kPasses = 12;

// A bit permutation that is its own inverse: bits 0<->5, 1<->3, 2<->7, 4<->6.
uint8_t permuteByte(uint8_t v)
{
    auto bit = [v](int n) { return (v >> n) & 1; };
    return uint8_t(bit(5) | bit(3) << 1 | bit(7) << 2 | bit(1) << 3 | bit(6) << 4 | bit(0) << 5 |
                   bit(4) << 6 | bit(2) << 7);
}

// Only the low half of the mask depends on the key. Key digit 0 leaves 0xA5, with bits 0, 2, 5 and
// 7 set, so pass 0 inverts the carries into bytes 0 and 2 but not into byte 1. Each further pass
// moves the pattern along by one byte.
bool carryInverted(const uint8_t* key, int pass, size_t j)
{
    uint8_t m = uint8_t((key[5] & 15) ^ kCarryMask);
    return (m >> ((size_t(pass) + j) & 7)) & 1;
}

// Feedback from every tapped bit except the top bit of byte 0.
int tapSum(const uint8_t* key, const uint8_t* bytes, size_t n)
{
    int s = 0;
    for (size_t j = 0; j < n; ++j)
        s ^= (bytes[j] >> kTaps[((key[1] & 15) + j) % 10]) & 1;
    return s;
}

// One pass: the run moves one bit towards byte 0, the top bit of byte 0 leaves and comes back,
// mixed with the taps, as the low bit of the last byte.
void shiftPass(const uint8_t* key, int pass, uint8_t* bytes, size_t n)
{
    // Taken before the loop, which overwrites the tapped bits. For one byte 0x88 and key digit 1 =
    // 0, the tap is bit 3: the feedback is 1 ^ 1 = 0 and the byte becomes 0x10.
    int fb = ((bytes[0] >> 7) & 1) ^ tapSum(key, bytes, n);
    for (size_t j = 0; j < n; ++j) {
        int in = fb;
        if (j + 1 < n)
            in = ((bytes[j + 1] >> 7) & 1) ^ (carryInverted(key, pass, j) ? 1 : 0);
        bytes[j] = uint8_t((bytes[j] << 1) | in);
    }
}

void unshiftPass(const uint8_t* key, int pass, uint8_t* bytes, size_t n)
{
    // Saved first, because the loop shifts this bit out of the last byte.
    int fb = bytes[n - 1] & 1;
    // Runs from the last byte down, so byte j + 1 is already shifted and its top bit is clear when
    // the carry held in byte j is put back there.
    for (size_t j = n; j-- > 0;) {
        uint8_t v = uint8_t(bytes[j] >> 1);
        if (j + 1 < n) {
            int carried = (bytes[j] & 1) ^ (carryInverted(key, pass, j) ? 1 : 0);
            bytes[j + 1] = uint8_t(bytes[j + 1] | carried << 7);
        }
        bytes[j] = v;
    }
    // Every bit but the top of byte 0 is back; the feedback gives that one.
    int top = fb ^ tapSum(key, bytes, n);
    bytes[0] = uint8_t(bytes[0] | top << 7);
}

// ---- DES ----

constexpr uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Bits 8, 16 and so on up to 64 do not appear, so the parity bit of each key byte has no effect.
constexpr uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                              35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                              46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Combined tables: S-box i with the permutation P applied to its output, indexed by the 6-bit
// group as it comes from the expansion (first bit most significant).
struct DesTables {
    uint32_t sp[8][64];
    uint8_t fp[64];
};

const DesTables& desTables()
{
    // A local static is built once, on the first call, and C++ makes that safe when several
    // threads call together.
    static const DesTables tables = [] {
        DesTables t{};
        for (int box = 0; box < 8; ++box) {
            for (int g = 0; g < 64; ++g) {
                // The outer two bits of the group give the row and the middle four the column.
                // Group 45 (101101) is row 3, column 6; in the first box that holds 1, which is
                // DES bit 4, and P moves it to bit 31, so the entry is 2.
                int row = ((g >> 4) & 2) | (g & 1);
                int col = (g >> 1) & 15;
                int out = kS[box][row * 16 + col];
                // The four output bits are DES bits 4*box+1 .. 4*box+4 before P.
                uint32_t pre = uint32_t(out) << (28 - 4 * box);
                uint32_t post = 0;
                for (int k = 0; k < 32; ++k) {
                    if ((pre >> (32 - kP[k])) & 1)
                        post |= 1u << (31 - k);
                }
                t.sp[box][g] = post;
            }
        }
        // Inverts kIp instead of listing a second table: kIp[0] is 58, so fp[57] becomes 1.
        for (int k = 0; k < 64; ++k)
            t.fp[kIp[k] - 1] = uint8_t(k + 1);
        return t;
    }();
    return tables;
}

// Output bit k (first = most significant of outBits) is input bit table[k] (1 = most significant
// of inBits).
uint64_t permute(uint64_t in, const uint8_t* table, int outBits, int inBits)
{
    // Table entries must lie between 1 and inBits, or the shift count leaves its range.
    uint64_t out = 0;
    for (int k = 0; k < outBits; ++k)
        out = (out << 1) | ((in >> (inBits - table[k])) & 1);
    return out;
}

uint64_t loadBe(const uint8_t* b, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b[i];
    return v;
}

void storeBe(uint64_t v, uint8_t* b, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        b[i] = uint8_t(v);
        v >>= 8;
    }
}

// ---- hopper transforms ----

uint8_t swapOddEven(uint8_t v)
{
    return uint8_t(((v & 0x55) << 1) | ((v & 0xAA) >> 1));
}

// Reads the eight bytes as one number in the given order, rotates it and writes it back in the
// same order. The order must name each of 0-7 once, or bytes would be lost.
void rotateBlock(uint8_t* b, const uint8_t* order, int bits)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | b[order[i]];
    v = std::rotl(v, bits);
    for (int i = 7; i >= 0; --i) {
        b[order[i]] = uint8_t(v);
        v >>= 8;
    }
}

void rotateWords(uint8_t* b, const uint8_t (*pairs)[2], const uint8_t* amounts)
{
    for (int w = 0; w < 4; ++w) {
        // The 16-bit type matters, as std::rotl turns within the width of its argument. Bytes
        // 0x80, 0x01 rotated by 3 become 0x00, 0x0C.
        uint16_t v = uint16_t(b[pairs[w][0]] << 8 | b[pairs[w][1]]);
        v = std::rotl(v, amounts[w]);
        b[pairs[w][0]] = uint8_t(v >> 8);
        b[pairs[w][1]] = uint8_t(v);
    }
}

} // namespace

// Starts from zero. Skipping byte 2 serves ccTalk frames with a 16-bit CRC, where that byte holds
// half of the CRC itself; the bytes after it still count.
uint16_t ccTalkCrc16(const uint8_t* bytes, size_t n, bool skipByte2)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        if (skipByte2 && i == 2)
            continue;
        crc = vorn::crc16CcittByte(crc, bytes[i]);
    }
    return crc;
}

// Only the low four bits of each key byte are used. Digit 2 = 10 gives the mask 0xAA, digits 0 and
// 4 = 3 and 5 give 0x35 ^ 0xFF = 0xCA, and digit 3 = 5 permutes each even-numbered byte.
void ccTalkSerialDecrypt(const uint8_t* key, uint8_t* bytes, size_t n)
{
    if (n == 0)
        return;
    uint8_t x2 = uint8_t((key[2] & 15) * 0x11);
    for (size_t j = 0; j < n; ++j)
        bytes[j] ^= x2;
    for (int pass = 0; pass < kPasses; ++pass)
        shiftPass(key, pass, bytes, n);
    for (size_t j = 0; j < n; ++j) {
        if (((key[3] & 15) >> (j & 3)) & 1)
            bytes[j] = permuteByte(bytes[j]);
    }
    uint8_t x4 = uint8_t(((key[0] & 15) * 16 + (key[4] & 15)) ^ 0xFF);
    for (size_t j = 0; j < n; ++j)
        bytes[j] ^= x4;
}

void ccTalkSerialEncrypt(const uint8_t* key, uint8_t* bytes, size_t n)
{
    // The passes read the first and last byte, so an empty run must stop here.
    if (n == 0)
        return;
    uint8_t x4 = uint8_t(((key[0] & 15) * 16 + (key[4] & 15)) ^ 0xFF);
    for (size_t j = 0; j < n; ++j)
        bytes[j] ^= x4;
    for (size_t j = 0; j < n; ++j) {
        if (((key[3] & 15) >> (j & 3)) & 1)
            bytes[j] = permuteByte(bytes[j]);
    }
    // Passes are undone last to first, so each meets the carry pattern it was made with. The XOR
    // masks and the byte permutation undo themselves and need no separate inverse.
    for (int pass = kPasses - 1; pass >= 0; --pass)
        unshiftPass(key, pass, bytes, n);
    uint8_t x2 = uint8_t((key[2] & 15) * 0x11);
    for (size_t j = 0; j < n; ++j)
        bytes[j] ^= x2;
}

// Makes the one-time table build happen now instead of during the first block.
void buildDesTables()
{
    (void)desTables();
}

void desKeySchedule(const uint8_t* key, uint8_t* schedule)
{
    uint64_t cd = permute(loadBe(key, 8), kPc1, 56, 64);
    uint32_t c = uint32_t(cd >> 28) & 0x0FFFFFFF;
    uint32_t d = uint32_t(cd) & 0x0FFFFFFF;
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < kShifts[round]; ++s) {
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        uint64_t k = permute((uint64_t(c) << 28) | d, kPc2, 48, 56);
        // Each round stores eight six-bit groups, one per S-box, highest first: shift 42 for group
        // 0, shift 0 for group 7.
        for (int g = 0; g < 8; ++g)
            schedule[round * 8 + g] = uint8_t((k >> (42 - 6 * g)) & 0x3F);
    }
}

void desCrypt(const uint8_t* schedule, uint8_t* block, bool decipher)
{
    const DesTables& t = desTables();
    uint64_t v = permute(loadBe(block, 8), kIp, 64, 64);
    uint32_t l = uint32_t(v >> 32), r = uint32_t(v);
    for (int round = 0; round < 16; ++round) {
        const uint8_t* k = schedule + 8 * (decipher ? 15 - round : round);
        uint32_t f = 0;
        for (int g = 0; g < 8; ++g) {
            // Does the DES expansion by rotation, letting neighbouring groups share two bits.
            // Group 0 rotates right by 27 and yields bits 32, 1, 2, 3, 4, 5; group 7 rotates by 31
            // and yields bits 28 to 32 and then 1.
            uint32_t group = std::rotr(r, (27 - 4 * g) & 31) & 0x3F;
            f |= t.sp[g][(group ^ k[g]) & 0x3F];
        }
        uint32_t next = l ^ f;
        l = r;
        r = next;
    }
    // The halves go back swapped, which lets the same loop decipher when the round keys are taken
    // in reverse.
    v = (uint64_t(r) << 32) | l;
    storeBe(permute(v, t.fp, 64, 64), block, 8);
}

// Works on eight bytes, and value enters twice, before and after the rotations. The steps do not
// commute: byte 0 gets its XOR before the swap, so that result continues in byte 4.
void hopperCipherA(uint8_t* b, uint8_t value)
{
    static constexpr uint8_t kOrder[8] = {3, 1, 4, 0, 6, 2, 7, 5};
    static constexpr uint8_t kPairs[4][2] = {{0, 5}, {1, 6}, {2, 7}, {3, 4}};
    static constexpr uint8_t kAmounts[4] = {3, 7, 11, 5};
    b[0] ^= 0x5A;
    b[3] ^= 0xC3;
    b[5] ^= value;
    b[1] = uint8_t(~b[1]);
    b[6] = uint8_t(~b[6]);
    std::swap(b[2], b[7]);
    std::swap(b[0], b[4]);
    b[3] = swapOddEven(b[3]);
    b[5] = swapOddEven(b[5]);
    rotateBlock(b, kOrder, 13);
    rotateWords(b, kPairs, kAmounts);
    b[7] ^= uint8_t(0x96 ^ value);
    b[2] ^= 0x3C;
}

void hopperCipherB(uint8_t* b)
{
    static constexpr uint8_t kOrder[8] = {6, 0, 5, 2, 7, 3, 1, 4};
    static constexpr uint8_t kPairs[4][2] = {{7, 0}, {5, 2}, {6, 1}, {4, 3}};
    static constexpr uint8_t kAmounts[4] = {9, 2, 14, 6};
    // The buffer needs nine bytes: the ninth is only read, as a parameter for the other eight.
    uint8_t count = b[8];
    b[1] ^= 0xA7;
    b[4] ^= count;
    b[6] ^= 0x1E;
    b[2] = uint8_t(~b[2]);
    std::swap(b[1], b[6]);
    b[0] = swapOddEven(b[0]);
    // The multiplication copies count into every byte: 3 gives 0x0303030303030303.
    uint64_t v = loadBe(b, 8) ^ (uint64_t(count) * 0x0101010101010101ull);
    for (int step = 0; step < 31; ++step) {
        // The bit about to be shifted out is part of the feedback, so no step loses information.
        uint64_t fb = ((v >> 63) ^ (v >> 61) ^ (v >> 36)) & 1;
        v = (v << 1) | fb;
    }
    storeBe(v, b, 8);
    rotateBlock(b, kOrder, 21);
    rotateWords(b, kPairs, kAmounts);
    b[3] ^= 0xD2;
    b[7] = uint8_t(~b[7]);
}
