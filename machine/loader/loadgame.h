#pragma once
// Loading a game onto a machine: the ".gam" is read, its files checked, the driver its System
// picks is built by the platform's branch and attached, and the ROMs and NVRAM are loaded. One
// load at a time in the whole process.
#include "base/tsystem.h"
#include "devices/coinentry.h"
#include "machine/host/machinehost.h"
#include "machine/loader/driverfactory.h"
#include "machine/loader/gamefile.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MachineHost;
namespace tamb {
class Layout;
}

// One entry of the output map a layout's tags 37 and 156 fill.
struct OutputMapEntry {
    std::int32_t code = 0;
    std::uint8_t value = 0;
};

// The machine configuration values a load prepares for the branches. The layout header's tags
// land in the fields named after them (kLayoutConfigTags in loadgame.cpp maps tag to field);
// values whose use the layout leaves to the driver are named by their tag.
struct MachineConfig {
    static constexpr int kSwitchBlock = 72;
    static constexpr int kOutputMap = 512;

    std::int32_t sampleRate = 64000;
    std::int32_t sampleFreq = 0;
    std::int32_t volumeType = 0;
    std::int32_t meterSense = 0x1300;
    std::int32_t meterMask = 63;
    std::int32_t aux = 0;
    std::int32_t extra = 80;
    std::int32_t extenderType = 0, reelType = 0, ledType = 0, hopperType = 0, soundType = 0;
    std::int32_t doorSwitch = 0, cashSwitch = 0, doorInvert = 0;
    // Tag 5: the switch block, and whether its second byte is set.
    std::array<std::uint8_t, kSwitchBlock> switchBlock{};
    bool switchBlockFlag = false;
    std::int32_t tag8 = 0, tag17 = 0, tag18 = 0, tag19 = 0, tag22 = 0, tag23 = 0, tag25 = 0, tag27 = 0;
    std::int32_t tag28 = 0, tag29 = 0, tag30 = 0, tag35 = 0, tag36 = 0;
    std::array<std::int32_t, 2> tag20{};
    std::int32_t meterSecond = 0; // tag 21's second value
    // Tags 11 and 34 spread their values over six tables of ten.
    std::array<std::array<std::int32_t, 10>, 6> valueTables{};
    std::array<std::uint8_t, 101> tag12Bytes{};
    std::array<std::uint8_t, 8> tag13Bytes{};
    // Tags 37 and 156: (code, value) pairs.
    std::array<OutputMapEntry, kOutputMap> outputMap{};
    std::int32_t outputMapCount = 0;
    std::int32_t headerTagsCounted = 0;
    // The first-generation MPU4's serial-link switch (1: the board's serial link runs) and its
    // mains-sense inhibit (the layout's "no mains sense" tag, as the second generation reads it).
    std::int32_t serialLink = 0;
    bool mainsSenseInhibit = false;
    bool secFitted = false;
    std::int32_t stakeCode = 0, stakeIndex = 0;
    std::int32_t jackpotCode = 0, jackpotIndex = 0;
    std::int32_t percentage = 0;
    std::int32_t delay = 0;
    bool soundDecoded = false;
};

// Takes the machine's wiring and options from the layout's header tags.
void applyLayoutConfig(const tamb::Layout& layout, MachineConfig& config);
// The same from the header bytes of a layout stream; the number of tags counted.
int applyLayoutHeader(const std::uint8_t* bytes, std::size_t size, MachineConfig& config);
// The same from a layout file (a ".tzk" package's component stream, else the layout container);
// false, with a line on the standard output, when it gives no bytes.
bool applyLayoutConfig(const std::string& path, MachineConfig& config);
// For a layout that did not read: the ".dat" of the same name (unless it is the ".dat"), its tags
// applied; null, with the configuration as it was, when that does not read either.
std::unique_ptr<tamb::Layout> readDatLayoutFor(const std::string& layoutPath, MachineConfig& config);

// Applies the game's stake, jackpot, percentage, volume and delay choices; -1 leaves a value.
void applyGameChoices(const GameFileInfo& game, MachineConfig& config);

// What the loader keeps of a machine between loads, beside the machine object.
struct LoaderMachineState : MachineHost::LoaderExtension {
    std::int32_t platformNumber = 0;
    std::vector<std::string> gameFiles;
    std::vector<InstanceLine> instances;
    std::int32_t loadMode = 0;
    MachineConfig config;
    // Problems of the last load that did not stop it (names outside the folder, odd RAM file).
    std::vector<std::string> warnings;
    // Companion files of the driver beside the RAM file (base path without extension).
    std::function<void(const std::string&)> loadCompanionFiles, saveCompanionFiles;
    // DIP switch banks a board reaches through a pointer.
    std::array<std::uint8_t, 6> dips{};
    // A board that keeps copies of the banks takes changed banks through this; it belongs to the
    // driver in dipsOwner and is called only while that driver runs.
    std::function<void()> dipsChanged;
    const TSystem* dipsOwner = nullptr;
    // The lamps of a board that keeps the classic lamp record, as the machine reads them.
    ClassicLampArray classicLamps;
    // The VIDROM and SLAVEROM files of the boards that read them through a list of their own,
    // refilled in the game file's order on every load.
    std::vector<std::string> videoRomList, slaveRomList;
    // The DOTROM and SLAVEROM files in the game file's order (the COINMASTER question ROMs).
    std::vector<std::string> extraRomList;
    // The layout document the last load read (the named file, else its ".dat") and that file,
    // until the front takes it: a load reads the layout once. Kept only by a load a front asked
    // for (keepNextLayoutForFront); a machine nobody draws holds no document between loads.
    std::unique_ptr<tamb::Layout> layout;
    std::string layoutFile;
    bool frontTakesLayout = false;
};
LoaderMachineState& loaderState(MachineHost& host);
// Hands over the layout document of the machine's last load and the file it was read from; null
// when the load read none or it was taken already.
[[nodiscard]] std::unique_ptr<tamb::Layout> takeLoadedLayout(MachineHost& host, std::string& file);
// Asks the machine's next load to keep its layout document for takeLoadedLayout: the front that
// will draw the game says so before it loads. A load that was not asked drops the document.
void keepNextLayoutForFront(MachineHost& host);

// One load in progress, as the platform branch sees it.
struct LoadContext {
    MachineHost& host;
    const GameFileInfo& game;
    const GameFileConfig& gameConfig;
    const DriverEntry& entry;
    const tamb::Layout* layout; // null: the game names none or it does not read
    MachineConfig& config;
    std::string fileStem; // the game folder followed by "game."
    std::string basePath; // the game folder
    // Set by the branch.
    bool ramFileTail = false;            // a longer RAM file holds the NVRAM at its end
    bool clearNvramOnFreshStart = false; // zero the NVRAM when there is no RAM file
    std::function<void(const std::string&)> loadCompanionFiles, saveCompanionFiles;
    // The driver the attachment replaced: kept until the new one has loaded its ROMs and NVRAM
    // and been reset, so that nothing of the new game's start can reach freed memory of the old.
    std::unique_ptr<TSystem> previousDriver;
};

// The machine's load with this build's driver table.
bool loadGame(MachineHost& host, const std::string& path);
// The same with another table (tests build machines of drivers of their own).
bool loadGameWith(MachineHost& host, const std::string& path, DriverTable table);
// Installs the loader's entry points into the machine object's game operations.
void installGameLoader();

// The RAM file of a game without a "RAM" line: the game file's extension (taken from the file
// name, never from a dotted folder) replaced by ".ram", or ".ram" appended when it has none.
std::string defaultRamPath(const std::string& gamePath);
// A path without the extension of its file name.
std::string withoutExtension(const std::string& path);
