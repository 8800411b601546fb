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

    // A byte the game transmits on the ccTalk channel; false when the set does not take it (a link
    // type other than 0).
    bool transmit(uint8_t byte, uint32_t cycleTime);
    // The next reply byte for the board's receiver, counted.
    bool receive(uint8_t& out);
};

[[nodiscard]] std::unique_ptr<Z20Mpu5CcTalk> buildMpu5CcTalk();
