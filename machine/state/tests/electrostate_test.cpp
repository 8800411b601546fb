// The ELECTRO machine on a node list of the test's own with every node class: saved at a random
// moment and loaded into a freshly built machine, both run on alike; the model refuses a snapshot
// of another wiring, a node class it does not know, and stored positions out of range.
#include "base/testsupport/tempdir.h"
#include "drivers/telectro20.h"
#include "machine/state/driverstate.h"
#include "machine/state/electro_generated.h"
#include "machine/state/sound_generated.h"
#include "machine/state/statesteps.h"
#include "machine/state/tests/roundtrip.h"
#include "machine/state/tests/stateschema.h"
#include "sound/core/soundmanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Start feeds the motor Main, whose cam contact CK in turn feeds the relay, the stepper, the meter
// and the credit counter; the relay contact feeds L2 through the resistor and the diode. Door
// feeds the reel stop, the hopper motor and the bell. Eight connection groups join them. Full
// names matter: R1 is the relay, RM.R1 the reel.
const char* kElectroStateList = R"(Rail "Supply" "T" 24
End Rail
Rail "Ground" "G" 0
End Rail
Switch "Start" 0
  SoundOn 3
  Contact "K1" "c" "no" "nc"
  End Contact
End Switch
Switch "Door" 0
  Contact "DK" "c" "no" "nc"
  End Contact
End Switch
Motor "Main" "m1" "m2" 24 50 10 90
  SoundOff 4
  Cam "Cam1" "10-60, 120-200, 300-310"
    Contact "CK" "c" "no" "nc"
    End Contact
  End Cam
  Wiper "W" 4 10
  End Wiper
End Motor
Lamp "L1" "A" "B" 24 100
End Lamp
Lamp "L2" "A" "B" 24 100
End Lamp
Relay "R1" "1" "2" 24 200
  Contact "RK" "c" "no" "nc"
  End Contact
End Relay
Meter "M1" "1" "2" 24 300
End Meter
Bell "B1" "1" "2" 24 20
End Bell
Solenoid "S1" "1" "2" 24 60
End Solenoid
Fuse "F1" "1" "2" 5
End Fuse
Hopper "H"
  Motor "HM" "1" "2" 24 10 30
  End Motor
  Contact "HK" "c" "no" "nc"
  End Contact
End Hopper
Stepper "St" 10 0
  Solenoid "Up" "1" "2" 24 50 0
  End Solenoid
  Solenoid "Down" "1" "2" 24 50 1
  End Solenoid
  Contact "SK" "c" "no" "nc"
  End Contact
  Wiper "SW"
  End Wiper
End Stepper
CreditCounter "CC" 99 0
  Solenoid "Add" "1" "2" 24 50 0
  End Solenoid
End CreditCounter
ReelMech "RM"
  Motor "RMM" "1" "2" 24 10 30 -1
  End Motor
  ReelMotor "RMot" "1" "2" "3" 24 10 30
  End ReelMotor
  Reel "R1" 20
    Solenoid "Stop" "1" "2" 24 50
    End Solenoid
    ReelWiper "RW" 4
      WiperContact "WC0"
      End WiperContact
      WiperContact "WC1"
      End WiperContact
    End ReelWiper
  End Reel
End ReelMech
Capacitor "C1" "1" "2" 470
End Capacitor
Resistor "Rs" "1" "2" 33
End Resistor
Diode "D1" "1" "2"
End Diode
Connections 0
  Node "Supply.T" Rail
  Node "Start.K1.c" Switch.Contact
  Node "Door.DK.c" Switch.Contact
  Node "Main.Cam1.CK.c" Motor.Cam.Contact
  Node "RM.RMM.1" ReelMech.Motor
  Node "R1.RK.c" Relay.Contact
End Connections
Connections 0
  Node "Start.K1.no" Switch.Contact
  Node "Main.m1" Motor
  Node "L1.A" Lamp
  Node "C1.1" Capacitor
End Connections
Connections 0
  Node "Main.Cam1.CK.no" Motor.Cam.Contact
  Node "R1.1" Relay
  Node "St.Up.1" Stepper.Solenoid
  Node "M1.1" Meter
  Node "CC.Add.1" CreditCounter.Solenoid
End Connections
Connections 0
  Node "Door.DK.no" Switch.Contact
  Node "RM.R1.Stop.1" ReelMech.Reel.Solenoid
  Node "HM.1" Hopper.Motor
  Node "B1.1" Bell
End Connections
Connections 0
  Node "R1.RK.no" Relay.Contact
  Node "Rs.1" Resistor
End Connections
Connections 0
  Node "Rs.2" Resistor
  Node "D1.1" Diode
End Connections
Connections 0
  Node "D1.2" Diode
  Node "L2.A" Lamp
End Connections
Connections 0
  Node "Ground.G" Rail
  Node "Main.m2" Motor
  Node "L1.B" Lamp
  Node "L2.B" Lamp
  Node "R1.2" Relay
  Node "St.Up.2" Stepper.Solenoid
  Node "M1.2" Meter
  Node "CC.Add.2" CreditCounter.Solenoid
  Node "RM.R1.Stop.2" ReelMech.Reel.Solenoid
  Node "RM.RMM.2" ReelMech.Motor
  Node "HM.2" Hopper.Motor
  Node "B1.2" Bell
  Node "C1.2" Capacitor
End Connections
)";

// The machine with its own sound manager (the host's, which plays the node sounds), saved and
// loaded together.
struct ElectroStateMachine {
    // The list is written to its file before the driver is built on that path, and sounds and
    // switch inputs are attached before the load and the reset. The driver keeps working with
    // members of this object and the reporter captures its address, so a machine must stay where
    // it was built.
    explicit ElectroStateMachine(const std::string& list = kElectroStateList)
    {
        std::ofstream(dir.file("list.txt"), std::ios::binary) << list;
        roms = {dir.file("list.txt")};
        d = std::make_unique<TELECTRO20>(dir.path() + "/game.", dir.path() + "/", &roms);
        d->model.reporter = [this](const char* text) { reports.push_back(text); };
        // These are the sounds the list names: SoundOn 3 of Start and SoundOff 4 of Main. 900
        // samples at 16000 a second last about 56 ms, so a save can fall in the middle of one. The
        // offset of 11 per sound number makes the two differ: they begin at 33 and 44.
        for (int s : {3, 4}) {
            auto& fx = sm.fxSamples[static_cast<std::size_t>(s)];
            fx.data.resize(900);
            for (std::size_t i = 0; i < fx.data.size(); ++i)
                fx.data[i] = static_cast<std::int16_t>((i * 37 + static_cast<std::size_t>(s) * 11) % 3000);
            fx.rate = 16000;
            fx.loaded = 1;
        }
        d->sm = &sm;
        d->setSwitchInputs(matrix.data());
        d->load_intelhex();
        d->hard_reset();
    }
    // Runs ms machine milliseconds, mixing the node sounds of each.
    void runMs(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            for (int k = 0; k < TELECTRO20::kPartsPeriod; ++k)
                d->step();
            // 16 samples at 16000 a second are one millisecond, the same time as the steps above.
            std::vector<float> out(16, 0.0f);
            sm.mixVoices(out.data(), 16, 16000);
            mix.insert(mix.end(), out.begin(), out.end());
        }
    }
    void setSwitch(int sw, bool on)
    {
        auto& b = matrix[static_cast<std::size_t>(sw / 8)];
        // Eight switches share a byte: switch 1 is mask 2 of byte 0.
        b = static_cast<uint8_t>(on ? b | (1u << (sw % 8)) : b & ~(1u << (sw % 8)));
    }
    statetest::Saved save()
    {
        statetest::Saved s;
        SnapshotArchive ar(SnapshotArchive::Save);
        ar.attachOutput(s.bytes);
        visitAll(ar);
        s.schema = ar.schema;
        s.error = ar.error;
        s.busy = ar.busy;
        return s;
    }
    // Runs one reading pass and returns its first error, empty on success. Bytes left over after
    // the last field count as an error too, since the snapshot and the machine then disagree on
    // the layout.
    std::string read(std::uint32_t mode, const statetest::Saved& s)
    {
        SnapshotArchive ar(mode);
        ar.attachInput(s.bytes.data(), s.bytes.size(), &s.schema);
        visitAll(ar);
        ar.finish();
        std::string error = ar.error;
        if (error.empty() && ar.position != s.bytes.size())
            error = "trailing bytes";
        // Fixups run only after a load that succeeded. After a failed one they are dropped, so
        // that none is left to run with a later load.
        if (mode == SnapshotArchive::Load) {
            if (error.empty())
                runPostLoadFixups();
            else
                clearPostLoadFixups();
        }
        return error;
    }
    // Saving and reading share this one order, driver first and sound manager second; the bytes
    // can be read back only in the order they were written.
    void visitAll(SnapshotArchive& ar)
    {
        EXPECT_TRUE(visitDriver(ar, *d));
        ar.pushName("sm");
        ar.visit(sm);
        ar.popName();
    }
    z20em::Node* node(const std::string& name) const
    {
        for (z20em::Node* n : d->model.lists[z20em::LAll])
            if (n->fullName() == name)
                return n;
        return nullptr;
    }

    // The order of the members matters: d is declared after the folder, the ROM list, the matrix,
    // the reports and the sound manager, so it is destroyed before what it was given.
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::array<uint8_t, 32> matrix{};
    std::vector<std::string> reports;
    Z20SoundManager sm;
    std::unique_ptr<TELECTRO20> d;
    std::vector<float> mix;
};

// Presses and releases both switches on a fixed pattern over ms milliseconds.
void electroStateScript(ElectroStateMachine& m, int ms)
{
    // Time starts at 0 on each call, so two machines given the same call see the same inputs.
    // Switch 0 is on for 1400 ms and off for 700; switch 1 is off for 1100 ms, then on for 1100.
    // The time runs in steps of 10 ms, so 305 ms become 310.
    for (int t = 0; t < ms; t += 10) {
        m.setSwitch(0, (t / 700) % 3 != 2);
        m.setSwitch(1, (t / 1100) % 2 == 1);
        m.runMs(10);
    }
}

// Gathers what the machine shows, lamps, reel positions and the meter word, together with the
// state of every node, in a fixed order so that two machines compare element by element.
std::vector<std::int32_t> electroOutputs(const ElectroStateMachine& m)
{
    std::vector<std::int32_t> o;
    for (const auto& l : m.d->lamps.lamp)
        o.push_back(l.state);
    for (const auto& r : m.d->reels.r)
        o.push_back(r.pos);
    for (z20em::Node* n : m.d->model.lists[z20em::LAll])
        o.push_back(n->state);
    o.push_back(static_cast<std::int32_t>(m.d->meterWord));
    return o;
}

// Compares a machine that ran on with one loaded from its snapshot. The seed is fixed, so a
// failure repeats at the same moment.
TEST(ElectroState, WholeMachineRunsTenSecondsAlikeAfterALoad)
{
    std::mt19937 random(209);
    ElectroStateMachine a;
    ASSERT_TRUE(a.d->listLoaded);
    // 300 to 1799 ms, then up to 6 ms more, then up to 39 single steps: the save need not fall on
    // a whole millisecond.
    electroStateScript(a, 300 + static_cast<int>(random() % 1500));
    a.runMs(static_cast<int>(random() % 7)); // an odd moment
    for (int k = static_cast<int>(random() % 40); k > 0; --k)
        a.d->step();
    const statetest::Saved s = a.save();
    ASSERT_EQ(s.error, "");

    ElectroStateMachine b;
    // The target has already moved on a little, so the load must replace a running state and not
    // just fill a new one.
    b.runMs(3);
    // The switches are the test's own memory, to which the driver was given a pointer; both
    // machines must start from the same ones.
    b.matrix = a.matrix;
    ASSERT_EQ(b.read(SnapshotArchive::Check, s), "");
    ASSERT_EQ(b.read(SnapshotArchive::Load, s), "");
    // Saved before either machine runs on, so a difference here comes from the load and not from
    // the run.
    EXPECT_EQ(b.save().bytes, s.bytes);

    // The sound mixed before the save differs between the two machines, so only what follows is
    // compared.
    a.mix.clear();
    b.mix.clear();
    const auto before = electroOutputs(a);
    electroStateScript(a, 10000);
    electroStateScript(b, 10000);
    // Without this and the check for a sample other than zero below, two machines standing still
    // and silent would pass as alike.
    EXPECT_NE(electroOutputs(a), before) << "the machine moved on";
    EXPECT_EQ(electroOutputs(a), electroOutputs(b));
    EXPECT_EQ(a.mix, b.mix);
    EXPECT_NE(std::count(a.mix.begin(), a.mix.end(), 0.0f), static_cast<std::ptrdiff_t>(a.mix.size()))
        << "the node sounds played";
    EXPECT_EQ(a.d->cycles64, b.d->cycles64);
    EXPECT_EQ(a.save().bytes, b.save().bytes);
}

TEST(ElectroState, TheDriverHasItsRowAndItsFieldListIsTheCommittedOne)
{
    ElectroStateMachine m;
    EXPECT_STREQ(portableBoardName(*m.d), "TELECTRO20");
    // Describing needs no output attached: the pass only collects the schema, which is then
    // compared with the stored list.
    SnapshotArchive ar(SnapshotArchive::Describe);
    ar.pushContext(&m.sm);
    EXPECT_TRUE(visitDriver(ar, *m.d));
    EXPECT_EQ(statetest::goldenDifference("TELECTRO20.schm", statetest::schemaText(ar.schema)), "");
    // A cam saves its whole 360-byte profile; the links between nodes leave no entry.
    bool profile = false;
    for (const auto& e : ar.schema) {
        if (e.path.ends_with(".profile"))
            profile = profile || (e.kind == SnapshotArchive::KU8 && e.count == 360);
        EXPECT_EQ(e.path.find("solenoids"), std::string::npos) << e.path;
        EXPECT_EQ(e.path.find("contacts"), std::string::npos) << e.path;
    }
    EXPECT_TRUE(profile);
}

// A snapshot loads only into a model of the same wiring: a renamed terminal or one more
// connection group is refused before anything is loaded.
TEST(ElectroState, OtherWiringIsRefused)
{
    ElectroStateMachine a;
    a.runMs(50);
    const statetest::Saved s = a.save();
    ASSERT_EQ(s.error, "");
    const std::string list = kElectroStateList;
    struct Case {
        const char* name;
        std::string list;
    };
    // Replaces the first match only. A text that is not found fails the test, and the replace at
    // npos then throws, so a changed list cannot turn a case into an unaltered copy.
    auto replaced = [&list](const std::string& from, const std::string& to) {
        std::string l = list;
        const auto at = l.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        l.replace(at, from.size(), to);
        return l;
    };
    // The last group still names L2.B, which the renamed lamp no longer has; the list must load
    // even so, leaving the difference for the check pass to find. The added group is a ninth one,
    // on a solenoid that is in no other group.
    const Case cases[] = {
        {"renamed terminal", replaced(R"(Lamp "L2" "A" "B")", R"(Lamp "L2" "A" "C")")},
        {"added group", list + "Connections 0\n  Node \"S1.1\" Solenoid\nEnd Connections\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElectroStateMachine b(c.list);
        ASSERT_TRUE(b.d->listLoaded);
        // Taken from the machine with the other wiring, to show that the refused check left it as
        // it was.
        const auto before = b.save().bytes;
        EXPECT_EQ(b.read(SnapshotArchive::Check, s),
                  "the EM model is wired differently from the snapshot's (node list changed)");
        EXPECT_EQ(b.save().bytes, before);
    }
}

// Behaves exactly like a Lamp and differs only in its type, so a lookup that accepted base classes
// would let it pass.
struct ElectroStateOddLamp final : z20em::Lamp {
    using z20em::Lamp::Lamp;
};

TEST(ElectroState, ANodeClassWithoutARowFailsThePass)
{
    z20em::Model model;
    // The plain lamp comes first and is a known class, so the error must come from the second
    // node.
    new z20em::Lamp(&model, "L", 24, 100, "a", "b");
    new ElectroStateOddLamp(&model, "Odd", 24, 100, "a", "b");
    std::vector<std::uint8_t> bytes;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.attachOutput(bytes);
    ar.visitEmModelWiring("model", model);
    EXPECT_TRUE(ar.failed);
    // rfind from position 0 finds the text only at the very start, so this tests how the message
    // begins.
    EXPECT_EQ(ar.error.rfind("a z20em::Node of a class the save state does not know: ", 0), 0u) << ar.error;
    EXPECT_NE(ar.error.find("ElectroStateOddLamp"), std::string::npos) << ar.error;
}

// Stored positions used as indices are refused in the check pass, the machine unchanged.
TEST(ElectroState, PositionsOutOfRangeAreRefusedBeforeLoading)
{
    ElectroStateMachine a;
    electroStateScript(a, 400);
    const statetest::Saved s = a.save();
    ASSERT_EQ(s.error, "");
    // The paths number the nodes by their place in the list of all nodes, so the index is looked
    // up by full name and stays right when the node list is edited. An unknown name fails the test
    // and gives "?", which fits no path.
    auto nodeIndex = [&a](const std::string& name) {
        const auto& all = a.d->model.lists[z20em::LAll];
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i]->fullName() == name)
                return std::to_string(i);
        ADD_FAILURE() << name;
        return std::string("?");
    };
    // Most values lie just outside a range: the stepper is listed with 10, so its positions are 0
    // to 9 and both 10 and -1 are refused. The last case alters the node count instead, to 5,
    // fewer than the list builds.
    const struct {
        std::string path;
        std::int32_t value;
    } cases[] = {
        {"board.model.node[" + nodeIndex("St") + "].pos", 10},
        {"board.model.node[" + nodeIndex("St") + "].pos", -1},
        {"board.model.node[" + nodeIndex("RM.R1") + "].pos", 360},
        {"board.model.node[" + nodeIndex("Main.W") + "].^z20em::WiperBase.position", 360},
        {"board.model.node[" + nodeIndex("Main.W") + "].^z20em::WiperBase.cur", -2},
        {"board.model.node[" + nodeIndex("RM.R1.RW") + "].^z20em::WiperBase.cur", 360},
        {"board.model.node[" + nodeIndex("Start") + "].^z20em::Node.offSnd.voice", 16},
        {"board.model.nodes", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::size_t offset = 0;
        std::size_t width = 0;
        ASSERT_TRUE(
            statetest::fieldAt(s, c.path, offset, width, {"board.model.nodes", "board.model.groups"}));
        statetest::Saved bad = s;
        // Copies as many low bytes as the field is wide, as on a little-endian host; a field may
        // therefore be at most four bytes wide. The all-ones pattern of -1 stays -1 at any width.
        std::memcpy(bad.bytes.data() + offset, &c.value, width);
        // Each case has its own machine, so that one case cannot affect the next.
        ElectroStateMachine fresh;
        const auto before = fresh.save().bytes;
        EXPECT_NE(fresh.read(SnapshotArchive::Check, bad), "");
        EXPECT_EQ(fresh.save().bytes, before);
    }
}

} // namespace
