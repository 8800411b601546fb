// The ELECTRO machine end to end: a node list and game file of the test's own load through the
// game loader, and the machine is read back through the host's outputs.
#include "machine/loader/tests/loaderfixture.h"

#include "base/debugreport.h"
#include "base/testsupport/scopedenv.h"
#include "drivers/telectro20.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace loadertest;

namespace {

// Switch 0 lights lamp 0 (which has a looping on-sound); a 60-rpm motor turns a cam "0-180"
// whose contact lights lamp 1; switch 1 counts a three-step credit counter up; switches 2 and 3
// step an end-stopped three-position stepper down and up.
const char* kCircuit = R"(Rail "Supply" "T" 24
End Rail
Rail "Ground" "G" 0
End Rail
Switch "S0" 0
  Contact "K" "c" "no" "nc"
  End Contact
End Switch
Switch "S1" 0
  Contact "K" "c" "no" "nc"
  End Contact
End Switch
Switch "S2" 0
  Contact "K" "c" "no" "nc"
  End Contact
End Switch
Switch "S3" 0
  Contact "K" "c" "no" "nc"
  End Contact
End Switch
Lamp "L0" "a" "b" 24 100
  SoundOn 0
End Lamp
Lamp "L1" "a" "b" 24 100
End Lamp
Motor "M" "p" "n" 24 50 60 0
  Cam "C" "0-180"
    Contact "K" "c" "no" "nc"
    End Contact
  End Cam
End Motor
CreditCounter "CC" 3 1
  Solenoid "Add" "a" "b" 24 50 0
  End Solenoid
End CreditCounter
Stepper "St" 3 1
  Solenoid "Up" "a" "b" 24 50 0
  End Solenoid
  Solenoid "Down" "a" "b" 24 50 0
  End Solenoid
End Stepper
Connections 0
  Node "Supply.T" Rail
  Node "S0.K.c" Switch.Contact
  Node "S1.K.c" Switch.Contact
  Node "S2.K.c" Switch.Contact
  Node "S3.K.c" Switch.Contact
  Node "M.p" Motor
  Node "M.C.K.c" Motor.Cam.Contact
End Connections
Connections 0
  Node "Ground.G" Rail
  Node "L0.b" Lamp
  Node "L1.b" Lamp
  Node "M.n" Motor
  Node "CC.Add.b" CreditCounter.Solenoid
  Node "St.Up.b" Stepper.Solenoid
  Node "St.Down.b" Stepper.Solenoid
End Connections
Connections 0
  Node "S0.K.no" Switch.Contact
  Node "L0.a" Lamp
End Connections
Connections 0
  Node "M.C.K.no" Motor.Cam.Contact
  Node "L1.a" Lamp
End Connections
Connections 0
  Node "S1.K.no" Switch.Contact
  Node "CC.Add.a" CreditCounter.Solenoid
End Connections
Connections 0
  Node "S2.K.no" Switch.Contact
  Node "St.Down.a" Stepper.Solenoid
End Connections
Connections 0
  Node "S3.K.no" Switch.Contact
  Node "St.Up.a" Stepper.Solenoid
End Connections
)";

constexpr int kMs = 1000; // machine cycles in a millisecond at 1 MHz

// Writes the circuit and its game file into a folder of its own, then lets each test load, advance
// the machine and work its switches. SetUp does not load, so a test may first replace circuit.txt.
// Time moves only through run, which makes the millisecond counts in the tests exact from the load
// onwards.
struct ElectroGame : testing::Test {
    void SetUp() override
    {
        // The log switch is read once per process: every test of this binary that loads an
        // ELECTRO game sees it on.
        env.set("ELECTRO_LOG", "1");
        // Only texts sent with the report code are kept; anything else passing through the sink is
        // ignored.
        debugger::setReportSink([this](int code, const std::string& text) {
            if (code == debugger::kReportCode)
                reports.push_back(text);
        });
        writeBytes(dir.file("circuit.txt"), kCircuit);
        writeBytes(dir.file("electro.gam"), "System ELECTRO\r\nGame Electro\r\nROM circuit.txt\r\n");
    }
    // The sink captures this fixture, so it has to be taken out before the fixture is destroyed,
    // or a later report would write through a dangling pointer.
    void TearDown() override { debugger::setReportSink(nullptr); }

    // Takes a file name within the test's folder and leaves the console text of this load in out,
    // replacing that of the load before, whether it succeeds or fails.
    bool load(const std::string& gam)
    {
        testing::internal::CaptureStderr();
        const bool ok = loadGame(*m.host, dir.file(gam));
        out = testing::internal::GetCapturedStderr();
        return ok;
    }
    // Gives null when the host has no driver or one of another type; looked up on each call, so it
    // follows a change of driver.
    TELECTRO20* driver() const { return dynamic_cast<TELECTRO20*>(m.host->driver()); }
    void run(int ms) { m.host->runSlice(ms * kMs); }
    // Switches are read every 20 ms, so 40 ms down and 40 ms up each span two reads. The machine
    // sees both edges, and presses in a row stay separate pulses.
    void press(int sw, int holdMs = 40)
    {
        m.host->setSwitch(sw, true);
        run(holdMs);
        m.host->setSwitch(sw, false);
        run(40);
    }

    testsupport::ScopedEnv env;
    testsupport::TempDir dir;
    Machine m;
    std::string out;
    std::vector<std::string> reports;
};

TEST_F(ElectroGame, LoadsThroughTheLoaderWithItsLogLine)
{
    ASSERT_TRUE(load("electro.gam")) << m.host->lastLoadError();
    TELECTRO20* d = driver();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(m.host->clockRate(), 1000000);
    EXPECT_TRUE(d->listLoaded);
    // The 20 nodes include the nested ones: 2 rails, 4 switches with 4 contacts, 2 lamps, the
    // motor with its cam and contact, the counter with 1 solenoid and the stepper with 2. The 7
    // groups are the Connections blocks.
    const std::string line = "[electro] node list " + dir.file("circuit.txt") +
                             ": loaded, 20 nodes, 7 groups (switches 4 relays 0 lamps 2 motors 1 reel "
                             "motors 0 meters 0)";
    EXPECT_NE(out.find(line + "\n"), std::string::npos) << out;
    EXPECT_EQ(m.host->emDescription(), line);
    EXPECT_EQ(m.host->emModel(), &d->model); // the default machine lends its circuit out
    EXPECT_EQ(d->nodeListPath(), dir.file("circuit.txt"));
}

TEST_F(ElectroGame, SwitchesAreReadEvery20MsAndPartsMovedEveryMs)
{
    ASSERT_TRUE(load("electro.gam")) << m.host->lastLoadError();
    run(1000);
    // 1000 ms at one read every 20 ms gives 50 switch samples, against 1000 motor ticks at one a
    // millisecond; the cycle count shows that the slice neither overran nor fell short.
    EXPECT_EQ(driver()->swSamples, 50u);
    EXPECT_EQ(driver()->motorTicks, 1000u);
    EXPECT_EQ(driver()->cycles64, 1000000u);
}

TEST_F(ElectroGame, SwitchZeroLightsLampZeroWithItsSound)
{
    ASSERT_TRUE(load("electro.gam")) << m.host->lastLoadError();
    // A sample of the test's own in place of the effect's WAV file.
    Z20SoundManager& sm = *m.host->soundManager();
    // 4000 values at 16000 a second last 250 ms, far longer than the lamp is lit here, so the
    // voice cannot run out by itself before the switch is released.
    sm.fxSamples[0].data.assign(4000, 1000);
    sm.fxSamples[0].rate = 16000;
    sm.fxSamples[0].loaded = 1;
    // Stopping at 30 ms puts the switch change between two reads. The next read is at 40 ms,
    // inside the 19 ms that follow and take the machine to 49 ms; the release is then seen at 60
    // ms.
    run(30);
    EXPECT_FALSE(m.host->lampOn(0));
    m.host->setSwitch(0, true);
    run(19); // the switch is read at the next 20 ms boundary
    EXPECT_TRUE(m.host->lampOn(0));
    z20em::WavRec& on = driver()->model.lists[z20em::LLamps][0]->onSnd;
    ASSERT_NE(on.voice, nullptr);
    // The voice is kept in a local pointer because the lamp's own pointer is null after the
    // release, while the voice must still be inspected to see that it was told to end.
    Z20SoundManager::Voice* voice = on.voice;
    EXPECT_EQ(voice->state, 3);
    EXPECT_EQ(voice->loop, 1); // "Motor On" loops while its node stays on
    m.host->setSwitch(0, false);
    run(20);
    EXPECT_FALSE(m.host->lampOn(0));
    EXPECT_EQ(voice->state, 4); // told to end
    EXPECT_EQ(voice->loop, 0);
    EXPECT_EQ(on.voice, nullptr);
}

TEST_F(ElectroGame, CamOfA60RpmMotorTogglesItsLampEvery360Ms)
{
    ASSERT_TRUE(load("electro.gam")) << m.host->lastLoadError();
    // 60 rpm is 2.77 ms a degree, truncated to 2: the cam's half turn takes 360 ms.
    struct Case {
        int atMs;
        bool lit;
    };
    // Each pair lies 1 ms either side of a change at 360, 720 and 1080 ms: 180 degrees at 2 ms
    // each. The lamp is dark for the first half turn and lit for the second.
    const Case cases[] = {{359, false}, {361, true}, {719, true}, {721, false}, {1079, false}, {1081, true}};
    int now = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atMs);
        // The case times count from the load, so only the difference is run: from 359 to 361 that
        // is 2 ms.
        run(c.atMs - now);
        now = c.atMs;
        EXPECT_EQ(m.host->lampOn(1), c.lit);
    }
}

TEST_F(ElectroGame, CounterStopsAtItsMaximumAndEndStoppedStepperDoesNotWrap)
{
    ASSERT_TRUE(load("electro.gam")) << m.host->lastLoadError();
    // The static casts are right only because each list holds nodes of the one kind its index
    // names; the index and the type must be changed together.
    auto* cc = static_cast<z20em::CreditCounter*>(driver()->model.lists[z20em::LCreditCounters][0]);
    auto* st = static_cast<z20em::Stepper*>(driver()->model.lists[z20em::LSteppers][0]);
    struct Case {
        const char* name;
        int sw;
        int presses;
        int count, pos;
    };
    // The cases build on each other, since count and position carry over. The counter goes from 2
    // with three more presses to 3, not 5. The stepper has positions 0 to 2, so four presses up
    // end at 2 and one down gives 1. Each row also checks that the other part did not move.
    const Case cases[] = {
        {"counter counts", 1, 2, 2, 0},          {"counter stops at 3", 1, 3, 3, 0},
        {"stepper down at 0 stays", 2, 2, 3, 0}, {"stepper up to its end", 3, 4, 3, 2},
        {"stepper down once", 2, 1, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.presses; ++i)
            press(c.sw);
        EXPECT_EQ(cc->count, c.count);
        EXPECT_EQ(st->pos, c.pos);
    }
}

TEST_F(ElectroGame, MissingOrEmptyNodeListFailsTheLoadAndKeepsTheRunningGame)
{
    ASSERT_TRUE(load("electro.gam")) << m.host->lastLoadError();
    TSystem* running = m.host->driver();
    // A list of nothing but white space counts as empty, so the file is given a blank and a line
    // end here.
    writeBytes(dir.file("empty.txt"), " \r\n");
    struct Case {
        const char* gam;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"missing.gam", "System ELECTRO\r\nROM absent.txt\r\n", "the node list absent.txt cannot be opened"},
        {"empty.gam", "System ELECTRO\r\nROM empty.txt\r\n", "the node list empty.txt is empty"},
        {"none.gam", "System ELECTRO\r\nGame None\r\n", "the game file (.gam) names no node list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gam);
        // Emptied for each case, so that exactly one report can be demanded of each failed load.
        reports.clear();
        writeBytes(dir.file(c.gam), c.text);
        EXPECT_FALSE(load(c.gam));
        // Only the start of the message is compared, which leaves room for further text after it;
        // the report must match the whole message.
        EXPECT_EQ(m.host->lastLoadError().rfind(c.error, 0), 0u) << m.host->lastLoadError();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], m.host->lastLoadError());
        // A failed load must leave the same driver object, the old game path and the old circuit
        // in place. The driver is compared by address, so a rebuilt board of the same game would
        // not pass.
        EXPECT_EQ(m.host->driver(), running);
        EXPECT_EQ(m.host->gameFilePath(), dir.file("electro.gam"));
        EXPECT_EQ(m.host->emModel(), &driver()->model);
    }
    // The running game goes on.
    m.host->setSwitch(0, true);
    // 20 ms is one full read period, so the switch is read once within it wherever the machine
    // stood when the loads failed.
    run(20);
    EXPECT_TRUE(m.host->lampOn(0));
}

TEST_F(ElectroGame, DamagedListAndNodesPastTheTablesAreReportedOnce)
{
    std::string text = kCircuit;
    text += "Bogus \"x\"\r\n";
    // The circuit already has 4 switches, so 30 more make 34, 2 past the table of 32. It has no
    // meters, so the 17 added below go 1 past the table of 16.
    for (int i = 0; i < 30; ++i)
        text += "Switch \"X" + std::to_string(i) + "\" 0\r\nEnd Switch\r\n";
    for (int i = 0; i < 17; ++i)
        text += "Meter \"Mt" + std::to_string(i) + "\" \"a\" \"b\" 24 10\r\nEnd Meter\r\n";
    writeBytes(dir.file("circuit.txt"), text);
    ASSERT_TRUE(load("electro.gam")) << m.host->lastLoadError();
    // Counts reports equal to the whole text, so a repeated report shows up as 2 and a differently
    // worded one as 0.
    auto has = [this](const std::string& s) { return std::count(reports.begin(), reports.end(), s); };
    EXPECT_EQ(has("Invalid Type Bogus"), 1);
    EXPECT_EQ(has("2 switches past the machine's 32 are ignored"), 1);
    EXPECT_EQ(has("1 meters past the machine's 16 are ignored"), 1);
    // Running on for 100 ms and counting again shows that the report belongs to the load and is
    // not repeated as the machine ticks.
    run(100);
    EXPECT_EQ(has("2 switches past the machine's 32 are ignored"), 1);
}

} // namespace

namespace {

// Puts a smaller circuit in place of the fixture's before loading: switch 0 feeds a single meter,
// so one press is one pulse.
TEST_F(ElectroGame, MeterPulsesCountOnTheMachinesMeters)
{
    writeBytes(dir.file("circuit.txt"), R"(Rail "Supply" "T" 24
End Rail
Rail "Ground" "G" 0
End Rail
Switch "S0" 0
  Contact "K" "c" "no" "nc"
  End Contact
End Switch
Meter "In" "a" "b" 24 100
End Meter
Connections 0
  Node "Supply.T" Rail
  Node "S0.K.c" Switch.Contact
End Connections
Connections 0
  Node "S0.K.no" Switch.Contact
  Node "In.a" Meter
End Connections
Connections 0
  Node "Ground.G" Rail
  Node "In.b" Meter
End Connections
)");
    ASSERT_TRUE(load("electro.gam")) << m.host->lastLoadError();
    // Set after the load, on the running machine. With a value of 10, three pulses must raise the
    // total by 30; only the difference is checked, so whatever the total began with does not
    // matter.
    m.host->meterValues[0] = 10; // meter 0 counts 10 in
    const int32_t before = m.host->meters().totalIn;
    for (int i = 0; i < 3; ++i)
        press(0);
    EXPECT_EQ(driver()->meterBank.counted[0], 3u);
    EXPECT_EQ(m.host->meters().totalIn - before, 30);
}

} // namespace

namespace {

// A game without a layout fits no reel; the line still shows the five reel positions.
TEST_F(ElectroGame, WithoutALayoutNoReelIsFittedAndTheLineShowsFivePositions)
{
    ASSERT_TRUE(load("electro.gam")) << m.host->lastLoadError();
    TELECTRO20* d = driver();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->reels.fitted, 0);
    // The machine runs for 50 ms before its status line is read, so the zeros are those of a
    // running machine and not just of a fresh one.
    run(50);
    const std::string line = m.host->board.status.debug();
    EXPECT_NE(line.find(" | reels 0 0 0 0 0 moves="), std::string::npos) << line;
    // Tested before the loop because the loop calls it. All 12 reel numbers are asked for, more
    // than the five shown in the line, and each must answer 0 although no reel is fitted.
    ASSERT_TRUE(m.host->board.reels.position);
    for (int reel = 0; reel < 12; ++reel)
        EXPECT_EQ(m.host->board.reels.position(reel), 0) << reel;
}

} // namespace
