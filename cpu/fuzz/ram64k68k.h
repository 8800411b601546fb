#pragma once
// The integrated 68000-family fuzzers' board: 64 KB of big-endian RAM mirrored over the address
// space behind any core of the family, and the check that ends the run on a broken promise.
#include <array>
#include <cstdint>
#include <cstdlib>

namespace fuzz68k {

template <class Cpu> class Ram64k : public Cpu {
public:
    std::array<uint8_t, 0x10000> mem{};
    uint8_t busReadProgram8(uint32_t a, uint32_t) override { return mem[a & 0xFFFF]; }
    uint16_t busReadProgram16(uint32_t a, uint32_t) override { return r16(a); }
    uint32_t busReadProgram32(uint32_t a, uint32_t) override { return r16(a) << 16 | r16(a + 2); }
    uint16_t busReadOpcode16(uint32_t a, uint32_t) override { return r16(a); }
    void busWrite8(uint32_t a, uint8_t v, uint32_t) override { mem[a & 0xFFFF] = v; }
    void busWrite16(uint32_t a, uint16_t v, uint32_t) override
    {
        mem[a & 0xFFFF] = static_cast<uint8_t>(v >> 8);
        mem[(a + 1) & 0xFFFF] = static_cast<uint8_t>(v);
    }
    void busWrite32(uint32_t a, uint32_t v, uint32_t cs) override
    {
        busWrite16(a, static_cast<uint16_t>(v >> 16), cs);
        busWrite16(a + 2, static_cast<uint16_t>(v), cs);
    }
    uint8_t busReadData8(uint32_t a, uint32_t) override { return mem[a & 0xFFFF]; }
    uint16_t busReadData16(uint32_t a, uint32_t) override { return r16(a); }
    uint32_t busReadData32(uint32_t a, uint32_t) override { return r16(a) << 16 | r16(a + 2); }

private:
    uint32_t r16(uint32_t a) const
    {
        return static_cast<uint32_t>(mem[a & 0xFFFF] << 8 | mem[(a + 1) & 0xFFFF]);
    }
};

inline void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace fuzz68k
