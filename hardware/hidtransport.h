#pragma once
// The HID layer under the program's own USB I/O board: find a device by vendor and product id,
// open it, write one report and read one with a time-out. The system one goes through hidapi
// on hidraw; tests hand the cabinet hardware object a scripted one instead.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One open device. Reports carry the report id in their first byte, as the board's 65-byte
// reports do; the device is closed when the object goes.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    // False when the report did not go out; error then says why.
    virtual bool write(const uint8_t* report, size_t size, std::string& error) = 0;
    // Waits at most timeoutMs for one input report and returns its length (report id included),
    // 0 when none came in time, -1 when the device is gone (error says why).
    virtual int read(uint8_t* report, size_t size, int timeoutMs, std::string& error) = 0;
};

class HidTransport {
public:
    virtual ~HidTransport() = default;
    // The system paths of the present devices with this vendor and product id.
    virtual std::vector<std::string> find(uint16_t vendor, uint16_t product) = 0;
    // Null when the device does not open; error then holds the system's reason.
    [[nodiscard]] virtual std::unique_ptr<HidDevice> open(const std::string& path, std::string& error) = 0;
};

// hidapi over hidraw. Shared: the library keeps process-wide state.
std::shared_ptr<HidTransport> systemHidTransport();
