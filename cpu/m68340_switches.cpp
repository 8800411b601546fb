// The 68340 modules' environment switches and counters, shared by every processor of the process.
#include "base/diagswitch.h"
#include "base/xtrace.h"
#include "cpu/mc68340.h"

#include <charconv>
#include <cstring>
#include <mutex>

int m68340ParseSwitchNumber(const char* text, int fallback, int lo, int hi)
{
    if (!text)
        return fallback;
    const char* end = text + std::strlen(text);
    const char* p = text;
    if (p != end && *p == '+')
        ++p;
    long long v = 0;
    const auto [stop, ec] = std::from_chars(p, end, v);
    if (p == end || ec == std::errc::invalid_argument || stop != end)
        return fallback;
    if (ec == std::errc::result_out_of_range)
        v = (*p == '-') ? lo : hi;
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return static_cast<int>(v);
}

namespace {

int numberSwitch(const char* name, int fallback, int lo, int hi)
{
    const auto text = vorn::environmentText(name);
    return text ? m68340ParseSwitchNumber(text->c_str(), fallback, lo, hi) : fallback;
}

M68340Switches readSwitches()
{
    M68340Switches s;
    // The reply countdown is one byte; 0 would never deliver.
    s.serPace = numberSwitch("PLUTO5_SERPACE", 100, 1, 255);
    s.dmaCost = numberSwitch("PLUTO5_DMACOST", 0, 0, 1 << 24);
    s.muxCycles = numberSwitch("PLUTO5_MUXCYCLES", 1024, 0, 1 << 24);
    s.sndPace = numberSwitch("PLUTO5_SNDPACE", 2000, 0, 1 << 24);
    s.sndLog = vorn::environmentSet("PLUTO5_SNDLOG");
    s.dmaLog = vorn::environmentSet("PLUTO5_DMALOG");
    s.pitLog = vorn::environmentSet("PLUTO5_PITLOG");
    s.tglLog = vorn::environmentSet("PLUTO5_TGLLOG");
    s.tmrLog = vorn::environmentSet("PLUTO5_TMRLOG");
    s.csLog = vorn::environmentSet("PLUTO5_CSLOG");
    s.iplLog = vorn::environmentSet("PLUTO5_IPLLOG");
    s.noDmaIrq = vorn::environmentSet("PLUTO5_NODMAIRQ");
    s.serLog = vorn::environmentSet("PLUTO5_SERLOG");
    s.txLog = vorn::environmentSet("M68340_TXLOG");
    s.serialBaudLog = vorn::environmentSet("SERIAL_BAUDLOG");
    s.serialRxLog = vorn::environmentSet("SERIAL_RXLOG");
    s.serialTxLog = vorn::environmentSet("SERIAL_TXLOG");
    s.serialCrLog = vorn::environmentSet("SERIAL_CRLOG");
    s.serialIllLog = vorn::environmentSet("SERIAL_ILLLOG");
    return s;
}

} // namespace

constinit M68340Switches g_m68340Switches{};

namespace {
// Filled while the program loads: the processors refer to the record defined here, so this
// initialiser runs before main and before any machine thread exists.
const bool g_switchesRead = [] {
    g_m68340Switches = readSwitches();
    return true;
}();
} // namespace

M68340Counters& m68340Counters()
{
    static M68340Counters c;
    return c;
}
