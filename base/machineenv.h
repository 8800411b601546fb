#pragma once
// MachineEnv: a board's copy of its machine's shared-state table, reached through names rather
// than entry numbers. The 68000-family drivers (MPU5 first) hold it as a base beside their
// processor so that every board of the machine reads the same switch matrix, coin timer, SEC
// records, status hooks and sampled-sound engine, and two machines in one process never share
// any. It holds only pointers into the machine's store and saves nothing of its own. A table
// that was never bound falls back to the process's own.
#include "base/machineglobals.h"
#include "base/sampleplayer.h"
#include "base/statemarks.h"

#include <cstdint>

class MachineEnv {
public:
    explicit MachineEnv(const MachineGlobals& table) : env_(table.matrix ? table : machineGlobals()) {}

    const MachineGlobals& globals() const { return env_; }

    // Set when the program ROM holds at least one sample of the board's sound.
    uint8_t& romHoldsSamples() const { return env_.byteEntry(1); }
    // Gate of the host notification after a meter count.
    uint8_t& meterNotifyGate() const { return env_.byteEntry(4); }
    // The stake and jackpot key bytes (the stake byte also drives a board input line).
    uint8_t& stakeKey() const { return env_.byteEntry(9); }
    uint8_t& jackpotKey() const { return env_.byteEntry(10); }
    // The key bytes K0-K5 in order: the stake, jackpot and percentage keys, then three further
    // key bytes.
    uint8_t& keyByte(int k) const { return env_.byteEntry(9 + (k < 0 ? 0 : k > 5 ? 5 : k)); }
    // Cycles a free-running loop runs between its 1 ms sleeps.
    int32_t& cycleBudget() const { return env_.intEntry(16); }
    // Selector of the DUART's interrupt level: level = selector x 2 + 3.
    int32_t& duartLevelSelector() const { return env_.intEntry(44); }
    // Hopper wiring 0-7.
    int32_t& hopperType() const { return env_.intEntry(45); }
    // High bits of the board ASIC's option register.
    int32_t& asicHighBits() const { return env_.intEntry(53); }
    // Non-zero: the meter lines drive the SEC counter unit instead of electromechanical meters.
    int32_t& secFitted() const { return env_.intEntry(55); }
    // The coin pulse timer, counted down by the boards; cleared at a board reset.
    int32_t& coinTimer() const { return *env_.cointimer; }
    int32_t& coinTag() const { return *env_.coinTag; }
    // 32 bytes: switch s is bit (s & 7) of byte s >> 3, set = closed.
    uint8_t* switchMatrix() const { return env_.matrix; }
    char* secStrings() const { return env_.SEC_Strings; }
    int32_t* secCounters() const { return env_.SEC_Counters; }
    StatusHooks* statusHooks() const { return env_.statusHooks; }
    // The machine's sampled-sound engine; null when the sound library installed none.
    Sample* sampleEngine() const
    {
        SamplePlayer* p = env_.samplePlayer ? *env_.samplePlayer : env_.sample;
        return p ? p->engine() : nullptr;
    }
    // The holder of the machine's current driver.
    TSystem*& currentDriver() const { return *env_.attachedDriver; }

private:
    // Pointers into the machine's store: wiring, the same after a load.
    ZSTATE_NOT_SAVED MachineGlobals env_;
};
