#pragma once
// The settings store: named text values under one key per application, "Software\TAMB\" plus
// the application name, kept in an INI file in the user data folder. The older program's
// settings live under their own key in the same file and can be imported once asked.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QSettings;

namespace vorn {

// "VORN_SETTINGS_APP" when set and not empty, else "Zendry". Read once per process.
std::string settingsAppName();
// "Software\TAMB\" + settingsAppName(), fixed on first use.
std::string settingsKey();
// "VORN_TAMB_SETTINGS_KEY" when set and not empty, else "Software\HVK\TAMB". Read once.
std::string olderSettingsKey();
// The file holding every key: the user data folder's "settings.ini", fixed on first use (the
// start-up clean-up of the environment must not move it).
std::string settingsFilePath();

// Reads a value of the settings key. False, leaving out untouched, when it is absent or of a
// kind that is not text (binary, list).
bool settingsGet(std::string_view name, std::string& out);
// Writes a value as text. False when it could not be stored: no folder to write to, a file that
// cannot be read back (it is then left as it is), text that is not UTF-8, or a scripted run.
bool settingsSet(std::string_view name, std::string_view value);
// Reads a named value of any key ("Software\..."), as text: plain text and numbers as their
// decimal text; every other kind counts as absent.
bool readRegistryText(std::string_view subKey, std::string_view name, std::string& out);

// True when the older program's key holds at least one value.
bool hasOlderSettings();
constexpr unsigned kImportFailed = ~0u;
// Copies the older program's values this program lacks (never "DeveloperFeatures"); the
// number copied, or kImportFailed when the older key cannot be read. Names copied are
// appended to copied when given.
unsigned importOlderSettings(std::vector<std::string>* copied);

// What the store had to tell the user once (a settings file that could not be read and was set
// aside as "settings.ini.bad"), or empty; cleared by the call.
std::string takeSettingsNotice();

// Qt's view of the same key, for the parts of the program that keep typed values: a settings
// object on the same file with the settings key as its group.
[[nodiscard]] std::unique_ptr<QSettings> openSettings();

} // namespace vorn
