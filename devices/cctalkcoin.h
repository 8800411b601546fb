#pragma once
// The emulated ccTalk coin acceptor (address 2): coin table, inhibits and sorter paths; an inserted
// coin becomes a credit or error event that the game reads back. Built by a board or the standard
// set, which owns it.
#include "base/statemarks.h"
#include "devices/cctalk.h"

struct Z20CcTalkCoinTable {
    uint8_t count;
    char country[3];
    const char* ids[16]; // six characters; "......" for an empty position
};

// The acceptor coin (1-16) a cabinet coin enters as on an acceptor with this table, 0 when it has
// none. Cabinet coins 7-11 are the 10p, 20p, 50p, £1 and £2 buttons: on a "EU" table coins 7-10
// are simply its first four positions, elsewhere a coin enters at the first position whose name
// starts "GB" and the value in three digits ("GB020"). Shared by the boards that pass host coins
// to a ccTalk acceptor.
int acceptorCoinOf(const Z20CcTalkCoinTable& table, int coin);

class Z20CcTalkCoin : public Z20CcTalkDevice {
public:
    Z20CcTalkCoin(Z20CcTalkBus& bus, int instance, uint8_t address, const int32_t* coinTableSetting = nullptr,
                  const int32_t* modelSetting = nullptr);

    void configure(bool desOn);
    bool insertCoin(int n);
    void loadKeys() override;
    void handleCommand(uint8_t header, const uint8_t* data, int n) override;

    // The fixed table of boards built for Italian cabinets; nullptr for the numbered tables.
    void setFixedTable(const Z20CcTalkCoinTable* fixed) { xTable = fixed; }
    const Z20CcTalkCoinTable& coinTable() const;
    static const Z20CcTalkCoinTable& italianTable();

    uint8_t table = 0;
    uint8_t defaultPath = 4;
    uint8_t paths[16][4] = {};
    uint8_t sorterOverride = 0;
    ZSTATE_WIRED const int32_t* tableSel = nullptr;
    ZSTATE_WIRED const int32_t* typeSel = nullptr;
    ZSTATE_WIRED const Z20CcTalkCoinTable* xTable = nullptr;
    uint32_t unrecognised = 0;

private:
    void readSettings();
    void updateEffectiveInhibit();
    void sendMonetaryId(const uint8_t* data);
};
