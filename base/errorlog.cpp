/*
 * Decides where the user's files live, whether this run may write there, and appends problems to a
 * log in that folder. A folder named by variable wins over the desktop's default one and permits
 * writing even in a scripted run; without it, a scripted run leaves the default folder alone. The
 * scripted-run answer is kept under a mutex with an atomic copy for quick reads, and it is settled
 * once the environment clean-up has finished. The sound functions look for and install
 * DefaultSounds in the base folder or the user data folder.
 */
#include "base/errorlog.h"

#include "base/devswitches.h"
#include "base/diagswitch.h"
#include "base/files.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

namespace {

constexpr const char* kFolderName = "VORN Desktop";

std::string envText(const char* name)
{
    return environmentText(name).value_or("");
}

// mkdir -p. Failures are not reported: a later open of a file inside finds them.
void makeFolders(const std::string& folder, mode_t mode = 0777)
{
    // Each prefix that ends before a slash is made in turn: "/a/b" gives "/a", then "/a/b".
    // Starting at 1 skips the empty prefix before a leading slash, and folders that already exist
    // simply fail.
    std::string path = toHostPath(folder);
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/')
            (void)::mkdir(path.substr(0, i).c_str(), mode);
    }
}

// A folder in its own right: not a link to one, and not another file system mounted there.
bool isRealFolder(const std::string& folder)
{
    std::string path = toHostPath(folder);
    // With a trailing slash, lstat would follow a link and report the folder behind it.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    struct stat parent {};
    if (::stat((path + "/..").c_str(), &parent) != 0)
        return false;
    // A folder on which another file system is mounted has a different device number from its
    // parent.
    return parent.st_dev == st.st_dev || parent.st_ino == st.st_ino;
}

bool isWavName(const std::string& name)
{
    std::string ext = std::filesystem::path(name).extension().string();
    // The cast matters: tolower is undefined for the negative values a plain char may hold.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".wav";
}

bool isRegularFollowing(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The default folder: where the desktop keeps per-user data, seeded once from the library
// beside the program.
std::string userDataSetUp()
{
    std::string base = envText("XDG_DATA_HOME");
    // The desktop's rules ignore a relative XDG_DATA_HOME.
    if (base.empty() || base.front() != '/') {
        std::string home = envText("HOME");
        // With HOME "/home/u" this leads to "/home/u/.local/share/VORN Desktop/". A missing or
        // relative HOME leaves the base empty, and the program's own folder is used instead.
        base = home.empty() || home.front() != '/' ? std::string()
                                                   : withTrailingSeparator(home) + ".local/share";
    }
    if (base.empty())
        return programFolder();
    std::string folder = withTrailingSeparator(withTrailingSeparator(base) + kFolderName);
    // A scripted run still learns the path, but nothing is created or copied.
    if (!mayWriteUserData())
        return folder;
    struct stat st {};
    // Must be asked before makeFolders creates the folder. The library is copied only for a new
    // folder, so one the user has since deleted does not come back.
    bool isNew = ::stat(folder.c_str(), &st) != 0;
    makeFolders(folder, 0700);
    std::string library = programFolder() + "library";
    struct stat lib {};
    if (isNew && !programFolder().empty() && ::stat(library.c_str(), &lib) == 0 && S_ISDIR(lib.st_mode)) {
        std::error_code ec;
        std::filesystem::copy(
            library, folder + "library",
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, ec);
    }
    return folder;
}

std::mutex& headerMutex()
{
    static std::mutex m;
    return m;
}
std::string& headerText()
{
    static std::string h;
    return h;
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    // write may take only part of the text, so the loop goes on from what is done; an interrupted
    // call is repeated.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

namespace {

// Lists the switches that make a run scripted, such as "TAMB_SHOT, VORN_SET_SHOT". Being set is
// enough, even to "0". VORN_TEST_SAVES takes the two test switches out of the count, so such a
// test run can save like an ordinary one.
std::string scriptedSwitchesNow()
{
    std::string names;
    auto add = [&names](const char* name) {
        if (environmentSet(name))
            names += (names.empty() ? "" : ", ") + std::string(name);
    };
    if (!environmentSet("VORN_TEST_SAVES")) {
        add("TAMB_FORMSTEST");
        add("TAMB_UITEST");
    }
    add("TAMB_SHOT");
    add("TAMB_DETERMINISTIC");
    add("VORN_SET_SHOT");
    // A touch shot is a picture of the touch shell: without it the switch does nothing.
    if (touchUiRequested())
        add("TAMB_TOUCH_SHOT");
    return names;
}

std::mutex& scriptedMutex()
{
    static std::mutex m;
    return m;
}
std::optional<std::string>& scriptedSwitches()
{
    static std::optional<std::string> names;
    return names;
}
// The answer for the hot paths that ask: 0 not decided yet, 1 ordinary, 2 scripted.
std::atomic<int> scriptedState{0};

void keepScriptedSwitches(std::string names)
{
    // The caller holds scriptedMutex. The state is worked out before the move, which may leave
    // names empty.
    scriptedState.store(names.empty() ? 1 : 2, std::memory_order_release);
    scriptedSwitches() = std::move(names);
}

// True from cleanUpFollows until decideScriptedRun; meanwhile answers are given but not kept.
std::atomic<bool> cleanUpPending{false};

} // namespace

void cleanUpFollows()
{
    cleanUpPending.store(true);
}

std::string scriptedRunSwitches()
{
    std::lock_guard lock(scriptedMutex());
    if (scriptedSwitches())
        return *scriptedSwitches();
    // Asked before the clean-up (the first settings read sets up the user data folder): the
    // switches count only where the clean-up is sure to leave them, and nothing is kept yet.
    if (cleanUpPending.load())
        return zidFeaturesEnabled() ? scriptedSwitchesNow() : std::string();
    keepScriptedSwitches(scriptedSwitchesNow());
    return *scriptedSwitches();
}

bool isScriptedRun()
{
    // Once decided, the answer comes from the atomic alone, without the mutex or the list of
    // names.
    const int state = scriptedState.load(std::memory_order_acquire);
    if (state != 0)
        return state == 2;
    return !scriptedRunSwitches().empty();
}

void decideScriptedRun()
{
    // Replaces any answer kept earlier, so the environment as it stands after the clean-up has the
    // last word.
    std::lock_guard lock(scriptedMutex());
    cleanUpPending.store(false);
    keepScriptedSwitches(scriptedSwitchesNow());
}

void rereadScriptedRun()
{
    std::lock_guard lock(scriptedMutex());
    // Forgets the decision; the next question reads the environment again.
    scriptedSwitches().reset();
    scriptedState.store(0, std::memory_order_release);
}

namespace {

std::mutex& overrideMutex()
{
    static std::mutex m;
    return m;
}
std::string& keptOverride()
{
    static std::string folder;
    return folder;
}

// The folder the user named: the variable while it is set, else what it held when the start-up
// clean-up of the developer environment removed it.
std::string userDataOverride()
{
    std::string own = envText("VORN_USER_DATA_DIR");
    if (!own.empty())
        return own;
    std::lock_guard lock(overrideMutex());
    return keptOverride();
}

} // namespace

void keepUserDataOverride()
{
    // Stores an empty text too when the variable is unset, so a second call after the variable was
    // removed would lose the folder.
    std::string own = envText("VORN_USER_DATA_DIR");
    std::lock_guard lock(overrideMutex());
    keptOverride() = std::move(own);
}

void anchorUserDataOverride()
{
    const std::string own = envText("VORN_USER_DATA_DIR");
    if (own.empty() || own.front() == '/')
        return;
    std::error_code ec;
    // Ties a relative folder to the current one: "data" under "/home/u" becomes "/home/u/data", so
    // a later change of directory does not move it. On failure the variable stays as it was. Since
    // setenv is not safe beside other threads reading the environment, call this early.
    const std::filesystem::path absolute = std::filesystem::absolute(toHostPath(own), ec);
    if (!ec)
        ::setenv("VORN_USER_DATA_DIR", absolute.lexically_normal().string().c_str(), 1);
}

bool mayWriteUserData()
{
    return !userDataOverride().empty() || !isScriptedRun();
}

std::string userDataDir()
{
    // The named folder is looked up at every call and can change, while the default is set up
    // once, by the first call that needs it.
    std::string own = userDataOverride();
    if (!own.empty()) {
        makeFolders(own);
        return withTrailingSeparator(own);
    }
    static const std::string folder = userDataSetUp();
    return folder;
}

std::string diagnosticsFolder()
{
    std::string folder = userDataDir() + "diagnostics/";
    // The path is returned in either case; only making the folder depends on the permission.
    if (mayWriteUserData())
        makeFolders(folder);
    return folder;
}

std::string errorLogPath()
{
    return userDataDir() + "logs/vorn_errors.log";
}

void setLogHeader(std::string_view text)
{
    std::lock_guard lock(headerMutex());
    headerText() = std::string(text);
}

std::string logHeader()
{
    std::lock_guard lock(headerMutex());
    return headerText();
}

void logError(std::string_view message)
{
    // A scripted run without a named folder drops the message.
    if (mayWriteUserData())
        logErrorInAnyRun(message);
}

void logErrorInAnyRun(std::string_view message)
{
    const std::string logs = toHostPath(userDataDir() + "logs/");
    makeFolders(logs);
    const std::string path = logs + "vorn_errors.log";

    char stamp[32] = "";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string line =
        std::string(stamp) + " pid " + std::to_string(static_cast<unsigned>(::getpid())) + "  ";
    // One line per problem: a message carrying line breaks must not start lines of its own.
    for (char c : message)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';

    // Threads and other copies of the program log at the same time: rotation, the header and
    // the line happen under one lock, and each line goes out in one appending write.
    int lock = ::open((logs + "vorn_errors.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The lock has its own file because the log is replaced on rotation, and a lock on it would go
    // with the old file. Each call opens the file anew, so flock also keeps threads of one process
    // apart. If it cannot be opened, the line is written without a lock.
    if (lock >= 0) {
        while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    struct stat st {};
    // Done before the log is opened, so that the descriptor belongs to the fresh file and not to
    // the rotated one.
    if (::stat(path.c_str(), &st) == 0 && st.st_size > kErrorLogLimit)
        replaceFile(path, logs + "vorn_errors.1.log");
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        std::string text;
        struct stat now {};
        std::string header = logHeader();
        // Size 0 means the log is new or was just rotated, so the header goes out ahead of the
        // line in the same write.
        if (::fstat(fd, &now) == 0 && now.st_size == 0 && !header.empty())
            text = header + "\n";
        text += line;
        (void)writeAll(fd, text);
        ::close(fd);
    }
    // Closing the descriptor releases the lock.
    if (lock >= 0)
        ::close(lock);
}

bool isFolderWritable(std::string_view folder)
{
    if (folder.empty())
        return false;
    // Creating a file is the test itself, which also covers read-only file systems. The process id
    // keeps two copies of the program from using the same name.
    std::string probe =
        withTrailingSeparator(folder) + "vorn_write_test_" + std::to_string(::getpid()) + ".tmp";
    std::FILE* f = openFileStr(probe, "wb");
    if (!f)
        return false;
    std::fclose(f);
    ::unlink(toHostPath(probe).c_str());
    return true;
}

bool hasDefaultSounds(std::string_view folder)
{
    // The name is appended directly, so folder must already end with a separator.
    std::string sounds = toHostPath(std::string(folder) + "DefaultSounds");
    if (!isRealFolder(sounds))
        return false;
    DIR* d = ::opendir(sounds.c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        // One sound is enough. A link to a regular file counts; a folder called "x.wav" does not.
        if (isWavName(name) && isRegularFollowing(sounds + "/" + name)) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

std::string soundsFolder()
{
    // The base folder wins when both hold sounds, and it is also the answer when neither does.
    std::string base = baseFolder();
    if (hasDefaultSounds(base))
        return base;
    std::string user = userDataDir();
    if (hasDefaultSounds(user))
        return user;
    return base;
}

bool defaultSoundsInstalled()
{
    return hasDefaultSounds(soundsFolder());
}

std::string soundsTargetFolder()
{
    std::string base = baseFolder();
    return isFolderWritable(base) ? base : userDataDir();
}

int copyDefaultSounds(std::string_view source, std::string_view base, std::string* error)
{
    // Fills in the reason when the caller wants one and gives the -1 that marks failure.
    auto fail = [error](std::string text) {
        if (error)
            *error = std::move(text);
        return -1;
    };
    std::string from = toHostPath(source);
    if (!isRealFolder(from))
        return fail("not a folder: " + std::string(source));
    std::string target = withTrailingSeparator(base) + "DefaultSounds";
    makeFolders(target);
    // makeFolders reports nothing, so its result is checked here; a link in the target's place is
    // refused as well.
    if (!isRealFolder(target))
        return fail("the folder could not be made: " + target);
    std::string to = toHostPath(target);
    DIR* d = ::opendir(from.c_str());
    if (!d)
        return 0;
    int copied = 0;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        std::string file = withTrailingSeparator(from) + name;
        if (!isWavName(name) || !isRegularFollowing(file))
            continue;
        std::string bytes;
        // The first failure ends the copying; files copied before it stay in the target.
        if (!readWholeFile(file, bytes) || !writeFileAtomic(to + "/" + name, bytes)) {
            ::closedir(d);
            return fail("a file could not be copied: " + name);
        }
        ++copied;
    }
    ::closedir(d);
    return copied;
}

} // namespace vorn
