#pragma once
// State that drivers and devices share per machine (switch matrix, coin timer, SEC counters,
// status hooks, the attached driver and the like), reached only through a table of pointers so
// that several machines can run in one process. The process has one table pointing at its own
// instances; every machine block holds a MachineGlobalsStore and a table pointing into it.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/statushooks.h"

class TSystem;
class SamplePlayer;

// The debugger's bus-watch record; zero until the debugger installs its hook.
struct BusWatchRecord {
    std::array<uint8_t, 48> bytes{};
};

// Head of an intrusive list; empty when it points at itself.
struct GlobalsListHead {
    GlobalsListHead* next = this;
    GlobalsListHead* prev = this;
};

// One machine's copy of every shared object, in table order. Not copyable: the table and the
// list head point into it.
struct MachineGlobalsStore {
    std::array<uint8_t, 14> flags{};
    std::array<int32_t, 32> ints{};
    std::array<int32_t, 10> moreInts{};
    int32_t cointimer = 0;
    int32_t coinTag = 0;
    std::array<uint8_t, 32> matrix{};
    std::array<uint8_t, 16> record16{};
    std::array<std::array<uint8_t, 40>, 6> records40{};
    std::array<char, 248> SEC_Strings{};
    std::array<int32_t, 31> SEC_Counters{};
    std::array<uint8_t, 101> bytes101{};
    std::array<uint8_t, 11> bytes11{};
    std::array<uint8_t, 4096> buffer4k{};
    std::array<uint8_t, 30000> buffer30k{};
    void* pointerSlot = nullptr; // starts at buffer30k
    std::unique_ptr<SamplePlayer> sample;
    SamplePlayer* samplePlayer = nullptr;
    std::vector<uint8_t> array;
    GlobalsListHead listHead;
    StatusHooks statusHooks;
    BusWatchRecord busWatch;
    TSystem* attachedDriver = nullptr;
    void* driverPointer = nullptr;
    TSystem* classicMpu4 = nullptr;

    // Builds and resets the store's own sample player when the sound library provides one and
    // ownSample is set (the process's store uses the process's engine instead).
    explicit MachineGlobalsStore(bool ownSample = true);
    ~MachineGlobalsStore();
    MachineGlobalsStore(const MachineGlobalsStore&) = delete;
    MachineGlobalsStore& operator=(const MachineGlobalsStore&) = delete;
};

struct MachineGlobals {
    static constexpr int kEntries = 82;

    std::array<uint8_t*, 14> flags{};      // entries 1-14
    std::array<int32_t*, 32> ints{};       // entries 15-46; 39-41 are the reel-lamp window
    std::array<int32_t*, 10> moreInts{};   // entries 47-56
    int32_t* cointimer = nullptr;          // 57
    int32_t* coinTag = nullptr;            // 58
    uint8_t* matrix = nullptr;             // 59: 32 bytes, switch n = bit n%8 of byte n/8
    uint8_t* record16 = nullptr;           // 60
    std::array<uint8_t*, 6> records40{};   // 61-66
    char* SEC_Strings = nullptr;           // 67: 31 strings of 8 characters
    int32_t* SEC_Counters = nullptr;       // 68: 31 counters
    uint8_t* bytes101 = nullptr;           // 69
    uint8_t* bytes11 = nullptr;            // 70
    uint8_t* buffer4k = nullptr;           // 71
    uint8_t* buffer30k = nullptr;          // 72
    void** pointerSlot = nullptr;          // 73
    SamplePlayer* sample = nullptr;        // 74
    SamplePlayer** samplePlayer = nullptr; // 75
    std::vector<uint8_t>* array = nullptr; // 76
    GlobalsListHead* listHead = nullptr;   // 77
    StatusHooks* statusHooks = nullptr;    // 78
    BusWatchRecord* busWatch = nullptr;    // 79
    TSystem** attachedDriver = nullptr;    // 80
    void** driverPointer = nullptr;        // 81
    TSystem** classicMpu4 = nullptr;       // 82
    uint8_t isContext = 0;

    // Entry n (1-82) of the table as a plain address, for checks and the save-state code.
    std::array<const void*, kEntries> entries() const;
    // Byte entry 1-14 and int32 entry 15-56 by their number.
    uint8_t& byteEntry(int entry) const { return *flags[static_cast<size_t>(entry - 1)]; }
    int32_t& intEntry(int entry) const
    {
        return entry <= 46 ? *ints[static_cast<size_t>(entry - 15)]
                           : *moreInts[static_cast<size_t>(entry - 47)];
    }

    // Points the table at the process's own instances.
    static void bindProcess(MachineGlobals& table);
    // Points the table into a machine block's store.
    static void bindContext(MachineGlobals& table, MachineGlobalsStore& store);
};

// The process's table, bound on first call.
MachineGlobals& machineGlobals();
