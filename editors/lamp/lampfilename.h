#pragma once
// The names of the lamp picture files the lamp export window writes, "x_y_lamp_State_k.bmp", read
// back without the C library's scanf: every number is checked, so a name whose number does not
// fit 32 bits is simply not a lamp file. Qt-free so that it runs under the sanitizers and the
// fuzzer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lampfile {

struct Name {
    std::int32_t x = 0, y = 0;
    std::int32_t lamp = 0; // the lamp number of the state
    std::string state;     // up to 255 bytes, up to the next underscore
    // The sequence number after the state, when the name carries a readable one.
    std::optional<std::int32_t> sequence;
};

// Reads "%d_%d_%d_<state>_%d" from the start of the name: each number after optional white
// space, one sign and at least one digit, the state one to 255 bytes other than '_'. nullopt
// when the first four fields are not all there or any number read overflows.
std::optional<Name> parseName(std::string_view name);

// The state names of the files by state index 0 (Off) to 4 (On4); -1 for any other text.
int stateIndex(std::string_view state);

} // namespace lampfile
