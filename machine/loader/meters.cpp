/*
 * Converts a board's meter pulses into money totals and keeps the counters that go with them.
 * Loading a game reads its stored totals and SEC lines, fills the table of money values from the
 * layout's header and installs handlers on the status hooks. From then on a pulse looks up its
 * value in that table and goes through addMoney, which updates the totals and calls the host's
 * hook. The ticket functions separately turn the printer's running count into a ticket number and
 * store it after a pause.
 */
#include "machine/loader/meters.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/statushooks.h"
#include "layout/layout.h"
#include "machine/host/machinehost.h"
#include "machine/host/settingsstore.h"
#include "machine/loader/gamesettings.h"

namespace {

// Each byte is widened to unsigned before the shift, because shifting a byte of 0x80 or more by 24
// as an int would overflow.
std::int32_t le32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// atoi without its undefined overflow.
std::int64_t toInt64(const std::string& text)
{
    // Text without digits, also an empty one, reads as 0, and strtoll stops at the int64 limits
    // instead of overflowing.
    errno = 0;
    return std::strtoll(text.c_str(), nullptr, 10);
}

std::int32_t clampToInt32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Eight values of one 32-byte record: meterIn, meterOut, triacIn, triacOut of index i, then of i + 1.
void pairRecord(MoneyTable& t, const std::uint8_t* p, std::size_t i)
{
    for (std::size_t k = 0; k < 2; ++k, p += 16) {
        t[kMeterIn + i + k] = le32(p);
        t[kMeterOut + i + k] = le32(p + 4);
        t[kTriacIn + i + k] = le32(p + 8);
        t[kTriacOut + i + k] = le32(p + 12);
    }
}

// Eight 32-byte records of SEC money: secIn and secOut of indexes 4k to 4k + 3.
void secRecords(MoneyTable& t, const std::uint8_t* p)
{
    for (std::size_t i = 0; i < 32; ++i, p += 8) {
        t[kSecIn + i] = le32(p);
        t[kSecOut + i] = le32(p + 4);
    }
}

// The tag fixes the record layout, and n is only checked as a minimum: a shorter block leaves the
// table as it was, and extra bytes are ignored. Values are written straight into t, so a later
// block overrides an earlier one for the indexes both cover.
void applyMoneyTag(MoneyTable& t, std::uint32_t tag, const std::uint8_t* p, std::size_t n, bool isMps2)
{
    switch (tag) {
    case 11:
        if (n >= 128) {
            for (std::size_t k = 0; k < 4; ++k)
                pairRecord(t, p + 32 * k, 2 * k);
        }
        break;
    case 34:
        // Ten records of 24 bytes, each holding the six values of one index, SEC money included.
        // Indexes from 10 up keep their earlier values.
        if (n >= 240) {
            for (std::size_t i = 0; i < 10; ++i) {
                const std::uint8_t* r = p + 24 * i;
                t[kMeterIn + i] = le32(r);
                t[kMeterOut + i] = le32(r + 4);
                t[kTriacIn + i] = le32(r + 8);
                t[kTriacOut + i] = le32(r + 12);
                t[kSecIn + i] = le32(r + 16);
                t[kSecOut + i] = le32(r + 20);
            }
        }
        break;
    case 58:
        // 416 bytes are five pair records (160), for meter and triac indexes 0 to 9, and then 256
        // bytes of SEC money.
        if (n >= 416) {
            for (std::size_t k = 0; k < 5; ++k)
                pairRecord(t, p + 32 * k, 2 * k);
            secRecords(t, p + 160);
        }
        break;
    case 105:
    case 160:
        // 512 bytes are eight pair records (256), for meter and triac indexes 0 to 15, and then
        // 256 bytes of SEC money.
        if (n >= 512) {
            for (std::size_t k = 0; k < 8; ++k)
                pairRecord(t, p + 32 * k, 2 * k);
            secRecords(t, p + 256);
            if (tag == 105 && isMps2) {
                // This board counts its coin-in meter one place up.
                for (std::size_t i = 15; i > 0; --i) {
                    // Runs from the top down so that each value is read before it is overwritten.
                    // The old index 15 drops out, and the triac and SEC values stay where they
                    // are.
                    t[kMeterIn + i] = t[kMeterIn + i - 1];
                    t[kMeterOut + i] = t[kMeterOut + i - 1];
                }
                t[kMeterIn] = 0;
                t[kMeterOut] = 0;
            }
        }
        break;
    default: break;
    }
}

// Scans a decimal number as "%d" does (leading white space, a sign); false without digits.
bool scanNumber(std::string_view s, std::size_t& i, std::int64_t& v)
{
    while (i < s.size() &&
           (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n' || s[i] == '\v' || s[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const std::size_t start = i;
    std::int64_t n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // The cap at 2^40 keeps n * 10 from overflowing however many digits follow, and they are
        // still consumed. It lies far outside int32, so clampToInt32 later turns such a number
        // into the int32 limit.
        n = std::min<std::int64_t>(n * 10 + (s[i] - '0'), INT64_C(1) << 40);
        ++i;
    }
    if (i == start)
        return false;
    v = negative ? -n : n;
    return true;
}

void skipSpace(std::string_view s, std::size_t& i)
{
    while (i < s.size() &&
           (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n' || s[i] == '\v' || s[i] == '\f'))
        ++i;
}

// "%d \"%63[^\"]\" %d"; the count of items read.
int scanNamed(std::string_view s, std::int64_t& n, std::string& name, std::int64_t& count)
{
    // The result tells how far the line matched: 1 is the number alone, 2 adds the name, 3 adds
    // the count. Outputs that were not reached keep the caller's values.
    std::size_t i = 0;
    if (!scanNumber(s, i, n))
        return 0;
    skipSpace(s, i);
    if (i >= s.size() || s[i] != '"')
        return 1;
    ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] != '"' && s[i] != '\0' && i - start < 63)
        ++i;
    // An empty name counts as no match, as with "%[", which is why lines with "" need scanUnnamed.
    if (i == start)
        return 1;
    name.assign(s.substr(start, i - start));
    // A name cut off at 63 characters or lacking its closing quote still counts as read, but the
    // count after it is not looked for.
    if (i >= s.size() || s[i] != '"')
        return 2;
    ++i;
    return scanNumber(s, i, count) ? 3 : 2;
}

// "%d \"\" %d"; the count of items read.
int scanUnnamed(std::string_view s, std::int64_t& n, std::int64_t& count)
{
    std::size_t i = 0;
    if (!scanNumber(s, i, n))
        return 0;
    skipSpace(s, i);
    if (i + 1 >= s.size() || s[i] != '"' || s[i + 1] != '"')
        return 1;
    i += 2;
    return scanNumber(s, i, count) ? 2 : 1;
}

// Covers 31 counters and their names of 8 bytes each. Either block may be absent, so each is
// tested for null.
void clearSec(MachineHost& host)
{
    if (host.globals.SEC_Counters)
        std::fill_n(host.globals.SEC_Counters, 31, 0);
    if (host.globals.SEC_Strings)
        std::fill_n(host.globals.SEC_Strings, 31 * 8, '\0');
    host.secSeen.fill(false);
}

} // namespace

// Walks a list of blocks, each a 4-byte tag, a 4-byte length and the data; tag 11 with 128 bytes
// takes 136 in all. Without a header the result is the default table, where meter 0 counts 1 in
// and meter 1 counts 1 out. A damaged header ends the walk, and what was read before that point is
// kept.
MoneyTable moneyTableFromHeader(const std::uint8_t* header, std::size_t size, bool isMps2)
{
    MoneyTable t{};
    t[kMeterIn + 0] = 1;
    t[kMeterOut + 1] = 1;
    if (!header)
        return t;
    std::size_t pos = 0;
    // pos never passes size, because each step forward is checked against the rest first. The
    // unsigned difference therefore can't wrap.
    while (size - pos >= 4) {
        const std::uint32_t tag = static_cast<std::uint32_t>(le32(header + pos));
        if (tag == 0xFFFFFFFFu)
            break;
        pos += 4;
        if (tag >= 67 && tag <= 69) {
            // Blocks without a length word of the entry: eight (67, 68) or four (69), each
            // length-prefixed. None carries money.
            bool overrun = false;
            for (int b = 0; b < (tag == 69 ? 4 : 8) && !overrun; ++b) {
                if (size - pos < 4) {
                    overrun = true;
                    break;
                }
                const std::uint32_t n = static_cast<std::uint32_t>(le32(header + pos));
                pos += 4;
                if (n > size - pos)
                    overrun = true;
                else
                    pos += n;
            }
            if (overrun)
                break;
            continue;
        }
        if (size - pos < 4)
            break;
        const std::uint32_t n = static_cast<std::uint32_t>(le32(header + pos));
        pos += 4;
        // Compares n with the bytes left instead of adding it to pos, so a huge length can't
        // overflow the sum.
        if (n > size - pos)
            break;
        applyMoneyTag(t, tag, header + pos, n, isMps2);
        pos += n;
    }
    return t;
}

// The line SEC3 "CASH" 12 gives counter 2, name CASH and count 12, since lines number the counters
// from 1 and the arrays from 0. On false the three outputs are untouched.
bool parseSecLine(std::string_view line, int& counter, std::string& name, std::int32_t& count)
{
    if (line.substr(0, 3) != "SEC")
        return false;
    const std::string_view s = line.substr(3);
    std::int64_t n = 0, c = 0;
    std::string text;
    // A named line may lack its count, which then stays 0. The line SEC3 "" 5 yields only 1 here
    // and is read by the second scan, after the leftovers of the first are cleared.
    if (scanNamed(s, n, text, c) < 2) {
        text.clear();
        c = 0;
        if (scanUnnamed(s, n, c) < 2)
            return false;
    }
    if (n < 1 || n > 31)
        return false;
    counter = static_cast<int>(n - 1);
    // Seven characters leave room for the terminator in an 8-byte name slot.
    name = text.substr(0, 7);
    count = clampToInt32(c);
    return true;
}

// Gives the part after the number of a SEC line, such as "CASH" 12, in the form parseSecLine
// reads. An empty result means the counter holds nothing to store: no name, or one starting with a
// space, and a count of 0. A count other than 0 is kept even without a name.
std::string secLineValue(MachineHost& host, int counter)
{
    if (counter < 0 || counter > 30)
        return {};
    std::string name = host.secString(counter);
    const std::int32_t count = host.secCounter(counter);
    if ((name.empty() || name[0] == ' ') && count == 0)
        return {};
    // The names come from the machine's program: a quote or a control byte would break the
    // line or make it read back differently, so they are stored as "?".
    for (char& ch : name) {
        // The unsigned copy matters where char is signed: bytes from 0x80 up would compare as
        // negative and be replaced as control bytes.
        const unsigned char u = static_cast<unsigned char>(ch);
        if (u < 0x20 || ch == '"' || u == 0x7F)
            ch = '?';
    }
    return "\"" + name + "\" " + std::to_string(count);
}

// ---- money

std::int32_t saturatingAdd(std::int32_t a, std::int64_t b)
{
    // Bounding b first keeps the 64-bit sum from overflowing, and the clamp then holds the result
    // at the int32 limits: 2147483000 plus 1000 gives 2147483647.
    const std::int64_t limit = std::int64_t{1} << 40; // far beyond int32, far from int64 overflow
    return clampToInt32(std::int64_t{a} + std::clamp(b, -limit, limit));
}

// The two directions are handled apart: an amount of 0 skips its side, so a call with both amounts
// runs metersHook twice. Only money in raises the VTP value, kept in the last slot of meterValues.
void addMoney(MachineHost& host, std::int64_t in, std::int64_t out)
{
    if (in != 0) {
        host.meterTotalIn = saturatingAdd(host.meterTotalIn, in);
        host.driftIn = saturatingAdd(host.driftIn, in);
        host.meterValues.back() = saturatingAdd(vtpSetting(host), in);
        if (host.metersHook)
            host.metersHook();
    }
    if (out != 0) {
        host.meterTotalOut = saturatingAdd(host.meterTotalOut, out);
        host.driftOut = saturatingAdd(host.driftOut, out);
        if (host.metersHook)
            host.metersHook();
    }
}

std::int32_t vtpSetting(MachineHost& host)
{
    return host.meters().vtp;
}

void saveVtp(MachineHost& host)
{
    vorn::settingsSet("VTP", std::to_string(vtpSetting(host)));
}

// installStatusHandlers has to run first, as the hook block is dereferenced right after it. The
// handlers look up meterValues at each pulse, so a table loaded later applies without installing
// them again. The driver's own block gets a copy, which doesn't follow later changes to the
// host's.
void installMoneyHandlers(MachineHost& host)
{
    host.installStatusHandlers();
    StatusHooks& h = *host.globals.statusHooks;
    MachineHost* m = &host;
    h.meterPulseA = [m](int i) {
        if (i >= 0 && i < 16)
            addMoney(*m, m->meterValues[kMeterIn + i], m->meterValues[kMeterOut + i]);
    };
    h.meterPulseB = [m](int i) {
        if (i >= 0 && i < 16)
            addMoney(*m, m->meterValues[kTriacIn + i], m->meterValues[kTriacOut + i]);
    };
    h.meterCount = [m](int i, int units) {
        if (i >= 0 && i < 32)
            addMoney(*m, std::int64_t{units} * m->meterValues[kSecIn + i],
                     std::int64_t{units} * m->meterValues[kSecOut + i]);
    };
    // A driver with a block of its own gets the same handlers.
    if (TSystem* d = host.driver(); d && d->statusHooks && d->statusHooks != &h)
        *d->statusHooks = h;
}

void loadMoneyTable(MachineHost& host, const tamb::Layout* layout, bool isMps2)
{
    const MoneyTable t =
        layout ? moneyTableFromHeader(layout->headerRaw.data(), layout->headerRaw.size(), isMps2)
               : moneyTableFromHeader(nullptr, 0, isMps2);
    std::copy(t.begin(), t.end(), host.meterValues.begin());
}

// Rebuilds the counters from the game's settings and file. Old SEC entries are cleared before the
// lines are read, so nothing from an earlier game remains, and metersHook runs last, when the
// totals and the table are in place.
void loadGameMeters(MachineHost& host, const tamb::Layout* layout, bool isMps2)
{
    host.meterTotalIn = clampToInt32(toInt64(gameSetting(host, "TotalIn")));
    host.meterTotalOut = clampToInt32(toInt64(gameSetting(host, "TotalOut")));
    host.percentSetting = clampToInt32(toInt64(gameSetting(host, "SetPercent")));
    // This load counts as one more play, so a stored 4 becomes 5.
    host.timesPlayed = saturatingAdd(clampToInt32(toInt64(gameSetting(host, "Played"))), 1);
    host.driftIn = host.driftOut = 0;

    clearSec(host);
    if (host.secEntryHook)
        host.secEntryHook(-1);
    if (host.statusHook)
        host.statusHook(0);

    std::vector<std::string> lines;
    std::string newline;
    GameSettingsState& st = gameSettingsState(host);
    // gameFileLines works on st.edit, so the path must be set before the call.
    st.edit.gamePath = host.gameFilePath_;
    gameFileLines(st.edit, lines, newline);
    bool hidden = false;
    for (const auto& l : lines) {
        int counter = 0;
        std::string name;
        std::int32_t count = 0;
        if (parseSecLine(l, counter, name, count)) {
            if (host.globals.SEC_Counters)
                host.globals.SEC_Counters[counter] = count;
            if (host.globals.SEC_Strings) {
                char* s = host.globals.SEC_Strings + 8 * counter;
                // Zeroing the whole slot first ends the name with a zero and removes the rest of a
                // longer one.
                std::fill_n(s, 8, '\0');
                std::memcpy(s, name.data(), std::min<std::size_t>(name.size(), 7));
            }
            host.secSeen[static_cast<std::size_t>(counter)] = true;
            if (host.secEntryHook)
                host.secEntryHook(counter);
        }
        std::size_t i = 0;
        while (i < l.size() && (l[i] == ' ' || l[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < l.size() && l[j] != ' ' && l[j] != '\t' && l[j] != '\r' && l[j] != '\n')
            ++j;
        // The first word must match exactly; leading blanks are allowed, but "Hidden2" doesn't
        // count. One such line anywhere in the file is enough.
        if (std::string_view(l).substr(i, j - i) == "Hidden")
            hidden = true;
    }
    host.hidden = hidden;

    loadMoneyTable(host, layout, isMps2);
    installMoneyHandlers(host);
    st.settingsDirty = true;
    if (host.metersHook)
        host.metersHook();
}

// Clears the counts but keeps the money values per pulse, the percent setting and VTP.
void resetMeters(MachineHost& host)
{
    host.timesPlayed = 0;
    host.meterTotalIn = host.meterTotalOut = 0;
    host.driftIn = host.driftOut = 0;
    clearSec(host);
    if (host.secEntryHook)
        host.secEntryHook(-1);
    if (host.metersHook)
        host.metersHook();
}

// ---- tickets

void setupTicketPrinter(MachineHost& host)
{
    GameSettingsState& st = gameSettingsState(host);
    const std::string text = gameSetting(host, "TicketNumber");
    st.ticketNumber = 1;
    if (!text.empty()) {
        const std::int64_t v = toInt64(text);
        // Numbers outside 32 bits wrap: 4294967297 becomes 1. A stored "0" stays 0, and only a
        // missing or empty setting starts at 1.
        st.ticketNumber = static_cast<std::uint32_t>(v);
    }
    st.ticketCountSeen = 0;
    st.ticketNumberDirty = false;
    host.ticketPollHook = [&host](std::uint32_t& tickets, double& travel, std::int32_t& number) {
        std::uint32_t n = 0;
        if (!pollTicketPrinter(host, tickets, travel, n))
            return false;
        number = static_cast<std::int32_t>(n);
        return true;
    };
}

// The printer reports a running count, so only the increase since the last read is added: with 2
// seen, a count of 5 takes ticket number 10 to 13. On false the outputs are untouched.
bool readTicketPrinter(MachineHost& host, std::uint32_t& count, double& progress)
{
    GameSettingsState& st = gameSettingsState(host);
    if (!st.ticketPrinterHook)
        return false;
    count = 0;
    progress = 0;
    st.ticketPrinterHook(count, progress);
    if (count > st.ticketCountSeen) {
        st.ticketNumber += count - st.ticketCountSeen;
        st.ticketNumberDirty = true;
        st.ticketNumberChangedAt = st.clock ? st.clock() : std::chrono::steady_clock::now();
        if (host.ticketHook)
            host.ticketHook(static_cast<int>(st.ticketNumber));
    }
    // Taken over even when the count has dropped. A printer that starts again from 0 thus adds
    // nothing at that moment, and its next tickets count from the new base.
    st.ticketCountSeen = count;
    return true;
}

bool pollTicketPrinter(MachineHost& host, std::uint32_t& count, double& progress, std::uint32_t& ticketNumber)
{
    GameSettingsState& st = gameSettingsState(host);
    if (!readTicketPrinter(host, count, progress))
        return false;
    ticketNumber = st.ticketNumber;
    const auto now = st.clock ? st.clock() : std::chrono::steady_clock::now();
    // Each new ticket restarts the two seconds, so a run of tickets is stored once at its end.
    // While saving is off the number stays marked, and a later poll can still store it.
    if (st.ticketNumberDirty && host.persistent && !host.noSave &&
        now - st.ticketNumberChangedAt > std::chrono::seconds(2)) {
        setGameSetting(host, "TicketNumber", std::to_string(st.ticketNumber));
        st.ticketNumberDirty = false;
    }
    return true;
}
