// Broken and hostile game folders made from a copy of the demo's: each load runs in a child
// process, which must finish quickly, stay small, say what is wrong, and leave every file of the
// folder as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/testsupport/layoutbomb.h"
#include "base/testsupport/tempdir.h"
#include "demo/mpu4demo.h"
#include "drivers/mpu4.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define ZENDRY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENDRY_ASAN 1
#endif
#endif

// The address sanitizer keeps up to 256 MiB of freed memory in quarantine and pads every block,
// so its builds get room for that on top; a bomb still shows as gigabytes.
#ifdef ZENDRY_ASAN
constexpr long kPeakLimitKiB = 768 * 1024;
#else
constexpr long kPeakLimitKiB = 256 * 1024;
#endif
constexpr uid_t kNobody = 65534;

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A game folder: a copy of the demo's, made by the case into something broken.
struct Folder {
    testsupport::TempDir dir;
    std::string gamePath;

    Folder()
    {
        fs::copy_file(mpu4demo::gamePath(), dir.file("mpu4demo.gam"));
        fs::copy_file(mpu4demo::imagePath(), dir.file("mpu4demo.bin"));
        fs::copy_file(mpu4demo::layoutPath(), dir.file("mpu4demo.kpw"));
        gamePath = dir.file("mpu4demo.gam");
    }
    std::string file(const std::string& name) const { return dir.file(name); }
    void replace(const std::string& name, const std::function<void(const std::string&)>& make) const
    {
        fs::remove(file(name));
        make(file(name));
    }
    void addLine(const std::string& line) const { writeFile(gamePath, readFile(gamePath) + line + "\n"); }
};

void makeFifo(const std::string& path)
{
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}
void makeFolder(const std::string& path)
{
    fs::create_directory(path);
}
void makeZero(const std::string& path)
{
    fs::create_symlink("/dev/zero", path);
}
void makeLoop(const std::string& path)
{
    fs::create_symlink(fs::path(path).filename().string() + ".loop", path);
    fs::create_symlink(fs::path(path).filename(), path + ".loop");
}
void makeSparse(const std::string& path, std::uint64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

// A layout container that unpacks to 550 MiB from about half a megabyte.
void makeBomb(const std::string& path)
{
    const std::string bomb = testsupport::layoutBombBytes();
    ASSERT_FALSE(bomb.empty());
    writeFile(path, bomb);
}

// What a file is, and for regular ones what they hold: enough to tell that nothing wrote it.
struct FileState {
    char kind = '?';
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::string link;
    std::uint32_t crc = 0;
    bool operator==(const FileState&) const = default;
};

std::map<std::string, FileState> folderState(const std::string& folder)
{
    std::map<std::string, FileState> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        struct stat st {};
        const std::string p = e.path().string();
        if (::lstat(p.c_str(), &st) != 0)
            continue;
        FileState s;
        s.kind = S_ISREG(st.st_mode) ? 'f' : S_ISDIR(st.st_mode) ? 'd' : S_ISLNK(st.st_mode) ? 'l' : 'o';
        s.size = static_cast<std::uint64_t>(st.st_size);
        s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (s.kind == 'l')
            s.link = fs::read_symlink(p).string();
        // Whole contents of the ordinary files; the sparse giants are told by size and time.
        if (s.kind == 'f' && s.size <= (64u << 20)) {
            const std::string bytes = readFile(p);
            s.crc = static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        }
        out[e.path().filename().string()] = s;
    }
    return out;
}

struct ChildResult {
    bool finished = false;
    bool loaded = false;
    double seconds = 0;     // processor time
    double wallSeconds = 0; // a blocked open sleeps: only the wall clock shows it
    long peakKiB = 0;
    std::string text; // the load error, missing files, warnings and the console output
};

// Loads the game in a child process; the child reports through files outside the game folder.
ChildResult loadInChild(const std::string& gamePath, bool asNobody)
{
    testsupport::TempDir out;
    const std::string report = out.file("report");
    const std::string console = out.file("console");
    ChildResult r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int con = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int rep = ::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (con < 0 || rep < 0)
            ::_exit(3);
        ::dup2(con, 1);
        ::dup2(con, 2);
        ::alarm(60); // a hang ends the child; the parent sees it unfinished
        if (asNobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(4);
        installGameLoader();
        MachineHost& m = defaultMachine();
        const bool ok = m.loadGame(gamePath);
        std::string text = (ok ? "LOADED\n" : "FAILED\n") + m.lastLoadError() + "\n";
        for (const std::string& s : m.missingFiles())
            text += "missing: " + s + "\n";
        for (const std::string& s : loaderState(m).warnings)
            text += "warning: " + s + "\n";
        if (ok) {
            char state[160];
            std::snprintf(state, sizeof state, "game \"%s\" system \"%s\" reel 0 steps %d nvram %02x%02x\n",
                          m.gameName().c_str(), m.systemName().c_str(), m.reelSteps(0),
                          m.board.persistence.nvram ? m.board.persistence.nvram[0] : 0,
                          m.board.persistence.nvram
                              ? m.board.persistence.nvram[m.board.persistence.nvramLength - 1]
                              : 0);
            text += state;
            m.runSlice(MPU4_20::kClock / 10);
        }
        std::fflush(stdout);
        std::fflush(stderr);
        (void)!::write(rep, text.data(), text.size());
        ::_exit(0);
    }
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // The child's own processor time, not the wall clock: a refusal that reads or builds too much
    // shows there, while a machine busy with other work does not.
    r.seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.peakKiB = usage.ru_maxrss;
    const std::string rep = readFile(report);
    r.loaded = rep.starts_with("LOADED");
    r.text = rep + readFile(console);
    return r;
}

struct Case {
    const char* name;
    std::function<void(Folder&)> make;
    const char* message; // a fragment of what the user is told
    bool loads;
    bool quick = false;           // must finish within a second of processor time
    bool asNobody = false;        // needs a user the permissions apply to
    const char* absent = nullptr; // and what it must not be told
};

std::vector<Case> cases()
{
    auto inPlaceOf = [](const char* name, void (*make)(const std::string&)) {
        return [name, make](Folder& f) { f.replace(name, make); };
    };
    auto withSound = [](void (*make)(const std::string&)) {
        return [make](Folder& f) {
            f.addLine("Sound sound.bin");
            make(f.file("sound.bin"));
        };
    };
    auto ramAs = [](void (*make)(const std::string&)) {
        return [make](Folder& f) { make(f.file("mpu4demo.ram")); };
    };
    std::vector<Case> list = {
        {"FIFO as the game file", inPlaceOf("mpu4demo.gam", makeFifo),
         "the game file (.gam) mpu4demo.gam is not a regular file", false, true},
        {"FIFO as the ROM", inPlaceOf("mpu4demo.bin", makeFifo), "ROM mpu4demo.bin (not a regular file)",
         true, true},
        {"FIFO as the RAM file", ramAs(makeFifo), "mpu4demo.ram is not a regular file", true, true},
        {"FIFO as a sound ROM", withSound(makeFifo), "Sound ROM sound.bin (not a regular file)", true, true},
        {"FIFO as the layout", inPlaceOf("mpu4demo.kpw", makeFifo),
         "the layout mpu4demo.kpw cannot be read: it is not a regular file", true, true},
        {"folder as the game file", inPlaceOf("mpu4demo.gam", makeFolder),
         "the game file (.gam) mpu4demo.gam is not a regular file", false},
        {"folder as the ROM", inPlaceOf("mpu4demo.bin", makeFolder), "ROM mpu4demo.bin (not a regular file)",
         true},
        {"folder as the RAM file", ramAs(makeFolder), "mpu4demo.ram is not a regular file", true},
        {"folder as a sound ROM", withSound(makeFolder), "Sound ROM sound.bin (not a regular file)", true},
        {"folder as the layout", inPlaceOf("mpu4demo.kpw", makeFolder),
         "Layout mpu4demo.kpw (not a regular file)", true},
        {"/dev/zero as the game file", inPlaceOf("mpu4demo.gam", makeZero),
         "the game file (.gam) mpu4demo.gam is not a regular file", false},
        {"/dev/zero as the ROM", inPlaceOf("mpu4demo.bin", makeZero), "ROM mpu4demo.bin (not a regular file)",
         true},
        {"/dev/zero as the RAM file", ramAs(makeZero), "mpu4demo.ram is not a regular file", true},
        {"/dev/zero as a sound ROM", withSound(makeZero), "Sound ROM sound.bin (not a regular file)", true},
        {"/dev/zero as the layout", inPlaceOf("mpu4demo.kpw", makeZero),
         "the layout mpu4demo.kpw cannot be read: it is not a regular file", true},
        {"symlink loop as the game file", inPlaceOf("mpu4demo.gam", makeLoop),
         "mpu4demo.gam cannot be opened: too many levels of symbolic links", false},
        {"symlink loop as the ROM", inPlaceOf("mpu4demo.bin", makeLoop),
         "ROM mpu4demo.bin (too many levels of symbolic links)", true},
        {"unreadable ROM", [](Folder& f) { fs::permissions(f.file("mpu4demo.bin"), fs::perms::none); },
         "ROM mpu4demo.bin (permission denied)", true, false, true},
        {"unreadable game file", [](Folder& f) { fs::permissions(f.gamePath, fs::perms::none); },
         "the game file (.gam) mpu4demo.gam cannot be opened: permission denied", false, false, true},
        {"sparse 8 GiB RAM file", ramAs([](const std::string& p) {
             // Only the last 2 KiB are the NVRAM's: marked at both ends.
             makeSparse(p, std::uint64_t{8} << 30);
             const int fd = ::open(p.c_str(), O_WRONLY);
             const std::string nvram = "\x5a" + std::string(2046, '\0') + "\xa5";
             ASSERT_EQ(::pwrite(fd, nvram.data(), nvram.size(), (off_t{8} << 30) - 2048), 2048);
             ::close(fd);
         }),
         "nvram 5aa5", true},
        {"sparse 8 GiB sound ROM",
         withSound([](const std::string& p) { makeSparse(p, std::uint64_t{8} << 30); }),
         "Sound ROM sound.bin (past the 4 MiB its board can address)", true},
        {"sparse game file past 16 MiB",
         inPlaceOf("mpu4demo.gam", [](const std::string& p) { makeSparse(p, std::uint64_t{17} << 20); }),
         "the game file (.gam) mpu4demo.gam is larger than 16 MiB", false},
        {"zlib bomb as the layout", inPlaceOf("mpu4demo.kpw", makeBomb),
         "the layout mpu4demo.kpw cannot be read: the layout would unpack to more than 512 MiB", true},
        {"100,000 ROM lines",
         [](Folder& f) {
             std::string text = "System MPU4\nGame Many\n";
             for (int i = 0; i < 100000; ++i)
                 text += "ROM mpu4demo.bin\n";
             writeFile(f.gamePath, text);
         },
         "ROM \"mpu4demo.bin\" is listed 100000 times; it is read once", true},
        {"byte-order mark", [](Folder& f) { writeFile(f.gamePath, "\xEF\xBB\xBF" + readFile(f.gamePath)); },
         "game \"Zendry Demo\" system \"MPU4\"", true},
        {"NUL in the System line",
         [](Folder& f) { writeFile(f.gamePath, std::string("System MPU4\0\n", 12) + "ROM mpu4demo.bin\n"); },
         "line 1 of the game file (.gam) is not a valid System line", false},
        {"Layout in another letter case",
         [](Folder& f) { writeFile(f.gamePath, "System MPU4\nROM mpu4demo.bin\nLayout MPU4DEMO.KPW\n"); },
         "reel 0 steps 96", true, false, false, "missing:"},
        {"absolute RAM name", [](Folder& f) { f.addLine("RAM /var/lib/mpu4demo.ram"); },
         "is absolute; the file is kept inside the game's folder", true},
    };
    return list;
}

} // namespace

TEST(HostileGameFolders, RefusedWithTheirReasonQuicklySmallAndUntouched)
{
    ASSERT_TRUE(fs::exists(mpu4demo::layoutPath())) << "build the target zendry_demo_rom";
    for (Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Folder f;
        c.make(f);
        if (c.asNobody && ::geteuid() == 0) {
            // Permissions bind only a user they apply to: the child drops to nobody, who must
            // still reach the folder and the files the case leaves readable.
            fs::permissions(f.dir.path(),
                            fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
            for (const auto& e : fs::directory_iterator(f.dir.path())) {
                if (e.is_regular_file() && fs::status(e.path()).permissions() != fs::perms::none)
                    fs::permissions(e.path(), fs::perms::others_read, fs::perm_options::add);
            }
        }
        const auto before = folderState(f.dir.path());
        const ChildResult r = loadInChild(f.gamePath, c.asNobody && ::geteuid() == 0);
        ASSERT_TRUE(r.finished) << "the load hung or crashed\n" << r.text;
        EXPECT_NE(r.text.find(c.message), std::string::npos) << r.text.substr(0, 4000);
        EXPECT_EQ(r.loaded, c.loads) << r.text.substr(0, 4000);
        if (c.absent)
            EXPECT_EQ(r.text.find(c.absent), std::string::npos) << r.text.substr(0, 4000);
        if (c.quick) {
            EXPECT_LT(r.seconds, 1.0);
            // Far below the child's 60-second alarm, far above a loaded machine's delays.
            EXPECT_LT(r.wallSeconds, 15.0);
        }
        EXPECT_LT(r.peakKiB, kPeakLimitKiB);
        EXPECT_TRUE(folderState(f.dir.path()) == before) << "a file of the game folder changed";
    }
}
