#pragma once
// The program started as a user starts it, in a child process with an environment of the test's
// choosing and a user data folder of its own; what it printed and how it ended.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace programrun {

struct ProgramRun {
    int status = -1;
    std::string out; // standard output and error together
};

inline std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A shell command line of the program with its arguments quoted, its output and errors together.
inline std::string programCommand(const std::vector<std::string>& args)
{
    std::string cmd = quoted(ZENDRY_PROGRAM);
    for (const std::string& a : args)
        cmd += " " + quoted(a);
    return cmd + " 2>&1";
}

inline ProgramRun runCommand(const std::string& cmd)
{
    ProgramRun r;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The program with the given arguments and environment assignments ("A=1 B=2") in front; the
// test runner's own environment stays unless the assignments unset it.
inline ProgramRun runProgram(const std::string& env, const std::vector<std::string>& args,
                             const std::string& userData)
{
    return runCommand(env + " VORN_USER_DATA_DIR=" + quoted(userData) + " " + programCommand(args));
}

inline ProgramRun run(const std::vector<std::string>& args, const std::string& userData)
{
    return runProgram("", args, userData);
}

// The program run outside a test script: the runner's TAMB_UITEST would make every child one.
inline ProgramRun runWithEnvironment(const std::string& env, const std::vector<std::string>& args,
                                     const std::string& userData)
{
    return runProgram("env -u TAMB_UITEST " + env, args, userData);
}

// Waits (up to a minute: a slow start on a busy machine only waits longer) until the child process
// catches every one of the signals; false when it never did.
inline bool waitUntilCaught(pid_t child, std::initializer_list<int> signals)
{
    unsigned long long wanted = 0;
    for (int s : signals)
        wanted |= 1ull << (s - 1);
    const auto caught = [child, wanted] {
        std::ifstream status("/proc/" + std::to_string(child) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) == 0)
                return (std::stoull(line.substr(7), nullptr, 16) & wanted) == wanted;
        }
        return false;
    };
    const auto launched = std::chrono::steady_clock::now();
    while (!caught() && std::chrono::steady_clock::now() - launched < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return caught();
}

inline std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace programrun
