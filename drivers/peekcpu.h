#pragma once
// The processor the 6809 boards' disassemblers fetch through: it reads a driver's side-effect-free
// peek, so listing code never clears a PIA flag or pops a FIFO.
#include "cpu/mc6809.h"

#include <cstdint>
#include <cstdio>

// Source is any driver with `uint8_t peekByte(uint16_t)`.
template <class Source> class PeekCpu6809 final : public mc6809 {
public:
    explicit PeekCpu6809(Source& source) : source_(source) {}
    ~PeekCpu6809() = default;
    uint8_t read(uint16_t address) override { return source_.peekByte(address); }
    void write(uint16_t, uint8_t) override {}

private:
    Source& source_;
};

// A driver's disassembly slot: the line at address into text (at most size bytes, terminated);
// returns the instruction's length in bytes.
template <class Source> int disassembleByPeek(Source& source, uint32_t address, char* text, int size)
{
    PeekCpu6809<Source> cpu(source);
    char line[mc6809::disassemblyBufferSize] = {};
    const int length = cpu.disassemble(static_cast<uint16_t>(address), line);
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", line);
    return length;
}
