/*
 * Logs writes to one watched address in a text file. Starting opens the file first and only then
 * installs the callback, so a failed open leaves no watch; stopping removes the callback before
 * the file is closed. All state sits in one static object, so a process has a single watch and
 * starting another replaces it.
 */
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/files.h"
#include "base/writewatch.h"
#include "debugger/core/debugger.h"

namespace debugger {

namespace {

struct WatchLog {
    std::FILE* file = nullptr;
    // Nothing is logged yet: the first write is logged whatever its value and stack, so a
    // first write of 0 from a frame whose second word is 0 is not lost.
    bool logged = false;
    // Value and second stack word of the last logged line; a write that matches both is taken for
    // a repeat.
    uint32_t lastValue = 0;
    uint32_t lastWord1 = 0;
};

WatchLog& watchLog()
{
    static WatchLog log;
    return log;
}

} // namespace

// Null, or text that does not begin with a hex digit after the blanks, gives 0. With more than
// eight digits the early ones are shifted out and the last eight remain.
uint32_t parseWatchAddress(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2])))
        p += 2;
    uint32_t value = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
        const int c = std::tolower(static_cast<unsigned char>(*p));
        value = value << 4 | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return value;
}

void writeWatchLog(uint32_t pc, uint32_t address, uint32_t value, const uint32_t stack[8])
{
    WatchLog& log = watchLog();
    if (!log.file || !stack)
        return;
    // Only the previous line counts, so the values 1, 2, 1 give three lines. The pc is not
    // compared.
    if (log.logged && value == log.lastValue && stack[1] == log.lastWord1)
        return;
    log.logged = true;
    log.lastValue = value;
    log.lastWord1 = stack[1];
    std::fprintf(log.file, "WW pc=%06X val=%02X addr=%08X  stack:", pc, value & 0xFFu, address);
    for (int i = 0; i < 8; ++i)
        std::fprintf(log.file, " %06X", stack[i] & 0xFFFFFFu);
    std::fputc('\n', log.file);
    std::fflush(log.file);
}

bool startWriteWatch(const char* address, const std::string& logPath)
{
    // A null address leaves a running watch as it is, while a log that cannot be opened has
    // already ended the old one.
    if (!address)
        return false;
    stopWriteWatch();
    std::FILE* f = std::fopen(logPath.empty() ? "ww_gui.log" : logPath.c_str(), "w");
    if (!f)
        return false;
    watchLog().file = f;
    vorn::setWriteWatch(parseWatchAddress(address), 0xFFFFFFFFu, writeWatchLog);
    return true;
}

bool startWriteWatchFromEnvironment(const std::string& folder)
{
    std::string address, logPath;
    if (!vorn::writeWatchEnvironment(address, logPath))
        return false;
    // The default must be filled in before front() below, which needs a nonempty string. A
    // relative path is then placed under folder; one that starts with a slash is kept.
    if (logPath.empty())
        logPath = "ww_gui.log";
    if (!folder.empty() && logPath.front() != '/')
        logPath = vorn::withTrailingSeparator(folder) + logPath;
    return startWriteWatch(address.c_str(), logPath);
}

void stopWriteWatch()
{
    vorn::setWriteWatch(0, 0xFFFFFFFFu, nullptr);
    WatchLog& log = watchLog();
    if (log.file)
        std::fclose(log.file);
    // Also clears the logged flag, so the next watch logs its first write again.
    log = WatchLog{};
}

} // namespace debugger
