// A linked set of real program instances: the top box on a copy of the demo game whose Instance
// lines name two further copies starts two more windows of the program (with the set in one
// process switched off), links them, saves the set when it is ended with SIGTERM and resumes it
// at its next start. The program runs as a copy under a file name of its own, so that its windows
// never meet those of another test.
#include "base/testsupport/tempdir.h"
#include "programrun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace {

class InstanceSet {
public:
    InstanceSet()
    {
        namespace fs = std::filesystem;
        program = dir.file("zset" + std::to_string(::getpid()));
        fs::copy_file(ZENDRY_PROGRAM, program);
        fs::permissions(program, fs::perms::owner_all);
        const fs::path from = fs::path(ZENDRY_DEMO_GAME).parent_path();
        for (const char* m : {"top", "s1", "s2"}) {
            fs::create_directories(dir.file(m));
            for (const char* f : {"mpu4demo.gam", "mpu4demo.bin", "mpu4demo.kpw"})
                fs::copy_file(from / f, dir.file(std::string(m) + "/" + f));
        }
        std::ofstream(dir.file("top/mpu4demo.gam"), std::ios::app)
            << "Instance \"" << dir.file("s1/mpu4demo.gam") << "\" -X 10 -Y 20 -Mode 0 -W 300 -H 200\n"
            << "Instance \"" << dir.file("s2/mpu4demo.gam") << "\" -X 330 -Y 20 -Mode 0 -W 300 -H 200\n";
        fs::create_directories(dir.file("log"));
    }
    ~InstanceSet() { endAll(); }

    // Starts the top box; its output (and its slaves') goes to out<n>.txt.
    pid_t start(int n, const std::string& env = std::string(), const std::string& args = std::string())
    {
        outFile = dir.file("out" + std::to_string(n) + ".txt");
        const std::string cmd =
            // The set of windows, not the set in one process the window opens by default.
            "exec env -u TAMB_UITEST -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen VORN_LINK_INPROCESS=0 "
            "SDL_AUDIODRIVER=dummy TAMB_ZID_FEATURES=1 TMPDIR=" +
            programrun::quoted(dir.path()) + " VORN_USER_DATA_DIR=" + programrun::quoted(dir.file("user")) +
            " TAMB_LINK_LOG=" + programrun::quoted(dir.file("log")) + " " + env + " " +
            programrun::quoted(program) + " " + args + " " +
            programrun::quoted(dir.file("top/mpu4demo.gam")) + " >" + programrun::quoted(outFile) + " 2>&1";
        top = ::fork();
        if (top == 0) {
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return top;
    }
    bool waitFor(const std::function<bool()>& done, int ms) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    std::string out() const { return programrun::fileText(outFile); }
    std::string linkLog() const
    {
        return programrun::fileText(dir.file("log/" + std::to_string(top) + ".log"));
    }
    // Every running process of the program copy.
    std::set<pid_t> running() const
    {
        std::set<pid_t> pids;
        for (const auto& e : std::filesystem::directory_iterator("/proc")) {
            const std::string name = e.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::error_code ec;
            const auto exe = std::filesystem::read_symlink(e.path() / "exe", ec);
            if (!ec && exe == program)
                pids.insert(static_cast<pid_t>(std::stol(name)));
        }
        return pids;
    }
    int endTop()
    {
        int status = 0;
        ::kill(top, SIGTERM);
        if (!waitFor([&] { return ::waitpid(top, &status, WNOHANG) == top; }, 10000))
            return -1;
        top = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void endAll()
    {
        for (pid_t p : running())
            ::kill(p, SIGKILL);
        if (top > 0) {
            ::kill(top, SIGKILL);
            ::waitpid(top, nullptr, 0);
            top = -1;
        }
    }

    testsupport::TempDir dir;
    std::string program;
    std::string outFile;
    pid_t top = -1;
};

} // namespace

TEST(LinkedInstances, ATopBoxSavesItsSetAtSigtermAndResumesItNextTime)
{
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    InstanceSet set;
    set.start(1);
    ASSERT_TRUE(set.waitFor(
        [&] { return set.linkLog().find("top box: 2 of 2 machines connected") != std::string::npos; }, 30000))
        << set.linkLog() << set.out();
    EXPECT_EQ(set.running().size(), 3u);
    ASSERT_EQ(set.endTop(), 0) << set.out();
    const std::string first = set.out();
    std::smatch saved;
    ASSERT_TRUE(
        std::regex_search(first, saved,
                          std::regex("\\[link\\] linked set ([0-9]{8}T[0-9]{6}Z-[0-9a-f]{16}) saved: the "
                                     "top box and its 2 machines\n")))
        << first;
    // The slaves lose their top box and close (at once; the wait allows for a loaded machine).
    EXPECT_TRUE(set.waitFor([&] { return set.running().empty(); }, 10000)) << set.running().size();
    // Every machine keeps its part next to its own game.
    for (const char* m : {"top", "s1", "s2"})
        EXPECT_TRUE(std::filesystem::exists(set.dir.file(std::string(m) + "/mpu4demo.gam.qsnap"))) << m;

    set.start(2);
    const std::string resumed =
        "[link] linked set " + saved[1].str() + " resumed: the top box and its 2 machines run\n";
    EXPECT_TRUE(set.waitFor([&] { return set.out().find(resumed) != std::string::npos; }, 30000))
        << set.out();
    EXPECT_EQ(set.out().find(" not resumed"), std::string::npos) << set.out();
    EXPECT_EQ(set.endTop(), 0);
    EXPECT_TRUE(set.waitFor([&] { return set.running().empty(); }, 10000))
        << set.running().size() << " still running\n"
        << set.out();
}

TEST(LinkedWindows, ATopBoxWindowSetIsCompletedByItsSlavesJoins)
{
    // The top box's window link expects its two machines; each slave joins with code 5, which
    // completes the set: every follower then lists the top box and the other follower.
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    InstanceSet set;
    const pid_t top = set.start(1, "TAMB_UITEST=2.5:link", "--seconds 4");
    ASSERT_TRUE(set.waitFor([&] { return ::waitpid(top, nullptr, WNOHANG) == top; }, 20000));
    set.top = -1;
    const std::string out = set.out();
    std::map<std::string, std::string> lineOf; // pid -> its window state line
    const std::regex state(
        "link window ([0-9]+) ([a-z]+) master-window ([0-9]+) expected ([0-9]+) table ([0-9]+):(.*)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), state); it != std::sregex_iterator(); ++it)
        lineOf[(*it)[1].str()] = (*it)[0].str();
    ASSERT_EQ(lineOf.size(), 3u) << out;
    const std::string topPid = std::to_string(top);
    ASSERT_TRUE(lineOf.count(topPid)) << out;
    EXPECT_NE(lineOf[topPid].find(" master master-window 0 expected 2 table 2:"), std::string::npos)
        << lineOf[topPid];
    std::vector<std::string> slaves;
    for (const auto& [pid, line] : lineOf)
        if (pid != topPid)
            slaves.push_back(pid);
    ASSERT_EQ(slaves.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::string& line = lineOf[slaves[i]];
        EXPECT_NE(line.find(" slave master-window " + topPid + " "), std::string::npos) << line;
        EXPECT_NE(line.find("role 1 NetId 0 pid " + topPid + " "), std::string::npos) << line;
        EXPECT_NE(line.find("role 2 NetId 0 pid " + slaves[1 - i] + " "), std::string::npos) << line;
    }
}
