#include "devices/cctalkhopper.h"

#include "devices/cabinethooks.h"
#include "devices/cctalkcrypto.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t kVariableSet[6] = {34, 0, 30, 0, 188, 0};

} // namespace

Z20CcTalkHopper::Z20CcTalkHopper(Z20CcTalkBus& bus, int instance, uint8_t address,
                                 const int32_t* modelSetting)
    : Z20CcTalkDevice(bus, address), typeSel(modelSetting)
{
    r.unitIndex = uint32_t(instance);
    configure(100000, false);
    loadKeys();
    status = 0xC0;
}

void Z20CcTalkHopper::applyModel(bool desOn)
{
    struct Model {
        const char* product;
        const char* revision;
        uint8_t minor;
    };
    static const Model kModels[3] = {
        {"SCH2", "SCH2-V2.3J", 53}, {"SCH3", "SCH3-V2.3", 54}, {"SCH5", "SCH5-V2.3J", 54}};
    int m = int(r.model);
    if (m < 1 || m > 3) {
        r.notPresent = 1;
        return;
    }
    const Model& md = kModels[m - 1];
    setIdentity(md.product, "Payout", "Money Controls", "Lev HiLo", md.revision, "Hopper");
    std::memcpy(variableSet(), kVariableSet, 6);
    std::memcpy(image() + 225, "GB100A", 6);
    r.commsRev[2] = md.minor;
    r.encSupport[0] = 0;
    r.encSupport[1] = (m >= 2 && desOn) ? 101 : 11;
    r.encAnswered = (m >= 2 && desOn) ? 1 : 0;
    r.serial = cctalk::kPayoutSerialBase + r.address;
}

void Z20CcTalkHopper::configure(int32_t payoutPeriod, bool desOn)
{
    reset();
    period = payoutPeriod;
    remaining = 0;
    status = 0x80;
    totalPaid = 0;
    r.desMode = desOn;
    fault = 0;
    coinPhase = 0;
    dispenseCount = 0;
    if (r.defAddress == 3 || r.defAddress == 4) {
        r.model = typeSel ? uint32_t(*typeSel) : 0;
        r.notPresent = 0;
        setTrustedBit((bus().trustedMask >> (r.defAddress == 3 ? 2 : 3)) & 1);
        applyModel(desOn);
    } else {
        r.model = 0;
        r.notPresent = 1;
    }
    if (bus().effects) {
        bus().effects->stopEffectSlot(40);
        bus().effects->stopEffectSlot(41);
    }
}

void Z20CcTalkHopper::loadKeys()
{
    int slot = cctalk::keySlotOf(r.defAddress);
    if (slot != 2 && slot != 3)
        return;
    loadKeysFromSlot(slot);
    if (logging()) {
        std::fprintf(stderr, "[CCDEV %02X loadKeys DES", r.address);
        for (uint8_t b : r.desKey)
            std::fprintf(stderr, " %02X", b);
        std::fprintf(stderr, "]\n");
    }
    newChallenge();
}

void Z20CcTalkHopper::newChallenge()
{
    for (int i = 0; i < 8; ++i)
        challenge[i] = bus().randomByte();
}

int32_t Z20CcTalkHopper::nextGap(int32_t g)
{
    uint32_t p = uint32_t((uint64_t(bus().nextRandom()) * 100) >> 32);
    if (p >= 98)
        return 4 * g;
    if (p >= 95)
        return 3 * g;
    if (p >= 90)
        return 2 * g;
    return g;
}

void Z20CcTalkHopper::onReset()
{
    if (coinPhase) {
        coinPhase = 0;
        tellOptic(false);
    }
    switch (r.model) {
    case 1:
        status = 0x80;
        fault = 0;
        break;
    case 2:
        status = 0x80;
        dispenseCount = 0;
        fault = 0;
        lastPaid = 0;
        std::memcpy(variableSet(), kVariableSet, 6);
        break;
    case 3:
        status = 0x80;
        dispenseCount = 0;
        lastPaid = 0;
        fault = 0;
        break;
    default: break;
    }
}

void Z20CcTalkHopper::tellOptic(bool on)
{
    if (opticListener)
        opticListener(index(), on);
    if (HopperOpticHook hook = hopperOpticHook.load())
        hook(index(), on ? 1 : 0);
}

void Z20CcTalkHopper::expectedCode(uint8_t count, uint8_t* out8) const
{
    uint8_t b[9];
    std::memcpy(b, challenge, 8);
    b[8] = count;
    if (r.model == 2)
        hopperCipherB(b);
    else
        hopperCipherA(b, count);
    std::memcpy(out8, b, 8);
}

void Z20CcTalkHopper::dispense(const uint8_t* data, int n)
{
    if (r.trustPending) {
        sendReply(5, 0, nullptr);
        return;
    }
    int length = n + 5;
    if (n == 0) {
        // Without a count byte the only candidate is the header itself: refuse rather than pay 167.
        ++invalidDispense;
        sendReply(5, 0, nullptr);
        return;
    }
    int codeLen = n - 1;
    uint8_t count = data[n - 1];
    uint8_t code[8] = {};
    uint8_t expected[8] = {};
    bool mismatch = false;
    if (length == 14) {
        std::memcpy(code, data, 8);
        if (r.encSupport[1] == 101) {
            desCrypt(r.desSchedule, code, true);
            for (uint8_t& b : code)
                b ^= count;
            std::memcpy(expected, challenge, 8);
        } else {
            expectedCode(count, expected);
        }
        mismatch = std::memcmp(code, expected, 8) != 0;
    } else if (length == 9) {
        uint8_t s[3] = {uint8_t(r.serial), uint8_t(r.serial >> 8), uint8_t(r.serial >> 16)};
        mismatch = std::memcmp(data, s, 3) != 0;
    } else {
        ++invalidDispense;
        if (codeLen > 8)
            mismatch = true;
        else if (codeLen > 0)
            mismatch = std::memcmp(data, challenge, size_t(codeLen)) != 0;
    }
    if (mismatch) {
        sendReply(5, 0, nullptr);
    } else {
        dispenseCount = dispenseCount == 255 ? 1 : uint8_t(dispenseCount + 1);
        remaining = count;
        if (count > 1 && fault) {
            sendReply(5, 0, nullptr);
        } else {
            sendReply(0, 1, &dispenseCount);
            lastPaid = 0;
            if (count > 0) {
                startActivity(cctalk::kPayout);
                r.deviceTimer = std::max(nextGap(period), 1);
                if (soundsOn())
                    bus().effects->playEffect(r.defAddress == 3 ? 22 : 35, r.defAddress == 3 ? 40 : 41);
            }
        }
    }
    if (length == 14)
        newChallenge();
}

void Z20CcTalkHopper::stopPayout()
{
    endActivity(cctalk::kPayout);
    r.deviceTimer = 0;
    if (soundsOn())
        bus().effects->stopEffectSlot(r.defAddress + 37);
}

void Z20CcTalkHopper::advance(int32_t cycles)
{
    if (!(r.state & cctalk::kPayout))
        return;
    // The timer lies in the data-block area: never count down from below zero.
    r.deviceTimer = std::max(r.deviceTimer, 0) - std::max(cycles, 0);
    while ((r.state & cctalk::kPayout) && r.deviceTimer <= 0) {
        if (coinPhase) {
            coinPhase = 0;
            tellOptic(false);
            if (remaining > 0)
                r.deviceTimer += std::max(nextGap(period), 1);
            else
                stopPayout();
        } else {
            coinPhase = 1;
            if (soundsOn())
                bus().effects->playSample(r.defAddress == 3 ? 21 : 34, {});
            tellOptic(true);
            --remaining;
            totalPaid = (totalPaid + 1) & 0xFFFFFF;
            ++lastPaid;
            r.deviceTimer += std::max(period / 8, 1);
        }
    }
}

void Z20CcTalkHopper::sendStatusBlock(const uint8_t* data)
{
    uint8_t b[16] = {};
    b[1] = data[0];
    b[2] = dispenseCount;
    b[3] = remaining;
    b[4] = lastPaid;
    b[6] = bus().randomByte();
    b[7] = data[1];
    b[8] = data[2];
    b[9] = status;
    b[10] = fault;
    b[12] = 0x30;
    b[13] = bus().randomByte();
    b[14] = bus().randomByte();
    uint16_t crc = ccTalkCrc16(b + 1, 14, false);
    b[0] = uint8_t(crc);
    b[15] = uint8_t(crc >> 8);
    desBlock16(b, false);
    sendReply(0, 16, b);
}

void Z20CcTalkHopper::handleCommand(uint8_t header, const uint8_t* data, int n)
{
    switch (header) {
    case 109: sendStatusBlock(data); break;
    case 160: {
        uint8_t c[8];
        std::memcpy(c, challenge, 8);
        if (r.encSupport[1] == 101)
            desCrypt(r.desSchedule, c, false);
        sendReply(0, 8, c);
        break;
    }
    case 161: sendReply(0, 0, nullptr); break;
    case 163: {
        uint8_t t[3] = {status, fault, 0};
        sendReply(0, r.model == 3 ? 3 : 2, t);
        break;
    }
    case 164:
        if (data[0] == 0xA5)
            status &= 0x7F;
        else
            status |= 0x80;
        r.hopperEnabled = (status & 0x80) ? 0 : 1;
        sendReply(0, 0, nullptr);
        break;
    case 165:
        std::memcpy(variableSet(), data, 3);
        if (frameLength > 8 && fault == 0)
            fault = data[3] ? 2 : 0;
        sendReply(0, 0, nullptr);
        break;
    case 166: {
        uint8_t s[4] = {dispenseCount, remaining, lastPaid, 0};
        sendReply(0, 4, s);
        break;
    }
    case 167: dispense(data, n); break;
    case 168: {
        uint8_t t[3] = {uint8_t(totalPaid), uint8_t(totalPaid >> 8), uint8_t(totalPaid >> 16)};
        sendReply(0, 3, t);
        break;
    }
    case 169: {
        uint8_t m = 0x4A;
        sendReply(0, 1, &m);
        break;
    }
    case 171: {
        uint8_t id[6];
        std::memcpy(id, coinId(), 6);
        sendReply(0, 6, id);
        break;
    }
    case 172: {
        bool wasPaying = r.state & cctalk::kPayout;
        endActivity(cctalk::kPayout);
        r.deviceTimer = 0;
        coinPhase = 0;
        tellOptic(false);
        if (wasPaying && soundsOn())
            bus().effects->stopEffectSlot(r.defAddress + 37);
        sendReply(0, 1, &remaining);
        break;
    }
    case 217: {
        uint8_t v = 0x30;
        sendReply(0, 1, &v);
        break;
    }
    case 247: {
        uint8_t v[6];
        std::memcpy(v, variableSet(), 6);
        sendReply(0, 6, v);
        break;
    }
    default: ++unrecognised; break;
    }
}
