/*
 * Emulates a serial meter unit that takes command frames one bit per falling clock edge and shifts
 * its replies out on the same edges. clockStep gathers bits into bytes, takeByte gathers bytes
 * into a frame, and handleFrame carries the frame out and loads the reply buffer. While replyLeft
 * is not zero the unit is sending, and incoming bytes only count the reply forward. The driver
 * must pass each clock level with its time, because edges and pauses are judged against the
 * previous call. Counter and display changes reach the machine through its status hooks.
 */
#include "devices/sec.h"

#include "base/diagswitch.h"
#include "base/statushooks.h"

#include <cstdio>
#include <cstdlib>

namespace {

// "SEC_LOG": 0 off, 1 frames and errors, 2 (value starting with '2') every byte as well.
int secLogLevel()
{
    // Looked up on the first call and kept, so a later change to the environment has no effect.
    static const int level = [] {
        const auto v = vorn::environmentText("SEC_LOG");
        if (!v) {
            return 0;
        }
        return v->starts_with('2') ? 2 : 1;
    }();
    return level;
}

} // namespace

StatusHooks& Z20Sec::statusHooks() const
{
    return hooks ? *hooks : processStatusHooks();
}

// Drops any half-received frame and any unsent reply. The market type, fingerprint, counters and
// names are left alone. The given clock level becomes the previous one, so the next step sees an
// edge only if the line really moves from it.
void Z20Sec::reset(int clockLevel)
{
    clk = static_cast<uint8_t>(clockLevel);
    shiftIn = bitCount = cmdLen = replyIndex = spare = replyLeft = cmdLeft = checksum = 0;
    dataOut = 1;
    lastId = 255;
    status = 0x20;
    nameShown = 0;
    valueShown = 1;
    if (const auto& show = statusHooks().secShow) {
        show(0, 1);
    }
}

void Z20Sec::setEnabled(bool on)
{
    if (on) {
        if (enabled)
            return;
        enabled = 1;
        resetMark = 0;
        if (secLogLevel())
            std::fputs("[SEC enabled]\n", stderr);
        return;
    }
    // The mark is set only when a running unit is switched off; switching off an idle one still
    // resets it but leaves the mark as it was.
    if (enabled) {
        if (secLogLevel())
            std::fputs("[SEC reset]\n", stderr);
        resetMark = 1;
    }
    enabled = 0;
    // The reset reports (0, 1) through the display hook; a counter entry would book money.
    reset(0);
}

// Sets the data line before the clock step, so a falling edge in this call already samples the new
// bit. clockIn leaves the line at its last value.
void Z20Sec::receiveByte(int dataBit, int clock, int32_t time)
{
    dataIn = dataBit ? 1 : 0;
    clockStep(clock, time, false);
}

void Z20Sec::clockIn(int clock, int32_t time)
{
    clockStep(clock, time, true);
}

void Z20Sec::clockStep(int clock, int32_t time, bool fromClockIn)
{
    const uint8_t level = clock ? 1 : 0;
    // Wrapping difference: only the distance between the two times counts.
    const int32_t pause = static_cast<int32_t>(static_cast<uint32_t>(time) - static_cast<uint32_t>(stamp));
    // Only a frame with at least one whole byte can time out. During a reply cmdLen is 0, so a
    // slow reader does not lose the rest of it.
    if (cmdLen != 0 && pause > timeout) {
        if (secLogLevel()) {
            if (fromClockIn) {
                std::fprintf(stderr, "[SEC Timeout len %d clk %d c %d]\n", cmdLen, clk, level);
            } else {
                std::fprintf(stderr, "[SEC Timeout clk %d c %d]\n", clk, level);
            }
        }
        reset(0);
        // Treats the line as having been high, so a low level in this same call counts as a
        // falling edge and delivers the first bit of a new frame.
        clk = 1;
    }
    if (level != clk && level == 0) {
        ++bitCount;
        if (replyLeft != 0) {
            if (replyIndex < kFrame) {
                uint8_t& r = reply[replyIndex];
                // Replies go out highest bit first, and the shift uses up the stored byte, so a
                // reply in this buffer can be sent once only.
                dataOut = (r >> 7) & 1;
                r = static_cast<uint8_t>(r << 1);
            } else {
                replyLeft = 0; // a reply position past the frame has nothing left to send
            }
        }
        // Bits are gathered during a reply as well: the eighth one makes takeByte step to the next
        // reply byte.
        shiftIn = static_cast<uint8_t>((shiftIn << 1) | (dataIn & 1));
        if (bitCount >= 8) {
            bitCount = 0;
            takeByte(shiftIn, time, fromClockIn);
        }
    }
    clk = level;
    stamp = time;
}

void Z20Sec::takeByte(uint8_t b, int32_t time, bool fromClockIn)
{
    if (fromClockIn && secLogLevel() == 2) {
        std::fprintf(stderr, "[SEC byte in %02X replyLeft %d @%d]\n", b, replyLeft, time);
    }
    if (replyLeft != 0) {
        ++replyIndex;
        --replyLeft;
        return;
    }
    if (secLogLevel() == 2) {
        std::fprintf(stderr, "[SEC cmdbyte %02X len %d left %d]\n", b, cmdLen, cmdLeft);
    }
    // The buffer holds 60 bytes, so the longest frame has 56 data bytes, with its checksum in
    // cmd[59]. A byte that would go past that is discarded together with the frame.
    if (cmdLen > kFrame - 1) {
        cmdLen = cmdLeft = checksum = 0;
    } else {
        cmd[cmdLen] = b;
        if (cmdLeft != 0) {
            // The last expected byte is the checksum. It is stored but neither added to the sum
            // nor counted in cmdLen, so handleFrame finds it at cmd[cmdLen].
            if (--cmdLeft == 0) {
                handleFrame();
                cmdLen = checksum = 0;
            } else {
                checksum = static_cast<uint8_t>(checksum + b);
                ++cmdLen;
            }
        } else {
            checksum = static_cast<uint8_t>(checksum + b);
            ++cmdLen;
            if (cmdLen == 3) {
                // The third byte is the data length; one more is expected for the checksum. With
                // length 2, two bytes are summed and the third ends the frame.
                cmdLeft = static_cast<uint8_t>(b + 1);
            }
        }
    }
    replyIndex = 0;
    if (fromClockIn) {
        shiftIn = 0;
    }
}

// Builds the reply as 0x60, the command's id, the length, the data and a byte sum. For id 5 and
// the single byte 0x20 that is 60 05 01 20 86. The caller must keep n at 56 or less to fit the
// buffer; replyLeft then starts the sending.
void Z20Sec::dataReply(const uint8_t* data, int n)
{
    reply[0] = 0x60;
    reply[1] = cmd[1];
    reply[2] = static_cast<uint8_t>(n);
    uint8_t sum = static_cast<uint8_t>(reply[0] + reply[1] + reply[2]);
    for (int i = 0; i < n; ++i) {
        reply[static_cast<size_t>(3 + i)] = data[i];
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    reply[static_cast<size_t>(3 + n)] = sum;
    replyLeft = static_cast<uint8_t>(n + 4);
    replyIndex = 0;
}

void Z20Sec::acknowledge()
{
    reply[0] = 0x61;
    reply[1] = cmd[1];
    reply[2] = 0;
    // The length byte is zero, so it adds nothing to the sum.
    reply[3] = static_cast<uint8_t>(reply[0] + reply[1]);
    replyLeft = 4;
    replyIndex = 0;
}

// Reports the display choice and the last counter named, whether or not this command changed them.
// Callers load the acknowledgement first.
void Z20Sec::notify()
{
    changed = 1;
    const StatusHooks& h = statusHooks();
    if (h.secShow) {
        h.secShow(nameShown, valueShown);
    }
    if (h.secEntry) {
        h.secEntry(counter);
    }
}

void Z20Sec::handleFrame()
{
    const uint8_t command = cmd[0];
    const uint8_t id = cmd[1];
    const uint8_t received = cmd[cmdLen];
    const uint8_t* d = &cmd[3];
    const bool log = secLogLevel() != 0;
    if (log && received != checksum) {
        std::fprintf(stderr, "[SEC Bad Checksum %02x v %02x]\n", checksum, received);
    }
    if (log && id == lastId) {
        std::fprintf(stderr, "[SEC Retransmitted msg %d %d]\n", id, lastId);
    }
    lastId = id;
    increment = 0;
    if (log) {
        std::fprintf(stderr, "[SEC cmd %02X id %02X len %d]\n", command, id, cmd[2]);
    }
    // Commands 0x20 to 0x26 answer with data, and the other known ones with an acknowledgement. An
    // unknown command leaves replyLeft at 0, so the next byte starts a new frame.
    switch (command) {
    case 0x20: dataReply(&status, 1); break;
    case 0x21: dataReply(&marketType, 1); break;
    case 0x22: dataReply(&lastError, 1); break;
    case 0x23: {
        static constexpr uint8_t kVersion[] = {'0', '2', 'E'};
        dataReply(kVersion, 3);
        break;
    }
    case 0x24: {
        const int32_t v = (counters != nullptr && d[0] < kCounters) ? counters[d[0]] : 0;
        char text[16] = {};
        // Seven digits and a fixed trailing zero are packed two to a byte: 1234 becomes "00012340"
        // and is sent as 00 01 23 40. An index past the table, or no table, reads as 0.
        std::snprintf(text, sizeof text, "%07d0", v);
        uint8_t bcd[4];
        for (int i = 0; i < 4; ++i) {
            const int hi = (text[2 * i] - '0') & 0x0F;
            const int lo = (text[2 * i + 1] - '0') & 0x0F;
            bcd[i] = static_cast<uint8_t>(hi << 4 | lo);
        }
        dataReply(bcd, 4);
        break;
    }
    case 0x25: {
        const uint8_t data[] = {id, status, marketType, lastError};
        dataReply(data, 4);
        break;
    }
    case 0x26: {
        // Lowest byte first: 0x12345678 is sent as 78 56 34 12.
        const uint8_t data[] = {static_cast<uint8_t>(fingerprint), static_cast<uint8_t>(fingerprint >> 8),
                                static_cast<uint8_t>(fingerprint >> 16),
                                static_cast<uint8_t>(fingerprint >> 24)};
        dataReply(data, 4);
        break;
    }
    case 0x30:
        counterCount = d[0];
        acknowledge();
        break;
    case 0x31:
        marketType = d[0];
        acknowledge();
        break;
    case 0x32:
        counter = d[0];
        if (texts != nullptr && d[0] < kCounters) {
            // Each name takes eight bytes: seven characters from the frame and a closing zero.
            uint8_t* name = texts + static_cast<size_t>(d[0]) * kNameBytes;
            for (int i = 0; i < 7; ++i) {
                name[i] = d[1 + i];
            }
            name[7] = 0;
        }
        acknowledge();
        notify();
        break;
    case 0x40:
        acknowledge();
        notify();
        break;
    case 0x41:
        nameShown = 0;
        // Stored plus one because 0 means nothing shown; choosing a value switches the name off,
        // and 0x42 does the reverse.
        valueShown = d[0] + 1;
        acknowledge();
        notify();
        break;
    case 0x42:
        nameShown = d[0] + 1;
        valueShown = 0;
        acknowledge();
        notify();
        break;
    case 0x43:
    case 0x54:
    case 0x55:
    case 0x5C: acknowledge(); break;
    case 0x50:
    case 0x51:
    case 0x52:
        counter = d[0];
        // The three commands differ in the width of the amount: four bits, one byte, or two bytes
        // with the low one first, where 0x2C 0x01 means 300.
        increment = command == 0x50 ? (d[1] & 0x0F) : command == 0x51 ? d[1] : d[1] + 256 * d[2];
        if (counters != nullptr && d[0] < kCounters) {
            int32_t& c = counters[d[0]];
            // Added as unsigned, since signed overflow would be undefined behaviour.
            c = static_cast<int32_t>(static_cast<uint32_t>(c) + static_cast<uint32_t>(increment));
        }
        // Called even when the counter number lies outside the table, with the number as received.
        if (const auto& count = statusHooks().meterCount) {
            count(counter, increment);
        }
        acknowledge();
        notify();
        break;
    default:
        if (log) {
            std::fprintf(stderr, "[SEC unrecognised command %x]\n", command);
        }
        break;
    }
}
