// The machine's snapshots on a scripted machine with stand-in save-state code: what the
// description holds and identifies, every refusal of a restore (each leaving the machine as it
// was), a load that fails half way, the resume with its set rules and ".unused" names, the
// power-down with the program's power-fail handling, a game saved under a new name, and the host's
// note and coin pulses and ccTalk pairing resumed half way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/snapshot/postloadfixups.h"
#include "base/snapshot/snapshotarchive.h"
#include "base/snapshot/snapshotfile.h"
#include "base/snapshot/snapshotwriter.h"
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "fakemachine.h"
#include "machine/host/setsnapshots.h"

namespace {

// The process's snapshot writer is drained and stopped when the tests end, not by a destructor.
class WriterShutdown : public testing::Environment {
public:
    void TearDown() override { SnapshotWriter::instance().shutdown(); }
};
// The initialiser runs before main, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object and deletes it.
testing::Environment* const writerShutdown = testing::AddGlobalTestEnvironment(new WriterShutdown);

// Save-state code for the scripted driver: its state and cycle count are the fields; an extra
// field can be switched on to give another build's field list; one load can be made to fail
// after the state is stored.
struct FlowStateOps {
    // Static because the hooks below capture nothing. The constructor resets both switches, so a
    // test does not inherit them from the one before.
    static inline bool extraField = false;
    static inline int failNextLoad = 0;
    FlowStateOps()
    {
        extraField = false;
        failNextLoad = 0;
        // The hook table is shared by the whole process. One FlowStateOps should live at a time,
        // since the destructor of any of them clears the table for all.
        SetSnapshotOps& ops = setSnapshotOps();
        // Another driver type gets a null name, so only the scripted driver is known to this
        // save-state code.
        ops.boardName = [](const TSystem& d) -> const char* {
            return dynamic_cast<const FakeDriver*>(&d) ? "FakeDriver" : nullptr;
        };
        ops.available = [] { return true; };
        ops.visitDriver = [](SnapshotArchive& ar, TSystem& d) {
            ar.pushName("board");
            ar.field("state", d.state);
            // Breaks after "state" has been stored and before the cycle count, which leaves a
            // half-loaded driver for the host to undo. Save and Check passes do not use up the
            // counter, so the failure falls in the real load.
            if (ar.mode == SnapshotArchive::Load && failNextLoad > 0) {
                --failNextLoad;
                ar.fail("the load broke off");
            }
            ar.field("Total_cycles", d.Total_cycles);
            // The additional field is visited inside "board", so it shows up in the field list as
            // "board.extra" and lengthens the data by four bytes.
            if (extraField) {
                int32_t extra = 0;
                ar.field("extra", extra);
            }
            ar.popName();
            return true;
        };
    }
    ~FlowStateOps() { setSnapshotOps() = SetSnapshotOps{}; }
};

// Reduces everything visitMachine saves to one number, so a test can tell whether a refused
// restore touched any saved part of the machine. Names are switched off because only the values
// matter here.
uint32_t flowFingerprint(MachineHost& h)
{
    std::vector<uint8_t> bytes;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.namesOn = false;
    ar.attachOutput(bytes);
    h.visitMachine(ar);
    // Mixing in the length makes images of different sizes less likely to share a fingerprint.
    return crc32Large(bytes.data(), bytes.size()) ^ static_cast<uint32_t>(bytes.size());
}

void flowWriteText(const std::string& path, const std::string& text)
{
    // Binary mode keeps "\r\n" as written, which matters for sizes and checksums. The temporary
    // stream closes at the end of the statement, so the file is complete when the function
    // returns.
    std::ofstream(path, std::ios::binary) << text;
}

// A machine with a game file, two ROM files, a layout and a RAM file in a temporary folder.
struct FlowGame {
    // Declared first and so destroyed last: the folder outlives the machine that has files in it,
    // and h can be bound only after m exists.
    testsupport::TempDir dir;
    ScriptedMachine m;
    MachineHost& h = m.host();
    FlowGame()
    {
        // The fields are filled in directly instead of loading a game, so the host knows the paths
        // without having read anything from them.
        h.snapshotsEnabled = true;
        h.systemName_ = "MPU4";
        h.gameName_ = "Club";
        h.gameFilePath_ = dir.file("Club.gam");
        h.ramPath = dir.file("Club.ram");
        h.layoutPath_ = dir.file("Club.kpw");
        flowWriteText(h.gameFilePath_, "System MPU4\r\nGame Club\r\nROM a.bin\r\nPlayed 3\r\n");
        flowWriteText(h.layoutPath_, "layout");
        flowWriteText(dir.file("a.bin"), std::string(64, 'A'));
        flowWriteText(dir.file("b.bin"), std::string(32, 'B'));
        h.romList = {dir.file("a.bin"), dir.file("b.bin")};
        // These two values are what a snapshot of a fresh FlowGame holds. Tests set state to
        // another number before a restore, so seeing 5 again proves that the load took place.
        m.drv->state = 5;
        m.drv->Total_cycles = 1000;
    }
    std::string snap() const { return h.snapshotPath(); }
    // Uses EXPECT because GoogleTest's ASSERT macros can only return from a void function. On
    // failure the image may come back empty or partly filled, and the caller's own checks then
    // fail too.
    SnapshotImage read(const std::string& path) const
    {
        std::vector<uint8_t> bytes;
        SnapshotImage image;
        std::string error;
        EXPECT_TRUE(readFileBytes(path, bytes));
        EXPECT_TRUE(readSnapshot(bytes, image, error)) << error;
        return image;
    }
    // ASSERT leaves only this helper on failure. The calling test carries on with whatever file is
    // there.
    void write(const std::string& path, const SnapshotImage& image) const
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(writeSnapshot(image, bytes));
        std::string error;
        ASSERT_TRUE(writeFileReplacing(path, bytes, error)) << error;
    }
};

} // namespace

TEST(SnapshotContents, TheDescriptionIsInItsOrderAndNamesWhatTheSnapshotWasTakenFrom)
{
    FlowStateOps ops;
    FlowGame g;
    std::string text;
    // The set id passed here is what puts "linkset" third in the expected order below.
    ASSERT_EQ(g.h.buildAndWriteSnapshot(g.snap(), MachineHost::kSnapshotResume, text, "SET-1"), 0) << text;
    const SnapshotImage image = g.read(g.snap());
    std::vector<std::string> keys;
    for (const auto& kv : image.meta)
        keys.push_back(kv.first);
    const std::vector<std::string> order = {
        "format", "kind",   "linkset", "system", "board", "schema", "roms",        "layout",        "gam",
        "nvram",  "cycles", "cpu_hz",  "game",   "host",  "vorn",   "vorn_commit", "vorn_platform", "saved"};
    EXPECT_EQ(keys, order);
    EXPECT_EQ(image.metaValue("kind"), "resume");
    EXPECT_EQ(image.metaValue("linkset"), "SET-1");
    EXPECT_EQ(image.metaValue("board"), "FakeDriver");
    const std::string roms = image.metaValue("roms");
    // Each entry is name:size:checksum. "a.bin:64:" takes 9 characters and its checksum 8, so the
    // next entry starts at 17. Its 10 characters and 8 more digits bring the total to 35.
    EXPECT_EQ(roms.substr(0, 9), "a.bin:64:");
    EXPECT_EQ(roms.substr(17, 10), ";b.bin:32:");
    EXPECT_EQ(roms.size(), 35u);
    EXPECT_EQ(image.metaValue("host"), abiDescription());
#if defined(__linux__) && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    EXPECT_EQ(image.metaValue("host"), "linux-x64-gcc" + std::to_string(__GNUC__) + "-lp64");
    EXPECT_EQ(image.metaValue("vorn_platform"), "linux-x64");
#endif
    EXPECT_EQ(image.metaValue("cycles"), "1000");
    EXPECT_EQ(image.metaValue("nvram"), g.h.nvramIdentity());
    EXPECT_EQ(image.metaValue("vorn_commit").size(), 40u);
    EXPECT_EQ(image.metaValue("saved").size(), 20u);

    // Without a set id there is no "linkset" key, and the summary says why.
    ASSERT_EQ(g.h.writeSnapshotFile(g.snap(), MachineHost::kSnapshotResume, text), 0) << text;
    // The second argument is returned when the key does not exist, which tells a missing key from
    // one with an empty value.
    EXPECT_TRUE(g.read(g.snap()).metaValue("linkset", "(absent)") == "(absent)");
    std::string message;
    // The return value is the set id, and it is empty both for a snapshot outside a set and for a
    // file that is not there. Only the message tells the two apart.
    EXPECT_EQ(MachineHost::snapshotSummary(g.snap(), message), "");
    EXPECT_EQ(message, "saved outside a set (an autosave, or a close without its top box's cut)");
    EXPECT_EQ(MachineHost::snapshotSummary(g.dir.file("none.qsnap"), message), "");
    EXPECT_EQ(message, "no snapshot");
}

TEST(SnapshotContents, TheGameFileIdentityKeepsToTheLinesThatMatter)
{
    FlowStateOps ops;
    FlowGame g;
    const std::string base = "System MPU4\nGame Club\nVersion 1\nROM a.bin\nInstance \"b.gam\" 1 2\n";
    flowWriteText(g.h.gameFilePath_, base);
    // Two identities of the same file: the one taken with true also covers the Game line, so a
    // renamed game changes it, while the one taken with false stays the same.
    const std::string without = g.h.gameFileIdentity(false), with = g.h.gameFileIdentity(true);
    struct Case {
        const char* name;
        std::string text;
        bool sameWithout, sameWith;
    };
    // Each text is compared with the two identities of the base text. Counters, line ends,
    // trailing blanks and the numbers behind an Instance name must not matter, since otherwise
    // ordinary play would make a snapshot unusable.
    const Case cases[] = {
        {"a Played line", base + "Played 12\n", true, true},
        {"a TotalIn line", "TotalIn 5\n" + base, true, true},
        {"a SEC counter line", base + "SEC1 44\n", true, true},
        {"Windows line ends and trailing blanks",
         "System MPU4 \r\nGame Club\t\r\nVersion 1\r\nROM a.bin  \r\nInstance \"b.gam\" 1 2\r\n\r\n", true,
         true},
        {"an Instance line differing outside its quotes",
         "System MPU4\nGame Club\nVersion 1\nROM a.bin\nInstance \"b.gam\" 9 9 9\n", true, true},
        {"another Game line", "System MPU4\nGame Other\nVersion 1\nROM a.bin\nInstance \"b.gam\" 1 2\n", true,
         false},
        {"another ROM", "System MPU4\nGame Club\nVersion 1\nROM c.bin\nInstance \"b.gam\" 1 2\n", false,
         false},
        {"a SECURITY line is not a counter", base + "SECURITY 1\n", false, false},
        {"another Instance", "System MPU4\nGame Club\nVersion 1\nROM a.bin\nInstance \"c.gam\" 1 2\n", false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flowWriteText(g.h.gameFilePath_, c.text);
        EXPECT_EQ(g.h.gameFileIdentity(false) == without, c.sameWithout);
        EXPECT_EQ(g.h.gameFileIdentity(true) == with, c.sameWith);
    }
    // The number before the colon counts the lines used. The base text has five, and Game and
    // Version are left out here, which gives 3.
    EXPECT_EQ(without.substr(0, 2), "3:") << "System, ROM and Instance counted";
    g.h.gameFilePath_ = g.dir.file("gone.gam");
    // A path with no file behind it and no path at all get different words, so the two states do
    // not compare as equal.
    EXPECT_EQ(g.h.gameFileIdentity(false), "missing");
    g.h.gameFilePath_.clear();
    EXPECT_EQ(g.h.gameFileIdentity(false), "none");
}

TEST(SnapshotContents, FileIdentitiesFollowEveryRewriteAndNamesAreUtf8)
{
    testsupport::TempDir dir;
    const std::string rom = dir.file("rom.bin");
    flowWriteText(rom, std::string(100, 'x'));
    const std::string first = MachineHost::fileIdentity(rom);
    // An identity is the bare file name, the size and a checksum of the contents, without the
    // folder.
    EXPECT_EQ(first.substr(0, 12), "rom.bin:100:");
    // The same size written again at once, within the same second: a new identity, not the
    // cached one.
    flowWriteText(rom, std::string(100, 'y'));
    EXPECT_NE(MachineHost::fileIdentity(rom), first);
    // Putting the old contents back brings the old identity back, so the identity depends on the
    // contents and not on the time of writing.
    flowWriteText(rom, std::string(100, 'x'));
    EXPECT_EQ(MachineHost::fileIdentity(rom), first);
    EXPECT_EQ(MachineHost::fileIdentity(dir.file("nope.bin")), "nope.bin:missing");
    // A folder exists but has no contents to check, so it must be told apart from a file that is
    // missing.
    std::filesystem::create_directory(dir.file("folder.bin"));
    EXPECT_EQ(MachineHost::fileIdentity(dir.file("folder.bin")), "folder.bin:unreadable");

    // The second name contains a colon of its own, so the size and checksum have to be found from
    // the right-hand end of an entry. An entry without those parts, such as "none", is kept whole.
    EXPECT_EQ(identityWithoutNames("a.bin:64:0000ABCD;c:\\x\\b.bin:32:12345678;none"),
              "64:0000ABCD;32:12345678;none");
    struct Utf8Case {
        const char* name;
        std::string in, out;
    };
    // Valid UTF-8 passes unchanged and anything else is converted as Windows-1252. In the last
    // case the lone byte C3 makes the text invalid, so it is read as the character U+00C3, which
    // is C3 83 in UTF-8.
    const Utf8Case utf8[] = {
        {"ASCII", "Club", "Club"},
        {"UTF-8 kept byte for byte", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"Windows-1252 e acute", "Caf\xE9", "Caf\xC3\xA9"},
        {"Windows-1252 euro sign", "\x80", "\xE2\x82\xAC"},
        {"an undefined Windows-1252 byte", "\x81", "\xC2\x81"},
        {"a cut UTF-8 sequence", "a\xC3", "a\xC3\x83"},
    };
    for (const Utf8Case& c : utf8) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(asUtf8(c.in), c.out);
    }

    // A game and ROM path in Windows-1252 bytes reach the description as UTF-8.
    FlowStateOps ops;
    FlowGame g;
    g.h.gameName_ = "Caf\xE9";
    const std::string latin = g.dir.file("r\xE9.bin");
    flowWriteText(latin, "rom");
    g.h.romList = {latin};
    std::string text;
    ASSERT_EQ(g.h.writeSnapshotFile(g.snap(), MachineHost::kSnapshotResume, text), 0) << text;
    const SnapshotImage image = g.read(g.snap());
    EXPECT_EQ(image.metaValue("game"), "Caf\xC3\xA9");
    // The accented letter takes two bytes after conversion, so the name, the size 3 and both
    // colons fill exactly ten bytes.
    EXPECT_EQ(image.metaValue("roms").substr(0, 10), "r\xC3\xA9.bin:3:");
}

TEST(RestoreSnapshot, EveryRefusalSaysWhyAndLeavesTheMachineAsItWas)
{
    FlowStateOps ops;
    FlowGame g;
    std::string text;
    ASSERT_EQ(g.h.writeSnapshotFile(g.snap(), MachineHost::kSnapshotResume, text), 0) << text;
    // The master copy for the cases below. It fits every new FlowGame because identities hold file
    // names and contents but no folders.
    const SnapshotImage good = g.read(g.snap());
    ASSERT_EQ(g.h.writeSnapshotFile(g.dir.file("manual.qsnap"), MachineHost::kSnapshotManual, text), 0);

    // One reason to refuse a restore. The codes group the reasons: 1 save states off, 3 no file, 4
    // does not fit this machine, 5 damaged or broken data, 7 the wrong linked set.
    struct Case {
        const char* name;
        int code;
        std::string message; // the whole message, or its start when it ends in "..."
        // May alter the machine, its files or the image. An altered image is written back to disk
        // by the loop afterwards.
        std::function<void(FlowGame&, SnapshotImage&)> change;
        bool resumeChecks = true;
        std::string setId = {};
    };
    // Captures the two pointers by value. That is sound as long as string literals are passed,
    // because they live for the whole program.
    auto meta = [](const char* key, const char* value) {
        return [key, value](FlowGame&, SnapshotImage& i) { i.setMeta(key, value); };
    };
    const std::vector<Case> cases = {
        {"save states off", 1, "the save-state code is out of date for this build",
         [](FlowGame&, SnapshotImage&) { setSnapshotOps().available = [] { return false; }; }},
        {"no file", 3, "no snapshot", [](FlowGame& f, SnapshotImage&) { std::filesystem::remove(f.snap()); }},
        {"damaged file", 5, "...",
         [](FlowGame& f, SnapshotImage&) { flowWriteText(f.snap(), "VORNSNAP but not much more"); }},
        {"format missing", 4, "snapshot format ",
         [](FlowGame&, SnapshotImage& i) {
             std::erase_if(i.meta, [](const auto& kv) { return kv.first == "format"; });
         }},
        {"another format", 4, "snapshot format 2", meta("format", "2")},
        {"a manual snapshot", 4, "not a resume snapshot", meta("kind", "manual")},
        {"another set", 7, "from linked set SET-2", meta("linkset", "SET-2"), true, "SET-1"},
        {"outside any set", 7, "saved outside its linked set", [](FlowGame&, SnapshotImage&) {}, true,
         "SET-1"},
        {"another system", 4, "the system differs (snapshot SYS85, now MPU4)", meta("system", "SYS85")},
        {"another board", 4, "the board differs (snapshot TSYS85_20, now FakeDriver)",
         meta("board", "TSYS85_20")},
        {"other ROM contents", 4, "the ROM files differ (snapshot ...",
         [](FlowGame& f, SnapshotImage&) { flowWriteText(f.dir.file("b.bin"), std::string(32, 'C')); }},
        {"another layout", 4, "the layout file differs (snapshot Club.kpw:6:...",
         [](FlowGame& f, SnapshotImage&) { flowWriteText(f.h.layoutPath_, "layout 2"); }},
        {"other settings", 4, "the .gam settings differs (snapshot ...",
         [](FlowGame& f, SnapshotImage&) { flowWriteText(f.h.gameFilePath_, "System MPU4\nROM z.bin\n"); }},
        {"another RAM", 4, "the RAM file differs (snapshot 16:...",
         [](FlowGame& f, SnapshotImage&) { f.m.nvram[3] = 0x77; }},
        {"a field more in the snapshot", 4, "...",
         [](FlowGame& f, SnapshotImage& i) {
             // The field is switched on only while the wider snapshot is built. The machine then
             // goes back to its shorter list and meets a snapshot with a field it does not have.
             FlowStateOps::extraField = true;
             SnapshotImage wider;
             ASSERT_EQ(f.h.buildSnapshot(wider, true, nullptr, ""), 0);
             FlowStateOps::extraField = false;
             i.schm = wider.schm;
             i.data = wider.data;
         }},
        {"schema damaged", 5, "snapshot schema damaged",
         [](FlowGame&, SnapshotImage& i) { i.schm = "garbage"; }},
        {"data longer than the machine's", 5, "snapshot data longer than the machine's state",
         [](FlowGame&, SnapshotImage& i) { i.data.push_back(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new game in its own folder for each case, so a changed ROM, layout or RAM does not
        // carry over into the next one.
        FlowGame f;
        SnapshotImage image = good;
        f.write(f.snap(), image);
        // Differs from the saved 5 and 1000, so a load that went through, even in part, would be
        // visible afterwards.
        f.m.drv->state = 9; // a machine that ran on since the save
        f.m.drv->Total_cycles = 5000;
        c.change(f, image);
        // The "no file" case has removed the snapshot and the "damaged file" case has cut it to 26
        // bytes. Both must stay that way, so the image is written back only over a file of more
        // than 100 bytes.
        if (std::filesystem::exists(f.snap()) && std::filesystem::file_size(f.snap()) > 100)
            f.write(f.snap(), image);
        // Taken after the change, because a case may have altered the RAM itself. Only what the
        // restore does is measured.
        const uint32_t before = flowFingerprint(f.h);
        std::string message;
        EXPECT_EQ(f.h.restoreSnapshot(f.snap(), c.resumeChecks, message, c.setId), c.code);
        if (c.message.ends_with("...")) {
            // Compares the part before the dots. For a bare "..." that part is empty, so the test
            // for a non-empty message is the only real demand.
            EXPECT_EQ(message.substr(0, c.message.size() - 3), c.message.substr(0, c.message.size() - 3));
            EXPECT_FALSE(message.empty());
        } else {
            EXPECT_EQ(message, c.message);
        }
        // The first case replaced this hook in the process-wide table, and without this line the
        // cases after it would be refused with code 1.
        setSnapshotOps().available = [] { return true; };
        EXPECT_EQ(flowFingerprint(f.h), before);
        EXPECT_EQ(f.m.drv->state, 9);
    }

    // The manual snapshot restores once the resume checks are off, and a good one restores with
    // its summary.
    g.m.drv->state = 1;
    std::string message;
    EXPECT_EQ(g.h.restoreSnapshot(g.dir.file("manual.qsnap"), false, message), 0) << message;
    EXPECT_EQ(g.m.drv->state, 5);
    g.m.drv->state = 1;
    EXPECT_EQ(g.h.restoreSnapshot(g.snap(), true, message), 0) << message;
    EXPECT_EQ(message, std::to_string(std::filesystem::file_size(g.snap())) + " bytes, saved " +
                           good.metaValue("saved") + " on " + abiDescription());
}

TEST(RestoreSnapshot, RomsRenamedWithTheSameContentsPassAndTheTestSwitchGoesOnPastOthers)
{
    testsupport::ScopedEnv env;
    FlowStateOps ops;
    FlowGame g;
    std::string text, message;
    ASSERT_EQ(g.h.writeSnapshotFile(g.snap(), MachineHost::kSnapshotResume, text), 0) << text;
    // The name in the ROM identity changes while size and checksum stay the same. The restore
    // passes because it compares the identities without their names.
    std::filesystem::rename(g.dir.file("a.bin"), g.dir.file("renamed.bin"));
    g.h.romList[0] = g.dir.file("renamed.bin");
    g.m.drv->state = 1;
    EXPECT_EQ(g.h.restoreSnapshot(g.snap(), true, message), 0) << message;
    EXPECT_EQ(g.m.drv->state, 5);

    // The size stays 64 and only the contents change, so the mismatch rests on the checksum alone.
    flowWriteText(g.dir.file("renamed.bin"), std::string(64, 'Z'));
    g.m.drv->state = 1;
    env.set("VORN_STATE_IGNORE_ROMS", "");
    testing::internal::CaptureStderr();
    // The result is kept and checked only after stderr has been released and the variable unset,
    // so a failed check cannot leave either in place.
    const int r = g.h.restoreSnapshot(g.snap(), true, message);
    const std::string err = testing::internal::GetCapturedStderr();
    env.unset("VORN_STATE_IGNORE_ROMS");
    EXPECT_EQ(r, 0) << message;
    EXPECT_EQ(g.m.drv->state, 5);
    EXPECT_NE(
        err.find("[STATE] TEST ONLY: VORN_STATE_IGNORE_ROMS set - resuming a snapshot saved under other ROM "
                 "files (snapshot a.bin:64:"),
        std::string::npos)
        << err;
    EXPECT_NE(err.find(", now renamed.bin:64:"), std::string::npos) << err;
    // The switch never turns another refusal into a success.
    flowWriteText(g.h.layoutPath_, "another layout");
    env.set("VORN_STATE_IGNORE_ROMS", "1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(g.h.restoreSnapshot(g.snap(), true, message), 4);
    testing::internal::GetCapturedStderr();
}

TEST(RestoreSnapshot, ALoadThatBreaksOffHalfWayPutsTheMachineBack)
{
    FlowStateOps ops;
    FlowGame g;
    std::string text, message;
    ASSERT_EQ(g.h.writeSnapshotFile(g.snap(), MachineHost::kSnapshotResume, text), 0) << text;
    g.m.drv->state = 9;
    g.m.drv->Total_cycles = 7777;
    const uint32_t before = flowFingerprint(g.h);
    int ran = 0;
    // Queued work that should run only after a successful load. After a failed one it has to be
    // dropped without running, or it would act on state that has been taken back.
    postLoadFixups().push_back([&] { ++ran; });
    // A count of 1 breaks only the first load. Any load after that goes through, including one
    // that puts the old state back.
    FlowStateOps::failNextLoad = 1;
    EXPECT_EQ(g.h.restoreSnapshot(g.snap(), true, message), 5);
    EXPECT_EQ(message, "the load broke off");
    // The hook had already stored 5 from the snapshot when it failed, so 9 can only be here
    // because the host restored it.
    EXPECT_EQ(g.m.drv->state, 9) << "the state stored before the break is taken back";
    EXPECT_EQ(flowFingerprint(g.h), before);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(postLoadFixups().empty());
}

TEST(RestoreSnapshot, ASnapshotTakenBeforeTheEffectsWereSetUpStillResumes)
{
    FlowStateOps ops;
    // Gives the cabinet effects a saved field of their own. Whether that field appears in a
    // snapshot depends on whether the machine has effects when it is written.
    setSnapshotOps().visitCabinetEffects = [](SnapshotArchive& ar, Z20CabinetEffects& e) {
        ar.field("mask", e.mask);
    };
    FlowGame g;
    std::string text, message;
    // Written by a machine without effect sounds, as every load made them before.
    ASSERT_EQ(g.h.writeSnapshotFile(g.snap(), MachineHost::kSnapshotResume, text), 0) << text;
    std::vector<std::string> log;
    Z20CabinetEffects* fx = enableEffects(g.h, log);
    fx->mask = 5;
    // Moves the state away from the saved 5, so the check after the restore shows that the board
    // was loaded even though the snapshot has no effects part.
    g.m.drv->state = 9;
    EXPECT_EQ(g.h.restoreSnapshot(g.snap(), true, message), 0) << message;
    EXPECT_EQ(g.m.drv->state, 5);
    EXPECT_EQ(fx->mask, 5) << "the effects go on as the load left them";

    // One written with the effects brings theirs back.
    ASSERT_EQ(g.h.writeSnapshotFile(g.snap(), MachineHost::kSnapshotResume, text), 0) << text;
    // The snapshot just written holds mask 5. With 7 in the machine, getting 5 back shows that the
    // value comes from the file this time.
    fx->mask = 7;
    g.m.drv->state = 9;
    EXPECT_EQ(g.h.restoreSnapshot(g.snap(), true, message), 0) << message;
    EXPECT_EQ(fx->mask, 5);
    EXPECT_EQ(g.m.drv->state, 5);
}

TEST(RestoreSnapshot, ARestoreWaitsForTheWriterOfItsPath)
{
    FlowStateOps ops;
    FlowGame g;
    g.m.drv->state = 21;
    // Both autosaves go to the same path, one after the other. The restore must see 22, so it has
    // to wait until the second one is on disk rather than read the first or a file that is not
    // there yet.
    ASSERT_TRUE(g.h.autosaveSnapshot());
    g.m.drv->state = 22;
    ASSERT_TRUE(g.h.autosaveSnapshot());
    g.m.drv->state = 1;
    std::string message;
    EXPECT_EQ(g.h.restoreSnapshot(g.snap(), true, message), 0) << message;
    EXPECT_EQ(g.m.drv->state, 22);
}

TEST(ResumeFromSnapshot, ASnapshotThatDoesNotFitIsSetAsideUpToTheNinthName)
{
    FlowStateOps ops;
    FlowGame g;
    std::string text;
    ASSERT_EQ(g.h.writeSnapshotFile(g.snap(), MachineHost::kSnapshotResume, text), 0) << text;
    std::vector<uint8_t> snapshot;
    ASSERT_TRUE(readFileBytes(g.snap(), snapshot));
    g.h.systemName_ = "SYS85"; // no longer fits

    std::vector<std::string> names;
    for (int n = 1; n <= 9; ++n)
        names.push_back(g.snap() + ".unused" + (n == 1 ? std::string() : std::to_string(n)));
    // Runs ten rounds for nine names. The tenth finds all of them taken, and the snapshot must
    // then stay where it is instead of replacing a kept one.
    for (size_t n = 0; n <= names.size(); ++n) {
        SCOPED_TRACE(n);
        std::string error;
        // The round before moved the file away, so it is put back from memory each time.
        ASSERT_TRUE(writeFileReplacing(g.snap(), snapshot, error));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(g.h.resumeFromSnapshot());
        const std::string err = testing::internal::GetCapturedStderr();
        if (n < names.size()) {
            // The line says ".unused" whichever number was used, so the text is the same in all
            // nine rounds.
            EXPECT_EQ(err,
                      "[STATE] snapshot not used: the system differs (snapshot MPU4, now SYS85) (kept as "
                      ".unused)\n");
            EXPECT_FALSE(std::filesystem::exists(g.snap()));
            EXPECT_TRUE(std::filesystem::exists(names[n]));
        } else {
            EXPECT_EQ(err, "[STATE] snapshot not used: the system differs (snapshot MPU4, now SYS85)\n");
            EXPECT_TRUE(std::filesystem::exists(g.snap())) << "all nine names taken: it stays";
        }
    }
    EXPECT_FALSE(std::filesystem::exists(g.snap() + ".unused10"));

    // No file: nothing said, nothing moved.
    std::filesystem::remove(g.snap());
    testing::internal::CaptureStderr();
    // Having no snapshot is the normal case at a first start, so it must pass without a message.
    EXPECT_FALSE(g.h.resumeFromSnapshot());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ResumeFromSnapshot, LinkedSetsResumeOnlyTheirOwnSnapshots)
{
    FlowStateOps ops;
    // One start of a linked machine, either as a member that is given the set id or as the top box
    // that checks its members' snapshots first. All members of a set have to resume together or
    // boot together.
    struct Case {
        const char* name;
        bool member;
        std::string pending;  // a member's set id
        std::string topId;    // the top box's snapshot's set id ("" none, "-" no file)
        std::string memberId; // the member machine's snapshot's set id
        bool topBoxResume, skip;
        bool resumed, paused;
        std::string says; // the start of the line printed, empty for none
    };
    // A member given the wrong set id stays paused although it did not resume, while a member
    // without an id boots silently. A top box that does not resume is left unpaused so that the
    // set can boot.
    const Case cases[] = {
        {"member of its set", true, "S1", "S1", "", false, false, true, true,
         "[STATE] resumed from snapshot ("},
        {"member without a set id", true, "", "S1", "", false, false, false, false, ""},
        {"member of another set", true, "S2", "S1", "", false, false, false, true,
         "[STATE] snapshot not used: from linked set S1 (linked set S2)"},
        {"top box whose set agrees", false, "", "S1", "S1", true, false, true, true,
         "[STATE] resumed from snapshot ("},
        {"top box told to boot once", false, "", "S1", "S1", true, true, false, false, ""},
        {"top box not allowed to resume", false, "", "S1", "S1", false, false, false, false, ""},
        {"top box whose member has no snapshot", false, "", "S1", "-", true, false, false, false,
         "[STATE] linked set not resumed (the set boots): Member.gam.qsnap: no snapshot"},
        {"top box whose member is of another set", false, "", "S1", "S9", true, false, false, false,
         "[STATE] linked set not resumed (the set boots): Member.gam.qsnap: from another set (S9)"},
        {"top box saved outside a set", false, "", "", "S1", true, false, false, false,
         "[STATE] linked set not resumed (the set boots): the top box's snapshot: saved outside a set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowGame g;
        std::string text;
        // The machine's own snapshot takes topId in both roles. It is always written with state 5,
        // which is how a resume is recognised further down.
        ASSERT_EQ(g.h.buildAndWriteSnapshot(g.snap(), MachineHost::kSnapshotResume, text, c.topId), 0)
            << text;
        const std::string member = g.dir.file("Member.gam");
        // "-" leaves the member without a snapshot, whereas an empty id writes one that has no
        // set.
        if (c.memberId != "-") {
            ASSERT_EQ(
                g.h.buildAndWriteSnapshot(member + ".qsnap", MachineHost::kSnapshotResume, text, c.memberId),
                0);
        }
        if (c.member) {
            g.h.resumeAsSetMember = true;
            g.h.pendingSetId = c.pending;
        } else {
            g.h.setMembers = {member};
            g.h.topBoxResume = c.topBoxResume;
            g.h.skipResumeOnce = c.skip;
        }
        // Stays at 1 unless the snapshot is really loaded, which then gives 5.
        g.m.drv->state = 1;
        testing::internal::CaptureStderr();
        EXPECT_EQ(g.h.resumeFromSnapshot(), c.resumed);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.says.empty())
            EXPECT_EQ(err, "");
        else
            EXPECT_EQ(err.substr(0, c.says.size()), c.says) << err;
        EXPECT_EQ(g.m.drv->state, c.resumed ? 5 : 1);
        EXPECT_EQ(g.h.setPaused, c.paused);
        // The saved flag goes together with the pause: a member that was refused counts as saved
        // too, so its run does not write over the set's files.
        EXPECT_EQ(g.h.resumeStateSaved, c.paused);
        EXPECT_EQ(g.h.currentSetId, c.resumed ? std::string("S1") : std::string());
        // The skip request and the pending id are valid for one attempt. They must be cleared even
        // when the resume was refused, or a later start would use them again.
        EXPECT_FALSE(g.h.skipResumeOnce);
        EXPECT_TRUE(g.h.pendingSetId.empty());
        EXPECT_TRUE(std::filesystem::exists(g.snap())) << "a set's snapshot is never set aside";
    }
}

TEST(SaveResumeState, OncePerRunAndWithItsReasons)
{
    FlowStateOps ops;
    FlowGame g;
    std::string status;
    g.h.noSave = true;
    EXPECT_FALSE(g.h.saveResumeState("S1", status));
    EXPECT_EQ(status, "run without saving");
    g.h.noSave = false;
    // Sets a coin under way by hand. A save in the middle of a pulse is refused here with the
    // reason in status, and the machine is left to try again later.
    g.h.hostMech.countdown = 3;
    g.h.mechActive = true;
    EXPECT_FALSE(g.h.saveResumeState("S1", status));
    EXPECT_EQ(status, "a coin pulse is in progress");
    g.h.hostMech.countdown = 0;
    g.h.releaseCountdown[17] = 4;
    // A single switch with a countdown is enough to refuse, and the reason names its number.
    EXPECT_FALSE(g.h.saveResumeState("S1", status));
    EXPECT_EQ(status, "switch 17 is being pulsed");
    EXPECT_FALSE(g.h.saveSnapshot()) << "not now, silently";
    g.h.releaseCountdown[17] = 0;
    ASSERT_TRUE(g.h.saveResumeState("S1", status)) << status;
    EXPECT_TRUE(g.h.resumeStateSaved);
    EXPECT_EQ(g.read(g.snap()).metaValue("linkset"), "S1");
    // Remembered so that the checks after the second save and the power-down can show that the
    // snapshot file was not written again.
    const auto written = std::filesystem::last_write_time(g.snap());
    EXPECT_FALSE(g.h.saveResumeState("S2", status));
    EXPECT_EQ(status, "already saved");
    // Nothing writes the set's files again this run, the power-down included.
    g.m.nvram[0] = 0x42;
    g.h.powerDown();
    EXPECT_EQ(std::filesystem::last_write_time(g.snap()), written);
    std::vector<uint8_t> ram;
    ASSERT_TRUE(readFileBytes(g.h.ramPath, ram));
    EXPECT_EQ(ram[0], 0);
    // Built without a game, so there is nothing to save and the reason given is "no game".
    ScriptedMachine empty(false);
    EXPECT_FALSE(empty.host().saveResumeState("S1", status));
    EXPECT_EQ(status, "no game");
}

TEST(PowerDown, TheRamFileIsWrittenTwiceAndTheSnapshotNamesTheSecond)
{
    // hook says whether the board has power-fail handling and finishes what that handling returns.
    // A second RAM write follows only when it finishes.
    struct Case {
        const char* name;
        bool hook, finishes;
        int ramWrites;
        const char* says;
    };
    const Case cases[] = {
        {"no power-fail handling", false, false, 1, ""},
        {"handling that finishes", true, true, 2,
         "[STATE] power-down at close: RAM file written with the program's checksum\n"},
        {"handling that does not finish", true, false, 1,
         "[STATE] power-down did not finish: the RAM file as written before\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowStateOps ops;
        FlowGame g;
        int ramWrites = 0;
        // Called with the game path without its extension, once for each write of the RAM file,
        // which makes it a counter for those writes.
        g.h.board.persistence.saveCompanions = [&](const std::string& base) {
            EXPECT_EQ(base, g.dir.file("Club"));
            ++ramWrites;
        };
        if (c.hook) {
            // Acts as the program's own routine would: it changes both the machine and the RAM.
            // The result tells the host whether the RAM it left can be used.
            g.h.board.persistence.powerDown = [&, finishes = c.finishes] {
                g.m.drv->state = 40; // the program's power-fail routine ran
                g.m.nvram[0] = 0xA5; // and left its checksum
                return finishes;
            };
        }
        testing::internal::CaptureStderr();
        g.h.powerDown();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.says);
        EXPECT_EQ(ramWrites, c.ramWrites);
        // The state 40 set by the routine must be gone again, since a machine resumed from inside
        // its power-fail code would not carry on playing.
        EXPECT_EQ(g.m.drv->state, 5) << "the machine as the snapshot holds it";
        std::vector<uint8_t> ram;
        ASSERT_TRUE(readFileBytes(g.h.ramPath, ram));
        const bool powered = c.hook && c.finishes;
        // Only a finished routine gets its RAM to disk. Otherwise the file keeps the image from
        // before the power-down, with 0 in the first byte.
        EXPECT_EQ(ram[0], powered ? 0xA5 : 0x00);
        // At the next start the snapshot fits the RAM file on disk.
        std::string identity = std::to_string(ram.size()) + ":";
        char crc[16];
        std::snprintf(crc, sizeof crc, "%08X", crc32Large(ram.data(), ram.size()));
        // The RAM identity is size:checksum. It must describe the last image written, or the next
        // start would refuse the snapshot because the RAM file differs.
        EXPECT_EQ(g.read(g.snap()).metaValue("nvram"), identity + crc);
    }
}

TEST(RenameGameFiles, TheCompanionsMoveAndTheGameFilesFollowIntoAnotherFolder)
{
    FlowStateOps ops;
    FlowGame g;
    const std::string old = g.h.gameFilePath_;
    // These take the place of ".gam" in the name. The ".z20.sta" and ".qsnap" files below are
    // appended to the full name, so both ways of naming have to be followed.
    const std::vector<std::string> companions = {".ram", ".ram.romid", ".db", ".eep", ".wsp", ".bmp", ".jpg"};
    for (const std::string& ext : companions)
        flowWriteText(g.dir.file("Club" + ext), "old " + ext);
    flowWriteText(old + ".z20.sta", "sta");
    flowWriteText(old + ".qsnap", "snap");
    // The target name is already in use. The loop below expects the moved file's text there, so
    // the older file must give way.
    flowWriteText(g.dir.file("Club2.ram"), "an older Club2 RAM");
    // The list of files that go along when the game moves to another folder.
    g.h.gameFiles = g.h.romList;

    EXPECT_TRUE(g.h.renameGameFiles(g.dir.file("Club2.gam")));
    for (const std::string& ext : companions) {
        EXPECT_FALSE(std::filesystem::exists(g.dir.file("Club" + ext))) << ext;
        std::ifstream in(g.dir.file("Club2" + ext));
        std::string text;
        // Reads the whole line, because the text has a blank in it and >> would stop after "old".
        std::getline(in, text);
        EXPECT_EQ(text, "old " + ext);
    }
    EXPECT_TRUE(std::filesystem::exists(g.dir.file("Club2.gam.z20.sta")));
    EXPECT_TRUE(std::filesystem::exists(g.dir.file("Club2.gam.qsnap")));
    EXPECT_TRUE(std::filesystem::exists(old)) << "the old game file stays";
    EXPECT_EQ(g.h.gameFilePath(), g.dir.file("Club2.gam"));
    EXPECT_EQ(g.h.ramPath, g.dir.file("Club2.ram"));
    EXPECT_EQ(g.h.snapshotPath(), g.dir.file("Club2.gam.qsnap"));

    // Into another folder: the game's files come along unless one of that name is there.
    const std::string other = g.dir.file("other");
    std::filesystem::create_directory(other);
    // A file of the same name in the target folder belongs to another game, so it must not be
    // replaced by this game's copy.
    flowWriteText(other + "/b.bin", "theirs");
    EXPECT_TRUE(g.h.renameGameFiles(other + "/Club.gam"));
    EXPECT_TRUE(std::filesystem::exists(other + "/a.bin"));
    std::ifstream kept(other + "/b.bin");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "theirs");
    EXPECT_TRUE(std::filesystem::exists(other + "/Club.ram"));

    // The same path with other separators is no move at all.
    const std::string same = other + "//Club.gam";
    // A doubled separator makes a different path here, because the comparison works on the text
    // and does not tidy it up.
    EXPECT_FALSE(vorn::samePath(same, g.h.gameFilePath()));
    std::string backslashed = g.h.gameFilePath();
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    // Backslash and slash count as equal, so this is the present path again. The call succeeds and
    // the path keeps its old spelling.
    EXPECT_TRUE(g.h.renameGameFiles(backslashed));
    EXPECT_EQ(g.h.gameFilePath(), other + "/Club.gam");
    EXPECT_FALSE(g.h.renameGameFiles(""));
}

TEST(GameCompanionPaths, ExtensionsNamesFoldersAndSamePaths)
{
    struct Case {
        const char* path;
        const char* stripped;
        const char* name;
        const char* folder;
    };
    // Only a dot after the last separator starts an extension, so "Games 1.2" and "b.c" stay
    // whole. Of two extensions only the last goes: "Club.gam.qsnap" becomes "Club.gam".
    const Case cases[] = {
        {"C:\\Games\\Club.gam", "C:\\Games\\Club", "Club.gam", "C:\\Games\\"},
        {"/g/Club.gam.qsnap", "/g/Club.gam", "Club.gam.qsnap", "/g/"},
        {"C:\\Games 1.2\\Club", "C:\\Games 1.2\\Club", "Club", "C:\\Games 1.2\\"},
        {"Club", "Club", "Club", ""},
        {"a/b.c/d", "a/b.c/d", "d", "a/b.c/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(vorn::stripExtension(c.path), c.stripped);
        EXPECT_EQ(vorn::fileNamePart(c.path), c.name);
        EXPECT_EQ(vorn::folderPart(c.path), c.folder);
    }
    EXPECT_TRUE(vorn::samePath("D:\\Games\\Club.gam", "D:/Games/Club.gam"));
    EXPECT_FALSE(vorn::samePath("/games/Club.gam", "/games/CLUB.GAM")) << "Linux names keep their case";
    // One path is the beginning of the other, so the lengths have to be compared as well.
    EXPECT_FALSE(vorn::samePath("/games/Club.gam", "/games/Club.ga"));
}

TEST(SnapshotContents, TheFieldListFollowsTheMachinesShapeFromSaveToSave)
{
    FlowStateOps ops;
    FlowGame g;
    // Returns the field list itself together with its short form from the description, so that a
    // comparison covers both.
    auto fieldList = [&g] {
        SnapshotImage image;
        std::string error;
        EXPECT_EQ(g.h.buildSnapshot(image, true, &error, ""), 0) << error;
        return std::make_pair(image.schm, image.metaValue("schema"));
    };
    const auto plain = fieldList();
    // The short form starts with the number of fields, one for each line of the list.
    EXPECT_EQ(plain.second.substr(0, plain.second.find(':')),
              std::to_string(std::count(plain.first.begin(), plain.first.end(), '\n')));
    g.m.drv->state = 77; // other values, the same shape: the same list
    EXPECT_EQ(fieldList(), plain);
    FlowStateOps::extraField = true; // another shape: its own list
    const auto wider = fieldList();
    EXPECT_NE(wider.first.find("board.extra"), std::string::npos);
    EXPECT_EQ(plain.first.find("board.extra"), std::string::npos);
    FlowStateOps::extraField = false;
    // Going back to the first shape must give the first list again. A list remembered from the
    // wider shape would describe fields that are not in the data.
    EXPECT_EQ(fieldList(), plain);
}

namespace {

// A machine with a note pulse on switch byte 2, a coin mech on byte 4 (two pulses: 0x03, then
// 0x05) and a ccTalk line whose automatic pairing can run.
void pulseStateSetUp(ScriptedMachine& m, Z20CcTalkBus& bus)
{
    MachineHost& h = m.host();
    m.cyclesPerStep = 100;
    h.noteActive = true;
    h.hostNote.row = 2;
    // With length 6 and clearAt 2 the bit drops at the fourth tick and the train ends at the
    // sixth, which leaves room to save while the bit is still up.
    h.hostNote.length = 6;
    h.hostNote.clearAt = 2;
    h.hostNote.period = 1000;
    h.mechActive = true;
    h.hostMech.configure(4, 3, 1, 2);
    h.hostMech.period = 1000;
    // Only the address is stored, so the bus must outlive the machine. The tests declare their
    // buses before the machines for this reason.
    h.ccTalkBus = &bus;
}

// Saves the whole machine as plain bytes, which serve both as input for another machine and as an
// exact comparison of two machines.
std::vector<uint8_t> pulseStateBytes(MachineHost& h)
{
    std::vector<uint8_t> bytes;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.namesOn = false;
    ar.attachOutput(bytes);
    h.visitMachine(ar);
    EXPECT_FALSE(ar.failed) << ar.error;
    return bytes;
}

// Runs the bytes through the machine in Load or Check mode and returns the archive's error, or an
// empty string when they were accepted.
std::string pulseStateRead(MachineHost& h, const std::vector<uint8_t>& bytes, uint32_t mode)
{
    SnapshotArchive ar(mode);
    ar.namesOn = false;
    ar.attachInput(bytes.data(), bytes.size(), nullptr);
    h.visitMachine(ar);
    return ar.failed ? ar.error : std::string();
}

} // namespace

TEST(HostPulseState, NoteAndCoinPulsesAndThePairingResumeHalfWayAndFinishAlike)
{
    FlowStateOps ops;
    Z20CcTalkBus busA, busB;
    ScriptedMachine a, b;
    pulseStateSetUp(a, busA);
    pulseStateSetUp(b, busB);
    MachineHost& ha = a.host();
    MachineHost& hb = b.host();
    ASSERT_TRUE(ha.hostNote.start(0x24));
    ASSERT_TRUE(ha.hostMech.insertCoin(0x5003, 7));
    ha.pairing.state = 1;
    ha.pairing.reached = 0x3;
    ha.pairing.addressSeen = 2;
    // Two full ticks and half of the third, so the saved state includes a partly filled timer and
    // not just whole counts.
    ha.runSlice(2500);
    ASSERT_GT(ha.hostNote.countdown, 0);
    ASSERT_GT(ha.hostMech.countdown, 0);

    const std::vector<uint8_t> saved = pulseStateBytes(ha);
    ASSERT_EQ(pulseStateRead(hb, saved, SnapshotArchive::Load), "");
    // Saving the second machine straight away must give the same bytes, which shows that no saved
    // value was lost or altered in the load.
    EXPECT_EQ(pulseStateBytes(hb), saved);
    EXPECT_EQ(hb.hostNote.row, 2);
    EXPECT_EQ(hb.pairing.state, 1);
    EXPECT_EQ(hb.pairing.reached, 0x3u);
    EXPECT_EQ(hb.pairing.addressSeen, 2);

    // Each slice is one tick for both machines. Twelve are enough for the note, which has four
    // ticks left, and for the rest of the coin.
    for (int slice = 0; slice < 12; ++slice) {
        SCOPED_TRACE(slice);
        ha.runSlice(1000);
        hb.runSlice(1000);
        EXPECT_EQ(hb.matrix()[2], ha.matrix()[2]);
        EXPECT_EQ(hb.matrix()[4], ha.matrix()[4]);
        EXPECT_EQ(hb.hostNote.countdown, ha.hostNote.countdown);
        EXPECT_EQ(hb.hostMech.state, ha.hostMech.state);
        EXPECT_EQ(hb.pairing.timeMs, ha.pairing.timeMs);
    }
    // Both pulses ran out, their bits released, and the pairing still counts.
    EXPECT_EQ(hb.hostNote.countdown, 0);
    EXPECT_EQ(hb.hostMech.state, 0);
    EXPECT_EQ(hb.matrix()[2], 0);
    EXPECT_EQ(hb.matrix()[4], 0);
    // The slices since the load make up 12 ms. Anything above that is time the first machine had
    // counted before the save.
    EXPECT_GT(hb.pairing.timeMs, 12.0);
    EXPECT_EQ(pulseStateBytes(hb), pulseStateBytes(ha));
}

TEST(HostPulseState, AStoredRowOrPhaseOutOfRangeIsRefusedBeforeTheLoad)
{
    FlowStateOps ops;
    struct Case {
        const char* what;
        int32_t row;
        uint8_t phase;
        bool accepted;
    };
    // Rows run from 0 to 15 and phases from 0 to 2. The values just inside and just outside both
    // limits are tried.
    const Case cases[] = {
        {"lowest row", 0, 0, true}, {"highest row", 15, 2, true}, {"row 16", 16, 0, false},
        {"row -1", -1, 0, false},   {"phase 3", 3, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Z20CcTalkBus busA, busB;
        ScriptedMachine a, b;
        pulseStateSetUp(a, busA);
        pulseStateSetUp(b, busB);
        a.host().hostNote.row = c.row;
        a.host().pairing.state = c.phase;
        // Saving does not test the range, so the bad value gets into the bytes and it is up to the
        // reading side to refuse it.
        const std::vector<uint8_t> saved = pulseStateBytes(a.host());
        const std::vector<uint8_t> before = pulseStateBytes(b.host());
        // Check mode reads and tests the values without storing them. The second machine must
        // therefore be unchanged even in the accepted cases.
        const std::string checked = pulseStateRead(b.host(), saved, SnapshotArchive::Check);
        EXPECT_EQ(checked.empty(), c.accepted) << checked;
        if (!c.accepted)
            EXPECT_EQ(checked, "value out of range for this system");
        EXPECT_EQ(pulseStateBytes(b.host()), before);
        EXPECT_EQ(b.host().hostNote.row, 2);
        EXPECT_EQ(b.host().pairing.state, 0);
    }
}

// The window's autosave hands the RAM image to the background writer. The image is the one of
// the moment of the call, and the synchronous writes and the read of the RAM file wait for it:
// an older image never lands over a newer one, and a read never sees the file before it.
TEST(RamFile, ABackgroundWriteLandsInOrderWithTheWritesAndReadsAroundIt)
{
    FlowGame g;
    int companions = 0;
    // Counts one call for each RAM write that is carried out, whether it runs in the background or
    // at once.
    g.h.board.persistence.saveCompanions = [&](const std::string&) { ++companions; };
    auto onDisk = [&] {
        // The writer may still be busy with this path, so the file is read only after it has
        // finished.
        SnapshotWriter::instance().waitIdle(g.h.ramPath);
        std::vector<uint8_t> ram;
        EXPECT_TRUE(readFileBytes(g.h.ramPath, ram));
        return ram.empty() ? -1 : int{ram[0]};
    };

    g.m.nvram[0] = 1;
    ASSERT_TRUE(g.h.writeRamFileInBackground());
    // Changed right after the call. If the writer looked at the live RAM instead of a copy, the
    // file could end up with 2.
    g.m.nvram[0] = 2;
    EXPECT_EQ(onDisk(), 1) << "the image taken at the call";
    EXPECT_EQ(companions, 1);

    g.m.nvram[0] = 3;
    ASSERT_TRUE(g.h.writeRamFileInBackground());
    g.m.nvram[0] = 4;
    // This direct write has to wait for the queued image 3. If it went first, the older image
    // would land on top of 4.
    ASSERT_TRUE(g.h.writeRamFile());
    EXPECT_EQ(onDisk(), 4);

    g.m.nvram[0] = 5;
    ASSERT_TRUE(g.h.writeRamFileInBackground());
    // A value that is on no disk image. Reading back 5 shows that the read waited for the queued
    // write and then replaced the memory.
    g.m.nvram[0] = 9;
    ASSERT_TRUE(g.h.readRamFile());
    EXPECT_EQ(g.m.nvram[0], 5);

    // The first write over a player's file keeps it as ".bak", in the background as well.
    g.h.backUpRamBeforeWrite = true;
    g.m.nvram[0] = 6;
    ASSERT_TRUE(g.h.writeRamFileInBackground());
    EXPECT_EQ(onDisk(), 6);
    std::vector<uint8_t> bak;
    ASSERT_TRUE(readFileBytes(g.h.ramPath + ".bak", bak));
    ASSERT_FALSE(bak.empty());
    // The backup holds the file as it was before this write, which is the image with 5. The flag
    // is cleared with it, so later writes do not replace the backup.
    EXPECT_EQ(bak[0], 5);
    EXPECT_FALSE(g.h.backUpRamBeforeWrite);

    // Running without saving writes nothing, in either way.
    g.h.noSave = true;
    g.m.nvram[0] = 7;
    EXPECT_FALSE(g.h.writeRamFileInBackground());
    EXPECT_FALSE(g.h.writeRamFile());
    EXPECT_EQ(onDisk(), 6);
    // Three background writes and one direct write up to image 5, then the one with the backup.
    // The two refused writes add nothing.
    EXPECT_EQ(companions, 5);
}
