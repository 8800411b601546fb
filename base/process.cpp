#include "base/process.h"

#include "base/files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace vorn {

namespace {

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string readLink(const std::string& path)
{
    std::string buf(4096, '\0');
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0)
        return {};
    buf.resize(static_cast<std::size_t>(n));
    // A program replaced while it runs still counts as that program.
    constexpr std::string_view kDeleted = " (deleted)";
    if (buf.ends_with(kDeleted))
        buf.resize(buf.size() - kDeleted.size());
    return buf;
}

} // namespace

std::vector<std::uint32_t> otherInstances(std::string_view procFolder, std::string_view ownPath,
                                          std::uint32_t ownId)
{
    std::vector<std::uint32_t> ids;
    std::string ownName = fileNameOf(ownPath);
    if (ownName.empty())
        return {ownId};
    std::string folder = withTrailingSeparator(procFolder);
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return {ownId};
    while (dirent* e = ::readdir(d)) {
        char* end = nullptr;
        unsigned long id = std::strtoul(e->d_name, &end, 10);
        if (!e->d_name[0] || *end || id == 0 || id > UINT32_MAX)
            continue;
        // Processes of other users do not show their program; they cannot be our copies to
        // talk to either.
        std::string exe = readLink(folder + e->d_name + "/exe");
        if (!exe.empty() && sameNameIgnoringCase(fileNameOf(exe), ownName))
            ids.push_back(static_cast<std::uint32_t>(id));
    }
    ::closedir(d);
    if (std::find(ids.begin(), ids.end(), ownId) == ids.end())
        ids.push_back(ownId);
    return ids;
}

std::vector<std::uint32_t> otherInstances()
{
    return otherInstances("/proc", moduleFilePath(), static_cast<std::uint32_t>(::getpid()));
}

int sessionEndKind(const WindowMessage* message)
{
    if (!message)
        return 0;
    switch (message->message) {
    case kQueryEndSession: return 2;
    case kEndSession: return message->wParam != 0 ? 2 : 0;
    case kPowerBroadcast: return message->wParam == kPowerSuspend ? 1 : 0;
    default: return 0;
    }
}

} // namespace vorn
