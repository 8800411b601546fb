// Feeds arbitrary text to the FPGA descriptor reader: nothing may crash, and a record it accepts
// has its pair lists within their bounds.
#include "machine/loader/pfdfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    FpgaDescriptor d;
    PfdHostSettings host;
    std::string warnings;
    if (parsePfdText(text, d, host, &warnings)) {
        if (d.mech_lines.count > 8 || d.hopper_return_bits.count > 2 || d.hopper_motor_bits.count > 2)
            std::abort();
        for (int i = 0; i < d.mech_lines.count; ++i)
            if (d.mech_lines.bits[i] > 7)
                std::abort();
    }
    return 0;
}
