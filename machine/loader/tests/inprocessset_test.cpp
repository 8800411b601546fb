/*
 * Loads a top box and its slave machines as one linked set inside the test process and checks
 * starting, stopping, saving, resuming and the messages between them. The tests write small game
 * files into a temporary directory; the Instance lines in top.gam name the slaves, which become
 * stations 1 and up, with the top box at station 0. Machines step on worker threads, so tests poll
 * for a state with a bounded wait and hold a station's worker lock while they touch its machine.
 * The order is load, run, then stopAll, or save and releaseHold for a set with snapshots on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/testsupport/tempdir.h"
#include "machine/host/inprocessset.h"
#include "machine/host/setsnapshots.h"
#include "machine/loader/driverfactory.h"
#include "machine/loader/gamefile.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/testrig.h"

namespace {

// Upper limit for one wait. A wait ends about a millisecond after its condition turns true, so a
// long limit costs time only when a test fails.
constexpr auto kPatience = std::chrono::seconds(10);

// The set's own lines among the loader's.
std::string sessionLines(const std::string& text)
{
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        // Without a further newline, find gives npos and the minimum falls back to the last
        // character, so an unterminated last line is taken too. The loop runs only for non-empty
        // text, so size() - 1 cannot wrap.
        const size_t end = std::min(text.find('\n', start), text.size() - 1);
        // The prefix is 10 characters long, its blank included. The copy takes the newline along,
        // so results can be compared with whole lines.
        if (text.compare(start, 10, "[session] ") == 0)
            out += text.substr(start, end - start + 1);
        start = end + 1;
    }
    return out;
}

// Waits, bounded, until the condition holds; false when it never did.
bool eventually(const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + kPatience;
    // The condition is tested before the clock, so one that already holds returns without a sleep.
    // A condition that takes a worker lock gives it back before each sleep, which lets the machine
    // go on.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The resume snapshots of the save-state code, played by a table: the set id each game file
// resumes under, and every resume state saved.
struct FakeSnapshots {
    // Static, so the hooks below reach the tables without capturing an object, and tests can fill
    // or read them through the type's name. The constructor empties both, because their contents
    // outlive each instance.
    static std::map<std::string, std::string>& resumes()
    {
        static std::map<std::string, std::string> m;
        return m;
    }
    static std::vector<std::string>& saved()
    {
        static std::vector<std::string> s;
        return s;
    }
    FakeSnapshots()
    {
        resumes().clear();
        saved().clear();
        SetSnapshotOps& ops = setSnapshotOps();
        ops.resumeFromSnapshot = [](MachineHost& h) {
            // The key is the full game path, not the bare file name. A path without an entry
            // answers false, which stands for a machine that had no resume state.
            const auto it = resumes().find(h.gameFilePath());
            if (it == resumes().end())
                return false;
            h.currentSetId = it->second;
            h.setPaused = true; // a machine of a resumed set waits for the others
            return true;
        };
        // The error string is left alone because this save cannot fail. Each entry is the path, a
        // blank and the set id, so a test can check the path as a prefix without knowing the id.
        ops.saveResumeState = [](MachineHost& h, const std::string& id, std::string&) {
            saved().push_back(h.gameFilePath() + " " + id);
            return true;
        };
    }
    // Puts default hooks back for later tests. Declare the object before the set it serves: locals
    // are destroyed in reverse order, so the hooks then stay in place until the set is gone.
    ~FakeSnapshots() { setSnapshotOps() = SetSnapshotOps{}; }
};

// Gives each test a fresh directory and the game loader with the TESTRIG driver. Sets are locals
// of the test bodies, so they are destroyed before the directory is.
class InProcessSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installGameLoader();
        installTestRig();
    }
    void TearDown() override { setTestDriverRows({}); }

    // A TESTRIG game file with extra lines; its path.
    std::string game(const std::string& name, const std::string& lines = "")
    {
        const std::string path = dir.file(name);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before its path is handed on. An existing file of that name is overwritten.
        std::ofstream(path) << "System TESTRIG\n" << lines;
        return path;
    }
    // A top box with the named slaves.
    std::string top(const std::vector<std::string>& slaves, const std::string& lines = "")
    {
        // Slaves are written as bare names and are found in the directory of top.gam. The file
        // name is fixed, so a second call in the same test replaces the first top box.
        std::string text = lines;
        for (const std::string& s : slaves)
            text += "Instance \"" + s + "\" -X 10 -Y 20 -Mode 0 -W 300 -H 200\n";
        return game("top.gam", text);
    }
    // Needs a station whose machine loaded. The tests read steps and firstStepNs through load()
    // without a lock, but touch received and toSend under the worker lock.
    static TTestRig* rig(SetStation& s) { return testRigOf(s.machine->host()); }
    static StationState state(InProcessSet& set, int i) { return set.stationStatus(i).state; }

    testsupport::TempDir dir;
};

} // namespace

// A game file without Instance lines still gives a set, with the top box as its one station.
// Loading leaves it at Loaded; run is what starts it.
TEST_F(InProcessSetTest, ATopBoxAloneIsASetOfOne)
{
    InProcessSet set;
    InProcessSetOptions options;
    ASSERT_TRUE(set.load(top({}), options));
    ASSERT_EQ(set.stationCount(), 1u);
    const StationStatus st = set.stationStatus(0);
    EXPECT_TRUE(st.topBox);
    EXPECT_EQ(st.state, StationState::Loaded);
    set.run();
    EXPECT_EQ(state(set, 0), StationState::Running);
    SetStation& s = set.station(0);
    // The state is Running as soon as run returns, but the steps come from the worker thread and
    // have to be waited for.
    EXPECT_TRUE(eventually([&] { return rig(s)->steps.load() > 0; }));
    // The RAM file is looked for right after this call, so stopAll must have finished writing
    // before it returns.
    set.stopAll();
    EXPECT_EQ(state(set, 0), StationState::Stopped);
    EXPECT_TRUE(std::filesystem::exists(dir.file("top.ram"))); // it ran, so it wrote its RAM file
}

// A slave that does not load stays in the list as a Failed station, so later slaves keep the index
// their Instance line gave them: a.gam is 1, missing.gam 2 and c.gam 3.
TEST_F(InProcessSetTest, AFailedSlaveKeepsItsIndexAndTheNamesFollowTheIndex)
{
    const std::string a = game("a.gam", "TestNetId 1\n");
    const std::string c = game("c.gam", "TestNetId 3\n");
    InProcessSet set;
    InProcessSetOptions options;
    options.startDelayMs = 0;
    testing::internal::CaptureStderr();
    // One missing slave does not make load return false; the set goes on without it and says so on
    // stderr.
    ASSERT_TRUE(set.load(top({"a.gam", "missing.gam", "c.gam"}), options));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[session] " + dir.file("missing.gam") + " did not load: the set runs without it\n"),
              std::string::npos)
        << err;
    ASSERT_EQ(set.stationCount(), 4u);
    EXPECT_EQ(state(set, 2), StationState::Failed);
    EXPECT_EQ(set.station(2).port, -1);
    EXPECT_EQ(set.stationStatus(2).netId, 0);
    // Ports are given out without gaps while station indexes keep theirs: the missing slave took
    // no port, so station 3 has port 2. The port's name still follows the station, hence m3 and
    // not m2.
    EXPECT_EQ(set.station(3).port, 2);
    EXPECT_EQ(set.linkBus().portName(set.station(3).port), "m3");
    EXPECT_EQ(set.linkBus().portName(set.station(1).port), "m1");
    EXPECT_EQ(set.stationStatus(3).netId, 3);
    EXPECT_EQ(set.stationStatus(1).gamePath, a);

    set.run();
    // Slaves start in order, so once station 3 runs, station 1 can be checked without another
    // wait.
    EXPECT_TRUE(eventually([&] { return state(set, 3) == StationState::Running; }));
    EXPECT_EQ(state(set, 1), StationState::Running);
    EXPECT_EQ(state(set, 2), StationState::Failed);
    set.stopAll();
    // Stopping must not turn Failed into Stopped, or the reason the station never ran would be
    // lost.
    EXPECT_EQ(state(set, 2), StationState::Failed);
    EXPECT_EQ(state(set, 3), StationState::Stopped);
    EXPECT_EQ(set.stationStatus(3).gamePath, c);
}

TEST_F(InProcessSetTest, SlavesStartOneStartDelayApart)
{
    game("a.gam");
    game("b.gam");
    // Zero checks that the slaves start with no delay set; 500 ms checks the spacing.
    for (const int64_t delay : {0, 500}) {
        SCOPED_TRACE(delay);
        InProcessSet set;
        InProcessSetOptions options;
        options.startDelayMs = delay;
        ASSERT_TRUE(set.load(top({"a.gam", "b.gam"}), options));
        // Taken before run, so it is no later than the moment the delays count from. The measured
        // differences can only come out longer, which keeps the lower bound below valid on a slow
        // computer.
        const int64_t before = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
        set.run();
        ASSERT_TRUE(eventually([&] { return state(set, 2) == StationState::Running; }));
        for (int n = 1; n <= 2; ++n) {
            // A negative firstStepNs means no step yet, and Running may be seen before the first
            // step is made.
            ASSERT_TRUE(eventually([&] { return rig(set.station(n))->firstStepNs.load() >= 0; }));
            // The start thread's wait never ends before its deadline.
            EXPECT_GE(rig(set.station(n))->firstStepNs.load() - before, n * delay * 1000000) << n;
        }
        set.stopAll();
    }
}

// Stopping has to wake the wait between slave starts. Slaves whose turn had not come end up
// Stopped like the others, but they write no RAM file, since they have no run to record.
TEST_F(InProcessSetTest, StopAllDuringTheDelaysEndsAtOnceAndUnstartedSlavesWriteNothing)
{
    game("a.gam");
    game("b.gam");
    InProcessSet set;
    InProcessSetOptions options;
    options.startDelayMs = int64_t{3600} * 1000; // the test would time out if stopAll waited
    ASSERT_TRUE(set.load(top({"a.gam", "b.gam"}), options));
    set.run();
    // The top box runs without waiting for any start delay, so it has something to save when the
    // stop comes.
    ASSERT_TRUE(eventually([&] { return rig(set.station(0))->steps.load() > 0; }));
    set.stopAll();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(state(set, i), StationState::Stopped) << i;
    EXPECT_TRUE(std::filesystem::exists(dir.file("top.ram")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.ram")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.ram")));
}

// The snapshots option is left at its default here. Save then refuses without a message, without
// holding the set and without touching the caller's string.
TEST_F(InProcessSetTest, SaveWithSnapshotsOffIsFalseAndSilent)
{
    game("a.gam");
    InProcessSet set;
    InProcessSetOptions options;
    options.startDelayMs = 0;
    ASSERT_TRUE(set.load(top({"a.gam"}), options));
    set.run();
    ASSERT_TRUE(eventually([&] { return state(set, 1) == StationState::Running; }));
    // A marker text rather than an empty string, so that even clearing the error would be noticed.
    std::string error = "untouched";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(set.save(&error));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(set.isHeld());
}

// A successful save leaves all machines paused at the moment they were saved, so their states keep
// belonging together. Only releaseHold lets them go on and makes another save possible.
TEST_F(InProcessSetTest, ASavedSetIsHeldUntilReleased)
{
    FakeSnapshots snapshots;
    game("a.gam", "TestNetId 1\n");
    InProcessSet set;
    InProcessSetOptions options;
    options.startDelayMs = 0;
    options.snapshots = true;
    options.writeRamFiles = false;
    ASSERT_TRUE(set.load(top({"a.gam"}), options));
    set.run();
    ASSERT_TRUE(eventually([&] { return state(set, 1) == StationState::Running; }));
    // A pulse in progress: the save runs the machine on to its end first.
    {
        // The lock lives in its own block so that it is given back before save, which has to run
        // this machine on to the end of the pulse.
        TicketLock held(set.station(1).worker->lock());
        set.station(1).machine->pulseSwitch(3);
    }
    testing::internal::CaptureStderr();
    EXPECT_TRUE(set.save());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[session] linked set "), std::string::npos) << err;
    EXPECT_NE(err.find(" saved: the top box and its 1 machines\n"), std::string::npos) << err;
    // One resume state for each station, with the top box first. The set id is made by the save,
    // so only the path in front of it is compared.
    ASSERT_EQ(FakeSnapshots::saved().size(), 2u);
    EXPECT_EQ(FakeSnapshots::saved()[0].substr(0, dir.file("top.gam").size()), dir.file("top.gam"));
    EXPECT_TRUE(set.isHeld());
    for (int i = 0; i < 2; ++i) {
        // The paused flag and the quiet moment belong to the machine, so they are read under its
        // worker lock even though the set is held.
        TicketLock held(set.station(i).worker->lock());
        EXPECT_TRUE(set.station(i).machine->host().setPaused) << i;
        EXPECT_TRUE(set.station(i).machine->atQuietMoment()) << i;
    }

    std::string error;
    testing::internal::CaptureStderr();
    // Saving a set that is already held is refused silently, and the count of saved states stays
    // at 2.
    EXPECT_FALSE(set.save(&error));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(FakeSnapshots::saved().size(), 2u);

    // Releasing clears setPaused on the machines. The save that follows is accepted again and adds
    // two more states, 4 in total.
    set.releaseHold();
    EXPECT_FALSE(set.isHeld());
    {
        TicketLock held(set.station(1).worker->lock());
        EXPECT_FALSE(set.station(1).machine->host().setPaused);
    }
    testing::internal::CaptureStderr();
    EXPECT_TRUE(set.save());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(FakeSnapshots::saved().size(), 4u);
}

// No FakeSnapshots here, so the default hooks are in place and the save gets no state from the top
// box. This failure comes after the machines were paused and the set stays held, unlike the
// failure to reach a quiet moment in the next test.
TEST_F(InProcessSetTest, ASaveWithoutPortableStateLeavesTheSetHeld)
{
    game("a.gam");
    InProcessSet set;
    InProcessSetOptions options;
    options.startDelayMs = 0;
    options.snapshots = true;
    options.writeRamFiles = false;
    ASSERT_TRUE(set.load(top({"a.gam"}), options));
    set.run();
    ASSERT_TRUE(eventually([&] { return state(set, 1) == StationState::Running; }));
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(set.save(&error));
    // The whole output is compared, so the save must stop at the first machine that fails: a.gam
    // gets no line of its own.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[session] the set is not saved as one (it boots next time): top.gam: no portable state\n");
    EXPECT_EQ(error, "top.gam: no portable state");
    EXPECT_TRUE(set.isHeld());
    // A failed save counts as a hold too: trying again is refused until releaseHold is called.
    EXPECT_FALSE(set.save(&error));
    set.releaseHold();
    EXPECT_FALSE(set.isHeld());
}

// A machine with this clock is not run on to a quiet moment by the save. With a pulse still open
// the save therefore fails, and it must undo the pauses it has already made.
TEST_F(InProcessSetTest, ASlowClockIsHeldAtOnceAndFailsWhenNotQuiet)
{
    FakeSnapshots snapshots;
    game("slow.gam", "TestClock 500\n");
    InProcessSet set;
    InProcessSetOptions options;
    options.startDelayMs = 0;
    options.snapshots = true;
    options.writeRamFiles = false;
    ASSERT_TRUE(set.load(top({"slow.gam"}), options));
    set.run();
    ASSERT_TRUE(eventually([&] { return state(set, 1) == StationState::Running; }));
    SetStation& slow = set.station(1);
    slow.worker->setPaused(true); // only the save could run it now
    uint64_t steps = 0;
    {
        // The pulse and the step count are taken under one lock, so no step can slip in between
        // them.
        TicketLock held(slow.worker->lock());
        slow.machine->pulseSwitch(3);
        steps = rig(slow)->steps.load();
    }
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(set.save(&error));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "slow.gam did not come to a quiet moment within 2 s");
    EXPECT_NE(err.find(error), std::string::npos);
    EXPECT_FALSE(set.isHeld());
    // Held to the end of the test. It is declared after the set, so it is released before the set
    // is destroyed.
    TicketLock held(slow.worker->lock());
    EXPECT_EQ(rig(slow)->steps.load(), steps);    // no quiet-moment run
    EXPECT_FALSE(slow.machine->host().setPaused); // every hold taken is released
    EXPECT_FALSE(set.station(0).machine->host().setPaused);
    // The top box has no saved state either: nothing is written until the whole set is quiet, so
    // no half-saved set is left behind.
    EXPECT_TRUE(FakeSnapshots::saved().empty());
}

TEST_F(InProcessSetTest, ResumeCheck)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> resumes; // game file name -> set id it resumed under
        // 0 when the top box did not resume, 1 when all stations resumed under its set id, 2 when
        // the top box resumed but a slave did not follow.
        int state;
        const char* message; // null: none
    };
    // In the messages a letter in braces stands for that game's full path, which is known only
    // once the directory exists. Slaves are checked in station order, so with a.gam absent and
    // b.gam under S2 the message names a.gam.
    const Case cases[] = {
        {"all resumed", {{"top.gam", "S1"}, {"a.gam", "S1"}, {"b.gam", "S1"}}, 1, nullptr},
        {"a slave under another id",
         {{"top.gam", "S1"}, {"a.gam", "S1"}, {"b.gam", "S2"}},
         2,
         "[session] linked set S1 not resumed: {b} did not resume from it - the set boots\n"},
        {"the first that fails names itself",
         {{"top.gam", "S1"}, {"b.gam", "S2"}},
         2,
         "[session] linked set S1 not resumed: {a} did not resume from it - the set boots\n"},
        {"the top box did not resume", {{"a.gam", "S1"}, {"b.gam", "S1"}}, 0, nullptr},
    };
    game("a.gam");
    game("b.gam");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case empties the tables, so no set id is carried over from the
        // case before.
        FakeSnapshots snapshots;
        for (const auto& [name, id] : c.resumes)
            FakeSnapshots::resumes()[dir.file(name)] = id;
        InProcessSet set;
        InProcessSetOptions options;
        options.snapshots = true;
        options.writeRamFiles = false;
        // So long a delay that a slave can be Running right after run only if a resumed set skips
        // the start delays.
        options.startDelayMs = int64_t{3600} * 1000;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(set.load(top({"a.gam", "b.gam"}), options));
        // The loader writes to stderr as well, so its lines are dropped before the exact
        // comparison.
        const std::string err = sessionLines(testing::internal::GetCapturedStderr());
        EXPECT_EQ(set.resumeState(), c.state);
        if (c.message) {
            std::string expected = c.message;
            const size_t at = expected.find('{');
            // Replaces the three characters of a mark such as {b} with the full path of b.gam. The
            // letter is read while the argument is built, before the text changes.
            expected.replace(at, 3, dir.file(std::string(1, expected[at + 1]) + ".gam"));
            EXPECT_EQ(err, expected);
        } else {
            EXPECT_EQ(err.find("not resumed"), std::string::npos) << err;
        }
        testing::internal::CaptureStderr();
        set.run();
        const std::string runErr = testing::internal::GetCapturedStderr();
        if (c.state == 1) {
            // The count in the message leaves out the top box: three stations, 2 machines.
            EXPECT_EQ(runErr, "[session] linked set S1 resumed: the top box and its 2 machines run\n");
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(state(set, i), StationState::Running) << i;
                TicketLock held(set.station(i).worker->lock());
                EXPECT_FALSE(set.station(i).machine->host().setPaused) << i;
            }
        } else if (c.state == 2) {
            EXPECT_EQ(state(set, 0), StationState::Loaded); // the caller loads it again to boot
        } else {
            // Without a resumed top box this is a normal boot: the top box starts at once and the
            // slaves wait for their turn, whatever they resumed themselves.
            EXPECT_EQ(state(set, 0), StationState::Running);
            EXPECT_EQ(state(set, 1), StationState::Loaded); // a day's start delay ahead
        }
        set.stopAll();
    }
}

TEST_F(InProcessSetTest, HubBytesReachSlavesByNetId)
{
    game("a.gam", "TestNetId 1\n");
    game("b.gam", "TestNetId 2\n");
    InProcessSet set;
    InProcessSetOptions options;
    options.startDelayMs = 0;
    options.writeRamFiles = false;
    ASSERT_TRUE(set.load(top({"a.gam", "b.gam"}), options));
    set.run();
    ASSERT_TRUE(eventually([&] { return state(set, 2) == StationState::Running; }));
    EXPECT_EQ(set.stationStatus(2).netId, 2);
    // Returns a copy made under the lock, so the test never looks at the list while the worker
    // adds to it.
    const auto received = [&](int i) {
        TicketLock held(set.station(i).worker->lock());
        return rig(set.station(i))->received;
    };
    {
        TicketLock held(set.station(0).worker->lock());
        // The last value is the net id of the receiver, here 2 for b.gam. The data 0x5A and the
        // param 7 must arrive unchanged.
        rig(set.station(0))->toSend.push_back({12, 0x5A, 7, 2});
    }
    ASSERT_TRUE(eventually([&] { return !received(2).empty(); }));
    const std::vector<TTestRig::Received> got = received(2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].channel, 2);
    EXPECT_EQ(got[0].data, 0x5A);
    EXPECT_EQ(got[0].param, 7);
    EXPECT_TRUE(received(1).empty());
    // The port's counter shows that the message never reached a.gam's port, rather than being
    // delivered and then ignored by the rig.
    EXPECT_EQ(set.linkBus().counters(set.station(1).port).received, 0u);

    {
        TicketLock held(set.station(1).worker->lock());
        rig(set.station(1))->toSend.push_back({11, 0x11, 0, 2}); // a slave reaches only the hub
    }
    ASSERT_TRUE(eventually([&] { return !received(0).empty(); }));
    EXPECT_EQ(received(0)[0].data, 0x11);
    // Checked after the top box has its message: station 2 still holds only the earlier one,
    // although the slave had addressed net id 2.
    EXPECT_EQ(received(2).size(), 1u);
    set.stopAll();
}

// Of 17 slaves the first 15 are kept, which makes 16 stations with the top box. Station 15 is
// therefore s14.gam, while s15.gam and s16.gam each get a message; the load itself succeeds.
TEST_F(InProcessSetTest, AtMostFifteenSlaves)
{
    std::vector<std::string> slaves;
    for (int i = 0; i < 17; ++i) {
        slaves.push_back("s" + std::to_string(i) + ".gam");
        game(slaves.back());
    }
    InProcessSet set;
    InProcessSetOptions options;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(set.load(top(slaves), options));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(set.stationCount(), 16u);
    EXPECT_EQ(set.stationStatus(15).gamePath, dir.file("s14.gam"));
    EXPECT_NE(err.find(dir.file("s15.gam") + " is left out"), std::string::npos) << err;
    EXPECT_NE(err.find(dir.file("s16.gam") + " is left out"), std::string::npos) << err;
}

// Unlike a missing slave, a missing top box makes load return false. Its station remains, so the
// state can still be asked for, and run on such a set leaves it Failed.
TEST_F(InProcessSetTest, TheTopBoxThatDoesNotLoad)
{
    InProcessSet set;
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(set.load(dir.file("none.gam"), InProcessSetOptions{}, &error));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "cannot load " + dir.file("none.gam"));
    ASSERT_EQ(set.stationCount(), 1u);
    EXPECT_EQ(state(set, 0), StationState::Failed);
    set.run();
    EXPECT_EQ(state(set, 0), StationState::Failed);
}

TEST_F(InProcessSetTest, TestMachinesMayRunAsASet)
{
    game("a.gam");
    std::string error;
    EXPECT_TRUE(checkInProcessSet(top({"a.gam"}), error)) << error;
    std::ofstream(dir.file("b.gam")) << "System spACE\n";
    // The same top.gam is written again with a second slave. One board that cannot share the
    // process is enough to refuse the set, and the message gives that game's full path.
    EXPECT_FALSE(checkInProcessSet(top({"a.gam", "b.gam"}), error));
    EXPECT_EQ(error, dir.file("b.gam") + ": the spACE board cannot yet run as one machine among several");
}

TEST(CountGameInstances, CountsWholeLinesWhoseFirstWordIsInstance)
{
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        unsigned count;
    };
    const Case cases[] = {
        {"plain", "System X\nInstance \"a.gam\"\nInstance \"b.gam\"\n", 2},
        {"blanks before the word", "  \tInstance \"a.gam\"\r\n", 1},
        {"the word alone, no line end", "Instance", 1},
        {"Instances is another word", "Instances 3\n", 0},
        {"letter case counts", "instance \"a.gam\"\n", 0},
        {"a long line's tail is no line",
         "Comment " + std::string(1015, 'x') + "Instance \"a.gam\"\nInstance \"b.gam\"\n", 1},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("g.gam");
        // Binary mode keeps CR LF and a missing line end exactly as the case gives them.
        std::ofstream(path, std::ios::binary) << c.text;
        EXPECT_EQ(countGameInstances(path), c.count);
    }
    // A file that cannot be opened counts as having no instances; it is not an error.
    EXPECT_EQ(countGameInstances(dir.file("missing.gam")), 0u);
}
