// Cam profile texts: parsing never writes outside the 360 degrees, and formatting then parsing
// gives the same profile.
#include "em/model/emmodel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t profile[360] = {};
    z20em::parseCamProfile(std::string(reinterpret_cast<const char*>(data), size), profile);
    uint8_t back[360] = {};
    z20em::parseCamProfile(z20em::formatCamProfile(profile), back);
    if (std::memcmp(profile, back, sizeof profile) != 0)
        std::abort();
    return 0;
}
