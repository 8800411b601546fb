// The spACE reel controller: nibble-serial command messages at 0x30, their replies, and the four
// stepper motors with their start, run and stop timing.
#include <algorithm>

#include "drivers/space.h"
#include "drivers/spacediag.h"

namespace {

// Assembles command bytes from nibble writes, acts on those whose checksum matches, and moves four
// reels by counting down cycle timers. A rising gate arms the receiver, the finished message goes
// to the command handler, and that sets each reel's remaining steps, direction and first delay
// while building the reply. The timed motion routine then turns each expired delay into a coil
// pattern, from which the position is derived. Replies go out one nibble per read, so reading the
// port changes state.
constexpr std::array<int, 8> kCoilSequence = {1, 3, 2, 6, 4, 12, 8, 9};
// Replayed from any starting phase, these patterns leave the rotor at phase 5, the index of 12 in
// kCoilSequence.
constexpr std::array<int, 7> kHomingPattern = {1, 2, 4, 8, 3, 6, 12};
// Phase offsets for a short move: two ahead, one back, then single steps. The first two together
// gain one half step, so only the second is counted.
constexpr std::array<int, 4> kShortForward = {2, -1, 1, 1};
constexpr std::array<int, 4> kShortBackward = {-2, 1, -1, -1};
constexpr std::array<int32_t, 4> kShortTime = {36000, 51000, 39000, 51000};
constexpr std::array<int32_t, 5> kAccelTime = {57000, 48000, 36000, 45000, 24000};
constexpr std::array<int32_t, 5> kDecelTime = {48000, 48000, 48000, 48000, 57000};
// Indexed by the phase difference modulo 8, giving the shorter way round. A difference of 4 is the
// opposite pole, which pulls neither way, so the reel stays put.
constexpr std::array<int, 8> kPhaseChange = {0, 1, 2, 3, 0, -3, -2, -1};
// Half steps per turn. It must stay a multiple of 8, because the coil phase is taken from the low
// three bits of the position.
constexpr int32_t kSteps = 96;
constexpr int32_t kCountStart = 9064;   // command 1's wait before the first step
constexpr int32_t kTargetStart = 36000; // command 8's
constexpr int32_t kHomingFirst = 27000, kHomingNext = 321000;
constexpr int32_t kLastShortStep = 120000;
// The longest message the buffer holds: header, 13 data bytes and more room than the checksum.
constexpr int kMaxDataBytes = 13;

} // namespace

// A zero lastGate means a gate already high at the next write counts as a rising edge and arms the
// receiver.
void SPACE::reelReset()
{
    nibbleCount = 0;
    message = {};
    reply = {};
    inIndex = bytesLeft = replyIndex = replyNibbles = replyPhase = sum = armed = lastGate = 0;
    stepsLeft = {};
    direction = {};
    stepTimer = {};
    driveMode = {1, 1, 1, 1};
    ramp = {};
    stepSize = {2, 2, 2, 2};
    stopPhase = {};
    stops = {16, 16, 16, 16};
    position = {};
    moving = 0;
}

// Each write carries one nibble in its upper half, low nibble of a byte first. The gate is sampled
// only here, so a low period without a write goes unnoticed.
void SPACE::reelNibbleIn(uint8_t v)
{
    spaceDiagReelWrite(*this, v);
    const uint8_t gate = memory[kGate];
    if (gate != 0 && lastGate == 0) {
        sum = 0;
        armed = 1;
        nibbleCount = inIndex = bytesLeft = 0;
    }
    lastGate = gate;
    if (!armed)
        return;
    const uint8_t nibble = static_cast<uint8_t>(v >> 4);
    if ((nibbleCount & 1) == 0) {
        message[inIndex] = nibble;
        if (nibbleCount == 0) {
            sum = 0;
            // Length nibbles 14 and 15 would wrap the count; such a message is never accepted.
            if (nibble > kMaxDataBytes) {
                armed = 0;
                nibbleCount = inIndex = bytesLeft = sum = 0;
                return;
            }
            // Data bytes plus header and checksum: a first nibble of 8 gives 10 bytes, or 20
            // writes.
            bytesLeft = static_cast<uint8_t>(nibble + 2);
        }
    } else {
        message[inIndex] = static_cast<uint8_t>((message[inIndex] & 0x0F) | (v & 0xF0));
        --bytesLeft;
        // The last byte is the checksum and stays out of the sum. A sum of zero is replaced by
        // 0xFF before comparison.
        if (bytesLeft != 0)
            sum = static_cast<uint8_t>(sum + message[inIndex]);
        else if (sum == 0)
            sum = 0xFF;
        ++inIndex;
    }
    ++nibbleCount;
    if (bytesLeft != 0)
        return;
    // One message per gate edge: later nibbles are ignored until the gate falls and rises again
    // across writes.
    armed = 0;
    const int command = message[0] >> 4;
    ++reelMessages[static_cast<size_t>(command)];
    if (message[static_cast<size_t>(inIndex - 1)] == sum) {
        ++reelMatched[static_cast<size_t>(command)];
        // The reply opens by echoing the accepted checksum.
        reply[0] = sum;
        reelCommand();
    }
    nibbleCount = inIndex = bytesLeft = sum = 0;
    spaceDiagReelMessage(*this);
}

// Runs one verified message. The default reply is 8 nibbles: checksum echo, header, one data byte
// and its own checksum; cases change the length or the data.
void SPACE::reelCommand()
{
    const uint8_t header = message[0];
    const auto d = [this](int i) { return message[static_cast<size_t>(i)]; };
    replyIndex = 0;
    replyNibbles = 8;
    replyPhase = 0;
    reply[1] = reply[3] = static_cast<uint8_t>((header & 0xF0) | 1);
    reply[2] = 0;
    // Moves of exactly 6 or 8 half steps, or any move in single half steps, use the short-move
    // pattern (mode 2); the others use the ramped one.
    const auto startMove = [this](int r, int32_t timer) {
        driveMode[r] = (stepsLeft[r] == 6 || stepsLeft[r] == 8 || stepSize[r] == 1) ? 2 : 1;
        stepTimer[r] = timer;
        ramp[r] = 0;
        moving = static_cast<uint8_t>(moving | 1 << r);
    };
    switch (header >> 4) {
    case 1:
        for (int r = 0; r < 4; ++r) {
            // A 15-bit count of full steps, with the top bit as direction: bytes 0x80, 0x05 mean
            // 10 half steps backward. Zero leaves that reel as it was.
            const int32_t count = (d(2 * r + 1) & 0x7F) << 8 | d(2 * r + 2);
            if (count == 0)
                continue;
            stepsLeft[r] = 2 * count;
            direction[r] = (d(2 * r + 1) & 0x80) ? -1 : 1;
            startMove(r, kCountStart);
        }
        break;
    case 2: stops = {16, 16, 16, d(1) == 0x62 ? 12 : 16}; break;
    case 4:
        if (reelsEnabled()) {
            for (int r = 0; r < 4; ++r)
                reply[static_cast<size_t>(2 + r)] =
                    static_cast<uint8_t>(position[r] == 0 ? 48 : position[r] / 2);
            replyNibbles = 14;
        } else {
            replyNibbles = 0;
        }
        break;
    case 8:
        for (int r = 0; r < 4; ++r) {
            const int32_t t = (d(2 * r + 1) & 0x0F) << 8 | d(2 * r + 2);
            const int32_t s = stops[r] == 0 ? 16 : stops[r];
            // Offset of the target within one stop. With 16 stops a stop is 6 half steps, so t =
            // 10 gives 20 % 6 = 2; from position 90 going forward, 8 half steps remain.
            stopPhase[r] = ((2 * t) % kSteps) % (kSteps / s);
            if (d(2 * r + 1) & 0x80) {
                stepsLeft[r] = (position[r] - stopPhase[r] + kSteps) % kSteps;
                direction[r] = -1;
            } else {
                stepsLeft[r] = (stopPhase[r] - position[r] + kSteps) % kSteps;
                direction[r] = 1;
            }
            startMove(r, kTargetStart);
        }
        break;
    case 9:
        spaceDiagReelStatus();
        if (reelsEnabled()) {
            for (int r = 0; r < 4; ++r)
                if (stepsLeft[r] != 0)
                    reply[2] = static_cast<uint8_t>(reply[2] | 1 << r);
        } else {
            replyNibbles = 0;
        }
        break;
    case 12: {
        const int32_t m = 2 * d(2);
        if (m == 0)
            break;
        for (int r = 0; r < 4; ++r) {
            if (!((d(1) >> r) & 1))
                continue;
            // Cuts the move to the next multiple of m past the stop phase. At position 20 with
            // phase 2 and m = 12, 18 % 12 = 6, so 6 half steps remain.
            stepsLeft[r] = (m - ((position[r] - stopPhase[r] + kSteps) % kSteps) % m) % m;
            if (stepsLeft[r] == 0)
                stepTimer[r] = 0;
        }
        break;
    }
    case 15:
        if (d(1) == 0) {
            reply[2] = 0x10;
        } else if (d(1) == 2) {
            for (int r = 0; r < 4; ++r) {
                stepTimer[r] = kHomingFirst;
                // Held until the last homing pattern, so command 9 reports the reel as busy
                // throughout.
                stepsLeft[r] = 7;
                ramp[r] = 0;
                driveMode[r] = 0;
            }
            moving = 0x0F;
        } else if (d(1) == 7) {
            stepSize.fill(d(2) != 0 ? 1 : 2);
        }
        break;
    default: break;
    }
    // The low nibble is the reply's data length: 8 nibbles give 1, 14 give 4.
    reply[1] = static_cast<uint8_t>((header & 0xF0) + (replyNibbles - 6) / 2);
    // Index of the checksum byte, 3 or 6, summing from the header but not the echo. With no reply
    // it is negative and nothing is written.
    const int k = (replyNibbles - 2) / 2;
    if (k > 0) {
        uint8_t total = 0;
        for (int i = 1; i < k; ++i)
            total = static_cast<uint8_t>(total + reply[static_cast<size_t>(i)]);
        reply[static_cast<size_t>(k)] = total;
    }
}

// Returns the next reply nibble in the upper half, low nibble first, and 0 once the reply is used
// up.
uint8_t SPACE::reelReplyRead()
{
    uint8_t v = 0;
    if (replyNibbles != 0) {
        const uint8_t b = reply[std::min<size_t>(replyIndex, reply.size() - 1)];
        const uint8_t low = static_cast<uint8_t>(b << 4), high = static_cast<uint8_t>(b & 0xF0);
        if (!sw.reelClocked) {
            // Reply lengths start even, so an even count left means the low half is due.
            if (replyNibbles & 1) {
                v = high;
                ++replyIndex;
            } else {
                v = low;
            }
            --replyNibbles;
        } else {
            const bool clock = (memory[kReplyClock] & 0x40) != 0;
            // The first nibble waits for the clock to be low; reads before that return 0 and
            // consume nothing. Afterwards the clock level picks the half.
            if (replyPhase == 0) {
                if (!clock) {
                    v = low;
                    --replyNibbles;
                    replyPhase = 1;
                }
            } else if (!clock) {
                v = low;
                --replyNibbles;
            } else {
                v = high;
                ++replyIndex;
                --replyNibbles;
            }
        }
    }
    // The override replaces only the returned value; the reply has still advanced.
    return sw.reel30 >= 0 ? static_cast<uint8_t>(sw.reel30) : v;
}

// Returns true when at least one reel's timer ran out. A reel takes at most one step per call and
// any overshoot is dropped, since the next delay is set afresh.
bool SPACE::reelMotion(int32_t cycles)
{
    if (moving == 0 && stepTimer[0] == 0 && stepTimer[1] == 0 && stepTimer[2] == 0 && stepTimer[3] == 0)
        return false;
    bool any = false;
    for (int r = 0; r < 4; ++r) {
        if (stepTimer[r] == 0)
            continue;
        stepTimer[r] -= cycles;
        if (stepTimer[r] > 0)
            continue;
        any = true;
        stepTimer[r] = 0;
        switch (driveMode[r]) {
        case 0: {
            const int i = std::clamp(ramp[r], 0, 6);
            reelStep(r, kHomingPattern[static_cast<size_t>(i)]);
            ++ramp[r];
            if (ramp[r] < 7)
                stepTimer[r] = kHomingNext;
            else
                stepsLeft[r] = 0;
            break;
        }
        case 2: {
            const int i = std::clamp(ramp[r], 0, 3);
            const int o = direction[r] > 0 ? kShortForward[static_cast<size_t>(i)]
                                           : kShortBackward[static_cast<size_t>(i)];
            reelStep(r, kCoilSequence[static_cast<size_t>((o + position[r]) & 7)]);
            stepTimer[r] = kShortTime[static_cast<size_t>(i)];
            if (ramp[r] > 0)
                --stepsLeft[r];
            // After the opening kick the index alternates between 2 and 3, both single steps but
            // with different delays.
            ramp[r] = ramp[r] < 3 ? ramp[r] + 1 : 2;
            if (stepsLeft[r] == 1)
                stepTimer[r] = kLastShortStep;
            else if (stepsLeft[r] == 0)
                stepTimer[r] = 0;
            break;
        }
        default: {
            if (stepsLeft[r] <= 0)
                break;
            // A single remaining half step is taken alone, so an odd distance does not overshoot.
            const int n = stepsLeft[r] > 1 ? stepSize[r] : 1;
            const int target = direction[r] == 1 ? position[r] + n : position[r] - n;
            reelStep(r, kCoilSequence[static_cast<size_t>(target & 7)]);
            stepsLeft[r] -= n;
            // From 20 half steps by twos, the delays speed up until 6 remain, then the ramp index
            // walks back down: 57000, 48000, 48000, stop.
            if (stepsLeft[r] > 6) {
                // Reached when command 12 lengthens a move whose ramp had already run below zero;
                // it restarts slowly.
                if (ramp[r] < 0) {
                    stepTimer[r] = 57000;
                    ++ramp[r];
                } else {
                    stepTimer[r] = kAccelTime[static_cast<size_t>(std::min(ramp[r], 4))];
                    if (ramp[r] < 4)
                        ++ramp[r];
                }
            } else if (stepsLeft[r] > 0) {
                stepTimer[r] = kDecelTime[static_cast<size_t>(std::clamp(ramp[r], 0, 4))];
                --ramp[r];
            }
            break;
        }
        }
        if (stepTimer[r] == 0)
            moving = static_cast<uint8_t>(moving & ~(1 << r));
    }
    return any;
}

// Derives movement from the energised coils, not from the requested step. A pattern outside the
// sequence changes nothing.
void SPACE::reelStep(int reel, int pattern)
{
    const auto it = std::find(kCoilSequence.begin(), kCoilSequence.end(), pattern);
    if (it == kCoilSequence.end())
        return;
    const int q = static_cast<int>(it - kCoilSequence.begin());
    const int p = position[reel] & 7;
    position[reel] =
        ((position[reel] + kPhaseChange[static_cast<size_t>((q - p) & 7)]) % kSteps + kSteps) % kSteps;
    const size_t r = static_cast<size_t>(reel);
    // The display counts the opposite way round: position 10 shows as 86, and 0 stays 0.
    reels.pos[r] = (kSteps - position[reel]) % kSteps;
    reels.reelpos[r] = static_cast<uint8_t>(reels.pos[r]);
    reels.changed[r] = 1;
}
