// Save and load of the 68340 with its modules: a processor saved while its program, PIT, timer
// and interrupts run, loaded into a fresh one over the same memory, runs on exactly like the
// original; its field list is the committed one; indexes outside their buffers are refused.
#include "cpu/corestate.h"
#include "cpu/tests/corestate_roundtrip.h"
#include "cpu/tests/corestate_schema.h"
#include "cpu/tests/m68340_board.h"

#include <gtest/gtest.h>

#include <string>

using namespace m68340test;

namespace {

std::unique_ptr<Board340> bootBoard340()
{
    auto b = std::make_unique<Board340>();
    EXPECT_TRUE(b->loadImage(std::string(M68K_TEST_PROGRAMS) + "/m68340_boot.bin"));
    b->logging = false;
    b->reset();
    return b;
}

} // namespace

TEST(Mc68340State, RunsOnAfterLoadAsTheOriginal)
{
    for (int at : {30, 2000, 7777}) {
        SCOPED_TRACE(at);
        auto a = bootBoard340();
        for (int i = 0; i < at; ++i)
            a->execute();
        a->serial.receiveA(0x33);
        a->serial.writeRegister(0x12, 0x01);
        a->serial.queueReceiveA(0x44);
        const CoreSaved saved = saveCore(static_cast<mc68340&>(*a));
        auto b = bootBoard340();
        std::memcpy(b->mem, a->mem, 1u << 24);
        ASSERT_EQ(loadCore(SnapshotArchive::Load, static_cast<mc68340&>(*b), saved), "");
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ(a->execute(), b->execute()) << i;
        EXPECT_EQ(std::memcmp(b->mem, a->mem, 1u << 24), 0);
        EXPECT_EQ(saveCore(static_cast<mc68340&>(*b)).bytes, saveCore(static_cast<mc68340&>(*a)).bytes);
        EXPECT_GT(a->get32(0x100004), 0u) << "the timer interrupt ran";
    }
}

TEST(Mc68340State, FieldListMatchesTheCommittedOne)
{
    Board340 b;
    EXPECT_EQ(corestate_test::firstSchemaDifference(
                  "mc68340", corestate_test::schemaText(corestate_test::describe(static_cast<mc68340&>(b)))),
              "");
}

TEST(Mc68340State, IndexesOutsideTheirBuffersAreRefused)
{
    struct Case {
        const char* name;
        void (*spoil)(Board340&);
    };
    const Case cases[] = {
        {"FIFO count", [](Board340& b) { b.serial.fifo_countA = 200; }},
        {"link position", [](Board340& b) { b.serial.linkWrB = 60; }},
        {"reply count", [](Board340& b) { b.serial.send_countA = 61; }},
        {"timer shift", [](Board340& b) { b.timer.zidShift[1] = 40; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = bootBoard340();
        c.spoil(*a);
        const CoreSaved saved = saveCore(static_cast<mc68340&>(*a));
        auto b = bootBoard340();
        EXPECT_NE(loadCore(SnapshotArchive::Load, static_cast<mc68340&>(*b), saved), "");
    }
}
