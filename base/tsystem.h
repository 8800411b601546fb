#pragma once
// Base of every machine driver. A driver owns its board and devices by value and is owned by its
// machine object, which runs it through the step callback the game loader wires and reads only
// the cycle total kept here. The base holds the bookkeeping that every driver shares: run flags,
// the debugger's watch block, the instruction trace ring, change counters and file names.
#include "base/statemarks.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct StatusHooks;

class TSystem {
public:
    struct TraceEntry {
        uint32_t pc = 0; // address in bits 0-15; banked processors keep the bank in bits 16-17
        uint16_t value16 = 0;
        uint8_t value8 = 0;
        uint64_t regs = 0; // four 16-bit registers, packed as the driver chooses
    };
    static constexpr int kTraceEntries = 4000;

    // fileStem: path prefix of the driver's machine files (the game's base path plus "game.");
    // romList: the machine object's list of ROM image names, owned by the machine object.
    TSystem(std::string_view fileStem, std::string_view basePath, std::vector<std::string>* romList);
    TSystem(const TSystem&) = delete;
    TSystem& operator=(const TSystem&) = delete;

    // The operations below keep a fixed order; save states and the debugger rely on it.
    virtual ~TSystem();
    virtual void run() {} // thread-style loop of the classic drivers; the run slice never calls it
    virtual void load_intelhex() {}
    virtual void saveNvram() {}
    virtual void spare1() {}
    virtual void notifyHostSlot(int /*status*/) {}
    virtual void spare2() {}
    virtual void spare3() {}
    virtual void spare4() {}
    virtual int statusByte() { return 0; }
    virtual void spare5() {}
    virtual void spare6() {}
    virtual void spare7() {}
    virtual void traceDump() {}
    virtual void spare8() {}
    virtual void soundLatch(int /*sample*/, int /*channel*/) {}
    virtual void spare9() {}
    virtual void spare10() {}
    virtual void spare11() {}
    virtual void spare12() {}
    virtual void spare13() {}
    virtual void spare14() {}
    virtual void spare15() {}
    virtual void hard_reset() {}
    virtual uint32_t getPC() = 0;
    virtual uint8_t peekByte(uint32_t address) = 0;
    virtual void pokeByte(uint32_t address, uint8_t value) = 0;
    // Writes the instruction at address into text (at most size bytes, terminated); returns its
    // length in bytes.
    virtual int disassemble(uint32_t address, char* text, int size) = 0;
    virtual void timerHook(int /*index*/) {}
    virtual void clearNvram() = 0;
    virtual void saveLegacyState(uint8_t*& /*cursor*/) {}
    virtual void loadLegacyState(const uint8_t*& /*cursor*/) {}
    virtual bool reelLampCell(int /*lamp*/, int& /*reel*/, int& /*row*/) { return false; }

    // Hands a status byte to the driver's status hooks, or the process's when it has none.
    static void notifyHost(TSystem* driver, int status);
    static void notifyHostThunk(TSystem* driver, int status) { driver->notifyHostSlot(status); }
    static void soundLatchThunk(TSystem* driver, int sample, int channel)
    {
        driver->soundLatch(sample, channel);
    }
    // A classic driver's sample request goes straight to the process's sample player.
    static void playSampleRequest(int sample, int channel);

    // Index of the entry the next trace write uses; the oldest entry is the one after sts.
    TraceEntry& nextTraceEntry()
    {
        sts = sts + 1 >= kTraceEntries ? 0 : sts + 1;
        return trace[sts];
    }
    // Every entry from the oldest to the newest (all 4,000, unwritten ones zero).
    template <class F> void forEachTraceEntry(F&& f) const
    {
        for (int i = 1; i <= kTraceEntries; ++i)
            f(trace[(sts + i) % kTraceEntries]);
    }

    const std::string& basePath() const { return basePath_; }
    const std::string& fileStem() const { return fileStem_; }

    bool Terminated = false;
    bool Suspended = true;
    int32_t board_type = 0;
    int32_t state = 0;
    bool in_int = false;
    uint32_t bp = 0xFFFFFFFF;
    uint32_t read_bp = 0xFFFFFFFF;
    uint32_t read_mask = 0xFFFFFFFF;
    int32_t read_addr = 0;
    int32_t read_value = 0;
    int32_t read_count = 0;
    bool readbp = false;
    uint32_t read_value_bp = 0xFFFFFFFF;
    uint32_t read_value_mask = 0xFFFFFFFF;
    uint32_t write_bp = 0xFFFFFFFF;
    uint32_t write_mask = 0xFFFFFFFF;
    int32_t write_addr = 0;
    int32_t write_value = 0;
    int32_t write_count = 0;
    bool writebp = false;
    uint32_t write_value_bp = 0xFFFFFFFF;
    uint32_t write_value_mask = 0xFFFFFFFF;
    // The trace ring's write position: an index into the ring.
    ZSTATE_RANGE(0, TSystem::kTraceEntries - 1) uint32_t sts = 0;
    bool errors = false;
    ZSTATE_NOT_SAVED std::array<TraceEntry, kTraceEntries> trace{};
    bool Stopped = false;
    uint32_t Total_cycles = 0; // wraps; only differences mean anything
    uint32_t Last_cycles = 0;
    uint32_t lamp_updates = 0;
    uint32_t led_updates = 0;
    uint32_t alpha_updates = 0;
    uint32_t reel_updates = 0;
    uint32_t sound_updates = 0;

private:
    ZSTATE_NOT_SAVED std::string basePath_;
    ZSTATE_NOT_SAVED std::string fileStem_;

public:
    ZSTATE_WIRED std::vector<std::string>* ROMList = nullptr;
    int32_t Delay = 0;
    int32_t Delay2 = 0;
    ZSTATE_WIRED StatusHooks* statusHooks = nullptr; // null: the process's own
};

// Reads a binary string whose first character is bit 0: "1" adds the position's weight, any
// other character only takes a position; the sum wraps in 8 bits.
uint8_t binaryDigitsToByte(std::string_view text);
