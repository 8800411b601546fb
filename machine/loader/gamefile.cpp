/*
 * Turns the text of a game file into settings and file paths, and writes edits back into that
 * text. Reading runs from the whole file through line splitting to a parser that dispatches on the
 * first word of a line, with the override lines after the file's own and a closing step for
 * repeated ROMs. Names are resolved against the game's folder, which must therefore be known
 * before the first line is parsed. Editing works on lines that keep their own ends, so untouched
 * lines go back byte for byte; an open batch holds them in memory until it closes.
 */
#include "machine/loader/gamefile.h"

#include "base/errorlog.h"
#include "base/files.h"
#include "machine/loader/machinesetup.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

// atoi without its undefined overflow: out-of-range numbers stop at the int32 limits.
std::int32_t toInt32(const std::string& text, int base = 10)
{
    errno = 0;
    // Reading stops at the first character that is not part of the number, so "12abc" gives 12 and
    // text without a number gives 0. "5000000000" fits a long long and is then clamped to
    // 2147483647.
    const long long v = std::strtoll(text.c_str(), nullptr, base);
    return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// NUL and control bytes other than the tab that may separate a key from its value.
bool hasControlBytes(std::string_view line)
{
    return std::any_of(line.begin(), line.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes;
        // the cast keeps accented text acceptable.
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t') || b == 0x7F;
    });
}

// Takes either kind of slash at the front, or a colon as the second character, so "C:rom.bin"
// counts too. A lone "/" is too short to count; reachesOutsideFolder tests for that itself.
bool isAbsoluteName(std::string_view n)
{
    return n.size() >= 2 && (n[0] == '/' || n[0] == '\\' || n[1] == ':');
}

std::string withSlashes(std::string s)
{
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// Folds only the ASCII letters, whatever the locale. Other bytes must be equal, so accented
// letters that differ in case do not match.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// True for a folder as well as a file. stat follows links, so a link whose target is gone counts
// as missing.
bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(vorn::toHostPath(path).c_str(), &st) == 0;
}

// Games made on Windows name their files in any letter case. Walks the relative name component
// by component from the folder, taking the exact name where it exists and otherwise the first
// (in sorted order) that matches without regard to case. Empty when some component has no match.
std::string matchWithoutCase(const std::string& folder, const std::string& name)
{
    // Components are appended directly, so the folder must be empty or end in a slash, as
    // gameFolderOf returns it.
    std::string at = folder;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string comp = name.substr(start, end - start);
        start = end + 1;
        // Empty and "." components add nothing to the path, so "a//b" walks like "a/b"; after a
        // trailing slash the last, empty component ends the walk.
        if (comp.empty() || comp == ".") {
            if (end < name.size())
                continue;
            break;
        }
        // The search only goes downwards. With the empty result resolveGameFile falls back to the
        // name as written.
        if (comp == "..")
            return {};
        std::string exact = at + comp;
        if (!exists(exact)) {
            std::error_code ec;
            std::vector<std::string> hits;
            // The error_code forms keep an unreadable or missing folder from throwing; it simply
            // yields no hits.
            std::filesystem::directory_iterator it(vorn::toHostPath(at.empty() ? "." : at), ec), endIt;
            for (; !ec && it != endIt; it.increment(ec)) {
                const std::string entry = it->path().filename().string();
                if (equalsNoCase(entry, comp))
                    hits.push_back(entry);
            }
            if (hits.empty())
                return {};
            // Directory order is unspecified, so sorting makes the choice repeatable. Capitals
            // sort first: of "GAME.BIN" and "Game.bin", a search for "game.bin" takes "GAME.BIN".
            std::sort(hits.begin(), hits.end());
            exact = at + hits.front();
        }
        at = exact;
        if (end < name.size())
            at += '/';
    }
    return at;
}

// Names the file as written and, when known, where it resolved to, so that the user can find it.
std::string outsideWarning(std::string_view key, std::string_view name, std::string_view resolved = {})
{
    std::string text =
        "the " + std::string(key) + " file \"" + vorn::printable(name) + "\" lies outside the game's folder";
    if (!resolved.empty())
        text += " (" +
                vorn::printable(std::filesystem::path(std::string(resolved)).lexically_normal().string()) +
                ")";
    return text;
}

// Where path leads when that is outside folder (absolute and normalised), else empty. A file is
// inside when it is so as written or once links are followed, so that a game opened through a
// linked folder may still name its files by their real absolute names. A drive letter names
// another system's disk, never this folder.
std::string outsideOfFolder(std::string_view folder, const std::string& path)
{
    namespace fs = std::filesystem;
    if (path.size() >= 2 && path[1] == ':')
        return path;
    const auto within = [](const fs::path& base, const fs::path& file) {
        std::string b = base.generic_string();
        // The closing slash makes the prefix end at a whole component; without it "/games/foo"
        // would seem to contain "/games/foobar/x". The size test below means the folder itself is
        // not inside itself.
        if (b.empty() || b.back() != '/')
            b += '/';
        const std::string f = file.generic_string();
        return f.size() > b.size() && f.compare(0, b.size(), b) == 0;
    };
    std::error_code ec;
    // The first comparison is on the text alone: ".." is folded away without following links.
    const fs::path base =
        fs::absolute(vorn::toHostPath(folder.empty() ? "." : folder), ec).lexically_normal();
    const fs::path file = fs::absolute(vorn::toHostPath(path), ec).lexically_normal();
    if (within(base, file))
        return {};
    std::error_code baseError, fileError;
    // weakly_canonical follows links in the part of the path that exists and keeps the rest, so a
    // file that is not there yet can still be placed. An error on either side leaves the file
    // counted as outside.
    const fs::path realBase = fs::weakly_canonical(base, baseError);
    const fs::path realFile = fs::weakly_canonical(file, fileError);
    if (!baseError && !fileError && within(realBase, realFile))
        return {};
    return file.string();
}

bool isWritableFile(const std::string& path)
{
    // The write bit is checked as well as opening for update, so that a read-only game file
    // stays untouched also for a user whom the system lets write anything.
    struct stat st {};
    if (::stat(vorn::toHostPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))
        return false;
    // "r+b" neither creates nor truncates the file, so this trial leaves the contents as they are.
    std::FILE* f = vorn::openFileStr(path, "r+b");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// Adds no separators, since the lines carry their own ends; it undoes splitKeepingEnds exactly.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& l : lines)
        text += l;
    return text;
}

// Splits text into lines that keep their own "\n" (the last may have none).
std::vector<std::string> splitKeepingEnds(std::string_view text)
{
    // "a\nb" gives "a\n" and "b", and empty text gives no lines at all. A "\r" before the "\n"
    // stays in the line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.emplace_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// A line as the editor may write it: no NUL anywhere and no line end before its last character.
bool isWholeLine(std::string_view line)
{
    if (line.find('\0') != std::string_view::npos)
        return false;
    const std::size_t nl = line.find('\n');
    return nl == std::string_view::npos || nl + 1 == line.size();
}

// Called before a line is added at the end: without it, a new line would run on from a last line
// that has no line end. An empty list stays empty.
void appendNewlineIfMissing(std::vector<std::string>& lines, const std::string& newline)
{
    if (!lines.empty() && (lines.back().empty() || lines.back().back() != '\n'))
        lines.back() += newline;
}

} // namespace

// Clears only the values a game file or its defaults set. The key callbacks and override lines
// stay, so a caller can fill them in before readGameFile, which calls this.
void GameFileConfig::resetValues()
{
    dip = {};
    stakeCode = jackpotCode = percentageCode = 0;
    stakeIndex = jackpotIndex = percentageIndex = 0;
    volumeType = 0;
}

// Keeps the separator so that a name can be appended directly: "/g/a.gam" gives "/g/". A bare
// "a.gam" gives an empty folder, which stands for the current one.
std::string gameFolderOf(std::string_view path)
{
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

bool climbsOutOfFolder(std::string_view name)
{
    // Depth counts the folders entered so far. "a/../b" goes 1, 0, 1 and stays inside; "a/../../b"
    // goes 1, 0, -1 and climbs out, even though later parts might lead back in. Only the text is
    // judged, not the disk.
    int depth = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string_view comp = name.substr(start, end - start);
        start = end + 1;
        // Windows drops trailing blanks and dots, so ".. " and "..." climb as ".." does.
        while (comp.size() > 2 && (comp.back() == ' ' || comp.back() == '.'))
            comp.remove_suffix(1);
        if (comp == "..") {
            if (--depth < 0)
                return true;
        } else if (!comp.empty() && comp != ".") {
            ++depth;
        }
    }
    return false;
}

bool reachesOutsideFolder(std::string_view name)
{
    // Judges the name alone, so an absolute name that points into the game's own folder is also
    // reported; the parser's ownFileName asks outsideOfFolder before it refuses one.
    return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || isAbsoluteName(name) ||
           climbsOutOfFolder(name);
}

std::string resolveGameFile(std::string_view gameFolder, std::string_view name)
{
    const std::string n = withSlashes(vorn::normalizePath(name));
    // An absolute name is returned without looking at the disk and without a search for other
    // letter case.
    if (isAbsoluteName(n))
        return n;
    const std::string folder = withSlashes(std::string(gameFolder));
    const std::string path = folder + n;
    // The exact name wins over a match in another case. An empty name gives the folder itself.
    if (n.empty() || exists(path))
        return path;
    std::string matched = matchWithoutCase(folder, n);
    // A file that cannot be found still yields the joined path, so the caller has a name to report
    // rather than an empty string.
    return matched.empty() ? path : matched;
}

bool parseInstanceLine(std::string_view gameFolder, std::string_view value, InstanceLine& out)
{
    const std::string v(value.substr(0, value.find('\0')));
    char path[256] = {};
    int nums[5] = {};
    // The count returned tells how far the line matched, and the options are read only in this
    // order. For "b.gam" in quotes followed by -X 10 -Y 20 it is 3, so x is 10, y is 20 and the
    // mode and sizes become 0.
    const int got = std::sscanf(v.c_str(), " \"%255[^\"]\" -X %d -Y %d -Mode %d -W %d -H %d", path, &nums[0],
                                &nums[1], &nums[2], &nums[3], &nums[4]);
    // Also covers the negative result for an empty value. A path without its opening quote, or
    // with nothing between the quotes, fails here and leaves out untouched.
    if (got < 1)
        return false;
    std::string p = withSlashes(path);
    // Backslashes are already turned, so one slash test is enough. Other names are put behind the
    // game's folder without a check that the file exists.
    if (!(p.size() >= 2 && (p[0] == '/' || p[1] == ':')))
        p = withSlashes(std::string(gameFolder)) + p;
    out.gamePath = p;
    out.x = got >= 2 ? nums[0] : 0;
    out.y = got >= 3 ? nums[1] : 0;
    out.mode = got >= 4 ? nums[2] : 0;
    out.width = got >= 5 ? nums[3] : 0;
    out.height = got >= 6 ? nums[4] : 0;
    return true;
}

void GameFileReader::parseLine(std::string_view line)
{
    // sscanf needs a terminated string, which a view into the file's bytes is not.
    const std::string text(line.substr(0, line.find('\0')));
    char keyBuf[64] = {};
    char valueBuf[256] = {};
    // The widths leave room for the closing NUL. "  ROM  my game.bin" gives the key "ROM" and the
    // value "my game.bin", inner blanks kept; a value is cut after 255 characters. A key alone
    // passes with an empty value, while a blank line returns here.
    if (std::sscanf(text.c_str(), "%63s %255[^\r\n]", keyBuf, valueBuf) < 1)
        return;
    const std::string_view key = keyBuf;
    const std::string value = valueBuf;
    GameFileInfo& info = info_;

    // Files only read may lie elsewhere, as the game file says; the user is told where.
    auto fileName = [&](std::string_view k) {
        std::string path = resolveGameFile(info.gameFolder, value);
        if (reachesOutsideFolder(value))
            info.warnings.push_back(outsideWarning(k, value, path));
        return path;
    };
    // The program and the layout decide what the machine is: a name of either that resolves
    // outside the game's folder is refused (empty), naming the path it led to.
    auto ownFileName = [&](std::string_view k) {
        std::string path = resolveGameFile(info.gameFolder, value);
        if (!reachesOutsideFolder(value))
            return path;
        // The name looked outside by its text, yet an absolute path may still lead into the
        // folder; only the resolved place decides.
        const std::string where = outsideOfFolder(info.gameFolder, path);
        if (where.empty())
            return path;
        info.warnings.push_back("the " + std::string(k) + " file \"" + vorn::printable(value) +
                                "\" is refused: it resolves to " + vorn::printable(where) +
                                ", outside the game's folder");
        info.refusedFiles.push_back(std::string(k) + " " + where);
        return std::string();
    };
    // The RAM file is written, so the folder is put in front of its name and one that climbs
    // out with ".." is refused.
    auto inFolder = [&](std::string_view k, std::string& field) {
        // No search by letter case here, unlike the files that are only read: the name is joined
        // to the folder as it stands.
        const std::string name = withSlashes(vorn::normalizePath(value));
        const std::string folder = withSlashes(info.gameFolder);
        if (climbsOutOfFolder(name)) {
            info.warnings.push_back(outsideWarning(k, value, folder + name) + " and is not used");
            // Also drops the path of an earlier RAM line, so a refused name leaves the game
            // without a RAM file.
            field.clear();
            return;
        }
        field = folder + name;
        if (reachesOutsideFolder(value))
            info.warnings.push_back("the " + std::string(k) + " name \"" + vorn::printable(value) +
                                    "\" is absolute; the file is kept inside the game's folder as " +
                                    vorn::printable(field));
    };

    if (key == "System") {
        info.system = value;
    } else if (key == "LoadMode") {
        info.loadMode = toInt32(value);
    } else if (key == "Instance") {
        InstanceLine inst;
        if (parseInstanceLine(info.gameFolder, value, inst))
            info.instances.push_back(std::move(inst));
    } else if (key == "Variant") {
        info.variant = value;
    } else if (key == "ROM") {
        // Two maps are at work. romNames_ is keyed by the name as written, so a repeated line is
        // neither resolved nor warned about again. romCounts_ is keyed by the resolved path, so
        // "a.bin" and "A.BIN" leading to one file count 2 but are listed once. A refused name is
        // stored as empty and never counted.
        auto [name, fresh] = romNames_.try_emplace(value);
        if (fresh)
            name->second = ownFileName(key);
        if (!name->second.empty() && ++romCounts_[name->second] == 1)
            info.romFiles.push_back(name->second);
    } else if (key == "DOTROM") {
        // The dot-matrix board's program, never the main board's: the driver takes it from the
        // dot and extra lists.
        const std::string p = fileName(key);
        info.dotRomFiles.push_back(p);
        info.extraRomFiles.push_back(p);
    } else if (key == "VIDROM") {
        info.videoRomFiles.push_back(fileName(key));
    } else if (key == "Disk") {
        info.diskFiles.push_back(fileName(key));
    } else if (key == "SLAVEROM") {
        // Goes into both lists from a single lookup, so a name outside the folder is warned about
        // once per line.
        const std::string p = fileName(key);
        info.slaveRomFiles.push_back(p);
        info.extraRomFiles.push_back(p);
    } else if (key == "Protocol") {
        info.protocol = toInt32(value);
    } else if (key == "REEL") {
        int reel = 0, option = 0, unused = 0;
        // Two numbers are enough and a third is read but ignored. Reels count from 1 in the file
        // and from 0 in the array: "REEL 3 2" puts 2 into reelOptions[2]. A reel outside 1 to 10
        // is skipped.
        if (std::sscanf(value.c_str(), "%d %d %d", &reel, &option, &unused) >= 2 && reel >= 1 && reel <= 10)
            info.reelOptions[static_cast<std::size_t>(reel - 1)] = option;
    } else if (key == "Sound") {
        info.soundRomFiles.push_back(fileName(key));
    } else if (key == "RAM") {
        inFolder(key, info.ramPath);
    } else if (key == "Layout") {
        info.layoutPath = ownFileName(key);
    } else if (key == "CFImage") {
        info.cfImagePath = fileName(key);
    } else if (key == "Pluto6Game") {
        info.pluto6Game = value;
    } else if (key == "MinVORN") {
        info.minVersion = value;
    } else if (key == "Pluto6LinkPosition") {
        info.pluto6LinkPosition = toInt32(value);
    } else if (key == "Pluto6Dil1") {
        // Read as hexadecimal with or without "0x", and only the low byte is kept: "1FF" becomes
        // 0xFF.
        info.pluto6Dil1 = static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 16) & 0xFF);
    } else if (key == "Pluto6Dil2") {
        info.pluto6Dil2 = static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 16) & 0xFF);
    } else if (key == "Game") {
        info.gameName = value;
    } else if (key == "Stake") {
        info.stake = toInt32(value);
    } else if (key == "Jackpot") {
        info.jackpot = toInt32(value);
    } else if (key == "Percentage") {
        info.percentage = toInt32(value);
    } else if (key == "Volume") {
        info.volume = toInt32(value);
    } else if (key == "Delay") {
        info.delay = toInt32(value);
    } else if (key == "Effects") {
        info.effects = toInt32(value);
    } else if (key == "MasterVolume") {
        // Later code can count on 0 to 200: "500" is stored as 200 and "-5" as 0.
        info.masterVolume = std::clamp(toInt32(value), 0, 200);
    } else if (key == "DIP") {
        int bank = 0;
        char bits[64] = {};
        // Switches are written from bit 0 upwards, left to right: "2 10100000" sets dip[1] to
        // 0x05. Any character but '1' is off, a short string leaves the higher bits off, and
        // characters after the eighth are ignored.
        if (std::sscanf(value.c_str(), "%d %63s", &bank, bits) == 2 && bank >= 1 && bank <= 3) {
            std::uint8_t byte = 0;
            for (int i = 0; i < 8 && bits[i]; ++i) {
                if (bits[i] == '1')
                    byte = static_cast<std::uint8_t>(byte | (1u << i));
            }
            config_.dip[static_cast<std::size_t>(bank - 1)] = byte;
        }
    } else if (key == "BNVkey" || key == "MechBNVkey" || key == "Hop1BNVkey" || key == "Hop2BNVkey" ||
               key == "BNVDeskey" || key == "MechDeskey" || key == "Hop1Deskey" || key == "Hop2Deskey") {
        // The key's spelling gives the slot: B is 0, M is 1, and for the two Hop keys the fourth
        // character chooses 2 or 3. This relies on the key being one of the eight names tested
        // above.
        const int slot = key[0] == 'B' ? 0 : key[0] == 'M' ? 1 : key[3] == '1' ? 2 : 3;
        if (key.find("Deskey") == std::string_view::npos) {
            char c[6] = {};
            // %c does not skip blanks, so the six characters must stand together. Each is passed
            // on as its distance from '0': "123456" arrives as the numbers 1 to 6. A shorter key
            // makes no call.
            if (std::sscanf(value.c_str(), " %c%c%c%c%c%c", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]) == 6 &&
                config_.setSerialKey) {
                std::array<std::uint8_t, 6> k{};
                for (std::size_t i = 0; i < 6; ++i)
                    k[i] = static_cast<std::uint8_t>(c[i] - '0');
                config_.setSerialKey(slot, k);
            }
        } else {
            unsigned b[8] = {};
            // Eight bytes of two hexadecimal digits each, in the order written. The callback runs
            // only when all eight were read, so a partial key is never handed on.
            if (std::sscanf(value.c_str(), " %02x%02x%02x%02x%02x%02x%02x%02x", &b[0], &b[1], &b[2], &b[3],
                            &b[4], &b[5], &b[6], &b[7]) == 8 &&
                config_.setDesKey) {
                std::array<std::uint8_t, 8> k{};
                for (std::size_t i = 0; i < 8; ++i)
                    k[i] = static_cast<std::uint8_t>(b[i]);
                config_.setDesKey(slot, k);
            }
        }
    }
}

void GameFileReader::finish()
{
    // The counts are complete only after the last line, so this runs once, after the overrides.
    // Walking romFiles gives one warning for each repeated file, in the order of first listing.
    for (const std::string& path : info_.romFiles) {
        const auto n = romCounts_.find(path);
        if (n != romCounts_.end() && n->second > 1)
            info_.warnings.push_back("ROM \"" + vorn::printable(vorn::fileNameOf(path)) + "\" is listed " +
                                     std::to_string(n->second) + " times; it is read once");
    }
}

bool readGameFile(std::string_view path, GameFileInfo& info, GameFileConfig& config, std::string* problem)
{
    std::string bytes;
    std::string why;
    // C file functions end a name at its first NUL, so such a path could open a different file
    // from the one asked for.
    if (path.find('\0') != std::string_view::npos)
        why = vorn::RegularFile{}.problem();
    else if (!vorn::readWholeFile(path, bytes, kGameFileLimit, &why) && why.empty())
        why = "cannot be read";
    // Also set on success, when it becomes empty.
    if (problem)
        *problem = why;
    // An unreadable file returns before config or info is touched. An empty but readable file goes
    // on, as its override lines still count.
    if (!why.empty())
        return false;
    // Values from a game read earlier must not show through where this file has no line for them.
    // The lists in info are not cleared here; the parser appends to them.
    config.resetValues();
    info.gameFolder = gameFolderOf(path);
    GameFileReader reader(info, config);
    // Editors on Windows may begin a text file with a UTF-8 byte-order mark.
    std::size_t start = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    int number = 0;
    // Lines are taken whole: a long line must never leave a tail that reads as a line of its own.
    while (start < bytes.size()) {
        std::size_t nl = bytes.find('\n', start);
        const std::size_t end = nl == std::string::npos ? bytes.size() : nl;
        std::string_view line(bytes.data() + start, end - start);
        start = end + 1;
        ++number;
        // Must come before the check for control bytes: a "\r" is one, and System lines in files
        // with Windows line ends would otherwise be taken for damaged.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Stands before the NUL test, as a NUL is a control byte too; a System line with one is
        // thus recorded in systemProblem rather than only warned about.
        if (gameLineKey(line) == "System" && hasControlBytes(line)) {
            // A damaged System line must not pass for a game without one, nor print its bytes.
            if (info.systemProblem.empty())
                info.systemProblem =
                    "line " + std::to_string(number) + " of the game file (.gam) is not a valid System line";
            continue;
        }
        if (line.find('\0') != std::string_view::npos) {
            info.warnings.push_back("line " + std::to_string(number) +
                                    " of the game file holds a NUL byte and is ignored");
            continue;
        }
        // Only a warning: the line is still parsed, with the parser's own limits on key and value.
        if (line.size() > kGameLineLimit)
            info.warnings.push_back("line " + std::to_string(number) + " of the game file is longer than " +
                                    std::to_string(kGameLineLimit) + " characters");
        reader.parseLine(line);
    }
    // Coming last, an override replaces a single value such as Stake, but adds to a list such as
    // ROM.
    for (const auto& line : config.overrideLines)
        reader.parseLine(line);
    reader.finish();
    return true;
}

bool isSafeGameText(std::string_view text)
{
    // The length 3 is needed: without it the view would end at the NUL and that byte would not be
    // searched for.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

void gameFileLines(const GameFileEditState& state, std::vector<std::string>& lines, std::string& newline)
{
    lines.clear();
    // An open batch is newer than the disk, so it comes first. A file that cannot be read gives no
    // lines, just like an empty one.
    if (state.batch) {
        lines = *state.batch;
    } else {
        std::string bytes;
        if (!state.gamePath.empty() && vorn::readWholeFile(state.gamePath, bytes))
            lines = splitKeepingEnds(bytes);
    }
    newline = "\n";
    // One line with a Windows end is enough for added lines to use "\r\n"; existing lines are not
    // converted.
    for (const auto& l : lines) {
        if (l.size() >= 2 && l[l.size() - 2] == '\r' && l.back() == '\n') {
            newline = "\r\n";
            break;
        }
    }
}

bool writeGameFile(GameFileEditState& state, const std::vector<std::string>& lines)
{
    if (state.gamePath.empty())
        return false;
    // All lines are checked before the batch or the file changes, so a refusal leaves both as they
    // were.
    if (!std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return isWholeLine(l); })) {
        state.writeError = "a line of it cannot be written";
        return false;
    }
    // During a batch success means only that the lines are held in memory; an error from the disk
    // shows when the batch closes.
    if (state.batch) {
        *state.batch = lines;
        return true;
    }
    const std::string text = joined(lines);
    std::string current;
    // Equal text needs no write, so an edit that changes nothing succeeds even on a read-only
    // file.
    if (vorn::readWholeFile(state.gamePath, current) && current == text)
        return true;
    if (!isWritableFile(state.gamePath)) {
        state.writeError = vorn::isRegularFile(state.gamePath) ? "it is read-only" : "it does not exist";
        return false;
    }
    // Cleared so that a reason left by an earlier call is not reported for this write.
    errno = 0;
    if (!vorn::writeFileAtomic(state.gamePath, text)) {
        state.writeError = errno != 0 ? vorn::systemReason(errno) : std::string("it could not be written");
        vorn::logError("cannot write the game file " + state.gamePath + ": " + state.writeError);
        return false;
    }
    return true;
}

bool setGameLine(GameFileEditState& state, std::string_view key, bool present)
{
    if (state.gamePath.empty() || key.empty() || !isSafeGameText(key))
        return false;
    std::vector<std::string> lines, out;
    std::string newline;
    gameFileLines(state, lines, newline);
    bool seen = false;
    for (auto& l : lines) {
        // Only the first word is compared, so a line with a value after the key counts as present,
        // and removal drops every line with that key.
        if (gameLineKey(l) == key) {
            seen = true;
            if (!present)
                continue;
        }
        out.push_back(std::move(l));
    }
    if (present && !seen) {
        appendNewlineIfMissing(out, newline);
        out.push_back(std::string(key) + newline);
        return writeGameFile(state, out);
    }
    if (!present && seen)
        return writeGameFile(state, out);
    // The file already is as wanted, which counts as success without a write.
    return true;
}

bool replaceRomLines(GameFileEditState& state)
{
    if (!state.romLinesChanged || state.gamePath.empty())
        return true;
    // A name that breaks the line or leaves the game's folder would make the file name a file
    // the game does not own; the whole list is refused and the file stays as it was.
    for (const auto& name : state.pendingRoms) {
        if (!isSafeGameText(name) || name.empty() || reachesOutsideFolder(name))
            return false;
    }
    std::vector<std::string> lines, out;
    std::string newline;
    gameFileLines(state, lines, newline);
    std::vector<std::string> romLines;
    for (const auto& name : state.pendingRoms)
        romLines.push_back("ROM " + name + newline);
    // The new block takes the place of the first ROM line and the other ROM lines go. With x and y
    // pending, the lines "System", "ROM a", "Sound s", "ROM b" become "System", "ROM x", "ROM y",
    // "Sound s".
    bool placed = false;
    for (auto& l : lines) {
        if (gameLineKey(l) == "ROM") {
            if (!placed) {
                out.insert(out.end(), romLines.begin(), romLines.end());
                placed = true;
            }
            continue;
        }
        out.push_back(std::move(l));
    }
    if (!placed) {
        appendNewlineIfMissing(out, newline);
        out.insert(out.end(), romLines.begin(), romLines.end());
    }
    const bool ok = writeGameFile(state, out);
    // The flag stays set after a failed write, so a later call tries again.
    if (ok)
        state.romLinesChanged = false;
    return ok;
}

GameFileBatch::GameFileBatch(GameFileEditState& state) : state_(state)
{
    // Inside an open batch this one stays inactive, so the outer batch alone writes the file. With
    // no lines to hold, none is opened either, and edits go straight to writeGameFile.
    if (state_.batch || state_.gamePath.empty())
        return;
    std::vector<std::string> lines;
    std::string newline;
    gameFileLines(state_, lines, newline);
    if (lines.empty())
        return;
    state_.batch = std::move(lines);
    active_ = true;
}

bool GameFileBatch::close()
{
    if (!active_)
        return true;
    // Cleared first so that the destructor, or a second call, does not write again.
    active_ = false;
    std::vector<std::string> lines = std::move(*state_.batch);
    // The batch must be gone before the write: while it is set, writeGameFile would only store the
    // lines back in memory.
    state_.batch.reset();
    return writeGameFile(state_, lines);
}

GameFileBatch::~GameFileBatch()
{
    // The result is lost here, so a caller that needs to know of a failed write calls close()
    // itself. The state must outlive this object.
    close();
}

bool checkInProcessSet(std::string_view topPath, std::string& error)
{
    std::vector<std::string> work{std::string(topPath)};
    const std::string topFolder = gameFolderOf(topPath);
    // The list grows while it is walked, so it is indexed; a push_back could invalidate iterators.
    // Entry 0 is the top file and the rest are its instances.
    for (std::size_t i = 0; i < work.size(); ++i) {
        std::string bytes;
        std::string system;
        bool hasSystem = false;
        // A file that cannot be read has no System line either and so fails the check below.
        if (vorn::readWholeFile(work[i], bytes, kGameFileLimit)) {
            for (const auto& raw : splitKeepingEnds(bytes)) {
                const std::string line = raw.substr(0, raw.find('\0'));
                char keyBuf[64] = {};
                char valueBuf[256] = {};
                if (std::sscanf(line.c_str(), "%63s %255[^\r\n]", keyBuf, valueBuf) < 1)
                    continue;
                const std::string_view key = keyBuf;
                // A later System line replaces an earlier one, as in parseLine. Instance lines
                // count only in the top file, so the check goes one level deep and cannot loop.
                if (key == "System") {
                    system = valueBuf;
                    hasSystem = true;
                } else if (key == "Instance" && i == 0) {
                    InstanceLine inst;
                    if (parseInstanceLine(topFolder, valueBuf, inst))
                        work.push_back(inst.gamePath);
                }
            }
        }
        if (!hasSystem || !canRunInProcessSet(system)) {
            error = work[i] + ": the " + (hasSystem ? system : std::string("(no System line)")) +
                    " board cannot yet run as one machine among several";
            return false;
        }
    }
    return true;
}

bool isGameLineBlank(char c)
{
    // The blanks that sscanf skips in the C locale, spelled out so that the result does not depend
    // on the locale or on the sign of char.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view gameLineKey(std::string_view line, std::size_t* end)
{
    std::size_t i = 0;
    while (i < line.size() && isGameLineBlank(line[i]))
        ++i;
    std::size_t j = i;
    // The limit of 63 matches the "%63s" in parseLine, so editing and parsing see the same key.
    while (j < line.size() && j - i < 63 && !isGameLineBlank(line[j]) && line[j] != '\0')
        ++j;
    // The index just past the key: for "  ROM a.bin" the key is "ROM" and end is 5. A blank line
    // gives an empty key and the line's size.
    if (end)
        *end = j;
    // The result points into the caller's line and is valid only as long as that text is.
    return line.substr(i, j - i);
}
