#include "devices/cctalk.h"

#include "base/diagswitch.h"
#include "devices/cctalkcrypto.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

vorn::DiagSwitch gCcTalkLog("CCTALK_LOG", vorn::EnvMeaning::Set);

constexpr std::array<uint8_t, 6> kDefaultSerial = {3, 1, 4, 1, 5, 9};
constexpr std::array<uint8_t, 8> kDefaultDes = {0x5E, 0x2A, 0x91, 0x47, 0xC3, 0x0D, 0x68, 0xB4};

constexpr uint8_t kPlainEncRequest[7] = {111, 0xAA, 0x55, 0x00, 0x00, 0x55, 0xAA};

// Largest count still outstanding for a frame: a length byte of 255 plus source, header, check.
constexpr uint32_t kMaxRemaining = 258;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void logBytes(const uint8_t* b, int n)
{
    for (int i = 0; i < n; ++i)
        std::fprintf(stderr, " %02X", b[i]);
}

} // namespace

namespace cctalk {

const std::array<uint8_t, 6>& defaultSerialKey()
{
    return kDefaultSerial;
}

const std::array<uint8_t, 8>& defaultDesKey()
{
    return kDefaultDes;
}

bool parseSerialKey(const char* text, std::array<uint8_t, 6>& out)
{
    if (!text || std::strlen(text) != 6)
        return false;
    std::array<uint8_t, 6> key{};
    for (int i = 0; i < 6; ++i) {
        int v = text[i] - '0';
        if (v < 0 || v > 15)
            return false;
        key[i] = uint8_t(v);
    }
    out = key;
    return true;
}

bool parseDesKey(const char* text, std::array<uint8_t, 8>& out)
{
    if (!text)
        return false;
    std::array<uint8_t, 8> key{};
    int got = 0;
    const char* p = text;
    while (*p) {
        if (*p == ' ' || *p == ',' || *p == ':' || *p == '-') {
            ++p;
            continue;
        }
        int hi = hexDigit(p[0]);
        int lo = hi < 0 ? -1 : hexDigit(p[1]);
        if (lo < 0 || got == 8)
            return false;
        key[got++] = uint8_t(hi << 4 | lo);
        p += 2;
    }
    if (got != 8)
        return false;
    out = key;
    return true;
}

int keySlotOf(int address)
{
    switch (address) {
    case 40: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return -1;
    }
}

uint32_t pairingBitOf(int address)
{
    switch (address) {
    case 2: return 1;
    case 40: return 2;
    case 3: return 4;
    case 4: return 8;
    default: return 0;
    }
}

} // namespace cctalk

// ---- bus ----

Z20CcTalkBus::Z20CcTalkBus()
{
    bnvKeys.fill(kDefaultSerial);
    desKeys.fill(kDefaultDes);
}

bool Z20CcTalkBus::setSerialKey(int slot, const char* text)
{
    return slot >= 0 && slot <= 3 && cctalk::parseSerialKey(text, bnvKeys[static_cast<size_t>(slot)]);
}

bool Z20CcTalkBus::setDesKey(int slot, const char* text)
{
    return slot >= 0 && slot <= 3 && cctalk::parseDesKey(text, desKeys[static_cast<size_t>(slot)]);
}

Z20CcTalkBus::~Z20CcTalkBus() = default;

void Z20CcTalkBus::receiveByte(uint8_t byte, uint32_t cycleTime, uint32_t channel)
{
    for (Z20CcTalkDevice* d : devices_) {
        if (d->channel() == channel)
            d->receiveByte(byte, cycleTime);
    }
}

bool Z20CcTalkBus::nextReplyByte(uint8_t& out)
{
    for (Z20CcTalkDevice* d : devices_) {
        if (d->isReady()) {
            out = d->nextReplyByte();
            return true;
        }
    }
    return false;
}

void Z20CcTalkBus::tick(int32_t cycles)
{
    for (Z20CcTalkDevice* d : devices_) {
        if (d->r.state & 0xF)
            d->tick(cycles);
        if (d->r.evPending[2]) {
            d->logEvent(d->r.evPending[0], d->r.evPending[1]);
            d->r.evPending[2] = 0;
            eventFlags &= ~d->bitMask();
        }
    }
}

void Z20CcTalkBus::restoreAddresses()
{
    for (Z20CcTalkDevice* d : devices_)
        d->r.address = d->r.defAddress;
}

void Z20CcTalkBus::setHwReset(bool on)
{
    for (Z20CcTalkDevice* d : devices_)
        d->r.hwReset = on ? 1 : 0;
}

uint32_t Z20CcTalkBus::nextRandom()
{
    *rng_ = *rng_ * 134775813u + 1u;
    return *rng_;
}

void Z20CcTalkBus::setRandomSource(uint32_t* source)
{
    rng_ = source ? source : &seed;
    ownRng = source == nullptr;
}

// ---- device ----

bool Z20CcTalkDevice::logging()
{
    return gCcTalkLog.on();
}

Z20CcTalkDevice::Z20CcTalkDevice(Z20CcTalkBus& bus, uint8_t address)
    : bus_(&bus), alive_(std::make_shared<Z20CcTalkDevice*>(this))
{
    std::memset(&r, 0, sizeof r);
    r.address = address;
    r.defAddress = address;
    // The bit number first, so that the reset clears this device's bus bits and no other's.
    r.index = bus.count++;
    r.bit = bitMask();
    reset();
    r.commsRev[0] = 1;
    r.commsRev[1] = 4;
    r.commsRev[2] = 6;
    r.encSupport[0] = 0;
    r.encSupport[1] = 101;
    r.encSupport[2] = 24;
    r.encSupport[3] = 64;
    r.encSupport[4] = 64;
    r.reserved658 = 1;
    bus.devices_.insert(bus.devices_.begin(), this);
    r.busId = 0;
    r.effInhibit = 0x8000;
    r.inhibitChanged = 1;
    r.encrypted = 0;
    r.encAnswered = 0;
}

Z20CcTalkDevice::~Z20CcTalkDevice()
{
    auto& list = bus_->devices_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    bus_->pending &= ~bitMask();
    bus_->ready &= ~bitMask();
    bus_->eventFlags &= ~bitMask();
    if (bus_->count > 0)
        --bus_->count;
}

void Z20CcTalkDevice::reset()
{
    std::memset(r.scratch, 0, cctalk::kRxBufferSize);
    r.rxLen = 0;
    r.rxSum = 0;
    r.rxRemaining = 0;
    r.lastRxCycle = 0;
    r.txRemaining = 0;
    r.txIndex = 0;
    r.reserved296 = 0;
    r.evCount = 0;
    std::memset(r.events, 0, sizeof r.events);
    r.replyReady = 0;
    r.replyDelay = 0;
    r.deviceTimer = 0;
    r.state = 0;
    bus_->ready &= ~bitMask();
    bus_->pending &= ~bitMask();
    onReset();
}

void Z20CcTalkDevice::setTrustedBit(bool on)
{
    r.trustPending = on ? 1 : 0;
    r.encSupport[5] = on ? 0xFF : 0;
}

void Z20CcTalkDevice::setIdentity(const char* product, const char* category, const char* maker,
                                  const char* build, const char* revision, const char* kind)
{
    auto put = [](char* field, size_t size, const char* text) {
        std::memset(field, 0, size);
        if (text)
            std::strncpy(field, text, size - 1);
    };
    put(r.productCode, sizeof r.productCode, product);
    put(r.equipCategory, sizeof r.equipCategory, category);
    put(r.manufacturer, sizeof r.manufacturer, maker);
    put(r.buildCode, sizeof r.buildCode, build);
    put(r.softwareRev, sizeof r.softwareRev, revision);
    put(r.name, sizeof r.name, kind);
}

void Z20CcTalkDevice::rebuildSchedule()
{
    desKeySchedule(r.desKey, r.desSchedule);
}

void Z20CcTalkDevice::loadKeysFromSlot(int slot)
{
    if (slot < 0 || slot > 3)
        return;
    std::memcpy(r.bnvKey, bus_->bnvKeys[slot].data(), 6);
    std::memcpy(r.desKey, bus_->desKeys[slot].data(), 8);
    rebuildSchedule();
}

void Z20CcTalkDevice::loadDefaultKeys()
{
    std::memcpy(r.bnvKey, kDefaultSerial.data(), 6);
    std::memcpy(r.desKey, kDefaultDes.data(), 8);
    std::memcpy(r.desKeyCopy, kDefaultDes.data(), 8);
    rebuildSchedule();
}

void Z20CcTalkDevice::desBlock16(uint8_t* block, bool decipher)
{
    desCrypt(r.desSchedule, block, decipher);
    desCrypt(r.desSchedule, block + 8, decipher);
}

void Z20CcTalkDevice::startActivity(uint32_t flag)
{
    r.state = (r.state & 0xF) | flag;
    bus_->pending |= bitMask();
}

void Z20CcTalkDevice::endActivity(uint32_t flag)
{
    r.state &= 0xF & ~flag;
    if (r.state == 0)
        bus_->pending &= ~bitMask();
}

void Z20CcTalkDevice::receiveByte(uint8_t byte, uint32_t cycleTime)
{
    if (r.rxLen > cctalk::kRxBufferSize)
        r.rxLen = cctalk::kRxBufferSize;
    if (r.rxRemaining > kMaxRemaining)
        r.rxRemaining = kMaxRemaining;
    if (uint32_t(cycleTime - r.lastRxCycle) > bus_->timeout && r.rxLen != 0) {
        ++r.rxTimeouts;
        r.rxLen = 0;
        r.rxRemaining = 0;
        r.rxSum = 0;
    }
    if (r.rxLen < cctalk::kRxBufferSize)
        r.scratch[r.rxLen++] = byte;
    else
        ++r.rxOverflows;
    r.rxSum = uint8_t(r.rxSum + byte);
    if (r.rxRemaining != 0) {
        if (--r.rxRemaining == 0) {
            if (r.scratch[0] == r.address && r.address != 0)
                decodeFrame();
            r.rxLen = 0;
            r.rxSum = 0;
            // A data-block write may have put anything here while the frame was decoded.
            r.rxRemaining = 0;
        }
    } else if (r.rxLen == 2) {
        r.rxRemaining = uint32_t(r.scratch[1]) + 3;
    }
    r.lastRxCycle = cycleTime;
}

void Z20CcTalkDevice::decodeFrame()
{
    // Work on a copy: handlers may write the image (data blocks) and build replies over it.
    uint8_t f[260] = {};
    int have = std::min<int>(int(r.rxLen), cctalk::kRxBufferSize);
    std::memcpy(f, r.scratch, size_t(have));
    int n = f[1];
    frameLength = n + 5;
    int len = std::min(frameLength, have);
    if (len < 5)
        return;

    bool plainRequest = std::memcmp(f + 3, kPlainEncRequest, sizeof kPlainEncRequest) == 0;
    if (r.encrypted && !plainRequest) {
        ccTalkSerialDecrypt(r.bnvKey, f + 2, size_t(len - 2));
        uint16_t crc = ccTalkCrc16(f, size_t(len - 1), true);
        if (f[2] != uint8_t(crc) || f[len - 1] != uint8_t(crc >> 8)) {
            ++r.rxBadChecksums;
            ++diagBadRun;
            if (logging()) {
                std::fprintf(stderr, "[CCDEV %02X bad crc %04X:", r.address, crc);
                logBytes(f, len);
                std::fprintf(stderr, "]\n");
            }
            return;
        }
    } else if (r.rxSum != 0) {
        ++r.rxBadChecksums;
        ++diagBadRun;
        return;
    }
    uint8_t header = f[3];
    if (logging()) {
        std::fprintf(stderr, "[CCDEV %02X -> hdr %3d:", r.address, header);
        logBytes(f + 4, std::min(n, std::max(0, len - 5)));
        std::fprintf(stderr, "]\n");
    }
    diagBadRun = 0;
    if (header == 110)
        ++diagKeySwitch;
    else if (diagKeyRejected)
        ++diagKeyLost;
    if (r.notPresent || r.hwReset)
        return;
    if (!handleBase(header, f + 4, n))
        handleCommand(header, f + 4, n);
}

void Z20CcTalkDevice::handleCommand(uint8_t, const uint8_t*, int)
{
    sendReply(5, 0, nullptr);
}

void Z20CcTalkDevice::advance(int32_t) {}

bool Z20CcTalkDevice::handleBase(uint8_t header, const uint8_t* data, int n)
{
    switch (header) {
    case 1:
        reset();
        sendReply(0, 0, nullptr);
        r.address = r.defAddress;
        pinEntered = 0;
        return true;
    case 2: {
        uint8_t c[3] = {r.rxTimeouts, r.rxOverflows, r.rxBadChecksums};
        sendReply(0, 3, c);
        return true;
    }
    case 3:
        r.rxTimeouts = r.rxOverflows = r.rxBadChecksums = 0;
        sendReply(0, 0, nullptr);
        return true;
    case 4: sendReply(0, 3, r.commsRev); return true;
    case 110: switchKey(data, n); return true;
    case 111: answerEncryptionSupport(); return true;
    case 136: {
        int slot = cctalk::keySlotOf(r.defAddress);
        if (slot >= 0)
            std::memcpy(bus_->bnvKeys[slot].data(), r.bnvKey, 6);
        sendReply(0, 0, nullptr);
        return true;
    }
    case 137:
        sendReply(0, 0, nullptr);
        for (int i = 0; i < 3; ++i) {
            r.bnvKey[2 * i] = data[i] & 15;
            r.bnvKey[2 * i + 1] = data[i] >> 4;
        }
        return true;
    case 192: sendText(r.buildCode); return true;
    case 214: writeDataBlock(data, n); return true;
    case 215: readDataBlock(data, n); return true;
    case 218: {
        uint32_t v =
            uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        if (v == pin)
            pinEntered = 1;
        sendReply(0, 0, nullptr);
        return true;
    }
    case 219:
        if (pin != 0 && !pinEntered)
            return true;
        pin = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        pinEntered = 1;
        sendReply(0, 0, nullptr);
        return true;
    case 232: {
        uint8_t z = 0;
        sendReply(0, 1, &z);
        return true;
    }
    case 241: sendText(r.softwareRev); return true;
    case 242: {
        uint8_t s[3] = {uint8_t(r.serial), uint8_t(r.serial >> 8), uint8_t(r.serial >> 16)};
        sendReply(0, 3, s);
        return true;
    }
    case 244: sendText(r.productCode); return true;
    case 245: sendText(r.equipCategory); return true;
    case 246: sendText(r.manufacturer); return true;
    case 251:
        sendReply(0, 0, nullptr);
        r.address = data[0];
        return true;
    case 252:
    case 253: return true;
    case 254: sendReply(0, 0, nullptr); return true;
    default: return false;
    }
}

void Z20CcTalkDevice::switchKey(const uint8_t* data, int)
{
    uint8_t plain[16];
    std::memcpy(plain, data, 16);
    desBlock16(plain, true);
    uint8_t oldKey[8], newKey[8];
    for (int i = 0; i < 8; ++i) {
        oldKey[i] = plain[2 * i];
        newKey[i] = plain[2 * i + 1];
    }
    if (std::memcmp(oldKey, r.desKey, 8) != 0) {
        ++diagDesKeyInvalid;
        diagKeyRejected = 1;
        if (logging()) {
            std::fprintf(stderr, "[CCDEV %02X key110 invalid: game old", r.address);
            logBytes(oldKey, 8);
            std::fprintf(stderr, " device");
            logBytes(r.desKey, 8);
            std::fprintf(stderr, "]\n");
        }
        return;
    }
    diagKeyRejected = 0;
    diagKeyLost = 0;
    if (std::memcmp(newKey, r.desKey, 8) != 0) {
        int slot = cctalk::keySlotOf(r.defAddress);
        if (slot >= 0)
            std::memcpy(bus_->desKeys[slot].data(), newKey, 8);
        std::memcpy(r.desKey, newKey, 8);
        rebuildSchedule();
        ++diagDesKeyChanged;
    }
    sendReply(0, 0, nullptr);
    r.replyDelay = int32_t(std::min<uint32_t>(bus_->timeout, INT32_MAX / 2) * 2);
}

void Z20CcTalkDevice::answerEncryptionSupport()
{
    if (!r.encAnswered)
        return;
    uint8_t* rec = r.encSupport;
    if (r.trustPending) {
        rec[5] = 0xFF;
        if (protocolLevel() != 0) {
            for (int k = 0; k < 3; ++k)
                rec[6 + k] = uint8_t((r.bnvKey[2 * k + 1] & 15) << 4 | (r.bnvKey[2 * k] & 15));
        } else {
            std::memset(rec + 6, 0, 3);
        }
        if (commandLevel() == 101) {
            uint8_t key[8];
            for (uint8_t& b : key)
                b = bus_->randomByte();
            std::memcpy(r.desKey, key, 8);
            std::memcpy(r.desKeyCopy, key, 8);
            int slot = cctalk::keySlotOf(r.defAddress);
            if (slot >= 0)
                std::memcpy(bus_->desKeys[slot].data(), key, 8);
            rebuildSchedule();
            std::memcpy(rec + 9, key, 8);
            ++diagTrustedKeys;
            if (logging()) {
                std::fprintf(stderr, "[CCDEV %02X trusted new DES key", r.address);
                logBytes(key, 8);
                std::fprintf(stderr, "]\n");
            }
            bus_->trustedMask &= ~cctalk::pairingBitOf(r.defAddress);
        } else {
            std::memset(rec + 9, 0, 8);
        }
        r.trustPending = 0;
    } else {
        rec[5] = 0;
        std::memset(rec + 6, 0, 11);
    }
    uint8_t reply[17];
    std::memcpy(reply, rec, 17);
    // The game reads the flag once; afterwards the record tells that the key was taken.
    rec[5] = 0;
    sendReply(0, 17, reply, false);
    if (protocolLevel() == 1)
        r.encrypted = 1;
}

void Z20CcTalkDevice::writeDataBlock(const uint8_t* data, int n)
{
    if (n > 0) {
        size_t at = 217 + size_t(data[0]) * 8;
        int count = n - 1;
        int stored = 0;
        uint8_t* img = image();
        while (stored < count && at + size_t(stored) < size_t(cctalk::kImageSize)) {
            img[at + size_t(stored)] = data[1 + stored];
            ++stored;
        }
        diagOutside += uint32_t(count - stored);
    }
    sendReply(0, 0, nullptr);
}

void Z20CcTalkDevice::readDataBlock(const uint8_t* data, int)
{
    size_t at = 217 + size_t(data[0]) * 8;
    uint8_t out[8] = {};
    for (size_t i = 0; i < 8; ++i) {
        if (at + i < size_t(cctalk::kImageSize))
            out[i] = image()[at + i];
        else
            ++diagOutside;
    }
    sendReply(0, 8, out);
}

void Z20CcTalkDevice::sendText(const char* field)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(field);
    size_t limit = size_t(image() + cctalk::kImageSize - p);
    size_t n = strnlen(field, limit);
    // Copied first: the text may lie in the scratch area the reply is built in.
    uint8_t text[cctalk::kImageSize];
    std::memcpy(text, p, n);
    sendReply(0, int(std::min<size_t>(n, 255)), text);
}

void Z20CcTalkDevice::sendReply(uint8_t header, int n, const uint8_t* data, bool encrypt)
{
    n = std::clamp(n, 0, 255);
    int keep = std::min(n, cctalk::kMaxReplyData);
    diagOutside += uint32_t(n - keep);
    uint8_t* f = r.scratch + cctalk::kReplyOffset;
    uint8_t body[cctalk::kMaxReplyData];
    if (keep > 0)
        std::memcpy(body, data, size_t(keep));
    startActivity(cctalk::kReplyTimed);
    // A new reply is not readable until its own delay has passed.
    r.replyReady = 0;
    bus_->ready &= ~bitMask();
    f[0] = cctalk::kHostAddress;
    f[1] = uint8_t(keep);
    f[2] = r.address;
    f[3] = header;
    std::memcpy(f + 4, body, size_t(keep));
    r.txRemaining = uint8_t(keep + 5);
    r.txIndex = 0;
    r.reserved296 = 0;
    r.replyDelay = cctalk::kReplyDelay;
    bool enc = r.encrypted && encrypt;
    if (logging()) {
        std::fprintf(stderr, "[CCDEV %02X <- hdr %3d:", r.address, header);
        logBytes(f + 4, keep);
        std::fprintf(stderr, "%s]\n", enc ? " (enc)" : "");
    }
    if (enc) {
        uint16_t crc = ccTalkCrc16(f, size_t(keep + 4), true);
        f[2] = uint8_t(crc);
        f[keep + 4] = uint8_t(crc >> 8);
        ccTalkSerialEncrypt(r.bnvKey, f + 2, size_t(keep + 3));
    } else {
        uint8_t sum = 0;
        for (int i = 0; i < keep + 4; ++i)
            sum = uint8_t(sum + f[i]);
        f[keep + 4] = uint8_t(-sum);
    }
}

void Z20CcTalkDevice::sendString(const char* text)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    if (p >= image() && p < image() + cctalk::kImageSize) {
        sendText(text);
        return;
    }
    sendReply(0, int(std::min<size_t>(std::strlen(text), 255)), p);
}

uint8_t Z20CcTalkDevice::nextReplyByte()
{
    if (!r.replyReady)
        return 0;
    int idx = std::min<int>(r.txIndex, cctalk::kReplyArea - 1);
    uint8_t b = r.scratch[cctalk::kReplyOffset + idx];
    r.txIndex = uint8_t(idx + 1);
    int left = std::min<int>(r.txRemaining, cctalk::kReplyArea - idx);
    r.txRemaining = uint8_t(left > 0 ? left - 1 : 0);
    if (r.txRemaining == 0) {
        r.replyReady = 0;
        bus_->ready &= ~bitMask();
    }
    return b;
}

void Z20CcTalkDevice::tick(int32_t cycles)
{
    r.state &= 0xF;
    if (r.replyDelay > 0) {
        r.replyDelay -= cycles;
        if (r.replyDelay <= 0) {
            r.replyDelay = 0;
            endActivity(cctalk::kReplyTimed);
            r.replyReady = 1;
            bus_->ready |= bitMask();
            bus_->readyBus = r.busId;
        }
    }
    if (r.state & ~cctalk::kReplyTimed)
        advance(cycles);
}

void Z20CcTalkDevice::logEvent(uint8_t resultB, uint8_t resultA)
{
    std::memmove(r.events + 2, r.events, 8);
    r.events[0] = resultA;
    r.events[1] = resultB;
    r.evCount = r.evCount == 255 ? 1 : uint8_t(r.evCount + 1);
}

void Z20CcTalkDevice::raiseEvent(uint8_t resultB, uint8_t resultA)
{
    // One pending slot: an event raised before the bus moved the last one must not overwrite it.
    if (r.evPending[2])
        logEvent(r.evPending[0], r.evPending[1]);
    r.evPending[0] = resultB;
    r.evPending[1] = resultA;
    r.evPending[2] = 1;
    bus_->eventFlags |= bitMask();
}

void Z20CcTalkDevice::sendBufferedEvents()
{
    uint8_t out[11];
    out[0] = r.evCount;
    std::memcpy(out + 1, r.events, 10);
    sendReply(0, 11, out);
}

void Z20CcTalkDevice::sendEncryptedEvents(uint8_t hostByte)
{
    r.desEventTag = hostByte;
    uint8_t b[16] = {};
    b[1] = bus_->randomByte();
    b[2] = r.evCount;
    std::memcpy(b + 3, r.events, 4);
    b[7] = hostByte;
    b[8] = bus_->randomByte();
    std::memcpy(b + 9, r.events + 4, 6);
    uint16_t crc = ccTalkCrc16(b + 1, 14, false);
    b[0] = uint8_t(crc);
    b[15] = uint8_t(crc >> 8);
    desBlock16(b, false);
    sendReply(0, 16, b);
}
