// A board's own execute (the core compiled against that board) against the core's virtual one:
// the same program must give the same registers, cycles and bus accesses, in the same order.
#include "cpu/tests/mc6809_testboard.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {

// The same board on the core's own execute and virtual bus.
class VirtualBusBoard final : public Mc6809RamBoard {};

void expectSameRegisters(const mc6809& a, const mc6809& b)
{
    EXPECT_EQ(a.pc, b.pc);
    EXPECT_EQ(a.dd, b.dd);
    EXPECT_EQ(a.dp, b.dp);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.u, b.u);
    EXPECT_EQ(a.s, b.s);
    EXPECT_EQ(a.cc, b.cc);
    EXPECT_EQ(a.ireg, b.ireg);
    EXPECT_EQ(a.ea, b.ea);
    EXPECT_EQ(a.int_state, b.int_state);
    EXPECT_EQ(a.cycles, b.cycles);
}

} // namespace

// Random memory is every opcode, prefix, postbyte and vector at once; interrupts on both entry
// paths and a table of read pages over half of memory reach the waits and the paged reads.
TEST(Mc6809TypedExecute, MatchesTheVirtualBusOnRandomPrograms)
{
    for (const bool paged : {false, true}) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (paged ? ", paged" : ""));
            std::mt19937 random(seed);
            Mc6809TestBoard typed;
            VirtualBusBoard plain;
            for (size_t i = 0; i < typed.mem.size(); ++i)
                typed.mem[i] = plain.mem[i] = static_cast<uint8_t>(random());
            // Pages over the odd pages only: those reads skip the board in both.
            std::array<const uint8_t*, 256> typedPages{}, plainPages{};
            for (size_t n = 1; n < 256; n += 2) {
                typedPages[n] = typed.mem.data() + n * 256;
                plainPages[n] = plain.mem.data() + n * 256;
            }
            if (paged) {
                typed.readPages = typedPages.data();
                plain.readPages = plainPages.data();
            }
            // Both boards take every step and every call alike.
            const auto both = [&](auto&& f) {
                f(static_cast<Mc6809RamBoard&>(typed));
                f(static_cast<Mc6809RamBoard&>(plain));
            };
            both([](Mc6809RamBoard& b) {
                b.reset();
                b.log.clear();
            });
            for (int step = 0; step < 20000; ++step) {
                // A fresh start often, so that the run is not caught in one loop of the bytes.
                if (step % 32 == 0) {
                    const uint32_t r1 = random(), r2 = random(), r3 = random();
                    both([&](Mc6809RamBoard& b) {
                        b.pc = r1 & 0xFFFF;
                        b.dd = r1 >> 16;
                        b.x = r2 & 0xFFFF;
                        b.y = r2 >> 16;
                        b.dp = r3 & 0xFF00;
                        b.cc = static_cast<uint8_t>(r3);
                        b.int_state = 0;
                    });
                }
                const int32_t typedCycles = typed.execute();
                const int32_t plainCycles = plain.execute();
                ASSERT_EQ(typedCycles, plainCycles) << "step " << step;
                ASSERT_EQ(typed.log, plain.log) << "step " << step;
                const uint32_t pick = random();
                both([&](Mc6809RamBoard& b) {
                    b.log.clear();
                    if (pick % 97 == 0) {
                        b.takeInterrupt(static_cast<int32_t>(pick >> 8) % 4);
                    } else if (pick % 89 == 0) {
                        b.irq_state[(pick >> 8) % 3] = 1;
                        b.checkInterrupts();
                        b.irq_state[0] = b.irq_state[1] = b.irq_state[2] = 0;
                    }
                });
                ASSERT_EQ(typed.log, plain.log) << "interrupt after step " << step;
                both([](Mc6809RamBoard& b) { b.log.clear(); });
                expectSameRegisters(typed, plain);
                if (HasFailure())
                    FAIL() << "step " << step;
            }
            EXPECT_EQ(typed.mem, plain.mem);
            EXPECT_EQ(typed.irqCarry, plain.irqCarry);
        }
    }
}
