/*
 * Checks how a circuit model is built, named, taken apart and reset, without sending a voltage
 * through it. A test that needs a circuit creates its own Model, and the nodes built on it enter
 * the lists that are counted afterwards. Child nodes are given both the parent's list and the
 * parent itself; full names, removal and numbering depend on that link. Creation order matters
 * too, because some expected indexes and angles follow from it.
 */
#include "em/model/emmodel.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace z20em;

namespace {

struct Captured {
    std::vector<std::string> lines;
    void attach(Model& m)
    {
        // The lambda holds this object's address, so a Captured must stay where it is while the
        // model can report. The text itself is copied.
        m.reporter = [this](const char* s) { lines.emplace_back(s); };
    }
};

// Sets both directions of the link, as feed needs them: the terminal leads to its group, and the
// group's members lead to their owners.
void join(Model& m, std::initializer_list<Terminal*> terms)
{
    Group* g = m.newGroup();
    for (Terminal* t : terms) {
        t->group = g;
        g->add(t);
    }
}

} // namespace

TEST(EmModel, KindNamesAndMotorTiming)
{
    EXPECT_STREQ(kindName(27), "ReelMotor");
    EXPECT_STREQ(kindName(23), "CreditCounter");
    EXPECT_STREQ(kindName(28), "");
    EXPECT_STREQ(kindName(-1), "");
    struct Case {
        int rpm, ms;
    };
    // The values fit 60000 / (360 * rpm) cut to a whole number: 10 rpm gives 16.67, so 16. Zero
    // rpm gives the largest int.
    for (Case c : {Case{0, 2147483647}, Case{10, 16}, Case{20, 8}, Case{30, 5}}) {
        SCOPED_TRACE(c.rpm);
        EXPECT_EQ(msPerDegree(c.rpm), c.ms);
    }
}

TEST(EmModel, RandomAnglesAndInitialAngles)
{
    Model m;
    // An initial angle of -1 asks for a drawn one. The first two draws are expected to be 0 and
    // 11, so another such motor created before b could upset the numbers.
    Motor* a = m.newMotor("A", 24, 10, 10, 1, -1, nullptr, nullptr, "1", "2");
    Motor* b = m.newMotor("B", 24, 10, 10, 1, -1, nullptr, nullptr, "1", "2");
    EXPECT_EQ(a->angle, 0);
    EXPECT_EQ(a->initial, 0);
    EXPECT_EQ(b->angle, 11);
    // Unlike -1, the values 360 and -2 bring no draw and become 0. The direction -5 is reduced to
    // -1.
    for (int bad : {360, -2}) {
        Motor* c = m.newMotor("C", 24, 10, 10, -5, bad, nullptr, nullptr, "1", "2");
        EXPECT_EQ(c->angle, 0);
        EXPECT_EQ(c->initial, 0);
        EXPECT_EQ(c->dir, -1);
        EXPECT_EQ(c->list, &m.lists[LMotors]);
    }
    EXPECT_EQ(m.lists[LMotors].size(), 4u);
    EXPECT_EQ(m.lists[LAll].size(), 4u);
}

TEST(EmModel, StudMaps)
{
    Model m;
    Motor* mo = m.newMotor("M", 24, 10, 10, 1, 0, nullptr, nullptr, "1", "2");
    auto* w = new Wiper(&m, "W", 4, 10, &mo->wipers, mo);
    struct Case {
        int deg, lo, hi;
    };
    // Four studs stand 90 degrees apart and the window reaches 10 degrees to either side, ends
    // included: 80 and 100 belong to stud 1, 79 to none, and 350 wraps round to stud 0.
    for (Case c : {Case{0, 0, 0}, Case{10, 0, 0}, Case{11, -1, -1}, Case{79, -1, -1}, Case{80, 1, 1},
                   Case{100, 1, 1}, Case{350, 0, 0}, Case{359, 0, 0}}) {
        SCOPED_TRACE(c.deg);
        EXPECT_EQ(w->map[c.deg].first, c.lo);
        EXPECT_EQ(w->map[c.deg].second, c.hi);
    }
    // Windows wider than half the spacing bridge two studs.
    auto* wide = new Wiper(&m, "Wide", 4, 50, &mo->wipers, mo);
    // Stud 0 reaches up to 50 and stud 1 down to 40, so 45 touches both.
    EXPECT_EQ(wide->map[45], std::make_pair(0, 1));
    auto* none = new Wiper(&m, "None", 0, 10, &mo->wipers, mo);
    EXPECT_EQ(none->spacing, 0);
    EXPECT_EQ(none->map[0], std::make_pair(-1, -1));
    EXPECT_EQ(none->studTerms.size(), 1u);
    EXPECT_EQ(w->studTerms.size(), 5u);

    // No stud has the number 7, so finding it unchanged shows that a position outside the circle
    // leaves cur alone.
    w->cur = {7, 7};
    for (int bad : {360, -1}) {
        w->position = bad;
        EXPECT_FALSE(w->updateStuds());
        EXPECT_EQ(w->cur, std::make_pair(7, 7));
    }
    w->position = 90;
    EXPECT_TRUE(w->updateStuds());
    EXPECT_FALSE(w->updateStuds());
    EXPECT_EQ(w->cur, std::make_pair(1, 1));
}

TEST(EmModel, CamProfileText)
{
    struct Case {
        const char* text;
        std::vector<int> set;
        const char* canonical;
    };
    // Ranges leave out their end, so 10-20 marks 10 to 19. A range running past 360 or backwards
    // is dropped whole, a trailing comma adds degree 0, and stray spaces or letters are skipped,
    // which joins "5 6" into 56.
    const Case cases[] = {
        {"10-20, 30", {10, 19, 30}, "10-20, 30-31"},
        {"350-400", {}, ""},
        {"20-10", {}, ""},
        {"10-20,", {0, 10, 19}, "0-1, 10-20"},
        {"5 6", {56}, "56-57"},
        {"", {}, ""},
        {"0-360", {0, 359}, "0-360"},
        {"99999999999999999999", {}, ""},
        {"x3y", {3}, "3-4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t p[360] = {};
        parseCamProfile(c.text, p);
        for (int d : c.set)
            EXPECT_EQ(p[d], 1) << d;
        int count = 0;
        for (uint8_t b : p)
            count += b;
        if (c.set.empty()) {
            EXPECT_EQ(count, 0);
        }
        std::string f = formatCamProfile(p);
        EXPECT_EQ(f, c.canonical);
        uint8_t back[360] = {};
        parseCamProfile(f, back);
        EXPECT_EQ(std::memcmp(p, back, 360), 0);
    }
}

TEST(EmModel, GroupsNamesAndLookups)
{
    Model m;
    auto* lamp = new Lamp(&m, "L1", 24, 100, "A", "B");
    auto* rail = new Rail(&m, "Supply", 24, "T");
    Group* g = m.newGroup();
    EXPECT_EQ(g->caption, "Group 1");
    g->add(lamp->t1);
    g->add(rail->t);
    ASSERT_EQ(g->members.size(), 2u);
    // The rail was added last yet stands first. feed takes members in order, so a contact that
    // meets a 0 V rail here stops before the others.
    EXPECT_EQ(g->members[0], rail->t);

    Motor* main = m.newMotor("Main", 24, 10, 10, 1, 0, nullptr, nullptr, "1", "2");
    auto* cam = new Cam(&m, "Cam1", nullptr, &main->cams, main);
    auto* sw = new Contact(&m, "SW1", &cam->contacts, cam, "c", "no", "nc");
    EXPECT_EQ(sw->fullName(), "Main.Cam1.SW1");
    EXPECT_EQ(sw->kindPath(), "Motor.Cam.Contact");
    EXPECT_EQ(sw->no->fullName(), "Main.Cam1.SW1.no");
    EXPECT_EQ(m.findTerminal("Main.Cam1.SW1.nc"), sw->nc);
    EXPECT_EQ(m.findTerminal("L1.A"), lamp->t1);
    // A terminal's name must match whole, and the path must name each owner down to the node that
    // has it.
    EXPECT_EQ(m.findTerminal("L1.AB"), nullptr);
    EXPECT_EQ(m.findTerminal("L1"), nullptr);
    EXPECT_EQ(m.findTerminal("Main.Cam1.c"), nullptr);
}

TEST(EmModel, RemovingNodesAndGroups)
{
    Model m;
    Motor* mo = m.newMotor("M", 24, 10, 10, 1, 0, nullptr, nullptr, "1", "2");
    auto* cam = new Cam(&m, "Cam", nullptr, &mo->cams, mo);
    auto* k = new Contact(&m, "K", &cam->contacts, cam, "c", "no", "nc");
    auto* lamp = new Lamp(&m, "L", 24, 100, "A", "B");
    join(m, {k->c, lamp->t1});
    join(m, {k->no});
    ASSERT_EQ(m.groups.size(), 2u);
    // Removing the motor takes its cam and the cam's contact along, out of the lists and out of
    // their groups.
    m.removeNode(mo);
    EXPECT_EQ(m.lists[LAll].size(), 1u);
    EXPECT_TRUE(m.lists[LContacts].empty());
    EXPECT_TRUE(m.lists[LMotors].empty());
    // The group of "no" lost its only member and went; the other keeps the lamp.
    ASSERT_EQ(m.groups.size(), 1u);
    EXPECT_EQ(m.groups[0]->members.size(), 1u);
    EXPECT_EQ(m.groups[0]->members[0], lamp->t1);
}

TEST(EmModel, ResetPowerOnState)
{
    Model m;
    Captured cap;
    cap.attach(m);
    auto* fuse = new Fuse(&m, "F", 2, "a", "b");
    fuse->state = 0;
    Motor* mo = m.newMotor("M", 24, 10, 10, 1, 15, nullptr, nullptr, "1", "2");
    uint8_t prof[360] = {};
    // The motor starts at 15 degrees, where this profile is set: its cam comes out as 0, and the
    // one without a profile as 2.
    prof[15] = 1;
    auto* camOn = new Cam(&m, "On", prof, &mo->cams, mo);
    auto* camOff = new Cam(&m, "Off", nullptr, &mo->cams, mo);
    auto* w = new Wiper(&m, "W", 4, 20, &mo->wipers, mo);
    auto* wrong = new ReelWiper(&m, "RW", 4, 20, &mo->wipers, mo);
    // This reel wiper hangs on a motor instead of a reel: reset leaves the marker in place, and a
    // single message is expected.
    wrong->cur = {3, 3};
    auto* st = new Stepper(&m, "S", 10, false);
    st->pos = 4;
    auto* stc = new Contact(&m, "SC", &st->contacts, st, "c", "no", "nc");
    auto* sw = new Wiper(&m, "SW", 10, 0, &st->wipers, st);
    auto* cc = new CreditCounter(&m, "CC", 20, true);
    cc->count = 5;
    m.reset();
    EXPECT_EQ(fuse->state, 2);
    EXPECT_EQ(camOn->state, 0);
    EXPECT_EQ(camOff->state, 2);
    EXPECT_EQ(w->position, 15);
    // The position 15 lies within the 20 degree window of stud 0.
    EXPECT_EQ(w->cur, std::make_pair(0, 0));
    EXPECT_EQ(wrong->cur, std::make_pair(3, 3));
    ASSERT_EQ(cap.lines.size(), 1u);
    EXPECT_EQ(cap.lines[0], "wiper stud not initialised");
    EXPECT_EQ(st->pos, 0);
    // With pos back at 0 the contact takes 2, the value Contact::stateOf gives for a stepper at
    // rest.
    EXPECT_EQ(stc->state, 2);
    EXPECT_EQ(sw->cur, std::make_pair(0, 0));
    EXPECT_EQ(cc->count, 0);
}

TEST(EmModel, ReelMechanismNumbering)
{
    Model m;
    auto* mech = new ReelMech(&m, "RM");
    Motor* mo = m.newMotor("Drive", 24, 10, 30, 1, 0, &mech->motors, mech, "1", "2");
    EXPECT_EQ(m.lists[LMechMotors].size(), 1u);
    EXPECT_TRUE(m.lists[LMotors].empty());
    EXPECT_EQ(mo->parent, mech);
    auto* r1 = new Reel(&m, "R1", 20, &mech->reels, mech);
    auto* r2 = new Reel(&m, "R2", 0, &mech->reels, mech);
    EXPECT_EQ(r1->step, 18);
    EXPECT_EQ(r2->step, 0);
    auto* sol = new Solenoid(&m, "Stop", 24, 50, &r2->solenoids, r2, "a", "b");
    // Under a reel even the first solenoid gets index 1. Under a credit counter the index follows
    // creation order, 0 then 1, and without an owner it is 0.
    EXPECT_EQ(sol->index, 1);
    auto* rw = new ReelWiper(&m, "RW", 3, 5, &r1->wipers, r1);
    auto* wc0 = new WiperContact(&m, "W0", &rw->contactList, rw);
    auto* wc1 = new WiperContact(&m, "W1", &rw->contactList, rw);
    auto* wc3 = new WiperContact(&m, "W2", &rw->contactList, rw);
    auto* wc4 = new WiperContact(&m, "W3", &rw->contactList, rw);
    EXPECT_EQ(wc1->stud, 1);
    EXPECT_EQ(rw->contacts[0], wc0);
    EXPECT_EQ(rw->contacts[2], wc3);
    EXPECT_EQ(wc4->stud, 3); // past the studs: no slot
    // Removal empties the slot and does not close the gap, since a contact's place is its stud
    // number. WiperContact::propagate checks for that null.
    m.removeNode(wc0);
    EXPECT_EQ(rw->contacts[0], nullptr);
    EXPECT_EQ(rw->contactList.size(), 3u);
    auto* cc = new CreditCounter(&m, "CC", 10, false);
    auto* up = new Solenoid(&m, "Up", 24, 50, &cc->solenoids, cc, "a", "b");
    auto* down = new Solenoid(&m, "Down", 24, 50, &cc->solenoids, cc, "a", "b");
    EXPECT_EQ(up->index, 0);
    EXPECT_EQ(down->index, 1);
    auto* free = new Solenoid(&m, "Free", 24, 50, nullptr, nullptr, "a", "b");
    EXPECT_EQ(free->index, 0);
    EXPECT_EQ(free->list, &m.lists[LSolenoids]);
}
