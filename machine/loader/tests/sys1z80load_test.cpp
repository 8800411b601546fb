// The second-generation SYS1 and PROCONN machines, COINMASTER and ELECTROCOIN through the game
// loader: a machine second of our own programs, the NVRAM through the RAM file, the PROCONN
// layout, speech and LCD rules, the COINMASTER ROM lists, the ELECTROCOIN SEC unit and lines, and
// bad input.
#include "machine/loader/tests/loaderfixture.h"

#include "base/testsupport/scopedenv.h"
#include "drivers/tcoinmaster20.h"
#include "drivers/tecoin20.h"
#include "drivers/tsys1_20.h"
#include "machine/loader/branches.h"
#include "machine/loader/loadersupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

using namespace loadertest;

namespace {

// Spells out words lowest byte first, whatever the host's byte order: 0xBEEF becomes EF BE 00 00.
std::vector<std::uint8_t> le32Bytes(std::initializer_list<std::uint32_t> words)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    return out;
}

// Files are matched by path: b.bin stands in both lists and drops out, while d.bin, which only the
// dot list names, changes nothing. The remaining files keep their order, which matters because the
// images are loaded one after another.
TEST(Sys1Z80Load, ProgramRomsLeaveTheDotRomsOut)
{
    GameFileInfo game;
    game.romFiles = {"/g/a.bin", "/g/b.bin", "/g/c.bin"};
    game.dotRomFiles = {"/g/b.bin", "/g/d.bin"};
    EXPECT_EQ(programRomFiles(game), (std::vector<std::string>{"/g/a.bin", "/g/c.bin"}));
    game.dotRomFiles.clear();
    EXPECT_EQ(programRomFiles(game), game.romFiles);
}

// The header is walked as a tag word, a length word in bytes, then the data. With 58, 4, 7, 11, 4,
// 9 the walk meets 58, skips four bytes and ends on 11; with the two swapped the answer is 58, so
// position decides and not the number. No match gives 0, and a header that breaks off keeps what
// was found before the break.
TEST(Sys1Z80Load, MoneyTableTagIsTheLastOfItsTagsTheWalkReaches)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> header;
        int tag;
    };
    // Five words make 20 bytes and the lone byte after them makes 21, so the cut falls inside an
    // item and not on a word boundary. 58 was met before it and must survive.
    std::vector<std::uint8_t> cutBlock = le32Bytes({58, 4, 1, 67, 2});
    cutBlock.push_back(0xAA); // the block's first item says two bytes, one is there
    // In the fifth case a plain walk by tag and length would read 69/0, 0/0 and then 4 with a
    // length of 0xBEEF, which runs past the end. Reaching 160 proves that tag 69 is taken as a
    // block with its own layout.
    const Case cases[] = {
        {"58 then 11", le32Bytes({58, 4, 7, 11, 4, 9, 0xFFFFFFFF, 0}), 11},
        {"11 then 58", le32Bytes({11, 4, 7, 58, 4, 9}), 58},
        {"none of them", le32Bytes({12, 4, 7, 40, 0}), 0},
        {"shorter than 8 bytes", le32Bytes({11}), 0},
        {"a block tag before", le32Bytes({69, 0, 0, 0, 4, 0xBEEF, 160, 0}), 160},
        {"cut inside a 67 block", cutBlock, 58},
        {"a length past the end", le32Bytes({34, 400, 1}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(proconnMoneyTableTag(c.header.data(), c.header.size()), c.tag);
    }
}

// The buffer ends up 1024 bytes long in both outcomes, zero-filled when neither file qualifies, so
// its size does not tell success from failure; the returned flag does.
TEST(Sys1Z80Load, CharacterRomIsTheFirstFileThatYieldsAWholeKilobyte)
{
    struct Case {
        const char* name;
        int first, second; // file sizes, -1 for no file
        int from;          // 1 or 2: which file, 0: absent
    };
    const Case cases[] = {
        {"the first whole", 1024, 1024, 1},
        {"a short first falls to the second", 1000, 1024, 2},
        {"a longer first gives its head", 2048, -1, 1},
        {"neither whole", 1023, 10, 0},
        {"neither there", -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        if (c.first >= 0)
            writeBytes(dir.file("t6963c_0101.bin"), std::string(static_cast<size_t>(c.first), '\x11'));
        if (c.second >= 0)
            writeBytes(dir.file("lm24014w_0101.bin"), std::string(static_cast<size_t>(c.second), '\x22'));
        std::vector<std::uint8_t> rom;
        EXPECT_EQ(proconnCharacterRom(dir.file(""), rom), c.from != 0);
        // Fatal, because the reads of rom[0] and rom[1023] below would run past a shorter buffer.
        ASSERT_EQ(rom.size(), 1024u);
        // The two files are filled with different bytes, so the first and last byte tell which one
        // was used and that the kilobyte is not pieced together from both, as 1000 bytes of the
        // first and 24 of the second would be.
        const std::uint8_t expected = c.from == 1 ? 0x11 : c.from == 2 ? 0x22 : 0;
        EXPECT_EQ(rom[0], expected);
        EXPECT_EQ(rom[1023], expected);
    }
}

#ifdef LOADER_6800_PROGRAMS

std::string programFile(const char* name)
{
    return std::string(LOADER_6800_PROGRAMS) + "/" + name + ".bin";
}

// A folder with a ready game in it. The .gam file names its images without a path, and they lie
// beside it. snd.bin is written for every system but comes into play only when the extra text
// lists it; that text goes last and brings its own line ends.
struct Z80Game {
    testsupport::TempDir dir;
    Z80Game(const std::string& system, const char* program, const std::string& extra = {})
    {
        writeBytes(dir.file("prog.bin"), readBytes(programFile(program)));
        writeBytes(dir.file("snd.bin"), readBytes(programFile("leastz80_ecoinsnd")));
        writeBytes(dir.file("z80.gam"), "System " + system + "\r\nGame Z80\r\nROM prog.bin\r\n" + extra);
    }
    std::string gam() { return dir.file("z80.gam"); }
};

// The boot counter carries the proof: it reads 1 after the first load and 2 after the second, so
// the NVRAM went out to the RAM file and came back before the program counted again.
TEST(Sys1Z80Load, EachMachineRunsItsProgramForAMachineSecondAndKeepsItsNvram)
{
    struct Case {
        const char* system;
        const char* program;
        const char* extra;
        int32_t clock;
        uint16_t counter; // the boot count in the NVRAM
        int32_t nvram;
        bool tail;
    };
    const Case cases[] = {
        {"SYS1", "leastz80_ace1", "", 4000000, 0x8000, 2048, true},
        {"ACE1", "leastz80_ace1", "", 4000000, 0x8000, 2048, true},
        {"PROCONN", "leastz80_proconn", "", 3686400, 0xF800, 2048, true},
        {"COINMASTER", "leastz80_coinmaster", "", 3500000, 0xC000, 16384, false},
        {"ELECTROCOIN", "leastz80_ace1", "SLAVEROM snd.bin\r\n", 4000000, 0x8000, 8192, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        testsupport::ScopedEnv env;
        env.set("TAMB_ACE1_2005", nullptr);
        env.set("TAMB_PROCONN_2005", nullptr);
        Z80Game game(c.system, c.program, c.extra);
        Machine m;
        MachineHost& h = *m.host;
        h.setPersistent(true);
        std::string console;
        ASSERT_TRUE(quietLoad(h, game.gam(), &console)) << h.lastLoadError();
        // Clock and NVRAM size together pick out SYS1 and ACE1: ELECTROCOIN shares the 4000000 but
        // has 8192 bytes of NVRAM.
        if (c.clock == 4000000 && c.nvram == 2048)
            EXPECT_NE(
                console.find("  z20 SYS1 tags: Sys1ReelType(55) 0 SYS1Stepper(131) 0 DIP1 00 DIP2 00\n"),
                std::string::npos)
                << console;
        TSystem* d = h.driver();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(h.clockRate(), c.clock);
        EXPECT_EQ(h.board.persistence.nvramLength, c.nvram);
        EXPECT_EQ(h.board.persistence.ramFileTail, c.tail);
        ASSERT_EQ(h.loadWarnings().size(), 1u); // the board's I/O is not emulated

        // Ten slices of a tenth each, such as 10 x 368640 = 3686400 for PROCONN. The clocks in the
        // table divide by ten without a remainder, so the cycles asked for add up to exactly one
        // second.
        for (int i = 0; i < 10; ++i)
            h.runSlice(c.clock / 10);
        EXPECT_EQ(d->getPC(), 0x0009u);
        ASSERT_TRUE(h.board.status.debug);
        const std::string line = h.board.status.debug();
        EXPECT_EQ(line.rfind("t=1.00s PC=0009 ", 0), 0u) << line;
        EXPECT_EQ(d->peekByte(c.counter), 1);
        // The cast holds for the ELECTROCOIN row only; the other rows skip the sound board checks.
        if (auto* e = dynamic_cast<TECOIN20*>(d)) {
            // Both processors ran: the sound board counted its boot in its RAM.
            EXPECT_EQ(e->snd.regs.PC & 0xFFFF, 0x0009u);
            EXPECT_EQ(e->snd.ram[0], 1);
            EXPECT_NE(line.find("snd PC=0009"), std::string::npos) << line;
        }

        // Write first, load second: the new load starts from the file just written. After it d may
        // point at a driver that is gone, so the counter is read through h.driver() again.
        EXPECT_TRUE(h.writeRamFile());
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        for (int i = 0; i < 10; ++i)
            h.runSlice(1000);
        EXPECT_EQ(h.driver()->peekByte(c.counter), 2);
    }
}

// This game has no layout and starts without a graphic LCD, so the first line must lack the lcd
// group. The test then fills in the LCD record by hand and expects both the group and a picture to
// appear.
TEST(Sys1Z80Load, ProconnLineShowsTheLcdAndTheNvramPeek)
{
    testsupport::ScopedEnv env("TAMB_PROCONN_2005", nullptr);
    Z80Game game("PROCONN", "leastz80_proconn");
    Machine m;
    MachineHost& h = *m.host;
    std::string console;
    ASSERT_TRUE(quietLoad(h, game.gam(), &console)) << h.lastLoadError();
    EXPECT_NE(
        console.find("  z20 ProConn tags: ProconnType(75) 0 ProconnDisplay(114) 0 Hoppers(24) 0 DIL banks "
                     "00 00 00 00 Protocol 1\n"),
        std::string::npos)
        << console;
    EXPECT_NE(
        console.find("  sound: uPD7759 speech ROM 0 bytes from 0 file(s), 0 page(s) with the header, bank "
                     "step 1\n"),
        std::string::npos)
        << console;
    auto* d = dynamic_cast<TPROCONN20*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h.board.status.debug().find(" | lcd "), std::string::npos);

    // The peek wraps at the end of the 2 KiB.
    for (uint32_t i = 0; i < 0x800; ++i)
        d->mem[0xF800 + i] = static_cast<uint8_t>(i * 3);
    // 0xFFFE is offset 0x7FE of the RAM at 0xF800. The last two bytes are the low bytes of 0x7FE *
    // 3 = 0x17FA and 0x7FF * 3 = 0x17FD; then the peek goes on at offset 0 with 00 03 06 and so
    // on.
    const std::string peeked = proconnStatusLine(*d, 0xFFFE);
    EXPECT_NE(peeked.find(" | ram 7FE: FA FD 00 03 06 09 0C 0F"), std::string::npos) << peeked;

    // No graphic LCD: no frame. A record the test writes renders through the host's source.
    int width = 0, height = 0;
    uint32_t sequence = 0;
    EXPECT_EQ(h.lcdFrame(width, height, sequence), nullptr);
    d->lcdFitted = true;
    d->lcd.width = 16;
    d->lcd.height = 8;
    // Two bytes a row hold 16 dots, bit 7 leftmost. Row 1 therefore starts at displayRam[2], and
    // bit 0 of displayRam[3] is dot 15 of that row, pixel 1 * 16 + 15 = 31 of the frame.
    d->lcd.graphicWidth = 2;
    d->lcd.displayFlags = 8;     // graphics on
    d->lcd.displayRam[0] = 0x80; // dot (0, 0)
    d->lcd.displayRam[3] = 0x01; // dot (15, 1)
    ++d->lcd.changes;
    const uint32_t* pixels = h.lcdFrame(width, height, sequence);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    EXPECT_NE(pixels[0], 0u);
    // The neighbours must stay dark, or a whole byte lit by one bit would pass.
    EXPECT_EQ(pixels[1], 0u);
    EXPECT_NE(pixels[16 + 15], 0u);
    EXPECT_EQ(pixels[16 + 14], 0u);
    const std::string line = h.board.status.debug();
    EXPECT_NE(line.find(" | lcd data 0 cmd 0 ign 0 disp 8 mode 0 gfx 0000/2 text 0000/0"), std::string::npos)
        << line;
}

// One byte less and one byte more than 72 are both refused, and then the configuration shows a
// zero first byte and a clear flag. The load itself still succeeds, and the money table tag is
// found in all three cases.
TEST(Sys1Z80Load, ProconnSwitchBlockIsTakenOnlyAtItsSize)
{
    struct Case {
        size_t size;
        bool taken;
    };
    const Case cases[] = {{71, false}, {72, true}, {73, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        testsupport::ScopedEnv env("TAMB_PROCONN_2005", nullptr);
        Z80Game game("PROCONN", "leastz80_proconn", "Layout pro.kpw\r\n");
        {
            tamb::Layout l;
            l.makeBlank(300, 200, 0x101010);
            tamb::Bytes block(c.size, 0);
            // A nonzero first byte is needed to tell a block that was taken from the zero of one
            // that was not.
            block[0] = 0x12;
            block[1] = 0x34;
            l.setHeaderBytes(5, block);
            // Two money table tags are set, and the walk must settle on 11, the one it reaches
            // last.
            l.setHeaderInt(58, 3);
            l.setHeaderInt(11, 4);
            l.rebuild();
            const std::string tpl = game.dir.file("template.kpw");
            tamb::writeContainerTemplate(tpl, false);
            ASSERT_TRUE(tamb::exportContainer(l.encode(), tpl, game.dir.file("pro.kpw")));
        }
        Machine m;
        MachineHost& h = *m.host;
        std::string console;
        ASSERT_TRUE(quietLoad(h, game.gam(), &console)) << h.lastLoadError();
        const MachineConfig& config = loaderState(h).config;
        EXPECT_EQ(config.switchBlock[0], c.taken ? 0x12 : 0);
        EXPECT_EQ(config.switchBlockFlag, c.taken);
        EXPECT_NE(console.find("  z20 ProConn money table tag 11\n"), std::string::npos) << console;
        EXPECT_EQ(dynamic_cast<TPROCONN20*>(h.driver())->moneyTableTag, 11);
    }
}

// Each list fills its own memory from the start: DOTROM goes to the questions, VIDROM to the
// characters, and the ROM lines to the program. A different fill byte per file shows where it
// landed.
TEST(Sys1Z80Load, CoinmasterTakesItsThreeRomLists)
{
    Z80Game game("COINMASTER", "leastz80_coinmaster",
                 "ROM second.bin\r\nDOTROM quest.bin\r\nVIDROM chars.bin\r\n");
    writeBytes(game.dir.file("second.bin"), std::string(16, '\x77'));
    writeBytes(game.dir.file("quest.bin"), std::string(8, '\x51'));
    writeBytes(game.dir.file("chars.bin"), std::string(4, '\x42'));
    Machine m;
    MachineHost& h = *m.host;
    std::string console;
    ASSERT_TRUE(quietLoad(h, game.gam(), &console)) << h.lastLoadError();
    EXPECT_NE(console.find("  z20 Coinmaster: program 2 file(s), character 1, question 1; DIL switch 1 00\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(console.find("Coinmaster Variant"), std::string::npos) << console;
    auto* d = dynamic_cast<TCOINMASTER20*>(h.driver());
    ASSERT_NE(d, nullptr);
    const size_t programSize = readBytes(programFile("leastz80_coinmaster")).size();
    EXPECT_EQ(d->mem[programSize], 0x77); // the second ROM follows the first
    // The image is 8 bytes long, so index 7 is its last byte and index 8 the first one beyond it;
    // unfilled memory reads 0xFF.
    EXPECT_EQ(d->question[7], 0x51);
    EXPECT_EQ(d->question[8], 0xFF);
    EXPECT_EQ(d->character[3], 0x42);
    EXPECT_EQ(d->character[4], 0xFF);
    // Only the two ROM lines count here; the DOTROM and VIDROM files are not in the list.
    EXPECT_EQ(h.romList.size(), 2u);
    int width = 0, height = 0;
    ASSERT_TRUE(h.board.displays.videoFrame);
    const uint32_t* frame = h.board.displays.videoFrame(width, height);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(width, 368);
    EXPECT_EQ(height, 256);
    EXPECT_EQ(frame[368 * 256 - 1], 0xFF000000u);
    EXPECT_NE(h.board.status.debug().find(" | generic frame=64814 368x256 |"), std::string::npos);

    // Any Variant gets the generic board, and says so.
    writeBytes(game.gam(), "System COINMASTER\r\nROM prog.bin\r\nVariant quiz1\r\n");
    // The second load goes into the same host. From here on d and frame belong to the first game
    // and must not be used.
    ASSERT_TRUE(quietLoad(h, game.gam(), &console)) << h.lastLoadError();
    EXPECT_NE(
        console.find("  Coinmaster Variant quiz1: no board description for that set - the generic board\n"),
        std::string::npos)
        << console;
}

// Tag 102 is present in both rows, so having a layout does not by itself fit the unit: tag 30 must
// be set in it.
TEST(Sys1Z80Load, ElectrocoinFitsItsSecUnitByTag30)
{
    struct Case {
        int tag30;
        bool fitted;
    };
    const Case cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag30);
        Z80Game game("ELECTROCOIN", "leastz80_ace1", "SLAVEROM snd.bin\r\nLayout eco.kpw\r\n");
        writeLayout(game.dir.path(), "eco.kpw", {{30, c.tag30}, {102, 5}}, {});
        Machine m;
        MachineHost& h = *m.host;
        std::string console;
        ASSERT_TRUE(quietLoad(h, game.gam(), &console)) << h.lastLoadError();
        // Comparing the search result with the flag tests both ways: the message must appear with
        // the unit and be absent without it.
        EXPECT_EQ(console.find("  Electrocoin SEC meter fitted (layout tag 30)\n") != std::string::npos,
                  c.fitted)
            << console;
        auto* d = dynamic_cast<TECOIN20*>(h.driver());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->secFitted, c.fitted);
        EXPECT_EQ(d->sec.enabled, c.fitted ? 1 : 0);
        // A fitted unit counts into the host's own array, an unfitted one has no array at all.
        EXPECT_EQ(d->sec.counters, c.fitted ? h.globals.SEC_Counters : nullptr);
        // Nothing read yet: the read list is empty.
        const std::string fresh = h.board.status.debug();
        EXPECT_NE(fresh.find(" | reads | lamps on:"), std::string::npos) << fresh;
        h.runSlice(4000);
        d->lampLevels[5] = 1;
        d->lampLevels[191] = 2;
        const std::string line = h.board.status.debug();
        EXPECT_NE(line.find(" | reads 16:1 | lamps on: 5 191"), std::string::npos) << line;
        // The levels reach the host's lamp display with a slice, so one more has to run before
        // they are looked at there.
        h.runSlice(4000);
        EXPECT_EQ(h.board.displays.classicLamps->on[5], 1);
        EXPECT_EQ(h.board.displays.classicLamps->on[6], 0);
    }
}

TEST(Sys1Z80Load, BadInputIsToldAndLosesNothing)
{
    // Missing files of the further lists: told, the machine runs.
    struct Missing {
        const char* system;
        const char* line;
        const char* told;
    };
    const Missing missing[] = {
        {"ELECTROCOIN", "SLAVEROM gone.bin\r\n", "Slave ROM gone.bin"},
        {"COINMASTER", "VIDROM gone.bin\r\n", "Video ROM gone.bin"},
        {"COINMASTER", "DOTROM gone.bin\r\n", "Dot ROM gone.bin"},
    };
    for (const Missing& c : missing) {
        SCOPED_TRACE(c.told);
        Z80Game game(c.system, "leastz80_ace1", c.line);
        Machine m;
        MachineHost& h = *m.host;
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        ASSERT_EQ(h.missingFiles().size(), 1u);
        EXPECT_EQ(h.missingFiles()[0], c.told);
        h.runSlice(10000);
        EXPECT_EQ(h.driver()->getPC(), 0x0009u);
    }
    // Oversized images: refused before anything of the running game changes.
    struct Oversized {
        const char* system;
        const char* line;
        size_t size;
        const char* error;
    };
    // Each size is the limit plus one, the smallest that must be refused: 0x8001 = 32769 against
    // 32768 bytes.
    const Oversized oversized[] = {
        {"SYS1", "ROM big.bin\r\n", 0x8001,
         "the ROM images hold 32769 bytes, more than the 32768 bytes of the SYS1 board's ROM area"},
        {"PROCONN", "ROM big.bin\r\n", 0x10001,
         "the ROM images hold 65537 bytes, more than the 65536 bytes of the PROCONN board's ROM area"},
        {"COINMASTER", "ROM big.bin\r\n", 0xC001,
         "the ROM images hold 49153 bytes, more than the 49152 bytes of the COINMASTER board's ROM area"},
        {"COINMASTER", "VIDROM big.bin\r\n", 0x20001,
         "the VIDROM images hold 131073 bytes, more than the 131072 bytes of the COINMASTER board's "
         "character "
         "memory"},
        {"COINMASTER", "DOTROM big.bin\r\n", 0xA0001,
         "the DOTROM and SLAVEROM images hold 655361 bytes, more than the 655360 bytes of the COINMASTER "
         "board's "
         "question memory"},
        {"ELECTROCOIN", "SLAVEROM big.bin\r\n", 0x4001,
         "the SLAVEROM images hold 16385 bytes, more than the 16384 bytes of the ELECTROCOIN sound board's "
         "ROM area"},
    };
    for (const Oversized& c : oversized) {
        SCOPED_TRACE(c.error);
        testsupport::ScopedEnv env;
        env.set("TAMB_ACE1_2005", nullptr);
        env.set("TAMB_PROCONN_2005", nullptr);
        // A good game runs first, so there is something the refused load could disturb.
        Z80Game running("SYS1", "leastz80_ace1");
        Machine m;
        MachineHost& h = *m.host;
        h.setPersistent(true);
        ASSERT_TRUE(quietLoad(h, running.gam())) << h.lastLoadError();
        TSystem* before = h.driver();
        testsupport::TempDir dir;
        writeBytes(dir.file("prog.bin"), readBytes(programFile("leastz80_ace1")));
        writeBytes(dir.file("big.bin"), std::string(c.size, '\0'));
        // big.ram is the RAM file that goes with big.gam by name; its 256 bytes must come through
        // the refusal unchanged.
        writeBytes(dir.file("big.ram"), std::string(256, '\x33'));
        // When big.bin is the program itself, prog.bin stays out, or its bytes would add to the
        // count in the message. For the further lists prog.bin provides a program that fits, so
        // that only the list under test is too large.
        const bool bigIsProgram = std::strncmp(c.line, "ROM ", 4) == 0;
        writeBytes(dir.file("big.gam"), std::string("System ") + c.system + "\r\nGame Big\r\n" +
                                            (bigIsProgram ? "" : "ROM prog.bin\r\n") + c.line);
        EXPECT_FALSE(quietLoad(h, dir.file("big.gam")));
        EXPECT_EQ(h.lastLoadError(), c.error);
        EXPECT_EQ(h.driver(), before);
        EXPECT_EQ(readBytes(dir.file("big.ram")), std::string(256, '\x33'));
    }
    // A speech image past the chip's 16 MiB: told, nothing of it loaded, the machine runs.
    {
        testsupport::ScopedEnv env("TAMB_PROCONN_2005", nullptr);
        Z80Game game("PROCONN", "leastz80_proconn", "Sound huge.bin\r\n");
        writeBytes(game.dir.file("huge.bin"), "");
        // Lengthening the empty file gives (16 << 20) + 1 = 16777217 zero bytes, one too many,
        // without building them in memory here.
        std::filesystem::resize_file(game.dir.file("huge.bin"), (std::uintmax_t{16} << 20) + 1);
        Machine m;
        MachineHost& h = *m.host;
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        auto* d = dynamic_cast<TPROCONN20*>(h.driver());
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->speech.empty());
        bool told = false;
        for (const std::string& w : h.loadWarnings())
            told = told || w.find("the speech ROM image of the Sound files holds more than 16 MiB") !=
                               std::string::npos;
        EXPECT_TRUE(told);
        h.runSlice(10000);
        EXPECT_EQ(d->getPC(), 0x0009u);
    }
}

#endif

} // namespace
