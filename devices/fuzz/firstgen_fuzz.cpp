// Loads arbitrary legacy state blocks into every first-generation record and then drives each
// with operations taken from the input: damaged saved state must not lead to out-of-range
// accesses later.
#include "devices/bfmalpha.h"
#include "devices/firstgen.h"
#include "devices/firstgen_mpu4.h"
#include "devices/firstgen_other.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// One of each record, all built anew for every input, so that damage loaded in one run cannot
// reach the next.
struct Rig {
    lamps l;
    led d;
    reels r;
    meters m;
    hopper h;
    pia p;
    ptm t;
    dataport port;
    BFMalpha bfm;
    PPI8255 ppi;
    z80pio pio;
    z80ctc ctc;
    spacetimer space;
    tms9902 tms;
};

// load() gets a pointer but no length, so the block must be at least as long as the most any
// record reads. The pointer is a local copy, so each record starts at the first byte of the block.
template <class R> void loadFrom(R& rec, const std::vector<uint8_t>& block)
{
    const uint8_t* c = block.data();
    rec.load(c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto rig = std::make_unique<Rig>();
    Rig& g = *rig;
    // The first bytes, repeated as needed, form every record's block.
    std::vector<uint8_t> block(512);
    // With three input bytes, block[4] is data[1]. An empty input gives zeros and avoids a
    // remainder by zero.
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = size ? data[i % size] : 0;
    }
    // All records load the same bytes before the first operation, so the loop below starts from
    // damaged state.
    loadFrom(g.l, block);
    loadFrom(g.d, block);
    loadFrom(g.r, block);
    loadFrom(g.m, block);
    loadFrom(g.h, block);
    loadFrom(g.p, block);
    loadFrom(g.t, block);
    loadFrom(g.port, block);
    loadFrom(g.bfm, block);
    loadFrom(g.ppi, block);
    loadFrom(g.pio, block);
    loadFrom(g.ctc, block);
    loadFrom(g.space, block);
    loadFrom(g.tms, block);
    // Each operation takes three bytes, and one or two left over start none: with seven bytes, the
    // last is only used in the block. Writing i + 2 < size avoids the wrap that size - 2 would
    // have on short inputs.
    for (size_t i = 0; i + 2 < size; i += 3) {
        const uint8_t op = data[i], a = data[i + 1], b = data[i + 2];
        switch (op % 20) {
        // Passing b both signed and unsigned tries two ranges at once: 0xFF is -1 in one place and
        // 255 in the other.
        case 0: g.l.strobeColumn(a, static_cast<int8_t>(b), b, a); break;
        case 1: g.l.decay(static_cast<int8_t>(a) * 8); break;
        case 2: g.l.extenderStrobeB(a, static_cast<int8_t>(b), true); break;
        // The length is what really remains of the input, at least three bytes, so reading past it
        // would leave the buffer. Case 5 does the same.
        case 3: g.l.writeMessage(data + i, static_cast<int>(size - i), a, static_cast<int8_t>(b)); break;
        case 4: g.d.strobeRows(a, b, static_cast<int8_t>(op)); break;
        case 5: g.d.writePlanes(data + i, static_cast<int>(size - i), static_cast<int8_t>(a), b); break;
        case 6: g.d.decay(); break;
        case 7: g.r.stepReel(a, static_cast<int8_t>(b)); break;
        case 8: g.r.writeReels45(a); break;
        case 9:
            g.h.setMotor(a & 1);
            g.h.tick();
            break;
        case 10: g.p.write(a, b); break;
        case 11: g.p.read(a); break;
        case 12:
            g.t.write(a, b);
            // The write comes first, so the 0 to 63 clocks that follow run with the new register
            // value.
            g.t.clock(b & 63);
            break;
        case 13:
            g.port.receiveBit(a & 1);
            g.port.tick();
            break;
        case 14:
            g.bfm.writeByte(a);
            g.bfm.flashTick();
            break;
        case 15:
            g.ppi.write(a, b);
            g.ppi.read(b);
            break;
        case 16:
            g.pio.writeControl(a, b);
            g.pio.setInput(a, b);
            g.pio.readData(b);
            break;
        case 17:
            g.ctc.write(a, b);
            // Spreads the ticks from 0 to 24735 in steps of 97.
            g.ctc.tick(b * 97);
            g.ctc.acknowledge();
            break;
        case 18: g.space.tick(a * 1000, b & 1); break;
        default:
            // The masks keep both bit addresses within 0 to 63.
            g.tms.writeCru(a & 63, b & 1);
            g.tms.readCru(b & 63);
            break;
        }
    }
    return 0;
}
