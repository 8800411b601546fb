#include "base/crc16.h"

#include <gtest/gtest.h>

#include <cstring>

// The published check values of the catalogued CRC-16 variants over "123456789": each user of
// the two forms seeds it its own way, so both seeds of each form are pinned.
TEST(Crc16, PublishedCheckValues)
{
    const char* text = "123456789";
    const auto* data = reinterpret_cast<const uint8_t*>(text);
    const std::size_t n = std::strlen(text);
    struct Case {
        const char* name;
        bool reflected;
        uint16_t start, check;
    };
    const Case cases[] = {
        {"CCITT-FALSE", false, 0xFFFF, 0x29B1},
        {"XMODEM", false, 0x0000, 0x31C3},
        {"ARC", true, 0x0000, 0xBB3D},
        {"MODBUS", true, 0xFFFF, 0x4B37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reflected ? vorn::crc16Reflected(data, n, c.start) : vorn::crc16Ccitt(data, n, c.start),
                  c.check);
        // Split anywhere, the running value carries on.
        uint16_t crc = c.start;
        for (std::size_t i = 0; i < n; ++i)
            crc = c.reflected ? vorn::crc16ReflectedByte(crc, data[i]) : vorn::crc16CcittByte(crc, data[i]);
        EXPECT_EQ(crc, c.check);
    }
    EXPECT_EQ(vorn::crc16Ccitt(data, 0, 0x1234), 0x1234);
}
