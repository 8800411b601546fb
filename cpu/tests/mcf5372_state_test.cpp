// Save and load of the ColdFire 5372: a core saved while its timer program, a UART and the SSI run,
// loaded into a fresh one over the same memory, runs on exactly like the original; its field list
// is the committed one; indexes outside their buffers are refused.
#include "cpu/corestate.h"
#include "cpu/tests/corestate_schema.h"
#include "cpu/tests/mcf5372_board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

using cf5372test::Board5372;

namespace {

// load5372 hands the archive pointers to both members, so this object must outlive the load.
struct Saved5372 {
    std::vector<std::uint8_t> bytes;
    std::vector<SchemaEntry> schema;
};

Saved5372 save5372(Board5372& b)
{
    Saved5372 s;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.attachOutput(s.bytes);
    // Only the mcf5372 base is visited, so the board's memory is not in the bytes, and a test that
    // runs on after a load must copy it itself.
    ar.visit(static_cast<mcf5372&>(b));
    // EXPECT rather than ASSERT, since ASSERT returns without a value and can't be used in a
    // function that returns one.
    EXPECT_FALSE(ar.failed) << ar.error;
    s.schema = ar.schema;
    return s;
}

std::string load5372(Board5372& b, const Saved5372& s)
{
    SnapshotArchive ar(SnapshotArchive::Load);
    ar.attachInput(s.bytes.data(), s.bytes.size(), &s.schema);
    ar.visit(static_cast<mcf5372&>(b));
    ar.finish();
    return ar.error;
}

std::unique_ptr<Board5372> bootBoard5372()
{
    auto b = std::make_unique<Board5372>();
    std::ifstream in(std::string(M68K_TEST_PROGRAMS) + "/mcf5372_pit.bin", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty());
    for (size_t i = 0; i < bytes.size(); ++i)
        b->put8(static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]));
    // Reset comes after the image is in place because a ColdFire core fetches its first stack
    // pointer and program counter from the vectors at address 0.
    b->reset();
    return b;
}

} // namespace

TEST(Mcf5372State, RunsOnAfterLoadAsTheOriginal)
{
    for (int at : {5, 300, 1500}) {
        SCOPED_TRACE(at);
        auto a = bootBoard5372();
        for (int i = 0; i < at; ++i)
            a->execute();
        const uint8_t frame[] = {0x31, 0x7F, 0x32};
        a->feedUartFrame(1, frame, sizeof frame);
        a->write8(0xFC064008, 0x04);
        // This byte is still on its way out when the state is saved: the sinks are attached only
        // later, yet both must receive 0x55.
        a->write8(0xFC06400C, 0x55);
        const Saved5372 saved = save5372(*a);
        auto b = bootBoard5372();
        std::memcpy(b->mem, a->mem, cf5372test::kMem5372);
        ASSERT_EQ(load5372(*b, saved), "");
        std::vector<uint8_t> sentA, sentB;
        a->uartByteSink = [&](int, uint8_t v) { sentA.push_back(v); };
        b->uartByteSink = [&](int, uint8_t v) { sentB.push_back(v); };
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ(a->execute(), b->execute()) << i;
        EXPECT_EQ(sentA, sentB);
        // Without this and the FIFO count check below, two boards that both did nothing would pass
        // as equal.
        EXPECT_EQ(sentA, std::vector<uint8_t>{0x55});
        EXPECT_GE(b->uart5372[1].fifoCount, 1u);
        EXPECT_EQ(b->uart5372[1].fifo, a->uart5372[1].fifo);
        // Saving both again compares the visited fields, including those that had no effect on the
        // return values of execute.
        EXPECT_EQ(save5372(*b).bytes, save5372(*a).bytes);
        EXPECT_EQ(b->d(7), 10u) << "the timer interrupts ran";
    }
}

TEST(Mcf5372State, FieldListMatchesTheCommittedOne)
{
    Board5372 b;
    EXPECT_EQ(corestate_test::firstSchemaDifference(
                  "mcf5372", corestate_test::schemaText(corestate_test::describe(static_cast<mcf5372&>(b)))),
              "");
}

TEST(Mcf5372State, IndexesOutsideTheirBuffersAreRefused)
{
    struct Case {
        const char* name;
        void (*spoil)(Board5372&);
    };
    // Each value is planted in a live board and must pass through the save, as save5372 expects no
    // failure there; the refusal has to come from the load.
    const Case cases[] = {
        {"FIFO count", [](Board5372& b) { b.uart5372[0].fifoCount = 4; }},
        {"feed length", [](Board5372& b) { b.uart5372[1].feedLen = 61; }},
        {"log count", [](Board5372& b) { b.uart5372[2].logCount = 300; }},
        {"timer shift", [](Board5372& b) { b.pit[3].pre = 16; }},
        {"SSI slot", [](Board5372& b) { b.ssiTx.slot = 32; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = bootBoard5372();
        c.spoil(*a);
        const Saved5372 saved = save5372(*a);
        auto b = bootBoard5372();
        EXPECT_NE(load5372(*b, saved), "");
    }
}
