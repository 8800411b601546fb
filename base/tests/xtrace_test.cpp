// XT lines: the categories VORN_TRACE switches on and the line format.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/testsupport/scopedenv.h"
#include "base/xtrace.h"

namespace {

TEST(Xtrace, CategoriesFromTheVariable)
{
    struct Case {
        const char* value;
        int mask;
    };
    // Each name sets one bit: "cctalk store" gives bits 1 and 6, 0x42. Names need no separator, so
    // "barbusprotocol" gives bits 0 and 5, 0x21. Case matters, and "1" means the same as "all".
    constexpr Case kCases[] = {
        {"", 0},        {"reel,lamp", 0x18},
        {"all", 0xFF},  {"1", 0xFF},
        {"ALL", 0},     {"Reel", 0},
        {"0", 0},       {"cctalk store", 0x42},
        {"misc", 0x80}, {"barbusprotocol", 0x21},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(xtraceParseCategories(c.value), c.mask);
    }
    EXPECT_EQ(xtraceCategoryName(0), "barbus");
    EXPECT_EQ(xtraceCategoryName(7), "misc");
    EXPECT_EQ(xtraceCategoryName(8), "");
    EXPECT_EQ(xtraceCategoryName(-1), "");
}

TEST(Xtrace, TheMaskIsReadFromTheEnvironmentOnce)
{
    testsupport::ScopedEnv env;
    env.set("VORN_TRACE", "reel,lamp");
    // -1 drops the cached mask, so the next query reads VORN_TRACE again.
    xtraceSetMask(-1);
    EXPECT_EQ(xtraceMask(), 0x18);
    EXPECT_TRUE(xtraceEnabled(kXtReel));
    EXPECT_TRUE(xtraceEnabled(kXtLamp));
    EXPECT_FALSE(xtraceEnabled(kXtBarbus));
    // Numbers outside 0 to 7 count as switched off, not as an error.
    EXPECT_FALSE(xtraceEnabled(8));
    EXPECT_FALSE(xtraceEnabled(-1));
    env.set("VORN_TRACE", "all");
    EXPECT_FALSE(xtraceEnabled(kXtBarbus)); // cached
    env.unset("VORN_TRACE");
    xtraceSetMask(-1);
    EXPECT_EQ(xtraceMask(), 0);
    // ScopedEnv restores the variable but not the cached mask, so tracing is turned off here for
    // the tests that follow.
    xtraceSetMask(0);
}

TEST(Xtrace, LineFormat)
{
    // The pc and the stack words print as their low 24 bits in six hex digits: 0xFF123456 becomes
    // 123456. Names are padded to eight characters, and a null stack leaves its list empty.
    const uint32_t stack[8] = {0x1, 0xFF123456, 0xABCDEF, 0, 0xFFFFFFFF, 0x10, 0x200, 0x3000};
    EXPECT_EQ(xtraceLine(kXtBarbus, 0, 0x12345678, stack, "unit=1 id=2 len=3: 01 02 03 00 00 00"),
              "XT barbus   #0 pc=345678 stack: 000001 123456 ABCDEF 000000 FFFFFF 000010 000200 003000 "
              "| unit=1 id=2 len=3: 01 02 03 00 00 00");
    EXPECT_EQ(xtraceLine(kXtProtocol, 41, 0x10, nullptr, "hello"),
              "XT protocol #41 pc=000010 stack: | hello");
}

TEST(Xtrace, LinesCountUpAndCutLongMessages)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    xtraceSetStream(f);
    xtrace(kXtReel, 0x100, nullptr, "step %d", 1);
    xtrace(kXtLamp, 0x200, nullptr, "%s", std::string(400, 'm').c_str());
    // The tracer must let go of the file before it is closed below.
    xtraceSetStream(nullptr);
    std::rewind(f);
    char line[1024];
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    const std::string first = line;
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    const std::string second = line;
    std::fclose(f);
    unsigned long n1 = 0, n2 = 0;
    ASSERT_EQ(std::sscanf(first.c_str(), "XT reel     #%lu", &n1), 1);
    ASSERT_EQ(std::sscanf(second.c_str(), "XT lamp     #%lu", &n2), 1);
    // One counter serves both categories. Comparing the two numbers, not fixed values, keeps the
    // test independent of lines traced earlier in the process.
    EXPECT_EQ(n2, n1 + 1);
    EXPECT_NE(first.find("pc=000100 stack: | step 1\n"), std::string::npos);
    const size_t bar = second.find("| ");
    ASSERT_NE(bar, std::string::npos);
    // The 2 is the bar and its space; the message asked for 400 characters.
    EXPECT_EQ(second.size() - bar - 2, 255u + 1u); // 255 characters and the line end
}

} // namespace
