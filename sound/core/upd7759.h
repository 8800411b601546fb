#pragma once
// NEC uPD7759 ADPCM speech chip as a clocked state machine. The owning board brings it up to the
// current processor cycle with runTo before every pin operation; each change of the output level
// becomes a step in the chip's level stream. Owned by the board; the ROM is the board's.
#include <cstdint>

#include "base/statemarks.h"

#include "sound/core/corestream.h"

class UPD7759 {
public:
    Z20PsgStream stream;
    std::int32_t startDelay = 0;
    ZSTATE_WIRED const std::uint8_t* rom_ = nullptr; // the board's sound ROM
    ZSTATE_WIRED std::uint64_t romSize_ = 0;
    std::uint32_t bankBase_ = 0;
    std::uint32_t chipHz_ = 640000;
    std::uint32_t cpuHz_ = 10000000;
    double gain_ = 1.0;
    std::uint64_t chipClk_ = 0;
    std::uint64_t lastCpu_ = 0;
    std::uint32_t pos_ = 0;
    std::uint8_t fifoIn_ = 0;
    std::uint8_t reset_ = 1;
    std::uint8_t start_ = 1;
    std::uint8_t drq_ = 0;
    std::int32_t state_ = 0;
    std::int32_t clocksLeft_ = 0;
    std::uint16_t nibblesLeft_ = 0;
    std::uint8_t repeatCount_ = 0;
    std::int32_t postDrqState_ = 0;
    std::int32_t postDrqClocks_ = 0;
    std::uint8_t reqSample_ = 0;
    std::uint8_t lastSample_ = 0;
    std::uint8_t blockHeader_ = 0;
    std::uint8_t sampleRate_ = 0;
    std::uint8_t firstValidHeader_ = 0;
    std::uint32_t offset_ = 0;
    std::uint32_t repeatOffset_ = 0;
    // Picks one of the 16 rows of the ADPCM step table.
    ZSTATE_RANGE(0, 15) std::int8_t adpcmState_ = 0;
    std::uint8_t adpcmData_ = 0;
    std::int16_t sample_ = 0;
    std::int16_t lastLevel_ = 0;

    static constexpr std::size_t kMaxSteps = 1u << 20;

    UPD7759();

    void runTo(std::uint64_t cpuCycle);
    void advanceState();
    void updateOutput();

    // Pin operations; the board calls runTo up to the current cycle first.
    void setData(std::uint8_t phrase) { fifoIn_ = phrase; }
    void startPulse();
    void setReset(std::uint8_t level);
    // The board's reset: the sequencer idle, the phrase latch cleared, RESET and ST released high
    // and the chip's clock restarted with the processor's cycle count at 0. ROM, bank and gain
    // stay.
    void restart();
    void setGain(double gain);
    bool busy() const { return state_ != 0; }
    void installRom(const std::uint8_t* rom, std::uint64_t size);

private:
    ZSTATE_VISITOR(UPD7759);
    // The remainder of the last cycle-to-clock conversion, saved so that a loaded chip
    // continues exactly.
    std::uint64_t remainder_ = 0;
    std::uint64_t remBase_ = 0;
    std::uint32_t remChipHz_ = 0;
    std::uint32_t remCpuHz_ = 0;
    bool remValid_ = false;

    void clearSequencer();
    std::uint8_t romByte(std::uint32_t offset) const;
    std::uint8_t nextByte();
    void decodeNibble(int nibble);
};
