#pragma once
// Program images of some boards are stored as their ROM sockets see them: with address and data
// lines crossed by the board's wiring. A wiring is a data table: either a permutation of address
// bits 0-12 (each 8 KiB block maps onto itself, bits 13-15 kept) or sixteen address weights, plus
// a permutation of the eight data bits. The tables for the real boards are not known here, so
// every board's table is the identity until one is filled in; a game going through an identity
// table is noted once per process.
#include <array>
#include <cstdint>
#include <vector>

struct Z20RomWiring {
    enum class Kind { AddressBits, AddressWeights };

    const char* board = "";
    Kind kind = Kind::AddressBits;
    // AddressBits: stored address bit addressBit[i] carries CPU address bit i (i 0-12).
    std::array<uint8_t, 13> addressBit{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // AddressWeights: the stored address is the sum of weight[i] over the CPU address bits set.
    std::array<uint32_t, 16> weight{1,   2,   4,    8,    16,   32,   64,    128,
                                    256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
    // Stored data bit dataBit[i] carries CPU data bit i.
    std::array<uint8_t, 8> dataBit{0, 1, 2, 3, 4, 5, 6, 7};

    bool isIdentity() const;
    // True when the table is a permutation: every stored bit used once (weights: each a
    // distinct single bit).
    bool isValid() const;
    // Where the byte the CPU sees at address is stored.
    uint32_t storedAddress(uint32_t address) const;
    uint8_t cpuData(uint8_t stored) const;
};

enum class Z20ScrambledBoard { Scorpion1, Scorpion2Classic, Scorpion2, Sys85, Sys83 };

const Z20RomWiring& romWiring(Z20ScrambledBoard board);

// Rewrites image into the CPU's view through the wiring. An invalid wiring changes nothing and
// answers false. A byte whose stored address lies past the end of the image keeps its place.
bool unscrambleRom(const Z20RomWiring& wiring, std::vector<uint8_t>& image);
// The board's table; the first image of a process that goes through an identity table is noted
// on the standard error stream.
bool unscrambleRom(Z20ScrambledBoard board, std::vector<uint8_t>& image);
// The same over a board's whole 64 KiB map, in place.
bool unscrambleRom(Z20ScrambledBoard board, std::array<uint8_t, 0x10000>& map);
// Identity notes written so far in this process (each board at most once).
int romWiringNotices();
