// The 68340's serial module: two MC68681-style channels paced a character at a time, the link
// queues and reply delivery the boards feed, and the built-in Barbus responder.
#include "cpu/mc68340.h"

#include "base/crc16.h"

#include <cstdio>

namespace {

// ACR bit 7 picks the row and half of the clock select register the column, the high nibble for
// the receiver and the low one for the transmitter. A value of 0xCC gives 38400 both ways with the
// bit clear and 19200 with it set.
constexpr int kBaud[2][16] = {
    {50, 110, 134, 200, 300, 600, 1200, 1050, 2400, 4800, 7200, 9600, 38400, 76800, 62500, 1000000},
    {75, 110, 134, 150, 300, 600, 1200, 2000, 2400, 4800, 1800, 9600, 19200, 38400, 62500, 1000000},
};

// Status, interrupt and output-port bits.
constexpr uint8_t kRxRdy = 0x01, kFfull = 0x02, kTxRdy = 0x04, kTxEmt = 0x08, kOverrun = 0x10;

} // namespace

// Registers, FIFOs, link queues and pending replies are cleared in either case; keepConfiguration
// saves only mcr and the four responder and reel values. Hooks, baudTiming and cpuHzPtr are not
// touched, so they stay as the board set them.
void serial_module::reset(bool keepConfiguration)
{
    const uint16_t keptMcr = mcr;
    const int32_t keptOpto = opto, keptRoto = roto, keptRoto2 = roto2, keptReelpos = reelpos;
    mr1a = mr1b = mr2a = mr2b = 0;
    csra = csrb = sra = srb = cra = crb = 0;
    tba = tbb = rba = rbb = 0;
    rtsa = rtsb = 0;
    messageA = messageB = false;
    ilr = ivr = acr = ipcr = ier = isr = opcr = op = ip = 0;
    mcr = 0;
    RxA = RxB = TxA = TxB = false;
    transmitA = delayA = transmitB = delayB = false;
    txa = txb = 0;
    lenA = lenB = 0;
    buffposA = buffposB = 0;
    send_countA = send_posA = send_delayA = 0;
    send_countB = send_posB = send_delayB = 0;
    fifo_countA = fifo_countB = 0;
    total = 0;
    txaCyc = sendDelayACyc = txbCyc = 0;
    linkWrA = linkRdA = linkWrB = linkRdB = 0;
    linkActiveA = linkActiveB = false;
    linkDelayACyc = linkDelayBCyc = 0;
    opto = 30;
    roto = 1;
    roto2 = 30;
    reelpos = 94;
    if (keepConfiguration) {
        mcr = keptMcr;
        opto = keptOpto;
        roto = keptRoto;
        roto2 = keptRoto2;
        reelpos = keptReelpos;
    }
}

int serial_module::baudRate(uint8_t csr, int receiver) const
{
    const int nibble = receiver ? csr >> 4 : csr & 15;
    return kBaud[(acr >> 7) & 1][nibble];
}

int serial_module::baudRateA(int receiver) const
{
    return baudRate(csra, receiver);
}

int serial_module::baudRateB(int receiver) const
{
    return baudRate(csrb, receiver);
}

int32_t serial_module::characterCycles(int channel, bool receiver) const
{
    const uint8_t mr1 = channel ? mr1b : mr1a;
    const uint8_t mr2 = channel ? mr2b : mr2a;
    // The 7 is a start bit, a stop bit and five data bits; MR1 adds up to three data bits and a
    // parity bit, MR2 bit 3 a second stop bit. Eight data bits without parity make 10, which at 16
    // MHz and 9600 baud is 16666 cycles.
    const uint64_t bits = 7u + (mr1 & 3u) + ((mr1 & 0x10) ? 0u : 1u) + ((mr2 & 0x08) ? 1u : 0u);
    const uint64_t hz = cpuHzPtr ? *cpuHzPtr : 16000000u;
    int baud = channel ? baudRateB(receiver) : baudRateA(receiver);
    if (baud == 0)
        baud = 1;
    const uint64_t c = bits * hz / static_cast<uint64_t>(baud);
    return c > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(c);
}

// ---- receive
// ------------------------------------------------------------------------------------------------

void serial_module::pushFifoA(uint8_t byte, bool log)
{
    if (log && m68340Switches().serialRxLog)
        std::fprintf(stderr, "[RX] %02x fifo %d sra %02x rxa %d\n", byte, fifo_countA, sra, RxA ? 1 : 0);
    // The count is 0 to 3 on entry, so slot 3 is the highest one written. It is held at 3 below,
    // or a further byte would land outside the four slots.
    fifoA[fifo_countA] = byte;
    isr |= 0x02;
    sra |= kRxRdy;
    ++fifo_countA;
    // The pin is active low, so a waiting character pulls op bit 4 down when opcr assigns it;
    // popA() raises it again once the FIFO is empty.
    if (opcr & 0x10)
        op &= ~0x10;
    if (fifo_countA > 2)
        sra |= kFfull;
    if (fifo_countA > 3)
        fifo_countA = 3;
}

// Returns how many characters were waiting before this one, a number that sendReplyA() passes on.
int serial_module::receiveA(uint8_t byte)
{
    const int before = fifo_countA;
    pushFifoA(byte, true);
    return before;
}

// Serves two kinds of caller. With lineRules the interrupt follows MR1B and an overrun is
// reported; without them each byte raises the interrupt, and setsOp lets it drive the pin as well.
void serial_module::pushFifoB(uint8_t byte, bool setsOp, bool lineRules)
{
    fifoB[fifo_countB] = byte;
    srb |= kRxRdy;
    ++fifo_countB;
    if (!lineRules) {
        isr |= 0x20;
        if (setsOp && (opcr & 0x20))
            op &= ~0x20;
    } else if (!(mr1b & 0x40) || fifo_countB > 2) {
        // With MR1B bit 6 set the interrupt waits for the third character; with it clear each
        // character raises it.
        isr |= 0x20;
    }
    if (fifo_countB > 2)
        srb |= kFfull;
    if (fifo_countB > 3) {
        if (lineRules)
            srb |= kOverrun;
        fifo_countB = 3;
    }
}

void serial_module::receiveB(uint8_t byte)
{
    // A disabled receiver or local loopback (MR2B bit 7) ignores the line. pushReceiveB() goes
    // round both tests.
    if (RxB && !(mr2b & 0x80))
        pushFifoB(byte, false, true);
}

void serial_module::pushReceiveB(uint8_t byte)
{
    pushFifoB(byte, true, false);
}

bool serial_module::queueReceiveA(uint8_t byte)
{
    if (!RxA || (mr2a & 0x80))
        return false;
    // One slot stays free, so the ring holds at most kBuffer - 1 characters. Equal indexes thus
    // mean empty, with linkActiveA clear.
    const uint8_t next = static_cast<uint8_t>((linkWrA + 1) % kBuffer);
    // A full ring refuses rather than overwriting characters not yet delivered.
    if (linkActiveA && next == linkRdA) {
        m68340Counters().linkBytesDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    linkBufA[linkWrA] = byte;
    linkWrA = next;
    linkActiveA = true;
    return true;
}

// Keeps the same ring rules as queueReceiveA(), including the free slot; false means that the byte
// was not taken.
bool serial_module::queueReceiveB(uint8_t byte)
{
    if (!RxB || (mr2b & 0x80))
        return false;
    const uint8_t next = static_cast<uint8_t>((linkWrB + 1) % kBuffer);
    if (linkActiveB && next == linkRdB) {
        m68340Counters().linkBytesDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    linkBufB[linkWrB] = byte;
    linkWrB = next;
    linkActiveB = true;
    return true;
}

// Copies a reply into the send buffer, doubling each 0x7F after the first byte so that it cannot
// pass for the start of a frame: 7F 12 7F 05 becomes 7F 12 7F 7F 05, and 5 is returned.
int serial_module::stuffReply(const uint8_t* bytes, int count)
{
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const bool doubled = i > 0 && bytes[i] == 0x7F;
        // A doubled 0x7F goes in whole or not at all. When there is no room, this byte and the
        // rest of the reply are counted as dropped.
        if (n + (doubled ? 2 : 1) > kBuffer) {
            m68340Counters().replyBytesDropped.fetch_add(static_cast<uint64_t>(count - i),
                                                         std::memory_order_relaxed);
            break;
        }
        send_buffA[n++] = bytes[i];
        if (doubled)
            send_buffA[n++] = 0x7F;
    }
    return n;
}

// Replaces a reply still being sent and leaves all of the new one to clock(), which delivers from
// the first byte once rtsa is 0. A negative count is taken as an empty reply.
void serial_module::setReplyA(const uint8_t* bytes, int count)
{
    const int n = stuffReply(bytes, count < 0 ? 0 : count);
    send_countA = static_cast<uint8_t>(n);
    send_posA = send_delayA = 0;
    sendDelayACyc = 0;
    if (m68340Switches().serialBaudLog)
        std::fprintf(stderr,
                     "[SER] reply %d bytes: csra=%02x acr=%02x mr1a=%02x mr2a=%02x tx=%d rx=%d cyc/char\n", n,
                     csra, acr, mr1a, mr2a, characterCycles(0, false), characterCycles(0, true));
}

// Unlike setReplyA(), this puts the first byte into the FIFO at once and leaves the rest to
// clock(). An empty reply changes nothing and just returns the FIFO count.
int serial_module::sendReplyA(const uint8_t* bytes, int count)
{
    const int n = stuffReply(bytes, count < 0 ? 0 : count);
    if (n == 0)
        return fifo_countA;
    const int r = receiveA(send_buffA[0]);
    send_countA = static_cast<uint8_t>(n - 1);
    send_posA = 1;
    // Counted in clock() calls, and only when baudTiming is off.
    send_delayA = 100;
    return r;
}

uint8_t serial_module::popA()
{
    // An empty FIFO still hands out whatever slot 0 holds.
    const uint8_t c = fifoA[0];
    if (m68340Switches().serialRxLog)
        std::fprintf(stderr, "[RD] %02x fifo %d\n", c, fifo_countA);
    fifoA[0] = fifoA[1];
    fifoA[1] = fifoA[2];
    fifoA[2] = fifoA[3];
    // With two or more characters before the read, one is still waiting, so only the full bit
    // falls. Reading the last one also clears the ready bit and the interrupt.
    if (fifo_countA >= 2) {
        --fifo_countA;
        sra &= ~kFfull;
    } else {
        fifo_countA = 0;
        sra &= ~(kRxRdy | kFfull);
        isr &= ~0x02;
        if (opcr & 0x10)
            op |= 0x10;
        // In local loopback the character read here was written by the transmitter side, so
        // emptying the FIFO makes the transmit pin show ready again.
        if ((mr2a & 0x80) && (opcr & 0x40))
            op &= ~0x40;
    }
    return c;
}

uint8_t serial_module::popB()
{
    const uint8_t c = fifoB[0];
    fifoB[0] = fifoB[1];
    fifoB[1] = fifoB[2];
    fifoB[2] = fifoB[3];
    if (fifo_countB >= 2) {
        --fifo_countB;
        srb &= ~kFfull;
    } else {
        fifo_countB = 0;
        srb &= ~(kRxRdy | kFfull);
        isr &= ~0x20;
        if (opcr & 0x20)
            op |= 0x20;
        if ((mr2b & 0x80) && (opcr & 0x80))
            op &= ~0x80;
    }
    return c;
}

// ---- registers -------------------------------------------------------------------------------------------

uint8_t serial_module::peekRegister(uint32_t offset) const
{
    // Has no side effects: the FIFOs are not popped and the input hook is not called, so 0x1D
    // shows the stored ip here.
    switch (offset) {
    case 0x00: return static_cast<uint8_t>(mcr >> 8);
    case 0x01: return static_cast<uint8_t>(mcr);
    case 0x04: return ilr;
    case 0x05: return ivr;
    case 0x10: return mr1a;
    case 0x11: return sra;
    case 0x13: return fifoA[0];
    case 0x14: return ipcr;
    case 0x15: return isr;
    case 0x18: return mr1b;
    case 0x19: return srb;
    case 0x1B: return fifoB[0];
    case 0x1D: return ip;
    case 0x20: return mr2a;
    case 0x21: return mr2b;
    default: return 0;
    }
}

uint8_t serial_module::readRegister(uint32_t offset)
{
    switch (offset) {
    case 0x13: return popA();
    case 0x1B: return popB();
    case 0x1D: return ipHook ? ipHook(ipHookCtx) : ip;
    case 0x00:
    case 0x01:
    case 0x04:
    case 0x05:
    case 0x10:
    case 0x11:
    case 0x14:
    case 0x15:
    case 0x18:
    case 0x19:
    case 0x20:
    case 0x21: return peekRegister(offset);
    default:
        if (m68340Switches().serialIllLog)
            std::printf("serial: unhandled read off %02x\n", offset);
        return 0;
    }
}

void serial_module::commandA(uint8_t v)
{
    if (m68340Switches().serialCrLog)
        std::fprintf(stderr, "[CRA %02x] TxA=%d sra=%02x rtsa=%d mr2a=%02x\n", v, TxA ? 1 : 0, sra, rtsa,
                     mr2a);
    cra = v;
    // Enable is handled before disable, so a command with both bits set leaves the receiver off.
    if (v & 1)
        RxA = true;
    if (v & 2)
        RxA = false;
    // Only a change from off to on marks the transmitter ready. Repeating the enable would
    // otherwise cover up a character still waiting in tba.
    if ((v & 4) && !TxA) {
        isr |= 0x01;
        sra |= kTxRdy | kTxEmt;
        TxA = true;
        if (opcr & 0x40)
            op &= ~0x40;
    }
    if ((v & 8) && TxA) {
        // Remembered before the bit is cleared: rtsa drops only if no character was waiting to be
        // sent. A character already in the shifter still finishes in clock().
        const bool wasReady = sra & kTxRdy;
        isr &= ~0x01;
        TxA = false;
        sra &= ~kTxRdy;
        if (opcr & 0x40)
            op |= 0x40;
        if (wasReady)
            rtsa = 0;
    }
    switch (v >> 4) {
    case 2: RxA = false; break;
    case 3:
        sra &= ~kTxRdy;
        isr &= ~0x01;
        TxA = false;
        if (opcr & 0x40)
            op |= 0x40;
        break;
    case 4: sra &= 0x0F; break;
    // Clears isr bits 2 and 6 together; commandB() does the same.
    case 5: isr &= ~0x44; break;
    // While rtsa is 1, clock() holds back both the collected message and the reply; command 9
    // releases them.
    case 8: rtsa = 1; break;
    case 9: rtsa = 0; break;
    default: break;
    }
}

void serial_module::commandB(uint8_t v)
{
    crb = v;
    if (v & 1)
        RxB = true;
    if (v & 2)
        RxB = false;
    if ((v & 4) && !TxB) {
        isr |= 0x10;
        srb |= kTxRdy | kTxEmt;
        TxB = true;
        if (opcr & 0x80)
            op &= ~0x80;
    }
    // Differs from commandA(): disabling this transmitter leaves rtsb alone.
    if ((v & 8) && TxB) {
        isr &= ~0x10;
        TxB = false;
        srb &= ~kTxRdy;
        if (opcr & 0x80)
            op |= 0x80;
    }
    switch (v >> 4) {
    case 2: RxB = false; break;
    case 3:
        srb &= ~kTxRdy;
        isr &= ~0x10;
        TxB = false;
        if (opcr & 0x80)
            op |= 0x80;
        break;
    case 4: srb &= 0x0F; break;
    case 5: isr &= ~0x44; break;
    case 8: rtsb = 1; break;
    case 9: rtsb = 0; break;
    default: break;
    }
}

void serial_module::writeRegister(uint32_t offset, uint8_t v)
{
    switch (offset) {
    case 0x00: mcr = static_cast<uint16_t>((mcr & 0x00FF) | v << 8); break;
    case 0x01: mcr = static_cast<uint16_t>((mcr & 0xFF00) | v); break;
    case 0x04: ilr = v; break;
    case 0x05: ivr = v; break;
    case 0x10: mr1a = v; break;
    case 0x11: csra = v; break;
    case 0x12: commandA(v); break;
    case 0x13:
        tba = v;
        sra_before_tx = sra;
        // In local loopback the character goes straight into the channel's own receive FIFO. It is
        // not shifted out, so the transmit hook and the collected message do not see it.
        if (mr2a & 0x80) {
            pushFifoA(v, false);
            if (opcr & 0x40)
                op |= 0x40;
            break;
        }
        // The cleared ready bit is the signal to clock() that tba holds a character. A second
        // write before clock() takes it replaces the first.
        sra &= ~(kTxRdy | kTxEmt);
        if (opcr & 0x40)
            op |= 0x40;
        isr &= ~0x01;
        if (m68340Switches().serialTxLog)
            std::printf("Char transmitted %d (sra before %02x txa %d cyc %d)\n", tba, sra_before_tx, txa,
                        txaCyc);
        break;
    case 0x14: acr = v; break;
    case 0x15: ier = v; break;
    case 0x18: mr1b = v; break;
    case 0x19: csrb = v; break;
    case 0x1A: commandB(v); break;
    case 0x1B:
        tbb = v;
        // Loopback as on channel A, with the plain FIFO rules: the interrupt comes with each byte
        // and no overrun is flagged.
        if (mr2b & 0x80) {
            pushFifoB(v, true, false);
            if (opcr & 0x80)
                op |= 0x80;
            break;
        }
        srb &= ~(kTxRdy | kTxEmt);
        if (opcr & 0x80)
            op |= 0x80;
        isr &= ~0x10;
        if (m68340Switches().serialTxLog)
            std::printf("Char transmitted %d\n", tbb);
        break;
    case 0x1D:
        opcr = v;
        // Each enabled function drives its pin low while its status bit is set.
        if (opcr & 0x40)
            op = (sra & kTxRdy) ? (op & ~0x40) : (op | 0x40);
        if (opcr & 0x10)
            op = (sra & kFfull) ? (op & ~0x10) : (op | 0x10);
        if (opcr & 0x80)
            op = (srb & kTxRdy) ? (op & ~0x80) : (op | 0x80);
        if (opcr & 0x20)
            op = (srb & kFfull) ? (op & ~0x20) : (op | 0x20);
        break;
    case 0x1E: op |= v; break;
    case 0x1F: op &= ~v; break;
    case 0x20: mr2a = v; break;
    case 0x21: mr2b = v; break;
    default: break;
    }
}

// ---- the Barbus responder ------------------------------------------------------------------------------

uint16_t serial_module::crcByte(uint16_t crc, uint8_t byte) const
{
    return vorn::crc16ReflectedByte(crc, byte);
}

// Copies the collected burst with each doubled 0x7F made single and returns the new length: 7F 12
// 7F 7F 05 gives 4 bytes. The burst is used up by this, so a second call returns 0. The caller's
// buffer must hold kBuffer bytes.
int serial_module::takeFrameA(uint8_t* frame)
{
    int n = 0;
    const int len = lenA < kBuffer ? lenA : kBuffer;
    for (int i = 0; i < len; ++i) {
        frame[n++] = bufferA[i];
        if (bufferA[i] == 0x7F && i + 1 < len && bufferA[i + 1] == 0x7F)
            ++i;
    }
    lenA = 0;
    messageA = false;
    return n;
}

// Answers one collected frame by loading the send buffer. It returns false only for addresses 0x10
// to 0x1F, which makes clock() end its call early; frames that get no answer still return true.
bool serial_module::respond()
{
    // The burst is answered once: it is taken here whatever the outcome.
    uint8_t frame[kBuffer];
    const int n = takeFrameA(frame);
    // Address, command and sub-command sit at 1 to 3, so a shorter frame cannot be decoded.
    if (n < 4)
        return true;
    const uint8_t address = frame[1], command = frame[2], sub = frame[3];
    const int kind = address >> 4;
    if (kind == 1)
        return false;
    if (kind != 0)
        return true;
    uint8_t payload[8];
    int p = 0;
    if (command == 0x00) {
        payload[p++] = 0xF1;
        payload[p++] = 0xF0;
    } else if (command == 0x70) {
        if (sub != 12 && sub != 13)
            return true;
        payload[p++] = 0x02;
        payload[p++] = static_cast<uint8_t>(opto);
        // Sub-command 12 reports roto and 13 roto2; the test above lets no other through.
        payload[p++] = static_cast<uint8_t>(sub == 12 ? roto : roto2);
    } else if ((command & 0xF0) == 0xB0) {
        // The board's own switches; without them every switch reads open.
        const uint32_t k = address >> 1;
        payload[p++] = 0x02;
        // Only addresses 0x00 to 0x0F get here, so k is 0 to 7 and the entries used are 4 to 19.
        // Address 0x06 gives k = 3 and reads entries 10 and 11.
        payload[p++] = swMatrix ? swMatrix[4 + 2 * k] : 0;
        payload[p++] = swMatrix ? swMatrix[5 + 2 * k] : 0;
    } else if (command == 0xD0) {
        payload[p++] = 0x01;
        payload[p++] = 0x80;
    } else if (command == 0xF1 && sub == 0x12) {
        payload[p++] = 0x03;
        payload[p++] = 0x01;
        payload[p++] = 0x00;
        payload[p++] = 0x03;
    } else if (command == 0xF1 && sub == 0xFA) {
        return true;
    } else {
        if (command == 0xF1 && sub != 0xFD)
            std::printf("Unrecognised\n");
        // Commands without a case of their own are answered with a single zero byte.
        payload[p++] = 0x00;
    }
    total = 0;
    // These two bytes enter the CRC but are not sent. After them come the address and the payload,
    // while the leading 0x7F is left out.
    total = crcByte(total, 0x9B);
    total = crcByte(total, 0xD9);
    int m = 0;
    send_buffA[m++] = 0x7F;
    send_buffA[m++] = address;
    total = crcByte(total, address);
    for (int i = 0; i < p; ++i) {
        send_buffA[m++] = payload[i];
        total = crcByte(total, payload[i]);
    }
    // The CRC goes low byte first. Command 0x00 thus makes six bytes: 0x7F, the address, F1, F0
    // and the two CRC bytes.
    send_buffA[m++] = static_cast<uint8_t>(total);
    send_buffA[m++] = static_cast<uint8_t>(total >> 8);
    send_countA = static_cast<uint8_t>(m);
    send_posA = 0;
    // With baudTiming off, the clock() call that ran this also delivers the first byte.
    send_delayA = 0;
    return true;
}

// ---- clock
// -------------------------------------------------------------------------------------------------

void serial_module::clock(uint32_t cycles)
{
    // Nothing in a transmitter, nothing waiting to be sent, collected, queued or delivered.
    const bool txIdle =
        txa == 0 && !((sra & kTxRdy) == 0 && TxA) && txb == 0 && !((srb & kTxRdy) == 0 && TxB);
    if (txIdle && lenA == 0 && lenB == 0 && !linkActiveA && !linkActiveB && send_countA == 0) [[likely]] {
        messageA = messageB = false;
        return;
    }
    const auto& sw = m68340Switches();
    // Capped so that the signed counters below never have a negative amount taken from them.
    const int32_t cyc = cycles > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(cycles);
    // Channel A transmitter.
    if (txa) {
        // With baudTiming txa is just a busy flag and txaCyc counts the cycles; without it txa
        // itself counts clock() calls.
        if (baudTiming) {
            txaCyc -= cyc;
            txa = txaCyc > 0 ? 1 : 0;
        } else {
            --txa;
        }
        if (txa == 0) {
            if (txHook)
                txHook(txHookCtx, txShiftA);
            // Ready still set means that no further character was written while this one was
            // shifting, so the burst is over and its collected bytes become the message. Otherwise
            // the next call goes on with the same burst.
            if (sra & kTxRdy) {
                sra |= kTxEmt;
                lenA = buffposA;
                buffposA = 0;
                // With MR2A bit 5 set, rtsa drops by itself at the end of a burst, so the message
                // can be handled further down in this same call.
                if (mr2a & 0x20) {
                    rtsa = 0;
                    if (opcr & 0x40)
                        op |= 0x40;
                }
            }
        }
    } else if (!(sra & kTxRdy) && TxA) {
        // Moving the character out of tba frees it, and ready is set at once so that the next one
        // can be written while this one shifts.
        txShiftA = tba;
        // Characters beyond kBuffer are still sent but no longer collected.
        if (buffposA < kBuffer)
            bufferA[buffposA++] = tba;
        txa = 1;
        if (baudTiming)
            txaCyc = characterCycles(0, false);
        else
            txa = static_cast<uint8_t>(sw.serPace);
        sra |= kTxRdy;
        op &= ~0x40;
        isr |= 0x01;
    }
    // Channel B transmitter.
    if (txb) {
        if (baudTiming) {
            txbCyc -= cyc;
            txb = txbCyc > 0 ? 1 : 0;
        } else {
            --txb;
        }
        if (txb == 0) {
            // Without a context of its own, the channel B hook gets channel A's.
            if (txHookB)
                txHookB(txHookCtxB ? txHookCtxB : txHookCtx, txShiftB);
            if (srb & kTxRdy) {
                srb |= kTxEmt;
                // As on channel A, the burst ends when a character finishes with none waiting.
                lenB = buffposB;
                buffposB = 0;
                if (mr2b & 0x20) {
                    rtsb = 0;
                    if (opcr & 0x80)
                        op |= 0x80;
                }
            }
        }
    } else if (!(srb & kTxRdy) && TxB) {
        txShiftB = tbb;
        if (buffposB < kBuffer)
            bufferB[buffposB++] = tbb;
        txb = 1;
        if (baudTiming)
            txbCyc = characterCycles(1, false);
        else
            txb = 100;
        srb |= kTxRdy;
        op &= ~0x80;
        isr |= 0x10;
    }
    // Messages.
    messageB = !rtsb && lenB;
    // A burst counts as a message only once rtsa is 0, that is, when the sender has let go of the
    // line.
    messageA = !rtsa && lenA;
    if (messageA) {
        if (sw.serialTxLog && send_countA)
            std::printf("Oops message is still being sent!\n");
        // Only bursts that begin with 0x7F are answered, and only without a transmit hook. The
        // frame hook comes first and the built-in responder is used when there is none.
        if (bufferA[0] == 0x7F && !txHook && frameHookA) {
            uint8_t frame[kBuffer];
            const int n = takeFrameA(frame);
            // takeFrameA() has already emptied the burst, so each one is handed over once.
            frameHookA(frameHookCtx, frame, n);
        } else if (bufferA[0] == 0x7F && !txHook && !respond())
            return;
    }
    // Queued characters for B, then A.
    if (linkActiveB) {
        if (linkDelayBCyc > 0) {
            linkDelayBCyc -= cyc;
        } else {
            // Adding to the delay instead of setting it keeps the overshoot: a delay of 100 less
            // 130 cycles is -30, and a character time of 16666 then gives 16636. One call delivers
            // at most one character.
            linkDelayBCyc += characterCycles(1, true);
            const uint8_t c = linkBufB[linkRdB];
            linkRdB = static_cast<uint8_t>((linkRdB + 1) % kBuffer);
            receiveB(c);
            // The reader has caught up with the writer; clearing the flag here marks the ring as
            // empty.
            if (linkRdB == linkWrB)
                linkActiveB = false;
        }
    }
    if (linkActiveA) {
        if (linkDelayACyc > 0) {
            linkDelayACyc -= cyc;
        } else {
            linkDelayACyc += characterCycles(0, true);
            const uint8_t c = linkBufA[linkRdA];
            linkRdA = static_cast<uint8_t>((linkRdA + 1) % kBuffer);
            // Goes into the FIFO without another look at the receiver state, which queueReceiveA()
            // tested when the character was queued.
            receiveA(c);
            if (linkRdA == linkWrA)
                linkActiveA = false;
        }
    }
    // Reply delivery to A.
    if (send_countA == 0)
        return;
    if (baudTiming) {
        if (sendDelayACyc > 0) {
            sendDelayACyc -= cyc;
        } else if (!rtsa) {
            // Sent at the receiver's character rate, and only while rtsa is 0, so a reply waits
            // until the sender has released the line.
            sendDelayACyc += characterCycles(0, true);
            receiveA(send_buffA[send_posA % kBuffer]);
            send_posA = static_cast<uint8_t>(send_posA + 1);
            --send_countA;
        }
    } else if (!rtsa) {
        if (send_delayA) {
            --send_delayA;
        } else {
            receiveA(send_buffA[send_posA % kBuffer]);
            send_posA = static_cast<uint8_t>(send_posA + 1);
            --send_countA;
            // Without baudTiming, serPace further calls pass between two characters of a reply.
            send_delayA = static_cast<uint8_t>(sw.serPace);
        }
    }
}
