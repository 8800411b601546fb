#pragma once
// The one way the program reads its environment. Diagnostics and behaviour variables are read
// here and nowhere else, so that each one's meaning is visible where it is asked: set at all,
// set to something other than "" or "0", or set to exactly "1". `DiagSwitch` and `DiagText` read
// once and cache, so that asking costs one relaxed load on a hot path.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace vorn {

// What turns a variable on.
enum class EnvMeaning {
    Set,     // set at all, even to ""
    NotZero, // set to something other than "" or "0"
    One,     // set to exactly "1"
};

// True when the variable is set to something other than "" or "0".
bool environmentFlag(const char* name);
// True when the variable is set at all, even to "".
bool environmentSet(const char* name);
// True when the variable is set to exactly "1".
bool environmentIsOne(const char* name);
bool environmentMeans(const char* name, EnvMeaning meaning);
// The variable's text, or nothing when it is unset. Read at every call.
std::optional<std::string> environmentText(const char* name);
// The touch shell was asked for: TAMB_TOUCH_UI read as a number is not 0 ("0", "" and text that
// is no number ask for nothing). Read at every call.
bool touchUiRequested();

class DiagSwitch {
public:
    constexpr DiagSwitch(const char* variable, EnvMeaning meaning) : variable_(variable), meaning_(meaning) {}
    DiagSwitch(const DiagSwitch&) = delete;
    DiagSwitch& operator=(const DiagSwitch&) = delete;

    bool on() const
    {
        int s = state_.load(std::memory_order_relaxed);
        if (s == kUnread) {
            s = environmentMeans(variable_, meaning_) ? kOn : kOff;
            state_.store(s, std::memory_order_relaxed);
        }
        return s == kOn;
    }
    const char* variable() const { return variable_; }
    // Reads the variable again at the next on(): for a switch asked many times within one
    // operation (a file's parse, say) that is read afresh at the operation's start.
    void refresh() const { state_.store(kUnread, std::memory_order_relaxed); }

private:
    static constexpr int kUnread = 0, kOff = 1, kOn = 2;
    const char* variable_;
    EnvMeaning meaning_;
    mutable std::atomic<int> state_{kUnread};
};

// A variable whose value matters (a folder, a number, a list), read on first use and kept.
class DiagText {
public:
    explicit constexpr DiagText(const char* variable) : variable_(variable) {}
    DiagText(const DiagText&) = delete;
    DiagText& operator=(const DiagText&) = delete;

    // The text, or nothing when the variable is unset.
    const std::optional<std::string>& value() const
    {
        std::call_once(once_, [this] { value_ = environmentText(variable_); });
        return value_;
    }
    bool isSet() const { return value().has_value(); }
    const char* variable() const { return variable_; }

private:
    const char* variable_;
    mutable std::once_flag once_;
    mutable std::optional<std::string> value_;
};

} // namespace vorn
