// How a voltage travels through the circuit: a depth-first walk from every live rail through
// nodes and connection groups, guarded against re-entry by the busy counters. The walk nests
// once per group it passes through, so its depth is capped: a branch deeper than that counts as
// open and is reported once per pass.
#include "em/model/emmodel.h"

namespace z20em {

// Offers v, with r ohms already in the path, to the owners of the other terminals in t's group and
// hands each result to fold, which returns false to end the walk. If nothing can be walked, fold
// is not called, so the caller's Flow stays as it was set and the branch reads as open.
template <typename Fold>
void Node::feed(Terminal* t, const int32_t& v, int32_t r, Fold&& fold, bool skipRelays)
{
    if (!t || !t->group || t->group->busy != 0)
        return;
    Group* g = t->group;
    if (model && model->depth >= Model::kMaxDepth) {
        if (!model->depthReported) {
            model->depthReported = true;
            report("Circuit too deep at %s: the branch is left open", fullName().c_str());
        }
        return;
    }
    if (model)
        ++model->depth;
    // The mark lasts for this walk only: a loop back into the group stops, while a later, separate
    // branch can still enter it.
    g->busy = 1;
    for (std::size_t i = 0; i < g->members.size(); ++i) {
        Terminal* m = g->members[i];
        Node* owner = m->owner;
        if (!owner || owner == this)
            continue;
        // Set when a relay does the feeding, so a coil finds no path through another coil joined
        // directly to it.
        if (skipRelays && owner->type == KRelay)
            continue;
        // This must break and not return, because the group mark and the depth are undone below.
        if (!fold(owner->propagate(m, v, r)))
            break;
    }
    g->busy = 0;
    if (model)
        --model->depth;
}

int Node::stateOf()
{
    int s = state;
    if (inverted) {
        if (s == 0)
            s = 2;
        else if (s == 2)
            s = 0;
    }
    return s;
}

int CreditCounter::stateOf()
{
    return count == 0 ? 2 : 0;
}
int Stepper::stateOf()
{
    return pos == 0 ? 2 : 0;
}

// Gives 2 when c meets no, 0 when it meets nc and 1 when it meets neither. For a relay this is not
// a plain read: the call itself starts the contact's move and records its target.
int Contact::stateOf()
{
    Node* p = parent;
    int kind = p ? p->type : -1;
    switch (kind) {
    case KSwitch: {
        int s = p->state;
        if (p->inverted)
            s = s == 0 ? 2 : (s == 2 ? 0 : s);
        return s;
    }
    case KCam:
    case KHopper: return p->state;
    case KStepper: return static_cast<Stepper*>(p)->pos == 0 ? 2 : 0;
    case KCreditCounter: return static_cast<CreditCounter*>(p)->count == 0 ? 2 : 0;
    case KRelay:
        // With the contact at 0 and the relay at 2, state becomes 1 and next 2, so this same call
        // already returns 1 and the contact conducts on neither side.
        if (state == 0 && p->state == 2) {
            state = 1;
            pending = 1;
            next = 2;
        } else if (state == 2 && p->state == 0) {
            state = 1;
            pending = 1;
            next = 0;
        } else if (state == 1) {
            // The relay turned back while the contact was under way: only the target changes and
            // state stays 1.
            if (p->state == 2 && next == 0) {
                pending = 1;
                next = 2;
            } else if (p->state != 2 && next == 2) {
                pending = 1;
                next = 0;
            }
        }
        return state;
    default: report("%s Invalid owner", fullName().c_str()); return state;
    }
}

namespace {

// The rating and short-circuit checks of a node that carried current.
void checkDrop(Node& n, int32_t drop, int32_t pathRes)
{
    if (n.volts < drop)
        n.report("Voltage %d across %s > %d!", drop, n.name.c_str(), n.volts);
    else if (n.volts > drop)
        n.report("Voltage %d across %s < %d!", drop, n.name.c_str(), n.volts);
    if (pathRes == 0)
        n.report("Short Circuit on %d rail!", drop);
}

// Folds along a chain: the member's resistance beyond this node is added, the lowest voltage
// wins, and a 0 V result ends the walk (the path is grounded through this node).
struct ChainFold {
    Flow& r;
    int32_t known; // the resistance the member's result already includes
    // A 100 ohm node entered with r = 0 passes 100 on and sets known to 100. A 0 V rail without
    // ohms returns 100, so 0 is added and the total stays 100.
    bool operator()(const Flow& m) const
    {
        r.res += m.res - known;
        r.grounded = m.grounded;
        if (m.volts < r.volts) {
            r.volts = m.volts;
            if (m.volts == 0) {
                // This node has taken the drop, so those before it must not see a bare ground.
                // ContactFold stops at a grounded member; with this cleared it goes on to the
                // loads in parallel.
                r.grounded = 0;
                return false;
            }
        }
        return true;
    }
};

// A contact's fold: the walk ends at the first grounded member.
struct ContactFold {
    Flow& r;
    int32_t known;
    bool operator()(const Flow& m) const
    {
        r.res += m.res - known;
        r.grounded = m.grounded;
        if (m.volts < r.volts)
            r.volts = m.volts;
        return !m.grounded;
    }
};

// Member results folded as "lowest voltage wins, resistances add, grounded copied".
struct SumFold {
    Flow& r;
    bool operator()(const Flow& m) const
    {
        r.grounded = m.grounded;
        r.res += m.res;
        if (m.volts < r.volts)
            r.volts = m.volts;
        return true;
    }
};

} // namespace

// Treats the node as a load: the lowest voltage found beyond its other terminal gives the drop.
// With 24 V in and a path to a 0 V rail the drop is 24; with an open path it is 0 and the node's
// readings stay untouched.
Flow Node::propagate(Terminal* from, int32_t v, int32_t r)
{
    Flow out{v, r, 0};
    if (busy != 0 || v == 0)
        return out;
    out.res = r + ohms;
    Terminal* t0 = terms.size() > 0 ? terms[0] : nullptr;
    Terminal* t1 = terms.size() > 1 ? terms[1] : nullptr;
    if (terms.size() > 2)
        report("%s %s has more than 2 terminals!", kindName(type), fullName().c_str());
    Terminal* exit = (from && from == t0) ? t1 : t0;
    ++busy;
    const int32_t baseRes = r + ohms;
    feed(exit, out.volts, baseRes, ChainFold{out, ohms + r}, type == KRelay);
    --busy;
    int32_t drop = v - out.volts;
    if (drop <= 0)
        return out;
    ++powered;
    across = drop;
    res = out.res;
    checkDrop(*this, drop, out.res);
    return out;
}

// A live rail feeds its group when energise calls it. Reached by another rail's walk, it finds
// that group busy and just answers with its own voltage, so a 50 V walk meeting a 24 V rail sees a
// drop of 26.
Flow Rail::propagate(Terminal*, int32_t v, int32_t r)
{
    if (v != 0 && volts == 0 && ohms + r == 0)
        report("Short Circuit!!");
    Flow out{railVolts, ohms + r, 0};
    if (railVolts == 0) {
        out.grounded = 1;
        return out;
    }
    feed(t, railVolts, ohms, [&](const Flow& m) {
        if (m.volts < out.volts)
            out.volts = m.volts;
        out.res += m.res;
        return true;
    });
    return out;
}

Flow Contact::propagate(Terminal* from, int32_t v, int32_t r)
{
    Flow out{v, r, 0};
    if (busy != 0 || v == 0)
        return out;
    out.res = r + ohms;
    int s = stateOf();
    if (from == c) {
        Terminal* exit = s == 2 ? no : (s == 0 ? nc : nullptr);
        if (!exit)
            return out;
        ++busy;
        feed(exit, v, r, ContactFold{out, 0});
        --busy;
    } else if ((from == no && s == 2) || (from == nc && s == 0)) {
        ++busy;
        feed(c, v, r, ContactFold{out, ohms + r});
        --busy;
    }
    return out;
}

Flow Fuse::propagate(Terminal* from, int32_t v, int32_t r)
{
    Flow out{v, r, 0};
    if (busy != 0 || v == 0)
        return out;
    Terminal* exit = from == t1 ? t2 : t1;
    out.res = r + ohms;
    if (state != 2)
        return out;
    ++busy;
    feed(exit, v, r + ohms, SumFold{out});
    --busy;
    if (v - out.volts > 0 && out.res == 0) {
        report("Fuse %s blown!", name.c_str());
        // This walk still returns the connected result; the next voltage to arrive finds state 0
        // and goes no further.
        state = 0;
    } else {
        ++powered;
    }
    return out;
}

Flow ReelMotor::propagate(Terminal* from, int32_t v, int32_t r)
{
    Flow out{v, r, 0};
    if (busy != 0 || v == 0)
        return out;
    out.res = r + ohms;
    if (from == t3)
        return out;
    ++busy;
    feed(t3, out.volts, r + ohms, ChainFold{out, ohms + r});
    --busy;
    int32_t drop = v - out.volts;
    if (drop <= 0)
        return out;
    across = drop;
    ++powered;
    // The entry terminal picks the direction, and only after a drop was found, so an open path
    // leaves dir as it was.
    dir = from == t1 ? 1 : -1;
    res = out.res;
    checkDrop(*this, drop, out.res);
    return out;
}

Flow Wiper::propagate(Terminal* from, int32_t v, int32_t r)
{
    Flow out{v, r, 0};
    if (busy != 0 || v == 0)
        return out;
    out.res = r + ohms;
    if (studTerms.empty())
        return out;
    const int32_t a = cur.first, b = cur.second;
    const auto size = static_cast<int64_t>(studTerms.size());
    // Index 0 holds the common terminal, so stud s sits at s + 1: with 4 studs, stud 3 is index 4,
    // while 4 and -1 give null.
    auto studTerm = [&](int32_t s) -> Terminal* {
        return s >= 0 && s + 1 < size ? studTerms[static_cast<std::size_t>(s) + 1] : nullptr;
    };
    ++busy;
    if (from == studTerms[0]) {
        if (Terminal* ta = studTerm(a))
            feed(ta, v, r + ohms, SumFold{out});
        // The wiper may bridge two studs. When both values name the same stud it must be walked
        // once, or its resistance would be added twice.
        if (b != -1 && b != a) {
            if (Terminal* tb = studTerm(b))
                feed(tb, v, r + ohms, SumFold{out});
        }
    } else if (from && ((a >= 0 && from == studTerm(a)) || (b >= 0 && from == studTerm(b)))) {
        feed(studTerms[0], v, r + ohms, SumFold{out});
    }
    --busy;
    return out;
}

Flow WiperContact::propagate(Terminal* from, int32_t v, int32_t r)
{
    Flow out{v, r, 0};
    if (busy != 0 || v == 0)
        return out;
    out.res = r + ohms;
    if (!parent || parent->type != KReelWiper)
        return out;
    auto* rw = static_cast<ReelWiper*>(parent);
    int32_t s = rw->cur.first;
    if (s < 0 || static_cast<std::size_t>(s) >= rw->contacts.size())
        return out;
    auto* slot = static_cast<WiperContact*>(rw->contacts[static_cast<std::size_t>(s)]);
    // Only the contact at the wiper's present stud conducts; a slot emptied by a removal is null
    // and counts as open.
    if (!slot || slot->stud != stud)
        return out;
    int found = -1;
    for (int i = 0; i < 8; ++i) {
        if (slot->tc[static_cast<std::size_t>(i)] == from)
            found = i;
    }
    if (found < 0)
        return out;
    // Flipping the lowest bit pairs the terminals 0-1, 2-3, 4-5 and 6-7: entry at 5 leaves at 4.
    Terminal* partner = slot->tc[static_cast<std::size_t>(found ^ 1)];
    if (!partner)
        return out;
    busy = 1;
    feed(partner, v, r + ohms, SumFold{out});
    --busy;
    return out;
}

// Starts one walk per live rail and returns the result of the last. The zeros passed in do not
// stop it, since a live rail sends out railVolts whatever v is. The nodes' powered counts are not
// cleared here.
Flow Model::energise()
{
    Flow result{};
    depthReported = false;
    depth = 0;
    for (std::size_t i = 0; i < lists[LAll].size(); ++i) {
        Node* n = lists[LAll][i];
        if (n->railVolts != 0)
            result = n->propagate(nullptr, 0, 0);
    }
    return result;
}

} // namespace z20em
