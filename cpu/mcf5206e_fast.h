/*
 * Serves instruction fetches, data reads and data writes from cached host pointers and hands other
 * accesses to the full access methods. While lineMode is set, fetches, reads and long writes look
 * in tables of 16-byte lines; in batchMode, accesses look in tables of 512-byte pages. A page hit
 * adds the entry's cost to num_clks, whereas a line hit adds no cycles here and steps lineHits
 * when the line is counted. Memory is big-endian, so wider values pass through be() or putBe().
 */
#pragma once
// The handlers' fast access paths, inline so that the instruction handlers reach board memory
// through the page caches without a call. Included by mcf5206e.h only.
#include <array>
#include <cstdint>
#include <cstring>

namespace mcf5206e_detail {

// Loads 1, 2 or 4 big-endian bytes; any size other than 1 or 2 reads four. memcpy allows an
// unaligned p, and the swap relies on a little-endian host: bytes 12 34 give 0x1234.
inline uint32_t be(const uint8_t* p, int size)
{
    if (size == 1)
        return p[0];
    if (size == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return __builtin_bswap16(v);
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

// The inverse of be(): stores the low bytes of v, most significant first, and drops the rest. With
// v = 0x12345678 and size 2 it writes 56 78.
inline void putBe(uint8_t* p, uint32_t v, int size)
{
    if (size == 1) {
        p[0] = static_cast<uint8_t>(v);
    } else if (size == 2) {
        const uint16_t w = __builtin_bswap16(static_cast<uint16_t>(v));
        std::memcpy(p, &w, 2);
    } else {
        const uint32_t w = __builtin_bswap32(v);
        std::memcpy(p, &w, 4);
    }
}

// The entry of a 256-entry page table for an address: the page number's low byte times the entry
// size, taken from the address in one shift and mask instead of a shift, a mask and a multiply.
template <class E> inline const E& pageEntry(const std::array<E, 256>& table, uint32_t address)
{
    // The shift holds only for these two sizes: the page number starts at bit 9, so shifting by 4
    // leaves steps of 32 and shifting by 3 steps of 64. For address 0x1234 and 32-byte entries,
    // 0x123 & 0x1FE0 = 0x120, the offset of entry 9.
    static_assert(sizeof(E) == 32 || sizeof(E) == 64);
    constexpr int shift = sizeof(E) == 32 ? 4 : 3;
    const uint32_t offset = (address >> shift) & static_cast<uint32_t>(0xFF * sizeof(E));
    return *reinterpret_cast<const E*>(reinterpret_cast<const char*>(table.data()) + offset);
}

} // namespace mcf5206e_detail

// Gives the host pointer for an instruction address, or nullptr when its page is not cached. A hit
// also charges the fetch, so call it once per fetch; a miss charges nothing.
inline const uint8_t* mcf5206e::fetchPagePointer(uint32_t address)
{
    const auto& e = fetchPages[(address >> 9) & 0xFF];
    // The 256 entries span 128 KB, so addresses 0x20000 apart share an entry and only the tag
    // tells them apart.
    if (e.tag != (address & 0xFFFFFE00))
        return nullptr;
    // icacheAccessType() is called only while the cache is on; a result of 1 selects the hit cost
    // and any other result the miss cost.
    if (!icache.enabled)
        num_clks += e.plain;
    else
        num_clks += icacheAccessType(address) == 1 ? e.hit : e.miss;
    return e.ptr + (address & 0x1FF);
}

// The page tags are compared with the page of an access's last byte: a wide access that runs past
// its page misses, so boards need no bytes readable past their arrays. The fast tags are set only
// for pages with a pointer of that kind and no watch; everything else takes the full page path.
#define CF_FAST_READ(SIZE, TYPE, VIRT)                                                                       \
    if (lineMode) [[unlikely]] {                                                                             \
        auto& l = readLines[(a >> 4) & 0xFF];                                                                \
        if (l.tag == (a >> 4) && l.super == m68k_cpu.s_flag && (a & 0xF) <= 16 - SIZE) {                     \
            if (l.counted && lineHits)                                                                       \
                ++*lineHits;                                                                                 \
            return static_cast<TYPE>(mcf5206e_detail::be(l.ptr + (a & 0xF), SIZE));                          \
        }                                                                                                    \
        return VIRT(a);                                                                                      \
    }                                                                                                        \
    if (batchMode) {                                                                                         \
        const auto& e = mcf5206e_detail::pageEntry(dataPages, a);                                            \
        if (e.readTag == ((a + (SIZE - 1)) & 0xFFFFFE00)) [[likely]] {                                       \
            num_clks += e.wait;                                                                              \
            return static_cast<TYPE>(mcf5206e_detail::be(e.read + (a & 0x1FF), SIZE));                       \
        }                                                                                                    \
        return static_cast<TYPE>(pageRead<SIZE>(a));                                                         \
    }                                                                                                        \
    return VIRT(a)

inline uint8_t mcf5206e::fastRead8(uint32_t a)
{
    CF_FAST_READ(1, uint8_t, read8);
}
inline uint16_t mcf5206e::fastRead16(uint32_t a)
{
    CF_FAST_READ(2, uint16_t, read16);
}
// A long at 0x11FE ends at 0x1201. Its entry is that of page 0x1000 while the comparison uses page
// 0x1200, so it misses and pageRead() does the work.
inline uint32_t mcf5206e::fastRead32(uint32_t a)
{
    CF_FAST_READ(4, uint32_t, read32);
}
#undef CF_FAST_READ

// With batchMode set the macro returns from the enclosing method, by the page hit or through
// pageWrite(); otherwise control falls out to the caller's own write call. Byte writes use a tag
// and pointer of their own, apart from those for words and longs.
#define CF_FAST_WRITE(SIZE, TAG, PAGE)                                                                       \
    if (batchMode) {                                                                                         \
        const auto& e = mcf5206e_detail::pageEntry(dataPages, a);                                            \
        if (e.TAG == ((a + (SIZE - 1)) & 0xFFFFFE00)) [[likely]] {                                           \
            num_clks += e.wait;                                                                              \
            mcf5206e_detail::putBe(e.PAGE + (a & 0x1FF), v, SIZE);                                           \
            return;                                                                                          \
        }                                                                                                    \
        return pageWrite<SIZE>(a, v);                                                                        \
    }

inline void mcf5206e::fastWrite8(uint32_t a, uint8_t v)
{
    CF_FAST_WRITE(1, byteTag, byte)
    write8(a, v);
}
inline void mcf5206e::fastWrite16(uint32_t a, uint16_t v)
{
    CF_FAST_WRITE(2, wordTag, word)
    write16(a, v);
}
inline void mcf5206e::fastWrite32(uint32_t a, uint32_t v)
{
    if (lineMode) [[unlikely]] {
        auto& l = writeLines[(a >> 4) & 0xFF];
        // The supervisor flag is part of the match, so a line filled in one mode is not used in
        // the other. A long must start at offset 12 or below to lie within the 16 bytes.
        if (l.tag == (a >> 4) && l.super == m68k_cpu.s_flag && (a & 0xF) <= 12) {
            if (l.counted && lineHits)
                ++*lineHits;
            mcf5206e_detail::putBe(l.ptr + (a & 0xF), v, 4);
            return;
        }
        write32(a, v);
        return;
    }
    CF_FAST_WRITE(4, wordTag, word)
    write32(a, v);
}
#undef CF_FAST_WRITE

// pc moves only on a hit, so the fallback starts from the same address. A line-mode miss goes
// straight to the fallback without trying the pages.
#define CF_FAST_FETCH(SIZE, TYPE, VIRT)                                                                      \
    auto& r = m68k_cpu;                                                                                      \
    if (lineMode) [[unlikely]] {                                                                             \
        auto& l = fetchLines[(r.pc >> 4) & 0xFF];                                                            \
        if (l.tag == (r.pc >> 4) && l.super == r.s_flag && (r.pc & 0xF) <= 16 - SIZE) {                      \
            if (l.counted && lineHits)                                                                       \
                ++*lineHits;                                                                                 \
            const TYPE v = static_cast<TYPE>(mcf5206e_detail::be(l.ptr + (r.pc & 0xF), SIZE));               \
            r.pc += SIZE;                                                                                    \
            return v;                                                                                        \
        }                                                                                                    \
        return VIRT();                                                                                       \
    }                                                                                                        \
    if (batchMode) {                                                                                         \
        const uint32_t pc = r.pc;                                                                            \
        const auto& e = mcf5206e_detail::pageEntry(fetchPages, pc);                                          \
        if (e.tag == ((pc + (SIZE - 1)) & 0xFFFFFE00)) [[likely]] {                                          \
            if (!icache.enabled)                                                                             \
                num_clks += e.plain;                                                                         \
            else                                                                                             \
                num_clks += icacheAccessType(pc) == 1 ? e.hit : e.miss;                                      \
            const TYPE v = static_cast<TYPE>(mcf5206e_detail::be(e.ptr + (pc & 0x1FF), SIZE));               \
            r.pc = pc + SIZE;                                                                                \
            return v;                                                                                        \
        }                                                                                                    \
    }                                                                                                        \
    return VIRT()

inline uint16_t mcf5206e::fastFetch16()
{
    CF_FAST_FETCH(2, uint16_t, fetchImmediate16);
}
inline uint32_t mcf5206e::fastFetch32()
{
    CF_FAST_FETCH(4, uint32_t, fetchImmediate32);
}
#undef CF_FAST_FETCH

inline uint8_t mcf5206e::fastFetch8()
{
    // The byte immediate is the low byte of its extension word.
    auto& r = m68k_cpu;
    if (lineMode) [[unlikely]] {
        const auto& l = fetchLines[(r.pc >> 4) & 0xFF];
        if (l.tag == (r.pc >> 4) && l.super == r.s_flag && (r.pc & 0xF) <= 14) {
            if (l.counted && lineHits)
                ++*lineHits;
            // Skips the word's high byte, while pc still moves by the whole word. The limit of 14
            // above keeps this index within the line.
            const uint8_t v = l.ptr[(r.pc & 0xF) + 1];
            r.pc += 2;
            return v;
        }
        return fetchImmediate8();
    }
    // The offset is tested first because fetchPagePointer() charges cycles: at offset 0x1FF the
    // wanted byte lies in the next page, and nothing may be charged before the fallback runs.
    if (batchMode && (r.pc & 0x1FF) <= 0x1FE) {
        if (const uint8_t* p = fetchPagePointer(r.pc)) {
            r.pc += 2;
            return p[1];
        }
    }
    return fetchImmediate8();
}
