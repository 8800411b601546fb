#include "machine/base/diagswitch.h"

#include <cstdlib>
#include <cstring>

namespace vorn {

bool environmentFlag(const char* name)
{
    const char* v = name ? std::getenv(name) : nullptr;
    return v && *v && std::strcmp(v, "0") != 0;
}

std::optional<std::string> environmentText(const char* name)
{
    const char* v = name ? std::getenv(name) : nullptr;
    if (!v)
        return std::nullopt;
    return std::string(v);
}

} // namespace vorn
