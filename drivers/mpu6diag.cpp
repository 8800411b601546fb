// The MPU6 developer switches and diagnostics.
#include "drivers/mpu6diag.h"

#include "base/diagswitch.h"
#include "base/files.h"
#include "drivers/tmpu6_20.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Turns the developer switches, given as text, into settings and carries them out against one MPU6
// board. Parsing keeps the defaults for text it cannot read and collects a message for it. The
// work then hangs on hooks around the processor step: the one before looks at the program counter,
// memory and time, and the one after books the step's cycles and watches for wake-ups, so the two
// must be called as a pair. Separate ticks, driven by the board's cycle counter, report hashes,
// speed counters and a pass trace. Times are emulated seconds, and the lines leave through one
// replaceable output function.
std::string_view mpu6dTrim(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
        t.remove_suffix(1);
    return t;
}

// The whole trimmed text must be a finite number of at least zero: "1.5" passes, "1.5s" and "-1"
// do not. from_chars also accepts "inf" and "nan", hence the finite test. On failure out is left
// alone.
bool mpu6dSeconds(std::string_view t, double& out)
{
    t = mpu6dTrim(t);
    if (t.empty())
        return false;
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc{} || r.ptr != t.data() + t.size() || !std::isfinite(v) || v < 0)
        return false;
    out = v;
    return true;
}

template <typename T> bool mpu6dInteger(std::string_view t, int base, T& out)
{
    t = mpu6dTrim(t);
    // from_chars does not take a 0x prefix, so it is removed first: "0x1F" gives 31. A bare "0x"
    // keeps its x and fails below.
    if (base == 16 && t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
        t.remove_prefix(2);
    if (t.empty())
        return false;
    T v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v, base);
    // Rejects leftover characters as well as values too large for T.
    if (r.ec != std::errc{} || r.ptr != t.data() + t.size())
        return false;
    out = v;
    return true;
}

// Empty fields are kept, so "1,,2" gives three fields and an empty text gives one. The views point
// into the caller's text, which must outlive them.
std::vector<std::string_view> mpu6dFields(std::string_view t, char separator)
{
    std::vector<std::string_view> f;
    size_t at = 0;
    while (true) {
        const size_t next = t.find(separator, at);
        f.push_back(t.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos)
            break;
        at = next + 1;
    }
    return f;
}

// A list whose items are separated by any one character: each item is the longest run that reads
// as a number of the list's kind.
template <typename T, typename Read> bool mpu6dList(std::string_view t, Read read, std::vector<T>& out)
{
    // Items are gathered here first, so out keeps its old value if a later item fails.
    std::vector<T> items;
    size_t at = 0;
    t = mpu6dTrim(t);
    while (at < t.size()) {
        size_t end = at;
        // Takes the longest run that could be a number; read then judges it. Hex digits, dots and
        // x belong to the run and so cannot serve as separators.
        while (end < t.size() && (std::isxdigit(static_cast<unsigned char>(t[end])) || t[end] == '.' ||
                                  t[end] == 'x' || t[end] == 'X'))
            ++end;
        T v{};
        // An empty run means a leading separator or two in a row, as in "10,,20", and fails the
        // whole list.
        if (end == at || !read(t.substr(at, end - at), v))
            return false;
        items.push_back(v);
        at = end;
        if (at < t.size())
            ++at; // the one separator
        else
            break;
        if (at >= t.size())
            return false; // a separator with nothing after it
    }
    if (items.empty())
        return false;
    out = std::move(items);
    return true;
}

void mpu6dWriteStderr(std::string_view line)
{
    // Written by length, since a view need not end in a zero byte.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

// ---- the switches ---------------------------------------------------------------------------------

bool Mpu6DevSwitches::wanted() const
{
    // Covers the switches served by beforeStep and afterStep. Hashing, speed and pass tracing have
    // their own ticks and are not counted here. A profile needs two times to form a window.
    return awdsCheck || memDump.on || sramDump.on || ftrace.on || fprof.size() >= 2 || !pcMarks.empty() ||
           argDump || printfAt || wake.on;
}

// The text comes through a reader, so settings can be parsed without touching the environment.
// Each bad value costs its own switch and one message; the others still apply.
Mpu6DevSwitches Mpu6DevSwitches::parse(const Reader& read)
{
    Mpu6DevSwitches s;
    // Presence is what counts: a variable set to "0" still turns its switch on.
    auto set = [&](const char* name) { return read(name).has_value(); };
    auto bad = [&](const char* name, const std::string& text) {
        s.problems.push_back(std::string("[MPU6] ") + name + " ignored: \"" + vorn::printable(text) + "\"");
    };
    s.snoopSound = set("MPU6_SNOOPSOUND");
    s.uart1Log = set("MPU6_UART1LOG");
    s.ccRaw = set("MPU6_CCRAW");
    s.sndLog = set("MPU6_SNDLOG");
    s.sndTab = set("MPU6_SNDTAB");
    s.ssiLog = set("MPU6_SSILOG");
    s.speedLog = set("MPU6_SPEEDLOG");
    s.stateFull = set("MPU6_STATEFULL");
    s.awdsCheck = set("MPU6_AWDSCHECK");
    s.printfStack = set("MPU6_PRINTF_STACK");
    s.mspDev = set("MPU6_MSPDEV");
    s.i2cLog = set("MPU6_I2CLOG");
    s.noQuietSteps = set("MPU6_NOQUIETSTEPS");

    if (auto t = read("MPU6_WAKELOG")) {
        const auto f = mpu6dFields(*t, ',');
        // A bad second field can leave the first already stored, so the on flag alone says whether
        // the window is valid.
        if (f.size() == 2 && mpu6dSeconds(f[0], s.wake.from) && mpu6dSeconds(f[1], s.wake.to))
            s.wake.on = true;
        else
            bad("MPU6_WAKELOG", *t);
    }
    if (auto t = read("MPU6_QTRACE")) {
        const auto f = mpu6dFields(*t, ',');
        // These bounds are decimal cycle counts, unlike the seconds of the wake log.
        if (f.size() == 2 && mpu6dInteger(f[0], 10, s.qtrace.from) && mpu6dInteger(f[1], 10, s.qtrace.to))
            s.qtrace.on = true;
        else
            bad("MPU6_QTRACE", *t);
    }
    if (auto t = read("MPU6_STATEHASH")) {
        double v = 0;
        // Zero is refused because hashTick takes an interval of zero as switched off.
        if (mpu6dSeconds(*t, v) && v > 0)
            s.hashInterval = v;
        else
            bad("MPU6_STATEHASH", *t);
    }
    if (auto t = read("MPU6_HASHFROM")) {
        if (!mpu6dSeconds(*t, s.hashFrom)) {
            s.hashFrom = 0;
            bad("MPU6_HASHFROM", *t);
        }
    }
    if (auto t = read("MPU6_MEMDUMP")) {
        // Time, address, length, file: with a field missing there is no dump.
        const std::string_view v = *t;
        const auto f = mpu6dFields(v, ',');
        if (f.size() >= 4) {
            // The file name starts after three fields and their commas, so it may contain commas
            // itself. In "1.5,20000000,100,a,b.bin" it starts at 3+8+3+3 = 17 and reads "a,b.bin".
            const size_t fileAt = f[0].size() + f[1].size() + f[2].size() + 3;
            const std::string file(mpu6dTrim(v.substr(fileAt)));
            // Address and length are both hexadecimal, so a length of 100 dumps 256 bytes.
            if (mpu6dSeconds(f[0], s.memDump.time) && mpu6dInteger(f[1], 16, s.memDump.address) &&
                mpu6dInteger(f[2], 16, s.memDump.length) && !file.empty() && file.size() <= 259)
                s.memDump = {true, s.memDump.time, s.memDump.address, s.memDump.length, file};
            else
                s.memDump = {};
        }
        if (!s.memDump.on)
            bad("MPU6_MEMDUMP", *t);
    }
    if (auto t = read("MPU6_SRAMDUMP")) {
        const std::string_view v = *t;
        // Split at the first comma alone, so the file name may hold more of them.
        const size_t comma = v.find(',');
        const std::string file(comma == std::string_view::npos ? "" : mpu6dTrim(v.substr(comma + 1)));
        if (comma != std::string_view::npos && mpu6dSeconds(v.substr(0, comma), s.sramDump.time) &&
            !file.empty() && file.size() <= 259)
            s.sramDump = {true, s.sramDump.time, file};
        else
            bad("MPU6_SRAMDUMP", *t);
    }
    if (auto t = read("MPU6_FTRACE")) {
        const auto f = mpu6dFields(*t, ',');
        // Filled on the side and copied over once all fields have parsed, so a bad third field
        // does not leave half a range behind.
        Mpu6DevSwitches::FTrace ft;
        bool ok = (f.size() == 2 || f.size() == 3) && mpu6dInteger(f[0], 16, ft.from) &&
                  mpu6dInteger(f[1], 16, ft.to);
        if (ok && f.size() == 3)
            ok = mpu6dInteger(f[2], 10, ft.max) && ft.max >= 0;
        if (!ok) {
            bad("MPU6_FTRACE", *t);
        } else {
            // An empty range traces nothing.
            ft.on = ft.from < ft.to;
            s.ftrace = ft;
        }
    }
    if (auto t = read("MPU6_FPROF")) {
        // The times are used in pairs: "1,2,5,6" profiles seconds 1 to 2 and 5 to 6.
        if (!mpu6dList<double>(
                *t, [](std::string_view x, double& v) { return mpu6dSeconds(x, v); }, s.fprof))
            bad("MPU6_FPROF", *t);
    }
    if (auto t = read("MPU6_PCMARK")) {
        if (!mpu6dList<uint32_t>(
                *t, [](std::string_view x, uint32_t& v) { return mpu6dInteger(x, 16, v); }, s.pcMarks))
            bad("MPU6_PCMARK", *t);
    }
    if (auto t = read("MPU6_ARGDUMP")) {
        uint32_t a = 0;
        if (mpu6dInteger(*t, 16, a))
            s.argDump = a;
        else
            bad("MPU6_ARGDUMP", *t);
    }
    if (auto t = read("MPU6_PRINTF")) {
        uint32_t a = 0;
        if (mpu6dInteger(*t, 16, a))
            s.printfAt = a;
        else
            bad("MPU6_PRINTF", *t);
    }
    return s;
}

const Mpu6DevSwitches& Mpu6DevSwitches::process()
{
    // Built once, on the first call, and then shared. Later changes to the environment have no
    // effect, and the complaints are printed a single time.
    static const Mpu6DevSwitches s = [] {
        Mpu6DevSwitches p = parse([](const char* name) { return vorn::environmentText(name); });
        for (const std::string& line : p.problems)
            std::fprintf(stderr, "%s\n", line.c_str());
        return p;
    }();
    return s;
}

// ---- hashing and the printf catcher ---------------------------------------------------------------

uint32_t mpu6Fnv1a(const uint8_t* bytes, size_t length, uint32_t h)
{
    // The FNV-1a order: XOR first, then multiply. As h comes in from the caller, ranges can be
    // chained, and hashing A and then B with A's result equals hashing them as one run.
    for (size_t i = 0; i < length; ++i) {
        h ^= bytes[i];
        h *= 16777619u;
    }
    return h;
}

// Rebuilds the text of a printf call from the emulated program's memory. Both the format and its
// strings are read with a length limit, so a pointer to memory without a terminator still ends.
std::string mpu6FormatGuestPrintf(const std::function<uint8_t(uint32_t)>& peek, uint32_t format,
                                  const std::function<uint32_t(int index)>& args)
{
    constexpr int kFormatLimit = 200, kStringLimit = 60, kFieldLimit = 64;
    std::string text;
    int arg = 0;
    int used = 0;
    auto next = [&]() -> int {
        // Past the limit it acts as if the format had ended, which stops both loops below.
        if (used >= kFormatLimit)
            return 0;
        return peek(format + static_cast<uint32_t>(used++));
    };
    for (int ch = next(); ch != 0; ch = next()) {
        if (ch != '%') {
            text += static_cast<char>(ch);
            continue;
        }
        // Flags, width and precision, kept only as far as our own formatting uses them.
        std::string flags;
        int width = 0, precision = -1;
        bool inPrecision = false;
        int conv = next();
        // strchr would also match the terminator, so the end of the format is tested first.
        while (conv != 0 && std::strchr("-+ #0123456789.l", conv)) {
            if (conv == '.') {
                inPrecision = true;
                precision = 0;
            } else if (conv >= '0' && conv <= '9' && (conv != '0' || inPrecision || width > 0)) {
                // A leading 0 is a flag, a later one a digit: "%08X" gives flag 0 and width 8,
                // "%10d" gives width 10.
                int& v = inPrecision ? precision : width;
                // Capped after each digit, so "%999d" becomes 64 and a long run of digits cannot
                // overflow.
                v = std::min(kFieldLimit, v * 10 + (conv - '0'));
            } else if (conv != 'l' && flags.find(static_cast<char>(conv)) == std::string::npos) {
                // Each flag is kept once and the length letter l is dropped, which bounds the
                // length of the rebuilt spec.
                flags += static_cast<char>(conv);
            }
            conv = next();
        }
        // The format ended inside a conversion; the unfinished piece is left out.
        if (conv == 0)
            break;
        // A literal percent sign uses up no argument.
        if (conv == '%') {
            text += '%';
            continue;
        }
        // Each conversion takes one 32-bit argument, including the ones not known here.
        const uint32_t value = args(arg++);
        if (conv == 's') {
            std::string str;
            // Precision bounds the read itself, so "%.3s" fetches at most three bytes and works on
            // text without a terminator.
            const int cap = precision >= 0 ? std::min(precision, kStringLimit) : kStringLimit;
            for (int i = 0; i < cap; ++i) {
                const uint8_t c = peek(value + static_cast<uint32_t>(i));
                if (c == 0)
                    break;
                str += static_cast<char>(c);
            }
            // Padding is done by hand: "%-8s" with "abc" adds five spaces after it.
            const size_t pad = static_cast<size_t>(width) > str.size() ? width - str.size() : 0;
            if (flags.find('-') != std::string::npos)
                text += str + std::string(pad, ' ');
            else
                text += std::string(pad, ' ') + str;
            continue;
        }
        // Our own format from known pieces: the collected flags, the capped numbers, one of four
        // conversions.
        const char c = conv == 'X' || conv == 'x' || conv == 'u' ? static_cast<char>(conv) : 'd';
        std::string spec = "%" + flags;
        if (width > 0)
            spec += std::to_string(width);
        if (precision >= 0)
            spec += "." + std::to_string(precision);
        spec += c;
        // Width and precision are at most 64, so a sign or prefix and the digits fit well within
        // this.
        char field[160];
        if (c == 'd')
            std::snprintf(field, sizeof field, spec.c_str(), static_cast<int>(value));
        else
            std::snprintf(field, sizeof field, spec.c_str(), static_cast<unsigned>(value));
        text += field;
    }
    return text;
}

// ---- the diagnostics of one board -----------------------------------------------------------------

Mpu6Diagnostics::Mpu6Diagnostics(MPU6_20& board, const Mpu6DevSwitches& switches)
    : out(mpu6dWriteStderr), b_(board), s_(switches)
{
    // One counter for each even address, as instructions start on even addresses. The range 0x1000
    // to 0x1005 needs (5+1)/2 = 3 of them.
    if (s_.ftrace.on)
        ftraceCount_.assign((static_cast<size_t>(s_.ftrace.to - s_.ftrace.from) + 1) / 2, 0);
}

double Mpu6Diagnostics::now() const
{
    return static_cast<double>(b_.cycles64) / MPU6_20::kClock;
}

void Mpu6Diagnostics::emit(const char* format, ...)
{
    char line[2048];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    // vsnprintf returns the length it wanted, not what it wrote, so a longer line is cut to the
    // buffer less its terminator.
    if (n > 0 && out)
        out(std::string_view(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1)));
}

uint8_t Mpu6Diagnostics::inspect8(uint32_t a) const
{
    return b_.inspect8(a);
}

uint32_t Mpu6Diagnostics::peek32(uint32_t a) const
{
    // Joined high byte first, as the processor stores it. Reading by bytes lets the address be
    // odd.
    return uint32_t{inspect8(a)} << 24 | uint32_t{inspect8(a + 1)} << 16 | uint32_t{inspect8(a + 2)} << 8 |
           inspect8(a + 3);
}

// Must run before the instruction at pc executes, since the argument and printf catchers rely on
// the stack as it is on entry to a function.
void Mpu6Diagnostics::beforeStep()
{
    const uint32_t pc = b_.m68k_cpu.pc;
    if (s_.awdsCheck)
        awdsCheck();
    if (s_.memDump.on || s_.sramDump.on)
        dumps();
    if (s_.ftrace.on)
        ftrace();
    if (s_.fprof.size() >= 2)
        profile();
    // A pc that stays put over several steps counts as one arrival.
    if (!s_.pcMarks.empty() && pc != lastPc_) {
        for (uint32_t mark : s_.pcMarks) {
            if (mark != pc)
                continue;
            int& n = pcMarkCount_[mark];
            // Five reports for each address, after which the mark stays silent.
            if (n < 5) {
                ++n;
                emit("[pcmark %.4f] %08X\n", now(), pc);
            }
        }
    }
    if (s_.argDump && pc == *s_.argDump && pc != lastPc_)
        argumentDump();
    if (s_.printfAt && pc == *s_.printfAt && pc != lastPc_)
        catchPrintf();
    // Updated last, because the tests above compare against the previous step's pc.
    lastPc_ = pc;
}

// Ten times per emulated second, compares the unit's 160 data bytes with the copy in the program's
// memory and logs the difference.
void Mpu6Diagnostics::awdsCheck()
{
    const double t = now();
    if (t < nextAwds_)
        return;
    // The next tenth of a second: 1.234 gives floor(12.34)+1 = 13, so 1.3. The small addend keeps
    // a time a hair below a boundary from being checked twice.
    nextAwds_ = (std::floor(t * 10.0 + 1e-9) + 1.0) / 10.0;
    const uint8_t* unit = b_.awdsData();
    if (!unit)
        return;
    int diff = 0;
    for (uint32_t i = 0; i < 160; ++i)
        diff += unit[i] != inspect8(0x200015D2u + i) ? 1 : 0;
    int half = 0;
    for (int j = 0; j < 600; ++j) {
        // Each 16-byte group is two halves of 8 bytes, compared bit by bit. Bit 70 is in group 1,
        // byte 16, bit position 1, and is set against byte 24. The last, 599, reaches byte 154,
        // inside the 160.
        const size_t byte = static_cast<size_t>((j / 64) * 16 + (j / 8) % 8);
        const int bit = 7 - j % 8;
        const int a = (unit[byte] >> bit) & 1, c = (unit[byte + 8] >> bit) & 1;
        half += a != c ? 1 : 0;
    }
    if (diff) {
        // Equality makes the full dump appear once in a run of failures, at the 30th, about three
        // seconds in. A matching check resets the count and allows another dump.
        if (++awdsFailing_ == 30) {
            for (uint32_t g = 0; g < 10; ++g) {
                std::string line = "[AWDS] g" + std::to_string(g) + " node";
                char hex[4];
                for (uint32_t i = 0; i < 16; ++i) {
                    std::snprintf(hex, sizeof hex, " %02X", unit[g * 16 + i]);
                    line += hex;
                }
                line += " | shadow";
                for (uint32_t i = 0; i < 16; ++i) {
                    std::snprintf(hex, sizeof hex, " %02X", inspect8(0x200015D2u + 16 * g + i));
                    line += hex;
                }
                line += " | frame";
                for (uint32_t i = 0; i < 16; ++i) {
                    std::snprintf(hex, sizeof hex, " %02X", inspect8(0x20001352u + 64 * g + i));
                    line += hex;
                }
                line += "\n";
                out(line);
            }
        }
    } else {
        awdsFailing_ = 0;
    }
    emit("[AWDS] t=%.1f diff %d (%u checks running) half %d\n", t, diff, awdsFailing_, half);
    // The raw data is logged when it differs from the last logged copy. The flag forces the first
    // line, when there is nothing to compare with.
    if (!awdsHaveLogged_ || std::memcmp(awdsLogged_.data(), unit, 160) != 0) {
        std::memcpy(awdsLogged_.data(), unit, 160);
        awdsHaveLogged_ = true;
        char head[32];
        std::snprintf(head, sizeof head, "[AWDSDATA %.1f]", t);
        std::string line = head;
        char hex[4];
        for (uint8_t v : awdsLogged_) {
            std::snprintf(hex, sizeof hex, "%02X", v);
            line += hex;
        }
        line += "\n";
        out(line);
    }
}

void Mpu6Diagnostics::dumps()
{
    const double t = now();
    if (s_.memDump.on && !memDumped_ && t >= s_.memDump.time) {
        // Marked done before writing, so a failed write is reported once and not retried on each
        // step.
        memDumped_ = true;
        std::string bytes(s_.memDump.length, '\0');
        for (uint32_t i = 0; i < s_.memDump.length; ++i)
            bytes[i] = static_cast<char>(inspect8(s_.memDump.address + i));
        if (!vorn::writeFileAtomic(s_.memDump.file, bytes))
            emit("[MPU6] memory dump to %s failed\n", vorn::printable(s_.memDump.file).c_str());
    }
    if (s_.sramDump.on && !sramDumped_ && t >= s_.sramDump.time) {
        sramDumped_ = true;
        const bool sram = vorn::writeFileAtomic(s_.sramDump.file, b_.sram5372.data(), b_.sram5372.size());
        // One switch gives two files; the main RAM goes beside the SRAM under the added ".ram".
        const bool ram = vorn::writeFileAtomic(s_.sramDump.file + ".ram", b_.ram(), MPU6_20::kRamSize);
        if (!sram || !ram)
            emit("[MPU6] SRAM dump to %s failed\n", vorn::printable(s_.sramDump.file).c_str());
    }
}

// Logs function entries by their first instruction: 0x4E56 is LINK A6, which sets up a stack
// frame. Functions without one are not seen.
void Mpu6Diagnostics::ftrace()
{
    const uint32_t pc = b_.m68k_cpu.pc;
    // The end test is done in 64 bits, so a pc near the top of the address range cannot wrap past
    // it.
    if (pc < s_.ftrace.from || pc >= s_.ftrace.to || uint64_t{pc} + 2 > MPU6_20::kMemSize)
        return;
    if (b_.memByte(pc) != 0x4E || b_.memByte(uint64_t{pc} + 1) != 0x56)
        return;
    const size_t slot = (pc - s_.ftrace.from) / 2;
    // The limit holds for each address separately, so a busy function does not crowd out the rest.
    if (slot >= ftraceCount_.size() || ftraceCount_[slot] >= s_.ftrace.max)
        return;
    ++ftraceCount_[slot];
    emit("[ftrace %.4f] %08X\n", now(), pc);
}

// Picks the counter that this step's cycles go to; afterStep adds them once they are known.
void Mpu6Diagnostics::profile()
{
    // Dropped first, so that steps outside a window are not charged and no pointer survives the
    // clearing of the blocks below.
    fprofCell_ = nullptr;
    // A last time without a partner makes no window.
    if (fprofWindow_ + 1 >= s_.fprof.size())
        return;
    const double t = now(), a = s_.fprof[fprofWindow_], e = s_.fprof[fprofWindow_ + 1];
    if (t >= e) {
        emit("[fprof %.3f..%.3f] %zu blocks, outside the program %u bus cycles\n", a, e, fprofBlocks_.size(),
             static_cast<unsigned>(fprofOutside_));
        emit("[fprof] CACR %08X ACR0 %08X ACR1 %08X RAMBAR %08X\n", b_.m68k_cpu.cacr, b_.acr0, b_.acr1,
             b_.rambar);
        for (size_t i = 0; i < 6; ++i)
            emit("[fprof] CS%u CSAR %08X CSMR %08X CSCR %08X ws %u\n", static_cast<unsigned>(i), b_.csar[i],
                 b_.csmr[i], b_.cscr[i], b_.csWait[i]);
        std::vector<std::pair<uint32_t, std::pair<uint32_t, uint64_t>>> v(fprofBlocks_.begin(),
                                                                          fprofBlocks_.end());
        // Sorted by number of steps, not cycles; ties keep the order they had.
        std::stable_sort(v.begin(), v.end(),
                         [](const auto& x, const auto& y) { return x.second.first > y.second.first; });
        for (const auto& [block, hc] : v)
            emit("[fprof] %08X %u %u\n", block, hc.first, static_cast<unsigned>(hc.second));
        fprofBlocks_.clear();
        fprofOutside_ = 0;
        // On to the next pair of times. The step that prints the report is itself not charged.
        fprofWindow_ += 2;
        return;
    }
    if (t < a)
        return;
    const uint32_t pc = b_.m68k_cpu.pc;
    if (pc >= 0x100000 && pc < 0x600000) {
        // Blocks are 16 bytes, so pc 0x100238 counts under 0x100230.
        auto& cell = fprofBlocks_[pc & ~15u];
        ++cell.first;
        fprofCell_ = &cell.second;
    } else {
        // Outside that range the cycles are summed but the steps are not counted.
        fprofCell_ = &fprofOutside_;
    }
}

void Mpu6Diagnostics::argumentDump()
{
    // On entry the stack pointer is at the return address, so the arguments start four bytes above
    // it.
    const uint32_t sp = b_.m68k_cpu.ar[7];
    const uint32_t a1 = peek32(sp + 4);
    char head[160];
    std::snprintf(head, sizeof head, "[argdump %.4f] args %08X %08X %08X %08X *%08X:", now(), a1,
                  peek32(sp + 8), peek32(sp + 12), peek32(sp + 16), a1);
    std::string line = head;
    char item[16];
    for (uint32_t i = 0; i < 8; ++i) {
        std::snprintf(item, sizeof item, " %02X", inspect8(a1 + i));
        line += item;
    }
    line += " {";
    // Lists the even values in a fixed address range among the top 48 stack words. They are
    // candidates for return addresses; ordinary data that fits the range shows up too.
    for (uint32_t i = 0; i < 48; ++i) {
        const uint32_t v = peek32(sp + 4 * i);
        if (!(v & 1) && v >= 0x100400 && v <= 0x2FFFFF) {
            std::snprintf(item, sizeof item, " %X", v);
            line += item;
        }
    }
    line += " }\n";
    out(line);
}

void Mpu6Diagnostics::catchPrintf()
{
    const uint32_t sp = b_.m68k_cpu.ar[7];
    // The format pointer sits just above the return address and the arguments follow it, so
    // argument 2 is at sp + 16.
    std::string text =
        mpu6FormatGuestPrintf([this](uint32_t a) { return inspect8(a); }, peek32(sp + 4),
                              [this, sp](int i) { return peek32(sp + 8 + 4 * static_cast<uint32_t>(i)); });
    if (s_.printfStack) {
        text += "  {stack";
        char item[16];
        for (uint32_t i = 0; i < 64; ++i) {
            const uint32_t v = peek32(sp + 4 * i);
            if (!(v & 1) && v >= 0x100400 && v <= 0x1FFFFF) {
                std::snprintf(item, sizeof item, " %X", v);
                text += item;
            }
        }
        text += "}";
    }
    char head[64];
    // The word at the stack pointer is the return address, which tells where the call came from.
    std::snprintf(head, sizeof head, "[printf %.4f <%08X] ", now(), peek32(sp));
    out(std::string(head) + text + "\n");
}

// Takes the cycles of the step just done and charges them to the block where that step began.
void Mpu6Diagnostics::afterStep(uint32_t c)
{
    if (fprofCell_)
        *fprofCell_ += c;
    if (s_.wake.on)
        wakeLog();
}

void Mpu6Diagnostics::wakeLog()
{
    const double t = now();
    const bool stopped = b_.m68k_cpu.stopped != 0;
    if (t < s_.wake.from || t >= s_.wake.to) {
        // Kept up to date outside the window too, or the first step inside could report a change
        // that happened earlier.
        wasStopped_ = stopped;
        return;
    }
    if (wasStopped_ && !stopped)
        emit("[wake] cyc %llu pc %08X intc %08X %08X %08X %08X\n",
             static_cast<unsigned long long>(b_.cycles64), b_.m68k_cpu.pc, b_.intc[0].ipr[0],
             b_.intc[0].ipr[1], b_.intc[1].ipr[0], b_.intc[1].ipr[1]);
    else if (!wasStopped_ && stopped)
        emit("[stop] cyc %llu\n", static_cast<unsigned long long>(b_.cycles64));
    wasStopped_ = stopped;
    // A compact picture of the serial state. It records whether timers are running, not their
    // values, which would otherwise print a line whenever they counted down.
    std::string sig;
    for (const auto& p : b_.uarts.u) {
        sig += static_cast<char>(p.status);
        // Transmit is bit 0 and receive bit 1, so both running gives 3.
        sig += static_cast<char>((p.txTimer > 0 ? 1 : 0) | (p.rxTimer > 0 ? 2 : 0));
    }
    sig += std::to_string(b_.uarts.act);
    for (const Z20CcTalkDevice* dev : b_.ccBus.devices()) {
        sig += static_cast<char>(dev->r.replyDelay > 0 ? 1 : 0);
        sig += std::to_string(dev->r.state);
        sig += static_cast<char>(dev->r.replyReady);
    }
    if (sig == wakeSignature_)
        return;
    wakeSignature_ = sig;
    char item[96];
    std::snprintf(item, sizeof item, "[uart] cyc %llu act %X", static_cast<unsigned long long>(b_.cycles64),
                  b_.uarts.act);
    std::string line = item;
    for (size_t i = 0; i < b_.uarts.u.size(); ++i) {
        const auto& p = b_.uarts.u[i];
        std::snprintf(item, sizeof item, " | %d st %02X tx %d rx %d", static_cast<int>(i), p.status,
                      p.txTimer, p.rxTimer);
        line += item;
    }
    for (const Z20CcTalkDevice* dev : b_.ccBus.devices()) {
        std::snprintf(item, sizeof item, " | cc st %u dl %d rdy %d", dev->r.state, dev->r.replyDelay,
                      dev->r.replyReady);
        line += item;
    }
    out(line + "\n");
}

uint32_t Mpu6Diagnostics::memoryHash() const
{
    // The RAM's hash seeds the SRAM's, so the result depends on both and on this order.
    const uint32_t h = mpu6Fnv1a(b_.ram(), MPU6_20::kRamSize);
    return mpu6Fnv1a(b_.sram5372.data(), b_.sram5372.size(), h);
}

uint32_t Mpu6Diagnostics::fullStateHash() const
{
    // The standard 32-bit starting value of FNV-1a.
    uint32_t h = 0x811C9DC5u;
    auto mix = [&h](const auto& value) {
        // Hashes the value's bytes as the host stores them, so type width and byte order affect
        // the result. Compare hashes between runs whose fields, order and types are the same.
        h = mpu6Fnv1a(reinterpret_cast<const uint8_t*>(&value), sizeof value, h);
    };
    const auto& r = b_.m68k_cpu;
    for (uint32_t v : r.dr)
        mix(v);
    for (uint32_t v : r.ar)
        mix(v);
    for (uint32_t v : {r.pc, r.ppc, r.vbr, r.cacr, r.x_flag, r.n_flag, r.not_z_flag, r.v_flag, r.c_flag,
                       r.s_flag, r.int_mask, r.stopped, b_.rambar, b_.acr0, b_.acr1})
        mix(v);
    for (const auto& c : b_.intc)
        for (uint32_t v : {c.ipr[0], c.ipr[1], c.imr[0], c.imr[1]})
            mix(v);
    mix(b_.irqStatus);
    // Widened to 32 bits one by one, which keeps structure padding out of the hash.
    for (const auto& p : b_.uarts.u)
        for (int32_t v : {int32_t{p.mode}, int32_t{p.status}, int32_t{p.control}, int32_t{p.txHold},
                          int32_t{p.txShift}, p.txTimer, p.rxTimer, int32_t{p.rxCount}, int32_t{p.rxNext}})
            mix(v);
    mix(b_.uarts.act);
    for (const Z20CcTalkDevice* dev : b_.ccBus.devices())
        h = mpu6Fnv1a(dev->image(), sizeof dev->r, h);
    mix(b_.ccBus.pending);
    mix(b_.ccBus.eventFlags);
    h = mpu6Fnv1a(b_.datapak.buf.data(), b_.datapak.buf.size(), h);
    for (int32_t v : {int32_t{b_.datapak.count}, b_.datapak.timer, int32_t{b_.pakFlag}, int32_t{b_.pakByte}})
        mix(v);
    mix(b_.barbusMsgs);
    mix(b_.barbusReplies);
    h = mpu6Fnv1a(b_.ram(), MPU6_20::kRamSize, h);
    return mpu6Fnv1a(b_.sram5372.data(), b_.sram5372.size(), h);
}

// Prints at most one hash per call. If several intervals have gone by, the following calls catch
// up one at a time.
void Mpu6Diagnostics::hashTick()
{
    if (s_.hashInterval <= 0)
        return;
    const double interval = s_.hashInterval;
    auto cycleOf = [](double seconds) {
        // Rounds up to the first cycle at or after the time; the tolerance keeps a tiny rounding
        // error from adding a cycle.
        return static_cast<uint64_t>(std::ceil(seconds * MPU6_20::kClock - 1e-6));
    };
    if (!hashStarted_) {
        hashStarted_ = true;
        const double from = std::max(now(), s_.hashFrom);
        // Starts on a multiple of the interval, so runs that start at different moments hash at
        // the same times. With 0.5 and a start of 1.2 the first is ceil(2.4) * 0.5 = 1.5.
        hashTime_ = std::ceil(from / interval - 1e-9) * interval;
        hashCycle_ = cycleOf(hashTime_);
    }
    if (b_.cycles64 < hashCycle_)
        return;
    // The line shows the planned time, while its cycle count is where the step really ended.
    const double at = hashTime_;
    hashTime_ += interval;
    hashCycle_ = cycleOf(hashTime_);
    if (s_.stateFull)
        emit("[hash %.4f] pc %08X cyc %llu h %08X s %08X\n", at, b_.m68k_cpu.pc,
             static_cast<unsigned long long>(b_.cycles64), memoryHash(), fullStateHash());
    else
        emit("[hash %.2f] pc %08X cyc %llu h %08X\n", at, b_.m68k_cpu.pc,
             static_cast<unsigned long long>(b_.cycles64), memoryHash());
}

void Mpu6Diagnostics::speedTick()
{
    if (!s_.speedLog || b_.cycles64 < nextSpeed_)
        return;
    // The start of the next whole emulated second, so a late call does not shift the ones after
    // it.
    nextSpeed_ = (b_.cycles64 / MPU6_20::kClock + 1) * MPU6_20::kClock;
    std::string line;
    char item[160];
    std::snprintf(item, sizeof item, "[speed6 %.2f] quiet %llu full %llu syncs %llu | ends", now(),
                  static_cast<unsigned long long>(b_.quietSteps),
                  static_cast<unsigned long long>(b_.lazyFlushes), static_cast<unsigned long long>(b_.syncs));
    line = item;
    for (int r = 0; r < 16; ++r) {
        const uint64_t n = mcf5372::blockEndReason(r);
        if (n) {
            std::snprintf(item, sizeof item, " %d:%llu", r, static_cast<unsigned long long>(n));
            line += item;
        }
    }
    std::snprintf(item, sizeof item,
                  " | traces: ops %llu runs %llu made %llu checks %llu fetches checked %llu\n",
                  static_cast<unsigned long long>(b_.ops), static_cast<unsigned long long>(b_.runs),
                  static_cast<unsigned long long>(b_.made), static_cast<unsigned long long>(b_.checks),
                  static_cast<unsigned long long>(mcf5372::examinedFetches()));
    out(line + item);
    // Cleared after printing, so each line covers the time since the previous one.
    b_.quietSteps = b_.lazyFlushes = b_.syncs = b_.ops = b_.runs = b_.made = b_.checks = 0;
    mcf5372::clearBlockEndReasons();
}

void Mpu6Diagnostics::passTrace()
{
    // The window includes its first cycle and excludes its last.
    if (!s_.qtrace.on || b_.cycles64 < s_.qtrace.from || b_.cycles64 >= s_.qtrace.to)
        return;
    const auto& r = b_.m68k_cpu;
    emit("[qt] cyc %llu pc %08X q %d lazy %u hz %u mask %u d0 %08X d1 %08X a0 %08X a7 %08X ipr %08X %08X\n",
         static_cast<unsigned long long>(b_.cycles64), r.pc, b_.quiet, b_.lazyTicks, b_.hz, r.int_mask,
         r.dr[0], r.dr[1], r.ar[0], r.ar[7], b_.intc[0].ipr[1], b_.intc[1].ipr[0]);
}
