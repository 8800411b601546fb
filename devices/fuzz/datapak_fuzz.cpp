// Sends arbitrary bytes, gaps and pacing ticks to the datapak, with a handler that claims reply
// lengths taken from the input (including ones past the reply buffer).
#include "devices/datapak.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Z20Datapak d;
    d.timeout = 500;
    int claimed = 0;
    size_t sent = 0;
    d.handler = [&](int length, const uint8_t* message, uint8_t* reply) {
        if (length <= 0 || length > 256 || message == nullptr) {
            std::abort();
        }
        for (int i = 0; i < Z20Datapak::kReplySize; ++i) {
            reply[i] = message[i % length];
        }
        return claimed;
    };
    d.replyCallback = [&](uint8_t) { ++sent; };
    int32_t now = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b == 0xEE && i + 1 < size) {
            const uint8_t op = data[++i];
            if (op & 0x80) {
                claimed = static_cast<int8_t>(op);
            } else {
                d.tick(op * 1000);
                now += op * 1000;
            }
            continue;
        }
        d.receiveByte(b, now);
        now += 10;
        if (d.replyLeft > Z20Datapak::kReplySize) {
            std::abort();
        }
    }
    for (int i = 0; i < 30; ++i) {
        d.tick(Z20Datapak::kReplyDelay);
    }
    return sent > 1000000;
}
