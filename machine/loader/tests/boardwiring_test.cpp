// Every landed board's configure function against the rows the machine host needs of it, and a
// machine that forgets its board reaching nothing of it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/mach2000.h"
#include "drivers/mpu3.h"
#include "drivers/space.h"
#include "drivers/tblackbox20.h"
#include "drivers/telectro20.h"
#include "drivers/tm1a.h"
#include "drivers/tmpu1.h"
#include "drivers/tmpu2.h"
#include "drivers/tmpu4.h"
#include "drivers/tmpu4classic.h"
#include "drivers/tscorpion1.h"
#include "drivers/tscorpion2.h"
#include "drivers/tscorpion2classic.h"
#include "drivers/tspace20.h"
#include "drivers/tsys83_20.h"
#include "drivers/tsys85.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadersupport.h"

namespace {

// A board's driver together with the wiring that points into it. Moving the unique_ptr leaves the
// driver at its address, so the pointers and callbacks in the wiring stay good when a Built is
// returned or handed on.
struct Built {
    std::unique_ptr<TSystem> driver;
    BoardWiring wiring;
};

// What a board must give: every board steps and runs at a clock rate; the rest depends on the
// board.
struct BoardCase {
    const char* name;
    // Builds a fresh board on each call. The matrix is the switch matrix the board is to read, and
    // the caller must keep it alive as long as the board; the MACH2000 rows ignore it.
    std::function<Built(uint8_t* matrix)> build;
    bool nvram;        // keeps an NVRAM the RAM file saves
    bool reelPosition; // reports reel positions itself (the others through the loader's reel bank)
    bool alpha;        // drives an alphanumeric display
    bool lampModel;    // shows its lamps through a lamp model (spACE's loader mirrors them)
    // The batch entry the loader gives the board, around the board's own step; none for a board
    // the loader only steps.
    std::function<void(MachineHost&, TSystem&, BoardWiring&)> batch;
    // Fills or mixes its sound itself (ELECTRO's node sounds go straight to the sound manager).
    bool ownSound = true;
};

// Makes the function that puts a batch entry into a wiring. The cast is not checked, so Driver
// must be the very type the row's build function makes. The entry keeps a plain pointer to the
// driver and is tied to the host it was made with, so it has to be given the host the board will
// be attached to.
template <class Driver, class Step> auto batchWith(Step step)
{
    return [step](MachineHost& host, TSystem& t, BoardWiring& w) {
        Driver* d = static_cast<Driver*>(&t);
        w.run.batch = batchOf(host, [d, step] { step(*d); });
    };
}
// Two ways to advance a machine by one step: through the driver itself, or through its board
// member. Being generic, each serves several driver types; a row must name the one that its class
// offers.
auto kStep = [](auto& d) { d.step(); };
auto kBoardStep = [](auto& d) { d.board.step(); };

// For drivers that take just these three arguments. TMACH2000E20 takes a list of strings as a
// fourth, so its row calls make_unique itself.
template <class Driver> std::unique_ptr<Driver> make()
{
    return std::make_unique<Driver>("game.", ".", nullptr);
}

// An endless loop for the boards whose configure function loads the program itself.
std::vector<uint8_t> idleRom(size_t size, uint16_t base)
{
    std::vector<uint8_t> image(size, 0x01);
    // A branch offset counts from the byte after the two-byte instruction, so 0xFE, which is -2,
    // leads back to the branch itself.
    image[0] = 0x20; // BRA *
    image[1] = 0xFE;
    // The last two bytes are the reset vector, high byte first. It lands at 0xFFFE only if base
    // plus size is 0x10000, as with 0x2000 bytes at 0xE000 or 0x4000 bytes at 0xC000; a caller has
    // to keep to that.
    image[size - 2] = static_cast<uint8_t>(base >> 8);
    image[size - 1] = static_cast<uint8_t>(base);
    return image;
}

// One row for each board. The values after the build function go by position: nvram, reelPosition,
// alpha, lampModel, batch and, where it differs from true, ownSound. Two neighbouring flags
// swapped by mistake still compile, so check a new row against the order in BoardCase.
const BoardCase kBoards[] = {
    {"spACE default",
     [](uint8_t* m) {
         auto d = make<TSPACE20>();
         // Static because the options carry a bare pointer to it: a local array would be gone once
         // the lambda returns, while the board lives on. Boards built from this row therefore
         // share the array, which stays zero here. The other rows with DIP switches do the same.
         static std::array<uint8_t, 2> dips{};
         Space20Options o;
         o.switchMatrix = m;
         o.dips = dips.data();
         o.romImages = {idleRom(0x8000, 0x8000)};
         // The wiring is made while d still owns the driver, since configuring needs the object;
         // only then are both moved out.
         BoardWiring w = configureSpace20(*d, o);
         return Built{std::move(d), std::move(w)};
     },
     true, true, true, true, batchWith<TSPACE20>(kStep)},
    {"MACH2000A",
     [](uint8_t*) {
         auto d = make<TMACH2000A20>();
         BoardWiring w = configureMach2000(*d, {});
         // Here the program goes in after configuring, through the driver, where other rows pass
         // it in the options.
         d->loadRomImages({idleRom(0x8000, 0x8000)});
         return Built{std::move(d), std::move(w)};
     },
     true, false, false, true, batchWith<TMACH2000A20>(kStep)},
    {"MACH2000E",
     [](uint8_t*) {
         auto d = std::make_unique<TMACH2000E20>("game.", ".", nullptr, std::vector<std::string>{});
         BoardWiring w = configureMach2000(*d, {});
         d->loadRomImages({idleRom(0x8000, 0x8000)});
         // This board takes a second program image, so both get the idle loop.
         d->loadSubRomImages({idleRom(0x8000, 0x8000)});
         return Built{std::move(d), std::move(w)};
     },
     true, false, false, true, batchWith<TMACH2000E20>(kStep)},
    {"MPU1",
     [](uint8_t* m) {
         auto d = make<TMPU1>();
         Mpu1Options o;
         o.switchMatrix = m;
         o.print = false;
         BoardWiring w = configureMpu1(*d, o);
         return Built{std::move(d), std::move(w)};
     },
     false, true, false, true, batchWith<TMPU1>(kStep)},
    {"MPU2",
     [](uint8_t* m) {
         auto d = std::make_unique<TMPU2_20>("game.", ".", nullptr);
         Mpu2Options o;
         o.switchMatrix = m;
         o.print = false;
         BoardWiring w = configureMpu2(*d, o);
         return Built{std::move(d), std::move(w)};
     },
     false, true, false, true, batchWith<TMPU2_20>(kStep)},
    {"MPU3",
     [](uint8_t* m) {
         auto d = make<TMPU3>();
         static std::array<uint8_t, 2> dips{};
         Mpu3Options o;
         // A 16 KB image, so its base must be 0xC000 to put the vector at the top of the address
         // space.
         o.romImages = {idleRom(0x4000, 0xC000)};
         o.switchMatrix = m;
         o.dips = dips.data();
         BoardWiring w = configureMpu3(*d, o);
         return Built{std::move(d), std::move(w)};
     },
     true, true, true, true, batchWith<TMPU3>(kBoardStep)},
    {"MPU4",
     [](uint8_t* m) {
         auto d = std::make_unique<TMPU4_20>("game.", ".", nullptr);
         Mpu4Options o;
         o.switchMatrix = m;
         o.printTags = false;
         BoardWiring w = configureMpu4(*d, o);
         return Built{std::move(d), std::move(w)};
     },
     true, true, true, true, batchWith<TMPU4_20>(kBoardStep)},
    {"MPU4 first generation",
     [](uint8_t* m) {
         auto d = make<TMPU4>();
         // The first-generation configure functions take the matrix as an argument of its own,
         // after options that are left at their defaults.
         BoardWiring w = configureMpu4Classic(*d, {}, m);
         return Built{std::move(d), std::move(w)};
     },
     true, true, true, true, batchWith<TMPU4>(kBoardStep)},
    {"SCORPION2 first generation",
     [](uint8_t* m) {
         auto d = make<TSCORPION2>();
         BoardWiring w = configureScorpion2Classic(*d, {}, m);
         return Built{std::move(d), std::move(w)};
     },
     true, true, true, false, batchWith<TSCORPION2>(kBoardStep)},
    {"BLACKBOX",
     [](uint8_t* m) {
         auto d = make<TBLACKBOX20>();
         BlackboxOptions o;
         o.romImages = {idleRom(0x2000, 0xE000)};
         o.switchMatrix = m;
         BoardWiring w = configureBlackbox(*d, o);
         return Built{std::move(d), std::move(w)};
     },
     true, true, false, true, batchWith<TBLACKBOX20>(kStep)},
    {"SYS83",
     [](uint8_t* m) {
         auto d = std::make_unique<TSYS83_20>("game.", ".", nullptr);
         static std::array<uint8_t, 2> dips{};
         Sys83Options o;
         o.romImages = {idleRom(0x2000, 0xE000)};
         o.switchMatrix = m;
         o.dips = dips.data();
         BoardWiring w = configureSys83(*d, o);
         return Built{std::move(d), std::move(w)};
     },
     true, true, true, true, batchWith<TSYS83_20>(kStep)},
    {"SYS85",
     [](uint8_t* m) {
         auto d = std::make_unique<TSYS85_20>("game.", ".", nullptr);
         Sys85Options o;
         o.switchMatrix = m;
         o.print = false;
         BoardWiring w = configureSys85(*d, o);
         return Built{std::move(d), std::move(w)};
     },
     true, false, true, true, batchWith<TSYS85_20>(kStep)},
    {"SCORPION1",
     [](uint8_t* m) {
         auto d = std::make_unique<TSCORPION1_20>("game.", ".", nullptr);
         Scorpion1Options o;
         o.switchMatrix = m;
         o.print = false;
         BoardWiring w = configureScorpion1(*d, o);
         return Built{std::move(d), std::move(w)};
     },
     true, true, true, true, batchWith<TSCORPION1_20>(kStep)},
    {"SCORPION2",
     [](uint8_t* m) {
         auto d = std::make_unique<TSCORPION2_20>("game.", ".", nullptr);
         // Six bytes of DIP switches here, where the other rows that pass an array have two.
         static std::array<uint8_t, 6> dips{};
         Scorpion2Options o;
         o.switchMatrix = m;
         o.dips = dips.data();
         o.print = false;
         BoardWiring w = configureScorpion2(*d, o);
         return Built{std::move(d), std::move(w)};
     },
     true, true, true, true, batchWith<TSCORPION2_20>(kStep)},
    {"M1A",
     [](uint8_t* m) {
         auto d = make<TM1A>();
         M1AOptions o;
         o.switchMatrix = m;
         o.print = false;
         BoardWiring w = configureM1A(*d, o);
         return Built{std::move(d), std::move(w)};
     },
     true, true, true, true, batchWith<TM1A>([](TM1A& d) { d.stepMachine(); })},
    {"spACE",
     [](uint8_t* m) {
         auto d = make<TSPACE>();
         static std::array<uint8_t, 2> dips{};
         SpaceOptions o;
         o.switchMatrix = m;
         o.dips = dips.data();
         o.loadNow = false;
         BoardWiring w = configureSpace(*d, o);
         return Built{std::move(d), std::move(w)};
     },
     true, true, true, false, batchWith<TSPACE>([](TSPACE& d) { d.board.step(); })},
    {"ELECTRO",
     [](uint8_t* m) {
         // The only row without a batch entry, so the batch test passes it over, and the only one
         // with ownSound false.
         auto d = make<TELECTRO20>();
         ElectroOptions o;
         o.switchMatrix = m;
         BoardWiring w = configureElectro(*d, o);
         return Built{std::move(d), std::move(w)};
     },
     false, true, false, true, nullptr, false},
};

// Every row of a wiring with whether it is set, so that a test can ask for none.
std::vector<std::pair<const char*, bool>> rowsOf(const BoardWiring& w)
{
    const auto& r = w.run;
    const auto& d = w.displays;
    const auto& o = w.outputs;
    const auto& i = w.inputs;
    const auto& p = w.persistence;
    // An array of pointers is one row: it counts as set as soon as one entry is not null.
    bool altAlpha = false;
    for (const uint8_t* a : d.altAlphaChars)
        altAlpha = altAlpha || a;
    // The list is kept by hand. A field added to BoardWiring is not checked after forgetBoard
    // until it gets a line here. "Set" means different from the resting value, which is mostly
    // null, zero or an empty function; coinBitMask rests at 255, so a forgotten board must bring
    // it back to 255 and not to 0.
    return {
        {"run.step", bool(r.step)},
        {"run.batch", bool(r.batch)},
        {"run.reset", bool(r.reset)},
        {"run.clockRate", r.clockRate != 0},
        {"run.sliceStart", bool(r.sliceStart)},
        {"run.stopRemainder", bool(r.stopRemainder)},
        {"run.clock", bool(r.clock)},
        {"run.deferred", bool(r.deferred)},
        {"run.minHold", bool(r.minHold)},
        {"run.romsLoaded", bool(r.romsLoaded)},
        {"run.bootAssist", bool(r.bootAssist)},
        {"run.bootAssistBusy", bool(r.bootAssistBusy)},
        {"displays.classicLamps", d.classicLamps != nullptr},
        {"displays.classicAlpha", d.classicAlpha != nullptr},
        {"displays.lamps", d.lamps != nullptr},
        {"displays.lampCount", d.lampCount != 0},
        {"displays.ledBlock", d.ledBlock != nullptr},
        {"displays.ledDigits", d.ledDigits != nullptr},
        {"displays.ledOn", d.ledOn != nullptr},
        {"displays.ledValue", d.ledValue != nullptr},
        {"displays.alphaChars", d.alphaChars != nullptr},
        {"displays.altAlphaChars", altAlpha},
        {"displays.secondAlphaChars", d.secondAlphaChars != nullptr},
        {"displays.secondAlphaChar", bool(d.secondAlphaChar)},
        {"displays.alphaChar", bool(d.alphaChar)},
        {"displays.alphaBrightness", bool(d.alphaBrightness)},
        {"displays.lampRoute", bool(d.lampRoute)},
        {"displays.videoFrame", bool(d.videoFrame)},
        {"displays.dotMatrix", bool(d.dotMatrix)},
        {"displays.videoQuery", bool(d.videoQuery)},
        {"displays.dualVideo", bool(d.dualVideo)},
        {"displays.astraMatrix", bool(d.astraMatrix)},
        {"displays.colourLed", bool(d.colourLed)},
        {"displays.maygayMatrix", bool(d.maygayMatrix)},
        {"displays.aceMatrix", bool(d.aceMatrix)},
        {"displays.ledRows", bool(d.ledRows)},
        {"displays.digitBytes", d.digitBytes != nullptr},
        {"displays.digitSegmentLevels", d.digitSegmentLevels != nullptr},
        {"outputs.bytes", o.bytes != nullptr},
        {"outputs.triacPort", o.triacPort != nullptr},
        {"outputs.aux1", bool(o.aux1)},
        {"outputs.aux2", bool(o.aux2)},
        {"outputs.meterLines", bool(o.meterLines)},
        {"inputs.coinSwitches", i.coinSwitches != nullptr},
        {"inputs.coinBitMask", i.coinBitMask != 255},
        {"inputs.keyLatch", i.keyLatch != nullptr},
        {"inputs.keySwitch", bool(i.keySwitch)},
        {"inputs.button", bool(i.button)},
        {"inputs.coin", bool(i.coin)},
        {"inputs.coinInsert", bool(i.coinInsert)},
        {"inputs.noteValidator", bool(i.noteValidator)},
        {"inputs.keypadColumn", bool(i.keypadColumn)},
        {"inputs.buttonEnabled", bool(i.buttonEnabled)},
        {"inputs.coinCode", bool(i.coinCode)},
        {"inputs.noteCode", bool(i.noteCode)},
        {"inputs.keypad", bool(i.keypad)},
        {"inputs.door", bool(i.door)},
        {"reels.position", bool(w.reels.position)},
        {"reels.steps", bool(w.reels.steps)},
        {"reels.drawPosition", bool(w.reels.drawPosition)},
        {"reels.configure", bool(w.reels.configure)},
        {"reels.device", bool(w.reels.device)},
        {"reels.state", bool(w.reels.state)},
        {"sound.mix", bool(w.sound.mix)},
        {"sound.fill", bool(w.sound.fill)},
        {"link.netId", bool(w.link.netId)},
        {"link.receive", bool(w.link.receive)},
        {"link.byte", bool(w.link.byte)},
        {"persistence.nvram", p.nvram != nullptr},
        {"persistence.nvramLength", p.nvramLength != 0},
        {"persistence.powerDown", bool(p.powerDown)},
        {"persistence.saveCompanions", bool(p.saveCompanions)},
        {"persistence.ramFileTail", p.ramFileTail},
        {"persistence.clearNvramOnFreshStart", p.clearNvramOnFreshStart},
        {"persistence.ramFileOlderLength", p.ramFileOlderLength != 0},
        {"persistence.machineSeconds", bool(p.machineSeconds)},
        {"status.line", bool(w.status.line)},
        {"status.debug", bool(w.status.debug)},
        {"messages", !w.messages.empty()},
    };
}

// Looks only at the wiring and runs no step, so it shows which rows are filled and not that they
// work. A failure in either direction counts: a row that appears on a board listed without it
// fails too.
TEST(BoardWiring, EveryLandedBoardGivesTheRowsTheHostNeeds)
{
    for (const BoardCase& c : kBoards) {
        SCOPED_TRACE(c.name);
        // Declared before the board that points to it, so it is destroyed after the board.
        std::array<uint8_t, 32> matrix{};
        Built b = c.build(matrix.data());
        const BoardWiring& w = b.wiring;
        EXPECT_TRUE(w.run.step);
        EXPECT_GT(w.run.clockRate, 0);
        EXPECT_EQ(w.displays.lamps != nullptr, c.lampModel);
        EXPECT_EQ(w.displays.lampCount > 0, c.lampModel);
        // Either way of giving sound is enough; only a board with neither counts as having none of
        // its own.
        EXPECT_EQ(w.sound.mix || w.sound.fill, c.ownSound);
        EXPECT_EQ(w.persistence.nvram != nullptr, c.nvram);
        EXPECT_EQ(w.persistence.nvramLength > 0, c.nvram);
        EXPECT_EQ(static_cast<bool>(w.reels.position), c.reelPosition);
        EXPECT_EQ(static_cast<bool>(w.displays.alphaChar), c.alpha);
    }
}

// Attaches each board, takes it away again and asks for every listed row to be back at rest. A row
// left behind would point into a driver that no longer belongs to the machine.
TEST(BoardWiring, AMachineThatForgetsItsBoardReachesNothingOfIt)
{
    for (const BoardCase& c : kBoards) {
        SCOPED_TRACE(c.name);
        MachineContext ctx;
        MachineHost& host = ctx.host();
        // The host's own matrix, as the board is going to be attached to this host.
        Built b = c.build(host.matrix());
        // Read now because the wiring is moved away in the next statement.
        const int32_t rate = b.wiring.run.clockRate;
        host.attachBoard(std::move(b.driver), std::move(b.wiring));
        EXPECT_EQ(host.cyclesPerSecond, rate);
        // Shows that the board really was attached; otherwise the empty rows below would prove
        // nothing.
        EXPECT_TRUE(host.board.run.step);
        host.forgetBoard();
        for (const auto& [row, set] : rowsOf(host.board))
            EXPECT_FALSE(set) << row;
        // With the rows gone the host itself has to answer, and it must give 0 and not call an
        // empty function.
        EXPECT_EQ(host.lampLevel(0), 0);
        EXPECT_EQ(host.reelPosition(0), 0);
    }
}

// The batch entry and the step row leave the machine in the same state, slice for slice.
TEST(BoardWiring, TheBatchEntryRunsAsTheStepRowDoes)
{
    for (const BoardCase& c : kBoards) {
        if (!c.batch)
            continue;
        SCOPED_TRACE(c.name);
        // Two separate machines, so nothing one does can reach the other through its host. The
        // first gets the batch entry, the second is left with the step row.
        MachineContext batched, stepped;
        std::array<MachineHost*, 2> hosts{&batched.host(), &stepped.host()};
        for (MachineHost* h : hosts) {
            Built b = c.build(h->matrix());
            // Must come before the moves below, while the driver and the wiring are still in b.
            // The pointer taken here stays good because the move to the host does not change the
            // driver's address.
            if (h == hosts[0])
                c.batch(*h, *b.driver, b.wiring);
            // Both drivers get the same reset before they are attached, so they start alike and a
            // later difference comes from the way they are run.
            b.driver->hard_reset();
            h->attachBoard(std::move(b.driver), std::move(b.wiring));
        }
        // If the second host had a batch entry as well, the test would compare the batch run with
        // itself.
        ASSERT_TRUE(hosts[0]->board.run.batch);
        ASSERT_FALSE(hosts[1]->board.run.batch);
        // Twenty slices of 10000 cycles, 200000 in all. The totals are compared after each slice,
        // so the first one that drifts ends the test and its number is printed; a later slice
        // might otherwise even the difference out.
        for (int slice = 0; slice < 20; ++slice) {
            for (MachineHost* h : hosts)
                h->runSlice(10000);
            ASSERT_EQ(hosts[0]->totalCycles(), hosts[1]->totalCycles()) << slice;
        }
        // Compares the triac outputs each host gathered over the whole run, which equal cycle
        // counts alone would not show.
        EXPECT_EQ(hosts[0]->readTriacSeen(), hosts[1]->readTriacSeen());
        // Counts the addresses that differ, so a mismatch gives one failure with a number and not
        // up to 65536 of them. The index is 32 bits wide because a 16-bit one would wrap to 0
        // before reaching 0x10000 and the loop would not end.
        int differ = 0;
        for (uint32_t a = 0; a < 0x10000; ++a)
            differ += hosts[0]->peekByte(a) != hosts[1]->peekByte(a);
        EXPECT_EQ(differ, 0);
    }
}

} // namespace
