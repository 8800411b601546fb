#pragma once
// A diagnostics family switched on by one environment variable, read once and cached, so that
// asking costs one relaxed load on a hot path.
#include <atomic>
#include <optional>
#include <string>

namespace vorn {

// True when the variable is set to something other than "" or "0".
bool environmentFlag(const char* name);

// The variable's text, or nothing when it is not set.
std::optional<std::string> environmentText(const char* name);

class DiagSwitch {
public:
    explicit constexpr DiagSwitch(const char* variable) : variable_(variable) {}
    DiagSwitch(const DiagSwitch&) = delete;
    DiagSwitch& operator=(const DiagSwitch&) = delete;

    bool on() const
    {
        int s = state_.load(std::memory_order_relaxed);
        if (s == kUnread) {
            s = environmentFlag(variable_) ? kOn : kOff;
            state_.store(s, std::memory_order_relaxed);
        }
        return s == kOn;
    }
    const char* variable() const { return variable_; }

private:
    static constexpr int kUnread = 0, kOff = 1, kOn = 2;
    const char* variable_;
    mutable std::atomic<int> state_{kUnread};
};

} // namespace vorn
