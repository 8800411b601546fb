// Game, sound, options, meters and SEC operations of the machine object.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "base/diagswitch.h"
#include "base/sampleplayer.h"
#include "machine/host/machinehost.h"
#include "machine/host/setsnapshots.h"
#include "machine/host/settingsstore.h"
#include "sound/core/effecttable.h"

// Returns 0 both for the first name in the list and for an unknown one, so 0 alone cannot tell
// them apart.
int MachineHost::platformIndex(std::string_view system)
{
    for (size_t i = 0; i < platformNames.size(); ++i) {
        if (system == platformNames[i])
            return static_cast<int>(i);
    }
    return 0;
}

// Tries the name as given, then its alias. If ACE1 is not listed itself, it gets the index of
// SYS1. An alias whose target is not listed gives 0, like an unknown name.
int MachineHost::platformNumber(std::string_view system)
{
    if (const int n = platformIndex(system); n != 0)
        return n;
    struct Alias {
        std::string_view name, as;
    };
    static constexpr Alias kAliases[] = {{"SYS80", "SYSTEM80"},  {"ACE1", "SYS1"},
                                         {"SYS5VIDEO", "SYS5"},  {"IMPACTVIDEO", "IMPACT"},
                                         {"MPU4DEALEM", "MPU4"}, {"SCORPION2VIDEO", "SCORPION2"}};
    for (const Alias& a : kAliases) {
        if (system == a.name)
            return platformIndex(a.as);
    }
    return 0;
}

// Settings and power-down come first because they need the open game: powerDown does its extra
// work only while closed is false and ramPath is set, and both change further down. The driver
// object is not released here; closed marks the game as gone and makes a second call return at
// once.
void MachineHost::closeGame()
{
    if (!driver_ || closed)
        return;
    // With noSave set, neither the settings nor the RAM file and snapshot are written.
    if (!noSave) {
        if (flushGameSettingsHook)
            flushGameSettingsHook();
        else
            flushGameSettings();
        if (persistent)
            powerDown();
    }
    silenceSamplePlayer();
    closed = true;
    const DebuggerGate& dbg = debuggerGate();
    if (isProcess && dbg.detachGame)
        dbg.detachGame();
    gameFilePath_.clear();
    gameName_.clear();
    layoutPath_.clear();
    ramPath.clear();
    secSeen.fill(false);
    if (secEntryHook)
        secEntryHook(-1);
    percentSetting = 0;
    timesPlayed = 0;
    driftIn = driftOut = 0;
    meterTotalIn = meterTotalOut = 0;
    hidden = false;
    audio.volumePercent = 100;
    // Tells the audio side at once; pumpSound would otherwise copy the closed flag only on its
    // next run.
    audio.gameClosed = true;
    if (metersHook)
        metersHook();
    if (statusHook)
        statusHook(0);
}

void MachineHost::setGameExtraLines(std::vector<std::string> lines)
{
    gameExtraLines = std::move(lines);
    gameExtraLinesChanged = true;
}

// ---- sound

namespace {

bool readSetting(const std::string& name, std::string& value)
{
    return vorn::settingsGet(name, value);
}

bool envSet(const char* name)
{
    return vorn::environmentSet(name);
}

} // namespace

void MachineHost::openAudio()
{
    audio.openAudio(now(), readSetting, isProcess);
}

// The flag guards the hook, so a second call without a new opening does nothing.
void MachineHost::closeAudio()
{
    if (!audio.audioOpenFlag)
        return;
    if (audioClose)
        audioClose();
    audio.audioOpenFlag = false;
}

// Either variable stops the idle path as well as the game's sound. A closed game takes the idle
// path although its driver still exists.
void MachineHost::serviceAudio()
{
    if (envSet("TAMB_NOAUDIO") || envSet("TAMB_SHOT"))
        return;
    if (driver_ && !closed)
        pumpSound();
    else
        audio.idleAudio();
}

void MachineHost::setVolume(int percent)
{
    audio.volumePercent = std::clamp(percent, 0, 200);
}

// The mute is held in three places: muted is the machine's own and lasts across effects managers,
// while the other two belong to the audio output and the present manager. setupEffects copies it
// to a new manager.
void MachineHost::setMuted(bool on)
{
    muted = on;
    audio.audioMuted = on;
    if (audio.hostSm)
        audio.hostSm->muted = on ? 1 : 0;
}

void MachineHost::setAutoplay(bool active, int noEffects)
{
    if (Z20CabinetEffects* fx = cabinetEffects()) {
        fx->autoplay = active;
        fx->autoplayNoFx = noEffects;
    }
}

// Builds a new effects manager and points the cabinet sounds, and the ccTalk bus if there is one,
// at it. Code that kept the old pointer must take the returned one.
Z20CabinetEffects* MachineHost::setupEffects(const Z20SettingReader& read, const Z20EffectsSetup& setup)
{
    // Voices of the old manager go with it, and so does a preview playing on one of them.
    previewVoice = nullptr;
    previewSerial = 0;
    // The effects get their time in seconds from the machine's cycle count, not from the wall
    // clock: 4,000,000 cycles at 8,000,000 per second read as 0.5. The rate is tested first, so an
    // unset clock gives 0 instead of a division by zero.
    Z20CabinetEffects* fx = audio.setupEffects(read, setup, [this] {
        return cyclesPerSecond > 0 ? static_cast<double>(now()) / cyclesPerSecond : 0.0;
    });
    if (muted) {
        // The machine's mute outlasts the game's settings.
        audio.audioMuted = true;
        if (audio.hostSm)
            audio.hostSm->muted = 1;
    }
    cabinetSounds.fx = fx;
    if (ccTalkBus)
        ccTalkBus->effects = &cabinetSounds;
    return fx;
}

// Moves the present managers out before setupEffects runs, so they survive in the returned object.
// Handing that object to restoreEffects brings them back; dropping it destroys them.
MachineHost::ReplacedEffects MachineHost::replaceEffects(const Z20SettingReader& read,
                                                         const Z20EffectsSetup& setup)
{
    ReplacedEffects kept;
    kept.sm = std::move(audio.hostSm);
    kept.fx = std::move(audio.hostFx);
    // Taken before setupEffects, which can change the flag.
    kept.audioMuted = audio.audioMuted;
    setupEffects(read, setup);
    return kept;
}

void MachineHost::restoreEffects(ReplacedEffects kept)
{
    // The preview plays on a voice of the manager that goes now.
    previewVoice = nullptr;
    previewSerial = 0;
    audio.hostSm = std::move(kept.sm);
    audio.hostFx = std::move(kept.fx);
    audio.audioMuted = kept.audioMuted;
    // The mixed output and its read position came from the manager being dropped, so mixing starts
    // again from empty.
    audio.hostSmOut.clear();
    audio.hostSmRd = 0;
    audio.hostSmCyc = 0;
    // The cabinet sounds still point at the dropped effects object until this line.
    cabinetSounds.fx = audio.hostFx.get();
}

bool MachineHost::exportEffect(int index, int value, const std::string& path)
{
    return audio.exportEffectSample(index, value, path);
}

void MachineHost::serviceSound(uint32_t cycles)
{
    // The count is capped before the cast, since a value above INT32_MAX would turn negative as an
    // int.
    if (audio.hostSm)
        audio.mixHostVoices(static_cast<int>(std::min<uint32_t>(cycles, INT32_MAX)), cyclesPerSecond);
}

// Installs the render hook once, on the first call with a board sound source, then pumps. The hook
// looks up board.sound at each run, so a source set later is picked up without a new hook.
void MachineHost::pumpSound()
{
    if ((board.sound.mix || board.sound.fill) && !audio.renderHookA) {
        audio.renderHookA = [this](int16_t* out, int n) {
            mixScratch.assign(static_cast<size_t>(n), 0.0f);
            // The float mixer has priority; fill is used only without it, and its samples are
            // copied to the same buffer so that one clamp serves both.
            if (board.sound.mix) {
                board.sound.mix(mixScratch.data(), n, audio.audioRate);
            } else if (board.sound.fill) {
                fillScratch.resize(static_cast<size_t>(n));
                board.sound.fill(fillScratch.data(), n);
                for (int i = 0; i < n; ++i)
                    mixScratch[static_cast<size_t>(i)] = fillScratch[static_cast<size_t>(i)];
            }
            // Out-of-range sums are held at the limits instead of wrapping: 40000 becomes 32767.
            for (int i = 0; i < n; ++i)
                out[i] =
                    static_cast<int16_t>(std::clamp(mixScratch[static_cast<size_t>(i)], -32768.0f, 32767.0f));
        };
    }
    audio.gameClosed = closed;
    audio.pumpAudio(driver_ != nullptr, now(), cyclesPerSecond);
}

// On false the three outputs are untouched. The call can read a sample file although the method is
// const.
bool MachineHost::effectSampleInfo(int index, std::string& name, int& length, int& rate) const
{
    const Z20CabinetEffects* fx = cabinetEffects();
    if (!fx || !fx->sm || index < 0 || index >= Z20SoundManager::kFxSamples)
        return false;
    // A sample is read from its file the first time it plays; the sample player asks before that.
    const Z20SoundManager::SampleData* s = &fx->sm->fxSamples[static_cast<size_t>(index)];
    if (!s->loaded || s->data.empty())
        s = fx->sm->loadSample(index);
    if (!s || !s->loaded || s->data.empty())
        return false;
    name = kFxSampleTable[static_cast<size_t>(index)].name;
    length = static_cast<int>(std::min<size_t>(s->data.size(), INT32_MAX));
    rate = s->rate;
    return true;
}

// Starts the sample through the normal playSample and then adjusts the voice it got. The old
// preview must be stopped before the pointer is cleared, because stopPreview finds it through that
// pointer.
void MachineHost::previewEffect(int index, int volumeIn, int loop, int rate)
{
    stopPreview();
    previewVoice = nullptr;
    previewSerial = 0;
    Z20SoundManager* sm = audio.hostSm.get();
    if (!sm)
        return;
    // playSample's outcome is read from the serial: if it has not moved, no voice was started.
    const uint32_t before = sm->fxSerial;
    sm->playSample(index, nullptr);
    if (sm->fxSerial == before)
        return; // not loaded, or no free voice
    for (Z20SoundManager::Voice& v : sm->fxVoice) {
        if (v.serial == sm->fxSerial && v.state == 3) {
            // Zero or less keeps the volume playSample chose; 300 is cut to 255. The rate below
            // likewise changes only when positive.
            if (volumeIn > 0)
                v.vol = std::min(volumeIn, 255);
            v.loop = static_cast<uint8_t>(loop);
            if (rate > 0)
                v.rate = rate;
            previewVoice = &v;
            previewSerial = v.serial;
            return;
        }
    }
}

// Acts only on state 3 and sets 4, which isPreviewPlaying still counts as playing, so a preview
// may be reported for a while after the stop.
void MachineHost::stopPreview()
{
    if (previewVoice && previewVoice->serial == previewSerial && previewVoice->state == 3)
        previewVoice->state = 4;
}

void MachineHost::setPreviewVolume(int volume)
{
    if (isPreviewPlaying())
        previewVoice->vol = std::clamp(volume, 0, 255);
}

int MachineHost::previewRate() const
{
    return isPreviewPlaying() ? previewVoice->rate : 0;
}

// The serial is compared as well as the pointer because a voice can be taken by another sample;
// its serial then differs and the preview counts as over. States 3 to 5 count as playing.
bool MachineHost::isPreviewPlaying() const
{
    return previewVoice && previewVoice->serial == previewSerial && previewVoice->state >= 3 &&
           previewVoice->state <= 5;
}

// Needs only the matching serial, not a playing state. Returns the preview's serial, or 0 when the
// voice is no longer the preview's.
uint32_t MachineHost::setPreviewLoop(int value)
{
    if (!previewVoice || previewVoice->serial != previewSerial)
        return 0;
    previewVoice->loop = static_cast<uint8_t>(value);
    return previewSerial;
}

uint32_t MachineHost::samplePlayerTriggers() const
{
    return globals.sample ? globals.sample->triggers() : 0;
}

// Voices 0 and 1 are the valid numbers; others, or a machine without a sample player, read as
// inactive.
bool MachineHost::sampleVoiceActive(int voice) const
{
    return globals.sample && (voice == 0 || voice == 1) && globals.sample->voice(voice).active;
}

bool MachineHost::sampleVoiceLooping(int voice) const
{
    if (!globals.sample || (voice != 0 && voice != 1))
        return false;
    const SampleVoiceState v = globals.sample->voice(voice);
    return v.active && v.loop;
}

// Gives percent played: position 500 of 2000 is 25. An inactive voice gives 0.
int MachineHost::sampleVoiceProgress(int voice) const
{
    if (!globals.sample || (voice != 0 && voice != 1))
        return 0;
    const SampleVoiceState v = globals.sample->voice(voice);
    if (!v.active || v.length <= 0)
        return 0;
    // The product is formed in 64 bits because position times 100 can exceed 32 bits, and the
    // clamp holds a position past the end at 100.
    return static_cast<int>(std::clamp<int64_t>(int64_t{v.position} * 100 / v.length, 0, 100));
}

uint32_t MachineHost::sampleVoiceInfo(int voice) const
{
    if (!globals.sample || (voice != 0 && voice != 1))
        return 0;
    // Keeps the low 24 bits of the address.
    return globals.sample->voice(voice).dataAddress & 0xFFFFFF;
}

// ---- options

void MachineHost::releaseSetHold()
{
    // Ends the hold that resumeFromSnapshot or saveResumeState set up. Clearing both flags lets
    // the machine save snapshots again.
    setPaused = false;
    resumeStateSaved = false;
}

// Refreshes cyclesPerSecond from the board when it offers a clock; otherwise the last value
// stands.
int32_t MachineHost::clockRate()
{
    if (board.run.clock)
        cyclesPerSecond = board.run.clock();
    return cyclesPerSecond;
}

// ---- meters and SEC

MeterRecord MachineHost::meters()
{
    // A negative value means not read yet: the setting is then fetched once and kept. Missing or
    // unparsable text gives 0, so a later call does not read it again.
    int32_t& vtp = meterValues.back();
    if (vtp < 0) {
        std::string text;
        int32_t v = 0;
        if (vorn::settingsGet("VTP", text)) {
            const char* b = text.data();
            if (std::from_chars(b, b + text.size(), v).ec != std::errc())
                v = 0;
        }
        vtp = v;
    }
    return {meterTotalIn, meterTotalOut, driftIn, driftOut, vtp, percentSetting, timesPlayed};
}

// Takes the drift out of the totals as well as clearing it: a total of 500 with a drift of 20
// becomes 480. clearDrift leaves the totals alone.
void MachineHost::resetDrift()
{
    meterTotalIn -= driftIn;
    meterTotalOut -= driftOut;
    driftIn = driftOut = 0;
    if (metersHook)
        metersHook();
}

void MachineHost::clearDrift()
{
    driftIn = driftOut = 0;
    if (metersHook)
        metersHook();
}

void MachineHost::setMeterTotal(bool in, int32_t value)
{
    (in ? meterTotalIn : meterTotalOut) = value;
}

// Updates the cached value together with the setting, since meters does not read the setting again
// while the cache holds zero or more.
void MachineHost::setVtp(int32_t value)
{
    meterValues.back() = value;
    vorn::settingsSet("VTP", std::to_string(value));
    if (metersHook)
        metersHook();
}

// A null bank is left unchanged, so a caller can update one bank by itself. Otherwise the pointer
// must give 16, 16 or 32 values.
void MachineHost::setMeterValues(bool in, const int32_t* bankA16, const int32_t* bankB16,
                                 const int32_t* bankC32)
{
    // Banks of the same kind lie side by side, in before out: A at 0 and 16, B at 32 and 48, C at
    // 64 and 96, ending before 128.
    const size_t a = in ? 0 : 16, b = in ? 32 : 48, c = in ? 64 : 96;
    if (bankA16)
        std::copy(bankA16, bankA16 + 16, meterValues.begin() + a);
    if (bankB16)
        std::copy(bankB16, bankB16 + 16, meterValues.begin() + b);
    if (bankC32)
        std::copy(bankC32, bankC32 + 32, meterValues.begin() + c);
}

// Valid numbers are 0 to 30; others read as 0.
int32_t MachineHost::secCounter(int index) const
{
    return index >= 0 && index <= 30 ? globals.SEC_Counters[index] : 0;
}

std::string MachineHost::secString(int index) const
{
    if (index < 0 || index > 30)
        return {};
    // The strings lie in slots of 8 bytes, so index 3 starts at byte 24. A text that fills its
    // slot has no terminator, hence the limit on the length.
    const char* s = globals.SEC_Strings + 8 * index;
    return std::string(s, strnlen(s, 8));
}

bool MachineHost::secEntrySeen(int index) const
{
    return index >= 0 && index <= 30 && secSeen[static_cast<size_t>(index)];
}

void MachineHost::secShownPair(int& stringNumber, int& counterNumber) const
{
    stringNumber = secShown[0];
    counterNumber = secShown[1];
}

// ---- hooks and link

void MachineHost::configureReel(int reel, int a, int b, bool flag, int value)
{
    if (board.reels.configure)
        board.reels.configure(reel, a, b, flag, value);
}

void MachineHost::sendLinkByte(int value, bool flag, int channel)
{
    if (board.link.byte)
        board.link.byte(value, flag, channel);
}

// Bytes for channels outside 1 to 8 are dropped before they reach the board.
void MachineHost::linkReceive(int channel, uint8_t data, uint16_t param)
{
    if (channel >= 1 && channel <= 8 && board.link.receive)
        board.link.receive(channel, data, param);
}

std::string MachineHost::newSetName() const
{
    // The leading colons pick the free function; without them the method would call itself.
    return ::newSetName();
}

std::string MachineHost::linkStatusText() const
{
    return board.link.status ? board.link.status() : std::string{};
}

// The counterpart of the detach in closeGame, under the same isProcess test.
void MachineHost::attachDebugger()
{
    const DebuggerGate& dbg = debuggerGate();
    if (isProcess && dbg.attachGame)
        dbg.attachGame(*this);
}
