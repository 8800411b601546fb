#pragma once
// Environment variables changed for one scope and put back as they were at its end, also when the
// test leaves early, in the reverse order, so that a variable set twice ends as it began. The one
// way a test changes the environment. Header-only, for the tests of every library.
#include "base/diagswitch.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class ScopedEnv {
public:
    ScopedEnv() = default;
    // Keeps NAME as it is for now, to be changed with set(value) and put back at the end.
    explicit ScopedEnv(const std::string& name) { save(name); }
    // One variable for the scope: set to VALUE, or unset when VALUE is null.
    ScopedEnv(const std::string& name, const char* value) { set(name, value); }
    ScopedEnv(const std::string& name, const std::string& value) { set(name, value.c_str()); }
    ~ScopedEnv()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            apply(it->first, it->second ? it->second->c_str() : nullptr);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // Sets the variable named at construction; null unsets it.
    void set(const char* value) const
    {
        if (!saved_.empty())
            apply(saved_.front().first, value);
    }
    // Sets (null: unsets) one more variable for the scope.
    void set(const std::string& name, const char* value)
    {
        save(name);
        apply(name, value);
    }
    void set(const std::string& name, const std::string& value) { set(name, value.c_str()); }
    void unset(const std::string& name) { set(name, nullptr); }

private:
    void save(const std::string& name) { saved_.emplace_back(name, vorn::environmentText(name.c_str())); }
    static void apply(const std::string& name, const char* value)
    {
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace testsupport
