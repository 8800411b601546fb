// The IMPACT video machine takes the IMPACT board's debug target: one 68000 slot over the main
// board's ROM and RAM, which never reaches the video board's host port.
#include <gtest/gtest.h>

#include <memory>

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/timpactv.h"

namespace impactvtarget {

TEST(HostTargets, ImpactVideoTakesTheImpactSlot)
{
    auto m = std::make_unique<TIMPACTV>("", "", nullptr);
    m->board.rom[0x10] = 0x5A;
    m->hard_reset();
    ASSERT_TRUE(debugger::attachDriver(m.get()));
    EXPECT_EQ(debugger::presentCount(), 1);
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 3);
    EXPECT_EQ(debugger::readMemory(0, 0x10), 0x5A);
    m->dsp.hostWrite(0, 0x1234, 0xFFFF);
    debugger::readMemory(0, 0x800004); // the host port's data register, were it read
    EXPECT_EQ(m->dsp.hostRead(0), 0x1234) << "no auto-increment from the debugger's view";
    debugger::reset();
}

} // namespace impactvtarget
