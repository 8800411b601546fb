/*
 * Lists the files a shipped game needs and copies those that are missing from the user's folder or
 * older there. Reading the game file yields paths relative to its folder, and the same relative
 * paths are used on both sides, so the copy keeps the folder's shape. A failed file does not stop
 * the rest as long as a copied game file exists.
 */
#include "machine/loader/usercopy.h"

#include "base/files.h"
#include "machine/loader/gamefile.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace gamecopy {

namespace fs = std::filesystem;

namespace {

// The files of the game's folder it needs, as paths relative to that folder.
std::vector<fs::path> filesOfGame(const fs::path& game, std::string& problem)
{
    GameFileInfo info;
    GameFileConfig config;
    std::string why;
    if (!readGameFile(game.string(), info, config, &why)) {
        problem = game.string() + " cannot be read: " + why;
        return {};
    }
    // The game file goes first, so a successful list is never empty, and refreshUserCopy can take
    // an empty one as failure. It is also copied before anything else.
    std::vector<fs::path> files{game.filename()};
    const fs::path folder = game.parent_path();
    auto add = [&](const std::string& named) {
        if (named.empty())
            return;
        std::error_code ec;
        // For the folder /g/demo, the name /g/demo/../outside.bin becomes ../outside.bin and is
        // passed over.
        const fs::path relative = fs::path(named).lexically_relative(folder);
        if (relative.empty() || *relative.begin() == ".." || relative.is_absolute())
            return;
        // A file that is named but not there is left out without reporting a problem.
        if (fs::is_regular_file(folder / relative, ec))
            files.push_back(relative);
    };
    for (const auto* list : {&info.romFiles, &info.videoRomFiles, &info.diskFiles, &info.slaveRomFiles,
                             &info.extraRomFiles, &info.dotRomFiles, &info.soundRomFiles}) {
        for (const std::string& name : *list)
            add(name);
    }
    add(info.layoutPath);
    add(info.cfImagePath);
    std::error_code ec;
    const fs::path assets = folder / "assets";
    if (fs::is_directory(assets, ec)) {
        // The error_code forms keep a folder that can't be read from throwing; the walk then ends
        // with the files found so far.
        for (auto it = fs::recursive_directory_iterator(assets, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec))
                files.push_back(it->path().lexically_relative(folder));
        }
    }
    return files;
}

bool copyWhole(const fs::path& from, const fs::path& to, std::string& problem)
{
    std::string bytes;
    if (!vorn::readWholeFile(from.string(), bytes)) {
        problem = from.string() + " cannot be read";
        return false;
    }
    std::error_code ec;
    // The error is not looked at here, because a folder that could not be made shows up as a
    // failed write below.
    fs::create_directories(to.parent_path(), ec);
    if (!vorn::writeFileAtomic(to.string(), bytes)) {
        problem = to.string() + " cannot be written";
        return false;
    }
    return true;
}

} // namespace

Result refreshUserCopy(const std::string& shippedGame, const std::string& targetFolder)
{
    Result r;
    const fs::path game = fs::path(shippedGame).lexically_normal();
    const std::vector<fs::path> files = filesOfGame(game, r.problem);
    if (files.empty())
        return r;
    const fs::path from = game.parent_path(), to = fs::path(targetFolder);
    for (const fs::path& relative : files) {
        std::error_code ec, ecCopy;
        const fs::path source = from / relative, copy = to / relative;
        const auto shippedTime = fs::last_write_time(source, ec);
        const auto copyTime = fs::last_write_time(copy, ecCopy);
        // Equal times keep the user's copy, as does a shipped time that can't be read. A copy
        // whose time can't be read, normally because it is missing, is written.
        if (!ecCopy && (ec || shippedTime <= copyTime))
            continue;
        if (!copyWhole(source, copy, r.problem)) {
            // A copy that is there plays on; without one there is nothing to play.
            if (!fs::is_regular_file(to / game.filename(), ec))
                return r;
            continue;
        }
        ++r.copied;
    }
    // A path can be returned together with a problem, when some file failed but the game file is
    // in place.
    r.gamePath = (to / game.filename()).string();
    return r;
}

} // namespace gamecopy
