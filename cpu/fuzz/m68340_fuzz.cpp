// Any sequence of window accesses, received bytes, reply frames and module clocks must keep the
// 68340's modules inside their buffers: FIFO counts, link and reply positions, collected lengths.
#include "cpu/fuzz/ram64k68k.h"
#include "cpu/mc68340.h"

#include <cstdint>
#include <cstring>

namespace {

using FuzzBoard340 = fuzz68k::Ram64k<mc68340>;
using fuzz68k::check;

// With the offset masked to 0x7FF, accesses start between 0xFFF000 and 0xFFF7FF.
constexpr uint32_t kFuzzWindow = 0x00FFF000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One board serves all inputs of the process; RAM and the core are set up again on each call.
    static FuzzBoard340* board = [] {
        auto* b = new FuzzBoard340;
        return b;
    }();
    auto& b = *board;
    b.mem.fill(0);
    b.mem[2] = 0x01; // SSP $100
    b.mem[7] = 0x40; // PC $40: zeros, ORI.B #0,D0 forever
    b.reset();
    b.m68k_cpu.dfc = 7;
    // Function code 7 is CPU space. The window base must be written before the loop, whose
    // register accesses all assume it.
    b.writeNoFc32(mc68340::kMbarAddress, 7, kFuzzWindow | 1);
    size_t i = 0;
    auto next = [&]() -> uint32_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const uint32_t op = next();
        const uint32_t offset = (next() << 8 | next()) & 0x7FF;
        const uint32_t v = next() << 24 | next() << 16 | next() << 8 | next();
        switch (op % 12) {
        case 0: b.write8(kFuzzWindow + offset, static_cast<uint8_t>(v)); break;
        case 1: b.write16(kFuzzWindow + offset, static_cast<uint16_t>(v)); break;
        case 2: b.write32(kFuzzWindow + offset, v); break;
        case 3: b.read8(kFuzzWindow + offset); break;
        case 4: b.read32(kFuzzWindow + offset); break;
        case 5: b.serial.receiveA(static_cast<uint8_t>(v)); break;
        case 6: b.serial.queueReceiveA(static_cast<uint8_t>(v)); break;
        case 7: b.serial.receiveB(static_cast<uint8_t>(v)); break;
        case 8: {
            uint8_t frame[80];
            // One value picks both length and route: v = 0x150 is 336, which gives 16 bytes, and
            // its set bit 8 selects sendReplyA. The length is at most 79, so it fits the frame,
            // and only the filled bytes are announced.
            const int n = static_cast<int>(v % 80);
            for (int k = 0; k < n; ++k)
                frame[k] = static_cast<uint8_t>(next());
            if (v & 0x100)
                b.serial.sendReplyA(frame, n);
            else
                b.serial.setReplyA(frame, n);
            break;
        }
        case 9: {
            // A transmitted burst for the responder.
            const int n = static_cast<int>(v % 61);
            // Fills the buffer directly, at most 60 bytes, and sets the matching length
            // afterwards.
            for (int k = 0; k < n; ++k)
                b.serial.bufferA[static_cast<size_t>(k)] = static_cast<uint8_t>(next());
            b.serial.lenA = static_cast<uint8_t>(n);
            break;
        }
        case 10:
            for (uint32_t k = 0; k < (v & 0x3F); ++k)
                b.execute();
            break;
        // Bit 0 of v selects the first argument, 0 or 1, and bits 1 to 16 form the second.
        default: b.timer.externalClock(static_cast<int>(v & 1), v >> 1 & 0xFFFF); break;
        }
        const auto& s = b.serial;
        check(s.fifo_countA <= 3 && s.fifo_countB <= 3);
        check(s.send_countA + s.send_posA <= serial_module::kBuffer + 1);
        // Link positions must stay strictly below the buffer size, while the lengths checked next
        // may equal it.
        check(s.linkWrA < serial_module::kBuffer && s.linkRdA < serial_module::kBuffer);
        check(s.buffposA <= serial_module::kBuffer && s.lenA <= serial_module::kBuffer);
    }
    return 0;
}
