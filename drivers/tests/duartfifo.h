#pragma once
// What a DUART channel holds for the program, taken out the way the program or the tests take it:
// the receive FIFO through the status and data registers, the paced queue straight from its ring.
#include "devices/duart68681.h"

#include <cstdint>
#include <vector>

namespace duarttest {

inline std::vector<uint8_t> drainFifo(Z20Duart68681& duart, int ch)
{
    std::vector<uint8_t> out;
    while (duart.readRegister(ch * 8 + 1) & 1)
        out.push_back(duart.readRegister(ch * 8 + 3));
    return out;
}

inline std::vector<uint8_t> takeQueue(Z20Duart68681& duart, int ch)
{
    std::vector<uint8_t> out;
    auto& s = duart.s;
    for (int at = s.queueRd[static_cast<size_t>(ch)]; at != s.queueWr[static_cast<size_t>(ch)];
         at = (at + 1) % Z20Duart68681::kQueue)
        out.push_back(s.queue[static_cast<size_t>(ch * Z20Duart68681::kQueue + at)]);
    s.queueRd[static_cast<size_t>(ch)] = s.queueWr[static_cast<size_t>(ch)];
    s.flags &= ~(Z20Duart68681::kQueueA << ch);
    return out;
}

} // namespace duarttest
