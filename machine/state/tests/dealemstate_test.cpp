// The Dealem video machine's generated visitor: our own 6809 program draws its tile screen, the
// machine is saved at several points (inside a frame, in vertical sync, after many frames) and
// loaded over a fresh machine, which then saves the same bytes and runs on in step.
#include "base/testsupport/tools.h"
#include "drivers/tmpu4dealem.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> dealemProgram()
{
#ifdef STATE_DEALEM_PROGRAM
    std::ifstream in(STATE_DEALEM_PROGRAM, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

struct DealemStateRig {
    std::unique_ptr<TMPU4DEALEM> d = std::make_unique<TMPU4DEALEM>("game.", ".", nullptr);
    BoardWiring w;
    explicit DealemStateRig(const std::vector<uint8_t>& program)
    {
        Mpu4Options o;
        o.printTags = false;
        o.outputRate = 48000;
        w = configureMpu4Dealem(*d, o);
        std::vector<uint8_t> tiles(65536), prom(16);
        for (size_t i = 0; i < tiles.size(); ++i)
            tiles[i] = static_cast<uint8_t>(i * 5 + 3);
        for (size_t i = 0; i < prom.size(); ++i)
            prom[i] = static_cast<uint8_t>(i * 17);
        d->setTiles(tiles.data(), tiles.size());
        d->setColourProm(prom.data(), prom.size());
        d->board.loadRomImages({program});
        d->hard_reset();
    }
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

TEST(DealemState, RoundTrips)
{
    const std::vector<uint8_t> program = dealemProgram();
    if (program.empty()) {
        if (testsupport::underCi())
            FAIL() << "the Dealem test program was not assembled";
        GTEST_SKIP() << "the Dealem test program was not assembled";
    }
    {
        DealemStateRig a(program);
        EXPECT_STREQ(portableBoardName(*a.d), "TMPU4DEALEM");
    }
    // At the start, inside the video RAM fill, during the first vertical sync and after many frames.
    for (const int64_t cycles : {1, 5000, 31900, 400003}) {
        SCOPED_TRACE(cycles);
        DealemStateRig a(program);
        a.run(cycles);
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = a.save(&schema);

        DealemStateRig b(program);
        b.run(7777);
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        ASSERT_TRUE(visitDriver(load, *b.d));
        ASSERT_FALSE(load.failed) << load.error;
        EXPECT_EQ(b.save(), saved);
        EXPECT_EQ(b.d->frame, a.d->frame);

        a.run(MPU4_20::kClock);
        b.run(MPU4_20::kClock);
        EXPECT_EQ(a.d->board.pc, b.d->board.pc);
        EXPECT_EQ(a.d->nmis, b.d->nmis);
        EXPECT_GT(a.d->nmis, 50u);
        EXPECT_EQ(a.save(), b.save());
    }
}

TEST(DealemState, FieldListIsTheCommittedOne)
{
    DealemStateRig c({});
    SnapshotArchive describe(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(describe, *c.d));
    for (const auto& e : describe.schema)
        EXPECT_EQ(e.path.find("gfx"), std::string::npos) << e.path << ": no tile ROM enters the data";
    EXPECT_EQ(statetest::goldenDifference("TMPU4DEALEM.schm", statetest::schemaText(describe.schema)), "");
}
