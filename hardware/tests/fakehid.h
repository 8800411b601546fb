#pragma once
// A scripted HID layer: devices that may be present, refuse to open, record every report
// written, answer reads from a queue (or not at all), or vanish.
#include "hardware/hidtransport.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

struct FakeHidState {
    std::mutex mutex;
    std::vector<std::array<uint8_t, 65>> written;
    std::deque<std::array<uint8_t, 65>> reads;
    // With no read queued: wait out the time-out (a board that never answers) or return at once.
    bool silent = false;
    bool gone = false;
    int findCalls = 0;

    std::vector<std::array<uint8_t, 65>> writes()
    {
        const std::lock_guard lock(mutex);
        return written;
    }
    // The reports written with this command byte.
    std::vector<std::array<uint8_t, 65>> writes(uint8_t command)
    {
        std::vector<std::array<uint8_t, 65>> out;
        for (const auto& r : writes())
            if (r[1] == command)
                out.push_back(r);
        return out;
    }
    // Queues an input report with the given inputs active.
    void queueInputs(std::initializer_list<int> inputs)
    {
        std::array<uint8_t, 65> r{};
        for (int n : inputs)
            r[size_t(2 + n / 8)] |= uint8_t(1u << (n % 8));
        const std::lock_guard lock(mutex);
        reads.push_back(r);
    }
};

class FakeHidDevice final : public HidDevice {
public:
    explicit FakeHidDevice(std::shared_ptr<FakeHidState> s) : s_(std::move(s)) {}
    bool write(const uint8_t* report, size_t size, std::string& error) override
    {
        const std::lock_guard lock(s_->mutex);
        if (s_->gone) {
            error = "No such device";
            return false;
        }
        std::array<uint8_t, 65> r{};
        std::copy(report, report + std::min<size_t>(size, 65), r.begin());
        s_->written.push_back(r);
        return true;
    }
    int read(uint8_t* report, size_t size, int timeoutMs, std::string& error) override
    {
        {
            const std::lock_guard lock(s_->mutex);
            if (s_->gone) {
                error = "No such device";
                return -1;
            }
            if (!s_->reads.empty()) {
                const auto r = s_->reads.front();
                s_->reads.pop_front();
                std::copy(r.begin(), r.begin() + std::min<size_t>(size, 65), report);
                return int(std::min<size_t>(size, 65));
            }
            if (!s_->silent)
                return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return 0;
    }

private:
    std::shared_ptr<FakeHidState> s_;
};

class FakeHidTransport final : public HidTransport {
public:
    std::shared_ptr<FakeHidState> state = std::make_shared<FakeHidState>();
    std::vector<std::string> present;
    std::string openError; // set: the device refuses to open with this reason

    std::vector<std::string> find(uint16_t vendor, uint16_t product) override
    {
        const std::lock_guard lock(state->mutex);
        ++state->findCalls;
        if (vendor != 0x04d8 || product != 0x003f)
            return {};
        return present;
    }
    std::unique_ptr<HidDevice> open(const std::string& path, std::string& error) override
    {
        if (!openError.empty() || std::find(present.begin(), present.end(), path) == present.end()) {
            error = openError.empty() ? "No such file or directory" : openError;
            return nullptr;
        }
        return std::make_unique<FakeHidDevice>(state);
    }
};
