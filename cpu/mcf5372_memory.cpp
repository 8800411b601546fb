// The MCF5372's memory system: where an address goes (register window, SRAM, chip selects), the page
// table of board pointers and the line tables built on it, and what each access costs, either by the
// chip select's wait states or by the tag-only model of the 16 KB four-way cache and the external bus.
#include "cpu/mcf5372.h"

#include <algorithm>

using mcf5206e_detail::be;
using mcf5206e_detail::putBe;

namespace {

// Pages are 32 KB, so the low 15 bits are the offset within one.
constexpr uint32_t kPageMask = 0x7FFF;
// Tags are addresses shifted right by 15 or by 4, so no real one can equal this.
constexpr uint32_t kEmptyTag = 0xFFFFFFFF;
constexpr uint32_t kCacrEnable = 1u << 31;
constexpr uint32_t kCacrHalfLock = 1u << 27;
constexpr uint32_t kCacrNoPushInvalidate = 1u << 28;
constexpr uint32_t kCacrStoreBuffer = 1u << 29;
// Each way is one word: the tag in the top 20 bits, the flags at the bottom. Address bits 4 to 11
// choose the set and so need not be stored.
constexpr uint32_t kWayValid = 1, kWayDirty = 2, kWayTag = 0xFFFFF000;
constexpr uint32_t kCpushCycles = 11;

// What a chip-select control register says about one bus cycle, in bus clocks.
struct CsTiming {
    uint32_t ws, sws, aset, rdah, wrah, port, bstr, bstw, beats;
};

// Unpacks the register into clock counts. Later beats use their own wait states only when bit 23
// is set, otherwise the first beat's. A 16-bit port gives port 2 and 8 beats per line.
CsTiming csTiming(uint32_t cscr)
{
    CsTiming t{};
    t.ws = (cscr >> 10) & 0x3F;
    t.sws = (cscr & (1u << 23)) ? (cscr >> 26) & 0x3F : t.ws;
    t.aset = (cscr >> 20) & 3;
    t.rdah = (cscr >> 18) & 3;
    t.wrah = (cscr >> 16) & 3;
    const uint32_t ps = (cscr >> 6) & 3;
    t.port = ps == 0 ? 4 : ps == 1 ? 1 : 2;
    t.bstr = (cscr >> 4) & 1;
    t.bstw = (cscr >> 3) & 1;
    t.beats = 16 / t.port;
    return t;
}

// Bus clocks to move a whole 16-byte line, with or without bursting.
uint32_t lineTransfer(const CsTiming& t, uint32_t burst)
{
    // On a 16-bit port with ws 2, sws 0 and aset 0, a burst takes 7 + 0 + 2 + 4 = 13 clocks;
    // without bursting it is 6 for each of 8 beats, 48 in all.
    return burst ? (t.beats - 1) * (t.sws + 1) + t.aset + t.ws + 4 : (t.ws + t.aset + 4) * t.beats;
}

// Bus clocks of a single (possibly multi-beat) access of `size` bytes.
uint32_t singleTransfer(const CsTiming& t, uint32_t burst, int size)
{
    // The number of beats, at least one when the port is wider than the access. A long on a 16-bit
    // port needs two: with ws 2 and no other waits that is 7 clocks as a burst, 12 without.
    const uint32_t b = t.port < static_cast<uint32_t>(size) ? static_cast<uint32_t>(size) / t.port : 1;
    return (b > 1 && !burst) ? b * (t.ws + t.aset + 4) : t.ws + t.aset + 4 + (b - 1) * (t.sws + 1);
}

} // namespace

// ---- decode
// -------------------------------------------------------------------------------------------------

int mcf5372::chipSelectIndex(uint32_t address) const
{
    // The lowest matching number wins. A chip select whose valid bit is clear matches every
    // address that gets as far as it, so -1 comes back only when all six are valid and none covers
    // the address.
    for (int n = 0; n < 6; ++n) {
        const auto i = static_cast<size_t>(n);
        if (!(csmr[i] & 1) || (address & csMask[i]) == csBase[i])
            return n;
    }
    return -1;
}

// Returns 0 for SRAM, 1 to 6 for a chip select and 7 for no match, and charges the access to
// `num_clks` on the way, so it must be called once per access. SRAM costs nothing extra.
uint32_t mcf5372::decodeChipSelect(uint32_t address, int kind, int size)
{
    if (inSram(address))
        return 0;
    const int n = chipSelectIndex(address);
    if (n < 0)
        return 7;
    const auto i = static_cast<size_t>(n);
    // Without the cache model the wait states are simply scaled to core cycles: 5 waits with
    // busDiv 3 and cpuDiv 1 add 15. With it, only accesses made by the core itself touch the cache
    // and bus state.
    if (!cachedMode())
        num_clks += busDiv * csWait[i] / cpuDiv;
    else if (inCore && (csmr[i] & 1))
        accessTiming(address, static_cast<uint32_t>(n), kind, size);
    return static_cast<uint32_t>(n) + 1;
}

// One entry can answer for its whole page because chip selects are decided by address bits 16 and
// up, and cache modes by the top byte. Mode 1 charges flat wait states, mode 2 goes through the
// cache model, and mode 0 costs nothing.
void mcf5372::fillPageEntry(PageEntry& e, uint32_t address)
{
    e = PageEntry{};
    e.tag = address >> 15;
    const uint32_t base = address & ~kPageMask;
    if (inSram(address)) {
        e.cs = 0;
        memoryWindow(0, base, e);
        return;
    }
    const int n = chipSelectIndex(address);
    if (n < 0) {
        e.cs = 7;
        return;
    }
    e.cs = static_cast<uint32_t>(n) + 1;
    e.valid = static_cast<uint8_t>(csmr[static_cast<size_t>(n)] & 1);
    if (!cachedMode()) {
        e.mode = 1;
    } else if (e.valid) {
        e.mode = 2;
        if (m68k_cpu.cacr & kCacrEnable) {
            // Both privilege levels are worked out now, so a switch between user and supervisor
            // needs no new entry.
            e.cacheUser = cacheModeFor(address, 0);
            e.cacheSuper = cacheModeFor(address, 1);
        }
    }
    memoryWindow(e.cs, base, e);
}

// Needed when the address map changes, since entries hold the chip select, board pointers and
// timing mode. The line tables go too, because their pointers were taken from the pages.
void mcf5372::flushPageTable()
{
    for (auto& e : pageTable)
        e.tag = kEmptyTag;
    for (auto* t : {&fetchLines, &readLines, &writeLines})
        for (auto& l : *t)
            l.tag = kEmptyTag;
    ++generation;
    ++eventCount;
}

// Drops the line entries and the remembered cache modes but keeps the pages. Real modes run from 0
// to 3, so 0xFF marks a slot not yet worked out.
void mcf5372::flushLineTables()
{
    for (auto* t : {&fetchLines, &readLines, &writeLines})
        for (auto& l : *t)
            l.tag = kEmptyTag;
    acrMemo.fill(0xFF);
    ++generation;
    ++eventCount;
}

// The line tables are indexed by the same address bits as the cache sets, so one slot in each
// table covers all that this set can hold.
void mcf5372::lineChanged(uint32_t set)
{
    fetchLines[set].tag = readLines[set].tag = writeLines[set].tag = kEmptyTag;
    ++setGeneration[set];
    ++eventCount;
}

// ---- cache timing -----------------------------------------------------------------------------------------

uint8_t mcf5372::cacheModeFor(uint32_t address, uint32_t supervisor) const
{
    for (const uint32_t acr : {acr0, acr1}) {
        if (!(acr & 0x8000))
            continue;
        // Set mask bits are ignored in the comparison. With an ACR of 0x400FC020, m is 0xF0, so
        // address 0x4A000000 matches; its privilege field is 2, meaning either level, and the mode
        // is 1.
        const uint32_t m = ~(acr >> 16) & 0xFF;
        if (((acr >> 24) & m) != ((address >> 24) & m))
            continue;
        // 0 matches user accesses only, 1 supervisor only, 2 and 3 both. A mismatch moves on to
        // the next register, and acr0 takes precedence over acr1.
        const uint32_t s = (acr >> 13) & 3;
        if ((s & 2) || s == supervisor)
            return static_cast<uint8_t>((acr >> 5) & 3);
    }
    return static_cast<uint8_t>((m68k_cpu.cacr >> 8) & 3);
}

uint8_t mcf5372::accessCacheMode(uint32_t address)
{
    // With the cache disabled everything counts as mode 2: uncached, with writes that are not
    // buffered.
    if (!(m68k_cpu.cacr & kCacrEnable))
        return 2;
    const uint32_t s = m68k_cpu.s_flag ? 1 : 0;
    if (!lineMode)
        return cacheModeFor(address, s);
    // The answer depends only on the privilege level and the top address byte, so 512 slots cover
    // every case.
    uint8_t& memo = acrMemo[s * 256 + (address >> 24)];
    if (memo == 0xFF)
        memo = cacheModeFor(address, s);
    return memo;
}

int mcf5372::cacheWay(uint32_t address) const
{
    // Address 0x40012345 falls in set 0x34 and is compared with tag 0x40012000.
    const uint32_t* set = &cache.line[((address >> 4) & 0xFF) * 4];
    for (int w = 0; w < 4; ++w)
        if ((set[w] & kWayValid) && (set[w] & kWayTag) == (address & kWayTag))
            return w;
    return -1;
}

// Moves the bus and cache state on by one access and adds the core's stall to `num_clks`. Modes
// are 0 write-through, 1 copyback, 2 uncached, 3 uncached with buffered writes. Transfer lengths
// are in bus clocks, and `d` turns them into core cycles.
void mcf5372::accessTiming(uint32_t address, uint32_t n, int kind, int size)
{
    const CsTiming t = csTiming(cscr[n]);
    const uint64_t d = busQuot;
    uint64_t now = coreClock + num_clks;
    const bool write = kind == kWrite;
    const uint8_t mode = accessCacheMode(address);
    // The bus is held for f clocks but the core goes on after `ready`. With busFree 100, now 90, d
    // 3, f 7 and ready 5, the bus is free again at 121 and the core stalls 25 cycles, to 115.
    const auto unbuffered = [&](uint64_t f, uint64_t ready) {
        const uint64_t h = std::max(cache.busFree, now);
        cache.busFree = h + d * f;
        if (h + d * ready > now) {
            num_clks += static_cast<uint32_t>(h + d * ready - now);
            ++cache.stalls;
        }
    };
    // The store buffer holds the finish times of up to four writes, oldest first. The order holds
    // because each new write starts no sooner than `busFree`, which the one before it has set.
    const auto buffered = [&](uint64_t f) {
        const auto drop = [&] {
            uint32_t k = 0;
            while (k < cache.sbN && cache.sb[k] <= now)
                ++k;
            std::copy(cache.sb.begin() + k, cache.sb.begin() + cache.sbN, cache.sb.begin());
            cache.sbN -= k;
        };
        drop();
        // A full buffer makes the core wait for the oldest write. The second drop then frees that
        // slot; without it the append below would run past the four entries.
        if (cache.sbN == 4 && now < cache.sb[0]) {
            num_clks += static_cast<uint32_t>(cache.sb[0] - now);
            ++cache.stalls;
            now = cache.sb[0];
            drop();
        }
        const uint64_t done = std::max(cache.busFree, now) + d * f;
        cache.busFree = done;
        cache.sb[cache.sbN++] = done;
    };
    // A write that goes straight to the bus: buffered when the store buffer is on.
    const auto timedWrite = [&](bool mayBuffer) {
        // A transfer takes at least 4 clocks, so the `tt - 2` used as the core's release point
        // cannot go below zero.
        const uint64_t tt = singleTransfer(t, t.bstw, size);
        if (mayBuffer && (m68k_cpu.cacr & kCacrStoreBuffer))
            buffered(t.wrah + tt);
        else
            unbuffered(t.wrah + tt, tt - 2);
    };
    if (mode >= 2) {
        if (write) {
            timedWrite(mode == 3);
        } else {
            const uint64_t tt = singleTransfer(t, t.bstr, size);
            unbuffered(t.rdah + tt, tt - 2);
        }
        return;
    }
    const uint32_t set = (address >> 4) & 0xFF;
    uint32_t* ways = &cache.line[set * 4];
    if (const int w = cacheWay(address); w >= 0) {
        ++cache.hits;
        if (!write)
            return;
        // A copyback hit only marks the line dirty and leaves the bus alone; a write-through hit
        // must also send the data out.
        if (mode == 1)
            ways[w] |= kWayDirty;
        else
            timedWrite(true);
        return;
    }
    // Write-through misses go to the bus without taking a line, and are not counted as misses.
    if (write && mode == 0) {
        timedWrite(true);
        return;
    }
    ++cache.misses;
    int victim = -1;
    // Empty ways are used first, even in the locked half.
    for (int w = 0; w < 4 && victim < 0; ++w)
        if (!(ways[w] & kWayValid))
            victim = w;
    if (victim < 0) {
        // Half lock confines replacement to ways 2 and 3 in turn. The `rr` counter is shared by
        // all sets, so a replacement in one set moves the choice in the next.
        if (m68k_cpu.cacr & kCacrHalfLock) {
            victim = 2 + (cache.rr & 1);
            cache.rr = static_cast<uint8_t>(~cache.rr & 1);
        } else {
            victim = cache.rr & 3;
            cache.rr = static_cast<uint8_t>((cache.rr + 1) & 3);
        }
    }
    const uint64_t fill = lineTransfer(t, t.bstr);
    uint64_t critical;
    // The core resumes once the first longword is in, not after the whole line. On a 16-bit port
    // with ws 2 and no other waits that is 5 of the 13 burst clocks, or 10 without bursting.
    if (t.port == 4)
        critical = t.ws + t.aset + 2;
    else if (t.bstr)
        critical = t.ws + t.aset + (t.sws + 1) * (4 / t.port - 1) + 2;
    else
        critical = (t.ws + t.aset + 4) * (4 / t.port) - 2;
    const uint64_t start = std::max(cache.busFree, now);
    cache.busFree = start + d * (t.rdah + fill);
    // Pushing a dirty victim follows the fill, so it lengthens the bus's busy time but not this
    // access's stall.
    if ((ways[victim] & (kWayValid | kWayDirty)) == (kWayValid | kWayDirty)) {
        ++cache.pushes;
        cache.busFree += d * (t.wrah + lineTransfer(t, t.bstw));
    }
    // The fill starts no sooner than `busFree`, by which time the buffered writes are done, so
    // their entries can go.
    cache.sbN = 0;
    // A write gets this far only in copyback mode, hence the dirty flag.
    ways[victim] = (address & kWayTag) | kWayValid | (write ? kWayDirty : 0);
    // The replaced line may still be in a line table, where a later access would count as a hit
    // without a lookup.
    lineChanged(set);
    if (start + d * critical > now) {
        num_clks += static_cast<uint32_t>(start + d * critical - now);
        ++cache.stalls;
    }
}

// CPUSHL: push the named way of the named set if dirty, and invalidate it unless DPI keeps it.
void mcf5372::cpushLine(uint32_t an)
{
    if (!cachedMode()) {
        (void)read32(an);
        num_clks += kCpushCycles;
        return;
    }
    const uint32_t set = (an >> 4) & 0xFF;
    // The low two address bits name the way directly; no tag is compared.
    uint32_t& way = cache.line[set * 4 + (an & 3)];
    if ((way & (kWayValid | kWayDirty)) == (kWayValid | kWayDirty)) {
        // The tag and set number together give back the address of the line, which decides whose
        // timing the push uses.
        const uint32_t lineAddress = (way & kWayTag) | (set << 4);
        for (size_t n = 0; n < 6; ++n) {
            if (!(csmr[n] & 1) || (lineAddress & csMask[n]) != csBase[n])
                continue;
            // Core cycles per bus clock, taken from the two divider fields: a `podr` of 0x13 gives
            // 3. The result is held to at least 1.
            const uint32_t cpu = podr >> 4, bus = podr & 0x0F;
            uint64_t d = cpu ? bus / cpu : 0;
            if (!d)
                d = 1;
            const CsTiming t = csTiming(cscr[n]);
            const uint64_t start = std::max(cache.busFree, coreClock + num_clks);
            ++cache.pushes;
            cache.busFree = start + d * (t.wrah + lineTransfer(t, t.bstw));
            break;
        }
        way &= ~kWayDirty;
        // A copyback `writeLines` entry stands for a dirty line. Now that the line is clean, the
        // next write has to take the full path and mark it dirty again.
        lineChanged(set);
    }
    if (!(m68k_cpu.cacr & kCacrNoPushInvalidate)) {
        way = 0;
        lineChanged(set);
    }
    num_clks += kCpushCycles;
}

// ---- SRAM -------------------------------------------------------------------------------------------------

// Bytes of an access that runs past the SRAM's end read 0 and are dropped on write, rather than
// reaching whatever the host keeps behind the array.
uint32_t mcf5372::sramRead(uint32_t address, int size) const
{
    uint32_t v = 0;
    const uint32_t off = address & (kSramSize - 1);
    for (int i = 0; i < size; ++i) {
        const uint32_t o = off + static_cast<uint32_t>(i);
        // Bytes are put together most significant first, and one past the end still shifts a zero
        // in, so the others keep their places.
        v = v << 8 | (o < kSramSize ? sram5372[o] : 0);
    }
    return v;
}

void mcf5372::sramWrite(uint32_t address, uint32_t value, int size)
{
    const uint32_t off = address & (kSramSize - 1);
    for (int i = 0; i < size; ++i) {
        const uint32_t o = off + static_cast<uint32_t>(i);
        // The highest byte goes to the lowest address: for the long 0x11223344, i 0 stores 0x11.
        if (o < kSramSize)
            sram5372[o] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
    }
}

// ---- line mode helpers ------------------------------------------------------------------------------------

namespace {

// A host access through a page pointer only when it ends inside the page.
template <int S> bool fitsPage(uint32_t address)
{
    // For a long the last offset allowed is 0x7FFC.
    return (address & kPageMask) <= kPageMask + 1 - S;
}

void fillLine(mcf5206e::Line& l, uint32_t address, uint32_t super, const uint8_t* page, bool counted)
{
    l.tag = address >> 4;
    l.super = super;
    // Points at the start of the 16-byte line, so a user adds only the low four address bits.
    l.ptr = const_cast<uint8_t*>(page) + (address & 0x7FF0);
    l.counted = counted ? 1 : 0;
}

} // namespace

// Charges a read or fetch in line mode and fills its line-table entry where a repeat may skip this.
void mcf5372::linePageTiming(PageEntry& e, uint32_t address, int kind, int size, std::array<Line, 256>& lines)
{
    const uint32_t super = m68k_cpu.s_flag;
    if (e.mode == 2) {
        const uint8_t cm = super ? e.cacheSuper : e.cacheUser;
        // A miss fills the cache but not the line table; the next access to the line is a hit and
        // adds the entry. Uncached modes get none, as every access must pay for the bus.
        if (cm >= 2 || cacheWay(address) < 0) {
            accessTiming(address, e.cs - 1, kind, size);
        } else {
            ++cache.hits;
            if (e.read)
                fillLine(lines[(address >> 4) & 0xFF], address, super, e.read, true);
        }
    } else if (e.mode == 1) {
        // Flat wait states are due on each access, so no entry is made that would let a repeat
        // skip them.
        num_clks += csWait[e.cs - 1] * busDiv / cpuDiv;
    } else if (e.read) {
        fillLine(lines[(address >> 4) & 0xFF], address, super, e.read, false);
    }
}

// ---- reads and writes -------------------------------------------------------------------------------------

template <int S> uint32_t mcf5372::memRead(uint32_t address)
{
    if (lineMode) {
        const auto& l = readLines[(address >> 4) & 0xFF];
        // The privilege must match because the cache mode may differ between the levels, and the
        // access must end inside the line. Skipped lookups still count as hits when the line is a
        // cached one.
        if (l.tag == address >> 4 && l.super == m68k_cpu.s_flag && (address & 0xF) <= 16 - S) {
            if (l.counted)
                ++cache.hits;
            return be(l.ptr + (address & 0xF), S);
        }
    }
    if ((address & 0xFFF00000) == kWindowBase)
        return windowRead(address, S);
    if ((address & 0xFFF00000) == 0xEC000000)
        return 0;
    uint32_t cs;
    if (lineMode) {
        auto& e = pageFor(address);
        linePageTiming(e, address, kRead, S, readLines);
        if (e.read && fitsPage<S>(address))
            return be(e.read + (address & kPageMask), S);
        // The board may now be asked, so the peripherals are first brought up to the present.
        if (lazyRunning)
            catchUpPeripheralClock();
        cs = e.cs;
    } else {
        cs = decodeChipSelect(address, kRead, S);
    }
    uint32_t v;
    if constexpr (S == 1)
        v = busReadData8(address, cs);
    else if constexpr (S == 2)
        v = busReadData16(address, cs);
    else
        v = busReadData32(address, cs);
    // For SRAM the board is still asked, but its answer gives way to the chip's own bytes.
    return cs == 0 ? sramRead(address, S) : v;
}

template <int S> void mcf5372::memWrite(uint32_t address, uint32_t value)
{
    if ((address & 0xFFF00000) == kWindowBase)
        return windowWrite(address, value, S);
    if ((address & 0xFFF00000) == 0xEC000000) {
        if constexpr (S == 4) {
            syncOnIoWrite();
            const uint32_t off = address & 0xFFFFF;
            if (off == 0x00)
                ecWords[0] = value;
            else if (off == 0x40)
                ecWords[1] = value;
            else if (off == 0x54)
                ecWords[2] = value;
        }
        return;
    }
    uint32_t cs;
    if (lineMode) {
        auto& e = pageFor(address);
        if (e.mode == 2)
            accessTiming(address, e.cs - 1, kWrite, S);
        else if (e.mode == 1)
            num_clks += csWait[e.cs - 1] * busDiv / cpuDiv;
        if constexpr (S < 4) {
            uint8_t* p = S == 1 ? e.write8 : e.write16;
            // The unsigned subtraction tests both ends of the protected range at once. With the
            // range 0x1000 to 0x2000, address 0x1800 gives 0x800 and goes to the board, while
            // 0x0FFF wraps to a huge value and is written directly.
            if (p && address - e.protectFirst >= e.protectEnd - e.protectFirst && fitsPage<S>(address)) {
                putBe(p + (address & kPageMask), value, S);
                return;
            }
        } else if (e.write32 && fitsPage<4>(address)) {
            putBe(e.write32 + (address & kPageMask), value, 4);
            const uint32_t super = m68k_cpu.s_flag;
            auto& l = writeLines[(address >> 4) & 0xFF];
            if (e.mode == 0) {
                fillLine(l, address, super, e.write32, false);
            } else if (e.mode == 2 && (super ? e.cacheSuper : e.cacheUser) == 1) {
                // Only a line already dirty is entered: writing it again changes nothing in the
                // cache but the hit count. A clean one must still pass through accessTiming to be
                // marked.
                const int w = cacheWay(address);
                if (w >= 0 &&
                    (cache.line[((address >> 4) & 0xFF) * 4 + static_cast<uint32_t>(w)] & kWayDirty))
                    fillLine(l, address, super, e.write32, true);
            }
            return;
        }
        if (lazyRunning)
            catchUpPeripheralClock();
        cs = e.cs;
    } else {
        cs = decodeChipSelect(address, kWrite, S);
    }
    if constexpr (S == 1)
        busWrite8(address, static_cast<uint8_t>(value), cs);
    else if constexpr (S == 2)
        busWrite16(address, static_cast<uint16_t>(value), cs);
    else
        busWrite32(address, value, cs);
    if (cs == 0)
        sramWrite(address, value, S);
}

uint8_t mcf5372::read8(uint32_t address)
{
    return static_cast<uint8_t>(memRead<1>(address));
}
uint16_t mcf5372::read16(uint32_t address)
{
    return static_cast<uint16_t>(memRead<2>(address));
}
uint32_t mcf5372::read32(uint32_t address)
{
    return memRead<4>(address);
}
void mcf5372::write8(uint32_t address, uint8_t value)
{
    memWrite<1>(address, value);
}
void mcf5372::write16(uint32_t address, uint16_t value)
{
    memWrite<2>(address, value);
}
void mcf5372::write32(uint32_t address, uint32_t value)
{
    memWrite<4>(address, value);
}

// ---- fetches ----------------------------------------------------------------------------------------------

// Size 0 is the opcode word, 1 the byte immediate (the low byte of its word, `pc` already past the
// high byte). Fetches from the SRAM take its bytes without asking the board, but for the byte.
template <int S> uint32_t mcf5372::fetch()
{
    constexpr int bytes = S == 0 ? 2 : S;
    // A byte immediate is charged as the word it sits in.
    constexpr int timingSize = S == 4 ? 4 : 2;
    auto& r = m68k_cpu;
    const uint32_t a = r.pc;
    uint32_t cs;
    if (lineMode) {
        const auto& l = fetchLines[(a >> 4) & 0xFF];
        // A fetch that runs over the end of the line takes the page path below.
        if (l.tag == a >> 4 && l.super == r.s_flag && (a & 0xF) <= 16 - bytes) {
            if (l.counted)
                ++cache.hits;
            r.pc += bytes;
            return be(l.ptr + (a & 0xF), bytes);
        }
        auto& e = pageFor(a);
        linePageTiming(e, a, kFetch, timingSize, fetchLines);
        if (e.read && fitsPage<bytes>(a)) {
            r.pc += bytes;
            return be(e.read + (a & kPageMask), bytes);
        }
        if (lazyRunning)
            catchUpPeripheralClock();
        cs = e.cs;
    } else {
        cs = decodeChipSelect(a, kFetch, timingSize);
    }
    uint32_t v;
    if (cs == 0) {
        // The board sees the byte fetch, but its answer is dropped in favour of the SRAM byte.
        if constexpr (S == 1)
            (void)busReadData8(a, 0);
        v = sramRead(a, bytes);
    } else if constexpr (S == 0) {
        v = busReadOpcode16(a, cs);
    } else if constexpr (S == 1) {
        v = busReadProgram8(a, cs);
    } else if constexpr (S == 2) {
        v = busReadProgram16(a, cs);
    } else {
        v = busReadProgram32(a, cs);
    }
    r.pc += bytes;
    return v;
}

uint16_t mcf5372::fetchOpcode()
{
    return static_cast<uint16_t>(fetch<0>());
}
uint8_t mcf5372::fetchImmediate8()
{
    // Steps over the unused high byte of the word: from pc 0x100 the byte is read at 0x101 and pc
    // ends at 0x102.
    m68k_cpu.pc += 1;
    return static_cast<uint8_t>(fetch<1>());
}
uint16_t mcf5372::fetchImmediate16()
{
    return static_cast<uint16_t>(fetch<2>());
}
uint32_t mcf5372::fetchImmediate32()
{
    return fetch<4>();
}

// ---- unchecked accesses -----------------------------------------------------------------------------------

// These go to the board for the SRAM too.
uint8_t mcf5372::readNoFc8(uint32_t address, uint32_t)
{
    // These accesses bypass the page and line tables, so they bring the peripheral clock up to
    // date themselves. decodeChipSelect still charges their time.
    if (lazyRunning)
        catchUpPeripheralClock();
    return busReadData8(address, decodeChipSelect(address, kRead, 1));
}
uint16_t mcf5372::readNoFc16(uint32_t address, uint32_t)
{
    if (lazyRunning)
        catchUpPeripheralClock();
    return busReadData16(address, decodeChipSelect(address, kRead, 2));
}
uint32_t mcf5372::readNoFc32(uint32_t address, uint32_t)
{
    if (lazyRunning)
        catchUpPeripheralClock();
    return busReadData32(address, decodeChipSelect(address, kRead, 4));
}
void mcf5372::writeNoFc8(uint32_t address, uint32_t, uint8_t value)
{
    if (lazyRunning)
        catchUpPeripheralClock();
    busWrite8(address, value, decodeChipSelect(address, kWrite, 1));
}
void mcf5372::writeNoFc16(uint32_t address, uint32_t, uint16_t value)
{
    if (lazyRunning)
        catchUpPeripheralClock();
    busWrite16(address, value, decodeChipSelect(address, kWrite, 2));
}
void mcf5372::writeNoFc32(uint32_t address, uint32_t, uint32_t value)
{
    if (lazyRunning)
        catchUpPeripheralClock();
    busWrite32(address, value, decodeChipSelect(address, kWrite, 4));
}

// The debugger's read: no timing, no cache change.
uint8_t mcf5372::peek8(uint32_t address)
{
    if (inSram(address))
        return sram5372[address & (kSramSize - 1)];
    // Register reads can advance the peripherals, so the debugger gets 0 here instead.
    if ((address & 0xFFF00000) == kWindowBase || (address & 0xFFF00000) == 0xEC000000)
        return 0;
    const int n = chipSelectIndex(address);
    return busReadData8(address, n < 0 ? 7 : static_cast<uint32_t>(n) + 1);
}
