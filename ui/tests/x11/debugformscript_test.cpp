// The program itself, started with a test script on the X server, reaches the classic debugger
// window of a slot through "dbg" steps: slot numbers clamp to the two slots, "open" opens the
// window and "state" reads it back once the demo is loaded. The program is not built in the
// sanitizer builds; there the test is absent.
#ifdef ZENDRY_PROGRAM
#include "base/testsupport/programstart.h"
#include "base/testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

TEST(DebugFormScript, DbgStepsClampTheSlotAndReadTheWindowsState)
{
    testsupport::TempDir dir;
    const testsupport::ChildEnv env = {
        {"TAMB_UITEST", "1:dbg:5:state;1.1:dbg:-3:state;1.2:dbg:-3:open;2:dbg:0:state;2.1:dbg:5:open;"
                        "2.5:dbg:5:state;4:quit"},
        {"TAMB_ZID_FEATURES", "1"},
        {"TAMB_QUIT_AFTER", "30"},
        {"VORN_USER_DATA_DIR", dir.file("userdata")}};
    testsupport::TimedStart s =
        testsupport::startUntilLine(ZENDRY_PROGRAM, env, "[UITEST] dbg1 state ->", std::chrono::seconds(20));
    testsupport::endProgram(s);
    ASSERT_TRUE(s.seen) << s.out;
    const size_t one = s.out.find("[UITEST] dbg1 not open");
    const size_t zero = s.out.find("[UITEST] dbg0 not open");
    const size_t state = s.out.find("[UITEST] dbg0 state -> bound 1 type 2 ");
    const size_t slave = s.out.find("[UITEST] dbg1 state -> bound 0 type 0 reason 0 pc 0000 cycles 0");
    EXPECT_NE(one, std::string::npos) << s.out;
    EXPECT_NE(zero, std::string::npos) << s.out;
    EXPECT_NE(state, std::string::npos) << s.out;
    EXPECT_NE(slave, std::string::npos) << s.out;
    EXPECT_LT(one, zero);
    EXPECT_LT(zero, state);
}
#endif
