// The MPU4 plasma machine's two debug targets: the MPU4 board's 6809 as on a plain MPU4 board, the
// plasma board's 68000 with its ROM and RAM views, and the gate its interleaved step asks.
#include <gtest/gtest.h>

#include <memory>

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/tmpu4plasma.h"

namespace plasmatarget {

TEST(HostTargets, PlasmaSlotsAndTheirViews)
{
    auto m = std::make_unique<TMPU4PLASMA>("", "", nullptr, std::vector<std::string>{});
    PLASMA68K& p = m->plasma;
    const uint8_t boot[] = {0x00, 0x48, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
    std::copy(std::begin(boot), std::end(boot), p.rom.begin());
    const uint8_t loop[] = {0x4E, 0x71, 0x60, 0xFC}; // NOP, BRA.S back
    std::copy(std::begin(loop), std::end(loop), p.rom.begin() + 0x400);
    m->hard_reset();

    ASSERT_TRUE(debugger::attachDriver(m.get()));
    EXPECT_EQ(debugger::presentCount(), 2);
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 2);
    ASSERT_TRUE(debugger::cpuInfo(1, &info));
    EXPECT_EQ(info.kind, 32);
    EXPECT_EQ(m->dbgGate, debugger::gate());
    EXPECT_EQ(debugger::pc(1), 0x400u);

    p.ram[0x10] = 0x5A;
    struct Case {
        const char* name;
        uint32_t address;
        int space;
        int expect;
    };
    const Case cases[] = {
        {"ROM", 0x400, 0, 0x4E},
        {"RAM", 0x400010, 0, 0x5A},
        {"RAM space", 0x10, 2, 0x5A},
        {"past the RAM space", 0x100000, 2, -1},
        {"serial controller", 0xFFFFFF04, 0, -1},
        {"gap", 0x300000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(debugger::readMemory(1, c.address, c.space), c.expect);
    }
    EXPECT_EQ(debugger::memorySize(1, 0), 0x40000u);
    EXPECT_EQ(debugger::memorySize(1, 2), 0x100000u);
    debugger::writeMemory(1, 0x400020, 0x77);
    EXPECT_EQ(p.ram[0x20], 0x77);
    EXPECT_EQ(p.scc.ch[0].ptr, 0);
    debugger::reset();
}

} // namespace plasmatarget
