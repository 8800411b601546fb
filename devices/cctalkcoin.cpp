/*
 * Turns inserted coins into credit or error events and answers the host's commands. The inhibit
 * and sorter commands write masterInhibit, inhibitMask, paths and sorterOverride, which insertCoin
 * reads to decide whether a coin is taken and on which path. Its events go through raiseEvent to
 * the base class, and commands 229 and 112 send them to the host. Coin names come from the one
 * table coinTable() picks, and the settings behind that choice are sampled only at construction
 * and in configure().
 */
#include "devices/cctalkcoin.h"

#include "devices/cctalkcrypto.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const Z20CcTalkCoinTable kTables[3] = {
    {7, "GB", {"GB100B", "GB050B", "GB020A", "GB010B", "TK477A", "GB200A", "GB005A"}},
    {11,
     "GB",
     {"GB100A", "GB050B", "GB020A", "GB010B", "......", "GB200A", "GB005A", "......", "TK477A", "TK558A",
      "TK724A"}},
    {4, "EU", {"EU005A", "EU010A", "EU020A", "EU050A"}},
};
const Z20CcTalkCoinTable kItalian = {3, "EU", {"EU200A", "EU100A", "EU050A"}};

// Positions count from 1. Null covers both an empty position and one outside the table, and
// callers send dots instead.
const char* coinId(const Z20CcTalkCoinTable& t, int position)
{
    if (position < 1 || position > t.count || position > 16 || !t.ids[position - 1])
        return nullptr;
    const char* id = t.ids[position - 1];
    return std::strcmp(id, "......") == 0 ? nullptr : id;
}

} // namespace

int acceptorCoinOf(const Z20CcTalkCoinTable& table, int coin)
{
    const int count = std::min<int>(table.count, 16);
    if (std::strncmp(table.country, "EU", 2) == 0)
        return coin >= 7 && coin <= 10 && coin - 6 <= count ? coin - 6 : 0;
    static constexpr int kValues[5] = {10, 20, 50, 100, 200};
    if (coin < 7 || coin > 11)
        return 0;
    // With kTables[0], coin 10 has the value 100 and the name GB100, which matches GB100B at index
    // 0 and gives 1. Coin 7 gives GB010 and position 4. The sixth character of a table name is not
    // compared.
    char name[8];
    std::snprintf(name, sizeof name, "GB%03d", kValues[coin - 7]);
    for (int i = 0; i < count; ++i)
        if (table.ids[i] && std::strncmp(table.ids[i], name, 5) == 0)
            return i + 1;
    return 0;
}

Z20CcTalkCoin::Z20CcTalkCoin(Z20CcTalkBus& bus, int instance, uint8_t address,
                             const int32_t* coinTableSetting, const int32_t* modelSetting)
    : Z20CcTalkDevice(bus, address), tableSel(coinTableSetting), typeSel(modelSetting)
{
    r.unitIndex = uint32_t(instance);
    reset();
    r.masterInhibit = 1;
    r.inhibitMask = 0;
    defaultPath = 4;
    r.desMode = 0;
    setTrustedBit(bus.trustedMask & 1);
    readSettings();
    r.encSupport[0] = 1;
    r.encSupport[1] = 0;
    r.encAnswered = 1;
    r.effInhibit = 0x8000;
    r.inhibitChanged = 1;
    setIdentity("SR5i", "Coin Acceptor", "Money Controls", "STD01   ", "CRS-F1-V1.09", "Mech");
    r.serial = cctalk::kCoinSerialBase + address;
    loadKeys();
}

void Z20CcTalkCoin::readSettings()
{
    int32_t t = tableSel ? *tableSel : 0;
    // Clamped, not cut to a byte: 257 becomes 255, which coinTable() treats as table 0, where a
    // plain cast would select table 1.
    table = uint8_t(t < 0 ? 0 : t > 255 ? 255 : t);
    r.model = typeSel ? uint32_t(*typeSel) : 1;
    r.notPresent = r.model == 0;
}

// Leaves every coin refused until the host sends a mask, since the master byte is 1 but no mask
// bit is set. Changed settings take effect here.
void Z20CcTalkCoin::configure(bool desOn)
{
    reset();
    r.masterInhibit = 1;
    r.inhibitMask = 0;
    defaultPath = 4;
    r.desMode = desOn;
    setTrustedBit(bus().trustedMask & 1);
    readSettings();
    r.encSupport[0] = 1;
    r.encAnswered = 1;
    r.effInhibit = 0x8000;
    r.encSupport[1] = desOn ? 101 : 0;
    r.inhibitChanged = 1;
}

void Z20CcTalkCoin::loadKeys()
{
    loadKeysFromSlot(1);
}

const Z20CcTalkCoinTable& Z20CcTalkCoin::coinTable() const
{
    if (xTable)
        return *xTable;
    return kTables[table > 2 ? 0 : table];
}

const Z20CcTalkCoinTable& Z20CcTalkCoin::italianTable()
{
    return kItalian;
}

bool Z20CcTalkCoin::insertCoin(int n)
{
    if (n < 1 || n > 16)
        return false;
    // Tested before the mask, so a zero master byte gives event (2, 0) whatever the coin's own bit
    // says.
    if (r.masterInhibit == 0) {
        raiseEvent(2, 0);
        return false;
    }
    if ((r.inhibitMask >> (n - 1)) & 1) {
        // Only coins 1-8 have an override bit. With sorterOverride 0x04, coin 3 takes paths[2][0];
        // with that bit clear it takes paths[2][1].
        bool overridden = n <= 8 && ((sorterOverride >> (n - 1)) & 1);
        raiseEvent(paths[n - 1][overridden ? 0 : 1], uint8_t(n));
        return true;
    }
    // The code names the refused coin: coin 1 gives 128, coin 16 gives 143.
    raiseEvent(uint8_t(127 + n), 0);
    return false;
}

void Z20CcTalkCoin::updateEffectiveInhibit()
{
    // An empty mask and a zero master byte both give 0x8000, the value set at construction.
    r.effInhibit = r.masterInhibit == 0 ? 0x8000 : (r.inhibitMask ? r.inhibitMask : 0x8000);
    r.inhibitChanged = 1;
}

void Z20CcTalkCoin::sendMonetaryId(const uint8_t* data)
{
    uint8_t p = data[0];
    uint8_t b[16] = {};
    b[1] = p;
    const char* id = coinId(coinTable(), p);
    if (id) {
        b[2] = '#';
        b[3] = uint8_t(id[0]);
        b[4] = uint8_t(id[1]);
        b[9] = '0';
        std::memcpy(b + 10, id + 2, 4);
        b[14] = '1';
    } else {
        std::memset(b + 2, '.', 3);
        std::memset(b + 9, '.', 6);
    }
    b[7] = data[1];
    b[8] = uint8_t((uint64_t(bus().nextRandom()) * 255) >> 32);
    // The CRC covers bytes 1-14, so the host's byte and the random byte must already be in place.
    // Its halves go to the two ends of the block, and encryption comes last because it overwrites
    // the block.
    uint16_t crc = ccTalkCrc16(b + 1, 14, false);
    b[0] = uint8_t(crc);
    b[15] = uint8_t(crc >> 8);
    desBlock16(b, false);
    sendReply(0, 16, b);
}

void Z20CcTalkCoin::handleCommand(uint8_t header, const uint8_t* data, int)
{
    switch (header) {
    case 108: sendMonetaryId(data); break;
    case 112:
        if (r.encSupport[5] != 0xFF)
            sendEncryptedEvents(data[0]);
        break;
    case 177: sendReply(0, 0, nullptr); break;
    case 184: {
        const char* id = coinId(coinTable(), data[0]);
        sendReply(0, 6, reinterpret_cast<const uint8_t*>(id ? id : "......"));
        break;
    }
    case 188: sendReply(0, 1, &defaultPath); break;
    case 189:
        defaultPath = data[0];
        sendReply(0, 0, nullptr);
        break;
    case 209: {
        static const uint8_t zero[4] = {};
        sendReply(0, 4, data[0] < 16 ? paths[data[0]] : zero);
        break;
    }
    case 210:
        if (data[0] < 16) {
            // frameLength is N + 5 and one data byte is the index, so frameLength - 6 path bytes
            // follow. With N = 3 two are stored and the other two keep their values; with N = 0
            // the count is -1 and the loop does nothing.
            int take = frameLength - 6 < 4 ? frameLength - 6 : 4;
            for (int i = 0; i < take; ++i)
                paths[data[0]][i] = data[1 + i];
        }
        sendReply(0, 0, nullptr);
        break;
    case 221: sendReply(0, 1, &sorterOverride); break;
    case 222:
        sorterOverride = data[0];
        sendReply(0, 0, nullptr);
        break;
    case 227: sendReply(0, 1, &r.masterInhibit); break;
    case 228:
        r.masterInhibit = data[0];
        updateEffectiveInhibit();
        sendReply(0, 0, nullptr);
        break;
    case 229: {
        // Read before the reply is built; the event (2, 0) is logged only afterwards.
        bool first = r.evCount == 0;
        sendBufferedEvents();
        if (first)
            logEvent(2, 0);
        break;
    }
    case 231:
        // Low byte first: data 0x05, 0x01 gives 0x0105, which enables coins 1, 3 and 9.
        r.inhibitMask = uint16_t(data[0] | data[1] << 8);
        updateEffectiveInhibit();
        sendReply(0, 0, nullptr);
        break;
    case 248: {
        uint8_t z = 0;
        sendReply(0, 1, &z);
        break;
    }
    case 249: {
        static const uint8_t prio[2] = {1, 200};
        sendReply(0, 2, prio);
        break;
    }
    default: ++unrecognised; break;
    }
}
