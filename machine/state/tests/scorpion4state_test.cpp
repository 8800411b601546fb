// The SCORPION4 machine's saved state, with and without its Adder4: the board's and the video
// board's own test programs run to some cycle count, saved, loaded over a fresh machine and both
// run on in step; the field list is the committed one.
#include "base/boardwiring.h"
#include "base/machineglobals.h"
#include "base/snapshot/snapshotarchive.h"
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/tscorpion4.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Returns an empty vector both when the program directory is not configured and when the file
// cannot be opened, so callers need to test only for emptiness.
std::vector<uint8_t> sc4Program(const char* name)
{
#ifdef STATE_SC4_PROGRAMS
    std::ifstream in(std::string(STATE_SC4_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// The temporary stream is closed at the end of the statement, so the file is complete on disk
// before the next statement can read it.
void writeSc4File(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A whole machine on ROM files in its own temporary directory. The driver is declared last and so
// destroyed first, while the globals table, the ROM list and the directory it was given still
// exist.
struct Sc4StateRig {
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TSCORPION4> d;
    explicit Sc4StateRig(bool video)
    {
        // The table is bound to its store before the driver is constructed with it.
        MachineGlobals::bindContext(table, store);
        const std::vector<uint8_t> prog = sc4Program("sc4prog.bin");
        std::vector<uint8_t> odd, even;
        // Splits the program into two byte-wide ROMs: bytes 0, 1, 2, 3 put 1 and 3 into p1.bin and
        // 0 and 2 into p2.bin. Swapping the two files would swap the bytes of every 16-bit word.
        for (size_t i = 0; i < prog.size(); ++i)
            (i & 1 ? odd : even).push_back(prog[i]);
        writeSc4File(dir.file("p1.bin"), odd);
        writeSc4File(dir.file("p2.bin"), even);
        roms = {dir.file("p1.bin"), dir.file("p2.bin")};
        d = std::make_unique<TSCORPION4>(dir.path() + "/game.", dir.path(), &roms, table);
        Scorpion4Options o;
        if (video) {
            writeSc4File(dir.file("vid.bin"), sc4Program("adder4prog.bin"));
            o.videoRoms = {dir.file("vid.bin")};
        }
        // The options are applied before the ROMs are loaded and the reset is done, so the machine
        // starts with its video board already chosen. The video ROM file has to be written by
        // then, too.
        configureScorpion4(*d, o);
        d->load_intelhex();
        d->hard_reset();
    }
    // Counts from the present cycle number and steps whole instructions, so it can end a little
    // past the target. Two machines in the same state overshoot by the same amount, which lets the
    // tests compare them afterwards.
    void run(uint64_t cycles)
    {
        const uint64_t end = d->runCycles + cycles;
        while (d->runCycles < end)
            d->step();
    }
    // The expectations do not return, so a failed save is reported and the bytes written so far
    // still go to the caller.
    std::vector<uint8_t> save(std::vector<SchemaEntry>* schema = nullptr)
    {
        std::vector<uint8_t> bytes;
        SnapshotArchive ar(SnapshotArchive::Save);
        ar.attachOutput(bytes);
        EXPECT_TRUE(visitDriver(ar, *d));
        EXPECT_FALSE(ar.failed) << ar.error;
        if (schema)
            *schema = ar.schema;
        return bytes;
    }
};

// Both programs are required even for the runs without the video board, because the tests share
// this one condition.
bool programsMissing()
{
    return sc4Program("sc4prog.bin").empty() || sc4Program("adder4prog.bin").empty();
}

// Has to stand directly in a test body, since FAIL and GTEST_SKIP leave the function they are
// written in. Missing programs fail the test under CI, where a skip could pass unnoticed, and only
// skip it elsewhere.
#define SC4_STATE_PROGRAMS()                                                                                 \
    if (programsMissing()) {                                                                                 \
        if (testsupport::underCi())                                                                          \
            FAIL() << "the SCORPION4 test programs were not assembled";                                      \
        GTEST_SKIP() << "the SCORPION4 test programs were not assembled";                                    \
    }

TEST(Scorpion4State, RoundTripRunsOnInStepWithAndWithoutTheAdder4)
{
    SC4_STATE_PROGRAMS();
    for (const bool video : {false, true}) {
        // One cycle saves after the first step; the longer runs stop the program at unrelated
        // points, up to 600001 cycles in.
        for (const uint64_t cycles : {1u, 4999u, 123457u, 600001u}) {
            SCOPED_TRACE(testing::Message() << (video ? "with" : "without") << " the Adder4, " << cycles);
            Sc4StateRig a(video);
            EXPECT_STREQ(portableBoardName(*a.d), "TSCORPION4");
            a.run(cycles);
            std::vector<SchemaEntry> schema;
            const std::vector<uint8_t> saved = a.save(&schema);

            Sc4StateRig b(video);
            // The receiver is moved away from its reset state first. A field left out of the load
            // would then keep a value of its own instead of matching by chance.
            b.run(3000);
            SnapshotArchive load(SnapshotArchive::Load);
            load.attachInput(saved.data(), saved.size(), &schema);
            ASSERT_TRUE(visitDriver(load, *b.d));
            ASSERT_FALSE(load.failed) << load.error;
            // Saving straight after the load compares every stored field at once, but it cannot
            // show state that the field list leaves out.
            EXPECT_EQ(b.save(), saved);

            // Running on covers that gap: state missing from the list but used by the program
            // makes the two machines drift apart. Both start from the same cycle count, so both
            // run to the same end.
            a.run(200000);
            b.run(200000);
            EXPECT_EQ(a.d->getPC(), b.d->getPC());
            EXPECT_EQ(a.d->runCycles, b.d->runCycles);
            EXPECT_EQ(0, std::memcmp(a.d->board.m68k_cpu.dr, b.d->board.m68k_cpu.dr,
                                     sizeof a.d->board.m68k_cpu.dr));
            EXPECT_EQ(a.d->board.ram, b.d->board.ram);
            if (video) {
                // The video board is looked at only in the runs that have one.
                EXPECT_EQ(a.d->board.adder4->m68k_cpu.pc, b.d->board.adder4->m68k_cpu.pc);
                EXPECT_EQ(a.d->board.adder4->vram, b.d->board.adder4->vram);
            }
            EXPECT_EQ(a.save(), b.save());
        }
    }
}

TEST(Scorpion4State, SnapshotWithoutTheAdder4IsRefusedByAMachineWithOne)
{
    SC4_STATE_PROGRAMS();
    Sc4StateRig plain(false);
    plain.run(4999);
    std::vector<SchemaEntry> schema;
    const std::vector<uint8_t> saved = plain.save(&schema);
    Sc4StateRig video(true);
    video.run(3000);
    // Taken after the run and just before the check, so it is the state that the refused pass must
    // leave unchanged.
    const std::vector<uint8_t> before = video.save();
    SnapshotArchive check(SnapshotArchive::Check);
    check.attachInput(saved.data(), saved.size(), &schema);
    // The result of the visit is not tested, because the refusal is read from the archive's failed
    // flag.
    visitDriver(check, *video.d);
    EXPECT_TRUE(check.failed);
    EXPECT_EQ(video.save(), before) << "nothing loaded";
}

TEST(Scorpion4State, FieldListIsTheCommittedOneAndHoldsNoRom)
{
    SC4_STATE_PROGRAMS();
    // Built with the video board, so that its fields are in the compared list as well.
    Sc4StateRig c(true);
    SnapshotArchive describe(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(describe, *c.d));
    // No single entry may count more than 0x200000 (2097152) elements, so a larger block that
    // slips into the state is reported by its path.
    for (const auto& e : describe.schema)
        EXPECT_LE(e.count, 0x200000u) << e.path << ": the video RAM is the largest block";
    EXPECT_EQ(statetest::goldenDifference("TSCORPION4.schm", statetest::schemaText(describe.schema)), "");
}

} // namespace
