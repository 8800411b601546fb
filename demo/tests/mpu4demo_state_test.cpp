// The demo machine saved at an odd moment of play and loaded into a freshly built machine: both
// then run on the same inputs exactly alike, through the portable driver table.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/snapshot/postloadfixups.h"
#include "base/snapshot/snapshotarchive.h"
#include "demo/mpu4demo.h"
#include "drivers/mpu4.h"
#include "drivers/tmpu4.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/roundtrip.h"
#include "machine/state/tests/stateschema.h"

namespace {

using DemoStateSaved = statetest::Saved;

// The whole demo machine as the loader builds it: driver, board, 7-segment, meter and triac
// records, with the host's switch matrix.
struct DemoStateMachine {
    std::vector<std::string> roms{mpu4demo::imagePath()};
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TMPU4_20> d =
        std::make_unique<TMPU4_20>(mpu4demo::folder() + "mpu4demo.", mpu4demo::folder(), &roms);
    BoardWiring w;
    std::vector<float> mix;

    DemoStateMachine()
    {
        Mpu4Options options;
        options.protocol = 1;
        options.switchMatrix = matrix.data();
        options.printTags = false;
        options.reelSetup = [](Z20Reels& reels) { mpu4demo::fitReels(reels); };
        w = configureMpu4(*d, options);
        EXPECT_TRUE(d->loadRoms(roms));
        d->clearNvram();
        d->hard_reset();
        d->board.setSampleRate(48000);
    }
    // Runs at least n processor cycles and mixes the sound of each millisecond.
    void run(uint64_t n)
    {
        uint64_t done = 0;
        uint64_t sinceMix = 0;
        while (done < n) {
            const uint32_t before = d->Total_cycles;
            w.run.step();
            const uint64_t c = d->Total_cycles - before;
            done += c;
            sinceMix += c;
            if (sinceMix >= MPU4_20::kClock / 1000) {
                sinceMix = 0;
                std::vector<float> out(48, 0.0f);
                w.sound.mix(out.data(), 48, 48000);
                mix.insert(mix.end(), out.begin(), out.end());
            }
        }
    }
    void setSwitch(int sw, bool on)
    {
        uint8_t& byte = matrix[static_cast<std::size_t>(sw >> 3)];
        const auto bit = static_cast<uint8_t>(1u << (sw & 7));
        byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
    }
    DemoStateSaved save()
    {
        DemoStateSaved s;
        SnapshotArchive ar(SnapshotArchive::Save);
        ar.attachOutput(s.bytes);
        EXPECT_TRUE(visitDriver(ar, *d));
        s.schema = ar.schema;
        s.error = ar.error;
        s.busy = ar.busy;
        return s;
    }
    std::string read(std::uint32_t mode, const DemoStateSaved& s)
    {
        SnapshotArchive ar(mode);
        ar.attachInput(s.bytes.data(), s.bytes.size(), &s.schema);
        EXPECT_TRUE(visitDriver(ar, *d));
        ar.finish();
        if (!ar.failed && ar.position != s.bytes.size())
            return "trailing bytes";
        if (mode == SnapshotArchive::Load) {
            if (ar.failed)
                clearPostLoadFixups();
            else
                runPostLoadFixups();
        }
        return ar.error;
    }
};

// The script both machines follow from the save on: a coin, a start, then play to the end.
void demoStateScript(DemoStateMachine& m, uint64_t total)
{
    m.setSwitch(mpu4demo::kCoinSwitch[1], true);
    m.run(MPU4_20::kClock / 10);
    m.setSwitch(mpu4demo::kCoinSwitch[1], false);
    m.run(MPU4_20::kClock / 20);
    m.setSwitch(mpu4demo::kStartSwitch, true);
    m.run(MPU4_20::kClock / 10);
    m.setSwitch(mpu4demo::kStartSwitch, false);
    m.run(total - MPU4_20::kClock / 4);
}

void expectDemoMachinesAlike(DemoStateMachine& a, DemoStateMachine& b)
{
    const MPU4_20& x = a.d->board;
    const MPU4_20& y = b.d->board;
    EXPECT_EQ(x.pc, y.pc);
    EXPECT_EQ(x.s, y.s);
    EXPECT_EQ(x.u, y.u);
    EXPECT_EQ(x.x, y.x);
    EXPECT_EQ(x.y, y.y);
    EXPECT_EQ(x.dd, y.dd);
    EXPECT_EQ(x.cc, y.cc);
    EXPECT_EQ(x.memory, y.memory);
    EXPECT_EQ(a.d->Total_cycles, b.d->Total_cycles);
    EXPECT_EQ(x.lamps.onBits, y.lamps.onBits);
    EXPECT_EQ(x.alpha.shown, y.alpha.shown);
    EXPECT_EQ(x.led.segs, y.led.segs);
    EXPECT_EQ(a.d->seg7.digits, b.d->seg7.digits);
    for (int r = 0; r < mpu4demo::kReels; ++r)
        EXPECT_EQ(x.reels.r[static_cast<size_t>(r)].pos, y.reels.r[static_cast<size_t>(r)].pos);
    EXPECT_EQ(x.meterBank.counted, y.meterBank.counted);
    EXPECT_EQ(a.mix, b.mix);
    EXPECT_EQ(a.save().bytes, b.save().bytes) << "every device byte";
}

TEST(Mpu4DemoState, WholeMachineRunsTenSecondsAlikeAfterALoad)
{
    std::mt19937 random(61);
    DemoStateMachine a;
    const uint64_t at = MPU4_20::kClock / 2 + random() % (MPU4_20::kClock * 2);
    a.setSwitch(mpu4demo::kCoinSwitch[0], true);
    a.run(at / 2);
    a.setSwitch(mpu4demo::kCoinSwitch[0], false);
    a.run(at / 2);
    const DemoStateSaved s = a.save();
    ASSERT_EQ(s.error, "");

    DemoStateMachine b;
    b.run(random() % 5000); // the fresh machine is somewhere else
    ASSERT_EQ(b.read(SnapshotArchive::Check, s), "");
    ASSERT_EQ(b.read(SnapshotArchive::Load, s), "");
    EXPECT_EQ(b.save().bytes, s.bytes);

    a.mix.clear();
    b.mix.clear();
    demoStateScript(a, MPU4_20::kClock * 10ull);
    demoStateScript(b, MPU4_20::kClock * 10ull);
    ASSERT_GT(a.mix.size(), 9000u);
    expectDemoMachinesAlike(a, b);
    EXPECT_NE(a.save().bytes, s.bytes) << "the machine moved on";
}

// An expansion that decodes nothing: the board behaves as without one, but steps every
// instruction in full and reads everything above RAM through its decode.
struct NoExpansion final : MPU4BusExt {
    int32_t read(uint16_t) override { return -1; }
    bool write(uint16_t, uint8_t) override { return false; }
    int32_t peek(uint16_t) override { return -1; }
};

// The demo's ten seconds of play with the board's quiet stretches and read pages, and with every
// instruction stepped in full through the decode: alike in every saved byte and in the sound.
TEST(Mpu4DemoState, QuietStretchesAndReadPagesChangeNothingInTenSecondsOfPlay)
{
    DemoStateMachine a;
    DemoStateMachine b;
    NoExpansion none;
    b.d->board.ext = &none;
    for (DemoStateMachine* m : {&a, &b}) {
        m->setSwitch(mpu4demo::kCoinSwitch[0], true);
        m->run(MPU4_20::kClock / 10);
        m->setSwitch(mpu4demo::kCoinSwitch[0], false);
        demoStateScript(*m, MPU4_20::kClock * 10ull);
    }
    EXPECT_EQ(b.d->board.quietCycles_, 0);
    ASSERT_GT(a.mix.size(), 9000u);
    expectDemoMachinesAlike(a, b);
}

// The board counts a quiet stretch's cycles when the stretch ends. A save inside one holds them
// counted, byte for byte as a board that counts after every step, and the stretch runs on after it
// as it would have.
TEST(Mpu4DemoState, ASaveInsideAQuietStretchHoldsTheCyclesItOwes)
{
    DemoStateMachine a;
    DemoStateMachine b;
    const auto step = [&a, &b] {
        a.w.run.step();
        b.w.run.step();
        b.d->board.settleQuiet();
    };
    a.setSwitch(mpu4demo::kCoinSwitch[0], true);
    b.setSwitch(mpu4demo::kCoinSwitch[0], true);
    for (int i = 0; i < 150000; ++i)
        step();
    for (int i = 0; i < 1000 && a.d->board.owedCycles_ == 0; ++i)
        step();
    ASSERT_GT(a.d->board.owedCycles_, 0);
    ASSERT_EQ(b.d->board.owedCycles_, 0);
    EXPECT_EQ(a.save().bytes, b.save().bytes);
    EXPECT_EQ(a.d->board.owedCycles_, 0) << "counted by the save";
    EXPECT_GT(a.d->board.quietCycles_, 0) << "the stretch goes on";
    EXPECT_EQ(a.d->board.quietCycles_, b.d->board.quietCycles_);
    for (int i = 0; i < 150000; ++i)
        step();
    EXPECT_EQ(a.d->Total_cycles, b.d->Total_cycles);
    EXPECT_EQ(a.save().bytes, b.save().bytes);
}

TEST(Mpu4DemoState, TheDriverHasItsRowAndItsFieldListIsTheCommittedOne)
{
    DemoStateMachine m;
    EXPECT_STREQ(portableBoardName(*m.d), "TMPU4_20");
    SnapshotArchive ar(SnapshotArchive::Describe);
    EXPECT_TRUE(visitDriver(ar, *m.d));
    ASSERT_FALSE(ar.schema.empty());
    EXPECT_EQ(ar.schema.front().path, "board.^TSystem.Terminated");
    EXPECT_EQ(statetest::goldenDifference("TMPU4_20.schm", statetest::schemaText(ar.schema)), "");
}

// Stored indices and counts out of range are refused in the check pass, with the machine's state
// bytes left as they were.
TEST(Mpu4DemoState, IndicesOutOfRangeAreRefusedBeforeLoading)
{
    DemoStateMachine a;
    a.run(MPU4_20::kClock / 2);
    const DemoStateSaved s = a.save();
    ASSERT_EQ(s.error, "");
    const struct {
        const char* path;
        int32_t value;
    } cases[] = {
        {"board.board.lamps.qHead", 1200},
        {"board.board.lamps.qTail", -1},
        {"board.board.duart.s.queueRd", 100},
        {"board.board.duart.s.rxCount", 4},
        {"board.board.ptm.t[1].clockLink", 3},
        {"board.board.ptm.prescale", 8},
        {"board.board.alpha.cursor", 16},
        {"board.board.lamps.dimList.n", 626},
        {"board.board.lamps.dimList.item", 625},
        {"board.board.led.fDimList.item", -2},
        {"board.board.pia9.id", 16},
        {"board.board.sm.voice[0].src.list", 2},
        {"board.board.sm.fxVoice[3].src.list", -2},
        {"board.board.sm.slot[2].v", 16},
        {"board.board.sm.fxSlot[7].v", -2},
        {"board.board.datapak.replyPos", 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::size_t offset = 0;
        std::size_t width = 0;
        ASSERT_TRUE(statetest::fieldAt(s, c.path, offset, width));
        DemoStateSaved bad = s;
        std::memcpy(bad.bytes.data() + offset, &c.value, width);
        DemoStateMachine fresh;
        fresh.run(1000);
        const DemoStateSaved before = fresh.save();
        EXPECT_NE(fresh.read(SnapshotArchive::Check, bad), "");
        EXPECT_EQ(fresh.save().bytes, before.bytes);
    }
}

} // namespace
