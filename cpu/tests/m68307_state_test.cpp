// Save and load of the 68307 with its modules: saved while its program and timer interrupt run,
// loaded into a fresh processor over the same memory, it runs on exactly like the original; its
// field list is the committed one; a prescaler of 0 is refused.
#include "cpu/corestate.h"
#include "cpu/tests/corestate_schema.h"
#include "cpu/tests/m68307_board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

using namespace m68307test;

namespace {

struct Saved307 {
    std::vector<std::uint8_t> bytes;
    std::vector<SchemaEntry> schema;
};

Saved307 save307(Board307& b)
{
    Saved307 s;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.attachOutput(s.bytes);
    ar.visit(static_cast<mc68307&>(b));
    EXPECT_FALSE(ar.failed) << ar.error;
    s.schema = ar.schema;
    return s;
}

std::string load307(Board307& b, const Saved307& s)
{
    SnapshotArchive ar(SnapshotArchive::Load);
    ar.attachInput(s.bytes.data(), s.bytes.size(), &s.schema);
    ar.visit(static_cast<mc68307&>(b));
    ar.finish();
    return ar.error;
}

std::unique_ptr<Board307> bootBoard307()
{
    auto b = std::make_unique<Board307>();
    std::ifstream in(std::string(M68K_TEST_PROGRAMS) + "/m68307_boot.bin", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty());
    for (size_t i = 0; i < bytes.size(); ++i)
        b->put8(static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]));
    b->logging = false;
    b->reset();
    return b;
}

} // namespace

TEST(Mc68307State, RunsOnAfterLoadAsTheOriginal)
{
    for (int at : {10, 3000, 9001}) {
        SCOPED_TRACE(at);
        auto a = bootBoard307();
        for (int i = 0; i < at; ++i)
            a->execute();
        const Saved307 saved = save307(*a);
        auto b = bootBoard307();
        std::memcpy(b->mem, a->mem, 1u << 24);
        ASSERT_EQ(load307(*b, saved), "");
        for (int i = 0; i < 30000; ++i)
            ASSERT_EQ(a->execute(), b->execute()) << i;
        EXPECT_EQ(std::memcmp(b->mem, a->mem, 1u << 24), 0);
        EXPECT_EQ(save307(*b).bytes, save307(*a).bytes);
        EXPECT_GT(a->get32(0x100000), 0u) << "the timer interrupt ran";
    }
}

TEST(Mc68307State, FieldListMatchesTheCommittedOne)
{
    Board307 b;
    EXPECT_EQ(corestate_test::firstSchemaDifference(
                  "mc68307", corestate_test::schemaText(corestate_test::describe(static_cast<mc68307&>(b)))),
              "");
}

TEST(Mc68307State, ZeroPrescalerIsRefused)
{
    auto a = bootBoard307();
    a->timer.pre[1] = 0;
    const Saved307 saved = save307(*a);
    auto b = bootBoard307();
    EXPECT_NE(load307(*b, saved), "");
}
