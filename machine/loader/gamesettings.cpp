/*
 * Edits a machine's game file one key at a time and writes all its settings back as a group. The
 * editors share one path: take the edit state, read the lines with gameFileLines, build a new list
 * in which unrelated lines keep their text and order, and hand that list to writeGameFile.
 * saveGameSettings opens a GameFileBatch first, so the edits it runs reach the file in one write
 * when the batch closes. The shared state is a GameSettingsState held inside the machine's flush
 * hook, and its settingsDirty flag decides whether a flush writes.
 */
#include "machine/loader/gamesettings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/errorlog.h"
#include "base/files.h"
#include "machine/host/machinehost.h"
#include "machine/loader/meters.h"

namespace {

bool endsInLf(const std::string& line)
{
    return !line.empty() && line.back() == '\n';
}

// Strips the whole run of CR and LF at the end, so "REEL 1 5 2\r\n" and "REEL 1 5 2\n" give the
// same text.
std::string withoutLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    return std::string(line);
}

// Inserts lines at place; the line before them gets a line end when it has none.
void insertLines(std::vector<std::string>& rest, std::size_t place, const std::vector<std::string>& add,
                 const std::string& newline)
{
    place = std::min(place, rest.size());
    // Without a line end here, a last line "DIP 1 0" and an added "DIP 2 1" would run together
    // into one line.
    if (place > 0 && !endsInLf(rest[place - 1]))
        rest[place - 1] += newline;
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(place), add.begin(), add.end());
}

// Order counts, line ends do not: a block that differs only in CRLF against LF is taken as
// unchanged and causes no write.
bool sameLines(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (withoutLineEnd(a[i]) != withoutLineEnd(b[i]))
            return false;
    }
    return true;
}

// The newline of lines the reel and key writers add, judged from the lines they keep.
std::string newlineOf(const std::vector<std::string>& rest)
{
    // One CRLF line anywhere is enough, so a mixed file gets CRLF; an empty list gives LF.
    for (const auto& l : rest) {
        if (l.size() >= 2 && l[l.size() - 2] == '\r' && l.back() == '\n')
            return "\r\n";
    }
    return "\n";
}

// A key must read back as the same first word: one word of at most 63 characters that can go
// into a line.
bool isUsableKey(std::string_view key)
{
    // gameLineKey cuts a word at 63 characters. A longer key would not match its own line again,
    // and each save would add another copy.
    if (key.empty() || key.size() > 63 || !isSafeGameText(key))
        return false;
    return std::none_of(key.begin(), key.end(), [](char c) { return isGameLineBlank(c); });
}

// The edit state with its path following the machine's game file; a batch of another game's
// file is dropped.
GameFileEditState& editState(MachineHost& host)
{
    GameSettingsState& st = gameSettingsState(host);
    // Lines gathered in a batch belong to the path they were read from; kept past a change of
    // path, they would be written into another game's file.
    if (st.edit.gamePath != host.gameFilePath_) {
        st.edit.gamePath = host.gameFilePath_;
        st.edit.batch.reset();
    }
    return st.edit;
}

// Appends two lowercase hex digits. The zero padding keeps the width fixed: byte 10 becomes "0a",
// so eight bytes give 16 digits.
bool hex2(std::string& out, std::uint8_t b)
{
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
    return true;
}

// Indexed by the choice, where 0 is "not set". Choices 0 and 1 share code 0, and choice 7 gives
// code 6.
constexpr std::array<int, 8> kStakeCodes{0, 0, 1, 2, 3, 4, 5, 6};
// Indexed by the choice. The codes do not rise with it: choice 1 gives 8, choice 4 gives 7 and
// choice 9 gives 1.
constexpr std::array<int, 15> kJackpotCodes{0, 8, 6, 5, 7, 9, 10, 12, 13, 1, 2, 3, 4, 11, 14};

} // namespace

GameFileEditState& gameEditState(MachineHost& host)
{
    return editState(host);
}

// ---- the per-machine state

void GameSettingsState::resetForLoad()
{
    // The assignment below replaces every member, so the clock is moved out first and put back
    // afterwards; a clock set by a test survives a load. The object itself stays in place, so
    // references to it remain valid.
    auto keepClock = std::move(clock);
    *this = GameSettingsState{};
    clock = std::move(keepClock);
}

namespace {
// The machine's settings flush, holding the loader's state for that machine: kept in the
// machine's own flush hook, the state lives exactly as long as the machine does.
struct SettingsFlush {
    // Shared because std::function copies its target: each copy of the hook then refers to the
    // same state.
    std::shared_ptr<GameSettingsState> state;
    MachineHost* host = nullptr;
    void operator()() const { flushGameSettings(*host); }
};
} // namespace

GameSettingsState& gameSettingsState(MachineHost& host)
{
    // target gives null when the hook is empty or holds another callable. The host comparison
    // keeps a hook copied from one machine from handing its state to another.
    if (auto* f = host.flushGameSettingsHook.target<SettingsFlush>(); f && f->host == &host)
        return *f->state;
    auto state = std::make_shared<GameSettingsState>();
    // Replaces whatever the hook held. The hook's copy of the pointer keeps the state alive after
    // this function returns its reference.
    host.flushGameSettingsHook = SettingsFlush{state, &host};
    return *state;
}

int settingsPlatformNumber(MachineHost& host)
{
    const int n = gameSettingsState(host).platformNumber;
    return n >= 0 ? n : host.platformIndex();
}

// ---- one key

std::string gameSetting(MachineHost& host, std::string_view key)
{
    GameFileEditState& edit = editState(host);
    if (edit.gamePath.empty() || key.empty())
        return {};
    std::vector<std::string> lines;
    std::string newline;
    gameFileLines(edit, lines, newline);
    for (const auto& l : lines) {
        std::size_t end = 0;
        // The match is exact, letter case included, and the first matching line wins.
        if (gameLineKey(l, &end) != key)
            continue;
        std::string_view v(l);
        v.remove_prefix(end);
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
            v.remove_prefix(1);
        while (!v.empty() && (v.back() == '\r' || v.back() == '\n'))
            v.remove_suffix(1);
        // "TotalIn  120\r\n" yields "120"; blanks before the line end stay in the value. A bare
        // key line yields an empty string, which a caller cannot tell from a missing line.
        return std::string(v);
    }
    return {};
}

bool setGameSettingLines(MachineHost& host, std::string_view key, const std::vector<std::string>& values)
{
    GameFileEditState& edit = editState(host);
    if (edit.gamePath.empty())
        return false;
    // A value with a line break would add lines of its own choosing to the game file.
    if (!isUsableKey(key) ||
        !std::all_of(values.begin(), values.end(), [](const std::string& v) { return isSafeGameText(v); })) {
        // One unsafe value refuses the whole call, before anything is read or changed. The logged
        // key is cut to 63 characters.
        vorn::logError("refused a game file line for " + std::string(key.substr(0, 63)) +
                       ": line breaks or NUL bytes in the key or value");
        return false;
    }
    std::vector<std::string> lines, out;
    std::string newline;
    gameFileLines(edit, lines, newline);
    std::vector<std::string> fresh;
    // Empty values make no line, so a list holding only empty strings removes the key just as an
    // empty list does.
    for (const auto& v : values) {
        if (!v.empty())
            fresh.push_back(std::string(key) + " " + v + newline);
    }
    bool seen = false;
    // The new lines take the place of the key's first line and its later lines are dropped. With
    // "Played 5", the lines System, Played 3, ROM, Played 4 become System, Played 5, ROM.
    for (auto& l : lines) {
        if (gameLineKey(l) == key) {
            if (!seen)
                out.insert(out.end(), fresh.begin(), fresh.end());
            seen = true;
            continue;
        }
        out.push_back(std::move(l));
    }
    // A key the file does not have yet goes to the end.
    if (!seen && !fresh.empty()) {
        if (!out.empty() && !endsInLf(out.back()))
            out.back() += newline;
        out.insert(out.end(), fresh.begin(), fresh.end());
    }
    // Removing a key that is not there counts as success and leaves the file unwritten.
    if (!seen && fresh.empty())
        return true;
    return writeGameFile(edit, out);
}

bool setGameSetting(MachineHost& host, std::string_view key, std::string_view value)
{
    std::vector<std::string> values;
    if (!value.empty())
        values.emplace_back(value);
    return setGameSettingLines(host, key, values);
}

// ---- the settings batch

void saveReelLines(MachineHost& host)
{
    GameFileEditState& edit = editState(host);
    if (edit.gamePath.empty() || !host.board.reels.position || !host.board.reels.drawPosition)
        return;
    std::vector<std::string> lines, old, rest;
    std::string ignored;
    gameFileLines(edit, lines, ignored);
    // Both positions index rest, the list without the old REEL lines. For System, REEL 1, REEL 2,
    // ROM, rest is System, ROM and firstOld is 1, so the new block lands between them.
    std::size_t firstOld = SIZE_MAX, anchor = SIZE_MAX;
    for (auto& l : lines) {
        const std::string_view w = gameLineKey(l);
        if (w == "REEL") {
            if (firstOld == SIZE_MAX)
                firstOld = rest.size();
            old.push_back(std::move(l));
            continue;
        }
        // Decided before the move below, because w is a view into l and must not be read once l
        // has been moved from.
        const bool isAnchor = w == "DIP" || w == "System" || w == "Protocol";
        rest.push_back(std::move(l));
        if (isAnchor)
            anchor = rest.size();
    }
    const std::string newline = newlineOf(rest);
    std::vector<std::string> fresh;
    for (int r = 0; r < 10; ++r) {
        // A negative draw position leaves the reel out. Reels count from 1 in the file: the first
        // reel at position 5 with draw position 2 becomes "REEL 1 5 2".
        const int draw = host.board.reels.drawPosition(r);
        if (draw < 0)
            continue;
        fresh.push_back("REEL " + std::to_string(r + 1) + " " + std::to_string(host.board.reels.position(r)) +
                        " " + std::to_string(draw) + newline);
    }
    // With no reel to write, the REEL lines already in the file stay as they are.
    if (fresh.empty() || sameLines(fresh, old))
        return;
    // The block goes where the old one began, else after the last DIP, System or Protocol line,
    // else at the end.
    const std::size_t place = firstOld != SIZE_MAX ? firstOld : anchor != SIZE_MAX ? anchor : rest.size();
    insertLines(rest, place, fresh, newline);
    writeGameFile(edit, rest);
}

void saveCcTalkKeyLines(MachineHost& host)
{
    GameFileEditState& edit = editState(host);
    GameSettingsState& st = gameSettingsState(host);
    CcTalkKeys current, defaults;
    if (edit.gamePath.empty() || !st.ccTalkKeysHook || !st.ccTalkKeysHook(current, defaults))
        return;
    static constexpr std::array<const char*, 4> kSerialKeys{"BNVkey", "MechBNVkey", "Hop1BNVkey",
                                                            "Hop2BNVkey"};
    static constexpr std::array<const char*, 4> kDesKeys{"BNVDeskey", "MechDeskey", "Hop1Deskey",
                                                         "Hop2Deskey"};
    auto isKey = [](std::string_view w) {
        return std::find(kSerialKeys.begin(), kSerialKeys.end(), w) != kSerialKeys.end() ||
               std::find(kDesKeys.begin(), kDesKeys.end(), w) != kDesKeys.end();
    };
    std::vector<std::string> lines, old, rest;
    std::string ignored;
    gameFileLines(edit, lines, ignored);
    std::size_t firstOld = SIZE_MAX, anchor = SIZE_MAX;
    for (auto& l : lines) {
        const std::string_view w = gameLineKey(l);
        if (isKey(w)) {
            if (firstOld == SIZE_MAX)
                firstOld = rest.size();
            old.push_back(std::move(l));
            continue;
        }
        // Matches by prefix, so new key lines follow the last SEC line whatever its number.
        const bool isAnchor = w.substr(0, 3) == "SEC";
        rest.push_back(std::move(l));
        if (isAnchor)
            anchor = rest.size();
    }
    const std::string newline = newlineOf(rest);
    std::vector<std::string> fresh;
    for (int d = 0; d < 4; ++d) {
        // Only keys that differ from the device's default get a line; a key set back to its
        // default loses the one it had.
        if (current.serial[d] == defaults.serial[d])
            continue;
        std::string line = std::string(kSerialKeys[d]) + " ";
        // Each byte from 0 to 9 becomes one digit: 1, 2, 3, 4, 5, 6 is written as "123456".
        for (std::uint8_t b : current.serial[d])
            line += static_cast<char>('0' + b);
        fresh.push_back(line + newline);
    }
    for (int d = 0; d < 4; ++d) {
        if (current.des[d] == defaults.des[d])
            continue;
        std::string line = std::string(kDesKeys[d]) + " ";
        for (std::uint8_t b : current.des[d])
            hex2(line, b);
        fresh.push_back(line + newline);
    }
    // Unlike the reel writer, an empty new block is not a reason to stop: when old key lines
    // exist, they are removed.
    if (sameLines(fresh, old))
        return;
    const std::size_t place = firstOld != SIZE_MAX ? firstOld : anchor != SIZE_MAX ? anchor : rest.size();
    insertLines(rest, place, fresh, newline);
    writeGameFile(edit, rest);
}

bool saveGameSettings(MachineHost& host, std::string* reason)
{
    GameFileEditState& edit = editState(host);
    if (edit.gamePath.empty())
        return false;
    GameSettingsState& st = gameSettingsState(host);
    // Opened before the hook below runs, so that edits the hook makes through this state join the
    // same write.
    GameFileBatch batch(edit);
    if (host.saveSettingsHook)
        host.saveSettingsHook();
    if (st.ticketPrinterHook) {
        std::uint32_t count = 0;
        double progress = 0;
        readTicketPrinter(host, count, progress);
        setGameSetting(host, "TicketNumber", std::to_string(st.ticketNumber));
        st.ticketNumberDirty = false;
    }
    if (settingsPlatformNumber(host) != 25) // IGTS+ keeps its percentage in the machine
        setGameSetting(host, "SetPercent", std::to_string(host.percentSetting));
    setGameSetting(host, "TotalIn", std::to_string(host.meterTotalIn));
    setGameSetting(host, "TotalOut", std::to_string(host.meterTotalOut));
    // SEC lines count from 1 while secLineValue takes an index from 0. An empty value removes the
    // line.
    for (int n = 1; n <= 31; ++n)
        setGameSetting(host, "SEC" + std::to_string(n), secLineValue(host, n - 1));
    setGameSetting(host, "Played", std::to_string(host.timesPlayed));
    // 100 is also what GameFileInfo assumes without a line, so that value needs none.
    setGameSetting(host, "MasterVolume",
                   host.volume() == 100 ? std::string() : std::to_string(host.volume()));
    setGameLine(edit, "Hidden", host.hidden);
    // The machine's ROM list and its changed flag are lent to the edit state, and the flag is
    // copied back after replaceRomLines so that the machine knows whether the change is still
    // open.
    edit.pendingRoms = host.gameExtraLines;
    edit.romLinesChanged = host.gameExtraLinesChanged;
    replaceRomLines(edit);
    host.gameExtraLinesChanged = edit.romLinesChanged;
    saveReelLines(host);
    // Runs after the SEC lines are set, since it looks for them to place its own.
    saveCcTalkKeyLines(host);
    // The results of the single edits above are ignored; the batch's one write decides success.
    if (batch.close())
        return true;
    if (reason)
        *reason = edit.writeError;
    return false;
}

bool flushGameSettings(MachineHost& host, std::string* reason)
{
    GameSettingsState& st = gameSettingsState(host);
    if (!st.settingsDirty)
        return true;
    if (host.noSave || !host.persistent || host.gameFilePath_.empty()) {
        st.settingsDirty = false; // this run writes no settings
        return true;
    }
    // Comes before the game file's write, so a flush that fails there runs this again on the next
    // try.
    saveVtp(host);
    // A missing or read-only game file is never created or written (the batch refuses it). The
    // settings stay changed until a write succeeds, so a later flush writes them.
    if (!saveGameSettings(host, reason))
        return false;
    st.settingsDirty = false;
    return true;
}

bool writeGameSettings(MachineHost& host, std::string& reason)
{
    // Forces the flush past its early return for unchanged settings.
    gameSettingsState(host).settingsDirty = true;
    return flushGameSettings(host, &reason);
}

void saveDipLines(MachineHost& host)
{
    GameFileEditState& edit = editState(host);
    if (edit.gamePath.empty())
        return;
    const GameSettingsState& st = gameSettingsState(host);
    std::vector<std::string> lines, out;
    std::string newline;
    gameFileLines(edit, lines, newline);
    auto dipLine = [&](int bank) {
        std::string line = "DIP " + std::to_string(bank) + " ";
        // The lowest bit comes first: a bank 1 value of 5 gives "DIP 1 10100000".
        for (int bit = 0; bit < 8; ++bit)
            line += (st.config.dip[static_cast<std::size_t>(bank - 1)] >> bit) & 1 ? '1' : '0';
        return line + newline;
    };
    auto bankOf = [](const std::string& l) {
        std::size_t end = 0;
        if (gameLineKey(l, &end) != "DIP")
            return 0;
        const std::string rest = l.substr(end);
        char* stop = nullptr;
        errno = 0;
        const long b = std::strtol(rest.c_str(), &stop, 10);
        // Returns 0 when no number follows the key or it lies outside 1 to 3. The caller then
        // keeps the line untouched, so a "DIP 4" line survives.
        return stop != rest.c_str() && b >= 1 && b <= 3 ? static_cast<int>(b) : 0;
    };
    std::array<bool, 4> seen{};
    for (const auto& l : lines) {
        const int b = bankOf(l);
        if (b == 0) {
            // Each bank's first line is rewritten where it stands and its repeats are dropped.
            out.push_back(l);
        } else if (!seen[static_cast<std::size_t>(b)]) {
            seen[static_cast<std::size_t>(b)] = true;
            out.push_back(dipLine(b));
        }
    }
    const int platform = settingsPlatformNumber(host);
    // Says which missing banks get a line, by bank number with slot 0 unused. Platform 9 gets all
    // three and platform 41 none; a bank line already in the file is updated either way.
    const bool wants[4] = {false, platform != 41,
                           platform != 3 && platform != 9 && platform != 25 && platform != 34 &&
                               platform != 41 && platform != 44,
                           platform == 9};
    for (int b = 1; b <= 3; ++b) {
        if (seen[static_cast<std::size_t>(b)] || !wants[b])
            continue;
        std::size_t place = SIZE_MAX, system = SIZE_MAX;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const int lb = bankOf(out[i]);
            // The line goes after the last one of a lower bank, else after the first System line,
            // else at the end. Banks are added in rising order, so a bank 1 line just added places
            // bank 2.
            if (lb > 0 && lb < b)
                place = i + 1;
            if (system == SIZE_MAX && gameLineKey(out[i]) == "System")
                system = i + 1;
        }
        if (place == SIZE_MAX)
            place = system != SIZE_MAX ? system : out.size();
        insertLines(out, place, {dipLine(b)}, newline);
    }
    if (out != lines)
        writeGameFile(edit, out);
}

// ---- choices

int stakeCodeOf(int choice)
{
    return choice >= 0 && choice <= 7 ? kStakeCodes[static_cast<std::size_t>(choice)] : 0;
}

int jackpotCodeOf(int choice)
{
    return choice >= 0 && choice <= 14 ? kJackpotCodes[static_cast<std::size_t>(choice)] : 0;
}

namespace {
// Expects config to hold the new choice already. The machine's copy is updated first, so it
// follows even when no game file can be written. The file counts from 0: choice 3 is saved as "2",
// and choice 0 removes the line.
void writeChoice(MachineHost& host, std::string_view key, int choice)
{
    const GameSettingsState& st = gameSettingsState(host);
    if (st.configChanged)
        st.configChanged(st.config);
    setGameSetting(host, key, choice == 0 ? std::string() : std::to_string(choice - 1));
}
} // namespace

// A choice out of range counts as not set. Choice 4 stores index 4 and code 3 and writes "Stake
// 3".
void setStake(MachineHost& host, int choice)
{
    if (choice > 7 || choice < 0)
        choice = 0;
    GameFileConfig& c = gameSettingsState(host).config;
    c.stakeIndex = choice;
    c.stakeCode = stakeCodeOf(choice);
    writeChoice(host, "Stake", choice);
}

void setJackpot(MachineHost& host, int choice)
{
    if (choice > 14 || choice < 0)
        choice = 0;
    GameFileConfig& c = gameSettingsState(host).config;
    c.jackpotIndex = choice;
    c.jackpotCode = jackpotCodeOf(choice);
    writeChoice(host, "Jackpot", choice);
}

void setPercentage(MachineHost& host, int choice)
{
    if (choice < 0)
        choice = 0;
    GameFileConfig& c = gameSettingsState(host).config;
    c.percentageIndex = choice;
    // Percentages have no code table and no upper limit here: the code is the choice itself.
    c.percentageCode = choice;
    writeChoice(host, "Percentage", choice);
}

void clearGameStatistics(MachineHost& host)
{
    if (editState(host).gamePath.empty())
        return;
    {
        // One write for the whole clearing rather than one per line.
        GameFileBatch batch(editState(host));
        setGameSetting(host, "TotalIn", "0");
        setGameSetting(host, "TotalOut", "0");
        setGameSetting(host, "Played", "0");
        // The totals stay in the file as "0", while the SEC lines are removed by their empty
        // value.
        for (int n = 1; n <= 31; ++n)
            setGameSetting(host, "SEC" + std::to_string(n), {});
    }
    resetMeters(host);
}

void setLinkedSet(MachineHost& host, bool linked, std::string_view setName)
{
    GameSettingsState& st = gameSettingsState(host);
    st.linkedSet = linked;
    // Unlinking clears the name, so no name of an earlier set remains.
    st.linkedSetName = linked ? std::string(setName) : std::string();
}
