#include "devices/cctalknote.h"

#include "devices/cctalkcrypto.h"

#include <algorithm>
#include <cstring>

namespace {

const Z20CcTalkNoteTable kNoteTables[3] = {
    {3, "GB", {"GB0005A", "GB0010A", "GB0020A"}},
    {3, "GB", {"GB0005A", "GB0010A", "GB0020A"}},
    {4, "EU", {"EU0005A", "EU0010A", "EU0020A", "EU0050A"}},
};

// Value the sound completion gets for a returned note: no stacking event follows.
constexpr int kReturned = 2222;
constexpr int kSampleReject = 30;
constexpr int kSampleStack = 26;

const char* noteId(const Z20CcTalkNoteTable& t, int position)
{
    if (position < 1 || position > t.count || position > 4)
        return nullptr;
    return t.ids[position - 1];
}

} // namespace

Z20CcTalkNote::Z20CcTalkNote(Z20CcTalkBus& bus, int instance, uint8_t address,
                             const int32_t* noteTableSetting, const int32_t* modelSetting)
    : Z20CcTalkDevice(bus, address), tableSel(noteTableSetting), typeSel(modelSetting)
{
    r.unitIndex = uint32_t(instance);
    reset();
    r.encrypted = 1;
    mode = 2;
    r.inhibitMask = 0;
    r.masterInhibit = 0;
    inEscrow = 0;
    idle = 1;
    payoutEnabled = 0;
    setTrustedBit((bus.trustedMask >> 1) & 1);
    readSettings(false);
    setIdentity("EBA-22-PB2", "Bill Validator", "JCM", "Standard", "V4.03-07", "Validator");
    r.encSupport[0] = 1;
    r.encSupport[1] = 0;
    r.encAnswered = 1;
    r.effInhibit = 0x8000;
    r.inhibitChanged = 1;
    rc.operation = 0;
    rc.timer = 0;
    r.serial = cctalk::kPayoutSerialBase + address;
    loadKeys();
    escrowTimer = 0;
}

void Z20CcTalkNote::readSettings(bool applyIdentity)
{
    int32_t t = tableSel ? *tableSel : 0;
    table = uint8_t(t < 0 ? 0 : t > 255 ? 255 : t);
    r.model = typeSel ? uint32_t(*typeSel) : 1;
    r.notPresent = r.model == 0;
    if (!applyIdentity)
        return;
    switch (r.model) {
    case 1: setIdentity("EBA-22-PB2", "Bill Validator", "JCM", "Standard", "V4.03-07", "Validator"); break;
    case 2: setIdentity("VEGA", "Bill Validator", "JCM", "Standard", "V4.03-07", "Validator"); break;
    case 3: setIdentity("NV11", "Bill Validator", "ITL", "Standard", "V4.03-07", "Validator"); break;
    default: break;
    }
}

void Z20CcTalkNote::configure(bool desOn)
{
    reset();
    r.encrypted = 1;
    mode = 2;
    r.inhibitMask = 0;
    r.masterInhibit = 0;
    r.desMode = desOn;
    inEscrow = 0;
    idle = 1;
    r.deviceTimer = 0;
    escrowTimer = 0;
    payoutEnabled = 0;
    setTrustedBit((bus().trustedMask >> 1) & 1);
    readSettings(true);
    r.encSupport[0] = 1;
    r.encAnswered = 1;
    r.effInhibit = 0x8000;
    r.inhibitChanged = 1;
    r.encSupport[1] = desOn ? 101 : 0;
    routing = 0;
    rc.operation = 0;
    rc.timer = 0;
    rc.event = 0;
    rc.paid = rc.unpaid = rc.stored = rc.toStore = 0;
}

void Z20CcTalkNote::loadKeys()
{
    // The validator's own slot, not the coin acceptor's.
    loadKeysFromSlot(0);
}

const Z20CcTalkNoteTable& Z20CcTalkNote::noteTable() const
{
    return kNoteTables[table > 2 ? 0 : table];
}

int32_t Z20CcTalkNote::longTimeout(int times) const
{
    int64_t v = int64_t(bus().timeout) * times;
    return int32_t(std::min<int64_t>(v, INT32_MAX));
}

int32_t Z20CcTalkNote::cyclesToNextEvent() const
{
    int32_t next = INT_MAX;
    if (rc.operation != 0)
        next = std::max(rc.timer, 0);
    if (r.deviceTimer > 0)
        next = std::min(next, r.deviceTimer);
    if (escrowTimer > 0)
        next = std::min(next, escrowTimer);
    return next;
}

bool Z20CcTalkNote::playNoteSound(int sample, int value)
{
    CabinetSounds* fx = bus().effects;
    if (!fx || !fx->active())
        return false;
    std::weak_ptr<Z20CcTalkDevice*> token = aliveToken();
    return fx->playSample(sample, [token, value]() -> int {
        auto alive = token.lock();
        if (!alive)
            return -1;
        auto* self = static_cast<Z20CcTalkNote*>(*alive);
        self->routing = 0;
        if (value != kReturned)
            self->logEvent(10, 0);
        self->idle = 1;
        self->inEscrow = 0;
        return -1;
    });
}

void Z20CcTalkNote::noteLeft()
{
    inEscrow = 0;
    idle = 1;
}

bool Z20CcTalkNote::insertNote(int n)
{
    idle = 0;
    bool enabled = n >= 1 && n <= 16 && ((r.inhibitMask >> (n - 1)) & 1);
    if (inEscrow) {
        // The held note stays: the refused one's sound must not release it when it ends.
        CabinetSounds* fx = bus().effects;
        return fx && fx->active() && fx->playSample(kSampleReject, [] { return -1; });
    }
    if (r.masterInhibit == 0 || !enabled) {
        bool started = playNoteSound(kSampleReject, kReturned);
        if (!started)
            idle = 1;
        return started;
    }
    bool escrow = (mode >> 1) & 1;
    raiseEvent(escrow ? 1 : 0, uint8_t(n));
    lastNote = uint8_t(n);
    inEscrow = 1;
    if (escrow) {
        escrowTimer = longTimeout(600);
        startActivity(cctalk::kEscrow);
    } else if (!playNoteSound(kSampleStack, kReturned)) {
        // Stacked straight away: nothing will route it, so the validator is free again.
        noteLeft();
    }
    return true;
}

bool Z20CcTalkNote::selectedForRecycling(int note) const
{
    if (rc.multi)
        return note >= 1 && note <= 16 && ((rc.routes >> (note - 1)) & 1);
    return note != 0 && note == rc.denomination;
}

void Z20CcTalkNote::routeBill(const uint8_t* data)
{
    uint8_t code = data[0];
    route = code;
    escrowTimer = 0;
    endActivity(cctalk::kEscrow);
    if (code == 0) {
        if (!playNoteSound(kSampleReject, kReturned))
            noteLeft();
    } else if (code == 255) {
        escrowTimer = longTimeout(600);
        startActivity(cctalk::kEscrow);
    } else if (!routing && inEscrow) {
        routing = 1;
        if (r.model >= 2 && selectedForRecycling(lastNote) && rc.count < rc.effectiveLimit()) {
            rc.notes[rc.count++] = lastNote;
            ++rc.totalIn;
        }
        bool started = playNoteSound(kSampleStack, lastNote + 1);
        logEvent(0, lastNote);
        if (!started) {
            startActivity(cctalk::kPayout);
            r.deviceTimer = 100000;
        }
    }
    sendReply(0, 0, nullptr);
}

void Z20CcTalkNote::startRecycler(uint32_t operation)
{
    rc.operation = operation;
    rc.timer = longTimeout(60);
    startActivity(cctalk::kRecycler);
}

void Z20CcTalkNote::endRecycler()
{
    rc.operation = 0;
    rc.timer = 0;
    endActivity(cctalk::kRecycler);
}

void Z20CcTalkNote::advance(int32_t cycles)
{
    if (rc.operation != 0 && (r.state & cctalk::kRecycler)) {
        rc.timer -= cycles;
        while (rc.operation != 0 && rc.timer <= 0) {
            rc.timer += std::max(longTimeout(60), 1);
            uint8_t& left = rc.operation == 1 ? rc.unpaid : rc.toStore;
            if (left == 0 || rc.count == 0) {
                endRecycler();
                break;
            }
            --rc.count;
            if (rc.operation == 1) {
                ++rc.paid;
                ++rc.totalOut;
            } else {
                ++rc.stored;
                ++rc.totalStacked;
            }
            --left;
            if (left == 0 || rc.count == 0)
                endRecycler();
        }
    }
    if (r.state & cctalk::kPayout) {
        r.deviceTimer = std::max(r.deviceTimer, 0) - std::max(cycles, 0);
        if (r.deviceTimer <= 0) {
            r.deviceTimer = 0;
            endActivity(cctalk::kPayout);
            logEvent(10, 0);
            noteLeft();
            routing = 0;
        }
    }
    if (r.state & cctalk::kEscrow) {
        escrowTimer -= cycles;
        if (escrowTimer <= 0) {
            escrowTimer = 0;
            endActivity(cctalk::kEscrow);
            if (!playNoteSound(kSampleReject, kReturned))
                noteLeft();
        }
    }
}

void Z20CcTalkNote::sendMonetaryId(const uint8_t* data)
{
    uint8_t p = data[0];
    uint8_t b[16] = {};
    b[1] = p;
    b[7] = data[1];
    b[8] = bus().randomByte();
    const Z20CcTalkNoteTable& t = noteTable();
    const char* id = noteId(t, p);
    if (id) {
        b[2] = '#';
        b[3] = uint8_t(t.country[0]);
        b[4] = uint8_t(t.country[1]);
        b[5] = 2;
        std::memcpy(b + 9, id + 2, 5);
        b[14] = '1';
    } else {
        std::memset(b + 2, '.', 3);
        std::memset(b + 9, '.', 6);
    }
    uint16_t crc = ccTalkCrc16(b + 1, 14, false);
    b[0] = uint8_t(crc);
    b[15] = uint8_t(crc >> 8);
    desBlock16(b, false);
    sendReply(0, 16, b);
}

void Z20CcTalkNote::handleCommand(uint8_t header, const uint8_t* data, int n)
{
    if (header >= 17 && header <= 40 && r.model >= 2) {
        recyclerCommand(header, data, n);
        return;
    }
    if (header <= 36 && r.model < 2) {
        ++ignored;
        return;
    }
    const Z20CcTalkNoteTable& t = noteTable();
    bool countryMatches = data[0] == uint8_t(t.country[0]) && data[1] == uint8_t(t.country[1]);
    switch (header) {
    case 108: sendMonetaryId(data); break;
    case 112:
        if (r.encSupport[5] != 0xFF)
            sendEncryptedEvents(data[0]);
        break;
    case 145: {
        static const uint8_t rev[3] = {0x30, 0x30, 0x31};
        sendReply(0, 3, rev);
        break;
    }
    case 152: sendReply(0, 1, &mode); break;
    case 153:
        mode = data[0];
        sendReply(0, 0, nullptr);
        break;
    case 154: routeBill(data); break;
    case 155: {
        uint16_t mask = uint16_t((1u << t.count) - 1);
        uint8_t out[2] = {0, 0};
        if (countryMatches) {
            out[0] = uint8_t(mask);
            out[1] = uint8_t(mask >> 8);
        }
        sendReply(0, 2, out);
        break;
    }
    case 156: {
        uint8_t out[3] = {0, 0, 0};
        if (countryMatches) {
            out[0] = 100;
            out[2] = 2;
        }
        sendReply(0, 3, out);
        break;
    }
    case 157: {
        const char* id = noteId(t, data[0]);
        sendReply(0, 7, reinterpret_cast<const uint8_t*>(id ? id : "......."));
        break;
    }
    case 159: sendBufferedEvents(); break;
    case 227: sendReply(0, 1, &r.masterInhibit); break;
    case 228:
        r.masterInhibit = data[0];
        r.effInhibit = r.masterInhibit == 0 ? 0x8000 : (r.inhibitMask ? r.inhibitMask : 0x8000);
        r.inhibitChanged = 1;
        sendReply(0, 0, nullptr);
        if (r.masterInhibit == 0)
            logEvent(0, 0);
        break;
    case 230: {
        uint8_t out[2] = {uint8_t(r.inhibitMask), uint8_t(r.inhibitMask >> 8)};
        sendReply(0, 2, out);
        break;
    }
    case 231:
        r.inhibitMask = uint16_t(data[0] | data[1] << 8);
        r.effInhibit = r.masterInhibit == 0 ? 0x8000 : (r.inhibitMask ? r.inhibitMask : 0x8000);
        r.inhibitChanged = 1;
        sendReply(0, 0, nullptr);
        break;
    case 249: {
        uint8_t prio[2] = {1, uint8_t(r.model == 3 ? 200 : 2)};
        sendReply(0, 2, prio);
        break;
    }
    default: ++unrecognised; break;
    }
}

void Z20CcTalkNote::recyclerStatus(uint8_t* s) const
{
    s[0] = uint8_t((rc.count >= rc.effectiveLimit() ? 2 : 0) | (rc.count == 0 ? 4 : 0) |
                   (payoutEnabled ? 0 : 0x10));
    s[1] = rc.event;
    s[2] = rc.count;
    s[3] = rc.paid;
    s[4] = rc.unpaid;
    s[5] = rc.stored;
    s[6] = rc.toStore;
}

void Z20CcTalkNote::recyclerNak()
{
    ++rcNak;
    sendReply(5, 0, nullptr);
}

void Z20CcTalkNote::recyclerCommand(uint8_t header, const uint8_t* data, int n)
{
    switch (header) {
    case 17:
    case 18: {
        uint8_t b[17] = {};
        uint8_t* blk = b + 1;
        blk[1] = data[0];
        recyclerStatus(blk + 2);
        blk[9] = header == 17 ? (rc.multi ? 0x10 : 0) : bus().randomByte();
        blk[10] = bus().randomByte();
        blk[11] = bus().randomByte();
        blk[12] = data[1];
        blk[13] = bus().randomByte();
        blk[14] = data[2];
        uint16_t crc = ccTalkCrc16(blk + 1, 14, false);
        blk[0] = uint8_t(crc);
        blk[15] = uint8_t(crc >> 8);
        desBlock16(blk, false);
        sendReply(0, 17, b);
        break;
    }
    case 19:
    case 31:
        if (rc.operation != 0) {
            recyclerNak();
            break;
        }
        rc.paid = rc.unpaid = rc.stored = 0;
        rc.toStore = rc.count;
        if (rc.toStore)
            startRecycler(2);
        advanceEvent();
        sendReply(0, 1, &rc.event);
        break;
    case 20: {
        uint8_t s[8];
        recyclerStatus(s);
        s[7] = rc.multi ? 0x10 : 0;
        sendReply(0, 8, s);
        break;
    }
    case 21:
        rc.totalIn = rc.totalOut = rc.totalStacked = 0;
        sendReply(0, 0, nullptr);
        break;
    case 22: sendReply(0, 0, nullptr); break;
    case 23: {
        for (uint8_t& b : rc.cipher)
            b = bus().randomByte();
        uint8_t c[8];
        std::memcpy(c, rc.cipher, 8);
        if (r.encSupport[1] == 101)
            desCrypt(r.desSchedule, c, false);
        sendReply(0, 8, c);
        break;
    }
    case 24: {
        uint8_t out[2] = {optionB, rc.denomination};
        sendReply(0, 2, out);
        break;
    }
    case 25:
        optionA = data[0];
        optionB = data[1];
        sendReply(0, 0, nullptr);
        break;
    case 26: {
        uint8_t out[9];
        uint32_t totals[3] = {rc.totalIn, rc.totalOut, rc.totalStacked};
        for (int i = 0; i < 3; ++i) {
            out[3 * i] = uint8_t(totals[i]);
            out[3 * i + 1] = uint8_t(totals[i] >> 8);
            out[3 * i + 2] = uint8_t(totals[i] >> 16);
        }
        sendReply(0, 9, out);
        break;
    }
    case 27:
        payoutEnabled = n > 0 && data[n - 1] == 0xA5;
        sendReply(0, 0, nullptr);
        break;
    case 28: {
        if (n < 10 || rc.operation != 0) {
            recyclerNak();
            break;
        }
        uint8_t c = data[9];
        bool skipCode = r.encrypted && std::all_of(data + 1, data + 9, [](uint8_t b) { return b == 0x30; });
        if (!skipCode) {
            uint8_t code[8];
            std::memcpy(code, data + 1, 8);
            desCrypt(r.desSchedule, code, true);
            for (int i = 0; i < 8; ++i) {
                if (uint8_t(code[i] ^ c) != rc.cipher[i]) {
                    recyclerNak();
                    return;
                }
            }
        }
        if (!payoutEnabled || c < 1 || c > 30 || (rc.multi && c != 1)) {
            recyclerNak();
            break;
        }
        rc.paid = 0;
        rc.unpaid = c;
        rc.stored = rc.toStore = 0;
        startRecycler(1);
        advanceEvent();
        sendReply(0, 1, &rc.event);
        break;
    }
    case 29: {
        uint8_t s[7];
        recyclerStatus(s);
        sendReply(0, 7, s);
        break;
    }
    case 30: {
        uint8_t left = rc.operation == 1 ? rc.unpaid : rc.operation == 2 ? rc.toStore : 0;
        endRecycler();
        sendReply(0, 1, &left);
        break;
    }
    case 32: {
        uint8_t d = data[0];
        bool clash = false;
        for (int i = 0; i < rc.count; ++i)
            clash |= rc.notes[size_t(i)] != d;
        if (d > noteTable().count || (d != 0 && clash)) {
            recyclerNak();
            break;
        }
        rc.denomination = d;
        rc.multi = 0;
        sendReply(0, 0, nullptr);
        break;
    }
    case 33: {
        uint8_t out[4];
        std::memcpy(out, r.softwareRev + 1, 4);
        sendReply(0, 4, out);
        break;
    }
    case 34: sendReply(0, 1, &rc.limit); break;
    case 35:
        if (data[0] > 30) {
            recyclerNak();
            break;
        }
        rc.limit = data[0];
        sendReply(0, 0, nullptr);
        break;
    case 36: {
        uint8_t out[2] = {rc.count, 0};
        sendReply(0, 2, out);
        break;
    }
    case 37: {
        uint8_t k = data[0];
        if (rc.operation != 0 || k > rc.count) {
            recyclerNak();
            break;
        }
        rc.paid = rc.unpaid = rc.stored = 0;
        rc.toStore = k;
        if (k) {
            startRecycler(2);
            advanceEvent();
        }
        sendReply(0, 0, nullptr);
        break;
    }
    case 38: {
        uint8_t out[31];
        out[0] = rc.count;
        std::memcpy(out + 1, rc.notes.data(), rc.count);
        sendReply(0, 1 + rc.count, out);
        break;
    }
    case 39:
        rc.routes = uint16_t(data[0] | data[1] << 8);
        rc.multi = 1;
        sendReply(0, 0, nullptr);
        break;
    case 40: {
        uint8_t out[2] = {uint8_t(rc.routes), uint8_t(rc.routes >> 8)};
        sendReply(0, 2, out);
        break;
    }
    default: break;
    }
}
