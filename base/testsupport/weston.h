#pragma once
// A private headless Weston for the window tests that must see Qt on Wayland, where a client may
// neither place its window nor take another client's window as owner. The compositor listens in a
// runtime folder of its own, so that test binaries run side by side; it ends with the test
// process, also when a test crashes it. Header-only and free of Qt.
#include "base/diagswitch.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

class Weston {
public:
    Weston() = default;
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;
    ~Weston() { stop(); }

    // Starts the compositor and returns its socket name (the client's WAYLAND_DISPLAY; the
    // folder it lies in is runtimeDir()), or empty with the reason in why.
    // ZENDRY_X11_TEST_VERBOSE keeps its output.
    std::string start(std::string& why)
    {
        char folder[] = "/tmp/zendry-wayland-XXXXXX";
        if (!::mkdtemp(folder)) {
            why = "no runtime folder";
            return {};
        }
        runtimeDir_ = folder;
        ::chmod(folder, 0700);
        const bool verbose = vorn::environmentSet("ZENDRY_X11_TEST_VERBOSE");
        const std::string runtimeVar = "XDG_RUNTIME_DIR=" + runtimeDir_;
        const std::string socketArg = std::string("--socket=") + kSocket;
        const std::string socketPath = runtimeDir_ + "/" + kSocket;
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            why = "fork failed";
            stop();
            return {};
        }
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(126);
            if (!verbose) {
                const int null = ::open("/dev/null", O_WRONLY);
                if (null >= 0) {
                    ::dup2(null, 1);
                    ::dup2(null, 2);
                }
            }
            ::putenv(const_cast<char*>(runtimeVar.c_str()));
            ::execlp("weston", "weston", "--backend=headless-backend.so", socketArg.c_str(), "--idle-time=0",
                     "--no-config", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        pid_ = pid;
        // The socket is there in well under a second; ten allow for a loaded machine.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            std::error_code ec;
            if (std::filesystem::exists(socketPath, ec))
                return kSocket;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                why = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "weston is not installed"
                                                                      : "weston did not start";
                stop();
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        why = "weston did not start in time";
        stop();
        return {};
    }

    const std::string& runtimeDir() const { return runtimeDir_; }

    void stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (!runtimeDir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(runtimeDir_, ec);
            runtimeDir_.clear();
        }
    }

private:
    static constexpr const char* kSocket = "zendry-test";
    pid_t pid_ = -1;
    std::string runtimeDir_;
};

} // namespace testsupport
