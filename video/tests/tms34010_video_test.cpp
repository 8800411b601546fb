/*
 * Exercises the registers, beam timing, host port and frame output of the processor on a
 * FixtureBoard. The first test runs a table of small cases, each on a new board that is reset and
 * started. The other two produce whole frames while varying how time is cut up, and demand the
 * same checksum every time. Timing cases call scanlineCallback or advanceVideo directly, whereas
 * the drawing program is run through runFor.
 */
#include "video/tests/tms34010_board.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using tms34010test::FixtureBoard;
using Dev = tms340x0_device;

namespace {

// A 16 x 12 frame driven by the processor's own timing: lines 2-9 visible, columns 2-13.
void programSmallTiming(tms34010_device& cpu, uint16_t dpyctl)
{
    cpu.m_pixperclock = 1;
    cpu.writeIoRegister(Dev::REG_HTOTAL, 15, 0xFFFF);
    cpu.writeIoRegister(Dev::REG_HEBLNK, 2, 0xFFFF);
    cpu.writeIoRegister(Dev::REG_HSBLNK, 14, 0xFFFF);
    cpu.writeIoRegister(Dev::REG_VEBLNK, 2, 0xFFFF);
    cpu.writeIoRegister(Dev::REG_VSBLNK, 10, 0xFFFF);
    cpu.writeIoRegister(Dev::REG_VTOTAL, 11, 0xFFFF);
    cpu.writeIoRegister(Dev::REG_DPYCTL, dpyctl, 0xFFFF);
}

struct VideoCase {
    const char* name;
    std::function<void(FixtureBoard&)> run;
};

} // namespace

TEST(Tms34010Video, RegisterTimingAndHostEdges)
{
    const VideoCase cases[] = {
        {"INTPEND writes only clear DI and WV",
         [](FixtureBoard& b) {
             // Placed directly in the register array, because a register write cannot set these
             // bits.
             b.cpu.m_IOregs[Dev::REG_INTPEND] = 0x0E06;
             b.cpu.writeIoRegister(Dev::REG_INTPEND, 0xFFFF, 0xFFFF);
             EXPECT_EQ(b.cpu.m_IOregs[Dev::REG_INTPEND], 0x0E06);
             b.cpu.writeIoRegister(Dev::REG_INTPEND, 0, 0xFFFF);
             // DI is 0x0400 and WV 0x0800: 0x0E06 without them is 0x0206, with HI (0x0200) and the
             // low bits kept.
             EXPECT_EQ(b.cpu.m_IOregs[Dev::REG_INTPEND], 0x0206);
         }},
        {"CONVDP and PSIZE",
         [](FixtureBoard& b) {
             b.cpu.writeIoRegister(Dev::REG_CONVDP, 0x0017, 0xFFFF);
             // The low five bits of 0x17 complemented are 8, and 1 << 8 is 256.
             EXPECT_EQ(b.cpu.m_convdp, 256u);
             b.cpu.writeIoRegister(Dev::REG_PSIZE, 8, 0xFFFF);
             // The shift is the base-2 logarithm of the pixel size, 2^3 = 8. A size of 32 is
             // expected to give 0.
             EXPECT_EQ(b.cpu.m_pixelshift, 3);
             b.cpu.writeIoRegister(Dev::REG_PSIZE, 32, 0xFFFF);
             EXPECT_EQ(b.cpu.m_pixelshift, 0);
         }},
        {"host INTIN raises HI, program clears both",
         [](FixtureBoard& b) {
             b.cpu.writeIoRegister(Dev::REG_HSTCTLL, 0x00F0, 0xFFFF); // INTOUT and MSGOUT 7
             b.cpu.hostWrite(3, 0x0088, 0x00FF);                      // bit 7 set keeps INTOUT
             EXPECT_EQ(b.cpu.m_IOregs[Dev::REG_HSTCTLL] & 0x0008, 0x0008);
             EXPECT_EQ(b.cpu.m_IOregs[Dev::REG_INTPEND] & 0x0200, 0x0200);
             b.cpu.writeIoRegister(Dev::REG_HSTCTLL, 0, 0xFFFF);
             // The program's 0 clears INTIN and MSGOUT but not INTOUT, which only the host can
             // clear, so 0x0080 remains.
             EXPECT_EQ(b.cpu.m_IOregs[Dev::REG_HSTCTLL], 0x0080);
             EXPECT_EQ(b.cpu.m_IOregs[Dev::REG_INTPEND] & 0x0200, 0);
         }},
        {"INTOUT reaches the host 1 then 0",
         [](FixtureBoard& b) {
             b.cpu.writeIoRegister(Dev::REG_HSTCTLL, 0x0080, 0xFFFF);
             EXPECT_EQ(b.hostInterrupt, 1);
             // A value the callback is not expected to deliver, so that an unwanted call during
             // the next write would show.
             b.hostInterrupt = -1;
             b.cpu.writeIoRegister(Dev::REG_HSTCTLL, 0, 0xFFFF);
             EXPECT_EQ(b.hostInterrupt, -1);
             EXPECT_EQ(b.cpu.hostRead(3) & 0x0080, 0x0080);
             // Bit 7 written as 0 by the host is what clears INTOUT and lowers the line.
             b.cpu.hostWrite(3, 0x0000, 0x00FF);
             EXPECT_EQ(b.hostInterrupt, 0);
             EXPECT_EQ(b.cpu.hostRead(3) & 0x0080, 0);
         }},
        {"host halt cuts no slice and releases",
         [](FixtureBoard& b) {
             const uint32_t pc = b.cpu.m_pc;
             b.cpu.hostWrite(3, 0x8000, 0xFF00);
             // A halted processor still uses up its whole slice, so the caller's time moves on
             // while the PC stands still.
             EXPECT_EQ(b.cpu.runCycles(100), 100);
             EXPECT_EQ(b.cpu.m_pc, pc);
             b.cpu.hostWrite(3, 0x0000, 0xFF00);
             EXPECT_EQ(b.cpu.runCycles(10), 10);
             EXPECT_EQ(b.cpu.m_pc, pc + 160); // ten one-cycle NOPs of empty memory
         }},
        {"host data read with INCR carries into HSTADRH",
         [](FixtureBoard& b) {
             b.mem[0xFFF0 >> 4] = 0xBEEF;
             // 0x1000 is INCR in the high control byte, and the mask 0xFF00 leaves the low byte
             // alone.
             b.cpu.hostWrite(3, 0x1000, 0xFF00);
             b.cpu.hostWrite(0, 0xFFF0, 0xFFFF);
             b.cpu.hostWrite(1, 0x0000, 0xFFFF);
             EXPECT_EQ(b.cpu.hostRead(2), 0xBEEF);
             // The read advances the address by one word, 0xFFF0 + 0x10 = 0x10000, so the low half
             // wraps to 0 and the high half becomes 1.
             EXPECT_EQ(b.cpu.hostRead(1), 0x0001);
             EXPECT_EQ(b.cpu.hostRead(0), 0x0000);
             EXPECT_EQ(b.cpu.hostRead(3) & 0x00FF, 0) << "host HSTCTLH writes keep the low byte apart";
         }},
        {"host data write with INCW, and without",
         [](FixtureBoard& b) {
             b.cpu.hostWrite(0, 0x0100, 0xFFFF);
             b.cpu.hostWrite(2, 0x1234, 0xFFFF);
             EXPECT_EQ(b.mem[0x10], 0x1234);
             // Without INCW the address stays after a write.
             EXPECT_EQ(b.cpu.hostRead(0), 0x0100);
             b.cpu.hostWrite(3, 0x0800, 0xFF00);
             b.cpu.hostWrite(2, 0x5678, 0xFFFF);
             b.cpu.hostWrite(2, 0x9ABC, 0xFFFF);
             EXPECT_EQ(b.mem[0x11], 0x9ABC);
             // Two writes with INCW go to 0x0100 and 0x0110 and leave the address at 0x0120.
             EXPECT_EQ(b.cpu.hostRead(0), 0x0120);
         }},
        {"DPYADR steps through line groups",
         [](FixtureBoard& b) {
             programSmallTiming(b.cpu, 0x6040);
             b.cpu.writeIoRegister(Dev::REG_DPYSTRT, 2, 0xFFFF);
             b.cpu.m_IOregs[Dev::REG_DPYADR] = 0x1000;
             // When the low two bits are 0, the step 0x40 from DPYCTL is subtracted and the line
             // count 2 reloaded from DPYSTRT: 0x1000 becomes 0x0FC2. Otherwise only the count
             // falls, to 0x0FC1 and 0x0FC0, and then the next group starts at 0x0F82.
             const uint16_t want[] = {0x0FC2, 0x0FC1, 0x0FC0, 0x0F82};
             for (int i = 0; i < 4; ++i) {
                 b.cpu.scanlineCallback(3 + i);
                 EXPECT_EQ(b.cpu.m_IOregs[Dev::REG_DPYADR], want[i]) << i;
             }
         }},
        {"ORG clear inverts the row and column",
         [](FixtureBoard& b) {
             b.cpu.m_IOregs[Dev::REG_DPYADR] = 0;
             b.cpu.m_IOregs[Dev::REG_DPYTAP] = 0x0005;
             const auto p = b.cpu.displayParams();
             // An address of 0 inverts to 0xFFFC, whose upper bits give row 0x0FFF. Its bits 0x7C
             // shifted left by four give 0x07C0, and the tap adds 5.
             EXPECT_EQ(p.row_address, 0x0FFF);
             EXPECT_EQ(p.column_address, 0x07C5);
         }},
        {"ENV clear blacks the lines and raises no DI",
         [](FixtureBoard& b) {
             b.cpu.configureScreen(16, 12, {2, 13, 2, 9}, 1);
             // Bit 15 of DPYCTL is ENV, clear in 0x6000.
             programSmallTiming(b.cpu, 0x6000);
             b.cpu.writeIoRegister(Dev::REG_DPYINT, 4, 0xFFFF);
             // A marker colour, so that pixels the processor leaves alone can be told from those
             // it blacks out.
             std::fill(b.cpu.m_bitmap.px.begin(), b.cpu.m_bitmap.px.end(), 0x12345678u);
             b.cpu.advanceVideo(16 * 12);
             EXPECT_EQ(b.displayCalls, 0);
             EXPECT_EQ(b.cpu.m_IOregs[Dev::REG_INTPEND] & 0x0400, 0);
             for (int y = 0; y < 12; ++y)
                 for (int x = 0; x < 16; ++x) {
                     const bool visible = y >= 2 && y <= 9 && x >= 2 && x <= 13;
                     EXPECT_EQ(b.cpu.m_bitmap.px[y * 16 + x], visible ? 0xFF000000u : 0x12345678u)
                         << x << "," << y;
                 }
         }},
        {"HCOUNT from the beam, and 0 with no screen",
         [](FixtureBoard& b) {
             b.cpu.m_IOregs[Dev::REG_HTOTAL] = 155;
             b.cpu.m_IOregs[Dev::REG_HEBLNK] = 20;
             EXPECT_EQ(b.cpu.readIoRegister(Dev::REG_HCOUNT), 0);
             b.cpu.configureScreen(624, 328, {0, 399, 0, 299}, 1);
             b.cpu.m_screenState.beam = 312;
             // HTOTAL 155 means 156 counts per line of 624 pixels. Beam 312 is halfway, 78 counts,
             // and HEBLNK adds 20, which makes 98.
             EXPECT_EQ(b.cpu.readIoRegister(Dev::REG_HCOUNT), 98);
         }},
        {"REFCNT after 1000 cycles",
         [](FixtureBoard& b) {
             EXPECT_EQ(b.cpu.runCycles(1000), 1000);
             // 1000 / 16 is 62, and with the low two bits dropped that is 60.
             EXPECT_EQ(b.cpu.readIoRegister(Dev::REG_REFCNT), 60);
         }},
        {"a horizontal blanking change waits for the fourth VTOTAL",
         [](FixtureBoard& b) {
             b.cpu.configureScreen(8, 8, {0, 7, 0, 7}, 1);
             programSmallTiming(b.cpu, 0xE000);
             b.cpu.scanlineCallback(11);
             EXPECT_EQ(b.cpu.m_screenState.w, 16);
             EXPECT_EQ(b.cpu.m_screenState.h, 12);
             EXPECT_EQ(b.cpu.m_screenState.visarea.min_x, 2);
             b.cpu.writeIoRegister(Dev::REG_HEBLNK, 3, 0xFFFF);
             for (int i = 1; i <= 3; ++i) {
                 b.cpu.scanlineCallback(11);
                 EXPECT_EQ(b.cpu.m_screenState.visarea.min_x, 2) << i;
                 // The counter goes up by one at each VTOTAL while the new blanking holds, and the
                 // fourth pass applies it.
                 EXPECT_EQ(b.cpu.m_hblank_stable, i);
             }
             b.cpu.scanlineCallback(11);
             EXPECT_EQ(b.cpu.m_screenState.visarea.min_x, 3);
         }},
        {"advanceVideo(0) runs a due event",
         [](FixtureBoard& b) {
             b.cpu.configureScreen(16, 12, {2, 13, 2, 9}, 1);
             b.cpu.m_IOregs[Dev::REG_VTOTAL] = 11;
             // An impossible line number, so the 0 checked below must come from the event itself.
             b.cpu.m_IOregs[Dev::REG_VCOUNT] = 77;
             b.cpu.advanceVideo(0);
             EXPECT_EQ(b.cpu.m_IOregs[Dev::REG_VCOUNT], 0);
             EXPECT_EQ(b.cpu.m_scanParam, 1);
             EXPECT_EQ(b.cpu.m_scanLeft, 16);
         }},
        {"INTPEND reports DI just before its line",
         [](FixtureBoard& b) {
             b.cpu.m_IOregs[Dev::REG_VCOUNT] = 4;
             b.cpu.m_IOregs[Dev::REG_DPYINT] = 5;
             b.cpu.m_scanLeft = 100;
             EXPECT_EQ(b.cpu.readIoRegister(Dev::REG_INTPEND) & 0x0400, 0);
             b.cpu.m_scanLeft = 5;
             EXPECT_EQ(b.cpu.readIoRegister(Dev::REG_INTPEND) & 0x0400, 0x0400);
         }},
        {"the interlace warning is written once per configuration",
         [](FixtureBoard& b) {
             b.cpu.configureScreen(16, 12, {2, 13, 2, 9}, 1);
             // 0xA000 sets ENV but leaves bit 14 clear, which selects interlaced video.
             programSmallTiming(b.cpu, 0xA000);
             testing::internal::CaptureStderr();
             b.cpu.scanlineCallback(11);
             b.cpu.scanlineCallback(11);
             b.cpu.scanlineCallback(11);
             const std::string err = testing::internal::GetCapturedStderr();
             EXPECT_EQ(err, "[TMS34010] Interlaced video configured on the TMS34010 (unsupported)\n");
         }},
        {"a pixel clock of 0 ticks is refused",
         [](FixtureBoard& b) {
             b.cpu.configureScreen(16, 12, {2, 13, 2, 9}, 1);
             testing::internal::CaptureStderr();
             b.cpu.configureScreen(32, 12, {2, 13, 2, 9}, 0);
             EXPECT_NE(testing::internal::GetCapturedStderr(), "");
             // The refused call must leave the earlier configuration whole, so the advance below
             // still works on a 16 x 12 frame.
             EXPECT_EQ(b.cpu.m_screenState.w, 16);
             EXPECT_EQ(b.cpu.m_screenState.pixelTicks, 1);
             b.cpu.advanceVideo(1000);
             EXPECT_EQ(b.cpu.m_bitmap.px.size(), 16u * 12u);
         }},
        {"no frame configured: the timer still moves on",
         [](FixtureBoard& b) {
             b.cpu.advanceVideo(1000);
             EXPECT_EQ(b.cpu.m_scanArmed, true);
             EXPECT_GT(b.cpu.m_scanLeft, 0);
         }},
    };
    for (const VideoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new board for each case, so no case depends on the order of the table.
        FixtureBoard b;
        b.cpu.reset();
        b.cpu.start();
        c.run(b);
    }
}

// A full frame of the processor's own timing: one callback per visible line, DI on its line,
// the border black, and the same picture whatever the tick steps.
TEST(Tms34010Video, FramesUnderAnyTickSteps)
{
    uint32_t first = 0;
    // One tick, a step that does not divide the 16-tick line, a whole frame of 192, and more than
    // the whole run.
    for (const int64_t step : {1, 7, 192, 100000}) {
        SCOPED_TRACE(step);
        FixtureBoard b;
        // Varies from word to word, so a wrong row or column address changes the picture and its
        // checksum.
        for (uint32_t i = 0; i < 16 * 512; ++i)
            b.mem[i] = uint16_t(i * 0x0101u + (i >> 9));
        b.cpu.reset();
        b.cpu.start();
        b.cpu.configureScreen(16, 12, {2, 13, 2, 9}, 1);
        programSmallTiming(b.cpu, 0xE000 | 0x0400 | 0x0004);
        b.cpu.writeIoRegister(Dev::REG_DPYINT, 5, 0xFFFF);
        b.cpu.writeIoRegister(Dev::REG_DPYSTRT, 0x0010, 0xFFFF);
        int64_t total = 16 * 12 * 3;
        while (total > 0) {
            // The min cuts the last step short, so all runs cover exactly 576 ticks. With step 7
            // the last one is 2.
            b.cpu.advanceVideo(std::min(step, total));
            total -= step;
        }
        // Eight visible lines in each of three frames.
        EXPECT_EQ(b.displayCalls, 8 * 3);
        EXPECT_EQ(b.cpu.m_IOregs[Dev::REG_INTPEND] & 0x0400, 0x0400);
        // Columns 1 and 14 lie just outside the visible 2-13, and column 2 is the first one
        // inside.
        EXPECT_EQ(b.cpu.m_bitmap.px[2 * 16 + 1], 0xFF000000u);
        EXPECT_EQ(b.cpu.m_bitmap.px[2 * 16 + 14], 0xFF000000u);
        EXPECT_NE(b.cpu.m_bitmap.px[2 * 16 + 2], 0xFF000000u);
        // The first step size sets the reference, with 0 meaning none taken yet.
        if (first == 0)
            first = b.frameChecksum();
        EXPECT_EQ(b.frameChecksum(), first);
    }
}

// The drawing program on the board at its real rates: the same frame whatever the slices.
TEST(Tms34010Video, DrawingProgramFrameUnderAnySlicing)
{
    const std::vector<uint16_t> program = tms34010test::drawingProgram(false);
    // Two pixels pass per processor cycle, so a frame takes 102336 cycles.
    constexpr int64_t kFrameCycles = 624 * 328 / 2;
    for (const int32_t slice : {1, 997, 50000}) {
        SCOPED_TRACE(slice);
        FixtureBoard b;
        b.boot(program);
        b.programImpactTiming();
        b.runFor(8 * kFrameCycles, slice);
        EXPECT_EQ(b.cpu.m_screenState.w, 624);
        EXPECT_EQ(b.cpu.m_screenState.visarea.max_y, 313);
        // 300 visible lines in each of 8 frames, with one frame's worth allowed either way.
        EXPECT_NEAR(b.displayCalls, 8 * 300, 300);
        EXPECT_EQ(b.cpu.m_pc, b.cpu.m_ppc) << "the program ended in its spin";
        // Colours of the panels and the line where they were drawn.
        const auto at = [&](int x, int y) {
            return b.cpu.m_bitmap.px[std::size_t(y + 14) * 624 + std::size_t(x + 80)];
        };
        EXPECT_EQ(at(100, 60), b.palette[0x22]);
        EXPECT_EQ(at(300, 200), b.palette[0x47]);
        EXPECT_EQ(at(10, 290), b.palette[0x9C]);
        EXPECT_EQ(at(50, 280), b.palette[0xEE]);
        EXPECT_EQ(b.cpu.m_bitmap.px[0], 0xFF000000u);
        // A fixed value ties the slices to each other and to one known picture, so an intended
        // change to the drawing, palette or timing needs a new number here.
        EXPECT_EQ(b.frameChecksum(), 4257518470u);
    }
}
