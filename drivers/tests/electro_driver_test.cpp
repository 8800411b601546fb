// The ELECTRO driver on small circuits of the test's own: relays changing over, a circuit that
// never settles, reel mechanisms, hoppers, and nodes numbered past the machine's outputs.
#include "drivers/telectro20.h"

#include "base/testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace z20em;

namespace {

const char* kRails = R"(Rail "Supply" "T" 24
End Rail
Rail "Ground" "G" 0
End Rail
)";

struct Machine {
    explicit Machine(const std::string& circuit)
    {
        std::ofstream(dir.file("list.txt"), std::ios::binary) << kRails << circuit;
        roms = {dir.file("list.txt")};
        d = std::make_unique<TELECTRO20>(dir.path() + "/game.", dir.path() + "/", &roms);
        d->model.reporter = [this](const char* text) { reports.push_back(text); };
        d->setSwitchInputs(matrix.data());
        d->load_intelhex();
        d->hard_reset();
    }
    void runMs(int ms)
    {
        for (int i = 0; i < ms * TELECTRO20::kPartsPeriod; ++i)
            d->step();
    }
    void setSwitch(int sw, bool on)
    {
        matrix[static_cast<std::size_t>(sw / 8)] =
            static_cast<uint8_t>(on ? matrix[sw / 8] | (1u << (sw % 8)) : matrix[sw / 8] & ~(1u << (sw % 8)));
    }
    Node* node(const std::string& name) const
    {
        for (Node* n : d->model.lists[LAll])
            if (n->fullName() == name)
                return n;
        return nullptr;
    }
    bool lamp(int i) const { return d->lamps.lamp[static_cast<std::size_t>(i)].state != 0; }

    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::array<uint8_t, 32> matrix{};
    std::vector<std::string> reports;
    std::unique_ptr<TELECTRO20> d;
};

TEST(Electro, RelayChangesOverThroughItsTransit)
{
    Machine m(R"(Switch "S" 0
  Contact "K" "c" "no" "nc"
  End Contact
End Switch
Relay "R" "1" "2" 24 200
  Contact "RK" "c" "no" "nc"
  End Contact
End Relay
Lamp "L" "a" "b" 24 100
End Lamp
Lamp "Off" "a" "b" 24 100
End Lamp
Connections 0
  Node "Supply.T" Rail
  Node "S.K.c" Switch.Contact
  Node "R.RK.c" Relay.Contact
End Connections
Connections 0
  Node "S.K.no" Switch.Contact
  Node "R.1" Relay
End Connections
Connections 0
  Node "R.RK.no" Relay.Contact
  Node "L.a" Lamp
End Connections
Connections 0
  Node "R.RK.nc" Relay.Contact
  Node "Off.a" Lamp
End Connections
Connections 0
  Node "Ground.G" Rail
  Node "R.2" Relay
  Node "L.b" Lamp
  Node "Off.b" Lamp
End Connections
)");
    struct Case {
        bool pressed;
        bool relay, lit, offLit;
    };
    const Case cases[] = {
        {false, false, false, true}, {true, true, true, false}, {false, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressed);
        m.setSwitch(0, c.pressed);
        m.runMs(20);
        EXPECT_EQ(m.node("R")->state == 2, c.relay);
        EXPECT_EQ(m.node("R.RK")->state, c.relay ? 2 : 0); // never left in transit
        EXPECT_EQ(m.lamp(0), c.lit);
        EXPECT_EQ(m.lamp(1), c.offLit);
    }
}

TEST(Electro, CircuitThatNeverSettlesIsCutOffEachCall)
{
    // A buzzer: the relay's break contact feeds its own coil.
    Machine m(R"(Relay "R" "1" "2" 24 200
  Contact "RK" "c" "no" "nc"
  End Contact
End Relay
Connections 0
  Node "Supply.T" Rail
  Node "R.RK.c" Relay.Contact
End Connections
Connections 0
  Node "R.RK.nc" Relay.Contact
  Node "R.1" Relay
End Connections
Connections 0
  Node "Ground.G" Rail
  Node "R.2" Relay
End Connections
)");
    EXPECT_EQ(m.d->settles, 1u);
    EXPECT_LE(m.d->solves, static_cast<uint32_t>(TELECTRO20::kMaxRounds * TELECTRO20::kMaxPasses));
    EXPECT_GT(m.d->solves, static_cast<uint32_t>(TELECTRO20::kMaxRounds - 1));
}

TEST(Electro, ReelTurnsWhileClutchedAndStopsOnAStop)
{
    Machine m(R"(Switch "S" 0
  Contact "K" "c" "no" "nc"
  End Contact
End Switch
ReelMech "RM"
  Motor "RMM" "1" "2" 24 10 60 1
  End Motor
  Reel "R1" 20
    Solenoid "Clutch" "1" "2" 24 50
    End Solenoid
  End Reel
End ReelMech
Connections 0
  Node "Supply.T" Rail
  Node "S.K.c" Switch.Contact
  Node "RM.RMM.1" ReelMech.Motor
End Connections
Connections 0
  Node "S.K.no" Switch.Contact
  Node "RM.R1.Clutch.1" ReelMech.Reel.Solenoid
End Connections
Connections 0
  Node "Ground.G" Rail
  Node "RM.RMM.2" ReelMech.Motor
  Node "RM.R1.Clutch.2" ReelMech.Reel.Solenoid
End Connections
)");
    auto* reel = static_cast<Reel*>(m.node("RM.R1"));
    ASSERT_NE(reel, nullptr);
    ASSERT_EQ(reel->step, 18);
    m.runMs(100);
    EXPECT_EQ(reel->pos, 0); // the motor runs, the reel is not clutched
    m.setSwitch(0, true);
    m.runMs(40);
    EXPECT_EQ(m.d->reelHold[0], 1);
    EXPECT_NE(reel->pos, 0);
    m.setSwitch(0, false);
    m.runMs(100);
    EXPECT_EQ(m.d->reelHold[0], 0);
    EXPECT_EQ(reel->pos % 18, 0);
    EXPECT_NE(reel->pos, 0);
    const int stopped = reel->pos;
    m.runMs(100);
    EXPECT_EQ(reel->pos, stopped);
    EXPECT_EQ(m.d->reels.r[0].pos, stopped); // the reel device shows the same position
}

TEST(Electro, HopperMotorPulsesItsCoinSwitch)
{
    Machine m(R"(Hopper "H"
  Motor "HM" "1" "2" 24 10 30
  End Motor
  Contact "Coin" "c" "no" "nc"
  End Contact
End Hopper
Lamp "L" "a" "b" 24 100
End Lamp
Connections 0
  Node "Supply.T" Rail
  Node "H.HM.1" Hopper.Motor
  Node "H.Coin.c" Hopper.Contact
End Connections
Connections 0
  Node "H.Coin.no" Hopper.Contact
  Node "L.a" Lamp
End Connections
Connections 0
  Node "Ground.G" Rail
  Node "H.HM.2" Hopper.Motor
  Node "L.b" Lamp
End Connections
)");
    // 30 rpm: 5 ms a degree; the coin switch closes for 8 of every 36 degrees.
    int changes = 0;
    bool last = m.lamp(0);
    for (int ms = 0; ms < 1000; ++ms) {
        m.runMs(1);
        if (m.lamp(0) != last) {
            ++changes;
            last = m.lamp(0);
        }
    }
    EXPECT_GE(changes, 10);
    EXPECT_LE(changes, 12);
}

TEST(Electro, NodesPastTheMachinesOutputsAreIgnoredAndReportedOnce)
{
    std::string circuit;
    for (int i = 0; i <= TELECTRO20::kLamps; ++i)
        circuit += "Lamp \"L" + std::to_string(i) + "\" \"a\" \"b\" 24 100\nEnd Lamp\n";
    circuit += "Connections 0\n  Node \"Supply.T\" Rail\n  Node \"L624.a\" Lamp\nEnd Connections\n"
               "Connections 0\n  Node \"Ground.G\" Rail\n  Node \"L624.b\" Lamp\nEnd Connections\n";
    Machine m(circuit);
    EXPECT_EQ(std::count(m.reports.begin(), m.reports.end(), "1 lamps past the machine's 624 are ignored"),
              1);
    EXPECT_EQ(m.node("L624")->state, 2); // it runs in the circuit
    EXPECT_EQ(m.d->lampWrites, 0u);      // but lights nothing
    m.runMs(50);
    EXPECT_EQ(std::count(m.reports.begin(), m.reports.end(), "1 lamps past the machine's 624 are ignored"),
              1);
}

} // namespace

namespace {

// The diagnostic line from a fixed state: the list's state, its counters, the five reel
// positions, the meters and the plays of a sound manager (0 without one).
TEST(Electro, StatusLineFromAFixedState)
{
    Machine m("");
    const BoardWiring w = configureElectro(*m.d, {});
    ASSERT_TRUE(w.status.debug);
    TELECTRO20& d = *m.d;
    d.cycles64 = 2500000;
    d.settles = 1, d.solves = 2, d.motorTicks = 3, d.swSamples = 4, d.swChanges = 5, d.swLast = 0x01020304;
    d.lampWrites = 6, d.reelMoves = 7, d.meterWord = 0x1A5;
    d.reels.r[4].pos = 44;
    d.meterBank.counted[7] = 9;
    int on = 0;
    for (Node* n : d.model.lists[LAll])
        on += n->state == 2 ? 1 : 0;
    const std::string expected =
        "t=2.50s | list ok nodes=" + std::to_string(d.model.lists[LAll].size()) +
        " groups=" + std::to_string(d.model.groups.size()) + " on=" + std::to_string(on) +
        " | settles=1 solves=2 motorTicks=3 sw samples=4 changes=5 matrix=01020304 | "
        "lamp writes=6 | reels 0 0 0 0 44 moves=7 | meters=A5 counted 0 0 0 0 0 0 0 9 "
        "| sm plays=0";
    EXPECT_EQ(w.status.debug(), expected);
    d.listLoaded = false;
    EXPECT_NE(w.status.debug().find("| list MISSING nodes="), std::string::npos);
}

} // namespace
