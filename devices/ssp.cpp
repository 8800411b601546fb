/*
 * Plays the validator's side of a serial link. receive undoes the doubling of 0x7F and finds frame
 * starts, take stores and checks the bytes, and a good frame for this address goes to
 * handleCommand, which answers through sendReply. Notes move through noteState one step per poll,
 * so the host learns of an inserted note and its outcome in successive polls. The last reply stays
 * in tx so that it can be repeated.
 */
#include "devices/ssp.h"

#include <algorithm>

namespace {

constexpr uint8_t kStx = 0x7F;
constexpr uint8_t kOk = 0xF0;

// The setup block: unit type 0, firmware "0110", country "GBP", value multiplier 1, three
// channels worth 5, 10 and 20, each in security level 2.
constexpr std::array<uint8_t, 46> kSetup = [] {
    std::array<uint8_t, 46> b{0x00, 0x30, 0x31, 0x31, 0x30, 0x47, 0x42, 0x50,
                              0x00, 0x00, 0x01, 0x03, 0x05, 0x0A, 0x14};
    // The initialiser leaves every byte after the first fifteen at zero, so only the nonzero ones
    // are set here.
    b[26] = b[27] = b[28] = b[45] = 0x02;
    return b;
}();

} // namespace

// Works from the highest bit down, so the byte enters at the top of the register. Starting from 0,
// byte 0x01 is shifted up to bit 15 and gives 0x8005.
uint16_t Z20Ssp::crcStep(uint16_t crc, uint8_t byte)
{
    crc = static_cast<uint16_t>(crc ^ (byte << 8));
    for (int i = 0; i < 8; ++i)
        crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    return crc;
}

uint16_t Z20Ssp::crc(const uint8_t* bytes, int length)
{
    uint16_t c = 0xFFFF;
    for (int i = 0; i < length; ++i)
        c = crcStep(c, bytes[i]);
    return c;
}

void Z20Ssp::reset()
{
    rx.fill(0);
    left = 0;
    count = 0;
    address = 0;
    lastTime = 0;
    pair = 0;
    crcErr = 0;
    // Sequence bit 1 counts as already seen, so a first frame carrying 0 is taken as new. The
    // frame, reply and drop counters are not cleared.
    lastSeq = 1;
    wasReset = 1;
    serial = {0x12, 0x34, 0x56, 0x78};
    rejectCode = 0x10;
    notePending = 0;
    channel = 0;
    noteState = 0;
    changed = 1;
    displayOn = 0;
    inhibits = 0;
    enabled = 0;
}

void Z20Ssp::openFrame()
{
    rx[0] = kStx;
    count = 1;
    left = 3; // address, length, then the length is known
    crcLo = crcHi = 0xFF;
    crcErr = 0;
}

// Bytes outside a frame are ignored until a 0x7F opens one. Inside a frame a 0x7F is held back,
// because only the next byte tells whether it is data or a new start.
void Z20Ssp::receive(uint8_t byte, uint32_t time)
{
    lastTime = time;
    if (pair) {
        pair = 0;
        if (byte != kStx) {
            // A lone 0x7F inside a frame starts the next one; this byte is its first.
            openFrame();
            take(byte);
            return;
        }
        take(byte);
        return;
    }
    if (byte == kStx) {
        // With only the start byte stored, another 0x7F simply opens the frame again.
        if (left > 0 && count > 1) {
            pair = 1;
            return;
        }
        openFrame();
        return;
    }
    if (left > 0)
        take(byte);
}

void Z20Ssp::take(uint8_t byte)
{
    if (count >= kRx) {
        // Longer than the buffer holds: the frame is dropped whole, never written past the end.
        ++dropped;
        // With nothing expected, the rest of the long frame is ignored up to the next 0x7F. A
        // frame takes its length plus 5 bytes, so 251 is the longest that fits.
        left = 0;
        count = 0;
        return;
    }
    rx[static_cast<size_t>(count)] = byte;
    const int at = count++;
    if (at == 1) {
        seq = byte >> 7;
        frameAddr = byte & 0x7F;
    }
    // The count includes this byte because it is taken off below: length 1 sets 4, leaving 3 for
    // the command and the CRC.
    if (at == 2)
        left = byte + 2 + 1; // this byte, the data, two CRC bytes
    // At the address byte this is still the previous frame's length, which does no harm: position
    // 1 passes the test below for any length. The CRC covers the address through the last data
    // byte, not the start byte.
    const int length = rx[2];
    if (at >= 1 && at <= length + 2) {
        const uint16_t c = crcStep(static_cast<uint16_t>(crcHi << 8 | crcLo), byte);
        crcLo = static_cast<uint8_t>(c);
        crcHi = static_cast<uint8_t>(c >> 8);
    } else if (at == length + 3) {
        crcErr |= byte != crcLo;
    } else if (at == length + 4) {
        crcErr |= byte != crcHi;
    }
    if (--left > 0)
        return;
    // A frame for another address or with a wrong CRC gets no answer.
    if (frameAddr == address && !crcErr)
        handleCommand();
    left = 0;
    count = 0;
    crcErr = 0;
}

// Only one note can wait; a second one inserted before the next poll replaces the channel.
void Z20Ssp::insertNote(int c)
{
    notePending = 1;
    channel = static_cast<uint8_t>(c);
}

void Z20Ssp::handleCommand()
{
    ++frames;
    const uint8_t command = rx[3];
    // A repeated sequence bit means the host missed the reply, so the stored one is sent again and
    // the command is not run twice; a poll's events would otherwise be lost. Command 0x11 is
    // exempt because it restarts the sequence.
    if (seq == lastSeq && command != 0x11) {
        ++replies;
        if (send && lastLen > 0)
            send(tx.data(), lastLen);
        return;
    }
    lastSeq = seq;
    const uint8_t* data = rx.data() + 4;
    switch (command) {
    case 0x01:
        wasReset = 1;
        sendReply(kOk, 0, nullptr);
        break;
    case 0x02:
        // Low byte first: 07 00 accepts channels 1 to 3.
        inhibits = static_cast<uint16_t>(data[0] | data[1] << 8);
        changed = 1;
        sendReply(kOk, 0, nullptr);
        break;
    case 0x03:
    case 0x04:
        changed = 1;
        displayOn = command == 0x03;
        sendReply(kOk, 0, nullptr);
        break;
    case 0x05: sendReply(kOk, static_cast<int>(kSetup.size()), kSetup.data()); break;
    case 0x06: sendReply(kOk, 0, nullptr); break;
    case 0x07: {
        int n = 0;
        if (wasReset) {
            ev[static_cast<size_t>(n++)] = 0xF1;
            wasReset = 0;
        }
        if (!enabled)
            ev[static_cast<size_t>(n++)] = 0xE8;
        // Runs before the check for a new note, so a note is announced in one poll and its outcome
        // begins in the next. An accepted one on channel 2 gives EF 02, then EE 02 CC, then EB; a
        // refused one gives EF 02, then ED, then EC E8.
        switch (noteState) {
        case 1:
            ev[static_cast<size_t>(n++)] = 0xEE;
            ev[static_cast<size_t>(n++)] = channel;
            ev[static_cast<size_t>(n++)] = 0xCC;
            rejectCode = 0;
            noteState = 2;
            break;
        case 2:
            ev[static_cast<size_t>(n++)] = 0xEB;
            noteState = 0;
            break;
        case 4:
            ev[static_cast<size_t>(n++)] = 0xED;
            noteState = 5;
            break;
        case 5:
            ev[static_cast<size_t>(n++)] = 0xEC;
            ev[static_cast<size_t>(n++)] = 0xE8;
            noteState = 0;
            break;
        case 6:
            ev[static_cast<size_t>(n++)] = 0xE8;
            noteState = 0;
            break;
        default: break;
        }
        if (notePending) {
            ev[static_cast<size_t>(n++)] = 0xEF;
            ev[static_cast<size_t>(n++)] = channel;
            notePending = 0;
            // The range test comes first because channel 0 would give a negative shift.
            const bool accepted = channel >= 1 && channel <= 16 && (inhibits >> (channel - 1)) & 1;
            noteState = accepted ? 1 : 4;
        }
        sendReply(kOk, n, ev.data());
        break;
    }
    case 0x08:
        if (noteState == 1) {
            // Works only between the announcement and the poll that would credit the note; the
            // next poll then starts the rejection.
            noteState = 4;
            sendReply(kOk, 0, nullptr);
        }
        break;
    case 0x09:
    case 0x0A:
        enabled = command == 0x0A;
        sendReply(kOk, 0, nullptr);
        break;
    case 0x0C: sendReply(kOk, 4, serial.data()); break;
    case 0x11:
        // The next frame is expected to carry sequence bit 0.
        lastSeq = 1;
        sendReply(kOk, 0, nullptr);
        break;
    case 0x17: sendReply(kOk, 1, &rejectCode); break;
    default: sendReply(0xF2, 0, nullptr); break;
    }
}

void Z20Ssp::sendReply(uint8_t code, int length, const uint8_t* data)
{
    // Six bytes go to the start, address, length, code and CRC, leaving 54 for data; the 46-byte
    // setup block fits. Length 0 permits a null data pointer.
    length = std::clamp(length, 0, kTx - 6);
    tx[0] = kStx;
    tx[1] = static_cast<uint8_t>(seq << 7 | frameAddr);
    tx[2] = static_cast<uint8_t>(length + 1);
    tx[3] = code;
    for (int i = 0; i < length; ++i)
        tx[static_cast<size_t>(4 + i)] = data[i];
    // Covers the address, length, code and data, as on receipt, and is sent low byte first.
    const uint16_t c = crc(tx.data() + 1, length + 3);
    tx[static_cast<size_t>(4 + length)] = static_cast<uint8_t>(c);
    tx[static_cast<size_t>(5 + length)] = static_cast<uint8_t>(c >> 8);
    lastLen = length + 6;
    left = 0;
    ++replies;
    if (send)
        send(tx.data(), lastLen);
}
