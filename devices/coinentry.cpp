/*
 * Turns a user's coin or note into input for the game. The coin mechanism raises bits in the
 * switch matrix and times them in ticks that advance derives from processor cycles. The entry
 * sequences play a slot sound first and insert from its continuation, so the lock is judged when
 * that runs; if no sound can play, coins go in directly. Pairing is a three-state machine that run
 * steps with the elapsed milliseconds: it watches the devices' failure counters, sets the trusted
 * mask, and finishes once nothing has changed for a settle time.
 */
#include "devices/coinentry.h"

#include "base/diagswitch.h"
#include "base/textformat.h"
#include "devices/cctalknote.h"

#include <algorithm>
#include <cstdio>

namespace {

vorn::DiagSwitch gNoteLog("TAMB_NOTE_LOG", vorn::EnvMeaning::Set);

// Mechanical effect samples.
enum Sample {
    kCoinIn = 22,
    kCoinInSwitch = 23,
    kCoinInRejected = 24,
    kNoteIn = 25,
    kNoteInStack = 26,
    kS1Locked = 27,
    kCoinInDrop = 28,
    kCoinDropReject = 29,
    kNoteInReject = 30,
    kCoinInS10 = 35,
    kCoinInS10Token = 36,
    kCoinInS10Switch = 40,
    kCoinInS10TokenSwitch = 41,
    kCoinInS10Rejected = 42,
    kCoinInS10TokenRejected = 43,
    kTokenIn = 44,
    kTokenInSwitch = 45,
    kTokenInRejected = 46,
    kCoinInS1 = 47,
    kCoinInS1Token = 48,
    kCoinInS1Switch = 49,
    kCoinInS1TokenSwitch = 50,
};

// These codes have no coin sound: entryKind gives them kind 7, for which firstSample returns -1,
// and coinButton turns them away.
bool isNotCoin(int code)
{
    return (code >= 30 && code <= 32) || (code >= 47 && code <= 50) || (code >= 59 && code <= 61);
}

using vorn::formatText;

void writeLine(const CcTalkPairingHost& host, const std::string& line)
{
    if (host.log)
        host.log(line);
    else
        std::fputs(line.c_str(), stderr);
}

} // namespace

// ---- coin mech ----

void Z20CoinMech::configure(int32_t matrixPosition, int32_t onTicks, int32_t offTicks, int32_t tailTicks)
{
    position = matrixPosition;
    length = onTicks + offTicks;
    // countdown runs downwards, so the release point is the off time: 50 ticks on and 30 off give
    // a length of 80, and the bits drop when 30 ticks are left.
    clearAt = offTicks;
    post = tailTicks;
    clear();
}

void Z20CoinMech::clear()
{
    state = 0;
    countdown = 0;
    timer = 0;
    value = 0;
}

uint8_t* Z20CoinMech::byteAt(int32_t index) const
{
    if (!matrix || index < 0 || index >= matrixSize)
        return nullptr;
    return matrix + index;
}

void Z20CoinMech::startPulse(int coinNumber)
{
    // With bit 8 set the value addresses one bit: bits 3-6 are the byte offset from position and
    // bits 0-2 the bit, so 0x10B raises bit 3 of byte position + 1. This form starts 30 ticks
    // further into the countdown, which shortens the raised time. If that start is at or below
    // clearAt, tick never meets the release point and releases at the end instead.
    if (value & 0x100) {
        if (uint8_t* b = byteAt(position + int32_t((value >> 3) & 15)))
            *b = uint8_t(*b | (1u << (value & 7)));
        // A pulse shorter than the matrix-bit lead still runs, so the mech comes free again.
        countdown = std::max(length - 30, 1);
    } else {
        // Coin numbers below 7 keep just the low byte, so a single pulse follows. From 7 up the
        // higher bits stay, and tick shifts them down by 12 for the next pulse: 0x2001 raises
        // 0x01, then 0x02.
        if (coinNumber < 7)
            value &= 0xFF;
        if (uint8_t* b = byteAt(position))
            *b = uint8_t(*b | (value & 0xFF));
        countdown = length;
    }
    state = 1;
}

void Z20CoinMech::releasePulse()
{
    // Finds the bits startPulse raised by decoding value again, so it has to run before tick
    // shifts value.
    if (value & 0x100) {
        if (uint8_t* b = byteAt(position + int32_t((value >> 3) & 15)))
            *b = uint8_t(*b & ~(1u << (value & 7)));
    } else if (uint8_t* b = byteAt(position)) {
        *b = uint8_t(*b & ~(value & 0xFF));
    }
}

bool Z20CoinMech::insertCoin(uint32_t pattern, int coinNumber)
{
    // Refused during a pulse and its tail gap, and while no pulse length is configured.
    if ((state != 0 && state != 3) || length == 0)
        return false;
    value = pattern;
    startPulse(coinNumber);
    timer += period;
    return true;
}

void Z20CoinMech::tick()
{
    --countdown;
    if (state == 1 && countdown == clearAt) {
        state = 2;
        releasePulse();
    }
    if (countdown <= 0) {
        if (state == 1) {
            // The pulse ended before its release point: the input must not stay raised.
            releasePulse();
            state = 2;
        }
        // Logical shift: a pattern with its top bit set must still run out of pulses.
        value >>= 12;
        if (value == 0) {
            // After the last pulse the mech stays busy for post more ticks. State 4 then comes
            // through here again with value 0 and falls to idle, as the gap is only added from
            // state 2.
            if (state == 2 && post != 0) {
                countdown = post;
                state = 4;
                timer += period;
                return;
            }
            state = 0;
            timer = 0;
            countdown = 0;
            return;
        }
        state = 3;
        if (length == 0)
            return;
        startPulse(7);
    }
    timer += period;
}

void Z20CoinMech::advance(int32_t cycles)
{
    if (countdown <= 0)
        return;
    timer -= cycles;
    // One long step can owe several ticks, and each adds a period so the remainder carries over:
    // timer 30, period 100 and 250 cycles give -220, then three ticks and 80 left.
    while (timer <= 0 && countdown > 0)
        tick();
}

// ---- entry sequences ----

int Z20CoinEntry::entryKind(int code)
{
    if (code < 0 || code > 75)
        return 0;
    switch (code) {
    case 3:
    case 26:
    case 57:
    case 58:
    case 62:
    case 63:
    case 64:
    case 65:
    case 66:
    case 67:
    case 69: return 2;
    case 51:
    case 54: return 4;
    case 55:
    case 56: return 3;
    case 70:
    case 71: return 0;
    default: return isNotCoin(code) ? 7 : 1;
    }
}

int Z20CoinEntry::firstSample(int kind)
{
    switch (kind) {
    case 1: return kCoinIn;
    case 2: return kTokenIn;
    case 3: return kCoinInS10;
    case 4: return kCoinInS10Token;
    case 5: return kCoinInS1;
    case 6: return kCoinInDrop;
    case 8: return kCoinInS1Token;
    default: return -1;
    }
}

int Z20CoinEntry::lockedSample(int kind) const
{
    switch (kind) {
    case 3: return kCoinInS10Rejected;
    case 4: return kCoinInS10TokenRejected;
    case 5:
    case 8: return kS1Locked;
    case 6: return kCoinDropReject;
    default: return kCoinInRejected;
    }
}

bool Z20CoinEntry::coinEntry(int code, InsertFn insert)
{
    if (!insert)
        return false;
    int first = active() && code >= 0 && code <= 75 ? firstSample(entryKind(code)) : -1;
    if (first >= 0) {
        CabinetSounds* fx = sounds_;
        // The continuation can run after this call has returned, so it captures copies and not
        // this. True from here means the sound has started, not that the coin was taken; the
        // direct path returns the real result.
        bool started = fx->playSample(first, [fx, code, insert]() -> int {
            bool ok = insert(code);
            fx->report(ok ? "coin in" : "coin refused", code);
            return ok ? kCoinInSwitch : kCoinInRejected;
        });
        if (started)
            return true;
    }
    return insert(code);
}

bool Z20CoinEntry::coinButton(int code, int kindOverride, QueryFn lockedQuery, InsertFn insert)
{
    if (isNotCoin(code))
        return false;
    int kind = kindOverride ? kindOverride : entryKind(code);
    // The press counts as handled even when the lock or the insert refuses the coin, hence true in
    // both cases.
    auto direct = [&] {
        if ((!lockedQuery || !lockedQuery()) && insert)
            insert(code);
        return true;
    };
    int first = firstSample(kind);
    if (!active() || first < 0)
        return direct();
    // S1 slots stop a locked coin at the entrance: the lock is asked before the entry sound, and
    // the locked sample is all that plays.
    if ((kind == 5 || kind == 8) && lockedQuery && lockedQuery()) {
        sounds_->playSample(kS1Locked, {});
        return true;
    }
    CabinetSounds* fx = sounds_;
    int locked = lockedSample(kind);
    bool started = fx->playSample(first, [fx, code, kind, locked, lockedQuery, insert]() -> int {
        // The lock is asked in the continuation as well as at the press of an S1 slot, since the
        // game may change it while the sound runs.
        if (lockedQuery && lockedQuery()) {
            fx->report("coin locked out", code);
            return locked;
        }
        bool ok = insert && insert(code);
        fx->report(ok ? "coin in" : "coin refused", code);
        if (kind == 6)
            return -1;
        if (ok) {
            switch (kind) {
            case 2: return kTokenInSwitch;
            case 3: return kCoinInS10Switch;
            case 4: return kCoinInS10TokenSwitch;
            case 5: return kCoinInS1Switch;
            case 8: return kCoinInS1TokenSwitch;
            default: return kCoinInSwitch;
            }
        }
        switch (kind) {
        case 2: return kTokenInRejected;
        case 3: return kCoinInS10Rejected;
        case 4: return kCoinInS10TokenRejected;
        default: return kCoinInRejected;
        }
    });
    if (!started)
        return direct();
    return true;
}

void Z20CoinEntry::finishNote(int code, const QueryFn& locked, const InsertFn& insert)
{
    if (locked && locked()) {
        sounds_->report("note locked out", code);
        sounds_->playSample(lockedSample(slotKind), {});
        return;
    }
    bool ok = insert && insert(code);
    sounds_->report(ok ? "note in" : "note refused", code);
}

bool Z20CoinEntry::noteButton(int code, int value, QueryFn lockedQuery, std::function<bool(int)> otherPath,
                              InsertFn insert, StackingFn stacking)
{
    if (otherPath && otherPath(value))
        return true;
    if (!active()) {
        if ((lockedQuery && lockedQuery()) || (code >= 59 && code <= 61)) {
            if (insert)
                insert(code);
            return true;
        }
        return false;
    }
    Z20CoinEntry self = *this; // the continuation must not depend on this object's lifetime
    bool started = sounds_->playSample(kNoteIn, [self, code, lockedQuery, insert, stacking]() mutable -> int {
        // Codes 47 to 49 ask the stacking query how to go on; without one the note gets the reject
        // sample and is not inserted.
        if (code >= 47 && code <= 49) {
            if (!stacking) {
                self.sounds_->report("note not taken", code);
                return kNoteInReject;
            }
            switch (stacking()) {
            case 1: self.finishNote(code, lockedQuery, insert); return -1;
            case 2: {
                bool later =
                    self.sounds_->playSample(kNoteInStack, [self, code, lockedQuery, insert]() mutable {
                        self.finishNote(code, lockedQuery, insert);
                        return -1;
                    });
                // If the stack sound cannot start, its continuation will not finish the note, so
                // that is done at once and the note is not lost.
                if (!later)
                    self.finishNote(code, lockedQuery, insert);
                return -1;
            }
            case 3: self.finishNote(code, lockedQuery, insert); return kNoteInStack;
            default: return -1;
            }
        }
        self.finishNote(code, lockedQuery, insert);
        return -1;
    });
    if (!started && insert)
        insert(code);
    return true;
}

// ---- note inhibit query ----

Z20CcTalkNote* findNoteValidator(Z20CcTalkBus* bus)
{
    if (!bus)
        return nullptr;
    for (Z20CcTalkDevice* d : bus->devices()) {
        if (auto* n = dynamic_cast<Z20CcTalkNote*>(d))
            return n;
    }
    return nullptr;
}

bool noteAccepted(Z20CcTalkNote* validator, int n, uint32_t& lastLogged)
{
    if (!validator || n < 1 || n > 16)
        return false;
    uint32_t v = uint32_t(validator->r.masterInhibit) << 16 | validator->r.inhibitMask;
    if (v != lastLogged && gNoteLog.on()) {
        std::fprintf(stderr, "[NOTE] validator master inhibit status %d, inhibit mask %04X\n",
                     validator->r.masterInhibit, unsigned(validator->r.inhibitMask));
        lastLogged = v;
    }
    // Set bits mean accepted, despite the name: mask 0x0005 takes notes 1 and 3, and a master
    // status of 0 refuses every note.
    return validator->r.masterInhibit != 0 && ((validator->r.inhibitMask >> (n - 1)) & 1);
}

// ---- pairing ----

void Z20CcTalkPairing::openDoors(CcTalkPairingHost& host, bool open)
{
    if (host.setDoorSwitch)
        host.setDoorSwitch(open);
    int t = host.cabinetType;
    bool always = t == 3 || t == 7 || t == 10 || (t >= 13 && t <= 15) || t == 17 || t == 20 || t == 22 ||
                  t == 29 || t == 36;
    bool latched = t == 16 || t == 26 || t == 27 || t == 33;
    // The cash door follows for the fixed cabinet types; the latched types need the latch set, and
    // the rest need a switch number other than 255.
    bool cash = always || (latched ? host.cashDoorLatch : host.cashDoorSwitch != 255);
    if (cash && host.setCashDoorSwitch)
        host.setCashDoorSwitch(open);
}

void Z20CcTalkPairing::run(CcTalkPairingHost& host, double ms)
{
    if (!host.bus || !enabled || state == 2)
        return;
    Z20CcTalkBus& bus = *host.bus;
    const auto& devices = bus.devices();
    uint32_t desMask = host.desMask ? *host.desMask : 0;
    auto pairable = [](const Z20CcTalkDevice* d) { return d->present() && d->r.encAnswered; };
    bool driver = host.driverLoaded && host.driverLoaded();

    if (state == 0) {
        // A mask that is already set means some device is being paired by other means, so the
        // watch stays out of it.
        if (bus.trustedMask != 0)
            return;
        const Z20CcTalkDevice* trigger = nullptr;
        // One device is enough to trigger, with one counter at its limit: by default 16 failed
        // frames, 8 key switches or 1 frame after a rejected key. Its address must also be in the
        // game's DES mask.
        for (const Z20CcTalkDevice* d : devices) {
            if ((cctalk::pairingBitOf(d->r.defAddress) & desMask) && pairable(d) &&
                (d->diagBadRun >= failedFrames || d->diagKeySwitch >= keySwitches ||
                 d->diagKeyLost >= framesAfterReject)) {
                trigger = d;
                break;
            }
        }
        if (!trigger)
            return;
        if (host.moneyIn && host.moneyIn() > 0) {
            writeLine(host, formatText("[ccTalk] address %d not paired, but this session has taken money: no "
                                       "automatic pairing (pair through the Trusted boxes)\n",
                                       trigger->r.defAddress));
            state = 2;
            return;
        }
        uint32_t bits = 0;
        for (const Z20CcTalkDevice* d : devices) {
            if (pairable(d))
                bits |= cctalk::pairingBitOf(d->r.defAddress) & desMask;
        }
        writeLine(host,
                  formatText("[ccTalk] address %d not paired (%u failed frames, %u key switches, %u frames "
                             "after a rejected key): pairing every device with DES on\n",
                             trigger->r.defAddress, trigger->diagBadRun, trigger->diagKeySwitch,
                             trigger->diagKeyLost));
        // Set before the hard reset, so that the reset already runs with the devices marked.
        bus.trustedMask = bits;
        if (host.hardReset)
            host.hardReset();
        if (driver)
            openDoors(host, true);
        for (Z20CcTalkDevice* d : devices) {
            d->diagBadRun = 0;
            d->diagKeySwitch = 0;
            d->diagKeyRejected = 0;
            d->diagKeyLost = 0;
        }
        maskSeen = bits;
        timeMs = 0;
        lastChangeMs = 0;
        reached = 0;
        addressSeen = devices.empty() ? 0 : devices.front()->r.scratch[0];
        state = 1;
        return;
    }

    timeMs += ms;
    if (bus.trustedMask != maskSeen) {
        maskSeen = bus.trustedMask;
        lastChangeMs = timeMs;
    }
    if (!devices.empty()) {
        const Z20CcTalkDevice* first = devices.front();
        int dest = first->r.scratch[0];
        if (dest != addressSeen || first->rxCount() != 0) {
            addressSeen = dest;
            for (const Z20CcTalkDevice* d : devices) {
                if (d->r.address != dest)
                    continue;
                uint32_t bit = cctalk::pairingBitOf(d->r.defAddress);
                // Only the first contact with a device restarts the settle time; otherwise a game
                // that keeps polling would hold the pairing open for good.
                if (bit && !(reached & bit)) {
                    reached |= bit;
                    lastChangeMs = timeMs;
                    writeLine(host, formatText("[ccTalk] pairing: the game reached address %d at %.1f s\n",
                                               dest, timeMs / 1000.0));
                }
                break;
            }
        }
    }
    // With the default 45000 ms, a last change at 12000 ms ends the pairing on the first call past
    // 57000 ms.
    if (timeMs - lastChangeMs > settleMs) {
        if (bus.trustedMask)
            writeLine(host, formatText(
                                "[ccTalk] pairing finished; Trusted bits %d not taken (the game does not use "
                                "those devices)\n",
                                int(bus.trustedMask)));
        else
            writeLine(host, "[ccTalk] pairing finished; every device registered\n");
        // Dropping the leftover bits matters for a later restart too: state 0 does not watch while
        // any bit is set.
        bus.trustedMask = 0;
        if (driver)
            openDoors(host, false);
        state = 2;
    }
}
