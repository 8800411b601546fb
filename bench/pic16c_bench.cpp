#include "video/pic16c.h"

#include <benchmark/benchmark.h>

// The PIC16C64's main loop mix: a table read through a computed jump, arithmetic on general RAM,
// indirect access, bit tests and a counted loop, with TMR0 and TMR1 running.
static void BM_Pic16c64Step(benchmark::State& state)
{
    Pic16c64 p;
    const uint16_t words[] = {
        0x1683, 0x3001, 0x0081, 0x1283, // bsf rp0; movlw 1; movwf option; bcf rp0
        0x3001, 0x0090,                 // movlw 1; movwf t1con
        0x3030, 0x0084,                 // loop: movlw 0x30; movwf fsr
        0x3010, 0x00A0,                 // movlw 16; movwf 0x20
        0x0820, 0x3907, 0x2020,         // inner: movf 0x20,w; andlw 7; call table
        0x0780, 0x0C80, 0x0A84,         // addwf indf,f; rrf indf,f; incf fsr,f
        0x1B03, 0x0AA1,                 // btfsc status,6 (never); incf 0x21,f
        0x190B, 0x110B,                 // btfsc intcon,2; bcf intcon,2
        0x0BA0, 0x280A,                 // decfsz 0x20,f; goto inner
        0x2806,                         // goto loop
    };
    uint16_t at = 0;
    for (uint16_t w : words) {
        p.rom[2u * at] = static_cast<uint8_t>(w);
        p.rom[2u * at + 1] = static_cast<uint8_t>(w >> 8);
        ++at;
    }
    // table at 0x20: addwf pcl,f and eight RETLWs
    const uint16_t table[] = {0x0782, 0x3401, 0x3402, 0x3404, 0x3408, 0x3410, 0x3420, 0x3440, 0x3480};
    at = 0x20;
    for (uint16_t w : table) {
        p.rom[2u * at] = static_cast<uint8_t>(w);
        p.rom[2u * at + 1] = static_cast<uint8_t>(w >> 8);
        ++at;
    }
    p.reset();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(p.step());
    }
    benchmark::DoNotOptimize(p.ram);
    // Items are instructions: MAYGAYM2 needs about 5 million a second of each of its PICs.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Pic16c64Step);
