#pragma once
// The developer-features switch and the start-up clean-up of the developer environment: for
// users without developer features every variable with a developer prefix is removed before
// anything reads it, so stray variables cannot change what the program does.
#include <span>
#include <string_view>

namespace vorn {

// On when "TAMB_ZID_FEATURES" is exactly "1" (read on first use) or set so afterwards.
bool zidFeaturesEnabled();
void setZidFeatures(bool on);
// Removes every environment variable whose name starts with a developer prefix (compared
// case-sensitively) unless the switch is on. Returns the number removed. Call it once at
// start-up, before any other thread exists.
int clearDebugEnvironment();
// The developer prefixes in the order they are tried.
std::span<const std::string_view> developerPrefixes();
bool hasDeveloperPrefix(std::string_view name);

} // namespace vorn
