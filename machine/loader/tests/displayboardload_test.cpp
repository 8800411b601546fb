#include "machine/loader/tests/loaderfixture.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#if defined(LOADER_SC2_PROGRAMS) && defined(LOADER_6800_PROGRAMS)

// A SLAVEROM line gives the board its display board; without tag 52 the line names the display
// board's own handshake switch. A missing SLAVEROM file is named and the game still loads.
TEST(DisplayBoardLoad, SlaveRomAndHandshakeSwitch)
{
    struct Case {
        const char* system;
        const char* program;
        const char* line;
    };
    const Case cases[] = {
        {"SCORPION1", "/sc1prog.bin", "  display board: SLAVEROM 1 file(s), handshake switch 14\n"},
        {"SCORPION2", "/sc2prog.bin", "  display board: SLAVEROM 1 file(s), handshake switch 64\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        testsupport::TempDir dir;
        // Both boards' programs are built into the drivers' test program folder.
        writeBytes(dir.file("main.p1"), readBytes(std::string(LOADER_SC2_PROGRAMS) + c.program));
        writeBytes(dir.file("dm.bin"), readBytes(std::string(LOADER_SC2_PROGRAMS) + "/dm01prog.bin"));
        writeLayout(dir.path(), "g.kpw", {{83, 1}}, {}, 96);
        writeBytes(dir.file("g.gam"), std::string("System ") + c.system +
                                          "\r\nGame G\r\nROM main.p1\r\nSLAVEROM dm.bin\r\nLayout g.kpw\r\n");
        Machine m;
        testing::internal::CaptureStderr();
        const bool ok = loadGame(*m.host, dir.file("g.gam"));
        const std::string out = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << m.host->lastLoadError();
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_TRUE(m.host->board.displays.dotMatrix);

        writeBytes(dir.file("gone.gam"), std::string("System ") + c.system +
                                             "\r\nGame Gone\r\nROM main.p1\r\nSLAVEROM absent.bin\r\n");
        testing::internal::CaptureStderr();
        loadGame(*m.host, dir.file("gone.gam"));
        const std::string gone = testing::internal::GetCapturedStderr();
        EXPECT_NE(gone.find("MISSING FILE: Slave ROM absent.bin"), std::string::npos) << gone;
    }
}

#endif

} // namespace
