// The M1 video machine's generated visitor: both boards run their own programs to a moment that
// matters (reels moving, a phrase playing, a link byte under way, the picture built), the state
// is saved and loaded over a fresh machine, and the two run on in step for a machine second.
#include "base/testsupport/tools.h"
#include "drivers/tests/m1vrig.h"
#include "drivers/tm1video.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace m1vstate {

std::vector<uint8_t> program(const std::string& name)
{
#ifdef STATE_M1V_PROGRAMS
    std::ifstream in(std::string(STATE_M1V_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// The rig with the build's programs and what the round trip needs of it.
struct Rig : m1vrig::Rig {
    Rig() : m1vrig::Rig(program("m1vprog.bin"), program("m1vreelprog.bin")) {}
    // Steps until the condition holds; false when it did not within the cycles.
    bool runUntil(const std::function<bool(const TM1VIDEO&)>& condition, uint64_t cycles)
    {
        const uint64_t until = d->clock68 + cycles;
        while (!condition(*d) && d->clock68 < until)
            step();
        return condition(*d);
    }
    std::vector<uint8_t> save(std::vector<SchemaEntry>* schema = nullptr)
    {
        return statetest::saveDriverState(*d, schema);
    }
};

TEST(M1VideoState, RoundTripsAtMomentsThatMatter)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as", "as31");
    ASSERT_FALSE(program("m1vprog.bin").empty());
    ASSERT_FALSE(program("m1vreelprog.bin").empty());
    {
        Rig a;
        EXPECT_STREQ(portableBoardName(*a.d), "TM1VIDEO");
    }
    struct Point {
        const char* name;
        std::function<bool(const TM1VIDEO&)> reached;
    };
    const Point points[] = {
        {"a link byte in flight", [](const TM1VIDEO& d) { return d.reel.rxPending != 0; }},
        {"reels moving", [](const TM1VIDEO& d) { return d.reels.active != 0; }},
        {"a phrase playing", [](const TM1VIDEO& d) { return d.upd.busy(); }},
        {"the picture built", [](const TM1VIDEO& d) { return d.renders >= 3; }},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(p.name);
        Rig a;
        ASSERT_TRUE(a.runUntil(p.reached, 8000000));
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = a.save(&schema);

        Rig b;
        b.run(30000); // another state to load over
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        ASSERT_TRUE(visitDriver(load, *b.d));
        ASSERT_FALSE(load.failed) << load.error;
        EXPECT_EQ(b.save(), saved);

        a.run(TM1VIDEO::kClock);
        b.run(TM1VIDEO::kClock);
        EXPECT_EQ(a.d->getPC(), b.d->getPC());
        EXPECT_EQ(a.d->Total_cycles, b.d->Total_cycles);
        EXPECT_EQ(a.d->speechEnds, 1u);
        EXPECT_EQ(a.save(), b.save());
    }
}

TEST(M1VideoState, FieldListAndNoRomInTheData)
{
    Rig c;
    SnapshotArchive describe(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(describe, *c.d));
    for (const auto& e : describe.schema) {
        // RAM and DRAM are the only large blocks; the 1.5 MiB program and the reel ROM are not.
        if (e.path != "board.ram@0" && e.path != "board.dram")
            EXPECT_LT(e.count, 0x10000u) << e.path;
    }
    EXPECT_EQ(statetest::goldenDifference("TM1VIDEO.schm", statetest::schemaText(describe.schema)), "");
}

} // namespace m1vstate
