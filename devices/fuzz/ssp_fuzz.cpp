// Feeds the SSP note validator arbitrary wire bytes, with notes arriving between them: no frame
// may be written past its buffer, and every reply must be a whole frame with a good CRC.
#include "devices/ssp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Z20Ssp ssp;
    ssp.reset();
    ssp.send = [](const uint8_t* bytes, int length) {
        if (length < 6 || length > Z20Ssp::kTx || bytes[0] != 0x7F || bytes[2] + 5 != length)
            std::abort();
        const uint16_t crc = Z20Ssp::crc(bytes + 1, length - 3);
        if (bytes[length - 2] != (crc & 0xFF) || bytes[length - 1] != (crc >> 8))
            std::abort();
    };
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFE && i + 1 < size) {
            ssp.insertNote(data[++i] & 0x1F);
            continue;
        }
        ssp.receive(data[i], static_cast<uint32_t>(i));
        if (ssp.count < 0 || ssp.count > Z20Ssp::kRx || ssp.lastLen < 0 || ssp.lastLen > Z20Ssp::kTx)
            std::abort();
    }
    return 0;
}
