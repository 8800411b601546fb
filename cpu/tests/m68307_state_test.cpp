// Save and load of the 68307 with its modules: saved while its program and timer interrupt run,
// loaded into a fresh processor over the same memory, it runs on exactly like the original; its
// field list is the committed one; a prescaler of 0 is refused.
#include "cpu/corestate.h"
#include "cpu/tests/corestate_roundtrip.h"
#include "cpu/tests/corestate_schema.h"
#include "cpu/tests/m68307_board.h"

#include <gtest/gtest.h>

#include <string>

using namespace m68307test;

namespace {

std::unique_ptr<Board307> bootBoard307()
{
    auto b = std::make_unique<Board307>();
    EXPECT_TRUE(b->loadImage(std::string(M68K_TEST_PROGRAMS) + "/m68307_boot.bin"));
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
        const CoreSaved saved = saveCore(static_cast<mc68307&>(*a));
        auto b = bootBoard307();
        std::memcpy(b->mem, a->mem, 1u << 24);
        ASSERT_EQ(loadCore(SnapshotArchive::Load, static_cast<mc68307&>(*b), saved), "");
        for (int i = 0; i < 30000; ++i)
            ASSERT_EQ(a->execute(), b->execute()) << i;
        EXPECT_EQ(std::memcmp(b->mem, a->mem, 1u << 24), 0);
        EXPECT_EQ(saveCore(static_cast<mc68307&>(*b)).bytes, saveCore(static_cast<mc68307&>(*a)).bytes);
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
    const CoreSaved saved = saveCore(static_cast<mc68307&>(*a));
    auto b = bootBoard307();
    EXPECT_NE(loadCore(SnapshotArchive::Load, static_cast<mc68307&>(*b), saved), "");
}
