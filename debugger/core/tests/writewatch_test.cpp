// The write watch log and its start-up from VORN_WW.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/files.h"
#include "base/testsupport/scopedenv.h"
#include "base/writewatch.h"
#include "debugger/core/debugger.h"

namespace {

namespace fs = std::filesystem;

// Tests the write watch from start to log: it is started from an address text or from the
// environment, fed board writes through vorn::writeWatchCheck, and the whole log file is compared
// with the expected text. Each test gets a directory named after the process and the test, so
// parallel runs do not collide. The write helper's callback turns stack addresses into indexes, so
// 0x104 gives memory[1]. TearDown stops the watch first, because the watch is process-wide and
// keeps the log file open.
struct WriteWatchLog : ::testing::Test {
    fs::path dir;
    fs::path log;
    std::vector<uint32_t> memory = std::vector<uint32_t>(64);
    testsupport::ScopedEnv env;

    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("zendry_ww_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        log = dir / "ww.log";
    }
    void TearDown() override
    {
        debugger::stopWriteWatch();
        fs::remove_all(dir);
    }
    // Reads the log while the watch still has it open, which works because writeWatchLog flushes
    // after each line.
    std::string text()
    {
        std::string s;
        EXPECT_TRUE(vorn::readWholeFile(log.string(), s));
        return s;
    }
    // A 68000-style board's write of size bytes at address with the stack at 0x100, whose long
    // words are memory[0..7].
    void write(uint32_t pc, uint32_t address, int size, uint32_t value)
    {
        vorn::writeWatchCheck(
            pc, address, size, value, 0x100,
            [](void* board, uint32_t at) {
                return (*static_cast<std::vector<uint32_t>*>(board))[(at - 0x100) / 4];
            },
            &memory);
    }
};

TEST_F(WriteWatchLog, NoVariableNoFile)
{
    env.unset("VORN_WW");
    env.set("VORN_WW_LOG", log.string().c_str());
    EXPECT_FALSE(debugger::startWriteWatchFromEnvironment());
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(vorn::writeWatch.callback, nullptr);
    // A null address is refused before the log is opened, so no empty file is left behind.
    EXPECT_FALSE(debugger::startWriteWatch(nullptr, log.string()));
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(WriteWatchLog, TheVariableNamesTheAddressInHex)
{
    struct Case {
        const char* text;
        uint32_t address;
    };
    // Leading blanks and a 0x prefix are skipped, and parsing ends at the first character that is
    // not a hex digit: "12 34" gives 0x12. A bare "0x" counts as the digit 0 followed by a stop.
    constexpr Case kCases[] = {
        {"FF1234", 0xFF1234}, {"  0x00ff1234zz", 0xFF1234}, {"0X10", 0x10}, {"zz", 0}, {"", 0}, {"0x", 0},
        {"12 34", 0x12}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(debugger::parseWatchAddress(c.text), c.address);
    }
    env.set("VORN_WW", " 0x2001");
    env.set("VORN_WW_LOG", log.string().c_str());
    ASSERT_TRUE(debugger::startWriteWatchFromEnvironment());
    EXPECT_TRUE(fs::exists(log));
    EXPECT_EQ(vorn::writeWatch.address, 0x2001u);
    EXPECT_EQ(vorn::writeWatch.mask, 0xFFFFFFFFu);
    // Opening creates an empty file; text comes only with the first logged write.
    EXPECT_EQ(text(), "");
}

TEST_F(WriteWatchLog, LogsEachChangeOnceWithTheStoredByte)
{
    ASSERT_TRUE(debugger::startWriteWatch("2001", log.string()));
    // The log prints the low 24 bits of each stack word, so 0xAB000010 appears as 000010.
    for (uint32_t i = 0; i < 8; ++i)
        memory[i] = 0xAB000010 + i;
    write(0x1234, 0x2000, 2, 0x1234); // the watched byte is the word's second: 34
    write(0x1234, 0x2000, 2, 0x1234); // the same again, from the same place: not logged
    write(0x1236, 0x2001, 2, 0x5678); // the word at the address: its first byte, 56
    write(0x1238, 0x2002, 1, 0x99);   // another address
    // memory[1] is the one stack word that the log compares with its previous line. Without this
    // change the next write, again 56, would be dropped as a repeat.
    memory[1] = 0x20;                 // the same value from another caller is logged
    write(0x123A, 0x2001, 1, 0x56);
    const std::string stack0 = " 000010 000011 000012 000013 000014 000015 000016 000017\n";
    const std::string stack1 = " 000010 000020 000012 000013 000014 000015 000016 000017\n";
    EXPECT_EQ(text(), "WW pc=001234 val=34 addr=00002001  stack:" + stack0 +
                          "WW pc=001236 val=56 addr=00002001  stack:" + stack0 +
                          "WW pc=00123A val=56 addr=00002001  stack:" + stack1);
}

TEST_F(WriteWatchLog, AFirstWriteOfZeroIsLogged)
{
    // Value 0 and a stack of zeros equal the defaults of the remembered pair, so only the separate
    // logged flag lets the first write through. The second is a true repeat.
    ASSERT_TRUE(debugger::startWriteWatch("40", log.string()));
    write(0x500, 0x40, 1, 0);
    write(0x500, 0x40, 1, 0);
    EXPECT_EQ(text(), "WW pc=000500 val=00 addr=00000040  stack: 000000 000000 000000 000000 000000 000000 "
                      "000000 000000\n");
}

TEST_F(WriteWatchLog, ALogThatCannotBeOpenedSetsNoWatch)
{
    // fopen creates no missing directories, so the open fails, and the watch is set only after a
    // successful open.
    EXPECT_FALSE(debugger::startWriteWatch("40", (dir / "missing" / "ww.log").string()));
    EXPECT_EQ(vorn::writeWatch.callback, nullptr);
    // Without a log the callback writes nothing.
    const uint32_t stack[8] = {};
    debugger::writeWatchLog(0, 0x40, 1, stack);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

} // namespace
