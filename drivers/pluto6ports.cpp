// The PLUTO6's eight serial ports: the core's two UARTs, the FPGA's two UARTs and the community
// DUART reach the ccTalk devices, the datapak, the touch screen, the random-number units and the
// bytes of linked machines through the FPGA's routing registers.
#include "drivers/tpluto6.h"

#include "base/diagswitch.h"

#include <algorithm>
#include <cstdio>

namespace {

const vorn::DiagSwitch kP6CcLog("PLUTO6_CCLOG", vorn::EnvMeaning::Set);
const vorn::DiagSwitch kP6DatapakLog("TAMB_DATAPAK_LOG", vorn::EnvMeaning::Set);

constexpr int32_t kBaud[8] = {1200, 2400, 4800, 9600, 19200, 9600, 9600, 9600};
constexpr uint64_t kRngFramePeriod = 400000; // 10 ms
constexpr uint64_t kReflexDelay = 80000;     // 2 ms
constexpr int32_t kHopperPeriod = 6666666;
// The community DUART's clock: 694/64 CPU cycles per period of its 3.6864 MHz crystal.
constexpr int32_t kDuartClock64 = 694;

double ccSeconds(uint64_t cycles)
{
    return static_cast<double>(cycles) / PLUTO6::kClock;
}

// Empty text leaves the device's own identity in place. Longer text is cut to 29 characters plus
// the terminator, so the field must hold 30 bytes.
void setIdentityText(char* field, const std::string& text)
{
    if (text.empty())
        return;
    const size_t n = std::min<size_t>(text.size(), 29);
    std::copy_n(text.data(), n, field);
    field[n] = 0;
}

} // namespace

// Ten bits per character, one more for bit 4, one more for bit 7 and one fewer for bit 6. Format 3
// is ten bits at 9600 baud, 41666 cycles at 40 MHz.
int32_t PLUTO6::characterTime(uint8_t f)
{
    const int bits = 10 + (f >> 4 & 1) + (f >> 7 & 1) - (f >> 6 & 1);
    return static_cast<int32_t>(int64_t{bits} * kClock / kBaud[f & 7]);
}

// A state of zero stays zero for good, so the seed must be nonzero.
uint32_t PLUTO6::xorshift32(uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Works bit by bit from the lowest, starting at zero; no data gives zero.
uint16_t PLUTO6::crc16Arc(const uint8_t* data, size_t n)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = crc & 1 ? static_cast<uint16_t>(crc >> 1 ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

// The index is shared with ccKey and ccCrcUnit. The result is null for a unit that is not fitted,
// so callers test it.
Z20CcTalkDevice* PLUTO6::ccDevice(int index)
{
    switch (index) {
    case 0: return coin.get();
    case 1: return hopper1.get();
    case 2: return hopper2.get();
    case 3: return note.get();
    default: return nullptr;
    }
}

// Takes the device off every port before adding it, so it answers on one port only. A bad port or
// an unfitted device leaves the present wiring unchanged.
void PLUTO6::attachCcTalk(int device, int port)
{
    Z20CcTalkDevice* d = ccDevice(device);
    if (!d || port < 0 || port > 7)
        return;
    for (auto& list : portDevices)
        list.erase(std::remove(list.begin(), list.end(), d), list.end());
    d->r.busId = static_cast<uint32_t>(port);
    portDevices[static_cast<size_t>(port)].push_back(d);
}

// A coin is refused unless the acceptor is attached to some port.
bool PLUTO6::ccTalkCoin(int channel)
{
    if (!coin)
        return false;
    bool attached = false;
    for (const auto& list : portDevices)
        attached = attached || std::find(list.begin(), list.end(), coin.get()) != list.end();
    return attached && coin->insertCoin(channel);
}

// ---- the FPGA UARTs -------------------------------------------------------------------------------

bool PLUTO6::fpgaUartIrq() const
{
    // The master enable bit depends on the map: 0x80 on maps 3 and 4, 0x40 elsewhere.
    const uint8_t enable = fpgaMap == 3 || fpgaMap == 4 ? 0x80 : 0x40;
    if (!(fpga[0] & enable))
        return false;
    // These are levels, not latched events: an idle transmitter or a waiting byte holds the
    // request until the program sends, reads or clears the enable bit.
    for (const Pluto6FpgaUart& u : fpUart)
        if ((!u.txBusy && (u.ctrl & 4)) || (!u.rx.empty() && (u.ctrl & 8)))
            return true;
    return false;
}

// Reading and writing use different layouts: register 2 reads the format but writes the route, and
// the format is written through register 3.
uint8_t PLUTO6::fpgaUartRead(int n, int k)
{
    Pluto6FpgaUart& u = fpUart[static_cast<size_t>(n)];
    switch (k) {
    // Bit 0 is transmitter idle, bit 1 byte waiting, and bits 2 and 3 repeat the interrupt
    // enables.
    case 0: return static_cast<uint8_t>((u.txBusy ? 0 : 1) | (u.rx.empty() ? 0 : 2) | (u.ctrl & 0x0C));
    case 1:
        // Reading an empty queue returns the last byte again.
        if (!u.rx.empty())
            u.lastRx = u.rx.pop();
        return u.lastRx;
    case 2: return u.format;
    default: return 0xFF;
    }
}

void PLUTO6::fpgaUartWrite(int n, int k, uint8_t v)
{
    Pluto6FpgaUart& u = fpUart[static_cast<size_t>(n)];
    switch (k) {
    case 0: u.ctrl = v; break;
    // Nothing is queued: a byte written while another is going out replaces it and restarts the
    // character time. portService() delivers it when the time is up.
    case 1:
        u.txByte = v;
        u.txBusy = true;
        u.txLeft = characterTime(u.format);
        break;
    case 2: u.route = v; break;
    default: u.format = v; break;
    }
}

// ---- ports ----------------------------------------------------------------------------------------

void PLUTO6::portTransmit(int p, uint8_t b)
{
    // One byte can reach several units, since the tests below are independent until the ccTalk
    // part.
    if (p < 0 || p > 7)
        return;
    if (portTxMonitor)
        portTxMonitor(p, b);
    if (p == datapakPort)
        datapak.receiveByte(b, static_cast<int32_t>(static_cast<uint32_t>(cycles64)));
    if (rs485Echo && p == 7)
        portReceive(7, b);
    if (p == touchPort)
        touch.receive(b, cycles64, kClock);
    // Each 'G' starts a new four-byte reply: the low two bytes of the new state, then their
    // complements. A low half of 0x1234 gives 34 12 CB ED. portService() sends it once the delay
    // has passed.
    if (p == reflexRngPort && b == 'G') {
        reflexRng.pos = 0;
        reflexRng.state = xorshift32(reflexRng.state);
        const uint32_t s = reflexRng.state;
        reflexRng.out = {static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(~s),
                         static_cast<uint8_t>(~s >> 8)};
        ++reflexRng.replies;
        reflexRng.due = cycles64 + kReflexDelay;
    }
    const auto& devices = portDevices[static_cast<size_t>(p)];
    if (devices.empty())
        return;
    if (kP6CcLog.on())
        std::fprintf(stderr, "[cc %.4f] port %d tx %02X\n", ccSeconds(cycles64), p, b);
    // The ccTalk line is shared: the host reads back its own bytes.
    portReceive(p, b);
    // When the watcher takes the byte, the ccTalk devices do not see it; the echo has already gone
    // back.
    if (serial.mdcesFitted && serial.pluto6MdcesWatch(p, b))
        return;
    // The unit selected by ccCrcUnit gets its bytes through the serial object instead of its own
    // receiveByte().
    for (Z20CcTalkDevice* d : devices) {
        if (serial.ccCrcUnit >= 0 && d == ccDevice(serial.ccCrcUnit))
            serial.pluto6CcCrcReceive(serial.ccCrcUnit, b);
        else
            d->receiveByte(b, static_cast<uint32_t>(cycles64));
    }
}

// Hands a byte to every receiver routed to port p and stores the wait before the next one in
// portGap, which portService() counts down. If no receiver is routed there the byte is lost and
// the gap is zero.
int32_t PLUTO6::portReceive(int p, uint8_t b)
{
    if (p < 0 || p > 7)
        return 0;
    int32_t g = 0;
    for (int n = 0; n < 2; ++n) {
        // Each core UART channel has its port number in a nibble of register 3: 0x52 puts channel
        // 0 on port 2 and channel 1 on port 5. Both may share a port.
        const int port = n == 0 ? fpga[3] & 7 : fpga[3] >> 4 & 7;
        if (port != p)
            continue;
        Z20Mcf5206Uart::Channel& c = uart.ch[n];
        if (kP6CcLog.on() && (!c.rxEn || c.fifoCount >= 3))
            std::fprintf(stderr, "[cc %.4f] port %d rx %02X LOST (%s) pc %08X mask %u\n", ccSeconds(cycles64),
                         p, b, c.rxEn ? "UART receive FIFO full" : "UART receiver off", m68k_cpu.ppc,
                         m68k_cpu.int_mask);
        uart.receive(n, b);
        g = static_cast<int32_t>(std::max<uint32_t>(c.charTime, 1));
    }
    for (Pluto6FpgaUart& u : fpUart) {
        if ((u.route & 7) != p)
            continue;
        u.rx.push(b);
        g = characterTime(u.format);
    }
    if (kP6CcLog.on())
        std::fprintf(stderr, "[cc %.4f] port %d rx %02X\n", ccSeconds(cycles64), p, b);
    if (serial.duartRouted && communityDuartFitted) {
        const uint32_t routes = static_cast<uint32_t>(fpga[8]) | static_cast<uint32_t>(fpga[9]) << 8 |
                                static_cast<uint32_t>(fpga[10]) << 16 | static_cast<uint32_t>(fpga[11]) << 24;
        for (int ch = 0; ch < 2; ++ch) {
            const uint32_t route = ch == 0 ? routes & 15 : routes >> 4;
            if (route != static_cast<uint32_t>(p) || !communityDuart.s.rxEnabled[static_cast<size_t>(ch)])
                continue;
            communityDuart.echo(ch, b, 0);
            // charTime is kept in 64ths of a cycle, hence the division. The larger gap wins, so
            // the slowest of these receivers sets the pace.
            g = std::max(g, std::max(1, communityDuart.s.charTime[static_cast<size_t>(ch)] / 64));
        }
    }
    portGap[static_cast<size_t>(p)] = g;
    return g;
}

// First finishes bytes the FPGA UARTs are sending, then lets each free port receive. The sources
// are tried in a fixed order, and most end the turn with continue, so a ccTalk reply goes before
// touch, random-number and link bytes.
void PLUTO6::portService(uint32_t d)
{
    // Clamped because the counters it is taken from are signed.
    const auto di = static_cast<int32_t>(std::min<uint32_t>(d, INT32_MAX));
    for (int n = 0; n < 2; ++n) {
        Pluto6FpgaUart& u = fpUart[static_cast<size_t>(n)];
        if (u.rxGap > 0)
            u.rxGap -= di;
        if (!u.txBusy)
            continue;
        u.txLeft -= di;
        if (u.txLeft < 1) {
            u.txBusy = false;
            portTransmit(u.route & 7, u.txByte);
        }
    }
    ccBus.tick(di);
    datapak.tick(di);
    for (int p = 0; p < 8; ++p) {
        int32_t& gap = portGap[static_cast<size_t>(p)];
        // A port still waiting only counts down in this call; even if the gap runs out now, its
        // next byte waits for the following call.
        if (gap >= 1) {
            gap -= di;
            continue;
        }
        if (serial.ccCrcUnit >= 0)
            serial.pluto6CcCrcReply(p);
        if (serial.mdcesFitted && serial.pluto6MdcesAnswer(p))
            continue;
        bool sent = false;
        // The first ready device in attachment order sends one byte; the others wait for a later
        // turn.
        for (Z20CcTalkDevice* dev : portDevices[static_cast<size_t>(p)]) {
            if (dev->isReady()) {
                portReceive(p, dev->nextReplyByte());
                sent = true;
                break;
            }
        }
        if (sent)
            continue;
        if (p == touchPort && touch.ready(cycles64)) {
            const uint8_t b = touch.take();
            // Once the last byte is taken both positions return to zero, so the next report starts
            // at the front of the buffer.
            if (touch.outPos >= touch.outLen)
                touch.outLen = touch.outPos = 0;
            portReceive(p, b);
            continue;
        }
        if (p == rngPort) {
            SerialRngUnit& r = rng;
            // pos 8 means no frame is being sent. A new one is built only when the last has gone
            // out completely and its pause is over.
            if (r.pos >= 8 && cycles64 >= r.due) {
                r.state = xorshift32(r.state);
                r.frame[0] = 0x9D;
                r.frame[1] = 0x02;
                r.frame[2] = static_cast<uint8_t>(r.state);
                r.frame[3] = static_cast<uint8_t>(r.state >> 8);
                const uint16_t crc = crc16Arc(r.frame.data(), 4);
                // A second check beside the CRC: add each byte, then rotate left by one within 16
                // bits. The first byte takes 0x6EF1 to 0x6F8E and then 0xDF1C. The two checks are
                // interleaved in the frame, CRC low byte first but this one high byte first.
                uint16_t check = 0x6EF1;
                for (int i = 0; i < 4; ++i) {
                    check = static_cast<uint16_t>(check + r.frame[static_cast<size_t>(i)]);
                    check = static_cast<uint16_t>(check << 1 | check >> 15);
                }
                r.frame[4] = static_cast<uint8_t>(crc);
                r.frame[5] = static_cast<uint8_t>(check >> 8);
                r.frame[6] = static_cast<uint8_t>(crc >> 8);
                r.frame[7] = static_cast<uint8_t>(check);
                r.pos = 0;
            }
            if (r.pos < 8) {
                const uint8_t b = r.frame[r.pos++];
                // The pause runs from the last byte sent, not from the start of the frame.
                if (r.pos == 8) {
                    ++r.frames;
                    r.due = cycles64 + kRngFramePeriod;
                }
                portReceive(p, b);
                continue;
            }
        }
        if (p == reflexRngPort && reflexRng.pos < 4 && cycles64 >= reflexRng.due) {
            portReceive(p, reflexRng.out[reflexRng.pos++]);
            continue;
        }
        // Bytes from linked machines come last, so they wait while another source on the port has
        // something to send.
        Pluto6ByteQueue& q = linkRx[static_cast<size_t>(p)];
        if (!q.empty())
            portReceive(p, q.pop());
    }
    if (!communityDuartFitted)
        return;
    // On maps 7 and 8 the DUART receives through the port routes in portReceive(). On the others
    // channel 0 takes linked bytes directly; a byte arriving with the receiver off is dropped but
    // still uses its character time.
    if (fpgaMap != 7 && fpgaMap != 8) {
        if (duartLinkGap > 0) {
            duartLinkGap -= di;
        } else if (!duartLinkRx.empty()) {
            const uint8_t b = duartLinkRx.pop();
            if (communityDuart.s.rxEnabled[0])
                communityDuart.echo(0, b, 0);
            duartLinkGap = std::max(1, communityDuart.s.charTime[0] / 64);
        }
    }
    communityDuart.tick(di);
}

// Puts the serial units into their starting state. The low four bits of desBits are passed to the
// coin acceptor, note acceptor, first hopper and second hopper in that order.
void PLUTO6::resetSerialDevices()
{
    for (Pluto6FpgaUart& u : fpUart) {
        u.ctrl = 0;
        u.route = 0;
        u.format = 3;
        u.txBusy = false;
        u.rx.bytes.clear();
        u.rxGap = 0;
    }
    if (hopper1)
        hopper1->configure(kHopperPeriod, desBits >> 2 & 1);
    if (hopper2)
        hopper2->configure(kHopperPeriod, desBits >> 3 & 1);
    if (coin) {
        coin->configure(desBits & 1);
        setIdentityText(coin->r.manufacturer, coinMaker);
        setIdentityText(coin->r.productCode, coinProduct);
    }
    if (note) {
        note->configure(desBits >> 1 & 1);
        setIdentityText(note->r.manufacturer, noteMaker);
        setIdentityText(note->r.productCode, noteProduct);
    }
    for (int j = 0; j < 4; ++j) {
        Z20CcTalkDevice* d = ccDevice(j);
        const auto& key = ccKey[static_cast<size_t>(j)];
        // A negative first value means no key is set, and the device's encryption state is left as
        // it is.
        if (!d || key[0] < 0)
            continue;
        for (size_t i = 0; i < 6; ++i)
            d->r.bnvKey[i] = static_cast<uint8_t>(key[i]);
        d->r.encrypted = 1;
    }
    datapak.type = 0;
    datapak.buf.fill(0);
    datapak.replyPos = datapak.replyLeft = datapak.acked = datapak.sum = datapak.count = 0;
    datapak.lastByte = 0;
    datapak.timer = 0;
    datapak.pace = 40;
    datapak.idle = 1;
    datapak.timeout = 1000000;
    // Holds this, so the board must not move in memory while the callback is in use. datapakPort
    // is read for each byte, so a later change of port takes effect without another reset.
    datapak.replyCallback = [this](uint8_t b) {
        if (kP6DatapakLog.on())
            std::fprintf(stderr, "[datapak] reply %02X\n", b);
        if (datapakPort >= 0)
            portReceive(datapakPort, b);
    };
    serial.pluto6MdcesClear();
    touch.clearQueue();
    touch.inCommand = false;
    touch.commandLen = 0;
    touch.rowColumn = fpgaMap == 9;
    // Both units start idle: position 8 lets the first random-number frame begin at the next
    // service, while position 4 keeps the other unit silent until a 'G' arrives.
    rng.pos = 8;
    rng.due = 0;
    reflexRng.pos = 4;
    reflexRng.due = 0;
    if (fpgaMap == 4 || fpgaMap == 9)
        communityDuartFitted = true;
    if (fpgaMap == 7 || fpgaMap == 8) {
        // The MCI board: hoppers at the game's addresses, the DUART on the routed ports.
        Z20CcTalkHopper* hoppers[2] = {hopper1.get(), hopper2.get()};
        // A zero address keeps the hopper's own. The default address is changed too, so both
        // agree.
        for (size_t i = 0; i < 2; ++i)
            if (hoppers[i] && serial.hopperAddress[i] != 0)
                hoppers[i]->r.address = hoppers[i]->r.defAddress = serial.hopperAddress[i];
        communityDuartFitted = true;
        serial.duartRouted = true;
    }
    // The order matters: reset() comes first so that it cannot undo the settings, and
    // updateCharTime() last because it works from the baud rate and clock.
    communityDuart.reset(0);
    communityDuart.s.baud = {50, 50};
    communityDuart.s.clk64 = kDuartClock64;
    communityDuart.updateCharTime();
    for (int ch = 0; ch < 2; ++ch)
        communityDuart.transmit[static_cast<size_t>(ch)] = [this, ch](uint8_t b) {
            // The routes are read for every byte, so rerouting applies to the next one. Each
            // channel has a nibble: 0x21 in register 8 sends channel 0 to port 1 and channel 1 to
            // port 2. Other maps pass the byte to the link callback, if one is set.
            if (fpgaMap == 7 || fpgaMap == 8 || fpgaMap == 9) {
                const uint32_t routes = static_cast<uint32_t>(fpga[8]) | static_cast<uint32_t>(fpga[9]) << 8 |
                                        static_cast<uint32_t>(fpga[10]) << 16 |
                                        static_cast<uint32_t>(fpga[11]) << 24;
                portTransmit(static_cast<int>(routes >> (4 * ch) & 7), b);
            } else if (communityLinkTx) {
                communityLinkTx(ch, b);
            }
        };
}
