/*
 * Plays small stepper programs and answers the frames that control them. message() loads a program
 * into a channel's buffer; tick() then counts down that channel's delay and calls run(), which
 * plays codes up to the next wait and moves the reel through step(). The opto inputs correct the
 * positions on later ticks. message() builds its reply in the request's own buffer, and
 * finishReply() adds the CRC.
 */
#include "drivers/reel5.h"

#include "base/crc16.h"

#include <algorithm>

// Setting pos to kIdle is what stops a program; the buffers and the opto input of each reel are
// left alone.
void reel5::reset()
{
    last_opto = opto = lamp_changed = 0;
    for (reel& r : reels) {
        r.delay = 0;
        r.position = 0;
        r.ramp = r.old_ramp = 0;
        r.changed = 0;
        r.opto_seen = 0;
        r.lamp = 0;
        r.pos = kIdle;
    }
}

// Moves by d positions, counting passes through zero up or down in opto_seen. From 255, a step of
// 2 gives position 1 and one more revolution; from 0, a step of -1 gives 255 and one fewer.
void reel5::step(reel& r, int d)
{
    const int p = r.position + d;
    if (p > 255)
        ++r.opto_seen;
    else if (p < 0)
        --r.opto_seen;
    r.position = static_cast<uint16_t>(p & 0xFF);
    // The eight patterns repeat 32 times per revolution, so the low three bits of the position
    // choose the pattern.
    r.ramp = kPhase[r.position & 7];
    if (r.ramp != r.old_ramp) {
        r.changed = 1;
        r.old_ramp = r.ramp;
    }
}

// Runs the channel's program until a wait or its end. A code whose operands would lie past the
// buffer ends the program, so a program can never read outside its channel.
void reel5::run(reel& r)
{
    auto byteAt = [&](uint32_t i, uint8_t& out) {
        if (i >= kProgram)
            return false;
        out = r.buffer[i];
        return true;
    };
    for (;;) {
        uint8_t b = 0, n = 0, hi = 0, lo = 0;
        // A wait in the last byte leaves pos at kProgram, and the program ends here once that wait
        // is over.
        if (!byteAt(r.pos, b)) {
            r.pos = kIdle;
            return;
        }
        // A clear bit 7 means a wait. Bit 6 adds a second byte for long ones: 0x41 0x10 waits 256
        // + 16 = 272.
        if (!(b & 0x80)) {
            int32_t wait = b & 0x3F;
            uint32_t next = r.pos + 1;
            if (b & 0x40) {
                if (!byteAt(r.pos + 1, n)) {
                    r.pos = kIdle;
                    return;
                }
                wait = ((b & 0x3F) << 8) + n;
                next = r.pos + 2;
            }
            // A wait right after a step code does not move the reel, as that code already has;
            // each further wait repeats the last step. One step code of +1 and three waits
            // therefore move three positions.
            if (!r.set_delay)
                step(r, (r.last_command & 7) - 2);
            r.set_delay = 0;
            r.delay = wait;
            r.pos = next;
            return;
        }
        switch (b & 7) {
        case 5:
            if (!byteAt(r.pos + 1, n)) {
                r.pos = kIdle;
                return;
            }
            r.last_command = b;
            r.ramp = kPhase[n & 7];
            r.pos += 2;
            break;
        case 6: {
            if (!byteAt(r.pos + 1, hi) || !byteAt(r.pos + 2, lo)) {
                r.pos = kIdle;
                return;
            }
            // The counter lives in the program itself and is counted down in place. A count of 3
            // jumps back three times, so the body plays four times, and the count then stays 0
            // until the channel is loaded again.
            uint16_t count = static_cast<uint16_t>(hi << 8 | lo);
            if (count != 0) {
                --count;
                r.buffer[r.pos + 1] = static_cast<uint8_t>(count >> 8);
                r.buffer[r.pos + 2] = static_cast<uint8_t>(count);
                const uint32_t back = (b >> 3) & 15;
                // The distance, 0 to 15 bytes, is measured from the loop code and stops at the
                // buffer's start.
                r.pos = back > r.pos ? 0 : r.pos - back;
            } else {
                r.pos += 3;
            }
            break;
        }
        case 7: r.pos = kIdle; return;
        // Codes 0 to 4 step by -2 to +2 at once, and the loop goes on in the same tick until a
        // wait.
        default:
            r.last_command = b;
            r.set_delay = 1;
            step(r, (b & 7) - 2);
            ++r.pos;
            break;
        }
    }
}

void reel5::tick()
{
    for (int c = 0; c < kChannels; ++c) {
        reel& r = reels[static_cast<size_t>(c)];
        r.changed = 0;
        // Zeroing only at a multiple of 8 keeps the position in line with the coil pattern.
        if (r.opto && (r.position & 7) == 0) {
            r.position = 0;
            r.opto_seen = 0;
        }
        // Collects the bits of opto that have read 0; loading a program clears the bit of its
        // channel.
        last_opto |= static_cast<uint8_t>(~opto);
        if (r.pos == kIdle)
            continue;
        // A wait of n runs the next codes on the tick n + 1 later: 3 counts through 2, 1 and 0
        // first.
        if (--r.delay >= 0)
            continue;
        run(r);
    }
}

// The CRC starts with two fixed bytes, then covers frame[1] to frame[n - 3], leaving out frame[0];
// its low byte is sent first.
void reel5::finishReply(uint8_t* frame, int n)
{
    uint16_t crc = vorn::crc16ReflectedByte(vorn::crc16ReflectedByte(0, 0x9B), 0xD9);
    for (int i = 1; i <= n - 3; ++i)
        crc = vorn::crc16ReflectedByte(crc, frame[i]);
    total = crc;
    frame[n - 2] = static_cast<uint8_t>(crc);
    frame[n - 1] = static_cast<uint8_t>(crc >> 8);
}

// Lowers the counter of the loop ahead of the channel's current position and returns how much was
// taken off, so a spinning reel can be brought to its stop sooner.
uint32_t reel5::shortenLoop(reel& r, const uint8_t* frame, int length, int x)
{
    if (r.pos == kIdle)
        return 0;
    uint32_t i = r.pos;
    while (i < kProgram) {
        const uint8_t b = r.buffer[i];
        if ((b & 7) == 6 || (b & 7) == 7)
            break;
        // These lengths must match the operands that run() consumes, or the walk would take an
        // operand for a code.
        const bool twoBytes = (!(b & 0x80) && (b & 0x40)) || ((b & 0x80) && (b & 7) == 5);
        i += twoBytes ? 2 : 1;
    }
    if (i + 2 >= kProgram || (r.buffer[i] & 0x87) != 0x86)
        return 0;
    const int end = length - 2;
    auto at = [&](int k) { return k >= 0 && k < end ? frame[k] : uint8_t{0}; };
    uint32_t count = static_cast<uint32_t>(r.buffer[i + 1] << 8 | r.buffer[i + 2]);
    uint32_t removed = 0;
    const uint32_t d = 2u * static_cast<uint32_t>(at(4 + x) << 8 | at(5 + x));
    // A reduction of 0 would never end the while; it removes nothing.
    if (d != 0) {
        // Takes off as many whole multiples of d as leave at least 1: count 100 with d 30 loses 90
        // and keeps 10.
        const uint32_t times = count > d ? (count - 1) / d : 0;
        count -= times * d;
        removed += times * d;
    }
    // Then one listed value, the first below what is left, comes off too: with 10 left, the list
    // 12, 4 removes 4.
    for (int k = 6 + x; k + 1 < end; k += 2) {
        const uint32_t v = static_cast<uint32_t>(frame[k] << 8 | frame[k + 1]);
        if (v < count) {
            count -= v;
            removed += v;
            break;
        }
    }
    r.buffer[i + 1] = static_cast<uint8_t>(count >> 8);
    r.buffer[i + 2] = static_cast<uint8_t>(count);
    return removed;
}

int reel5::message(uint8_t* frame, int length)
{
    if (length < 5)
        return 0;
    const int x = (frame[2] & 0x0F) == 15 ? 1 : 0;
    const int command = frame[2] >> 4;
    const int channel = length > 3 + x ? frame[3 + x] : 255;
    reel* r = channel < kChannels ? &reels[static_cast<size_t>(channel)] : nullptr;
    int n = 0;
    // Writes from frame[2] on, over the request, so a command must read its operands before this
    // call. The last n += 2 leaves room for the CRC.
    auto reply = [&](std::initializer_list<uint8_t> bytes) {
        n = 2;
        for (uint8_t b : bytes)
            frame[n++] = b;
        n += 2;
    };
    switch (command) {
    case 0x0:
        reset();
        reply({0xF1, 0xF0});
        break;
    case 0x1:
    case 0x5:
    case 0x6: return 0;
    case 0x2:
    case 0x3:
    case 0x4: reply({0xF1, 0xF1}); break;
    case 0x7: reply({2, static_cast<uint8_t>(opto >> 3), static_cast<uint8_t>(last_opto >> 3)}); break;
    case 0x8: {
        const uint32_t removed = r ? shortenLoop(*r, frame, length, x) : 0;
        reply({2, static_cast<uint8_t>(removed >> 8), static_cast<uint8_t>(removed)});
        break;
    }
    case 0x9:
        if (r) {
            const int count = std::clamp(length - x - 5, 0, kProgram);
            const int from = 4 + x;
            const int avail = std::clamp(length - from, 0, count);
            // 0x87 is an end code, so bytes the frame does not fill stop the program.
            std::fill(r->buffer.begin(), r->buffer.end(), uint8_t{0x87});
            std::copy(frame + from, frame + from + avail, r->buffer.begin());
            r->pos = 0;
            // Keeps a leading wait from repeating the previous program's last step.
            r->set_delay = 1;
            last_opto &= static_cast<uint8_t>(~(8u << channel));
        }
        reply({0});
        break;
    case 0xA: {
        const int ch = frame[3];
        if (ch >= kChannels) {
            reply({0});
            break;
        }
        const reel& q = reels[static_cast<size_t>(ch)];
        // A reel at 127 or above is expected to have passed zero once backwards, which leaves
        // opto_seen at 255. Any other count is sent along in the longer reply.
        const uint8_t expected = q.position <= 126 ? 0 : 255;
        if (q.opto_seen != expected)
            reply({3, static_cast<uint8_t>(q.pos), q.opto_seen, static_cast<uint8_t>(q.position)});
        else
            reply({2, static_cast<uint8_t>(q.pos), static_cast<uint8_t>(q.position)});
        break;
    }
    case 0xB: {
        const int rowByte[3] = {7, 5, 3}; // rows 0, 1, 2
        for (int row = 0; row < 3; ++row) {
            const int k = rowByte[row];
            // A row whose byte would fall in the CRC keeps its lamps.
            if (k >= length - 2)
                continue;
            for (int c = 0; c < kChannels; ++c) {
                reel& q = reels[static_cast<size_t>(c)];
                if (frame[k] & (8 << c))
                    q.lamp = static_cast<uint8_t>(q.lamp | (1 << row));
                else
                    q.lamp = static_cast<uint8_t>(q.lamp & ~(1 << row));
            }
        }
        lamp_changed = 1;
        reply({0});
        break;
    }
    case 0xC:
    case 0xE: reply({0}); break;
    case 0xD: reply({1, 0}); break;
    case 0xF:
        switch (frame[3]) {
        case 18: reply({3, 1, 0, 3}); break;
        case 250: reply({4, 0, 0xE0, 0xD8, 0xE0}); break;
        case 253: reply({2, 0, 18}); break;
        case 21:
        case 24:
        case 251:
        case 252:
        case 254: reply({0}); break;
        default: return 0;
        }
        break;
    default: return 0;
    }
    finishReply(frame, n);
    return n;
}
