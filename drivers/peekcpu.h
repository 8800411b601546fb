#pragma once
// The processor the 6809 boards' disassemblers fetch through: it reads a driver's side-effect-free
// peek, so listing code never clears a PIA flag or pops a FIFO.
#include "cpu/mc6809.h"

#include <cstdint>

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
