#pragma once
// A machine's sampled sounds and the voices that play them: 400 machine sample slots decoded from
// the sound ROMs with their phrase map, 55 mechanical effect samples, and 16 voices for each bank
// mixed with linear interpolation. Owned by the machine host (test voices, cabinet effects) or by a
// board (its sample port). Used from its machine's thread only; takes no lock.
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace z20em {
struct WavRec;
}

class Z20SoundManager {
public:
    struct SampleData {
        std::vector<std::int16_t> data;
        std::int32_t rate = 0;
        std::int32_t clock = 0;
        std::uint8_t divisor = 0;
        std::uint8_t loaded = 0;

        // Replaces the storage with count zero samples, discarding the contents.
        void resetStorage(std::int64_t count);
    };

    using NextFn = std::function<SampleData*()>;

    struct Voice {
        std::uint8_t state = 0; // 0 idle, 3 playing, 4 stop requested, 5 fading out
        std::uint8_t ended = 0;
        std::uint8_t loop = 0;
        std::uint8_t busy = 0;
        std::int32_t rate = 0;
        std::int32_t L = 255;
        std::int32_t R = 255;
        std::int32_t pos = 0;
        std::int32_t chunk = 0;
        std::int16_t last = 0;
        std::array<std::int16_t, 100> tail{};
        std::uint8_t streamEnded = 1;
        std::int32_t ch = 255;
        // The sample played: a position in the manager's machine or effect samples.
        ZSTATE_STEP("ar.voiceSource") SampleData* src = nullptr;
        std::uint8_t inTail = 0;
        double frac = 0.0;
        std::uint32_t serial = 0;
        std::int32_t vol = 0;
        ZSTATE_BUSY("a coin / note effect sound is still playing") std::uint8_t cbArmed = 0;
        ZSTATE_RESET NextFn next;
    };

    struct FxPair {
        Voice* v = nullptr;
        std::uint32_t serial = 0;
    };

    static constexpr int kSlots = 400;
    static constexpr int kVoices = 16;
    static constexpr int kMapRows = 8;
    static constexpr int kFxSamples = 55;
    static constexpr int kFxSlots = 45;

    // Decoded from the sound ROMs: the same in every machine of the game.
    ZSTATE_NOT_SAVED std::array<SampleData, kSlots> samples;
    ZSTATE_WIRED std::int32_t count = 0;
    ZSTATE_WIRED std::uint8_t bankMaskByte = 0;
    ZSTATE_WIRED std::int32_t okiBanks = 0;
    ZSTATE_CONSTANT std::array<std::uint8_t, kMapRows * 256> map{};
    std::int32_t level = 255;
    std::int32_t master = 100;
    ZSTATE_WIRED std::int32_t clockOpt = 128000;
    ZSTATE_NOT_SAVED std::function<void(int)> stopHook;
    std::int32_t plays = 0;
    ZSTATE_STEP("savestate_steps::machineVoices") std::array<Voice, kVoices> voice;
    ZSTATE_INDEX("voice") std::array<Voice*, 8> slot{};
    // Read from the effect WAV files, again on demand after a load.
    ZSTATE_NOT_SAVED std::array<SampleData, kFxSamples> fxSamples;
    ZSTATE_NOT_SAVED std::array<std::string, kFxSamples> fxPaths;
    ZSTATE_STEP("savestate_steps::effectVoices") std::array<Voice, kVoices> fxVoice;
    ZSTATE_STEP("savestate_steps::effectSlots") std::array<std::array<FxPair, 2>, kFxSlots> fxSlot{};
    std::uint32_t fxSerial = 0;
    std::int32_t fxVolume = 127;
    std::uint8_t muted = 0;
    ZSTATE_NOT_SAVED std::function<std::string(const std::string&)> pathResolver;
    ZSTATE_NOT_SAVED std::function<void(const char* kind, int index, const std::string& detail)> logHook;
    std::int32_t fxPlays = 0;
    std::int16_t okiPred = -2;
    ZSTATE_RANGE(0, 48) std::int32_t okiIdx = 0; // a position in the 49-entry ADPCM step table

    Z20SoundManager() = default;
    Z20SoundManager(const Z20SoundManager&) = delete;
    Z20SoundManager& operator=(const Z20SoundManager&) = delete;

    // (master x level) / 100 in integers, over 255: the gain of machine voices and of the sample
    // streams linked to this manager.
    float machineGain() const;

    // Adds count samples of every active voice, machine voices first, into out.
    void mixVoices(float* out, int count, int outRate);

    void playEffect(int event, int fxSlotIndex);
    bool playSample(int index, NextFn next);
    void startSample(z20em::WavRec& request);
    // Stops the voices an effect slot recorded, unless they were reused by a later effect.
    void stopEffectSlot(int fxSlotIndex);
    SampleData* loadSample(int index);

    // The machine-voice start of a board's sample port. Phrase 0 stops channels 0 and 1.
    void playPhrase(int phrase, int channel, int loop, std::uint32_t rate, int levelCode);

    // Decodes the sound ROM files into the machine bank (OKI phrase tables or the uPD7759 layout).
    void loadSoundRoms(const std::vector<std::string>& paths, int soundType, int rate);
    // The same over ROM images already read (one entry per file, in order).
    void loadSoundRomImages(const std::vector<std::vector<std::uint8_t>>& files, int soundType, int rate);
    void clearMachineSamples();
    void clearEffects();

    static void clearVoice(Voice& v);

private:
    void loadOkiRoms(const std::vector<std::vector<std::uint8_t>>& files, int rate);
    void loadUpd7759Roms(const std::vector<std::vector<std::uint8_t>>& files);
    void startVoice(Voice& v, SampleData& s, bool loop);
    SampleData* effectSample(int index);
    void log(const char* kind, int index, const std::string& detail);
};

// Stops an effect slot of the record whose first member is its manager pointer `sm` (the cabinet
// effects). A null record does nothing.
template <class Owner> void stopEffectSlot(Owner* owner, int fxSlotIndex)
{
    if (owner && owner->sm)
        owner->sm->stopEffectSlot(fxSlotIndex);
}
