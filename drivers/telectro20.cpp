/*
 * Runs an electromechanical machine as a circuit of nodes read from a node list. The step function
 * counts 20 us slices and from them samples the switches and moves the motor-driven parts; when
 * either changes a node, the circuit is settled. Settling alternates between solving the circuit
 * and changing relay contacts over, then hands each node whose state changed to the code that
 * drives lamps, meters, sounds, reels and steppers, and repeats while one of those alters the
 * circuit again. Node states are shared by all of this: 2 is on or closed, 0 is off or open. The
 * list has to be loaded before the hard reset, which places the reels and does the first settle
 * from it.
 */
#include "drivers/telectro20.h"

#include "base/diagswitch.h"
#include "drivers/leastz80.h"
#include "sound/core/effecttable.h"
#include "sound/core/soundmanager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace z20em;

namespace {

const vorn::DiagSwitch kElectroLog("ELECTRO_LOG", vorn::EnvMeaning::Set);

// A reel turns in degrees; the reel device then shows the same 360 positions.
constexpr int kReelSteps = 360;

int64_t wrapTo(int64_t value, int64_t size);

int wrapDegrees(int64_t angle)
{
    return static_cast<int>(wrapTo(angle, 360));
}

// Wraps into 0 to size - 1. The C++ remainder takes the sign of the dividend, so -1 % 360 is -1
// and needs size added to give 359; 360 gives 0. The size must be above zero, which the stepper
// code checks before it calls here.
int64_t wrapTo(int64_t value, int64_t size)
{
    const int64_t v = value % size;
    return v < 0 ? v + size : v;
}

} // namespace

TELECTRO20::TELECTRO20(std::string_view fileStem, std::string_view basePath,
                       std::vector<std::string>* romList)
    : TSystem(fileStem, basePath, romList)
{
    for (Z20Reels::Reel& r : reels.r)
        r.steps = kReelSteps;
    // Installed in the constructor so that it is in place before a node list is read. For a number
    // outside the sample table it returns false and leaves both flags unwritten.
    model.sampleFlags = [](int n, uint8_t& loop, uint8_t& untracked) {
        if (n < 0 || n >= kFxSampleCount)
            return false;
        loop = kFxSampleTable[static_cast<std::size_t>(n)].loop ? 1 : 0;
        untracked = kFxSampleTable[static_cast<std::size_t>(n)].untracked ? 1 : 0;
        return true;
    };
}

TELECTRO20::~TELECTRO20() = default;

// There are no instructions to show, so the text becomes empty. The length returned is 1, not 0,
// so a listing that advances by it still moves on.
int TELECTRO20::disassemble(uint32_t, char* text, int size)
{
    if (text && size > 0)
        text[0] = 0;
    return 1;
}

// Reads the first entry of the ROM list as the node list. The model, the flag and the path are
// cleared first, so after a missing or failed list nothing of an earlier one remains.
void TELECTRO20::load_intelhex()
{
    model.clear();
    listLoaded = false;
    nodeListPath_.clear();
    if (ROMList && !ROMList->empty()) {
        nodeListPath_ = ROMList->front();
        listLoaded = model.readNodeList(nodeListPath_);
    }
    if (listLoaded)
        reportTableLimits();
    if (kElectroLog.on())
        std::fprintf(stderr, "%s\n", description().c_str());
}

std::string TELECTRO20::description() const
{
    const auto& l = model.lists;
    char line[1024];
    std::snprintf(line, sizeof line,
                  "[electro] node list %s: %s, %zu nodes, %zu groups (switches %zu relays %zu lamps %zu "
                  "motors %zu reel motors %zu meters %zu)",
                  nodeListPath_.c_str(), listLoaded ? "loaded" : "NOT LOADED", l[LAll].size(),
                  model.groups.size(), l[LSwitches].size(), l[LRelays].size(), l[LLamps].size(),
                  l[LMotors].size(), l[LMechMotors].size(), l[LMeters].size());
    return line;
}

// Nodes numbered past what the machine has outputs for still run in the circuit; they are named
// once here rather than on every change.
void TELECTRO20::reportTableLimits()
{
    // Goes by the node's own index, not its place in the list, because the lamp, meter and reel
    // outputs are addressed by that index. A negative index counts as past the limit too.
    auto beyond = [this](int list, int limit, const char* what) {
        int count = 0;
        for (const Node* n : model.lists[static_cast<std::size_t>(list)])
            if (n->index < 0 || n->index >= limit)
                ++count;
        if (count > 0)
            model.report("%d %s past the machine's %d are ignored", count, what, limit);
    };
    // Switches are matched to inputs by their place in the list, as sampleSwitches does, so the
    // excess is plain arithmetic: 35 switches report 3 ignored.
    const int switches = static_cast<int>(model.lists[LSwitches].size());
    if (switches > kSwitches)
        model.report("%d switches past the machine's %d are ignored", switches - kSwitches, kSwitches);
    beyond(LMeters, kMeters, "meters");
    beyond(LReels, kReels, "reels");
    beyond(LLamps, kLamps, "lamps");
}

// Clears the counters and outputs, then resets the model before the reels are placed, so that the
// reel device shows the positions the model holds after its reset. With swLast at 0, an input
// closed at the first sample counts as a change and reaches its switch node. The settle comes
// last, so the settle counter leaves here at 1.
void TELECTRO20::hard_reset()
{
    swCount = tickCount = 0;
    swCur = swLast = 0;
    meterWord = 0;
    reelHold.fill(0);
    settles = solves = motorTicks = swSamples = swChanges = lampWrites = reelMoves = 0;
    meterBank.write(0);
    lamps.reset(true);
    model.reset();
    for (Node* n : model.lists[LReels])
        placeReel(static_cast<Reel*>(n));
    settle();
}

void TELECTRO20::step()
{
    Total_cycles += kStepCycles;
    cycles64 += kStepCycles;
    // Both periods fall due together on step 1000, as 1000 is a multiple of 50. The switches go
    // first and are settled, so the motors that move in the same step already have the states the
    // new inputs gave them.
    if (++swCount >= kSwitchPeriod) {
        swCount = 0;
        sampleSwitches();
    }
    if (++tickCount >= kPartsPeriod) {
        tickCount = 0;
        meterBank.tick();
        ++motorTicks;
        if (moveParts())
            settle();
    }
}

void TELECTRO20::sampleSwitches()
{
    ++swSamples;
    uint32_t now = 0;
    // Byte 0 fills bits 0 to 7 and byte 3 bits 24 to 31. Without an input block the word stays 0,
    // which is all switches open.
    if (switchInputs_)
        for (int b = 0; b < 4; ++b)
            now |= static_cast<uint32_t>(switchInputs_[b]) << (8 * b);
    swCur = now;
    const uint32_t changed = now ^ swLast;
    swLast = now;
    if (!changed)
        return;
    // The cap of 32 also keeps the shifts by i below the width of the 32-bit word. Input bits with
    // no switch in the list are remembered in swLast but cause no settle.
    const std::size_t count = std::min<std::size_t>(model.lists[LSwitches].size(), kSwitches);
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!(changed >> i & 1u))
            continue;
        model.lists[LSwitches][i]->state = (now >> i & 1u) ? 2 : 0;
        any = true;
    }
    if (any) {
        ++swChanges;
        settle();
    }
}

void TELECTRO20::placeReel(Reel* reel)
{
    if (reel->index >= 0 && reel->index < kReels)
        reels.placeReel(reel->index, reel->pos);
}

bool TELECTRO20::moveParts()
{
    bool changed = false;
    auto setState = [&changed](Node* n, int s) {
        if (n->state != s) {
            n->state = static_cast<int8_t>(s);
            changed = true;
        }
    };
    for (int list : {static_cast<int>(LMotors), static_cast<int>(LMechMotors)}) {
        for (Node* node : model.lists[static_cast<std::size_t>(list)]) {
            auto* mo = static_cast<Motor*>(node);
            if (mo->state != 2)
                continue;
            // A countdown of 1 or less moves the motor in this call; otherwise it just drops by
            // one. With msPerDeg 5, a count of 1 moves and reloads 1 + 5 - 1 = 5, then 5, 4, 3 and
            // 2 pass without a move, giving one degree per 5 ms. The test for INT32_MIN avoids an
            // overflow in the subtraction, and the clamp keeps the reload from going negative.
            const int32_t before = mo->countdown;
            mo->countdown = before == INT32_MIN ? 0 : before - 1;
            if (before > 1)
                continue;
            const int64_t next = int64_t{before} + mo->msPerDeg - 1;
            mo->countdown = static_cast<int32_t>(std::clamp<int64_t>(next, 0, INT32_MAX));
            mo->angle = wrapDegrees(int64_t{mo->angle} + mo->dir);
            Node* owner = mo->parent;
            // A hopper's own state pulses ten times per turn: it is on for the first 8 of every 36
            // degrees. Angle 40 gives 4 and is on, angle 44 gives 8 and is off.
            if (owner && owner->type == KHopper)
                setState(owner, mo->angle % 36 < 8 ? 2 : 0);
            // The profile has the opposite sense to the state: a nonzero entry at this angle opens
            // the cam's node, a zero closes it.
            for (Node* c : mo->cams)
                setState(c, static_cast<Cam*>(c)->profile[static_cast<std::size_t>(mo->angle)] ? 0 : 2);
            for (Node* w : mo->wipers) {
                if (w->type != KWiper)
                    continue;
                auto* wb = static_cast<WiperBase*>(w);
                wb->position = mo->angle;
                changed |= wb->updateStuds();
            }
            if (!owner || owner->type != KReelMech)
                continue;
            auto* mech = static_cast<ReelMech*>(owner);
            // Motors of one mechanism share the shaft angle, so whichever runs next carries on
            // from where this one left it.
            if (mech->motors.size() >= 2)
                for (Node* other : mech->motors)
                    static_cast<Motor*>(other)->angle = mo->angle;
            for (Node* r : mech->reels) {
                auto* reel = static_cast<Reel*>(r);
                // A reel whose solenoid has let go keeps turning until it reaches a stop. With
                // step 15 and position 40 the remainder is 10, so it moves on, and comes to rest
                // at 30 when dir is 1. A step of 0 means no stops, and the reel halts at once.
                const bool betweenStops = reel->step > 0 && reel->pos % reel->step != 0;
                if (reel->state != 2 && !betweenStops)
                    continue;
                // A nonzero lock pins the reel to stop lock - 1: lock 3 with step 15 holds it at
                // 30 degrees. Otherwise it turns against the motor's direction, so position 0 with
                // dir 1 becomes 359.
                if (reel->lock != 0)
                    reel->pos = wrapDegrees(int64_t{reel->lock - 1} * reel->step);
                else
                    reel->pos = wrapDegrees(int64_t{reel->pos} - mo->dir);
                ++reelMoves;
                placeReel(reel);
                for (Node* w : reel->wipers) {
                    auto* wb = static_cast<WiperBase*>(w);
                    wb->position = reel->pos;
                    changed |= wb->updateStuds();
                }
            }
        }
    }
    return changed;
}

void TELECTRO20::settle()
{
    ++settles;
    NodeList& contacts = model.lists[LContacts];
    NodeList& relays = model.lists[LRelays];
    // A round first lets the relays come to rest, then passes the changed nodes to act. Another
    // round follows when act reports that the circuit itself was altered.
    for (int round = 0; round < kMaxRounds; ++round) {
        for (int pass = 0; pass < kMaxPasses; ++pass) {
            model.energise();
            ++solves;
            bool pending = false;
            for (Node* n : contacts) {
                auto* k = static_cast<Contact*>(n);
                if (k->pending) {
                    k->pending = 0;
                    pending = true;
                }
            }
            // Leaving here skips the relay loop, so the powered flags of this last solve survive
            // for the walk over all nodes below.
            if (!pending)
                break;
            for (Node* n : relays) {
                auto* r = static_cast<Relay*>(n);
                const int8_t s = r->powered ? 2 : 0;
                if (s != r->state) {
                    r->state = s;
                    // Contacts of a changed relay go to the in-between state 1 and take their new
                    // state once all relays have been looked at, so they change over together on
                    // the result of one solve. The pending mark makes the next pass go on to the
                    // relays again.
                    for (Node* c : r->contacts) {
                        auto* k = static_cast<Contact*>(c);
                        k->pending = 1;
                        k->state = 1;
                        k->next = s;
                    }
                }
                r->powered = 0;
            }
            for (Node* n : contacts) {
                auto* k = static_cast<Contact*>(n);
                if (k->state == 1)
                    k->state = k->next;
            }
        }
        bool again = false;
        for (Node* n : model.lists[LAll]) {
            // These nodes do not take their state from the powered flag; contacts, for one, get
            // theirs from their relay. The flag is still cleared.
            if (n->terms.empty() || n->type == KContact || n->type == KFuse) {
                n->powered = 0;
                continue;
            }
            const int8_t s = n->powered ? 2 : 0;
            n->powered = 0;
            if (s == n->state)
                continue;
            n->state = s;
            // The compound assignment evaluates act even when again is already true. A
            // short-circuiting || would skip the outputs and sounds of later nodes.
            again |= act(n, s == 2);
        }
        if (!again)
            return;
    }
}

bool TELECTRO20::act(Node* node, bool on)
{
    playSounds(node, on);
    switch (node->type) {
    case KLamp:
        if (node->index >= 0 && node->index < kLamps) {
            lamps.setBits(on ? 1u : 0u, node->index, 1);
            ++lampWrites;
        }
        return false;
    case KMeter:
        if (node->index >= 0 && node->index < kMeters) {
            // One bit per meter, so index 3 is 0x0008; the limit of 16 meters matches the 16-bit
            // word. The whole word is written so the other meters keep their level.
            const auto bit = static_cast<uint16_t>(1u << node->index);
            meterWord = static_cast<uint16_t>(on ? meterWord | bit : meterWord & ~bit);
            meterBank.write(meterWord);
        }
        return false;
    case KRelay: return true;
    case KSolenoid: return solenoidActs(node);
    // A motor's new state takes effect in moveParts, so the circuit needs no further round for it.
    case KMotor:
    case KReelMotor:
    case KBell: return false;
    default:
        node->report("%s %s changed state to %d volts %d res %d", kindName(node->type),
                     node->fullName().c_str(), on ? 1 : 0, node->across, node->res);
        return false;
    }
}

bool TELECTRO20::solenoidActs(Node* sol)
{
    Node* owner = sol->parent;
    const bool energised = sol->state == 2;
    if (owner && owner->type == KReel) {
        auto* reel = static_cast<Reel*>(owner);
        bool held = false;
        // A reel with several solenoids stays held until the last of them is off. moveParts reads
        // the resulting state, so nothing in the circuit changes yet.
        for (const Node* s : reel->solenoids)
            held |= s->state == 2;
        reel->state = held ? 2 : 0;
        if (reel->index >= 0 && reel->index < kReels)
            reelHold[static_cast<std::size_t>(reel->index)] = held ? 1 : 0;
        return false;
    }
    // A stepper's or counter's solenoid pulls once as it is energised (as it is released when
    // it is wired inverted).
    if (!owner || energised == (sol->inverted != 0))
        return false;
    if (owner->type == KStepper) {
        auto* st = static_cast<Stepper*>(owner);
        if (st->positions <= 0)
            return false;
        const int32_t before = st->pos;
        const int32_t last = st->positions - 1;
        // Solenoid 0 steps forward, 1 steps back and 2 returns an end-stopped stepper to 0. With
        // 12 positions, a forward step from 11 stays at 11 with an end stop and wraps to 0 without
        // one. If the position did not change, no further settle round is asked for.
        switch (sol->index) {
        case 0:
            if (!(st->endStop && st->pos == last))
                st->pos = static_cast<int32_t>(wrapTo(int64_t{st->pos} + 1, st->positions));
            break;
        case 1:
            if (!(st->endStop && st->pos == 0))
                st->pos = static_cast<int32_t>(wrapTo(int64_t{st->pos} - 1, st->positions));
            break;
        case 2:
            if (st->endStop && st->pos != 0)
                st->pos = 0;
            break;
        default: break;
        }
        if (st->pos == before)
            return false;
        for (Node* w : st->wipers)
            static_cast<WiperBase*>(w)->cur = {st->pos, st->pos};
        return true;
    }
    if (owner->type == KCreditCounter) {
        auto* cc = static_cast<CreditCounter*>(owner);
        // The count stays within 0 and maximum instead of wrapping. A pulse at either end falls
        // through to false, as nothing changed.
        if (sol->index == 0 && cc->count < cc->maximum) {
            ++cc->count;
            return true;
        }
        if (sol->index == 1 && cc->count > 0) {
            --cc->count;
            return true;
        }
    }
    return false;
}

void TELECTRO20::playSounds(Node* node, bool on)
{
    if (!sm)
        return;
    // The sound of the other edge stops, unless it is a one-shot that plays to its end.
    WavRec& stop = on ? node->offSnd : node->onSnd;
    // The serial has to match the one kept when the sound was started, so a voice that has since
    // been given to another sound is not cut off.
    if (stop.voice && !stop.untracked && stop.voice->state == 3 && stop.voice->serial == stop.serial) {
        stop.voice->state = 4;
        stop.voice->loop = 0;
    }
    stop.voice = nullptr;
    WavRec& start = on ? node->onSnd : node->offSnd;
    // A negative index means the node has no sound for this edge.
    if (start.index >= 0)
        sm->startSample(start);
}

// The hooks keep a plain pointer to the driver, and the lamp entry points into it, so the driver
// has to outlive the wiring and stay at its address.
BoardWiring configureElectro(TELECTRO20& driver, const ElectroOptions& options)
{
    driver.sm = options.soundManager;
    driver.fx = options.effects;
    driver.setSwitchInputs(options.switchMatrix);
    TELECTRO20* d = &driver;
    BoardWiring w;
    w.run.clockRate = TELECTRO20::kClock;
    w.run.step = [d] { d->step(); };
    w.displays.lamps = &driver.lamps;
    w.displays.lampCount = TELECTRO20::kLamps;
    w.reels.position = [d](int reel) {
        return reel >= 0 && reel < TELECTRO20::kReels ? d->reels.r[static_cast<size_t>(reel)].pos : 0;
    };
    // A reel the node list does not name is not fitted.
    w.reels.steps = [d](int reel) {
        for (const z20em::Node* n : d->model.lists[z20em::LReels])
            if (n->index == reel)
                return d->reels.r[static_cast<size_t>(reel)].steps;
        return 0;
    };
    w.reels.drawPosition = [d](int reel) {
        return reel >= 0 && reel < TELECTRO20::kReels ? d->reels.r[static_cast<size_t>(reel)].dispPos : -1;
    };
    w.reels.device = [d] { return &d->reels; };
    w.status.debug = [d] { return electroStatusLine(*d); };
    return w;
}

std::string electroStatusLine(const TELECTRO20& d)
{
    const auto& all = d.model.lists[LAll];
    int on = 0;
    for (const z20em::Node* n : all)
        on += n->state == 2 ? 1 : 0;
    const auto& r = d.reels.r;
    const auto& c = d.meterBank.counted;
    // Only meters 0 to 7 are printed: the meter word is masked to its low byte and eight counters
    // follow. Without a sound manager the play count shows as 0.
    return wholeLine("t=%.2fs | list %s nodes=%zu groups=%zu on=%d | settles=%u solves=%u motorTicks=%u sw "
                     "samples=%u changes=%u matrix=%08X | lamp writes=%u | reels %d %d %d %d %d moves=%u | "
                     "meters=%02X counted %u %u %u %u %u %u %u %u | sm plays=%ld",
                     static_cast<double>(d.cycles64) / TELECTRO20::kClock, d.listLoaded ? "ok" : "MISSING",
                     all.size(), d.model.groups.size(), on, d.settles, d.solves, d.motorTicks, d.swSamples,
                     d.swChanges, d.swLast, d.lampWrites, r[0].pos, r[1].pos, r[2].pos, r[3].pos, r[4].pos,
                     d.reelMoves, d.meterWord & 0xFFu, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
                     static_cast<long>(d.sm ? d.sm->plays : 0));
}
