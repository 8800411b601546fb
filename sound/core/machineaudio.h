#pragma once
// The audio side of one machine: the per-game effect manager mixed in step with machine time, the
// render path that turns the driver's streams, the sampled-sound engine, the effects and the test
// voices into 16-bit mono blocks at 64000 Hz with mute, volume and gain, the pump that hands those
// blocks to the audio output or a sink, the idle pump of the test voices, and the WAV export of
// an effect sample. Held by the machine host and run on the thread that runs the machine.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sound/core/cabineteffects.h"
#include "sound/core/soundmanager.h"

class Sample;

// The process's audio output as the render path reaches it (the host plugs in the output
// library's functions); all may be null, which means no output.
struct Z20AudioOutputHooks {
    bool (*open)(int rate, int channels) = nullptr;
    void (*write)(const std::int16_t* samples, int count) = nullptr;
    bool (*isOpen)() = nullptr;
    bool (*selectDevice)(int index) = nullptr;
};

class Z20MachineAudio {
public:
    static constexpr int kBlock = 4096;
    using RenderHook = std::function<void(std::int16_t* buffer, int count)>;
    using PostMixHook = std::function<void(std::int32_t* mix, int count, int rate)>;
    using SampleEventHook = std::function<void(int event)>;
    using Sink = std::function<void(const std::int16_t* buffer, int count)>;

    std::int32_t audioRate = 64000;
    // Set from the window's thread while the machine's worker mixes.
    std::atomic<float> outputGain{1.0f};
    std::int32_t renderCycle = 0;
    bool audioOpenFlag = false;
    Z20SoundManager testVoices;
    std::unique_ptr<Z20SoundManager> hostSm;
    std::unique_ptr<Z20CabinetEffects> hostFx;
    std::vector<float> hostSmOut;
    std::uint64_t hostSmRd = 0;
    std::int32_t hostSmCyc = 0;
    bool audioMuted = false;
    std::int32_t volumePercent = 100;
    bool gameClosed = false;
    std::chrono::steady_clock::time_point lastAudioTime{};
    RenderHook renderHookA, renderHookB;
    PostMixHook postMixHook;
    SampleEventHook sampleEventHook;
    Sink audioSink;

    // What the machine lends: its sampled-sound flag and engine, and the output.
    const std::uint8_t* sampledFlag = nullptr;
    Sample* engine = nullptr;
    Z20AudioOutputHooks output;

    Z20MachineAudio();
    Z20MachineAudio(const Z20MachineAudio&) = delete;
    Z20MachineAudio& operator=(const Z20MachineAudio&) = delete;

    // Builds a new effect manager and effects for a game (the old ones are destroyed), loads the
    // settings and returns the effects. timeSource gives machine time in seconds for the log.
    Z20CabinetEffects* setupEffects(const Z20SettingReader& read, const Z20EffectsSetup& setup,
                                    std::function<double()> timeSource = {});

    void mixHostVoices(int cycles, std::int64_t clock);
    // Renders the samples due up to the driver's cycle count; returns their number.
    int renderAudio(std::int16_t* out, int maxCount, std::uint32_t cycleCount, std::int64_t clock);
    void pumpAudio(bool hasDriver, std::uint32_t cycleCount, std::int64_t clock);
    void idleAudio();
    void openAudio(std::uint32_t cycleCount, const Z20SettingReader& read, bool processMachine);
    // Appends rendered samples to the process's WAV dump when TAMB_WAVDUMP names a file.
    void dumpWav(const std::int16_t* samples, int count);
    bool exportEffectSample(int index, int rate, const std::string& path);

private:
    bool sampledSound() const { return sampledFlag && *sampledFlag && engine; }
    void applyLevels(std::int32_t* mix, std::int16_t* out, int n) const;

    std::array<std::int16_t, kBlock> bufA_{};
    std::array<std::int16_t, kBlock> bufB_{};
    std::array<std::int32_t, kBlock> mix_{};
    std::array<float, kBlock> float_{};
    std::array<std::int16_t, kBlock> pump_{};
    std::chrono::steady_clock::time_point idlePrev_{};
    bool idleStarted_ = false;
};
