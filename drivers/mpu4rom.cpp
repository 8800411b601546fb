/*
 * Rewrites a program image in place, sending each byte through the table entry its address
 * selects.
 */
#include "drivers/mpu4rom.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

constexpr Mpu4ByteTransform kIdentity{{0, 1, 2, 3, 4, 5, 6, 7}, 0x00};

// The bits are moved before the mask is applied: with from[0] = 7, source 0x80 sets result bit 0.
uint8_t apply(const Mpu4ByteTransform& t, uint8_t v)
{
    uint8_t out = 0;
    for (int i = 0; i < 8; ++i)
        out |= static_cast<uint8_t>(((v >> t.from[static_cast<size_t>(i)]) & 1) << i);
    return static_cast<uint8_t>(out ^ t.xorMask);
}

std::atomic<bool> logged{false};

} // namespace

const std::array<Mpu4ByteTransform, 12> kMpu4Descramble = {
    kIdentity, kIdentity, kIdentity, kIdentity, kIdentity, kIdentity,
    kIdentity, kIdentity, kIdentity, kIdentity, kIdentity, kIdentity,
};

bool mpu4DescrambleIsIdentity()
{
    return std::all_of(kMpu4Descramble.begin(), kMpu4Descramble.end(),
                       [](const auto& t) { return t.from == kIdentity.from && t.xorMask == 0; });
}

void mpu4Descramble(std::vector<uint8_t>& image, int32_t scramble)
{
    if (scramble != 1 && scramble != 2)
        return;
    // The exchange comes first, so among several threads a single one can print.
    if (!logged.exchange(true) && mpu4DescrambleIsIdentity())
        std::fprintf(stderr,
                     "[MPU4] the game asks for ROM descrambling (type %d); the "
                     "descrambling table is the identity, the image is used as loaded\n",
                     scramble);
    const size_t n = std::min<size_t>(image.size(), 0x10000);
    for (size_t a = 0; a < n; ++a) {
        // The mask drops address bit 5 and keeps the index at 11 or below: address 0x68 gives
        // 0x0D, then 9.
        const auto& t = kMpu4Descramble[(a >> 3) & 0x0B];
        uint8_t v = apply(t, image[a]);
        // Inversion follows the transform; running the method twice would transform the image
        // twice.
        if (scramble == 2)
            v ^= 0xFF;
        image[a] = v;
    }
}
