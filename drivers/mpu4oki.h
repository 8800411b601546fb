#pragma once
// The OKI-style two-channel phrase controller of the MPU4 sound board: the program latches a
// phrase byte and pulses the ST and OE lines, and reads back BUSY and NAR. Held by value by the
// board, which starts the phrases on its sound manager through the player port.
#include "base/statemarks.h"
#include <cstdint>

struct Z20OkiCtl {
    // The player the controller starts and watches phrases on.
    class SamplePort {
    public:
        virtual bool phrasePresent(int32_t phrase) = 0;
        virtual bool channelBusy(int32_t channel) = 0;
        virtual void play(int32_t channel, int32_t phrase, int32_t rate, int32_t levelCode) = 0;
        virtual ~SamplePort() = default;
    };

    ZSTATE_WIRED SamplePort* player = nullptr; // null without a sound ROM
    int32_t bwbMode = 0;
    ZSTATE_WIRED const uint8_t* bankMap = nullptr; // entry bank x 256 + phrase = sample slot
    int32_t rate = 0;
    uint8_t playing0 = 0;
    uint8_t playing1 = 0;
    uint8_t chg0 = 0;
    uint8_t chg1 = 0;
    uint8_t st = 1;
    uint8_t oe = 1;
    int32_t queued0 = -1;
    int32_t latched1 = -1;
    int32_t queued1 = -1;
    uint8_t ctrl = 3;
    uint8_t ch1Count = 0;
    uint8_t ch1Sel = 0;
    uint8_t ch1Pulse = 0;
    uint8_t flag28 = 0;
    uint8_t flag29 = 0;
    uint8_t data = 0;
    uint8_t nar = 1;
    uint8_t notBusy = 1;
    int32_t narTimer = 0;
    int32_t current = 0;

    void reset();
    void setData(uint8_t byte);
    void control(uint8_t byte);
    void voiceEnded(int channel);
    // Unmarks the channels the player reports idle and restarts what waits for them. True when
    // a channel was found finished.
    bool busyPoll(bool& ended0, bool& ended1);
    // Advances the NAR timer; true when NAR may have changed.
    void narTick(int32_t cycles);
};

// The phrase player clock from a sound PTM's timer 1 and timer 3 latches.
int32_t okiSampleClock(int32_t latch1, int32_t latch3, int32_t clock);
