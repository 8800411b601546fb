#include "em/model/emmodel.h"

#include "base/textformat.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace z20em {

namespace {

constexpr const char* kKindNames[28] = {
    "None",      "Switch",   "Motor",         "Rail",      "Lamp",         "Solenoid",    "Relay",
    "Cam",       "Meter",    "Fuse",          "Reel",      "Wiper",        "Bell",        "Contact",
    "ReelWiper", "Hopper",   "Stepper",       "ReelMech",  "WiperContact", "Connections", "Node",
    "SoundOn",   "SoundOff", "CreditCounter", "Capacitor", "Resistor",     "Diode",       "ReelMotor",
};

template <typename T> void eraseFirst(std::vector<T>& v, T item)
{
    auto it = std::find(v.begin(), v.end(), item);
    if (it != v.end())
        v.erase(it);
}

void linkPart(Node* node, NodeList* inList, Node* owner)
{
    if (owner) {
        node->parent = owner;
        owner->children.push_back(node);
    }
    if (inList) {
        inList->push_back(node);
        node->list = inList;
    }
}

} // namespace

const char* kindName(int kind)
{
    return kind >= 0 && kind <= 27 ? kKindNames[kind] : "";
}

int msPerDegree(int rpm)
{
    if (rpm == 0)
        return 2147483647;
    double v = (60.0 / rpm) * 1000.0 / 360.0;
    if (v >= 2147483647.0 || v <= -2147483648.0)
        return v > 0 ? 2147483647 : -2147483647 - 1;
    return static_cast<int>(v);
}

// ---- terminals and groups

std::string Terminal::fullName() const
{
    return (owner ? owner->fullName() : std::string()) + "." + name;
}

void Group::add(Terminal* t)
{
    if (t && t->owner && t->owner->type == KRail)
        members.insert(members.begin(), t);
    else
        members.push_back(t);
}

void Group::remove(Terminal* t)
{
    eraseFirst(members, t);
}

// ---- nodes

Node::Node(Model* m, int kind, const std::string& nodeName)
    : type(static_cast<int8_t>(kind)), name(nodeName), model(m)
{
}

Node::~Node()
{
    for (Terminal* t : terms) {
        Group* g = t->group;
        if (g) {
            // A terminal named twice by a file may stand in a group more than once.
            g->members.erase(std::remove(g->members.begin(), g->members.end(), t), g->members.end());
            if (g->members.empty() && g->model) {
                eraseFirst(g->model->groups, g);
                delete g;
            }
        }
        delete t;
    }
}

Terminal* Node::addTerminal(const std::string& terminalName)
{
    auto* t = new Terminal;
    t->name = terminalName;
    t->owner = this;
    terms.push_back(t);
    return t;
}

std::string Node::fullName() const
{
    std::string out = name;
    for (const Node* p = parent; p; p = p->parent)
        out = p->name + "." + out;
    return out;
}

std::string Node::kindPath() const
{
    std::string out = kindName(type);
    for (const Node* p = parent; p; p = p->parent)
        out = std::string(kindName(p->type)) + "." + out;
    return out;
}

void Node::report(const char* fmt, ...) const
{
    if (!model || !model->reporter)
        return;
    va_list ap;
    va_start(ap, fmt);
    const std::string text = vorn::formatTextV(fmt, ap);
    va_end(ap);
    model->reporter(text.c_str());
}

Load::Load(Model* m, int kind, const std::string& n, const std::string& t1Name, const std::string& t2Name)
    : Node(m, kind, n)
{
    t1 = addTerminal(t1Name);
    t2 = addTerminal(t2Name);
}

void Load::attach(Load* load, Model* m, int listNo, int32_t v, int32_t o)
{
    load->model = m;
    load->index = static_cast<int32_t>(m->lists[listNo].size());
    load->volts = v;
    load->ohms = o;
    m->lists[LAll].push_back(load);
    m->lists[listNo].push_back(load);
    load->list = &m->lists[listNo];
}

Lamp::Lamp(Model* m, const std::string& n, int32_t v, int32_t o, const std::string& a, const std::string& b)
    : Load(m, KLamp, n, a, b)
{
    attach(this, m, LLamps, v, o);
}

Meter::Meter(Model* m, const std::string& n, int32_t v, int32_t o, const std::string& a, const std::string& b)
    : Load(m, KMeter, n, a, b)
{
    attach(this, m, LMeters, v, o);
}

Bell::Bell(Model* m, const std::string& n, int32_t v, int32_t o, const std::string& a, const std::string& b)
    : Load(m, KBell, n, a, b)
{
    attach(this, m, LBells, v, o);
}

Relay::Relay(Model* m, const std::string& n, int32_t v, int32_t o, const std::string& a, const std::string& b)
    : Load(m, KRelay, n, a, b)
{
    attach(this, m, LRelays, v, o);
}

Capacitor::Capacitor(Model* m, const std::string& n, int32_t microfarads, const std::string& a,
                     const std::string& b)
    : Load(m, KCapacitor, n, a, b)
{
    attach(this, m, LPassives, 0, 0);
    uF = microfarads;
}

Resistor::Resistor(Model* m, const std::string& n, int32_t o, const std::string& a, const std::string& b)
    : Load(m, KResistor, n, a, b)
{
    attach(this, m, LPassives, 0, o);
}

Diode::Diode(Model* m, const std::string& n, const std::string& a, const std::string& b)
    : Load(m, KDiode, n, a, b)
{
    attach(this, m, LPassives, 0, 0);
}

Solenoid::Solenoid(Model* m, const std::string& n, int32_t v, int32_t o, NodeList* inList, Node* owner,
                   const std::string& a, const std::string& b)
    : Load(m, KSolenoid, n, a, b)
{
    volts = v;
    ohms = o;
    if (!inList) {
        index = static_cast<int32_t>(m->lists[LSolenoids].size());
        m->lists[LSolenoids].push_back(this);
        list = &m->lists[LSolenoids];
        m->lists[LAll].push_back(this);
        return;
    }
    if (owner && (owner->type == KCreditCounter || owner->type == KStepper))
        index = static_cast<int32_t>(inList->size());
    else
        index = static_cast<int32_t>(m->lists[LReels].size()) - 1;
    linkPart(this, inList, owner);
    m->lists[LAll].push_back(this);
}

Rail::Rail(Model* m, const std::string& n, int32_t v, const std::string& terminalName) : Node(m, KRail, n)
{
    volts = railVolts = v;
    t = addTerminal(terminalName);
    m->lists[LAll].push_back(this);
    m->lists[LRails].push_back(this);
    list = &m->lists[LRails];
}

Contact::Contact(Model* m, const std::string& n, NodeList* inList, Node* owner, const std::string& cName,
                 const std::string& noName, const std::string& ncName)
    : Node(m, KContact, n)
{
    c = addTerminal(cName);
    no = addTerminal(noName);
    nc = addTerminal(ncName);
    linkPart(this, inList, owner);
    m->lists[LContacts].push_back(this);
    m->lists[LAll].push_back(this);
}

Switch::Switch(Model* m, const std::string& n, bool inv) : Node(m, KSwitch, n)
{
    inverted = inv ? 1 : 0;
    m->lists[LAll].push_back(this);
    m->lists[LSwitches].push_back(this);
    list = &m->lists[LSwitches];
}

Fuse::Fuse(Model* m, const std::string& n, int32_t a, const std::string& t1Name, const std::string& t2Name)
    : Node(m, KFuse, n), amps(a)
{
    t1 = addTerminal(t1Name);
    t2 = addTerminal(t2Name);
    state = 2;
    m->lists[LAll].push_back(this);
    m->lists[LFuses].push_back(this);
    list = &m->lists[LFuses];
}

Motor::Motor(Model* m, const std::string& n, int kind, int32_t v, int32_t o, int32_t r, int32_t direction,
             int32_t initialAngle, const std::string& t1Name, const std::string& t2Name)
    : Node(m, kind, n)
{
    volts = v;
    ohms = o;
    rpm = r;
    dir = direction < 0 ? -1 : 1;
    msPerDeg = countdown = msPerDegree(r);
    index = static_cast<int32_t>(m->lists[LMotors].size());
    t1 = addTerminal(t1Name);
    t2 = addTerminal(t2Name);
    if (initialAngle == -1) {
        initial = angle = m->randomAngle();
    } else if (initialAngle >= 0 && initialAngle <= 359) {
        initial = angle = initialAngle;
    } else {
        initial = angle = 0;
    }
}

ReelMotor::ReelMotor(Model* m, const std::string& n, int32_t v, int32_t o, int32_t r, int32_t initialAngle,
                     NodeList* inList, Node* owner, const std::string& t1Name, const std::string& t2Name,
                     const std::string& t3Name)
    : Motor(m, n, KReelMotor, v, o, r, 1, initialAngle, t1Name, t2Name)
{
    t3 = addTerminal(t3Name);
    linkPart(this, inList, owner);
    m->lists[LAll].push_back(this);
    m->lists[owner && owner->type == KReelMech ? LMechMotors : LMotors].push_back(this);
}

ReelMech::ReelMech(Model* m, const std::string& n) : Node(m, KReelMech, n)
{
    m->lists[LAll].push_back(this);
    m->lists[LReelMechs].push_back(this);
    list = &m->lists[LReelMechs];
}

Reel::Reel(Model* m, const std::string& n, int32_t stopCount, NodeList* inList, Node* owner)
    : Node(m, KReel, n), stops(stopCount)
{
    step = stopCount != 0 ? 360 / stopCount : 0;
    index = static_cast<int32_t>(m->lists[LReels].size());
    linkPart(this, inList, owner);
    m->lists[LReels].push_back(this);
    m->lists[LAll].push_back(this);
}

CreditCounter::CreditCounter(Model* m, const std::string& n, int32_t max, bool end)
    : Node(m, KCreditCounter, n), maximum(max), endStop(end ? 1 : 0)
{
    index = static_cast<int32_t>(m->lists[LCreditCounters].size());
    m->lists[LAll].push_back(this);
    m->lists[LCreditCounters].push_back(this);
    list = &m->lists[LCreditCounters];
}

Stepper::Stepper(Model* m, const std::string& n, int32_t count, bool end)
    : Node(m, KStepper, n), positions(count), endStop(end ? 1 : 0)
{
    index = static_cast<int32_t>(m->lists[LSteppers].size());
    m->lists[LAll].push_back(this);
    m->lists[LSteppers].push_back(this);
    list = &m->lists[LSteppers];
}

Hopper::Hopper(Model* m, const std::string& n) : Node(m, KHopper, n)
{
    index = static_cast<int32_t>(m->lists[LHoppers].size());
    m->lists[LAll].push_back(this);
    m->lists[LHoppers].push_back(this);
    list = &m->lists[LHoppers];
}

Cam::Cam(Model* m, const std::string& n, const uint8_t* prof, NodeList* inList, Node* owner)
    : Node(m, KCam, n)
{
    if (prof)
        std::copy(prof, prof + 360, profile.begin());
    linkPart(this, inList, owner);
    m->lists[LAll].push_back(this);
}

WiperBase::WiperBase(Model* m, const std::string& n, int kind, int32_t studCount, int32_t halfWidth,
                     NodeList* inList, Node* owner)
    : Node(m, kind, n), studs(studCount), half(halfWidth)
{
    spacing = studCount != 0 ? 360 / studCount : 0;
    buildStudMap();
    linkPart(this, inList, owner);
    m->lists[LAll].push_back(this);
}

void WiperBase::buildStudMap()
{
    for (int i = 0; i < 360; ++i) {
        std::pair<int32_t, int32_t> p{-1, -1};
        if (studs > 0) {
            bool first = true;
            for (int64_t j = 0; j <= studs; ++j) {
                int64_t lo = j * spacing - half, hi = j * spacing + half;
                if (i >= lo && i <= hi) {
                    int32_t s = static_cast<int32_t>(j % studs);
                    if (first) {
                        p.first = s;
                        first = false;
                    }
                    p.second = s;
                }
            }
        }
        map[static_cast<std::size_t>(i)] = p;
    }
}

bool WiperBase::updateStuds()
{
    if (static_cast<uint32_t>(position) >= 360)
        return false;
    auto p = map[static_cast<std::size_t>(position)];
    if (p == cur)
        return false;
    cur = p;
    return true;
}

Wiper::Wiper(Model* m, const std::string& n, int32_t studCount, int32_t halfWidth, NodeList* inList,
             Node* owner)
    : WiperBase(m, n, KWiper, studCount, halfWidth, inList, owner)
{
    studTerms.push_back(addTerminal("C"));
    for (int i = 1; i <= studCount; ++i)
        studTerms.push_back(addTerminal(std::to_string(i)));
    position = 0;
}

ReelWiper::ReelWiper(Model* m, const std::string& n, int32_t studCount, int32_t halfWidth, NodeList* inList,
                     Node* owner)
    : WiperBase(m, n, KReelWiper, studCount, halfWidth, inList, owner)
{
    contacts.assign(studCount > 0 ? static_cast<std::size_t>(studCount) : 0, nullptr);
    cur = {-1, -1};
}

WiperContact::WiperContact(Model* m, const std::string& n, NodeList* inList, Node* owner)
    : Node(m, KWiperContact, n)
{
    static constexpr const char* kNames[8] = {"C1", "O1", "C2", "O2", "C3", "O3", "C4", "O4"};
    for (int i = 0; i < 8; ++i)
        tc[static_cast<std::size_t>(i)] = addTerminal(kNames[i]);
    if (inList) {
        stud = static_cast<int32_t>(inList->size());
        if (owner && owner->type == KReelWiper) {
            auto* rw = static_cast<ReelWiper*>(owner);
            if (stud >= 0 && static_cast<std::size_t>(stud) < rw->contacts.size())
                rw->contacts[static_cast<std::size_t>(stud)] = this;
        }
    }
    linkPart(this, inList, owner);
    m->lists[LAll].push_back(this);
}

// ---- the model

Model::~Model()
{
    clear();
}

void Model::clear()
{
    NodeList all = lists[LAll];
    for (auto& l : lists)
        l.clear();
    for (Node* n : all) {
        for (Terminal* t : n->terms)
            t->group = nullptr;
    }
    for (Group* g : groups)
        delete g;
    groups.clear();
    for (Node* n : all)
        delete n;
}

Group* Model::newGroup()
{
    auto* g = new Group;
    g->caption = "Group " + std::to_string(groups.size() + 1);
    g->model = this;
    groups.push_back(g);
    return g;
}

Motor* Model::newMotor(const std::string& n, int32_t v, int32_t o, int32_t r, int32_t direction,
                       int32_t initialAngle, NodeList* inList, Node* owner, const std::string& t1Name,
                       const std::string& t2Name)
{
    auto* m = new Motor(this, n, KMotor, v, o, r, direction, initialAngle, t1Name, t2Name);
    if (inList)
        linkPart(m, inList, owner);
    lists[LAll].push_back(m);
    bool underMech = owner && owner->type == KReelMech;
    lists[underMech ? LMechMotors : LMotors].push_back(m);
    if (!inList)
        m->list = &lists[LMotors];
    return m;
}

void Model::removeNode(Node* node)
{
    if (!node)
        return;
    NodeList kids = node->children;
    for (Node* k : kids)
        removeNode(k);
    detach(node);
    delete node;
}

void Model::detach(Node* node)
{
    for (auto& l : lists)
        eraseFirst(l, node);
    Node* p = node->parent;
    if (p) {
        eraseFirst(p->children, node);
        switch (p->type) {
        case KSwitch: eraseFirst(static_cast<Switch*>(p)->contacts, node); break;
        case KRelay: eraseFirst(static_cast<Relay*>(p)->contacts, node); break;
        case KCam: eraseFirst(static_cast<Cam*>(p)->contacts, node); break;
        case KHopper:
            eraseFirst(static_cast<Hopper*>(p)->contacts, node);
            eraseFirst(static_cast<Hopper*>(p)->motors, node);
            break;
        case KCreditCounter:
            eraseFirst(static_cast<CreditCounter*>(p)->contacts, node);
            eraseFirst(static_cast<CreditCounter*>(p)->solenoids, node);
            break;
        case KStepper:
            eraseFirst(static_cast<Stepper*>(p)->contacts, node);
            eraseFirst(static_cast<Stepper*>(p)->solenoids, node);
            eraseFirst(static_cast<Stepper*>(p)->wipers, node);
            break;
        case KMotor:
        case KReelMotor:
            eraseFirst(static_cast<Motor*>(p)->cams, node);
            eraseFirst(static_cast<Motor*>(p)->wipers, node);
            break;
        case KReel:
            eraseFirst(static_cast<Reel*>(p)->solenoids, node);
            eraseFirst(static_cast<Reel*>(p)->wipers, node);
            break;
        case KReelMech:
            eraseFirst(static_cast<ReelMech*>(p)->motors, node);
            eraseFirst(static_cast<ReelMech*>(p)->reels, node);
            break;
        case KReelWiper: {
            auto* rw = static_cast<ReelWiper*>(p);
            eraseFirst(rw->contactList, node);
            for (auto& slot : rw->contacts) {
                if (slot == node)
                    slot = nullptr;
            }
            break;
        }
        default: break;
        }
    }
    node->list = nullptr;
}

Terminal* Model::findTerminal(const std::string& text) const
{
    for (Node* n : lists[LAll]) {
        if (n->terms.empty())
            continue;
        std::string f = n->fullName();
        if (f.size() >= text.size() || text.compare(0, f.size(), f) != 0 || text[f.size()] != '.')
            continue;
        std::string rest = text.substr(f.size() + 1);
        for (Terminal* t : n->terms) {
            if (t->name == rest)
                return t;
        }
    }
    return nullptr;
}

int Model::randomAngle()
{
    seed = seed * 134775813u + 1u;
    return static_cast<int>((static_cast<uint64_t>(seed) * 360u) >> 32);
}

void Model::report(const char* fmt, ...) const
{
    if (!reporter)
        return;
    va_list ap;
    va_start(ap, fmt);
    const std::string text = vorn::formatTextV(fmt, ap);
    va_end(ap);
    reporter(text.c_str());
}

void Model::reportText(const char* text) const
{
    if (reporter)
        report("%s", text);
}

namespace {

void initWiperFromAngle(Model& m, Node* w, int32_t angle, int wantKind)
{
    if (w->type != wantKind) {
        m.reportText("wiper stud not initialised");
        return;
    }
    auto* wb = static_cast<WiperBase*>(w);
    wb->position = angle;
    if (static_cast<uint32_t>(angle) < 360)
        wb->cur = wb->map[static_cast<std::size_t>(angle)];
}

void resetMotorAngle(Model& m, Motor* mo)
{
    mo->angle = mo->initial == -1 ? m.randomAngle() : mo->initial;
}

} // namespace

void Model::reset()
{
    for (Node* n : lists[LAll])
        n->state = n->type == KFuse ? 2 : 0;
    for (Node* n : lists[LMotors]) {
        auto* mo = static_cast<Motor*>(n);
        resetMotorAngle(*this, mo);
        for (Node* c : mo->cams) {
            auto* cam = static_cast<Cam*>(c);
            bool set =
                static_cast<uint32_t>(mo->angle) < 360 && cam->profile[static_cast<std::size_t>(mo->angle)];
            cam->state = set ? 0 : 2;
        }
        for (Node* w : mo->wipers)
            initWiperFromAngle(*this, w, mo->angle, KWiper);
    }
    for (Node* n : lists[LMechMotors]) {
        auto* mo = static_cast<Motor*>(n);
        resetMotorAngle(*this, mo);
        if (mo->parent && mo->parent->type == KReelMech) {
            for (Node* r : static_cast<ReelMech*>(mo->parent)->reels) {
                auto* reel = static_cast<Reel*>(r);
                for (Node* w : reel->wipers)
                    initWiperFromAngle(*this, w, reel->pos, KReelWiper);
            }
        }
        for (Node* w : mo->wipers)
            initWiperFromAngle(*this, w, mo->angle, KWiper);
    }
    for (Node* n : lists[LSteppers]) {
        auto* s = static_cast<Stepper*>(n);
        s->pos = 0;
        for (Node* w : s->wipers)
            static_cast<WiperBase*>(w)->cur = {0, 0};
        for (Node* c : s->contacts)
            c->state = 2;
    }
    for (Node* n : lists[LCreditCounters]) {
        auto* cc = static_cast<CreditCounter*>(n);
        cc->count = 0;
        for (Node* c : cc->contacts)
            c->state = 2;
    }
}

// ---- cam profiles

void parseCamProfile(const std::string& text, uint8_t* profile)
{
    if (text.empty())
        return;
    // 64-bit accumulation with saturation: a 20-digit number must not wrap into range.
    int64_t number = 0, start = -1;
    bool range = false;
    auto endItem = [&] {
        int64_t s = range ? start : number;
        int64_t e = range ? number : number + 1;
        if (s >= 0 && s < 360 && s < e && e <= 360) {
            for (int64_t d = s; d < e; ++d)
                profile[d] = 1;
        }
        number = 0;
        start = -1;
        range = false;
    };
    for (char ch : text) {
        if (ch == ',') {
            endItem();
        } else if (ch >= '0' && ch <= '9') {
            number = number > 100000000000LL ? number : number * 10 + (ch - '0');
        } else if (ch == '-') {
            start = number;
            range = true;
            number = 0;
        }
    }
    endItem();
}

std::string formatCamProfile(const uint8_t* profile)
{
    std::string out;
    int d = 0;
    while (d < 360) {
        if (!profile[d]) {
            ++d;
            continue;
        }
        int s = d;
        while (d < 360 && profile[d])
            ++d;
        if (!out.empty())
            out += ", ";
        out += std::to_string(s) + "-" + std::to_string(d);
    }
    return out;
}

} // namespace z20em
