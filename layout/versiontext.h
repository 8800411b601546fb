#pragma once
// Dotted version texts ("1.2", "2.0.1-beta") compared number by number, and the text that
// refuses a game or layout made for a newer release of the program.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The numbers of a version text, at least three (missing ones 0). A number too large for 32
// bits stays at the largest one instead of wrapping.
std::vector<std::int32_t> parseVersion(std::string_view text);
// True when minimum is not empty and running is lower than it.
bool needsNewerVersion(std::string_view minimum, std::string_view running);
// "it needs VORN <minimum> or later (this is VORN <running>) - the latest version is at <web>",
// or "it needs a newer VORN ..." for an empty minimum.
std::string newerVersionMessage(std::string_view minimum, std::string_view running);
// This build's version text.
std::string runningVersion();
