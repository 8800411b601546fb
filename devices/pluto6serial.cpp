/*
 * Translates between the program's serial traffic and the devices behind it, and passes on line
 * levels and interrupts. A CRC-framed message is gathered, checked and rebuilt with an 8-bit sum
 * for the device, whose reply is then given a CRC in place. Broadcasts are handled in two steps:
 * pluto6MdcesWatch() recognises one and sets a due time per device, and pluto6MdcesAnswer()
 * delivers the addresses as they fall due. Times are board cycles.
 */
#include "devices/pluto6serial.h"

#include "base/crc16.h"
#include "base/diagswitch.h"
#include "devices/cctalk.h"
#include "devices/duart68681.h"
#include "devices/sec.h"

#include <algorithm>
#include <cstdio>

namespace {

vorn::DiagSwitch gSecLog("SEC_LOG", vorn::EnvMeaning::Set);

constexpr uint8_t kAddressPoll = 253;
constexpr uint8_t kAddressClash = 252;

// The CRC of a ccTalk frame: destination and length, then header and data (the third byte, the
// source's place, carries the CRC's low byte).
uint16_t frameCrc(const uint8_t* f, int dataLength)
{
    uint16_t crc = pluto6CcCrc16(f, 2, 0);
    // The added 1 is the header, so a frame without data covers bytes 0, 1 and 3.
    return pluto6CcCrc16(f + 3, static_cast<std::size_t>(dataLength) + 1, crc);
}

} // namespace

uint16_t pluto6CcCrc16(const uint8_t* data, std::size_t n, uint16_t start)
{
    return vorn::crc16Ccitt(data, n, start);
}

void Pluto6Serial::pluto6CcCrcReceive(int device, uint8_t b)
{
    Z20CcTalkDevice* d = board ? board->ccDevice(device) : nullptr;
    const uint64_t now = board ? board->now() : 0;
    // A pause longer than gapLimit drops an unfinished frame, so the next byte starts a new one.
    if (now - ccCrcLastRx > gapLimit) {
        ccCrcLen = 0;
    }
    ccCrcLastRx = now;
    if (ccCrcLen < kCrcFrame) {
        ccCrcRx[ccCrcLen++] = b;
    }
    // Destination, length, CRC low byte, header and CRC high byte make 5 bytes beside the data.
    // The longest frame is 255 + 5 = 260 bytes, which fits kCrcFrame.
    if (ccCrcLen < 2 || ccCrcLen < ccCrcRx[1] + 5) {
        return;
    }
    const int length = ccCrcLen;
    ccCrcLen = 0;
    if (!d) {
        return;
    }
    const int dataLength = ccCrcRx[1];
    const uint16_t crc = frameCrc(ccCrcRx.data(), dataLength);
    const uint32_t t = static_cast<uint32_t>(now);
    if (ccCrcRx[0] != d->r.address || ccCrcRx[2] != static_cast<uint8_t>(crc) ||
        ccCrcRx[length - 1] != static_cast<uint8_t>(crc >> 8)) {
        // A frame for another address or with a wrong CRC reaches the device unaltered, and no CRC
        // reply is prepared for it.
        for (int i = 0; i < length; ++i) {
            d->receiveByte(ccCrcRx[i], t);
        }
        return;
    }
    std::array<uint8_t, kCrcFrame> plain = ccCrcRx;
    plain[2] = cctalk::kHostAddress;
    uint8_t sum = 0;
    for (int i = 0; i < length - 1; ++i) {
        sum = static_cast<uint8_t>(sum + plain[i]);
    }
    // The last byte makes the whole frame sum to 0 modulo 256: a sum of 0x2A gives 0xD6.
    plain[length - 1] = static_cast<uint8_t>(-sum);
    const uint8_t lengthBefore = d->r.txRemaining;
    const uint8_t readyBefore = d->r.replyReady;
    const uint8_t encrypted = d->r.encrypted;
    // The rebuilt frame is plain, so the flag is 0 while the device takes it, and its saved value
    // is put back afterwards.
    d->r.encrypted = 0;
    for (int i = 0; i < length; ++i) {
        d->receiveByte(plain[i], t);
    }
    d->r.encrypted = encrypted;
    // The device does not return whether it will answer, so that is judged by what the frame
    // changed in its reply state.
    if (d->r.txRemaining != lengthBefore || d->r.replyReady != readyBefore || (d->r.state & 1)) {
        ccCrcPlainReply = true;
    }
}

void Pluto6Serial::pluto6CcCrcReply(int channel)
{
    if (!ccCrcPlainReply || !board || ccCrcUnit < 0 || ccCrcUnit >= kDevices) {
        return;
    }
    Z20CcTalkDevice* d = board->ccDevice(ccCrcUnit);
    // The reply is altered where the device built it, so this has to happen once it is ready and
    // before its first byte leaves.
    if (!d || static_cast<int>(d->channel()) != channel || !d->isReady() || d->r.txIndex != 0) {
        return;
    }
    const int length = d->r.txRemaining;
    if (length < 5 || length > 30) {
        return;
    }
    uint8_t* f = d->r.scratch + cctalk::kReplyOffset;
    // The frame's own length byte may say more than was built; the CRC covers what was.
    const int dataLength = std::min<int>(f[1], length - 5);
    const uint16_t crc = frameCrc(f, dataLength);
    // A CRC of 0x1234 puts 0x34 in the source's place and 0x12 in the checksum's.
    f[2] = static_cast<uint8_t>(crc);
    f[length - 1] = static_cast<uint8_t>(crc >> 8);
    ccCrcPlainReply = false;
}

bool Pluto6Serial::pluto6MdcesWatch(int c, uint8_t b)
{
    if (!mdcesFitted || !board || c < 0 || c >= kChannels) {
        return false;
    }
    const uint64_t now = board->now();
    // True is returned only inside the quiet period, and such bytes are neither counted nor
    // summed.
    if (now < mdcesRxOff[c]) {
        return true;
    }
    if (now - mdcesLastRx[c] > gapLimit) {
        mdcesCount[c] = 0;
        mdcesSum[c] = 0;
    }
    mdcesLastRx[c] = now;
    // Four bytes are enough to recognise a broadcast; later ones only add to the sum and the
    // count.
    if (mdcesCount[c] < 4) {
        mdcesHead[c][mdcesCount[c]] = b;
    }
    mdcesSum[c] = static_cast<uint8_t>(mdcesSum[c] + b);
    ++mdcesCount[c];
    if (mdcesCount[c] < 2 || mdcesCount[c] < mdcesHead[c][1] + 5) {
        return false;
    }
    const auto head = mdcesHead[c];
    const uint8_t sum = mdcesSum[c];
    mdcesCount[c] = 0;
    mdcesSum[c] = 0;
    if (head[1] != 0 || sum != 0) {
        return false;
    }
    // An address poll goes to address 0, while a clash check names the one address whose holders
    // should answer.
    const bool poll = head[3] == kAddressPoll && head[0] == 0;
    const bool clash = head[3] == kAddressClash && head[0] != 0;
    if (!poll && !clash) {
        return false;
    }
    bool scheduled = false;
    for (int k = 0; k < kDevices; ++k) {
        Z20CcTalkDevice* d = board->ccDevice(k);
        if (!d || static_cast<int>(d->channel()) != c || !d->present() || d->r.encrypted || d->r.hwReset) {
            continue;
        }
        if (poll) {
            // Each device answers in a slot given by its address: address 3 is due after 480,000
            // cycles, or 12 ms.
            mdcesDue[c][k] = now + d->r.address * kAnswerSpacing;
            scheduled = true;
        } else if (d->r.address == head[0]) {
            uint32_t& seed = board->randomSeed();
            // Devices sharing an address need different delays, so each draws its own. The top
            // byte of the seed gives 0 to 255 units, at most 40,800,000 cycles, which is still
            // inside kPollQuiet.
            seed = seed * 134775813u + 1;
            mdcesDue[c][k] = now + (seed >> 24) * kAnswerSpacing;
            scheduled = true;
        }
    }
    if (scheduled) {
        mdcesRxOff[c] = now + kPollQuiet;
    }
    return false;
}

bool Pluto6Serial::pluto6MdcesAnswer(int c)
{
    if (!board || c < 0 || c >= kChannels) {
        return false;
    }
    const uint64_t now = board->now();
    for (int k = 0; k < kDevices; ++k) {
        uint64_t& due = mdcesDue[c][k];
        // Zero means no answer is pending. At most one device is served per call, the lowest index
        // first, and the others stay due for later calls.
        if (due == 0 || due > now) {
            continue;
        }
        due = 0;
        Z20CcTalkDevice* d = board->ccDevice(k);
        if (d) {
            board->toReceiver(c, d->r.address);
        }
        return true;
    }
    return false;
}

void Pluto6Serial::pluto6MdcesClear()
{
    for (auto& h : mdcesHead) {
        h.fill(0);
    }
    mdcesSum.fill(0);
    mdcesCount.fill(0);
    mdcesLastRx.fill(0);
    mdcesRxOff.fill(0);
    for (auto& d : mdcesDue) {
        d.fill(0);
    }
}

void Pluto6Serial::pluto6CcTalkRoute()
{
    if (!board) {
        return;
    }
    for (int h = 0; h < 2; ++h) {
        Z20CcTalkDevice* d = board->ccDevice(1 + h);
        // Both address fields are overwritten, and a configured address of 0 leaves the hopper as
        // it is.
        if (d && hopperAddress[h] != 0) {
            d->r.address = hopperAddress[h];
            d->r.defAddress = hopperAddress[h];
        }
    }
    duartRouted = true;
    board->routeCcTalkThroughDuart();
}

void Pluto6Serial::pluto6SecLines()
{
    Z20Sec* s = board ? board->sec() : nullptr;
    if (!s) {
        return;
    }
    if (board->secResetActive()) {
        // The data output and the log change only on entering reset, while the reset itself is
        // repeated on every call that finds the line active.
        if (s->enabled) {
            if (gSecLog.on()) {
                std::fputs("[SEC reset]\n", stderr);
            }
            s->dataOut = 1;
        }
        s->enabled = 0;
        s->reset(s->clk);
    } else if (!s->enabled) {
        s->enabled = 1;
        s->dataOut = 0;
        if (gSecLog.on()) {
            std::fputs("[SEC enabled]\n", stderr);
        }
    }
    // Both lines are inverted on their way to the unit. Data is set first so that clockIn() works
    // with the level belonging to this clock.
    s->dataIn = board->secDataLine() ? 0 : 1;
    s->clockIn(board->secClockLine() ? 0 : 1, static_cast<int32_t>(board->now()));
}

void Pluto6Serial::externalInterrupt(int n, int level, int vector)
{
    if (board->externalMasked(n) || board->atFlaggedReturn()) {
        return;
    }
    const uint8_t icr = board->interruptControl(n);
    // Slot 0 belongs to external interrupt 4 and slot 1 to external interrupt 2.
    int32_t& logged = unvectoredLogged[n == 4 ? 0 : 1];
    // Bit 7 of the control value allows the autovector. Without it nothing is raised, and the
    // message appears once per value; a raised interrupt sets the slot to -1, so a later lapse is
    // reported again.
    if (icr & 0x80) {
        board->raiseInterrupt(level, vector);
        logged = -1;
        return;
    }
    if (logged != icr) {
        logged = icr;
        std::fprintf(stderr, "[p6 %.6f pc %08X] EINT%d with ICR%d %02X: no autovector\n",
                     static_cast<double>(board->now()) / kClockHz, board->programCounter(), n, n, icr);
    }
}

void Pluto6Serial::pluto6ExternalInterrupts(int32_t cycles)
{
    if (!board) {
        return;
    }
    if (Z20Duart68681* d = board->duart()) {
        // The DUART advances first, so an interrupt that falls due within these cycles is seen in
        // this same call.
        d->tick(cycles);
        if (d->interruptPending()) {
            // Vectors 28 and 26 are 24 plus the level, the 68000 family's autovectors. This is
            // tested on every call, so a source still pending is raised again.
            externalInterrupt(4, 4, 28);
        }
    }
    if (board->secondSourcePending()) {
        externalInterrupt(2, 2, 26);
    }
}
