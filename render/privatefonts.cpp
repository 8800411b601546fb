/*
 * Finds font files on disk and hands them to a registrar. Both entry points, one for the program's
 * own fonts and one for a game's, run through registerFontFolder, which filters, sorts and counts;
 * they differ in how repeats are stopped, once per process for the first and once per file path
 * for the second. File system errors are taken as error codes, and a folder that cannot be opened
 * yields no fonts.
 */
#include "render/privatefonts.h"

#include "base/diagswitch.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace {

bool isFontFile(const fs::directory_entry& e)
{
    std::error_code ec;
    // Only regular files: a pipe or device with a font's name must not block or flood the reader.
    if (!e.is_regular_file(ec) || ec)
        return false;
    const auto size = e.file_size(ec);
    if (ec || size == 0 || size > kMaxFontFileBytes)
        return false;
    // Lower-cased before comparing, so "A.TTF" passes as well as "a.ttf".
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ttf" || ext == ".fon" || ext == ".pfb";
}

bool addToDatabase(const fs::path& p)
{
    return QFontDatabase::addApplicationFont(QString::fromStdString(p.string())) >= 0;
}

fs::path programDir()
{
    // Qt knows the application folder only once an application object exists; before that the link
    // of the running executable is read, and "." serves if that fails.
    if (QCoreApplication::instance() != nullptr)
        return fs::path(QCoreApplication::applicationDirPath().toStdString());
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec || !exe.has_parent_path() ? fs::path(".") : exe.parent_path();
}

} // namespace

std::vector<fs::path> privateFontCandidates(const fs::path& dir)
{
    std::vector<fs::path> out;
    std::string fromEnv = vorn::environmentText("TAMB_ZID_FONTS").value_or("");
    if (fromEnv.size() > 259)
        fromEnv.resize(259);
    out.emplace_back(fromEnv);
    out.push_back(dir / "Fonts");
    out.push_back(dir / "assets" / "fonts" / "zid");
    out.push_back(dir / ".." / ".." / "assets" / "fonts" / "zid");
    return out;
}

fs::path firstListableFolder(const std::vector<fs::path>& candidates)
{
    for (const auto& c : candidates) {
        // The environment entry is empty when the variable is unset; it is passed over here.
        if (c.empty())
            continue;
        std::error_code ec;
        fs::directory_iterator it(c, ec);
        // Being listable is enough: a folder without a single font still wins and ends the search.
        if (!ec)
            return c;
    }
    return {};
}

int registerFontFolder(const fs::path& folder, int limit, const FontRegistrar& registrar)
{
    int taken = 0;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return 0;
    std::vector<fs::path> files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (isFontFile(*it))
            files.push_back(it->path());
    }
    // Directory order is unspecified, so sorting fixes which files are taken when the limit cuts
    // the list short.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        if (limit >= 0 && taken >= limit)
            break;
        // A refused file does not use up the limit.
        if (registrar(f))
            ++taken;
    }
    return taken;
}

void registerPrivateFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const fs::path folder = firstListableFolder(privateFontCandidates(programDir()));
        if (!folder.empty())
            registerFontFolder(folder, kMaxPrivateFonts, addToDatabase);
    });
}

void registerLayoutFonts(const std::string& folderUtf8, const FontRegistrar& registrar)
{
    if (folderUtf8.empty())
        return;
    std::string folder = folderUtf8;
    // Trailing separators go so that "fonts/" and "fonts" give the same path strings in the set
    // below; a lone "/" stays.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    static std::mutex mutex;
    static std::set<std::string> registered;
    registerFontFolder(fs::path(folder), -1, [&registrar](const fs::path& p) {
        {
            // The lock covers only the set, not the registrar call. The path is entered before the
            // attempt, so a file that is refused is not offered again.
            std::lock_guard lock(mutex);
            if (!registered.insert(p.string()).second)
                return false;
        }
        return registrar ? registrar(p) : addToDatabase(p);
    });
}
