/*
 * Formats printf-style text into a fixed buffer and hands it to a replaceable sink, which by
 * default flushes after each line.
 */
#include "ui/selftestoutput.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

std::function<void(const QByteArray&)>& selfTestOutput()
{
    static std::function<void(const QByteArray&)> sink = [](const QByteArray& line) {
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
        std::fflush(stderr);
    };
    return sink;
}

void selfTestLine(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the full length even when it cut the text: 3000 becomes 2047 here, and a
    // negative error result gives an empty line.
    selfTestOutput()(QByteArray(buffer, std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1)));
}
