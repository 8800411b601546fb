#pragma once
// The coins a Lamp or Button may stand for and the mechanical sound effects that go with them:
// the coin lists of the properties window, each coin's default effect and the effects it allows.
#include <QString>

#include <cstdint>
#include <vector>

namespace designer {

struct CoinRow {
    // The order of the coin lists; -1 is never listed.
    int place = 0;
    // The item data of the lists; a record stores it less one (base tag 73).
    int code = 0;
    const char* text = "";
    int defaultEffect = 0;
    // Bit v allows effect value v.
    int allowedEffects = 0;
};

struct EffectRow {
    int value = 0;
    const char* text = "";
};

// Every row, in place order (the row never listed sits where its code does); 76 rows.
const std::vector<CoinRow>& coinTable();
// The effects in list order; 12 rows, the first "no effect".
const std::vector<EffectRow>& effectTable();
// The allowed effects of the coin with that code; 0 when no coin has it.
int coinEffectMask(int code);
// The default effect of the first row with that code, 0 when none.
int coinDefaultEffect(int code);
// The mask of a record without a coin: every effect but "Note".
constexpr int kNoCoinEffects = 0xF7F;
// Base tag 73 of a record without a coin.
constexpr int kNoCoinIndex = 71;

} // namespace designer
