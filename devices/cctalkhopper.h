#pragma once
// The emulated ccTalk payout hopper (address 3 or 4): checks the dispense code the game computes
// from the hopper's challenge and pays coins one by one past its exit optic. Built by a board or
// the standard set, which owns it.
#include "base/statemarks.h"
#include "devices/cctalk.h"

#include <functional>

class Z20CcTalkHopper : public Z20CcTalkDevice {
public:
    Z20CcTalkHopper(Z20CcTalkBus& bus, int instance, uint8_t address, const int32_t* modelSetting = nullptr);

    void configure(int32_t period, bool desOn);
    void loadKeys() override;
    int32_t cyclesToNextEvent() const override { return r.deviceTimer > 0 ? r.deviceTimer : INT_MAX; }
    void handleCommand(uint8_t header, const uint8_t* data, int n) override;
    void advance(int32_t cycles) override;
    void onReset() override;

    int32_t nextGap(int32_t g);
    void newChallenge();
    uint8_t* variableSet() { return image() + 187; }
    const uint8_t* coinId() const { return image() + 225; }
    int model() const { return int(r.model); }
    // The code a game sends with a 14-byte dispense request for count coins (plain command level).
    void expectedCode(uint8_t count, uint8_t* out8) const;

    uint8_t remaining = 0;
    uint8_t status = 0xC0;
    uint8_t dispenseCount = 0;
    uint8_t lastPaid = 0;
    uint8_t challenge[9] = {};
    uint8_t fault = 0;
    int32_t period = 100000;
    uint32_t totalPaid = 0;
    uint8_t coinPhase = 0;
    ZSTATE_WIRED const int32_t* typeSel = nullptr;
    // Told (hopper index = default address - 3, coin in optic) as each coin passes.
    ZSTATE_NOT_SAVED std::function<void(int, bool)> opticListener;
    uint32_t unrecognised = 0;
    uint32_t invalidDispense = 0;

private:
    void dispense(const uint8_t* data, int n);
    void applyModel(bool desOn);
    void tellOptic(bool on);
    void sendStatusBlock(const uint8_t* data);
    void stopPayout();
    int index() const { return int(r.defAddress) - 3; }
    bool soundsOn() const { return bus().effects && bus().effects->active(); }
};
