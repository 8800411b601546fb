// The MPU4 board's links beyond its parallel ports: the datapak's sound-card commands, the
// trackball of video cabinets, the plasma display link, the reels' stop and bounce, and the
// status lines the host shows.
#include <bit>
#include <cstdio>
#include <string>

#include "base/diagswitch.h"
#include "base/trackball.h"
#include "drivers/mpu4.h"

// Each link is a short step over state kept in the board object. A datapak packet is turned into
// calls on the sound manager, or reads and edits of its voice slots, and the return value is the
// reply length. Trackball polling turns cursor travel into two 2-bit phases and speed bits, which
// trackballPins later encodes as pin levels, so the pins change only as polls run. The plasma link
// is driven by clock edges: rising edges assemble a byte for the display's serial chip, falling
// edges fetch one bit back and may raise a PIA interrupt.
bool mpu4LogOn();

namespace {

// Either this switch or the shared state's logging flag turns the trackball trace on.
vorn::DiagSwitch trackballLog("TAMB_TRACKBALL_LOG", vorn::EnvMeaning::Set);

// The slot can be empty, and the voice in it must also name this channel. There is no range check,
// so callers pass a valid slot index.
bool channelPlaying(const Z20SoundManager& sm, int channel)
{
    const Z20SoundManager::Voice* v = sm.slot[static_cast<size_t>(channel)];
    return v && v->state == 3 && v->ch == channel;
}

} // namespace

bool MPU4_20::settleReels(bool bounce)
{
    return reels.settleTickWithSounds(bounce, fx);
}

int MPU4_20::datapakCommand(int length, const uint8_t* message, uint8_t* reply)
{
    // A zero return means no reply. Otherwise the caller's buffer needs room for two bytes.
    if (length < 1 || !message || !reply)
        return 0;
    // Bytes past the end of a short packet read as 0, so the cases below need no length checks of
    // their own.
    auto at = [&](int i) -> int { return i < length ? message[i] : 0; };
    switch (message[0]) {
    case 0x71: {
        if (at(1) != 4)
            return 0;
        const int row = sm.map[static_cast<size_t>(at(3))];
        const int voice = at(5);
        // Row 0 goes out as an all-zero phrase call. A row above 399 or a voice above 7 plays
        // nothing, yet is still acknowledged.
        if (row == 0) {
            sm.playPhrase(0, 0, 0, 0, 0);
        } else if (row <= 399 && voice <= 7) {
            sm.playPhrase(row, voice, at(2) == 0xFF ? 1 : 0, 0, at(4));
        }
        reply[0] = 'X';
        return 1;
    }
    case 0x72: {
        const int ch = at(2);
        if (ch < 8) {
            Z20SoundManager::Voice* v = sm.slot[static_cast<size_t>(ch)];
            // Only a voice in state 3 on its own channel is moved to state 4; for an idle channel
            // the command changes nothing but is still answered.
            if (v && v->state == 3 && v->ch == ch) {
                v->state = 4;
                v->loop = 0;
                v->busy = 0;
            }
        }
        reply[0] = 'X';
        return 1;
    }
    case 0x74: {
        uint8_t bits = 0;
        // Channels 1 to 4 map to bits 0 to 3, so channels 1 and 3 playing gives 0x05.
        for (int k = 1; k <= 4; ++k)
            if (channelPlaying(sm, k))
                bits |= static_cast<uint8_t>(1u << (k - 1));
        reply[0] = 'X';
        reply[1] = bits;
        return 2;
    }
    case 0x75:
        reply[0] = 'X';
        reply[1] = at(2) == 0 ? 15 : 0;
        return 2;
    default: return 0;
    }
}

void MPU4_20::pollTrackball()
{
    TrackballState& in = trackballState();
    const int32_t s = in.resolution;
    const int32_t limit = in.resolution500;
    in.polls += 1;
    int32_t (*const reader)() = in.captureCallback.load();
    const int32_t p = reader ? reader() : -1;
    // Speed is rebuilt on each poll, so the speed pins drop again unless this poll finds a long
    // distance.
    tbSpeed = 0;
    // Without a reader, or on a recentre request, the last positions jump to the cursor. Travel
    // gathered meanwhile is dropped instead of being played out as steps later.
    if (tbRecentre || p == -1) {
        tbLastX = tbLogX = in.totalX;
        tbLastY = tbLogY = in.totalY;
        tbLatchX = tbLatchY = tbKeyX = tbKeyY = 0;
        tbRecentre = 0;
        return;
    }
    const bool log = trackballLog.on() || in.logging;

    // Arrow keys move the shared cursor a step at a time; a reversal latches the new direction.
    auto keyAxis = [&](bool minus, bool plus, vorn::AtomicField<int32_t>& cursor, int32_t& last, int32_t& key,
                       int32_t& latch) {
        // Both keys down count as none. On release the remaining travel is discarded, so motion
        // stops at once.
        if (minus == plus) {
            if (key != 0) {
                last = cursor;
                key = 0;
            }
            return false;
        }
        const int32_t dir = minus ? -1 : 1;
        // A reversal spends this poll on clearing pending travel; the cursor moves the new way
        // from the next poll.
        if (key == -dir) {
            latch = dir;
            last = cursor;
        } else {
            cursor += dir * s;
        }
        key = dir;
        return true;
    };
    const bool keyX = keyAxis(in.left, in.right, in.totalX, tbLastX, tbKeyX, tbLatchX);
    const bool keyY = keyAxis(in.up, in.down, in.totalY, tbLastY, tbKeyY, tbLatchY);
    auto driftAxis = [&](int32_t cursor, int32_t& last, int32_t& latch, const char* name) {
        int32_t dir = 0;
        if (cursor >= last + s)
            dir = 1;
        else if (cursor <= last - s)
            dir = -1;
        if (dir == 0) {
            // Less than one step of travel clears the latch. A full step against the latched
            // direction discards the backlog, so the ball does not first run out the old distance.
            latch = 0;
        } else if (latch == -dir) {
            latch = 0;
            last = cursor;
            if (log)
                std::fprintf(stderr, "[TRACKBALL] Reset%s\n", name);
        } else {
            latch = dir;
        }
    };
    if (!keyX)
        driftAxis(in.totalX, tbLastX, tbLatchX, "X");
    if (!keyY)
        driftAxis(in.totalY, tbLastY, tbLatchY, "Y");

    // One copy of each axis keeps direction, distance and trace consistent, even if the shared
    // cursor changes during the poll.
    const int32_t X = in.totalX, Y = in.totalY;
    // Bits 1, 2, 4 and 8 mean left, right, up and down, and diagonals are sums, such as 5 for up
    // and left.
    int32_t d = 0;
    if (X >= tbLastX + s)
        d |= 2;
    else if (X <= tbLastX - s)
        d |= 1;
    if (Y >= tbLastY + s)
        d |= 8;
    else if (Y <= tbLastY - s)
        d |= 4;
    if (log && p > 0 && (X != tbLogX || Y != tbLogY)) {
        std::fprintf(stderr, "[TRACKBALL] Cursor %d %d Old %d %d Last %d %d Diff %d %d Dir %d\n", X, Y,
                     tbLogX, tbLogY, tbLastX, tbLastY, X - tbLogX, Y - tbLogY, d);
        tbLogX = X;
        tbLogY = Y;
    }
    // A change of direction costs one poll without a step. Clearing tbDir lets the next poll
    // accept the new direction, and the travel stays pending.
    if (tbDir != 0 && tbDir != d) {
        if (log)
            std::fprintf(stderr, "[TRACKBALL] Deferred\n");
        tbDir = 0;
        return;
    }
    int v = 1;
    const char* name = nullptr;
    auto towards = [](int32_t& last, int32_t cursor, int32_t step) { last += cursor > last ? step : -step; };
    switch (d) {
    case 1:
    case 2:
    case 4:
    case 8: {
        const bool xAxis = d <= 2;
        const int32_t dist = d == 1 ? tbLastX - X : d == 2 ? X - tbLastX : d == 4 ? tbLastY - Y : Y - tbLastY;
        int32_t a = s;
        // With s 10, limit 50 and last X 100, a cursor at 130 moves both phases by 1 and last X to
        // 110. At 160 they move by 2 and last X becomes 120.
        if (dist > limit) {
            v = 2;
            a = 2 * s;
            tbSpeed = 12;
        }
        const int sa = (d == 1 || d == 4) ? -1 : 1; // tbA direction
        const int sb = (d == 1 || d == 8) ? -1 : 1; // tbB direction
        // The mask wraps both ways: 0 minus 1 becomes 3.
        tbA = static_cast<uint8_t>((tbA + sa * v) & 3);
        tbB = static_cast<uint8_t>((tbB + sb * v) & 3);
        if (xAxis)
            tbLastX += d == 1 ? -a : a;
        else
            tbLastY += d == 4 ? -a : a;
        name = d == 1 ? "Left speed" : d == 2 ? "Right speed" : d == 4 ? "Up speed" : "Down speed";
        break;
    }
    case 5:
    case 6:
    case 9:
    case 10: {
        // The first axis tested sets the speed and doubles both the phase step and its own
        // axis step; the second overrides the speed and doubles only its own axis step.
        const bool xFirst = d == 5 || d == 10;
        int32_t ax = s, ay = s;
        const int32_t distX = X > tbLastX ? X - tbLastX : tbLastX - X;
        const int32_t distY = Y > tbLastY ? Y - tbLastY : tbLastY - Y;
        if (xFirst) {
            if (distX > limit) {
                tbSpeed = 4;
                v = 2;
                ax = 2 * s;
            }
            if (distY > limit) {
                tbSpeed = 8;
                ay = 2 * s;
            }
        } else {
            if (distY > limit) {
                tbSpeed = 8;
                v = 2;
                ay = 2 * s;
            }
            if (distX > limit) {
                tbSpeed = 4;
                ax = 2 * s;
            }
        }
        // A diagonal turns one phase only, because the two straight moves cancel on the other:
        // left lowers both, up lowers tbA and raises tbB, so up-left leaves just tbA falling.
        if (d == 5)
            tbA = static_cast<uint8_t>((tbA - v) & 3);
        else if (d == 6)
            tbB = static_cast<uint8_t>((tbB + v) & 3);
        else if (d == 9)
            tbB = static_cast<uint8_t>((tbB - v) & 3);
        else
            tbA = static_cast<uint8_t>((tbA + v) & 3);
        towards(tbLastX, X, ax);
        towards(tbLastY, Y, ay);
        name = d == 5 ? "Up Left" : d == 6 ? "Up Right" : d == 9 ? "Down Left" : "Down Right";
        break;
    }
    default: tbDir = 0; return;
    }
    if (log)
        std::fprintf(stderr, "[TRACKBALL] %s %d %d %d %d %d TrackX %d TrackY %d\n", name, v, tbLastX, tbLastY,
                     X, Y, tbA, tbB);
    tbDir = d;
}

uint8_t MPU4_20::trackballPins() const
{
    // Neighbouring entries differ in one bit, including the wrap from 3 to 0, so a single step
    // changes one pin per phase and the order shows the direction.
    static constexpr uint8_t kA[4] = {0x00, 0x40, 0x50, 0x10};
    static constexpr uint8_t kB[4] = {0x00, 0x20, 0xA0, 0x80};
    return static_cast<uint8_t>(kA[tbA & 3] | kB[tbB & 3] | (tbSpeed & 0x0C));
}

void MPU4_20::plasmaClock(int level, int previous)
{
    if (level && !previous) {
        // Board to plasma: start bit, then eight bits least significant first, then a stop.
        const int data = ic3.ca2;
        switch (plasmaCount) {
        // The first rising edge only arms the receiver. State 1 then waits for a low start bit,
        // and states 2 to 9 take the data bits.
        case 0: plasmaCount = 1; break;
        case 1:
            if (!data)
                plasmaCount = 2;
            break;
        // The stop bit's level is not checked. Returning to 1 makes the receiver ready for the
        // next start bit.
        case 10: {
            plasmaCount = 1;
            if (mpu4LogOn())
                std::fprintf(stderr, "[MPU4] plasma link byte %02x @ %05x\n", plasmaShift,
                             static_cast<unsigned>((uint32_t{page} << 16) + pc));
            if (plasmaScc)
                plasmaScc->receiveA(plasmaShift);
            break;
        }
        default:
            ++plasmaCount;
            // Bits enter at the top and move down, so after eight shifts the first is in bit 0 and
            // nothing of the previous byte remains.
            plasmaShift = static_cast<uint8_t>((plasmaShift >> 1) | (data ? 0x80 : 0));
            break;
        }
    } else if (!level && previous) {
        // Plasma to board.
        const int bit = plasmaScc ? plasmaScc->linkTxBit() : 1;
        const uint8_t old = ic3.cb2;
        ic3.cb2 = static_cast<uint8_t>(bit);
        ic3.cb2in = static_cast<uint8_t>(bit);
        // The active edge (control bit 4: rising) sets the CB2 flag.
        const bool rising = (ic3.crb & 0x10) != 0;
        // The flag needs a real level change on the selected edge, and control bit 5 clear, which
        // makes CB2 an input.
        if (old != bit && (rising ? bit == 1 : bit == 0) && !(ic3.crb & 0x20)) {
            ic3.crb |= 0x40;
            ic3.updateIrqB();
        }
    }
}

std::string MPU4_20::statusLine() const
{
    char buf[160];
    // A and B are the high and low halves of dd, and DP is likewise taken from the high byte of
    // its word.
    std::snprintf(buf, sizeof buf,
                  "PC=%04X A=%02X B=%02X X=%04X Y=%04X U=%04X S=%04X CC=%02X DP=%02X page=%d", pc & 0xFFFF,
                  (dd >> 8) & 0xFF, dd & 0xFF, x & 0xFFFF, y & 0xFFFF, u & 0xFFFF, s & 0xFFFF, cc,
                  (dp >> 8) & 0xFF, page);
    return buf;
}

std::string MPU4_20::debugStatus() const
{
    char buf[400];
    // Time adds the owed cycles to the running total before dividing by the clock rate. Only the
    // first four reels are shown.
    std::snprintf(
        buf, sizeof buf,
        "t=%.2fs PC=%04X page=%d reel %d hopper %d led %d ext %d snd %d lvd %d proto %d strobe %d en %d "
        "ic7 %02X irqs %d pia %05X ptm %02X/%02X reels %d %d %d %d",
        static_cast<double>(cycles64 + static_cast<uint64_t>(owedCycles_)) / kClock, pc & 0xFFFF, page,
        reelType, hopperType, ledType, extenderType, soundType, lvdType, protocol, strobe.bits, strobe.enable,
        ic7Last, irqs, piaIrq, ptm.status & 0xFF, ptm2.status & 0xFF, reels.r[0].pos, reels.r[1].pos,
        reels.r[2].pos, reels.r[3].pos);
    return buf;
}
