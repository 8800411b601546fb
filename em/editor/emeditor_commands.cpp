// The editing commands: adding, deleting, renaming, connecting, wire colours, clearing, the tree
// menu and the cam tools.
#include "em/editor/emeditor.h"

#include <QByteArray>

#include <algorithm>

using namespace z20em;

namespace {

// Collects the nodes that have no parent, in the order of the full list. The add commands pass the
// result to freeName() so that a new top-level name is checked against other top-level names. A
// node that will have an owner is checked against that owner's children instead, so two motors can
// each have a cam of the same name.
NodeList topLevel(const Model& m)
{
    NodeList out;
    for (Node* n : m.lists[LAll])
        if (!n->parent)
            out.push_back(n);
    return out;
}

int count(const NodeList& l)
{
    return static_cast<int>(l.size());
}

// Names are held as Latin-1 bytes and turned back with fromLatin1(), so both directions must use
// the same encoding. A character outside Latin-1 does not survive this step.
std::string str(const QString& s)
{
    const QByteArray b = s.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The constructor puts the contact into the given list, so callers that need nothing more from it
// can drop the returned pointer.
Contact* newContact(Model& m, const std::string& name, NodeList& list, Node* owner)
{
    return new Contact(&m, name, &list, owner, "C", "NO", "NC");
}

// Contacts are named from 1, so 20 studs give "1" to "20". As with the other parts built here, the
// constructor enters each one in the list it is handed, which is why the result of new is not
// kept.
void addStudContacts(Model& m, ReelWiper* rw, int studs)
{
    for (int i = 1; i <= studs; ++i)
        new WiperContact(&m, std::to_string(i), &rw->contactList, rw);
}

} // namespace

// Deletions of nodes go through here rather than straight to the model, so that current_item_ is
// cleared while the node can still be read. Done after the model call, the test would read a
// deleted node, and without it the selection would go on pointing at the item of a node that is
// gone.
void EmEditor::removeNode(Node* node)
{
    if (node && node->ui == current_item_)
        current_item_ = nullptr;
    // The model drops the groups the node's terminals leave empty.
    current_->removeNode(node);
}

void EmEditor::addToCategory()
{
    if (itemKind(current_item_) != KindCategory)
        return;
    // A category item's identity is its index. Values from 0 to kDiscretes - 1 are the component
    // categories handled here; kDiscretes itself is the category of capacitors, resistors and
    // diodes, which addDiscrete() fills.
    const int c = static_cast<int>(current_item_->identity);
    if (c < 0 || c >= kDiscretes)
        return;
    Model& m = *current_;
    // The order of this table, of kPrefix and of the switch cases below is one and the same
    // category index. A new category has to be entered at the same position in all three, or a
    // part would be numbered from the wrong list or get another part's name.
    static constexpr int kLists[kDiscretes] = {LRails,          LSwitches,  LRelays,  LMotors, LReelMechs,
                                               LLamps,          LSolenoids, LMeters,  LFuses,  LBells,
                                               LCreditCounters, LHoppers,   LSteppers};
    static constexpr const char* kPrefix[kDiscretes] = {
        "Rail",  "Switch", "Relay", "Motor",          "Mech",   "Lamp",   "Solenoid",
        "Meter", "Fuse",   "Bell",  "Credit Counter", "Hopper", "Stepper"};
    // Numbering starts one past the present size of the list: with three relays freeName() is
    // asked to start at 4. After deletions that number may still be in use, which is why the
    // top-level names are passed as well.
    const std::string name =
        freeName(kPrefix[c], count(m.lists[static_cast<std::size_t>(kLists[c])]) + 1, topLevel(m));
    Node* made = nullptr;
    switch (c) {
    case 0: made = new Rail(&m, name, 0, "1"); break;
    case 1: made = new Switch(&m, name, false); break;
    case 2: made = new Relay(&m, name, 50, 10, "+VE", "GND"); break;
    case 3: made = m.newMotor(name, 50, 10, 20, 1, 0, nullptr, nullptr, "+VE", "GND"); break;
    case 4: made = new ReelMech(&m, name); break;
    case 5: made = new Lamp(&m, name, 6, 10, "+VE", "GND"); break;
    case 6: made = new Solenoid(&m, name, 50, 10, nullptr, nullptr, "+VE", "GND"); break;
    case 7: made = new Meter(&m, name, 50, 10, "+VE", "GND"); break;
    case 8: made = new Fuse(&m, name, 10, "+VE", "GND"); break;
    case 9: made = new Bell(&m, name, 6, 10, "+VE", "GND"); break;
    // This case and the two after it build a component with its inner parts. The parts are handed
    // the owner and one of the owner's lists, so they belong to it and are not top-level nodes.
    case 10: {
        auto* cc = new CreditCounter(&m, name, 999, true);
        new Solenoid(&m, "Up Solenoid", 50, 10, &cc->solenoids, cc, "+VE", "GND");
        new Solenoid(&m, "Down Solenoid", 50, 10, &cc->solenoids, cc, "+VE", "GND");
        newContact(m, "Zero Switch1", cc->contacts, cc);
        made = cc;
        break;
    }
    case 11: {
        auto* h = new Hopper(&m, name);
        m.newMotor("Motor", 50, 10, 20, 1, 0, &h->motors, h, "+VE", "GND");
        newContact(m, "Coin Switch", h->contacts, h);
        made = h;
        break;
    }
    case 12: {
        // The stepper's 10 positions and the 10 studs of its wiper belong together. Later changes
        // of the position count resize the wipers through wiperStuds(), so the two numbers should
        // be changed together here too.
        auto* st = new Stepper(&m, name, 10, true);
        for (const char* s : {"Up Solenoid", "Down Solenoid", "Reset Solenoid"})
            new Solenoid(&m, s, 50, 10, &st->solenoids, st, "+VE", "GND");
        newContact(m, "Zero Switch1", st->contacts, st);
        new Wiper(&m, "Wiper1", 10, 0, &st->wipers, st);
        made = st;
        break;
    }
    default: return;
    }
    Item* category = current_item_;
    // The index is read before rebuild() and the category is looked up again afterwards, so the
    // old item pointer is not used once the tree has been rebuilt.
    const uint64_t categoryId = category->identity;
    rebuild();
    expandNode(made);
    if (Item* cat = categoryItem(static_cast<int>(categoryId)))
        cat->expanded = true;
    setEdited(true);
}

void EmEditor::addDiscrete(int kind)
{
    // The category item is tested before anything is created, because it is dereferenced without a
    // further check after the rebuild. The kinds are 0 for a capacitor, 1 for a resistor and 2 for
    // a diode.
    if (!categoryItem(kDiscretes) || kind < 0 || kind > 2)
        return;
    Model& m = *current_;
    // The three kinds share one list and therefore one count: with one capacitor and one resistor
    // present, the first diode is numbered from 3.
    const int n = count(m.lists[LPassives]) + 1;
    const NodeList used = topLevel(m);
    if (kind == 0)
        new Capacitor(&m, freeName("Capacitor", n, used), 50, "+VE", "GND");
    else if (kind == 1)
        new Resistor(&m, freeName("Resistor", n, used), 100, "1", "2");
    else
        new Diode(&m, freeName("Diode", n, used), "-VE", "+VE");
    rebuild();
    categoryItem(kDiscretes)->expanded = true;
    setEdited(true);
}

void EmEditor::addCam()
{
    Node* n = selectedNode();
    // A motor inside a reel mechanism or a hopper has a parent and gets no cams; prepareTreeMenu()
    // applies the same test.
    if (!n || n->type != KMotor || n->parent)
        return;
    auto* motor = static_cast<Motor*>(n);
    auto* cam = new Cam(current_, freeName("Cam", count(motor->cams) + 1, motor->children), nullptr,
                        &motor->cams, motor);
    newContact(*current_, "SW 1", cam->contacts, cam);
    afterChange({motor, cam});
}

// The node type decides which list receives the contact and which prefix it is named with. Types
// without a contact list of their own here leave the model untouched.
void EmEditor::addContact()
{
    Node* n = selectedNode();
    if (!n)
        return;
    NodeList* list = nullptr;
    const char* prefix = nullptr;
    switch (n->type) {
    case KSwitch: list = &static_cast<Switch*>(n)->contacts, prefix = "SW"; break;
    case KRelay: list = &static_cast<Relay*>(n)->contacts, prefix = "RS"; break;
    case KCam: list = &static_cast<Cam*>(n)->contacts, prefix = "SW"; break;
    case KStepper: list = &static_cast<Stepper*>(n)->contacts, prefix = "Zero Switch"; break;
    case KCreditCounter: list = &static_cast<CreditCounter*>(n)->contacts, prefix = "Zero Switch"; break;
    default: return;
    }
    // The number comes from the contact list, but the name is checked against all children of the
    // node, since contacts share their names with solenoids, wipers and other parts of the same
    // owner.
    newContact(*current_, freeName(prefix, count(*list) + 1, n->children), *list, n);
    afterChange({n});
}

void EmEditor::addMotor(bool reelMotor)
{
    Node* n = selectedNode();
    if (!n || n->type != KReelMech)
        return;
    auto* mech = static_cast<ReelMech*>(n);
    // Both kinds of motor are held in the same list, so they share one count for their numbers.
    const int next = count(mech->motors) + 1;
    if (reelMotor)
        new ReelMotor(current_, freeName("ReelMotor", next, mech->children), 50, 10, 20, 1, &mech->motors,
                      mech, "CW", "CCW", "GND");
    else
        current_->newMotor(freeName("Motor", next, mech->children), 50, 10, 20, 1, 0, &mech->motors, mech,
                           "+VE", "GND");
    afterChange({mech});
}

void EmEditor::addReel()
{
    Node* n = selectedNode();
    if (!n || n->type != KReelMech)
        return;
    auto* mech = static_cast<ReelMech*>(n);
    auto* reel =
        new Reel(current_, freeName("REEL", count(mech->reels) + 1, mech->children), 20, &mech->reels, mech);
    new Solenoid(current_, "Solenoid1", 50, 10, &reel->solenoids, reel, "+VE", "GND");
    // The wiper takes its stud count from the reel, and one contact is made for each stop.
    // reelStops() keeps that match when the number of stops is changed later.
    auto* rw = new ReelWiper(current_, "ReelWiper1", reel->stops, 1, &reel->wipers, reel);
    addStudContacts(*current_, rw, reel->stops);
    afterChange({mech, reel});
}

void EmEditor::addReelWiper()
{
    Node* n = selectedNode();
    if (!n || n->type != KReel)
        return;
    auto* reel = static_cast<Reel*>(n);
    auto* rw = new ReelWiper(current_, freeName("ReelWiper", count(reel->wipers) + 1, reel->children), 20, 1,
                             &reel->wipers, reel);
    addStudContacts(*current_, rw, 20);
    afterChange({reel});
}

void EmEditor::addWiper()
{
    Node* n = selectedNode();
    if (!n || n->parent || (n->type != KMotor && n->type != KStepper))
        return;
    NodeList& wipers = n->type == KMotor ? static_cast<Motor*>(n)->wipers : static_cast<Stepper*>(n)->wipers;
    const std::string name = freeName("Wiper", count(wipers) + 1, n->children);
    if (n->type == KMotor) {
        new Wiper(current_, name, 20, 1, &wipers, n);
    } else {
        // A stepper's wiper has one stud per position. The clamp keeps the count between 1 and
        // kMaxStuds, the range the property panel also accepts, so a position count of 0 still
        // gives one stud.
        const int studs = std::clamp(static_cast<Stepper*>(n)->positions, 1, kMaxStuds);
        new Wiper(current_, name, studs, 0, &wipers, n);
    }
    afterChange({n});
}

void EmEditor::deleteNode()
{
    Node* n = selectedNode();
    // Single wiper contacts cannot be deleted, because their number has to agree with the stud
    // count of their reel wiper. reelStops() removes them when the reel gets fewer stops.
    if (!n || n->type == KWiperContact)
        return;
    if (ask(QStringLiteral("Delete Component"), QStringLiteral("Are you sure?"), Yes | No) != Yes)
        return;
    removeNode(n);
    afterChange({});
}

// Decides whether the Connect button is enabled. Two terminals without a group pass, since equal
// null groups do not mean that they are joined. A difference in wire colour is not tested here;
// connectTerminals() reports it when the user tries.
bool EmEditor::canConnect() const
{
    const Terminal* t = selectedTerminal();
    const Terminal* u = listTerminal();
    return t && u && t != u && (!t->group || t->group != u->group);
}

// Joins the selected terminal and the one chosen in the list. With neither grouped a new group is
// made, with one grouped the other joins it, and with both grouped the two groups are merged into
// the first.
void EmEditor::connectTerminals()
{
    Terminal* t = selectedTerminal();
    Terminal* u = listTerminal();
    if (!t) {
        warn(QStringLiteral("Error"), QStringLiteral("Invalid from Node!"));
        return;
    }
    if (!u) {
        warn(QStringLiteral("Error"), QStringLiteral("Invalid to Node!"));
        return;
    }
    if (t == u)
        return;
    Group* g = t->group;
    Group* h = u->group;
    if (g && g == h)
        return;
    if (!g && !h) {
        g = current_->newGroup();
        t->group = g;
        g->add(t);
        u->group = g;
        g->add(u);
    } else if (!g) {
        t->group = h;
        h->add(t);
    } else if (!h) {
        u->group = g;
        g->add(u);
    } else {
        // This test comes before the first terminal is moved, so a refused merge leaves both
        // groups as they were.
        if (g->colour != h->colour) {
            warn(QStringLiteral("Error"), QStringLiteral("Connections have different colours!"));
            return;
        }
        // Each terminal's back pointer is changed together with the membership. Missing one would
        // leave a terminal pointing at h, which is deleted below.
        for (Terminal* x : h->members) {
            x->group = g;
            g->add(x);
        }
        auto& groups = current_->groups;
        // The model's list has to lose h before the delete, or it would keep a dangling pointer.
        // The members are cleared because they now belong to g.
        groups.erase(std::remove(groups.begin(), groups.end(), h), groups.end());
        h->members.clear();
        delete h;
    }
    control(QStringLiteral("Connect")).enabled = false;
    afterChange({});
}

// Takes a terminal out of its group without asking, refreshing the tree or marking the layout as
// edited; those are left to the caller, so wiperStuds() can use it in a loop. A null or
// unconnected terminal is accepted and does nothing.
void EmEditor::disconnectTerminal(Terminal* t)
{
    Group* g = t ? t->group : nullptr;
    if (!g)
        return;
    g->remove(t);
    t->group = nullptr;
    // A group of one connects nothing, so its last member is released too. Taking one terminal
    // from a pair dissolves the group, while taking one from three leaves a group of two.
    if (g->members.size() == 1) {
        g->members.front()->group = nullptr;
        g->members.clear();
    }
    if (g->members.empty()) {
        auto& groups = current_->groups;
        groups.erase(std::remove(groups.begin(), groups.end(), g), groups.end());
        delete g;
    }
}

void EmEditor::disconnectSelected()
{
    Terminal* t = selectedTerminal();
    if (!t || !t->group)
        return;
    if (ask(QStringLiteral("Disconnect Node"), QStringLiteral("Are you sure?"), Yes | No) != Yes)
        return;
    disconnectTerminal(t);
    afterChange({});
}

// The colour belongs to the group, so one call recolours the whole connection. Negative indices
// count as 0; an index of kColours or more, or a terminal without a group, returns false and
// changes nothing.
bool EmEditor::setColour(int main, int stripe)
{
    Terminal* t = selectedTerminal();
    main = std::max(main, 0);
    stripe = std::max(stripe, 0);
    if (!t || !t->group || main >= kColours || stripe >= kColours)
        return false;
    // The main colour is in the low byte and the stripe in the next one: main 2 with stripe 3
    // gives 2 + 3 * 256 = 770. showProperties() takes the value apart in the same way.
    t->group->colour = main + stripe * 256;
    afterChange({});
    return true;
}

bool EmEditor::renameItem(Item* item, const QString& text)
{
    const int kind = itemKind(item);
    if (kind != KindNode && kind != KindTerminal)
        return false;
    Node* node = itemNode(item);
    Terminal* term = itemTerminal(item);
    // A terminal's item shows its wire colour codes after the name; an edit that kept them
    // still means the bare name.
    QString bare = text;
    if (term) {
        // Whatever terminalText() puts after the name counts as the codes. They are cut off only
        // when the edited text still ends with exactly them.
        const QString codes = terminalText(term).mid(QString::fromLatin1(term->name.c_str()).size());
        if (!codes.isEmpty() && bare.endsWith(codes))
            bare.chop(codes.size());
    }
    const std::string candidate = str(bare);
    // Quotes, dots and line breaks would not survive the node list: a dot splits full names, a
    // quote ends the name field, and a line break ends the record.
    bool refused = candidate.empty() || candidate.find_first_of("\".\r\n") != std::string::npos;
    // An unchanged name is refused as well, which restores the item's text without marking an
    // edit. An owned node must differ from its parent's terminals and from its siblings; a
    // top-level node is compared with the other top-level nodes.
    if (node && !refused) {
        if (candidate == node->name)
            refused = true;
        else if (node->parent) {
            for (const Terminal* t : node->parent->terms)
                refused |= t->name == candidate;
            for (const Node* c : node->parent->children)
                refused |= c != node && c->name == candidate;
        } else {
            for (const Node* n : current_->lists[LAll])
                refused |= n != node && !n->parent && n->name == candidate;
        }
    }
    if (term && !refused) {
        if (candidate == term->name)
            refused = true;
        for (const Terminal* t : term->owner->terms)
            refused |= t != term && t->name == candidate;
    }
    if (refused) {
        // The item goes back to the text of the stored name, for a terminal including its colour
        // codes. The flag is raised around the assignment to set this restore apart from an edit
        // by the user.
        rebuilding_ = true;
        item->text = node ? QString::fromLatin1(node->name.c_str()) : terminalText(term);
        rebuilding_ = false;
        return false;
    }
    (node ? node->name : term->name) = candidate;
    afterChange({});
    return true;
}

void EmEditor::clearLayout()
{
    if (edited_ && ask(QStringLiteral("Delete Layout"), QStringLiteral("Layout has been edited, Continue?"),
                       Yes | No) != Yes)
        return;
    NodeList& all = current_->lists[LAll];
    // Each removal changes the list, so the search starts again from the beginning instead of
    // keeping an iterator. Nodes without a parent are taken first, and front() is the fallback, so
    // each pass has a node to remove until the list is empty.
    while (!all.empty()) {
        auto it = std::find_if(all.begin(), all.end(), [](const Node* n) { return !n->parent; });
        removeNode(it != all.end() ? *it : all.front());
    }
    fillTree();
    setEdited(true);
}

// Returns the enabled state of each menu entry by name. Each entry handled here gets a value
// first, so with nothing selected the map is still complete, with just Expand and Collapse
// enabled.
std::map<QString, bool> EmEditor::prepareTreeMenu() const
{
    std::map<QString, bool> v;
    for (const char* name : {"FindNode", "FindTerminal", "Add", "AddMotor", "AddReelMotor", "AddContact",
                             "AddCam", "AddReel", "AddWiper", "AddReelWiper", "AddCapacitor", "AddResistor",
                             "AddDiode", "Disconnect", "Delete", "SaveNode"})
        v[QString::fromLatin1(name)] = false;
    v[QStringLiteral("Expand")] = true;
    v[QStringLiteral("Collapse")] = true;
    const Item* item = current_item_;
    if (!item)
        return v;
    const int k = item->kind;
    const Node* n = itemNode(item);
    const Terminal* t = itemTerminal(item);
    const bool discretes = k == KindCategory && item->identity == kDiscretes;
    v[QStringLiteral("Add")] = k == KindCategory && !discretes;
    for (const char* name : {"AddCapacitor", "AddResistor", "AddDiode"})
        v[QString::fromLatin1(name)] = discretes;
    if (n) {
        const int type = n->type;
        v[QStringLiteral("AddContact")] = type == KSwitch || type == KRelay || type == KStepper ||
                                          type == KCreditCounter ||
                                          (type == KCam && static_cast<const Cam*>(n)->contacts.empty());
        // A reel mechanism is offered either up to two plain motors or a single reel motor, not a
        // mixture. With one plain motor AddMotor stays on and AddReelMotor goes off; with a reel
        // motor both are off.
        if (type == KReelMech) {
            const auto* mech = static_cast<const ReelMech*>(n);
            int motors = 0;
            bool reelMotor = false;
            for (const Node* x : mech->motors) {
                reelMotor |= x->type == KReelMotor;
                motors += x->type == KMotor ? 1 : 0;
            }
            v[QStringLiteral("AddMotor")] = !reelMotor && motors < 2;
            v[QStringLiteral("AddReelMotor")] = mech->motors.empty();
            v[QStringLiteral("AddReel")] = true;
        }
        v[QStringLiteral("AddCam")] = type == KMotor && !n->parent;
        v[QStringLiteral("AddWiper")] =
            !n->parent && (type == KMotor || type == KReelMotor || type == KStepper);
        v[QStringLiteral("AddReelWiper")] = type == KReel;
        v[QStringLiteral("Delete")] = type != KWiperContact && n->list != nullptr;
        v[QStringLiteral("SaveNode")] = !n->parent;
    }
    v[QStringLiteral("FindTerminal")] = k == KindTerminal;
    v[QStringLiteral("Disconnect")] = k == KindTerminal && t && t->group;
    v[QStringLiteral("FindNode")] = k == KindConnection && t && t->group;
    return v;
}

// ---- cam tools

void EmEditor::showCam(const Cam* cam, bool updateText)
{
    // One entry of the picture stands for one degree, coloured by whether the profile is set
    // there.
    for (int x = 0; x < 360; ++x)
        camPicture_[static_cast<std::size_t>(x)] =
            cam->profile[static_cast<std::size_t>(x)] ? 0xFFFF0000u : 0xFF00FF00u;
    const QString text = QString::fromLatin1(formatCamProfile(cam->profile.data()).c_str());
    QString first = text, second;
    // Long profiles are spread over two lines and broken after a comma. The backward search starts
    // at index 70, so the first part holds at most 71 characters including the comma. If there is
    // no comma that early, the text stays whole on the first line.
    if (text.size() > 71) {
        const qsizetype comma = text.lastIndexOf(QLatin1Char(','), 70);
        if (comma >= 0) {
            first = text.left(comma + 1);
            second = text.mid(comma + 1).trimmed();
        }
    }
    control(QStringLiteral("CamDetails")).text = first;
    control(QStringLiteral("CamDetails2")).text = second;
    // camClear() passes false here, so the profile text in the edit field outlasts the clearing
    // and can be applied again with camModify().
    if (updateText)
        control(QStringLiteral("CamProfile")).text = first + second;
}

void EmEditor::camModify()
{
    Node* n = selectedNode();
    if (!n || n->type != KCam)
        return;
    auto* cam = static_cast<Cam*>(n);
    // The text is parsed into a zeroed local copy and compared first, so applying a profile equal
    // to the stored one does not mark the layout as edited.
    uint8_t profile[360] = {};
    parseCamProfile(str(control(QStringLiteral("CamProfile")).text), profile);
    if (std::equal(profile, profile + 360, cam->profile.begin()))
        return;
    std::copy(profile, profile + 360, cam->profile.begin());
    showCam(cam, true);
    setEdited(true);
}

void EmEditor::camClear()
{
    Node* n = selectedNode();
    if (!n || n->type != KCam)
        return;
    auto* cam = static_cast<Cam*>(n);
    cam->profile.fill(0);
    showCam(cam, false);
    setEdited(true);
}

void EmEditor::invertCamProfile()
{
    Node* n = selectedNode();
    if (!n || n->type != KCam)
        return;
    auto* cam = static_cast<Cam*>(n);
    QString& edit = control(QStringLiteral("CamProfile")).text;
    // With an empty edit field the cam itself is inverted at once. Otherwise just the typed text
    // is inverted, and the cam keeps its profile until camModify() applies it.
    if (edit.isEmpty()) {
        for (uint8_t& b : cam->profile)
            b = b ? 0 : 1;
        showCam(cam, true);
        setEdited(true);
        return;
    }
    uint8_t profile[360] = {};
    parseCamProfile(str(edit), profile);
    for (uint8_t& b : profile)
        b = b ? 0 : 1;
    edit = QString::fromLatin1(formatCamProfile(profile).c_str());
}

// Adds evenly spaced blocks to the profile. Degrees already set stay set, so several calls can
// build up a pattern. Start 10, width 20, spacing 30 and 3 repeats set 10 to 29, 60 to 79 and 110
// to 129.
void EmEditor::camCreate()
{
    Node* n = selectedNode();
    if (!n || n->type != KCam)
        return;
    auto* cam = static_cast<Cam*>(n);
    // Text that is not a whole number counts as 0. For the start that means degree 0; for the
    // spacing, width or repeat count it ends the command below.
    auto value = [this](const char* name) {
        bool ok = false;
        const int v = control(QString::fromLatin1(name)).text.trimmed().toInt(&ok, 10);
        return ok ? v : 0;
    };
    int start = value("CamStart");
    const int spacing = value("CamSpacing"), width = value("CamWidth"), repeats = value("CamRepeatCount");
    if (spacing == 0 || width == 0 || repeats == 0)
        return;
    for (int block = 0; block < repeats; ++block) {
        if (start < 0 || start > 359)
            break;
        // The sums are made in 64 bits, since typed values near the int limit would overflow. A
        // block that reaches the end is cut and not wrapped: start 350 with width 20 sets 350 to
        // 359 and ends the loop.
        const int64_t end = int64_t{start} + width;
        const int64_t length = end >= 360 ? 360 - start : width;
        if (length <= 0)
            break;
        for (int64_t d = start; d < start + length; ++d)
            cam->profile[static_cast<std::size_t>(d)] = 1;
        if (end >= 360)
            break;
        const int64_t next = int64_t{start} + width + spacing;
        if (next < 0 || next > 359)
            break;
        start = static_cast<int>(next);
    }
    showCam(cam, true);
    setEdited(true);
}
