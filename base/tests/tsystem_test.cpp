/*
 * Checks the TSystem base class through a driver made of stubs, so what is seen comes from the
 * base alone: its initial state, its trace ring and its choice of status hooks. Two further tests
 * cover the conversion of digit strings to a byte and the process-wide table of globals. The
 * process hooks are shared by the whole binary, so a test that installs one has to take it out
 * again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/machineglobals.h"
#include "base/statushooks.h"
#include "base/tsystem.h"

namespace {
class Probe final : public TSystem {
public:
    // The base is built before roms, so its constructor may keep this pointer but not read through
    // it.
    Probe() : TSystem("base/game.", "base/", &roms) {}
    uint32_t getPC() override { return 0; }
    uint8_t peekByte(uint32_t) override { return 0; }
    void pokeByte(uint32_t, uint8_t) override {}
    int disassemble(uint32_t, char*, int) override { return 1; }
    void clearNvram() override {}
    std::vector<std::string> roms;
};
} // namespace

TEST(TSystem, AFreshDriverIsSuspendedWithWatchesOff)
{
    Probe d;
    EXPECT_TRUE(d.Suspended);
    EXPECT_FALSE(d.Terminated);
    // All ones is the off value for addresses, values and masks alike.
    for (uint32_t v : {d.bp, d.read_bp, d.read_mask, d.read_value_bp, d.read_value_mask, d.write_bp,
                       d.write_mask, d.write_value_bp, d.write_value_mask})
        EXPECT_EQ(v, 0xFFFFFFFFu);
    EXPECT_EQ(d.Total_cycles, 0u);
    EXPECT_EQ(d.statusHooks, nullptr);
    EXPECT_EQ(d.ROMList, &d.roms);
    EXPECT_EQ(d.fileStem(), "base/game.");
    EXPECT_EQ(d.basePath(), "base/");
    int reel = -1, row = -1;
    EXPECT_FALSE(d.reelLampCell(3, reel, row));
}

TEST(TSystem, TraceRingWalksAllEntriesOldestFirst)
{
    Probe d;
    for (uint32_t pc = 1; pc <= 3; ++pc)
        d.nextTraceEntry().pc = pc;
    std::vector<uint32_t> seen;
    d.forEachTraceEntry([&](const TSystem::TraceEntry& e) { seen.push_back(e.pc); });
    // The walk visits unwritten entries too: 4000 entries with 3 written put pc 1 to 3 at indexes
    // 3997 to 3999.
    ASSERT_EQ(seen.size(), 4000u);
    // Entry 0 was never written; the three written ones come last, in order.
    EXPECT_EQ(seen[3996], 0u);
    EXPECT_EQ(seen[3997], 1u);
    EXPECT_EQ(seen[3999], 3u);
    // A full round of 4000 writes displaces everything older, leaving 100 to 100 + 3999 = 4099.
    for (int i = 0; i < 4000; ++i)
        d.nextTraceEntry().pc = 100 + static_cast<uint32_t>(i);
    seen.clear();
    d.forEachTraceEntry([&](const TSystem::TraceEntry& e) { seen.push_back(e.pc); });
    EXPECT_EQ(seen.front(), 100u);
    EXPECT_EQ(seen.back(), 4099u);
}

TEST(TSystem, NotifyHostReachesTheDriversOrTheProcessHooks)
{
    Probe d;
    std::vector<int> process, own;
    TSystem::notifyHost(&d, 5); // no hook installed: nothing happens
    processStatusHooks().statusByte = [&](int s) { process.push_back(s); };
    // Only the low byte reaches the hook: 0x1F3 arrives as 0xF3.
    TSystem::notifyHost(&d, 0x1F3);
    StatusHooks hooks;
    hooks.statusByte = [&](int s) { own.push_back(s); };
    d.statusHooks = &hooks;
    TSystem::notifyHost(&d, 7);
    // The lambda refers to a local vector, so it must not outlive this test.
    processStatusHooks().statusByte = nullptr;
    EXPECT_EQ(process, std::vector<int>{0xF3});
    EXPECT_EQ(own, std::vector<int>{7});
}

TEST(TSystem, BinaryDigitsToByte)
{
    struct Case {
        const char* text;
        int value;
    };
    // The first character is the lowest bit: "1101" is 1 + 2 + 8 = 11. A character other than 1
    // still takes up a place, so "1x1" is 1 + 4, and a ninth digit is ignored.
    const Case cases[] = {{"1101", 11},      {"1x1", 5},         {"", 0},
                          {"00000001", 128}, {"111111111", 255}, {"000000001", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(binaryDigitsToByte(c.text), c.value);
    }
}

TEST(MachineGlobals, ProcessTableIsCompleteAndNotAContext)
{
    const MachineGlobals& g = machineGlobals();
    EXPECT_EQ(g.isContext, 0);
    EXPECT_EQ(g.statusHooks, &processStatusHooks());
    const auto e = g.entries();
    for (int i = 0; i < MachineGlobals::kEntries; ++i) {
        if (i + 1 == 74)
            continue; // no sound library in this binary: no sample player
        // Entry numbers start at 1, the array index at 0.
        SCOPED_TRACE(i + 1);
        EXPECT_NE(e[i], nullptr);
    }
    EXPECT_EQ(&g.intEntry(39), g.ints[24]);
    EXPECT_EQ(&g.intEntry(47), g.moreInts[0]);
}
