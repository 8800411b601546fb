#pragma once
// What this build of the program is: one constant record fixed when the program is built, and
// the version texts made from it (start banner, snapshots, About window).
#include <cstdint>
#include <string>

namespace vorn {

struct BuildInfo {
    const char* version;
    const char* channel;
    std::int32_t buildNumber;
    const char* commit;      // 40 hexadecimal digits
    const char* shortCommit; // its first 10
    bool dirty;              // the source had uncommitted changes
    const char* built;       // UTC, "2026-11-15T18:41:06Z"
    const char* platform;
    const char* snapshotFormat;
    const char* snapshotSchema; // 12 hexadecimal digits
};

const BuildInfo& buildInfo();
// Where the latest release of the program is offered; ends the text that refuses a game or
// layout made for a newer release.
inline constexpr const char* kProductWebAddress = "https://zendry.org/download";
// Where problem reports are sent when the player presses "Send to VORN".
inline constexpr const char* kReportAddress = "https://zendry.org/report/";
// "0.1.2 release build 2810 (0123456789)", "-dirty" inside the brackets when dirty.
std::string versionText();
std::string versionText(const BuildInfo& info);
// Seven lines for the About window, each ending with "\n".
std::string aboutVersionText();
std::string aboutVersionText(const BuildInfo& info);
// "---- VORN Desktop <versionText> <platform> ----": the error log's header line.
std::string startBanner();

} // namespace vorn
