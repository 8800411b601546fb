/*
 * Holds the fixed tables of coins and of their sound effects, and looks a coin's effects up by its
 * code. Both tables are built on first use and handed out by const reference. The two lookups walk
 * the coin table from the front, so a row added there is known to them at once. Place and code are
 * separate numbers: the lists are ordered by place, the lookups go by code, and the two part
 * company from place 29 on.
 */
#include "ui/designer/coins.h"

namespace designer {

const std::vector<CoinRow>& coinTable()
{
    // The lambda runs once, on the first call, and the reference returned stays valid until the
    // program ends.
    static const std::vector<CoinRow> rows = [] {
        // The last two numbers are the default effect and the mask of allowed ones. Default 2 with
        // mask 6 (2 + 4) allows effects 1 and 2. Where the mask is not 0, it includes the
        // default's own bit; keep that when adding a row.
        std::vector<CoinRow> r = {
            {0, 0, "", 0, 0},
            {1, 1, "5p  Binary", 1, 2},
            {2, 2, "10p Binary", 1, 2},
            {3, 3, "20p Binary", 1, 2},
            {4, 4, "Tok Binary", 2, 6},
            {5, 5, "50p Binary", 1, 2},
            {6, 6, "\u00a31 Binary", 1, 2},
            {7, 7, "\u00a32 Binary", 1, 2},
            {8, 8, "5p  MPU4", 1, 2},
            {9, 9, "10p MPU4", 1, 2},
            {10, 10, "20p MPU4", 1, 2},
            {11, 11, "50p MPU4", 1, 2},
            {12, 12, "\u00a31 MPU4", 1, 2},
            {13, 13, "\u00a32 MPU4", 1, 2},
            {14, 14, "\u00a31 MPU5", 1, 2},
            {15, 15, "\u00a32 MPU5", 1, 2},
        };
        static const char* const bits[] = {"bit0 1",  "bit1 2",  "bit2 4",  "bit3 8",
                                           "bit4 16", "bit5 32", "bit6 64", "bit7 128"};
        // Mask 126 is 2 + 4 + 8 + 16 + 32 + 64, so these rows allow effects 1 to 6.
        for (int i = 0; i < 8; ++i)
            r.push_back({16 + i, 16 + i, bits[i], 1, 126});
        // Place 29 has code 69, and places 30 and 31 have codes 29 and 30, so a code must not be
        // worked out from a place.
        const std::vector<CoinRow> epoch = {
            {24, 24, "5p EPOCH", 1, 2},      {25, 25, "10p EPOCH", 1, 2},     {26, 26, "20p EPOCH", 1, 2},
            {27, 27, "Tok EPOCH", 2, 6},     {28, 28, "50p Old EPOCH", 1, 2}, {29, 69, "50p New EPOCH", 1, 2},
            {30, 29, "\u00a31 EPOCH", 1, 2}, {31, 30, "\u00a32 EPOCH", 1, 2},
        };
        r.insert(r.end(), epoch.begin(), epoch.end());
        static const char* const notes[] = {"ccTalk Note 1", "ccTalk Note 2", "ccTalk Note 3",
                                            "ccTalk Note 4"};
        static const int noteCodes[] = {31, 32, 33, 51};
        for (int i = 0; i < 4; ++i)
            r.push_back({32 + i, noteCodes[i], notes[i], 7, 128});
        static const char* const cc[] = {"ccTalk Coin 1", "ccTalk Coin 2", "ccTalk Coin 3", "ccTalk Coin 4",
                                         "ccTalk Coin 5", "ccTalk Coin 6", "ccTalk Coin 7", "ccTalk Coin 8"};
        for (int i = 0; i < 8; ++i)
            r.push_back({36 + i, 40 + i, cc[i], 1, 2});
        static const char* const proconn[] = {"5p Proconn",  "10p Proconn",     "20p Proconn",
                                              "50p Proconn", "\u00a31 Proconn", "\u00a32 Proconn"};
        for (int i = 0; i < 6; ++i)
            r.push_back({44 + i, 34 + i, proconn[i], 1, 2});
        static const char* const nv4[] = {"NV4 \u00a35 Note", "NV4 \u00a310 Note", "NV4 \u00a320 Note"};
        for (int i = 0; i < 3; ++i)
            r.push_back({50 + i, 48 + i, nv4[i], 7, 128});
        const std::vector<CoinRow> tokens = {
            {53, 52, "Tok Proconn", 4, 22}, {54, 55, "Tok BB", 4, 276},     {55, 58, "Tok MPU4", 2, 22},
            {56, 63, "Tok MPU4 2", 2, 22},  {57, 59, "Tok BFM", 2, 22},     {58, 70, "Tok BFM 2", 2, 22},
            {59, 64, "Tok MPS2", 2, 22},    {60, 65, "Tok M1A/B", 2, 22},   {61, 66, "Tok/2p SYS85", 2, 22},
            {62, 67, "Tok SYS1", 2, 22},    {63, 68, "Tok Phoenix", 2, 22}, {64, 53, "\u00a31 Pluto5", 1, 66},
            {65, 54, "10p BB", 1, 42},      {66, 56, "50p 1SW BB", 3, 42},  {67, 57, "50p 2SW BB", 3, 40},
        };
        r.insert(r.end(), tokens.begin(), tokens.end());
        static const char* const jpm[] = {"JPM \u00a35 Note", "JPM \u00a310 Note", "JPM \u00a320 Note"};
        for (int i = 0; i < 3; ++i)
            r.push_back({68 + i, 60 + i, jpm[i], 7, 128});
        // This row takes index 71, so from here on a place is one less than its index: place 71 is
        // at index 72.
        r.push_back({-1, kNoCoinIndex, "", 0, 0});
        static const char* const cm[] = {"10p Coinmaster", "20p Coinmaster", "50p Coinmaster",
                                         "\u00a31 Coinmaster"};
        for (int i = 0; i < 4; ++i)
            r.push_back({71 + i, 73 + i, cm[i], 1, 10});
        return r;
    }();
    return rows;
}

const std::vector<EffectRow>& effectTable()
{
    // Value 8 stands between 5 and 6, so a value is not an index: index 6 holds value 8.
    static const std::vector<EffectRow> rows = {
        {0, ""},
        {1, "Electronic"},
        {2, "Electronic Token"},
        {3, "S10"},
        {4, "S10 Token"},
        {5, "S1"},
        {8, "S1 Token"},
        {6, "Comparitor"},
        {7, "Note"},
        {9, "Arm Pull Slow"},
        {10, "Arm Pull Normal"},
        {11, "Arm Pull Fast"},
    };
    return rows;
}

int coinEffectMask(int code)
{
    // No two rows share a code, so the first match is the only one. A result of 0 does not prove
    // the code unknown, because code 0 has an empty mask too.
    for (const CoinRow& r : coinTable())
        if (r.code == code)
            return r.allowedEffects;
    return 0;
}

int coinDefaultEffect(int code)
{
    for (const CoinRow& r : coinTable())
        if (r.code == code)
            return r.defaultEffect;
    return 0;
}

} // namespace designer
