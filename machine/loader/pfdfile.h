#pragma once
// The FPGA descriptor file of a PLUTO5 game (".pfd" beside its ".gam"): JSON-shaped text read as
// plain text. Keys are found by substring search, so nesting, order and other text do not matter;
// a value that does not read falls back to its key's default. Besides the descriptor it sets three
// host settings: the 16-segment VFD flag, the pulsed switches and the coin pulse length.
#include "drivers/pluto5fpga.h"

#include <array>
#include <string>
#include <string_view>

struct PfdHostSettings {
    bool seg16 = false;
    std::array<bool, 128> pulseSwitches{};
    int coinPulseMs = 100;
};

// False (record and settings untouched) when the text is shorter than 10 bytes or names no
// "xcra_off"; warnings go to `warnings`, one line each.
bool parsePfdText(std::string_view text, FpgaDescriptor& record, PfdHostSettings& host,
                  std::string* warnings = nullptr);
// Reads the file whole and parses it; false also when it cannot be opened.
bool readPfdFile(const std::string& path, FpgaDescriptor& record, PfdHostSettings& host);
// The descriptor's path from the game file's: its extension replaced by ".pfd".
std::string pfdPathFor(const std::string& gamePath);
