/*
 * Reads and writes the files that hold a machine's memory, arms the host's coin and note mechs,
 * and turns raw text, lamp and display data into values the loader can use. The functions keep no
 * state of their own: what must last goes into the MachineHost they are given, its loader state or
 * the caller's buffers. During a load the platform's branch runs first and arms its mech, and
 * readRamImage fills the NVRAM only afterwards, because the board's wiring supplies its address
 * and length. Failed RAM reads and companion writes are logged as well as returned.
 */
#include "machine/loader/loadersupport.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/errorlog.h"
#include "base/files.h"
#include "devices/coinentry.h"
#include "machine/host/machinehost.h"
#include "machine/loader/gamefile.h"
#include "machine/loader/loadgame.h"

// The size of the file alone decides how it is read, and the older board's size is tried before
// the exact and tail sizes. Each accepted image goes through a temporary buffer first, so a short
// read cannot leave the NVRAM half overwritten.
RamFileResult readRamImage(const std::string& path, std::uint8_t* nvram, std::size_t length, bool tailRule,
                           std::size_t olderLength)
{
    RamFileResult r;
    // A board without NVRAM, or a game without a path, counts as success with nothing loaded, so
    // the caller goes on to write the RAM file as usual.
    if (!nvram || length == 0 || path.empty())
        return r;
    vorn::RegularFile f = vorn::openRegularFile(path);
    if (!f.ok() && f.error == ENOENT)
        return r; // a first run has no RAM file yet
    // From here on the result is a failure unless a branch below has copied a whole image.
    // readRamForLoad answers a failure by keeping the machine from overwriting the file.
    r.ok = false;
    if (!f.ok()) {
        r.error = "the RAM file " + path + " " + f.problem();
    } else if (olderLength > 0 && olderLength < length && f.size == olderLength) {
        std::vector<std::uint8_t> bytes(olderLength);
        const bool read = std::fread(bytes.data(), 1, olderLength, f.file) == olderLength;
        std::fclose(f.file);
        if (read) {
            std::memcpy(nvram, bytes.data(), olderLength);
            // The bytes past the older image are cleared so that nothing the board put there mixes
            // with the loaded data. With 2048 old bytes and an NVRAM of 8192, bytes 2048 to 8191
            // become zero.
            std::memset(nvram + olderLength, 0, length - olderLength);
            r.ok = true;
            r.loaded = true;
            return r;
        }
        r.error = "the RAM file " + path + " cannot be read";
    } else if (f.size == length || (tailRule && f.size > length)) {
        // Only the bytes the NVRAM takes are read, however long the file is.
        std::vector<std::uint8_t> bytes(length);
        // The image is the end of the file: 8448 bytes for an NVRAM of 8192 start reading at 256,
        // and a file of the exact size starts at 0.
        const bool read = ::fseeko(f.file, static_cast<off_t>(f.size - length), SEEK_SET) == 0 &&
                          std::fread(bytes.data(), 1, length, f.file) == length;
        std::fclose(f.file);
        if (read) {
            std::memcpy(nvram, bytes.data(), length);
            r.ok = true;
            r.loaded = true;
            return r;
        }
        r.error = "the RAM file " + path + " cannot be read";
    } else {
        std::fclose(f.file);
        // A file of another size belongs to another board or is damaged: the NVRAM stays as the
        // board left it rather than half filled.
        r.error = "the RAM file " + path + " is " + std::to_string(f.size) +
                  " bytes but the machine's NVRAM is " + std::to_string(length) + " bytes; not loaded";
    }
    vorn::logError(r.error);
    return r;
}

void branchWarning(MachineHost& host, const std::string& raw)
{
    const std::string text = vorn::printable(raw);
    std::fprintf(stderr, "  WARNING: %s\n", text.c_str());
    vorn::logError(text);
    // loadLocked empties this list before the branch runs and copies it to host.loadWarnings_ near
    // the end of a successful load, so a warning added after that copy does not show up there.
    loaderState(host).warnings.push_back(text);
}

bool writeCompanionFile(const std::string& base, std::string_view name, const void* data, std::size_t length)
{
    const std::string path = base + "." + std::string(name);
    if (vorn::writeFileAtomic(path, data, length))
        return true;
    vorn::logError("cannot write the companion file " + path);
    return false;
}

int textIntValue(std::string_view text, std::string_view name, int def, std::size_t start)
{
    if (start > text.size() || name.empty())
        return def;
    // The quotes are part of the search, so a name that is only the tail or the start of a longer
    // one does not match.
    const std::string quoted = "\"" + std::string(name) + "\"";
    const std::size_t at = text.find(quoted, start);
    if (at == std::string_view::npos)
        return def;
    std::size_t i = text.find(':', at + quoted.size());
    if (i == std::string_view::npos)
        return def;
    ++i;
    // An opening quote is skipped like a blank, so a number written as a string is read too:
    // "0x1F" gives 31.
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '"'))
        ++i;
    // Up to 32 characters of the number; more cannot be an int anyway.
    const std::string value(text.substr(i, 32));
    if (value.empty())
        return def;
    // Base 0 lets strtoll judge the prefix behind a minus sign, so -0x10 gives -16. It also takes
    // a leading 0 as octal: 010 gives 8.
    int base = 0;
    if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X'))
        base = 16;
    else if (!((value[0] >= '0' && value[0] <= '9') || value[0] == '-'))
        return def;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(value.c_str(), &end, base);
    // A minus sign with no digits behind it passes the test above but converts nothing, and ends
    // here.
    if (end == value.c_str())
        return def;
    // A number too large for an int is held at the limit instead of wrapping: 3000000000 gives
    // 2147483647.
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// The button and keypad hooks are written into host.board, so loadLeastZ80 calls this after
// attachBoard has taken the board's wiring.
void initCoinMech(MachineHost& host, int row, int closedMs, int openMs, int gapMs)
{
    Z20CoinMech& mech = host.hostMech;
    mech.clear();
    mech.configure(row, closedMs, openMs, gapMs);
    mech.matrix = host.globals.matrix;
    // Cycles in one millisecond, at least 1 so that a clock below 1000 Hz does not give a period
    // of zero. A clock of 4000000 gives 4000. It is worked out once, so a later change of the
    // clock rate does not reach the mech.
    mech.period = std::max(host.clockRate() / 1000, 1);
    host.mechActive = true;
    // A layout coin button drives the mech with its code and switch; the keypad scan reads the
    // mech's input byte.
    host.board.inputs.button = [&host](int code, int switchOrKey, int) {
        return host.hostMech.insertCoin(static_cast<std::uint32_t>(code), switchOrKey);
    };
    host.board.inputs.keypadColumn = [row] { return row; };
}

std::uint32_t m1abCoinPattern(int code, int switchOrKey)
{
    if ((code & 0x100) || switchOrKey >= 7)
        return static_cast<std::uint32_t>(code);
    // The board wires the coin lines in the other order; bit 4 passes and bit 6 stays clear.
    const std::uint32_t c = static_cast<std::uint32_t>(code);
    // Shifts bind tighter than the masks, so each term moves one bit: 3 to 0, 2 to 1, 1 to 2 and 0
    // to 3. Code 0x13 becomes 0x1C.
    return (c >> 3 & 1) | (c >> 1 & 2) | (c << 1 & 4) | (c << 3 & 8) | (c & 0x10);
}

bool popDotVfdFrame(Z20BfmDotVfd& vfd, DotRowEntry& out)
{
    // The indices are checked before either is used on the ring. When they cannot be trusted, the
    // unread frames are dropped, the reader joins the writer (or both go to 0), and the current
    // screen stands in for what was lost.
    if (vfd.ringLapped() || vfd.ringR < 0 || vfd.ringR >= Z20BfmDotVfd::kRing || vfd.ringW < 0 ||
        vfd.ringW >= Z20BfmDotVfd::kRing) {
        vfd.ringR = vfd.ringW >= 0 && vfd.ringW < Z20BfmDotVfd::kRing ? vfd.ringW : 0;
        vfd.ringW = vfd.ringR;
        vfd.ringUnread = 0;
        out.value = vfd.brightness;
        std::copy(vfd.shown.begin(), vfd.shown.end(), out.dots.begin());
        out.hasValue = out.hasDots = true;
        return true;
    }
    if (vfd.ringR == vfd.ringW)
        return false;
    const Z20BfmDotVfd::RingEntry& e = vfd.ring[static_cast<size_t>(vfd.ringR)];
    vfd.ringR = vfd.ringR + 1 == Z20BfmDotVfd::kRing ? 0 : vfd.ringR + 1;
    if (vfd.ringUnread)
        --vfd.ringUnread;
    out.value = e.bright;
    out.hasValue = true;
    // A frame that changed only the brightness leaves out.dots as the caller had it, so the dots
    // count only when hasDots is set.
    out.hasDots = e.fData != 0;
    if (out.hasDots)
        std::copy(e.cols.begin(), e.cols.end(), out.dots.begin());
    return true;
}

Sample* bindSampleEngine(MachineHost& host, std::string_view system, SampleEngineKind kind)
{
    (void)system;
    (void)kind;
    return host.sampleEngine();
}

void initNoteMech(MachineHost& host, int row, int closedMs, int openMs)
{
    Z20NoteIn& n = host.hostNote;
    // Starting from a fresh value drops a note still in progress from the previous setup.
    n = Z20NoteIn{};
    n.row = row;
    // With 100 ms closed and 50 ms open the pulse lasts 150 ticks, and the switch is released when
    // 50 remain.
    n.length = closedMs + openMs;
    n.clearAt = openMs;
    n.matrix = host.globals.matrix;
    n.period = std::max(host.clockRate() / 1000, 1);
    host.noteActive = true;
}

std::int32_t fixedSoundClock(std::string_view system)
{
    struct Entry {
        std::string_view system;
        std::int32_t clock;
    };
    static constexpr Entry kClocks[] = {
        {"ACE100", 92589},    {"ACE1000", 400000},      {"ACEVIDEO", 2500000}, {"CLEARTONE", 2000000},
        {"MARIAN", 3000000},  {"MARIANVIDEO", 3000000}, {"PCLMAXI", 500000},   {"SUMMIT", 333333},
        {"TRIDENT", 4000000}, {"WHITTAKER", 2000000},
    };
    // The whole name must match, so MARIANVIDEO needs its own row beside MARIAN.
    for (const Entry& e : kClocks) {
        if (e.system == system)
            return e.clock;
    }
    return 0;
}

bool soundRomHasSpeechHeader(const GameFileInfo& info)
{
    if (info.soundRomFiles.empty())
        return false;
    vorn::RegularFile f = vorn::openRegularFile(info.soundRomFiles.front());
    if (!f.ok())
        return false;
    std::uint8_t b[5] = {};
    const std::size_t n = std::fread(b, 1, sizeof b, f.file);
    std::fclose(f.file);
    // Byte 0 may hold anything. A file shorter than five bytes fails on n.
    return n == 5 && b[1] == 0x5A && b[2] == 0xA5 && b[3] == 0x69 && b[4] == 0x55;
}

std::string awardDisplayText(const std::uint8_t* lamps, std::size_t lampCount)
{
    const auto& kBases = kAwardDisplayGroupLamps;
    constexpr int kFirst = 1408, kCount = 600;
    // A missing lamp array, or one too short for a lamp, reads as dark, so the text keeps its
    // fifteen groups whatever the board supplies.
    auto lit = [&](int lamp) {
        return lamp >= kFirst && lamp < kFirst + kCount && static_cast<std::size_t>(lamp) < lampCount &&
               lamps && lamps[lamp] != 0;
    };
    static constexpr std::uint8_t kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    std::string text;
    for (int g = 0; g < 15; ++g) {
        if (g)
            text += ' ';
        for (int j = 0; j < 4; ++j) {
            int bits = 0;
            // Lamp s of a digit becomes bit s. Segment 3 of digit 2 in the first group is lamp
            // 1973 + 16 + 3 = 1992.
            for (int s = 0; s < 8; ++s)
                bits |= lit(kBases[static_cast<std::size_t>(g)] + 8 * j + s) ? 1 << s : 0;
            const int seg = bits & 0x7F;
            // A pattern that matches no digit, dash or blank stays a question mark. Bits 0x86 lose
            // the point bit, match 0x06 and print as "1.".
            char ch = '?';
            if (seg == 0)
                ch = ' ';
            else if (seg == 0x40)
                ch = '-';
            else {
                for (int d = 0; d < 10; ++d) {
                    if (kDigits[d] == seg)
                        ch = static_cast<char>('0' + d);
                }
                // Both common forms of 6, 7 and 9 (with and without their tails).
                if (seg == 0x7C)
                    ch = '6';
                else if (seg == 0x27)
                    ch = '7';
                else if (seg == 0x67)
                    ch = '9';
            }
            text += ch;
            if (bits & 0x80)
                text += '.';
        }
    }
    // The count covers lamps 1408 to 2007, while the groups use 480 of them, so it can be above
    // zero when every digit is blank.
    int count = 0;
    for (int l = kFirst; l < kFirst + kCount; ++l)
        count += lit(l) ? 1 : 0;
    return text + " (" + std::to_string(count) + " lit)";
}

int addRomName(std::vector<std::string>& list, std::string name)
{
    list.push_back(std::move(name));
    return static_cast<int>(list.size()) - 1;
}

void clearDisplayTrackers(MachineHost& host)
{
    for (FrameCache& cache : host.frames_)
        cache.clear();
}

// Paths are compared as written, and order and repeats are kept, so an image named twice counts
// twice in the size leastZ80Refusal adds up.
std::vector<std::string> programRomFiles(const GameFileInfo& game)
{
    std::vector<std::string> program;
    for (const std::string& f : game.romFiles)
        if (std::find(game.dotRomFiles.begin(), game.dotRomFiles.end(), f) == game.dotRomFiles.end())
            program.push_back(f);
    return program;
}
