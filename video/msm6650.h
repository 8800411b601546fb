#pragma once
// The OKI MSM6650 speech synthesizer: two voices of 4-bit ADPCM phrases from a sound ROM, chosen
// through the ROM's phrase table and commanded by serial bytes. Held by value by its board, which
// drives the serial lines, advances it with processor cycles and mixes the sum of the voices.
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <vector>

class Msm6650 {
public:
    struct Voice {
        bool playing = false;
        uint32_t base = 0;   // ROM address of the phrase
        uint32_t sample = 0; // nibble position from base
        int32_t count = 0;   // nibbles left in the current block
        int32_t signal = -2;
        ZSTATE_RANGE(0, 48) int32_t step = 0;
        ZSTATE_RANGE(0, 3) uint8_t atten = 0; // right shift of the output
        uint8_t repeats = 1;                  // plays of a phrase, 0 endless
        uint8_t left = 1;                     // plays left
        int32_t next = -1;                    // queued phrase, -1 none
        ZSTATE_RANGE(1, 4096) uint32_t divisor = 8;
        int64_t acc = 0;
        int32_t out = 0;
        int32_t silence = 0; // microseconds of silence left
        bool awaitSilence = false;
        int32_t phrase = 0;
    };

    static constexpr uint32_t kPhraseTable = 0x800;

    ZSTATE_CONSTANT std::vector<uint8_t> rom;
    // Saved as "clock"; the name is taken here by the operation that advances the chip.
    int32_t clockHz = 4000000;
    std::array<Voice, 2> voice{};
    uint8_t si = 0;
    uint8_t sd = 0;
    uint8_t st = 1;
    uint8_t ch = 1;
    uint8_t shiftReg = 0;
    int32_t bits = 0;
    uint32_t phrasesStarted = 0;
    uint32_t stops = 0;
    uint32_t commands = 0;
    uint32_t unported = 0;
    int32_t lastPhrase = -1;

    void reset();
    void writeClock(int level);
    void writeStrobe(int level);
    // Advances both voices by CYCLES of a CPUHZ clock; returns the sum of their outputs.
    int32_t clock(uint64_t cycles, uint64_t cpuHz)
    {
        if (quiet())
            return voice[0].out + voice[1].out;
        return clockVoices(cycles, cpuHz);
    }
    // Neither voice plays or counts down a silence: time changes nothing.
    bool quiet() const
    {
        return !voice[0].playing && !voice[1].playing && voice[0].silence <= 0 && voice[1].silence <= 0;
    }

    void command(int v, uint8_t c);
    void startPhrase(int v, int n);
    int32_t decode(int v);
    int32_t clockVoices(uint64_t cycles, uint64_t cpuHz);
    uint8_t romByte(uint64_t address) const { return address < rom.size() ? rom[address] : 0; }
};
