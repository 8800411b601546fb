#include "machine/loader/loadgame.h"

#include "machine/loader/hostforwarders.h"

#include "drivers/mpu4.h"
#include "machine/loader/branches.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "devices/cctalk.h"
#include "layout/container.h"
#include "layout/headerwalk.h"
#include "layout/layout.h"
#include "layout/nativelayout.h"
#include "layout/readlayout.h"
#include "machine/host/gameloader.h"
#include "machine/host/generalsettings.h"
#include "machine/host/machinehost.h"
#include "machine/host/settingsstore.h"
#include "machine/loader/gamesettings.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/machinesetup.h"
#include "machine/loader/meters.h"
#include "machine/loader/versiongate.h"
#include "sound/core/sample.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <utility>

namespace {

std::recursive_mutex& loaderMutex()
{
    static std::recursive_mutex m;
    return m;
}

std::mutex& statesMutex()
{
    static std::mutex m;
    return m;
}

// Checks each file the way its reader will open it: without blocking, regular files only. Appends
// "kind name" for a missing file, "kind name (empty)" for an empty one and "kind name (reason)"
// for one that cannot be read. Files past space bytes (all together, in list order) are taken
// out of the list, so that no reader allocates for them. True when every file can be read.
bool checkFiles(const char* kind, std::vector<std::string>& paths, std::vector<std::string>& missing,
                std::uint64_t space = UINT64_MAX)
{
    bool all = true;
    std::uint64_t used = 0;
    for (auto it = paths.begin(); it != paths.end();) {
        vorn::RegularFile f = vorn::openRegularFile(*it);
        if (f.file)
            std::fclose(f.file);
        std::string note;
        if (!f.ok() && f.error == ENOENT)
            note.clear();
        else if (f.notRegular)
            note = " (not a regular file)";
        else if (!f.ok())
            note = " (" + vorn::systemReason(f.error) + ")";
        else if (f.size == 0)
            note = " (empty)";
        else if (f.size > space - used)
            note = " (past the " + vorn::sizeText(space) + " its board can address)";
        else {
            used += f.size;
            ++it;
            continue;
        }
        all = false;
        missing.push_back(std::string(kind) + " " + vorn::printable(vorn::fileNameOf(*it)) + note);
        if (f.ok() && f.size > 0)
            it = paths.erase(it);
        else
            ++it;
    }
    return all;
}

// The program ROMs against what the board's row says of them: an image larger than the board's
// program space, images that together run past it, and images of a size no chip of the board
// has. The board cuts what does not fit; the machine would then run a program that is not whole,
// so each is told with the image's name and counts as a ROM failing its check.
std::vector<std::string> programRomProblems(const DriverEntry& entry, const std::string& system,
                                            const std::vector<std::string>& roms)
{
    std::vector<std::string> problems;
    if (entry.programSpace == 0)
        return problems;
    const std::string space =
        vorn::sizeText(entry.programSpace) + " of program space of the " + vorn::printable(system) + " board";
    std::uint64_t total = 0;
    std::vector<std::string> names;
    bool alonePast = false;
    for (const std::string& path : roms) {
        vorn::RegularFile f = vorn::openRegularFile(path);
        if (!f.ok())
            continue;
        std::fclose(f.file);
        const std::string name = vorn::printable(vorn::fileNameOf(path));
        if (f.size > entry.programSpace) {
            alonePast = true;
            problems.push_back("the ROM image " + name + " holds " + std::to_string(f.size) +
                               " bytes, past the " + space + "; the rest is not loaded");
        } else if (entry.romUnit != 0 && f.size % entry.romUnit != 0) {
            problems.push_back("the ROM image " + name + " holds " + std::to_string(f.size) +
                               " bytes, not a whole number of " + vorn::sizeText(entry.romUnit) +
                               "; it is loaded as it is");
        }
        total += f.size;
        names.push_back(name);
    }
    if (!alonePast && total > entry.programSpace) {
        // A game may name many images: the first few say which.
        constexpr std::size_t kNamed = 4;
        std::string list;
        for (std::size_t i = 0; i < names.size() && i < kNamed; ++i)
            list += (i ? ", " : "") + names[i];
        if (names.size() > kNamed)
            list += " and " + std::to_string(names.size() - kNamed) + " more";
        problems.push_back("the ROM images " + list + " hold " + std::to_string(total) +
                           " bytes together, past the " + space + "; the rest is not loaded");
    }
    return problems;
}

// What the sound board of an emulated platform can address: the game's sound ROMs together must
// fit, and a file past it is never read.
std::uint64_t soundRomSpace(const DriverEntry& entry)
{
    return entry.branch == kMpu4Branch ? MPU4_20::kSoundRomSpace : std::uint64_t{64} << 20;
}

// The reason a layout that did not read gives, for the one line that names it.
std::string layoutProblem(const std::string& path)
{
    vorn::RegularFile f = vorn::openRegularFile(path);
    if (f.notRegular)
        return "it is not a regular file";
    if (!f.ok())
        return vorn::systemReason(f.error);
    std::fclose(f.file);
    const tamb::ContainerRead r = tamb::readContainerChecked(path);
    if (r.status != tamb::ContainerStatus::Ok && r.status != tamb::ContainerStatus::NotContainer &&
        r.status != tamb::ContainerStatus::TooShort)
        return tamb::containerStatusText(r.status);
    return "it is neither a layout container nor a component stream";
}

// The layout of the game, read once for the whole load. A layout that is there but does not
// read says so once, naming the file; a missing one is already among the missing files.
bool readGameLayout(const std::string& path, tamb::Layout& layout, std::string& problem)
{
    if (tamb::readLayout(path, layout))
        return true;
    vorn::RegularFile f = vorn::openRegularFile(path);
    if (f.file)
        std::fclose(f.file);
    if (!f.ok() && f.error == ENOENT)
        return false;
    problem =
        "the layout " + vorn::printable(vorn::fileNameOf(path)) + " cannot be read: " + layoutProblem(path);
    return false;
}

// Warnings carry names from the game file: they are made safe to print once, here.
void warn(LoaderMachineState& state, const std::string& raw)
{
    const std::string text = vorn::printable(raw);
    std::fprintf(stderr, "  WARNING: %s\n", text.c_str());
    vorn::logError(text);
    state.warnings.push_back(text);
}

enum class RamRead { None, Loaded, Refused };

// A RAM file that does not fit the NVRAM is somebody else's (another board, a damaged copy): it
// is not loaded, and the caller keeps the machine from overwriting it.
RamRead readRamForLoad(MachineHost& host, const std::string& path, bool tail, LoaderMachineState& state)
{
    if (!host.board.persistence.nvram || host.board.persistence.nvramLength <= 0)
        return RamRead::None;
    const RamFileResult r = readRamImage(
        path, host.board.persistence.nvram, static_cast<std::size_t>(host.board.persistence.nvramLength),
        tail, static_cast<std::size_t>(std::max(host.board.persistence.ramFileOlderLength, 0)));
    if (!r.ok) {
        warn(state, r.error + "; the RAM file is not overwritten");
        return RamRead::Refused;
    }
    return r.loaded ? RamRead::Loaded : RamRead::None;
}

// The game's sound ROMs decoded into the machine's shared sample engine, or the engine emptied
// so that no tune of the previous game plays on. Platforms whose branch decodes its own sound are
// left out.
void prepareSharedSound(MachineHost& host, const GameFileInfo& game, const DriverEntry& entry,
                        MachineConfig& config)
{
    Sample* engine = host.sampleEngine();
    if (game.soundRomFiles.empty() || entry.ownSound) {
        if (engine)
            engine->clear();
        return;
    }
    if (config.sampleFreq < 1)
        config.sampleFreq = 16000;
    static constexpr int kLevels[3] = {15, 8, 0};
    const int volumeType = config.volumeType >= 0 && config.volumeType <= 2 ? config.volumeType : 0;
    const int decoded =
        engine ? engine->loadRoms(game.soundRomFiles, kLevels[volumeType], config.sampleFreq) : 0;
    config.soundDecoded = true;
    // The render path mixes the engine whenever the flag is up, so a machine without an engine
    // never raises it.
    if (engine && host.globals.flags[0])
        *host.globals.flags[0] = 1;
    std::fprintf(stderr, "  sound: %d ROM(s), %d samples decoded, Volume_Type=%d SampleFreq=%d\n",
                 static_cast<int>(game.soundRomFiles.size()), decoded, config.volumeType, config.sampleFreq);
}

// What the cabinet's effect sounds take from the game file and its layout: the effect groups the
// game allows, the autoplay and cabinet style tags, the triac and meter effect pairs, and the
// folders the sample files are looked for in.
Z20EffectsSetup effectsSetupFor(const GameFileInfo& game, const tamb::Layout* layout, int platform)
{
    Z20EffectsSetup setup;
    setup.effectsMask = game.effects;
    if (layout) {
        setup.tag135 = tamb::tagValue(*layout, 135, 0);
        setup.tag143 = tamb::tagValue(*layout, 143, 0);
        for (int i = 0; i < static_cast<int>(setup.tag106.size()); ++i) {
            setup.tag106[static_cast<std::size_t>(i)] = tamb::tagArrayValue(*layout, 106, i, 0);
            setup.tag109[static_cast<std::size_t>(i)] = tamb::tagArrayValue(*layout, 109, i, 0);
        }
    }
    setup.tech = platform;
    setup.dataFolder = vorn::soundsFolder();
    setup.gameFolder = game.gameFolder;
    return setup;
}

bool readStoredSetting(const std::string& name, std::string& value)
{
    return vorn::settingsGet(name, value);
}

// What the program ROMs are, as the RAM file remembers them: the size and an FNV-1a hash of each
// file in order. Files named more than once are read once. The files that hold one byte value
// throughout (an erased or failed chip) are listed in blank.
std::string romIdentityOf(const std::vector<std::string>& roms, std::vector<std::string>& blank)
{
    std::map<std::string, std::string> seen;
    std::string identity;
    for (const std::string& path : roms) {
        auto it = seen.find(path);
        if (it == seen.end()) {
            std::string bytes;
            std::string part = "unreadable";
            if (vorn::readWholeFile(path, bytes, std::uint64_t{256} << 20)) {
                std::uint64_t h = 1469598103934665603ull;
                for (const char c : bytes) {
                    h ^= static_cast<unsigned char>(c);
                    h *= 1099511628211ull;
                }
                char text[48];
                std::snprintf(text, sizeof text, "%zu:%016llx", bytes.size(),
                              static_cast<unsigned long long>(h));
                part = text;
                if (!bytes.empty() && bytes.find_first_not_of(bytes[0]) == std::string::npos) {
                    char value[8];
                    std::snprintf(value, sizeof value, "0x%02X", static_cast<unsigned char>(bytes[0]));
                    blank.push_back("the ROM file " + vorn::printable(vorn::fileNameOf(path)) +
                                    " holds the one byte " + value + " throughout: it is blank or damaged");
                }
            }
            it = seen.emplace(path, part).first;
        }
        identity += (identity.empty() ? "" : " ") + it->second;
    }
    return identity;
}

// A RAM file is the player's credits and meters: when the ROMs it was written with changed, or
// the ROMs fail their own check, the machine may write rubbish over it, so the old file is kept
// as ".bak" before the first write and the user is told. toldProblems are ROM failures the user
// has heard of already.
void guardRamFile(MachineHost& host, LoaderMachineState& state, const std::vector<std::string>& roms,
                  const std::vector<std::string>& toldProblems, const std::string& ramPath)
{
    std::vector<std::string> problems;
    host.romIdentity = romIdentityOf(roms, problems);
    for (const std::string& p : problems)
        warn(state, p);
    problems.insert(problems.end(), toldProblems.begin(), toldProblems.end());
    std::string stored;
    const bool changed = vorn::readWholeFile(MachineHost::ramIdentityPath(ramPath), stored, 4096) &&
                         !stored.empty() && stored != host.romIdentity + "\n";
    if (changed)
        warn(state, "the program ROMs are not those the RAM file " + vorn::fileNameOf(ramPath) +
                        " was last written with");
    std::error_code ec;
    if ((changed || !problems.empty()) && std::filesystem::is_regular_file(vorn::toHostPath(ramPath), ec)) {
        host.backUpRamBeforeWrite = true;
        warn(state, "the RAM file " + vorn::fileNameOf(ramPath) + " is kept as " + vorn::fileNameOf(ramPath) +
                        ".bak before it is written");
    }
}

// The built-in keys in every slot: what a machine's bus holds before its game's lines.
CcTalkKeys builtInCcTalkKeys()
{
    CcTalkKeys k;
    k.serial.fill(cctalk::defaultSerialKey());
    k.des.fill(cctalk::defaultDesKey());
    return k;
}

// A game's keys into the bus its board built, and to the devices on it, which took the built-in
// ones as they were made.
void giveCcTalkKeys(Z20CcTalkBus& bus, const CcTalkKeys& keys)
{
    bus.bnvKeys = keys.serial;
    bus.desKeys = keys.des;
    for (Z20CcTalkDevice* device : bus.devices())
        device->loadKeys();
}

void stderrLine(const char* text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// Refusals that must come before anything of the running game changes.
bool refuse(MachineHost& host, const GameFileInfo& game, DriverTable table, const DriverEntry*& entry,
            const std::string& path)
{
    entry = selectDriver(table, game.system, !game.videoRomFiles.empty());
    // The first-generation drivers a developer switch selects still share the process's state.
    if (host.globals.isContext && (!canRunInProcessSet(game.system) || (entry && entry->env))) {
        // The reason goes to the caller as well as to the console, so that a set that fails to
        // start can say which machine and why.
        host.lastLoadError_ =
            path + ": the " + game.system +
            " board cannot yet run as one machine among several (it uses the process globals)";
        std::fprintf(stderr, "[ML] %s\n", host.lastLoadError_.c_str());
        return true;
    }
    if (!entry) {
        host.lastLoadError_ = unsupportedSystemMessage(game.system);
        return true;
    }
    if (!entry->branch) {
        host.lastLoadError_ = notEmulatedMessage(*entry);
        return true;
    }
    if (std::string refusal = branchRefusal(*entry, game); !refusal.empty()) {
        host.lastLoadError_ = refusal;
        return true;
    }
    if (std::string refusal = leastZ80Refusal(*entry, game); !refusal.empty()) {
        host.lastLoadError_ = refusal;
        return true;
    }
    if (std::string refusal = sys1Z80Refusal(*entry, game); !refusal.empty()) {
        host.lastLoadError_ = refusal;
        return true;
    }
    if (std::string refusal = mach2000Refusal(*entry, game); !refusal.empty()) {
        host.lastLoadError_ = refusal;
        return true;
    }
    return false;
}

bool loadLocked(MachineHost& host, const std::string& path, DriverTable table)
{
    // A snapshot still being written (of this game or another) lands before the game file and
    // its snapshot are read again.
    host.waitSnapshotWriter();
    host.lastLoadError_.clear();
    // Asked of this load only, whether it gets as far as reading the layout or not.
    const bool keepLayout = std::exchange(loaderState(host).frontTakesLayout, false);
    tamb::LayoutFileCacheScope cacheScope;

    // The game file.
    auto game = std::make_unique<GameFileInfo>();
    GameFileConfig gameConfig;
    // The game file's ccTalk key lines overwrite slots of this machine's key table.
    CcTalkKeys gameKeys = builtInCcTalkKeys();
    gameConfig.setSerialKey = [&gameKeys](int slot, const std::array<std::uint8_t, 6>& key) {
        if (slot >= 0 && slot < 4)
            gameKeys.serial[static_cast<std::size_t>(slot)] = key;
    };
    gameConfig.setDesKey = [&gameKeys](int slot, const std::array<std::uint8_t, 8>& key) {
        if (slot >= 0 && slot < 4)
            gameKeys.des[static_cast<std::size_t>(slot)] = key;
    };
    std::string problem;
    const bool gameRead = readGameFile(path, *game, gameConfig, &problem);
    // The settings keep the configuration past this function: nothing of it may reach gameKeys.
    gameConfig.setSerialKey = nullptr;
    gameConfig.setDesKey = nullptr;
    if (!gameRead) {
        const vorn::RegularFile f = vorn::openRegularFile(path);
        if (f.file)
            std::fclose(f.file);
        host.lastLoadError_ =
            !f.ok() && f.error == ENOENT
                ? std::string("the game file (.gam) does not exist")
                : "the game file (.gam) " + vorn::printable(vorn::fileNameOf(path)) + " " + problem;
        return false;
    }
    if (!game->systemProblem.empty()) {
        host.lastLoadError_ = game->systemProblem;
        return false;
    }
    // A game or layout made for a newer release is refused before the running game changes.
    if (std::string refusal; !checkLayoutVersion(*game, refusal)) {
        host.lastLoadError_ = refusal;
        return false;
    }

    const DriverEntry* entry = nullptr;
    if (refuse(host, *game, table, entry, path))
        return false;

    // From here on the machine belongs to the new game.
    LoaderMachineState& state = loaderState(host);
    // A new run: no set holds the machine or has saved its state.
    host.setPaused = false;
    host.resumeStateSaved = false;
    host.currentSetId.clear();
    host.rtcOffset = 0;
    flushGameSettings(host);
    GameSettingsState& settings = gameSettingsState(host);
    settings.resetForLoad();
    settings.config = gameConfig;
    // Saving the settings writes back the keys the machine's devices hold now.
    settings.ccTalkKeysHook = [&host](CcTalkKeys& current, CcTalkKeys& defaults) {
        if (!host.ccTalkBus)
            return false;
        current.serial = host.ccTalkBus->bnvKeys;
        current.des = host.ccTalkBus->desKeys;
        defaults = builtInCcTalkKeys();
        return true;
    };
    settings.platformNumber = platformNumber(game->system);
    host.setVolume(game->masterVolume);
    state.instances = game->instances;
    // The machines of the set this game is the top box of, where their windows go.
    host.placements.clear();
    host.setMembers.clear();
    for (const InstanceLine& i : game->instances) {
        host.placements.push_back({i.gamePath, i.x, i.y, i.width, i.height, i.mode});
        host.setMembers.push_back(i.gamePath);
    }
    state.loadMode = game->loadMode;
    state.warnings.clear();
    host.loadWarnings_.clear();

    std::vector<std::string> missing;
    const bool romRefused = std::any_of(game->refusedFiles.begin(), game->refusedFiles.end(),
                                        [](const std::string& f) { return f.starts_with("ROM "); });
    const bool romsPresent = checkFiles("ROM", game->romFiles, missing) && !romRefused;
    checkFiles("Dot ROM", game->dotRomFiles, missing);
    checkFiles("Slave ROM", game->slaveRomFiles, missing);
    checkFiles("Video ROM", game->videoRomFiles, missing);
    checkFiles("Sound ROM", game->soundRomFiles, missing, soundRomSpace(*entry));
    checkFiles("Disk", game->diskFiles, missing);
    if (!game->layoutPath.empty()) {
        std::vector<std::string> layoutFile{game->layoutPath};
        checkFiles("Layout", layoutFile, missing);
    }
    for (const std::string& m : missing)
        std::fprintf(stderr, "  MISSING FILE: %s\n", m.c_str());
    host.missingFiles_ = std::move(missing);
    for (const std::string& w : game->warnings)
        warn(state, w);
    const std::vector<std::string> romProblems = programRomProblems(*entry, game->system, game->romFiles);
    for (const std::string& p : romProblems)
        warn(state, p);

    host.layoutPath_ = game->layoutPath;
    host.systemName_ = game->system;
    host.gameFilePath_ = path;
    state.gameFiles.clear();
    for (const auto* list : {&game->romFiles, &game->dotRomFiles, &game->slaveRomFiles, &game->videoRomFiles,
                             &game->soundRomFiles, &game->diskFiles})
        state.gameFiles.insert(state.gameFiles.end(), list->begin(), list->end());
    if (!game->cfImagePath.empty())
        state.gameFiles.push_back(game->cfImagePath);
    host.gameFiles = state.gameFiles;

    state.config = MachineConfig{};
    MachineConfig& config = state.config;
    if (host.globals.flags[0])
        *host.globals.flags[0] = 0;
    // The layout is read once for the whole load: its tags configure the machine here, its keys,
    // switches and meters below, and the Cabinet takes the same document for the front.
    std::unique_ptr<tamb::Layout> layout, datLayout;
    std::string layoutError;
    if (!game->layoutPath.empty()) {
        layout = std::make_unique<tamb::Layout>();
        if (!readGameLayout(game->layoutPath, *layout, layoutError))
            layout.reset();
        if (layout)
            applyLayoutConfig(*layout, config);
        else
            datLayout = readDatLayoutFor(game->layoutPath, config);
    }
    applyGameChoices(*game, config);
    // The keys the game file sets are also the ones its settings report (and the configuration
    // window shows) until they are set again.
    if (game->stake >= 0) {
        settings.config.stakeIndex = config.stakeIndex;
        settings.config.stakeCode = config.stakeCode;
    }
    if (game->jackpot >= 0) {
        settings.config.jackpotIndex = config.jackpotIndex;
        settings.config.jackpotCode = config.jackpotCode;
    }
    if (game->percentage >= 0)
        settings.config.percentageIndex = settings.config.percentageCode = config.percentage;
    prepareSharedSound(host, *game, *entry, config);
    std::fprintf(
        stderr, "  config: Extender %d Reel %d LED %d Hopper %d SEC %d Aux %d MeterSense %04X MeterMask %d\n",
        config.extenderType, config.reelType, config.ledType, config.hopperType, config.secFitted ? 1 : 0,
        config.aux, static_cast<unsigned>(config.meterSense) & 0xFFFFu, config.meterMask);

    host.romList = game->romFiles;

    // A clean machine for the new driver.
    if (host.globals.classicMpu4)
        *host.globals.classicMpu4 = nullptr;
    // The old board's wiring is kept aside: a branch that fails before attaching its board
    // leaves the old driver running with it.
    BoardWiring previousBoard = std::move(host.board);
    host.forgetBoard();
    host.cyclesPerSecond = 1000000;
    if (uint8_t* m = host.matrix())
        std::memset(m, 0, 32);
    host.defaultSwitches.clear();
    host.keySwitch.fill(255);
    host.auxKeySwitch = 255;
    host.secondDoorSwitch = 255;
    state.platformNumber = platformNumber(game->system);
    host.cabinetType = state.platformNumber;

    if (!layoutError.empty())
        warn(state, layoutError);
    if (layout) {
        static constexpr int kKeyTags[8] = {31, 32, 43, 113, 63, 65, 169, 164};
        for (std::size_t k = 0; k < 8; ++k)
            host.keySwitch[k] = tamb::tagValue(*layout, kKeyTags[k], 255);
        host.auxKeySwitch = tamb::tagValue(*layout, 73, 255);
        host.secondDoorSwitch = tamb::tagValue(*layout, 86, 255);
    }
    if (!vorn::environmentSet("TAMB_NOSWDEF")) {
        if (layout)
            host.defaultSwitches = layout->checkedSwitches;
        applyDefaultSwitches(host);
    }
    if (host.globals.cointimer)
        *host.globals.cointimer = 0;
    host.releaseCountdown.fill(0);

    // The platform's branch builds and attaches the driver.
    const TSystem* before = host.driver();
    // The old board's way of taking changed DIP banks goes with it, unless it stays.
    std::function<void()> previousDipsChanged = std::move(state.dipsChanged);
    const TSystem* previousDipsOwner = std::exchange(state.dipsOwner, nullptr);
    state.dipsChanged = nullptr;
    // Freed after the old board, which points at them until then (load below goes first).
    MachineHost::ReplacedEffects previousEffects;
    LoadContext load{host,
                     *game,
                     gameConfig,
                     *entry,
                     layout.get(),
                     config,
                     game->gameFolder + "game.",
                     game->gameFolder,
                     false,
                     false,
                     {},
                     {},
                     {}};
    host.cyclesPerSecond = entry->clock;
    // The game's effect sounds come before its board: the branches hand them to the boards.
    previousEffects =
        host.replaceEffects(readStoredSetting, effectsSetupFor(*game, layout ? layout.get() : datLayout.get(),
                                                               state.platformNumber));
    const bool built = entry->branch(load);
    if (!built || !host.driver() || host.driver() == before) {
        if (host.driver() == before) {
            host.board = std::move(previousBoard);
            state.dipsChanged = std::move(previousDipsChanged);
            state.dipsOwner = previousDipsOwner;
            host.restoreEffects(std::move(previousEffects));
        }
        if (host.lastLoadError_.empty())
            host.lastLoadError_ = "the " + game->system + " driver could not be built";
        return false;
    }

    // Epilogue.
    if (host.ccTalkBus)
        giveCcTalkKeys(*host.ccTalkBus, gameKeys);
    host.setCabinetKey(0, false);
    host.setCabinetKey(1, false);
    host.setCabinetKey(2, false);
    std::fprintf(stderr, "[ML] board constructed (%s); calling load_intelhex\n",
                 vorn::printable(game->system).c_str());
    std::fflush(stderr);
    host.driver()->load_intelhex();
    if (host.board.run.romsLoaded)
        host.board.run.romsLoaded();
    stderrLine("[ML] load_intelhex done; loading NVRAM\n");

    std::string ramPath = game->ramPath.empty() ? defaultRamPath(path) : game->ramPath;
    const RamRead ram = readRamForLoad(host, ramPath, load.ramFileTail, state);
    if (ram != RamRead::Loaded && load.clearNvramOnFreshStart && host.board.persistence.nvram &&
        host.board.persistence.nvramLength > 0)
        std::memset(host.board.persistence.nvram, 0,
                    static_cast<std::size_t>(host.board.persistence.nvramLength));
    if (ram == RamRead::Refused) {
        ramPath.clear();
    } else if (!romsPresent) {
        // Without its program the machine would only write rubbish over the player's NVRAM.
        warn(state,
             "a ROM file of the game is missing, empty, unreadable or refused; the RAM file is not written");
        ramPath.clear();
    }
    host.romIdentity.clear();
    host.backUpRamBeforeWrite = false;
    if (!ramPath.empty())
        guardRamFile(host, state, game->romFiles, romProblems, ramPath);
    host.ramPath = ramPath;
    state.loadCompanionFiles = load.loadCompanionFiles;
    state.saveCompanionFiles = load.saveCompanionFiles;
    host.board.persistence.saveCompanions = load.saveCompanionFiles;
    if (load.loadCompanionFiles && !ramPath.empty())
        load.loadCompanionFiles(withoutExtension(ramPath));

    stderrLine("[ML] NVRAM loaded; initPods\n");
    if (host.board.run.reset)
        host.board.run.reset();
    stderrLine("[ML] initPods done; hard_reset\n");
    host.driver()->hard_reset();
    stderrLine("[ML] hard_reset done\n");

    host.gameName_ = game->gameName;
    // Each platform's cabinet has its own loudness; the gain the user chose for it comes back.
    host.setOutputGain(vorn::outputGainFactor(vorn::storedOutputGainDb(game->system)));
    loadGameMeters(host, layout.get(), game->system == "MPS2");
    host.attachDebugger();
    host.loadWarnings_ = state.warnings;
    // The document read goes on to the front with the name it was read from; without a front it
    // goes with this load (the previous game's goes either way).
    state.layoutFile = !keepLayout ? ""
                       : layout    ? game->layoutPath
                       : datLayout ? withoutExtension(game->layoutPath) + ".dat"
                                   : "";
    state.layout = !keepLayout ? nullptr : layout ? std::move(layout) : std::move(datLayout);
    // Only now, with the new game running, may the old driver go, and the effects it used after it.
    load.previousDriver.reset();
    previousEffects = {};
    return true;
}

} // namespace

namespace {

// The header tags that hold one or two 32-bit values, and the fields they land in.
struct LayoutConfigTag {
    int tag;
    std::int32_t MachineConfig::*first;
    std::int32_t MachineConfig::*second;
};
constexpr LayoutConfigTag kLayoutConfigTags[] = {
    {6, &MachineConfig::reelType, nullptr},
    {7, &MachineConfig::hopperType, nullptr},
    {8, &MachineConfig::tag8, nullptr},
    {9, &MachineConfig::ledType, nullptr},
    {10, &MachineConfig::extenderType, nullptr},
    {14, &MachineConfig::soundType, nullptr},
    {16, &MachineConfig::meterSense, nullptr},
    {17, &MachineConfig::tag17, nullptr},
    {18, &MachineConfig::tag18, nullptr},
    {19, &MachineConfig::tag19, nullptr},
    {21, &MachineConfig::meterMask, &MachineConfig::meterSecond},
    {22, &MachineConfig::tag22, nullptr},
    {23, &MachineConfig::tag23, nullptr},
    {24, &MachineConfig::extra, nullptr},
    {25, &MachineConfig::tag25, nullptr},
    {26, &MachineConfig::doorInvert, nullptr},
    {27, &MachineConfig::tag27, nullptr},
    {28, &MachineConfig::tag28, nullptr},
    {29, &MachineConfig::tag29, nullptr},
    {30, &MachineConfig::tag30, nullptr},
    {31, &MachineConfig::doorSwitch, nullptr},
    {32, &MachineConfig::cashSwitch, nullptr},
    {33, &MachineConfig::aux, nullptr},
    {35, &MachineConfig::tag35, nullptr},
    {36, &MachineConfig::tag36, nullptr},
};

// Value i of tag 11 goes to table (2, 3, 0, 1)[i mod 4], of tag 34 to (2, 3, 0, 1, 4, 5)[i mod 6].
constexpr int kTableOrder[6] = {2, 3, 0, 1, 4, 5};

template <size_t N> void copyBytes(const tamb::HeaderTag& t, std::array<std::uint8_t, N>& out)
{
    for (size_t i = 0; i < N && i < t.size; ++i)
        out[i] = t.data[i];
}

void applyHeaderTag(const tamb::HeaderTag& t, MachineConfig& c)
{
    for (const LayoutConfigTag& e : kLayoutConfigTags) {
        if (e.tag != t.tag)
            continue;
        c.*e.first = t.value(0);
        if (e.second)
            c.*e.second = t.value(4);
        if (t.tag == 9 && c.ledType >= 3)
            c.ledType -= 2;
        return;
    }
    switch (t.tag) {
    case 5:
        copyBytes(t, c.switchBlock);
        if (t.size >= 2 && c.switchBlock[1] != 0)
            c.switchBlockFlag = true;
        break;
    case 11:
        for (size_t i = 0; i < 32; ++i)
            c.valueTables[static_cast<size_t>(kTableOrder[i % 4])][i / 4] = t.value(4 * i);
        break;
    case 34:
        for (size_t i = 0; i < 60; ++i)
            c.valueTables[static_cast<size_t>(kTableOrder[i % 6])][i / 6] = t.value(4 * i);
        break;
    case 12: copyBytes(t, c.tag12Bytes); break;
    case 13: copyBytes(t, c.tag13Bytes); break;
    case 20: c.tag20 = {t.value(0), t.value(4)}; break;
    case 37:
    case 156: {
        int m = 0;
        for (size_t at = 0; at + 1 < t.size && m < MachineConfig::kOutputMap; at += 2, ++m) {
            const std::uint8_t b0 = t.data[at], b1 = t.data[at + 1];
            const bool bumped = t.tag == 37 && (b0 == 3 || b0 == 19);
            c.outputMap[static_cast<size_t>(m)] = {b0, static_cast<std::uint8_t>(bumped ? b1 + 1 : b1)};
        }
        c.outputMapCount = std::max(c.outputMapCount, m);
        break;
    }
    default: break;
    }
}

void printLayoutConfig(const MachineConfig& config)
{
    std::fprintf(
        stdout,
        "  .dat: %d tags, applied Reel_Type=%d LED_Type=%d Hopper_Type=%d Sound_Type=%d DoorSwitch=%d "
        "CashSwitch=%d DoorInvert=%d\n",
        config.headerTagsCounted, config.reelType, config.ledType, config.hopperType, config.soundType,
        config.doorSwitch, config.cashSwitch, config.doorInvert);
}

} // namespace

int applyLayoutHeader(const std::uint8_t* bytes, std::size_t size, MachineConfig& config)
{
    const int counted =
        tamb::walkHeaderTags(bytes, size, [&config](const tamb::HeaderTag& t) { applyHeaderTag(t, config); });
    config.headerTagsCounted = counted;
    return counted;
}

void applyLayoutConfig(const tamb::Layout& layout, MachineConfig& config)
{
    applyLayoutHeader(layout.headerRaw.data(), layout.headerRaw.size(), config);
    // The first-generation MPU4 also takes the "no mains sense" tag.
    config.mainsSenseInhibit = tamb::tagValue(layout, 72, config.mainsSenseInhibit ? 1 : 0) != 0;
    printLayoutConfig(config);
}

bool applyLayoutConfig(const std::string& path, MachineConfig& config)
{
    const bool package = hasZendryLayoutSuffix(path);
    const tamb::Bytes bytes = package ? readZendryManifest(path) : tamb::readContainerCached(path);
    if (bytes.empty()) {
        std::fputs(package ? "  .tzk: no components to read the config from\n"
                           : "  .dat: decode failed (missing/encrypted/not ECL)\n",
                   stdout);
        return false;
    }
    applyLayoutHeader(bytes.data(), bytes.size(), config);
    printLayoutConfig(config);
    return true;
}

std::unique_ptr<tamb::Layout> readDatLayoutFor(const std::string& layoutPath, MachineConfig& config)
{
    std::fprintf(stderr, "  .dat: decode failed (missing/encrypted/not ECL)\n");
    const std::string stem = withoutExtension(layoutPath);
    std::string extension = layoutPath.substr(stem.size());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".dat")
        return nullptr;
    auto dat = std::make_unique<tamb::Layout>();
    if (!tamb::readLayout(stem + ".dat", *dat)) {
        std::fprintf(stderr, "  .dat: decode failed (missing/encrypted/not ECL)\n");
        return nullptr;
    }
    applyLayoutConfig(*dat, config);
    return dat;
}

void keepNextLayoutForFront(MachineHost& host)
{
    loaderState(host).frontTakesLayout = true;
}

std::unique_ptr<tamb::Layout> takeLoadedLayout(MachineHost& host, std::string& file)
{
    LoaderMachineState& state = loaderState(host);
    file = std::move(state.layoutFile);
    state.layoutFile.clear();
    return std::move(state.layout);
}

void applyGameChoices(const GameFileInfo& game, MachineConfig& config)
{
    static constexpr std::int32_t kJackpotCodes[14] = {8, 6, 5, 7, 9, 10, 12, 13, 1, 2, 3, 4, 11, 14};
    if (game.stake >= 0) {
        config.stakeCode = game.stake <= 6 ? game.stake : 0;
        config.stakeIndex = game.stake + 1;
    }
    if (game.jackpot >= 0) {
        config.jackpotCode = game.jackpot <= 13 ? kJackpotCodes[game.jackpot] : 0;
        config.jackpotIndex = game.jackpot + 1;
    }
    if (game.percentage >= 0)
        config.percentage = game.percentage + 1;
    if (game.volume >= 0 && game.volume <= 2)
        config.volumeType = game.volume;
    if (game.delay >= 0)
        config.delay = game.delay;
}

LoaderMachineState& loaderState(MachineHost& host)
{
    std::lock_guard<std::mutex> lock(statesMutex());
    if (!host.loaderExtension)
        host.loaderExtension = std::make_unique<LoaderMachineState>();
    return static_cast<LoaderMachineState&>(*host.loaderExtension);
}

void copyDipBanksOnChange(LoadContext& load, const TSystem* driver,
                          std::function<void(const std::uint8_t*)> copy)
{
    LoaderMachineState& state = loaderState(load.host);
    state.dipsOwner = driver;
    state.dipsChanged = [&state, copy = std::move(copy)] { copy(state.dips.data()); };
}

std::uint8_t* loadDipBanks(LoadContext& load)
{
    LoaderMachineState& state = loaderState(load.host);
    state.dips.fill(0);
    for (std::size_t i = 0; i < load.gameConfig.dip.size() && i < state.dips.size(); ++i)
        state.dips[i] = load.gameConfig.dip[i];
    return state.dips.data();
}

bool loadGameWith(MachineHost& host, const std::string& path, DriverTable table)
{
    std::lock_guard<std::recursive_mutex> lock(loaderMutex());
    return loadLocked(host, path, table);
}

bool loadGame(MachineHost& host, const std::string& path)
{
    return loadGameWith(host, path, driverTable());
}

void installGameLoader()
{
    GameLoaderOps& ops = gameLoaderOps();
    ops.loadGame = [](MachineHost& host, const std::string& path) { return loadGame(host, path); };
    ops.flushGameSettings = [](MachineHost& host) { flushGameSettings(host); };
    ops.writeGameSettings = &writeGameSettings;
    installHostForwarders();
}

std::string withoutExtension(const std::string& path)
{
    const std::size_t name = path.find_last_of("\\/");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (name != std::string::npos && dot < name))
        return path;
    return path.substr(0, dot);
}

std::string defaultRamPath(const std::string& gamePath)
{
    const std::string ram = withoutExtension(gamePath) + ".ram";
    // A game file named like a RAM file must never be taken for its own RAM file.
    return ram == gamePath ? gamePath + ".ram" : ram;
}
