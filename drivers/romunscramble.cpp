/*
 * Turns a ROM image held in socket order into the order the CPU reads. The board overloads pick a
 * wiring from a constant table; the one taking a wiring refuses an invalid table, returns at once
 * for the identity and otherwise fetches each byte through storedAddress() and cpuData(). Atomics
 * shared by the process limit the identity note to one per board.
 */
#include "drivers/romunscramble.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

constexpr uint32_t kBlockMask = 0x1FFF;

// Indexed by the numeric value of Z20ScrambledBoard, so the entries must keep the enumerators'
// order.
const std::array<Z20RomWiring, 5> kWirings = [] {
    std::array<Z20RomWiring, 5> w{};
    w[0].board = "SCORPION1";
    w[1].board = "SCORPION2 (first generation)";
    w[2].board = "SCORPION2";
    w[3].board = "SYS85";
    w[4].board = "SYS83";
    return w;
}();

std::array<std::atomic<bool>, 5> noted{};
std::atomic<int> notices{0};

} // namespace

bool Z20RomWiring::isIdentity() const
{
    for (int i = 0; i < 8; ++i)
        if (dataBit[static_cast<size_t>(i)] != i)
            return false;
    // Only the address table that kind selects is compared; the other one has no effect on the
    // result.
    if (kind == Kind::AddressBits) {
        for (int i = 0; i < 13; ++i)
            if (addressBit[static_cast<size_t>(i)] != i)
                return false;
        return true;
    }
    for (int i = 0; i < 16; ++i)
        if (weight[static_cast<size_t>(i)] != (1u << i))
            return false;
    return true;
}

bool Z20RomWiring::isValid() const
{
    unsigned dataSeen = 0;
    for (uint8_t b : dataBit) {
        if (b > 7)
            return false;
        dataSeen |= 1u << b;
    }
    // Eight values can fill all eight bits only without a duplicate: 0, 0, 2, 3, 4, 5, 6, 7 gives
    // 0xFD and is refused.
    if (dataSeen != 0xFF)
        return false;
    uint32_t seen = 0;
    if (kind == Kind::AddressBits) {
        for (uint8_t b : addressBit) {
            if (b > 12)
                return false;
            seen |= 1u << b;
        }
        return seen == kBlockMask;
    }
    for (uint32_t w : weight) {
        // w & (w - 1) clears the lowest set bit, so a remainder means several bits: 6 & 5 = 4 is
        // refused.
        if (w == 0 || (w & (w - 1)) != 0 || w > 0x8000)
            return false;
        seen |= w;
    }
    return seen == 0xFFFF;
}

uint32_t Z20RomWiring::storedAddress(uint32_t address) const
{
    uint32_t out = 0;
    if (kind == Kind::AddressBits) {
        // With bits 0 and 3 swapped, address 0x2001 becomes 0x2008: bit 0 moves to bit 3, and bit
        // 13 lies outside the block mask and stays.
        for (int i = 0; i < 13; ++i)
            if (address & (1u << i))
                out |= 1u << addressBit[static_cast<size_t>(i)];
        return (address & ~kBlockMask) | out;
    }
    for (int i = 0; i < 16; ++i)
        if (address & (1u << i))
            out += weight[static_cast<size_t>(i)];
    return (address & ~0xFFFFu) | out;
}

uint8_t Z20RomWiring::cpuData(uint8_t stored) const
{
    uint8_t out = 0;
    for (int i = 0; i < 8; ++i)
        if (stored & (1u << dataBit[static_cast<size_t>(i)]))
            out = static_cast<uint8_t>(out | (1u << i));
    return out;
}

const Z20RomWiring& romWiring(Z20ScrambledBoard board)
{
    return kWirings[static_cast<size_t>(board)];
}

bool unscrambleRom(const Z20RomWiring& wiring, std::vector<uint8_t>& image)
{
    if (!wiring.isValid())
        return false;
    if (wiring.isIdentity())
        return true;
    // The bytes are read from a copy, because writing in place would overwrite some that later
    // addresses still need.
    const std::vector<uint8_t> stored = image;
    for (size_t a = 0; a < image.size(); ++a) {
        const uint32_t from = wiring.storedAddress(static_cast<uint32_t>(a));
        if (from < stored.size())
            image[a] = wiring.cpuData(stored[from]);
    }
    return true;
}

bool unscrambleRom(Z20ScrambledBoard board, std::vector<uint8_t>& image)
{
    const Z20RomWiring& w = romWiring(board);
    // exchange() returns the previous value, so of several threads arriving together just one sees
    // false and writes the note.
    if (w.isIdentity() && !noted[static_cast<size_t>(board)].exchange(true)) {
        ++notices;
        std::fprintf(stderr, "[rom] %s: no wiring table for the program ROM; image used as stored\n",
                     w.board);
    }
    return unscrambleRom(w, image);
}

bool unscrambleRom(Z20ScrambledBoard board, std::array<uint8_t, 0x10000>& map)
{
    std::vector<uint8_t> image(map.begin(), map.end());
    const bool ok = unscrambleRom(board, image);
    std::copy(image.begin(), image.end(), map.begin());
    return ok;
}

int romWiringNotices()
{
    return notices.load();
}
