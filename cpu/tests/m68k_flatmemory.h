#pragma once
// 16 MB of big-endian RAM for the integrated-processor test boards, with the helpers their tests
// use to place words and programs.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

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
    // The reset vectors, and every other vector n pointing at its own RTE at handlers + 16 n.
    void rteVectors(uint32_t stack, uint32_t start, uint32_t handlers)
    {
        put32(0, stack);
        put32(4, start);
        for (uint32_t v = 2; v < 256; ++v) {
            put32(v * 4, handlers + v * 16);
            put16(handlers + v * 16, 0x4E73); // RTE
        }
    }
    // A program image from a file, placed from address 0; false when the file is missing or empty.
    bool loadImage(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t i = 0; i < bytes.size(); ++i)
            put8(static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]));
        return !bytes.empty();
    }
};

} // namespace m68ktest
