#include "base/files.h"
#include "base/process.h"

#include "probe.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vorn;
namespace fs = std::filesystem;

TEST(SessionEndKind, Messages)
{
    struct Case {
        const char* name;
        std::uint32_t message;
        std::uintptr_t wParam;
        int kind;
    };
    const Case cases[] = {
        {"query end session", kQueryEndSession, 0, 2},
        {"end session", kEndSession, 1, 2},
        {"end session cancelled", kEndSession, 0, 0},
        {"suspend", kPowerBroadcast, kPowerSuspend, 1},
        {"resume", kPowerBroadcast, 7, 0},
        {"paint", 15, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowMessage m{c.message, c.wParam, 0};
        EXPECT_EQ(sessionEndKind(&m), c.kind);
    }
    EXPECT_EQ(sessionEndKind(nullptr), 0);
}

TEST(OtherInstances, CountsCopiesByFileNameIgnoringCase)
{
    probe::TempFolder proc;
    auto process = [&](const char* id, const std::string& exe) {
        fs::create_directories(proc.path() + id);
        fs::create_symlink(exe, proc.path() + id + "/exe");
    };
    process("100", "/opt/a/Zendry");
    process("200", "/usr/bin/zendry (deleted)");
    process("300", "/usr/bin/zendry-old");
    process("400", "/usr/bin/other");
    fs::create_directories(proc.path() + "500"); // another user's process: no readable program
    fs::create_directories(proc.path() + "self");
    fs::create_directories(proc.path() + "12ab");
    auto ids = otherInstances(proc.path(), "/home/u/zendry", 999);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{100, 200, 999}));
    EXPECT_EQ(otherInstances(proc.path() + "none", "/home/u/zendry", 7), std::vector<std::uint32_t>{7});
    EXPECT_EQ(otherInstances(proc.path(), "", 7), std::vector<std::uint32_t>{7});
    // The real process table holds this program exactly once as itself.
    auto real = otherInstances();
    EXPECT_EQ(std::count(real.begin(), real.end(), static_cast<std::uint32_t>(::getpid())), 1);
}
