// The MPU4 video driver's generated visitor: both boards run their own programs, are saved and
// loaded over a fresh machine, and run on in step; its field list is the committed one.
#include "base/testsupport/tools.h"
#include "drivers/tmpu4vid.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Reads the named program whole. The result is empty when STATE_MPU4VID_PROGRAMS is not defined
// and also when the file cannot be opened, and that emptiness is what havePrograms tests for.
std::vector<uint8_t> program(const char* name)
{
#ifdef STATE_MPU4VID_PROGRAMS
    std::ifstream in(std::string(STATE_MPU4VID_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

struct Mpu4VidStateRig {
    std::vector<std::string> roms;
    std::unique_ptr<TMPU4VID> d = std::make_unique<TMPU4VID>("game.", ".", &roms, std::vector<std::string>{});
    BoardWiring w;
    uint64_t videoCycles = 0;
    Mpu4VidStateRig()
    {
        Mpu4VidOptions o;
        o.printTags = false;
        o.main.outputRate = 48000;
        w = configureMpu4Vid(*d, o);
        const std::vector<uint8_t> video = program("mpu4vidvideo.bin");
        std::vector<uint8_t> even, odd;
        // The video image is split by byte address into two ROM halves: bytes 0, 2, 4 go to even
        // and bytes 1, 3, 5 to odd. An image of odd length leaves even one byte longer.
        for (size_t i = 0; i < video.size(); ++i)
            (i % 2 ? odd : even).push_back(video[i]);
        d->placeVideoRoms({even, odd});
        d->master.loadRomImages({program("mpu4vidmain.bin")});
        d->hard_reset();
    }
    // Runs until the video board has done at least `cycles` more (its clock is the finer one).
    void run(uint64_t cycles)
    {
        const uint64_t end = videoCycles + cycles;
        while (videoCycles < end) {
            const int32_t before = d->budgetV;
            // Read before the step, because the step changes both budgets. With both used up, the
            // step first adds kVideoPeriod to the video budget, so that period must be added to
            // the count as well. From -2 with a period P, ending at P - 10, the video board has
            // used -2 + P - (P - 10) = 8 cycles; without the period the difference would go
            // negative and wrap in the unsigned cast.
            const bool fresh = d->budgetM < 1 && d->budgetV < 1;
            d->step();
            videoCycles +=
                static_cast<uint64_t>((fresh ? before + TMPU4VID::kVideoPeriod : before) - d->budgetV);
        }
    }
    std::vector<uint8_t> save(std::vector<SchemaEntry>* schema = nullptr)
    {
        return statetest::saveDriverState(*d, schema);
    }
};

bool havePrograms()
{
    return !program("mpu4vidmain.bin").empty() && !program("mpu4vidvideo.bin").empty();
}

} // namespace

TEST(Mpu4VidState, RoundTrips)
{
    if (!havePrograms()) {
        if (testsupport::underCi())
            FAIL() << "the MPU4 video test programs were not assembled";
        GTEST_SKIP() << "the MPU4 video test programs were not assembled";
    }
    {
        Mpu4VidStateRig a;
        EXPECT_STREQ(portableBoardName(*a.d), "TMPU4VID");
    }
    // Saved at the start, inside a link byte, with the link done, and after many frames.
    for (const uint64_t cycles : {1u, 4999u, 123457u, 600001u}) {
        SCOPED_TRACE(cycles);
        Mpu4VidStateRig a;
        a.run(cycles);
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = a.save(&schema);

        Mpu4VidStateRig b;
        // Gives b a state of its own, so a field that the load fails to overwrite can show up in
        // the comparisons below.
        b.run(3000);
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        ASSERT_TRUE(visitDriver(load, *b.d));
        ASSERT_FALSE(load.failed) << load.error;
        // Compared before either machine moves on, so a difference here comes from saving or
        // loading and not from running.
        EXPECT_EQ(b.save(), saved);

        // The rig's videoCycles is not part of the snapshot, but run counts from its current
        // value, so both machines cover the same further distance.
        a.run(200000);
        b.run(200000);
        EXPECT_EQ(a.d->master.pc, b.d->master.pc);
        EXPECT_EQ(0, std::memcmp(&a.d->video.m68k_cpu, &b.d->video.m68k_cpu, sizeof a.d->video.m68k_cpu));
        EXPECT_EQ(a.d->video.mem.ram, b.d->video.mem.ram);
        EXPECT_EQ(a.d->master.memory, b.d->master.memory);
        EXPECT_EQ(a.save(), b.save());
        int w = 0, h = 0;
        EXPECT_EQ(b.d->frame(w, h)[0], a.d->frame(w, h)[0]) << "a loaded machine has a picture to show";
    }
}

TEST(Mpu4VidState, FieldListIsTheCommittedOne)
{
    Mpu4VidStateRig c;
    // Describe collects the field list alone, so no input or output buffer is attached.
    SnapshotArchive describe(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(describe, *c.d));
    for (const auto& e : describe.schema)
        EXPECT_EQ(e.path.find("vidrom"), std::string::npos) << e.path << ": no ROM enters the data";
    EXPECT_EQ(statetest::goldenDifference("TMPU4VID.schm", statetest::schemaText(describe.schema)), "");
}
