// The Dealem video machine takes the MPU4 board's debug target: one 6809 slot whose memory view
// reaches the video RAM through the extension's side-effect-free peek, and writes it there.
#include <gtest/gtest.h>

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/tmpu4dealem.h"

namespace dealemtarget {

TEST(HostTargets, DealemTakesTheMpu4Slot)
{
    TMPU4DEALEM m("", "", nullptr);
    m.hard_reset();
    ASSERT_TRUE(debugger::attachDriver(&m));
    EXPECT_EQ(debugger::presentCount(), 1);
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 2);
    EXPECT_EQ(debugger::registerCount(0), 11);
    m.vram[0x0005] = 0x3C;
    m.vram[0x1FFF] = 0xC3;
    EXPECT_EQ(debugger::readMemory(0, 0x1005), 0x3C);
    EXPECT_EQ(debugger::readMemory(0, 0x2FFF), 0xC3);
    debugger::writeMemory(0, 0x2000, 0x5A);
    EXPECT_EQ(m.vram[0x1000], 0x5A);
    // The controller's registers are not memory: reading them through the view changes nothing.
    m.crtc.addrLatch = 12;
    debugger::readMemory(0, 0x0801);
    EXPECT_EQ(m.crtc.addrLatch, 12);
    debugger::reset();
}

} // namespace dealemtarget
