#pragma once
// An MPU5 Barbus host standing alone, with its sinks and switch matrix, fed whole frames as the
// board's serial line sends them: for the unit-list tests, their fuzz target and the benchmark.
#include "devices/barbus.h"
#include "devices/lamps.h"
#include "devices/led.h"

#include <array>
#include <cstdint>
#include <vector>

namespace statetest {

// A status request to the unit at an address byte (type << 4 | id << 1), with its CRC and the
// start byte doubled inside it: the first one to an address makes the unit.
inline void sendBarbusStatusRequest(Z20Mpu5Barbus& host, std::uint8_t address)
{
    std::vector<std::uint8_t> body{address, 0x00};
    const std::uint16_t crc = barbusCrc(body.data(), body.size(), kBarbusRequestCrc);
    body.push_back(static_cast<std::uint8_t>(crc));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    host.receiveByte(0x7F);
    for (std::uint8_t b : body) {
        if (b == 0x7F)
            host.receiveByte(0x7F);
        host.receiveByte(b);
    }
}

struct Mpu5BusRig {
    Z20Lamps lamps;
    Z20Led led;
    std::array<std::uint8_t, 32> matrix{};
    Z20Mpu5Barbus host;
    Mpu5BusRig()
    {
        host.lamp = &lamps;
        host.led = &led;
        host.swMatrix = matrix.data();
        host.swMatrixSize = 32;
    }
    void address(std::uint8_t addr) { sendBarbusStatusRequest(host, addr); }
};

} // namespace statetest
