#pragma once
// How a coin or note the user inserts reaches the emulated machine: the pulse generator of a
// parallel coin mechanism, the entry sequences that wait on the cabinet's slot sounds, the note
// inhibit query and the automatic pairing of the ccTalk devices with the game. The machine host
// owns one of each and runs them on its machine's thread.
#include "base/statemarks.h"
#include "devices/cctalk.h"

#include <cstdint>
#include <functional>
#include <string>

class Z20CcTalkNote;

// Pulse generator of a parallel coin or note mechanism: raises a coin's input pattern on the switch
// matrix for a set number of millisecond ticks of machine time.
struct Z20CoinMech {
    int32_t countdown = 0;
    int32_t position = -1;
    int32_t length = 0;
    int32_t clearAt = 0;
    int32_t post = 0;
    uint8_t state = 0; // 0 idle, 1 raised, 2 released, 3 between pulses, 4 tail gap
    uint32_t value = 0;
    int32_t timer = 0;
    int32_t period = 0;
    ZSTATE_WIRED uint8_t* matrix = nullptr;
    // Bytes of the switch matrix; pulses addressed outside it touch nothing but keep their timing.
    // The size of the machine's matrix, never taken from a snapshot.
    ZSTATE_WIRED int32_t matrixSize = 32;

    void configure(int32_t matrixPosition, int32_t onTicks, int32_t offTicks, int32_t tailTicks);
    bool insertCoin(uint32_t pattern, int coinNumber);
    void tick();
    // Run-slice service: counts timer down by the cycles of a processor step and ticks when due.
    void advance(int32_t cycles);
    void clear();
    bool busy() const { return state != 0 && state != 3; }

private:
    void startPulse(int coinNumber);
    void releasePulse();
    uint8_t* byteAt(int32_t index) const;
};

// The entry sequences with cabinet sounds. Codes are the layout's button function codes (0-75).
class Z20CoinEntry {
public:
    using InsertFn = std::function<bool(int code)>;
    using QueryFn = std::function<bool()>;
    // Note stacking query of codes 47-49: 0 nothing, 1 finish now, 2 play the stack sound and
    // finish when it ends, 3 finish now and play the stack sound.
    using StackingFn = std::function<int()>;

    explicit Z20CoinEntry(CabinetSounds* sounds) : sounds_(sounds) {}

    // Slot kind of an input code for coinEntry (0 none).
    static int entryKind(int code);
    static int firstSample(int kind);

    bool coinEntry(int code, InsertFn insert);
    bool coinButton(int code, int kindOverride, QueryFn lockedQuery, InsertFn insert);
    // otherPath gets the note's value; true when the note went another way (a ccTalk validator).
    bool noteButton(int code, int value, QueryFn lockedQuery, std::function<bool(int)> otherPath,
                    InsertFn insert, StackingFn stacking = {});

    // Coin-slot kind of the machine (2 token, 3 S10, 4 S10 token, 5 S1, 6 drop, 8 S1 token).
    int slotKind = 0;

private:
    bool active() const { return sounds_ && sounds_->active(); }
    void finishNote(int code, const QueryFn& locked, const InsertFn& insert);
    int lockedSample(int kind) const;
    CabinetSounds* sounds_;
};

// Whether a note validator accepts note n (1-16) now. With "TAMB_NOTE_LOG" set, each change of the
// inhibits is written to the error stream; lastLogged keeps the value last written.
bool noteAccepted(Z20CcTalkNote* validator, int n, uint32_t& lastLogged);
// The first note validator on a bus, nullptr when none.
Z20CcTalkNote* findNoteValidator(Z20CcTalkBus* bus);

// What pairing needs of the machine host.
struct CcTalkPairingHost {
    Z20CcTalkBus* bus = nullptr;
    // The game's DES device mask (bits as the bus's trusted mask); nullptr reads as 0.
    const uint32_t* desMask = nullptr;
    std::function<double()> moneyIn;
    std::function<void()> hardReset;
    std::function<bool()> driverLoaded;
    std::function<void(bool)> setDoorSwitch;
    std::function<void(bool)> setCashDoorSwitch;
    int cabinetType = 0;
    bool cashDoorLatch = false;
    int cashDoorSwitch = 255;
    // Lines for the error stream; stderr when empty.
    std::function<void(const std::string&)> log;
};

// Automatic pairing: a game set up with other device keys than the emulated devices hold is let
// issue fresh keys, as a real machine does with its doors open.
struct Z20CcTalkPairing {
    uint8_t enabled = 1;
    uint8_t state = 0; // 0 watching, 1 pairing, 2 finished
    uint32_t maskSeen = 0;
    double timeMs = 0;
    double lastChangeMs = 0;
    uint32_t reached = 0;
    int addressSeen = 0;
    uint32_t failedFrames = 16;
    uint32_t keySwitches = 8;
    uint32_t framesAfterReject = 1;
    double settleMs = 45000;

    void run(CcTalkPairingHost& host, double elapsedMs);
    // New game: watching again.
    void restart() { state = 0; }

private:
    void openDoors(CcTalkPairingHost& host, bool open);
};
