#pragma once

#include <array>
#include <cstdint>

// Cycle tables and the DAA table of the Z80, shared by every z80cpu. A prefixed instruction's
// whole cost is in its second table; prefix bytes cost 0 in the first.
namespace z80tables {

using CycleTable = std::array<int32_t, 256>;

inline constexpr CycleTable kMain = {
    4, 10, 7,  6,  4,  4,  7,  4,  4, 11, 7,  6,  4,  4,  7, 4,  // 00
    8, 10, 7,  6,  4,  4,  7,  4,  7, 11, 7,  6,  4,  4,  7, 4,  // 10
    7, 10, 16, 6,  4,  4,  7,  4,  7, 11, 16, 6,  4,  4,  7, 4,  // 20
    7, 10, 13, 6,  11, 11, 10, 4,  7, 11, 13, 6,  4,  4,  7, 4,  // 30
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,  // 40
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,  // 50
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,  // 60
    7, 7,  7,  7,  7,  7,  4,  7,  4, 4,  4,  4,  4,  4,  7, 4,  // 70
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,  // 80
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,  // 90
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,  // A0
    4, 4,  4,  4,  4,  4,  7,  4,  4, 4,  4,  4,  4,  4,  7, 4,  // B0
    5, 10, 10, 10, 10, 11, 7,  11, 5, 4,  10, 0,  10, 10, 7, 11, // C0
    5, 10, 10, 11, 10, 11, 7,  11, 5, 4,  10, 11, 10, 0,  7, 11, // D0
    5, 10, 10, 19, 10, 11, 7,  11, 5, 4,  10, 4,  10, 0,  7, 11, // E0
    5, 10, 10, 4,  10, 11, 7,  11, 5, 6,  10, 4,  10, 0,  7, 11, // F0
};

inline constexpr CycleTable kXY = {
    4,  4,  4,  4,  4,  4,  4,  4,  4, 15, 4,  4,  4, 4, 4,  4, // 00
    4,  4,  4,  4,  4,  4,  4,  4,  4, 15, 4,  4,  4, 4, 4,  4, // 10
    4,  14, 20, 10, 8,  8,  11, 4,  4, 15, 20, 10, 8, 8, 11, 4, // 20
    4,  4,  4,  4,  23, 23, 19, 4,  4, 15, 4,  4,  4, 4, 4,  4, // 30
    4,  4,  4,  4,  8,  8,  19, 4,  4, 4,  4,  4,  8, 8, 19, 4, // 40
    4,  4,  4,  4,  8,  8,  19, 4,  4, 4,  4,  4,  8, 8, 19, 4, // 50
    8,  8,  8,  8,  8,  8,  19, 8,  8, 8,  8,  8,  8, 8, 19, 8, // 60
    19, 19, 19, 19, 19, 19, 4,  19, 4, 4,  4,  4,  8, 8, 19, 4, // 70
    4,  4,  4,  4,  8,  8,  19, 4,  4, 4,  4,  4,  8, 8, 19, 4, // 80
    4,  4,  4,  4,  8,  8,  19, 4,  4, 4,  4,  4,  8, 8, 19, 4, // 90
    4,  4,  4,  4,  8,  8,  19, 4,  4, 4,  4,  4,  8, 8, 19, 4, // A0
    4,  4,  4,  4,  8,  8,  19, 4,  4, 4,  4,  4,  8, 8, 19, 4, // B0
    4,  4,  4,  4,  4,  4,  4,  4,  4, 4,  4,  0,  4, 4, 4,  4, // C0
    4,  4,  4,  4,  4,  4,  4,  4,  4, 4,  4,  4,  4, 4, 4,  4, // D0
    4,  14, 4,  23, 4,  15, 4,  4,  4, 8,  4,  4,  4, 4, 4,  4, // E0
    4,  4,  4,  4,  4,  4,  4,  4,  4, 10, 4,  4,  4, 4, 4,  4, // F0
};

constexpr CycleTable makeCB()
{
    CycleTable t{};
    for (int op = 0; op < 256; ++op) {
        bool mem = (op & 7) == 6;
        t[op] = !mem ? 8 : (op >= 0x40 && op < 0x80) ? 12 : 15;
    }
    return t;
}

constexpr CycleTable makeXYCB()
{
    CycleTable t{};
    for (int op = 0; op < 256; ++op)
        t[op] = (op >= 0x40 && op < 0x80) ? 20 : 23;
    return t;
}

constexpr CycleTable makeED()
{
    CycleTable t{};
    for (int op = 0; op < 256; ++op) {
        int c = 8;
        if (op >= 0x40 && op < 0x80) {
            switch (op & 0x0F) {
            case 0x0:
            case 0x1:
            case 0x8:
            case 0x9: c = 12; break;
            case 0x2:
            case 0xA: c = 15; break;
            case 0x3:
            case 0xB: c = 20; break;
            default: break;
            }
            if (op == 0x47 || op == 0x4F || op == 0x57 || op == 0x5F)
                c = 9;
            if (op == 0x67 || op == 0x6F)
                c = 18;
        }
        if ((op & 0xE4) == 0xA0)
            c = 16;
        t[op] = c;
    }
    return t;
}

inline constexpr CycleTable kCB = makeCB();
inline constexpr CycleTable kXYCB = makeXYCB();
inline constexpr CycleTable kED = makeED();

// True when a DD/FD prefix gives the second byte an index form (CB included).
constexpr bool hasIndexForm(int op)
{
    return kXY[op] != 4 || op == 0xCB;
}

constexpr int parityEven(int v)
{
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return (v & 1) == 0;
}

// Flags of a byte result as most arithmetic and logic sets them, X and Y copied from it.
// kResult9 takes the 9-bit result of an 8-bit add or subtract: S, Z, X and Y of its low byte and
// its bit 8 as C. kResultP takes a byte: S, Z, X, Y and even parity as P/V.
constexpr std::array<uint8_t, 512> makeResult9()
{
    std::array<uint8_t, 512> t{};
    for (int r = 0; r < 512; ++r)
        t[r] = static_cast<uint8_t>((r & 0xA8) | ((r & 0xFF) == 0 ? 0x40 : 0) | (r >> 8));
    return t;
}

constexpr std::array<uint8_t, 256> makeResultP()
{
    std::array<uint8_t, 256> t{};
    for (int r = 0; r < 256; ++r)
        t[r] = static_cast<uint8_t>((r & 0xA8) | (r == 0 ? 0x40 : 0) | (parityEven(r) ? 0x04 : 0));
    return t;
}

inline constexpr std::array<uint8_t, 512> kResult9 = makeResult9();
inline constexpr std::array<uint8_t, 256> kResultP = makeResultP();

// DAA results indexed by A + 256*C + 512*H + 1024*N: the new A in the high byte, F in the low byte.
constexpr std::array<uint16_t, 2048> makeDaa()
{
    std::array<uint16_t, 2048> t{};
    for (int idx = 0; idx < 2048; ++idx) {
        int a = idx & 0xFF, c = (idx >> 8) & 1, h = (idx >> 9) & 1, n = (idx >> 10) & 1;
        int lo = a & 0x0F;
        int corr = (h || lo > 9) ? 0x06 : 0;
        int nc = c || a > 0x99;
        if (nc)
            corr |= 0x60;
        int r = (n ? a - corr : a + corr) & 0xFF;
        int nh = n ? (h && lo < 6) : (lo > 9);
        int f = (r & 0xA8) | (r == 0 ? 0x40 : 0) | (parityEven(r) ? 0x04 : 0) | (nh ? 0x10 : 0) |
                (n ? 0x02 : 0) | nc;
        t[idx] = static_cast<uint16_t>((r << 8) | f);
    }
    return t;
}

inline constexpr std::array<uint16_t, 2048> kDaa = makeDaa();

} // namespace z80tables
