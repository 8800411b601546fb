/*
 * Parses the program's framed commands and turns touches into timed bytes for it to receive.
 * receive() collects a command and queues its answer; touch() queues a position report, or a
 * calibration answer while presses are still owed to a CX command. Both append to one linear queue
 * with a single due time, which the board drains through ready() and take().
 */
#include "devices/microtouch.h"

#include <algorithm>

namespace {

// Works in whole cycles per millisecond: 40,000,000 Hz gives a delay of 80,000 cycles.
uint64_t twoMs(uint64_t now, uint64_t clockHz)
{
    return now + 2 * (clockHz / 1000);
}

// A fraction limited to 0-1; anything that is not a number counts as 0.
double limited(double v)
{
    return v >= 0.0 ? std::min(v, 1.0) : 0.0;
}

int toCoordinate(double v)
{
    return static_cast<int>(limited(v) * MicroTouchSerial::kMaxCoordinate + 0.5);
}

} // namespace

void MicroTouchSerial::rewind()
{
    // Space is regained only once every queued byte has been taken; until then new bytes go in
    // after outLen.
    if (outPos == outLen) {
        outPos = 0;
        outLen = 0;
    }
}

void MicroTouchSerial::dueAtLeast(uint64_t due)
{
    // One due time covers the whole queue, so a later answer also holds back bytes already
    // waiting.
    outDue = std::max(outDue, due);
}

void MicroTouchSerial::clearQueue()
{
    outLen = 0;
    outPos = 0;
    outDue = 0;
}

bool MicroTouchSerial::queueBytes(const uint8_t* bytes, int n)
{
    rewind();
    if (n < 0 || outLen + n > kQueue) {
        return false;
    }
    std::copy_n(bytes, n, out.begin() + outLen);
    outLen = static_cast<uint8_t>(outLen + n);
    return true;
}

void MicroTouchSerial::reply(uint8_t code, uint64_t now, uint64_t clockHz)
{
    const uint8_t bytes[3] = {0x01, code, 0x0D};
    queueBytes(bytes, 3);
    dueAtLeast(twoMs(now, clockHz));
}

void MicroTouchSerial::receive(uint8_t b, uint64_t now, uint64_t clockHz)
{
    if (b == 0x01) {
        inCommand = true;
        commandLen = 0;
        return;
    }
    if (!inCommand) {
        return;
    }
    if (b != 0x0D) {
        // Bytes past kCommand are dropped, but the command still ends at 0x0D and is answered.
        if (commandLen < kCommand) {
            command[commandLen++] = b;
        }
        return;
    }
    ++commands;
    inCommand = false;
    if (commandLen > 0 && command[0] == 'R') {
        touching = false;
        calibrating = 0;
        calTouch = false;
    }
    if (commandLen == 2 && command[0] == 'O' && command[1] == 'I') {
        static constexpr uint8_t kIdentity[8] = {0x01, 'Q', '1', '0', '1', '0', '0', 0x0D};
        queueBytes(kIdentity, 8);
        dueAtLeast(twoMs(now, clockHz));
        return;
    }
    reply('0', now, clockHz);
    // The next two presses are then taken as calibration points.
    if (commandLen >= 2 && command[0] == 'C' && command[1] == 'X') {
        calibrating = 2;
    }
}

void MicroTouchSerial::touch(bool down, double fx, double fy, uint64_t now, uint64_t clockHz)
{
    // A press used for calibration sends no position: its moves are ignored and its release ends
    // it silently.
    if (calTouch) {
        if (!down) {
            touching = false;
            calTouch = false;
        }
        return;
    }
    if (down && !touching && calibrating > 0) {
        touching = true;
        --calibrating;
        calTouch = true;
        rewind();
        if (outLen <= kQueue - 3) {
            const uint8_t bytes[3] = {0x01, '1', 0x0D};
            queueBytes(bytes, 3);
        }
        dueAtLeast(twoMs(now, clockHz));
        return;
    }
    int cx = x;
    int cy = y;
    if (down) {
        if (rowColumn) {
            cx = toCoordinate(fy);
            cy = toCoordinate(fx);
        } else {
            cx = toCoordinate(fx);
            // The vertical axis is flipped in this layout: fy 0 gives 16383 and fy 1 gives 0.
            cy = toCoordinate(1.0 - limited(fy));
        }
        if (touching && cx == x && cy == y) {
            return;
        }
        x = static_cast<int16_t>(cx);
        y = static_cast<int16_t>(cy);
    } else if (!touching) {
        return;
    }
    touching = down;
    rewind();
    if (outLen <= kQueue - 5) {
        // Coordinates go as two 7-bit halves, low half first, so only the first byte has bit 7
        // set: 8192 is sent as 0x00, 0x40.
        const uint8_t bytes[5] = {static_cast<uint8_t>(down ? 0xC0 : 0x80), static_cast<uint8_t>(cx & 0x7F),
                                  static_cast<uint8_t>(cx >> 7), static_cast<uint8_t>(cy & 0x7F),
                                  static_cast<uint8_t>(cy >> 7)};
        queueBytes(bytes, 5);
        ++reports;
    }
    dueAtLeast(now);
}

void MicroTouchSerial::touchWord(uint32_t word, uint64_t now)
{
    touch((word >> 31) != 0, (word & 0xFFFF) / 65535.0, ((word >> 16) & 0x7FFF) / 32767.0, now, kPluto6Clock);
}
