#pragma once
// A machine's sampled-sound engine: the 120 OKI ADPCM tunes of the game's sound ROM decoded at
// load, two tune voices, the YMZ280B model, the MPU5 sample sound and two directly fed ADPCM
// voices, all mixed into the machine's output block. One per machine, used from its thread.
#include "base/statemarks.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/snapshot/snapshotarchive.h"
#include "sound/core/z20mpu5snd.h"
#include "sound/core/z20ymz280b.h"

class Sample {
public:
    static constexpr int kTunes = 120;

    struct Voice {
        bool active = false;
        ZSTATE_RANGE(0, 119) std::int32_t tune = 0;
        double pos = 0.0;
        std::int32_t rate = 0;
        std::int32_t len = 0;
    };

    struct Pl5Voice {
        bool active = false;
        double pos = 0.0;
        std::int32_t rate = 0;
        std::int32_t len = 0;
        const std::uint8_t* src = nullptr;
        bool loop = false;
    };

    struct AdpcmState {
        std::int32_t signal = 0;
        std::int32_t index = 0;
    };

    // Decoded from the sound ROMs: a checksum in the constants pass, never saved.
    ZSTATE_STEP("savestate_steps::samplePcm") std::array<std::vector<std::int16_t>, kTunes> pcm;
    ZSTATE_CONSTANT std::array<std::int32_t, kTunes> Length{};
    ZSTATE_CONSTANT std::array<std::int32_t, kTunes> RealLength{};
    ZSTATE_CONSTANT std::array<std::int32_t, kTunes> rates{};
    std::array<Voice, 2> voice{};
    Z20Mpu5Snd mpu5;
    Z20Ymz280b ymz;
    ZSTATE_STEP("savestate_steps::pl5Samples") std::array<std::vector<std::int16_t>, 2> pl5pcm;
    // Each voice's source is saved as its offset in pl5Rom.
    ZSTATE_STEP("savestate_steps::pl5Voices") std::array<Pl5Voice, 2> pl5voice{};
    std::array<std::int32_t, 8> finishedQ{};
    ZSTATE_RANGE(0, 8) std::int32_t finishedN = 0;
    // The sound ROM the board plays its Pluto 5 voices from, set by the board with the ROM.
    ZSTATE_NOT_SAVED qlm::rules::RomSpan pl5Rom;
    std::uint32_t plays_ = 0;

    void clear();
    // Reads the files (sorted by name; Intel HEX files decoded), builds the image and decodes the
    // 120 tunes. A file that cannot be read adds nothing. Returns the tunes of positive length.
    int loadRoms(const std::vector<std::string>& files, int gain, int defaultRate);
    // The same over an image already built.
    int decodeImage(const std::vector<std::uint8_t>& image, int gain);

    static std::int32_t decodeAdpcm(int code, AdpcmState& state);
    // The given engine, or the process's own when none is given (the default machine's).
    static Sample& instanceOrDefault(Sample* given);

    void play(int tune, int voiceNumber);
    void playPl5(const std::uint8_t* data, int bytes, int rate, int channel, bool loop);
    void mix(std::int32_t* buffer, int count, int outRate);
    bool popFinished(int& v);
    // Available to a phrase player: tune n below 120 with decoded data.
    bool tuneAvailable(int n) const
    {
        return n >= 0 && n < kTunes && Length[static_cast<std::size_t>(n)] != 0;
    }

private:
    void pushFinished(int v);
};
