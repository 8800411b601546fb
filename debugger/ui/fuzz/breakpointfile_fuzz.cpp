// Any bytes as a line of a breakpoint file: a line that loads writes back as a line that loads
// as the same breakpoint, and any bytes as a watch set's 8-bit text come back from it unchanged.
#include "debugger/ui/debugform.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    debugger::Breakpoint bp;
    if (debugui::parseBreakpointLine(bytes, &bp)) {
        const QByteArray line = debugui::breakpointLine(bp);
        debugger::Breakpoint again;
        if (!debugui::parseBreakpointLine(line, &again) || debugui::breakpointLine(again) != line)
            std::abort();
        if (bp.kind < 0 || bp.kind > 2)
            std::abort();
    }
    if (debugui::toWindows1252(debugui::fromWindows1252(bytes)) != bytes)
        std::abort();
    return 0;
}
