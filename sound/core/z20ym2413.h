#pragma once
// YM2413 (OPLL) FM synthesizer, second-generation model: one 44100 Hz sample per calcSamples; the
// owner pushes changes of the output into its stream. Owned by the board. The first-generation
// model (Ym2413) runs the same algorithm at 64000 Hz.
#include "base/statemarks.h"
#include <array>
#include <cstdint>

#include "sound/core/ym2413tables.h"

class Z20Ym2413 {
public:
    using Patch = Ym2413Patch;

    struct Slot {
        std::uint32_t patch = 0; // byte position of the patch in the chip record; 0 the null patch
        std::int32_t type = 0;
        std::uint32_t update = 0;
        std::array<std::int32_t, 2> output{};
        std::uint32_t sintbl = 0;
        std::uint32_t phase = 0;
        std::uint32_t dphase = 0;
        std::uint32_t pgout = 0;
        std::int32_t fnum = 0;
        std::int32_t block = 0;
        std::int32_t volume = 0;
        std::int32_t sustine = 0;
        std::uint32_t tll = 0;
        std::uint32_t rks = 0;
        std::int32_t eg_mode = 0;
        std::uint32_t eg_phase = 0;
        std::uint32_t eg_dphase = 0;
        std::uint32_t egout = 0;
        std::uint32_t plfoAm = 0;
        std::uint32_t plfoPm = 0;
    };

    struct Ch {
        std::int32_t patch_number = 0;
        std::int32_t key_status = 0;
        Slot mod;
        Slot car;
    };

    enum EgMode { Idle = 0, Attack, Decay, SusHold, Sustain, Release, Finish };

    std::int32_t f0 = 0, f4 = 0, f8 = 0, f12 = 0;
    std::array<std::uint8_t, 64> reg{};
    std::array<std::int32_t, 18> slot_on_flag{};
    std::int32_t rythm_mode = 0;
    std::uint32_t pm_phase = 0;
    std::uint32_t pm_dphase = 0;
    std::int32_t lfoPm = 0;
    std::uint32_t am_phase = 0;
    std::uint32_t am_dphase = 0;
    std::int32_t lfoAm = 0;
    std::uint32_t whitenoise = 0;
    std::array<Ch, 9> ch{};
    Patch patch[19][2]{};
    std::int32_t f3896 = 0, f3900 = 0;
    std::array<std::int32_t, 10> mask{};
    std::int32_t masterVolume = 128;
    std::int32_t rythmVolume = 64;
    std::int32_t adr = 0;
    std::int16_t out = 0;
    std::int16_t prevOut = 0;

    Z20Ym2413();
    void reset();
    void writeReg(int r, std::uint8_t v);
    int calcSamples();
    // Comparison tests turn this on to work out untouched channels too, which calcSamples
    // otherwise passes over (their sample is 0 and working it out changes nothing).
    void evaluateStillChannels(bool on) { evaluateStill_ = on; }

    // The word this chip's rhythm noise runs on: the chip's own, so that machines side by side
    // in one process draw their noise apart. A reset leaves it where it is, as the chip's noise
    // register keeps running.
    std::uint32_t noiseSeed() const { return seed_; }
    void setNoiseSeed(std::uint32_t seed) { seed_ = seed & 0xFFFF; }

    // Byte positions of the patches in the chip record, as the saved `patch` fields hold them.
    static constexpr std::uint32_t kPatchBase = 1768;
    static constexpr std::uint32_t kPatchSize = 56;
    static constexpr std::uint32_t kLfoPmPos = 164;
    static constexpr std::uint32_t kLfoAmPos = 176;

protected:
    explicit Z20Ym2413(std::int32_t rate);

private:
    ZSTATE_VISITOR(Z20Ym2413);
    ZSTATE_WIRED const Ym2413Tables* t_;
    // Saved with the chip, as the noise goes on from it.
    ZSTATE_STEP("savestate_steps::ym2413Seed") std::uint32_t seed_ = 0xFFFF;

    const Patch& patchOf(const Slot& s) const;
    void setPatch(Slot& s, int instrument, int half);
    void updateSlot(Slot& s);
    std::uint32_t envelope(Slot& s, bool tremolo);
    void phaseStep(Slot& s);
    void rhythmPhaseStep(Slot& s);
    std::int32_t wave(const Slot& s, std::uint32_t index, std::uint32_t e) const;
    std::int32_t modulator(Slot& s);
    std::int32_t carrier(Slot& s, std::int32_t m);
    std::int32_t cymbal(Slot& s, std::int32_t sine, std::uint32_t n);
    std::int32_t snare(Slot& s);
    void startSlot(Slot& s);
    void releaseSlot(Slot& s);
    void keyOn(int c);
    void keyOff(int c);
    void setRhythmMode(int on);
    void initSlots();
    bool stillSlot(const Slot& s) const;

    ZSTATE_NOT_SAVED bool evaluateStill_ = false;
    ZSTATE_RESET std::uint32_t still_ = 0; // melodic channels found still since the last register write
};

// First-generation owner-side wrapper: the chip (null when it could not be allocated) and the
// register address latch; samples are pulled at 64000 Hz.
class Ym2413 {
public:
    Ym2413();
    ~Ym2413();
    Ym2413(const Ym2413&) = delete;
    Ym2413& operator=(const Ym2413&) = delete;

    void reset();
    void writeAddress(std::uint8_t value) { address = value; }
    void writeData(std::uint8_t value);
    void fill(std::int16_t* out, int count);
    Z20Ym2413* chip() { return chip_; }

    // The chip's noise seed; 0xFFFF when the chip could not be allocated.
    std::uint32_t noiseSeed() const;

    std::uint8_t address = 0;

private:
    Z20Ym2413* chip_ = nullptr;
};
