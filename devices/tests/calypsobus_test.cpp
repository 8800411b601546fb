/*
 * Checks how CalypsoCard splits 16-bit bus accesses into bytes on a card memory, and what it
 * counts and traces on the way. FakeCard stands in for that memory and logs the writes, while
 * Traces collects the names passed to the hook. The memory pointer must be set before any access
 * that reaches the card, and the hook needs both trace and hookContext.
 */
#include "devices/calypsobus.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct FakeCard : CalypsoCardMemory {
    std::map<uint32_t, uint8_t> bytes;
    std::vector<std::pair<uint32_t, uint8_t>> writes;
    // Looks up with count first, so reading an absent address gives 0 without adding it to the
    // map.
    uint8_t read8(uint32_t a) override { return bytes.count(a) ? bytes[a] : 0; }
    void write8(uint32_t a, uint8_t v) override
    {
        bytes[a] = v;
        writes.emplace_back(a, v);
    }
};

struct Traces {
    std::vector<std::string> names;
    static void hook(void* c, const char* name, uint32_t, uint32_t)
    {
        static_cast<Traces*>(c)->names.emplace_back(name);
    }
};

TEST(CalypsoBus, ByteOrderAndWindows)
{
    struct Case {
        const char* name;
        uint8_t order;
        uint32_t address;
        uint16_t want; // bytes at address and address + 1 are 0x12 and 0x34
    };
    const Case cases[] = {
        {"high first", 1, 0x100000, 0x1234},
        {"low first", 0, 0x100000, 0x3412},
        {"0xF00000 up ignores the order", 1, 0xF00010, 0x3412},
        {"just below 0xF00000 follows it", 1, 0xEFFFFE, 0x1234},
        {"the IDE/UART window reads 0xFF", 0, 0xFA0000, 0xFFFF},
        {"the window's last word", 1, 0xFBFFFE, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCard card;
        CalypsoCard bus;
        bus.memory = &card;
        card.bytes[c.address] = 0x12;
        card.bytes[c.address + 1] = 0x34;
        // Sets every other bit as well; the read-back shows that only bit 0 is kept.
        bus.busWrite8(CalypsoCard::kByteOrderRegister, static_cast<uint8_t>(0xFE | c.order));
        EXPECT_EQ(bus.busRead8(CalypsoCard::kByteOrderRegister), c.order);
        EXPECT_EQ(bus.read16(c.address), c.want);
        // A word written back lands in the same order, or not at all in the window.
        card.writes.clear();
        bus.write16(c.address, 0xABCD);
        if (CalypsoCard::inIdeWindow(c.address)) {
            EXPECT_TRUE(card.writes.empty());
            // Two bytes from read16 and two from write16 make four accesses, none of which reaches
            // the card memory.
            EXPECT_EQ(bus.ideAccesses, 4u);
        } else {
            ASSERT_EQ(card.writes.size(), 2u);
            // The lower address is written first in both orders; only the half of the word stored
            // there differs.
            EXPECT_EQ(card.writes[0].first, c.address);
            EXPECT_EQ(bus.read16(c.address), 0xABCD);
        }
    }
}

TEST(CalypsoBus, CountsAndTraces)
{
    FakeCard card;
    Traces t;
    CalypsoCard bus;
    bus.memory = &card;
    // The register bank starts 256 KB below this size: 0x400000 - 0x40000 = 0x3C0000, so 0x3C0020
    // falls inside it.
    bus.memSize = 0x400000;
    bus.trace = &Traces::hook;
    bus.hookContext = &t;
    bus.write16(0x000100, 0x0102); // video RAM: one word write
    bus.busWrite8(0x000104, 7);    // and one byte write
    EXPECT_EQ(bus.vramWordWrites, 1u);
    EXPECT_EQ(bus.vramByteWrites, 1u);
    bus.busWrite8(0x3C0020, 1); // the top 256 KB: a register bank
    bus.busRead8(0x3C0020);
    bus.busRead8(0xFA1234);
    bus.busWrite8(CalypsoCard::kByteOrderRegister, 1);
    // Four names for the last four accesses: the video RAM writes are counted but not traced.
    EXPECT_EQ(t.names, (std::vector<std::string>{"wr", "rd", "rd ide/uart", "wr byte order"}));
    EXPECT_EQ(bus.vramByteWrites, 1u);
}

} // namespace
