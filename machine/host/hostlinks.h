#pragma once
// Records through which the machine object reaches neighbours that live in other libraries
// (coin mechanism, cabinet sounds, ccTalk set, sound manager, debugger). Each is filled by the
// code that owns the neighbour; an empty record means the machine lacks it and the host skips it.
#include <cstdint>
#include <functional>

// The run slice's view of a parallel coin mechanism's pulse generator: it counts `timer` down by
// the cycles of each step and ticks the generator when it runs out while pulse time is left.
struct CoinMechLink {
    void* mech = nullptr;
    int32_t* timer = nullptr;           // cycles until the next tick, 0 = none due
    const int32_t* countdown = nullptr; // ticks left in the current pulse
    int32_t* period = nullptr;          // cycles of one tick (one millisecond)
    void (*tick)(void* mech) = nullptr;
    void (*clear)(void* mech) = nullptr; // remaining time, phase, pattern and countdown to idle

    bool present() const { return mech && timer && countdown && period && tick; }
};

// The machine's cabinet sounds around coin and note entry. Present when noteButton is set.
struct CabinetEffectsLink {
    using Busy = std::function<bool()>;
    // (code, value, entry action, busy test, enabled query) → handled
    std::function<bool(int, int, std::function<bool()>, Busy, std::function<int()>)> noteButton;
    // (code, slot kind override, busy test, insert(code) → accepted) → handled
    std::function<bool(int, int, Busy, std::function<bool(int)>)> coinButton;
    // (input code, insert(code) → accepted) → accepted
    std::function<bool(int, std::function<bool(int)>)> coinEntry;
    std::function<void(bool pressed)> buttonSound;
    std::function<void(int, int)> setOptions;

    bool present() const { return static_cast<bool>(noteButton); }
};

// The machine's ccTalk device set. Present when pairing is set.
struct CcTalkLink {
    std::function<void(double elapsedMs)> pairing;
    std::function<void()> reloadKeys;           // every device reloads its keys
    std::function<bool()> hasNoteValidator;     // a note validator is on the bus
    std::function<bool(int note)> noteAccepted; // the validator takes note 1-16 now
    std::function<int()> desMask;
    std::function<void(int)> setDesMask;
    std::function<int()> pairedMask;
    std::function<void(int)> setPairedMask;
    std::function<int()> pairingPhase;
    bool autoPair = true;

    bool present() const { return static_cast<bool>(pairing); }
};

// The debugger's gate on the default machine's steps. Empty until the debugger installs it.
struct DebuggerGate {
    bool (*gateEnabled)() = nullptr;
    bool (*active)() = nullptr;
    bool (*beforeStep)(int slot) = nullptr;
    void (*afterStep)(int slot, uint32_t cycles) = nullptr;
    void (*noteSliceTiming)(double sliceMs, double gapMs) = nullptr;
    void (*detachGame)() = nullptr;
};
DebuggerGate& debuggerGate();
