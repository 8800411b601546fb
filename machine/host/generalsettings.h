#pragma once
// The program's general settings read as numbers or flags, with their built-in defaults, over the
// settings store.
#include <span>
#include <string>
#include <string_view>

namespace vorn {

struct GeneralSetting {
    const char* name;
    int defaultValue;
};

// The 45 general settings in their fixed order.
std::span<const GeneralSetting> generalSettings();

// The stored value of a setting as a number: "true"/"True" 1, "false"/"False" 0, any other text
// its leading decimal digits (0 when none). A setting that is absent or stored empty reads as its
// default from the table, a name outside the table as 0. Read afresh at every call.
int readSettingFlag(std::string_view name);
// Stores the value's decimal text. False when the store refused it.
bool writeSettingInt(std::string_view name, int value);

// The output gain chosen for a platform, stored under "outputGainDb/" + its System name in whole
// decibels from -24 to 48. Reading gives 0 for none, for text that holds no number and for an
// empty name; values outside the range read as its nearest end.
constexpr int kMinOutputGainDb = -24, kMaxOutputGainDb = 48;
std::string outputGainSetting(std::string_view system);
int storedOutputGainDb(std::string_view system);
bool storeOutputGainDb(std::string_view system, int db);
// The factor of a gain in decibels: 10^(dB/20).
float outputGainFactor(int db);

} // namespace vorn
