// Barbus throughput: whole Mux5 lamp messages per second from the processor's bytes to the reply,
// Mux6 lamp and LED messages through the MPU6 board's side, and reel program steps per second.
#include "devices/barbus.h"
#include "devices/barbus5.h"
#include "devices/barbus6.h"
#include "devices/lamps.h"
#include "devices/led.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times three paths. The Mux5 case builds two escaped frames up front and feeds them byte by byte
// to the receiver, the Mux6 case hands an unescaped frame straight to handleFrame, and the reel
// case steps small looping programs. Both lamp cases alternate between two patterns, so each
// message brings new lamp data, and they empty the lamp ring after each one. Replies go to a sink
// that only adds up their lengths, a result the optimiser has to keep.
struct Discard : Z20BarbusReplySink {
    int n = 0;
    void barbusReply(const uint8_t*, int length) override { n += length; }
};

// Builds the byte stream of one request. The CRC starts at the address, leaving out the leading
// 0x7F, and is appended low byte first. Doubling comes last, so it also covers a CRC byte of 0x7F,
// while the CRC itself is taken over the undoubled bytes.
std::vector<uint8_t> wire(uint8_t address, const std::vector<uint8_t>& typeAndData)
{
    std::vector<uint8_t> f{0x7F, address};
    f.insert(f.end(), typeAndData.begin(), typeAndData.end());
    const uint16_t crc = barbusCrc(f.data() + 1, f.size() - 1, kBarbusRequestCrc);
    f.push_back(static_cast<uint8_t>(crc));
    f.push_back(static_cast<uint8_t>(crc >> 8));
    std::vector<uint8_t> out{0x7F};
    for (std::size_t i = 1; i < f.size(); ++i) {
        out.push_back(f[i]);
        if (f[i] == 0x7F) {
            out.push_back(0x7F);
        }
    }
    return out;
}

void BM_BarbusMux5LampMessage(benchmark::State& state)
{
    auto lamps = std::make_unique<Z20Lamps>();
    auto led = std::make_unique<Z20Led>();
    std::array<uint8_t, 32> matrix{};
    Discard sink;
    Z20Mpu5Barbus bus;
    // The bus holds plain pointers, so the objects behind them are declared before it and outlive
    // it.
    bus.lamp = lamps.get();
    bus.led = led.get();
    bus.swMatrix = matrix.data();
    bus.swMatrixSize = 32;
    bus.replySink = &sink;
    // LED group and two lamp columns, every row with two bytes, alternating patterns.
    std::array<std::vector<uint8_t>, 2> frames;
    for (int t = 0; t < 2; ++t) {
        // 54 counts the bytes that follow: 3 groups of 2 + 16.
        std::vector<uint8_t> body{0xBF, 54};
        for (int g = 0; g < 3; ++g) {
            body.push_back(0xFF);
            body.push_back(0xFF);
            for (int r = 0; r < 16; ++r) {
                body.push_back(static_cast<uint8_t>(t ? 0x55 : 0xAA));
            }
        }
        frames[t] = wire(static_cast<uint8_t>(t), body);
    }
    int t = 0;
    for (auto _ : state) {
        for (uint8_t b : frames[t]) {
            bus.receiveByte(b);
        }
        t ^= 1;
        bus.advance(2000);
        lamps->drainRing([](const Z20Lamps::Rec&) {});
    }
    benchmark::DoNotOptimize(sink.n);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarbusMux5LampMessage);

void BM_BarbusMux6LampMessage(benchmark::State& state)
{
    auto lamps = std::make_unique<Z20Lamps>();
    auto led = std::make_unique<Z20Led>();
    Z20Mux6Flashes flashes;
    Discard sink;
    Z20Mpu6Barbus bus;
    bus.lamp = lamps.get();
    bus.led = led.get();
    bus.flash = &flashes;
    bus.replySink = &sink;
    std::array<uint8_t, kBarbusFrameBytes> frame{};
    int t = 0;
    for (auto _ : state) {
        frame[0] = 0x7F;
        frame[1] = static_cast<uint8_t>(8 << 4 | 2 << 1 | t);
        frame[2] = 0xEF;
        frame[3] = 26 * 9;
        for (int g = 0; g < 26; ++g) {
            frame[4 + 9 * g] = 0xFF;
            for (int i = 0; i < 8; ++i) {
                // Levels rise from 0 to 210 or fall from 255 to 45. No position repeats its value
                // in the next message: i = 4 gives 120, then 135.
                frame[5 + 9 * g + i] = static_cast<uint8_t>(t ? i * 30 : 255 - i * 30);
            }
        }
        // 240 bytes: 4 in front, 26 groups of 9, and 2 at the end that stay zero.
        bus.handleFrame(frame.data(), 4 + 26 * 9 + 2, 0);
        t ^= 1;
        lamps->drainRing([](const Z20Lamps::Rec&) {});
    }
    benchmark::DoNotOptimize(sink.n);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarbusMux6LampMessage);

void BM_ReelProgramStep(benchmark::State& state)
{
    Z20Reel5 unit(0, nullptr, nullptr, nullptr);
    // Each reel: a move and a wait of 0 in a loop that never runs out.
    const std::array<uint8_t, 6> prog{0x84, 0x00, 0x96, 0xFF, 0xFF, 0x87};
    for (auto& r : unit.rec) {
        // The program fills 12 to 17, so pc starts at 12 and index 15 is the first 0xFF after
        // 0x96.
        std::copy(prog.begin(), prog.end(), r.prog.begin() + 12);
        r.pc = 12;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(unit.stepPrograms());
        for (auto& r : unit.rec) {
            r.prog[15] = 0xFF; // keep the loop count up
        }
    }
    state.SetItemsProcessed(state.iterations() * Z20Reel5::kReels);
}
BENCHMARK(BM_ReelProgramStep);

} // namespace
