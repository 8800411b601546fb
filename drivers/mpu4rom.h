#pragma once
// ROM descrambling of the MPU4 games whose program image was stored scrambled: each byte goes
// through a bit permutation and an XOR mask chosen by address bits 3, 4 and 6. The transforms of
// the scrambled boards are not known to this project yet, so the table holds the identity for
// every selector until they are; a game that asks for descrambling is logged once.
#include <array>
#include <cstdint>
#include <vector>

struct Mpu4ByteTransform {
    std::array<uint8_t, 8> from; // result bit i takes source bit from[i]
    uint8_t xorMask;
};

// Indexed by (address >> 3) & 0x0B; selectors 0 and 1 share a transform.
extern const std::array<Mpu4ByteTransform, 12> kMpu4Descramble;

// True when every transform of the table is the identity.
bool mpu4DescrambleIsIdentity();

// Descrambles the first 64 KiB of the image in place for scramble type 1 or 2 (type 2 also
// inverts every byte); other types leave the image alone. Logs once per process when asked.
void mpu4Descramble(std::vector<uint8_t>& image, int32_t scramble);
