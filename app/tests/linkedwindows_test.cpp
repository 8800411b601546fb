// Program windows linked over their local sockets: real instances of the program, each on its
// own copy of the demo game and its own user data folder, driven by test scripts and read through
// their state lines. Each test runs a copy of the program under a file name of its own, so that
// the instances find one another and never the windows of another test.
#include "base/testsupport/tempdir.h"
#include "programrun.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <signal.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// One started window: its process, and the file its output goes to.
struct LinkedInstance {
    pid_t pid = -1;
    std::string outFile;
    int status = -1;
    std::chrono::steady_clock::time_point started;
    double seconds = 0; // how long it ran
    std::string out;
};

class LinkedSet {
public:
    LinkedSet()
    {
        namespace fs = std::filesystem;
        program = dir.file("zlink" + std::to_string(::getpid()));
        fs::copy_file(ZENDRY_PROGRAM, program);
        fs::permissions(program, fs::perms::owner_all);
    }
    ~LinkedSet()
    {
        for (LinkedInstance& i : instances)
            if (i.pid > 0 && i.status == -1) {
                ::kill(i.pid, SIGKILL);
                ::waitpid(i.pid, nullptr, 0);
            }
    }

    // Starts a window on its own copy of the demo game with the script, for that many seconds.
    LinkedInstance& start(const std::string& script, int seconds)
    {
        const std::string n = std::to_string(instances.size());
        const std::filesystem::path from = std::filesystem::path(ZENDRY_DEMO_GAME).parent_path();
        const std::string game = dir.file("game" + n);
        std::filesystem::create_directories(game);
        for (const char* f : {"mpu4demo.gam", "mpu4demo.bin", "mpu4demo.kpw"})
            std::filesystem::copy_file(from / f, game + "/" + f);
        LinkedInstance i;
        i.outFile = dir.file("out" + n + ".txt");
        const std::string cmd = "exec env -u TAMB_UITEST -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "
                                "TAMB_ZID_FEATURES=1 TAMB_KEYS=1 TMPDIR=" +
                                programrun::quoted(dir.path()) +
                                " VORN_USER_DATA_DIR=" + programrun::quoted(dir.file("user" + n)) +
                                " TAMB_UITEST=" + programrun::quoted(script) + " " +
                                programrun::quoted(program) + " --seconds " + std::to_string(seconds) + " " +
                                programrun::quoted(game + "/mpu4demo.gam") + " >" +
                                programrun::quoted(i.outFile) + " 2>&1";
        i.started = std::chrono::steady_clock::now();
        i.pid = ::fork();
        if (i.pid == 0) {
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        instances.push_back(i);
        return instances.back();
    }
    void waitAll()
    {
        for (LinkedInstance& i : instances) {
            int status = 0;
            if (i.pid > 0 && ::waitpid(i.pid, &status, 0) == i.pid) {
                i.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                i.seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - i.started).count();
            }
            i.out = programrun::fileText(i.outFile);
        }
    }
    // The folder the servers' socket files are in.
    std::string socketFolder() const { return dir.path(); }

    std::vector<LinkedInstance> instances;

private:
    testsupport::TempDir dir;
    std::string program;
};

// The state lines a script's "link" steps printed, in order.
std::vector<std::string> linkStateLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const auto at = line.find("] link window ");
        if (at != std::string::npos)
            lines.push_back(line.substr(at + 7));
    }
    return lines;
}

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The table entry of that process in a state line, "[pid role ... path]"; empty when it has none.
std::string entryOf(const std::string& line, pid_t pid)
{
    const auto at = line.find("[" + std::to_string(pid) + " role ");
    const auto end = at == std::string::npos ? at : line.find(']', at);
    return end == std::string::npos ? std::string() : line.substr(at, end - at + 1);
}

// The x of that process's window as the state line's peer geometry gives it; INT_MIN when it has none.
int entryX(const std::string& line, pid_t pid)
{
    const std::regex re(" peer " + std::to_string(pid) + " at (-?[0-9]+),(-?[0-9]+) ");
    std::smatch m;
    return std::regex_search(line, m, re) ? std::stoi(m[1]) : INT_MIN;
}

int positionX(const std::string& line)
{
    const std::regex re(" position (-?[0-9]+),(-?[0-9]+) ");
    std::smatch m;
    return std::regex_search(line, m, re) ? std::stoi(m[1]) : INT_MIN;
}

// A client of our own on a window's server: the raw header, written as the wire has it.
bool sendRawLinkMessage(const std::string& folder, pid_t to, std::int32_t sender, std::int32_t code)
{
    const std::string path = folder + "/vorn-window-" + std::to_string(to);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    bool ok = false;
    for (int attempt = 0; attempt < 200 && !ok; ++attempt) {
        ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (!ok)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (ok) {
        unsigned char m[21] = {17, 0, 0, 0, 1};
        for (int b = 0; b < 4; ++b) {
            m[5 + b] = static_cast<unsigned char>(static_cast<std::uint32_t>(sender) >> (8 * b));
            m[9 + b] = static_cast<unsigned char>(static_cast<std::uint32_t>(code) >> (8 * b));
        }
        ok = ::write(fd, m, sizeof m) == static_cast<ssize_t>(sizeof m);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ::close(fd);
    return ok;
}

} // namespace

TEST(LinkedWindows, TwoWindowsLinkResetMoveAndUnlink)
{
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    LinkedSet set;
    // A goes borderless (screen mode 2) first, links, and once its two-second notice is gone (keys
    // wait for it) resets, moves, then unlinks. B's lines are read only for what holds whatever
    // the two start-ups' skew: its first line comes before the move, its last after it.
    const pid_t a = set.start("1.0:key:F1;;1.5:key:Alt+L;;2.0:link;;3.7:key:Ctrl+R;;4.0:key:Shift+Right;;"
                              "5.0:link;;5.2:key:Alt+U;;5.9:link",
                              7)
                        .pid;
    const pid_t b = set.start("2.0:link;;3.9:link;;5.0:link;;5.9:link", 7).pid;
    set.waitAll();
    const LinkedInstance& A = set.instances[0];
    const LinkedInstance& B = set.instances[1];
    ASSERT_EQ(A.status, 0) << A.out;
    ASSERT_EQ(B.status, 0) << B.out;
    const auto la = linkStateLines(A.out), lb = linkStateLines(B.out);
    ASSERT_EQ(la.size(), 3u) << A.out;
    ASSERT_EQ(lb.size(), 4u) << B.out;

    // Alt+L: A's notice, B's, and B's table lists A as master with A's game.
    EXPECT_NE(A.out.find("[wlink] toast '1 Games Linked'"), std::string::npos) << A.out;
    EXPECT_NE(B.out.find("[wlink] toast 'Game Linked'"), std::string::npos) << B.out;
    EXPECT_NE(la[0].find(" master master-window 0 expected 1 table 1:"), std::string::npos) << la[0];
    EXPECT_NE(lb[0].find(" slave master-window " + std::to_string(a) + " "), std::string::npos) << lb[0];
    EXPECT_NE(entryOf(lb[0], a).find(" role 1 NetId 0 pid " + std::to_string(a) + " "), std::string::npos)
        << lb[0];
    EXPECT_TRUE(entryOf(lb[0], a).ends_with("game0/mpu4demo.gam]")) << lb[0];

    // Ctrl+R on A resets B once, and the reset does not come back.
    const std::string aToB = "[wlink] " + std::to_string(b) + " <- " + std::to_string(a) + " code 20 ";
    const std::string bToA = "[wlink] " + std::to_string(a) + " <- " + std::to_string(b) + " code 20 ";
    EXPECT_EQ(countOf(B.out, aToB), 1u) << B.out;
    EXPECT_EQ(countOf(A.out, bToA), 0u) << A.out;

    // Shift+Right in mode 2 moves B by the same step, and B's new place is in A's table within
    // a second.
    EXPECT_NE(la[0].find(" mode 2 "), std::string::npos) << la[0];
    EXPECT_EQ(positionX(lb[3]), positionX(lb[0]) + 1) << lb[0] << "\n" << lb[3];
    EXPECT_NE(entryX(la[0], b), INT_MIN) << la[0];
    EXPECT_EQ(entryX(la[1], b), entryX(la[0], b) + 1) << la[0] << "\n" << la[1];

    // Alt+U: both say so, and both tables are empty.
    EXPECT_NE(A.out.find("[wlink] toast 'Game Unlinked'"), std::string::npos) << A.out;
    EXPECT_NE(B.out.find("[wlink] toast 'Game Unlinked'"), std::string::npos) << B.out;
    EXPECT_NE(la[2].find(" unlinked master-window 0 expected 0 table 0:"), std::string::npos) << la[2];
    EXPECT_NE(lb[3].find(" unlinked master-window 0 expected 0 table 0:"), std::string::npos) << lb[3];
}

TEST(LinkedWindows, FollowerCtrlQClosesTheMaster)
{
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    LinkedSet set;
    const pid_t a = set.start("1.5:key:Alt+L", 30).pid;
    const pid_t b = set.start("4.0:key:Ctrl+Q", 5).pid;
    set.waitAll();
    const LinkedInstance& A = set.instances[0];
    const LinkedInstance& B = set.instances[1];
    EXPECT_EQ(B.status, 0) << B.out;
    EXPECT_NE(B.out.find("[wlink] " + std::to_string(b) + " -> " + std::to_string(a) + " code 9 "),
              std::string::npos)
        << B.out;
    EXPECT_NE(A.out.find("[wlink] " + std::to_string(a) + " <- " + std::to_string(b) + " code 9 "),
              std::string::npos)
        << A.out;
    EXPECT_LT(A.seconds, 25.0) << "the master closed long before its own end: " << A.out;
}

TEST(LinkedWindows, ThreeWindowsLearnEachOther)
{
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    LinkedSet set;
    const pid_t a = set.start("2.5:key:Alt+L;;4.0:link", 5).pid;
    const pid_t b = set.start("4.0:link", 5).pid;
    const pid_t c = set.start("4.0:link", 5).pid;
    set.waitAll();
    for (const LinkedInstance& i : set.instances)
        ASSERT_EQ(i.status, 0) << i.out;
    const auto la = linkStateLines(set.instances[0].out);
    const auto lb = linkStateLines(set.instances[1].out);
    const auto lc = linkStateLines(set.instances[2].out);
    ASSERT_EQ(la.size(), 1u);
    ASSERT_EQ(lb.size(), 1u);
    ASSERT_EQ(lc.size(), 1u);
    EXPECT_NE(la[0].find(" master master-window 0 expected 2 table 2:"), std::string::npos) << la[0];
    // Each follower lists the master and the other follower, with their games.
    const struct {
        const std::string& line;
        pid_t peer;
        int role;
        const char* game;
    } entries[] = {{lb[0], a, 1, "/game0/mpu4demo.gam]"},
                   {lb[0], c, 2, "/game2/mpu4demo.gam]"},
                   {lc[0], b, 2, "/game1/mpu4demo.gam]"}};
    for (const auto& e : entries) {
        const std::string entry = entryOf(e.line, e.peer);
        const std::string said =
            " role " + std::to_string(e.role) + " NetId 0 pid " + std::to_string(e.peer) + " ";
        EXPECT_NE(entry.find(said), std::string::npos) << e.line;
        EXPECT_TRUE(entry.ends_with(e.game)) << e.line;
    }
}

TEST(LinkedWindows, StrangersCannotCloseAWindow)
{
    ASSERT_TRUE(std::filesystem::exists(ZENDRY_DEMO_GAME)) << "build the target zendry_demo_rom";
    LinkedSet set;
    const pid_t w = set.start("4.5:link", 5).pid;
    // A forged sender, then this process's own id but outside the window's table.
    EXPECT_TRUE(sendRawLinkMessage(set.socketFolder(), w, static_cast<std::int32_t>(w) + 1, 9));
    EXPECT_TRUE(sendRawLinkMessage(set.socketFolder(), w, static_cast<std::int32_t>(::getpid()), 9));
    set.waitAll();
    const LinkedInstance& i = set.instances[0];
    EXPECT_EQ(i.status, 0) << i.out;
    EXPECT_NE(i.out.find("dropped a connection: the sender is not the connected process"), std::string::npos)
        << i.out;
    EXPECT_NE(i.out.find("ignored code 9 from " + std::to_string(::getpid())), std::string::npos) << i.out;
    EXPECT_EQ(linkStateLines(i.out).size(), 1u) << "the window stayed open to its end: " << i.out;
}
