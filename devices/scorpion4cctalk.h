#pragma once
// The SCORPION4 board's ccTalk interface on DUART 1 channel B: one bus with two hoppers (3 and 4),
// a note validator (40) and, in the Italian cabinet, a coin acceptor (2); a one-wire line, so
// every byte the board sends comes back to its own receiver. Held by value by the board, which
// owns the devices through it.
#include "base/statemarks.h"
#include "devices/cctalkcoin.h"
#include "devices/cctalkhopper.h"
#include "devices/cctalknote.h"

#include <array>
#include <cstdint>
#include <memory>

struct Z20Duart68681;

// The serial random-number unit on DUART 1 channel A: type 1 answers a space or "G" with two
// random bytes and their complements, type 2 sends a nine-byte frame over and over.
struct Z20RngDevice {
    ZSTATE_RANGE(0, 15) uint8_t index = 0;
    std::array<uint8_t, 16> buf{};
    uint8_t left = 0;
    ZSTATE_WIRED uint32_t* seed = nullptr;

    uint8_t draw();
    // A byte the board sent to a type 1 unit.
    void request(uint8_t byte);
    // The next byte for the board, false when a type 1 unit has nothing to say.
    bool next(int type, uint8_t& out);
};

struct Z20Scorpion4CcTalk {
    static constexpr int kEchoHold = 20;
    static constexpr int kEchoHoldWithCoin = 3;

    // Model settings of the two hoppers.
    int32_t hopper1Setting = 1, hopper2Setting = 1;
    // The validator's note table and model.
    int32_t noteSettingA = 0, noteSettingB = 1;
    int32_t spare = 0;
    // Devices whose games use encryption: bit 0 acceptor, bit 1 validator, bit 2 hopper 1,
    // bit 3 hopper 2.
    int32_t encryption = 0;
    // Declared before its devices: they leave it as they go.
    Z20CcTalkBus bus;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkHopper> hopper1;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkHopper> hopper2;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkNote> note;
    ZSTATE_WIRED Z20Duart68681* duart = nullptr;
    uint32_t txBytes = 0, rxBytes = 0;
    // The acceptor's table and model.
    int32_t coinSettingA = 0, coinSettingB = 1;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkCoin> coin;
    // Character times the board's receiver holds its queue back after each byte it sent.
    int32_t echoHold = kEchoHold;

    Z20Scorpion4CcTalk();
    // The Italian cabinet's acceptor at address 2, with its own fixed coin table.
    void addCoinAcceptor();
    // A byte the board sends on channel B: to the bus, and back into the channel's receiver.
    void transmit(uint8_t byte, uint32_t cycleTime);
    // The board's reset: a full one (keys) first restores each device's keys; then the devices
    // take their payout clock and encryption.
    void configure(bool reloadKeys, int32_t hopperClock);
    // Gives the channel the next reply byte when the bus has one and the channel is free; true
    // when a byte moved.
    bool deliverReply();
    // Back to the built-in keys (the NVRAM clear).
    void defaultKeys();
    // The host's coin (7-11 = 10, 20, 50, 100, 200) into the acceptor; false when it has no coin
    // of that value or is absent or not enabled.
    bool insertHostCoin(int coin);
    bool acceptorEnabled() const;
};
