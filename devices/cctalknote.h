#pragma once
// The emulated ccTalk bill validator (address 40): holds an inserted note in escrow until the game
// routes it, plays the note sounds and reports bill events; models 2 and 3 also keep stacked notes
// in a recycler and pay them out again. Built by a board or the standard set, which owns it.
#include "base/statemarks.h"
#include "devices/cctalk.h"

#include <array>

struct Z20CcTalkNoteTable {
    uint8_t count;
    char country[3];
    const char* ids[4]; // seven characters
};

class Z20CcTalkNote : public Z20CcTalkDevice {
public:
    struct Recycler {
        std::array<uint8_t, 30> notes{};       // oldest first
        ZSTATE_RANGE(0, 30) uint8_t count = 0; // notes held
        uint8_t denomination = 0;
        uint16_t routes = 0;
        uint8_t multi = 0;
        uint8_t limit = 0;
        uint8_t event = 0;
        uint8_t paid = 0, unpaid = 0;
        uint8_t stored = 0, toStore = 0;
        uint32_t operation = 0; // 0 none, 1 payout, 2 store
        int32_t timer = 0;
        uint32_t totalIn = 0;
        uint32_t totalOut = 0;
        uint32_t totalStacked = 0;
        uint8_t cipher[8] = {};

        int effectiveLimit() const { return limit == 0 || limit > 30 ? 30 : limit; }
    };

    Z20CcTalkNote(Z20CcTalkBus& bus, int instance, uint8_t address, const int32_t* noteTableSetting = nullptr,
                  const int32_t* modelSetting = nullptr);

    void configure(bool desOn);
    bool insertNote(int n);
    void loadKeys() override;
    int32_t cyclesToNextEvent() const override;
    void handleCommand(uint8_t header, const uint8_t* data, int n) override;
    void advance(int32_t cycles) override;

    bool playNoteSound(int sample, int value);
    void routeBill(const uint8_t* data);
    void recyclerStatus(uint8_t* out7) const;
    void recyclerCommand(uint8_t header, const uint8_t* data, int n);
    bool selectedForRecycling(int note) const;
    const Z20CcTalkNoteTable& noteTable() const;
    int model() const { return int(r.model); }

    uint8_t table = 0;
    uint8_t mode = 2;
    uint8_t lastNote = 0;
    uint8_t route = 0;
    uint8_t routing = 0;
    uint8_t payoutEnabled = 0;
    uint8_t optionA = 0, optionB = 0;
    int32_t escrowTimer = 0;
    uint8_t inEscrow = 0;
    uint8_t idle = 1;
    ZSTATE_WIRED const int32_t* tableSel = nullptr;
    ZSTATE_WIRED const int32_t* typeSel = nullptr;
    uint32_t ignored = 0;
    uint32_t unrecognised = 0;
    Recycler rc;
    uint32_t rcNak = 0;

private:
    void readSettings(bool applyIdentity);
    void sendMonetaryId(const uint8_t* data);
    void recyclerNak();
    void advanceEvent() { rc.event = rc.event == 255 ? 1 : uint8_t(rc.event + 1); }
    void startRecycler(uint32_t operation);
    void endRecycler();
    void noteLeft();
    int32_t longTimeout(int times) const;
};
