#pragma once
// The program started as a user starts it, in a child process with an environment of the test's
// choosing and a user data folder of its own; what it printed and how it ended.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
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

// The program with the given arguments and environment assignments ("A=1 B=2") in front; the
// test runner's own environment stays unless the assignments unset it.
inline ProgramRun runProgram(const std::string& env, const std::vector<std::string>& args,
                             const std::string& userData)
{
    std::string cmd = env + " VORN_USER_DATA_DIR=" + quoted(userData) + " " + quoted(ZENDRY_PROGRAM);
    for (const std::string& a : args)
        cmd += " " + quoted(a);
    cmd += " 2>&1";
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

inline std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace programrun
