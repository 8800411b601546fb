/*
 * Models a circuit as nodes whose terminals are joined by groups, and follows power through it. A
 * walk goes from one node's propagate() through a terminal's group into the nodes that own the
 * other members, and each step hands back a Flow to be folded into the caller's own. Parts of a
 * larger part, such as a relay's contacts or a reel's wipers, sit in lists of their owner and
 * point back to it through parent. Model keeps the nodes in lists numbered by ListId, and builds
 * itself from node-list text or writes that text again.
 */
#pragma once
// The circuit of an electromechanical machine: supply rails, switches, relays and their contacts,
// motors with cams and wipers, reel mechanisms, steppers, counters and loads, joined by
// connection groups. The model owns every node and group; the ELECTRO driver (or the circuit
// editor) owns the model and uses it from one thread at a time.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/statemarks.h"
#include "sound/core/wavrec.h"

namespace z20em {

struct Node;
struct Terminal;
struct Group;
class Model;

using NodeList = std::vector<Node*>;

// The values fit Node::type, which is an int8_t, and run without gaps from 0 to 27. The node-list
// reader searches that range for a keyword and writeNode refuses anything above 27, so a new kind
// needs both bounds raised.
enum Kind : int8_t {
    KNone = 0,
    KSwitch = 1,
    KMotor = 2,
    KRail = 3,
    KLamp = 4,
    KSolenoid = 5,
    KRelay = 6,
    KCam = 7,
    KMeter = 8,
    KFuse = 9,
    KReel = 10,
    KWiper = 11,
    KBell = 12,
    KContact = 13,
    KReelWiper = 14,
    KHopper = 15,
    KStepper = 16,
    KReelMech = 17,
    KWiperContact = 18,
    KConnections = 19,
    KNodeRecord = 20,
    KSoundOn = 21,
    KSoundOff = 22,
    KCreditCounter = 23,
    KCapacitor = 24,
    KResistor = 25,
    KDiode = 26,
    KReelMotor = 27,
};

// Model list numbers.
enum ListId {
    // These numbers are not Kind values: relays are KRelay 6 as a kind but list 4 here. The
    // node-list writer walks LAll alone, so a node that is not in it is not saved.
    LAll = 0,
    LMotors = 1,
    LMechMotors = 2,
    LSwitches = 3,
    LRelays = 4,
    LMeters = 5,
    LLamps = 6,
    LRails = 7,
    LSolenoids = 8,
    LFuses = 9,
    LBells = 10,
    LContacts = 11,
    LReels = 12,
    LReelMechs = 13,
    LCreditCounters = 14,
    LHoppers = 15,
    LSteppers = 16,
    LPassives = 17,
    // Sizes Model::lists, so it must stay one above the highest list number.
    ListCount = 18,
};

// The names double as the keywords of the node-list file. The reader compares words with the
// result for each number from 0 to 27, so each of these must give a real string.
const char* kindName(int kind);
int msPerDegree(int rpm);

// Result of one propagation step.
struct Flow {
    int32_t volts = 0;
    int32_t res = 0;
    uint8_t grounded = 0;
};

struct Terminal {
    std::string name;
    Node* owner = nullptr;
    // Null while the terminal stands in no group. It must agree with Group::members: whoever moves
    // a terminal takes it out of the old group, sets this and adds it to the new one, as the
    // node-list reader does.
    Group* group = nullptr;
    void* item = nullptr; // the editor's tree item

    // This text identifies the terminal in a Connections block, and findTerminal() has to lead
    // from it back to the same terminal when the list is loaded.
    std::string fullName() const;
};

struct Group {
    // Plain pointers: a Group has no destructor of its own, so deleting one leaves its terminals
    // alive.
    std::vector<Terminal*> members;
    std::string caption;
    int32_t colour = 0;
    int32_t busy = 0;
    Model* model = nullptr;

    void add(Terminal* t);
    void remove(Terminal* t);
};

// The marks below give the generated save-state visitors: the wiring of the circuit (links between
// nodes, terminals, names) is fixed by the node list and never saved.
struct Node {
    // Holds a Kind. Code casts a Node pointer to its struct on the strength of this value alone,
    // with static_cast, so a constructor must be given the kind that fits the object being built.
    int8_t type = 0;
    ZSTATE_CONSTANT std::string name;
    int8_t state = 0;
    int32_t ohms = 0;
    int32_t uF = 0;
    int32_t volts = 0;
    int32_t railVolts = 0;
    int32_t uF60 = 0;
    int32_t powered = 0;
    uint8_t inverted = 0;
    int32_t across = 0;
    int32_t res = 0;
    // The node this one is a part of, or null for a node on its own. writeNode skips nodes with a
    // parent, since the owner writes them inside its own record.
    ZSTATE_WIRED Node* parent = nullptr;
    ZSTATE_CONSTANT std::vector<Terminal*> terms;
    ZSTATE_CONSTANT NodeList children;
    int32_t busy = 0;
    // Index -1 means no sound; writeSounds leaves out a line for a negative index.
    WavRec offSnd{-1, 0, 0, nullptr, 0};
    WavRec onSnd{-1, 0, 0, nullptr, 0};
    ZSTATE_WIRED Model* model = nullptr;
    int32_t index = 0;
    ZSTATE_WIRED NodeList* list = nullptr;
    ZSTATE_WIRED void* ui = nullptr;

    Node(Model* m, int kind, const std::string& nodeName);
    // Terminals, groups and lists name a node by its address, and a copy would share the terminals
    // of the original.
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Virtual because the lists hold Node pointers, and a derived node deleted through one has
    // vectors of its own to release.
    virtual ~Node();
    virtual int stateOf(); // the switching state the circuit sees (`state` in the model's terms)
    // Rail, Contact, Fuse, ReelMotor, Wiper and WiperContact replace this. Motor and the
    // two-terminal loads declare no version of their own and so use the one here.
    virtual Flow propagate(Terminal* from, int32_t volts, int32_t res);
    // Covers both motor kinds. A test of type against KMotor alone would miss a ReelMotor, whose
    // kind is KReelMotor.
    virtual bool isMotor() const { return false; }

    Terminal* addTerminal(const std::string& terminalName);
    std::string fullName() const;
    std::string kindPath() const;
    // The implicit this counts as argument 1, so the format string is argument 2 and the values
    // start at 3.
    void report(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

protected:
    // Feeds the terminal's group; fold is called with each member's flow and returns false to
    // stop the walk.
    template <typename Fold>
    void feed(Terminal* t, const int32_t& volts, int32_t res, Fold&& fold, bool skipRelays = false);
};

// The common part of the two-terminal nodes. It lets the writer handle lamps, meters, relays,
// resistors and their like through one cast to Load.
struct Load : Node {
    ZSTATE_WIRED Terminal* t1 = nullptr;
    ZSTATE_WIRED Terminal* t2 = nullptr;
    Load(Model* m, int kind, const std::string& n, const std::string& t1Name, const std::string& t2Name);
    static void attach(Load* load, Model* m, int listNo, int32_t volts, int32_t ohms);
};

struct Lamp : Load {
    Lamp(Model* m, const std::string& n, int32_t v, int32_t o, const std::string& a, const std::string& b);
};
struct Meter : Load {
    Meter(Model* m, const std::string& n, int32_t v, int32_t o, const std::string& a, const std::string& b);
};
struct Bell : Load {
    Bell(Model* m, const std::string& n, int32_t v, int32_t o, const std::string& a, const std::string& b);
};
struct Relay : Load {
    // Holds Contact nodes and nothing else: writeContacts casts each entry without looking at its
    // type.
    ZSTATE_CONSTANT NodeList contacts;
    Relay(Model* m, const std::string& n, int32_t v, int32_t o, const std::string& a, const std::string& b);
};
struct Capacitor : Load {
    double vc = 0;
    double t = 0;
    Capacitor(Model* m, const std::string& n, int32_t microfarads, const std::string& a,
              const std::string& b);
};
struct Resistor : Load {
    Resistor(Model* m, const std::string& n, int32_t o, const std::string& a, const std::string& b);
};
struct Diode : Load {
    Diode(Model* m, const std::string& n, const std::string& a, const std::string& b);
};
struct Solenoid : Load {
    // A solenoid on its own takes null for both inList and owner; one that belongs to a reel,
    // stepper or credit counter takes that owner and its solenoids list.
    Solenoid(Model* m, const std::string& n, int32_t v, int32_t o, NodeList* inList, Node* owner,
             const std::string& a, const std::string& b);
};

struct Rail : Node {
    ZSTATE_WIRED Terminal* t = nullptr;
    Rail(Model* m, const std::string& n, int32_t v, const std::string& terminalName);
    Flow propagate(Terminal* from, int32_t volts, int32_t res) override;
};

struct Contact : Node {
    ZSTATE_WIRED Terminal* c = nullptr;
    ZSTATE_WIRED Terminal* no = nullptr;
    ZSTATE_WIRED Terminal* nc = nullptr;
    uint8_t pending = 0;
    int8_t next = 0;
    Contact(Model* m, const std::string& n, NodeList* inList, Node* owner, const std::string& cName,
            const std::string& noName, const std::string& ncName);
    int stateOf() override;
    Flow propagate(Terminal* from, int32_t volts, int32_t res) override;
};

struct Switch : Node {
    ZSTATE_CONSTANT NodeList contacts;
    Switch(Model* m, const std::string& n, bool inv);
};

struct Fuse : Node {
    int32_t amps = 0;
    ZSTATE_WIRED Terminal* t1 = nullptr;
    ZSTATE_WIRED Terminal* t2 = nullptr;
    Fuse(Model* m, const std::string& n, int32_t a, const std::string& t1Name, const std::string& t2Name);
    Flow propagate(Terminal* from, int32_t volts, int32_t res) override;
};

struct Motor : Node {
    ZSTATE_WIRED Terminal* t1 = nullptr;
    ZSTATE_WIRED Terminal* t2 = nullptr;
    // Read from the node list for the plain motors of a reel mechanism; the reader passes 1 for
    // those of a hopper and those on their own.
    int32_t dir = 1;
    int32_t rpm = 0;
    int32_t angle = 0;
    int32_t countdown = 0;
    int32_t msPerDeg = 0;
    // The starting angle from the node list. The writer saves this and not angle, so saving a
    // circuit does not record where a motor happens to stand.
    int32_t initial = 0;
    ZSTATE_CONSTANT NodeList cams;
    ZSTATE_CONSTANT NodeList wipers;
    Motor(Model* m, const std::string& n, int kind, int32_t v, int32_t o, int32_t r, int32_t direction,
          int32_t initialAngle, const std::string& t1Name, const std::string& t2Name);
    bool isMotor() const override { return true; }
};

struct ReelMotor : Motor {
    ZSTATE_WIRED Terminal* t3 = nullptr;
    ReelMotor(Model* m, const std::string& n, int32_t v, int32_t o, int32_t r, int32_t initialAngle,
              NodeList* inList, Node* owner, const std::string& t1Name, const std::string& t2Name,
              const std::string& t3Name);
    Flow propagate(Terminal* from, int32_t volts, int32_t res) override;
    bool isMotor() const override { return true; }
};

struct ReelMech : Node {
    // Holds both Motor and ReelMotor nodes, so look at type before casting an entry to ReelMotor.
    ZSTATE_CONSTANT NodeList motors;
    ZSTATE_CONSTANT NodeList reels;
    ReelMech(Model* m, const std::string& n);
};

struct Reel : Node {
    // In degrees; it places the reel's wipers on their stud map.
    ZSTATE_RANGE(0, 359) int32_t pos = 0;
    // The reader allows 0 to 360. Reel wipers take their stud count from here, so it must be known
    // before they are built.
    int32_t stops = 0;
    int32_t step = 0;
    int32_t lock = 0;
    ZSTATE_CONSTANT NodeList solenoids;
    // Can hold Wiper as well as ReelWiper nodes. WiperBase is the cast that suits both.
    ZSTATE_CONSTANT NodeList wipers;
    Reel(Model* m, const std::string& n, int32_t stopCount, NodeList* inList, Node* owner);
};

struct CreditCounter : Node {
    int32_t count = 0;
    int32_t maximum = 0;
    uint8_t endStop = 0;
    ZSTATE_CONSTANT NodeList solenoids;
    ZSTATE_CONSTANT NodeList contacts;
    CreditCounter(Model* m, const std::string& n, int32_t max, bool end);
    int stateOf() override;
};

struct Stepper : Node {
    // The stepper's wipers take it as their stud.
    ZSTATE_RANGE(0, o.positions > 0 ? o.positions - 1 : 0) int32_t pos = 0;
    // Sets the range a restored pos may have: 4 positions allow 0 to 3, while 0 or fewer allow
    // just 0.
    int32_t positions = 0;
    uint8_t endStop = 0;
    ZSTATE_CONSTANT NodeList solenoids;
    ZSTATE_CONSTANT NodeList contacts;
    ZSTATE_CONSTANT NodeList wipers;
    Stepper(Model* m, const std::string& n, int32_t count, bool end);
    int stateOf() override;
};

struct Hopper : Node {
    ZSTATE_CONSTANT NodeList motors;
    ZSTATE_CONSTANT NodeList contacts;
    Hopper(Model* m, const std::string& n);
};

struct Cam : Node {
    // One entry per degree. The text form in the node list goes through parseCamProfile and
    // formatCamProfile.
    std::array<uint8_t, 360> profile{};
    ZSTATE_CONSTANT NodeList contacts;
    // prof carries no length. The reader passes 360 entries, the size of profile.
    Cam(Model* m, const std::string& n, const uint8_t* prof, NodeList* inList, Node* owner);
};

struct WiperBase : Node {
    int32_t studs = 0;
    int32_t half = 0;
    int32_t spacing = 0;
    // The angle: an index of the stud map.
    ZSTATE_RANGE(0, 359) int32_t position = 0;
    // Indexed by position, which the save-state range keeps within 0 to 359. Each entry is a pair
    // because cur can name two studs at once.
    std::array<std::pair<int32_t, int32_t>, 360> map{};
    // The studs touched, -1 none.
    ZSTATE_RANGE(-1, o.studLimit()) std::pair<int32_t, int32_t> cur{-1, -1};
    WiperBase(Model* m, const std::string& n, int kind, int32_t studCount, int32_t halfWidth,
              NodeList* inList, Node* owner);
    void buildStudMap();
    bool updateStuds();
    // The highest stud cur may name: a stepper's wiper follows the stepper's position.
    int32_t studLimit() const
    {
        // The type is tested before the cast, since a wiper can also belong to a motor or a reel.
        // A stepper of 400 positions gives max(359, 399) = 399, and one of 10 still gives 359.
        // Stepper has to be defined above this struct for the inline body to read positions.
        if (parent && parent->type == KStepper)
            return std::max<int32_t>(359, static_cast<const Stepper*>(parent)->positions - 1);
        return 359;
    }
};

struct Wiper : WiperBase {
    ZSTATE_CONSTANT std::vector<Terminal*> studTerms;
    Wiper(Model* m, const std::string& n, int32_t studCount, int32_t halfWidth, NodeList* inList,
          Node* owner);
    Flow propagate(Terminal* from, int32_t volts, int32_t res) override;
};

struct ReelWiper : WiperBase {
    // The list the reader fills with WiperContact nodes, and the one the writer goes through.
    ZSTATE_CONSTANT NodeList contactList;
    ZSTATE_CONSTANT NodeList contacts;
    ReelWiper(Model* m, const std::string& n, int32_t studCount, int32_t halfWidth, NodeList* inList,
              Node* owner);
};

struct WiperContact : Node {
    ZSTATE_WIRED std::array<Terminal*, 8> tc{};
    int32_t stud = 0;
    WiperContact(Model* m, const std::string& n, NodeList* inList, Node* owner);
    Flow propagate(Terminal* from, int32_t volts, int32_t res) override;
};

class Model {
public:
    std::array<NodeList, ListCount> lists;
    // Connections blocks are written in this order, and reading them back creates the groups in
    // the same order.
    std::vector<Group*> groups;
    uint32_t seed = 0;
    std::function<void(const char*)> reporter;
    // Loop and untracked flags of effect sample n (0-54), from the sound manager's table; empty
    // leaves a node sound's flags as they are.
    std::function<bool(int n, uint8_t& loop, uint8_t& untracked)> sampleFlags;

    Model() = default;
    // The model owns its nodes through plain pointers and they point back to it, so a copy would
    // give the same nodes two owners.
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    ~Model();

    void clear();
    void reset();
    Flow energise();
    Group* newGroup();
    // Pass null for inList and owner when the motor stands on its own; otherwise pass the owner
    // and its motors list.
    Motor* newMotor(const std::string& n, int32_t v, int32_t o, int32_t r, int32_t direction,
                    int32_t initialAngle, NodeList* inList, Node* owner, const std::string& t1Name,
                    const std::string& t2Name);
    void removeNode(Node* node);
    void detach(Node* node);
    // Null when nothing matches. It can find just what has been built already, so in a node list
    // the nodes have to come before the connections.
    Terminal* findTerminal(const std::string& text) const;
    int randomAngle();
    void report(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
    void reportText(const char* text) const;

    bool readNodeList(const std::string& path);
    bool readNodeListText(const std::string& text);
    bool writeNodeList(const std::string& path) const;
    std::string nodeListText() const;
    void writeConnections(std::string& out) const;

    // Deepest nesting a propagation walk may reach before the branch counts as open.
    static constexpr int kMaxDepth = 2000;
    // Kept on the model because one walk passes through many nodes, and each of them reaches it
    // through its model pointer.
    int depth = 0;
    bool depthReported = false;

private:
    void readRecords(struct Reader& r);
};

// Appends the records of one top-level node and everything under it.
void writeNode(std::string& out, const Node* node);
void writeSounds(std::string& out, const Node* node, int indent);
void writeContacts(std::string& out, const NodeList& contacts, int indent);
void writeMotorParts(std::string& out, const Motor* motor);

// profile must have room for 360 entries; the pointer carries no length to check against.
void parseCamProfile(const std::string& text, uint8_t* profile);
std::string formatCamProfile(const uint8_t* profile);

} // namespace z20em
