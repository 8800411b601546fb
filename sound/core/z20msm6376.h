#pragma once
// The OKI MSM6376 ADPCM sample player of the M1A board: a phrase table at the ROM's phrase area,
// two voices timed in the board's CPU cycles, eight test tones and a silent phrase; the voices'
// sum goes to the board's sample stream as level steps. Held by value by its board.
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <vector>

class Z20CoreStream;

class Z20Msm6376 {
public:
    struct Phrase {
        uint32_t addr = 0; // relative to bank0
        uint8_t div = 8;
        uint8_t present = 0;
    };
    struct Voice {
        uint8_t active = 0;
        uint8_t tone = 0; // 0 ADPCM, 1 test tone, 2 silence
        int32_t phrase = 0;
        uint32_t pos = 0;
        int32_t left = 0;
        uint8_t cur = 0;
        uint8_t low = 0;
        int16_t pred = 0;
        int32_t idx = 0;
        uint64_t next = 0;
        uint64_t frac = 0;
        uint32_t rate = 0;
        int32_t gain = 0;
        int32_t value = 0;
        int32_t toneN = 0, toneLen = 0, toneF = 0;
    };
    static constexpr int kPhrases = 120;
    static constexpr uint32_t kBankMark = 0x022000;

    // The sound files and what load found in them.
    ZSTATE_CONSTANT std::vector<uint8_t> rom;
    ZSTATE_WIRED uint64_t bank0 = 0;
    ZSTATE_WIRED bool loaded = false;
    int32_t clock = 128000;
    uint32_t cpuHz = 2000000;
    ZSTATE_WIRED Z20CoreStream* out = nullptr;
    ZSTATE_NOT_SAVED bool log = false;
    ZSTATE_NOT_SAVED std::array<Phrase, kPhrases> phrases{}; // found in rom by load
    std::array<Voice, 2> voices{};
    int32_t lastOut = 0;

    // Joins up to four sound files and finds the phrase area; returns the present phrases 1-111.
    int load(const std::vector<std::vector<uint8_t>>& files);
    void play(int phrase, int voice, int attenuation, uint64_t t);
    void stop(int voice, uint64_t t);
    void render(uint64_t t);
    // A voice has a sample due by t (render would make one).
    bool due(uint64_t t) const
    {
        return (voices[0].active && voices[0].next <= t) || (voices[1].active && voices[1].next <= t);
    }
    static int16_t decodeNibble(Voice& v, int nibble);

private:
    // One sample of a voice; false when the voice ended instead.
    bool nextSample(Voice& v, int32_t& sample);
    void emit(uint64_t t);
};
