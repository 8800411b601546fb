/*
 * Checks how buttons, cabinet keys, switches, coins and touch reach a board, and what resets do to
 * input under way. A test sets board hooks or the cabinet type on a scripted machine, calls the
 * host and reads either what the hooks recorded or the switch matrix, where switch n is bit n % 8
 * of byte n / 8. Work that waits, such as a key press after a slot sound or a touch word, comes
 * through in the next runSlice, so its result is checked after the slice.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/diagswitch.h"
#include "base/testsupport/scopedenv.h"
#include "devices/cctalkset.h"
#include "fakemachine.h"

namespace {
// A machine with just the hooks its flags ask for, each writing a line to log. Effects write to
// the same log, which lets a test check the order of sounds and key presses. The hooks keep a
// pointer to the rig, so it must stay where it was built.
struct ButtonRig {
    ScriptedMachine m;
    std::vector<std::string> log;
    ButtonRig(bool keypad, bool coin, bool noteValidator, bool noteCode, bool effects)
    {
        MachineHost& h = m.host();
        auto add = [this](std::string s) { log.push_back(std::move(s)); };
        if (keypad)
            h.board.inputs.keypad = [add](int key, int code) {
                add("keypad " + std::to_string(key) + "/" + std::to_string(code));
                return true;
            };
        if (coin)
            h.board.inputs.coinCode = [add](int p) { add("coin " + std::to_string(p)); };
        if (noteValidator)
            h.board.inputs.noteValidator = [add](int p) { add("validator " + std::to_string(p)); };
        if (noteCode)
            h.board.inputs.noteCode = [add](int p) { add("note " + std::to_string(p)); };
        if (effects)
            enableEffects(h, log);
    }
};
} // namespace

TEST(ButtonAction, CodesReachTheirHooks)
{
    struct Case {
        const char* name;
        bool keypad, coin, validator, noteCode, effects;
        int code, a, b;
        bool busy;
        bool result;
        std::vector<std::string> log;
    };
    // Code 71 takes its key from a: 200 keeps its low seven bits, 72, and 72 + 256 = 328. For a
    // coin, b is the slot kind: 0 has a sound and 9 has none. A true result means the code was
    // taken, not that anything was pressed: a busy key returns true with an empty log.
    const Case cases[] = {
        {"code 71 sends the low seven bits plus 256",
         true,
         false,
         false,
         false,
         false,
         71,
         200,
         0,
         false,
         true,
         {"keypad 328/71"}},
        {"code 62 with a keypad", true, false, false, false, false, 62, 0, 0, false, false, {}},
        {"code 62 without a keypad", false, false, false, false, false, 62, 0, 0, false, false, {}},
        {"plain key uses its parameter",
         true,
         false,
         false,
         false,
         false,
         5,
         0,
         0,
         false,
         true,
         {"keypad 26/5"}},
        {"busy key is taken but not pressed", true, false, false, false, false, 5, 0, 0, true, true, {}},
        {"coin code", true, true, false, false, false, 39, 0, 0, false, true, {"coin 1"}},
        {"coin code without coin hook", true, false, false, false, false, 39, 0, 0, false, false, {}},
        {"note to the validator", true, false, true, false, false, 30, 0, 0, false, true, {"validator 1"}},
        {"note code 50 to the validator",
         false,
         false,
         true,
         false,
         false,
         50,
         0,
         0,
         false,
         true,
         {"validator 4"}},
        {"pulsed note", false, false, false, true, false, 47, 0, 0, false, true, {"note 128"}},
        {"note codes never reach the keypad", true, false, false, false, false, 31, 0, 0, false, false, {}},
        {"negative code", true, false, false, false, false, -1, 0, 0, false, false, {}},
        {"effects play the slot sound, then press the key",
         true,
         false,
         false,
         false,
         true,
         5,
         0,
         0,
         false,
         true,
         {"wav 22", "keypad 26/5", "coin in 5"}},
        {"a slot kind without a sound presses at once",
         true,
         false,
         false,
         false,
         true,
         5,
         0,
         9,
         false,
         true,
         {"keypad 26/5"}},
        {"effects: a busy machine locks the coin out",
         true,
         false,
         false,
         false,
         true,
         5,
         0,
         0,
         true,
         true,
         {"wav 22", "coin locked out 5"}},
        {"effects: codes 59-61 are not coins", true, false, false, false, true, 60, 0, 0, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonRig r(c.keypad, c.coin, c.validator, c.noteCode, c.effects);
        const bool busy = c.busy;
        // The result comes back at once, but with effects the press waits for the slot sound, so
        // the log is read after the slice.
        EXPECT_EQ(r.m.host().buttonAction(c.code, c.a, c.b, [busy] { return busy; }), c.result);
        r.m.host().runSlice(20000); // the slot sound ends within two hundredths
        EXPECT_EQ(r.log, c.log);
    }
}

TEST(ButtonAction, ButtonHookEntryNeedsEnabledOrTheLastThreeCodes)
{
    struct Case {
        const char* name;
        int code;
        int enabled;
        bool effects;
        std::vector<std::string> log;
    };
    // A disabled button passes nothing on, yet code 60 gets through. With effects the refusal is
    // heard: wav 25, the lock-out report, then wav 24.
    const Case cases[] = {
        {"disabled", 5, 0, false, {}},
        {"enabled", 5, 1, false, {"keypad 26/5"}},
        {"code 60 always", 60, 0, false, {"keypad 205/60"}},
        {"note code through the entry", 48, 1, false, {"note 64"}},
        {"effects: a disabled button locks the note out",
         5,
         0,
         true,
         {"wav 25", "note locked out 5", "wav 24"}},
        {"effects: an enabled button takes the note when its sound ends",
         5,
         1,
         true,
         {"wav 25", "keypad 26/5", "note in 5"}},
        {"effects: a pulsed note without a stacking query is not taken",
         48,
         1,
         true,
         {"wav 25", "note not taken 48"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonRig r(true, false, false, true, c.effects);
        MachineHost& h = r.m.host();
        h.board.inputs.button = [](int, int, int) { return true; };
        const int enabled = c.enabled;
        h.board.inputs.buttonEnabled = [enabled] { return enabled; };
        // This entry returns true in every row, disabled ones included, so the log alone tells
        // whether anything was pressed. A null busy query has to be accepted.
        EXPECT_TRUE(h.buttonAction(c.code, 0, 3, nullptr));
        h.runSlice(20000);
        EXPECT_EQ(r.log, c.log);
    }
}

TEST(CabinetKeys, SwitchesPerCabinetType)
{
    struct Case {
        const char* name;
        int cabinet, type, key;
        bool on;
        int sw;      // switch expected to change
        bool closed; // its state afterwards
    };
    // A key of 255 stands for no switch assigned: the cabinet type then picks its own, such as 8
    // for type 1 and 33 for type 17. An assigned number replaces it, so type 1 with 12 moves
    // switch 12. Inverted rows open the switch when the key is turned on, and a negative number
    // inverts too: -9 opens switch 9.
    const Case cases[] = {
        {"door, type 1 default", 1, 0, 255, true, 8, true},
        {"door, type 1 key", 1, 0, 12, true, 12, true},
        {"door, type 4 inverted", 4, 0, 40, true, 40, false},
        {"door, type 4 inverted off", 4, 0, 40, false, 40, true},
        {"door, type 5 fixed", 5, 0, 255, true, 0, true},
        {"door, type 7 inverted default", 7, 0, 255, true, 25, false},
        {"door, type 17 opens 33", 17, 0, 255, true, 33, true},
        {"door, type 17 closes 33", 17, 0, 255, false, 33, false},
        {"door, type 22 keyed", 22, 0, 50, true, 50, true},
        {"door, type 18 without key", 18, 0, 255, true, 2, true},
        {"door, other type plain", 99, 0, 44, true, 44, true},
        {"cash door, type 17", 17, 1, 255, true, 35, true},
        {"cash door, type 20 inverted", 20, 1, 255, true, 39, false},
        {"refill, type 4", 4, 2, 255, true, 25, true},
        {"refill, type 18 default", 18, 2, 255, true, 1, true},
        {"key 3, type 16", 16, 3, 255, true, 108, true},
        {"key 4, type 7", 7, 4, 255, true, 72, true},
        {"key 4, type 25 inverted", 25, 4, 255, true, 21, false},
        {"key 4 straight into the matrix", 99, 4, 121, true, 121, true},
        {"key 5, type 25", 25, 5, 255, true, 15, true},
        {"key 5, type 29", 29, 5, 255, true, 28, true},
        {"key 6, type 40", 40, 6, 60, true, 60, true},
        {"key 7, type 13", 13, 7, 255, true, 6, true},
        {"negative key is inverted", 99, 2, -9, true, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMachine m;
        MachineHost& h = m.host();
        h.cabinetType = c.cabinet;
        h.keySwitch[static_cast<size_t>(c.type)] = c.key;
        // A switch expected to end open is closed first; otherwise a key that did nothing would
        // pass.
        if (!c.closed)
            h.setCabinetSwitch(c.sw, true);
        h.setCabinetKey(c.type, c.on);
        EXPECT_EQ(m.closed(c.sw), c.closed);
    }
}

TEST(CabinetKeys, DoorOnSecondDoorLatchesHooksAndRotary)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    h.cabinetType = 18;
    h.keySwitch[0] = 10;
    h.secondDoorSwitch = 11;
    h.setCabinetKey(0, true);
    EXPECT_TRUE(m.closed(10));
    EXPECT_TRUE(m.closed(11));
    EXPECT_TRUE(h.doorOpen);

    uint8_t latch = 0;
    h.board.inputs.keyLatch = &latch;
    h.cabinetType = 16;
    h.keySwitch[0] = 255;
    h.setCabinetKey(0, false);
    // For type 16 the door key works on the latch byte: off sets bits 1 and 2, on clears them. Key
    // 1 of type 33 then sets bit 1 alone.
    EXPECT_EQ(latch, 6);
    h.setCabinetKey(0, true);
    EXPECT_EQ(latch, 0);
    h.cabinetType = 33;
    h.setCabinetKey(1, true);
    EXPECT_EQ(latch, 2);

    std::vector<int> door;
    h.board.inputs.door = [&](bool on) { door.push_back(on); };
    h.cabinetType = 14;
    h.setCabinetKey(4, true);
    h.setCabinetKey(4, false);
    // Turning the key back is not reported, so the list holds a single entry.
    EXPECT_EQ(door, (std::vector<int>{1}));

    // Key 4 on the default cabinets bypasses the rotary step that switch 121 otherwise makes.
    h.cabinetType = 99;
    h.keySwitch[4] = 121;
    h.setCabinetKey(4, true);
    EXPECT_EQ(h.switchByte20(), 0);
    h.setCabinetSwitch(122, true);
    // Switch 122 steps the rotary position up and 121 steps it down. From 0 a step down wraps to
    // 3, and rotateKey(0) counts as another step down, to 2.
    EXPECT_EQ(h.switchByte20(), 1);
    h.setCabinetSwitch(121, true);
    EXPECT_EQ(h.switchByte20(), 0);
    h.rotateKey(-1);
    EXPECT_EQ(h.switchByte20(), 3);
    h.rotateKey(0);
    EXPECT_EQ(h.switchByte20(), 2);
    h.setCabinetSwitch(5, true);
    // The minus sign asks for the opposite state, so true opens switch 5 again.
    h.setCabinetSwitch(-5, true);
    EXPECT_FALSE(m.closed(5));
    h.setCabinetSwitch(INT32_MIN, true); // no switch: ignored
    // Cut to eight bits, 256 would be switch 0, which lies in the byte checked next.
    h.setCabinetSwitch(256, true);
    EXPECT_EQ(h.matrix()[0], 0);
}

TEST(CabinetKeys, OfferedKeys)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    h.cabinetType = 16;
    EXPECT_FALSE(h.hasCabinetKey(0));
    uint8_t latch = 0;
    // The door key of type 16 works through the latch byte, so it is offered once the board
    // supplies one.
    h.board.inputs.keyLatch = &latch;
    EXPECT_TRUE(h.hasCabinetKey(0));
    h.cabinetType = 40;
    EXPECT_FALSE(h.hasCabinetKey(6));
    h.keySwitch[6] = 3;
    EXPECT_TRUE(h.hasCabinetKey(6));
    EXPECT_TRUE(h.isLatchingKey(6));
    EXPECT_FALSE(h.hasCabinetKey(8));
    h.cabinetType = 99;
    EXPECT_FALSE(h.hasCabinetKey(7));
    h.keySwitch[7] = 3;
    EXPECT_TRUE(h.hasCabinetKey(7));
}

TEST(Resets, ModesAndCommands)
{
    struct Case {
        int command;
        int resets, nvramClears, silences, keyReloads;
    };
    // Command 5 resets and silences, 9 resets without silencing, 10 also clears the NVRAM, 12
    // resets and reloads the keys, and 7 does none of these.
    const Case cases[] = {
        {5, 1, 0, 1, 0}, {9, 1, 0, 0, 0}, {10, 1, 1, 1, 0}, {12, 1, 0, 0, 1}, {7, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ScriptedMachine m;
        MachineHost& h = m.host();
        int hostResets = 0;
        h.setCcTalkSet(buildMpu5CcTalk());
        // A key reload copies the bus's key slot into the device.
        h.ccTalkBus->bnvKeys[1][0] = 9;
        h.board.run.reset = [&] { ++hostResets; };
        // From here a switch pulse, a deferred call, the coin timer and a note are all left under
        // way, so that a reset has something to cancel. A count left over would act on the
        // restarted machine.
        h.pulseSwitch(3);
        h.deferredCountdown = 10;
        h.board.run.deferred = [] {};
        *h.globals.cointimer = 4;
        h.hostNote.countdown = 2;
        h.runCommand(c.command);
        EXPECT_EQ(m.drv->resets, c.resets);
        EXPECT_EQ(m.drv->nvramClears, c.nvramClears);
        EXPECT_EQ(m.sample()->silences, c.silences);
        EXPECT_EQ(h.ccTalkSet->coin->r.bnvKey[0] == 9, c.keyReloads == 1);
        if (c.resets && !c.nvramClears) {
            EXPECT_EQ(hostResets, 1);
            EXPECT_EQ(h.releaseCountdown[3], 0);
            EXPECT_EQ(h.deferredCountdown, 0);
            EXPECT_FALSE(h.board.run.deferred);
            EXPECT_EQ(*h.globals.cointimer, 0);
            EXPECT_EQ(h.hostNote.countdown, 0);
        }
        // The fake's hard_reset sets state to 7, so a 0 shows that the host clears it after the
        // driver's reset and not before.
        if (c.resets)
            EXPECT_EQ(m.drv->state, 0);
    }
}

TEST(Resets, RamFileWrittenOnlyOutsideScriptedRunsAndReadBackWhenItFits)
{
    testsupport::ScopedEnv env;
    ScriptedMachine m;
    MachineHost& h = m.host();
    const std::string dir = ::testing::TempDir() + "host_ram_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    h.ramPath = dir + "/game.ram";
    m.nvram[0] = 0xA5;
    // While this variable is set the save command writes no file; the same command writes one once
    // it is unset.
    env.set("TAMB_UITEST", "1");
    h.runCommand(11);
    EXPECT_FALSE(std::filesystem::exists(h.ramPath));
    env.unset("TAMB_UITEST");
    h.runCommand(11);
    ASSERT_TRUE(std::filesystem::exists(h.ramPath));

    // Wiped in memory so that 0xA5 can come back from the file alone.
    m.nvram[0] = 0;
    h.runCommand(12);
    EXPECT_EQ(m.nvram[0], 0xA5);

    // A file of another size is refused and the NVRAM kept.
    std::FILE* f = std::fopen(h.ramPath.c_str(), "wb");
    // Five bytes against the 16 of the NVRAM. A partial read would overwrite 0x11 with the letter
    // s.
    std::fputs("short", f);
    std::fclose(f);
    m.nvram[0] = 0x11;
    h.powerCycle();
    EXPECT_EQ(m.nvram[0], 0x11);
    std::filesystem::remove_all(dir);
}

TEST(Resets, PowerCycleClosesTheDefaultSwitchesOnly)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    h.setSwitch(1, true);
    // 130 is bit 2 of byte 16 (130 / 8 = 16, remainder 2), so default switches may lie beyond the
    // 128 that setSwitch takes.
    h.defaultSwitches = {3, 130};
    h.powerCycle();
    EXPECT_FALSE(m.closed(1));
    EXPECT_TRUE(m.closed(3));
    EXPECT_TRUE((h.matrix()[16] >> 2) & 1);
    EXPECT_EQ(m.drv->resets, 1);
}

TEST(Inputs, KeypadCoinsAndAnalog)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    std::vector<int> keys;
    h.board.inputs.keypad = [&](int key, int code) {
        keys.push_back(key * 1000 + code);
        return true;
    };
    int column = 2;
    h.board.inputs.keypadColumn = [&] { return column; };
    // Key 17 is bit 1 of column 2 (17 = 2 x 8 + 1), so it is active while column 2 is selected.
    // Key 25 has the same bit in column 3.
    EXPECT_TRUE(h.isKeypadKeyActive(17));
    EXPECT_FALSE(h.isKeypadKeyActive(25));
    EXPECT_TRUE(h.keypadPress(17));
    // The key is sent under code 71 as 256 + 17 = 273.
    EXPECT_EQ(keys, (std::vector<int>{273 * 1000 + 71}));
    // 0xFD clears bit 1, which takes key 17 out though its column is still selected.
    h.keypadMask = 0xFD;
    EXPECT_FALSE(h.isKeypadKeyActive(17));
    // With -1 no column is selected. Key 16 has its mask bit set, so the column is what turns it
    // away.
    column = -1;
    EXPECT_FALSE(h.isKeypadKeyActive(16));

    std::vector<int> coins;
    h.board.inputs.coin = [&](int c) { coins.push_back(c); };
    h.insertCoin(0);
    h.insertCoin(22);
    h.insertCoin(23);
    h.insertCoin(-1);
    EXPECT_EQ(coins, (std::vector<int>{0, 22}));
    EXPECT_FALSE(h.coinEntry(3));

    EXPECT_EQ(h.setAnalogInput(1, 0.5, 2.0), 0.5);
    EXPECT_EQ(h.analogWord, 0u); // the machine takes no analog input
    h.analogInput = true;
    h.setAnalogInput(1, 0.5, 2.0);
    // x fills the low 16 bits, y the 15 bits above, and bit 31 says the touch is down. 0.5 x 65535
    // rounds to 32768, and y = 2.0 is held at 1.0, giving 32767.
    EXPECT_EQ(h.analogWord, 32768u | (32767u << 16) | 0x80000000u);
    // Index 2 gives no down bit and -1.0 is held at 0, so the whole word is 0.
    h.setAnalogInput(2, -1.0, 0.0);
    EXPECT_EQ(h.analogWord, 0u);
}

TEST(Inputs, SwitchNumbersOutsideTheMatrixAreIgnored)
{
    ScriptedMachine m;
    MachineHost& h = m.host();
    // Switch 128 would be bit 0 of byte 16, which exists in the matrix, so a stray write would
    // change it without a crash.
    const uint8_t before = h.matrix()[16];
    for (int sw : {-1, 128, 1000}) {
        h.setSwitch(sw, true);
        h.pressSwitch(sw);
        h.pulseSwitch(sw);
        h.releaseSwitch(sw);
    }
    EXPECT_EQ(h.matrix()[16], before);
    EXPECT_EQ(h.switchByte(16), 0);
    EXPECT_EQ(h.switchByte(-1), 0);
}

// The coin mech's input byte: its bits in coinBitMask are coin switches (pulsed by the cabinet)
// unless the keypad claims them; the loader's marks stand on their own.
TEST(Inputs, CoinBitMaskMarksTheCoinMechsInputs)
{
    struct Case {
        const char* name;
        bool mechActive;
        uint32_t mask;
        bool keypad;      // a keypad on the mech's byte with keys at bits 0 and 1
        uint8_t expected; // bit n: switch 24 + n is a coin switch
    };
    // With the keypad on byte 3 and mask 0x03, bits 0 and 1 belong to keys: 0xFF without 0x03 is
    // 0xFC. A mech that is not running marks nothing, even with all its mask bits set.
    const Case cases[] = {
        {"all bits", true, 255, false, 0xFF},
        {"no coin bits (M1AB)", true, 0, false, 0x00},
        {"alternative arrangement", true, 116, false, 0x74},
        {"keypad keys stay keys", true, 255, true, 0xFC},
        {"mech not running", false, 255, false, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMachine m;
        MachineHost& h = m.host();
        // The 3 puts the mech on byte 3, switches 24 to 31; 23 and 32, checked below, are the
        // neighbours on either side.
        h.hostMech.configure(3, 100, 30, 0);
        h.mechActive = c.mechActive;
        h.board.inputs.coinBitMask = c.mask;
        if (c.keypad) {
            h.board.inputs.keypad = [](int, int) { return true; };
            h.board.inputs.keypadColumn = [] { return 3; };
            h.keypadMask = 0x03;
        }
        uint8_t got = 0;
        for (int n = 0; n < 8; ++n)
            got |= static_cast<uint8_t>(h.isCoinSwitch(24 + n) ? 1 << n : 0);
        EXPECT_EQ(got, c.expected);
        EXPECT_FALSE(h.isCoinSwitch(23));
        EXPECT_FALSE(h.isCoinSwitch(32));
        h.coinSwitch[40] = true;
        EXPECT_TRUE(h.isCoinSwitch(40)) << "a switch the loader marked";
        EXPECT_FALSE(h.isCoinSwitch(-1));
        EXPECT_FALSE(h.isCoinSwitch(128));
    }
}

TEST(Inputs, TheFrontsTouchReachesTheBoardsTouchRowAtTheNextSlice)
{
    // Built without a board, because the touch hook must be in the wiring and the step has to
    // count into this test's own steps.
    ScriptedMachine m(false);
    MachineHost& h = m.host();
    std::vector<uint32_t> words;
    long steps = 0;
    BoardWiring wiring;
    wiring.run.step = [&h, &steps] {
        ++steps;
        h.driver()->Total_cycles += 10;
    };
    wiring.inputs.touch = [&words, &steps](uint32_t w) {
        EXPECT_EQ(steps, 0) << "handed over before the slice's first step";
        words.push_back(w);
    };
    h.attachBoard(std::make_unique<FakeDriver>(), std::move(wiring));
    constexpr uint32_t kDown = 0x80000000u;
    constexpr uint32_t kMiddle = 32768u | 16384u << 16;
    struct Case {
        const char* name;
        bool analog;
        int index;
        double x, y;
        std::vector<uint32_t> handed; // every word the row has had after the slice
    };
    // The machine and words are shared by the rows, so the expected list grows. A repeated word
    // must add nothing, and the release is 0 because the down bit goes and both coordinates are 0.
    const std::vector<Case> cases = {
        {"a press without analog input is not taken", false, 1, 0.5, 0.5, {}},
        {"a press in the middle", true, 1, 0.5, 0.5, {kDown | kMiddle}},
        {"the same word again is no change", true, 1, 0.5, 0.5, {kDown | kMiddle}},
        {"a drag to the top left", true, 1, 0.0, 0.0, {kDown | kMiddle, kDown}},
        {"the release", true, 0, 0.0, 0.0, {kDown | kMiddle, kDown, 0u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.analogInput = c.analog;
        h.setAnalogInput(c.index, c.x, c.y);
        steps = 0;
        h.runSlice(100);
        EXPECT_GT(steps, 0);
        EXPECT_EQ(words, c.handed);
    }

    // A word the front left before the board came is not handed to it.
    std::vector<uint32_t> second;
    h.setAnalogInput(1, 1.0, 1.0);
    BoardWiring later;
    later.run.step = [&h] { h.driver()->Total_cycles += 10; };
    later.inputs.touch = [&second](uint32_t w) { second.push_back(w); };
    h.attachBoard(std::make_unique<FakeDriver>(), std::move(later));
    // Turned on so that the empty list below comes from the old word being dropped and not from
    // analog input being off.
    h.analogInput = true;
    h.runSlice(100);
    EXPECT_TRUE(second.empty());
    h.setAnalogInput(0, 1.0, 1.0);
    h.runSlice(100);
    // A release keeps its position: full x is 65535 and full y is 32767, with bit 31 clear.
    EXPECT_EQ(second, (std::vector<uint32_t>{65535u | 32767u << 16}));
}
