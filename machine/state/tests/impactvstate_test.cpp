// The IMPACT video machine's generated visitor: the 68000 drives the GSP program it was handed
// through the host port; saved with the GSP held, with the GSP running and with frames drawn, and
// loaded over a fresh machine, which then saves the same bytes, runs on in step and shows the
// same picture.
#include "base/testsupport/tools.h"
#include "drivers/tests/impactvgsp.h"
#include "drivers/timpactv.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr uint32_t kOrigin = 0xFF800000u;

// A 68000 program of NOPs and a branch back; the host port is driven from here as the 68000
// program of the loader's test does.
struct ImpactVStateRig {
    std::unique_ptr<TIMPACTV> d = std::make_unique<TIMPACTV>("game.", ".", nullptr);
    BoardWiring w;
    ImpactVStateRig()
    {
        w = configureImpactVideo(*d, ImpactOptions{});
        std::vector<uint8_t> rom(0x800, 0);
        const uint8_t head[] = {0x00, 0x40, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x00};
        std::copy(std::begin(head), std::end(head), rom.begin());
        const uint8_t loop[] = {0x4E, 0x71, 0x4E, 0x71, 0x60, 0xFA};
        std::copy(std::begin(loop), std::end(loop), rom.begin() + 0x400);
        std::copy(rom.begin(), rom.end(), d->board.rom.begin());
        d->hard_reset();
    }
    void load() { impactvgsp::loadThroughHostPort(*d, kOrigin, impactvgsp::gspProgram(kOrigin)); }
    void run(int64_t cycles)
    {
        for (int64_t done = 0; done < cycles;)
            done += d->step();
    }
    std::vector<uint8_t> save(std::vector<SchemaEntry>* schema = nullptr)
    {
        return statetest::saveDriverState(*d, schema);
    }
};

} // namespace

TEST(ImpactVideoState, RoundTrips)
{
    {
        ImpactVStateRig a;
        EXPECT_STREQ(portableBoardName(*a.d), "TIMPACTV");
    }
    struct Point {
        const char* name;
        bool loaded;
        int64_t cycles;
    };
    const Point points[] = {{"GSP held", false, 1000},
                            {"GSP running its program", true, 3000},
                            {"first frame of its timing", true, 500000},
                            {"frames drawn", true, 1300001}};
    for (const Point& pt : points) {
        SCOPED_TRACE(pt.name);
        ImpactVStateRig a;
        if (pt.loaded)
            a.load();
        a.run(pt.cycles);
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = a.save(&schema);

        ImpactVStateRig b;
        b.run(777);
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        ASSERT_TRUE(visitDriver(load, *b.d));
        ASSERT_FALSE(load.failed) << load.error;
        EXPECT_EQ(b.save(), saved);

        a.run(TIMPACT::kClock);
        b.run(TIMPACT::kClock);
        EXPECT_EQ(a.d->dsp.m_pc, b.d->dsp.m_pc);
        EXPECT_EQ(a.save(), b.save());
        int wa = 0, ha = 0, wb = 0, hb = 0;
        const uint32_t* pa = a.d->videoFrame(wa, ha);
        const uint32_t* pb = b.d->videoFrame(wb, hb);
        ASSERT_EQ(wa, wb);
        ASSERT_EQ(ha, hb);
        EXPECT_TRUE(std::equal(pa, pa + wa * ha, pb));
        if (pt.loaded)
            EXPECT_EQ(pa[0], 0xFFFC0000u);
    }
}

TEST(ImpactVideoState, FieldListIsTheCommittedOne)
{
    ImpactVStateRig c;
    SnapshotArchive describe(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(describe, *c.d));
    for (const auto& e : describe.schema)
        EXPECT_EQ(e.path.find("qrom"), std::string::npos) << e.path << ": no ROM enters the data";
    EXPECT_EQ(statetest::goldenDifference("TIMPACTV.schm", statetest::schemaText(describe.schema)), "");
}
