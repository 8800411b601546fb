// The node-list file: text records (keyword, quoted name, fields) closed by End records, with
// connection groups as Connections blocks. The reader is forgiving, as the older program's was:
// every problem is reported through the model's reporter and reading goes on.
#include "em/model/emmodel.h"

#include "base/files.h"

#include <climits>
#include <cstring>
#include <optional>

namespace z20em {

namespace {

// Node lists are a few hundred kilobytes; anything far beyond is not one.
constexpr std::uint64_t kMaxNodeListBytes = 64ull << 20;

// A plain search over the Kind numbers; a keyword whose kind lies above the bound would read as an
// invalid type. An unknown word gives -1 and the name of KNone gives 0, and the reader takes
// neither as the start of a record.
int kindFromName(const std::string& s)
{
    for (int k = 0; k <= 27; ++k) {
        if (s == kindName(k))
            return k;
    }
    // A second keyword for one kind. Such a record becomes a Meter and is saved under
    // kindName(KMeter). End records are compared by kind and not by word, so either word closes
    // it.
    if (s == "Counter")
        return KMeter;
    return -1;
}

bool isSpace(char c)
{
    // A fixed set that does not depend on the locale. It also takes any char value, while
    // std::isspace is undefined for negative ones.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

// A cursor over the text. It stands outside the unnamed namespaces because the header names
// z20em::Reader in Model::readRecords; a Reader inside one would be a different type.
struct Reader {
    // A reference and not a copy, so the text must outlive the reader.
    const std::string& text;
    std::size_t pos = 0;

    void skipWs()
    {
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
    }
    bool atEnd()
    {
        skipWs();
        return pos >= text.size();
    }
    // A run of non-blank characters, at most max of them (a longer run is split, as a bounded
    // scan of a word does).
    std::optional<std::string> keyword(std::size_t max)
    {
        skipWs();
        std::size_t start = pos;
        // With max 99, a word of 120 characters comes back as 99 characters now and the other 21
        // on the next call.
        while (pos < text.size() && !isSpace(text[pos]) && pos - start < max)
            ++pos;
        if (pos == start)
            return std::nullopt;
        return text.substr(start, pos - start);
    }
    // A double-quoted text without line breaks. An empty pair of quotes reads as an empty text,
    // so that an empty cam profile survives a save. Over-long texts are cut at max.
    std::optional<std::string> quoted(std::size_t max)
    {
        skipWs();
        // A missing quote takes nothing but the blanks before it, so the caller can still read
        // what stands there as another kind of field.
        if (pos >= text.size() || text[pos] != '"')
            return std::nullopt;
        std::size_t save = pos;
        ++pos;
        std::size_t start = pos;
        while (pos < text.size() && text[pos] != '"' && text[pos] != '\n')
            ++pos;
        if (pos >= text.size() || text[pos] != '"') {
            // With no closing quote on the line, just the opening quote is passed over, and what
            // follows it is read again as ordinary fields and words. Reading therefore loses its
            // place for a short stretch and not for the rest of the file.
            pos = save + 1;
            return std::nullopt;
        }
        // Only the returned copy is cut. pos still moves past the closing quote, so the next field
        // starts in the right place.
        std::string s = text.substr(start, std::min(pos - start, max));
        ++pos;
        return s;
    }
    std::optional<int32_t> integer()
    {
        skipWs();
        // Works on a copy of the position, so a sign without a digit after it leaves pos where it
        // was.
        std::size_t p = pos;
        bool neg = false;
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
            neg = text[p] == '-';
            ++p;
        }
        if (p >= text.size() || text[p] < '0' || text[p] > '9')
            return std::nullopt;
        int64_t v = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            // Stops adding digits once the value is beyond int32_t, which keeps the int64_t from
            // overflowing, but goes on passing over them. For 99999999999 the value stops at
            // 9999999999, all eleven digits are consumed and the clamp below gives 2147483647.
            if (v <= INT32_MAX)
                v = v * 10 + (text[p] - '0');
            ++p;
        }
        pos = p;
        // The sign is applied before the clamp, so -2147483648 is kept exactly although its digits
        // alone exceed INT32_MAX.
        if (neg)
            v = -v;
        if (v > INT32_MAX)
            v = INT32_MAX;
        if (v < INT32_MIN)
            v = INT32_MIN;
        return static_cast<int32_t>(v);
    }
    // A missing number counts as 0 and leaves the text in place, so a record with fewer fields
    // than expected still gets built.
    int32_t num() { return integer().value_or(0); }
    std::string q(std::size_t max) { return quoted(max).value_or(std::string()); }
};

// False means the file could not be read. Bad records do not make it fail; they go to the
// reporter.
bool Model::readNodeList(const std::string& path)
{
    std::string data;
    if (!vorn::readWholeFile(path, data, kMaxNodeListBytes)) {
        report("Cannot open node list %s", path.c_str());
        return false;
    }
    return readNodeListText(data);
}

// The records are added to whatever the model holds, as nothing here clears it first. The result
// is true whatever the text contains.
bool Model::readNodeListText(const std::string& data)
{
    Reader r{data};
    readRecords(r);
    return true;
}

// Reads word by word. A known keyword builds a node and becomes the open record of its kind, which
// the cur pointers remember; later records attach themselves to what is open, and End closes it
// again. The stack holds the kinds of the open records, to match each End against its start.
void Model::readRecords(Reader& r)
{
    // A wiper has at most a stud a degree; a larger count in a damaged list would build billions
    // of terminals.
    auto wiperStuds = [this](const std::string& wiper, int32_t studs) {
        // 360 is accepted and 361 or -1 becomes 0 with a report, so the wiper itself is still
        // built.
        if (studs >= 0 && studs <= 360)
            return studs;
        report("Wiper %s: %d studs is out of range; 0 used", wiper.c_str(), studs);
        return int32_t{0};
    };
    // Likewise a reel has at most a stop a degree: its reel wipers take a stud per stop.
    auto reelStops = [this](const std::string& reel, int32_t stops) {
        if (stops >= 0 && stops <= 360)
            return stops;
        report("Reel %s: %d stops is out of range; 0 used", reel.c_str(), stops);
        return int32_t{0};
    };
    std::vector<int> stack;
    Switch* curSwitch = nullptr;
    Motor* curMotor = nullptr;
    Relay* curRelay = nullptr;
    Cam* curCam = nullptr;
    Reel* curReel = nullptr;
    ReelWiper* curReelWiper = nullptr;
    Hopper* curHopper = nullptr;
    Stepper* curStepper = nullptr;
    ReelMech* curMech = nullptr;
    Group* curGroup = nullptr;
    CreditCounter* curCounter = nullptr;
    ReelMotor* curReelMotor = nullptr;
    // The node built most recently, which SoundOn and SoundOff lines refer to. The writer must
    // therefore put a node's sounds before the parts inside it.
    Node* last = nullptr;
    // Carries a stepper's position count to the wipers inside it, whose records have no count of
    // their own.
    int32_t lastCount = 0;

    for (;;) {
        if (r.atEnd())
            return;
        auto kw = r.keyword(99);
        if (!kw)
            return;
        int kind = kindFromName(*kw);
        if (kind > 0) {
            // Not each keyword is followed by a name. For "Connections 3" or "SoundOn 5" there is
            // no quote, so this gives an empty text and leaves the number to be read by the case
            // below.
            std::string name = r.q(299);
            // Cleared for lines that have no End record, such as Node and the sounds. If they were
            // pushed, the next End would not match.
            bool push = true;
            switch (kind) {
            case KSwitch: {
                int32_t inv = r.num();
                curSwitch = new Switch(this, name, inv != 0);
                last = curSwitch;
                break;
            }
            case KRail: {
                std::string t = r.q(199);
                int32_t v = r.num();
                last = new Rail(this, name, v, t);
                break;
            }
            case KLamp:
            case KRelay:
            case KMeter:
            case KBell: {
                std::string a = r.q(199), b = r.q(99);
                // Declarations in one statement are evaluated from left to right, so the numbers
                // come off in file order. Two r.num() calls within one list of constructor
                // arguments would have no fixed order.
                int32_t v = r.num(), o = r.num();
                Load* l = nullptr;
                switch (kind) {
                case KLamp: l = new Lamp(this, name, v, o, a, b); break;
                case KRelay: l = curRelay = new Relay(this, name, v, o, a, b); break;
                case KMeter: l = new Meter(this, name, v, o, a, b); break;
                default: l = new Bell(this, name, v, o, a, b); break;
                }
                last = l;
                break;
            }
            case KFuse: {
                std::string a = r.q(199), b = r.q(99);
                last = new Fuse(this, name, r.num(), a, b);
                break;
            }
            case KCapacitor: {
                std::string a = r.q(199), b = r.q(99);
                last = new Capacitor(this, name, r.num(), a, b);
                break;
            }
            case KResistor: {
                std::string a = r.q(199), b = r.q(99);
                last = new Resistor(this, name, r.num(), a, b);
                break;
            }
            case KDiode: {
                std::string a = r.q(199), b = r.q(99);
                last = new Diode(this, name, a, b);
                break;
            }
            case KMotor: {
                std::string a = r.q(199), b = r.q(99);
                // The fields after the speed depend on the owner: a reel mechanism's motor has a
                // direction, a hopper's has nothing more, and a motor on its own has a starting
                // angle. The writer keeps to the same three layouts, and changing one side alone
                // would shift the fields.
                if (curMech) {
                    int32_t v = r.num(), o = r.num(), rpm = r.num(), d = r.num();
                    curMotor = newMotor(name, v, o, rpm, d, 0, &curMech->motors, curMech, a, b);
                } else if (curHopper) {
                    int32_t v = r.num(), o = r.num(), rpm = r.num();
                    curMotor = newMotor(name, v, o, rpm, 1, 0, &curHopper->motors, curHopper, a, b);
                } else {
                    int32_t v = r.num(), o = r.num(), rpm = r.num(), init = r.num();
                    curMotor = newMotor(name, v, o, rpm, 1, init, nullptr, nullptr, a, b);
                }
                last = curMotor;
                break;
            }
            case KSolenoid: {
                std::string a = r.q(199), b = r.q(99);
                Solenoid* s = nullptr;
                if (curMech && curReel) {
                    int32_t v = r.num(), o = r.num();
                    s = new Solenoid(this, name, v, o, &curReel->solenoids, curReel, a, b);
                } else if (curCounter || curStepper) {
                    // Solenoids of counters and steppers carry a third number that the others
                    // lack. Left unread, it would be taken for the next keyword and reported as an
                    // invalid type.
                    int32_t v = r.num(), o = r.num(), inv = r.num();
                    Node* owner = curCounter ? static_cast<Node*>(curCounter) : curStepper;
                    NodeList* l = curCounter ? &curCounter->solenoids : &curStepper->solenoids;
                    s = new Solenoid(this, name, v, o, l, owner, a, b);
                    s->inverted = inv != 0;
                } else {
                    int32_t v = r.num(), o = r.num();
                    s = new Solenoid(this, name, v, o, nullptr, nullptr, a, b);
                }
                last = s;
                break;
            }
            case KContact: {
                std::string c = r.q(199), no = r.q(99), nc = r.q(99);
                NodeList* l = nullptr;
                Node* owner = nullptr;
                // The first open record in this order takes the contact. Inside a cam the motor is
                // open too, but motors take no contacts, so the cam gets it.
                if (curRelay)
                    owner = curRelay, l = &curRelay->contacts;
                else if (curSwitch)
                    owner = curSwitch, l = &curSwitch->contacts;
                else if (curCam)
                    owner = curCam, l = &curCam->contacts;
                else if (curCounter)
                    owner = curCounter, l = &curCounter->contacts;
                else if (curHopper)
                    owner = curHopper, l = &curHopper->contacts;
                else if (curStepper)
                    owner = curStepper, l = &curStepper->contacts;
                // Without an open owner the contact is dropped, its fields already consumed. Its
                // kind is still pushed, so the End record that follows finds its match.
                if (owner)
                    last = new Contact(this, name, l, owner, c, no, nc);
                break;
            }
            case KCam: {
                // Read before the test for a motor, so that the profile of a cam that is not built
                // does not stay behind in the text.
                std::string prof = r.q(299);
                if (curMotor) {
                    // Zeroed first, so entries that the parser may leave alone have a defined
                    // value. The size matches Cam::profile.
                    uint8_t p[360] = {};
                    parseCamProfile(prof, p);
                    curCam = new Cam(this, name, p, &curMotor->cams, curMotor);
                    last = curCam;
                }
                break;
            }
            case KWiper: {
                // The reel comes first, then the motor, then the stepper. The first two read a
                // stud count and half width from the record, while a stepper's wiper has neither
                // field.
                if (curMech && curReel) {
                    int32_t studs = wiperStuds(name, r.num()), half = r.num();
                    lastCount = studs;
                    last = new Wiper(this, name, studs, half, &curReel->wipers, curReel);
                } else if (curMotor) {
                    int32_t studs = wiperStuds(name, r.num()), half = r.num();
                    lastCount = studs;
                    last = new Wiper(this, name, studs, half, &curMotor->wipers, curMotor);
                } else if (curStepper) {
                    // A stepper's wiper takes a stud per position of the stepper.
                    last = new Wiper(this, name, wiperStuds(name, lastCount), 0, &curStepper->wipers,
                                     curStepper);
                }
                break;
            }
            case KHopper: curHopper = new Hopper(this, name); break;
            case KStepper: {
                int32_t n = r.num(), e = r.num();
                // Kept as read. The limit of 360 is applied when a wiper takes this as its stud
                // count, so the stepper itself may have more positions.
                lastCount = n;
                curStepper = new Stepper(this, name, n, e != 0);
                break;
            }
            case KCreditCounter: {
                int32_t n = r.num(), e = r.num();
                lastCount = n;
                curCounter = new CreditCounter(this, name, n, e != 0);
                break;
            }
            case KReelMech: curMech = new ReelMech(this, name); break;
            case KReelMotor: {
                std::string a = r.q(199), b = r.q(99), c = r.q(99);
                if (curMech) {
                    int32_t v = r.num(), o = r.num(), rpm = r.num();
                    curReelMotor =
                        new ReelMotor(this, name, v, o, rpm, 0, &curMech->motors, curMech, a, b, c);
                    last = curReelMotor;
                }
                break;
            }
            case KReel: {
                // Read even when no mechanism is open, so the number is not mistaken for a
                // keyword.
                int32_t stops = reelStops(name, r.num());
                if (curMech) {
                    curReel = new Reel(this, name, stops, &curMech->reels, curMech);
                    last = curReel;
                }
                break;
            }
            case KReelWiper: {
                int32_t half = r.num();
                if (curMech && curReel) {
                    // The stud count comes from the reel and not from the record: a reel of 20
                    // stops gives its reel wipers 20 studs each. The record holds just the half
                    // width.
                    curReelWiper = new ReelWiper(this, name, curReel->stops, half, &curReel->wipers, curReel);
                    last = curReelWiper;
                }
                break;
            }
            case KWiperContact:
                push = false;
                if (curReelWiper && curMech && curReel) {
                    last = new WiperContact(this, name, &curReelWiper->contactList, curReelWiper);
                    push = true;
                }
                break;
            case KConnections: {
                int32_t colour = r.num();
                // Node lines go into this group until End Connections clears the pointer. The
                // model owns the group.
                curGroup = newGroup();
                curGroup->colour = colour;
                break;
            }
            case KNodeRecord: {
                push = false;
                // Consumed and not used, but it has to be there: if the line had no such word,
                // this call would swallow the keyword of the next line.
                r.keyword(299); // the owner's kind path, for readers of the file
                // Finds only terminals that earlier records have built, so a Connections block
                // placed before its nodes would report each of them as missing.
                Terminal* t = findTerminal(name);
                if (!t) {
                    report("Cannot find node %s!", name.c_str());
                } else if (!curGroup) {
                    // A Node line outside a Connections block has no group to join and is
                    // reported. A terminal already in the open group falls through both branches
                    // and is not added twice.
                    report("Bad connection list for %s!", name.c_str());
                } else if (t->group != curGroup) {
                    // A terminal stands in one group only: a file that names it again moves it.
                    if (t->group)
                        t->group->remove(t);
                    t->group = curGroup;
                    curGroup->add(t);
                }
                break;
            }
            case KSoundOn:
            case KSoundOff: {
                push = false;
                // A missing number becomes -1, no sound, because 0 is a real sample.
                int32_t n = r.integer().value_or(-1);
                if (last) {
                    WavRec& w = kind == KSoundOn ? last->onSnd : last->offSnd;
                    w.index = n;
                    // The bounds are those of the sample table. An index above 54 is still stored,
                    // with the flags left as they were. An empty sampleFlags must not be called,
                    // as std::function would throw.
                    if (n >= 0 && n <= 54 && sampleFlags)
                        sampleFlags(n, w.loop, w.untracked);
                }
                break;
            }
            default: break;
            }
            // Pushed even when the node was dropped for want of an owner, since the record's End
            // still follows in the text.
            if (push)
                stack.push_back(kind);
            continue;
        }
        // A word that ends the text, be it End without a name or an unknown one, is dropped
        // without a report.
        if (r.atEnd())
            return;
        if (*kw == "End") {
            auto endName = r.keyword(299);
            if (!endName)
                return;
            int k = kindFromName(*endName);
            // No kind of 0 is ever pushed, so an End with an unknown name cannot match and ends in
            // one of the two reports.
            if (k < 0)
                k = 0;
            if (stack.empty()) {
                report("End %s without start!!", endName->c_str());
            } else if (stack.back() != k) {
                // The open record stays open and its cur pointer stays set. After End Switch
                // inside a relay, for example, further contacts still go to the relay.
                report("End %s for start %s !!", endName->c_str(), kindName(stack.back()));
            } else {
                stack.pop_back();
                // Clearing the pointer is what stops later records from attaching themselves to
                // the closed one. Kinds that hold no parts, such as lamps and contacts, have no
                // pointer to clear.
                switch (k) {
                case KSwitch: curSwitch = nullptr; break;
                case KMotor: curMotor = nullptr; break;
                case KRelay: curRelay = nullptr; break;
                case KCam: curCam = nullptr; break;
                case KReel: curReel = nullptr; break;
                case KReelWiper: curReelWiper = nullptr; break;
                case KHopper: curHopper = nullptr; break;
                case KStepper: curStepper = nullptr; break;
                case KReelMech: curMech = nullptr; break;
                case KConnections: curGroup = nullptr; break;
                case KCreditCounter: curCounter = nullptr; break;
                case KReelMotor: curReelMotor = nullptr; break;
                default: break;
                }
            }
            continue;
        }
        // Just the one word is skipped. Leftover fields of an unknown record come round as words
        // of their own and may each be reported, until a known keyword follows.
        report("Invalid Type %s", kw->c_str());
    }
}

// ---- writer

namespace {

void indentTo(std::string& out, int indent)
{
    out.append(static_cast<std::size_t>(indent), ' ');
}
void q(std::string& out, const std::string& s)
{
    out += " \"";
    out += s;
    out += '"';
}
// Taking an int64_t makes the 8-bit fields, such as inverted and endStop, print as numbers;
// appended directly they would go in as characters.
void n(std::string& out, int64_t v)
{
    out += ' ';
    out += std::to_string(v);
}
void eol(std::string& out)
{
    // The reader counts the carriage return as a blank, so files with either style of line end
    // load alike.
    out += "\r\n";
}
void head(std::string& out, int indent, const char* kw, const std::string& name)
{
    indentTo(out, indent);
    out += kw;
    q(out, name);
}
void endRec(std::string& out, int indent, const char* kw)
{
    indentTo(out, indent);
    out += "End ";
    out += kw;
    eol(out);
}
// A missing terminal is written as an empty pair of quotes, which keeps the later fields in their
// places. If the middle name of a contact were left out, the reader would take the third name for
// it.
const std::string& termName(const Terminal* t)
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string empty;
    return t ? t->name : empty;
}

} // namespace

// These lines have neither a name nor an End record. They must come straight after the line of
// their node and before any of its parts, since the reader gives them to the node it built last.
void writeSounds(std::string& out, const Node* node, int indent)
{
    if (node->onSnd.index >= 0) {
        indentTo(out, indent);
        out += "SoundOn ";
        out += std::to_string(node->onSnd.index);
        eol(out);
    }
    if (node->offSnd.index >= 0) {
        indentTo(out, indent);
        out += "SoundOff ";
        out += std::to_string(node->offSnd.index);
        eol(out);
    }
}

void writeContacts(std::string& out, const NodeList& contacts, int indent)
{
    for (const Node* nd : contacts) {
        // Valid because contact lists hold Contact nodes alone.
        const auto* c = static_cast<const Contact*>(nd);
        head(out, indent, "Contact", c->name);
        q(out, termName(c->c));
        q(out, termName(c->no));
        q(out, termName(c->nc));
        eol(out);
        endRec(out, indent, "Contact");
    }
}

// Writes the cams and wipers of a motor on its own, inside its still open record. The indents are
// fixed at 2 and 4 because such a motor is at the outermost level.
void writeMotorParts(std::string& out, const Motor* motor)
{
    for (const Node* nd : motor->cams) {
        const auto* cam = static_cast<const Cam*>(nd);
        head(out, 2, "Cam", cam->name);
        q(out, formatCamProfile(cam->profile.data()));
        eol(out);
        // Before the contacts: once a contact has been read, it would be the one to receive the
        // sounds.
        writeSounds(out, cam, 4);
        writeContacts(out, cam->contacts, 4);
        endRec(out, 2, "Cam");
    }
    for (const Node* nd : motor->wipers) {
        const auto* w = static_cast<const WiperBase*>(nd);
        head(out, 2, "Wiper", w->name);
        n(out, w->studs);
        n(out, w->half);
        eol(out);
        endRec(out, 2, "Wiper");
    }
}

// Writes one complete record with its parts nested in it. The order of fields must match the case
// for the same kind in Model::readRecords, because the file has no field names and the reader goes
// by position.
void writeNode(std::string& out, const Node* node)
{
    // Nodes with a parent are left to their owner's record. Without this test they would be
    // written twice, as the caller may pass each node of the model.
    if (!node || node->parent || node->type < 1 || node->type > 27)
        return;
    const char* kw = kindName(node->type);
    switch (node->type) {
    case KSwitch: {
        const auto* s = static_cast<const Switch*>(node);
        head(out, 0, kw, s->name);
        n(out, s->inverted);
        eol(out);
        writeSounds(out, s, 2);
        writeContacts(out, s->contacts, 2);
        break;
    }
    case KMotor:
    case KReelMotor: {
        const auto* m = static_cast<const Motor*>(node);
        head(out, 0, kw, m->name);
        q(out, termName(m->t1));
        q(out, termName(m->t2));
        if (node->type == KReelMotor)
            q(out, termName(static_cast<const ReelMotor*>(m)->t3));
        n(out, m->volts);
        n(out, m->ohms);
        n(out, m->rpm);
        // The starting angle belongs to the plain motor's layout. A reel motor has a third
        // terminal name instead and ends with its speed.
        if (node->type == KMotor)
            n(out, m->initial);
        eol(out);
        writeSounds(out, m, 2);
        writeMotorParts(out, m);
        break;
    }
    case KRail: {
        const auto* r = static_cast<const Rail*>(node);
        head(out, 0, kw, r->name);
        q(out, termName(r->t));
        n(out, r->volts);
        eol(out);
        break;
    }
    case KLamp:
    case KSolenoid:
    case KMeter:
    case KBell:
    case KRelay: {
        const auto* l = static_cast<const Load*>(node);
        head(out, 0, kw, l->name);
        q(out, termName(l->t1));
        q(out, termName(l->t2));
        n(out, l->volts);
        n(out, l->ohms);
        eol(out);
        writeSounds(out, l, 2);
        // Of the kinds in this case just a relay has parts, and the cast to Relay is valid for no
        // other.
        if (node->type == KRelay)
            writeContacts(out, static_cast<const Relay*>(l)->contacts, 2);
        break;
    }
    case KFuse: {
        const auto* f = static_cast<const Fuse*>(node);
        head(out, 0, kw, f->name);
        q(out, termName(f->t1));
        q(out, termName(f->t2));
        n(out, f->amps);
        eol(out);
        break;
    }
    case KHopper: {
        const auto* h = static_cast<const Hopper*>(node);
        head(out, 0, kw, h->name);
        eol(out);
        for (const Node* nd : h->motors) {
            const auto* m = static_cast<const Motor*>(nd);
            head(out, 2, "Motor", m->name);
            q(out, termName(m->t1));
            q(out, termName(m->t2));
            n(out, m->volts);
            n(out, m->ohms);
            // The record ends with the speed. On reading, a hopper's motor gets direction 1 and
            // starting angle 0.
            n(out, m->rpm);
            eol(out);
            writeSounds(out, m, 4);
            endRec(out, 2, "Motor");
        }
        writeContacts(out, h->contacts, 2);
        break;
    }
    case KStepper:
    case KCreditCounter: {
        bool stepper = node->type == KStepper;
        // Stepper and CreditCounter have no common base that holds these lists, so the type
        // decides which struct to cast to, and the rest of the case is shared.
        const NodeList& sols = stepper ? static_cast<const Stepper*>(node)->solenoids
                                       : static_cast<const CreditCounter*>(node)->solenoids;
        const NodeList& contacts = stepper ? static_cast<const Stepper*>(node)->contacts
                                           : static_cast<const CreditCounter*>(node)->contacts;
        head(out, 0, kw, node->name);
        if (stepper) {
            n(out, static_cast<const Stepper*>(node)->positions);
            n(out, static_cast<const Stepper*>(node)->endStop);
        } else {
            n(out, static_cast<const CreditCounter*>(node)->maximum);
            n(out, static_cast<const CreditCounter*>(node)->endStop);
        }
        eol(out);
        for (const Node* nd : sols) {
            const auto* s = static_cast<const Solenoid*>(nd);
            head(out, 2, "Solenoid", s->name);
            q(out, termName(s->t1));
            q(out, termName(s->t2));
            n(out, s->volts);
            n(out, s->ohms);
            // The third number, which the reader expects on solenoids of steppers and counters and
            // nowhere else.
            n(out, s->inverted);
            eol(out);
            writeSounds(out, s, 4);
            endRec(out, 2, "Solenoid");
        }
        writeContacts(out, contacts, 2);
        if (stepper) {
            // Only the name is written, since the reader takes the stud count from the stepper's
            // positions and the half width as 0.
            for (const Node* w : static_cast<const Stepper*>(node)->wipers) {
                head(out, 2, "Wiper", w->name);
                eol(out);
                endRec(out, 2, "Wiper");
            }
        }
        break;
    }
    case KReelMech: {
        const auto* mech = static_cast<const ReelMech*>(node);
        head(out, 0, kw, mech->name);
        eol(out);
        for (const Node* nd : mech->motors) {
            const auto* m = static_cast<const Motor*>(nd);
            // The list mixes both motor kinds. The flag picks the keyword, the third terminal and
            // the last field, and has to pick the same word again for the End record.
            bool reelMotor = m->type == KReelMotor;
            head(out, 2, reelMotor ? "ReelMotor" : "Motor", m->name);
            q(out, termName(m->t1));
            q(out, termName(m->t2));
            if (reelMotor)
                q(out, termName(static_cast<const ReelMotor*>(m)->t3));
            n(out, m->volts);
            n(out, m->ohms);
            n(out, m->rpm);
            // A plain motor here ends with its direction, where one on its own has its starting
            // angle. The reader tells them apart by the open mechanism.
            if (!reelMotor)
                n(out, m->dir);
            eol(out);
            writeSounds(out, m, 4);
            endRec(out, 2, reelMotor ? "ReelMotor" : "Motor");
        }
        for (const Node* nd : mech->reels) {
            const auto* reel = static_cast<const Reel*>(nd);
            head(out, 2, "Reel", reel->name);
            n(out, reel->stops);
            eol(out);
            // Ahead of the solenoids and wipers, so that the reader still has the reel as its last
            // node.
            writeSounds(out, reel, 4);
            for (const Node* sn : reel->solenoids) {
                const auto* s = static_cast<const Solenoid*>(sn);
                head(out, 4, "Solenoid", s->name);
                q(out, termName(s->t1));
                q(out, termName(s->t2));
                n(out, s->volts);
                n(out, s->ohms);
                eol(out);
                writeSounds(out, s, 6);
                endRec(out, 4, "Solenoid");
            }
            for (const Node* wn : reel->wipers) {
                const auto* w = static_cast<const WiperBase*>(wn);
                head(out, 4, "ReelWiper", w->name);
                // The stud count is left out because the reader takes it from the reel's stops,
                // written above.
                n(out, w->half);
                eol(out);
                // The list may also hold a plain Wiper, which has no contactList, so the type is
                // checked before the cast.
                if (w->type == KReelWiper) {
                    for (const Node* wc : static_cast<const ReelWiper*>(w)->contactList) {
                        head(out, 6, "WiperContact", wc->name);
                        eol(out);
                        endRec(out, 6, "WiperContact");
                    }
                }
                endRec(out, 4, "ReelWiper");
            }
            endRec(out, 2, "Reel");
        }
        break;
    }
    case KCapacitor:
    case KResistor:
    case KDiode: {
        const auto* l = static_cast<const Load*>(node);
        head(out, 0, kw, l->name);
        q(out, termName(l->t1));
        q(out, termName(l->t2));
        // A capacitor and a resistor each have one number, kept in different fields of Node. A
        // diode has none, and its line ends after the terminals.
        if (node->type == KCapacitor)
            n(out, l->uF);
        else if (node->type == KResistor)
            n(out, l->ohms);
        eol(out);
        break;
    }
    // Kinds that exist only as parts end here with nothing written, not even an End record.
    default: return;
    }
    endRec(out, 0, kw);
    eol(out);
}

// One block per group, in the order of groups. A group without members is written too, so its
// colour survives a save.
void Model::writeConnections(std::string& out) const
{
    for (const Group* g : groups) {
        out += "Connections ";
        out += std::to_string(g->colour);
        eol(out);
        for (const Terminal* t : g->members) {
            indentTo(out, 2);
            out += "Node";
            q(out, t->fullName());
            out += ' ';
            // The reader skips one word here without looking at it, so a terminal without an owner
            // still needs some word in this place.
            out += t->owner ? t->owner->kindPath() : std::string("None");
            eol(out);
        }
        endRec(out, 0, "Connections");
        eol(out);
    }
}

// The nodes have to come first: the reader looks up each terminal of a connection among the nodes
// it has already built.
std::string Model::nodeListText() const
{
    std::string out;
    // Passes parts as well as top-level nodes; writeNode drops those that have a parent.
    for (const Node* nd : lists[LAll])
        writeNode(out, nd);
    writeConnections(out);
    return out;
}

bool Model::writeNodeList(const std::string& path) const
{
    // The whole text is made in memory before either file is touched.
    const std::string text = nodeListText();
    // The previous version is kept as ".bak"; both files are replaced atomically, so the path
    // never stands empty or torn, and any failure keeps the old file.
    std::string old;
    // On a first save there is nothing to keep and this is skipped. An existing file that cannot
    // be read is not backed up either, and the save goes on. If the backup cannot be written, the
    // save stops here with the old file untouched.
    if (vorn::isRegularFile(path) && vorn::readWholeFile(path, old)) {
        if (!vorn::writeFileAtomic(path + ".bak", old))
            return false;
    }
    return vorn::writeFileAtomic(path, text);
}

} // namespace z20em
