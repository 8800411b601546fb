#pragma once
// The user data folder (logs, diagnostics, the user's library, copied sound samples) and the
// error log every subsystem appends one line per problem to. Folders given back end with "/".
#include <string>
#include <string_view>

namespace vorn {

// "VORN_USER_DATA_DIR" when set and not empty (read at every call, created when missing);
// otherwise "$XDG_DATA_HOME/VORN Desktop/" (fallback "~/.local/share/VORN Desktop/"), set up
// once per process; the program folder when neither XDG_DATA_HOME nor HOME is usable.
std::string userDataDir();
// Keeps the value of "VORN_USER_DATA_DIR" for userDataDir, so that the folder the user named
// still holds after the start-up clean-up removes the variable from the environment.
void keepUserDataOverride();
// Makes a relative "VORN_USER_DATA_DIR" absolute against the current folder, in the environment
// itself, so that a later change of folder does not move the user data. Called once at start.
void anchorUserDataOverride();
// The "diagnostics" folder of the user data folder, created when missing.
std::string diagnosticsFolder();
// Logs folder + "vorn_errors.log"; nothing is created.
std::string errorLogPath();

// True for runs driven by a script or a test, which save nothing: "TAMB_FORMSTEST" or
// "TAMB_UITEST" set without "VORN_TEST_SAVES", or "TAMB_SHOT", "TAMB_DETERMINISTIC" or
// "VORN_SET_SHOT" set, or "TAMB_TOUCH_SHOT" with the touch shell asked for. Read on first use
// and kept; the start-up clean-up of the developer environment decides it again once it has
// run, so that a switch it removed counts for nothing.
bool isScriptedRun();
// The switches that make this a scripted run, joined by ", "; empty for an ordinary run.
std::string scriptedRunSwitches();
// Reads the scripted-run switches again and keeps the answer: the clean-up's last step.
void decideScriptedRun();
// Called first by a program whose start-up clean-up is still to come: until it has run, a switch
// counts for a scripted run only with developer features already on, which is when the clean-up
// is sure to keep it, and no answer is kept.
void cleanUpFollows();
// Forgets the kept answer, so that the next isScriptedRun() reads the environment again. For
// tests that change those variables within one process.
void rereadScriptedRun();
// False when nothing may be written into the user data folder: a scripted run that did not
// name a folder of its own through "VORN_USER_DATA_DIR".
bool mayWriteUserData();

// Appends "<local time> pid <id>  <message>" to the error log, starting a new file with the
// header line. Safe from any thread and process; failures are silently skipped.
void logError(std::string_view message);
// The same line in any run, a scripted one without a folder of its own included: for the one line
// that says why such a run saves nothing.
void logErrorInAnyRun(std::string_view message);
void setLogHeader(std::string_view text);
std::string logHeader();
// Size past which the log moves to "vorn_errors.1.log" before the next line.
constexpr long long kErrorLogLimit = 262144;

// Write probe: creates and deletes "vorn_write_test_<pid>.tmp" in the folder.
bool isFolderWritable(std::string_view folder);
// True when folder + "DefaultSounds" is a real folder (no link, no mount point) directly
// holding at least one ".wav" file (any letter case).
bool hasDefaultSounds(std::string_view folder);
std::string soundsFolder();
bool defaultSoundsInstalled();
std::string soundsTargetFolder();
// Copies the ".wav" files directly in source into base + "DefaultSounds". The number copied,
// or -1 with the error text set.
int copyDefaultSounds(std::string_view source, std::string_view base, std::string* error);

} // namespace vorn
