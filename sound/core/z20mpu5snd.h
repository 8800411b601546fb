#pragma once
// The MPU5 sample sound: tunes found in the sound ROM by their "SAMP" headers (16-bit PCM or a
// 4-bit ADPCM), started on one of up to four channels when the board asks for a tune's ROM
// address, ended on request with a short fade, and mixed on sixteen voices. Held by the
// sampled-sound engine; used from the machine's thread only.
#include "base/statemarks.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class Z20Mpu5Snd {
public:
    struct Tune {
        std::int32_t offset = 0; // ROM offset just after the header
        std::int32_t rate = 0;
        std::uint8_t encoding = 0;
        std::vector<std::int16_t> samples;
    };

    struct Voice {
        std::uint8_t state = 0; // 0 free, 3 playing, 4 ending, 5 fading
        std::uint8_t ended = 0;
        std::uint8_t busy = 0;
        std::uint8_t reusable = 1;
        std::int32_t ch = 255;
        std::int32_t tune = -1;
        std::int32_t dataEnd = 0;
        std::array<std::int16_t, 100> tail{};
        double pos = 0.0;
        std::int32_t hz = 0;
        std::int32_t L = 255, R = 255, vol = 255;
    };

    static constexpr std::size_t kMaxTunes = 400;
    static constexpr int kVoices = 16;
    static constexpr int kMaxChannels = 4;

    // Scanned from the sound ROM when the machine is built: the same in every machine of the game.
    ZSTATE_NOT_SAVED std::vector<Tune> tunes;
    std::array<Voice, kVoices> voice{};
    ZSTATE_RANGE(-1, 15) std::array<std::int32_t, kMaxChannels> slot{-1, -1, -1, -1}; // voice index, -1 none
    ZSTATE_WIRED std::int32_t channels = 3;
    std::int32_t volumePct = 100;
    bool mute = false;
    std::uint32_t plays = 0;

    // Scans image[0 .. min(size, scanLimit)) for tune headers and decodes them.
    void loadRom(const std::uint8_t* image, std::size_t size, std::size_t scanLimit, int channelCount);
    void playTune(std::int32_t address, int channel, int L, int R, int hz);
    void endVoice(int channel);
    // New levels for the voice a channel is playing now; nothing when it plays none.
    void setVoiceLevels(int channel, int L, int R);
    // Ends whatever channels 0-2 play, each with its short fade.
    void stopChannels();
    void mix(std::int32_t* buffer, int count, int outRate);
    void clear();
    void reset() { clear(); }
    void buildFade(Voice& v) const;

private:
    std::int16_t tuneSample(const Voice& v, std::int64_t i) const;
    std::int16_t voiceSample(const Voice& v, std::int64_t i) const;
};
