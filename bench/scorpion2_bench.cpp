#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "drivers/tscorpion2.h"
#include "drivers/tscorpion2v.h"
#include "sound/core/sample.h"
#include "tools/asm6809.h"

namespace {

// A main-board program shaped like a game's: the 976.6 Hz timer IRQ acknowledged and counted,
// the lamp column of the strobe written from it, the YM2413 keyed, and a main loop that sends a
// display byte, steps two reels, reads the switches and talks to the video board's mailbox.
const char* kMainProgram = R"(
        org $8000
start   lds #$1F00
        lda #$01
        sta $2900
        lda #$10
        sta $2D00
        lda #$40
        sta $2D01
        lda #$30
        sta $2D00
        lda #$10
        sta $2D01
        lda #$20
        sta $2D00
        lda #$18
        sta $2D01
        lda #$01
        sta $2329
        andcc #$EF
main    inc $0020
        lda $0020
        anda #$3F
        ora #$40
        sta $2800
        ldx #phases
rloop   lda ,x+
        beq main2
        sta $2100
        ldb $2000
        lda $2300
        ora $2301
        sta $0021
        lda $3E00
        bita #$01
        beq rloop
        lda $3E01
        sta $3E01
        bra rloop
main2   bra main
irq     sta $8000
        inc $0011
        lda $0011
        sta $2336
        coma
        sta $2300
        rti
phases  fcb $55,$44,$66,$22,$AA,$88,$99,$11,0
        org $FFF8
        fdb irq
        org $FFFE
        fdb start
)";

// The display board's program: the timer acknowledged, the FIFO emptied, frames sent.
const char* kDm01Program = R"(
        org $4000
start   lds #$1F00
        andcc #$EF
main    ldx #$0100
        ldb #189
        inc $0010
        lda $0010
build   sta ,x+
        adda #7
        decb
        bne build
        ldx #$0100
        ldb #189
send    lda ,x+
        sta $2800
        decb
        bne send
        bra main
nmi     sta $3800
        rti
irq     lda $3000
        sta $0030
        rti
        org $FFF8
        fdb irq
        org $FFFC
        fdb nmi
        org $FFFE
        fdb start
)";

// The Adder2's program: frame interrupts counted, the mailbox answered, and a main loop that
// rewrites tile-map entries and a pen.
const char* kAdderProgram = R"(
        org $E000
start   lds #$9F00
        lda #$01
        sta $C101
        andcc #$EF
main    ldx #$8000
        ldd $9182
loop    std ,x++
        addd #$0041
        cmpx #$9180
        blo loop
        std $9182
        inc $9184
        lda $9184
        sta $8068
        bra main
irq     lda $C103
        bita #$02
        beq mail
        lda $C101
        inc $9180
mail    lda $C200
        bita #$01
        beq done
        lda $C201
        sta $C201
done    rti
        org $FFF8
        fdb irq
        org $FFFE
        fdb start
)";

std::vector<uint8_t> testProgram(const char* name)
{
#ifdef ZENDRY_SC2_PROGRAMS
    std::ifstream in(std::string(ZENDRY_SC2_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

std::vector<uint8_t> assembled(const char* source, uint32_t base, uint32_t size)
{
    const asm6809::Result r = asm6809::assemble(source);
    return r.ok() ? r.image(base, size) : std::vector<uint8_t>{};
}

std::vector<uint8_t> tileGraphics()
{
    std::vector<uint8_t> tiles(ADDER2_CPU::kTileSize);
    for (size_t i = 0; i < tiles.size(); ++i)
        tiles[i] = static_cast<uint8_t>(i * 37 >> 3);
    return tiles;
}

// One machine second per iteration, headless: every 20 ms of machine time the host drains the
// display board's frames (or reads the video picture) and pulls the sound.
template <class Driver>
void runMachineSeconds(benchmark::State& state, std::vector<uint8_t> mainImage, Scorpion2Options o,
                       bool debugged = false)
{
    auto engine = std::make_unique<Sample>();
    std::array<uint8_t, 32> matrix{};
    auto d = std::make_unique<Driver>("bench.", "", nullptr);
    o.engine = engine.get();
    o.switchMatrix = matrix.data();
    o.print = false;
    const BoardWiring w = configureScorpion2(*d, o);
    bool second = true;
    if constexpr (std::is_same_v<Driver, TSCORPION2V>)
        second = d->adder.loaded;
    else
        second = d->dm01.loaded;
    if (mainImage.empty() || !second) {
        state.SkipWithError("the programs are missing or do not assemble");
        return;
    }
    d->loadRomImages({mainImage});
    d->hard_reset();
    // The debugger's targets in both slots, both disabled: the second board asks the gate at
    // every one of its steps.
    if (debugged && !debugger::attachDriver(d.get())) {
        state.SkipWithError("no debug target");
        return;
    }
    std::array<uint8_t, 189> frame{};
    std::vector<float> mix(1280);
    uint32_t seen = 0;
    int64_t cycles = 0;
    for (auto _ : state) {
        int64_t done = 0, slice = 0;
        while (done < TSCORPION2_20::kClock) {
            int32_t c;
            if constexpr (std::is_same_v<Driver, TSCORPION2V>)
                c = d->stepAll();
            else
                c = d->step();
            done += c;
            slice += c;
            if (slice >= 40000) {
                slice -= 40000;
                if constexpr (std::is_same_v<Driver, TSCORPION2V>) {
                    int width = 0, height = 0;
                    seen += w.displays.videoFrame(width, height)[width * height / 2];
                } else {
                    while (w.displays.dotMatrix(frame.data()))
                        ++seen;
                }
                w.sound.mix(mix.data(), static_cast<int>(mix.size()), 64000);
            }
        }
        cycles += done;
    }
    benchmark::DoNotOptimize(seen);
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / TSCORPION2_20::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
    if (debugged)
        debugger::reset();
}

// The test programs: the main board's (sc2prog) with the DM01's (dm01prog).
void BM_Scorpion2TestProgramsWithDm01(benchmark::State& state)
{
    Scorpion2Options o;
    o.slaveRomImages = {testProgram("dm01prog.bin")};
    runMachineSeconds<TSCORPION2_20>(state, testProgram("sc2prog.bin"), o);
}
BENCHMARK(BM_Scorpion2TestProgramsWithDm01)->Unit(benchmark::kMillisecond);

// The test programs on the video machine: the main board's with the Adder2's (adder2prog), the
// picture read 50 times a machine second.
void BM_Scorpion2VideoTestPrograms(benchmark::State& state)
{
    Scorpion2Options o;
    o.vidRomImages = {testProgram("adder2prog.bin"), tileGraphics()};
    runMachineSeconds<TSCORPION2V>(state, testProgram("sc2prog.bin"), o);
}
BENCHMARK(BM_Scorpion2VideoTestPrograms)->Unit(benchmark::kMillisecond);

// Busier programs shaped like a game's: FM playing, display bytes, reels stepping, lamps from
// the timer, frames sent by the DM01 and the whole tile map rewritten by the Adder2.
void BM_Scorpion2GameShapeWithDm01(benchmark::State& state)
{
    Scorpion2Options o;
    o.slaveRomImages = {assembled(kDm01Program, 0x4000, 0xC000)};
    runMachineSeconds<TSCORPION2_20>(state, assembled(kMainProgram, 0x8000, 0x8000), o);
}
BENCHMARK(BM_Scorpion2GameShapeWithDm01)->Unit(benchmark::kMillisecond);

// The same with the debugger's targets attached and both slots disabled: within 2 % of the case
// above.
void BM_Scorpion2GameShapeWithDm01Debugged(benchmark::State& state)
{
    Scorpion2Options o;
    o.slaveRomImages = {assembled(kDm01Program, 0x4000, 0xC000)};
    runMachineSeconds<TSCORPION2_20>(state, assembled(kMainProgram, 0x8000, 0x8000), o, true);
}
BENCHMARK(BM_Scorpion2GameShapeWithDm01Debugged)->Unit(benchmark::kMillisecond);

void BM_Scorpion2VideoGameShape(benchmark::State& state)
{
    Scorpion2Options o;
    o.vidRomImages = {assembled(kAdderProgram, 0, 0x10000), tileGraphics()};
    runMachineSeconds<TSCORPION2V>(state, assembled(kMainProgram, 0x8000, 0x8000), o);
}
BENCHMARK(BM_Scorpion2VideoGameShape)->Unit(benchmark::kMillisecond);

} // namespace
