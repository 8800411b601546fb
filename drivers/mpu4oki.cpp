/*
 * Turns phrase bytes and line levels into phrase starts. setData latches a phrase number; control
 * compares the new levels with ctrl to find edges, then plays the phrase or queues it behind one
 * still sounding. busyPoll takes down the playing marks of idle channels, and voiceEnded, which
 * relies on those marks, starts what is queued. In the queue fields -1 means empty, because 0 is a
 * phrase number.
 */
#include "drivers/mpu4oki.h"

void Z20OkiCtl::reset()
{
    flag28 = flag29 = 0;
    data = 0;
    playing0 = playing1 = 0;
    narTimer = 0;
    nar = 1;
    notBusy = 1;
    queued0 = latched1 = queued1 = -1;
    // Matches st and oe both high, so the first control byte is compared with idle lines.
    ctrl = 3;
    st = oe = 1;
}

void Z20OkiCtl::setData(uint8_t byte)
{
    if (bwbMode > 1 && bankMap) {
        // Bit 7 selects the second bank; 0x80 alone reads entry 0.
        data = byte >= 0x81 ? bankMap[(byte & 0x7F) + 0x100] : bankMap[byte & 0x7F];
    } else {
        data = static_cast<uint8_t>(byte & 0x7F);
    }
}

void Z20OkiCtl::control(uint8_t byte)
{
    // Edges come from the difference to the last byte, so each way out of this method must store
    // ctrl.
    const uint8_t d = byte ^ ctrl;
    chg0 = d & 1;
    if (chg0)
        st = byte & 1;
    chg1 = (d >> 1) & 1;
    if (chg1)
        oe = (byte >> 1) & 1;

    // Channel 0 starts on ST falling while OE stays high.
    if (oe == 1 && !chg1 && chg0 && st == 0 && !(nar == 0 && data != 0)) {
        queued0 = data;
        if (player && player->phrasePresent(data)) {
            nar = 0;
            // Phrase 0 cuts in at once; another phrase waits for voiceEnded, and the stopped timer
            // keeps nar low until then.
            if (playing0 && queued0 != 0) {
                narTimer = 0;
            } else {
                current = queued0;
                notBusy = 0;
                if (queued0 == 0) {
                    queued1 = -1;
                    narTimer = 500;
                } else if (current % 120 < 112) {
                    // Phrases whose remainder is 112 to 119 do not arm the timer: 125 leaves 5 and
                    // arms it, 115 does not.
                    narTimer = 500;
                }
                queued0 = -1;
                playing0 = 1;
                player->play(0, current, rate, 0);
            }
        }
    }
    if (oe == 0) {
        // Channel 1 set-up: the first ST pulse latches, later ones count the level.
        if (chg1)
            ch1Pulse = 0;
        if (chg0) {
            if (st == 0) {
                flag28 = 0;
                if (ch1Pulse == 0) {
                    latched1 = data;
                    flag29 = 1;
                    ctrl = byte;
                    return;
                }
            } else {
                // The first rise sets the count back to 0, so three rises give level code 2.
                ++ch1Count;
                ++ch1Pulse;
                if (ch1Pulse == 1) {
                    ch1Count = 0;
                    ctrl = byte;
                    return;
                }
            }
        }
    } else if (chg1) {
        current = latched1;
        if (flag29 == 0)
            flag28 = 1;
        if (player && player->phrasePresent(latched1)) {
            // Kept for voiceEnded, because ch1Count may move on while the phrase waits.
            ch1Sel = ch1Count;
            notBusy = 0;
            if (playing1 && latched1 != 0) {
                queued1 = latched1;
                ctrl = byte;
                return;
            }
            latched1 = -1;
            playing1 = 1;
            player->play(1, current, rate, ch1Count);
        }
    }
    ctrl = byte;
}

void Z20OkiCtl::voiceEnded(int channel)
{
    if (!playing0 && !playing1) {
        notBusy = 1;
        flag28 = flag29 = 0;
    }
    if (channel == 0) {
        // Covers both an empty queue and phrase 0.
        if (queued0 <= 0) {
            nar = 1;
            narTimer = 0;
        } else {
            notBusy = 0;
            current = queued0;
            // With ST held low the phrase stays queued and repeats.
            if (ctrl & 1)
                queued0 = -1;
            narTimer = 500;
            playing0 = 1;
            if (player)
                player->play(0, current, rate, 0);
        }
    } else if (channel == 1) {
        if (queued1 > 0) {
            notBusy = 0;
            current = queued1;
            queued1 = -1;
            playing1 = 1;
            if (player)
                player->play(1, current, rate, ch1Sel);
        }
    }
}

bool Z20OkiCtl::busyPoll(bool& ended0, bool& ended1)
{
    ended0 = ended1 = false;
    if (!playing0 && !playing1) {
        notBusy = 1;
        return false;
    }
    // Without a player a marked channel counts as finished at the next poll.
    if (playing0 && (!player || !player->channelBusy(0))) {
        playing0 = 0;
        ended0 = true;
    }
    if (playing1 && (!player || !player->channelBusy(1))) {
        playing1 = 0;
        ended1 = true;
    }
    if (!playing0 && !playing1)
        notBusy = 1;
    return ended0 || ended1;
}

void Z20OkiCtl::narTick(int32_t cycles)
{
    if (narTimer <= 0)
        return;
    narTimer -= cycles;
    if (narTimer > 0)
        return;
    narTimer = 0;
    nar = 1;
    // With ST still low the latched phrase is queued again, so it repeats when the voice ends.
    if ((ctrl & 1) == 0) {
        queued0 = data;
        nar = 0;
    }
}

int32_t okiSampleClock(int32_t latch1, int32_t latch3, int32_t clock)
{
    const uint32_t h = (static_cast<uint32_t>(latch3) >> 8) & 0xFF;
    const uint32_t l = static_cast<uint32_t>(latch3) & 0xFF;
    const uint32_t t1 = static_cast<uint32_t>(latch1) & 0xFFFF;
    // With latch1 4 and latch3 0x0209, x is 21 / 10 and n is 2; a clock of 1000000 then gives
    // 33333 * 2 >> 3 = 8333. An h of 0 keeps x at or below 0.5, so the result is 0.
    const float x = static_cast<float>((l + 1) * h + 1) / static_cast<float>(2 * t1 + 2);
    uint32_t n = static_cast<uint32_t>(x);
    if (x - static_cast<float>(n) > 0.5f)
        n = static_cast<uint32_t>(x + 0.5f);
    const uint32_t t = (static_cast<uint32_t>(clock) / ((h + 1) * (l + 1))) * n;
    return static_cast<int32_t>(t >> 3);
}
