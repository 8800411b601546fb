// The ASTRASYSA1 driver's saved state: our program with the ADPCM voice playing, saved after a few
// cycle counts and loaded over a fresh machine, both run on in step; the field list is the
// committed one.
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/tsysa1.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace {

// An undefined macro and a file that cannot be opened both give an empty vector, which
// haveProgram() reads as "not built".
std::vector<uint8_t> sysa1Program()
{
#ifdef STATE_SYSA1_PROGRAM
    std::ifstream in(STATE_SYSA1_PROGRAM, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

// The program's voice part (selector 2) with the EEPROM holding a pattern.
struct Rig {
    // The store, the table and the ROM list are declared before the driver, so they are destroyed
    // after it; the driver is constructed on the table and on a pointer to roms.
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TSYSA1> d;

    Rig()
    {
        MachineGlobals::bindContext(table, store);
        std::vector<uint8_t> rom = sysa1Program();
        // The padding makes the writes at 0x10000 and up to 0x113FF valid even when the program is
        // empty, as it may be in the tests that do not ask haveProgram().
        rom.resize(0x12000, 0);
        rom[0x10000] = 2;
        for (uint32_t i = 0; i < 0x400; ++i)
            rom[0x11000 + i] = static_cast<uint8_t>(0x17 + i * 13);
        // The stream is a temporary: it is closed at the end of this statement, so the file is
        // complete before load_intelhex() runs.
        std::ofstream(dir.file("prog.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        roms = {dir.file("prog.bin")};
        d = std::make_unique<TSYSA1>(dir.path() + "/game.", dir.path(), &roms, table);
        d->setSampleRate(44100);
        d->load_intelhex();
        d->hard_reset();
        for (size_t i = 0; i < d->i2c.mem.size(); ++i)
            d->i2c.mem[i] = static_cast<uint8_t>(i * 7);
    }
    // Runs whole frame steps, so it may stop past the asked count. Machines in equal states
    // overshoot equally, which lets the test compare cycles64 exactly.
    void run(uint64_t cycles)
    {
        const uint64_t end = d->cycles64 + cycles;
        while (d->cycles64 < end)
            d->frameStep();
    }
};

bool haveProgram()
{
    return !sysa1Program().empty();
}

} // namespace

TEST(Sysa1State, RoundTripWithTheVoicePlaying)
{
    if (!haveProgram()) {
        if (testsupport::underCi())
            FAIL() << "sysa1prog.bin was not built";
        GTEST_SKIP() << "sysa1prog.bin was not built";
    }
    {
        Rig a;
        EXPECT_STREQ(portableBoardName(*a.d), "TSYSA1");
    }
    for (const uint64_t cycles : {1u, 4999u, 123457u, 600001u}) {
        SCOPED_TRACE(cycles);
        Rig a;
        a.run(cycles);
        // Just the two longer runs, 123457 and 600001 cycles, are required to have reached the
        // voice.
        if (cycles > 100000) {
            ASSERT_EQ(a.d->sndPlaying, 1);
        }
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = statetest::saveDriverState(*a.d, &schema);

        // This machine has moved on from reset before the load, so a field the load leaves alone
        // can show up as a difference.
        Rig b;
        b.run(3000);
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        ASSERT_TRUE(visitDriver(load, *b.d));
        ASSERT_FALSE(load.failed) << load.error;
        EXPECT_EQ(statetest::saveDriverState(*b.d), saved);

        a.run(200000);
        b.run(200000);
        EXPECT_EQ(a.d->getPC(), b.d->getPC());
        EXPECT_EQ(a.d->cycles64, b.d->cycles64);
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(a.d->board.m68k_cpu.dr[r], b.d->board.m68k_cpu.dr[r]) << r;
            EXPECT_EQ(a.d->board.m68k_cpu.ar[r], b.d->board.m68k_cpu.ar[r]) << r;
        }
        EXPECT_EQ(a.d->board.ram, b.d->board.ram);
        EXPECT_EQ(a.d->i2c.mem, b.d->i2c.mem);
        EXPECT_EQ(a.d->sndOut, b.d->sndOut);
        // Equal snapshots at the end also cover saved fields that the comparisons above do not
        // name.
        EXPECT_EQ(statetest::saveDriverState(*a.d), statetest::saveDriverState(*b.d));
    }
}

TEST(Sysa1State, OutOfRangeIndexesAreRefused)
{
    Rig a;
    // These values go straight into the fields, and saving them is not what is tested: the refusal
    // is expected from the Check pass on the other machine.
    a.d->dotAlpha.ringW = 1000;
    a.d->mxW = 50;
    std::vector<SchemaEntry> schema;
    SnapshotArchive save(SnapshotArchive::Save);
    std::vector<uint8_t> out;
    save.attachOutput(out);
    visitDriver(save, *a.d);
    schema = save.schema;
    Rig b;
    SnapshotArchive check(SnapshotArchive::Check);
    check.attachInput(out.data(), out.size(), &schema);
    visitDriver(check, *b.d);
    EXPECT_TRUE(check.failed);
    EXPECT_NE(check.error.find("out of range"), std::string::npos) << check.error;
    EXPECT_EQ(b.d->dotAlpha.ringW, 0) << "nothing loaded";
}

TEST(Sysa1State, FieldListIsTheCommittedOne)
{
    // Describe needs neither input nor output bytes: the visit just collects the schema.
    Rig c;
    SnapshotArchive describe(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(describe, *c.d));
    EXPECT_EQ(statetest::goldenDifference("TSYSA1.schm", statetest::schemaText(describe.schema)), "");
}
