/*
 * Builds the four ccTalk devices on one shared bus and carries bytes between the board's serial
 * channel and that bus, counting both directions. Transmitted bytes go straight to the bus, and
 * replies are pulled from it one at a time. A reset also queues the acceptor's default lamp word,
 * which the take call hands out once.
 */
#include "devices/cctalkset.h"

#include "base/diagswitch.h"

#include <cstdio>

namespace {
vorn::DiagSwitch gSetLog("CCTALK_LOG", vorn::EnvMeaning::Set);
}

std::unique_ptr<Z20Mpu5CcTalk> buildMpu5CcTalk()
{
    auto set = std::make_unique<Z20Mpu5CcTalk>();
    // Each device goes to the front of the bus list: the note validator, built last, is served first.
    set->hopper1 = std::make_unique<Z20CcTalkHopper>(set->bus, 0, 3, &set->hopperType[0]);
    set->hopper2 = std::make_unique<Z20CcTalkHopper>(set->bus, 1, 4, &set->hopperType[1]);
    set->coin = std::make_unique<Z20CcTalkCoin>(set->bus, 0, 2, &set->coinTable, &set->coinType);
    set->note = std::make_unique<Z20CcTalkNote>(set->bus, 0, 40, &set->noteTable, &set->noteType);
    return set;
}

bool Z20Mpu5CcTalk::transmit(uint8_t byte, uint32_t cycleTime)
{
    if (linkType != 0)
        return false;
    ++txBytes;
    if (gSetLog.on())
        std::fprintf(stderr, "[CCTALK tx %02X]\n", byte);
    bus.receiveByte(byte, cycleTime, 0);
    return true;
}

bool Z20Mpu5CcTalk::receive(uint8_t& out)
{
    if (!bus.nextReplyByte(out))
        return false;
    ++rxBytes;
    return true;
}

void Z20Mpu5CcTalk::boardReset(int mode, int32_t hopperPeriod)
{
    if (mode == 3) {
        for (Z20CcTalkDevice* dev : bus.devices())
            dev->reset();
    }
    if (hopper1)
        hopper1->configure(hopperPeriod, false);
    if (hopper2)
        hopper2->configure(hopperPeriod, false);
    if (coin)
        coin->reset();
    // The acceptor's flag is raised so the board shows the default word; the validator's is
    // cleared, which drops a word not yet taken.
    coinLamps = 0x8000;
    coinLampsNew = 1;
    noteLamps = 0;
    noteLampsNew = 0;
    if (note)
        note->configure(false);
}

namespace {
bool takeLampWord(uint16_t word, uint8_t& isNew, uint16_t& out)
{
    if (!isNew)
        return false;
    // Cleared here, so the next call returns false and leaves out untouched until the flag is
    // raised again.
    isNew = 0;
    out = word;
    return true;
}
} // namespace

bool Z20Mpu5CcTalk::takeCoinLamps(uint16_t& word)
{
    return takeLampWord(coinLamps, coinLampsNew, word);
}

bool Z20Mpu5CcTalk::takeNoteLamps(uint16_t& word)
{
    return takeLampWord(noteLamps, noteLampsNew, word);
}
