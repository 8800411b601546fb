/*
 * Turns processor cycles into chip clocks and spends them on a sequencer that reads phrases from
 * ROM. runTo counts down the clocks of the current state, and when they run out advanceState does
 * that state's work and chooses the next state and its wait. updateOutput then compares the
 * resulting level with the last one and appends a step stamped in processor cycles. Pin operations
 * act at the clock that runTo last reached, so calling them without it would put their steps at
 * too early a time.
 */
#include "sound/core/upd7759.h"

#include <algorithm>
#include <cmath>

namespace {

// Change of the step row after each nibble, chosen by its low three bits: small codes lower the
// row, large ones raise it. From row 0, nibble 7 adds 10 and moves to row 3, where nibble 15
// subtracts 19.
constexpr int kAdjust[8] = {-1, -1, 0, 0, 1, 2, 2, 3};
constexpr std::int16_t kStep[16][8] = {
    {0, 0, 1, 2, 3, 5, 7, 10},          {0, 1, 2, 3, 4, 6, 8, 13},        {0, 1, 2, 4, 5, 7, 10, 15},
    {0, 1, 3, 4, 6, 9, 13, 19},         {0, 2, 3, 5, 8, 11, 15, 23},      {0, 2, 4, 7, 10, 14, 19, 29},
    {0, 3, 5, 8, 12, 16, 22, 33},       {1, 4, 7, 10, 15, 20, 29, 43},    {1, 4, 8, 13, 18, 25, 35, 53},
    {1, 6, 10, 16, 22, 31, 43, 64},     {2, 7, 12, 19, 27, 37, 51, 76},   {2, 9, 16, 24, 34, 46, 64, 96},
    {3, 11, 19, 29, 41, 57, 79, 117},   {4, 13, 24, 36, 50, 69, 96, 143}, {4, 16, 29, 44, 62, 85, 118, 175},
    {6, 20, 36, 54, 76, 104, 144, 214},
};

// Length of the request state, taken out of the wait of the state that follows it.
constexpr std::int32_t kDrqClocks = 21;

} // namespace

UPD7759::UPD7759()
{
    stream.steps.reserve(8192);
}

std::uint8_t UPD7759::romByte(std::uint32_t offset) const
{
    // The chip sees a 128 KB window that starts at the bank base. The sum is 64 bits wide so that
    // a high bank base cannot wrap back into the ROM.
    const std::uint64_t at = std::uint64_t(bankBase_) + (offset & 0x1FFFF);
    if (!rom_ || at >= romSize_)
        return 0xFF;
    return rom_[at];
}

std::uint8_t UPD7759::nextByte()
{
    const std::uint8_t b = romByte(offset_);
    offset_ = (offset_ + 1) & 0x1FFFF;
    return b;
}

void UPD7759::decodeNibble(int nibble)
{
    const int n = nibble & 15;
    const int s = std::clamp<int>(adpcmState_, 0, 15);
    const int d = n < 8 ? kStep[s][n] : -kStep[s][n - 8];
    sample_ = static_cast<std::int16_t>(sample_ + d);
    adpcmState_ = static_cast<std::int8_t>(std::clamp(s + kAdjust[n & 7], 0, 15));
}

// Runs the work of the state whose wait has just ended. The clocks set in each case are the wait
// before the next state's work, not the duration of the work itself.
void UPD7759::advanceState()
{
    int next = 0;
    std::int32_t clocks = 4;
    bool request = false;
    switch (state_) {
    case 1:
        drq_ = 0;
        state_ = postDrqState_;
        clocksLeft_ = postDrqClocks_;
        return;
    case 2:
        reqSample_ = fifoIn_;
        next = 3, clocks = 70 + startDelay;
        break;
    case 3: next = 4, clocks = 44, request = true; break;
    // ROM byte 0 holds the highest phrase number. If it is 4, phrase 4 goes on and phrase 5 drops
    // back to idle after the request.
    case 4:
        lastSample_ = romByte(0);
        next = reqSample_ > lastSample_ ? 0 : 5, clocks = 28, request = true;
        break;
    case 5: next = 6, clocks = 32, request = true; break;
    // The phrase table starts at byte 5 with two bytes per phrase, high byte first, and counts in
    // words. Bytes 0x01 and 0x10 give 512 + 32 = 0x220, and state 8 then skips one byte there.
    case 6:
        offset_ = static_cast<std::uint32_t>(romByte(5u + 2u * reqSample_)) * 512;
        next = 7, clocks = 44, request = true;
        break;
    case 7:
        offset_ |= static_cast<std::uint32_t>(romByte(6u + 2u * reqSample_)) * 2;
        next = 8, clocks = 36, request = true;
        break;
    case 8:
        offset_ = (offset_ + 1) & 0x1FFFF;
        firstValidHeader_ = 0;
        next = 9, clocks = 36, request = true;
        break;
    case 9: {
        // The count is the total number of plays. Header 0xC2 sets 3 and marks the header after
        // it; that block is read with the count falling to 2, 1 and 0, and the fourth visit
        // carries on past it.
        if (repeatCount_ != 0) {
            --repeatCount_;
            offset_ = repeatOffset_;
        }
        blockHeader_ = nextByte();
        const std::uint8_t h = blockHeader_;
        request = true;
        switch (h & 0xC0) {
        case 0x00:
            clocks = ((h & 0x3F) + 1) * 1024;
            sample_ = 0;
            adpcmState_ = 0;
            // A zero header ends the phrase only after a non-zero one has been seen; before that
            // it is just 1024 clocks of silence.
            next = (h == 0 && firstValidHeader_) ? 0 : 9;
            break;
        case 0x40:
            // Despite its name this is a divider: each nibble lasts four times this many clocks.
            // Header 0x53 gives 20, so 80 clocks, or 8000 samples a second at 640 kHz.
            sampleRate_ = static_cast<std::uint8_t>((h & 0x3F) + 1);
            nibblesLeft_ = 256;
            clocks = 36, next = 11;
            break;
        case 0x80:
            sampleRate_ = static_cast<std::uint8_t>((h & 0x3F) + 1);
            clocks = 36, next = 10;
            break;
        default:
            repeatCount_ = static_cast<std::uint8_t>((h & 7) + 1);
            repeatOffset_ = offset_;
            clocks = 36, next = 9;
            break;
        }
        if (h != 0)
            firstValidHeader_ = 1;
        break;
    }
    case 10:
        nibblesLeft_ = static_cast<std::uint16_t>(nextByte() + 1);
        next = 11, clocks = 36, request = true;
        break;
    // The high nibble plays first. With an odd count the block ends here and the low nibble is
    // dropped.
    case 11:
        adpcmData_ = nextByte();
        decodeNibble(adpcmData_ >> 4);
        --nibblesLeft_;
        next = nibblesLeft_ == 0 ? 9 : 12, clocks = sampleRate_ * 4, request = true;
        break;
    case 12:
        decodeNibble(adpcmData_ & 15);
        --nibblesLeft_;
        next = nibblesLeft_ == 0 ? 9 : 11, clocks = sampleRate_ * 4;
        break;
    default:
        // Idle, and any state a damaged saved state might hold.
        next = 0, clocks = 4;
        break;
    }
    // Splits the wait in two: 80 clocks become 21 with the request raised and 59 in the next
    // state. A divider of 5 or less gives a negative remainder, which runTo accepts.
    if (request) {
        drq_ = 1;
        postDrqState_ = next;
        postDrqClocks_ = clocks - kDrqClocks;
        state_ = 1;
        clocksLeft_ = kDrqClocks;
    } else {
        state_ = next;
        clocksLeft_ = clocks;
    }
}

void UPD7759::updateOutput()
{
    std::int32_t level = 0;
    if (state_ != 0) {
        const double v = static_cast<double>(sample_ * 128) * gain_;
        level = static_cast<std::int32_t>(std::clamp(v, -32768.0, 32767.0));
    }
    if (level == lastLevel_)
        return;
    // Converts the chip clock back to processor cycles: at 640 kHz and 10 MHz, clock 64 is cycle
    // 1000. The product is 128 bits wide so it cannot overflow.
    const std::uint64_t t =
        chipHz_ ? static_cast<std::uint64_t>(static_cast<unsigned __int128>(cpuHz_) * chipClk_ / chipHz_) : 0;
    // A list that nobody has drained is folded into its last level and position, which bounds its
    // memory at the cost of the older steps.
    if (stream.steps.size() >= kMaxSteps) {
        stream.level = stream.steps.back().level;
        stream.renderPos = stream.steps.back().cyc;
        stream.steps.clear();
    }
    stream.steps.push_back({t, static_cast<std::int16_t>(level)});
    lastLevel_ = static_cast<std::int16_t>(level);
}

void UPD7759::runTo(std::uint64_t a)
{
    if (cpuHz_ == 0 || chipHz_ == 0) {
        lastCpu_ = a;
        return;
    }
    std::uint64_t target;
    const std::uint64_t d = a - lastCpu_;
    // The saved remainder belongs to the last target, so it is usable only if the chip stands
    // there and both rates are unchanged. At the default rates each cycle adds 640,000: 10 cycles
    // from remainder 0 leave 6,400,000 and no clock, 10 more give one clock and 2,800,000.
    if (remValid_ && a >= lastCpu_ && d <= 1023 && chipClk_ == remBase_ && remChipHz_ == chipHz_ &&
        remCpuHz_ == cpuHz_) {
        // The usual call is a few cycles after the last one: carry the remainder instead of
        // dividing the whole cycle count again.
        const std::uint64_t x = remainder_ + d * chipHz_;
        // When the sum fits in 32 bits a cheaper 32-bit division gives the same result.
        if (x <= UINT32_MAX) {
            target = remBase_ + static_cast<std::uint32_t>(x) / cpuHz_;
            remainder_ = static_cast<std::uint32_t>(x) % cpuHz_;
        } else {
            target = remBase_ + x / cpuHz_;
            remainder_ = x % cpuHz_;
        }
    } else {
        const unsigned __int128 p = static_cast<unsigned __int128>(a) * chipHz_;
        target = static_cast<std::uint64_t>(p / cpuHz_);
        remainder_ = static_cast<std::uint64_t>(p % cpuHz_);
    }
    remBase_ = target;
    remChipHz_ = chipHz_;
    remCpuHz_ = cpuHz_;
    remValid_ = true;
    lastCpu_ = a;
    if (state_ == 0) {
        chipClk_ = target;
        return;
    }
    // Each pass stops at the next state change, not at the target, so that updateOutput stamps a
    // step with the clock at which it happened.
    while (chipClk_ < target) {
        if (state_ == 0) {
            chipClk_ = target;
            break;
        }
        // A negative clock count (a request state longer than the state after it) takes the
        // whole span and steps once at its end.
        std::uint64_t step = target - chipClk_;
        if (clocksLeft_ >= 0)
            step = std::min<std::uint64_t>(step, static_cast<std::uint64_t>(clocksLeft_));
        const std::int64_t left =
            std::int64_t(clocksLeft_) - static_cast<std::int64_t>(std::min<std::uint64_t>(step, INT32_MAX));
        clocksLeft_ = static_cast<std::int32_t>(std::max<std::int64_t>(left, INT32_MIN));
        chipClk_ += step;
        if (clocksLeft_ <= 0) {
            advanceState();
            updateOutput();
        }
    }
}

// A start is taken only when idle, out of reset and with ST high. State 2 is run at once and
// latches the phrase number, so setData must come first; a pulse during speech does not interrupt
// it.
void UPD7759::startPulse()
{
    if (start_ && state_ == 0 && reset_) {
        state_ = 2;
        advanceState();
        updateOutput();
    }
    start_ = 1;
}

// Only the falling edge clears the sequencer. While the level stays low, startPulse is refused.
void UPD7759::setReset(std::uint8_t level)
{
    const bool falling = reset_ && !level;
    reset_ = level;
    if (falling)
        clearSequencer();
}

void UPD7759::restart()
{
    fifoIn_ = 0;
    reset_ = 1;
    start_ = 1;
    // The clock is zeroed before the sequencer is cleared, because the clearing may add a silent
    // step stamped with it.
    chipClk_ = lastCpu_ = 0;
    clearSequencer();
}

void UPD7759::clearSequencer()
{
    pos_ = 0;
    state_ = 0;
    clocksLeft_ = 0;
    nibblesLeft_ = 0;
    repeatCount_ = 0;
    postDrqState_ = postDrqClocks_ = 0;
    reqSample_ = lastSample_ = blockHeader_ = sampleRate_ = firstValidHeader_ = 0;
    offset_ = repeatOffset_ = 0;
    adpcmState_ = 0;
    adpcmData_ = 0;
    sample_ = 0;
    drq_ = 0;
    // Comes last: with the state now 0 the level is 0, so a chip cut off in mid-phrase gets a step
    // back to silence.
    updateOutput();
}

void UPD7759::setGain(double gain)
{
    gain_ = gain;
    updateOutput();
}

// Keeps the pointer without copying, so the ROM must outlive its use here. The gain returns to
// 0.5, so a board that wants another value must call setGain afterwards.
void UPD7759::installRom(const std::uint8_t* rom, std::uint64_t size)
{
    rom_ = rom;
    romSize_ = rom ? size : 0;
    gain_ = 0.5;
    stream.steps.clear();
    stream.level = 0;
    stream.renderPos = 0;
}
