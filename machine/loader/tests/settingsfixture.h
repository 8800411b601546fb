#pragma once
// A machine of its own with a ".gam" in a temporary folder, for the settings and meter tests,
// and a watch on the folder that counts how often the game file was replaced.
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/testsupport/tempdir.h"
#include "machine/host/machinecontext.h"
#include "machine/loader/gamesettings.h"

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct SettingsFixture {
    testsupport::TempDir dir;
    MachineContext ctx;
    MachineHost& h;
    std::string path;

    explicit SettingsFixture(const std::string& text, const char* name = "game.gam") : h(ctx.host())
    {
        path = dir.file(name);
        writeText(path, text);
        h.gameFilePath_ = path;
        h.persistent = true;
    }
    std::string text() const { return readText(path); }
    GameSettingsState& state() { return gameSettingsState(h); }
};

// Counts the files renamed onto a name inside a folder: every write of the game file ends in
// one such rename.
class ReplaceWatch {
public:
    ReplaceWatch(const std::string& folder, std::string name) : name_(std::move(name))
    {
        fd_ = inotify_init1(IN_NONBLOCK);
        if (fd_ >= 0)
            inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
    }
    ~ReplaceWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ReplaceWatch(const ReplaceWatch&) = delete;
    ReplaceWatch& operator=(const ReplaceWatch&) = delete;

    // Replacements of the file seen since the last call.
    int take()
    {
        int count = 0;
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->len > 0 && name_ == e->name)
                    ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return count;
    }

private:
    int fd_ = -1;
    std::string name_;
};
