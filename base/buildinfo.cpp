/*
 * Gathers the constants fixed at build time into one record and renders it as text. The overloads
 * that take a BuildInfo do the formatting; those without an argument pass this program's own
 * record, so both forms read alike.
 */
#include "base/buildinfo.h"

#include "base/buildstamp.h"

#include <cstdio>

namespace vorn {

namespace {

// Filled by position in the member order of BuildInfo, so two neighbours of the same type could be
// swapped without a compile error. The literal "1" lands in snapshotFormat.
constexpr BuildInfo kBuild = {
    ZENDRY_BUILD_VERSION,   ZENDRY_BUILD_CHANNEL,  ZENDRY_BUILD_NUMBER,
    ZENDRY_BUILD_COMMIT,    ZENDRY_BUILD_SHORT,    ZENDRY_BUILD_DIRTY,
    ZENDRY_BUILD_TIME,      ZENDRY_BUILD_PLATFORM, "1",
    ZENDRY_SNAPSHOT_SCHEMA,
};

} // namespace

const BuildInfo& buildInfo()
{
    return kBuild;
}

std::string versionText(const BuildInfo& info)
{
    char buf[160];
    // Holds 159 characters and the terminator; a longer text is cut there.
    std::snprintf(buf, sizeof buf, "%s %s build %d (%s%s)", info.version, info.channel,
                  static_cast<int>(info.buildNumber), info.shortCommit, info.dirty ? "-dirty" : "");
    return buf;
}

std::string versionText()
{
    return versionText(kBuild);
}

std::string aboutVersionText(const BuildInfo& info)
{
    std::string t;
    t += std::string("Version: ") + info.version + "\n";
    t += std::string("Channel: ") + info.channel + "\n";
    t += "Build: " + std::to_string(info.buildNumber) + "\n";
    t += std::string("Commit: ") + info.commit + (info.dirty ? " (uncommitted changes)" : "") + "\n";
    t += std::string("Built: ") + info.built + "\n";
    t += std::string("Platform: ") + info.platform + "\n";
    t += std::string("Save state: format ") + info.snapshotFormat + ", schema " + info.snapshotSchema + "\n";
    return t;
}

std::string aboutVersionText()
{
    return aboutVersionText(kBuild);
}

std::string startBanner()
{
    return "---- VORN Desktop " + versionText() + " " + kBuild.platform + " ----";
}

} // namespace vorn
