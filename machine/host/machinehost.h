#pragma once
// One emulated machine as the rest of the program sees it: owns the driver of the loaded game and
// keeps around it the game's names and paths, the switch matrix timing, pointers into the
// driver's outputs, display frame caches, pulse generators, options, long-term meters, cabinet
// key wiring and the hooks through which the loader and the windows plug in. One default
// instance per process (defaultMachine) and one inside every MachineContext. Used by one thread
// at a time; takes no lock.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/boardwiring.h"
#include "base/displaysources.h"
#include "base/machineglobals.h"
#include "base/tsystem.h"
#include "devices/coinentry.h"
#include "machine/host/bootassist.h"
#include "machine/host/cabinetsounds.h"
#include "machine/host/hostlinks.h"
#include "sound/core/machineaudio.h"

struct Z20Lamps;
struct Z20Mpu5CcTalk;
class Z20Mpu5Barbus;
struct SnapshotImage;
class SnapshotArchive;
struct Z20Reels;
class Sample;

// Note pulse generator: raises a bit mask in one switch-matrix byte for a train of periods.
struct Z20NoteIn {
    int32_t countdown = 0; // periods left in the current train, 0 = idle
    int32_t row = 0;       // switch matrix byte 0-15
    int32_t length = 0;    // periods in a train
    int32_t clearAt = 0;   // countdown value at which the bits are released
    int32_t value = 0;     // bits raised
    int32_t timer = 0;     // cycles until the current period ends
    int32_t period = 0;    // cycles per period
    uint8_t* matrix = nullptr;

    // False (nothing changed) while a train runs or the row is out of range.
    bool start(int mask);
};

// Queue of display frames handed over by the platform's wiring plus the last frame read and the
// OR of every frame read. The queue is bounded: a driver that produces frames faster than the
// screen reads them loses the oldest, never memory.
struct FrameCache {
    static constexpr size_t kMaxQueued = 64;
    std::deque<std::vector<uint8_t>> queue;
    std::vector<uint8_t> last;
    std::vector<uint8_t> any;

    void push(const uint8_t* data, size_t length);
    // Pops the oldest queued frame; true (copying it) only when its length is the one asked for.
    bool take(uint8_t* out, size_t length);
    void store(const uint8_t* data, size_t length);
    void clear();
};

// What a driver calls for each link byte it sends: kind (11-18 a data byte on channel kind - 10),
// the byte, the parameter word travelling with it and the NetId it addresses (0 for none).
using LinkSendHook = std::function<void(int kind, int data, int param, int target)>;

struct ScreenPlacement {
    std::string gamePath;
    int32_t x = 0, y = 0, width = 0, height = 0, mode = 0;
};

struct MeterRecord {
    int32_t totalIn = 0, totalOut = 0, driftIn = 0, driftOut = 0, vtp = 0, percentSetting = 0,
            timesPlayed = 0;
};

// The 640 on/off bytes of a classic lamp matrix followed by their on-time accumulators.
struct ClassicLampArray {
    std::array<uint8_t, 640> on{};
    std::array<uint16_t, 640> onTime{};
};

// The classic alpha display record: 16 character codes and a type byte (1 = dot-matrix VFD).
struct ClassicAlpha {
    std::array<uint8_t, 16> chars{};
    uint8_t type = 0;
};

using LampChangeList = std::vector<std::array<int32_t, 3>>; // {lamp, on, level}
using AudioSink = std::function<void(const int16_t*, int)>;

class MachineHost {
public:
    static constexpr int kSwitches = 128;
    static constexpr int kPlatforms = 48;
    static constexpr int kStepCap = 4000000; // counted from 1: at most 3,999,999 steps a slice
    static constexpr size_t kMaxLampChanges = 1048575;
    static constexpr int kAwdsFirst = 1408; // AWDS lamps 1,408-2,007
    static constexpr int kAwdsLamps = 600;
    static const std::array<const char*, kPlatforms> platformNames;
    static const std::array<uint8_t, kPlatforms> platformFlags;

    MachineHost(const MachineGlobals& table, bool isProcess);
    ~MachineHost();
    MachineHost(const MachineHost&) = delete;
    MachineHost& operator=(const MachineHost&) = delete;

    // What the game loader keeps of this machine between loads. It lives and dies with the
    // machine, so that a machine made later never finds an earlier one's settings.
    struct LoaderExtension {
        virtual ~LoaderExtension() = default;
    };
    std::unique_ptr<LoaderExtension> loaderExtension;

    // Takes ownership of the driver and everything the board gives the host (pointers into the
    // driver, its hooks). Hands back the driver it replaces, so that a loader can keep the old one
    // alive until the new one has finished loading.
    std::unique_ptr<TSystem> attachBoard(std::unique_ptr<TSystem> driver, BoardWiring wiring);
    // Forgets the board's wiring and the host's copies of what it showed, before the next board
    // is built; the driver itself stays until attachBoard replaces it.
    void forgetBoard();
    // The host's handlers for the status hooks (meter pulses, status byte, SEC entry and window).
    void installStatusHandlers();

    // ---- run slice and switch timing
    void runSlice(int32_t cycles);
    // Steps the board until the cycle counter has moved `want` past `start` (or the step cap),
    // serving the coin mech, the note pulses and the triac and AUX watches after every step;
    // returns the steps run. A board's batch entry calls it with its own step, which the
    // compiler then inlines: no indirect call per instruction.
    template <class Step> int32_t runSteps(uint32_t start, uint32_t want, Step&& step);
    void pressSwitch(int sw);
    void releaseSwitch(int sw);
    void pulseSwitch(int sw);

    // ---- output reads
    int alphaChar(int position);
    bool alphaIsDotVfd() const;
    int alphaDisplayCount() const;
    int alphaBrightness() const;
    bool alphaIsClassicOnly() const;
    int plutoKind() const;
    int alphaCharOf(int display, int position);
    int alphaBrightnessOf(int display) const;
    int alphaPixel(int column, int row) const;
    bool alphaDeviceState(AlphaDeviceState& out) const;
    bool epochAlphaDeviceState(AlphaDeviceState& out) const;
    int textDisplayChar(int position) const;
    bool hasDotVfdDisplay() const;
    int reelLampLevel(int lamp) const;
    bool reelLampOf(int lamp, int& value) const;
    bool isAwdsLamp(int lamp) const;
    bool hasMpu6Board() const { return displays.mpu6; }
    bool reelSmoothPosition(int reel, double& fraction, int32_t& count) const;
    const uint32_t* videoBuffer(int& width, int& height, uint32_t& state) const;
    // The ACE video board's frame (256 x 512) and its frame counter; 0 and null without the board.
    int aceVideoFrame(const uint32_t*& pixels, int& width, int& height) const;
    bool dotRow(int row, int32_t& value, uint8_t* dots96, bool& valueFlag, bool& dotsFlag);
    bool hasDotRows() const;
    void queueDotRow(int row, const DotRowEntry& entry);
    bool plasmaFrame(uint8_t* buffer512, bool& takenFromQueue);
    bool epochFrame(uint8_t* buffer1025);
    const uint32_t* lcdFrame(int& width, int& height, uint32_t& sequence);
    // The graphic LCD's screen as one byte a dot (0 clear, 1 driven), rows top to bottom, with the
    // number of the render it shows; null without the controller.
    const uint8_t* graphicLcdFrame(int& width, int& height, int& frameNumber);
    const uint8_t* plasmaBoardFrame(int32_t& count) const;
    bool rawDisplayBlock(uint8_t* out80) const;
    bool displayRegisters(uint8_t* out384) const;
    bool mpu6DisplayState(Mpu6DisplayState& out) const;
    std::string emDescription() const;
    void* emModel() const;
    int dataByte(int index) const;
    bool lampOn(int lamp);
    int lampBright(int lamp) const;
    int lampLevel(int lamp);
    bool isModelLamp(int lamp) const;
    bool takeLampChanges(LampChangeList& out);
    // Lamps whose changes reach takeLampChanges: those of the lamp model; the others are polled.
    bool lampHasChangeLog(int lamp) const { return isModelLamp(lamp); }
    void sampleLampBrightness();
    bool lampRoute(int lamp, int& a, int& b);
    int reelLamp(int column, int row) const;
    bool platformFeature(int bit) const;
    int ledLevel(int led) const;
    int ledColour(int led) const;
    bool ledIsOn(int led) const;
    int ledDigit(int digit) const;
    void ledDigitRows(int digit, uint8_t* rows8) const;
    // The Cabinet's names of three reads above: the eight segment bytes of an LED digit, the
    // lamp brightness taken from the accumulators, and the PLUTO5 dot VFD.
    void ledSegments(int digit, uint8_t* out8) const { ledDigitRows(digit, out8); }
    void normaliseLampLevels() { sampleLampBrightness(); }
    bool hasPluto5Vfd() const { return hasDotVfdDisplay(); }
    bool hasPluto6Board() const { return displays.pluto6; }
    // Column byte (bit 0 the top dot) of the alphanumeric VFD device at row group 0-1, column
    // 0-191: from the device, else from the dots of the classic display shown as a dot VFD; 0
    // without either or outside the ranges.
    int vfdColumnByte(int group, int column) const;
    // Byte 0-223 of the ACE dot VFD's buffer (60 x 21 dots, 8 bytes a row); -1 without it.
    int dotVfdByte(int index) const { return dataByte(index); }
    // The output of the RGB lamp board channel that drives the lamp; value 0 and false for a
    // negative or unrouted lamp, or without such a board.
    bool reelLampColour(int lamp, uint32_t& value) const;
    int reelPosition(int reel) const;
    bool hasReelPositionHook() const { return static_cast<bool>(board.reels.position); }
    int reelDrawPosition(int reel) const;
    int reelSteps(int reel) const;
    const uint32_t* videoFrame(int& width, int& height) const;
    // The M1 video board's 640 x 300 picture and its render count; null for other boards.
    const uint32_t* m1VideoFrame(int32_t& renders) const;
    bool videoQuery(int index, void* a, void* b, void* c) const;
    void pollDualVideo();
    const uint32_t* dualVideoFrame(int screen, int& width, int& height, uint32_t& sequence) const;
    bool hasDualVideo() const { return static_cast<bool>(board.displays.dualVideo); }
    bool aceMatrixFrame(uint8_t* buffer256);
    bool dotMatrixFrame(uint8_t* buffer);
    bool astraMatrixFrame(uint8_t* buffer);
    bool colourLedFrame(uint8_t* buffer);
    bool maygayMatrixFrame(uint8_t* buffer);
    bool hasDotMatrixHook() const { return static_cast<bool>(board.displays.aceMatrix); }
    bool hasDotFrameHook() const { return static_cast<bool>(board.displays.dotMatrix); }
    // The platform's wiring hands a frame to a cache (kinds as in the matrix frame reads).
    enum class FrameKind { Ace, DotMatrix, AstraMatrix, ColourLed, MaygayMatrix, Plasma, Epoch };
    void queueFrame(FrameKind kind, const uint8_t* data, size_t length);
    const FrameCache& frameCache(FrameKind kind) const { return frames_[static_cast<size_t>(kind)]; }
    void updateCounters(uint32_t& lamp, uint32_t& reel, uint32_t& led, uint32_t& alpha,
                        uint32_t& sound) const;
    uint32_t totalCycles() const;
    int peekByte(uint32_t address) const;
    int triacPortValue() const;
    uint32_t readTriacSeen() const { return triacSeen; }
    uint32_t readAux1Seen() const { return aux1Seen; }
    uint32_t readAux2Seen() const { return aux2Seen; }
    int aux1Port() const { return board.outputs.aux1 ? board.outputs.aux1() : -1; }
    int aux2Port() const { return board.outputs.aux2 ? board.outputs.aux2() : -1; }
    void clearSeen();
    int outputByte() const;
    int auxNumber(int index) const;

    // ---- inputs
    void setSwitch(int sw, bool on);
    int switchByte(int index) const;
    int switchByte20() const;
    void rotateKey(int direction);
    void setMiddleClickSwitch(bool on);
    // A switch the cabinet pulses instead of holding: one the loader marked, or a coin input of
    // the running coin mech's input byte.
    bool isCoinSwitch(int sw) const;
    void setCabinetSwitch(int number, bool on);
    double setAnalogInput(int index, double x, double y);
    bool acceptsAnalogInput() const { return analogInput; }
    bool buttonAction(int code, int a, int b, std::function<bool()> busy);
    bool isKeypadKeyActive(int key) const;
    bool keypadPress(int key);
    void insertCoin(int coin);
    bool hasCoinHook() const { return static_cast<bool>(board.inputs.coin); }
    bool coinEntry(int code);
    bool noteAccepted(int note);
    void playButtonSound(bool pressed);
    void setEffectsOptions(int a, int b);
    bool hasNoteValidator() const;
    Z20CcTalkNote* machineNoteValidator() const;
    bool hasCcTalk() const { return ccTalkBus != nullptr; }
    int ccTalkDesMask() const;
    void setCcTalkDesMask(int mask);
    int ccTalkPairedMask() const;
    void setCcTalkPairedMask(int mask);
    bool ccTalkAutoPair() const { return pairing.enabled != 0; }
    void setCcTalkAutoPair(bool on) { pairing.enabled = on ? 1 : 0; }
    int ccTalkPairingPhase() const;
    void setCabinetKey(int type, bool on);
    bool hasCabinetKey(int type) const;
    bool isLatchingKey(int type) const;
    void setKeySwitch(int type, int sw);

    // Configuration values the configuration window edits, held in the machine's globals: the key
    // plugs (1 stake, 2 jackpot, 3 percentage), three option bytes, an option word and six values.
    int keyPlug(int kind) const;
    void setKeyPlug(int kind, int value);
    int configByte(int index) const;
    void setConfigByte(int index, int value);
    int32_t configWord() const;
    void setConfigWord(int32_t value);
    int32_t configValue(int select) const;
    void setConfigValue(int select, int32_t value);

    // ---- resets
    void reset(int mode);
    void runCommand(int command);
    void clearNvramAndReset();
    void powerCycle();
    void setBlackboxOption(int optionId, int value);
    void setSruPitch(int value);

    // ---- game, settings, meters
    // Both go through the game loader's entry points (gameloader.h).
    bool loadGame(const std::string& path);
    void flushGameSettings();
    // Save Game on the game's own file: the per-game settings written now; false with why the
    // file was not written (they then count as changed, so the next flush tries again).
    bool writeGameSettings(std::string& reason);
    // The value of the game file's line that begins with the key; empty without one.
    std::string gameSetting(const std::string& key);
    bool setGameSetting(const std::string& key, const std::string& value);
    bool setGameSettingLines(const std::string& key, const std::vector<std::string>& values);
    void writeGameMeters();
    void applyDips();
    // DIP switch banks 1-3 (one byte each): whether the board reads bank n, its value, a new
    // value the board reads at its next DIP read (other banks ignored), and the game file's "DIP"
    // lines rewritten from them.
    bool readsDipBank(int bank);
    int dipSwitchBank(int bank);
    void setDipBank(int bank, int value);
    void saveDipSwitches();
    // The volume type 0 (loud) to 2 (off) the sound ROMs are decoded with at a load.
    int volumeType();
    void setVolumeType(int value);
    // 0 reel type, 1 hopper type, 2 LED type, 4 extender type, 5 sound type; others 0.
    int gameAttribute(int index);
    void setStake(int index);
    void setJackpot(int index);
    void setPercentage(int value);
    int stakeIndex();
    int jackpotIndex();
    int percentage();
    void closeGame();
    // Hands the newly loaded driver to the debugger (the process's machine only), which builds
    // its processor targets; nothing until the debugger is installed.
    void attachDebugger();
    bool isGameClosed() const { return closed; }
    bool isGameLoaded() const { return driver_ && !closed; }
    const std::string& gameName() const { return gameName_; }
    const std::string& gameFilePath() const { return gameFilePath_; }
    const std::string& layoutPath() const { return layoutPath_; }
    const std::string& systemName() const { return systemName_; }
    static int platformIndex(std::string_view system);
    int platformIndex() const { return platformIndex(systemName_); }
    // The platform number with the other spellings of some System names (SYS80, ACE1, the video
    // and Dealem variants); 0 for names of no platform. Indexes the cabinet key table.
    static int platformNumber(std::string_view system);
    std::vector<std::string> missingFiles() const { return missingFiles_; }
    // What the last load (and the resume from the snapshot after it) found wrong with the game's
    // files besides missing ones, one line each, for the user to be told.
    std::vector<std::string> loadWarnings() const { return loadWarnings_; }
    const std::string& lastLoadError() const { return lastLoadError_; }
    void setGameExtraLines(std::vector<std::string> lines);
    bool isHiddenFromManager() const { return hidden; }
    void setHiddenFromManager(bool on) { hidden = on; }
    std::vector<ScreenPlacement> screenPlacements() const { return placements; }
    bool hasScreenPlacements() const { return resumeAsSetMember || !placements.empty(); }
    // The NVRAM image to the RAM file, then the driver's other files beside it; nothing while
    // running without saving or once the set saved this run's state. False when not written.
    bool writeRamFile() { return writeRam(false); }
    // The same with the RAM file written by the background writer, for a caller that must not
    // wait on the disk (the window's autosave): the image is taken now, the write follows; the
    // other files and the first write of a run (which keeps the player's file as ".bak") are made
    // here. The writes and reads here wait for a RAM file still queued.
    bool writeRamFileInBackground() { return writeRam(true); }
    bool readRamFile();
    // The file that holds the identity of the ROMs the RAM file at ramPath was written with.
    static std::string ramIdentityPath(const std::string& ramPath) { return ramPath + ".romid"; }
    // The ticket printer: tickets printed so far, the travel of the ticket now leaving (a
    // fraction of a ticket) and the game's ticket number, advanced by the new tickets; false
    // when the machine has none. The game loader installs ticketPollHook.
    bool pollTicketPrinter(uint32_t& tickets, double& travel, int32_t& number);
    // ---- snapshots (machinehost_snapshot.cpp, machinehost_flows.cpp). The driver's own visit,
    // its board name and the code check belong to the save-state code above this library,
    // which installs them (SetSnapshotOps); until it does every machine has no portable state.
    static constexpr int kSnapshotManual = 0;
    static constexpr int kSnapshotResume = 1;
    // The game file's path with ".qsnap" appended; empty without a game file.
    std::string snapshotPath() const
    {
        return gameFilePath_.empty() ? std::string() : gameFilePath_ + ".qsnap";
    }
    // A snapshot may be taken: the default machine or one whose set saves, with a driver that has
    // portable state and save-state code that fits the build.
    bool canSnapshot() const;
    // False with "a coin pulse is in progress" or "switch N is being pulsed" while either runs.
    bool checkNoCoinPulse(std::string& reason) const;
    bool atQuietMoment() const;
    // 0 built; 1 refused, 2 not now, 4 the walk failed (the reason in error when given).
    int buildSnapshot(SnapshotImage& image, bool resume, std::string* error, const std::string& setId);
    void visitMachine(SnapshotArchive& ar);
    // A snapshot written before loads set up the effect sounds has no state of them. The named
    // check of a restore finds that out (fxAbsentInChecked); the bare load after it then leaves
    // the effects as they are (fxAbsentInLoad).
    bool fxAbsentInChecked = false;
    bool fxAbsentInLoad = false;
    void visitGlobals(SnapshotArchive& ar);
    static std::string fileIdentity(const std::string& path);
    std::string romsIdentity() const;
    std::string gameFileIdentity(bool keepGameAndVersion) const;
    std::string nvramIdentity() const;
    // The linked set a snapshot file was saved for; empty with the reason in message.
    static std::string snapshotSummary(const std::string& path, std::string& message);
    // 0 restored; 1 nothing to try, 3 no file, 4 does not fit, 5 damaged, 7 another set. Every
    // refusal leaves the machine as it was, a failed load pass included.
    int restoreSnapshot(const std::string& path, bool resumeChecks, std::string& message,
                        const std::string& expectedSetId = std::string());
    // 0 written (text: the size followed by " bytes"); 1 nothing to save, 2 not now, 4 the
    // archive failed, 6 the file was not written.
    int buildAndWriteSnapshot(const std::string& path, int kind, std::string& text, const std::string& setId);
    int writeSnapshotFile(const std::string& path, int kind, std::string& text);
    bool saveSnapshot();
    bool autosaveSnapshot();
    bool saveResumeState(const std::string& setId, std::string& status);
    bool resumeFromSnapshot();
    std::string checkSetSnapshots(std::string& reason);
    // The power-down at close: snapshot, RAM file, then the program's own power-fail handling
    // and the machine put back as the snapshot holds it.
    void powerDown();
    bool stateBytes(std::vector<uint8_t>& out, std::string& reason);
    bool stateBytes(std::vector<uint8_t>& out)
    {
        std::string reason;
        return stateBytes(out, reason);
    }
    void waitSnapshotWriter();
    // Saves the game under a new file name and takes its companion files along.
    bool renameGameFiles(const std::string& newPath);
    // The restore's derived state: the lamp change list and the display queues rebuilt.
    void alignAfterLoad();

    void openAudio();
    void closeAudio();
    void serviceAudio();
    // Mixes the machine voices straight to the audio output while no machine runs (the tools
    // that play samples without a game).
    void pumpIdleAudio() { audio.idleAudio(); }
    int sampleRate() const { return audio.audioRate; }
    Z20SoundManager* soundManager() { return &audio.testVoices; }
    int volume() const { return audio.volumePercent; }
    void setVolume(int percent);
    bool bootAssistBusy() const
    {
        return board.run.bootAssistBusy ? board.run.bootAssistBusy() : boot.busy();
    }
    void setMuted(bool on);
    void setOutputGain(float factor) { audio.outputGain = factor > 0.0f ? factor : 0.0f; }
    void setAutoplay(bool active, int noEffects);
    // Builds the game's effect manager and cabinet effects (replacing the previous game's) and
    // points the cabinet sounds, the ccTalk bus and the coin entry at them.
    Z20CabinetEffects* setupEffects(const Z20SettingReader& read, const Z20EffectsSetup& setup);
    // The effects a game load replaced. The old board still points at them until it is freed,
    // and it runs on with them when the new board could not be built.
    struct ReplacedEffects {
        std::unique_ptr<Z20SoundManager> sm;
        std::unique_ptr<Z20CabinetEffects> fx;
        bool audioMuted = false;
    };
    // setupEffects for a load: the previous game's effects go to the caller instead of being freed.
    [[nodiscard]] ReplacedEffects replaceEffects(const Z20SettingReader& read, const Z20EffectsSetup& setup);
    // Makes the replaced effects the machine's again; the ones set up since are freed.
    void restoreEffects(ReplacedEffects kept);
    Z20CabinetEffects* cabinetEffects() const { return audio.hostFx.get(); }
    bool exportEffect(int index, int value, const std::string& path);
    static int effectSampleCount() { return Z20SoundManager::kFxSamples; }
    bool effectSampleInfo(int index, std::string& name, int& length, int& rate) const;
    // A rate of 0 or less plays the sample at its own rate.
    void previewEffect(int index, int volume, int loop, int rate);
    void setPreviewVolume(int volume);
    // The rate the preview voice plays at; 0 when it does not play.
    int previewRate() const;
    void stopPreview();
    bool isPreviewPlaying() const;
    uint32_t setPreviewLoop(int value);
    void serviceSound(uint32_t cycles);
    void pumpSound();
    // The machine's sampled-sound engine (the sound library's, behind its sample player).
    Sample* sampleEngine() const;
    bool sampledSound() const { return globals.flags[0] && *globals.flags[0] != 0; }
    uint32_t samplePlayerTriggers() const;
    bool sampleVoiceActive(int voice) const;
    bool sampleVoiceLooping(int voice) const;
    int sampleVoiceProgress(int voice) const;
    uint32_t sampleVoiceInfo(int voice) const;

    bool isNoSave() const { return noSave; }
    void setNoSave(bool on) { noSave = on; }
    void setBooting(bool on) { booting = on; }
    void setPersistent(bool on) { persistent = on; }
    void setPlasmaFlag(int value);
    void setSetHold(bool on) { setPaused = on; }
    // The set's run message: the machine runs and may save again.
    void releaseSetHold();
    void setLinkedSlave(bool on) { resumeAsSetMember = on; }
    void enableResume(bool on) { topBoxResume = on; }
    void enableSnapshots(bool on) { snapshotsEnabled = on; }
    // Whether the per-game settings may be written back and the machine powered down when its
    // game closes (the machine is persistent): off for runs driven by a script or a screenshot,
    // which must leave no trace.
    void setSavingAllowed(bool on) { persistent = on; }
    bool isSavingAllowed() const { return persistent; }
    // Whether a game load may bring a top box's linked set back from its snapshot.
    void allowSetResume(bool on) { topBoxResume = on; }
    // The process was started as a member of the named link set (empty when not linked).
    void setLinkedStart(bool linked, const std::string& linkSetName)
    {
        resumeAsSetMember = linked;
        pendingSetId = linked ? linkSetName : std::string();
    }
    // The next resume of a top box is skipped, so that its set boots; that resume clears it.
    void skipSetResumeOnce() { skipResumeOnce = true; }
    const std::string& linkedSetName() const { return currentSetId; }
    void setClockOverride(int64_t seconds) { clockOverride = seconds; }
    int32_t clockRate();

    MeterRecord meters();
    void resetDrift();
    void clearDrift();
    void setMeterTotal(bool in, int32_t value);
    void setPercentSetting(int32_t value) { percentSetting = value; }
    void setVtp(int32_t value);
    void setMeterValues(bool in, const int32_t* bankA16, const int32_t* bankB16, const int32_t* bankC32);
    int32_t secCounter(int index) const;
    std::string secString(int index) const;
    bool secEntrySeen(int index) const;
    void secShownPair(int& stringNumber, int& counterNumber) const;

    void setMetersHook(std::function<void()> f) { metersHook = std::move(f); }
    void setStatusHook(std::function<void(int)> f) { statusHook = std::move(f); }
    void setSecEntryHook(std::function<void(int)> f) { secEntryHook = std::move(f); }
    void setTicketHook(std::function<void(int)> f) { ticketHook = std::move(f); }
    void setSaveSettingsHook(std::function<void()> f) { saveSettingsHook = std::move(f); }
    void setAudioSink(AudioSink f) { audio.audioSink = std::move(f); }
    void configureReel(int reel, int a, int b, bool flag, int value);
    int linkHookValue() const { return board.link.netId ? board.link.netId() : 0; }
    void sendLinkByte(int value, bool flag, int channel);
    // One link byte from a peer into the board's link input (channel 1-8); nothing without one.
    void linkReceive(int channel, uint8_t data, uint16_t param);
    // The hook the driver sends its link bytes through; an empty one takes the machine off.
    void setLinkSendHook(LinkSendHook hook) { linkSendHook = std::move(hook); }
    // A fresh linked-set name for this machine's part of a set.
    std::string newSetName() const;
    // The board's line on its link traffic; empty when the board keeps none.
    std::string linkStatusText() const;
    std::string statusLine() const { return board.status.line ? board.status.line() : std::string(); }

    TSystem* driver() const { return driver_.get(); }
    uint8_t* matrix() const { return globals.matrix; }
    uint32_t now() const { return driver_ ? driver_->Total_cycles : 0; }

    // ---- fields: identity
    MachineGlobals globals;
    bool isProcess = false;

    // ---- names and paths (set by the loader)
    std::string gameName_, layoutPath_, systemName_, gameFilePath_, ramPath, lastLoadError_;
    std::vector<std::string> missingFiles_;
    std::vector<std::string> loadWarnings_;
    // The program ROMs' identity, kept beside the RAM file (ramIdentityPath) whenever it is
    // written; empty when the loader computed none.
    std::string romIdentity;
    // The RAM file on disk was written by other ROMs, or the ROMs fail their own check: it is
    // copied to "<RAM file>.bak" before the first write over it.
    bool backUpRamBeforeWrite = false;
    std::vector<std::string> romList;
    std::vector<std::string> gameExtraLines;
    bool gameExtraLinesChanged = false;
    std::vector<ScreenPlacement> placements;
    // The resolved ROM, sound and other image files of the game, in the loader's order.
    std::vector<std::string> gameFiles;
    // The game files of the other machines of this top box's set.
    std::vector<std::string> setMembers;
    // Linked sets and snapshots: held still by the set; this run's state saved by the set (no
    // RAM file or snapshot written after it); the next top-box resume skipped; a member of a
    // set and the set id its snapshot must carry; a top box may resume its set; the set id the
    // machine was resumed from; a machine of an in-process set whose set saves.
    bool setPaused = false, resumeStateSaved = false, skipResumeOnce = false, resumeAsSetMember = false,
         topBoxResume = false, snapshotsEnabled = false;
    std::string pendingSetId, currentSetId;
    int64_t clockOverride = -1;

    // ---- the attached board: its pointers and hooks, and the host's copies of its lamps
    BoardWiring board;
    std::array<uint8_t, 640> lampBrightness{};
    struct LampShown {
        std::array<uint8_t, 640> on{};
        std::array<uint8_t, 640> level{};
        uint32_t sequence = 0;
        std::array<std::array<int32_t, 3>, 640> last{}; // sequence, on, level
    } lampShown;

    // ---- switches
    std::array<int32_t, kSwitches> releaseCountdown{};
    std::array<uint32_t, kSwitches> pressedAt{};
    int32_t coinPulseMs = 100;
    std::array<bool, kSwitches> coinSwitch{};
    uint32_t keypadMask = 255;
    std::array<int32_t, 62> buttonParam{};
    std::array<int32_t, 23> coinTable{};
    int32_t coinCount = 23;
    static constexpr std::array<int32_t, 5> kCoinSwitchesPlain{0, 1, 2, 3, 4};
    static constexpr std::array<int32_t, 5> kCoinSwitchesSpace{35, 39, -1, -1, -1};
    static constexpr std::array<int32_t, 5> kCoinSwitchesMpu1{8, 9, 10, 11, -1};
    static constexpr std::array<int32_t, 5> kCoinSwitchesFirst{0, 0, 0, 0, 0};
    std::vector<int> defaultSwitches; // closed at every power cycle
    bool analogInput = false;
    uint32_t analogWord = 0; // x in bits 0-15, y in bits 16-30, index bit 0 in bit 31
    uint32_t touchSeen = 0;  // the analog word the board's touch row was last handed
    std::array<int32_t, 5> auxNumbers{-1, -1, -1, -1, -1};

    // ---- display frame caches and video
    std::array<FrameCache, 7> frames_;
    // The two dot rows: queued entries (bounded like the frame queues), the dots last read, the
    // OR of every dots read, and the first value, a second differing value and the latest one.
    struct DotRowShown {
        std::deque<DotRowEntry> queue;
        std::array<uint8_t, 96> last{};
        std::array<uint8_t, 96> any{};
        std::array<int32_t, 3> values{}; // first, second differing, latest
        std::array<bool, 3> seen{};
    };
    std::array<DotRowShown, 2> dotRows;
    // The graphic LCD as last rendered.
    struct LcdShown {
        std::vector<uint32_t> pixels;
        // The same render as dots, and the render they were made from (0 none).
        std::vector<uint8_t> dots;
        uint32_t dotsSequence = 0;
        int32_t width = 0, height = 0;
        uint32_t changes = 0;
        uint32_t sequence = 0;
    } lcdShown;
    struct VideoScreen {
        std::vector<uint32_t> pixels;
        int32_t width = 0, height = 0;
        uint32_t sequence = 0;
    };
    std::array<VideoScreen, 2> screens;

    // ---- sound
    // Test voices, the game's effect manager and cabinet effects, the render path, levels and the
    // pump; its output hooks are the process audio output's.
    Z20MachineAudio audio;
    bool muted = false;
    Z20SoundManager::Voice* previewVoice = nullptr;
    uint32_t previewSerial = 0;
    // Closes the process audio output; empty when there is none.
    void (*audioClose)() = nullptr;
    HostCabinetSounds cabinetSounds;
    Z20CoinEntry coinEntrySeq{&cabinetSounds};
    std::vector<float> mixScratch;
    std::vector<int16_t> fillScratch;

    // ---- pulse generators and run slice
    Z20CoinMech hostMech;
    bool mechActive = false;
    // The board times the coin mech itself (the run slice leaves it alone); it is still the
    // machine's state.
    bool mechTimedByBoard = false;
    Z20NoteIn hostNote;
    bool noteActive = false;
    int32_t deferredCountdown = 0;
    int32_t cyclesPerSecond = 1000000;
    uint32_t triacSeen = 0, aux1Seen = 0, aux2Seen = 0;
    std::chrono::steady_clock::time_point lastSliceEnd{};

    // ---- ccTalk
    // The standard set the loader builds for games with ccTalk peripherals (owned), or null.
    std::unique_ptr<Z20Mpu5CcTalk> ccTalkSet;
    // The bus the machine's ccTalk devices sit on: the set's, or a board's own; null without.
    Z20CcTalkBus* ccTalkBus = nullptr;
    // The note validator the loader recorded; else the first one on the bus.
    Z20CcTalkNote* noteValidator = nullptr;
    // Device kinds whose games use DES (bits as the bus's trusted mask).
    uint32_t ccTalkDes = 0;
    Z20CcTalkPairing pairing;
    uint32_t noteInhibitLogged = 0;
    // Takes the standard set and points the host's bus at it.
    void setCcTalkSet(std::unique_ptr<Z20Mpu5CcTalk> set);
    // The MPU5's Barbus (its lamp, LED, reel and display units), owned for the game's life like
    // the ccTalk set; null for other boards.
    std::unique_ptr<Z20Mpu5Barbus> mpu5Barbus;
    void setMpu5Barbus(std::unique_ptr<Z20Mpu5Barbus> bus);
    // Game load and reset mode 3: keys (mode 3 only), then each device's DES setting and the
    // hoppers' payout period from the payout setting.
    void configureCcTalkSet(int mode, int payoutSetting);
    void ccTalkPairing(double elapsedMs);
    // Door switches the pairing opens and closes.
    void setDoorSwitch(bool open) { setCabinetKey(0, open); }
    void setCashDoorSwitch(bool open) { setCabinetKey(1, open); }

    // ---- display sources of boards whose outputs are read through records
    DisplaySources displays;

    // ---- flags
    bool closed = false, noSave = false, booting = false, hidden = false, persistent = false;

    // ---- cabinet keys
    std::array<int32_t, 8> keySwitch{255, 255, 255, 255, 255, 255, 255, 255};
    int32_t cabinetType = 0;
    int32_t auxKeySwitch = 255;
    int32_t secondDoorSwitch = 255;
    bool doorInverted = false;
    bool doorOpen = false;

    // ---- meters
    // Money a board reports taken in and paid out, onto the meters and the totals.
    void addMoney(int32_t in, int32_t out);
    int32_t meterTotalIn = 0, meterTotalOut = 0, driftIn = 0, driftOut = 0, percentSetting = 0,
            timesPlayed = 0;
    std::array<int32_t, 129> meterValues{};
    std::array<bool, 31> secSeen{};
    std::array<int32_t, 2> secShown{0, 1};

    // ---- the host's own hooks, installed by the windows, the loader and the link bus; a load
    // keeps them
    std::function<void()> metersHook;
    std::function<void(int)> statusHook, secEntryHook, ticketHook;
    std::function<void()> saveSettingsHook;
    // Body of the per-game settings flush, installed by the loader; empty means there is nothing
    // of its to run.
    std::function<void()> flushGameSettingsHook;
    // A machine on an in-process link: the driver sends each link byte through linkSendHook
    // (kind, data byte, parameter, target NetId), which the link bus installs.
    LinkSendHook linkSendHook;
    int64_t rtcOffset = 0;
    // The cycle of the last sound mix, kept as a distance in snapshots.
    uint32_t lastMixCycle = 0;
    std::function<bool(uint32_t& tickets, double& travel, int32_t& number)> ticketPollHook;

    // ---- boot assistance (bootassist.h): stepped after every slice while on
    BootAssistState boot;
    void bootAssist(uint32_t doneCycles);

private:
    bool writeRam(bool inBackground);
    // What the run slice serves between two steps that took `took` cycles.
    void serveStep(uint32_t took, const uint16_t* triac)
    {
        if (mechActive && hostMech.timer > 0) {
            hostMech.timer -= static_cast<int32_t>(took);
            if (hostMech.timer <= 0 && hostMech.countdown > 0)
                hostMech.tick();
        }
        if (noteActive && hostNote.timer > 0)
            noteTick(took);
        if (triac)
            triacSeen |= *triac;
        if (board.outputs.aux1)
            aux1Seen |= board.outputs.aux1();
        if (board.outputs.aux2)
            aux2Seen |= board.outputs.aux2();
    }
    void noteTick(uint32_t took);
    void bootAssistPress();
    void clearTimedInputs();
    void silenceSamplePlayer();
    void openSwitch(int sw) { globals.matrix[sw >> 3] &= static_cast<uint8_t>(~(1u << (sw & 7))); }
    void closeSwitch(int sw) { globals.matrix[sw >> 3] |= static_cast<uint8_t>(1u << (sw & 7)); }
    void drainLampRing();
    // AWDS lamp n (0-599): how many of the unit's two copies light it.
    int awdsLevel(int n) const;
    // The AWDS diagnostic of the slice: the unit's C1 byte and state word when they change.
    void logAwds();
    uint8_t awdsC1Shown = 0;
    uint32_t awdsStateShown = 0;
    bool awdsShown = false;
    void meterPulse(int bankIn, int bankOut, int index, int count);
    bool matrixFrame(FrameKind kind, const std::function<bool(uint8_t*)>& hook, uint8_t* buffer,
                     size_t length);
    void driveKey(int sw, bool sense) { setCabinetSwitch(sw, sense); }
    void latchBits(uint8_t mask, bool set);
    void callDoorHook(bool on);

    std::unique_ptr<TSystem> driver_;
    bool lampChangesWanted = false;
    bool lampChangesOverflow = false;
    LampChangeList lampChanges;
};

template <class Step> int32_t MachineHost::runSteps(uint32_t start, uint32_t want, Step&& step)
{
    const TSystem& d = *driver_;
    int32_t n = 1;
    if (!mechActive && !noteActive && !board.outputs.triacPort && !board.outputs.aux1 &&
        !board.outputs.aux2) {
        // Nothing to serve between steps: the loop a machine spends most of its life in.
        for (; n < kStepCap && d.Total_cycles - start < want; ++n)
            step();
        return n - 1;
    }
    // The services a step may not change are read once; the step can only move the cycles.
    const uint16_t* const triac = board.outputs.triacPort;
    for (; n < kStepCap && d.Total_cycles - start < want; ++n) {
        const uint32_t before = d.Total_cycles;
        step();
        serveStep(d.Total_cycles - before, triac);
    }
    return n - 1;
}

// The process's default machine, built on first call.
MachineHost& defaultMachine();
