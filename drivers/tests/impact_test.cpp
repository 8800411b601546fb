/*
 * Tests the IMPACT board mostly through its memory map: a test writes a register as the game would
 * and then looks at the reels, lamps, meters, DUART or sound chip behind it. ImpactRig owns a
 * configured, reset machine, and a few tests run code on it, either an assembled program or a
 * short run of NOPs. ROM images have to be placed before a reset, since the CPU fetches its
 * vectors there. The last part attaches a fake extension board and checks which accesses it is
 * offered.
 */
#include "drivers/timpact.h"

#include "base/testsupport/tools.h"
#include "testprogram.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ImpactRig {
    // Declared before d because the machine is given a pointer to this list; members are destroyed
    // in reverse order, so the list outlives the machine.
    std::vector<std::string> roms;
    std::unique_ptr<TIMPACT> d;
    explicit ImpactRig(const std::string& stem = "game.")
    {
        d = std::make_unique<TIMPACT>(stem, "", &roms);
        configureImpact(*d, ImpactOptions{});
        d->hard_reset();
    }
    IMPACT& b() { return d->board; }
    // Whole instructions run, so the board can end slightly past the requested cycle count.
    void runCycles(uint64_t cycles)
    {
        const uint64_t end = b().cycles64 + cycles;
        while (b().cycles64 < end)
            d->step();
    }
    // Joins four bytes high byte first, the order in which the 68000 stores a long. The offset
    // counts from the start of RAM, not from the CPU's address.
    uint32_t ramLong(uint32_t offset) const
    {
        const auto& r = d->board.ram;
        return static_cast<uint32_t>(r[offset] << 24 | r[offset + 1] << 16 | r[offset + 2] << 8 |
                                     r[offset + 3]);
    }
};

bool loadImpactProgram(ImpactRig& r)
{
    const std::vector<uint8_t> prog = assembledTestProgram("impactprog.bin");
    if (prog.empty())
        return false;
    r.d->placeRoms({prog});
    // The constructor's reset ran without a program, so a second one is needed to fetch the
    // vectors just placed.
    r.d->hard_reset();
    return true;
}

// The coil pattern that moves a reel one half step forward from each phase, as the board writes
// it (before the board's line swap).
constexpr uint8_t kImpactForward[8] = {5, 4, 6, 2, 10, 8, 9, 1};

} // namespace

TEST(Impact, ProgramTimerInputsVfdLampsAndDigits)
{
    ImpactRig r;
    if (!loadImpactProgram(r)) {
        ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");
        FAIL() << "impactprog.bin was not assembled";
    }
    r.b().matrix[0] = 0x05; // switches 0 and 2 closed
    const uint64_t cycles = 400000;
    r.runCycles(cycles);
    // Timer mode: ready once per full square wave, 2 x 0x0480 crystal periods of 173/64 cycles.
    const double period = 2.0 * 0x0480 * IMPACT::kDuartClock64 / 64.0;
    EXPECT_NEAR(static_cast<double>(r.ramLong(0)), static_cast<double>(cycles) / period, 1.5);
    EXPECT_GT(r.ramLong(0), 50u);
    EXPECT_EQ(r.b().ram[0x10], 0xFA) << "input byte 0 reads closed switches as 0";
    EXPECT_GT(r.ramLong(0x14), 3u) << "the main loop ran";
    // Both sides are cut with the display's own charMask, so the check looks only at bits the
    // display keeps.
    EXPECT_EQ(r.b().z20alpha.chars[0] & 0xFF, 0x48 & r.b().z20alpha.charMask);
    EXPECT_EQ(r.b().z20alpha.chars[1] & 0xFF, 0x49 & r.b().z20alpha.charMask);
    for (int c = 0; c < 16; ++c) {
        SCOPED_TRACE(c);
        // The program lights row c in column c. A second row of the same column, three further on
        // and wrapped at 16, must stay dark, which shows that data from one strobe does not spill
        // into another.
        EXPECT_GT(r.b().z20lamps.lamp[static_cast<size_t>(16 * c + c)].level, 0) << "the column's own lamp";
        EXPECT_EQ(r.b().z20lamps.lamp[static_cast<size_t>(16 * c + (c + 3) % 16)].level, 0);
        EXPECT_EQ(r.b().z20led.segs[static_cast<size_t>(c)], 0x40 + c) << "the digit latched with its strobe";
    }
}

TEST(Impact, ReelsFollowTheHalfStepTable)
{
    ImpactRig r;
    Z20Reels& reels = r.b().z20reels;
    const int steps = reels.r[0].steps;
    // The loop makes one full turn, and the pattern table is walked through more than once only if
    // a turn has more than 8 steps.
    ASSERT_GT(steps, 8);
    reels.r[0].optoStart = 94; // the window around position 0
    reels.r[0].optoEnd = 2;
    int seenOpto = 0;
    for (int i = 0; i < steps; ++i) {
        const uint16_t pattern = kImpactForward[i % 8];
        // The same pattern goes in both nibbles, for example 0x55 for 5, so reel 0 (low) and reel
        // 1 (high) move together.
        r.b().writeWord(0x4800A2, static_cast<uint16_t>(pattern | pattern << 4));
        ASSERT_EQ(reels.r[0].pos, (i + 1) % steps) << i;
        ASSERT_EQ(reels.r[1].pos, (i + 1) % steps) << i;
        // Both ends of the window are outside it: with start 94 and end 2, only 95, 0 and 1 count,
        // although the window runs across position 0.
        seenOpto += reels.optos & 1;
    }
    EXPECT_EQ(seenOpto, 3) << "positions 95, 0 and 1";
    EXPECT_EQ(reels.optos & 1, 1u) << "back at 0, inside the window";
    EXPECT_EQ(r.b().reel1, (kImpactForward[(steps - 1) % 8] | kImpactForward[(steps - 1) % 8] << 4));
    // From phase 0, coils 9 (written as 9) walk back.
    ASSERT_EQ(reels.r[0].phase, 0);
    // 9 is the pattern that led into phase 7, the neighbour below phase 0, so the reel steps back
    // and its position wraps from 0 to steps - 1.
    r.b().writeWord(0x4800A2, 0x0009);
    EXPECT_EQ(reels.r[0].pos, steps - 1);
}

TEST(Impact, VolumePotentiometer)
{
    struct Case {
        const char* name;
        uint8_t first, second;
        int start, wiper;
    };
    // A fall of bit 4 between the two writes moves the wiper, bit 5 of the second write chooses up
    // or down, and bit 6 high blocks the move. 0x31 to 0x21 therefore goes up and 0x11 to 0x01
    // goes down. In the fourth case bit 4 was already low, so there is no fall.
    const Case cases[] = {
        {"up", 0x31, 0x21, 10, 11},
        {"down", 0x11, 0x01, 10, 9},
        {"inc high moves nothing", 0x11, 0x41, 10, 10},
        {"no falling select", 0x41, 0x21, 10, 10},
        {"held at 0", 0x11, 0x01, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImpactRig r;
        r.b().wiper = c.start;
        r.b().writeByte(0x480083, c.first);
        r.b().writeByte(0x480083, c.second);
        EXPECT_EQ(r.b().wiper, c.wiper);
        // The high nibble is latched even when the wiper does not move, since the next write
        // compares against it.
        EXPECT_EQ(r.b().volLatch, c.second & 0xF0);
    }
    ImpactRig r;
    // A hundred pulses reach the top from any start position, and the wiper must stop at 99
    // without wrapping.
    for (int i = 0; i < 100; ++i) {
        r.b().writeByte(0x480083, 0x31);
        r.b().writeByte(0x480083, 0x21);
    }
    EXPECT_EQ(r.b().wiper, 99);
    EXPECT_DOUBLE_EQ(r.b().upd.gain_, 0.5);
}

TEST(Impact, SoundChipStartsAndReportsBusy)
{
    ImpactRig r;
    // Gives the sound chip a 128 KiB sample ROM of zeros, then resets the machine so that it
    // starts idle with that ROM present.
    r.b().updRom.assign(0x20000, 0);
    r.d->hard_reset();
    EXPECT_EQ(r.b().readByte(0x480085), 1) << "ready while idle";
    r.b().writeByte(0x480081, 0x00);
    EXPECT_TRUE(r.b().upd.busy()) << "started";
    EXPECT_EQ(r.b().readByte(0x480085), 0);
    // Bit 0 is the reset line and the bank number starts at bit 1: 0x05 shifted right by one is 2,
    // and each bank is 1 << 17 bytes.
    r.b().writeByte(0x480083, 0x04 | 0x01); // bank 2, reset line high
    EXPECT_EQ(r.b().upd.bankBase_, 2u << 17);
    r.b().writeByte(0x480083, 0x00); // reset line falls
    EXPECT_FALSE(r.b().upd.busy());
}

TEST(Impact, OutputsTriacsAndMeters)
{
    struct Case {
        const char* name;
        uint16_t word;
        uint16_t triacs;
        uint16_t meters;
        uint8_t payslide;
    };
    // Bit 4 is pay enable, the low nibble drives the triacs, and the meters start at bit 10.
    // 0x8400 has bits 10 and 15 set, which shifted down by 10 is 0x21. The payslide needs both pay
    // enable and a triac that is on.
    const Case cases[] = {
        {"no pay enable: triacs off", 0x000F, 0x0000, 0, 0},
        {"pay enable", 0x001F, 0x000F, 0, 1},
        {"pay enable, nothing on", 0x0010, 0x0000, 0, 0},
        {"meters 0 and 5", 0x8400, 0x0000, 0x21, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new board for each word, because the outputs are latched and the meters remember their
        // last value.
        ImpactRig r;
        r.b().writeWord(0x4800A6, c.word);
        EXPECT_EQ(r.b().triacValue, c.triacs);
        EXPECT_EQ(r.b().triacBank.value, c.triacs);
        EXPECT_EQ(r.b().z20meters.last, c.meters);
        EXPECT_EQ(r.b().payslide, c.payslide);
        EXPECT_EQ(r.b().lastA6, c.word);
    }
}

TEST(Impact, DuartInputsFollowTheMetersAndKey)
{
    ImpactRig r;
    IMPACT& b = r.b();
    // The upper four bits of this register flag changes on inputs 0 to 3, and reading clears them,
    // so the second read gives a clean start for the edge tested below.
    EXPECT_EQ(b.readByte(0x480009) & 0xF0, 0xF0) << "IPCR: every input changed after reset";
    EXPECT_EQ(b.readByte(0x480009) & 0xF0, 0x00) << "a read clears the change bits";
    b.writeByte(0x480009, 0x0F);   // ACR: change interrupts on inputs 0-3
    b.writeWord(0x4800A6, 0x0400); // meter 0 pulls: its sense input 4 goes low
    EXPECT_EQ(b.duart.s.ip & 0x10, 0);
    EXPECT_EQ(b.duart.s.isr & 0x80, 0) << "input 4 has no change detection";
    // Only input 1 is flipped. With its change interrupt enabled this raises ISR bit 7, and the
    // change shows in bit 4 + 1 of the register, hence 0x20.
    b.setDuartInputs(static_cast<uint8_t>(b.duart.s.ip ^ 0x02));
    EXPECT_EQ(b.duart.s.isr & 0x80, 0x80);
    EXPECT_EQ(b.readByte(0x480009) & 0xF0, 0x20) << "input 1 changed";
}

TEST(Impact, HopperPaysWithPayEnable)
{
    ImpactRig r;
    // The control word comes first because the hopper's drive line is on port A, which has to be
    // an output to reach it.
    r.b().writeByte(0x480067, 0x82); // PPI: port B in, A and C out
    r.b().writeByte(0x480061, 0x01); // hopper 1 drive line
    EXPECT_EQ(r.b().z20hop[0].motor, 1);
    r.b().writeWord(0x4800A6, 0x0010);
    EXPECT_EQ(r.b().payenA6, 1);
    // The hopper is ticked directly and the CPU stays still, so coins here depend only on the
    // motor and pay enable.
    for (int i = 0; i < 2000; ++i)
        r.b().z20hop[0].tick();
    EXPECT_GT(r.b().z20hop[0].coinsOut, 0u);
    r.b().writeByte(0x480061, 0x00);
    EXPECT_EQ(r.b().z20hop[0].motor, 0);
    EXPECT_EQ(r.b().readByte(0x480063) & 1, 1) << "idle hopper reads 1";
}

TEST(Impact, NoteValidatorOverDuartChannelB)
{
    ImpactRig r;
    IMPACT& b = r.b();
    // Both settings are needed: the validator answers only at 9600 baud, and the reply can be
    // queued only while channel B's receiver is enabled.
    b.duart.s.baud[1] = 9600;
    b.duart.s.rxEnabled[1] = 1;
    std::vector<uint8_t> body = {0x80, 0x01, 0x11};
    // The checksum covers the three body bytes but not the leading 0x7F, and it goes onto the wire
    // low byte first.
    const uint16_t crc = Z20Ssp::crc(body.data(), 3);
    std::vector<uint8_t> wire = {
        0x7F, 0x80, 0x01, 0x11, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)};
    // Calls the channel's output hook directly, so the bytes arrive without waiting for the
    // DUART's transmit timing.
    for (uint8_t byte : wire)
        b.duart.transmit[1](byte);
    EXPECT_EQ(b.ssp.frames, 1u);
    EXPECT_EQ(b.duart.s.queueWr[1], 6) << "the reply waits in channel B's receive queue";
    b.duart.s.baud[1] = 4800;
    for (uint8_t byte : wire)
        b.duart.transmit[1](byte);
    EXPECT_EQ(b.ssp.frames, 1u) << "other rates reach nothing";
    // Inhibits and the display light reach lamps 264-271 at the next housekeeping tick.
    b.ssp.inhibits = 0x05;
    b.ssp.displayOn = 1;
    // Marks the state as new; housekeeping copies it to the lamps and clears the mark.
    b.ssp.changed = 1;
    b.housekeeping();
    EXPECT_EQ(b.ssp.changed, 0);
    EXPECT_EQ(b.z20lamps.lamp[264].state, 1);
    EXPECT_EQ(b.z20lamps.lamp[265].state, 0);
    EXPECT_EQ(b.z20lamps.lamp[271].state, 1);
}

TEST(Impact, TriggerFiresOnce)
{
    ImpactRig r;
    IMPACT& b = r.b();
    b.duart.s.baud[1] = 1200;
    b.duart.s.rxEnabled[1] = 1;
    // This returns a reference to a value shared beyond the rig. Zero means due at once, and
    // firing sets it to -1, which keeps the second housekeeping call, and later tests, from
    // sending again.
    impactTriggerSeconds() = 0;
    b.housekeeping();
    b.housekeeping();
    EXPECT_EQ(b.triggerSends, 1u);
    EXPECT_EQ(b.duart.s.queueWr[1], 5) << "CRK CR LF queued";
    EXPECT_EQ(impactTriggerSeconds(), -1);
}

TEST(Impact, RomInterleave)
{
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
        // Bytes of each file that found no place: the third file of 0x80000 lies wholly outside,
        // giving 524288.
        std::vector<int64_t> dropped;
        uint32_t firstFill; // first address left at 0xFF
    };
    // Two files interleave, the first on even and the second on odd addresses. A single file is
    // laid down without gaps, so 0x40000 bytes fill exactly up to address 0x3FFFF.
    const Case cases[] = {
        {"two halves fill the window", {0x80000, 0x80000}, {0, 0}, IMPACT::kRomSize},
        {"a third file lands outside", {0x80000, 0x80000, 0x80000}, {0, 0, 524288}, IMPACT::kRomSize},
        {"one small file", {0x40000}, {0}, 0x40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImpactRig r;
        std::vector<std::vector<uint8_t>> images;
        // Each file is filled with its own value, 0x10 plus its index, so a ROM byte tells which
        // file it came from.
        for (size_t i = 0; i < c.sizes.size(); ++i)
            images.emplace_back(c.sizes[i], static_cast<uint8_t>(0x10 + i));
        EXPECT_EQ(r.d->placeRoms(images), c.dropped);
        const auto& rom = r.b().rom;
        EXPECT_EQ(rom[0], 0x10);
        if (c.sizes.size() > 1)
            EXPECT_EQ(rom[1], 0x11) << "odd bytes from the second file";
        if (c.firstFill < IMPACT::kRomSize) {
            EXPECT_EQ(rom[c.firstFill - 1], 0x10);
            EXPECT_EQ(rom[c.firstFill], 0xFF);
            EXPECT_EQ(rom[IMPACT::kRomSize - 1], 0xFF);
        }
    }
}

TEST(Impact, RamFileBesideTheGame)
{
    struct Case {
        const char* stem;
        const char* base;
        std::string path;
    };
    // What follows the stem's last dot is replaced by "ram", so a.b.c becomes a.b.ram. A stem
    // without a dot gives a file named just "ram" in the base directory.
    const Case cases[] = {
        {"/games/x/game.", "/games/x", "/games/x/game.ram"},
        {"/games/x/a.b.c", "/games/x", "/games/x/a.b.ram"},
        {"game", "/games/y", "/games/y/ram"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        std::vector<std::string> roms;
        TIMPACT d(c.stem, c.base, &roms);
        EXPECT_EQ(d.ramFilePath(), c.path);
    }
    const auto dir = std::filesystem::path(testing::TempDir()) / "impact_ram";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so both bytes are on disk before
    // load_intelhex reads them.
    std::ofstream(dir / "ram", std::ios::binary) << "\x12\x34";
    std::vector<std::string> roms;
    TIMPACT d("game", dir.string(), &roms);
    // Set beforehand, just past the file's two bytes, to show that loading does not clear the
    // remaining RAM.
    d.board.ram[2] = 0x77;
    d.load_intelhex();
    EXPECT_EQ(d.board.ram[0], 0x12);
    EXPECT_EQ(d.board.ram[1], 0x34);
    EXPECT_EQ(d.board.ram[2], 0x77) << "a short file leaves the rest";
    EXPECT_EQ(d.board.rom[0], 0xFF) << "no ROM: the window reads 0xFF";
    std::filesystem::remove_all(dir);
}

TEST(Impact, ReelLampCells)
{
    struct Case {
        int lamp;
        bool cell;
        int reel, row;
    };
    // These cases fit two reels of three lamps at the start of each group of 16, rows counted from
    // 2 down to 0. Lamp 20 is 16 + 4: 4 / 3 gives the group's second reel, number 3, and 2 - 4 % 3
    // gives row 1. Lamp 6 is past the six lamps and 48 past the third group.
    const Case cases[] = {{0, true, 0, 2},  {5, true, 1, 0},  {6, false, 0, 0},
                          {20, true, 3, 1}, {35, true, 5, 2}, {48, false, 0, 0}};
    ImpactRig r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lamp);
        int reel = 0, row = 0;
        EXPECT_EQ(r.d->reelLampCell(c.lamp, reel, row), c.cell);
        if (c.cell) {
            EXPECT_EQ(reel, c.reel);
            EXPECT_EQ(row, c.row);
        }
    }
}

TEST(Impact, DecodeEdges)
{
    ImpactRig r;
    IMPACT& b = r.b();
    b.duart.s.mr1[0] = 0x13;
    // Pointer 0 selects the first mode register, so the read returns the 0x13 just set.
    b.duart.s.mrPtr[0] = 0;
    EXPECT_EQ(b.readByte(0x480000), 0x13) << "a byte read reaches DUART 1";
    // With errors on, a refused access stops the machine: state 2 for a read, 3 for a write. The
    // test sets state back to 0 between accesses so that each one is judged alone.
    r.d->errors = true;
    EXPECT_EQ(b.readWord(0x480000), 0) << "the chips answer byte reads only";
    EXPECT_EQ(r.d->state, 2);
    EXPECT_EQ(r.d->read_addr, 0x480000);
    r.d->state = 0;
    b.writeByte(0x4800A9, 0x55);
    EXPECT_EQ(r.d->state, 3) << "lamp data takes word writes only";
    EXPECT_EQ(b.lampWord, 0);
    r.d->state = 0;
    b.writeWord(0x4800A8, 0x1234);
    EXPECT_EQ(b.lampWord, 0x1234);
    EXPECT_EQ(r.d->state, 0);
    // The long straddles the end of the 64 KiB RAM: its high word fits in the last two bytes and
    // the low word is dropped.
    b.writeLong(0x40FFFE, 0xAABBCCDD);
    EXPECT_EQ(b.ram[0xFFFE], 0xAA);
    EXPECT_EQ(b.ram[0xFFFF], 0xBB);
    EXPECT_EQ(b.readLong(0x40FFFE), 0xAABB0000u) << "bytes past the RAM read 0";
    // Unlike a CPU read, a peek reports an address with no memory behind it as -1, apart from any
    // real byte value.
    EXPECT_EQ(r.d->peek(0x100000), -1);
    EXPECT_EQ(r.d->peek(0x40FFFF), 0xBB);
}

TEST(Impact, DebuggerStates)
{
    ImpactRig r;
    std::vector<uint8_t> prog(0x1000, 0);
    // The vectors: stack 0x0040FF00, inside the board's RAM, and start 0x00000400.
    const uint8_t head[] = {0x00, 0x40, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x00};
    std::copy(std::begin(head), std::end(head), prog.begin());
    for (size_t a = 0x400; a < 0x800; a += 2)
        prog[a] = 0x4E, prog[a + 1] = 0x71; // NOP
    r.d->placeRoms({prog});
    r.d->hard_reset();
    ASSERT_EQ(r.d->getPC(), 0x400u);
    // State 1 runs exactly one instruction and then parks in 10, where step returns 0 cycles and
    // the PC stays put.
    r.d->state = 1;
    EXPECT_GT(r.d->step(), 0);
    EXPECT_EQ(r.d->state, 10) << "after a single step";
    EXPECT_EQ(r.d->getPC(), 0x402u);
    EXPECT_EQ(r.d->step(), 0) << "halted";
    r.d->state = 0;
    // From 0x402 two NOPs lead to 0x406. The breakpoint is noticed on arrival with state 4, and
    // the next call runs nothing and moves on to 10.
    r.d->bp = 0x406;
    r.d->step();
    r.d->step();
    EXPECT_EQ(r.d->state, 4) << "breakpoint";
    EXPECT_EQ(r.d->step(), 0);
    EXPECT_EQ(r.d->state, 10);
    // A request, not a halt: the next step resets the CPU and clears the state, so the PC is back
    // at the start vector.
    r.d->state = 5;
    r.d->step();
    EXPECT_EQ(r.d->state, 0);
    EXPECT_EQ(r.d->getPC(), 0x400u) << "reset request";
}

namespace {

// A board on the extension bus that claims 0x200000-0x2FFFFF and logs what it is asked.
class ImpactFakeExt final : public ImpactBusExt {
public:
    // One entry for each access offered, taken or not, as kind and decimal address: 0x200034 read
    // as a byte is "r8 2097204".
    std::vector<std::string> log;
    int64_t advanced = 0;
    static bool mine(uint32_t a) { return a >= 0x200000 && a < 0x300000; }
    int read8(uint32_t a) override
    {
        log.push_back("r8 " + std::to_string(a));
        // -1 declines and passes the access back to the board. A taken read returns the low bits
        // of its address, so the value proves which address was asked.
        return mine(a) ? static_cast<int>(a & 0xFF) : -1;
    }
    int read16(uint32_t a) override
    {
        log.push_back("r16 " + std::to_string(a));
        return mine(a) ? static_cast<int>(a & 0xFFFF) : -1;
    }
    bool write8(uint32_t a, uint8_t) override
    {
        log.push_back("w8 " + std::to_string(a));
        // True means the write was taken, false leaves it to the board.
        return mine(a);
    }
    bool write16(uint32_t a, uint16_t) override
    {
        log.push_back("w16 " + std::to_string(a));
        return mine(a);
    }
    void advance(int32_t cycles) override { advanced += cycles; }
};

} // namespace

TEST(Impact, BusExtensionIsAskedFirst)
{
    ImpactRig r;
    ImpactFakeExt ext;
    IMPACT& b = r.b();
    // The board holds a plain pointer to a local that is destroyed before the rig, so it is
    // cleared again at the end of the test.
    b.ext = &ext;
    struct Case {
        const char* name;
        std::function<uint32_t()> access;
        uint32_t value;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"ROM is never offered on reads", [&b] { return b.readByte(0x000010); }, 0xFF, {}},
        {"a byte read above the ROM", [&b] { return b.readByte(0x200034); }, 0x34, {"r8 2097204"}},
        {"a long read is two word reads",
         [&b] { return b.readLong(0x201000); },
         0x10001002,
         {"r16 2101248", "r16 2101250"}},
        {"declined: the board's RAM",
         [&b] {
             b.ram[5] = 0x66;
             return b.readByte(0x400005);
         },
         0x66,
         {"r8 4194309"}},
        {"every write is offered, ROM included",
         [&b] {
             b.writeByte(0x000010, 1);
             return b.rom[0x10];
         },
         0xFF,
         {"w8 16"}},
        {"a taken word write",
         [&b] {
             b.writeWord(0x200000, 0x1234);
             return 0u;
         },
         0,
         {"w16 2097152"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ext.log.clear();
        // The access runs here, so the log must be cleared before this line and compared after it.
        EXPECT_EQ(c.access(), c.value);
        EXPECT_EQ(ext.log, c.asked);
    }
    // The extension runs with every instruction the board executes.
    std::vector<uint8_t> prog(0x1000, 0);
    const uint8_t head[] = {0x00, 0x40, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x00};
    std::copy(std::begin(head), std::end(head), prog.begin());
    for (size_t a = 0x400; a < 0x800; a += 2)
        prog[a] = 0x4E, prog[a + 1] = 0x71; // NOP
    r.d->placeRoms({prog});
    r.d->hard_reset();
    const uint64_t before = b.cycles64;
    for (int i = 0; i < 10; ++i)
        r.d->step();
    // Compared with the board's own count rather than the number of steps, so the extension has to
    // receive the real length of each instruction.
    EXPECT_EQ(ext.advanced, static_cast<int64_t>(b.cycles64 - before));
    EXPECT_EQ(ext.advanced, 40) << "ten NOPs of 4 cycles";
    b.ext = nullptr;
}
