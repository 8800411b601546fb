#pragma once
// The program's general settings read as numbers or flags, with their built-in defaults, over the
// settings store.
#include <span>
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

} // namespace vorn
