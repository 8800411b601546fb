/*
 * Connects the board's serial channel to a ccTalk bus and supplies bytes from a random-number
 * unit. Each byte sent goes through transmit to the bus and back as an echo, while deliverReply
 * moves at most one reply byte per call into the DUART. The encryption bits set by the owner reach
 * the devices through configure, or through addCoinAcceptor for a newly added acceptor.
 */
#include "devices/scorpion4cctalk.h"

#include "base/diagswitch.h"
#include "devices/duart68681.h"

#include <cstdio>
#include <cstdlib>

namespace {

vorn::DiagSwitch gSc4CcLog("CCTALK_LOG", vorn::EnvMeaning::Set);

constexpr int kSc4CcChannel = 1;

} // namespace

uint8_t Z20RngDevice::draw()
{
    uint32_t own = 0;
    // Without a shared seed each draw starts from 0, steps to 1 and so returns 0.
    uint32_t& s = seed ? *seed : own;
    s = s * 134775813u + 1u;
    return static_cast<uint8_t>(s >> 24);
}

void Z20RngDevice::request(uint8_t byte)
{
    if (byte != 0x20 && byte != 0x47)
        return;
    const uint8_t r1 = draw(), r2 = draw();
    buf[0] = r1;
    buf[1] = r2;
    buf[2] = static_cast<uint8_t>(~r1);
    buf[3] = static_cast<uint8_t>(~r2);
    // A new request replaces whatever was still unread of the previous answer.
    left = 4;
    index = 0;
}

bool Z20RngDevice::next(int type, uint8_t& out)
{
    if (type == 1) {
        if (left == 0)
            return false;
        out = buf[index & 15];
        index = static_cast<uint8_t>((index + 1) & 15);
        --left;
        return true;
    }
    // The frame is rebuilt only at its start, so its four random bytes hold still while it is
    // sent: 04 03 02 01, the random bytes, then 00.
    if (index == 0) {
        buf[0] = 0x04;
        buf[1] = 0x03;
        buf[2] = 0x02;
        buf[3] = 0x01;
        for (size_t i = 4; i < 8; ++i)
            buf[i] = draw();
        buf[8] = 0x00;
    }
    out = buf[index];
    index = index >= 8 ? 0 : static_cast<uint8_t>(index + 1);
    return true;
}

Z20Scorpion4CcTalk::Z20Scorpion4CcTalk()
{
    // Each device goes to the front of the bus list: the validator, built last, is served first.
    hopper1 = std::make_unique<Z20CcTalkHopper>(bus, 0, 3, &hopper1Setting);
    hopper2 = std::make_unique<Z20CcTalkHopper>(bus, 1, 4, &hopper2Setting);
    note = std::make_unique<Z20CcTalkNote>(bus, 0, 40, &noteSettingA, &noteSettingB);
}

void Z20Scorpion4CcTalk::addCoinAcceptor()
{
    // A second call must not replace the acceptor already on the bus.
    if (coin)
        return;
    coin = std::make_unique<Z20CcTalkCoin>(bus, 0, 2, &coinSettingA, &coinSettingB);
    coin->setFixedTable(&Z20CcTalkCoin::italianTable());
    coin->configure(encryption & 1);
    echoHold = kEchoHoldWithCoin;
}

void Z20Scorpion4CcTalk::transmit(uint8_t byte, uint32_t cycleTime)
{
    ++txBytes;
    if (gSc4CcLog.on())
        std::fprintf(stderr, "[S4CC >%02X @%d]\n", byte, static_cast<int>(cycleTime));
    bus.receiveByte(byte, cycleTime);
    if (duart)
        duart->echo(kSc4CcChannel, byte, echoHold);
}

bool Z20Scorpion4CcTalk::deliverReply()
{
    // The channel is checked before the bus is asked for a byte, so a reply waits there while the
    // receiver is busy or disabled.
    if (!bus.ready || !duart || duart->queueBusy(kSc4CcChannel) || !duart->s.rxEnabled[kSc4CcChannel])
        return false;
    uint8_t byte = 0;
    if (!bus.nextReplyByte(byte))
        return false;
    duart->queueByte(kSc4CcChannel, byte);
    ++rxBytes;
    if (gSc4CcLog.on())
        std::fprintf(stderr, "[S4CC <%02X]\n", byte);
    return true;
}

void Z20Scorpion4CcTalk::configure(bool reloadKeys, int32_t hopperClock)
{
    if (reloadKeys)
        for (Z20CcTalkDevice* dev : bus.devices())
            dev->loadKeys();
    // Each device gets its own bit: an encryption value of 5 turns it on for the acceptor and
    // hopper 1 only.
    hopper1->configure(hopperClock, encryption & 4);
    hopper2->configure(hopperClock, encryption & 8);
    note->configure(encryption & 2);
    if (coin)
        coin->configure(encryption & 1);
}

void Z20Scorpion4CcTalk::defaultKeys()
{
    for (Z20CcTalkDevice* dev : bus.devices())
        dev->loadDefaultKeys();
}

bool Z20Scorpion4CcTalk::acceptorEnabled() const
{
    // A nonzero masterInhibit counts as enabled here, and at least one bit of inhibitMask must be
    // set too.
    return coin && coin->r.masterInhibit && coin->r.inhibitMask != 0;
}

bool Z20Scorpion4CcTalk::insertHostCoin(int hostCoin)
{
    static constexpr int kValues[5] = {10, 20, 50, 100, 200};
    if (!coin || hostCoin < 7 || hostCoin > 11)
        return false;
    const int value = kValues[hostCoin - 7];
    // The acceptor's coins are named by country and value ("EU200A"): the number after the two
    // letters.
    const Z20CcTalkCoinTable& table = coin->coinTable();
    for (int i = 0; i < table.count && i < 16; ++i) {
        const char* id = table.ids[i];
        // Both letters are checked before the text after them is read. Host coin 11 looks for 200,
        // which "EU200A" matches as atoi stops at the final letter; the first match is inserted by
        // its position counted from 1.
        if (id && id[0] && id[1] && std::atoi(id + 2) == value)
            return coin->insertCoin(i + 1);
    }
    return false;
}
