// Inputs of the machine object: switches, layout buttons, keypad, coins and notes, cabinet keys.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "devices/cctalknote.h"
#include "machine/host/machinehost.h"
#include "sound/core/cabineteffects.h"

namespace {

bool among(int v, std::initializer_list<int> set)
{
    return std::find(set.begin(), set.end(), v) != set.end();
}

// An empty busy function counts as free, so a caller that passes none is not held off.
bool isFree(const std::function<bool()>& busy)
{
    return !busy || !busy();
}

} // namespace

// ---- switches

void MachineHost::setSwitch(int sw, bool on)
{
    if (!driver_ || sw < 0 || sw >= kSwitches)
        return;
    on ? closeSwitch(sw) : openSwitch(sw);
}

// One matrix byte holds eight switches, switch n being bit n % 8 of byte n / 8, so the sixteen
// bytes readable here cover switches 0 to 127. The 0 returned without a driver looks the same as
// eight open switches.
int MachineHost::switchByte(int index) const
{
    return driver_ && index >= 0 && index < 16 ? globals.matrix[index] : 0;
}

// Byte 20 holds the rotary key position that rotateKey and setCabinetSwitch step, not a group of
// eight switches.
int MachineHost::switchByte20() const
{
    return driver_ ? globals.matrix[20] : 0;
}

void MachineHost::rotateKey(int direction)
{
    if (!driver_)
        return;
    uint8_t& pos = globals.matrix[20];
    // Adding 3 and keeping two bits is a step back that cannot go negative: from 0 it gives 3, and
    // a forward step from 3 gives 0. A direction of zero counts as backward.
    pos = static_cast<uint8_t>((pos + (direction > 0 ? 1 : 3)) & 3);
}

void MachineHost::setMiddleClickSwitch(bool on)
{
    on ? closeSwitch(120) : openSwitch(120);
}

// A switch marked in coinSwitch counts at once; otherwise the answer depends on the running mech
// and can change with it. With the mech at position 2 and coinBitMask 0x10, switch 20 is a coin
// input, since 20 / 8 is 2 and 20 % 8 is 4.
bool MachineHost::isCoinSwitch(int sw) const
{
    if (sw < 0 || sw >= kSwitches)
        return false;
    if (coinSwitch[sw])
        return true;
    // A switch of the running coin mech's input byte is a coin input when the board counts its
    // bit as one (coinBitMask) and the keypad does not claim it.
    return mechActive && hostMech.position >= 0 && sw / 8 == hostMech.position &&
           ((board.inputs.coinBitMask >> (sw % 8)) & 1) && !isKeypadKeyActive(sw);
}

// Writes the matrix directly. A negative number names an inverted switch: -20 with on set clears
// bit 4 of byte 2, the bit that 20 with on set would raise. Number 255 stands for no switch, as it
// does in keySwitch.
void MachineHost::setCabinetSwitch(int number, bool on)
{
    // Cabinet keys use switches up to 255; anything beyond cannot be a key (and cannot be negated).
    if (!driver_ || number == 255 || number > 255 || number < -255)
        return;
    if (number < 0) {
        number = -number;
        on = !on;
    }
    const int byte = (number / 8) % 32;
    const uint8_t bit = static_cast<uint8_t>(1u << (number % 8));
    if (on)
        globals.matrix[byte] |= bit;
    else
        globals.matrix[byte] &= static_cast<uint8_t>(~bit);
    // The variable bit is a mask, so 2 and 4 are switches 121 and 122 of byte 15. Closing 121
    // steps the rotary position back and closing 122 steps it forward. Opening leaves it alone, so
    // a press and release make one step, but a repeated close steps again because the former state
    // is not compared.
    if (byte == 15 && on) {
        uint8_t& pos = globals.matrix[20];
        if (bit == 2)
            pos = static_cast<uint8_t>((pos + 3) & 3);
        else if (bit == 4)
            pos = static_cast<uint8_t>((pos + 1) & 3);
    }
}

// Packs both axes and the low bit of the index into one word. The return value is x as it was
// given, not the clamped value that went into the word.
double MachineHost::setAnalogInput(int index, double x, double y)
{
    if (!driver_ || !analogInput)
        return x;
    // NaN is replaced before the clamp, because std::clamp lets it through and std::lround has no
    // defined result for it.
    const double cx = std::clamp(std::isnan(x) ? 0.0 : x, 0.0, 1.0);
    const double cy = std::clamp(std::isnan(y) ? 0.0 : y, 0.0, 1.0);
    const auto px = static_cast<uint32_t>(std::lround(cx * 65535.0));
    // The second axis gets only 15 bits, which keeps bit 31 free for the index.
    const auto py = static_cast<uint32_t>(std::lround(cy * 32767.0));
    // With x 1.0, y 0.5 and index 1, px is 0xFFFF and py rounds to 0x4000, so the word becomes
    // 0xC000FFFF.
    analogWord = px | (py << 16) | (static_cast<uint32_t>(index & 1) << 31);
    return x;
}

// ---- layout buttons, keypad, coins and notes

bool MachineHost::buttonAction(int code, int a, int b, std::function<bool()> busy)
{
    // The routes are tried in a fixed order: the board's button hook, coin codes, the note
    // validator, note codes and last the keypad. On the direct routes true means that a route
    // claimed the code, not that the board received it, because a busy caller's press is claimed
    // and then dropped.
    if (!driver_)
        return false;
    // Only codes 0 to 61 have an entry in buttonParam. Any other code gets p = 0 here, and code 71
    // is the only one of them that the keypad route below accepts.
    const bool known = code >= 0 && code <= 61;
    const int p = known ? buttonParam[static_cast<size_t>(code)] : 0;
    // Captures code and p by value, because the entry sequence can run this after buttonAction has
    // returned and its locals are gone.
    auto entryAction = [this, code, p]() -> bool {
        if (code >= 47 && code <= 49) {
            if (!board.inputs.noteCode)
                return false;
            board.inputs.noteCode(p);
            return true;
        }
        return board.inputs.keypad ? board.inputs.keypad(p, code) : false;
    };

    // The hook is asked only about known codes. When it returns false the code goes on to the
    // routes below, so the hook declines a code without ending the call.
    if (board.inputs.button && known && board.inputs.button(code, a, b)) {
        if (cabinetEffects()) {
            // The entry sequence waits on the note sound; a busy caller takes the note another
            // way (it is dropped), and the button's enabled state decides whether the entry goes
            // in (without sounds) or is locked out (with them).
            auto enabled = [this, code] {
                // Codes from 59 up need no permission. For lower codes a board without a
                // buttonEnabled hook counts as disabled.
                return code >= 59 || (board.inputs.buttonEnabled && board.inputs.buttonEnabled() != 0);
            };
            // Read once here, while enabled is evaluated at the moment the sequence asks. The
            // choice between the two meanings of locked therefore stays fixed for this entry.
            const bool sounds = cabinetSounds.active();
            Z20CoinEntry::QueryFn locked = [enabled, sounds] { return sounds ? !enabled() : enabled(); };
            auto taken = [busy](int) { return !isFree(busy); };
            return coinEntrySeq.noteButton(code, b, std::move(locked), taken,
                                           [entryAction](int) { return entryAction(); }, {});
        }
        // Without cabinet effects there is no sound to wait for, so the same permission test is
        // made at once. A refused entry still returns true, since the hook has claimed the button.
        if (isFree(busy) && (code >= 59 || (board.inputs.buttonEnabled && board.inputs.buttonEnabled() != 0)))
            entryAction();
        return true;
    }
    // When the board has no coinCode hook these codes fall through to the keypad route, which
    // rejects 39 to 50, and the call returns false. The two note routes below behave the same way.
    if (code >= 39 && code <= 46 && board.inputs.coinCode) {
        if (isFree(busy))
            board.inputs.coinCode(p);
        return true;
    }
    if (((code >= 30 && code <= 32) || code == 50) && board.inputs.noteValidator) {
        if (isFree(busy))
            board.inputs.noteValidator(p);
        return true;
    }
    if (code >= 47 && code <= 49 && board.inputs.noteCode) {
        if (isFree(busy))
            board.inputs.noteCode(p);
        return true;
    }
    if (board.inputs.keypad) {
        int key;
        // Code 71 carries its key number in a, of which seven bits are kept. The added 256 gives
        // the form that keypadPress sends too: a = 5 becomes key 261.
        if (code == 71)
            key = (a & 0x7F) + 256;
        else if (!known || (code >= 30 && code <= 32) || (code >= 39 && code <= 50))
            return false;
        else
            key = p;
        // A negative parameter means that the button has no key, so the press is left unclaimed.
        if (key < 0)
            return false;
        // The sequence receives the busy test itself and its result is returned, unlike the direct
        // call below, which returns true even when busy. The key is captured by value because the
        // callback may outlive this call.
        if (cabinetEffects())
            return coinEntrySeq.coinButton(code, b, busy,
                                           [this, key](int c) { return board.inputs.keypad(key, c); });
        if (isFree(busy))
            board.inputs.keypad(key, code);
        return true;
    }
    return false;
}

// A key number is column * 8 + bit. Key 43 is active only while the board's scanned column is 5
// and keypadMask has bit 3 set, so the answer changes as the board scans.
bool MachineHost::isKeypadKeyActive(int key) const
{
    if (!driver_ || !board.inputs.keypad || !board.inputs.keypadColumn || key < 0 || key > 127)
        return false;
    if (board.inputs.keypadColumn() < 0 || board.inputs.keypadColumn() != key / 8)
        return false;
    return (keypadMask >> (key % 8)) & 1;
}

bool MachineHost::keypadPress(int key)
{
    // This test also proves that the driver and the keypad hook exist and that the key is within 0
    // to 127, which is why the hook is called below without further checks.
    if (!isKeypadKeyActive(key))
        return false;
    return board.inputs.keypad((key % 128) + 256, 71);
}

void MachineHost::insertCoin(int coin)
{
    if (!driver_ || coin < 0)
        return;
    // A board with a coin hook is served by that hook alone. A coin outside its table is dropped
    // and not tried on the coin switches.
    if (board.inputs.coin) {
        // The smaller of the two limits applies, so a coinCount larger than the table cannot let
        // an index past its end.
        if (coin < std::min<int>(coinCount, static_cast<int>(coinTable.size())))
            board.inputs.coin(coin);
        return;
    }
    // Only the first five coins have a switch, and a negative entry means that the coin has none.
    if (board.inputs.coinSwitches && coin < 5 && board.inputs.coinSwitches[coin] >= 0)
        pulseSwitch(board.inputs.coinSwitches[coin]);
}

// False is returned at once without cabinet effects or a coinInsert hook. Otherwise the result is
// the entry sequence's own.
bool MachineHost::coinEntry(int code)
{
    if (!driver_ || !cabinetEffects() || !board.inputs.coinInsert)
        return false;
    return coinEntrySeq.coinEntry(code, board.inputs.coinInsert);
}

bool MachineHost::noteAccepted(int note)
{
    if (!driver_ || !board.inputs.noteValidator)
        return false;
    // The leading :: reaches the free function. Without it the name would find this one-argument
    // member and the call would not compile.
    return ::noteAccepted(machineNoteValidator(), note, noteInhibitLogged);
}

void MachineHost::playButtonSound(bool pressed)
{
    const Z20CabinetEffects* fx = cabinetEffects();
    // Sample 9 is the press and sample 10 the release. Both stay silent unless the button group of
    // the effects is active.
    if (driver_ && fx && fx->sm && fx->groupActive(Z20CabinetEffects::kButtons))
        fx->sm->playSample(pressed ? 9 : 10, {});
}

void MachineHost::setEffectsOptions(int a, int b)
{
    setAutoplay(a != 0, b);
}

// Both halves are needed: the hook that takes note codes and a validator device to answer for
// them.
bool MachineHost::hasNoteValidator() const
{
    return board.inputs.noteValidator && machineNoteValidator() != nullptr;
}

Z20CcTalkNote* MachineHost::machineNoteValidator() const
{
    // A validator set directly takes precedence over one found on the ccTalk bus.
    return noteValidator ? noteValidator : findNoteValidator(ccTalkBus);
}

int MachineHost::ccTalkDesMask() const
{
    return ccTalkBus ? static_cast<int>(ccTalkDes) : -1;
}

void MachineHost::setCcTalkDesMask(int mask)
{
    if (ccTalkBus)
        ccTalkDes = static_cast<uint32_t>(mask);
}

int MachineHost::ccTalkPairedMask() const
{
    // Without a bus this gives 0, an empty mask, whereas ccTalkDesMask gives -1.
    return ccTalkBus ? static_cast<int>(ccTalkBus->trustedMask) : 0;
}

void MachineHost::setCcTalkPairedMask(int mask)
{
    if (ccTalkBus)
        ccTalkBus->trustedMask = static_cast<uint32_t>(mask);
}

int MachineHost::ccTalkPairingPhase() const
{
    return ccTalkBus ? pairing.state : 0;
}

// ---- cabinet keys

void MachineHost::latchBits(uint8_t mask, bool set)
{
    // The latch is a byte reached through a pointer, and boards without one ignore the call. Only
    // the bits in mask change, so several keys can share the byte.
    if (!board.inputs.keyLatch)
        return;
    if (set)
        *board.inputs.keyLatch |= mask;
    else
        *board.inputs.keyLatch &= static_cast<uint8_t>(~mask);
}

void MachineHost::callDoorHook(bool on)
{
    if (board.inputs.door)
        board.inputs.door(on);
}

// Turns a key type and its state into what the cabinet type expects: a closed or opened switch,
// latch bits or a call of the door hook. The configured switch is keySwitch[type], with 255 for
// none, and some cabinets ignore it in favour of a fixed number. hasCabinetKey repeats these
// choices as lists, so a cabinet added here has to be added there as well.
void MachineHost::setCabinetKey(int type, bool on)
{
    if (!driver_ || type < 0 || type > 7)
        return;
    // With this hook the board handles the door itself, and the return below keeps the cabinet
    // table from acting on the same key a second time.
    if (type == 0 && board.inputs.keySwitch) {
        // The board flips its own input at each change, so a repeated state must not reach it.
        if (on != doorOpen) {
            doorOpen = on;
            board.inputs.keySwitch(on);
        }
        return;
    }
    const int ct = cabinetType;
    const int k = keySwitch[static_cast<size_t>(type)];
    // Gives the configured switch, or the cabinet's usual one when none is set: kOr(8) is 8 while
    // k is 255. Cabinet 16 uses the result as a latch mask for types 0 and 1, where the default 6
    // means bits 1 and 2 and the default 8 means bit 3.
    auto kOr = [k](int n) { return k != 255 ? k : n; };
    auto drive = [this, on](int sw) { driveKey(sw, on); };
    auto driveInv = [this, on](int sw) { driveKey(sw, !on); };
    // Only the final branches of types 0 and 1 use this, so doorInverted does not affect the
    // cabinets that are named there.
    auto plain = [&](int sw) { doorInverted ? driveInv(sw) : drive(sw); };

    switch (type) {
    case 0:
        doorOpen = on;
        if (ct == 1)
            drive(kOr(8));
        else if (ct == 2 || ct == 11)
            drive(kOr(23));
        else if (ct == 3)
            drive(kOr(32));
        else if (ct == 4 || ct == 12 || ct == 37)
            driveInv(k);
        else if (ct == 5)
            drive(0);
        else if (ct == 7)
            driveInv(kOr(25));
        else if (ct == 10)
            drive(kOr(40));
        else if (ct == 13)
            driveInv(kOr(29));
        else if (ct == 14)
            drive(32);
        else if (ct == 15)
            drive(kOr(38));
        // One door switch, opened and closed by the same key.
        else if (ct == 17 || ct == 22)
            drive(kOr(33));
        else if (ct == 16)
            latchBits(static_cast<uint8_t>(kOr(6)), !on);
        else if (ct == 18) {
            // Without a configured switch this cabinet uses switch 2 alone. With one, the second
            // door switch, if set, moves together with it.
            if (k == 255) {
                drive(2);
            } else {
                if (secondDoorSwitch != 255)
                    drive(secondDoorSwitch);
                drive(k);
            }
        } else if (ct == 20)
            driveInv(kOr(24));
        else if (ct == 26 || ct == 27)
            latchBits(0x06, !on);
        else if (ct == 28)
            driveInv(kOr(13));
        else if (ct == 29)
            drive(24);
        else if (ct == 33)
            latchBits(0x01, on);
        else if (ct == 36)
            drive(kOr(7));
        else
            plain(k);
        break;
    case 1:
        if (ct == 3)
            drive(kOr(61));
        else if (ct == 4 || ct == 12 || ct == 37)
            driveInv(k);
        else if (ct == 7)
            driveInv(kOr(24));
        else if (ct == 10)
            drive(kOr(41));
        else if (ct == 13)
            driveInv(kOr(30));
        else if (ct == 14)
            drive(33);
        else if (ct == 15 || ct == 36)
            drive(kOr(15));
        else if (ct == 16)
            latchBits(static_cast<uint8_t>(kOr(8)), !on);
        else if (ct == 17 || ct == 22)
            drive(35);
        else if (ct == 18)
            drive(k);
        else if (ct == 20)
            driveInv(kOr(39));
        else if (ct == 26 || ct == 27)
            latchBits(0x08, !on);
        else if (ct == 29)
            drive(25);
        else if (ct == 33)
            latchBits(0x02, on);
        else
            plain(k);
        break;
    case 2:
        // From this type on, cabinets that are not named drive the configured switch directly,
        // without regard to doorInverted.
        if (ct == 1)
            drive(kOr(20));
        else if (ct == 2 || ct == 11 || ct == 32)
            drive(kOr(22));
        else if (ct == 3)
            drive(kOr(59));
        else if (ct == 4)
            drive(25);
        else if (ct == 5)
            drive(18);
        else if (ct == 7)
            drive(kOr(26));
        else if (ct == 12)
            drive(k);
        else if (ct == 13)
            drive(kOr(28));
        else if (ct == 14)
            drive(kOr(34));
        else if (ct == 15)
            drive(kOr(16));
        else if (ct == 16)
            drive(19);
        else if (ct == 17 || ct == 22)
            drive(kOr(23));
        else if (ct == 18)
            drive(kOr(1));
        else if (ct == 20)
            drive(kOr(37));
        else if (ct == 26 || ct == 27)
            latchBits(0x01, on);
        else if (ct == 28)
            drive(kOr(31));
        else if (ct == 33)
            drive(8);
        else if (ct == 36)
            drive(kOr(14));
        else
            drive(k);
        break;
    case 3:
        if (ct == 16)
            drive(kOr(108));
        else if (ct == 18)
            drive(kOr(3));
        else if (ct == 26 || ct == 27)
            drive(kOr(36));
        else
            drive(k);
        break;
    case 4:
        if (ct == 1 || ct == 2 || ct == 37)
            drive(kOr(21));
        else if (ct == 3 || ct == 18) {
            // These two cabinets do both: the auxiliary switch moves if one is set, and the door
            // hook is called in either case.
            if (auxKeySwitch != 255)
                drive(auxKeySwitch);
            callDoorHook(on);
        } else if (ct == 26 || ct == 27)
            callDoorHook(on);
        else if (ct == 4)
            drive(8);
        else if (ct == 7)
            drive(72);
        else if (ct == 11) {
            // Here the hook is only the substitute for a missing switch, so one of the two happens
            // and not both.
            if (k != 255)
                drive(k);
            else
                callDoorHook(on);
        } else if (ct == 12)
            drive(5);
        else if (ct == 13)
            drive(kOr(5));
        else if (ct == 14) {
            // Only the press is passed on. The release does not reach the hook on this cabinet.
            if (on)
                callDoorHook(true);
        } else if (ct == 15)
            drive(kOr(39));
        else if (ct == 16)
            latchBits(0x01, on);
        else if (ct == 17 || ct == 22)
            drive(22);
        else if (ct == 20) {
            callDoorHook(on);
            drive(k);
        } else if (ct == 25)
            driveInv(21);
        else if (ct == 28)
            drive(kOr(12));
        else if (ct == 29)
            drive(29);
        else if (ct == 33)
            drive(10);
        else if (k >= 0 && k / 8 < 32) {
            // Written straight into the matrix, without the rotary step of the cabinet switches.
            const uint8_t bit = static_cast<uint8_t>(1u << (k % 8));
            if (on)
                globals.matrix[k / 8] |= bit;
            else
                globals.matrix[k / 8] &= static_cast<uint8_t>(~bit);
        }
        break;
    case 5:
        if (ct == 25)
            drive(15); // byte 1 bit 7
        else if (ct == 29)
            drive(28); // byte 3 bit 4
        else
            drive(k);
        break;
    case 6:
        // No other cabinet reacts to type 6, even with a switch configured, and hasCabinetKey
        // answers accordingly.
        if (ct == 40)
            drive(k);
        break;
    case 7:
        if (ct == 10)
            drive(kOr(29));
        else if (ct == 13)
            drive(kOr(6));
        else if (ct == 28)
            drive(kOr(11));
        else
            drive(k);
        break;
    default: break;
    }
}

// Tells whether setCabinetKey has something to act on. The lists name cabinets with a built-in
// switch number or a fixed device; a cabinet that is not listed has the key only if a switch is
// configured, which the last return reports.
bool MachineHost::hasCabinetKey(int type) const
{
    if (!driver_ || type < 0 || type > 7)
        return false;
    const int ct = cabinetType;
    const bool latch = board.inputs.keyLatch != nullptr;
    const bool door = static_cast<bool>(board.inputs.door);
    const bool set = keySwitch[static_cast<size_t>(type)] != 255;
    switch (type) {
    case 0:
        // Cabinets 4, 12 and 37 are left out because setCabinetKey drives only their configured
        // switch for the door, so they depend on set.
        if (among(ct, {1, 2, 3, 5, 7, 10, 11, 13, 14, 15, 17, 18, 20, 22, 28, 29, 36}))
            return true;
        // These cabinets write to the latch byte, so the key needs a board that has one.
        if (latch && among(ct, {16, 26, 27, 33}))
            return true;
        break;
    case 1:
        if (among(ct, {3, 7, 10, 13, 14, 15, 17, 20, 22, 29, 36}))
            return true;
        if (latch && among(ct, {16, 26, 27, 33}))
            return true;
        break;
    case 2:
        if (among(ct, {1, 2, 3, 4, 5, 7, 11, 13, 14, 15, 16, 17, 18, 20, 22, 28, 32, 33, 36}))
            return true;
        if (latch && among(ct, {26, 27}))
            return true;
        break;
    case 3:
        if (among(ct, {16, 18, 26, 27}))
            return true;
        break;
    case 4:
        if (among(ct, {1, 2, 4, 7, 12, 13, 15, 17, 22, 25, 28, 29, 33, 37}))
            return true;
        // On these cabinets type 4 only calls the door hook, so without the hook there is no key
        // unless a switch is configured.
        if (door && among(ct, {14, 26, 27}))
            return true;
        if (latch && ct == 16)
            return true;
        if (ct == 20 && (door || set))
            return true;
        if ((ct == 3 || ct == 18) && (auxKeySwitch != 255 || door))
            return true;
        if (ct == 11 && (set || door))
            return true;
        break;
    case 5:
        if (among(ct, {25, 29}))
            return true;
        break;
    // Returns directly so that a switch configured on another cabinet does not count as a key that
    // setCabinetKey would ignore.
    case 6: return ct == 40 && set;
    case 7:
        if (among(ct, {10, 13, 28}))
            return true;
        break;
    default: break;
    }
    return set;
}

bool MachineHost::isLatchingKey(int type) const
{
    return (type == 4 && (cabinetType == 15 || cabinetType == 40)) || (type == 6 && cabinetType == 40);
}

void MachineHost::setKeySwitch(int type, int sw)
{
    // Setting the number already in use does nothing, so a repeated configuration does not release
    // a key that is held.
    if (type < 0 || type > 7 || keySwitch[static_cast<size_t>(type)] == sw)
        return;
    // The key is released while the old number is still stored. After the change below nothing
    // would open the old switch again, and it would stay closed.
    if (driver_ && type <= 4)
        setCabinetKey(type, false);
    keySwitch[static_cast<size_t>(type)] = sw;
    // For types 0 to 2 the new switch is given its released state at once, which matters for
    // inverted doors, where released means closed.
    if (driver_ && type <= 2)
        setCabinetKey(type, false);
}

// ---- configuration values in the globals
// The loader sets them before it builds a driver, so they do not wait for one.

namespace {
// A table is needed because the entries do not run in order: select 4 is entry 23, 5 is entry 26
// and 6 is entry 24. Entry 25 is missing because configWord uses it.
constexpr int kConfigValueEntries[6] = {19, 20, 22, 23, 26, 24};
}

int MachineHost::keyPlug(int kind) const
{
    // Kinds 1 to 3 are byte entries 9 to 11, directly after entries 6 to 8, which configByte uses.
    return kind >= 1 && kind <= 3 ? globals.byteEntry(8 + kind) : 0;
}

void MachineHost::setKeyPlug(int kind, int value)
{
    if (kind >= 1 && kind <= 3)
        globals.byteEntry(8 + kind) = static_cast<uint8_t>(value);
}

int MachineHost::configByte(int index) const
{
    return index >= 0 && index <= 2 ? globals.byteEntry(6 + index) : 0;
}

void MachineHost::setConfigByte(int index, int value)
{
    if (index >= 0 && index <= 2)
        globals.byteEntry(6 + index) = static_cast<uint8_t>(value);
}

int32_t MachineHost::configWord() const
{
    return globals.intEntry(25);
}

void MachineHost::setConfigWord(int32_t value)
{
    globals.intEntry(25) = value;
}

int32_t MachineHost::configValue(int select) const
{
    return select >= 1 && select <= 6 ? globals.intEntry(kConfigValueEntries[select - 1]) : 0;
}

void MachineHost::setConfigValue(int select, int32_t value)
{
    if (select >= 1 && select <= 6)
        globals.intEntry(kConfigValueEntries[select - 1]) = value;
}

// ---- commands of particular drivers

void MachineHost::setBlackboxOption(int optionId, int value)
{
    if (driver_ && displays.setBlackboxOption)
        displays.setBlackboxOption(optionId, value);
}

void MachineHost::setSruPitch(int value)
{
    if (driver_ && displays.setSruPitch)
        displays.setSruPitch(value);
}

void MachineHost::setPlasmaFlag(int value)
{
    // The pointer alone decides here. Unlike the two setters above, this one does not ask for a
    // driver.
    if (displays.plasmaFlag)
        *displays.plasmaFlag = static_cast<uint8_t>(value);
}
