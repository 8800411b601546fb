#pragma once
// Sets or clears environment variables for one scope and puts back what was there, in the
// reverse order, so that a variable set twice ends as it began.
#include "machine/base/diagswitch.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace loadertest {

class EnvScope {
public:
    EnvScope() = default;
    // One variable for the scope: set to the value, or cleared when the value is null.
    EnvScope(const char* name, const char* value) { set(name, value); }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

    void set(const char* name, const char* value)
    {
        saved_.emplace_back(name, vorn::environmentText(name));
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvScope()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace loadertest
