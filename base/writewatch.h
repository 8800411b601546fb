#pragma once
// The write watch: a start-up diagnostic that logs every write of a 68000-family board's
// processor touching one address, with the program counter and the top of its stack. Set once
// for the whole process; boards call writeWatchCheck from their write paths before the write.
#include <cstdint>
#include <string>

namespace vorn {

// value is the byte the write stores at the watched address.
using WriteWatchCallback = void (*)(uint32_t pc, uint32_t address, uint32_t value, const uint32_t stack[8]);

struct WriteWatch {
    uint32_t address = 0;
    uint32_t mask = 0xFFFFFFFFu; // address bits compared
    WriteWatchCallback callback = nullptr;
};

inline WriteWatch writeWatch;

void setWriteWatch(uint32_t address, uint32_t mask, WriteWatchCallback callback);

// Reads one long word of the board's data space for the stack words.
using WriteWatchReadLong = uint32_t (*)(void* board, uint32_t address);

// The slow half of writeWatchCheck.
void writeWatchTest(uint32_t pc, uint32_t address, int size, uint32_t value, uint32_t sp,
                    WriteWatchReadLong read, void* board);

// Board side, for a big-endian write of size 1, 2 or 4 bytes at address: for the first byte it
// covers that matches the watch, reads eight long words from sp upwards through read and calls
// the watch with that byte address and the byte stored there. One load while nothing watches.
inline void writeWatchCheck(uint32_t pc, uint32_t address, int size, uint32_t value, uint32_t sp,
                            WriteWatchReadLong read, void* board)
{
    if (writeWatch.callback) [[unlikely]]
        writeWatchTest(pc, address, size, value, sp, read, board);
}

// VORN_WW and VORN_WW_LOG as the start-up reads them: false when VORN_WW is not set; logPath
// is empty when VORN_WW_LOG is unset or empty.
bool writeWatchEnvironment(std::string& address, std::string& logPath);

} // namespace vorn
