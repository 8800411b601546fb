#pragma once
// The ".gam" game file: reading it into a game description, resolving the file names it holds,
// editing it line by line while every other line stays as it was, and checking whether a
// linked set can run as machines of one process. Qt-free, so that the reader runs under the
// sanitizers and the fuzzer.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One machine of a linked set, named by an "Instance" line of the set's top game.
struct InstanceLine {
    std::string gamePath;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t mode = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// What one reading of a ".gam" yields; one per load, owned by the loader.
struct GameFileInfo {
    std::string system;
    std::string gameFolder; // up to and including the last "\" or "/" of the path
    std::string gameName;
    std::string ramPath;
    std::string layoutPath;
    std::string variant;
    std::string cfImagePath;
    std::string pluto6Game;
    std::string minVersion;
    std::int32_t pluto6LinkPosition = 0;
    std::int32_t pluto6Dil1 = -1;
    std::int32_t pluto6Dil2 = -1;
    std::vector<std::string> romFiles;
    std::vector<std::string> videoRomFiles;
    std::vector<std::string> diskFiles;
    std::vector<std::string> slaveRomFiles;
    std::vector<std::string> extraRomFiles;
    std::vector<std::string> dotRomFiles;
    std::int32_t protocol = 1;
    std::array<std::int32_t, 10> reelOptions{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<std::string> soundRomFiles;
    std::int32_t stake = -1;
    std::int32_t jackpot = -1;
    std::int32_t percentage = -1;
    std::int32_t volume = -1;
    std::int32_t delay = -1;
    std::int32_t effects = 255;
    std::int32_t masterVolume = 100;
    std::int32_t loadMode = 0;
    std::vector<InstanceLine> instances;
    // Problems the reader let pass but the user should hear of: names that reach outside the
    // game's folder, lines holding NUL bytes or longer than a game file line may be.
    std::vector<std::string> warnings;
    // ROM and Layout lines refused because they resolve outside the game's folder: the key and
    // the absolute path each led to.
    std::vector<std::string> refusedFiles;
    // Set when a System line holds a NUL or control bytes: the game names no System it can run.
    std::string systemProblem;
};

// The machine's configuration values that keys of the game file set, and the ccTalk key table
// they reach. The loader maps these onto the machine object.
struct GameFileConfig {
    std::array<std::uint8_t, 3> dip{}; // DIP switch banks 1 to 3
    std::int32_t stakeCode = 0;
    std::int32_t jackpotCode = 0;
    std::int32_t percentageCode = 0;
    std::int32_t stakeIndex = 0;
    std::int32_t jackpotIndex = 0;
    std::int32_t percentageIndex = 0;
    std::int32_t volumeType = 0;
    // Lines parsed after the file's own, in order: a single-valued key replaces the file's value,
    // a list key adds to the list.
    std::vector<std::string> overrideLines;
    // Slot 0 note validator, 1 coin mech, 2 and 3 the hoppers.
    std::function<void(int slot, const std::array<std::uint8_t, 6>& key)> setSerialKey;
    std::function<void(int slot, const std::array<std::uint8_t, 8>& key)> setDesKey;

    // Everything but the override lines and the callbacks back to zero, as at the start of a read.
    void resetValues();
};

// Parser state of one reading: the description being filled and the configuration its keys set.
class GameFileReader {
public:
    GameFileReader(GameFileInfo& info, GameFileConfig& config) : info_(info), config_(config) {}
    // One line, up to its first NUL; unknown keys pass untouched.
    void parseLine(std::string_view line);
    // After the last line: one warning for every ROM image the game names more than once.
    void finish();

private:
    GameFileInfo& info_;
    GameFileConfig& config_;
    // A ROM line naming an image listed before adds nothing: the image is read once, however
    // often the game names it. The resolved path of every name seen, and how often each path came.
    std::map<std::string, std::string> romNames_;
    std::map<std::string, std::uint32_t> romCounts_;
};

// Longest line a game file line may be, as the older emulator read them.
constexpr std::size_t kGameLineLimit = 511;

// Longest game file the reader takes: the biggest real ones are a few kilobytes.
constexpr std::uint64_t kGameFileLimit = std::uint64_t{16} << 20;

// Reads the ".gam" at path into info, lines whole, past a UTF-8 byte-order mark; false when the
// file cannot be opened, is no regular file or is over kGameFileLimit, with the reason (ready to
// follow the file's name) in problem.
bool readGameFile(std::string_view path, GameFileInfo& info, GameFileConfig& config,
                  std::string* problem = nullptr);

// The folder part of a path: up to and including its last "\" or "/", empty without one.
std::string gameFolderOf(std::string_view path);
// True for a relative name whose ".." components climb above the folder it starts in.
bool climbsOutOfFolder(std::string_view name);
// True for a name that leaves the game's folder: absolute, with a drive letter or climbing out.
bool reachesOutsideFolder(std::string_view name);
// The path a file name of the game stands for. Names are normalised and take "/" as separator;
// a relative name that is missing is matched without regard to letter case inside the folder.
std::string resolveGameFile(std::string_view gameFolder, std::string_view name);
// Fills out from an "Instance" value; false when the value holds no quoted path.
bool parseInstanceLine(std::string_view gameFolder, std::string_view value, InstanceLine& out);

// What the machine keeps for editing its game file.
struct GameFileEditState {
    std::string gamePath;                          // the loaded ".gam"; empty when none
    std::optional<std::vector<std::string>> batch; // lines of the open batch
    std::vector<std::string> pendingRoms;          // names for the "ROM" lines
    bool romLinesChanged = false;
    std::string writeError; // why the last write of the file failed, ready to follow its name
};

// True for a key or value that may go into a line of the game file: no CR, LF or NUL.
bool isSafeGameText(std::string_view text);
// The file's lines, each with its own line end, and the newline added lines get.
void gameFileLines(const GameFileEditState& state, std::vector<std::string>& lines, std::string& newline);
// True when the file now holds the lines (or the open batch took them). A missing or read-only
// file is never created or written.
bool writeGameFile(GameFileEditState& state, const std::vector<std::string>& lines);
// Makes a bare key line present or absent; false when the key is unsafe or the write failed.
bool setGameLine(GameFileEditState& state, std::string_view key, bool present);
// Writes the pending ROM list into the "ROM" lines when it changed.
bool replaceRomLines(GameFileEditState& state);

// Edits made while one is open are written to the file once, when it closes.
class GameFileBatch {
public:
    explicit GameFileBatch(GameFileEditState& state);
    ~GameFileBatch();
    GameFileBatch(const GameFileBatch&) = delete;
    GameFileBatch& operator=(const GameFileBatch&) = delete;
    bool isActive() const { return active_; }
    // Detaches the batch and writes its lines once; the result of that write, true when the
    // batch was not active. The destructor closes a batch still open.
    bool close();

private:
    GameFileEditState& state_;
    bool active_ = false;
};

// The blanks between the words of a game-file line.
bool isGameLineBlank(char c);
// The first word of a game-file line (up to 63 characters), as the key of a line is taken; end,
// when given, gets the position just past it.
std::string_view gameLineKey(std::string_view line, std::size_t* end = nullptr);

// Whether every machine of the linked set whose top game is topPath can run in one process;
// when not, error names the first file that cannot.
bool checkInProcessSet(std::string_view topPath, std::string& error);
