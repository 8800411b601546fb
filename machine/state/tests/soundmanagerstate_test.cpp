// A board's own sound manager in saved state: its machine voices keep their places in the
// sample tables and the channel slots their voices; a stored step index out of range is refused
// before anything is loaded.
#include "base/snapshot/postloadfixups.h"
#include "machine/state/sound_generated.h"
#include "sound/core/soundmanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

std::vector<std::uint8_t> saveSoundManager(Z20SoundManager& sm, std::vector<SchemaEntry>& schema)
{
    std::vector<std::uint8_t> bytes;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.attachOutput(bytes);
    ar.visit(sm);
    EXPECT_FALSE(ar.failed) << ar.error;
    schema = ar.schema;
    return bytes;
}

TEST(SoundManagerState, VoicesKeepTheirSamplesAndSlots)
{
    auto a = std::make_unique<Z20SoundManager>();
    a->count = 7;
    a->okiIdx = 31;
    Z20SoundManager::Voice& v = a->voice[2];
    v.state = 3;
    v.pos = 1234;
    v.frac = 0.25;
    v.src = &a->samples[3];
    a->voice[5].src = &a->fxSamples[9];
    a->voice[5].loop = 1;
    a->slot[0] = &a->voice[2];
    a->slot[6] = &a->voice[15];
    std::vector<SchemaEntry> schema;
    const std::vector<std::uint8_t> saved = saveSoundManager(*a, schema);

    // The sample count comes from the game's sound ROMs, the same in both managers.
    auto b = std::make_unique<Z20SoundManager>();
    b->count = 7;
    b->voice[1].src = &b->samples[0];
    SnapshotArchive load(SnapshotArchive::Load);
    load.attachInput(saved.data(), saved.size(), &schema);
    load.visit(*b);
    ASSERT_FALSE(load.failed) << load.error;
    EXPECT_EQ(b->count, 7);
    EXPECT_EQ(b->okiIdx, 31);
    EXPECT_EQ(b->voice[2].state, 3);
    EXPECT_EQ(b->voice[2].pos, 1234);
    EXPECT_EQ(b->voice[2].frac, 0.25);
    EXPECT_EQ(b->voice[2].src, &b->samples[3]);
    EXPECT_EQ(b->voice[5].src, &b->fxSamples[9]);
    EXPECT_EQ(b->voice[1].src, nullptr);
    EXPECT_EQ(b->slot[0], &b->voice[2]);
    EXPECT_EQ(b->slot[6], &b->voice[15]);
    EXPECT_EQ(b->slot[1], nullptr);
    std::vector<SchemaEntry> again;
    EXPECT_EQ(saveSoundManager(*b, again), saved);
    // The effect sample could not be read here: once the whole machine is in place the voice stops
    // looping on nothing, and no job is left queued for a later load.
    EXPECT_EQ(b->voice[5].loop, 1);
    runPostLoadFixups();
    EXPECT_EQ(b->voice[5].loop, 0);
    EXPECT_TRUE(postLoadFixups().empty());
}

TEST(SoundManagerState, AStepIndexOutOfRangeIsRefused)
{
    auto a = std::make_unique<Z20SoundManager>();
    a->okiIdx = 49; // the step table has 49 entries
    a->count = 9;
    std::vector<SchemaEntry> schema;
    const std::vector<std::uint8_t> bad = saveSoundManager(*a, schema);

    auto b = std::make_unique<Z20SoundManager>();
    b->count = 2;
    SnapshotArchive check(SnapshotArchive::Check);
    check.attachInput(bad.data(), bad.size(), &schema);
    check.visit(*b);
    EXPECT_TRUE(check.failed);
    EXPECT_NE(check.error.find("value out of range for this system"), std::string::npos) << check.error;
    EXPECT_EQ(b->count, 2);
    EXPECT_EQ(b->okiIdx, 0);
}

} // namespace
