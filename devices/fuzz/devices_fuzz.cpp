// Drives every device with a stream of operations taken from the input: register accesses at any
// address, indices far outside their ranges, odd baud and mode settings, zero reloads and long
// ticks. Nothing may crash, read out of bounds or hit undefined behaviour.
#include "devices/acia6850.h"
#include "devices/duart68681.h"
#include "devices/hoppers.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "devices/meters.h"
#include "devices/pia6821.h"
#include "devices/ppi8255.h"
#include "devices/ptm6840.h"
#include "devices/reels.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Hands out the input byte by byte and then zeros, so the last operation can complete with
// arguments that are missing.
struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() { return n ? (--n, *p++) : 0; }
    // Builds the value unsigned, first byte highest, because shifting into the sign bit is not
    // well defined for signed types in older standards. FF FF FF FF comes out as -1.
    int32_t word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v = (v << 8) | byte();
        }
        return static_cast<int32_t>(v);
    }
    int small() { return static_cast<int8_t>(byte()); } // -128..127: in and out of range
};

// Holds the devices together with the words they point to, irqWord and seed, so that those live
// exactly as long as the devices.
struct Rig {
    Z20Lamps lamps;
    Z20Reels reels;
    Z20Led led;
    Z20Meters meters;
    Z20Triacs triacs;
    Z20Duart68681 duart;
    Z20Pia6821 pia;
    Z20Ptm6840 ptm;
    Z20Acia6850 acia;
    Z20Ppi8255 ppi;
    Z20Mpu5Hopper hopper5;
    Z20HopperB hopperB;
    Z20Hopper hopper;
    uint32_t irqWord = 0;
    uint32_t seed = 1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A new rig for each input keeps one run's state out of the next, so a failing input can be
    // replayed alone.
    auto rig = std::make_unique<Rig>();
    Rig& r = *rig;
    r.duart.s.clk64 = 139;
    r.pia.irqWord = &r.irqWord;
    r.ptm.reset(1720000);
    r.acia.divBase = 13;
    // The three hoppers share one seed, which starts at 1 in each run, so they draw on and change
    // the same word.
    r.hopper5.seed = r.hopperB.seed = r.hopper.seed = &r.seed;
    Reader in{data, size};
    while (in.n) {
        uint8_t op = in.byte();
        // Values 0 to 22 have their own case and 23 falls to the default, the hoppers.
        switch (op % 24) {
        // The factor of 8 widens the signed byte to -1024 to 1016, in steps of eight.
        case 0: r.lamps.setBits(static_cast<uint32_t>(in.word()), in.small() * 8, in.small()); break;
        case 1: r.lamps.writeColumn16(static_cast<uint32_t>(in.word()), in.small(), in.byte()); break;
        case 2: r.lamps.writeRowColumn(in.small(), in.byte() & 1, in.byte()); break;
        case 3: r.lamps.writeColumn(in.small(), in.byte()); break;
        case 4:
            // The remainder keeps the sign of the left side, so this gives -5 to 5: -128 % 6 is
            // -2. The same holds for the other small() remainders below.
            r.lamps.strobe8(in.small() % 6, in.small(), in.byte(), static_cast<uint32_t>(in.word()));
            break;
        case 5:
            r.lamps.strobe16(in.small() % 4, in.small(), static_cast<uint32_t>(in.word()),
                             static_cast<uint32_t>(in.word()), in.small());
            break;
        case 6: r.lamps.strobeColumn(in.small() % 3); break;
        case 7:
            r.lamps.setPwm(in.small() * 6, in.byte() & 1, static_cast<uint32_t>(in.word()),
                           static_cast<uint32_t>(in.word()));
            r.lamps.settleTimed(static_cast<uint32_t>(in.word()));
            break;
        case 8: r.lamps.drainRing([](const Z20Lamps::Rec&) {}); break;
        case 9:
            // The array is indexed here directly, so this index must stay within 0 to 9. The
            // number passed to step() may be anything from -11 to 11 and tests the device's own
            // handling. The step count can be zero or negative.
            r.reels.r[in.byte() % 10].steps = in.small();
            r.reels.step(in.small() % 12, in.byte());
            break;
        case 10: r.reels.writePair(in.byte(), in.small() % 12); break;
        case 11:
            // The type may be outside the known ones, and the position that follows can be any
            // 32-bit value.
            configureReelType(in.small(), r.reels.r[in.byte() % 10]);
            r.reels.placeReel(in.small() % 12, in.word());
            break;
        case 12: r.led.writeSegments(in.small(), in.small(), in.byte(), in.small() % 5); break;
        case 13: r.led.writeWordLatched(in.byte(), in.small(), in.small()); break;
        case 14:
            r.led.strobeGroup(in.small() % 6, in.small(), in.byte(), static_cast<uint32_t>(in.word()),
                              in.byte() & 1);
            break;
        case 15:
            r.led.writeDimMask(in.small(), in.byte());
            r.led.writeBrightness(in.small(), in.byte());
            break;
        case 16:
            r.meters.write(static_cast<uint16_t>(in.word()));
            r.meters.tick();
            r.triacs.set(static_cast<uint16_t>(in.word()));
            break;
        case 17: r.duart.writeRegister(in.small(), in.byte()); break;
        case 18:
            // The channel runs from -2 to 2. The mask on the tick clears the sign and limits it to
            // 1048575.
            r.duart.readRegister(in.small());
            r.duart.queueByte(in.small() % 3, in.byte());
            r.duart.tick(in.word() & 0xFFFFF);
            break;
        case 19:
            r.pia.id = in.byte();
            r.pia.write(in.small(), in.byte());
            r.pia.read(in.small());
            r.pia.setCa1(in.byte() & 1);
            r.pia.setCb1(in.byte() & 1);
            break;
        case 20: {
            // The two timers are picked separately, so one may get a new clock link and another a
            // new gate link, each from -3 to 3. The register accesses and counts then run with
            // those links in place.
            r.ptm.t[in.byte() % 3].clockLink = in.small() % 4;
            r.ptm.t[in.byte() % 3].gateLink = in.small() % 4;
            r.ptm.write(in.small(), in.byte());
            r.ptm.read(in.small());
            r.ptm.clock(in.byte());
            r.ptm.countOnce(in.small() % 4);
            break;
        }
        case 21:
            // The reset state is set first, so the write and read are tried both in and out of
            // reset.
            r.acia.inReset = in.byte() & 1;
            r.acia.write(in.small(), in.byte());
            r.acia.read(in.small());
            break;
        case 22:
            r.ppi.write(in.small(), in.byte());
            r.ppi.read(in.small());
            break;
        default:
            // One gap value, possibly zero or negative, goes to all three hoppers before their
            // motors are switched.
            r.hopper5.cfgGap = r.hopperB.gapTicks = r.hopper.gapTicks = in.small();
            r.hopper5.setMotor(in.byte() & 1);
            r.hopperB.setMotor(in.byte() & 1);
            r.hopper.setMotor(in.byte() & 1, in.byte() & 1);
            // The count is read once, so the three hoppers advance together by 0 to 255 ticks.
            for (int i = in.byte(); i > 0; --i) {
                r.hopper5.tick();
                r.hopperB.tick();
                r.hopper.tick();
            }
            // Only one byte value in 256 resets, so state mostly builds up over many operations.
            // The zeros read after the end of the input never trigger it.
            if (in.byte() == 0x55) {
                r.hopper5.reset();
                r.hopper.reset();
                r.lamps.reset(true);
                r.led.reset(true);
                r.reels.resetSetup();
                r.duart.reset(in.byte());
            }
            break;
        }
    }
    return 0;
}
