// ccTalk line throughput: whole request/reply exchanges per second through the standard set, in
// plain and in serial-encrypted mode, and the cost of the ciphers on their own.
#include "devices/cctalkcrypto.h"
#include "devices/cctalkset.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Builds one five-byte request, which exchange sends again and again to a device set, reading back
// all replies before the next round. With a key the request is closed by a CRC and encrypted;
// without one it carries a plain checksum. The two cipher cases leave out the line and work on a
// buffer in place, so each pass encrypts the result of the last.
std::vector<uint8_t> frame(uint8_t dest, uint8_t header, const uint8_t* key)
{
    std::vector<uint8_t> f{dest, 0, 1, header, 0};
    if (key) {
        // Taken before f[2] is overwritten. The CRC's low byte then replaces the source address
        // and its high byte ends the frame; encryption starts at f[2], leaving destination and
        // length readable.
        uint16_t crc = ccTalkCrc16(f.data(), 4, true);
        f[2] = uint8_t(crc);
        f[4] = uint8_t(crc >> 8);
        ccTalkSerialEncrypt(key, f.data() + 2, 3);
    } else {
        // Makes all five bytes sum to 0 modulo 256: 2 + 0 + 1 + 254 = 257 gives 255.
        f[4] = uint8_t(-(f[0] + f[1] + f[2] + f[3]));
    }
    return f;
}

void exchange(benchmark::State& state, uint8_t dest, bool encrypted)
{
    auto set = buildMpu5CcTalk();
    // Points into the set, so it is valid only while the set lives.
    const uint8_t* key = encrypted ? set->note->r.bnvKey : nullptr;
    auto f = frame(dest, 254, key);
    uint32_t now = 0;
    for (auto _ : state) {
        for (uint8_t b : f)
            set->transmit(b, now += 500);
        set->bus.tick(40000);
        uint8_t b;
        while (set->receive(b))
            benchmark::DoNotOptimize(b);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CcTalkPlainPoll(benchmark::State& state)
{
    exchange(state, 2, false);
}
BENCHMARK(BM_CcTalkPlainPoll);

void BM_CcTalkEncryptedPoll(benchmark::State& state)
{
    exchange(state, 40, true);
}
BENCHMARK(BM_CcTalkEncryptedPoll);

void BM_CcTalkDesBlock(benchmark::State& state)
{
    const uint8_t key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    auto schedule = desKeySchedule(key);
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto _ : state) {
        desCrypt(schedule.data(), block, false);
        benchmark::DoNotOptimize(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CcTalkDesBlock);

void BM_CcTalkSerialCipher16(benchmark::State& state)
{
    const uint8_t key[6] = {3, 1, 4, 1, 5, 9};
    uint8_t run[16] = {};
    for (auto _ : state) {
        ccTalkSerialEncrypt(key, run, sizeof run);
        benchmark::DoNotOptimize(run);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CcTalkSerialCipher16);

} // namespace
