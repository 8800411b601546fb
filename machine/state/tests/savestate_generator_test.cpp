/*
 * Checks the save-state code generator and the visitors it produced. The generator tests run the
 * Python tool as a child process, on the committed sources or on an edited copy of the fixture
 * header, and judge it by its exit status and what it prints. The other tests drive the compiled
 * visitors directly: describe for the field list, save, load and check for the marked members, and
 * the size rows against this build. Tests that need Python ask for it by macro before they start
 * the tool, because an empty interpreter path means it is missing.
 */
#include "base/diagswitch.h"
#include "base/snapshot/snapshotarchive.h"
#include "base/testsupport/tools.h"
#include "base/tsystem.h"
#include "machine/state/driverstate.h"
#include "machine/state/snapshotcodecheck.h"
#include "machine/state/tests/savestate_fixture.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct GeneratorRun {
    // Stays -1 when the process could not be started or did not exit normally, so it equals
    // neither the 0 nor the 2 the tests expect.
    int status = -1;
    std::string output;
};

// Runs tools/savestate/savestate.py with ARGS, standard error folded into the output.
GeneratorRun runSavestateGenerator(const std::string& args)
{
    const std::string command = std::string("\"") + SAVESTATE_PYTHON + "\" \"" + SAVESTATE_ROOT +
                                "/tools/savestate/savestate.py\" --root \"" + SAVESTATE_ROOT + "\" " + args +
                                " 2>&1";
    GeneratorRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> chunk{};
    // Reads to the end of the output before closing the pipe, so the tool can finish writing.
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe))
        run.output += chunk.data();
    // pclose gives a wait status, not the exit code: an exit with 2 has to be unpacked with
    // WEXITSTATUS, and a process ended by a signal has no exit code at all.
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// The generator needs Debian's libclang bindings: a skip on a developer machine without them,
// a failure in CI.
#define SAVESTATE_REQUIRE_GENERATOR()                                                                        \
    do {                                                                                                     \
        if (std::string(SAVESTATE_PYTHON).empty()) {                                                         \
            if (testsupport::underCi())                                                                      \
                FAIL() << "python3-clang-14 is not installed, and CI runs the generator's tests";            \
            GTEST_SKIP() << "python3-clang-14 is not installed";                                             \
        }                                                                                                    \
    } while (false)

// A copy of the fixture header with one text replaced, in the test's own folder.
std::string writeFixtureVariant(const std::string& name, const std::string& from, const std::string& to)
{
    std::ifstream in(std::string(SAVESTATE_ROOT) + "/machine/state/tests/savestate_fixture.h");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    // Only the first occurrence is replaced, so FROM has to be long enough to single out its
    // member. A text that is not found fails the test, but an unchanged copy is still written and
    // its path returned.
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    // The process id keeps test processes that run at the same time out of each other's folders.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zendry_savestate_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / ("variant_" + name + ".h");
    std::ofstream(path) << s;
    return path.string();
}

TEST(SavestateGenerator, CommittedOutputIsCurrent)
{
    SAVESTATE_REQUIRE_GENERATOR();
    const GeneratorRun run = runSavestateGenerator("--check");
    EXPECT_EQ(run.status, 0) << run.output;
}

// The compiled visitor of the fixture, the generator's own field list and the committed golden
// list agree: every member kind and mark gives the expected entry.
TEST(SavestateGenerator, FixtureFieldListMatchesTheGoldenOne)
{
    savefixture::Everything object;
    object.extra = std::make_unique<savefixture::Inner>();
    SnapshotArchive ar(SnapshotArchive::Describe);
    ar.visit(object);
    ASSERT_FALSE(ar.failed) << ar.error;
    const std::string golden = statetest::golden("savefixture_Everything.schm");
    EXPECT_EQ(statetest::schemaText(ar.schema), golden);

    // Asked for only here, so the compiled visitor is compared with the golden list even without
    // Python.
    SAVESTATE_REQUIRE_GENERATOR();
    const GeneratorRun run = runSavestateGenerator(
        "--schm savefixture::Everything --header machine/state/tests/savestate_fixture.h");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, golden);
}

TEST(SavestateGenerator, EditsOfASavedMemberChangeTheFieldList)
{
    SAVESTATE_REQUIRE_GENERATOR();
    struct Edit {
        const char* name;
        const char* from;
        const char* to;
        const char* changedLine;
    };
    // Each edit touches one member and names the line it must produce; in the resized case the
    // last number, the element count, goes from 4 to 5.
    const Edit edits[] = {
        {"renamed", "std::uint16_t word = 0;", "std::uint16_t wordy = 0;", "wordy u16 0 1"},
        {"retyped", "std::uint16_t word = 0;", "std::uint32_t word = 0;", "word u32 0 1"},
        {"resized", "std::int32_t quad[4] = {};", "std::int32_t quad[5] = {};", "quad i32 0 5"},
    };
    const std::string golden = statetest::golden("savefixture_Everything.schm");
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        const std::string header = writeFixtureVariant(e.name, e.from, e.to);
        const GeneratorRun run =
            runSavestateGenerator("--schm savefixture::Everything --header \"" + header + "\"");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output, golden);
        // The newlines on both sides make the match cover a whole line, so a longer name that ends
        // in the same text does not pass.
        EXPECT_NE(run.output.find(std::string("\n") + e.changedLine + "\n"), std::string::npos) << run.output;
        std::filesystem::remove(header);
    }
}

TEST(SavestateGenerator, UnmarkedMembersFailTheRunNamingThem)
{
    SAVESTATE_REQUIRE_GENERATOR();
    struct Bad {
        const char* name;
        const char* from;
        const char* to;
        const char* message;
    };
    // The first two drop a needed mark, the third points an index at a member that does not exist,
    // and the last asks for RAM bytes 60 to 67 of an array of 64.
    const Bad cases[] = {
        {"pointer", "ZSTATE_WIRED Inner* owner", "Inner* owner",
         "savefixture::Everything::owner is a pointer"},
        {"function", "ZSTATE_NOT_SAVED std::function<void()> hook", "std::function<void()> hook",
         "savefixture::Everything::hook is a std::function"},
        {"index", "ZSTATE_INDEX(\"buffer\")", "ZSTATE_INDEX(\"nothing\")", "savefixture::Everything::cursor"},
        {"ram", "ZSTATE_RAM(\"16,16;48,8\")", "ZSTATE_RAM(\"16,16;60,8\")",
         "savefixture::Everything::memory"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string header = writeFixtureVariant(c.name, c.from, c.to);
        const GeneratorRun run =
            runSavestateGenerator("--schm savefixture::Everything --header \"" + header + "\"");
        // An uncaught Python exception exits with 1, so expecting 2 tells a refusal from a crash.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        std::filesystem::remove(header);
    }
}

// A face between a saved class and its base adds functions, never a level: the field list stays
// the golden one; a face that would hold a saved field fails the run naming it.
TEST(SavestateGenerator, AFaceAddsNoLevelToTheSavedNames)
{
    SAVESTATE_REQUIRE_GENERATOR();
    struct Case {
        const char* name;
        const char* face;
        const char* message; // empty: the run gives the golden list
    };
    // The first case stacks two faces holding only wired and not-saved members, which must leave
    // the golden list as it is; the second holds a plain int, which would be saved, and must be
    // refused.
    const Case cases[] = {
        {"a face on a face",
         "template <class D> struct ZSTATE_FACE Inside : Base {};\n"
         "template <class D> struct ZSTATE_FACE Face : Inside<D> {\n"
         "    ZSTATE_WIRED D* self = nullptr;\n"
         "    ZSTATE_NOT_SAVED int cache = 0;\n"
         "    int twice() const { return 2 * self->baseByte; }\n"
         "};\n",
         ""},
        {"saved field", "template <class D> struct ZSTATE_FACE Face : Base { int counted = 0; };\n",
         "savefixture::Everything::counted (face Face): a face holds no saved field"},
    };
    const std::string golden = statetest::golden("savefixture_Everything.schm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The faces are put in front of the class, which then derives from the face instead of
        // from Base; Base is still reached through it, so its saved byte stays in the list.
        const std::string header =
            writeFixtureVariant(c.name, "struct Everything : Base {",
                                std::string(c.face) + "struct Everything : Face<Everything> {");
        const GeneratorRun run =
            runSavestateGenerator("--schm savefixture::Everything --header \"" + header + "\"");
        if (*c.message == 0) {
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(run.output, golden);
        } else {
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        }
        std::filesystem::remove(header);
    }
}

// The marked forms behave in a round trip: RAM ranges and the index travel, ROM never enters
// DATA, a wired member and a not-saved one keep the receiver's values, and a stored slot out of
// range is refused in the check pass.
TEST(SavestateGenerator, FixtureRoundTripKeepsMarkedMembersApart)
{
    // A fill value that stands out, so that ROM bytes leaking into the data can be counted.
    static const std::uint8_t romBytes[16] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                              0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    savefixture::Everything a;
    a.rom = {romBytes, sizeof romBytes};
    a.romPointer = romBytes + 5;
    a.cursor = a.buffer + 3;
    a.samples = {1, 2, 3};
    a.steps = {{7, {1, 2, 3}}, {8, {4, 5, 6}}};
    a.frames = {{{1, 2, 3}, {4, 5, 6}}};
    // Needs more than 32 bits: a value cut to 32 would come back as 1.
    a.count = 0x1'0000'0001ull;
    a.slot = 7;
    for (int i = 0; i < 64; ++i)
        a.memory[i] = static_cast<std::uint8_t>(0xEE);
    // Byte 20 lies in the range 16 to 31 and byte 50 in 48 to 55, so both travel.
    a.memory[20] = 0x20;
    a.memory[50] = 0x50;
    a.cache[0] = 11;
    std::vector<std::uint8_t> data;
    SnapshotArchive save(SnapshotArchive::Save);
    save.attachOutput(data);
    save.visit(a);
    ASSERT_FALSE(save.failed) << save.error;
    // ROM (the 0xEE bytes outside the RAM ranges and the ROM block) never enters DATA beyond
    // the RAM ranges' own 0xEE filler: 22 of the 24 RAM bytes.
    EXPECT_EQ(std::count(data.begin(), data.end(), 0xEE), 22);

    savefixture::Everything b;
    // The ROM itself does not travel, so the receiver needs its own block before the load turns
    // the stored offset back into a pointer.
    b.rom = {romBytes, sizeof romBytes};
    savefixture::Inner wiredTarget;
    b.owner = &wiredTarget;
    b.cache[0] = 99;
    // Offset 0 is outside both RAM ranges; the saved object has 0xEE there, so 0x77 surviving
    // proves the load left it alone.
    b.memory[0] = 0x77;
    SnapshotArchive load(SnapshotArchive::Load);
    load.attachInput(data.data(), data.size(), &save.schema);
    load.visit(b);
    ASSERT_FALSE(load.failed) << load.error;
    // The pointer must land in the receiver's own buffer, not in the saved object's.
    EXPECT_EQ(b.cursor, b.buffer + 3);
    EXPECT_EQ(b.romPointer, romBytes + 5);
    EXPECT_EQ(b.samples, a.samples);
    ASSERT_EQ(b.steps.size(), 2u);
    EXPECT_EQ(b.steps[1].x, 8);
    EXPECT_EQ(b.steps[1].y[2], 6);
    EXPECT_EQ(b.frames, a.frames);
    EXPECT_EQ(b.count, a.count);
    EXPECT_EQ(b.slot, 7);
    EXPECT_EQ(b.memory[20], 0x20);
    EXPECT_EQ(b.memory[50], 0x50);
    EXPECT_EQ(b.memory[0], 0x77);
    EXPECT_EQ(b.owner, &wiredTarget);
    EXPECT_EQ(b.cache[0], 99);

    // The slot is the last field: 8 stored, refused, the receiver unchanged.
    std::vector<std::uint8_t> bad = data;
    // The slot is one byte wide, so changing the last byte of the data changes just it; 8 is the
    // first value above its range of 0 to 7.
    bad.back() = 8;
    savefixture::Everything c;
    c.slot = 3;
    c.rom = {romBytes, sizeof romBytes};
    SnapshotArchive check(SnapshotArchive::Check);
    check.attachInput(bad.data(), bad.size(), &save.schema);
    check.visit(c);
    EXPECT_TRUE(check.failed);
    EXPECT_NE(check.error.find("value out of range for this system"), std::string::npos) << check.error;
    EXPECT_EQ(c.slot, 3);
}

TEST(SavestateGenerator, GeneratedRowsCarryTheBuildsSizes)
{
    // The included rows come from the generator; the check compares them with this build, and the
    // list it fills becomes the failure message.
    const SchemaSizeRow rows[] = {
#include "machine/state/tests/savestate_fixture_generated.inc"
    };
    std::string list;
    EXPECT_TRUE(snapshotCodeMatchesBuild(rows, list)) << list;
}

} // namespace

namespace {

// A minimal driver: it answers the base's virtual functions with zeros or nothing and adds no
// state, so the visitor sees only what TSystem holds.
class SavestateBareDriver final : public TSystem {
public:
    SavestateBareDriver() : TSystem("game.", "", nullptr) {}
    uint32_t getPC() override { return 0; }
    uint8_t peekByte(uint32_t) override { return 0; }
    void pokeByte(uint32_t, uint8_t) override {}
    int disassemble(uint32_t, char* text, int) override
    {
        text[0] = 0;
        return 1;
    }
    void clearNvram() override {}
};

// The driver base's visitor is generated: its field list is the committed one (the trace ring,
// the file names and the wired pointers leave no entry).
TEST(SavestateGenerator, DriverBaseFieldListMatchesTheGoldenOne)
{
    SavestateBareDriver driver;
    SnapshotArchive ar(SnapshotArchive::Describe);
    snapshotVisit(ar, static_cast<TSystem&>(driver));
    ASSERT_FALSE(ar.failed) << ar.error;
    EXPECT_EQ(statetest::schemaText(ar.schema), statetest::golden("TSystem.schm"));
    // The count is pinned beside the text, so adding or dropping a field has to be acknowledged
    // here as well as in the golden file.
    EXPECT_EQ(ar.schema.size(), 34u);

    SnapshotArchive constants(SnapshotArchive::Constants);
    snapshotVisit(constants, static_cast<TSystem&>(driver));
    ASSERT_EQ(constants.wiredList.size(), 2u);
    EXPECT_EQ(constants.wiredList[0].path, "ROMList");
    EXPECT_EQ(constants.wiredList[1].path, "statusHooks");
}

} // namespace
