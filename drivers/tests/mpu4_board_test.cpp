// The MPU4 board's memory map, banking, step timing and interrupts, driven by small 6809
// programs assembled in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/buswatch.h"
#include "drivers/mpu4.h"
#include "drivers/mpu4rom.h"
#include "tools/asm6809.h"

namespace {

// Assembles the source and returns the bytes from base to base + size. Assembly errors are
// reported as test failures but do not stop the test, so a later failed check may only be their
// consequence.
std::vector<uint8_t> assembleImage(const std::string& src, uint32_t base, uint32_t size)
{
    const asm6809::Result r = asm6809::assemble(src);
    for (const auto& e : r.errors)
        ADD_FAILURE() << "line " << e.line << ": " << e.message;
    return r.image(base, size);
}

// A wired board running a 32 KiB program at 0x8000-0xFFFF.
struct Rig {
    std::unique_ptr<MPU4_20> b = std::make_unique<MPU4_20>();
    // The board gets this counter's address and adds its cycles to it, so a rig must stay where it
    // was built.
    uint32_t total = 0;

    explicit Rig(const std::string& src, int pageCfg = 0)
    {
        // The order matters: reset reads its start address from the loaded ROM and picks the bank
        // from pageCfg, so both must be in place before it.
        b->wire(&total);
        b->loadRomImages({assembleImage(src, 0x8000, 0x8000)});
        b->pageCfg = pageCfg;
        b->reset();
    }
    // Adds up the cycles that the steps report, including interrupt entry carried over, and may
    // end a few cycles past the target.
    void run(uint64_t cycles)
    {
        uint64_t done = 0;
        while (done < cycles)
            done += static_cast<uint64_t>(b->step());
    }
};

// Sets the stack and spins. The 6809 comes out of reset with its interrupts masked and this
// program never unmasks them, so the tests using it see no handler run.
const char* kIdle = R"(
        org $8000
start   lds #$07F0
loop    bra loop
        org $FFFE
        fdb start
)";

} // namespace

TEST(Mpu4Timing, PtmTimerOneInterruptRate)
{
    // Timer 1 in continuous mode with a latch of 1719 underflows once a millisecond.
    Rig rig(R"(
        org $8000
start   lds #$07F0
        clr $0100
        clr $0101
        ldd #1719
        std $0902            ; timer 1 latch
        lda #$01
        sta $0901            ; CR2: register 0 is CR1
        lda #$42
        sta $0900            ; CR1: internal clock, interrupt enabled, out of reset
        andcc #$EF
loop    bra loop
irq     lda $0901            ; status, then the counter clears the flag
        lda $0902
        ldx $0100
        leax 1,x
        stx $0100
        rti
        org $FFF8
        fdb irq
        org $FFFE
        fdb start
)");
    // A latch of 1719 takes 1720 cycles to underflow, so 1,720,000 cycles hold 1000 periods. The
    // few instructions of set-up account for the tolerance of one.
    rig.run(1720000);
    const int count = (rig.b->memory[0x100] << 8) | rig.b->memory[0x101];
    EXPECT_NEAR(count, 1000, 1);
    // The handler's count must equal the board's. The timer's flag is cleared by reading the
    // status and then the counter; left set, it would enter the handler again straight after RTI.
    EXPECT_EQ(rig.b->irqs, count);
    EXPECT_GE(rig.total, 1720000u);
}

TEST(Mpu4Timing, AcSenseTogglesEvery17200Cycles)
{
    struct Case {
        const char* name;
        int lvd;
        int toggles;
    };
    const Case cases[] = {{"mains sense", 0, 10}, {"sense held", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(kIdle);
        rig.b->lvdType = c.lvd;
        uint64_t t = 0, lastEdge = 0;
        int edges = 0;
        uint8_t level = rig.b->ic4.ca1;
        // The extra 100 cycles leave room for an early first edge: ten more at 17,200 cycles apart
        // then still fit within 172,100.
        while (t < 17200 * 10 + 100) {
            t += static_cast<uint64_t>(rig.b->step());
            if (rig.b->ic4.ca1 != level) {
                level = rig.b->ic4.ca1;
                // The first edge has no earlier one to be measured from. Later gaps may be off by
                // a few cycles because an edge is seen when an instruction ends.
                if (edges > 0) {
                    EXPECT_NEAR(static_cast<double>(t - lastEdge), 17200.0, 8.0);
                }
                lastEdge = t;
                ++edges;
            }
        }
        // With mains sense the first edge comes on top of the ten toggles, giving 11; with the
        // sense held it is 0 + 1 - 1 = 0.
        EXPECT_EQ(edges, c.toggles + 1 - (c.lvd ? 1 : 0));
    }
}

TEST(Mpu4Timing, InterruptHeldByMaskAndCarriedIntoNextStep)
{
    Rig rig(R"(
        org $8000
start   lds #$07F0
        orcc #$10
        nop
        nop
        andcc #$EF
        nop
loop    bra loop
irq     rti
        org $FFF8
        fdb irq
        org $FFFE
        fdb start
)");
    rig.b->step();           // lds
    rig.b->step();           // orcc
    // The request is set by hand with no PIA behind it, so it stays until the test clears it.
    rig.b->piaIrq = 1u << 6; // a PIA request held by the I bit
    rig.b->step();           // nop
    EXPECT_EQ(rig.b->irqs, 0);
    rig.b->step(); // nop
    rig.b->step(); // andcc: the request is taken after it
    EXPECT_EQ(rig.b->irqs, 1);
    // Entering an IRQ costs the 6809 19 cycles. They are not part of the step that took it but are
    // added to the next one.
    EXPECT_EQ(rig.b->irqCarry, 19);
    const uint16_t irqAddr = static_cast<uint16_t>(rig.b->pc);
    EXPECT_EQ(rig.b->readWord(0xFFF8), irqAddr);
    rig.b->piaIrq = 0;
    // The RTI's own 6 or 15 cycles plus the 19 carried from the entry.
    const int32_t c = rig.b->step();
    // An IRQ stacks the full register set, so RTI takes its long form of 15 cycles and the step
    // reports 34 in all.
    EXPECT_EQ(c, 19 + 15);
    EXPECT_EQ(rig.b->irqCarry, 0);
}

TEST(Mpu4Timing, VideoModeSendsBoardInterruptsToFirq)
{
    Rig rig(R"(
        org $C000            ; video RAM covers 0x4000-0xBFFF
start   lds #$07F0
        andcc #$AF
loop    bra loop
firq    rti
irq     rti
        org $FFF6
        fdb firq
        fdb irq
        org $FFFE
        fdb start
)");
    // Set after the rig's reset. The program's ANDCC #$AF opens both the IRQ and FIRQ masks, so
    // the vector taken shows where the board sends the request and not which mask was open.
    rig.b->videoMode = 1;
    rig.b->step();
    rig.b->step();
    rig.b->piaIrq = 1u << 6;
    rig.b->step();
    EXPECT_EQ(rig.b->pc, rig.b->readWord(0xFFF6));
    // A FIRQ stacks just the program counter and condition codes, hence 10 cycles where an IRQ has
    // 19.
    EXPECT_EQ(rig.b->irqCarry, 10);
}

TEST(Mpu4Memory, BanksShowTheirSignatures)
{
    // Eight 64 KiB banks, each with the program in its top half and its number at 0x1000.
    const std::vector<uint8_t> code = assembleImage(R"(
        org $8000
start   lds #$07F0
        ldx #$0200
        clrb
next    tfr b,a
        anda #3
        sta $0850
        tfr b,a
        lsra
        lsra
        sta $0878
        lda $1000
        sta ,x+
        incb
        cmpb #8
        bne next
loop    bra loop
        org $FFFE
        fdb start
)",
                                                    0x8000, 0x8000);
    std::vector<uint8_t> rom(0x80000, 0xFF);
    for (uint32_t bank = 0; bank < 8; ++bank) {
        // A bank switch replaces the ROM under the running program, so each bank needs the same
        // code at the same place for the next instruction to be there.
        std::copy(code.begin(), code.end(), rom.begin() + bank * 0x10000 + 0x8000);
        rom[bank * 0x10000 + 0x1000] = static_cast<uint8_t>(0xA0 + bank);
    }
    auto b = std::make_unique<MPU4_20>();
    uint32_t total = 0;
    b->wire(&total);
    EXPECT_EQ(b->loadRomImages({rom}), 0x80000u);
    b->reset();
    EXPECT_EQ(b->addrMask, 0x7FFFFu);
    // The loop is 12 instructions and runs eight times, so 400 steps leave plenty over.
    for (int i = 0; i < 400; ++i)
        b->step();
    for (int bank = 0; bank < 8; ++bank)
        EXPECT_EQ(b->memory[0x200 + static_cast<size_t>(bank)], 0xA0 + bank) << "bank " << bank;
}

TEST(Mpu4Memory, BankRegisters)
{
    Rig rig(kIdle);
    MPU4_20& b = *rig.b;
    b.page = 4;
    // 0x0858 reaches the same register as 0x0850. It sets just the low two bits of the bank: 5 & 3
    // = 1, joined to the 4 already there, makes 5. The whole byte is kept for reading back.
    b.write(0x0858, 0x05);
    EXPECT_EQ(b.page, 5);
    EXPECT_EQ(b.last850, 0x05);
    EXPECT_EQ(b.read(0x0850), 0x05);
    b.write(0x0878, 0x01);
    EXPECT_EQ(b.page, 5);
    // The odd addresses beside the bank registers are decoded, so they count as mapped, but they
    // change no bank bits.
    b.write(0x0879, 0x00);
    b.write(0x0851, 0x02);
    EXPECT_EQ(b.page, 5);
    EXPECT_EQ(b.unmappedWrites, 0);

    b.pageCfg = 1; // bank follows the sound PIA's CB2 instead
    b.write(0x0850, 0x00);
    EXPECT_EQ(b.page, 5);
    // Control value 0x38 drives CB2 high and 0x30 drives it low. The line sets the whole bank, so
    // page goes from 5 to 1, with nothing left of the old upper bit.
    b.write(0x0883, 0x38); // CB2 manual output high
    EXPECT_EQ(b.page, 1);
    b.write(0x0883, 0x30);
    EXPECT_EQ(b.page, 0);
}

TEST(Mpu4Memory, ResetBankByConfiguration)
{
    struct Case {
        int cfg;
        uint8_t before, after;
    };
    const Case cases[] = {{0, 3, 0}, {1, 3, 1}, {2, 3, 1}, {3, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cfg);
        Rig rig(kIdle);
        rig.b->pageCfg = c.cfg;
        // Starting from bank 3 tells a configuration that sets the bank from one that leaves it: 0
        // goes to bank 0, 1 and 2 to bank 1, and 3 keeps what was there.
        rig.b->page = c.before;
        rig.b->reset();
        EXPECT_EQ(rig.b->page, c.after);
    }
}

TEST(Mpu4Memory, RomMaskAndPlacement)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> sizes;
        uint32_t romSize;
        uint32_t mask;
        uint32_t firstAt; // where the last listed file starts
    };
    // Images under 64 KiB are placed to end at 0x10000, so the vectors are in reach. Whole banks
    // use size - 1 as the mask; 0x18000 is rounded up to two banks first. In the last row 0x90000
    // bytes are cut to 0x80000.
    const Case cases[] = {
        {"two small files end at 64 KiB", {0x4000, 0x4000}, 0x8000, 0xFFFF, 0x8000},
        {"one 64 KiB file", {0x10000}, 0x10000, 0xFFFF, 0},
        {"three banks", {0x30000}, 0x30000, 0x2FFFF, 0},
        {"odd size rounds the mask up", {0x18000}, 0x18000, 0x1FFFF, 0},
        {"over 512 KiB is cut", {0x50000, 0x40000}, 0x80000, 0x7FFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = std::make_unique<MPU4_20>();
        std::vector<std::vector<uint8_t>> files;
        // File i is filled with 0x11 * (i + 1), so the last one listed is known by 0x11 times the
        // number of files.
        for (size_t i = 0; i < c.sizes.size(); ++i)
            files.emplace_back(c.sizes[i], static_cast<uint8_t>(0x11 * (i + 1)));
        EXPECT_EQ(b->loadRomImages(files), c.romSize);
        b->reset();
        EXPECT_EQ(b->addrMask, c.mask);
        EXPECT_EQ(b->memory[c.firstAt], static_cast<uint8_t>(0x11 * c.sizes.size()));
    }
    // Two 0x4000 files A then B: B is read first at 0x8000, A follows at 0xC000.
    auto b = std::make_unique<MPU4_20>();
    b->loadRomImages({std::vector<uint8_t>(0x4000, 0xAA), std::vector<uint8_t>(0x4000, 0xBB)});
    EXPECT_EQ(b->memory[0x8000], 0xBB);
    EXPECT_EQ(b->memory[0xC000], 0xAA);
    EXPECT_EQ(b->memory[0xFFFF], 0xAA);
}

TEST(Mpu4Memory, OddSizedRomNeverReadsRam)
{
    // 96 KiB: with the plain size - 1 mask, bank 0 address 0x8000 would land on RAM index 0.
    auto b = std::make_unique<MPU4_20>();
    std::vector<uint8_t> rom(0x18000, 0x5A);
    b->loadRomImages({rom});
    b->reset();
    // Puts a value in RAM that differs from the ROM fill, so a ROM read that folds onto index 0 is
    // noticed: 0x8000 & 0x17FFF is 0, whereas 0x8000 & 0x1FFFF stays 0x8000.
    b->memory[0] = 0x00; // RAM
    EXPECT_EQ(b->read(0x8000), 0x5A);
    b->page = 1;
    EXPECT_EQ(b->read(0x2000), 0x5A);
}

TEST(Mpu4Memory, DecodeEdges)
{
    Rig rig(kIdle);
    MPU4_20& b = *rig.b;
    EXPECT_EQ(b.read(0x0FFF), 0);
    EXPECT_EQ(b.read(0x0840), 0);
    EXPECT_EQ(b.unmappedReads, 2);
    b.write(0x0FFF, 1);
    b.write(0x0840, 1);
    b.write(0x9000, 1); // ROM
    EXPECT_EQ(b.unmappedWrites, 3);

    // The size is changed without loading a file, and reset works out the mask again as 0x2FFFF.
    // Bank 3 then folds onto bank 2: 0x32000 & 0x2FFFF is 0x22000.
    b.romSize = 0x30000;
    b.reset();
    b.page = 3;
    b.memory[0x22000] = 0x77;
    EXPECT_EQ(b.read(0x2000), 0x77);
    EXPECT_EQ(b.peek(0x2000, 3), 0x77);

    // Video RAM only in video mode.
    b.write(0x5000, 0x42);
    EXPECT_EQ(b.unmappedWrites, 4);
    b.videoMode = 1;
    b.write(0x5000, 0x42);
    // Video RAM starts at 0x4000 for the processor and at 0x80000 in memory, after the ROM area,
    // so 0x5000 lands at 0x81000.
    EXPECT_EQ(b.memory[0x81000], 0x42);
    EXPECT_EQ(b.read(0x5000), 0x42);

    // The debugger's poke ignores the mask but not the array's end.
    b.videoMode = 0;
    b.page = 7;
    b.poke(0x1000, 0x99);
    // Bank 7 with offset 0x1000 is stored at 0x71000. A read by the processor would be folded by
    // the mask to 0x21000.
    EXPECT_EQ(b.memory[0x71000], 0x99);
    b.poke(0x0900, 0x12);
    b.poke(0x0100, 0x34);
    EXPECT_EQ(b.memory[0x0100], 0x34);
    EXPECT_EQ(b.peek(0x0900, 0), 0);
}

namespace {

// An expansion that claims 0x3000 and also, for reads, the whole RAM range, so a test can tell
// whether RAM or the expansion is asked first. A read of -1 or a write of false means that the
// address is not claimed and the board decodes it.
struct TestExt final : MPU4BusExt {
    int32_t read(uint16_t a) override { return a == 0x3000 ? 0x80 : (a < 0x0800 ? 0x80 : -1); }
    bool write(uint16_t a, uint8_t v) override
    {
        if (a != 0x3000)
            return false;
        last = v;
        return true;
    }
    int32_t peek(uint16_t a) override { return read(a); }
    // -1 lies outside the byte range, so it cannot be mistaken for a written value.
    int last = -1;
};

} // namespace

TEST(Mpu4Memory, ExpansionSeesAccessesAboveRam)
{
    Rig rig(kIdle);
    TestExt ext;
    rig.b->ext = &ext;
    // The expansion would answer 0x80 here, so reading 0x12 proves that RAM is looked up before
    // it.
    rig.b->memory[0x100] = 0x12;
    EXPECT_EQ(rig.b->read(0x0100), 0x12); // RAM first
    EXPECT_EQ(rig.b->read(0x3000), 0x80);
    rig.b->write(0x3000, 0x21);
    EXPECT_EQ(ext.last, 0x21);
    rig.b->poke(0x3000, 0x22);
    EXPECT_EQ(ext.last, 0x22);
    EXPECT_EQ(rig.b->read(0x0B01), 0); // falls through to the board's decode
}

TEST(Mpu4Memory, BusWatchSeesEveryAccess)
{
    // Static so that the callback can reach them without a capture, and set back to zero in case
    // the test is run more than once in a process.
    static int reads = 0, writes = 0;
    reads = writes = 0;
    Rig rig(kIdle); // its reset reads the vector before anything watches
    // The watch is global to the process. It is saved here and put back at the end, or later tests
    // would call this test's callback.
    const BusWatch saved = vorn::busWatch;
    vorn::busWatch.readWatch = {1, 0};
    vorn::busWatch.writeWatch = {1, 0};
    vorn::busWatch.callback = [](int cpu, bool write, int size, uint32_t, uint32_t, uint32_t, bool port) {
        EXPECT_EQ(cpu, 0);
        EXPECT_EQ(size, 1);
        EXPECT_FALSE(port);
        (write ? writes : reads)++;
    };
    // LDS immediate has a two-byte opcode and a two-byte operand, and the watch counts fetches
    // like any other read.
    rig.b->step(); // lds #: four bytes fetched
    EXPECT_EQ(reads, 4);
    rig.b->write(0x0100, 1);
    EXPECT_EQ(writes, 1);
    // The flag of a direction alone decides: nothing is reported while it is 0.
    vorn::busWatch.readWatch = {0, 1};
    vorn::busWatch.writeWatch = {0, 1};
    rig.b->write(0x0100, 2);
    (void)rig.b->read(0x0100);
    EXPECT_EQ(reads, 4);
    EXPECT_EQ(writes, 1);
    vorn::busWatch = saved;
}

TEST(Mpu4Rom, DescramblingTableDefaultsToTheIdentity)
{
    // Sixteen bytes longer than 64 KiB, to show that bytes past the first bank are left alone.
    std::vector<uint8_t> image(0x10010);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 13);
    EXPECT_TRUE(mpu4DescrambleIsIdentity());
    std::vector<uint8_t> t0 = image, t1 = image, t2 = image;
    mpu4Descramble(t0, 0);
    mpu4Descramble(t1, 1);
    mpu4Descramble(t2, 2);
    EXPECT_EQ(t0, image);
    EXPECT_EQ(t1, image);
    // Mode 2 does what mode 1 does and then inverts the byte, so it changes the image even while
    // the table is the identity.
    for (size_t i = 0; i < 0x10000; ++i)
        ASSERT_EQ(t2[i], static_cast<uint8_t>(t1[i] ^ 0xFF)) << i;
    EXPECT_EQ(t2[0x10000], image[0x10000]); // only the first 64 KiB
}

// The processor reads RAM and ROM through plain pages: each mapped page must read what the board's
// decode reads, in every bank and configuration, and I/O must stay on the decode.
TEST(Mpu4Memory, ReadPagesReadWhatTheDecodeReads)
{
    struct Case {
        const char* name;
        uint32_t romSize;
        uint8_t page;
        int32_t videoMode;
        bool expansion;
    };
    const Case cases[] = {
        {"one bank", 0x10000, 0, 0, false},        {"bank 5 of eight", 0x80000, 5, 0, false},
        {"bank 2 of three", 0x30000, 2, 0, false}, {"odd size, bank 1", 0x18000, 1, 0, false},
        {"video RAM", 0x20000, 1, 1, false},       {"expansion", 0x20000, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = std::make_unique<MPU4_20>();
        std::vector<uint8_t> rom(c.romSize);
        // The bank number has to be added in: 0x10000 * 7 has a low byte of zero, so without it
        // the banks would be identical and a wrong bank would go unnoticed.
        for (size_t i = 0; i < rom.size(); ++i)
            rom[i] = static_cast<uint8_t>(i * 7 + (i >> 16));
        b->loadRomImages({rom});
        b->reset();
        for (uint32_t i = 0; i < MPU4_20::kRamSize; ++i)
            b->memory[i] = static_cast<uint8_t>(i ^ 0x5A);
        for (uint32_t i = 0; i < 0x8000; ++i)
            b->memory[MPU4_20::kVram + i] = static_cast<uint8_t>(i * 3);
        TestExt ext;
        b->ext = c.expansion ? &ext : nullptr;
        b->page = c.page;
        b->videoMode = c.videoMode;
        // The bank, video mode and expansion were set directly and no step has run, so the page
        // table has to be rebuilt by hand.
        b->mapReadPages();
        int mapped = 0;
        for (uint32_t a = 0; a < 0x10000; ++a) {
            // There is one entry for 256 addresses. A null entry sends the read through the
            // board's decode, which I/O needs because its reads can have effects.
            const uint8_t* page = b->readPageTable[a >> 8];
            if (a >= MPU4_20::kRamSize && a < 0x1000)
                ASSERT_EQ(page, nullptr) << std::hex << a;
            if (!page)
                continue;
            ++mapped;
            ASSERT_EQ(page[a & 0xFF], b->readMemory(static_cast<uint16_t>(a))) << std::hex << a;
        }
        // Without an expansion the 0x800 bytes of I/O are the one gap. With one fitted, it must be
        // offered the reads above RAM, so the 0x800 bytes of RAM are left.
        EXPECT_EQ(mapped, c.expansion ? 0x800 : 0x10000 - 0x800) << "all of RAM and ROM, or RAM alone";
    }
}

// A program reading ROM, the video RAM and an expansion's address: whatever moves the map between
// steps (the debugger's bank register, the video mode, an expansion fitted) shows at once.
TEST(Mpu4Memory, ReadPagesFollowTheBoardBetweenSteps)
{
    const std::vector<uint8_t> code = assembleImage(R"(
        org $C000
start   lds #$07F0
loop    lda $2000
        sta $10
        lda $3000
        sta $11
        lda $5000
        sta $12
        bra loop
        org $FFFE
        fdb start
)",
                                                    0xC000, 0x4000);
    std::vector<uint8_t> rom(0x20000, 0);
    for (uint32_t bank = 0; bank < 2; ++bank) {
        std::copy(code.begin(), code.end(), rom.begin() + bank * 0x10000 + 0xC000);
        // The byte at 0x2000 differs between the banks, while those at 0x3000 and 0x5000 are the
        // same in both, so a result shows which part of the map moved.
        rom[bank * 0x10000 + 0x2000] = static_cast<uint8_t>(0xB0 + bank);
        rom[bank * 0x10000 + 0x3000] = 0x30;
        rom[bank * 0x10000 + 0x5000] = 0x50;
    }
    auto b = std::make_unique<MPU4_20>();
    uint32_t total = 0;
    b->wire(&total);
    b->loadRomImages({rom});
    b->reset();
    b->memory[MPU4_20::kVram + 0x1000] = 0x5A;
    TestExt ext;
    // The program's loop is seven instructions, so 40 steps refresh the three results several
    // times after a change; none can be left from the earlier map.
    const auto run = [&b] {
        for (int i = 0; i < 40; ++i)
            b->step();
        return std::array<int, 3>{b->memory[0x10], b->memory[0x11], b->memory[0x12]};
    };
    EXPECT_EQ(run(), (std::array<int, 3>{0xB0, 0x30, 0x50}));
    b->page = 1;
    EXPECT_EQ(run(), (std::array<int, 3>{0xB1, 0x30, 0x50}));
    b->videoMode = 1;
    EXPECT_EQ(run(), (std::array<int, 3>{0xB1, 0x30, 0x5A}));
    b->videoMode = 0;
    b->ext = &ext;
    // The expansion claims 0x3000 alone among the addresses read here, so 0x2000 and 0x5000 still
    // come from ROM.
    EXPECT_EQ(run(), (std::array<int, 3>{0xB1, 0x80, 0x50}));
    b->ext = nullptr;
    b->page = 0;
    EXPECT_EQ(run(), (std::array<int, 3>{0xB0, 0x30, 0x50}));
}

// Reads take the plain pages while no one watches; a watch armed between steps sees the very next
// instruction's reads, and the pages come back once it is disarmed.
TEST(Mpu4Memory, BusWatchArmedWhileRunningSeesTheNextReads)
{
    static std::vector<uint32_t> seen;
    seen.clear();
    Rig rig(R"(
        org $8000
start   lds #$07F0
loop    lda $0123
        bra loop
        org $FFFE
        fdb start
)");
    rig.run(100);
    ASSERT_NE(rig.b->readPages, nullptr) << "the pages are in use";
    const BusWatch saved = vorn::busWatch;
    vorn::busWatch.readWatch = {1, 0};
    vorn::busWatch.callback = [](int, bool write, int, uint32_t address, uint32_t, uint32_t, bool) {
        if (!write)
            seen.push_back(address);
    };
    // One pass of the loop is 8 cycles, 5 for the LDA and 3 for the branch, so 40 cycles read the
    // address about five times.
    rig.run(40);
    vorn::busWatch = saved;
    EXPECT_NE(std::count(seen.begin(), seen.end(), 0x0123u), 0) << "the RAM read";
    // LDS takes four bytes from 0x8000, so the loop's LDA opcode is at 0x8004. Fetches must also
    // leave the pages while a watch is armed.
    EXPECT_NE(std::count(seen.begin(), seen.end(), 0x8004u), 0) << "the opcode fetch from ROM";
    // The choice between the pages and the decode is made again in a step, so one step after the
    // watch is restored brings the pages back.
    rig.b->step();
    EXPECT_EQ(rig.b->readPages, rig.b->readPageTable.data());
}
