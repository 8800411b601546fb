// The MPU4 plasma machine's generated visitor: both boards run their own programs, are saved at
// several points (inside a link byte, with a frame half received, with frames queued, much later)
// and loaded over a fresh machine, which then saves the same bytes and runs on in step.
#include "base/testsupport/tools.h"
#include "drivers/tmpu4plasma.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// An undefined folder macro or a file that cannot be opened both give an empty vector, and
// RoundTrips takes empty to mean the programs were not assembled.
std::vector<uint8_t> plasmaProgram(const char* name)
{
#ifdef STATE_PLASMA_PROGRAMS
    std::ifstream in(std::string(STATE_PLASMA_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// One machine with both boards' programs placed. The constructor wires the driver first, then
// places the ROM images, and resets last so that the reset finds the programs in memory.
struct PlasmaStateRig {
    std::unique_ptr<TMPU4PLASMA> d =
        std::make_unique<TMPU4PLASMA>("game.", ".", nullptr, std::vector<std::string>{});
    BoardWiring w;
    PlasmaStateRig()
    {
        Mpu4Options o;
        o.printTags = false;
        o.outputRate = 48000;
        w = configureMpu4Plasma(*d, o);
        d->placePlasmaRoms({plasmaProgram("plasmaprog.bin")}, false);
        d->master.loadRomImages({plasmaProgram("plasmamain.bin")});
        d->hard_reset();
    }
    // Stops on the first step that reaches the target, so it can overshoot by part of a step; two
    // machines in the same state overshoot alike, which keeps later comparisons valid.
    void run(int64_t mainCycles)
    {
        for (int64_t done = 0; done < mainCycles;)
            done += d->step();
    }
    std::vector<uint8_t> save(std::vector<SchemaEntry>* schema = nullptr)
    {
        return statetest::saveDriverState(*d, schema);
    }
};

} // namespace

TEST(PlasmaState, RoundTrips)
{
    if (plasmaProgram("plasmamain.bin").empty() || plasmaProgram("plasmaprog.bin").empty()) {
        if (testsupport::underCi())
            FAIL() << "the plasma test programs were not assembled";
        GTEST_SKIP() << "the plasma test programs were not assembled";
    }
    {
        PlasmaStateRig a;
        EXPECT_STREQ(portableBoardName(*a.d), "TMPU4PLASMA");
    }
    struct Point {
        const char* name;
        int64_t cycles;
    };
    // A count of 0 is no run length: it selects the loop below, which steps until the frame
    // position lies in 201 to 255.
    const Point points[] = {{"inside the first link byte", 150},
                            {"a frame half received", 0},
                            {"frames queued", 30000},
                            {"much later", 400001}};
    for (const Point& pt : points) {
        SCOPED_TRACE(pt.name);
        PlasmaStateRig a;
        if (pt.cycles == 0) {
            // Until the first frame is half received.
            while (!(a.d->plasma.framePos < 256 && a.d->plasma.framePos > 200))
                a.d->step();
        } else {
            a.run(pt.cycles);
        }
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = a.save(&schema);

        PlasmaStateRig b;
        // The receiver first runs to a state of its own, so a field the load failed to restore
        // would show up as a difference instead of matching by luck.
        b.run(5555);
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        ASSERT_TRUE(visitDriver(load, *b.d));
        ASSERT_FALSE(load.failed) << load.error;
        EXPECT_EQ(b.save(), saved);

        a.run(MPU4_20::kClock);
        b.run(MPU4_20::kClock);
        EXPECT_EQ(a.d->master.pc, b.d->master.pc);
        EXPECT_EQ(a.d->plasma.m68k_cpu.pc, b.d->plasma.m68k_cpu.pc);
        EXPECT_EQ(a.d->plasma.frames, b.d->plasma.frames);
        EXPECT_EQ(a.save(), b.save());
        std::array<uint8_t, 512> fa{}, fb{};
        // Popping takes frames off the queues, so this drain follows the byte comparison above.
        // Each frame the first machine holds must have an equal partner in the second.
        while (a.d->popFrame(fa.data())) {
            ASSERT_TRUE(b.d->popFrame(fb.data()));
            EXPECT_EQ(fa, fb);
        }
    }
}

TEST(PlasmaState, FieldListIsTheCommittedOne)
{
    // Nothing here steps the machine, so the list is compared even when the programs were not
    // assembled.
    PlasmaStateRig c;
    SnapshotArchive describe(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(describe, *c.d));
    for (const auto& e : describe.schema)
        EXPECT_NE(e.path, "board.plasma.rom") << "no ROM enters the data";
    EXPECT_EQ(statetest::goldenDifference("TMPU4PLASMA.schm", statetest::schemaText(describe.schema)), "");
}
