// The MPU6 bring-up board (ColdFire code on the 68000-family core) on its own program
// (drivers/tests/programs/mpu6prog.s), driven through the driver's calling interface, and its
// register files, serial lines, clock, LCD and timers on small fixtures.
#include "drivers/tmpu6.h"

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/tests/testprogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts this file beside the other boards' tests.
namespace mpu6old {
namespace {

// Base addresses to which the tests add register and memory offsets, so that a bus access reads as
// region plus offset; kOnChip + 0x60008, for instance, is 0xFC060008.
constexpr uint32_t kSram = 0x20000000;
constexpr uint32_t kFpga = 0xC0000000;
constexpr uint32_t kOnChip = 0xFC000000;
// Addresses inside the assembled program: the loop it enters after enabling the PIT, and the first
// instruction of its PIT handler. pitTimes compares them with the PC after each step, so if either
// routine moves in the program source, these must move with it, or the times come back empty.
constexpr uint32_t kPitLoop = 0x1800, kPitIsr = 0x1900;

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream closes when the function returns, so a loader that opens the path afterwards
    // finds all the bytes. Binary mode keeps the image from being translated on the way out.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A machine around the assembled program (or a ROM of the test's own), loaded from a file of a
// temporary folder the way the loader loads it.
struct Rig {
    // The declaration order matters: members are destroyed in reverse, so the driver goes before
    // the ROM list, the globals table and the store that it was built on. Moving `d` above them
    // would leave it with dangling references during teardown.
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TMPU6> d;
    BoardWiring w;

    // With no `rom` the rig loads the assembled program and `part` picks which section of it runs;
    // with a ROM of the test's own, `part` is ignored. If the program could not be assembled, the
    // constructor returns early, `d` stays null and ready() is false, so no other method may be
    // called then. Tests set their MPU6_ environment switches before they build a rig.
    explicit Rig(int part, std::vector<uint8_t> rom = {})
    {
        // The table must point at its store before the driver is handed the table.
        MachineGlobals::bindContext(table, store);
        if (rom.empty()) {
            rom = assembledTestProgram("mpu6prog.bin");
            if (rom.empty())
                return;
            // Padding with 0xFF, the value unloaded flash also reads, makes sure that offset
            // 0x1000 exists before the part number is written there.
            rom.resize(0x2000, 0xFF);
            rom[0x1000] = static_cast<uint8_t>(part);
        }
        writeFile(dir.file("prog.bin"), rom);
        roms = {dir.file("prog.bin")};
        d = std::make_unique<TMPU6>(dir.path() + "/game.", dir.path(), &roms, table);
        w = configureMpu6(*d);
        // The image has to be in flash before the reset, because the reset takes the stack pointer
        // and the start address from the first eight bytes of flash.
        d->load_intelhex();
        d->hard_reset();
    }
    bool ready() const { return d != nullptr; }
    MPU6& b() { return d->board; }
    // Counts driver steps, not cycles. A step on which an interrupt is delivered or the machine is
    // halted counts too.
    void run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            d->step();
    }
    // Joins four bytes, high byte first, as the 68000 family stores a long: 20 00 00 21 gives
    // 0x20000021. It goes through peekByte, so looking at a device register this way does not take
    // bytes out of its ring.
    uint32_t peek32(uint32_t a)
    {
        uint32_t v = 0;
        for (uint32_t k = 0; k < 4; ++k)
            v = v << 8 | d->peekByte(a + k);
        return v;
    }
};

// This is a macro because FAIL and GTEST_SKIP return from the function they stand in; inside a
// helper they would only leave the helper and the test would run on with a null driver. The
// do/while makes it one statement, so it needs its semicolon and works after an `if`. Under CI a
// missing assembler fails the test instead of skipping it.
#define REQUIRE_PROGRAM(rig)                                                                                 \
    do {                                                                                                     \
        if (!(rig).ready()) {                                                                                \
            if (testsupport::underCi())                                                                      \
                FAIL() << "the m68k test program was not assembled";                                         \
            GTEST_SKIP() << "the m68k test program was not assembled (binutils-m68k-linux-gnu)";             \
        }                                                                                                    \
    } while (0)

// A bare board whose flash holds `code` at 0x400 behind the reset vectors, SP at 0x2001F000.
std::vector<uint8_t> romWith(const std::vector<uint16_t>& code)
{
    // The image is 0x800 bytes and the code starts at 0x400, so `code` may hold at most 512 words;
    // nothing checks this. Words are stored high byte first: 0x60FE becomes 0x60 at 0x400 and 0xFE
    // at 0x401.
    std::vector<uint8_t> rom(0x800, 0xFF);
    const uint8_t head[8] = {0x20, 0x01, 0xF0, 0x00, 0x00, 0x00, 0x04, 0x00};
    std::copy(std::begin(head), std::end(head), rom.begin());
    for (size_t i = 0; i < code.size(); ++i) {
        rom[0x400 + 2 * i] = static_cast<uint8_t>(code[i] >> 8);
        rom[0x401 + 2 * i] = static_cast<uint8_t>(code[i]);
    }
    return rom;
}

// An idle board: a program that only branches to itself.
std::vector<uint8_t> idleRom()
{
    // 0x60FE is a short BRA with displacement -2, counted from the word after the opcode: 0x402 -
    // 2 = 0x400. The PC therefore stays at 0x400 until an interrupt moves it, which lets tests
    // read a changed PC as an interrupt taken.
    return romWith({0x60FE});
}

// The steps at which the program entered its PIT handler, within `steps`, and the step of the
// enabling write (the one after which the loop starts).
struct PitTimes {
    // Stays -1 if the program never reaches its loop, which the test checks before it uses the
    // entry times.
    int64_t enabled = -1;
    std::vector<int64_t> entries;
    // The handler's own count, read from the first long of SRAM after the last step. It lets the
    // test compare what the program saw with what was observed from outside.
    uint32_t counted = 0;
};

// Steps a fresh machine and looks at the PC after each step. An interrupt leaves the PC on the
// handler's first instruction for one such look, so each delivery is recorded once. With no
// program the result keeps its defaults; the function returns a value and so cannot skip the test
// itself.
PitTimes pitTimes(bool everyStep, int steps)
{
    Rig r(0);
    PitTimes t;
    if (!r.ready())
        return t;
    // Chosen before the first step, so the whole run uses one way of counting: either the timers
    // are counted on every step or they are brought up to date at the next expiry.
    r.b().countPitsEveryStep(everyStep);
    for (int i = 1; i <= steps; ++i) {
        r.d->step();
        const uint32_t pc = r.d->getPC();
        // The PC comes back to the loop after each interrupt, so only the first arrival may be
        // kept.
        if (pc == kPitLoop && t.enabled < 0)
            t.enabled = i;
        if (pc == kPitIsr)
            t.entries.push_back(i);
    }
    t.counted = r.peek32(kSram);
    return t;
}

} // namespace

// ---- the program ---------------------------------------------------------------------------

TEST(Mpu6OldProgram, PitFiresOnTheFourthStepThenEveryFourthAndTheProgramCounts)
{
    // This rig is built only to decide whether to skip, since pitTimes cannot do so.
    Rig probe(0);
    REQUIRE_PROGRAM(probe);
    const PitTimes lazy = pitTimes(false, 200);
    ASSERT_GT(lazy.enabled, 0);
    ASSERT_GE(lazy.entries.size(), 10u);
    // The program sets a modulus of 3, and the timer takes modulus + 1 steps per period: 3 + 1 = 4
    // steps from the enabling write to the first entry, and 4 between later ones.
    EXPECT_EQ(lazy.entries.front(), lazy.enabled + 4);
    for (size_t i = 1; i < lazy.entries.size(); ++i)
        EXPECT_EQ(lazy.entries[i] - lazy.entries[i - 1], 4) << i;
    // The handler's count is one behind when the last entry's increment has not run yet.
    EXPECT_GE(lazy.counted + 1, lazy.entries.size());
    EXPECT_LE(lazy.counted, lazy.entries.size());
    // Counting every step gives the same interrupt times as counting to the next expiry.
    const PitTimes eager = pitTimes(true, 200);
    // Counting to the next expiry is a shortcut and must not be visible to the program, so the
    // start, each entry step and the handler's count have to match exactly.
    EXPECT_EQ(eager.enabled, lazy.enabled);
    EXPECT_EQ(eager.entries, lazy.entries);
    EXPECT_EQ(eager.counted, lazy.counted);
}

TEST(Mpu6OldProgram, MovecTrapAndSkippedOpcodes)
{
    Rig r(1);
    REQUIRE_PROGRAM(r);
    r.run(200);
    EXPECT_EQ(r.peek32(kSram + 0x10), 0x20000021u) << "MOVEC 0xC05 round trip";
    EXPECT_EQ(r.peek32(kSram + 0x14), 0u) << "0xC00 reads 0";
    // The first long of a ColdFire exception frame holds the format 4 in the top bits, the vector
    // from bit 18 up and the old status in the low word. 0x40940000 >> 18 is 0x1025, which is
    // format bits 0x1000 plus vector 0x25 = 37, the vector of TRAP #5 (32 + 5).
    const uint32_t frame = r.peek32(kSram + 0x20);
    EXPECT_EQ(frame & 0xFFFF0000u, 0x40940000u);
    EXPECT_NE(frame & 0x2000u, 0u) << "the old status is in the frame";
    // The frame is 8 bytes long, so with the stack at 0x2001F000 it starts at 0x2001EFF8. The
    // handler's copy and the bytes on the stack must agree, and the RTE has to add the same 8
    // back.
    EXPECT_EQ(r.peek32(0x2001EFF8), frame);
    EXPECT_EQ(r.peek32(kSram + 0x28), 0x2001EFF8u) << "the stack pointer in the handler";
    EXPECT_EQ(r.peek32(kSram + 0x18), 0xAA55u) << "RTE returned behind the TRAP";
    EXPECT_EQ(r.peek32(kSram + 0x1C), 1u) << "the skips advanced by their extension lengths";
    EXPECT_EQ(r.peek32(kSram + 0x2C), 2u) << "an unhandled opcode is skipped as one word";
    EXPECT_EQ(r.b().unhandled, 1u);
    EXPECT_EQ(r.b().m68k_cpu.ar[7], 0x2001F000u) << "RTE took the frame off the stack";
}

TEST(Mpu6OldProgram, LcdTextAndDoorSwitch)
{
    testsupport::ScopedEnv col("MPU6_DOORCOL", "3");
    testsupport::ScopedEnv rows("MPU6_DOORROWS", "0x5");
    Rig r(2);
    REQUIRE_PROGRAM(r);
    r.run(400);
    // Sixteen characters and the terminator that EXPECT_STREQ relies on. The first eight come from
    // LCD address 0 and the other eight from 0x40, so the X at position 8 was written at the start
    // of the second line.
    char text[17];
    r.b().textDisplay(text);
    EXPECT_STREQ(text, "A       X       ");
    // The program selects column 3 by writing 0x30, and the low four bits then come from
    // MPU6_DOORROWS: 0x30 | 0x5 = 0x35. With the switch unset the same read gives 0x3F, as the
    // next test expects.
    EXPECT_EQ(r.d->peekByte(kSram + 0x40), 0x35);
}

TEST(Mpu6OldProgram, DoorReadsOpenWithoutItsSwitches)
{
    // A null value stands for an unset variable, so a setting in the developer's shell cannot
    // change the result.
    testsupport::ScopedEnv col("MPU6_DOORCOL", nullptr);
    Rig r(2);
    REQUIRE_PROGRAM(r);
    r.run(400);
    EXPECT_EQ(r.d->peekByte(kSram + 0x40), 0x3F);
}

TEST(Mpu6OldProgram, BarbusRepliesDisplaysAndReels)
{
    testsupport::ScopedEnv reply("MPU6_BARBUSREPLY", "1");
    testsupport::ScopedEnv hz("MPU6_REELHZ", "660000"); // the reels every 100 steps
    Rig r(3);
    REQUIRE_PROGRAM(r);
    // At 100 steps per service the run covers 200 reel services. At the default of 66,000 steps
    // per service none would fall inside it and reel 0 would still be at 0 at the end.
    r.run(20000);
    // Frame 1: the echo, then 7F 21 F1 F0 and the CRC.
    const std::vector<uint8_t> echo{0x7F, 0x21, 0x00, 0x00, 0x00};
    for (size_t i = 0; i < echo.size(); ++i)
        EXPECT_EQ(r.d->peekByte(kSram + 0x100 + static_cast<uint32_t>(i)), echo[i]) << i;
    // The line echoes what the program sends, so the reply starts right behind the 5 echoed bytes,
    // at 0x100 + 5.
    const uint32_t at = kSram + 0x105;
    EXPECT_EQ(r.d->peekByte(at), 0x7F);
    EXPECT_EQ(r.d->peekByte(at + 1), 0x21);
    EXPECT_EQ(r.d->peekByte(at + 2), 0xF1);
    EXPECT_EQ(r.d->peekByte(at + 3), 0xF0);
    // The CRC follows low byte first. It is worked out over address, command and data only; the
    // 0x7F start byte is left out, which is why the three bytes checked below begin with 0x21.
    const int crc = r.d->peekByte(at + 4) | r.d->peekByte(at + 5) << 8;
    EXPECT_EQ(crc, MPU6::barbusCrc(std::vector<uint8_t>{0x21, 0xF1, 0xF0}.data(), 3));
    // Displays: 0x33 the first (the host's), 0x32 the second.
    std::string first, second;
    // Both sides are cut to six bits because the displays' character codes differ from ASCII above
    // that: 'H' is 0x48 and compares as 0x08. The first display is read through the host's wiring,
    // the second straight from the board.
    for (int i = 0; i < 5; ++i)
        first += static_cast<char>(r.w.displays.alphaChar(i) & 0x3F);
    for (int i = 0; i < 3; ++i)
        second += static_cast<char>(r.b().display[1].chs[static_cast<size_t>(i)] & 0x3F);
    EXPECT_EQ(first, (std::string{'H' & 0x3F, 'E' & 0x3F, 'L' & 0x3F, 'L' & 0x3F, 'O' & 0x3F}));
    EXPECT_EQ(second, (std::string{'A' & 0x3F, 'B' & 0x3F, 'C' & 0x3F}));
    // The reel frame ran a program on channel 0: reel 0 moved, reel 1 stayed.
    EXPECT_NE(r.w.reels.position(0), 0);
    EXPECT_EQ(r.w.reels.position(1), 0);
}

// The Barbus CRC against Python's crcmod: reflected 0xA001, register 0xAAAA, no final XOR.
TEST(Mpu6OldBarbus, CrcMatchesCrcmod)
{
    ZENDRY_REQUIRE_TOOLS("python3");
    // Tries the import alone first, so that a missing module leads to a skip (or a failure under
    // CI) and is not mistaken for a wrong CRC.
    if (std::system("/usr/bin/python3 -c 'import crcmod' 2>/dev/null") != 0) {
        if (testsupport::underCi())
            FAIL() << "crcmod is not installed, and CI runs every oracle test";
        GTEST_SKIP() << "crcmod is not installed";
    }
    const std::vector<std::vector<uint8_t>> payloads{
        {0x21, 0xF1, 0xF0}, {0x33, 0x30}, {0x7F, 0x00, 0xFF, 0x12}};
    for (const auto& p : payloads) {
        std::string hex;
        char b[4];
        for (uint8_t v : p) {
            // Two digits per byte with a leading zero: 0x00 must become "00", or bytes.fromhex
            // would pair the digits wrongly. The buffer needs three characters at most.
            std::snprintf(b, sizeof b, "%02x", v);
            hex += b;
        }
        // crcmod wants the polynomial with its top bit and unreflected, so 0x18005 with rev=True
        // is the same CRC as the reflected 0xA001.
        const std::string cmd =
            "/usr/bin/python3 -c \"import crcmod; f = crcmod.mkCrcFun(0x18005, initCrc=0xAAAA, "
            "rev=True, xorOut=0); print(f(bytes.fromhex('" +
            hex + "')))\"";
        FILE* pipe = popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        unsigned expect = 0;
        // An empty or non-numeric answer stops the test here, so `expect` is never compared while
        // it still holds its initial 0.
        ASSERT_EQ(std::fscanf(pipe, "%u", &expect), 1);
        pclose(pipe);
        EXPECT_EQ(MPU6::barbusCrc(p.data(), static_cast<int>(p.size())), expect) << hex;
    }
}

TEST(Mpu6OldProgram, CcTalkAcceptorAnswers)
{
    struct Case {
        const char* dev;
        std::string reply; // after the 5 echoed bytes
    };
    // The explicit length 4 keeps the last byte, the header 0, which would otherwise end the
    // string. The four bytes are destination 1, length 0x0D = 13 for "Coin Acceptor", source 2 and
    // header 0.
    std::string coin = std::string("\x01\x0D\x02\x00", 4) + "Coin Acceptor";
    unsigned sum = 0;
    for (char c : coin)
        sum += static_cast<uint8_t>(c);
    // The last byte makes the whole message add up to 0 modulo 256. Here the bytes before it sum
    // to 1258, which is 234 modulo 256, so the checksum is 256 - 234 = 22.
    coin += static_cast<char>(static_cast<uint8_t>(-static_cast<int>(sum)));
    for (const Case& c : {Case{"1", coin}, Case{"2", ""}}) {
        testsupport::ScopedEnv dev("MPU6_CCTALKDEV", c.dev);
        Rig r(4);
        REQUIRE_PROGRAM(r);
        r.run(400);
        // The program keeps its count of received bytes just below its buffer at 0x200. With the
        // acceptor on, that is 5 echoed bytes and 18 of reply, 23 in all; with the other setting
        // only the echo arrives.
        const uint32_t n = r.peek32(kSram + 0x1FC);
        ASSERT_EQ(n, 5 + c.reply.size()) << c.dev;
        // The program's own request, which is a valid message: 0x02 + 0x00 + 0x01 + 0xF5 + 0x08 =
        // 256. Header 0xF5 is 245, the one answered with the device's name.
        const std::vector<uint8_t> echo{0x02, 0x00, 0x01, 0xF5, 0x08};
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(r.d->peekByte(kSram + 0x200 + i), echo[i]) << c.dev << " " << i;
        std::string got;
        for (uint32_t i = 5; i < n; ++i)
            got += static_cast<char>(r.d->peekByte(kSram + 0x200 + i));
        EXPECT_EQ(got, c.reply) << c.dev;
    }
}

// ---- the memory map and ROM loading --------------------------------------------------------

TEST(Mpu6OldBoard, FlashMirrorAndCut)
{
    std::vector<uint8_t> rom(0x600000);
    // `i * 7` alone repeats every 256 bytes, so a read from the wrong megabyte would still match.
    // Adding `i >> 16` gives each 64 KB block its own shift and makes a wrong mirror visible.
    for (size_t i = 0; i < rom.size(); ++i)
        rom[i] = static_cast<uint8_t>(i * 7 + (i >> 16));
    Rig r(0, rom);
    MPU6& b = r.b();
    struct Case {
        uint32_t address;
        int width;
        uint32_t expect;
    };
    auto img = [&](size_t i) { return uint32_t{rom[i]}; };
    // Flash stands at 0x100000 to 0x6FFFFF, and its first megabyte shows again at 0. The long at
    // 0x0FFFFE thus takes two bytes from the end of the mirror and two from flash offsets 0 and 1.
    // The word at 0x6FFFFF has the last flash byte high and 0 low, since 0x700000 is unmapped.
    for (const Case c :
         {Case{0x0FFFFE, 4, img(0xFFFFE) << 24 | img(0xFFFFF) << 16 | img(0) << 8 | img(1)},
          Case{0x6FFFFF, 2, img(0x5FFFFF) << 8}, Case{0x100010, 1, img(0x10)}, Case{0x000010, 1, img(0x10)},
          Case{0x6FFFFE, 1, img(0x5FFFFE)}, Case{0x700000, 1, 0}}) {
        const uint32_t v = c.width == 1   ? b.busReadData8(c.address, 0)
                           : c.width == 2 ? b.busReadData16(c.address, 0)
                                          : b.busReadData32(c.address, 0);
        EXPECT_EQ(v, c.expect) << std::hex << c.address;
    }
    const uint32_t before = b.busReadData32(0x200, 0);
    b.busWrite32(0x200, 0xDEADBEEF, 0);
    b.busWrite8(0x600000, 0x11, 0);
    EXPECT_EQ(b.busReadData32(0x200, 0), before) << "flash ignores writes";
}

TEST(Mpu6OldBoard, RomFilesConcatenateAndAreCutAtSixMegabytes)
{
    testsupport::TempDir dir;
    struct Case {
        std::vector<size_t> sizes;
        uint32_t total;
        bool problem;
    };
    // The sizes give one sum below the limit, one pair whose second file is cut (4 MB + 3 MB to 6
    // MB) and a single file that is too long by itself.
    for (const Case& c : {Case{{0x100000, 0x200000}, 0x300000, false},
                          Case{{0x400000, 0x300000}, 0x600000, true}, Case{{0x700000}, 0x600000, true}}) {
        std::vector<std::string> files;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            files.push_back(dir.file("r" + std::to_string(i) + ".bin"));
            // Each file is filled with its own byte, 0x10 for the first and 0x11 for the second,
            // so one look on either side of the join shows where a file ended and the next began.
            writeFile(files.back(), std::vector<uint8_t>(c.sizes[i], static_cast<uint8_t>(0x10 + i)));
        }
        // A name with no file behind it adds nothing to the total but is reported, even when flash
        // is already full. That makes two problems in the cut cases and one in the other.
        files.push_back(dir.file("missing.bin"));
        MachineGlobalsStore store{false};
        MachineGlobals table;
        MachineGlobals::bindContext(table, store);
        TMPU6 d(dir.path() + "/g.", dir.path(), &files, table);
        EXPECT_EQ(d.loadRomFiles(files), c.total);
        // The index is the first file's last byte, or the last byte of flash if the file was cut:
        // for 0x700000 bytes it is 0x5FFFFF.
        EXPECT_EQ(d.board.flash[std::min<size_t>(c.sizes[0], c.total) - 1], 0x10);
        if (c.sizes.size() > 1)
            EXPECT_EQ(d.board.flash[c.sizes[0]], 0x11);
        if (c.total < MPU6::kFlashSize)
            EXPECT_EQ(d.board.flash[c.total], 0xFF);
        size_t problems = 1; // the missing file
        if (c.problem)
            ++problems;
        EXPECT_EQ(d.loadProblems.size(), problems);
    }
}

TEST(Mpu6OldBoard, BatteryRamAndSramTakeConsecutiveBytes)
{
    Rig r(0, idleRom());
    MPU6& b = r.b();
    // 0x1007FFFF is the last address of the battery RAM window, offset 0x7FFFF. The long's other
    // three bytes land at 0x80000 to 0x80002, so the array must stay at least three bytes longer
    // than the window.
    b.busWrite32(0x1007FFFF, 0x11223344, 0);
    EXPECT_EQ(b.batteryRam[0x7FFFF], 0x11);
    EXPECT_EQ(b.batteryRam[0x80002], 0x44) << "the spare bytes take the tail";
    b.busWrite16(0x80FFFFFF, 0xABCD, 0);
    EXPECT_EQ(b.sdram[0xFFFFFF], 0xAB);
    EXPECT_EQ(b.sdram[0x1000000], 0xCD) << "each byte address is masked on its own";
    b.busWrite32(0x2001FFFC, 0xCAFEF00D, 0);
    EXPECT_EQ(b.busReadData32(0x2001FFFC, 0), 0xCAFEF00Du);
    EXPECT_EQ(b.busReadData8(0x30000000, 0), 0) << "unmapped reads 0";
}

TEST(Mpu6OldDriver, ClearNvramZeroesBatteryRamAndResetKeepsIt)
{
    Rig r(0, idleRom());
    r.d->pokeByte(0x10000010, 0x5A);
    r.d->pokeByte(0x80000010, 0x6B);
    r.d->hard_reset();
    EXPECT_EQ(r.d->peekByte(0x10000010), 0x5A) << "a reset keeps the battery RAM";
    EXPECT_EQ(r.d->peekByte(0x80000010), 0x6B);
    r.d->clearNvram();
    // The second reset shows that the cleared bytes stay cleared and are not brought back by it.
    r.d->hard_reset();
    EXPECT_EQ(r.d->peekByte(0x10000010), 0);
    EXPECT_EQ(r.d->peekByte(0x80000010), 0);
    EXPECT_EQ(r.w.persistence.nvram, r.b().batteryRam.data());
    // The host is given 0x80000 bytes, the window itself; the spare bytes behind it that take the
    // tail of a long write are not part of what is kept.
    EXPECT_EQ(r.w.persistence.nvramLength, 0x80000);
}

// The debugger's run states: the driver's state word decides whether a step runs.
TEST(Mpu6OldDriver, StepFollowsTheDebuggerRunState)
{
    struct Case {
        const char* name;
        int32_t state;
        // The address at which the run stops. 0xFFFFFFFF is outside the little program and so
        // stands for no breakpoint.
        uint32_t bp;
        int steps;
        uint32_t pc;      // after the steps
        int32_t stateOut; // after the steps
        bool ranAny;      // whether any step reported cycles
    };
    // Each NOP is two bytes from 0x400, so the PC tells how many ran: 0x404 means two. State 1
    // runs one instruction and turns into 10, after which further steps do nothing. State 6 only
    // turns into 0; its step runs no instruction. With the breakpoint at 0x404 two NOPs run and
    // the other three steps find state 4.
    const Case cases[] = {
        {"running", 0, 0xFFFFFFFF, 2, 0x404, 0, true},
        {"one step, then halted", 1, 0xFFFFFFFF, 3, 0x402, 10, true},
        {"stopped at a breakpoint", 4, 0xFFFFFFFF, 3, 0x400, 4, false},
        {"stopped by the read watch", 2, 0xFFFFFFFF, 3, 0x400, 2, false},
        {"halted", 10, 0xFFFFFFFF, 3, 0x400, 10, false},
        {"resume request", 6, 0xFFFFFFFF, 1, 0x400, 0, false},
        {"a breakpoint stops the run", 0, 0x404, 5, 0x404, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r(0, romWith({0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x60FE}));
        r.d->state = c.state;
        r.d->bp = c.bp;
        uint32_t cycles = 0;
        // A step that is refused returns 0 cycles, so the sum stays 0 only if no instruction ran.
        for (int i = 0; i < c.steps; ++i)
            cycles += r.d->step();
        EXPECT_EQ(r.d->getPC(), c.pc);
        EXPECT_EQ(r.d->state, c.stateOut);
        EXPECT_EQ(cycles > 0, c.ranAny);
    }
    // A reset request resets the board and runs on.
    Rig r(0, romWith({0x4E71, 0x4E71, 0x60FE}));
    r.run(2);
    ASSERT_EQ(r.d->getPC(), 0x404u);
    r.d->state = 5;
    testing::internal::CaptureStderr();
    // The step that serves the reset request reports 0 cycles and leaves the PC at the start,
    // 0x400; the first instruction runs on the step after it.
    EXPECT_EQ(r.d->step(), 0u);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.d->getPC(), 0x400u);
    EXPECT_EQ(r.d->state, 0);
}

// The reels are serviced every 66,000,000 / MPU6_REELHZ steps: reel 0 stands at its opto, so the
// first service marks it in the node's last-opto byte.
TEST(Mpu6OldBoard, ReelServicePeriodFollowsReelHz)
{
    struct Case {
        const char* hz;
        int period;
    };
    // Unset means 1000 services a second, 66,000,000 / 1000 = 66,000 steps, and 2000 halves that.
    // "0" must fall back to the default, as it cannot be divided by.
    for (const Case c : {Case{nullptr, 66000}, Case{"2000", 33000}, Case{"0", 66000}}) {
        SCOPED_TRACE(c.hz ? c.hz : "unset");
        testsupport::ScopedEnv hz("MPU6_REELHZ", c.hz);
        Rig r(0, idleRom());
        r.b().resetReels();
        // Stopping one step short and then taking one more pins the period exactly: a service that
        // came a step early would fail the first check, a late one the second. The tick then
        // starts again from 0.
        r.run(c.period - 1);
        EXPECT_EQ(r.b().reelNode.last_opto & 0x08, 0);
        r.run(1);
        EXPECT_EQ(r.b().reelNode.last_opto & 0x08, 0x08);
        EXPECT_EQ(r.b().reelNode.reels[0].opto, 1);
        EXPECT_EQ(r.b().reelTick, 0);
    }
}

// ---- the ColdFire skips --------------------------------------------------------------------

TEST(Mpu6OldStep, SkipsAdvanceByTheirExtensionLengths)
{
    struct Case {
        uint16_t op;
        uint32_t length;
    };
    // The low six bits of the 0xFB opcodes are an addressing mode, which sets the length. 0xFB10
    // is (A0) with nothing behind it, 2 bytes; 0xFB28 has a 16-bit displacement, 2 + 2 = 4; 0xFB39
    // has a long address, 2 + 4 = 6. The group from 0xFBC0 carries one more word, so 0xFBF9 takes
    // 2 + 2 + 4 = 8.
    for (const Case c : {Case{0xF4E8, 2}, Case{0xFB10, 2}, Case{0xFB28, 4}, Case{0xFB30, 4}, Case{0xFB38, 4},
                         Case{0xFB39, 6}, Case{0xFB3A, 4}, Case{0xFB3B, 4}, Case{0xFB3C, 2}, Case{0xFBC0, 4},
                         Case{0xFBE8, 6}, Case{0xFBF9, 8}}) {
        Rig r(0, romWith({c.op, 0x4E71, 0x4E71, 0x4E71, 0x4E71}));
        const uint32_t cycles = r.d->step();
        EXPECT_EQ(r.d->getPC(), 0x400 + c.length) << std::hex << c.op;
        EXPECT_EQ(cycles, 4u);
        // These opcodes are recognised, so the count of unhandled ones must not move. An opcode
        // that is not known is skipped as a single word and counted.
        EXPECT_EQ(r.b().unhandled, 0u);
    }
}

// A MOVEC of a register the board keeps no copy of is the core's: VBR is written, and the
// board's copies stay as they were.
TEST(Mpu6OldStep, MovecOfOtherRegistersGoesToTheCore)
{
    struct Case {
        uint16_t ext;
        uint32_t vbr, rambar1;
    };
    for (const Case c : {Case{0x0801, 0x1000, 0}, Case{0x0C05, 0, 0x1000}}) {
        // MOVE.L #0x1000,D0 takes 6 bytes and MOVEC D0 to the register named in `ext` takes 4, so
        // two steps end at 0x400 + 10 = 0x40A. The value must arrive in one of the two registers
        // and leave the other at 0.
        Rig r(0, romWith({0x203C, 0x0000, 0x1000, 0x4E7B, c.ext, 0x4E71}));
        r.run(2);
        EXPECT_EQ(r.d->getPC(), 0x40Au) << std::hex << c.ext;
        EXPECT_EQ(r.b().m68k_cpu.vbr, c.vbr) << std::hex << c.ext;
        EXPECT_EQ(r.b().rambar1, c.rambar1) << std::hex << c.ext;
        EXPECT_EQ(r.b().unhandled, 0u);
    }
}

// ---- FPGA and on-chip registers ------------------------------------------------------------

TEST(Mpu6OldRegisters, SpecialRegistersReadAsWired)
{
    testsupport::ScopedEnv ver("MPU6_FPGAVER", "0x1A5");
    testsupport::ScopedEnv col("MPU6_DOORCOL", "2");
    Rig r(0, idleRom());
    MPU6& b = r.b();
    // 0x30 selects column 3 while the door switches are set up on column 2.
    b.busWrite8(kFpga + 0x0A, 0x30, 0);
    EXPECT_EQ(b.busReadData8(kFpga + 0x0A, 0), 0x3F) << "another column reads open";
    // Only the low byte of MPU6_FPGAVER shows in this register: 0x1A5 reads as 0xA5.
    EXPECT_EQ(b.busReadData8(kFpga + 0x09, 0), 0xA5);
    b.busWrite8(kFpga + 0x08, 0x20, 0);
    b.busWrite8(kFpga + 0x04, 0x00, 0);
    EXPECT_EQ(b.busReadData8(kFpga + 0x04, 0), 0x02) << "a driven meter reads back sensed";
    EXPECT_EQ(b.busReadData16(kFpga + 0x04, 0), 0x0000) << "wider reads take the stored bytes";
    b.busWrite8(kOnChip + 0xA0010, 0x10, 0);
    EXPECT_EQ(b.busReadData8(kOnChip + 0xA0010, 0), 0x30);
    EXPECT_EQ(b.busReadData16(kOnChip + 0xA0010, 0) & 0xFF00, 0x3000);
    b.busWrite32(kOnChip + 0xB4140, 0xFFFFFFFF, 0);
    EXPECT_EQ(b.busReadData32(kOnChip + 0xB4140, 0), 0xFFFFFFFDu);
    EXPECT_EQ(b.busReadData32(kOnChip + 0xB4144, 0), 0x1000u);
    // The same command, 0x04, is written as a word and then as a byte. Only the byte write acts on
    // the transmitter, so code that drives this UART has to use byte accesses.
    b.busWrite16(kOnChip + 0x60008, 0x0004, 0);
    EXPECT_EQ(b.txEnabled[0], 0) << "a word write to a command register only stores";
    b.busWrite8(kOnChip + 0x60008, 0x04, 0);
    EXPECT_EQ(b.txEnabled[0], 1);
    EXPECT_EQ(b.busReadData8(kOnChip + 0x60014, 0), 1);
}

TEST(Mpu6OldPeek, PeeksChangeNoDevice)
{
    testsupport::ScopedEnv dev("MPU6_CCTALKDEV", "1");
    Rig r(0, idleRom());
    MPU6& b = r.b();
    b.busWrite8(kOnChip + 0x6000C, 0x42, 0); // echoed into the UART0 ring
    b.busWrite8(kFpga + 0x43, 0x99, 0);      // echoed into ccTalk channel 0
    b.busWrite8(kOnChip + 0x58008, 0x20, 0);
    b.busWrite8(kOnChip + 0x58010, 0x20, 0);
    // A data write in master mode leaves a request of its own. It is cleared here so that a
    // request seen after the peeks could only come from them.
    b.busWrite8(kOnChip + 0x5800C, 0, 0); // request cleared
    EXPECT_EQ(r.d->peekByte(kOnChip + 0x6000C), 0x42);
    EXPECT_EQ(r.d->peekByte(kFpga + 0x44), 0x99);
    r.d->peekByte(kOnChip + 0x58010);
    EXPECT_EQ(b.uart0Rx.count(), 1);
    EXPECT_EQ(b.cc[0].rx.count(), 1);
    EXPECT_EQ(b.i2cIrq, 0) << "a peek of the I2C data raises no request";
    EXPECT_EQ(b.i2cIndex, 0);
    // The same address read over the bus does take the byte, which shows that the peeks above left
    // it there.
    EXPECT_EQ(b.busReadData8(kOnChip + 0x6000C, 0), 0x42);
    EXPECT_EQ(b.uart0Rx.count(), 0) << "a read takes the byte";
}

// ---- serial lines --------------------------------------------------------------------------

TEST(Mpu6OldSerial, RingsDropBytesWhenFullAndFramesKeepSixtyFourBytes)
{
    Rig r(0, idleRom());
    MPU6& b = r.b();
    // With the transmitter on, each byte goes two ways: as an echo into the receive ring and into
    // the Barbus frame being collected. The 600 bytes overrun both, at 511 and at 64.
    b.busWrite8(kOnChip + 0x60008, 0x04, 0);
    for (int i = 0; i < 600; ++i)
        b.busWrite8(kOnChip + 0x6000C, static_cast<uint8_t>(i), 0);
    EXPECT_EQ(b.uart0Rx.count(), 511) << "the UART0 ring holds 511 bytes";
    EXPECT_EQ(b.barbusLength, 64) << "the frame's tail beyond 64 bytes is lost";
    for (int i = 0; i < 100; ++i)
        b.busWrite8(kOnChip + 0x6800C, static_cast<uint8_t>(i), 0);
    EXPECT_EQ(b.uart2Rx.count(), 63);
    // Reading the very first byte back shows that a full ring turns new bytes away and does not
    // overwrite old ones; here bytes 63 to 99 were dropped.
    EXPECT_EQ(b.busReadData8(kOnChip + 0x6800C, 0), 0) << "the oldest byte first";
}

TEST(Mpu6OldSerial, CcTalkChannelRingAndFrameKeepTheirBounds)
{
    testsupport::ScopedEnv dev("MPU6_CCTALKDEV", "1");
    Rig r(0, idleRom());
    MPU6& b = r.b();
    b.busWrite8(kFpga + 0x30, 0x40, 0); // channel 1 transmitting
    // The bytes count up from 0, so the first byte of the frame, its destination, is 0, an address
    // at which no device answers. That keeps a reply from adding to the ring when the frame goes
    // out.
    for (int i = 0; i < 600; ++i)
        b.busWrite8(kFpga + 0x33, static_cast<uint8_t>(i), 0);
    EXPECT_EQ(b.cc[1].rx.count(), 511) << "the echo fills the ring to 511 bytes";
    EXPECT_EQ(b.cc[1].txLength, 64) << "the frame keeps its first 64 bytes";
    EXPECT_EQ(b.cc[0].rx.count(), 0) << "the other channel heard nothing";
    b.busWrite8(kFpga + 0x30, 0x00, 0); // the frame goes out: destination 0 answers nothing
    EXPECT_EQ(b.cc[1].txLength, 0);
    EXPECT_EQ(b.cc[1].rx.count(), 511);
    EXPECT_EQ(b.busReadData8(kFpga + 0x34, 0), 0) << "the oldest byte first";
}

TEST(Mpu6OldBarbus, FramesAnsweredOnlyWhenSwitchedOnAndWhole)
{
    struct Case {
        const char* reply;
        std::vector<uint8_t> frame;
        // The echo plus any reply. The usual reply has 6 bytes: start byte, address, F1, F0 and
        // two CRC bytes. A frame of 3 bytes is too short to be answered, and the one to address
        // 0xF3 gets no answer, so only their echoes are left.
        int expectRing; // bytes after the transmitter is switched off
    };
    const std::vector<uint8_t> query{0x7F, 0x21, 0x00, 0x00, 0x00};
    for (const Case& c : {Case{nullptr, query, 5}, Case{"1", query, 5 + 6}, Case{"1", {0x7F, 0x21, 0x00}, 3},
                          Case{"1", {0x7F, 0xF3, 0x00, 0x00, 0x00}, 5},
                          // address 0x7F, sent stuffed: its reply stands as 7F 7F 7F F1 F0 and the CRC
                          Case{"1", {0x7F, 0x7F, 0x7F, 0x00, 0x00, 0x00}, 6 + 7}}) {
        testsupport::ScopedEnv on("MPU6_BARBUSREPLY", c.reply);
        Rig r(0, idleRom());
        MPU6& b = r.b();
        b.busWrite8(kOnChip + 0x60008, 0x04, 0);
        for (uint8_t v : c.frame)
            b.busWrite8(kOnChip + 0x6000C, v, 0);
        // Switching the transmitter off marks the end of the frame; until then the bytes are only
        // collected and echoed.
        b.busWrite8(kOnChip + 0x60008, 0x08, 0);
        EXPECT_EQ(b.uart0Rx.count(), c.expectRing) << (c.reply ? c.reply : "off") << " " << c.frame.size();
    }
}

TEST(Mpu6OldBarbus, ReelUnitFramesGoToTheNodeNotADisplay)
{
    testsupport::ScopedEnv on("MPU6_BARBUSREPLY", "1");
    Rig r(0, idleRom());
    MPU6& b = r.b();
    b.busWrite8(kOnChip + 0x60008, 0x04, 0);
    for (const uint8_t v : std::vector<uint8_t>{0x7F, 0x11, 0xA3, 'A', 'B', 'C', 0x00, 0x00})
        b.busWrite8(kOnChip + 0x6000C, v, 0);
    b.busWrite8(kOnChip + 0x60008, 0x08, 0);
    EXPECT_EQ(b.displayMessages, 0);
    EXPECT_EQ(b.display[0].enabled, 0);
    // The echo alone is 8 bytes, so anything above that is the node's reply.
    EXPECT_GT(b.uart0Rx.count(), 8) << "the node answered";
}

TEST(Mpu6OldCcTalk, RespondsByDestinationAndHeader)
{
    testsupport::ScopedEnv dev("MPU6_CCTALKDEV", "1");
    Rig r(0, idleRom());
    struct Case {
        uint8_t dest, header;
        std::string data; // empty with ok = false: no reply
        bool ok;
    };
    for (const Case& c :
         {Case{2, 244, "CM01", true}, Case{40, 245, "Bill Validator", true}, Case{3, 245, "Payout", true},
          Case{2, 254, "", true}, Case{2, 246, "TAMB", true}, Case{7, 254, "", false}}) {
        // Destination, length 0, source 1, header and a checksum left at 0. The responder is
        // called directly, without the channel's transmit bit, and the reply is expected whatever
        // the checksum byte holds.
        const uint8_t frame[5] = {c.dest, 0, 1, c.header, 0};
        uint8_t reply[64] = {};
        const int n = r.b().ccTalkRespond(frame, reply);
        if (!c.ok) {
            EXPECT_EQ(n, 0) << int(c.dest);
            continue;
        }
        // A reply is its data and 5 bytes around it: destination, length, source, header and
        // checksum. Header 254 is answered with no data, which is still a message of 5 bytes and
        // differs from the 0 returned for an unknown destination.
        ASSERT_EQ(n, static_cast<int>(c.data.size()) + 5) << int(c.header);
        EXPECT_EQ(reply[0], 1);
        EXPECT_EQ(reply[2], c.dest);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(reply + 4), c.data.size()), c.data);
        unsigned sum = 0;
        for (int i = 0; i < n; ++i)
            sum += reply[i];
        EXPECT_EQ(sum % 256, 0u) << int(c.header);
    }
}

// ---- the I2C clock and battery, the LCD ----------------------------------------------------

TEST(Mpu6OldI2c, BatteryBytesAndClockSamples)
{
    testsupport::ScopedEnv raw("MPU6_BATTRAW", "0x1234");
    testsupport::ScopedEnv base("MPU6_BATTINT", "1000");
    Rig r(0, idleRom());
    MPU6& b = r.b();
    auto write = [&](uint8_t v) { b.busWrite8(kOnChip + 0x58010, v, 0); };
    auto read = [&] { return b.busReadData8(kOnChip + 0x58010, 0); };
    // The first byte written picks what the following reads deliver, 0x20 for the battery and 0x10
    // for the clock. After the dummy read the battery value comes low byte first: 0x1234 reads as
    // 34, then 12.
    write(0x20);
    write(0xD0);
    EXPECT_EQ(read(), 0x00) << "the dummy read";
    EXPECT_EQ(read(), 0x34);
    EXPECT_EQ(read(), 0x12);
    EXPECT_EQ(read(), 0x00);
    b.busWrite8(kOnChip + 0x58008, 0x20, 0);
    write(0x10);
    EXPECT_EQ(b.busReadData8(kOnChip + 0x5800C, 0), 0xA2) << "status in master mode after a write";
    // The clock gains one for every 64,000,000 cycles, so this moves it from 1000 to 1002. The
    // second sample below is taken with no cycles in between and still has to be one higher.
    b.addCycles(128000000);
    auto sample = [&] {
        write(0x10);
        write(0xD0);
        uint32_t t = 0;
        // The first read after the address is a dummy and must be thrown away, or the four time
        // bytes would be put together one place off.
        read();
        for (int k = 0; k < 4; ++k)
            t |= static_cast<uint32_t>(read()) << (8 * k);
        return t;
    };
    EXPECT_EQ(sample(), 1002u);
    EXPECT_EQ(sample(), 1003u) << "a sample never repeats";
    // The clock counts 64-bit cycles: past the driver counter's wrap it keeps going.
    b.addCycles(0xFFFFFFFFu);
    b.addCycles(0xFFFFFFFFu);
    // The cycles now add up to 8,717,934,590, which is 136 whole units, so the sample is 1136. A
    // 32-bit count would have wrapped to 127,999,998 and be back near the start.
    EXPECT_EQ(sample(), 1000u + (128000000ull + 2ull * 0xFFFFFFFFull) / 64000000ull);
}

TEST(Mpu6OldI2c, ClockIsPerBoard)
{
    testsupport::ScopedEnv base("MPU6_BATTINT", "5000");
    Rig one(0, idleRom()), two(0, idleRom());
    // Only the first board moves on, by 640,000,000 / 64,000,000 = 10, and then both are sampled
    // in the same way. A sample time shared between boards would pull the second one's 5000 up.
    one.b().addCycles(640000000);
    for (MPU6* b : {&one.b(), &two.b()}) {
        b->busWrite8(kOnChip + 0x58010, 0x10, 0);
        b->busWrite8(kOnChip + 0x58010, 0xD0, 0);
        b->busReadData8(kOnChip + 0x58010, 0);
    }
    EXPECT_EQ(one.b().clockLast, 5010u);
    EXPECT_EQ(two.b().clockLast, 5000u) << "one board's samples never move another's clock";
}

TEST(Mpu6OldLcd, CountersCommandsAndOverflow)
{
    Rig r(0, idleRom());
    MPU6& b = r.b();
    b.lcdWrite(0, 0x01);
    for (int i = 0; i < 130; ++i)
        b.lcdWrite(1, static_cast<uint8_t>('a' + i % 26));
    // The address counts on past 127 without wrapping onto the text. Had it wrapped, the last two
    // letters, y and z, would have replaced the a and b at the start of the first line.
    EXPECT_EQ(b.lcdAddr, 130);
    char text[17];
    b.textDisplay(text);
    std::string expect;
    // The visible text is addresses 0 to 7 and 0x40 to 0x47. Address 0x40 got the letter 64 % 26 =
    // 12, so the expected line is "abcdefghmnopqrst".
    for (int i = 0; i < 8; ++i)
        expect += static_cast<char>('a' + i % 26);
    for (int i = 0x40; i < 0x48; ++i)
        expect += static_cast<char>('a' + i % 26);
    EXPECT_EQ(std::string(text), expect);
    b.lcdWrite(0, 0x02);
    EXPECT_EQ(b.lcdAddr, 0);
    b.lcdWrite(1, 0x07);
    b.textDisplay(text);
    EXPECT_EQ(text[0], ' ') << "unprintable bytes show as spaces";
}

// ---- PITs and interrupt delivery -----------------------------------------------------------

namespace {

// PIT n's control word, modulus and counter through the bus, as the program writes them.
void pitSetup(MPU6& b, int n, uint16_t modulus, uint8_t control, uint8_t level)
{
    // The timers lie 0x4000 apart: PIT 1 is at 0xFC084000. The control byte is written last
    // because it starts the timer, and by then the modulus and the interrupt level must be in
    // place.
    const uint32_t reg = kOnChip + 0x80000 + 0x4000 * static_cast<uint32_t>(n);
    b.busWrite16(reg + 2, modulus, 0);
    b.busWrite8(kOnChip + 0x4C06B + static_cast<uint32_t>(n), level, 0);
    b.busWrite8(reg + 1, control, 0);
}

std::vector<uint8_t> vectorRom()
{
    std::vector<uint8_t> rom = romWith({0x60FE});
    // Each vector gets a handler address of its own, so the PC after a delivery names the vector:
    // 172 leads to 0x600 + 4 * 172 = 0x8B0. The handlers reach 0x8FC, beyond the 0x800 bytes of
    // romWith, hence the resize; it changes the size on the first pass only.
    for (uint32_t v = 64; v < 192; ++v) { // every handler at 0x600 + 4 v, its word non-zero
        const uint32_t h = 0x600 + 4 * v;
        rom.resize(0x1000, 0xFF);
        rom[4 * v] = 0;
        rom[4 * v + 1] = 0;
        rom[4 * v + 2] = static_cast<uint8_t>(h >> 8);
        rom[4 * v + 3] = static_cast<uint8_t>(h);
        rom[h] = 0x4E;
        rom[h + 1] = 0x71;
    }
    return rom;
}

} // namespace

TEST(Mpu6OldPit, FlagClearingAndLevels)
{
    Rig r(0, vectorRom());
    MPU6& b = r.b();
    const uint32_t reg = kOnChip + 0x80000;
    // Mask 7 holds the PIT's interrupt off, so the flag can be looked at without the handler being
    // entered.
    b.setSr(0x2700);
    pitSetup(b, 0, 3, 0x0D, 5);
    r.run(4);
    EXPECT_EQ(b.busReadData8(reg + 1, 0) & 4, 4) << "fired on the 4th step";
    // Bit 2 of the control byte is cleared by writing a 1 to it. 0x09 has that bit at 0 and leaves
    // the flag standing, 0x0D = 0x09 | 4 clears it; a read followed by a write of the same value
    // would therefore drop a pending interrupt.
    b.busWrite8(reg + 1, 0x09, 0);
    EXPECT_EQ(b.busReadData8(reg + 1, 0) & 4, 4) << "0x09 keeps the flag";
    b.busWrite8(reg + 1, 0x0D, 0);
    EXPECT_EQ(b.busReadData8(reg + 1, 0) & 4, 0) << "0x0D clears it";

    struct Case {
        uint8_t level1, level2;
        uint32_t mask;
        int taken; // the PIT whose handler runs, -1 for none
    };
    // Only the low three bits of the level register count: 0x28 is level 0 and 0x2B is level 3. So
    // mask 3 blocks both, while masks 2 and 1 let PIT 2 through. Between levels 4 and 6 the higher
    // wins, and at equal levels the lower-numbered PIT goes first.
    for (const Case c : {Case{5, 5, 3, 1}, Case{4, 6, 3, 2}, Case{0x28, 0x2B, 3, -1}, Case{0x28, 0x2B, 2, 2},
                         Case{0x28, 0x2B, 1, 2}}) {
        for (const bool everyStep : {false, true}) {
            Rig q(0, vectorRom());
            MPU6& m = q.b();
            m.countPitsEveryStep(everyStep);
            m.setSr(0x2700);
            // A modulus of 0 leaves the counter at 0: both fire on the next step.
            pitSetup(m, 1, 0, 0x0D, c.level1);
            pitSetup(m, 2, 0, 0x0D, c.level2);
            // Both timers expire while mask 7 still holds them off, so that both are pending when
            // the mask is lowered and the next step has to choose between them.
            q.run(1);
            m.setSr(0x2000 | (c.mask << 8));
            q.run(1);
            // PIT n uses vector 171 + n, so PIT 1 ends at 0x8B0 and PIT 2 at 0x8B4. If neither is
            // taken, the idle branch keeps the PC at 0x400.
            const uint32_t expect =
                c.taken < 0 ? 0x400u : 0x600u + 4 * (171u + static_cast<uint32_t>(c.taken));
            EXPECT_EQ(q.d->getPC(), expect) << int(c.level1) << " " << int(c.level2) << " " << c.mask;
        }
    }
}

TEST(Mpu6OldPit, DividerSlowsTheTimerOnlyAtALowMask)
{
    testsupport::ScopedEnv div("MPU6_PITDIV", "4");
    struct Case {
        uint32_t mask;
        uint16_t afterEight; // counter after 8 steps from 100
    };
    // From 100, eight steps at mask 0 count 8 / 4 = 2 and leave 98; at mask 2 the divider is not
    // used and all 8 count, leaving 92.
    for (const Case c : {Case{0, 98}, Case{2, 92}}) {
        Rig r(0, idleRom());
        MPU6& b = r.b();
        b.setSr(0x2000 | (c.mask << 8));
        pitSetup(b, 0, 100, 0x09, 1);
        r.run(8);
        EXPECT_EQ(b.pitCounter(0), c.afterEight) << c.mask;
    }
}

TEST(Mpu6OldInterrupt, UartFrameWithVectorNinety)
{
    struct Case {
        uint32_t mask;
        bool taken;
    };
    for (const Case c : {Case{2, true}, Case{3, false}}) {
        Rig r(0, vectorRom());
        MPU6& b = r.b();
        b.setSr(0x2000 | (c.mask << 8));
        b.m68k_cpu.ar[7] = 0x2001F000;
        b.busWrite8(kOnChip + 0x6000C, 0x55, 0); // a byte in the ring
        b.busWrite8(kOnChip + 0x60014, 0x02, 0);
        // Level 3 for vector 90, which is 0x5A, the low byte of the register's offset. An
        // interrupt needs a level above the mask, so mask 2 lets it in and mask 3 does not.
        b.busWrite8(kOnChip + 0x4805A, 0x03, 0);
        // Taken before the step, because delivery raises the mask to 3 while the frame must hold
        // the status from before it.
        const uint16_t sr = b.srImage();
        const uint32_t cycles = r.d->step();
        if (c.taken) {
            EXPECT_EQ(cycles, MPU6::kInterruptCycles);
            EXPECT_EQ(r.d->getPC(), 0x600u + 4 * 90);
            EXPECT_EQ(b.m68k_cpu.ar[7], 0x2001EFF8u);
            // With vector 90 the upper part is (0x1000 | 90) << 18 = 0x41680000, and the old
            // status fills the low word. The return address is the next long.
            EXPECT_EQ(r.peek32(0x2001EFF8), ((0x1000u | 90u) << 18) | sr);
            EXPECT_EQ(r.peek32(0x2001EFFC), 0x400u) << "the interrupted instruction";
            EXPECT_EQ(b.m68k_cpu.int_mask, 3u);
        } else {
            EXPECT_EQ(r.d->getPC(), 0x400u) << "the branch to itself ran";
            EXPECT_NE(cycles, MPU6::kInterruptCycles);
        }
    }
}

// ---- probes --------------------------------------------------------------------------------

namespace {

struct Snapshot {
    std::array<uint32_t, 8> d{}, a{};
    uint32_t pc = 0, cycles = 0;
    std::vector<uint8_t> sram;
    int uart0 = 0;
    // The defaulted comparison takes in every member, so a field added here is compared by the
    // probe tests at once, provided that runFor fills it.
    bool operator==(const Snapshot&) const = default;
};

// Runs a part of the program for `steps` and returns the machine's state and what the run (not
// the load) printed.
Snapshot runFor(int part, int steps, std::string* printed = nullptr)
{
    Rig r(part);
    Snapshot s;
    if (!r.ready())
        return s;
    // Capturing starts only after the rig has been built, which keeps messages of the load and the
    // reset out of the text.
    testing::internal::CaptureStderr();
    r.run(steps);
    const std::string text = testing::internal::GetCapturedStderr();
    if (printed)
        *printed = text;
    for (int i = 0; i < 8; ++i) {
        s.d[static_cast<size_t>(i)] = r.b().m68k_cpu.dr[i];
        s.a[static_cast<size_t>(i)] = r.b().m68k_cpu.ar[i];
    }
    s.pc = r.d->getPC();
    s.cycles = r.d->Total_cycles;
    // Only the first 0x400 bytes are compared. They hold the results the program's parts leave for
    // the tests, including the receive buffers at 0x100 and 0x200.
    s.sram.assign(r.b().sram.begin(), r.b().sram.begin() + 0x400);
    s.uart0 = r.b().uart0Rx.count();
    return s;
}

// Every switch that only prints; the force probes, the dump and the runaway catch change the
// machine and are not here.
const std::vector<std::pair<const char*, const char*>> kTraceSwitches{
    {"MPU6_TRACE", "50"},   {"MPU6_BP", "400"},      {"MPU6_WATCHW", "20000000"}, {"MPU6_WATCHV", "AA55"},
    {"MPU6_FPGALOG", "1"},  {"MPU6_CCTALK", "1"},    {"MPU6_METER", "2"},         {"MPU6_SWLOG", "1"},
    {"MPU6_IOLOG", "1"},    {"MPU6_UARTLOG", "1"},   {"MPU6_VFDLOG", "1"},        {"MPU6_LCDLOG", "1"},
    {"MPU6_I2CLOG", "1"},   {"MPU6_IRQLOG", "1"},    {"MPU6_PITDBG", "1"},        {"MPU6_FINDSTR", "x"},
    {"MPU6_TASKLOG", "1"},  {"MPU6_TASKBP", "400"},  {"MPU6_PRIV", "1"},          {"MPU6_FPGAUART", "1"},
    {"MPU6_MONTAGE", "1"},  {"MPU6_UARTDBG", "1"},   {"MPU6_SPIN", "1"},          {"MPU6_TRACEAFTER", "400"},
    {"MPU6_PCHIST", "50"},  {"MPU6_PARKWATCH", "1"}, {"MPU6_TMRLOG", "1"},        {"MPU6_MUXLOG", "1"},
    {"MPU6_SLEEPLOG", "1"}, {"MPU6_SAMPLE", "10"},   {"MPU6_VECDUMP", "400"},     {"MPU6_STACK", "400"},
    {"MPU6_RAWSTK", "400"}, {"MPU6_SCHEDLOG", "5"},  {"MPU6_BARBUSREPLY", "2"},
};

} // namespace

TEST(Mpu6OldProbes, TraceOnlyProbesChangeNothingAndNoneSetPrintsNothing)
{
    Rig probe(1);
    REQUIRE_PROGRAM(probe);
    struct Case {
        int part, steps;
        std::vector<const char*> lines; // some of what the traced run prints
        std::string quiet = "";         // what the run prints without them: the board's own reports
    };
    const std::vector<Case> cases{
        {0,
         200,
         {"[IRQ] PIT0 vec=ab level=5 ipl=0 -> ISR 00001900", "[PIT0 fire #1] pcsr=000d PIE=1 pmr=0003",
          " vec 0xab (src107) -> 00001900", "[PCHIST 0M] os=0 mid=0 GAME=0 raml=0 ext20=0 oth="}},
        {1,
         120,
         {"[BP 00000400 #0]", "[W4] [20000010]=20000021", "[WV4] [20000018]=0000aa55", "00000400 4bf9",
          "T 00000400 4bf9", "[RTE] pc=", "#10 pc=", "[STACK @00000400] a6-chain:", "[TASK #1]"},
         "[MPU6] unhandled ColdFire op 0xa123 at PC=0x0000048a (skipped)\n"},
        {2, 400, {"[FPGA W1] +000a = 30", "[IOW] +a4006 = ", "[LCD] DATA 41 A", "[LCD-TXT] |A"}},
        {3,
         20000,
         {"[BARBUS] query addr=21 cmd=00 len=0", "[BARBUS] reply : 21 f1 f0", "[VFD0] \"HELLO\"",
          "[VFD1] \"ABC\"", "[BARBUS] REL6 reply :"}},
        {4,
         400,
         {"[CCTALK] bus40 TX[5]: 02 00 01 f5 08  (dest=2 hdr=245) -> RX: 01 0d 02 00",
          "[FUART W] +43 w1 = 02"}},
    };
    // The Barbus and ccTalk parts need their devices on in both runs.
    testsupport::ScopedEnv reply("MPU6_BARBUSREPLY", "1");
    testsupport::ScopedEnv hz("MPU6_REELHZ", "660000");
    testsupport::ScopedEnv dev("MPU6_CCTALKDEV", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        std::string quiet, noisy;
        // The plain run comes first and serves as the reference. Its text must equal `quiet`
        // exactly, while the traced run's text is only searched for some of its lines.
        const Snapshot plain = runFor(c.part, c.steps, &quiet);
        EXPECT_EQ(quiet, c.quiet) << "no switch set prints nothing";
        Snapshot traced;
        {
            // The switches have to stay set while the machine is built and while it runs, so their
            // guards live in a vector until the end of this block. The names in the list differ
            // from each other, so the order in which the guards are undone does not matter.
            std::vector<std::unique_ptr<testsupport::ScopedEnv>> env;
            for (const auto& [name, value] : kTraceSwitches)
                env.push_back(std::make_unique<testsupport::ScopedEnv>(name, value));
            traced = runFor(c.part, c.steps, &noisy);
        }
        EXPECT_EQ(traced, plain) << "registers, memory, cycles and the UART0 ring as without the traces";
        for (const char* line : c.lines)
            EXPECT_NE(noisy.find(line), std::string::npos) << line << "\n" << noisy.substr(0, 4000);
    }
}

TEST(Mpu6OldProbes, DumpHaltsTheMachineAndWritesItsFiles)
{
    testsupport::TempDir dir;
    struct Case {
        std::string path;
        bool written;
    };
    // The second path lies in a folder that does not exist, so the dump cannot be written there;
    // the machine must halt in the same way.
    for (const Case& c : {Case{dir.file("ram.bin"), true}, Case{dir.file("no/such/folder/ram.bin"), false}}) {
        testsupport::ScopedEnv at("MPU6_DUMPAT", "10");
        testsupport::ScopedEnv path("MPU6_RAMDUMP", c.path.c_str());
        Rig r(0, idleRom());
        testing::internal::CaptureStderr();
        r.run(30);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.d->state, 10) << "halted, the process goes on";
        // The dump comes at step 10 and the other 20 calls find the machine halted, so the board's
        // own step count stays at 10.
        EXPECT_EQ(r.b().steps(), 10u);
        // Opened at its end, so tellg gives the file's size directly.
        std::ifstream f(c.path + ".ext10", std::ios::binary | std::ios::ate);
        EXPECT_EQ(static_cast<bool>(f), c.written);
        if (c.written)
            EXPECT_EQ(static_cast<size_t>(f.tellg()), MPU6::kBatteryRamSize);
        EXPECT_NE(err.find(c.written ? "RAM dumped (16 MB)" : "RAM dump to"), std::string::npos) << err;
    }
}

// The runaway catch halts the machine before the instruction, only with A3 past the flash.
TEST(Mpu6OldProbes, CatchHaltsOnARunawayPointer)
{
    testsupport::ScopedEnv on("MPU6_CATCH", "1");
    struct Case {
        uint32_t a3;
        bool halted;
    };
    // Flash ends at 0x6FFFFF, so 0x800000 in A3 is past it and 0x100000 is its first byte.
    for (const Case c : {Case{0x800000, true}, Case{0x100000, false}}) {
        // The whole image is NOPs, 0x4E71, with the reset vector at 0x111D3E, which is flash
        // offset 0x11D3E. A step that is not caught therefore moves the PC by 2 and changes
        // nothing else.
        std::vector<uint8_t> rom(0x14000, 0x4E);
        for (size_t i = 1; i < rom.size(); i += 2)
            rom[i] = 0x71;
        const uint8_t head[8] = {0x20, 0x01, 0xF0, 0x00, 0x00, 0x11, 0x1D, 0x3E};
        std::copy(std::begin(head), std::end(head), rom.begin());
        testing::internal::CaptureStderr();
        Rig r(0, rom);
        r.b().m68k_cpu.ar[3] = c.a3;
        const uint32_t cycles = r.d->step();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.d->state, c.halted ? 10 : 0) << std::hex << c.a3;
        EXPECT_EQ(r.d->getPC(), c.halted ? 0x111D3Eu : 0x111D40u);
        EXPECT_EQ(cycles == 0, c.halted);
        EXPECT_EQ(err.find("[CATCH] runaway @pc=00111d3e a3=00800000\n  D: 00000000") != std::string::npos,
                  c.halted)
            << err;
    }
}

// The three probes that change the machine act at their program addresses only, and the NPRM
// force only together with its park watch.
TEST(Mpu6OldProbes, ForceSwitchesChangeWhatTheyName)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> env;
        uint32_t pc;
        uint32_t d0, d3; // after the step (both start at 0x11111111)
        uint32_t nprm;   // the long at 0x800065C8 after the step
    };
    // kNprm holds the ASCII codes of the letters NPRM, and kSet is a filler that shows whether a
    // register was touched.
    const uint32_t kSet = 0x11111111, kNprm = 0x4E50524D;
    // An empty MPU6_FORCEVER gives the default 0x357, any other text is read as hexadecimal. The
    // third case starts one instruction later, at 0x112EBC, where the same switch must do nothing.
    for (const Case& c :
         {Case{{{"MPU6_FORCEVER", ""}}, 0x112EBA, 0x357, kSet, 0},
          Case{{{"MPU6_FORCEVER", "1a2"}}, 0x112EBA, 0x1A2, kSet, 0},
          Case{{{"MPU6_FORCEVER", "1a2"}}, 0x112EBC, kSet, kSet, 0},
          Case{{{"MPU6_FPGAUART_SKIP", "1"}}, 0x1056FA, 0, 0, 0},
          Case{{{"MPU6_FORCENPRM", "1"}}, 0x104048, kSet, kSet, 0},
          Case{{{"MPU6_FORCENPRM", "1"}, {"MPU6_PARKWATCH", "1"}}, 0x104048, kSet, kSet, kNprm}}) {
        std::vector<std::unique_ptr<testsupport::ScopedEnv>> env;
        for (const auto& [name, value] : c.env)
            env.push_back(std::make_unique<testsupport::ScopedEnv>(name, value));
        // Flash offset pc - 0x100000 holds NOPs; the reset vector points at pc.
        std::vector<uint8_t> rom(0x14000, 0x4E);
        for (size_t i = 1; i < rom.size(); i += 2)
            rom[i] = 0x71;
        const uint8_t head[8] = {0x20,
                                 0x01,
                                 0xF0,
                                 0x00,
                                 static_cast<uint8_t>(c.pc >> 24),
                                 static_cast<uint8_t>(c.pc >> 16),
                                 static_cast<uint8_t>(c.pc >> 8),
                                 static_cast<uint8_t>(c.pc)};
        std::copy(std::begin(head), std::end(head), rom.begin());
        testing::internal::CaptureStderr();
        Rig r(0, rom);
        // Set after the rig has reset the machine and before its only step, so any other value
        // found afterwards comes from that step.
        r.b().m68k_cpu.dr[0] = r.b().m68k_cpu.dr[3] = kSet;
        r.d->step();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.d->getPC(), c.pc + 2) << std::hex << c.pc;
        EXPECT_EQ(r.b().m68k_cpu.dr[0], c.d0) << std::hex << c.pc;
        EXPECT_EQ(r.b().m68k_cpu.dr[3], c.d3) << std::hex << c.pc;
        EXPECT_EQ(r.peek32(0x800065C8), c.nprm) << std::hex << c.pc;
    }
}

// A ccTalk channel's interrupt goes to the vector whose stub names the channel's device.
TEST(Mpu6OldInterrupt, CcTalkChannelFindsItsHandler)
{
    testsupport::ScopedEnv dev("MPU6_CCTALKDEV", "1");
    // Vector 66's stub at 0x600 holds a device pointer at + 0x10 and the common routine at + 0x16;
    // the device record in SRAM holds the channel's FPGA offset 0x30 (channel 1) at + 0x498.
    std::vector<uint8_t> rom = romWith({0x60FE});
    // Stores a long high byte first, the order in which the processor reads its vectors and
    // pointers.
    auto put32 = [&](uint32_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            rom[at + static_cast<uint32_t>(k)] = static_cast<uint8_t>(v >> (24 - 8 * k));
    };
    // Each vector is four bytes, so the entry for vector 66 is at 0x108.
    put32(4 * 66, 0x600);
    put32(0x600, 0x4E714E71);
    put32(0x610, 0x20000000);
    put32(0x616, 0x1053B0);
    struct Case {
        int channel;
        bool taken;
    };
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        Rig r(0, rom);
        MPU6& b = r.b();
        b.busWrite32(0x20000498, 0x30, 0);
        b.busWrite8(kOnChip + 0x48042, 4, 0); // vector 66 at level 4
        b.setSr(0x2000);
        b.m68k_cpu.ar[7] = 0x2001F000;
        // Channel 1 has its registers at 0x30, the offset stored in the device record, and channel
        // 0 at 0x40. A byte waiting on channel 0 thus matches no stub, no interrupt is delivered
        // and the idle branch runs.
        b.busWrite8(kFpga + b.cc[static_cast<size_t>(c.channel)].base + 3, 0x55, 0); // echoed: a byte waits
        r.d->step();
        EXPECT_EQ(r.d->getPC(), c.taken ? 0x600u : 0x400u) << c.channel;
        if (c.taken)
            EXPECT_EQ(r.peek32(0x2001EFF8) >> 18, 0x1000u | 66u);
    }
}

} // namespace mpu6old
