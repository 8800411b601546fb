#pragma once
// The benchmark circuit of the electromechanical model and the ELECTRO machine: 64 relay stages,
// each a switch driving a relay coil whose contact lights a lamp through a short resistor chain,
// about 500 nodes and 300 groups.
#include "em/model/emmodel.h"

#include <initializer_list>
#include <string>

namespace embench {

using namespace z20em;

inline void join(Model& m, std::initializer_list<Terminal*> terms)
{
    Group* g = m.newGroup();
    for (Terminal* t : terms) {
        t->group = g;
        g->add(t);
    }
}

inline void buildCircuit(Model& m)
{
    auto* supply = new Rail(&m, "Supply", 24, "T");
    auto* ground = new Rail(&m, "Ground", 0, "G");
    Group* gnd = m.newGroup();
    ground->t->group = gnd;
    gnd->add(ground->t);
    auto ground1 = [&](Terminal* t) {
        t->group = gnd;
        gnd->add(t);
    };
    for (int i = 0; i < 64; ++i) {
        std::string n = std::to_string(i);
        auto* sw = new Switch(&m, "S" + n, false);
        sw->state = i % 3 == 0 ? 2 : 0;
        auto* k = new Contact(&m, "K", &sw->contacts, sw, "c", "no", "nc");
        auto* relay = new Relay(&m, "R" + n, 24, 200, "1", "2");
        auto* rk = new Contact(&m, "RK", &relay->contacts, relay, "c", "no", "nc");
        relay->state = rk->state = sw->state;
        auto* r1 = new Resistor(&m, "Ra" + n, 5, "1", "2");
        auto* r2 = new Resistor(&m, "Rb" + n, 5, "1", "2");
        auto* lamp = new Lamp(&m, "L" + n, 24, 100, "1", "2");
        join(m, {supply->t, k->c, rk->c});
        join(m, {k->no, relay->t1});
        ground1(relay->t2);
        join(m, {rk->no, r1->t1});
        join(m, {r1->t2, r2->t1});
        join(m, {r2->t2, lamp->t1});
        ground1(lamp->t2);
    }
}

} // namespace embench
