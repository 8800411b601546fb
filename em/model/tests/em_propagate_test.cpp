/*
 * Checks how voltage spreads through small circuits built by hand, without any node list text.
 * Circuit owns the model, records its messages and joins terminals into groups; a test then sets
 * switch, relay or wiper positions directly and calls energise() or a single component's
 * propagate(). Results are read from fields such as powered and state, or from the returned Flow.
 * When a test runs several passes and checks powered again, it clears the old marks first.
 */
#include "em/model/emmodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace z20em;

namespace {

// Base for the tests' circuits. The reporter holds this, so a Circuit has to stay at the address
// where it was built.
struct Circuit {
    Model m;
    std::vector<std::string> msgs;
    Circuit()
    {
        m.reporter = [this](const char* s) { msgs.emplace_back(s); };
    }
    // Makes one new group and links both ways: the terminal points to its group and the group
    // lists the terminal. It does not take a terminal out of an earlier group, so name each
    // terminal in one join alone and list everything that meets there.
    void join(std::initializer_list<Terminal*> terms)
    {
        Group* g = m.newGroup();
        for (Terminal* t : terms) {
            t->group = g;
            g->add(t);
        }
    }
    void clearPowered()
    {
        for (Node* n : m.lists[LAll])
            n->powered = 0;
    }
    // The driver's settle, reduced to relays: passes until no contact is in transit.
    void settle()
    {
        // The bound ends the loop for a circuit that never comes to rest, such as a relay that
        // cuts its own coil. Reaching it raises no failure, so the expectations after the call
        // have to notice.
        for (int guard = 0; guard < 50; ++guard) {
            clearPowered();
            m.energise();
            bool pending = false;
            for (Node* n : m.lists[LContacts]) {
                auto* c = static_cast<Contact*>(n);
                if (c->pending) {
                    c->pending = 0;
                    pending = true;
                }
            }
            // Returning here skips the relay update below: a pass without a contact in transit
            // leaves relay states as they are. That is why the break-before-make test sets
            // relay->state itself.
            if (!pending)
                return;
            for (Node* n : m.lists[LRelays]) {
                auto* r = static_cast<Relay*>(n);
                // States are 0 for released and 2 for pulled in; 1 is used by contacts for the
                // open position between the two.
                int8_t s = r->powered ? 2 : 0;
                if (s != r->state) {
                    r->state = s;
                    // Puts each contact of a changed relay into transit, with its target in next.
                    // The pending mark outlives this pass, so the following one cannot return
                    // early and energises the new positions.
                    for (Node* c : r->contacts) {
                        static_cast<Contact*>(c)->pending = 1;
                        c->state = 1;
                        static_cast<Contact*>(c)->next = s;
                    }
                }
            }
            // Lands the contacts in transit, including those the loop above has just moved, so the
            // next energise sees them in their final position.
            for (Node* n : m.lists[LContacts]) {
                auto* c = static_cast<Contact*>(n);
                if (c->state == 1)
                    c->state = c->next;
            }
        }
    }
};

// The worked example: rail A 24 V, switch contact K, lamp, rail B 0 V.
struct Example : Circuit {
    Rail* a;
    Rail* b;
    Switch* sw;
    Contact* k;
    Lamp* lamp;
    // The defaults give a lamp whose rating matches the rail. Tests vary one value at a time: 0
    // ohms for a short, 12 or 48 volts for a rating below or above the 24 supplied.
    explicit Example(int lampOhms = 100, int lampVolts = 24)
    {
        a = new Rail(&m, "A", 24, "a");
        b = new Rail(&m, "B", 0, "b");
        sw = new Switch(&m, "S", false);
        k = new Contact(&m, "K", &sw->contacts, sw, "c", "no", "nc");
        lamp = new Lamp(&m, "L", lampVolts, lampOhms, "t1", "t2");
        join({a->t, k->c});
        join({k->no, lamp->t1});
        join({lamp->t2, b->t});
    }
};

} // namespace

// With the switch on, the lamp sees 24 - 0 = 24 volts through 100 ohms, and a rating of exactly 24
// raises no message. Ratings of 12 and 48 give the "greater than" and "less than" messages.
TEST(EmPropagate, WorkedExample)
{
    Example e;
    e.sw->state = 2;
    e.m.energise();
    EXPECT_EQ(e.lamp->powered, 1);
    EXPECT_EQ(e.lamp->across, 24);
    EXPECT_EQ(e.lamp->res, 100);
    EXPECT_TRUE(e.msgs.empty());

    // Without this the lamp would still carry powered = 1 from the first pass, and the check with
    // the switch off would look at an old mark.
    e.clearPowered();
    e.sw->state = 0;
    e.m.energise();
    EXPECT_EQ(e.lamp->powered, 0);

    Example shorted(0);
    shorted.sw->state = 2;
    shorted.m.energise();
    EXPECT_EQ(shorted.msgs, (std::vector<std::string>{"Short Circuit!!", "Short Circuit on 24 rail!"}));

    Example rated(100, 12);
    rated.sw->state = 2;
    rated.m.energise();
    EXPECT_EQ(rated.msgs, (std::vector<std::string>{"Voltage 24 across L > 12!"}));

    Example underRated(100, 48);
    underRated.sw->state = 2;
    underRated.m.energise();
    EXPECT_EQ(underRated.msgs, (std::vector<std::string>{"Voltage 24 across L < 48!"}));
}

// The resistance passed in, 7, comes back unchanged in both early exits. They differ in volts: no
// supply returns 0, while a busy component hands the 24 back as not grounded, which tells the
// caller that this way leads nowhere.
TEST(EmPropagate, NoPowerOrBusyChangesNothing)
{
    Example e;
    e.sw->state = 2;
    Flow f = e.lamp->propagate(e.lamp->t1, 0, 7);
    EXPECT_EQ(f.volts, 0);
    EXPECT_EQ(f.res, 7);
    e.lamp->busy = 1;
    f = e.lamp->propagate(e.lamp->t1, 24, 7);
    EXPECT_EQ(f.volts, 24);
    EXPECT_EQ(f.res, 7);
    EXPECT_FALSE(f.grounded);
    EXPECT_EQ(e.lamp->powered, 0);
}

// Both ends sit at 24 volts, so the difference is 0 and the lamp must stay dark even though it is
// connected on both sides.
TEST(EmPropagate, LoadBetweenEqualRailsSeesNoDrop)
{
    Circuit c;
    auto* a = new Rail(&c.m, "A", 24, "a");
    auto* b = new Rail(&c.m, "B", 24, "b");
    auto* lamp = new Lamp(&c.m, "L", 24, 100, "1", "2");
    c.join({a->t, lamp->t1});
    c.join({lamp->t2, b->t});
    c.m.energise();
    EXPECT_EQ(lamp->powered, 0);
}

TEST(EmPropagate, RelayCoilsDoNotFeedEachOther)
{
    Circuit c;
    auto* a = new Rail(&c.m, "A", 24, "a");
    auto* gnd = new Rail(&c.m, "G", 0, "g");
    auto* r1 = new Relay(&c.m, "R1", 24, 100, "1", "2");
    auto* r2 = new Relay(&c.m, "R2", 24, 100, "1", "2");
    auto* lamp = new Lamp(&c.m, "L", 24, 100, "1", "2");
    c.join({a->t, r1->t1});
    // The second coil and the lamp hang on the same junction behind the first coil, yet the lamp
    // is expected to be powered and the coil is not. The lamp serves as the control that shows the
    // junction does carry current.
    c.join({r1->t2, r2->t1, lamp->t1});
    c.join({r2->t2, lamp->t2, gnd->t});
    c.m.energise();
    EXPECT_EQ(r1->powered, 1);
    EXPECT_EQ(lamp->powered, 1);
    EXPECT_EQ(r2->powered, 0);
}

// The contact's common side stays on the rail, so exactly one lamp is lit at rest and neither is
// lit while the contact is at 1. Settling afterwards moves it from 1 to 2 and lights the other
// lamp.
TEST(EmPropagate, RelayContactBreaksBeforeMaking)
{
    Circuit c;
    auto* a = new Rail(&c.m, "A", 24, "a");
    auto* gnd = new Rail(&c.m, "G", 0, "g");
    auto* sw = new Switch(&c.m, "S", false);
    auto* k = new Contact(&c.m, "K", &sw->contacts, sw, "c", "no", "nc");
    auto* relay = new Relay(&c.m, "R", 24, 100, "1", "2");
    auto* rk = new Contact(&c.m, "RK", &relay->contacts, relay, "c", "no", "nc");
    auto* on = new Lamp(&c.m, "On", 24, 100, "1", "2");
    auto* off = new Lamp(&c.m, "Off", 24, 100, "1", "2");
    c.join({a->t, k->c, rk->c});
    c.join({k->no, relay->t1});
    c.join({rk->no, on->t1});
    c.join({rk->nc, off->t1});
    c.join({relay->t2, on->t2, off->t2, gnd->t});
    c.settle();
    EXPECT_EQ(off->powered, 1);
    EXPECT_EQ(on->powered, 0);

    sw->state = 2;
    c.clearPowered();
    c.m.energise();
    relay->state = 2; // the driver saw the coil powered
    c.clearPowered();
    c.m.energise(); // the contact enters transit on this pass: open on both sides
    EXPECT_EQ(rk->state, 1);
    EXPECT_EQ(on->powered, 0);
    EXPECT_EQ(off->powered, 0);
    c.settle();
    EXPECT_EQ(rk->state, 2);
    EXPECT_EQ(on->powered, 1);
    EXPECT_EQ(off->powered, 0);
}

// Shows that a contact takes its state from the kind of its owner: an inverted switch swaps 0 and
// 2, while a stepper or a counter gives 2 at zero and 0 elsewhere.
TEST(EmPropagate, ContactStatesByOwner)
{
    Circuit c;
    auto* inv = new Switch(&c.m, "I", true);
    auto* ki = new Contact(&c.m, "K", &inv->contacts, inv, "c", "no", "nc");
    auto* st = new Stepper(&c.m, "St", 5, false);
    auto* ks = new Contact(&c.m, "KS", &st->contacts, st, "c", "no", "nc");
    auto* cc = new CreditCounter(&c.m, "CC", 9, false);
    auto* kc = new Contact(&c.m, "KC", &cc->contacts, cc, "c", "no", "nc");
    auto* lamp = new Lamp(&c.m, "L", 24, 100, "1", "2");
    // A list that does not belong to the lamp lets the contact be built under an owner of a kind
    // that does not drive contacts.
    NodeList parts;
    auto* orphan = new Contact(&c.m, "Orphan", &parts, lamp, "c", "no", "nc");
    struct Case {
        const char* name;
        Node* k;
        std::function<void()> set;
        int want;
    };
    const Case cases[] = {
        {"inverted switch at 2 conducts c-nc", ki, [&] { inv->state = 2; }, 0},
        {"inverted switch at 0 conducts c-no", ki, [&] { inv->state = 0; }, 2},
        {"stepper at 0", ks, [&] { st->pos = 0; }, 2},
        {"stepper at 3", ks, [&] { st->pos = 3; }, 0},
        {"counter at 0", kc, [&] { cc->count = 0; }, 2},
        {"counter at 4", kc, [&] { cc->count = 4; }, 0},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        cs.set();
        EXPECT_EQ(cs.k->stateOf(), cs.want);
    }
    // Given a non-zero state first, so the return value shows that an unsupported owner leaves the
    // contact's own state in force. The single message expected afterwards also proves that the
    // table's cases reported nothing.
    orphan->state = 2;
    EXPECT_EQ(orphan->stateOf(), 2);
    ASSERT_EQ(c.msgs.size(), 1u);
    EXPECT_EQ(c.msgs[0], "L.Orphan Invalid owner");
}

TEST(EmPropagate, ReelMotorDirection)
{
    Circuit c;
    auto* mech = new ReelMech(&c.m, "RM");
    auto* rmot = new ReelMotor(&c.m, "RMot", 24, 100, 30, 0, &mech->motors, mech, "1", "2", "3");
    auto* gnd = new Rail(&c.m, "G", 0, "g");
    // Just the third terminal is connected. Entering by either of the others reaches ground and
    // returns 0 volts, and the side entered picks the direction; entering by the third finds no
    // way out, returns 24 and marks powered as 2.
    c.join({rmot->t3, gnd->t});
    Flow f = rmot->propagate(rmot->t2, 24, 0);
    EXPECT_EQ(f.volts, 0);
    EXPECT_EQ(rmot->dir, -1);
    EXPECT_EQ(rmot->powered, 1);
    rmot->propagate(rmot->t1, 24, 0);
    EXPECT_EQ(rmot->dir, 1);
    f = rmot->propagate(rmot->t3, 24, 0);
    EXPECT_EQ(f.volts, 24);
    EXPECT_EQ(rmot->powered, 2);
}

TEST(EmPropagate, WiperBridgingAndWiperContacts)
{
    Circuit c;
    auto* a = new Rail(&c.m, "A", 24, "a");
    auto* gnd = new Rail(&c.m, "G", 0, "g");
    Motor* mo = c.m.newMotor("M", 24, 10, 10, 1, 0, nullptr, nullptr, "1", "2");
    auto* w = new Wiper(&c.m, "W", 4, 10, &mo->wipers, mo);
    std::vector<Lamp*> lamps;
    // Index 0 of studTerms is the wiper's common side, so stud s sits at index s + 1 throughout
    // this test.
    c.join({a->t, w->studTerms[0]});
    Group* g = c.m.newGroup();
    for (int s = 0; s < 4; ++s) {
        auto* l = new Lamp(&c.m, "L" + std::to_string(s), 24, 100, "1", "2");
        lamps.push_back(l);
        c.join({w->studTerms[static_cast<size_t>(s) + 1], l->t1});
        // Joined by hand because join() would make a new group for each lamp, and all the return
        // sides have to share one group with the ground rail.
        l->t2->group = g;
        g->add(l->t2);
    }
    gnd->t->group = g;
    g->add(gnd->t);
    // The wiper bridges studs 1 and 2, so the two middle lamps light together. Stud 3 is
    // untouched, and feeding it gives the full 24 volts back.
    w->cur = {1, 2};
    c.m.energise();
    EXPECT_EQ(lamps[0]->powered, 0);
    EXPECT_EQ(lamps[1]->powered, 1);
    EXPECT_EQ(lamps[2]->powered, 1);
    EXPECT_EQ(lamps[3]->powered, 0);
    Flow f = w->propagate(w->studTerms[3 + 1], 24, 0);
    EXPECT_EQ(f.volts, 24);

    auto* mech = new ReelMech(&c.m, "RM");
    auto* reel = new Reel(&c.m, "R", 2, &mech->reels, mech);
    auto* rw = new ReelWiper(&c.m, "RW", 2, 10, &reel->wipers, reel);
    auto* wc0 = new WiperContact(&c.m, "WC0", &rw->contactList, rw);
    auto* wc1 = new WiperContact(&c.m, "WC1", &rw->contactList, rw);
    auto* lamp = new Lamp(&c.m, "WL", 24, 100, "1", "2");
    c.join({wc1->tc[3], lamp->t1}); // O2 of stud 1
    lamp->t2->group = g;
    g->add(lamp->t2);
    rw->cur = {1, 1};
    EXPECT_EQ(wc1->propagate(wc1->tc[2], 24, 0).volts, 0);  // C2 to O2
    EXPECT_EQ(wc1->propagate(wc1->tc[0], 24, 0).volts, 24); // C1: O1 unconnected
    // Moving to stud 0 opens the second contact. The first one is now under the wiper but has
    // nothing connected, so it returns 24 as well.
    rw->cur = {0, 0};
    EXPECT_EQ(wc1->propagate(wc1->tc[2], 24, 0).volts, 24);
    EXPECT_EQ(wc0->propagate(wc0->tc[2], 24, 0).volts, 24);
}

TEST(EmPropagate, FusesAndPassives)
{
    Circuit c;
    auto* a = new Rail(&c.m, "A", 24, "a");
    auto* gnd = new Rail(&c.m, "G", 0, "g");
    auto* fuse = new Fuse(&c.m, "F1", 3, "1", "2");
    auto* sw = new Switch(&c.m, "S", false);
    auto* k = new Contact(&c.m, "K", &sw->contacts, sw, "c", "no", "nc");
    c.join({a->t, fuse->t1});
    c.join({fuse->t2, k->c});
    c.join({k->no, gnd->t});
    sw->state = 2;
    c.m.energise();
    EXPECT_EQ(fuse->state, 0);
    // Searched for instead of compared with the whole list, since a dead short can raise other
    // messages in the same pass.
    EXPECT_NE(std::find(c.msgs.begin(), c.msgs.end(), "Fuse F1 blown!"), c.msgs.end());
    c.msgs.clear();
    c.m.energise();
    EXPECT_TRUE(c.msgs.empty()); // a blown fuse conducts nothing until reset
    c.m.reset();
    EXPECT_EQ(fuse->state, 2);

    // A separate circuit with a load in series: 24 volts across 50 ohms is 0.48, well below the
    // fuse's 3, so it holds. The one message comes from the resistor, which is compared with a
    // rating of 0.
    Circuit d;
    auto* a2 = new Rail(&d.m, "A", 24, "a");
    auto* g2 = new Rail(&d.m, "G", 0, "g");
    auto* r = new Resistor(&d.m, "R1", 50, "1", "2");
    auto* f2 = new Fuse(&d.m, "F2", 3, "1", "2");
    d.join({a2->t, f2->t1});
    d.join({f2->t2, r->t1});
    d.join({r->t2, g2->t});
    d.m.energise();
    EXPECT_EQ(f2->state, 2);
    EXPECT_EQ(f2->powered, 1);
    EXPECT_EQ(d.msgs, (std::vector<std::string>{"Voltage 24 across R1 > 0!"}));
}

TEST(EmPropagate, ThirdTerminalIsReported)
{
    Circuit c;
    auto* lamp = new Lamp(&c.m, "L", 24, 100, "1", "2");
    lamp->addTerminal("3");
    // Called without an entry terminal: the terminal count is expected to be reported first, even
    // with a null pointer.
    lamp->propagate(nullptr, 24, 0);
    ASSERT_FALSE(c.msgs.empty());
    EXPECT_EQ(c.msgs[0], "Lamp L has more than 2 terminals!");
}

TEST(EmPropagate, DeepChainsAreCappedNotOverflowed)
{
    Circuit c;
    auto* a = new Rail(&c.m, "A", 24, "a");
    // Holds the free end of the chain. Each round joins it to a new resistor and moves it on, so
    // the 100000 parts form one series path that a recursive walk would have to follow to the
    // ground rail.
    Terminal* prev = a->t;
    for (int i = 0; i < 100000; ++i) {
        auto* r = new Resistor(&c.m, "R" + std::to_string(i), 1, "1", "2");
        c.join({prev, r->t1});
        prev = r->t2;
    }
    auto* gnd = new Rail(&c.m, "G", 0, "g");
    c.join({prev, gnd->t});
    c.m.energise();
    ASSERT_FALSE(c.msgs.empty());
    // Looks at the last message and at part of its text alone, so other messages may come before
    // it and its ending may vary.
    EXPECT_NE(c.msgs.back().find("Circuit too deep"), std::string::npos);
}
