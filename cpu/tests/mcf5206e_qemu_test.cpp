// Differential run of the ColdFire 5206e core against Debian's qemu-m68k -cpu m5206 (user mode) as a
// black-box oracle. The program (tests/programs/mcf5206e_diff.s, assembled at build time) runs every
// non-privileged instruction group over edge operands and both flag sets and writes a record of
// flags and registers after each; qemu runs the ELF, the core runs the flat image, and the records
// are compared.
#include "cpu/tests/mcf5206e_board.h"
#include "machine/base/testsupport/tools.h"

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

// TRAP #0 lands on an RTE at kCfSyscall, where the program's two Linux calls (write, exit) are
// served before the RTE runs.
std::vector<uint8_t> cfRunCore(const std::vector<uint8_t>& image)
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
    std::vector<uint8_t> out;
    for (long step = 0; step < 50'000'000; ++step) {
        if (b->pc() == kCfSyscall) {
            if (b->d(0) == 1)
                return out;
            if (b->d(0) == 4)
                for (uint32_t i = 0; i < b->d(3); ++i)
                    out.push_back(static_cast<uint8_t>(b->get8(b->d(2) + i)));
        }
        b->execute();
    }
    ADD_FAILURE() << "program did not exit";
    return out;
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
    auto got = cfRunCore(image);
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
