// The generated driver visitors of M1A, MPU1, MPU2, MPU3, SCORPION1, SCORPION2 (with its video variant),
// SYS83, SYS85, SYS5 (with its video variant), GUAB and the seven early Z80 machines: each machine
// runs its own test program to some cycle count, is saved and loaded over a fresh machine of its
// kind, and both run on in step; each field list is the committed one.
#include "base/diagswitch.h"
#include "base/testsupport/tools.h"
#include "drivers/acez80.h"
#include "drivers/leastz80.h"
#include "drivers/mach2000.h"
#include "drivers/mpu3.h"
#include "drivers/tcoinmaster20.h"
#include "drivers/tecoin20.h"
#include "drivers/tests/bytelanes.h"
#include "drivers/tguab.h"
#include "drivers/tigtsplus.h"
#include "drivers/tm1a.h"
#include "drivers/tmaygaym2.h"
#include "drivers/tmpu1.h"
#include "drivers/tmpu2.h"
#include "drivers/tphoenix.h"
#include "drivers/tscorpion1.h"
#include "drivers/tscorpion2.h"
#include "drivers/tscorpion2v.h"
#include "drivers/tspace20.h"
#include "drivers/tsys1_20.h"
#include "drivers/tsys5.h"
#include "drivers/tsys5v.h"
#include "drivers/tsys83_20.h"
#include "drivers/tsys85.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"
#include "sound/core/sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Returns the whole file as bytes. A file that cannot be opened yields an empty vector, the same
// result as a build without STATE_TEST_PROGRAMS, so callers have one test for both cases: empty
// means the programs were not assembled, and they then skip or, under CI, fail.
std::vector<uint8_t> roundTripProgram(const std::string& name)
{
#ifdef STATE_TEST_PROGRAMS
    std::ifstream in(std::string(STATE_TEST_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

// The rigs share a shape that the templates further down rely on: kName for the expected class
// name and the field list file, kProgram for the test program, d for the driver, and step() for
// one step of the machine. Two members are optional and are looked for at compile time: corrupt(),
// which puts a value out of range into the machine, and kLargestEntry, which raises the size limit
// for a saved entry.
struct Mpu2RoundTripRig {
    static constexpr const char* kName = "TMPU2_20";
    static constexpr const char* kProgram = "mpu2prog.bin";
    // The options take a bare pointer to this array, so the rig owns it and declares it ahead of
    // the driver: members are destroyed in reverse order, and the array is still there while the
    // driver goes.
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TMPU2_20> d = std::make_unique<TMPU2_20>("game.", ".", nullptr);
    BoardWiring w;
    Mpu2RoundTripRig()
    {
        Mpu2Options o;
        o.switchMatrix = matrix.data();
        o.print = false;
        w = configureMpu2(*d, o);
        // The list is positional: a 2 KiB image of one repeated byte comes first and the test
        // program second. Swapping them would put the program in the other ROM's place.
        d->loadRomImages({std::vector<uint8_t>(0x800, 0x01), roundTripProgram(kProgram)});
        // The reset comes last, after the wiring and the ROM images, so that the first step starts
        // from the program just loaded.
        d->hard_reset();
    }
    void step() { w.run.step(); }
};

struct Sys83RoundTripRig {
    static constexpr const char* kName = "TSYS83_20";
    static constexpr const char* kProgram = "sys83prog.bin";
    std::array<uint8_t, 32> matrix{};
    std::array<uint8_t, 2> dips{};
    std::unique_ptr<TSYS83_20> d = std::make_unique<TSYS83_20>("game.", ".", nullptr);
    BoardWiring w;
    Sys83RoundTripRig()
    {
        Sys83Options o;
        // The program travels in the options, so it is already there when configureSys83 runs.
        // That is why this constructor neither loads images nor resets the machine afterwards, as
        // the rigs with a separate ROM load do.
        o.romImages = {roundTripProgram(kProgram)};
        o.switchMatrix = matrix.data();
        o.dips = dips.data();
        w = configureSys83(*d, o);
    }
    void step() { w.run.step(); }
};

struct Sys85RoundTripRig {
    static constexpr const char* kName = "TSYS85_20";
    static constexpr const char* kProgram = "sys85prog.bin";
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TSYS85_20> d = std::make_unique<TSYS85_20>("game.", ".", nullptr);
    BoardWiring w;
    Sys85RoundTripRig()
    {
        Sys85Options o;
        o.switchMatrix = matrix.data();
        o.dip1 = 0x0F;
        o.dip2 = 0x30;
        o.print = false;
        o.reels.assign(6, Z20LayoutReel{true, 1, 96, 12});
        w = configureSys85(*d, o);
        d->loadRomImages({roundTripProgram(kProgram)});
        d->hard_reset();
    }
    void step() { w.run.step(); }
};

// GUAB saves its 128 KiB RAM and the TMS34061's two 256 KiB memories whole; its program reads a
// floppy track through every save point.
struct GuabRoundTripRig {
    static constexpr const char* kName = "TGUAB";
    static constexpr const char* kProgram = "guabprog.bin";
    // The field list check at the end of checkDriverRoundTrip allows 0xFFFF elements an entry by
    // default. A board that saves a larger memory whole has to raise that limit here or its own
    // entry would fail the check.
    static constexpr uint32_t kLargestEntry = Tms34061::kVramSize;
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TGUAB> d = std::make_unique<TGUAB>("game.", ".", nullptr);
    BoardWiring w;
    GuabRoundTripRig()
    {
        GuabOptions o;
        o.switchMatrix = matrix.data();
        o.print = false;
        w = configureGuab(*d, o);
        // The program file is one run of bytes, while the board takes two images, so the file is
        // split into its even and odd bytes. The even half must come first in the list given to
        // placeRomImages.
        const auto [even, odd] = byteLanes(roundTripProgram(kProgram));
        d->placeRomImages({even, odd});
        d->fdc.image.resize(TGUAB::kDiskSize);
        // The low address byte is mixed with the next one, so neighbouring 256-byte stretches
        // differ: byte 0x0005 holds 0x05 and byte 0x0105 holds 0x04. Data read from the wrong
        // sector would therefore show up, which a plain count repeating every 256 bytes would
        // hide.
        for (size_t i = 0; i < d->fdc.image.size(); ++i)
            d->fdc.image[i] = static_cast<uint8_t>(i ^ (i >> 8));
        d->hard_reset();
    }
    void step() { w.run.step(); }
    // One past the track length. The value is set in the live machine and then saved in the normal
    // way, so only the range check of the loading side can catch it.
    void corrupt() { d->fdc.liveIndex = Wd1773::kTrackBytes + 1; }
};

// MAYGAYM2 with both PICs running their programs at every save point: the I/O PIC serving the
// slave port and the sound PIC waiting for its next command; the VGA memory is saved whole.
struct MaygayM2RoundTripRig {
    static constexpr const char* kName = "TMAYGAYM2";
    static constexpr const char* kProgram = "m2prog.bin";
    static constexpr uint32_t kLargestEntry = CirrusGD5429::kVramSize;
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TMAYGAYM2> d = std::make_unique<TMAYGAYM2>("game.", ".", nullptr);
    BoardWiring w;
    MaygayM2RoundTripRig()
    {
        MaygayM2Options o;
        o.switchMatrix = matrix.data();
        w = configureMaygayM2(*d, o);
        const auto [even, odd] = byteLanes(roundTripProgram(kProgram));
        // The two halves are woven together again straight into the driver's ROM: even[0] goes to
        // rom[0], odd[0] to rom[1], even[1] to rom[2]. Each loop is bounded by its own half, and
        // nothing here checks the size of rom, so it has to hold twice the longer half.
        for (size_t i = 0; i < even.size(); ++i)
            d->rom[2 * i] = even[i];
        for (size_t i = 0; i < odd.size(); ++i)
            d->rom[2 * i + 1] = odd[i];
        const auto io = roundTripProgram("m2iopic.bin");
        const auto snd = roundTripProgram("m2sndpic.bin");
        // The results of the two loads are kept in the driver's own flags, which the MaygayM2 test
        // asserts before it trusts a round trip to cover the PICs. Both loads come before the
        // reset.
        d->picLoaded = d->iopic.loadProgram(io.data(), io.size());
        d->sndLoaded = d->sndpic.loadProgram(snd.data(), snd.size());
        // The switch pattern is set after the options took the pointer and before the reset, so it
        // is in place before the first step. Both machines of a round trip get the same pattern,
        // since the array belongs to the rig and not to the snapshot.
        matrix[2] = 0x5A;
        d->hard_reset();
    }
    void step() { w.run.step(); }
    void corrupt() { d->vga.dac.state = 3; }
};

// SYS5 with one reel, its SAA1099 playing a tone and its speech chip kept playing a phrase
// through every save point.
struct Sys5RoundTripRig {
    static constexpr const char* kName = "TSYS5";
    static constexpr const char* kProgram = "sys5prog.bin";
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TSYS5> d = std::make_unique<TSYS5>("game.", ".", nullptr);
    BoardWiring w;
    Sys5RoundTripRig()
    {
        Sys5Options o;
        o.switchMatrix = matrix.data();
        o.print = false;
        o.reels.assign(1, Z20LayoutReel{true, 1, 96, 12});
        // The speech image is made here instead of being read from a file: 256 zero bytes with one
        // header byte set and a short phrase copied to 0x41. It goes in through the options,
        // before configureSys5 runs.
        std::vector<uint8_t> speech(0x100, 0);
        speech[6] = 0x20;
        const uint8_t phrase[] = {0x84, 0x03, 0x77, 0x80, 0x00, 0x00};
        std::copy(std::begin(phrase), std::end(phrase), speech.begin() + 0x41);
        o.speechRoms = {speech};
        o.soundType = 0;
        w = configureSys5(*d, o);
        d->placeRomImages({roundTripProgram(kProgram)});
        d->hard_reset();
        const uint8_t saa[][2] = {{0x00, 0xFF}, {0x08, 0x80}, {0x10, 0x03},
                                  {0x14, 0x01}, {0x15, 0x01}, {0x1C, 0x01}};
        // Each pair is a register number and its value. The number has to be written first, to
        // 0x460A3, because the chip keeps it as the target of the data write to 0x460A1 that
        // follows.
        for (const auto& r : saa) {
            d->write8(0x460A3, r[0]);
            d->write8(0x460A1, r[1]);
        }
    }
    void step()
    {
        // The phrase is started again whenever the chip has gone idle, but not before the byte at
        // 0x3FFF of RAM reads 0xA5. Both conditions are read from the machine and none from a
        // counter in the rig, so a machine that was just loaded restarts the phrase at the same
        // step as the one that was saved.
        if (!d->upd.busy() && d->board.ram[0x3FFF] == 0xA5)
            d->write8(0x4C101, 0);
        // The count is taken before the step so that a crossed multiple of 4096 can be seen
        // afterwards: going from 4090 to 4100 changes the quotient from 0 to 1 and pulls once,
        // going on to 4110 does not. The timing hangs on Total_cycles alone, so the saved and the
        // loaded machine pull at the same points. The samples themselves are thrown away.
        const uint32_t before = d->Total_cycles;
        w.run.step();
        // The host's sound pull, which drains the chip's steps, at fixed machine times.
        if (before / 4096 != d->Total_cycles / 4096) {
            std::array<int16_t, 256> pcm{};
            w.sound.fill(pcm.data(), static_cast<int>(pcm.size()));
        }
    }
    void corrupt() { d->lamps.qHead = 5000; }
};

// SYS5VIDEO on the SYS5 program (its video ROM's first page is the program), with a touch and
// the speech chip in flight and the TMS34061's memories saved whole.
struct Sys5VideoRoundTripRig {
    static constexpr const char* kName = "TSYS5V";
    static constexpr const char* kProgram = "sys5prog.bin";
    static constexpr uint32_t kLargestEntry = Tms34061::kVramSize;
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TSYS5V> d = std::make_unique<TSYS5V>("game.", ".", nullptr);
    BoardWiring w;
    Sys5VideoRoundTripRig()
    {
        Sys5Options o;
        o.switchMatrix = matrix.data();
        o.print = false;
        o.reels.assign(1, Z20LayoutReel{true, 1, 96, 12});
        w = configureSys5Video(*d, o);
        d->placeVideoRomImages({roundTripProgram(kProgram)});
        d->hard_reset();
        // These writes and the first touch are made after the reset and before the first step, so
        // even the save point after one cycle has them behind it.
        d->write8(0x1FFFF, 4);
        d->touchPress(true, 0.5, 0.5);
        d->write8(0x80005C, 0x20);
    }
    void step()
    {
        // When the machine's touch count reaches 3 the finger is lifted and put down at another
        // spot, which keeps touch traffic going to the later save points. The trigger is the
        // driver's own count, so the saved and the loaded machine repeat the touch at the same
        // step.
        if (d->touchCount == 3) {
            d->touchPress(false, 0, 0);
            d->touchPress(true, 0.25, 0.75);
        }
        w.run.step();
    }
    // A value the check pass has to refuse. Like the other corrupt() methods it changes a single
    // field, so the rest of the snapshot stays valid and the refusal can be put down to that
    // field.
    void corrupt() { d->palIdx = 3; }
};

struct M1ARoundTripRig {
    static constexpr const char* kName = "TM1A";
    static constexpr const char* kProgram = "m1aprog.bin";
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TM1A> d = std::make_unique<TM1A>("game.", ".", nullptr);
    BoardWiring w;
    M1ARoundTripRig()
    {
        // The display program is padded with zeros to 64 KiB, and a longer one would be cut to
        // that size. A missing file gives an image of zeros only.
        std::vector<uint8_t> dot = roundTripProgram("m1adotprog.bin");
        dot.resize(0x10000, 0);
        M1AOptions o;
        o.dotRomImages = {dot};
        // A sound ROM with one long ADPCM phrase, which step keeps playing.
        std::vector<uint8_t> sound(0x10000, 0);
        sound[5] = 0x02;
        sound[6] = 0x20; // phrase 1 at 0x220
        // Each round writes a block of 128 bytes, one 0xFF and then 127 bytes running from 0x17 to
        // 0x95. The bound admits a block only if it fits whole: from 0x220 that makes 507 blocks,
        // ending at 65440, and the last 96 bytes of the 64 KiB stay zero.
        for (size_t at = 0x220; at + 128 < sound.size();) {
            sound[at++] = 0xFF;
            for (int i = 0; i < 127; ++i)
                sound[at++] = static_cast<uint8_t>(0x17 + i);
        }
        o.soundRomImages = {sound};
        Z20LayoutReel reel;
        reel.present = true;
        reel.steps = 96;
        reel.stops = 16;
        o.reels = {reel};
        o.switchMatrix = matrix.data();
        o.print = false;
        w = configureM1A(*d, o);
        d->loadRomImages({roundTripProgram(kProgram)});
        d->hard_reset();
    }
    void step()
    {
        // Phrase 1 is started again as soon as voice 0 falls silent, with the board's own cycle
        // count as the start time. As the decision and the time both come from the machine, a
        // loaded machine goes on playing exactly as the saved one does.
        if (!d->board.oki.voices[0].active)
            d->board.oki.play(1, 0, 0, d->board.cycles64);
        w.run.step();
    }
    // The display ring has 16 frames.
    void corrupt() { d->dot.ringRead = 16; }
};

struct Mpu1RoundTripRig {
    static constexpr const char* kName = "TMPU1";
    static constexpr const char* kProgram = "mpu1prog.bin";
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TMPU1> d = std::make_unique<TMPU1>("game.", ".", nullptr);
    BoardWiring w;
    Mpu1RoundTripRig()
    {
        Mpu1Options o;
        o.switchMatrix = matrix.data();
        o.print = false;
        w = configureMpu1(*d, o);
        d->placeRoms({roundTripProgram(kProgram)});
        d->hard_reset();
    }
    void step() { w.run.step(); }
};

struct Mpu3RoundTripRig {
    static constexpr const char* kName = "TMPU3";
    static constexpr const char* kProgram = "mpu3prog.bin";
    std::array<uint8_t, 32> matrix{};
    std::array<uint8_t, 2> dips{};
    std::unique_ptr<TMPU3> d = std::make_unique<TMPU3>("game.", ".", nullptr);
    BoardWiring w;
    Mpu3RoundTripRig()
    {
        // As in the SYS83 rig, the program goes in through the options before the configuration
        // runs, so no later load or reset is needed here.
        Mpu3Options o;
        o.romImages = {roundTripProgram(kProgram)};
        o.switchMatrix = matrix.data();
        o.dips = dips.data();
        w = configureMpu3(*d, o);
    }
    void step() { w.run.step(); }
};

struct Scorpion1RoundTripRig {
    static constexpr const char* kName = "TSCORPION1_20";
    static constexpr const char* kProgram = "sc1prog.bin";
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TSCORPION1_20> d = std::make_unique<TSCORPION1_20>("game.", ".", nullptr);
    BoardWiring w;
    Scorpion1RoundTripRig()
    {
        Scorpion1Options o;
        o.switchMatrix = matrix.data();
        o.print = false;
        // Tag 83 is answered with 1 and any other tag with the default the caller passed in: tag
        // 83 with fallback 0 gives 1, tag 12 with fallback 5 gives 5. This stands in for a layout
        // file.
        o.layoutTag = [](int tag, int fallback) { return tag == 83 ? 1 : fallback; };
        o.reels.assign(6, Z20LayoutReel{true, 0, 96, 12});
        // With the DM01 fitted, so that its processor, FIFO and frame ring are saved too, and a
        // uPD7759 bank whose one phrase step keeps playing.
        o.slaveRomImages = {roundTripProgram("dm01prog.bin")};
        // Ten leading bytes, then 2000 bytes cycling through 0x53 to 0x5A, then a closing zero:
        // 2011 bytes in all. The length matters, since a phrase that ended after a few cycles
        // would leave the chip idle at most steps.
        std::vector<uint8_t> upd = {0, 0x5A, 0xA5, 0x69, 0x55, 0, 4, 0, 0xFF, 0x5F};
        for (int i = 0; i < 2000; ++i)
            upd.push_back(static_cast<uint8_t>(0x53 + (i & 7)));
        upd.push_back(0x00);
        o.soundRomImages = {upd};
        w = configureScorpion1(*d, o);
        d->loadRomImages({roundTripProgram(kProgram)});
        d->hard_reset();
    }
    void step()
    {
        // A finished phrase is started again before the machine steps, so the chip is playing at
        // the save points. The Scorpion1 test checks this separately, because the round trip
        // itself would also pass with a silent chip.
        if (!d->upd.busy())
            d->soundWrite(1, 0x80);
        const uint32_t before = d->Total_cycles;
        w.run.step();
        // The host's sound pull, which drains the chip's steps, at fixed machine times.
        if (before / 4096 != d->Total_cycles / 4096) {
            std::array<int16_t, 256> pcm{};
            w.sound.fill(pcm.data(), static_cast<int>(pcm.size()));
        }
    }
    // The ROM bank selects an 8 KiB page of the 64 KiB ROM.
    void corrupt() { d->bank = 8; }
};

// The second-generation board with the DM01, or its video variant with the Adder2 and its own
// program.
template <class Driver> struct Scorpion2RoundTripRigOf {
    static constexpr const char* kProgram = "sc2prog.bin";
    // The options take a bare pointer to this engine. It is declared ahead of the driver, so it is
    // built before the driver and destroyed after it.
    std::unique_ptr<Sample> engine = std::make_unique<Sample>();
    std::array<uint8_t, 32> matrix{};
    std::array<uint8_t, 6> dips{};
    std::unique_ptr<Driver> d = std::make_unique<Driver>("game.", ".", nullptr);
    BoardWiring w;
    Scorpion2RoundTripRigOf()
    {
        Scorpion2Options o;
        o.engine = engine.get();
        o.switchMatrix = matrix.data();
        o.dips = dips.data();
        o.print = false;
        // The driver type decides which second processor gets its ROM. The video variant takes the
        // Adder2 program plus 1 KiB of made-up tiles, where byte i is i * 7 cut to eight bits, so
        // byte 37 is 3. The plain board takes the DM01 program instead.
        if constexpr (std::is_same_v<Driver, TSCORPION2V>) {
            std::vector<uint8_t> tiles(0x400);
            for (size_t i = 0; i < tiles.size(); ++i)
                tiles[i] = static_cast<uint8_t>(i * 7);
            o.vidRomImages = {roundTripProgram("adder2prog.bin"), tiles};
        } else {
            o.slaveRomImages = {roundTripProgram("dm01prog.bin")};
        }
        w = configureScorpion2(*d, o);
        d->loadRomImages({roundTripProgram(kProgram)});
        d->hard_reset();
    }
    void step() { w.run.step(); }
    // The ROM bank selects an 8 KiB page of the 64 KiB ROM.
    void corrupt() { d->bank = 9; }
};

// Adds the class name alone. The driver, step(), corrupt() and the main program come from the
// template, so a change there reaches both SCORPION2 rigs.
struct Scorpion2RoundTripRig : Scorpion2RoundTripRigOf<TSCORPION2_20> {
    static constexpr const char* kName = "TSCORPION2_20";
};

struct Scorpion2VideoRoundTripRig : Scorpion2RoundTripRigOf<TSCORPION2V> {
    static constexpr const char* kName = "TSCORPION2V";
};

// The seven early Z80 machines run the program built for their NVRAM address.
template <class Driver> struct LeastZ80RoundTripRigOf {
    std::unique_ptr<Driver> d = std::make_unique<Driver>("game.", ".", nullptr);
    BoardWiring w;
    // The program name comes in as an argument because the base cannot see the kProgram of the rig
    // derived from it. The derived constructors may pass it before their own part is built, since
    // it is a static constant.
    explicit LeastZ80RoundTripRigOf(const char* program)
    {
        w = configureLeastZ80(*d, {});
        d->loadRomImages({roundTripProgram(program)});
        d->hard_reset();
    }
    void step() { w.run.step(); }
};
// Of the seven rigs built on this template, this is the one with a corrupt(), so the refusal part
// of checkDriverRoundTrip runs for this machine and is left out for the other six.
struct MmmRoundTripRig : LeastZ80RoundTripRigOf<TMMM20> {
    static constexpr const char* kName = "TMMM20";
    static constexpr const char* kProgram = "leastz80_top.bin";
    MmmRoundTripRig() : LeastZ80RoundTripRigOf(kProgram) {}
    // The NVRAM window must lie in the board's RAM.
    void corrupt() { d->ramBase = 0x10; }
};
struct InderRoundTripRig : LeastZ80RoundTripRigOf<TINDER20> {
    static constexpr const char* kName = "TINDER20";
    static constexpr const char* kProgram = "leastz80_top.bin";
    InderRoundTripRig() : LeastZ80RoundTripRigOf(kProgram) {}
};
struct WhittakerRoundTripRig : LeastZ80RoundTripRigOf<TWHITTAKER> {
    static constexpr const char* kName = "TWHITTAKER";
    static constexpr const char* kProgram = "leastz80_top.bin";
    WhittakerRoundTripRig() : LeastZ80RoundTripRigOf(kProgram) {}
};
struct TridentRoundTripRig : LeastZ80RoundTripRigOf<TTRIDENT> {
    static constexpr const char* kName = "TTRIDENT";
    static constexpr const char* kProgram = "leastz80_top.bin";
    TridentRoundTripRig() : LeastZ80RoundTripRigOf(kProgram) {}
};
struct CleartoneRoundTripRig : LeastZ80RoundTripRigOf<TCLEARTONE> {
    static constexpr const char* kName = "TCLEARTONE";
    static constexpr const char* kProgram = "leastz80_top.bin";
    CleartoneRoundTripRig() : LeastZ80RoundTripRigOf(kProgram) {}
};
struct SummitVidRoundTripRig : LeastZ80RoundTripRigOf<TSUMMITVID> {
    static constexpr const char* kName = "TSUMMITVID";
    static constexpr const char* kProgram = "leastz80_summit.bin";
    SummitVidRoundTripRig() : LeastZ80RoundTripRigOf(kProgram) {}
};
struct MarianVidRoundTripRig : LeastZ80RoundTripRigOf<TMARIANVID> {
    static constexpr const char* kName = "TMARIANVID";
    static constexpr const char* kProgram = "leastz80_marian.bin";
    MarianVidRoundTripRig() : LeastZ80RoundTripRigOf(kProgram) {}
};

// The default spACE driver runs the board's own program with both AY chips written.
struct Space20RoundTripRig {
    static constexpr const char* kName = "TSPACE20";
    static constexpr const char* kProgram = "spaceprog.bin";
    std::unique_ptr<TSPACE20> d = std::make_unique<TSPACE20>("game.", ".", nullptr);
    BoardWiring w;
    Space20RoundTripRig()
    {
        Space20Options o;
        o.romImages = {roundTripProgram(kProgram)};
        w = configureSpace20(*d, o);
    }
    void step() { w.run.step(); }
};

// MACH2000A, and MACH2000E with both its programs meeting in the shared RAM.
struct Mach2000ARoundTripRig {
    static constexpr const char* kName = "TMACH2000A20";
    static constexpr const char* kProgram = "mach2000a.bin";
    std::unique_ptr<TMACH2000A20> d = std::make_unique<TMACH2000A20>("game.", ".", nullptr);
    BoardWiring w;
    Mach2000ARoundTripRig()
    {
        w = configureMach2000(*d, {});
        d->loadRomImages({roundTripProgram(kProgram)});
        d->hard_reset();
    }
    void step() { w.run.step(); }
};
struct Mach2000ERoundTripRig {
    static constexpr const char* kName = "TMACH2000E20";
    static constexpr const char* kProgram = "mach2000e_main.bin";
    // The empty list has to be written with its type: make_unique forwards its arguments and
    // cannot deduce a type from bare braces.
    std::unique_ptr<TMACH2000E20> d =
        std::make_unique<TMACH2000E20>("game.", ".", nullptr, std::vector<std::string>{});
    BoardWiring w;
    Mach2000ERoundTripRig()
    {
        w = configureMach2000(*d, {});
        d->loadRomImages({roundTripProgram(kProgram)});
        // The second processor's program is loaded before the reset as well, so both processors
        // start with their ROM in place. A missing file leaves this image empty without stopping
        // the rig, which is why the test of both processors looks for the file itself.
        d->loadSubRomImages({roundTripProgram("mach2000e_sub.bin")});
        d->hard_reset();
    }
    void step() { w.run.step(); }
};

// ACEVIDEO runs the program built for its NVRAM, with a prepared sample vector the host's pull
// drains at fixed machine times.
struct AceVideoRoundTripRig {
    static constexpr const char* kName = "TACEVIDEO20";
    static constexpr const char* kProgram = "leastz80_acevideo.bin";
    std::unique_ptr<TACEVIDEO20> d = std::make_unique<TACEVIDEO20>("game.", ".", nullptr, nullptr);
    BoardWiring w;
    AceVideoRoundTripRig()
    {
        w = configureAceZ80(*d, {});
        d->loadRomImages({roundTripProgram(kProgram)});
        // The 300 samples run from -12000 to 17003, so they fit in 16 bits and no two are equal. A
        // vector that was restored shifted or cut would therefore not save the same bytes.
        for (int i = 0; i < 300; ++i)
            d->samples.push_back(static_cast<int16_t>(i * 97 - 12000));
        d->hard_reset();
    }
    void step()
    {
        const uint32_t before = d->Total_cycles;
        w.run.step();
        // Address and value both come from the cycle count before the step: at 1000 cycles the
        // write goes to 0x6004 with the value 0xE8. A loaded machine has the same count and so
        // makes the same writes.
        d->board.write(0x6000 + static_cast<uint16_t>(before % 6), static_cast<uint8_t>(before));
        // Taking three values at each multiple of 8192 empties the vector slowly. A run of 600001
        // cycles crosses 73 multiples and asks for 219 values, fewer than the 300 prepared, so the
        // last save point still has samples left to save.
        if (before / 8192 != d->Total_cycles / 8192) {
            std::array<int16_t, 3> pcm{};
            w.sound.fill(pcm.data(), static_cast<int>(pcm.size()));
        }
    }
};

// The PHOENIX family runs its Z180 program with eight reels fitted; the host pulls sound at
// fixed machine times.
template <class Driver> struct PhoenixRoundTripRigOf {
    static constexpr const char* kProgram = "phoenixprog.bin";
    std::unique_ptr<Driver> d = std::make_unique<Driver>("game.", ".", nullptr);
    BoardWiring w;
    PhoenixRoundTripRigOf()
    {
        PhoenixOptions o;
        o.reels.assign(8, Z20LayoutReel{true, 0, 96, 12});
        o.reelOptions = {3, 9, -1, 40};
        w = configurePhoenix(*d, o);
        // The branch not taken is never compiled for a given driver, so a class need not have the
        // members used there. The test also holds for TPHOENIX2_20 itself and for anything derived
        // from it; other drivers get their AY core set up instead.
        if constexpr (std::is_base_of_v<TPHOENIX2_20, Driver>)
            d->loadOkiRom({{1, 2, 3, 4}});
        else
            d->ayStream.core.init(48000, 6144000);
        d->loadRomImages({roundTripProgram(kProgram)});
        d->hard_reset();
    }
    void step()
    {
        const uint32_t before = d->Total_cycles;
        w.run.step();
        // One pull for each multiple of 16384 that a step crosses. As in the other rigs, the
        // timing follows the machine's count, so it continues unchanged after a load.
        if (before / 16384 != d->Total_cycles / 16384) {
            std::array<int16_t, 16> pcm{};
            w.sound.fill(pcm.data(), static_cast<int>(pcm.size()));
        }
    }
};
struct PhoenixRoundTripRig : PhoenixRoundTripRigOf<TPHOENIX20> {
    static constexpr const char* kName = "TPHOENIX20";
};
struct Phoenix2RoundTripRig : PhoenixRoundTripRigOf<TPHOENIX2_20> {
    static constexpr const char* kName = "TPHOENIX2_20";
};
struct OxoRoundTripRig : PhoenixRoundTripRigOf<TOXO> {
    static constexpr const char* kName = "TOXO";
};

// IGTS+ runs its 8051 program with five reels fitted and an EEPROM image of its own; the host
// pulls sound at fixed machine times.
struct IgtsPlusRoundTripRig {
    static constexpr const char* kName = "TIGTSPLUS_20";
    static constexpr const char* kProgram = "igtsplusprog.bin";
    std::unique_ptr<TIGTSPLUS_20> d = std::make_unique<TIGTSPLUS_20>("game.", ".", nullptr, nullptr);
    BoardWiring w;
    IgtsPlusRoundTripRig()
    {
        IgtsPlusOptions o;
        o.reels.assign(5, Z20LayoutReel{true, 0, 96, 12});
        o.reelOptions = {7, 0, 95};
        w = configureIgtsPlus(*d, o);
        d->ayStream.core.init(48000, TIGTSPLUS_20::kClock);
        // Byte i holds i * 13 cut to eight bits, so byte 20 is 4. Both machines of a round trip
        // start from this same image, and what sets them apart is the writing done in step().
        for (size_t i = 0; i < d->eeprom.mem.size(); ++i)
            d->eeprom.mem[i] = static_cast<uint8_t>(i * 13);
        d->loadRomImages({roundTripProgram(kProgram)});
        d->hard_reset();
    }
    void step()
    {
        const uint32_t before = d->Total_cycles;
        w.run.step();
        // The program's loop leaves the EEPROM alone: the rig writes it as a board would.
        if (before / 4096 != d->Total_cycles / 4096) {
            // The index is the number of the 4096-cycle stretch just left, wrapped to the EEPROM's
            // size: a step from 8190 to 8194 flips bits in byte 1. A machine saved at 123457
            // cycles has had 30 such writes, the one loaded over at 3000 has had none, so the load
            // has to bring the contents across.
            d->eeprom.mem[before / 4096 % Z20Eeprom24::kSize] ^= 0x5A;
            ++d->eeprom.writes;
            std::array<int16_t, 16> pcm{};
            w.sound.fill(pcm.data(), static_cast<int>(pcm.size()));
        }
    }
};

// The later Z80 machines run the programs built for their NVRAM: SYS1 with eight reels, PROCONN
// with its speech ROM and graphic LCD, COINMASTER with its three memories, ELECTROCOIN with both
// boards' programs. The host pulls sound at fixed machine times.
template <class Driver> struct Sys1FamilyRoundTripRigOf {
    std::unique_ptr<Driver> d = std::make_unique<Driver>("game.", ".", nullptr);
    BoardWiring w;
    explicit Sys1FamilyRoundTripRigOf(const char* program)
    {
        Sys1Options o;
        o.reels.assign(Driver::kReelCount, Z20LayoutReel{true, 0, 96, 12});
        o.reelOptions = {3, 9, -1, 40};
        o.tag55 = 1;
        o.tag75 = 2;
        w = configureSys1Family(*d, o);
        // The clock is read from the driver's map, so this line serves every machine of the family
        // and has to come after the configuration.
        d->sound.stream.core.init(48000, d->map->clock);
        d->loadRomImages({roundTripProgram(program)});
        // PROCONN's extra parts are fitted by hand: a 240 by 64 display and 1 KiB of silent speech
        // ROM. completeSound comes after the speech ROM has its size, and all of it before the
        // reset.
        if constexpr (std::is_same_v<Driver, TPROCONN20>) {
            d->lcdFitted = true;
            d->lcd.width = 240;
            d->lcd.height = 64;
            d->speech.assign(0x400, 0);
            d->completeSound();
        }
        d->hard_reset();
    }
    void step()
    {
        const uint32_t before = d->Total_cycles;
        w.run.step();
        if (before / 16384 != d->Total_cycles / 16384) {
            std::array<int16_t, 16> pcm{};
            w.sound.fill(pcm.data(), static_cast<int>(pcm.size()));
        }
    }
};
struct Sys1RoundTripRig : Sys1FamilyRoundTripRigOf<TSYS1_20> {
    static constexpr const char* kName = "TSYS1_20";
    static constexpr const char* kProgram = "leastz80_ace1.bin";
    Sys1RoundTripRig() : Sys1FamilyRoundTripRigOf(kProgram) {}
};
struct Proconn20RoundTripRig : Sys1FamilyRoundTripRigOf<TPROCONN20> {
    static constexpr const char* kName = "TPROCONN20";
    static constexpr const char* kProgram = "leastz80_proconn.bin";
    Proconn20RoundTripRig() : Sys1FamilyRoundTripRigOf(kProgram) {}
};
struct CoinmasterRoundTripRig {
    static constexpr const char* kName = "TCOINMASTER20";
    static constexpr const char* kProgram = "leastz80_coinmaster.bin";
    std::unique_ptr<TCOINMASTER20> d =
        std::make_unique<TCOINMASTER20>("game.", ".", nullptr, nullptr, nullptr);
    BoardWiring w;
    CoinmasterRoundTripRig()
    {
        w = configureCoinmaster(*d, {});
        d->sound.stream.core.init(48000, d->map->clock);
        d->loadRomImages({roundTripProgram(kProgram)});
        d->loadQuestionImages({{1, 2, 3}});
        d->hard_reset();
    }
    void step()
    {
        const uint32_t before = d->Total_cycles;
        w.run.step();
        if (before / 16384 != d->Total_cycles / 16384) {
            std::array<int16_t, 16> pcm{};
            w.sound.fill(pcm.data(), static_cast<int>(pcm.size()));
        }
    }
};
struct EcoinRoundTripRig {
    static constexpr const char* kName = "TECOIN20";
    static constexpr const char* kProgram = "leastz80_ace1.bin";
    std::unique_ptr<TECOIN20> d = std::make_unique<TECOIN20>("game.", ".", nullptr, nullptr);
    BoardWiring w;
    EcoinRoundTripRig()
    {
        EcoinOptions o;
        o.layoutRead = true;
        o.tag30 = 1;
        w = configureEcoin(*d, o);
        // There is more than one sound stream here, and each needs its own core set up before
        // sound is pulled.
        for (Z20CoreStream& s : d->streams)
            s.core.init(48000, TECOIN20::kClock);
        d->loadRomImages({roundTripProgram(kProgram)});
        // The sound board has a program of its own. checkDriverRoundTrip looks only for kProgram,
        // so ElectrocoinBothProcessors checks for this file itself.
        d->loadSoundImages({roundTripProgram("leastz80_ecoinsnd.bin")});
        d->hard_reset();
    }
    void step()
    {
        const uint32_t before = d->Total_cycles;
        w.run.step();
        if (before / 16384 != d->Total_cycles / 16384) {
            std::array<int16_t, 16> pcm{};
            w.sound.fill(pcm.data(), static_cast<int>(pcm.size()));
        }
    }
};

// Runs on from the present count, so calls add up. The loop ends at the first step that reaches
// the target, usually a few cycles past it; two machines in the same state overshoot alike, which
// is what lets them be compared afterwards. A step that did not advance Total_cycles would loop
// forever.
template <class Rig> void runRoundTripRig(Rig& r, uint32_t cycles)
{
    const uint32_t from = r.d->Total_cycles;
    while (r.d->Total_cycles - from < cycles)
        r.step();
}

// Saves the driver and, if asked, hands back the field list as well. The bytes alone are not
// enough for a load: attachInput takes the list too. A failed save is reported but does not end
// the test, as the function returns a value and so cannot use the ASSERT macros.
template <class Rig> std::vector<uint8_t> saveRoundTripRig(Rig& r, std::vector<SchemaEntry>* schema = nullptr)
{
    std::vector<uint8_t> bytes;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.attachOutput(bytes);
    EXPECT_TRUE(visitDriver(ar, *r.d));
    EXPECT_FALSE(ar.failed) << ar.error;
    if (schema)
        *schema = ar.schema;
    return bytes;
}

// The full check for one machine: class name, round trip at four save points, refusal of a bad
// value if the rig can make one, and the committed field list. An ASSERT, FAIL or skip in here
// leaves this function and not the test that called it, so a test with several machines goes on to
// the next.
template <class Rig> void checkDriverRoundTrip()
{
    if (roundTripProgram(Rig::kProgram).empty()) {
        if (testsupport::underCi())
            FAIL() << "the drivers' test programs were not assembled";
        GTEST_SKIP() << "the drivers' test programs were not assembled";
    }
    {
        Rig a;
        EXPECT_STREQ(portableBoardName(*a.d), Rig::kName);
    }
    // The save points range from the state after a single step to one far into the program. Each
    // starts from a new rig, so a fault at one count does not carry over to the next.
    for (const uint32_t cycles : {1u, 4999u, 123457u, 600001u}) {
        SCOPED_TRACE(cycles);
        Rig a;
        runRoundTripRig(a, cycles);
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = saveRoundTripRig(a, &schema);

        Rig b;
        runRoundTripRig(b, 3000); // another state to load over
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        // The return value and the failed flag say different things. visitDriver can return true
        // for a snapshot that was refused, as the cross refusal test shows, so both have to be
        // looked at.
        ASSERT_TRUE(visitDriver(load, *b.d));
        ASSERT_FALSE(load.failed) << load.error;
        // Saving the loaded machine straight away shows that each saved field came back. It cannot
        // show a field that is missing from the snapshot; running on is what brings that out.
        EXPECT_EQ(saveRoundTripRig(b), saved);

        // State that is not saved but still steers the machine would make the two drift apart
        // here. The first machine has also been saved in between, so this shows too that saving
        // does not disturb it.
        runRoundTripRig(a, 200000);
        runRoundTripRig(b, 200000);
        EXPECT_EQ(a.d->getPC(), b.d->getPC());
        EXPECT_EQ(a.d->Total_cycles, b.d->Total_cycles);
        EXPECT_EQ(saveRoundTripRig(a), saveRoundTripRig(b));
    }

    // Compiled only for rigs that have a corrupt() method. The parameter r is never created, so it
    // does not matter that the rigs own their driver and cannot be copied.
    if constexpr (requires(Rig r) { r.corrupt(); }) {
        // A stored value outside its range is refused by the check pass: nothing is loaded.
        Rig a;
        runRoundTripRig(a, 4999);
        a.corrupt();
        std::vector<SchemaEntry> schema;
        // Saving a machine with a bad value succeeds, since the helper expects no failure here.
        // Bytes and field list therefore agree, and a range check is the one thing left that can
        // refuse them.
        const std::vector<uint8_t> bad = saveRoundTripRig(a, &schema);
        Rig b;
        runRoundTripRig(b, 3000);
        const std::vector<uint8_t> before = saveRoundTripRig(b);
        SnapshotArchive check(SnapshotArchive::Check);
        check.attachInput(bad.data(), bad.size(), &schema);
        visitDriver(check, *b.d);
        EXPECT_TRUE(check.failed);
        EXPECT_NE(check.error.find("value out of range for this system"), std::string::npos) << check.error;
        EXPECT_EQ(saveRoundTripRig(b), before);
    }

    // No ROM byte enters DATA: no entry is as large as the 64 KiB address space (a board with
    // larger memories names the largest entry it saves).
    Rig c;
    SnapshotArchive describe(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(describe, *c.d));
    // The limit counts elements, not bytes: 65535 passes and 65536 fails. It is replaced when the
    // rig names a larger one.
    uint32_t largest = 0xFFFFu;
    if constexpr (requires { Rig::kLargestEntry; })
        largest = Rig::kLargestEntry;
    for (const auto& e : describe.schema)
        EXPECT_LE(e.count, largest) << e.path;
    // An empty string means no difference. Comparing the text and not a flag puts the difference
    // itself into the failure message. A field that is added, renamed or resized in a driver shows
    // up here until the committed list is updated.
    EXPECT_EQ(statetest::goldenDifference(std::string(Rig::kName) + ".schm",
                                          statetest::schemaText(describe.schema)),
              "");
}

TEST(DriverRoundTrip, Mpu2)
{
    checkDriverRoundTrip<Mpu2RoundTripRig>();
}

TEST(DriverRoundTrip, M1A)
{
    checkDriverRoundTrip<M1ARoundTripRig>();
}

TEST(DriverRoundTrip, Mpu1)
{
    checkDriverRoundTrip<Mpu1RoundTripRig>();
}

TEST(DriverRoundTrip, Mpu3)
{
    checkDriverRoundTrip<Mpu3RoundTripRig>();
}

TEST(DriverRoundTrip, Scorpion1)
{
    {
        // Guards the rig and not the driver: without a playing chip the round trips below would
        // pass and yet never save a phrase in progress.
        Scorpion1RoundTripRig r;
        ASSERT_TRUE(r.d->useUpd);
        runRoundTripRig(r, 1000);
        EXPECT_TRUE(r.d->upd.busy()) << "the round trips run with the uPD7759 playing";
    }
    checkDriverRoundTrip<Scorpion1RoundTripRig>();
}

TEST(DriverRoundTrip, Scorpion2)
{
    checkDriverRoundTrip<Scorpion2RoundTripRig>();
}

TEST(DriverRoundTrip, Scorpion2Video)
{
    checkDriverRoundTrip<Scorpion2VideoRoundTripRig>();
}

TEST(DriverRoundTrip, Sys83)
{
    checkDriverRoundTrip<Sys83RoundTripRig>();
}

TEST(DriverRoundTrip, Sys85)
{
    checkDriverRoundTrip<Sys85RoundTripRig>();
}

// Each call looks for its own program and reports for itself, so a missing file or a failed
// assertion for one machine does not keep the others from being checked.
TEST(DriverRoundTrip, LeastZ80Machines)
{
    checkDriverRoundTrip<MmmRoundTripRig>();
    checkDriverRoundTrip<InderRoundTripRig>();
    checkDriverRoundTrip<WhittakerRoundTripRig>();
    checkDriverRoundTrip<TridentRoundTripRig>();
    checkDriverRoundTrip<CleartoneRoundTripRig>();
    checkDriverRoundTrip<SummitVidRoundTripRig>();
    checkDriverRoundTrip<MarianVidRoundTripRig>();
}

TEST(DriverRoundTrip, Hd6303Machines)
{
    checkDriverRoundTrip<Space20RoundTripRig>();
    checkDriverRoundTrip<Mach2000ARoundTripRig>();
    checkDriverRoundTrip<Mach2000ERoundTripRig>();
}

TEST(DriverRoundTrip, Mach2000eBothProcessorsAndBothRams)
{
    // The general check looks for the main program only. With the sub program missing, the second
    // processor would have nothing to run and the comparison below would mean little.
    if (roundTripProgram("mach2000e_sub.bin").empty()) {
        if (testsupport::underCi())
            FAIL() << "the drivers' test programs were not assembled";
        GTEST_SKIP() << "the drivers' test programs were not assembled";
    }
    for (const uint32_t cycles : {1u, 4999u, 123457u, 600001u}) {
        SCOPED_TRACE(cycles);
        Mach2000ERoundTripRig a;
        runRoundTripRig(a, cycles);
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = saveRoundTripRig(a, &schema);
        Mach2000ERoundTripRig b;
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        ASSERT_TRUE(visitDriver(load, *b.d));
        ASSERT_FALSE(load.failed) << load.error;
        runRoundTripRig(a, 200000);
        runRoundTripRig(b, 200000);
        // Pairs the same board from both machines through their common base, so one set of
        // register checks covers the main processor and the sub.
        const std::pair<const Hd6303LeastBoard*, const Hd6303LeastBoard*> boards[] = {
            {&a.d->board, &b.d->board}, {&a.d->sub, &b.d->sub}};
        for (const auto& [x, y] : boards) {
            EXPECT_EQ(x->regs.pc, y->regs.pc);
            EXPECT_EQ(x->regs.d, y->regs.d);
            EXPECT_EQ(x->regs.x, y->regs.x);
            EXPECT_EQ(x->regs.s, y->regs.s);
            EXPECT_EQ(x->regs.cc, y->regs.cc);
        }
        EXPECT_EQ(a.d->ram, b.d->ram);                        // the shared 2 KiB and the sub's 320 bytes
        // The two bytes are read as one number with the high byte first, so 0x01 and 0x02 make
        // 258. Any value above zero will do.
        EXPECT_GT(a.d->ram[0x102] << 8 | a.d->ram[0x103], 0); // the two programs met
        EXPECT_EQ(saveRoundTripRig(a), saveRoundTripRig(b));
    }
}

TEST(DriverRoundTrip, AceVideo)
{
    checkDriverRoundTrip<AceVideoRoundTripRig>();
}

TEST(DriverRoundTrip, IgtsPlus)
{
    checkDriverRoundTrip<IgtsPlusRoundTripRig>();
}

TEST(DriverRoundTrip, PhoenixFamily)
{
    checkDriverRoundTrip<PhoenixRoundTripRig>();
    checkDriverRoundTrip<Phoenix2RoundTripRig>();
    checkDriverRoundTrip<OxoRoundTripRig>();
}

// A PHOENIX snapshot does not load into a PHOENIX2 machine: their field lists differ, and the
// check pass refuses it before anything is loaded.
TEST(DriverRoundTrip, APhoenixSnapshotIsRefusedByAPhoenix2Machine)
{
    PhoenixRoundTripRig a;
    runRoundTripRig(a, 4999);
    std::vector<SchemaEntry> schema;
    const std::vector<uint8_t> saved = saveRoundTripRig(a, &schema);
    Phoenix2RoundTripRig b;
    runRoundTripRig(b, 3000);
    // The two classes have different names, yet the name is not what refuses the snapshot here:
    // the archive is given the bytes and the field list only.
    EXPECT_STRNE(portableBoardName(*a.d), portableBoardName(*b.d));
    const std::vector<uint8_t> before = saveRoundTripRig(b);
    SnapshotArchive check(SnapshotArchive::Check);
    check.attachInput(saved.data(), saved.size(), &schema);
    visitDriver(check, *b.d);
    EXPECT_TRUE(check.failed);
    EXPECT_EQ(saveRoundTripRig(b), before);
}

TEST(DriverRoundTrip, Sys5)
{
    {
        Sys5RoundTripRig r;
        // 600001 is the last save point used by checkDriverRoundTrip, so a chip still busy here
        // shows that the rig's restarts carry that far.
        runRoundTripRig(r, 600001);
        EXPECT_TRUE(r.d->upd.busy()) << "the round trips run with the speech chip playing";
    }
    checkDriverRoundTrip<Sys5RoundTripRig>();
}

TEST(DriverRoundTrip, Sys5Video)
{
    checkDriverRoundTrip<Sys5VideoRoundTripRig>();
}

TEST(DriverRoundTrip, MaygayM2)
{
    {
        MaygayM2RoundTripRig r;
        ASSERT_TRUE(r.d->picLoaded);
        ASSERT_TRUE(r.d->sndLoaded);
        runRoundTripRig(r, 600001);
        EXPECT_GT(r.d->iopic.cycles, 0u) << "the round trips run with the PICs running";
        EXPECT_GT(r.d->sndpic.cycles, 0u);
        EXPECT_EQ(r.d->vol.volume[0], 0x7F);
    }
    checkDriverRoundTrip<MaygayM2RoundTripRig>();
}

TEST(DriverRoundTrip, Guab)
{
    {
        GuabRoundTripRig r;
        runRoundTripRig(r, 4999);
        EXPECT_TRUE(r.d->fdc.status & 0x01) << "the round trips run with the floppy busy";
        // Runs add up, so this second look comes at about 605000 cycles, beyond the last save
        // point of the round trips. Bit 0 of the status is the controller's busy bit.
        runRoundTripRig(r, 600001);
        EXPECT_TRUE(r.d->fdc.status & 0x01) << "the round trips run with the floppy busy";
    }
    checkDriverRoundTrip<GuabRoundTripRig>();
}

} // namespace

namespace {

// The Adder2's picture is not saved: a load draws it again from the loaded page and pens.
TEST(DriverRoundTrip, Scorpion2VideoPictureFollowsTheLoad)
{
    if (roundTripProgram("adder2prog.bin").empty()) {
        if (testsupport::underCi())
            FAIL() << "the drivers' test programs were not assembled";
        GTEST_SKIP() << "the drivers' test programs were not assembled";
    }
    constexpr size_t kPixels = size_t{ADDER2_CPU::kWidth} * ADDER2_CPU::kHeight;
    Scorpion2VideoRoundTripRig a;
    ASSERT_TRUE(a.d->adder.loaded);
    runRoundTripRig(a, 400000);
    a.d->adder.pen[1] = 0x00FF8040; // a picture that differs from a fresh machine's
    a.d->adder.frameTick();
    // The pixels are copied, because picture() hands out a pointer and the machine may draw into
    // that memory again.
    const std::vector<uint32_t> want(a.d->adder.picture(), a.d->adder.picture() + kPixels);
    std::vector<SchemaEntry> schema;
    const std::vector<uint8_t> saved = saveRoundTripRig(a, &schema);

    Scorpion2VideoRoundTripRig b;
    runRoundTripRig(b, 3000);
    b.d->adder.picture(); // drawn, and so no longer stale
    SnapshotArchive load(SnapshotArchive::Load);
    load.attachInput(saved.data(), saved.size(), &schema);
    ASSERT_TRUE(visitDriver(load, *b.d));
    ASSERT_FALSE(load.failed) << load.error;
    // The second machine had already drawn its own picture, so this matches only if the load made
    // that picture stale and picture() drew it anew from the loaded page and pens.
    const uint32_t* got = b.d->adder.picture();
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got));
}

// A board whose main processor's direct read pages follow a saved field: the field
// (mappedFor), its value in the saved machine (a fresh one has 0), and one page of the table
// that moves with it, with its offset in the board's memory as a fresh machine and the saved one
// map it.
struct M1AReadPages {
    using Rig = M1ARoundTripRig;
    static constexpr int32_t kSaved = 1;
    // Page 0x30 covers the 256 bytes from 0x3000. With the field at 0 it maps to offset 0x3000,
    // and with 1 to 0x13000, 64 KiB further on.
    static constexpr size_t kPage = 0x30;
    static constexpr uint32_t kFreshOffset = 0x3000, kSavedOffset = 0x13000;
    static int32_t& mappedFor(Rig& r) { return r.d->board.srsel; }
    static const std::array<const uint8_t*, 256>& table(Rig& r) { return r.d->board.readPageTable; }
    static const uint8_t* memory(Rig& r) { return r.d->board.memory.data(); }
};
// SCORPION2's bank window.
struct Scorpion2ReadPages {
    using Rig = Scorpion2RoundTripRig;
    static constexpr uint8_t kSaved = 2;
    // Page 0x61 is the second 256-byte page of the bank window. Bank 0 puts it at offset 0x0100 of
    // the ROM; bank 2 adds two banks of 0x2000 and gives 0x4100.
    static constexpr size_t kPage = 0x61;
    static constexpr uint32_t kFreshOffset = 0x0100, kSavedOffset = 0x4100;
    static uint8_t& mappedFor(Rig& r) { return r.d->bank; }
    static const std::array<const uint8_t*, 256>& table(Rig& r) { return r.d->readPageTable; }
    static const uint8_t* memory(Rig& r) { return r.d->rom.data(); }
};

// The read pages are not saved: a load over a machine mapped for another page maps them again
// for the loaded one before the next instruction reads them.
template <class Case> void checkReadPagesFollowTheLoad()
{
    using Rig = typename Case::Rig;
    SCOPED_TRACE(Rig::kName);
    if (roundTripProgram(Rig::kProgram).empty()) {
        if (testsupport::underCi())
            FAIL() << "the drivers' test programs were not assembled";
        GTEST_SKIP() << "the drivers' test programs were not assembled";
    }
    Rig a;
    runRoundTripRig(a, 1000);
    // The field is set directly and the machine is saved without another step, so its own table
    // still has the old mapping. That does no harm, as the table is not saved and this machine is
    // not used again.
    Case::mappedFor(a) = Case::kSaved;
    std::vector<SchemaEntry> schema;
    const std::vector<uint8_t> saved = saveRoundTripRig(a, &schema);

    Rig b;
    runRoundTripRig(b, 1000);
    // These two assertions make sure the second machine starts from the other mapping. If both
    // machines already agreed, the checks after the load would pass without showing anything.
    ASSERT_EQ(Case::mappedFor(b), 0);
    ASSERT_EQ(Case::table(b)[Case::kPage], Case::memory(b) + Case::kFreshOffset);
    SnapshotArchive load(SnapshotArchive::Load);
    load.attachInput(saved.data(), saved.size(), &schema);
    ASSERT_TRUE(visitDriver(load, *b.d));
    ASSERT_FALSE(load.failed) << load.error;
    // After the load the board has no page table in use. The step that follows has to build it for
    // the loaded field and set the pointer again, which the last two checks confirm; stale pages
    // would otherwise supply bytes from the wrong bank.
    EXPECT_EQ(b.d->board.readPages, nullptr);
    b.step();
    EXPECT_EQ(Case::table(b)[Case::kPage], Case::memory(b) + Case::kSavedOffset);
    EXPECT_EQ(b.d->board.readPages, Case::table(b).data());
}

TEST(DriverRoundTrip, ReadPagesFollowTheLoadedPageOrBank)
{
    checkReadPagesFollowTheLoad<M1AReadPages>();
    checkReadPagesFollowTheLoad<Scorpion2ReadPages>();
}

// --- the least machines side by side ----------------------------------------------------------

// One least machine behind a common face, for the tables that take every one of them.
struct LeastMachine {
    // The machines are held and deleted through pointers to this base, so the destructor must be
    // virtual for the rig inside to be destroyed.
    virtual ~LeastMachine() = default;
    virtual TSystem& driver() = 0;
    virtual void run(uint32_t cycles) = 0;
};
template <class Rig> struct LeastMachineOf final : LeastMachine {
    Rig rig;
    TSystem& driver() override { return *rig.d; }
    void run(uint32_t cycles) override { runRoundTripRig(rig, cycles); }
};
struct LeastMachineRow {
    const char* name;
    const char* program;
    // A plain function pointer, so that the table can hold rows of many rig types. Each call
    // builds a new machine.
    std::unique_ptr<LeastMachine> (*make)();
};
template <class Rig> LeastMachineRow leastMachineRow()
{
    // The lambda captures nothing and so converts to the row's function pointer; the rig type is
    // fixed by the template argument. The two names are static constants, so the pointers stay
    // valid.
    return {Rig::kName, Rig::kProgram, [] { return std::unique_ptr<LeastMachine>(new LeastMachineOf<Rig>); }};
}

// Every least machine this version builds: a machine of another least board joins with its row.
const LeastMachineRow kLeastMachines[] = {
    leastMachineRow<MmmRoundTripRig>(),       leastMachineRow<InderRoundTripRig>(),
    leastMachineRow<WhittakerRoundTripRig>(), leastMachineRow<TridentRoundTripRig>(),
    leastMachineRow<CleartoneRoundTripRig>(), leastMachineRow<SummitVidRoundTripRig>(),
    leastMachineRow<MarianVidRoundTripRig>(), leastMachineRow<AceVideoRoundTripRig>(),
    leastMachineRow<PhoenixRoundTripRig>(),   leastMachineRow<Phoenix2RoundTripRig>(),
    leastMachineRow<OxoRoundTripRig>(),       leastMachineRow<IgtsPlusRoundTripRig>(),
    leastMachineRow<Space20RoundTripRig>(),   leastMachineRow<Mach2000ARoundTripRig>(),
    leastMachineRow<Mach2000ERoundTripRig>(), leastMachineRow<Sys1RoundTripRig>(),
    leastMachineRow<Proconn20RoundTripRig>(), leastMachineRow<CoinmasterRoundTripRig>(),
    leastMachineRow<EcoinRoundTripRig>(),
};

// The same steps as saveRoundTripRig, but reached through the common base: visitDriver is given a
// TSystem and has to find the actual class by itself.
std::vector<uint8_t> saveLeastMachine(LeastMachine& m, std::vector<SchemaEntry>* schema = nullptr)
{
    std::vector<uint8_t> bytes;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.attachOutput(bytes);
    EXPECT_TRUE(visitDriver(ar, m.driver()));
    EXPECT_FALSE(ar.failed) << ar.error;
    if (schema)
        *schema = ar.schema;
    return bytes;
}

TEST(LeastStatesCrossRefusal, EveryLeastMachinesSnapshotIsRefusedByEveryOtherInTheCheckPass)
{
    for (const LeastMachineRow& row : kLeastMachines) {
        if (roundTripProgram(row.program).empty()) {
            if (testsupport::underCi())
                FAIL() << "the drivers' test programs were not assembled";
            GTEST_SKIP() << "the drivers' test programs were not assembled";
        }
    }
    struct Snapshot {
        std::vector<uint8_t> bytes;
        std::vector<SchemaEntry> schema;
    };
    // Both vectors follow the order of kLeastMachines, so one index stands for the same machine in
    // all three. The snapshots are complete before the first check, and the pointers given to
    // attachInput stay valid because the vector no longer grows.
    std::vector<std::unique_ptr<LeastMachine>> machines;
    std::vector<Snapshot> snapshots;
    for (const LeastMachineRow& row : kLeastMachines) {
        machines.push_back(row.make());
        EXPECT_STREQ(portableBoardName(machines.back()->driver()), row.name);
        machines.back()->run(5000);
        Snapshot s;
        s.bytes = saveLeastMachine(*machines.back(), &s.schema);
        snapshots.push_back(std::move(s));
    }
    const std::size_t n = machines.size();
    // With 19 rows this makes 361 checks: 19 machines offered their own snapshot and 342 offered
    // another's. The machines are not rebuilt between checks, so a check that changed one would
    // also be noticed in the comparison after the inner loop.
    for (std::size_t to = 0; to < n; ++to) {
        for (std::size_t from = 0; from < n; ++from) {
            SCOPED_TRACE(std::string(kLeastMachines[from].name) + " offered to " + kLeastMachines[to].name);
            SnapshotArchive check(SnapshotArchive::Check);
            check.attachInput(snapshots[from].bytes.data(), snapshots[from].bytes.size(),
                              &snapshots[from].schema);
            ASSERT_TRUE(visitDriver(check, machines[to]->driver()));
            // The verdict is read after finish(), once the whole visit is over.
            check.finish();
            // A machine's own snapshot must be accepted. Without this case, a check that refused
            // everything would pass the test.
            if (from == to) {
                EXPECT_FALSE(check.failed) << check.error;
                continue;
            }
            EXPECT_TRUE(check.failed);
            EXPECT_FALSE(check.error.empty());
        }
        // No check pass changed the machine.
        EXPECT_EQ(saveLeastMachine(*machines[to]), snapshots[to].bytes) << kLeastMachines[to].name;
    }
}

TEST(LeastStatesShape, APhoenixSnapshotFailsThePhoenix2CheckAndLeavesTheMachineAsItWas)
{
    if (roundTripProgram(PhoenixRoundTripRig::kProgram).empty()) {
        if (testsupport::underCi())
            FAIL() << "the drivers' test programs were not assembled";
        GTEST_SKIP() << "the drivers' test programs were not assembled";
    }
    PhoenixRoundTripRig a;
    runRoundTripRig(a, 123457);
    std::vector<SchemaEntry> schema;
    const std::vector<uint8_t> saved = saveRoundTripRig(a, &schema);
    Phoenix2RoundTripRig b;
    runRoundTripRig(b, 4999);
    const std::vector<uint8_t> before = saveRoundTripRig(b);
    const uint32_t pc = b.d->getPC();
    SnapshotArchive check(SnapshotArchive::Check);
    check.attachInput(saved.data(), saved.size(), &schema);
    ASSERT_TRUE(visitDriver(check, *b.d));
    EXPECT_TRUE(check.failed);
    // The shared base list reads through; the members after it differ.
    std::size_t firstOwn = 0;
    // Counts the leading entries that belong to the shared base class; rfind with position 0 tests
    // for a prefix. If the first 40 entries were the base's, index 40 would be the first member of
    // the driver's own. The bound and the assertion after the loop cover a list that holds nothing
    // else.
    while (firstOwn < schema.size() && schema[firstOwn].path.rfind("board.^TPHOENIXBASE20.", 0) == 0)
        ++firstOwn;
    ASSERT_LT(firstOwn, schema.size());
    // The error has to name that very entry. This shows that the base entries were accepted and
    // that the refusal came at the first one that differs, not earlier for some other reason.
    EXPECT_NE(check.error.find(schema[firstOwn].path), std::string::npos) << check.error;
    EXPECT_EQ(saveRoundTripRig(b), before);
    EXPECT_EQ(b.d->getPC(), pc);
}

} // namespace

TEST(DriverRoundTrip, LaterZ80Machines)
{
    checkDriverRoundTrip<Sys1RoundTripRig>();
    checkDriverRoundTrip<Proconn20RoundTripRig>();
    checkDriverRoundTrip<CoinmasterRoundTripRig>();
    checkDriverRoundTrip<EcoinRoundTripRig>();
}

TEST(DriverRoundTrip, ElectrocoinBothProcessors)
{
    // Looks for the sound board's program, which the general check does not cover. Without it the
    // second processor would have no program to run.
    if (roundTripProgram("leastz80_ecoinsnd.bin").empty()) {
        if (testsupport::underCi())
            FAIL() << "the drivers' test programs were not assembled";
        GTEST_SKIP() << "the drivers' test programs were not assembled";
    }
    for (const uint32_t cycles : {1u, 4999u, 123457u, 600001u}) {
        SCOPED_TRACE(cycles);
        EcoinRoundTripRig a;
        runRoundTripRig(a, cycles);
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = saveRoundTripRig(a, &schema);
        EcoinRoundTripRig b;
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        ASSERT_TRUE(visitDriver(load, *b.d));
        ASSERT_FALSE(load.failed) << load.error;
        runRoundTripRig(a, 200000);
        runRoundTripRig(b, 200000);
        // The main and sound processors are compared through the same register checks. In the loop
        // x belongs to the saved machine and y to the loaded one.
        const std::pair<const z80cpu*, const z80cpu*> cpus[] = {{&a.d->main, &b.d->main},
                                                                {&a.d->snd, &b.d->snd}};
        for (const auto& [x, y] : cpus) {
            EXPECT_EQ(x->regs.PC, y->regs.PC);
            EXPECT_EQ(x->regs.SP, y->regs.SP);
            EXPECT_EQ(x->regs.AF, y->regs.AF);
            EXPECT_EQ(x->regs.HL, y->regs.HL);
        }
        // The memories are compared directly as well, so a difference is reported as main memory
        // or sound RAM, where the comparison of the saved bytes at the end could only say that
        // something differs.
        EXPECT_EQ(a.d->main.memory, b.d->main.memory);
        EXPECT_EQ(a.d->snd.ram, b.d->snd.ram);
        EXPECT_EQ(a.d->snd.ram[0], 1); // the sound board ran its program
        EXPECT_EQ(a.d->credit, b.d->credit);
        EXPECT_EQ(saveRoundTripRig(a), saveRoundTripRig(b));
    }
}
