/*
 * Wraps hidapi behind the HidTransport and HidDevice interfaces. systemHidTransport hands out one
 * shared transport, whose find and open start the library on first use; open then returns an
 * object that owns the device handle and closes it when destroyed. A failed write, read or open
 * leaves its reason in error, while a find that cannot start the library just returns no paths.
 */
#include "hardware/hidtransport.h"

#include <hidapi/hidapi.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <mutex>

namespace {

// Keeps ASCII and turns each other wide character into '?'; null gives an empty string.
std::string narrow(const wchar_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text)
        out += *text < 0x80 ? char(*text) : '?';
    return out;
}

class HidapiDevice final : public HidDevice {
public:
    explicit HidapiDevice(hid_device* device) : device_(device) {}
    ~HidapiDevice() override { hid_close(device_); }

    bool write(const uint8_t* report, size_t size, std::string& error) override
    {
        if (hid_write(device_, report, size) >= 0)
            return true;
        error = narrow(hid_error(device_));
        return false;
    }

    int read(uint8_t* report, size_t size, int timeoutMs, std::string& error) override
    {
        if (size < 2)
            return 0;
        // hidraw hands over the data of an unnumbered report without its id: it goes behind
        // the id byte, where the board's reports keep their data.
        report[0] = 0;
        const int n = hid_read_timeout(device_, report + 1, size - 1, timeoutMs);
        if (n < 0) {
            error = narrow(hid_error(device_));
            return -1;
        }
        // Counts the id byte put in front: 64 data bytes are returned as 65, while a time-out
        // stays 0.
        return n == 0 ? 0 : n + 1;
    }

private:
    hid_device* device_;
};

class HidapiTransport final : public HidTransport {
public:
    std::vector<std::string> find(uint16_t vendor, uint16_t product) override
    {
        std::vector<std::string> paths;
        if (!init())
            return paths;
        hid_device_info* list = hid_enumerate(vendor, product);
        for (hid_device_info* d = list; d; d = d->next)
            if (d->path)
                paths.emplace_back(d->path);
        hid_free_enumeration(list);
        return paths;
    }

    std::unique_ptr<HidDevice> open(const std::string& path, std::string& error) override
    {
        if (!init()) {
            error = "the HID library did not start";
            return nullptr;
        }
        // Cleared first, so a nonzero value after a failed open was set during this call and not
        // by earlier code.
        errno = 0;
        hid_device* d = hid_open_path(path.c_str());
        if (!d) {
            // The system's own word first (a hidraw node the user may not open, say).
            const int saved = errno;
            error = saved != 0 ? std::strerror(saved) : narrow(hid_error(nullptr));
            if (error.empty())
                error = "the device did not open";
            return nullptr;
        }
        return std::make_unique<HidapiDevice>(d);
    }

private:
    bool init()
    {
        // Runs hid_init once per transport; a failed start is remembered in ok_ and not tried
        // again.
        std::call_once(once_, [this] { ok_ = hid_init() == 0; });
        return ok_;
    }
    std::once_flag once_;
    bool ok_ = false;
};

} // namespace

std::shared_ptr<HidTransport> systemHidTransport()
{
    static const std::shared_ptr<HidTransport> transport = std::make_shared<HidapiTransport>();
    return transport;
}
