#include "machine/base/diagswitch.h"

#include <cstdlib>
#include <cstring>

namespace vorn {

bool environmentFlag(const char* name)
{
    const char* v = name ? std::getenv(name) : nullptr;
    return v && *v && std::strcmp(v, "0") != 0;
}

} // namespace vorn

bool vorn::environmentText(const char* name, std::string& out)
{
    const char* v = name ? std::getenv(name) : nullptr;
    if (!v)
        return false;
    out = v;
    return true;
}
