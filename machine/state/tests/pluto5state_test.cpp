// The PLUTO5 driver's saved state: our program on a Calypso set runs to some cycle count with a
// sample voice playing and the card drawn, is saved and loaded over a fresh machine, and both run
// on in step; a card of another memory size is refused; the field list is the committed one.
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/pluto5.h"
#include "machine/state/driverstate.h"
#include "machine/state/sound_generated.h"
#include "machine/state/tests/roundtrip.h"
#include "machine/state/tests/stateschema.h"
#include "sound/core/sample.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Offsets into the 64 KB program image: one table entry at 0x8000 and 0x400 sample bytes from
// 0x9000 to 0x93FF.
constexpr uint32_t kSampleTable = 0x8000, kSampleData = 0x9000;

std::vector<uint8_t> pluto5Program()
{
#ifdef STATE_PLUTO5_PROGRAM
    std::ifstream in(STATE_PLUTO5_PROGRAM, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so a caller can hand the path to the driver at once.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A Calypso set of our program with a looping 8 kHz sample in its table.
struct Rig {
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TPluto5> d;
    std::array<uint8_t, 32> matrix{};
    Sample sample;
    BoardWiring wiring;

    Rig()
    {
        std::vector<uint8_t> image = pluto5Program();
        // Pads the program with 0xFF to a fixed 64 KB, which makes the table and sample writes
        // below valid even when the program is empty.
        image.resize(0x10000, 0xFF);
        // The entry's two words, start and length, go in most significant byte first: 0x9000
        // becomes 00 00 90 00 at 0x8000, and 0x400 becomes 00 00 04 00 at 0x8004.
        const uint32_t entry[] = {kSampleData, 0x400};
        for (int w = 0; w < 2; ++w)
            for (int i = 0; i < 4; ++i)
                image[kSampleTable + 4 * w + i] = static_cast<uint8_t>(entry[w] >> (24 - 8 * i));
        image[kSampleTable + 8] = 1;
        image[kSampleTable + 9] = 1; // loop
        for (uint32_t i = 0; i < 0x400; ++i)
            image[kSampleData + i] = static_cast<uint8_t>(i * 13);
        // Splits the image into two ROM files by address: byte 0 goes to p0, byte 1 to p1, byte 2
        // to p0 again, giving 0x8000 bytes each.
        std::vector<uint8_t> even, odd;
        for (size_t i = 0; i < image.size(); ++i)
            (i % 2 ? odd : even).push_back(image[i]);
        writeFile(dir.file("p0"), even);
        writeFile(dir.file("p1"), odd);
        writeFile(dir.file("v0"), std::vector<uint8_t>(0x100, 0));
        roms = {dir.file("p0"), dir.file("p1")};
        d = std::make_unique<TPluto5>(dir.path() + "/game.", dir.path(), &roms);
        Pluto5Options options;
        options.switchMatrix = matrix.data();
        options.sound = &sample;
        options.videoRoms = {dir.file("v0")};
        wiring = configurePluto5(*d, options);
        // The ROMs load before the reset because a 68000-family CPU takes its first stack pointer
        // and program counter from memory.
        d->load_intelhex();
        d->hard_reset();
    }
    void run(uint32_t cycles)
    {
        const uint32_t start = d->Total_cycles;
        while (d->Total_cycles - start < cycles)
            d->board.execute();
    }
    // Hands the running program a command through RAM: the arguments go to offsets 4, 8 and 12,
    // most significant byte first, and the command byte to offset 0. The wait ends when that byte
    // reads 0 again, or after 200 slices of at least 100 cycles.
    void command(uint8_t cmd, uint32_t arg1, uint32_t arg2, uint32_t arg3)
    {
        auto& ram = d->board.ram;
        for (int i = 0; i < 4; ++i) {
            ram[4 + i] = static_cast<uint8_t>(arg1 >> (24 - 8 * i));
            ram[8 + i] = static_cast<uint8_t>(arg2 >> (24 - 8 * i));
            ram[12 + i] = static_cast<uint8_t>(arg3 >> (24 - 8 * i));
        }
        ram[0] = cmd;
        for (int i = 0; i < 200 && ram[0] != 0; ++i)
            run(100);
    }
    // Booted, the sample started on DMA channel 0 and a few card words drawn by the program.
    void prepare(uint32_t cycles)
    {
        run(std::min<uint32_t>(cycles, 3000));
        if (cycles > 3000) {
            command(4, kSampleData, 0x400116, 0x400);
            command(7, 0x1000, 0x12345678, 0);
            command(7, 0xFD0040, 0x0002801F, 0);
            // The commands take cycles too and may already have passed the target; without this
            // test the unsigned subtraction would wrap to a huge run.
            if (cycles > d->Total_cycles)
                run(cycles - d->Total_cycles);
        }
    }
    std::vector<uint8_t> save(std::vector<SchemaEntry>* schema = nullptr)
    {
        SnapshotArchive ar(SnapshotArchive::Save);
        std::vector<uint8_t> out;
        ar.attachOutput(out);
        EXPECT_TRUE(visitDriver(ar, *d));
        // The sound state follows the driver's in the same archive, so a load has to visit the two
        // in this order as well.
        ar.visit(sample);
        EXPECT_FALSE(ar.failed) << ar.error;
        if (schema)
            *schema = ar.schema;
        return out;
    }
};

} // namespace

TEST(Pluto5State, RoundTripWithAVoicePlayingAndTheCardDrawn)
{
    if (pluto5Program().empty()) {
        if (testsupport::underCi())
            FAIL() << "pluto5prog.bin was not built";
        GTEST_SKIP() << "pluto5prog.bin was not built";
    }
    {
        Rig a;
        EXPECT_STREQ(portableBoardName(*a.d), "TPluto5");
    }
    for (const uint32_t cycles : {1u, 4999u, 123457u, 600001u}) {
        SCOPED_TRACE(cycles);
        Rig a;
        a.prepare(cycles);
        // At a count of 1 the program has not booted and no voice was started; for the longer runs
        // this makes sure the snapshot really holds a playing voice.
        if (cycles > 3000) {
            ASSERT_TRUE(a.sample.pl5voice[0].active);
        }
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = a.save(&schema);

        Rig b;
        // The receiver boots but gets no commands, so the playing voice and the drawn words can
        // reach it only through the load.
        b.run(3000);
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        ASSERT_TRUE(visitDriver(load, *b.d));
        load.visit(b.sample);
        ASSERT_FALSE(load.failed) << load.error;
        EXPECT_EQ(b.save(), saved);

        a.run(200000);
        b.run(200000);
        EXPECT_EQ(a.d->getPC(), b.d->getPC());
        EXPECT_EQ(a.d->Total_cycles, b.d->Total_cycles);
        EXPECT_EQ(a.d->board.m68k_cpu.dr[0], b.d->board.m68k_cpu.dr[0]);
        EXPECT_EQ(a.d->board.ram, b.d->board.ram);
        EXPECT_EQ(a.d->board.calypso->gmem, b.d->board.calypso->gmem);
        EXPECT_EQ(a.d->board.calypso->disp, b.d->board.calypso->disp);
        EXPECT_EQ(a.save(), b.save());
    }
}

TEST(Pluto5State, ACardOfAnotherMemorySizeIsRefused)
{
    if (pluto5Program().empty()) {
        if (testsupport::underCi())
            FAIL() << "pluto5prog.bin was not built";
        GTEST_SKIP() << "pluto5prog.bin was not built";
    }
    Rig a;
    a.run(3000);
    std::vector<SchemaEntry> schema;
    const std::vector<uint8_t> saved = a.save(&schema);
    Rig b;
    // Gives the receiving card other memory sizes than the saved one, before it runs and before
    // its own reference save.
    b.d->board.calypso->build(0x1000000, 0x800000);
    b.run(3000);
    const std::vector<uint8_t> before = b.save();
    SnapshotArchive check(SnapshotArchive::Check);
    check.attachInput(saved.data(), saved.size(), &schema);
    visitDriver(check, *b.d);
    EXPECT_TRUE(check.failed);
    EXPECT_NE(check.error.find("calypso.gmem"), std::string::npos) << check.error;
    EXPECT_EQ(b.save(), before) << "nothing loaded";

    // A board with the DUART does not take a snapshot of one without.
    Rig c;
    // The DUART is made from the descriptor, so it is rebuilt after the descriptor changes; the
    // assertion proves the two boards really differ before the load is tried.
    c.d->board.io.useDescriptor(FpgaDescriptor::project());
    c.d->board.rebuildDuart();
    ASSERT_TRUE(c.d->board.duart);
    SnapshotArchive load(SnapshotArchive::Load);
    load.attachInput(saved.data(), saved.size(), &schema);
    visitDriver(load, *c.d);
    EXPECT_TRUE(load.failed);
    EXPECT_NE(load.error.find("the snapshot and the board differ in the Casino DUART"), std::string::npos)
        << load.error;
}

TEST(Pluto5State, FieldListIsTheCommittedOne)
{
    Rig c;
    SnapshotArchive describe(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(describe, *c.d));
    for (const auto& e : describe.schema)
        EXPECT_LE(e.count, 0x1000000u) << e.path;
    EXPECT_EQ(statetest::goldenDifference("TPluto5.schm", statetest::schemaText(describe.schema)), "");
}
