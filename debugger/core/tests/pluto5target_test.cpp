// The PLUTO5 debug target: the 68340's register table with the module base, the memory view of
// ROM and RAM that changes no device, and writes through the driver.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/pluto5.h"

// Boots a built program image on a real driver, then checks the debugger's view against the
// board's own fields, so most expected values depend on what that program has set up. Without the
// image the test skips, but under CI it fails.
TEST(Pluto5Target, RegistersAndAViewThatChangesNothing)
{
    std::vector<uint8_t> image;
#ifdef DEBUGGER_PLUTO5_PROGRAM
    std::ifstream in(DEBUGGER_PLUTO5_PROGRAM, std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
#endif
    if (image.empty()) {
        if (testsupport::underCi())
            FAIL() << "pluto5prog.bin was not built";
        GTEST_SKIP() << "pluto5prog.bin was not built";
    }
    testsupport::TempDir dir;
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the driver loads it.
    std::ofstream(dir.file("p.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    std::vector<std::string> roms{dir.file("p.bin")};
    TPluto5 d(dir.path() + "/game.", dir.path(), &roms);
    d.load_intelhex();
    d.hard_reset();
    while (d.Total_cycles < 4000)
        d.board.execute();

    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 38);
    const int n = debugger::registerCount(0);
    const debugger::RegisterInfo* table = debugger::registerTable(0);
    ASSERT_GT(n, 0);
    // -1 marks a name that was not found; the two asserts after the loop stop the test before it
    // could serve as an index.
    int mbar = -1, d0 = -1;
    for (int i = 0; i < n; ++i) {
        if (std::string(table[i].name) == "M68340MBAR")
            mbar = i;
        if (std::string(table[i].name) == "M68340D0")
            d0 = i;
    }
    ASSERT_GE(mbar, 0);
    ASSERT_GE(d0, 0);
    EXPECT_EQ(debugger::getRegister(0, mbar), 0x00FFF000u);
    debugger::setRegister(0, d0, 0xCAFEF00Du);
    EXPECT_EQ(d.board.m68k_cpu.dr[0], 0xCAFEF00Du);

    d.board.ram[0x1234] = 0x5A;
    EXPECT_EQ(debugger::readMemory(0, 0x801234), 0x5A);
    EXPECT_EQ(debugger::readMemory(0, 0x810005), -1) << "outside the RAM's chip select";
    // The chip select now reaches 81FFFFh, so 810005h is decoded, but its offset 10005h lies past
    // the RAM array: the view gives 255 instead of the -1 for an unselected address.
    d.board.write32(0x00FFF048, 0x0001FFF0); // chip select 1 over 128 KB
    EXPECT_EQ(debugger::readMemory(0, 0x810005), 255) << "past the 64 KB of RAM";
    EXPECT_EQ(debugger::readMemory(0, 0x400), image[0x400]);
    // Reading the FPGA's coin register through the view counts no read.
    d.board.io.coin(1);
    EXPECT_EQ(debugger::readMemory(0, 0x400107), -1);
    EXPECT_EQ(d.board.io.coin_timer, 60);
    debugger::writeMemory(0, 0x801235, 0x66);
    EXPECT_EQ(d.board.ram[0x1235], 0x66);
    // The size is 64 bits wide because 4 GB does not fit in 32.
    EXPECT_EQ(debugger::memorySize(0, 0), uint64_t{1} << 32);
    // The driver is a local, so its target is detached before it goes out of scope.
    debugger::reset();
}
