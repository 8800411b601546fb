#pragma once
// The emulated side of a ccTalk line: the bus a machine driver owns, the device base with its
// frame receiver, reply builder, reply timing, event log and the commands every peripheral answers
// alike, and the built-in keys every machine's bus starts with. Devices live on the heap, register
// themselves with their bus and are owned by whoever built them (a board or the standard set).
#include "base/statemarks.h"
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What the ccTalk devices and the coin and note entry need of the machine's cabinet sounds. The
// machine host implements it over its sound manager; tests use a fake.
class CabinetSounds {
public:
    virtual ~CabinetSounds() = default;
    // Effects enabled, coin and note sounds on, not muted by autoplay, a sound manager present.
    virtual bool active() const = 0;
    // Starts a mechanical effect sample. onEnd runs when it ends, on the machine's thread, and may
    // give the next sample to play on the same voice (-1 for none). False when it cannot start.
    virtual bool playSample(int sample, std::function<int()> onEnd) = 0;
    virtual void playEffect(int event, int slot) = 0;
    virtual void stopEffectSlot(int slot) = 0;
    // An entry event ("coin in", "note refused", ...) for the effect-report hook.
    virtual void report(const char* text, int code) = 0;
};

// Flat protocol state of one device. Saved whole, and addressed by byte offset through the
// data-block commands, so every offset is part of the device's behaviour.
struct Z20CcTalkRegs {
    uint8_t reserved0[4];
    char productCode[30];
    char equipCategory[30];
    char manufacturer[30];
    char buildCode[30];
    char softwareRev[30];
    uint8_t commsRev[3];
    char name[60];
    uint8_t dataBlock[32];
    uint8_t encSupport[17];
    uint8_t reserved266[3];
    uint8_t desKey[8];
    uint8_t desKeyCopy[8];
    uint8_t reserved285[3];
    uint32_t serial;
    uint32_t rxLen;
    uint8_t reserved296;
    uint8_t txIndex;
    uint8_t address;
    uint8_t defAddress;
    uint8_t scratch[316]; // receive buffer (256 bytes), then the reply frame
    uint8_t desEventTag;
    uint8_t work[3];
    uint32_t rxRemaining;
    uint32_t lastRxCycle;
    int32_t replyDelay;
    int32_t deviceTimer;
    uint8_t bnvKey[6];
    uint8_t txRemaining;
    uint8_t rxSum;
    uint8_t evCount;
    uint8_t reserved645;
    uint8_t events[10]; // five (result A, result B) pairs, newest first
    uint8_t hopperEnabled;
    uint8_t encrypted;
    uint8_t reserved658;
    uint8_t notPresent;
    uint8_t hwReset;
    uint8_t reserved661[3];
    uint8_t desSchedule[128];
    uint8_t desMode;
    uint8_t reserved793[3];
    uint32_t trustPending;
    uint8_t encAnswered;
    uint8_t masterInhibit;
    uint16_t inhibitMask;
    uint8_t evPending[3]; // result B, result A, pending flag
    uint8_t reserved807;
    uint32_t model;
    uint32_t reserved812;
    uint32_t index;
    uint32_t bit;
    uint32_t busId;
    uint8_t rxTimeouts;
    uint8_t rxOverflows;
    uint8_t rxBadChecksums;
    uint8_t reserved831;
    uint32_t unitIndex;
    uint32_t state;
    uint16_t effInhibit;
    uint8_t inhibitChanged;
    uint8_t replyReady;
};
static_assert(sizeof(Z20CcTalkRegs) == 844);
// Saves the block under the field list of machine/state/cctalkregs_state.cpp, where several
// members have other names.
void snapshotVisit(SnapshotArchive& ar, Z20CcTalkRegs& o);

namespace cctalk {
constexpr int kImageSize = 844;
constexpr int kRxBufferSize = 256;
constexpr int kReplyOffset = 256; // inside scratch
// The reply frame may use the rest of the scratch area: 4 header bytes, data, 1 check byte.
constexpr int kReplyArea = 316 - kReplyOffset;
constexpr int kMaxReplyData = kReplyArea - 5; // 55
constexpr int kReplyDelay = 40000;
constexpr uint8_t kHostAddress = 1;
// Serial numbers run from these bases plus the device's address: one for the coin acceptor, one
// shared by the hoppers and the note validator.
constexpr uint32_t kCoinSerialBase = 0x1A2B00;
constexpr uint32_t kPayoutSerialBase = 0x3C4D00;
// Activity flags.
constexpr uint32_t kReplyTimed = 1, kPayout = 2, kEscrow = 4, kRecycler = 8;

// Built-in keys; the same in every slot and every device.
const std::array<uint8_t, 6>& defaultSerialKey();
const std::array<uint8_t, 8>& defaultDesKey();

// Game-file key texts: six characters, each its code minus '0' (kept to 0-15); eight two-digit hex
// bytes (spaces, commas, colons and dashes between them). False (and key untouched) for a text of
// another form. A machine's bus takes them into its key slots (Z20CcTalkBus::setSerialKey).
bool parseSerialKey(const char* text, std::array<uint8_t, 6>& key);
bool parseDesKey(const char* text, std::array<uint8_t, 8>& key);
// Slot of a default address (2 -> 1, 3 -> 2, 4 -> 3, 40 -> 0), -1 for others.
int keySlotOf(int address);
// Pairing bit of a default address (2 -> 1, 40 -> 2, 3 -> 4, 4 -> 8), 0 for others.
uint32_t pairingBitOf(int address);
} // namespace cctalk

class Z20CcTalkDevice;

// One ccTalk line of a machine. Devices insert themselves at the front, so the device built last is
// served first.
class Z20CcTalkBus {
public:
    Z20CcTalkBus();
    ~Z20CcTalkBus();
    Z20CcTalkBus(const Z20CcTalkBus&) = delete;
    Z20CcTalkBus& operator=(const Z20CcTalkBus&) = delete;

    void receiveByte(uint8_t byte, uint32_t cycleTime, uint32_t channel = 0);
    bool nextReplyByte(uint8_t& out);
    void tick(int32_t cycles);
    void restoreAddresses();
    void setHwReset(bool on);

    // Next random byte state: seed = seed * 134775813 + 1; callers take the top bits.
    uint32_t nextRandom();
    uint8_t randomByte() { return uint8_t(nextRandom() >> 24); }
    // Points the generator at a shared state (nullptr: the bus's own seed).
    void setRandomSource(uint32_t* source);

    const std::vector<Z20CcTalkDevice*>& devices() const { return devices_; }

    // A game's key texts into this machine's key slot (0 note validator, 1 coin acceptor, 2 and 3
    // the hoppers at addresses 3 and 4); every slot starts with the built-in keys. False (the slot
    // untouched) for a slot outside 0-3 or a text cctalk::parseSerialKey/parseDesKey refuses.
    bool setSerialKey(int slot, const char* text);
    bool setDesKey(int slot, const char* text);

    uint32_t pending = 0;
    uint32_t eventFlags = 0;
    uint32_t ready = 0;
    uint32_t readyBus = 0;
    uint32_t count = 0;
    uint32_t timeout = 200000;
    std::array<std::array<uint8_t, 6>, 4> bnvKeys{};
    std::array<std::array<uint8_t, 8>, 4> desKeys{};
    uint32_t trustedMask = 0;
    ZSTATE_WIRED CabinetSounds* effects = nullptr;
    uint32_t seed = 0x2F6B1D07;
    ZSTATE_WIRED bool ownRng = true;

private:
    friend class Z20CcTalkDevice;
    ZSTATE_VISITOR(Z20CcTalkBus);
    // The devices are the machine's: each is visited by its exact class.
    ZSTATE_STEP("savestate_steps::ccTalkDevices") std::vector<Z20CcTalkDevice*> devices_;
    // Points at seed, or at a source shared with the machine (saved there).
    ZSTATE_WIRED uint32_t* rng_ = &seed;
};

// Base of the emulated peripherals.
class Z20CcTalkDevice {
public:
    Z20CcTalkDevice(Z20CcTalkBus& bus, uint8_t address);
    virtual ~Z20CcTalkDevice();
    Z20CcTalkDevice(const Z20CcTalkDevice&) = delete;
    Z20CcTalkDevice& operator=(const Z20CcTalkDevice&) = delete;

    virtual void handleCommand(uint8_t header, const uint8_t* data, int n);
    virtual void advance(int32_t cycles);
    virtual int32_t cyclesToNextEvent() const { return INT_MAX; }
    virtual void onReset() {}
    virtual void tick(int32_t cycles);
    virtual void loadKeys() {}

    void receiveByte(uint8_t byte, uint32_t cycleTime);
    uint8_t nextReplyByte();
    void reset();
    void sendReply(uint8_t header, int n, const uint8_t* data, bool encrypt = true);
    void sendString(const char* text);
    void logEvent(uint8_t resultB, uint8_t resultA);
    void loadDefaultKeys();
    // Raises a credit or error event; it enters the log on the next bus tick.
    void raiseEvent(uint8_t resultB, uint8_t resultA);
    void sendBufferedEvents();
    void sendEncryptedEvents(uint8_t hostByte);

    Z20CcTalkBus& bus() const { return *bus_; }
    uint8_t* image() { return reinterpret_cast<uint8_t*>(&r); }
    const uint8_t* image() const { return reinterpret_cast<const uint8_t*>(&r); }

    // Clamped reads of fields the game can overwrite through the data-block commands.
    uint32_t bitMask() const { return 1u << (r.index & 31); }
    uint32_t channel() const { return r.busId; }
    bool present() const { return !r.notPresent; }
    bool isReady() const { return r.replyReady != 0; }
    bool busy() const { return r.state != 0; }
    int rxCount() const { return r.rxLen > cctalk::kRxBufferSize ? cctalk::kRxBufferSize : int(r.rxLen); }
    uint8_t protocolLevel() const { return r.encSupport[0]; }
    uint8_t commandLevel() const { return r.encSupport[1]; }
    // The trusted bit and the record's trusted flag move together until the game takes its key.
    void setTrustedBit(bool on);
    void setIdentity(const char* product, const char* category, const char* maker, const char* build,
                     const char* revision, const char* kind);
    void rebuildSchedule();
    void loadKeysFromSlot(int slot);
    // Both 8-byte halves of a 16-byte block under the device's DES key schedule.
    void desBlock16(uint8_t* block16, bool decipher);
    // The current reply frame as built (destination first), for tests and the debugger.
    const uint8_t* replyFrame() const { return r.scratch + cctalk::kReplyOffset; }
    // Sends a text field of the image: up to its terminator, never past the image's end.
    void sendText(const char* field);

    Z20CcTalkRegs r;
    uint32_t diagOutside = 0;
    uint32_t diagDesKeyInvalid = 0;
    uint32_t diagDesKeyChanged = 0;
    uint32_t diagTrustedKeys = 0;
    uint32_t diagBadRun = 0;
    uint32_t diagKeySwitch = 0;
    uint8_t diagKeyRejected = 0;
    uint32_t diagKeyLost = 0;
    uint32_t pin = 0;
    uint8_t pinEntered = 0;

protected:
    // Activity bookkeeping shared by the device classes.
    void startActivity(uint32_t flag);
    void endActivity(uint32_t flag);
    // Guards continuations that may outlive the device (sounds ending after it is gone).
    std::weak_ptr<Z20CcTalkDevice*> aliveToken() const { return alive_; }
    // Length in bytes of the frame being decoded (N + 5).
    int frameLength = 0;
    ZSTATE_VISITOR(Z20CcTalkDevice);
    // Whether device logging ("CCTALK_LOG") is on.
    static bool logging();

private:
    void decodeFrame();
    bool handleBase(uint8_t header, const uint8_t* data, int n);
    void switchKey(const uint8_t* data, int n);
    void answerEncryptionSupport();
    void writeDataBlock(const uint8_t* data, int n);
    void readDataBlock(const uint8_t* data, int n);
    void storeKeysInSlot();

    ZSTATE_WIRED Z20CcTalkBus* bus_;
    ZSTATE_NOT_SAVED std::shared_ptr<Z20CcTalkDevice*> alive_;
};
