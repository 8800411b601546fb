#pragma once
// The developer-features switch and the start-up clean-up of the developer environment: for
// users without developer features every variable with a developer prefix is removed before
// anything reads it, so stray variables cannot change what the program does.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// On when "TAMB_ZID_FEATURES" is exactly "1" (read on first use) or set so afterwards.
bool zidFeaturesEnabled();
void setZidFeatures(bool on);
// Removes every environment variable whose name starts with a developer prefix (compared
// case-sensitively) unless the switch is on, then decides whether the run is a scripted one from
// what is left. Returns the number removed; their names go to removedNames when given. Call it
// once at start-up, before any other thread exists.
int clearDebugEnvironment(std::vector<std::string>* removedNames = nullptr);
// The developer prefixes in the order they are tried.
std::span<const std::string_view> developerPrefixes();
bool hasDeveloperPrefix(std::string_view name);

} // namespace vorn
