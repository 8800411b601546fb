// The Cabinet's input on the TESTRIG machine: buttons, keys, the mouse and touch points, the
// touch overlay and the gestures, read back from the rig's log of the switches it saw.
#include "base/testsupport/scopedenv.h"
#include "base/trackball.h"
#include "machine/host/machinehost.h"
#include "machine/host/settingsstore.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/coinbuttons.h"
#include "ui/cabinet/machinewidget.h"
#include "ui/cabinet/overlaybutton.h"
#include "ui/cabinet/tests/rigfixture.h"
#include "ui/cabinet/virtualkeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTemporaryDir>
#include <QTest>
#include <QTouchEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using rigtest::rig;
using rigtest::RigGame;
using Log = std::vector<std::string>;

namespace {

// The device is made at the first call and shared by the tests after it, so the touch events of
// one gesture come from the same device.
QPointingDevice* touchScreen()
{
    static QPointingDevice* d = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return d;
}

// A 32-bit top-down BMP file of a band whose every pixel's colour is its row.
tamb::Bytes rowBandBmp(int width, int height)
{
    // 54 bytes of headers (14 for the file, 40 for the picture) and then four bytes for each
    // pixel. The zero fill covers the header fields that are not set below.
    tamb::Bytes b(54 + static_cast<std::size_t>(width) * height * 4, 0);
    // Writes a 32-bit value with its lowest byte first, the byte order of BMP files.
    auto put = [&b](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(width));
    // A negative height marks the rows as stored from the top down, so row 0 of the file is row 0
    // of the band.
    put(22, static_cast<std::uint32_t>(-height));
    b[26] = 1;
    b[28] = 32;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(54 + (static_cast<std::size_t>(y) * width + x) * 4,
                0xFF000000u | static_cast<std::uint32_t>(y));
    return b;
}

// Makes a plain 30 x 30 button with its top left corner at x, y in layout pixels. A button at 100,
// 100 is therefore hit by a press at 110, 110. A shortcut of 0 gives it no key.
ButtonSlot button(int sw, int x, int y, int shortcut = 0)
{
    ButtonSlot b;
    b.switchNumber = sw;
    b.x = x, b.y = y, b.width = 30, b.height = 30;
    b.shortcut = shortcut;
    return b;
}

// Each test gets a fresh Cabinet on the rig's game, without the buttons and keys of the game's own
// layout. A test adds its buttons, sends input and compares what run() returns with the switch
// calls it expects.
class InputRig : public testing::Test {
protected:
    RigGame game;
    std::unique_ptr<Cabinet> cab;
    // The time in milliseconds that the Cabinet reads through inputClockHook. It stands still
    // until a test adds to it, so the length of a press is exact and needs no waiting.
    std::int64_t now = 100000;

    void SetUp() override
    {
        cab = std::make_unique<Cabinet>(game.game.c_str(), nullptr, false);
        ASSERT_TRUE(cab->gameLoaded) << defaultMachine().lastLoadError();
        cab->inputClockHook = [this] { return now; };
        // The layout's buttons and keys are dropped, so that the only switches a test can close
        // are those of the buttons it adds, and button indexes start at 0.
        cab->buttonSlots.clear();
        cab->keySwitchMap.clear();
        cab->keyButtonMap.clear();
        cab->resize(200, 150);
        cab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(cab.get()));
        // The log is taken and thrown away, so calls made while the game loaded don't show up in a
        // test's first comparison.
        run();
    }

    void TearDown() override
    {
        // The machine is shared by the tests of this program and outlives the Cabinet. Hooks, coin
        // switches and the cabinet type that one test sets would change the paths taken in the
        // next, so they are cleared here whether or not the test used them.
        MachineHost& h = defaultMachine();
        h.board.inputs.coinCode = {};
        h.board.inputs.coin = {};
        h.board.inputs.keypad = {};
        h.board.inputs.keypadColumn = {};
        h.coinSwitch.fill(false);
        h.cabinetType = 0;
        h.analogInput = false;
        // The Cabinet is destroyed before the game it shows is closed.
        cab.reset();
        h.closeGame();
    }

    // Adds a button as the layout build does, with its key in the key maps.
    int add(const ButtonSlot& b)
    {
        const int i = static_cast<int>(cab->buttonSlots.size());
        cab->buttonSlots.push_back(b);
        // The key map leads straight to a switch number. Buttons with a lockout or a coin code
        // also enter keyButtonMap, because their keys need the button itself to decide whether the
        // press is locked or counts as a coin.
        if (b.shortcut > 0) {
            cab->keySwitchMap[b.shortcut] = b.switchNumber;
            if (b.lockout || b.coinIndex >= 0)
                cab->keyButtonMap[b.shortcut] = i;
        }
        return i;
    }

    // Runs the rig for some steps and takes the calls it logged.
    Log run(int cycles = 1000)
    {
        // Input events only reach the rig's log once the machine has run. The swap leaves the log
        // empty, so a result holds just what happened since the previous call, and Log{} means
        // that nothing did.
        cab->runSlice(cycles);
        Log l;
        l.swap(rig().log);
        return l;
    }

    // Turns layout pixels into widget pixels with the scale and offset of the current view, so a
    // test can name a button's place whatever the window's size. Points on overlay buttons are
    // given in widget pixels and don't go through here.
    QPoint at(QPointF layoutPoint) const
    {
        const ViewMapping m = cab->viewMapping();
        return QPointF(m.offsetX + layoutPoint.x() * m.scaleX, m.offsetY + layoutPoint.y() * m.sy())
            .toPoint();
    }

    // Sends the event straight to the Cabinet, which has handled it when the call returns. A move
    // carries the button as held, as during a drag; a release reports none held.
    void mouse(QEvent::Type type, Qt::MouseButton b, QPoint p)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
        QMouseEvent e(type, p, cab->mapToGlobal(p), b, held, Qt::NoModifier);
        QCoreApplication::sendEvent(cab.get(), &e);
    }

    // The repeat flag marks the event as one that the keyboard's auto-repeat made, not a new press
    // or a real release.
    void key(QEvent::Type type, int qtKey, bool repeat = false)
    {
        QKeyEvent e(type, qtKey, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(cab.get(), &e);
    }
};

} // namespace

// Switches 7, 71 and 83 toggle on a long press; switch 24 runs through the same presses as the
// plain case. The press times put the limit between 200 and 450 ms.
TEST_F(InputRig, LongPressesLatchSwitches7_71And83)
{
    for (int sw : {7, 71, 83, 24}) {
        SCOPED_TRACE(sw);
        cab->buttonSlots.clear();
        add(button(sw, 100, 100));
        const std::string on = "switch " + std::to_string(sw) + " on",
                          off = "switch " + std::to_string(sw) + " off";
        const bool latching = sw != 24;
        // One whole press: down, run, move the clock on by ms, up, run. Both logs are joined, so
        // {on, off} is a press that left the switch open and {on} one that left it closed.
        auto press = [&](int ms) {
            Cabinet::BtnHold h;
            cab->btnDown(0, h);
            EXPECT_EQ(h.buttonIndex, 0);
            EXPECT_EQ(h.pressTimeMs, now);
            Log l = run();
            now += ms;
            cab->btnUp(h);
            Log r = run();
            l.insert(l.end(), r.begin(), r.end());
            return l;
        };
        EXPECT_EQ(press(200), (Log{on, off})) << "a short press changes nothing";
        EXPECT_FALSE(cab->buttonSlots[0].latched);
        if (latching) {
            EXPECT_EQ(press(450), (Log{on})) << "latched: the switch stays closed";
            EXPECT_TRUE(cab->buttonSlots[0].latched);
            // The latched switch is already closed, so neither the press nor the release of a
            // short one gives a call, and the latch must survive both.
            EXPECT_EQ(press(200), Log{}) << "a short press leaves the latch";
            EXPECT_TRUE(cab->buttonSlots[0].latched);
            EXPECT_EQ(press(500), (Log{off})) << "the next long press frees it";
            EXPECT_FALSE(cab->buttonSlots[0].latched);
        } else {
            EXPECT_EQ(press(500), (Log{on, off}));
            EXPECT_FALSE(cab->buttonSlots[0].latched);
        }
    }
}

// Without the hook, inputClockMs must follow steady_clock, which doesn't jump when the system's
// time is set. A press held across such a jump would otherwise get a wrong length. The second of
// tolerance allows for a slow run between the two readings.
TEST_F(InputRig, PressTimesComeFromAMonotonicClock)
{
    cab->inputClockHook = {};
    const auto steady = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    EXPECT_NEAR(static_cast<double>(cab->inputClockMs()), static_cast<double>(steady), 1000.0);
}

// Covers both kinds of lock: the first button is locked while lamp 5 is dark, the second has no
// lamp that could unlock it. Each is tried through btnDown and through its key.
TEST_F(InputRig, LockedButtonsOnlySound)
{
    ButtonSlot b = button(24, 100, 100, 0x41);
    b.lockout = 1;
    b.lockoutLamp = 5;
    add(b);
    ButtonSlot own = button(25, 140, 100, 0x42);
    own.lockout = 1; // no lockout lamp and no lamps of its own: always locked
    add(own);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        Cabinet::BtnHold h;
        cab->btnDown(static_cast<std::size_t>(i), h);
        // An index of -1 marks an empty hold, so a later btnUp has no switch to open.
        EXPECT_EQ(h.buttonIndex, -1);
        EXPECT_EQ(run(), Log{});
        key(QEvent::KeyPress, i ? Qt::Key_B : Qt::Key_A);
        EXPECT_EQ(run(), Log{}) << "the key is swallowed";
        key(QEvent::KeyRelease, i ? Qt::Key_B : Qt::Key_A);
        run();
    }
    rig().setLamp(5, true);
    // The machine runs once between lighting the lamp and the press, so the lamp's new state is in
    // place when the button is tried.
    run();
    Cabinet::BtnHold h;
    cab->btnDown(0, h);
    EXPECT_EQ(run(), (Log{"switch 24 on"})) << "the lamp unlocks it";
    cab->btnUp(h);
    EXPECT_EQ(run(), (Log{"switch 24 off"}));
}

// Follows a coin or keypad button through its possible paths: first with the cabinet effects that
// the game's load made, then without them, case by case from a table.
TEST_F(InputRig, CoinAndKeypadPaths)
{
    MachineHost& host = defaultMachine();
    // The game's load set up its cabinet effects: a coin without a code goes through the coin
    // entry (which plays its sound) whether or not the board has a coin path of its own.
    ASSERT_NE(host.cabinetEffects(), nullptr);
    for (const bool coinHook : {true, false}) {
        SCOPED_TRACE(coinHook ? "with the effects, a coin path" : "with the effects, no coin path");
        host.board.inputs.coinCode = {};
        host.board.inputs.coin = coinHook ? std::function<void(int)>([](int n) {
            rig().log.push_back("coin hook " + std::to_string(n));
        })
                                          : std::function<void(int)>();
        cab->buttonSlots.clear();
        ButtonSlot b = button(45, 100, 100);
        b.coin = true;
        b.coinIndex = -1;
        add(b);
        const int coins = cab->coinsIn;
        Cabinet::BtnHold h;
        cab->btnDown(0, h);
        // "coin 7" is the rig's own coin entry. The hook would have logged "coin hook 7", so this
        // also shows that the hook is passed over while there are effects.
        EXPECT_EQ(run(), (Log{"coin 7"}));
        EXPECT_EQ(cab->coinsIn - coins, 1);
        EXPECT_EQ(h.buttonIndex, -1);
        cab->btnUp(h);
        // A long run and one more empty the log of late calls, so the next round starts clean.
        run(500000);
        run();
    }
    // The rest on a machine without cabinet effects.
    host.restoreEffects({});
    // The hook flags choose which paths the machine offers. first is the log right after the press
    // and later what a long run adds without a release, so a pulse shows its opening in later.
    // coins is the change of coinsIn, and held tells whether the press left a hold for btnUp.
    struct Case {
        const char* name;
        bool coin;
        int coinIndex;
        bool codeHook, coinHook, coinSwitch, keypad;
        Log first, later;
        int coins;
        bool held;
    };
    const Case cases[] = {
        {"coin code taken", true, 40, true, false, false, false, {"code"}, {}, 1, false},
        {"code refused, coin switch pulses",
         true,
         40,
         false,
         false,
         true,
         false,
         {"switch 45 on"},
         {"switch 45 off"},
         0,
         false},
        {"code refused, plain switch is held",
         true,
         40,
         false,
         false,
         false,
         false,
         {"switch 45 on"},
         {},
         0,
         true},
        {"coin without code: coin code 7",
         true,
         -1,
         false,
         true,
         false,
         false,
         {"coin hook 7"},
         {},
         1,
         false},
        {"coin without code and no coin path", true, -1, false, false, false, false, {}, {}, 0, false},
        {"coin switch pulses",
         false,
         -1,
         false,
         false,
         true,
         false,
         {"switch 45 on"},
         {"switch 45 off"},
         0,
         false},
        {"keypad key", false, -1, false, false, false, true, {"keypad 301 71"}, {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty function stands for a machine without that path. A coin code then finds no
        // taker and the press falls back to switch 45.
        host.board.inputs.coinCode = c.codeHook
                                         ? std::function<void(int)>([](int) { rig().log.push_back("code"); })
                                         : std::function<void(int)>();
        host.board.inputs.coin = c.coinHook ? std::function<void(int)>([](int n) {
            rig().log.push_back("coin hook " + std::to_string(n));
        })
                                            : std::function<void(int)>();
        host.coinSwitch.fill(false);
        // The same switch 45 is a coin switch in some cases and a plain one in others: as a coin
        // switch it pulses and opens by itself, as a plain one it stays closed until btnUp.
        host.coinSwitch[45] = c.coinSwitch;
        // Switch 45 lies in column 5 (45 / 8 in whole numbers). With that column given as the
        // keypad's, the press goes to the keypad hook and closes no switch.
        host.board.inputs.keypadColumn =
            c.keypad ? std::function<int()>([] { return 45 / 8; }) : std::function<int()>();
        host.board.inputs.keypad = c.keypad ? std::function<bool(int, int)>([](int k, int code) {
            rig().log.push_back("keypad " + std::to_string(k) + " " + std::to_string(code));
            return true;
        })
                                            : std::function<bool(int, int)>();
        cab->buttonSlots.clear();
        ButtonSlot b = button(45, 100, 100);
        b.coin = c.coin;
        b.coinIndex = c.coinIndex;
        add(b);
        const int coins = cab->coinsIn;
        Cabinet::BtnHold h;
        cab->btnDown(0, h);
        EXPECT_EQ(run(), c.first);
        // 500000 cycles are enough for a coin switch's pulse to end, so a switch that is still
        // closed after them is held and not pulsed.
        Log later = run(500000);
        const Log serviced = run(); // a timed release is serviced after the slice's steps
        later.insert(later.end(), serviced.begin(), serviced.end());
        EXPECT_EQ(later, c.later);
        EXPECT_EQ(cab->coinsIn - coins, c.coins);
        EXPECT_EQ(h.buttonIndex >= 0, c.held);
        EXPECT_EQ(h.keypad, c.keypad);
        cab->btnUp(h);
        const Log up = run();
        // Only a held plain switch opens with the release. A pulse has already opened, a taken
        // coin left no hold, and the keypad's hold gives no call when it ends.
        EXPECT_EQ(up, c.held && !c.keypad ? Log{"switch 45 off"} : Log{});
        host.board.inputs.keypad = {};
        host.board.inputs.keypadColumn = {};
    }
}

// Keys take the same lock and coin paths as their buttons, but differ in three ways shown here:
// they hold a coin switch instead of pulsing it, ignore auto-repeat, and are partly switched off
// in design mode.
TEST_F(InputRig, Keys)
{
    MachineHost& host = defaultMachine();
    add(button(24, 100, 100, 0x41));
    // A key on a coin switch closes it: keys never pulse.
    host.coinSwitch[40] = true;
    add(button(40, 140, 100, 0x31));
    key(QEvent::KeyPress, Qt::Key_A);
    EXPECT_EQ(run(), (Log{"switch 24 on"}));
    // The repeated release matters as much as the repeated press: if it were taken, a key held
    // down would open its switch.
    key(QEvent::KeyPress, Qt::Key_A, true);
    key(QEvent::KeyRelease, Qt::Key_A, true);
    EXPECT_EQ(run(), Log{}) << "auto-repeat is ignored";
    key(QEvent::KeyRelease, Qt::Key_A);
    EXPECT_EQ(run(), (Log{"switch 24 off"}));
    key(QEvent::KeyPress, Qt::Key_1);
    EXPECT_EQ(run(), (Log{"switch 40 on"}));
    // This run is as long as the one in which a button's coin pulse ends in CoinAndKeypadPaths;
    // here the switch must still be closed after it.
    run(500000);
    EXPECT_EQ(run(), Log{}) << "held, not pulsed";
    key(QEvent::KeyRelease, Qt::Key_1);
    EXPECT_EQ(run(), (Log{"switch 40 off"}));

    // Design mode drops its eight keys; the others still reach the layout.
    const int designKeys[][2] = {{Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
                                 {Qt::Key_CapsLock, 20}, {Qt::Key_PageUp, 33},  {Qt::Key_PageDown, 34}};
    // The design keys get switch 30, so a key that design mode failed to drop would appear in the
    // log as "switch 30 on".
    for (const auto& k : designKeys)
        cab->keySwitchMap[k[1]] = 30;
    cab->editMode = true;
    for (const auto& k : designKeys) {
        SCOPED_TRACE(k[1]);
        key(QEvent::KeyPress, k[0]);
        EXPECT_EQ(run(), Log{});
        key(QEvent::KeyRelease, k[0]);
    }
    // The keypad's plus and minus are the other two of the eight. They need the keypad flag, since
    // the same Qt keys without it give 0xBB and 0xBD and would not find these map entries.
    for (int vk : {107, 109}) {
        SCOPED_TRACE(vk);
        cab->keySwitchMap[vk] = 30;
        QKeyEvent e(QEvent::KeyPress, vk == 107 ? Qt::Key_Plus : Qt::Key_Minus, Qt::KeypadModifier);
        QCoreApplication::sendEvent(cab.get(), &e);
        EXPECT_EQ(run(), Log{});
    }
    key(QEvent::KeyPress, Qt::Key_A);
    EXPECT_EQ(run(), (Log{"switch 24 on"}));
    key(QEvent::KeyRelease, Qt::Key_A);
    run();
    cab->editMode = false;
    // Page Up had no effect in design mode and closes switch 30 now, so it was the mode and not a
    // missing map entry that stopped it.
    key(QEvent::KeyPress, Qt::Key_PageUp);
    EXPECT_EQ(run(), (Log{"switch 30 on"}));
    key(QEvent::KeyRelease, Qt::Key_PageUp);
    run();

    // A coin key whose code the machine takes counts a coin; its release is swallowed.
    host.board.inputs.coinCode = [](int) { rig().log.push_back("code"); };
    // The coin code puts this key in keyButtonMap as well as in the switch map, which lets the
    // press go to the coin path before its switch is tried.
    ButtonSlot coin = button(41, 100, 50, 0x30);
    coin.coin = 1;
    coin.coinIndex = 40;
    add(coin);
    const int coins = cab->coinsIn;
    key(QEvent::KeyPress, Qt::Key_0);
    EXPECT_EQ(run(), (Log{"code"}));
    EXPECT_EQ(cab->coinsIn, coins + 1);
    // The key is remembered while it is down, so that its release is known to belong to a coin and
    // doesn't open a switch that was never closed.
    EXPECT_EQ(cab->coinKeysDown.count(0x30), 1u);
    key(QEvent::KeyRelease, Qt::Key_0);
    EXPECT_EQ(run(), Log{});
    EXPECT_TRUE(cab->coinKeysDown.empty());

    // The autoplay's keys take the same paths.
    cab->pressVk(0x41, true);
    EXPECT_EQ(run(), (Log{"switch 24 on"}));
    cab->pressVk(0x41, false);
    EXPECT_EQ(run(), (Log{"switch 24 off"}));
}

// The results are Windows virtual-key codes. The keypad flag decides where one Qt key stands for
// two physical ones: 5 gives 0x35 in the main row but 0x65 on the keypad. A shifted sign goes back
// to its digit key (! to 0x31), and a key without a code gives 0.
TEST(VirtualKeys, FromQtKeys)
{
    struct Case {
        int qt;
        bool keypad;
        int vk;
    };
    const Case cases[] = {
        {Qt::Key_A, false, 0x41},         {Qt::Key_Z, false, 0x5A},      {Qt::Key_0, false, 0x30},
        {Qt::Key_9, false, 0x39},         {Qt::Key_F1, false, 0x70},     {Qt::Key_F12, false, 0x7B},
        {Qt::Key_5, true, 0x65},          {Qt::Key_0, true, 0x60},       {Qt::Key_Left, false, 0x25},
        {Qt::Key_Down, true, 0x28},       {Qt::Key_Shift, false, 0x10},  {Qt::Key_Control, false, 0x11},
        {Qt::Key_Alt, false, 0x12},       {Qt::Key_Clear, true, 0x0C},   {Qt::Key_Plus, true, 0x6B},
        {Qt::Key_Plus, false, 0xBB},      {Qt::Key_Minus, true, 0x6D},   {Qt::Key_Minus, false, 0xBD},
        {Qt::Key_Asterisk, true, 0x6A},   {Qt::Key_Slash, true, 0x6F},   {Qt::Key_Period, true, 0x6E},
        {Qt::Key_Enter, true, 0x0D},      {Qt::Key_Return, false, 0x0D}, {Qt::Key_Space, false, 0x20},
        {Qt::Key_PageUp, false, 0x21},    {Qt::Key_Delete, false, 0x2E}, {Qt::Key_BracketLeft, false, 0xDB},
        {Qt::Key_Semicolon, false, 0xBA}, {Qt::Key_Exclam, false, 0x31}, {Qt::Key_Launch0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qt);
        EXPECT_EQ(vkeys::fromQtKey(c.qt, c.keypad), c.vk);
    }
}

// While a SyntheticKeyScope lives, its code replaces whatever the event says; when it ends, the
// event's own key counts again. The check after the block guards against a code that sticks and
// turns later keys into the wrong one.
TEST_F(InputRig, EventVirtualKeyTakesTheKeypadFlagAndTheSynthesisedKey)
{
    QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(cab->eventVirtualKey(&five), 0x65);
    {
        vkeys::SyntheticKeyScope scope(0x70);
        EXPECT_EQ(cab->eventVirtualKey(&five), 0x70);
    }
    EXPECT_EQ(cab->eventVirtualKey(&five), 0x65);
}

// Checks the order in which the rules pick a coin button and a note button from a layout. The
// wrong candidate often stands first in the list, so that simply taking the first button would
// fail.
TEST(CoinButtons, CoinAndNoteButtons)
{
    struct B {
        int sw, shortcut;
        bool coin;
        int coinIndex;
        const char* caption;
    };
    // coin and note are indexes into buttons, not switch numbers, and -1 means that no button
    // fits.
    struct Case {
        const char* name;
        std::vector<B> buttons;
        std::string system;
        std::vector<int> coinSwitches;
        int coin, note;
    };
    const Case cases[] = {
        {"key 48 first", {{10, 0, true, 40, ""}, {11, 48, false, -1, ""}}, "MPU4", {}, 1, -1},
        {"a coin code", {{10, 0, false, -1, ""}, {11, 0, true, 41, ""}}, "TESTRIG", {}, 1, -1},
        {"pound one", {{10, 0, false, -1, "\u00a31"}, {11, 0, true, -1, " \u00a3 1 "}}, "", {}, 1, -1},
        {"pound one point oh oh", {{10, 0, true, -1, "10p"}, {11, 0, true, -1, "\u00a31.00"}}, "", {}, 1, -1},
        {"100p on a coin switch", {{10, 0, false, -1, "100P"}}, "", {10}, 0, -1},
        {"100p on a plain switch", {{10, 0, false, -1, "100P"}}, "", {}, -1, -1},
        {"MPU4 switch 47", {{41, 0, false, -1, ""}, {47, 0, false, -1, ""}}, "MPU4", {}, 1, -1},
        {"MPU4 switches 40-47", {{39, 0, false, -1, ""}, {44, 0, false, -1, ""}}, "MPU4", {}, 1, -1},
        {"IMPACT switch 72", {{75, 0, false, -1, ""}, {72, 0, false, -1, ""}}, "IMPACT", {}, 1, -1},
        {"IMPACTVIDEO switches 72-79",
         {{80, 0, false, -1, ""}, {79, 0, false, -1, ""}},
         "IMPACTVIDEO",
         {},
         1,
         -1},
        {"no rule", {{47, 0, false, -1, ""}}, "PLUTO5", {}, -1, -1},
        {"note code 32", {{10, 0, true, 40, ""}, {11, 0, true, 32, ""}}, "", {}, 0, 1},
        {"note code 49", {{11, 0, true, 49, ""}}, "", {}, 0, 0},
        {"note code 61", {{11, 0, true, 61, ""}}, "", {}, 0, 0},
        {"pound twenty", {{11, 0, true, -1, "\u00a320"}, {12, 0, true, -1, "\u00a320.00"}}, "", {}, -1, 0},
        {"pound twenty on a plain switch", {{11, 0, false, -1, "\u00a320"}}, "", {}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ButtonSlot> slots;
        for (const B& b : c.buttons) {
            ButtonSlot s;
            s.switchNumber = b.sw, s.shortcut = b.shortcut, s.coin = b.coin, s.coinIndex = b.coinIndex;
            // The captions are UTF-8 in the table; read in another encoding, the pound sign would
            // not match.
            s.caption = QString::fromUtf8(b.caption);
            slots.push_back(s);
        }
        auto isCoin = [&c](int sw) {
            return std::find(c.coinSwitches.begin(), c.coinSwitches.end(), sw) != c.coinSwitches.end();
        };
        EXPECT_EQ(coinbuttons::coinButton(slots, c.system, isCoin, {}), c.coin);
        // The two searches don't exclude each other: a single button with code 49 is found by
        // both, so coin and note are both 0 in that case.
        EXPECT_EQ(coinbuttons::noteButton(slots, isCoin, {}), c.note);
    }
}

// Two fingers and the mouse each own a hold, and letting go of one must leave the others' switches
// closed.
TEST_F(InputRig, TouchesHoldTheirOwnButtons)
{
    add(button(24, 100, 100));
    add(button(25, 150, 100));
    add(button(26, 100, 40));
    // Both presses travel in one touch event, so each point in it must be handled, not just the
    // first.
    QTest::touchEvent(cab.get(), touchScreen()).press(1, at({110, 110})).press(2, at({160, 110}));
    EXPECT_EQ(run(), (Log{"switch 24 on", "switch 25 on"}));
    // The second finger is reported as stationary. It is still down, and its button must not be
    // taken as released because another point of the event was.
    QTest::touchEvent(cab.get(), touchScreen()).release(1, at({110, 110})).stationary(2);
    EXPECT_EQ(run(), (Log{"switch 24 off"})) << "lifting one finger releases only its button";
    // Holds are filed under a pointer key. A touch uses its id plus kTouchKeyBase, which keeps the
    // touches apart from the mouse's hold and lets a cancel find only them.
    EXPECT_EQ(cab->heldButtons.count(2 + Cabinet::kTouchKeyBase), 1u);

    // A cancel releases the touches' holds, not the mouse's.
    QTest::mousePress(cab.get(), Qt::LeftButton, {}, at({110, 50}));
    EXPECT_EQ(run(), (Log{"switch 26 on"}));
    QTouchEvent cancel(QEvent::TouchCancel, touchScreen());
    QCoreApplication::sendEvent(cab.get(), &cancel);
    EXPECT_EQ(run(), (Log{"switch 25 off"}));
    QTest::mouseRelease(cab.get(), Qt::LeftButton, {}, at({110, 50}));
    EXPECT_EQ(run(), (Log{"switch 26 off"}));
    EXPECT_TRUE(cab->heldButtons.empty());
}

// Three uses of the pointer that don't go through the layout's buttons: the middle button closes
// switch 120 in play and in design mode, the right button shows the magnifier, and a press on the
// machine's screen is sent as analogue input.
TEST_F(InputRig, MiddleButtonMagnifierAndTouchScreen)
{
    for (bool design : {false, true}) {
        SCOPED_TRACE(design);
        cab->editMode = design;
        QTest::mousePress(cab.get(), Qt::MiddleButton, {}, at({50, 50}));
        EXPECT_EQ(run(), (Log{"switch 120 on"}));
        QTest::mouseRelease(cab.get(), Qt::MiddleButton, {}, at({50, 50}));
        EXPECT_EQ(run(), (Log{"switch 120 off"}));
    }
    cab->editMode = false;

    // Without a hook the right button does nothing. With one that allows it, the magnifier lasts
    // exactly as long as the button is down.
    QTest::mousePress(cab.get(), Qt::RightButton, {}, at({50, 50}));
    EXPECT_FALSE(cab->magnifierShown) << "no magnifier without the hook";
    QTest::mouseRelease(cab.get(), Qt::RightButton, {}, at({50, 50}));
    cab->magnifierAllowedHook = [] { return true; };
    QTest::mousePress(cab.get(), Qt::RightButton, {}, at({50, 50}));
    EXPECT_TRUE(cab->magnifierShown);
    EXPECT_EQ(cab->magnifierRadius, 150);
    QTest::mouseRelease(cab.get(), Qt::RightButton, {}, at({50, 50}));
    EXPECT_FALSE(cab->magnifierShown);

    // The machine's touch screen captures the pointer from a press inside it until the release.
    MachineHost& host = defaultMachine();
    host.analogInput = true;
    // The screen spans 100 to 180 across and 50 to 110 down, and the press at 140, 80 below is its
    // middle. The low 16 bits of analogWord hold the place across as a part of 65535, here about
    // half, and the top bit is set while the screen is touched.
    cab->touchScreenRect = QRect(100, 50, 80, 60);
    // This button lies where the captured pointer is dragged later. The first press proves that it
    // works there; the drag must then pass over it without closing switch 24.
    add(button(24, 10, 10));
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, at({20, 20}));
    EXPECT_FALSE(cab->touchScreenCaptured) << "a press outside the screen";
    EXPECT_EQ(run(), (Log{"switch 24 on"}));
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, at({20, 20}));
    run();
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, at({140, 80}));
    EXPECT_TRUE(cab->touchScreenCaptured);
    EXPECT_EQ(host.analogWord >> 31, 1u);
    EXPECT_NEAR((host.analogWord & 0xFFFF) / 65535.0, 0.5, 0.02);
    // The point is left of the screen, so its place across is held at 0 and not wrapped to a large
    // value.
    mouse(QEvent::MouseMove, Qt::LeftButton, at({20, 20}));
    EXPECT_TRUE(cab->touchScreenCaptured);
    EXPECT_EQ(host.analogWord & 0xFFFF, 0u) << "moves outside are sent, clamped";
    EXPECT_EQ(run(), Log{}) << "no button under the captured pointer";
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, at({20, 20}));
    EXPECT_FALSE(cab->touchScreenCaptured);
    EXPECT_EQ(host.analogWord >> 31, 0u);
}

// The reel is moved by dragging and goes back to the machine's position when it is let go. No
// switch may close, even with a button under the reel.
TEST_F(InputRig, DraggingABandReelByHand)
{
    ASSERT_TRUE(vorn::settingsSet("DragReels", "1"));
    BandReelEntry e;
    e.number = 0, e.x = 10, e.y = 40, e.w = 60, e.h = 90;
    e.draw = std::make_shared<BandReelDraw>();
    // The entry put in bandReels is a copy, but it shares this drawing object, so the drag's
    // effect can be read through d.
    BandReelDraw& d = *e.draw;
    d.ready = true, d.steps = 100, d.bandLength = 1000, d.windowLength = 300, d.lastPosition = 10;
    // Position 10 of 100 steps on a band 1000 long puts the window's top at 100, where the drag
    // starts and where the release must bring it back.
    reelDragTo(d, 10);
    cab->bandReels.push_back(e);
    add(button(24, 10, 40)); // under the reel: a drag presses nothing
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, at({40, 50}));
    ASSERT_EQ(cab->reelDrag, 0);
    EXPECT_EQ(cab->reelDragGrab, QPoint(40, 50));
    struct Step {
        int y, top;
    };
    // Each distance counts from the grab at y = 50, not from the step before. Dragging up 600 adds
    // 500 band rows, 100 to 600; 1200 is a full turn and gives 100 again; 1212 gives 1110, wrapped
    // to 110; and 12 down takes 10 off, 90.
    for (const Step s :
         {Step{50 - 600, 600}, Step{50 - 1200, 100}, Step{50 - 1212, 110}, Step{50 + 12, 90}}) {
        SCOPED_TRACE(s.y);
        cab->dragReelTo(QPointF(40, s.y));
        EXPECT_EQ(d.windowRect.top, s.top);
    }
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, at({40, 50}));
    EXPECT_EQ(cab->reelDrag, -1);
    EXPECT_EQ(d.windowRect.top, 100) << "back at its own position";
    EXPECT_EQ(run(), Log{});
    // The setting is global and would leave reel dragging on for later tests, where a press on a
    // reel has to mean something else.
    vorn::settingsSet("DragReels", "0");
}

// A drag that starts at a device's bottom right corner resizes it, one that starts elsewhere on it
// moves it. Each finished drag reports one edit of the layout.
TEST_F(InputRig, DevicesMoveAndResizeInDesignMode)
{
    cab->editMode = true;
    cab->techDeviceEnabled[3] = true;
    cab->techDeviceRects[3] = QRect(50, 50, 60, 40);
    int edits = 0;
    cab->layoutEditedHook = [&] { ++edits; };
    // The device ends at 110, 90, so this press is two pixels inside its corner and starts a
    // resize.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, at({108, 88}));
    EXPECT_EQ(cab->deviceDrag, 3);
    EXPECT_TRUE(cab->deviceResizing);
    mouse(QEvent::MouseMove, Qt::LeftButton, at({60, 60}));
    EXPECT_EQ(cab->techDeviceRects[3], QRect(50, 50, 40, 30)) << "no smaller than 40 x 30";
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, at({60, 60}));
    // In deviceDrag 0 means that nothing is dragged, unlike reelDrag, where 0 is the first reel
    // and -1 is none.
    EXPECT_EQ(cab->deviceDrag, 0);
    EXPECT_EQ(edits, 1);
    // The device is now 40 x 30, with its corner at 90, 80. This press is well away from it and
    // moves the device: 10 right and 5 down, from 50, 50 to 60, 55.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, at({60, 60}));
    EXPECT_FALSE(cab->deviceResizing);
    mouse(QEvent::MouseMove, Qt::LeftButton, at({70, 65}));
    EXPECT_EQ(cab->techDeviceRects[3], QRect(60, 55, 40, 30)) << "moved";
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, at({70, 65}));
    EXPECT_EQ(edits, 2);
}

// Counts taps on the exit button: three turn the refill key, five also open the door, four do
// neither. The count is judged only once the taps have stopped, and a long hold leaves the game.
TEST_F(InputRig, OverlayExitButton)
{
    MachineHost& host = defaultMachine();
    host.cabinetType = 1; // a door and a refill key
    ASSERT_TRUE(host.hasCabinetKey(0));
    ASSERT_TRUE(host.hasCabinetKey(2));
    // The overlay button is a child widget of the Cabinet, which deletes it; the Cabinet's pointer
    // to it is set by hand here.
    auto* exitButton = new touchui::OverlayButton(cab.get(), "Exit", QString(), QColor(110, 112, 118), {});
    exitButton->setGeometry(150, 100, 40, 40);
    exitButton->show();
    cab->overlayExitButton = exitButton;
    const QPoint p(170, 120);
    struct Case {
        int taps;
        bool refill, door;
    };
    for (const Case c : {Case{3, true, false}, Case{5, true, true}, Case{4, false, false}}) {
        SCOPED_TRACE(c.taps);
        for (int i = 0; i < c.taps; ++i)
            QTest::mouseClick(cab.get(), Qt::LeftButton, {}, p);
        EXPECT_FALSE(cab->refillMode) << "only after a second without taps";
        // exitTaps falls back to 0 when the count has been judged. The test waits for that and not
        // for a fixed time, so a slow machine doesn't break it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return cab->exitTaps == 0; }, 10000)) << "the taps were counted";
        EXPECT_EQ(cab->refillMode, c.refill);
        EXPECT_EQ(host.doorOpen, c.door);
        EXPECT_EQ(exitButton->caption(), c.refill ? QString("Exit\nRefill") : QString());
        if (c.refill) {
            // In refill mode one tap is enough to leave it. It also closes the door that five taps
            // opened, and is not the start of a new count.
            QTest::mouseClick(cab.get(), Qt::LeftButton, {}, p);
            EXPECT_FALSE(cab->refillMode);
            EXPECT_FALSE(host.doorOpen);
            EXPECT_EQ(exitButton->caption(), QString("Exit"));
            // The caption is emptied so that the four-tap case, which comes last, can show that it
            // leaves the caption alone.
            exitButton->setCaption(QString());
        }
    }
    int exits = 0;
    cab->exitHook = [&] { ++exits; };
    QTest::mousePress(cab.get(), Qt::LeftButton, {}, p);
    EXPECT_EQ(exits, 0) << "not at the press";
    EXPECT_TRUE(QTest::qWaitFor([&] { return exits == 1; }, 3000)) << "a half-second hold leaves the game";
    QTest::mouseRelease(cab.get(), Qt::LeftButton, {}, p);
    // The hold already acted while the button was down, so its release must not also count as the
    // first tap of a series.
    EXPECT_EQ(cab->exitTaps, 0) << "and is no tap";
}

// A press on an overlay button turns out to be a tap or a drag only at a later event, and a tap
// works the layout's own buttons, each with a release on a timer.
TEST_F(InputRig, OverlayCoinAndNoteTaps)
{
    auto* coinButton = new touchui::OverlayButton(cab.get(), "Coin", QString(), QColor(110, 112, 118), {});
    coinButton->setGeometry(10, 100, 40, 40);
    coinButton->show();
    cab->overlayCoinButton = coinButton;
    add(button(30, 100, 10, 48));
    add(button(31, 140, 10, 0));
    add(button(32, 100, 50, 48));

    // 12 pixels drag the button; 11 still tap it.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, {20, 110});
    // The distance is the sum of both directions: 8 across and 4 down make 12 and drag the button,
    // while 7 and 4 make 11 and stay a tap. The straight-line distance would be about 9 and 8.
    mouse(QEvent::MouseMove, Qt::LeftButton, {28, 114});
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {28, 114});
    EXPECT_EQ(coinButton->pos(), QPoint(18, 104));
    EXPECT_EQ(run(), Log{});
    coinButton->move(10, 100);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, {20, 110});
    mouse(QEvent::MouseMove, Qt::LeftButton, {27, 114});
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {27, 114});
    EXPECT_EQ(coinButton->pos(), QPoint(10, 100));
    EXPECT_EQ(run(), (Log{"switch 30 on", "switch 32 on"})) << "every button of key 48";
    cab->overlayCoinTap();
    EXPECT_EQ(run(), Log{}) << "a second tap within 120 ms";
    // The holds are let go by a timer in real time, so the test waits for the list to empty. The
    // opened switches appear in the log only with the next run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cab->overlayCoinHolds.empty(); }, 3000));
    EXPECT_EQ(run(), (Log{"switch 30 off", "switch 32 off"}));

    // A load in between drops the release.
    cab->overlayCoinTap();
    EXPECT_EQ(run(), (Log{"switch 30 on", "switch 32 on"}));
    // A new generation stands for another game having been loaded while the coin was held. The
    // timer then drops its holds without touching switches, since the numbers belong to the old
    // game.
    ++cab->loadGeneration;
    EXPECT_TRUE(QTest::qWaitFor([&] { return cab->overlayCoinHolds.empty(); }, 10000));
    EXPECT_EQ(run(), Log{});

    // No note button: note code 32 goes to the machine's note validator.
    EXPECT_TRUE(cab->overlayNoteTap());
    const Log notes = run();
    ASSERT_EQ(notes.size(), 1u);
    // Only the start of the entry is compared: rfind from position 0 finds "note " nowhere but at
    // the beginning.
    EXPECT_EQ(notes[0].rfind("note ", 0), 0u);
}

// A finger first presses the button under it. Once it has moved far enough it becomes the
// trackball's instead, and its movement is collected until the machine polls for it.
TEST_F(InputRig, TouchTrackball)
{
    cab->touchTrackball = true;
    add(button(24, 100, 100));
    TrackballState& s = trackballState();
    // The trackball's state is shared by the whole program, so counts left by an earlier test
    // would spoil the sums below.
    s = TrackballState{};
    QTest::touchEvent(cab.get(), touchScreen()).press(1, at({110, 110}));
    EXPECT_EQ(run(), (Log{"switch 24 on"}));
    const QPoint start = at({110, 110});
    QTest::touchEvent(cab.get(), touchScreen()).move(1, start + QPoint(11, 0));
    EXPECT_EQ(run(), Log{}) << "11 pixels keep the button";
    EXPECT_EQ(s.touchX, 0);
    QTest::touchEvent(cab.get(), touchScreen()).move(1, start + QPoint(20, 0));
    EXPECT_EQ(run(), (Log{"switch 24 off"})) << "a drag releases it";
    // The whole 20 pixels count from the touch's start, not just those past the drag limit: 20 x
    // 1.4 = 28.
    EXPECT_EQ(s.touchX, 28);
    EXPECT_EQ(s.touchMoves, 1);
    int x = 20;
    // At 1.4 counts a pixel, pixels 21 to 24 give 29.4, 30.8, 32.2 and 33.6, cut to 29, 30, 32 and
    // 33. The steps are therefore 1, 1, 2 and 1. Cutting each move by itself would give 1 every
    // time and make slow movement lag.
    for (int counts : {1, 1, 2, 1}) {
        SCOPED_TRACE(x);
        const int before = s.touchX;
        QTest::touchEvent(cab.get(), touchScreen()).move(1, start + QPoint(++x, 0));
        EXPECT_EQ(s.touchX - before, counts);
    }
    TrackballState& t = trackballState();
    const int tx = t.totalX;
    // The poll returns the number of moves, the first drag and four single pixels, and adds the 33
    // counts to the total. It also empties the store, so a second poll finds nothing and no
    // movement is counted twice.
    EXPECT_EQ(touchTrackballPoll(), 5);
    EXPECT_EQ(t.totalX - tx, 33);
    EXPECT_EQ(s.touchX, 0);
    EXPECT_EQ(touchTrackballPoll(), 0);
    QTest::touchEvent(cab.get(), touchScreen()).release(1, start + QPoint(x, 0));
    EXPECT_TRUE(cab->trackballTouches.empty());
}

// Header entry 115 lists the two trackball buttons' switches and entry 116 turns the trackball on.
// The buttons show only when both are usable.
TEST_F(InputRig, TrackballSetupFromTheLayout)
{
    auto* a = new touchui::OverlayButton(cab.get(), "A", QString(), QColor(110, 112, 118), {});
    auto* b = new touchui::OverlayButton(cab.get(), "B", QString(), QColor(110, 112, 118), {});
    cab->overlayTrackballButtons = {a, b};
    struct Case {
        std::vector<std::int32_t> tag115;
        int tag116;
        std::array<int, 2> switches;
        bool shown;
    };
    // A list with one switch is not used at all: both become 255, though the trackball itself
    // stays on. With entry 116 at 0 the switches are still read, but the buttons are hidden.
    const Case cases[] = {
        {{30, 31}, 1, {30, 31}, true}, {{30}, 1, {255, 255}, false}, {{30, 31}, 0, {30, 31}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag115.size() * 10 + c.tag116);
        cab->layout.headerIntListMap[115] = c.tag115;
        cab->layout.headerIntMap[116] = c.tag116;
        cab->setupTouchTrackball();
        EXPECT_EQ(cab->trackballSwitches, c.switches);
        EXPECT_EQ(cab->touchTrackball, c.tag116 != 0);
        EXPECT_EQ(a->isVisibleTo(cab.get()), c.shown);
        EXPECT_EQ(trackballState().captureCallback != nullptr, c.tag116 != 0);
    }
    cab->layout.headerIntListMap[115] = {30, 31};
    // The last case left the trackball off, so it is set up again before the first button is
    // pressed. That button works the first switch of the list, 30.
    cab->layout.headerIntMap[116] = 1;
    cab->setupTouchTrackball();
    a->setGeometry(10, 100, 40, 40);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, {20, 110});
    EXPECT_EQ(run(), (Log{"switch 30 on"}));
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {20, 110});
    EXPECT_EQ(run(), (Log{"switch 30 off"}));
    // Setting up with 0 also takes the capture callback out of the shared trackball state, so none
    // is left there when this test's Cabinet is gone.
    cab->layout.headerIntMap[116] = 0;
    cab->setupTouchTrackball();
}

// Three fingers moving the same way shift a view that is too wide for a tall window. The points
// are widget pixels, since the pan moves the layout under them.
TEST_F(InputRig, ThreeFingerPan)
{
    cab->portraitFit = true;
    // A narrow, tall window is needed for the portrait fit; the check after it stops the test if
    // the pan would have nothing to act on.
    cab->resize(100, 300);
    ASSERT_TRUE(cabinetview::portraitFitActive(cab->viewInputs()));
    double ended = -1;
    cab->panEndHook = [&](double f) { ended = f; };
    struct Case {
        const char* name;
        std::array<int, 3> dx;
        bool starts;
    };
    // Every finger has to move at least 12 pixels, and all to the same side. One finger going the
    // other way, or one with just 11, keeps the pan from starting.
    const Case cases[] = {{"all left", {-12, -12, -14}, true},
                          {"one right", {-12, -12, 12}, false},
                          {"one short", {-12, -11, -12}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cab->panFraction = 0.5;
        QTest::touchEvent(cab.get(), touchScreen())
            .press(1, {30, 100})
            .press(2, {50, 100})
            .press(3, {70, 100});
        // The clock stands still unless a test moves it; here the fingers rest for 320 ms before
        // they move.
        now += 320;
        QTest::touchEvent(cab.get(), touchScreen())
            .move(1, {30 + c.dx[0], 100})
            .move(2, {50 + c.dx[1], 100})
            .move(3, {70 + c.dx[2], 100});
        EXPECT_EQ(cab->panState.active, c.starts);
        if (c.starts) {
            QTest::touchEvent(cab.get(), touchScreen())
                .move(1, {0, 100})
                .move(2, {20, 100})
                .move(3, {40, 100});
            EXPECT_GT(cab->panFraction, 0.5) << "dragging left shows more of the right";
        }
        QTest::touchEvent(cab.get(), touchScreen())
            .release(1, {0, 100})
            .release(2, {20, 100})
            .release(3, {40, 100});
        EXPECT_FALSE(cab->panState.active);
        if (c.starts)
            EXPECT_DOUBLE_EQ(ended, cab->panFraction);
    }
}

// Two fingers hold their buttons until the distance between them has changed enough, then the
// gesture takes over and zooms the view.
TEST_F(InputRig, Pinch)
{
    cab->userZoomEnabled = true;
    add(button(24, 20, 60));
    add(button(25, 150, 60));
    double endZoom = 0;
    cab->pinchEndHook = [&](double z, double, double) { endZoom = z; };
    const QPoint a = at({35, 75}), b = at({165, 75});
    QTest::touchEvent(cab.get(), touchScreen()).press(1, a).press(2, b);
    EXPECT_EQ(run(), (Log{"switch 24 on", "switch 25 on"}));
    // The change is measured between the fingers, not for each one: 11 and 12 pixels apart make 23
    // and start nothing, 12 and 12 make 24 and start the pinch.
    QTest::touchEvent(cab.get(), touchScreen()).move(1, a - QPoint(11, 0)).move(2, b + QPoint(12, 0));
    EXPECT_FALSE(cab->pinch.active) << "23 pixels start no pinch";
    EXPECT_EQ(run(), Log{}) << "each finger keeps its button";
    QTest::touchEvent(cab.get(), touchScreen()).move(1, a - QPoint(12, 0)).move(2, b + QPoint(12, 0));
    ASSERT_TRUE(cab->pinch.active);
    EXPECT_EQ(run(), (Log{"switch 24 off", "switch 25 off"})) << "a pinch releases the touches' buttons";
    // The zoom is relative to the distance at which the pinch started, which already includes the
    // 24 pixels; otherwise the view would jump at the start.
    const double d0 = b.x() - a.x() + 24;
    struct Step {
        double distance, zoom;
    };
    // Twice the distance doubles the zoom; ten times and a tenth stop at the limits of 4.0 and
    // 0.35. The last step, 1.05, is left for the release, which takes it back to 1.
    for (const Step s : {Step{d0 * 2, 2.0}, Step{d0 * 10, 4.0}, Step{d0 / 10, 0.35}, Step{d0 * 1.05, 1.05}}) {
        SCOPED_TRACE(s.distance);
        // Half the distance is cut to whole pixels, so the fingers can be nearly two pixels closer
        // than asked, which the tolerance of 0.02 takes in.
        const int half = static_cast<int>(s.distance / 2);
        QTest::touchEvent(cab.get(), touchScreen()).move(1, {100 - half, 75}).move(2, {100 + half, 75});
        EXPECT_NEAR(cab->userZoom, s.zoom, 0.02);
    }
    QTest::touchEvent(cab.get(), touchScreen()).release(1, {0, 75}).release(2, {0, 75});
    EXPECT_FALSE(cab->pinch.active);
    EXPECT_EQ(cab->userZoom, 1.0) << "near 1 it snaps back";
    EXPECT_EQ(cab->userShiftX, 0.0);
    EXPECT_EQ(endZoom, 1.0);

    // A view that would leave only a sliver of the layout on screen keeps 80 pixels of it.
    cab->userZoom = 2.0;
    // These shifts push the layout far off to the right and the top. endPinch pulls it back until
    // its left edge is 80 pixels from the window's right side and its bottom edge 80 below the
    // top.
    cab->userShiftX = 5.0;
    cab->userShiftY = -5.0;
    cab->endPinch();
    const ViewMapping m = cab->viewMapping();
    EXPECT_NEAR(m.offsetX, cab->width() - 80, 0.5);
    EXPECT_NEAR(m.offsetY + cab->layoutHeight * m.sy(), 80, 0.5);
}

// Switch numbers and indexes outside their range give no call and leave no hold, and a hold stays
// bound to the switch it closed.
TEST_F(InputRig, BadInputIsIgnoredAndNothingStaysClosed)
{
    add(button(200, 100, 100, 0x41));
    add(button(-5, 140, 100, 0x42));
    for (std::size_t i : {0u, 1u}) {
        SCOPED_TRACE(i);
        Cabinet::BtnHold h;
        cab->btnDown(i, h);
        cab->btnUp(h);
    }
    key(QEvent::KeyPress, Qt::Key_A);
    key(QEvent::KeyRelease, Qt::Key_A);
    EXPECT_EQ(run(), Log{});
    Cabinet::BtnHold outOfRange;
    // The hold comes in with a stale index, which btnDown has to clear even though it finds no
    // button; otherwise btnUp would work with 99.
    outOfRange.buttonIndex = 99;
    cab->btnDown(99, outOfRange);
    EXPECT_EQ(outOfRange.buttonIndex, -1);

    // A hold made before a rebuild opens its own switch, whatever button now has its index.
    cab->buttonSlots.clear();
    add(button(24, 100, 100));
    QTest::mousePress(cab.get(), Qt::LeftButton, {}, at({110, 110}));
    // Mouse and finger hold the same button at once, yet the switch closes once and, after both
    // have let go, opens once.
    QTest::touchEvent(cab.get(), touchScreen()).press(4, at({115, 115}));
    EXPECT_EQ(run(), (Log{"switch 24 on"}));
    cab->buttonSlots.clear();
    // The new button has the old one's index and place but switch 25. Looking the switch up again
    // at the release would open 25 and leave 24 closed for good.
    add(button(25, 100, 100));
    QTest::mouseRelease(cab.get(), Qt::LeftButton, {}, at({110, 110}));
    QTest::touchEvent(cab.get(), touchScreen()).release(4, at({115, 115}));
    EXPECT_EQ(run(), (Log{"switch 24 off"}));
    EXPECT_TRUE(cab->heldButtons.empty());

    // A picture Cabinet takes no input at all.
    Cabinet picture(nullptr);
    // The picture gets the same button and a key for it, so the only thing left that can stop the
    // input is that it is a picture.
    picture.buttonSlots = cab->buttonSlots;
    picture.keySwitchMap[0x41] = 25;
    picture.resize(200, 150);
    QKeyEvent k(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&picture, &k);
    QMouseEvent m(QEvent::MouseButtonPress, QPointF(110, 110), QPointF(110, 110), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&picture, &m);
    EXPECT_TRUE(picture.heldButtons.empty());
    EXPECT_EQ(run(), Log{});
}

// Checks that a drag made of several small moves draws the same band row as one scroll over the
// whole distance.
TEST_F(InputRig, DraggingAFancyReelByHand)
{
    ASSERT_TRUE(vorn::settingsSet("DragReels", "1"));
    tamb::LayoutFancyReel entry;
    entry.width = 80;
    entry.height = 300;
    entry.filter = 0;
    entry.winLines = 0;
    entry.borderWidth = 0;
    entry.bandPicture = rowBandBmp(80, 16 * 56);
    entry.lamps.fill(-2);
    FancyReelEntry e;
    e.number = 0, e.x = 10, e.y = 40, e.w = 60, e.h = 90;
    e.draw = std::make_shared<FancyReelDraw>();
    ASSERT_TRUE(e.draw->setup(entry));
    ASSERT_GT(e.draw->bandLength, 0);
    cab->fancyReels.push_back(e);
    // A band of no length stays still instead of dividing by zero.
    FancyReelEntry flat = e;
    // The copied entry shares the first reel's drawing, so it needs one of its own; otherwise
    // setting it up would change the reel that is dragged.
    flat.draw = std::make_shared<FancyReelDraw>();
    flat.draw->ready = true;
    cab->fancyReels.push_back(flat);

    mouse(QEvent::MouseButtonPress, Qt::LeftButton, at({40, 100}));
    ASSERT_EQ(cab->reelDrag, 0);
    for (int y : {99, 98, 95}) {
        SCOPED_TRACE(y);
        mouse(QEvent::MouseMove, Qt::LeftButton, at({40, static_cast<double>(y)}));
        FancyReelDraw expected;
        ASSERT_TRUE(expected.setup(entry));
        // A fresh reel is scrolled once by the distance from the grab at 100, at one full band for
        // 800 pixels. For y = 95 that is 5/800 of the band, while the dragged reel got there in
        // moves of 1, 1 and 3, so rounding lost in each move would show.
        expected.scrollBy(static_cast<float>((100 - y) * e.draw->bandLength / 800.0));
        // Pixel 40, 150 is the middle of the 80 x 300 picture, and its colour is a row number of
        // the band.
        EXPECT_EQ(e.draw->display.pixel(40, 150), expected.display.pixel(40, 150))
            << "drawn the whole distance from the grab on";
        EXPECT_TRUE(e.draw->moving);
        EXPECT_FALSE(flat.draw->moving);
    }
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, at({40, 95}));
    EXPECT_FALSE(e.draw->moving) << "the release stops it";
    vorn::settingsSet("DragReels", "0");
}

// Clicks made by the program must hold their switch for a time and let go by themselves, because
// no release event follows them.
TEST_F(InputRig, ProgrammaticClicksWheelAndLeave)
{
    add(button(24, 100, 100));
    ButtonSlot coin = button(25, 140, 100);
    coin.coin = 1;
    add(coin);
    ButtonSlot coin2 = button(26, 140, 50);
    coin2.coin = 1;
    coin2.coinIndex = 40; // refused: no coin-code path, so its switch is held
    add(coin2);
    EXPECT_FALSE(cab->clickSwitch(25)) << "coin buttons are not clicked by switch";
    EXPECT_FALSE(cab->clickSwitch(99));
    // Milliseconds from the click until the machine sees the switch open again; -1 when it never
    // does. A loaded machine may take long, never less than the hold.
    auto releasedAfter = [&](const std::string& off) -> qint64 {
        // The waiting handles the Cabinet's timers, and each try also runs the machine, since a
        // switch that a timer opened is logged only when the rig runs.
        QElapsedTimer t;
        t.start();
        const bool released = QTest::qWaitFor(
            [&] {
                const Log l = run();
                return std::find(l.begin(), l.end(), off) != l.end();
            },
            30000);
        return released ? t.elapsed() : -1;
    };
    EXPECT_TRUE(cab->clickSwitch(24));
    EXPECT_EQ(run(), (Log{"switch 24 on"}));
    const qint64 switchMs = releasedAfter("switch 24 off");
    EXPECT_GE(switchMs, 145);
    // The argument counts coin buttons, not slots: 0 is switch 25 and 1 is switch 26, so 2 is past
    // the end and is refused.
    EXPECT_FALSE(cab->clickCoinButton(2));
    EXPECT_TRUE(cab->clickCoinButton(1));
    EXPECT_EQ(run(), (Log{"switch 26 on"}));
    const qint64 coinMs = releasedAfter("switch 26 off");
    EXPECT_GE(coinMs, 295);

    std::vector<int> wheel, zoom;
    cab->wheelHook = [&](int d) { wheel.push_back(d); };
    cab->zoomStepHook = [&](int d) { zoom.push_back(d); };
    QWheelEvent up(QPointF(50, 50), cab->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QWheelEvent down(QPointF(50, 50), cab->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(cab.get(), &up);
    QCoreApplication::sendEvent(cab.get(), &down);
    // One notch of the wheel is 120 units in Qt, and the hook gets it as a step of 1 or -1.
    EXPECT_EQ(wheel, (std::vector<int>{1, -1}));
    EXPECT_TRUE(zoom.empty()) << "no zoom steps outside design mode";

    std::vector<QPoint> positions;
    cab->pointerPosHook = [&](int x, int y) { positions.emplace_back(x, y); };
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cab.get(), &leave);
    // A pointer that has left the Cabinet is reported as -1, -1, so that its last place is not
    // taken for the present one.
    EXPECT_EQ(positions, (std::vector<QPoint>{{-1, -1}}));
}

// Code 49 makes the button a note input. The second half uses this to choose which Cabinet of a
// linked set gets the window's keys.
TEST_F(InputRig, NoteInputAndTheActiveMachineWidget)
{
    EXPECT_FALSE(cab->hasNoteInput());
    EXPECT_FALSE(cab->noteAccepted());
    ButtonSlot note = button(30, 100, 100);
    note.coin = 1;
    note.coinIndex = 49;
    add(note);
    EXPECT_TRUE(cab->hasNoteInput());
    EXPECT_TRUE(cab->noteAccepted());

    Cabinet station(nullptr, 1);
    // The pointer turns null when its Cabinet is deleted, which makes it the case of a focused
    // station that has since been closed.
    QPointer<Cabinet> gone;
    {
        auto* temporary = new Cabinet(nullptr, 2);
        gone = temporary;
        delete temporary;
    }
    const std::vector<QPointer<Cabinet>> stations = {QPointer<Cabinet>(&station),
                                                     QPointer<Cabinet>(cab.get())};
    Cabinet* main = cab.get();
    EXPECT_EQ(machinewidget::active(main, false, stations, &station), main) << "no linked set";
    EXPECT_EQ(machinewidget::active(main, true, stations, &station), &station) << "the station last focused";
    EXPECT_EQ(machinewidget::active(main, true, stations, gone), main) << "first station with note input";
    // With no main Cabinet and just one station, which has no note input, there is nothing to
    // choose and the result is null.
    EXPECT_EQ(machinewidget::active(nullptr, true, {QPointer<Cabinet>(&station)}, gone), nullptr);

    add(button(24, 100, 50, 0x41));
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The return value tells the window whether the key was used; a key without a button, or no
    // Cabinet to send it to, gives false.
    EXPECT_TRUE(machinewidget::forwardKey(main, &a));
    EXPECT_EQ(run(), (Log{"switch 24 on"}));
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    EXPECT_FALSE(machinewidget::forwardKey(main, &b)) << "a key of no button is left to the window";
    EXPECT_FALSE(machinewidget::forwardKey(nullptr, &b));
    QKeyEvent aUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    machinewidget::forwardKey(main, &aUp);
    EXPECT_EQ(run(), (Log{"switch 24 off"}));
}

// Overlay buttons need more than a tap: a cancelled touch has to open its switch, a dimmed button
// has to stay dead, and a dragged one has to come back to its place.
TEST_F(InputRig, OverlayCancelDimmedNoteAndRememberedPlace)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // The user data directory is a temporary one for this test, so the remembered place is not
    // written among the user's own files.
    testsupport::ScopedEnv dataDir("VORN_USER_DATA_DIR", data.path().toStdString());
    const QString game = data.filePath("Ball.gam");
    auto* ball = new touchui::OverlayButton(cab.get(), "tbleft", QString(), QColor(232, 196, 36), {});
    ball->round = true;
    ball->setGame(game);
    ball->setGeometry(10, 100, 40, 40);
    ball->show();
    // Only the first trackball button exists; the second slot is null with switch 255, which the
    // code has to pass over.
    cab->overlayTrackballButtons = {ball, nullptr};
    cab->trackballSwitches = {30, 255};
    auto* note = new touchui::OverlayButton(cab.get(), "Note", QString(), QColor(110, 112, 118), {});
    note->setGeometry(150, 100, 40, 40);
    note->show();
    note->dimmed = true;
    cab->overlayNoteButton = note;
    ButtonSlot noteButton = button(31, 100, 10);
    noteButton.coin = 1;
    noteButton.coinIndex = 49;
    noteButton.switchNumber = 31;
    add(noteButton);

    // A cancelled touch on a trackball button opens its switch and taps nothing.
    QTest::touchEvent(cab.get(), touchScreen()).press(7, {20, 110});
    // The overlay press is owned by one pointer, here touch 7, with the same key offset as button
    // holds. kNoPointer after the cancel frees it for the next press.
    EXPECT_EQ(cab->overlayPointer, 7 + Cabinet::kTouchKeyBase);
    EXPECT_TRUE(ball->pressed);
    EXPECT_EQ(run(), (Log{"switch 30 on"}));
    QTouchEvent cancel(QEvent::TouchCancel, touchScreen());
    QCoreApplication::sendEvent(cab.get(), &cancel);
    EXPECT_EQ(run(), (Log{"switch 30 off"}));
    EXPECT_EQ(cab->overlayPointer, Cabinet::kNoPointer);
    EXPECT_FALSE(ball->pressed);

    // A dimmed note button makes no note tap.
    QTest::mouseClick(cab.get(), Qt::LeftButton, {}, {170, 120});
    EXPECT_EQ(cab->overlayNoteHold.buttonIndex, -1);
    note->dimmed = false;
    QTest::mouseClick(cab.get(), Qt::LeftButton, {}, {170, 120});
    EXPECT_EQ(cab->overlayNoteHold.buttonIndex, 0);
    // The release follows on a timer: waited for, so a busy machine cannot make it late.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cab->overlayNoteHold.buttonIndex == -1; }, 3000));
    EXPECT_EQ(run(), (Log{"switch 31 on", "switch 31 off"})) << "the code refused, its switch was held";

    // A dragged button keeps its place, kept inside the Cabinet and remembered relative to it.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, {20, 110});
    EXPECT_EQ(run(), (Log{"switch 30 on"}));
    // 500 pixels would take the button out of the Cabinet, so it stops at the right edge: the
    // width less its own 40.
    mouse(QEvent::MouseMove, Qt::LeftButton, {20 + 500, 110});
    EXPECT_EQ(run(), (Log{"switch 30 off"})) << "the drag opens the trackball switch";
    EXPECT_EQ(ball->pos(), QPoint(cab->width() - 40, 100));
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {520, 110});
    EXPECT_EQ(run(), Log{});
    // The place is kept as a part of the room left beside the button, not of the whole size. At a
    // height of 150 that is 100 / (150 - 40), about 0.909, and 1.0 is the right edge at any width.
    EXPECT_EQ(ball->relativePosition(), QPointF(1.0, 100.0 / (cab->height() - 40)));
    ball->move(0, 0);
    // Naming the game again reads the remembered place, which has to bring the button back from 0,
    // 0.
    ball->setGame(game);
    const int side = ball->width();
    EXPECT_EQ(ball->pos(),
              QPoint(cab->width() - side, int((cab->height() - side) * 100.0 / (cab->height() - 40) + 0.5)))
        << "the remembered place, at the button's own size";
}

// Setting TAMB_KEYS makes each input path write a line to stderr. The lines are compared to the
// letter, so a change of their wording has to be made here too.
TEST_F(InputRig, KeyDiagnostics)
{
    testsupport::ScopedEnv env;
    ButtonSlot b = button(24, 100, 100, 0x41);
    add(b);
    auto* coin = new touchui::OverlayButton(cab.get(), "Coin", QString(), QColor(110, 112, 118), {});
    coin->setGeometry(10, 100, 40, 40);
    coin->show();
    cab->overlayCoinButton = coin;
    env.set("TAMB_KEYS", "1");
    testing::internal::CaptureStderr();
    Cabinet::BtnHold h;
    cab->btnDown(0, h);
    // The clock moves 25 ms between press and release, which is the "held=25 ms" expected below.
    now += 25;
    cab->btnUp(h);
    key(QEvent::KeyPress, Qt::Key_A);
    key(QEvent::KeyRelease, Qt::Key_A);
    cab->pressVk(0x41, true);
    cab->pressVk(0x41, false);
    // The press lands on the overlay's coin button. The only layout button here is no coin button,
    // so the tap finds none and reports index -1.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, {20, 110});
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {20, 110});
    const std::string err = testing::internal::GetCapturedStderr();
    // The variable is taken away again for the last part, which shows that it is looked at for
    // each press and not once at the start.
    env.unset("TAMB_KEYS");
    for (const char* line :
         {"[btn] click sw=24 lockout=0 locked=0 coin=0 idx=-1\n", "[btn] release sw=24 held=25 ms\n",
          "[key] DOWN vk=0x41 -> sw=24 CLOSE\n", "[key] UP   vk=0x41 -> sw=24 OPEN\n",
          "[key] autoplay vk=0x41 DOWN sw=24\n", "[key] autoplay vk=0x41 UP sw=24\n",
          "[mouse] press at 20,110\n", "[overlay] Coin down\n", "[overlay] coin tap -> btns[-1]\n"}) {
        SCOPED_TRACE(line);
        // Each line is searched for by itself, so other output between them and their order don't
        // matter; on a failure the whole text is shown.
        EXPECT_NE(err.find(line), std::string::npos) << err;
    }
    testing::internal::CaptureStderr();
    cab->btnDown(0, h);
    cab->btnUp(h);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "silent without TAMB_KEYS";
    run();
}
