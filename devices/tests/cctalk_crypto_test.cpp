/*
 * Checks the checksum and cipher functions on their own, without a bus or a device. The CRC and
 * DES are held against known answers. The serial and hopper ciphers are checked by their
 * properties: a round trip, and a different result when a key digit, challenge or count changes.
 * The ciphers work in place on the caller's buffer, so the tests copy the input before each call.
 */
#include "devices/cctalkcrypto.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Reads n bytes from pairs of hex digits, at most two characters at a time. The text must hold at
// least 2 * n characters, as its length is not checked.
void hex(const char* text, uint8_t* out, int n)
{
    for (int i = 0; i < n; ++i) {
        unsigned v = 0;
        std::sscanf(text + 2 * i, "%2x", &v);
        out[i] = uint8_t(v);
    }
}

TEST(CcTalkCrc, XmodemCheckValues)
{
    // With skip set, the third byte is left out: "abc" then gives 0x74FF, the same as "ab". In a
    // ccTalk frame with a 16-bit CRC that place holds half of the CRC itself. No bytes give the
    // start value 0.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool skip;
        uint16_t crc;
    };
    const Case cases[] = {
        {"abc", {0x61, 0x62, 0x63}, false, 0x9DD6},
        {"abc skipping byte 2", {0x61, 0x62, 0x63}, true, 0x74FF},
        {"ab", {0x61, 0x62}, false, 0x74FF},
        {"check string", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, false, 0x31C3},
        {"empty", {}, false, 0x0000},
        {"single zero", {0x00}, false, 0x0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ccTalkCrc16(c.bytes.data(), c.bytes.size(), c.skip), c.crc);
    }
}

// Published DES vectors: the classic worked example, entries of the NBS/NIST validation tables
// (variable plaintext, variable key, permutation and substitution tests) and "Now is t".
TEST(CcTalkDes, KnownAnswerVectors)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
        {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
        {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        uint8_t key[8], block[8], want[8], plain[8];
        hex(c.key, key, 8);
        hex(c.plain, plain, 8);
        hex(c.cipher, want, 8);
        // One schedule serves both directions; the last argument of desCrypt selects decryption.
        auto schedule = desKeySchedule(key);
        std::memcpy(block, plain, 8);
        desCrypt(schedule.data(), block, false);
        EXPECT_EQ(std::memcmp(block, want, 8), 0);
        desCrypt(schedule.data(), block, true);
        EXPECT_EQ(std::memcmp(block, plain, 8), 0);
    }
}

TEST(CcTalkDes, ParityBitsAreIgnored)
{
    // DES does not use the lowest bit of each key byte, so 0x13 and 0x12 must give the same
    // schedule.
    uint8_t a[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(a[i] ^ 1);
    EXPECT_EQ(desKeySchedule(a), desKeySchedule(b));
}

TEST(CcTalkDes, ScheduleOfArbitraryBytesStaysInTables)
{
    // A schedule the game overwrote through a data-block write: wrong result, no bad access.
    uint8_t schedule[128];
    std::memset(schedule, 0xFF, sizeof schedule);
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    desCrypt(schedule, block, false);
    desCrypt(schedule, block, true);
    // DES decryption runs the same rounds backwards, so even a meaningless schedule undoes its own
    // encryption and the first byte is 1 again.
    EXPECT_EQ(block[0], 1);
}

TEST(CcTalkSerialCipher, RoundTripsEveryLengthAndNeedsTheSameKey)
{
    const uint8_t keys[][6] = {
        {0, 0, 0, 0, 0, 0}, {3, 1, 4, 1, 5, 9}, {15, 15, 15, 15, 15, 15}, {7, 2, 9, 12, 0, 4}};
    // A fixed seed gives the same test data on each run, so a failing length can be reproduced.
    uint32_t seed = 12345;
    for (const auto& key : keys) {
        for (size_t n = 1; n <= 255; ++n) {
            std::vector<uint8_t> plain(n);
            for (auto& b : plain) {
                seed = seed * 1103515245u + 12345u;
                b = uint8_t(seed >> 16);
            }
            auto run = plain;
            ccTalkSerialEncrypt(key, run.data(), n);
            // Decryption overwrites its buffer, so the sealed bytes are kept for the attempt with
            // another key.
            auto sealed = run;
            ccTalkSerialDecrypt(key, run.data(), n);
            ASSERT_EQ(run, plain) << "length " << n;
            // Only from two bytes up is a changed second digit expected to show in the result.
            if (n >= 2) {
                uint8_t other[6];
                std::memcpy(other, key, 6);
                // The mask keeps the digit within 0 to 15: 15 + 1 becomes 0.
                other[1] = uint8_t((other[1] + 1) & 15);
                auto wrong = sealed;
                ccTalkSerialDecrypt(other, wrong.data(), n);
                EXPECT_NE(wrong, plain) << "length " << n;
            }
        }
    }
}

TEST(CcTalkSerialCipher, EveryKeyDigitMatters)
{
    const uint8_t base[6] = {3, 1, 4, 1, 5, 9};
    std::vector<uint8_t> plain(16);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i * 37 + 1);
    auto reference = plain;
    ccTalkSerialEncrypt(base, reference.data(), reference.size());
    EXPECT_NE(reference, plain);
    for (int digit = 0; digit < 6; ++digit) {
        SCOPED_TRACE(digit);
        uint8_t key[6];
        std::memcpy(key, base, 6);
        // Adding 6 modulo 16 changes each digit and keeps it in range: 3 becomes 9, and 9 becomes
        // 15.
        key[digit] = uint8_t((key[digit] + 6) & 15);
        auto run = plain;
        ccTalkSerialEncrypt(key, run.data(), run.size());
        EXPECT_NE(run, reference);
    }
}

TEST(CcTalkHopperCiphers, DependOnChallengeAndCount)
{
    // Eight challenge bytes and a ninth place, which cipher B reads the count from. Cipher A gets
    // its count as an argument.
    uint8_t challenge[9] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0};
    uint8_t a1[9], a2[9], a3[9];
    std::memcpy(a1, challenge, 9);
    std::memcpy(a2, challenge, 9);
    std::memcpy(a3, challenge, 9);
    hopperCipherA(a1, 3);
    hopperCipherA(a2, 4);
    // One changed challenge bit with the same count of 3 shows that the challenge matters by
    // itself.
    a3[0] ^= 1;
    hopperCipherA(a3, 3);
    EXPECT_NE(std::memcmp(a1, challenge, 8), 0);
    EXPECT_NE(std::memcmp(a1, a2, 8), 0);
    EXPECT_NE(std::memcmp(a1, a3, 8), 0);

    uint8_t b1[9], b2[9];
    std::memcpy(b1, challenge, 9);
    std::memcpy(b2, challenge, 9);
    b1[8] = 3;
    b2[8] = 4;
    hopperCipherB(b1);
    hopperCipherB(b2);
    EXPECT_NE(std::memcmp(b1, b2, 8), 0);
    // The same challenge and count must also differ between the two ciphers.
    EXPECT_NE(std::memcmp(b1, a1, 8), 0);
}

} // namespace
