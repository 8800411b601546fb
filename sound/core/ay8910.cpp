/*
 * Synthesises three tone channels, a shared noise source and an envelope by measuring how many of
 * each output sample's 32768 clock units a channel spent high, then scaling that by its amplitude.
 * Both write() and busWrite() end in writeRegister(), which turns raw bytes into periods, counters
 * and amplitudes. update() splits a request into blocks, and updateBlock() runs the counters,
 * mixes and filters. All of that state carries over between blocks, so a register write is heard
 * from the next update() on, and callers must interleave the two in time order.
 */
#include "sound/core/ay8910.h"

#include "base/diagswitch.h"
#include "base/files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::int32_t kUnits = 32768; // clock units in one output sample

// Bounds that keep the high-time sums of one block inside 32 bits whatever clock is set.
std::int32_t clampPeriod(std::int64_t v)
{
    // The floor of 1 keeps the reload loops in updateBlock() moving, since they add periods until
    // a counter is positive.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 1, INT32_MAX / 4));
}

std::int32_t clampEnvelopePeriod(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 1, INT32_MAX / 2));
}

// Register-write log: opened once per process when TAMB_LOG_SOUND is set at the first write.
std::FILE* soundLog()
{
    // The static makes this test once, so setting the variable later changes nothing; while the
    // result is null, busWrite() logs nothing.
    static std::FILE* const file =
        vorn::environmentSet("TAMB_LOG_SOUND") ? vorn::openFile("sound.txt", "w+") : nullptr;
    return file;
}

constexpr const char* kLogFormat[16] = {
    "Chan A Fine   %02x\n", "Chan A Course %02x\n", "Chan B Fine   %02x\n", "Chan B Course %02x\n",
    "Chan C Fine   %02x\n", "Chan C Course %02x\n", "Noise Period  %02x\n", "Enable        %02x\n",
    "Chan A Volume %02x\n", "Chan B Volume %02x\n", "Chan C Volume %02x\n", "Envelope Fine %02x\n",
    "Envelope Cors %02x\n", "Envelope Shpe %02x\n", "I/O A         %02x\n", "I/O B         %02x\n"};

} // namespace

Ay8910::Ay8910()
{
    vol = kVolume;
    // Even zeros matter here: they give every counter and period a non-zero start before the first
    // update().
    for (int r = 0; r < 14; ++r)
        writeRegister(r, 0);
}

// A step is 8 chip clocks expressed in clock units: at 64000 Hz and a 2000000 Hz clock, 64000 *
// 32768 * 8 / 2000000 gives 8388. Periods already computed keep the old step until their registers
// are written again.
void Ay8910::setClock(std::int32_t clock)
{
    if (clock <= 0)
        return;
    const double v = static_cast<double>(sampleRate) * 32768.0 * 8.0 / clock;
    stepPerSample = static_cast<std::int32_t>(std::clamp(v, 1.0, 1.0e6));
}

void Ay8910::reset()
{
    // The seed must not be zero, because a zero shift register stays zero. It also has to match
    // outputN below: 0xFF goes with a low bit of 1.
    lfsr = 1;
    addressLatch = 0;
    portAChanged = portBChanged = 0;
    portAOut = portBOut = 0;
    output = {0, 0, 0};
    outputN = 0xFF;
    for (int r = 0; r < 14; ++r)
        writeRegister(r, 0);
}

// Even ports latch a register number and odd ports write to it. Unlike busWrite(), this path does
// not clear the port change flags.
void Ay8910::write(int port, std::uint8_t data)
{
    if ((port & 1) == 0)
        addressLatch = data & 15;
    else if (addressLatch >= 0 && addressLatch <= 15)
        writeRegister(addressLatch, data);
}

std::uint8_t Ay8910::read() const
{
    if (addressLatch < 0 || addressLatch > 15)
        return 0;
    // A port whose direction bit in register 7 is clear is an input and reads the outside value;
    // set as output, it reads back the last byte written.
    if (addressLatch == 14 && !(reg[7] & 0x40))
        return static_cast<std::uint8_t>(portAIn);
    if (addressLatch == 15 && !(reg[7] & 0x80))
        return static_cast<std::uint8_t>(portBIn);
    return reg[static_cast<std::size_t>(addressLatch)];
}

void Ay8910::busWrite(std::uint8_t data, int bc2, int bdir, int bc1)
{
    // Cleared on every bus cycle, so a flag that is set afterwards belongs to this cycle alone.
    portAChanged = portBChanged = 0;
    if (bc1) {
        busLatch = data & 15;
    } else if (bdir && bc2) {
        if (std::FILE* f = soundLog())
            std::fprintf(f, kLogFormat[busLatch & 15], data);
        writeRegister(busLatch, data);
    }
}

void Ay8910::writeRegister(int r, std::uint8_t v)
{
    if (r < 0 || r > 15)
        return;
    // Port writes touch no sound state. The change flag compares with the stored register and is
    // raised even for an input port, while the outside value follows only when the port is an
    // output.
    if (r == 14 || r == 15) {
        const bool a = r == 14;
        if (reg[static_cast<std::size_t>(r)] != v)
            (a ? portAChanged : portBChanged) = 1;
        reg[static_cast<std::size_t>(r)] = v;
        if (reg[7] & (a ? 0x40 : 0x80))
            (a ? portAOut : portBOut) = v;
        return;
    }
    reg[static_cast<std::size_t>(r)] = v;
    // Keeps the time already elapsed in the current phase when the period changes. With 3 of 10
    // units left, a new period of 20 leaves 13; a new period of 5 would leave -2, so the counter
    // becomes 1 and runs out at once.
    const auto adjust = [](std::int32_t& counter, std::int32_t oldPeriod, std::int32_t newPeriod) {
        const std::int64_t c = std::int64_t(counter) + newPeriod - oldPeriod;
        counter = c <= 0 ? 1 : static_cast<std::int32_t>(std::min<std::int64_t>(c, INT32_MAX / 2));
    };
    // Register 7 needs no case: updateBlock() reads its enable bits directly from reg.
    switch (r) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
        const int c = r / 2;
        // Only 4 bits of the coarse byte count: fine 0x34 with coarse 0x12 gives 0x234, or 564
        // steps. A value of 0 runs like 1.
        reg[static_cast<std::size_t>(2 * c + 1)] &= 15;
        const std::int64_t n =
            reg[static_cast<std::size_t>(2 * c)] + 256 * reg[static_cast<std::size_t>(2 * c + 1)];
        const std::int32_t old = period[static_cast<std::size_t>(c)];
        period[static_cast<std::size_t>(c)] = clampPeriod(n ? n * stepPerSample : stepPerSample);
        adjust(count[static_cast<std::size_t>(c)], old, period[static_cast<std::size_t>(c)]);
        break;
    }
    case 6: {
        reg[6] &= 31;
        const std::int32_t old = periodN;
        periodN = clampPeriod(reg[6] ? std::int64_t(reg[6]) * stepPerSample : stepPerSample);
        adjust(countN, old, periodN);
        break;
    }
    case 8:
    case 9:
    case 10: {
        const int c = r - 8;
        reg[static_cast<std::size_t>(r)] &= 31;
        const std::uint8_t a = reg[static_cast<std::size_t>(r)];
        // Bit 4 hands the channel to the envelope. Otherwise the 4-bit level picks every second
        // table entry: 15 gives vol[31], 1 gives vol[3], and 0 is true silence from vol[0].
        envMode[static_cast<std::size_t>(c)] = (a & 0x10) ? 1 : 0;
        if (a & 0x10)
            amp[static_cast<std::size_t>(c)] = ampE;
        else
            amp[static_cast<std::size_t>(c)] =
                (a & 15) ? vol[static_cast<std::size_t>(2 * (a & 15) + 1)] : vol[0];
        break;
    }
    case 11:
    case 12: {
        const std::int64_t n = std::int64_t(reg[12]) * 256 + reg[11];
        const std::int32_t old = periodE;
        // Zero means half a step here, unlike the tone and noise periods, where it equals one.
        periodE = clampEnvelopePeriod(n ? n * stepPerSample : static_cast<std::uint32_t>(stepPerSample) >> 1);
        adjust(countE, old, periodE);
        break;
    }
    // Any write restarts the envelope, even with an unchanged shape. envStep counts down from 31
    // and envXor mirrors it into a rise. Without bit 3 the ramp runs once and ends at level 0,
    // which for a rise needs the flip that envAlt requests. Shape 13 rises and holds: step 0 ^ 31
    // stays at vol[31].
    case 13: {
        reg[13] &= 15;
        const std::uint8_t attack = (reg[13] & 4) ? 31 : 0;
        envXor = attack;
        if (!(reg[13] & 8)) {
            envHold = 1;
            envAlt = attack;
        } else {
            envHold = reg[13] & 1;
            envAlt = (reg[13] >> 1) & 1;
        }
        countE = periodE;
        envStep = 31;
        envHolding = 0;
        ampE = vol[static_cast<std::size_t>(31 ^ attack)];
        for (int c = 0; c < 3; ++c) {
            if (envMode[static_cast<std::size_t>(c)])
                amp[static_cast<std::size_t>(c)] = ampE;
        }
        break;
    }
    case 14:
    case 15: break;
    default: break;
    }
}

void Ay8910::update(std::int16_t* out, int n)
{
    // Blocks of at most 4096 samples keep every counter sum inside 32 bits.
    while (out && n > 0) {
        const int block = std::min(n, 4096);
        updateBlock(out, block);
        out += block;
        n -= block;
    }
}

// One-pole coefficient for R1 in parallel with R2 + R3, with filterC in picofarads. The defaults
// give about 310.6 ohms and 3.1 microseconds, so at 64000 Hz the result is about 428.
std::int32_t Ay8910::filterCoefficient() const
{
    const float req = static_cast<float>(filterR1) * static_cast<float>(filterR2 + filterR3) /
                      static_cast<float>(filterR1 + filterR2 + filterR3);
    const float tau = req * static_cast<float>(filterC) * 1e-12f;
    return static_cast<std::int32_t>(65536.0f * std::exp(-1.0f / tau / static_cast<float>(sampleRate)));
}

void Ay8910::updateBlock(std::int16_t* out, int n)
{
    const std::int32_t length = n * kUnits;
    for (int c = 0; c < 3; ++c) {
        const std::size_t i = static_cast<std::size_t>(c);
        const bool toneOff = reg[7] & (1 << c);
        // A disabled tone counts as permanently high, so noise alone, or a steady level, passes
        // through.
        if (toneOff)
            output[i] = 1;
        // Moving the counter past the block prevents flips inside it; the block then takes the
        // same length off again, so the phase resumes unchanged.
        if ((toneOff || reg[static_cast<std::size_t>(8 + c)] == 0) && count[i] <= length)
            count[i] += length;
    }
    if ((reg[7] & 0x38) == 0x38 && countN <= length)
        countN += length;
    // Bits 3 to 5 are the channel gates: open while noise is high or disabled for that channel.
    std::uint32_t outn = outputN | reg[7];

    for (int s = 0; s < n; ++s) {
        std::int32_t high[3] = {0, 0, 0};
        std::int32_t left = kUnits;
        do {
            // A slice ends where the noise may change, so the gates are constant within it.
            const std::int32_t slice = std::min(left, countN);
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = static_cast<std::size_t>(c);
                std::int32_t& cnt = count[i];
                const std::int32_t per = period[i];
                if (outn & (0x08u << c)) {
                    // High time is counted up to the next flip, and the part beyond the slice is
                    // taken off at the end. From high with 4000 left, a period of 10000 and a
                    // slice of 32768, the sum is 4000 + 10000 = 14000 and the wave ends low.
                    if (output[i])
                        high[c] += cnt;
                    cnt -= slice;
                    while (cnt <= 0) {
                        cnt += per;
                        if (cnt > 0) {
                            output[i] ^= 1;
                            if (output[i])
                                high[c] += per;
                            break;
                        }
                        // Two flips in a row restore the level and contain exactly one full high
                        // phase, whichever level came first.
                        cnt += per;
                        high[c] += per;
                    }
                    if (output[i])
                        high[c] -= cnt;
                } else {
                    // Behind a closed gate the tone keeps its phase but adds no high time.
                    cnt -= slice;
                    while (cnt <= 0) {
                        cnt += per;
                        if (cnt > 0) {
                            output[i] ^= 1;
                            break;
                        }
                        cnt += per;
                    }
                }
            }
            countN -= slice;
            if (countN <= 0) {
                // The output flips when the next low bit differs from the current one, which keeps
                // outputN in step with the register.
                if ((lfsr ^ (lfsr >> 1)) & 1) {
                    outputN = static_cast<std::uint8_t>(~outputN);
                    outn = outputN | reg[7];
                }
                if (lfsr & 1)
                    lfsr ^= 0x28000;
                lfsr >>= 1;
                countN += periodN;
            }
            left -= slice;
        } while (left > 0);

        if (!envHolding) {
            countE -= kUnits;
            while (countE <= 0) {
                --envStep;
                countE += periodE;
            }
            if (envStep < 0) {
                if (envHold) {
                    if (envAlt)
                        envXor ^= 31;
                    envHolding = 1;
                    envStep = 0;
                } else {
                    // Bit 5 of a negative step tells an odd number of wraps from an even one: -1
                    // flips the direction, -33 does not.
                    if (envAlt && (envStep & 0x20))
                        envXor ^= 31;
                    envStep = static_cast<std::int8_t>(envStep & 31);
                }
            }
            ampE = vol[static_cast<std::size_t>((envStep ^ envXor) & 31)];
            for (int c = 0; c < 3; ++c) {
                if (envMode[static_cast<std::size_t>(c)])
                    amp[static_cast<std::size_t>(c)] = ampE;
            }
        }

        std::int16_t sum = 0;
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t v = static_cast<std::uint32_t>(high[c]) *
                                    static_cast<std::uint32_t>(amp[static_cast<std::size_t>(c)]);
            // Dividing each channel by 3 keeps the sum in range: three at full level give 3 * 6826
            // = 20478.
            sum = static_cast<std::int16_t>(sum + static_cast<std::int16_t>(v >> 15) / 3);
        }
        out[s] = sum;
    }

    if (filterC != 0) {
        const std::int32_t k = filterCoefficient();
        std::int32_t y = filterLast;
        for (int s = 0; s < n; ++s) {
            const std::int32_t x = out[s];
            // The filter moves towards x and keeps k/65536 of the old distance; filterLast joins
            // the blocks without a jump.
            y = x + static_cast<std::int32_t>((std::int64_t(y - x) * k) / 65536);
            out[s] = static_cast<std::int16_t>(y);
        }
        filterLast = y;
    }
}
