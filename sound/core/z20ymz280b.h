#pragma once
// Yamaha YMZ280B eight-channel sample player, modelled at the level of whole samples: a key-on
// decodes the addressed ROM range once into a cached 16-bit tune, and one of sixteen voices plays
// it at the channel's pitch, looping or fading out. Held by the sampled-sound engine, driven by
// the board through its address/data port; used from the machine's thread only.
#include "base/statemarks.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class Z20Ymz280b {
public:
    struct Chan {
        std::uint32_t start = 0, loopStart = 0, loopEnd = 0, end = 0;
        std::int32_t fn = 0;
        std::int32_t ch = 0;
        std::uint8_t bit = 0;
        std::int32_t pan = 8;
        std::int32_t tune = 0;
        std::int32_t rate = 0;
        std::uint8_t mode = 0; // 1 ADPCM, 2 PCM8, 3 PCM16
        std::uint8_t key = 0;
        std::uint8_t tl = 0;
        std::uint8_t L = 0, R = 0;
        std::uint8_t loop = 0;
    };

    struct Voice {
        std::uint8_t state = 0; // 0 free, 3 playing, 4 release requested, 5 fading out
        std::uint8_t done = 0;
        std::uint8_t loop = 0;
        std::uint8_t busy = 0;
        std::uint8_t loopStarted = 0;
        std::uint8_t streamEnded = 1;
        std::uint8_t stalled = 0;
        std::int32_t ch = 255;
        std::int32_t hz = 0;
        std::int32_t L = 255, R = 255, vol = 255;
        std::int32_t tune = -1;
        std::int32_t loopTune = -1;
        std::uint32_t total = 0, cursor = 0, chunk = 0;
        std::int32_t loopStartOff = 0, loopEndOff = 0;
        std::int16_t last = 0;
        bool inTail = false;
        std::int32_t data = -1;
        std::uint32_t audioBytes = 0, playBegin = 0, playLen = 0;
        std::array<std::int16_t, 100> tail{};
        double pos = 0.0;
    };

    struct Tune {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::uint8_t mode = 0; // the format actually used: 1-3, or 4-6 for silence
        std::vector<std::int16_t> samples;
    };

    static constexpr int kChannels = 8;
    static constexpr int kVoices = 16;
    static constexpr std::size_t kMaxTunes = 400;

    ZSTATE_CONSTANT std::vector<std::uint8_t> rom;
    ZSTATE_WIRED bool haveRom = false;
    std::int32_t index = 0;
    std::uint32_t readAddr = 0;
    std::uint8_t irqMask = 0;
    std::uint8_t irqEnable = 0;
    std::uint8_t irqPending = 0;
    std::array<std::uint8_t, kChannels> ended{};
    std::uint8_t busy = 0;
    std::uint8_t keyEnable = 0;
    std::int32_t volume = 255;
    std::int32_t volumePct = 100;
    std::int32_t panMode = 0;
    bool mute = false;
    std::array<Chan, kChannels> c{};
    std::array<Voice, kVoices> voice{};
    // The voice each channel plays on, -1 none.
    ZSTATE_RANGE(-1, 15) std::array<std::int32_t, kChannels> slot{};
    // Decoded from the ROM as channels key on: saved as their ROM ranges and modes and decoded
    // again after a load.
    ZSTATE_STEP("savestate_steps::ymzTunes") std::vector<Tune> tunes;
    // Voice starts; the engine's play count.
    std::uint32_t plays = 0;

    Z20Ymz280b();

    void setRom(const std::uint8_t* bytes, std::size_t size);
    // Decodes length ROM bytes from start in the given format (1 ADPCM, 2 PCM8, 3 PCM16) into a
    // new cache entry and returns its index. Ranges outside the ROM or wholly erased (0xFF) decode
    // as silence of the same length.
    int decodeSample(std::uint32_t start, std::uint32_t length, int format);
    // Appends a tune of a loaded list: modes 1-3 decoded from the ROM as a key-on decodes them
    // (silent when the ROM cannot back them), modes 4-6 silent without a sample buffer, which play
    // as the zeros a decoded silent tune holds.
    void rebuildTune(std::uint32_t start, std::uint32_t end, int mode);
    // Decoded samples of LENGTH ROM bytes in MODE (1-6).
    static std::uint64_t decodedCount(int mode, std::uint32_t length);

    void writeAddress(std::uint8_t v) { index = v; }
    void writeData(std::uint8_t v);
    void reset();
    void clear();
    void resetVoices() { clear(); }
    void setVolume(int level);
    // The status port: a bit for each channel whose end flag and interrupt enable are both set;
    // reading clears those flags (once) and releases their voices, and clears the pending status.
    std::uint8_t readStatus();
    void mix(std::int32_t* buffer, int count, int outRate);

    bool chunkValid(const Voice& v) const;
    static std::int16_t sampleAt(const std::vector<Tune>& list, std::int64_t tuneIndex,
                                 std::int64_t sampleIndex);
    static Voice idleVoice() { return Voice{}; }

private:
    void levels(int n);
    void keyOn(int n);
    void keyOff(int n);
    void release(int n);
    int findTune(std::uint32_t start, std::uint32_t end) const;
    int findOrDecode(std::uint32_t start, std::uint32_t end, int mode);
    void beginFade(Voice& v);
    void nextChunk(Voice& v);
    std::uint32_t tuneBytes(int t) const;
};
