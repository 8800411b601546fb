// Differential run of the ColdFire 5206e core against Debian's qemu-m68k -cpu m5206 (user mode) as a
// black-box oracle. The program (tests/programs/mcf5206e_diff.s, assembled at build time) runs every
// non-privileged instruction group over edge operands and both flag sets and writes a record of
// flags and registers after each; qemu runs the ELF, the core runs the flat image, and the records
// are compared.
#include "base/testsupport/tools.h"
#include "cpu/tests/mcf5206e_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace cftest;

namespace {

constexpr uint32_t kCfLoad = 0x80000;
constexpr uint32_t kCfSyscall = 0xE00000;
constexpr size_t kCfRecord = 24;
constexpr size_t kCfCases = 288;

std::vector<uint8_t> cfRunQemu(const std::string& elf)
{
    std::vector<uint8_t> out;
    FILE* p = popen(("qemu-m68k -cpu m5206 " + elf).c_str(), "r");
    if (!p)
        return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.insert(out.end(), buf, buf + n);
    pclose(p);
    return out;
}

// What a run of the program leaves: its output, the registers, the status register, the cycles and
// the steps it took, and the program's data (buffer and output records).
struct CfRun {
    std::vector<uint8_t> out;
    std::vector<uint32_t> regs;
    uint16_t sr = 0;
    uint64_t cycles = 0;
    uint64_t steps = 0;
    std::vector<uint8_t> data;
};

constexpr uint32_t kCfData = 0xA0000;
constexpr uint32_t kCfDataSize = 0x100000;

// TRAP #0 lands on an RTE at kCfSyscall, where the program's two Linux calls (write, exit) are
// served before the RTE runs. In batch mode the core runs on its page caches through runBatch,
// which stops at kCfSyscall.
CfRun cfRunCore(const std::vector<uint8_t>& image, bool batch = false)
{
    auto b = std::make_unique<CfBoard>();
    b->logging = false;
    b->start();
    for (size_t i = 0; i < image.size(); ++i)
        b->put8(kCfLoad + static_cast<uint32_t>(i), image[i]);
    b->put32(32 * 4, kCfSyscall);
    b->put16(kCfSyscall, 0x4E73);
    b->a(7) = 0x00F80000;
    b->setStatusRegister(0x0000);
    b->setPc(kCfLoad);
    b->pages = batch;
    b->batchMode = batch ? 1 : 0;
    CfRun run;
    auto finish = [&] {
        for (int i = 0; i < 8; ++i) {
            run.regs.push_back(b->d(i));
            run.regs.push_back(b->a(i));
        }
        run.sr = b->statusRegister();
        for (uint32_t a = kCfData; a < kCfData + kCfDataSize; ++a)
            run.data.push_back(static_cast<uint8_t>(b->get8(a)));
    };
    while (run.steps < 50'000'000) {
        if (b->pc() == kCfSyscall) {
            if (b->d(0) == 1) {
                finish();
                return run;
            }
            if (b->d(0) == 4)
                for (uint32_t i = 0; i < b->d(3); ++i)
                    run.out.push_back(static_cast<uint8_t>(b->get8(b->d(2) + i)));
        }
        if (!batch) {
            run.cycles += b->execute();
            ++run.steps;
            continue;
        }
        b->batchBudget = 0xFFFFFFFF;
        b->pendingCycles = 0;
        uint32_t steps = 0, last = 0;
        if (b->runBatch(run.cycles, ~0ull, steps, run.cycles, kCfSyscall, last)) {
            run.cycles += last;
            ++run.steps;
        }
        run.steps += steps;
    }
    ADD_FAILURE() << "program did not exit";
    return run;
}

// Where qemu departs from the chip, in this one place (record offsets: 0 flags long, 4 D0, 8 D1,
// 12 the buffer long, 16 A1, 20 A0):
// - N and Z are undefined after a divide overflow (V set): the core leaves them, qemu clears them.
//   They are cleared on both sides for the six divides (instructions 52-57 of the program).
// - Zero divisors and 0x80000000 / -1 are kept out of the program (qemu-user turns the first into a
//   signal and faults on the second); the core's own tests cover both.
// - The stack lives at different addresses in qemu's process and on the board, so A1 after LINK
//   (instruction 87) is not compared.
constexpr size_t kCfFirstDivide = 52;
constexpr size_t kCfLastDivide = 57;
constexpr size_t kCfLink = 87;

void cfMaskDeviations(std::vector<uint8_t>& records)
{
    for (size_t r = 0; (r + 1) * kCfRecord <= records.size(); ++r) {
        const size_t insn = r / kCfCases;
        uint8_t& ccr = records[r * kCfRecord + 3];
        if (insn >= kCfFirstDivide && insn <= kCfLastDivide && (ccr & 2))
            ccr &= 0xF3;
        if (insn == kCfLink)
            std::fill_n(records.begin() + static_cast<long>(r * kCfRecord + 16), 4, uint8_t{0});
    }
}

} // namespace

TEST(Mcf5206eQemu, NonPrivilegedInstructionsMatch)
{
#ifndef ZENDRY_CF_DIFF_PROGRAM
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as", "m68k-linux-gnu-ld", "m68k-linux-gnu-objcopy");
    GTEST_SKIP() << "the differential program was not built";
#else
    ZENDRY_REQUIRE_TOOLS("qemu-m68k");
    const std::string elf = ZENDRY_CF_DIFF_PROGRAM;
    std::ifstream bin(elf + ".bin", std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(bin), {}};
    ASSERT_FALSE(image.empty());
    auto want = cfRunQemu(elf);
    auto got = cfRunCore(image).out;
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(got.size(), want.size());
    cfMaskDeviations(want);
    cfMaskDeviations(got);
    int reported = 0;
    for (size_t r = 0; r * kCfRecord < want.size() && reported < 40; ++r) {
        if (std::equal(want.begin() + static_cast<long>(r * kCfRecord),
                       want.begin() + static_cast<long>((r + 1) * kCfRecord),
                       got.begin() + static_cast<long>(r * kCfRecord)))
            continue;
        std::ostringstream m;
        m << "instruction " << r / kCfCases << " case " << r % kCfCases << ":";
        for (size_t i = 0; i < kCfRecord; ++i)
            m << ' ' << std::hex << int(want[r * kCfRecord + i]) << '/' << int(got[r * kCfRecord + i]);
        ADD_FAILURE() << m.str();
        ++reported;
    }
#endif
}

// The batch runner on the page caches leaves what single steps leave: the same output, registers,
// status register, data, cycles and step count, over every handler the program runs (its code and
// output records cross many page ends).
TEST(Mcf5206eQemu, BatchRunMatchesSingleSteps)
{
#ifndef ZENDRY_CF_DIFF_PROGRAM
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as", "m68k-linux-gnu-ld", "m68k-linux-gnu-objcopy");
    GTEST_SKIP() << "the differential program was not built";
#else
    std::ifstream bin(std::string(ZENDRY_CF_DIFF_PROGRAM) + ".bin", std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(bin), {}};
    ASSERT_FALSE(image.empty());
    const CfRun stepped = cfRunCore(image, false);
    const CfRun batched = cfRunCore(image, true);
    ASSERT_FALSE(stepped.out.empty());
    EXPECT_TRUE(stepped.out == batched.out);
    EXPECT_EQ(stepped.regs, batched.regs);
    EXPECT_EQ(stepped.sr, batched.sr);
    EXPECT_EQ(stepped.cycles, batched.cycles);
    EXPECT_EQ(stepped.steps, batched.steps);
    EXPECT_TRUE(stepped.data == batched.data);
#endif
}
