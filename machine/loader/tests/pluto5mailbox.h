#pragma once
// The PLUTO5 test program (drivers/tests/data/pluto5prog.s) as a machine runs it: its image split
// into the two byte lanes of a Calypso set, and the mailbox commands it serves, left through the
// driver's poke and run by slices. Header-only, for the tests that load it as a game.
#include "base/tsystem.h"
#include "machine/host/machinehost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace pluto5test {

inline constexpr uint32_t kRam = 0x800000;

// Writes the program's even and odd bytes as lane0 and lane1 (64 KB of image in all); false
// when the program was not built.
inline bool writeProgramLanes(const std::string& program, const std::string& lane0, const std::string& lane1)
{
    std::ifstream in(program, std::ios::binary);
    std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (image.empty())
        return false;
    image.resize(0x10000, '\xFF');
    std::string even, odd;
    for (size_t i = 0; i < image.size(); ++i)
        (i % 2 ? odd : even).push_back(image[i]);
    std::ofstream(lane0, std::ios::binary) << even;
    std::ofstream(lane1, std::ios::binary) << odd;
    return true;
}

// One mailbox command: arguments a and b, then two long arguments.
inline void command(MachineHost& h, uint8_t cmd, uint8_t a, uint8_t b = 0, uint32_t arg1 = 0,
                    uint32_t arg2 = 0)
{
    TSystem* d = h.driver();
    d->pokeByte(kRam + 1, a);
    d->pokeByte(kRam + 2, b);
    for (uint32_t i = 0; i < 4; ++i) {
        d->pokeByte(kRam + 4 + i, static_cast<uint8_t>(arg1 >> (24 - 8 * i)));
        d->pokeByte(kRam + 8 + i, static_cast<uint8_t>(arg2 >> (24 - 8 * i)));
    }
    d->pokeByte(kRam, cmd);
    for (int i = 0; i < 100 && h.peekByte(kRam) != 0; ++i)
        h.runSlice(2000);
    ASSERT_EQ(h.peekByte(kRam), 0) << "command " << int(cmd);
}

// A little-endian card register or video-memory word, written by the program's long move (the
// card takes the move's halves low address first).
inline void cardWrite(MachineHost& h, uint32_t address, uint32_t value)
{
    command(h, 7, 0, 0, address, (value & 0xFFFF) << 16 | value >> 16);
}

} // namespace pluto5test
