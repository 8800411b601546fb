// The later generated forms on the fixture: RAM ranges of a byte vector, ranged arrays, bounded
// record vectors, nested record arrays, pointer arrays, a busy flag, a reset callback and a step.
#include "machine/state/tests/savestate_fixture.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Stores the total as a double of twice its value, so the stored form has another type and size of
// number than the member. With a total of 1234 the archive holds 2468.0, and the load halves it
// back to 1234. The member is written only in Load mode and only while nothing has failed; without
// that test a check pass, which also runs through here, would change the receiver.
void savefixture::visitTotal(SnapshotArchive& ar, std::string_view name, Steps& owner)
{
    double twice = owner.total * 2.0;
    ar.field(name, twice);
    if (ar.mode == SnapshotArchive::Load && !ar.failed)
        owner.total = static_cast<std::uint32_t>(twice / 2);
}

namespace {

// Gives the fields values that differ from one another, so an element read back into the wrong
// place shows up. Bytes 5 and 13 of the memory lie inside the saved RAM ranges, while the 0xEE
// fill marks the bytes around them.
savefixture::Steps populatedSteps()
{
    savefixture::Steps a;
    a.memory.assign(16, 0xEE);
    a.memory[5] = 0x55;
    a.memory[13] = 0x13;
    a.links = {-1, 5, 2};
    a.small = 3;
    a.queue = {{1, -1}, {2, -2}};
    a.log = {{7, 7}, {8, 8}, {9, 9}};
    a.grid[1][0] = {10, 1};
    a.ring[2] = {22, 2};
    a.heads = {&a.ring[3], nullptr};
    a.total = 1234;
    return a;
}

// Runs one save and copies the archive's results out after the visit, when they are complete. A
// refused save still returns whatever bytes were written, so a caller that expects success has to
// pass an error string and test it.
std::vector<std::uint8_t> saveSteps(savefixture::Steps& s, std::vector<SchemaEntry>* schema = nullptr,
                                    std::string* error = nullptr, bool* busy = nullptr)
{
    std::vector<std::uint8_t> data;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.attachOutput(data);
    ar.visit(s);
    if (schema)
        *schema = ar.schema;
    if (error)
        *error = ar.error;
    if (busy)
        *busy = ar.busy;
    return data;
}

// One read pass, Check or Load according to the mode. The error is taken after finish(), so
// anything it reports is included; an empty string means the pass succeeded.
std::string readSteps(std::uint32_t mode, savefixture::Steps& s, const std::vector<std::uint8_t>& data,
                      const std::vector<SchemaEntry>& schema)
{
    SnapshotArchive ar(mode);
    ar.attachInput(data.data(), data.size(), &schema);
    ar.visit(s);
    ar.finish();
    return ar.error;
}

TEST(SavestateSteps, FieldListMatchesTheGoldenOneBesideTheStep)
{
    savefixture::Steps s;
    SnapshotArchive ar(SnapshotArchive::Describe);
    ar.visit(s);
    std::string text = statetest::schemaText(ar.schema);
    // The generator cannot know what a step stores; the golden list names the step only.
    const auto at = text.find("total f64 0 1\n");
    // The position must be valid before the replace below, since std::string::replace throws when
    // it is given npos.
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, std::string("total f64 0 1\n").size(), "total step 0 0\n");
    EXPECT_EQ(statetest::goldenDifference("savefixture_Steps.schm", text), "");
}

TEST(SavestateSteps, RoundTripCarriesEveryForm)
{
    savefixture::Steps a = populatedSteps();
    std::vector<SchemaEntry> schema;
    std::string error;
    const auto data = saveSteps(a, &schema, &error);
    ASSERT_EQ(error, "");

    savefixture::Steps b;
    // The memory has the sender's size but another fill: 0x77 here against 0xEE there. A byte that
    // is still 0x77 after the load was therefore not taken from the archive.
    b.memory.assign(16, 0x77);
    int calls = 0;
    // The counter tells dropping the callback apart from calling it: the load must leave it empty
    // with the count still at 0.
    b.next = [&calls] { ++calls; };
    // The same receiver goes through the check first and then the load, and the callback still
    // being set in between shows that the check wrote nothing there.
    ASSERT_EQ(readSteps(SnapshotArchive::Check, b, data, schema), "");
    EXPECT_TRUE(b.next) << "the check pass leaves the receiver alone";
    ASSERT_EQ(readSteps(SnapshotArchive::Load, b, data, schema), "");
    EXPECT_EQ(b.memory[5], 0x55);
    EXPECT_EQ(b.memory[13], 0x13);
    EXPECT_EQ(b.memory[0], 0x77) << "outside the RAM ranges nothing is loaded";
    EXPECT_EQ(b.links, a.links);
    EXPECT_EQ(b.small, 3);
    ASSERT_EQ(b.queue.size(), 2u);
    EXPECT_EQ(b.queue[1].b, -2);
    ASSERT_EQ(b.log.size(), 3u);
    EXPECT_EQ(b.log[2].a, 9);
    EXPECT_EQ(b.grid[1][0].a, 10);
    EXPECT_EQ(b.ring[2].a, 22);
    // The pointer has to land in the receiver's own ring, at the same element 3, and not keep the
    // address of the sender's ring.
    EXPECT_EQ(b.heads[0], &b.ring[3]);
    EXPECT_EQ(b.heads[1], nullptr);
    EXPECT_EQ(b.total, 1234u);
    EXPECT_FALSE(b.next) << "a callback of the old run is emptied by the load";
    EXPECT_EQ(calls, 0);
    // The bytes agree although the two memories differ outside the RAM ranges (0x77 against 0xEE),
    // because those bytes are not part of the data.
    EXPECT_EQ(saveSteps(b), data);
}

TEST(SavestateSteps, BusyFlagRefusesTheSaveAsBusy)
{
    savefixture::Steps a = populatedSteps();
    a.armed = 1;
    std::string error;
    bool busy = false;
    saveSteps(a, nullptr, &error, &busy);
    EXPECT_TRUE(busy);
    EXPECT_NE(error.find("the fixture is busy"), std::string::npos) << error;
}

// Stored values out of range, a vector above its maximum and a too short memory are refused in
// the check pass, the receiver unchanged.
TEST(SavestateSteps, OutOfRangeValuesAreRefusedBeforeLoading)
{
    savefixture::Steps a = populatedSteps();
    std::vector<SchemaEntry> schema;
    const auto data = saveSteps(a, &schema);
    // Byte offsets in DATA: memory 4 + 2, links 3 x 2, small 1, queue length u32.
    struct Bad {
        // Each case overwrites a few bytes in place. The length and the schema stay as saved, so
        // the value itself is the only thing that can be refused.
        const char* name;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
        const char* text;
    };
    // Links start at 4 + 2 = 6 with two bytes each. Offset 8 is the second link, changed from 5 to
    // 6; offset 10 is the third, where FE FF reads as -2, although -1 is accepted in the populated
    // data. Offset 12 raises small from 3 to 4, and offset 13 raises the queue length from 2 to 3.
    const Bad cases[] = {
        {"link above", 6 + 2, {6, 0}, "value out of range for this system"},
        {"link below", 6 + 4, {0xFE, 0xFF}, "value out of range for this system"},
        {"small", 12, {4}, "value out of range for this system"},
        {"queue too long", 13, {3, 0, 0, 0}, "too long"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bad = data;
        std::memcpy(bad.data() + c.offset, c.bytes.data(), c.bytes.size());
        savefixture::Steps fresh = populatedSteps();
        // The receiver's small differs from the 3 in the data. In the queue case small is stored
        // ahead of the bad length, so a check that wrote as it went would be seen in the
        // comparison below.
        fresh.small = 1;
        const auto before = saveSteps(fresh);
        const std::string error = readSteps(SnapshotArchive::Check, fresh, bad, schema);
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
        EXPECT_EQ(saveSteps(fresh), before);
    }
    savefixture::Steps small;
    // Eight bytes cannot hold index 13, which the round trip shows to be stored. The refusal comes
    // already from the save here.
    small.memory.assign(8, 0);
    std::string error;
    saveSteps(small, nullptr, &error);
    EXPECT_NE(error.find("memory of memory is not set up"), std::string::npos) << error;
}

} // namespace
