/*
 * Keeps the process's one write watch, tests a board's write against it byte by byte, and reads
 * the environment variables that ask for it.
 */
#include "base/writewatch.h"

#include "base/diagswitch.h"

#include <cstdlib>

namespace vorn {

void setWriteWatch(uint32_t address, uint32_t mask, WriteWatchCallback callback)
{
    writeWatch.address = address;
    writeWatch.mask = mask;
    writeWatch.callback = callback;
}

void writeWatchTest(uint32_t pc, uint32_t address, int size, uint32_t value, uint32_t sp,
                    WriteWatchReadLong read, void* board)
{
    const WriteWatch w = writeWatch;
    if (!w.callback || size < 1)
        return;
    const int bytes = size > 4 ? 4 : size;
    // A 4-byte write of 0x12345678 at 0x1000 with 0x1002 watched matches at i = 2 and reports
    // 0x56.
    for (int i = 0; i < bytes; ++i) {
        const uint32_t at = address + static_cast<uint32_t>(i);
        // Only the written address is masked, so a watch address with bits outside the mask never
        // matches.
        if ((at & w.mask) != w.address)
            continue;
        // Big-endian: the first byte of the access is the most significant one.
        const uint32_t stored = (value >> (8 * (bytes - 1 - i))) & 0xFFu;
        uint32_t stack[8] = {};
        for (uint32_t k = 0; k < 8; ++k)
            stack[k] = read ? read(board, sp + 4 * k) : 0;
        w.callback(pc, at, stored, stack);
        // One report per write, even if the mask lets several bytes match.
        return;
    }
}

bool writeWatchEnvironment(std::string& address, std::string& logPath)
{
    const std::optional<std::string> ww = environmentText("VORN_WW");
    logPath = environmentText("VORN_WW_LOG").value_or("");
    address = ww.value_or("");
    return ww.has_value();
}

} // namespace vorn
