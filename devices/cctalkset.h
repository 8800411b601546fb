#pragma once
// The standard ccTalk set of machines whose game declares ccTalk peripherals: one bus with two
// payout hoppers, a coin acceptor and a note validator, and the settings that pick each device's
// model and table. Built by the game loader, owned by the machine; the board's serial port feeds it.
#include "base/statemarks.h"
#include "devices/cctalkcoin.h"
#include "devices/cctalkhopper.h"
#include "devices/cctalknote.h"

#include <memory>

struct Z20Duart68681;

struct Z20Mpu5CcTalk {
    int32_t coinTable = 0;
    int32_t hopperType[2] = {1, 1};
    int32_t coinType = 1;
    int32_t noteTable = 0;
    int32_t noteType = 1;
    int32_t linkType = 0;
    // Declared before the devices: they unregister from it as they go.
    Z20CcTalkBus bus;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkHopper> hopper1;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkHopper> hopper2;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkCoin> coin;
    ZSTATE_OPTIONAL std::unique_ptr<Z20CcTalkNote> note;
    ZSTATE_WIRED Z20Duart68681* duart = nullptr;
    uint32_t txBytes = 0;
    uint32_t rxBytes = 0;
    // The acceptor's and the validator's lamp words (bit n lights the device's lamp n), with a
    // flag each while the board has not yet shown the new word.
    uint16_t coinLamps = 0;
    uint16_t noteLamps = 0;
    uint8_t coinLampsNew = 0;
    uint8_t noteLampsNew = 0;
    // Cycles the replies still wait: the wire is held for 20 characters after each byte the
    // board sends.
    int32_t replyHold = 0;

    // A byte the game transmits on the ccTalk channel; false when the set does not take it (a link
    // type other than 0).
    bool transmit(uint8_t byte, uint32_t cycleTime);
    // The next reply byte for the board's receiver, counted.
    bool receive(uint8_t& out);
    // The board's reset of the set: mode 3 first restores each device's power-on state; then the
    // hoppers take the board's payout period, the acceptor is reset and the lamps go to their
    // defaults (the acceptor's lamp 15 lit), all without encryption.
    void boardReset(int mode, int32_t hopperPeriod);
    // Takes a new lamp word of the acceptor (or of the validator) once; false when none is new.
    bool takeCoinLamps(uint16_t& word);
    bool takeNoteLamps(uint16_t& word);
};

[[nodiscard]] std::unique_ptr<Z20Mpu5CcTalk> buildMpu5CcTalk();
