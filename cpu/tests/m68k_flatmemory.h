#pragma once
// 16 MB of big-endian RAM for the integrated-processor test boards, with the helpers their tests
// use to place words and programs.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace m68ktest {

struct FlatMemory16M {
    // calloc leaves the pages to the system to zero on first touch, so a fresh board is cheap.
    std::unique_ptr<uint8_t, decltype(&std::free)> memory{static_cast<uint8_t*>(std::calloc(1u << 24, 1)),
                                                          &std::free};
    uint8_t* mem = memory.get();

    void put8(uint32_t a, uint32_t v) { mem[a & 0xFFFFFF] = static_cast<uint8_t>(v); }
    void put16(uint32_t a, uint32_t v)
    {
        put8(a, v >> 8);
        put8(a + 1, v);
    }
    void put32(uint32_t a, uint32_t v)
    {
        put16(a, v >> 16);
        put16(a + 2, v);
    }
    uint32_t get8(uint32_t a) const { return mem[a & 0xFFFFFF]; }
    uint32_t get16(uint32_t a) const { return get8(a) << 8 | get8(a + 1); }
    uint32_t get32(uint32_t a) const { return get16(a) << 16 | get16(a + 2); }
    void code(std::initializer_list<uint16_t> words, uint32_t at)
    {
        for (uint16_t w : words) {
            put16(at, w);
            at += 2;
        }
    }
};

} // namespace m68ktest
