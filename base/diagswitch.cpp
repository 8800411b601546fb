/*
 * Answers each question about an environment variable through one helper around getenv, which
 * treats a null name as an unset variable. Nothing is cached here, so a change to the environment
 * shows at the next call.
 */
#include "base/diagswitch.h"

#include <cstdlib>
#include <cstring>

namespace vorn {

namespace {

// The one read of the process environment; every question about a variable is answered from it.
const char* environmentValue(const char* name)
{
    return name ? std::getenv(name) : nullptr;
}

} // namespace

bool environmentFlag(const char* name)
{
    const char* v = environmentValue(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

bool environmentSet(const char* name)
{
    return environmentValue(name) != nullptr;
}

bool environmentIsOne(const char* name)
{
    const char* v = environmentValue(name);
    return v && std::strcmp(v, "1") == 0;
}

bool environmentMeans(const char* name, EnvMeaning meaning)
{
    // NotZero leaves the switch and is answered by the last line, as is any value outside the
    // enum.
    switch (meaning) {
    case EnvMeaning::Set: return environmentSet(name);
    case EnvMeaning::One: return environmentIsOne(name);
    case EnvMeaning::NotZero: break;
    }
    return environmentFlag(name);
}

std::optional<std::string> environmentText(const char* name)
{
    const char* v = environmentValue(name);
    if (!v)
        return std::nullopt;
    return std::string(v);
}

bool touchUiRequested()
{
    const char* v = environmentValue("TAMB_TOUCH_UI");
    // atoi reads leading digits, so "2x" counts as 2 and "-1" also asks for the touch shell.
    return v && std::atoi(v) != 0;
}

} // namespace vorn
