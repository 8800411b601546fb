/*
 * Turns single serial bytes into checked messages and answers them byte by byte. receiveByte
 * collects a message in buf and hands it to handleMessage, which verifies the checksum, fills
 * reply and arms timer. tick then counts that timer down and passes the reply to replyCallback, so
 * nothing is sent unless tick is called with elapsed cycles.
 */
#include "devices/datapak.h"

#include "base/diagswitch.h"

#include <algorithm>
#include <cstdio>

namespace {

vorn::DiagSwitch gDatapakLog("TAMB_DATAPAK_LOG", vorn::EnvMeaning::Set);

} // namespace

void Z20Datapak::receiveByte(uint8_t b, int32_t time)
{
    // Subtracting as unsigned keeps the gap right when the cycle count wraps.
    const int32_t gap = static_cast<int32_t>(static_cast<uint32_t>(time) - static_cast<uint32_t>(lastByte));
    if (count == 0 || gap > timeout) {
        count = 0;
        sum = 0;
        type = b & 0x7F;
    }
    const int n = count;
    buf[count] = b;
    ++count;
    lastByte = time;
    if (n == 0 && b == 0) {
        count = 0;
        sum = 0;
        return;
    }
    if (type >= 0x60 && n == 1 && buf[1] + 3 > 255) {
        // The count is a byte: a message this long can never complete and would swallow the
        // messages after it.
        if (gDatapakLog.on()) {
            std::fprintf(stderr, "[datapak] dropped message of type %02X with length %d\n", type, buf[1]);
        }
        count = 0;
        sum = 0;
        return;
    }
    // Types below 0x60 are two bytes, type and checksum. Others carry a length byte: with buf[1] =
    // 4 the message ends at 7 bytes, being type, length, four data bytes and checksum. Returning
    // here keeps the checksum byte out of sum.
    const bool complete = (type < 0x60 && n == 1) || (type >= 0x60 && n >= 1 && count == buf[1] + 3);
    if (complete) {
        handleMessage();
        count = 0;
        sum = 0;
        return;
    }
    sum = static_cast<uint8_t>(sum + b);
}

void Z20Datapak::handleMessage()
{
    const int length = count;
    const uint8_t check = buf[static_cast<size_t>((length + 255) & 255)];
    if (gDatapakLog.on()) {
        std::fprintf(stderr, "[datapak] message");
        for (int i = 0; i < length; ++i) {
            std::fprintf(stderr, " %02X", buf[static_cast<size_t>(i)]);
        }
        std::fprintf(stderr, "%s\n", check != sum ? " - bad checksum" : "");
    }
    if (check != sum) {
        acked = 0;
        return;
    }
    // A set top bit after an accepted message gets a plain acknowledgement without running the
    // handler.
    const bool repeat = (buf[0] & 0x80) && acked;
    int replyLength = 0;
    if (type >= 0x70 && !repeat && handler) {
        // The handler may claim more than the buffer holds; only the buffer is ever sent.
        replyLength = std::clamp(handler(length, buf.data(), reply.data()), 0, kReplySize);
    }
    if (replyLength == 0) {
        reply[0] = kAck;
        replyLength = 1;
    }
    replyPos = 0;
    replyLeft = static_cast<uint8_t>(replyLength);
    idle = 0;
    acked = 1;
    timer = kReplyDelay;
    interval = kReplyDelay;
}

void Z20Datapak::tick(int32_t cycles)
{
    if (timer == 0) {
        return;
    }
    const int64_t left = int64_t{timer} - cycles;
    if (left > 0) {
        timer = static_cast<int32_t>(left);
        return;
    }
    // Reached one interval after the last byte went out, so idle rises only then.
    if (replyLeft == 0 || replyPos >= kReplySize) {
        replyLeft = 0;
        idle = 1;
        timer = 0;
        return;
    }
    const uint8_t b = reply[replyPos++];
    if (gDatapakLog.on()) {
        std::fprintf(stderr, "[datapak] reply %02X\n", b);
    }
    if (replyCallback) {
        replyCallback(b);
    }
    --replyLeft;
    timer = interval;
}
