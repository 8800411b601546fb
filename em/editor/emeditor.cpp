// The editor's state, the circuit tree and terminal list, files, attachment and the test hook.
#include "em/editor/emeditor.h"

#include "base/files.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <set>

using namespace z20em;

// Keeps one circuit current and shows it as a tree of items plus a sorted terminal list, both
// rebuilt from the model rather than patched. fillTree clears the old back pointers, makes the
// headings and lets placeNode hang each node under its heading or owner. Nodes and terminals point
// back at their items, so these pointers must be cleared before the items or the model go. Edits
// pass through afterChange, which rebuilds, reopens items and marks the circuit edited. Loading,
// copying and attaching ask confirmDiscard first, then go through replaceModel and fillTree. The
// test command drives the same methods by text.
const char* const EmEditor::kCategoryNames[kCategories] = {
    "Power Rails", "Switches", "Relays", "Motors",          "Reel Mechs", "Lamps",    "Solenoids",
    "Meters",      "Fuses",    "Bells",  "Credit Counters", "Hoppers",    "Steppers", "Discretes"};

namespace {

// The model list each category counts.
constexpr int kCategoryList[EmEditor::kCategories] = {
    LRails,  LSwitches, LRelays, LMotors,         LReelMechs, LLamps,    LSolenoids,
    LMeters, LFuses,    LBells,  LCreditCounters, LHoppers,   LSteppers, LPassives};

// Turns an address into the number an Item carries as identity; itemNode and itemTerminal turn it
// back, so it must stay a plain, unscaled address.
uint64_t id(const void* p)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// Each byte becomes exactly one character, so names of any content convert without loss, and the
// explicit size means no terminator is searched for.
QString latin1(const std::string& s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

// The position is the colour number stored in a group's colour, so the order must not change.
// Entry 0 means no colour and has no code.
const char* const EmEditor::kColourCodes[kColours] = {"",   "BLK", "OR",  "BLU", "BRN", "RD",
                                                      "PK", "YEL", "GRN", "GRY", "WT",  "VI"};
const QString EmEditor::kFilter = QStringLiteral("Node List (*.txt)");

// Counts up from start, with anything below 1 treated as 1, until no node in inUse bears the name.
// With Lamp1 and Lamp2 in use, prefix "Lamp" and start 0 give "Lamp3". Only inUse is compared, so
// the caller picks the list in which the name has to be unique.
std::string freeName(const std::string& prefix, int start, const NodeList& inUse)
{
    for (int n = std::max(start, 1);; ++n) {
        std::string name = prefix + std::to_string(n);
        if (std::none_of(inUse.begin(), inUse.end(), [&](const Node* x) { return x->name == name; }))
            return name;
    }
}

// The circuit must exist before fillTree, which walks current_ without a null check.
EmEditor::EmEditor(Host host, Dialogs dialogs) : host_(std::move(host)), dialogs_(std::move(dialogs))
{
    working_ = std::make_unique<Model>();
    current_ = working_.get();
    camPicture_.fill(0xFFFFFFFFu);
    control(QStringLiteral("ConnectionGroups")).enabled = true;
    control(QStringLiteral("AllConnections")).enabled = true;
    setEdited(false);
    fillTree();
}

// The back pointers the tree left in a circuit are never read outside the editor, and every fill
// clears them first: nothing of the game's circuit is touched here.
EmEditor::~EmEditor() = default;

// Rebuilds the title from scratch, for example "EM Editor - a.txt - [Edited]", so callers that
// change fileName_ must do so before calling this.
void EmEditor::setEdited(bool edited)
{
    edited_ = edited;
    title_ = QStringLiteral("EM Editor");
    if (!fileName_.isEmpty())
        title_ += QStringLiteral(" - ") + fileName_;
    if (edited) {
        title_ += QStringLiteral(" - [Edited]");
        // Counts are refreshed here only for an edit; the paths that swap the circuit get them
        // from fillTree.
        updateCounts();
    }
}

void EmEditor::status(const QString& text)
{
    if (host_.showStatus)
        host_.showStatus(text);
}

// Without a dialog callback the least committing button on offer is chosen: Yes | No | Cancel
// gives Cancel, Yes | No gives No, and Ok alone gives Ok.
int EmEditor::ask(const QString& title, const QString& text, int buttons)
{
    if (dialogs_.ask)
        return dialogs_.ask(title, text, buttons);
    return (buttons & Cancel) ? Cancel : (buttons & No) ? No : Ok;
}

// The result is always false, so a command can refuse and explain itself in one return statement.
bool EmEditor::warn(const QString& title, const QString& text)
{
    ask(title, text, Ok);
    return false;
}

// ---- tree and list

Node* EmEditor::itemNode(const Item* item)
{
    // The kind must be tested first: a category's identity is a small index, not an address. The
    // pointer is good only while the circuit that the tree was filled from still holds the node.
    return item && item->kind == KindNode ? reinterpret_cast<Node*>(static_cast<uintptr_t>(item->identity))
                                          : nullptr;
}

Terminal* EmEditor::itemTerminal(const Item* item)
{
    // A connection item carries the terminal at the far end, not the one it is listed under.
    // findNode relies on this to jump across a connection.
    return item && (item->kind == KindTerminal || item->kind == KindConnection)
               ? reinterpret_cast<Terminal*>(static_cast<uintptr_t>(item->identity))
               : nullptr;
}

// Unlike itemTerminal this leaves out connection items, so commands on the selected terminal
// cannot act on the far end by mistake.
Terminal* EmEditor::selectedTerminal() const
{
    return current_item_ && current_item_->kind == KindTerminal ? itemTerminal(current_item_) : nullptr;
}

Terminal* EmEditor::listTerminal() const
{
    return listCurrent_ >= 0 && listCurrent_ < static_cast<int>(list_.size())
               ? list_[static_cast<std::size_t>(listCurrent_)].terminal
               : nullptr;
}

// The item must belong to the present tree, since the pointer is kept as it is. While rebuilding_
// is set the property panel is left alone, as the tree is then only partly in place.
void EmEditor::setCurrentItem(Item* item)
{
    current_item_ = item;
    if (!rebuilding_)
        showProperties();
}

void EmEditor::setListCurrent(int index)
{
    // An index outside the list is stored as -1, meaning no line, so listCurrent_ never points
    // past the entries.
    listCurrent_ = index >= 0 && index < static_cast<int>(list_.size()) ? index : -1;
    control(QStringLiteral("Connect")).enabled = canConnect();
}

// Appends the colour codes of the terminal's group to its name. The low byte of colour is the main
// colour and the next byte the stripe: 0x0302 gives main 2 and stripe 3, shown as "name ( OR / BLU
// )".
QString EmEditor::terminalText(const Terminal* t)
{
    QString text = latin1(t->name);
    if (!t->group)
        return text;
    const int main = t->group->colour & 0xFF;
    const int stripe = (t->group->colour >> 8) & 0xFF;
    // Without a main colour nothing is appended, even if a stripe is set.
    if (main == 0)
        return text;
    // A byte can exceed the table, so numbers from kColours up give an empty code instead of
    // reading past the end.
    auto code = [](int i) { return QString::fromLatin1(i < kColours ? kColourCodes[i] : ""); };
    text += QStringLiteral(" ( ") + code(main);
    if (stripe != 0)
        text += QStringLiteral(" / ") + code(stripe);
    return text + QStringLiteral(" )");
}

// A null parent puts the item at the top level. Items are held by unique_ptr, so the returned
// pointer stays good when the vector of siblings grows; back pointers and categories_ depend on
// that.
EmEditor::Item* EmEditor::addItem(Item* parent, int kind, uint64_t identity, const QString& text,
                                  bool editable)
{
    auto item = std::make_unique<Item>();
    item->kind = kind;
    item->identity = identity;
    item->text = text;
    item->editable = editable;
    item->parent = parent;
    Item* raw = item.get();
    (parent ? parent->children : tree_).push_back(std::move(item));
    return raw;
}

// Adds the node with its terminals and their connections, and records the item in node->ui. Child
// nodes are not followed; placeNode adds those under the returned item.
EmEditor::Item* EmEditor::addNodeItem(Item* parent, Node* node)
{
    Item* item = addItem(parent, KindNode, id(node), latin1(node->name), true);
    node->ui = item;
    for (Terminal* t : node->terms)
        addTerminalEntries(addItem(item, KindTerminal, id(t), terminalText(t), true), t);
    return item;
}

// Enters the terminal in the sorted list, sets its back pointer and adds one child for each other
// member of its group: a terminal in a group of three gets two connection items. It must run once
// per terminal and fill, or the list would show it twice.
void EmEditor::addTerminalEntries(Item* item, Terminal* t)
{
    ListEntry entry{t, latin1(t->fullName())};
    // Sorted by character code, as the list shows its entries.
    auto at = std::upper_bound(list_.begin(), list_.end(), entry, [](const ListEntry& a, const ListEntry& b) {
        // Bytes are compared, so "Lamp10" comes before "Lamp2". Equal texts keep the order in
        // which they were added.
        return a.text.toLatin1() < b.text.toLatin1();
    });
    list_.insert(at, entry);
    t->item = item;
    if (!t->group)
        return;
    for (Terminal* other : t->group->members)
        if (other != t)
            addItem(item, KindConnection, id(other), latin1(other->fullName()), false);
}

void EmEditor::updateCategoryCaption(int c)
{
    Item* item = categories_[static_cast<std::size_t>(c)];
    if (!item)
        return;
    // The number is the size of the model's list, not the number of items under the heading: three
    // lamps give "Lamps ( 3 )", none gives plain "Lamps".
    const std::size_t n = current_->lists[static_cast<std::size_t>(kCategoryList[c])].size();
    item->text = n == 0 ? QString::fromLatin1(kCategoryNames[c])
                        : QStringLiteral("%1 ( %2 )").arg(QString::fromLatin1(kCategoryNames[c])).arg(n);
}

// Called for each node in the circuit, but adds only those that start a branch; the owner's case
// adds its parts, whatever their order in the list. The numbers given to under() are positions in
// kCategoryNames and must move with that table.
void EmEditor::placeNode(Node* n)
{
    auto under = [this](int c) { return categories_[static_cast<std::size_t>(c)]; };
    auto addAll = [this](Item* parent, const NodeList& l) {
        for (Node* x : l)
            addNodeItem(parent, x);
    };
    switch (n->type) {
    case KRail: addNodeItem(under(0), n); break;
    case KSwitch: addAll(addNodeItem(under(1), n), static_cast<Switch*>(n)->contacts); break;
    case KRelay: addAll(addNodeItem(under(2), n), static_cast<Relay*>(n)->contacts); break;
    case KMotor: {
        // A motor with a parent is left to its owner's case; adding it here too would list its
        // terminals twice and redirect its back pointers.
        if (n->parent)
            break;
        auto* m = static_cast<Motor*>(n);
        Item* item = addNodeItem(under(3), n);
        for (Node* c : m->cams)
            addAll(addNodeItem(item, c), static_cast<Cam*>(c)->contacts);
        addAll(item, m->wipers);
        break;
    }
    case KReelMech: {
        auto* mech = static_cast<ReelMech*>(n);
        Item* item = addNodeItem(under(4), n);
        addAll(item, mech->motors);
        for (Node* r : mech->reels) {
            auto* reel = static_cast<Reel*>(r);
            Item* reelItem = addNodeItem(item, r);
            addAll(reelItem, reel->solenoids);
            for (Node* w : reel->wipers) {
                Item* wi = addNodeItem(reelItem, w);
                // Only this wiper type has a contactList, so the type must be checked before the
                // cast.
                if (w->type == KReelWiper)
                    addAll(wi, static_cast<ReelWiper*>(w)->contactList);
            }
        }
        break;
    }
    case KLamp: addNodeItem(under(5), n); break;
    case KSolenoid:
        // Solenoids of reels, credit counters and steppers are added by those cases; only those
        // without a parent go under the heading.
        if (!n->parent)
            addNodeItem(under(6), n);
        break;
    case KMeter: addNodeItem(under(7), n); break;
    case KFuse: addNodeItem(under(8), n); break;
    case KBell: addNodeItem(under(9), n); break;
    case KCreditCounter: {
        Item* item = addNodeItem(under(10), n);
        addAll(item, static_cast<CreditCounter*>(n)->solenoids);
        addAll(item, static_cast<CreditCounter*>(n)->contacts);
        break;
    }
    case KHopper: {
        Item* item = addNodeItem(under(11), n);
        addAll(item, static_cast<Hopper*>(n)->motors);
        addAll(item, static_cast<Hopper*>(n)->contacts);
        break;
    }
    case KStepper: {
        Item* item = addNodeItem(under(12), n);
        addAll(item, static_cast<Stepper*>(n)->solenoids);
        addAll(item, static_cast<Stepper*>(n)->contacts);
        addAll(item, static_cast<Stepper*>(n)->wipers);
        break;
    }
    case KCapacitor:
    case KResistor:
    case KDiode: addNodeItem(under(13), n); break;
    // Types without a heading, such as cams, are reached only through the node that owns them.
    default: break;
    }
}

// Throws away all items and builds them again, so every Item pointer held from before is dead
// afterwards. Expansion and selection are lost too; rebuild is the variant that carries them over.
void EmEditor::fillTree()
{
    rebuilding_ = true;
    // Back pointers are cleared before the items are freed, so a node that gets no item this time
    // ends with null rather than a dangling pointer.
    for (Node* n : current_->lists[LAll]) {
        n->ui = nullptr;
        for (Terminal* t : n->terms)
            t->item = nullptr;
    }
    current_item_ = nullptr;
    tree_.clear();
    list_.clear();
    listCurrent_ = -1;
    // The headings come first because placeNode looks up its parent items in categories_.
    for (int c = 0; c < kCategories; ++c)
        categories_[static_cast<std::size_t>(c)] = addItem(nullptr, KindCategory, static_cast<uint64_t>(c),
                                                           QString::fromLatin1(kCategoryNames[c]), false);
    for (Node* n : current_->lists[LAll])
        placeNode(n);
    for (int c = 0; c < kCategories; ++c)
        updateCategoryCaption(c);
    rebuilding_ = false;
    // The selection starts at the first heading; rebuild then moves it back to the old item if
    // that still exists.
    if (!current_item_)
        current_item_ = categories_[0];
    showProperties();
    updateCounts();
}

void EmEditor::forEachItem(const std::function<void(Item&)>& f) const
{
    std::function<void(Item&)> walk = [&](Item& item) {
        f(item);
        for (auto& c : item.children)
            walk(*c);
    };
    for (auto& top : tree_)
        walk(*top);
}

// Refills the tree while keeping open branches and the selection. Items are remembered as numbers,
// because fillTree frees them all; the numbers are only compared and never followed, so this also
// works after a node was removed.
void EmEditor::rebuild()
{
    std::set<uint64_t> expanded;
    forEachItem([&](Item& i) {
        // Kinds run from 0 to 4 and fit in the three low bits freed by the factor 8, so a key
        // cannot mix up kinds: category 5 gives 5 * 8 + 1 = 41.
        if (i.expanded)
            expanded.insert(i.identity * 8u + static_cast<uint64_t>(i.kind));
    });
    const uint64_t wantId = current_item_ ? current_item_->identity : 0;
    const int wantKind = current_item_ ? current_item_->kind : 0;
    fillTree();
    rebuilding_ = true;
    Item* found = nullptr;
    forEachItem([&](Item& i) {
        if (expanded.count(i.identity * 8u + static_cast<uint64_t>(i.kind)))
            i.expanded = true;
        // The first match in tree order wins. That matters for connection items, since the same
        // far terminal can appear under several group members.
        if (!found && wantKind != 0 && i.identity == wantId && i.kind == wantKind)
            found = &i;
    });
    rebuilding_ = false;
    if (found)
        current_item_ = found;
    // Needed again because fillTree showed the properties of the first heading.
    showProperties();
}

void EmEditor::expandAll(bool expand)
{
    forEachItem([expand](Item& i) { i.expanded = expand; });
}

void EmEditor::expandCurrent(bool expand)
{
    if (!current_item_)
        return;
    std::function<void(Item&)> walk = [&](Item& i) {
        i.expanded = expand;
        for (auto& c : i.children)
            walk(*c);
    };
    walk(*current_item_);
}

void EmEditor::findNode()
{
    // For a connection item this is the far terminal, so the selection moves to that terminal's
    // own entry; for a terminal item it stays put and only opens.
    Terminal* t = itemTerminal(current_item_);
    if (t && t->item) {
        setCurrentItem(static_cast<Item*>(t->item));
        current_item_->expanded = true;
    }
}

void EmEditor::findTerminal()
{
    if (itemKind(current_item_) != KindTerminal)
        return;
    Terminal* t = itemTerminal(current_item_);
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (list_[i].terminal == t) {
            setListCurrent(static_cast<int>(i));
            return;
        }
}

void EmEditor::findListNode()
{
    Terminal* t = listTerminal();
    // What gets selected is the terminal's item, one level below its node.
    if (t && t->item)
        setCurrentItem(static_cast<Item*>(t->item));
}

// A node has an item only after a fill that placed it, so a null ui is passed over.
void EmEditor::expandNode(const Node* node)
{
    if (node && node->ui)
        static_cast<Item*>(node->ui)->expanded = true;
}

// Every command that alters the circuit should end here. The rebuild must come first: it gives the
// nodes new items, and opening the old ones would be lost. Nodes passed in must still exist.
void EmEditor::afterChange(std::initializer_list<const Node*> expand)
{
    rebuild();
    for (const Node* n : expand)
        expandNode(n);
    setEdited(true);
}

// AllConnections adds up group members rather than wires: groups of two and three terminals show 2
// groups and 5 connections.
void EmEditor::updateCounts()
{
    std::size_t members = 0;
    for (const Group* g : current_->groups)
        members += g->members.size();
    control(QStringLiteral("ConnectionGroups")).text = QString::number(current_->groups.size());
    control(QStringLiteral("AllConnections")).text = QString::number(members);
    control(QStringLiteral("Connect")).enabled = canConnect();
}

// ---- files and attachment

bool EmEditor::confirmDiscard()
{
    if (!edited_)
        return true;
    const int answer = ask(QStringLiteral("Confirm"),
                           QStringLiteral("EM layout has changed, Save before exit?"), Yes | No | Cancel);
    if (answer == Cancel)
        return false;
    // Going on after a save that did not happen would lose the circuit.
    if (answer == Yes)
        return save();
    // Any answer other than No, such as a dialog closed in an unexpected way, counts as a refusal.
    return answer == No;
}

// Frees the old working copy, but a game's circuit only loses its back pointers, as working_ is
// empty while attached. The old circuit must still be alive at the call. With null, current_ is
// null until the caller sets it, and categories_ is stale until fillTree runs.
void EmEditor::replaceModel(std::unique_ptr<Model> model)
{
    // The tree's back pointers must not outlive the model they point into.
    tree_.clear();
    current_item_ = nullptr;
    list_.clear();
    listCurrent_ = -1;
    if (current_)
        for (Node* n : current_->lists[LAll]) {
            n->ui = nullptr;
            for (Terminal* t : n->terms)
                t->item = nullptr;
        }
    working_ = std::move(model);
    current_ = working_.get();
}

bool EmEditor::readInto(Model& model, const QString& path)
{
    // fileName_ is kept with native separators for display, so the path is turned back before it
    // reaches the model.
    return model.readNodeList(QDir::fromNativeSeparators(path).toStdString());
}

void EmEditor::attachGame()
{
    if (!confirmDiscard())
        return;
    // The game is looked up before anything is replaced, so without one the present circuit stays
    // open.
    Model* game = host_.gameModel ? host_.gameModel() : nullptr;
    if (!game) {
        status(QStringLiteral("EM Editor: no ELECTRO game is running"));
        return;
    }
    // Must come before current_ is set: it clears the pointers in the old circuit and leaves
    // current_ null.
    replaceModel(nullptr);
    current_ = game;
    attached_ = true;
    // File > Save writes the running circuit to the game's own node list, never to a file of
    // an earlier circuit.
    const std::string path = host_.gameNodeListPath ? host_.gameNodeListPath() : std::string();
    fileName_ = QDir::toNativeSeparators(QString::fromStdString(path));
    simulatorEnabled_ = false;
    setEdited(false);
    fillTree();
}

// Fills a new working copy from the game's node list file. The running circuit is asked for only
// to learn whether a game is there, so the copy holds what the file holds.
void EmEditor::copyGame()
{
    if (!confirmDiscard())
        return;
    if (!(host_.gameModel && host_.gameModel())) {
        status(QStringLiteral("EM Editor: no ELECTRO game is running"));
        return;
    }
    replaceModel(std::make_unique<Model>());
    attached_ = false;
    const std::string path = host_.gameNodeListPath ? host_.gameNodeListPath() : std::string();
    fileName_ = QDir::toNativeSeparators(QString::fromStdString(path));
    readInto(*current_, fileName_);
    setEdited(false);
    simulatorEnabled_ = true;
    fillTree();
}

void EmEditor::loadNodeList()
{
    if (!confirmDiscard())
        return;
    const QString folder = host_.defaultFolder ? host_.defaultFolder() : QString();
    const QString path = dialogs_.openFile ? dialogs_.openFile(folder, kFilter) : QString();
    // A cancelled choice returns before the name or the circuit is touched.
    if (path.isEmpty())
        return;
    fileName_ = QDir::toNativeSeparators(path);
    replaceModel(std::make_unique<Model>());
    attached_ = false;
    readInto(*current_, fileName_);
    simulatorEnabled_ = true;
    setEdited(false);
    fillTree();
}

bool EmEditor::save()
{
    // saveAs sets a name and calls back here, so the two do not loop.
    if (fileName_.isEmpty())
        return saveAs();
    // The edited mark is cleared only after the write succeeded; a failure returns false, which
    // makes confirmDiscard stop the caller.
    if (!current_->writeNodeList(QDir::fromNativeSeparators(fileName_).toStdString())) {
        warn(QStringLiteral("Error"), QStringLiteral("Cannot write ") + fileName_);
        return false;
    }
    setEdited(false);
    return true;
}

namespace {
// Only a name without a suffix is extended: "lamp" becomes "lamp.txt", while "lamp.dat" stays.
QString withTxt(const QString& path)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".txt") : path;
}
} // namespace

bool EmEditor::saveAs()
{
    // An empty circuit is not offered for saving, and false is returned as for a cancelled choice.
    if (current_->lists[LAll].empty())
        return false;
    QString folder;
    const QFileInfo info(QDir::fromNativeSeparators(fileName_));
    // Only an absolute name tells which folder to open; otherwise the host's default folder is
    // proposed together with the bare file name.
    if (!fileName_.isEmpty() && info.isAbsolute())
        folder = info.absolutePath();
    else if (host_.defaultFolder)
        folder = QDir::fromNativeSeparators(host_.defaultFolder());
    const QString proposed = fileName_.isEmpty() ? folder : QDir(folder).filePath(info.fileName());
    const QString chosen = dialogs_.saveFile ? dialogs_.saveFile(proposed, kFilter) : QString();
    if (chosen.isEmpty())
        return false;
    fileName_ = QDir::toNativeSeparators(withTxt(chosen));
    return save();
}

void EmEditor::saveComponent()
{
    Node* n = selectedNode();
    // Only a node without a parent can be written by itself; parts of a larger component are
    // passed over.
    if (!n || n->parent)
        return;
    const QString folder = host_.defaultFolder ? host_.defaultFolder() : QString();
    const QString chosen = dialogs_.saveFile ? dialogs_.saveFile(folder, kFilter) : QString();
    if (chosen.isEmpty())
        return;
    const QString path = withTxt(chosen);
    std::string text;
    writeNode(text, n);
    // Writes just this component, so neither fileName_ nor the edited mark changes.
    if (!vorn::writeFileAtomic(QDir::fromNativeSeparators(path).toStdString(), text))
        warn(QStringLiteral("Error"), QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path));
}

bool EmEditor::requestClose()
{
    if (!confirmDiscard())
        return false;
    // The user has saved or given up the changes by now; with the mark cleared, detachGame finds
    // nothing to keep and a second close does not ask again.
    edited_ = false;
    if (windowOpen_) {
        // Cleared before the host is called, so a close request made from within releaseEditor
        // does not release twice.
        windowOpen_ = false;
        if (host_.releaseEditor)
            host_.releaseEditor();
    }
    return true;
}

// To be called while the game's circuit still exists, since it is read here for the copy and its
// back pointers are cleared.
void EmEditor::detachGame()
{
    if (!attached_)
        return;
    bool closed = true;
    if (windowOpen_)
        closed = requestClose();
    // requestClose runs dialogs and host callbacks, during which the attachment may already have
    // ended.
    if (!attached_)
        return;
    // A refused close keeps the edited circuit: as a working copy of its own, since the game's
    // circuit is about to go.
    auto copy = std::make_unique<Model>();
    const bool keep = !closed && edited_;
    // The copy is made through the node list text and must be taken before replaceModel lets go of
    // the game's circuit.
    if (keep)
        copy->readNodeListText(current_->nodeListText());
    replaceModel(std::move(copy));
    attached_ = false;
    fileName_.clear();
    fillTree();
    // Comes last so that a kept circuit is marked edited again, now without a file name; saving it
    // will ask for one.
    setEdited(keep);
}

void EmEditor::notPorted(const QString& what)
{
    status(QStringLiteral("EM Editor: %1 is not ported yet").arg(what));
}

void EmEditor::doubleClick()
{
    if (doubleClickConnect_ && canConnect())
        connectTerminals();
}

// ---- test hook

QString EmEditor::statusLine() const
{
    // Gives, for example, "nodes 12 groups 3 edited 0 attached 1"; most test commands answer with
    // it.
    return QStringLiteral("nodes %1 groups %2 edited %3 attached %4")
        .arg(current_->lists[LAll].size())
        .arg(current_->groups.size())
        .arg(edited_ ? 1 : 0)
        .arg(attached_ ? 1 : 0);
}

// Runs one command of the form verb or verb:argument and returns a line of text describing the
// outcome.
QString EmEditor::test(const QString& command)
{
    // Only the first colon splits, so an argument may contain more: "load:C:/a.txt" gives the verb
    // "load" and the path "C:/a.txt".
    const qsizetype colon = command.indexOf(QLatin1Char(':'));
    const QString verb = colon < 0 ? command : command.left(colon);
    const QString arg = colon < 0 ? QString() : command.mid(colon + 1);
    if (verb == QLatin1String("load")) {
        // Replaces the circuit without asking, unlike loadNodeList; unsaved edits are dropped.
        replaceModel(std::make_unique<Model>());
        attached_ = false;
        fileName_ = arg;
        readInto(*current_, arg);
        setEdited(false);
        fillTree();
        return statusLine();
    }
    if (verb == QLatin1String("save")) {
        fileName_ = arg;
        return save() ? QStringLiteral("saved ") + arg : QStringLiteral("save failed");
    }
    if (verb == QLatin1String("copy")) {
        // Goes through confirmDiscard, so with unsaved edits a question comes up, and a refusal
        // shows only in the unchanged status line.
        copyGame();
        return statusLine();
    }
    if (verb == QLatin1String("attach")) {
        attachGame();
        return statusLine();
    }
    if (verb == QLatin1String("select")) {
        Item* found = nullptr;
        forEachItem([&](Item& i) {
            // The walk cannot be stopped early, so later items are skipped and the first match in
            // tree order is kept.
            if (found)
                return;
            QString name;
            // Headings match by their bare name, without the count, while the reply carries the
            // full caption: "select:Lamps" may answer "selected Lamps ( 3 )".
            if (i.kind == KindCategory && i.identity < kCategories)
                name = QString::fromLatin1(kCategoryNames[i.identity]);
            else if (i.kind == KindNode)
                name = latin1(itemNode(&i)->fullName());
            else if (i.kind == KindTerminal)
                name = latin1(itemTerminal(&i)->fullName());
            else
                return;
            if (name == arg)
                found = &i;
        });
        if (!found)
            return QStringLiteral("no item ") + arg;
        setCurrentItem(found);
        if (found->parent)
            found->parent->expanded = true;
        return QStringLiteral("selected ") + found->text;
    }
    if (verb == QLatin1String("line")) {
        for (std::size_t i = 0; i < list_.size(); ++i)
            if (list_[i].text == arg) {
                setListCurrent(static_cast<int>(i));
                return QStringLiteral("line ") + arg;
            }
        return QStringLiteral("no line ") + arg;
    }
    if (verb == QLatin1String("connect")) {
        connectTerminals();
        return statusLine();
    }
    if (verb == QLatin1String("add")) {
        addToCategory();
        return statusLine();
    }
    if (verb == QLatin1String("addcontact")) {
        addContact();
        return statusLine();
    }
    if (verb == QLatin1String("delete")) {
        Node* n = selectedNode();
        if (!n)
            return QStringLiteral("no node");
        // Deletes without the question that deleteNode asks. The tree still carries the node's
        // address until afterChange rebuilds it, so the two calls belong together.
        removeNode(n);
        afterChange({});
        return statusLine();
    }
    if (verb == QLatin1String("disconnect")) {
        Terminal* t = selectedTerminal();
        if (!t)
            return QStringLiteral("no terminal");
        disconnectTerminal(t);
        afterChange({});
        return statusLine();
    }
    if (verb == QLatin1String("props")) {
        QString out;
        for (const char* name : {"Volts", "Resistance", "RevsPerMin", "InitialAngle", "ReelStops", "Studs",
                                 "Range", "StepperPositions"}) {
            // control() would create a missing record; this lookup does not, so asking leaves the
            // panel's state unchanged.
            const Control* c = findControl(QString::fromLatin1(name));
            if (!c)
                continue;
            // An enabled control reads "Volts=12 ", a disabled one "Volts=12(off) ".
            out += QStringLiteral("%1=%2%3 ")
                       .arg(QString::fromLatin1(name), c->text,
                            c->enabled ? QString() : QStringLiteral("(off)"));
        }
        if (const Control* label = findControl(QStringLiteral("PropertiesLabel")))
            out += QStringLiteral("| ") + label->text;
        return out;
    }
    if (verb == QLatin1String("count"))
        return statusLine();
    return QStringLiteral("unknown ") + verb;
}
