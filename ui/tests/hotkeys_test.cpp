// The window's hot keys: which keys the window takes, what they do to the machine, the window
// and the linked windows, and the synthetic keys typed into the window.
#include "base/trackball.h"
#include "hostfakes.h"
#include "machine/host/generalsettings.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/virtualkeys.h"
#include "ui/trackballcapture.h"
#include "windowfixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QToolBar>

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

// Calls the window's handler directly, without Qt's event delivery, so focus and the Cabinet play
// no part. The result is the handler's own answer whether it took the key. No release follows.
bool pressKey(MainWindow& w, Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, m);
    return w.handleKeyPress(&e);
}

// Goes through Qt's event delivery to the given widget, so event filters and the passing on to
// parent widgets take part, unlike pressKey. sendEvent returns after delivery, so the effects can
// be checked at once.
void sendKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, m);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, m);
    QApplication::sendEvent(target, &release);
}

} // namespace

// Converts each code to a Qt key and back. Qt uses the same key for a digit on the top row and on
// the keypad, so codes 48 and 96 differ only by the keypad flag, which has to travel with the key.
TEST(HotKeys, KeyTableRoundTripsEveryTypedKey)
{
    std::vector<int> typed = {8, 9, 13, 27, 32, 37, 38, 39, 40, 106, 107, 109, 110, 111, 187, 189};
    for (int vk = 48; vk <= 57; ++vk)
        typed.push_back(vk);
    for (int vk = 65; vk <= 90; ++vk)
        typed.push_back(vk);
    for (int vk = 96; vk <= 105; ++vk)
        typed.push_back(vk);
    for (int vk = 112; vk <= 123; ++vk)
        typed.push_back(vk);
    for (int vk : typed) {
        SCOPED_TRACE(vk);
        bool keypad = false;
        const int qt = vkeys::toQtKey(vk, &keypad);
        ASSERT_NE(qt, 0);
        EXPECT_EQ(vkeys::fromQtKey(qt, keypad), vk);
        // The range covers keypad digits and operators: 107 must set the flag, while 187 and 189
        // must leave it clear.
        EXPECT_EQ(keypad, (vk >= 96 && vk <= 111));
    }
    // Codes without a single key to type stand for nothing.
    for (int vk : {0, 16, 91, 188, 219, 252, 400}) {
        SCOPED_TRACE(vk);
        // Starts as true so that the check below proves toQtKey clears the flag even when it finds
        // no key.
        bool keypad = true;
        EXPECT_EQ(vkeys::toQtKey(vk, &keypad), 0);
        EXPECT_FALSE(keypad);
    }
    EXPECT_EQ(vkeys::keyNameText(65), QStringLiteral("A"));
    EXPECT_EQ(vkeys::keyNameText(107), QStringLiteral("Num +"));
    EXPECT_EQ(vkeys::keyNameText(116), QStringLiteral("F5"));
    EXPECT_TRUE(vkeys::keyNameText(400).isEmpty());
}

// Follows the volume from a known 100. The press that opens the volume window must not change it,
// and each later press moves it by 5, whichever of the two windows receives the key.
TEST(HotKeys, VolumeKeysOpenTheWindowThenStepTheVolume)
{
    // Declared before the window so that it is destroyed after it; the window holds a bare pointer
    // to it until the last line of the test.
    hostfakes::FakeLink link;
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    w.hosts.linkPort = &link;
    w.setVolume(100);
    sendSyntheticKey(w.mainCabinet, 107, 0);
    ASSERT_TRUE(w.volumeForm);
    EXPECT_EQ(w.volume(), 100) << "the first press only shows the window";
    // The key is handed to the link although isReady is false here; deciding whether it travels
    // any further is left to the link.
    EXPECT_EQ(link.sent, (std::vector<hostfakes::Sent>{{"key", 107, 0, 0}}));
    sendSyntheticKey(w.volumeForm->window, 107, 0);
    EXPECT_EQ(w.volume(), 105);
    sendSyntheticKey(w.volumeForm->window, 109, 0);
    EXPECT_EQ(w.volume(), 100);
    // The code set for a synthetic key must be back at 0 once the send ends, or the next real key
    // would be read as that code.
    EXPECT_EQ(vkeys::syntheticKeyCode, 0);
    // While the window shows, a key that reaches the main window (the window need not have the
    // focus) steps the volume as well.
    sendSyntheticKey(w.mainCabinet, 107, 0);
    EXPECT_EQ(w.volume(), 105);
    sendSyntheticKey(w.mainCabinet, 109, 0);
    EXPECT_EQ(w.volume(), 100);

    // '=' is a volume key only with Shift; without it the key goes on to the machine.
    EXPECT_FALSE(pressKey(w, Qt::Key_Equal));
    EXPECT_TRUE(pressKey(w, Qt::Key_Equal, Qt::ShiftModifier));
    EXPECT_EQ(w.volume(), 105);
    // Code 187 carries no Shift here, so it must leave the volume at 105 in the volume window too.
    sendSyntheticKey(w.volumeForm->window, 187, 0);
    EXPECT_EQ(w.volume(), 105);
    w.hosts.linkPort = nullptr;
}

// An unaccepted key event travels from the Cabinet up to the window, and the window also hands
// keys to the Cabinet. Together these could show the Cabinet the same key twice or send it round
// in a loop, so the hook counts its visits for both starting points.
TEST(HotKeys, AKeyNoShortcutTakesReachesTheCabinetOnce)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    std::vector<std::pair<int, bool>> reached;
    // Returning false tells the Cabinet that the hook did not use the key, so normal handling goes
    // on after it is recorded.
    w.mainCabinet->keyEventHook = [&](QKeyEvent* e, bool press) {
        reached.push_back({e->key(), press});
        return false;
    };
    struct Case {
        const char* name;
        QWidget* target;
        QEvent::Type type;
    };
    const Case cases[] = {
        {"pressed on the cabinet", w.mainCabinet, QEvent::KeyPress},
        {"let go on the cabinet", w.mainCabinet, QEvent::KeyRelease},
        {"pressed on the window", &w, QEvent::KeyPress},
        {"let go on the window", &w, QEvent::KeyRelease},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reached.clear();
        QKeyEvent e(c.type, Qt::Key_Semicolon, Qt::NoModifier);
        QApplication::sendEvent(c.target, &e);
        EXPECT_EQ(reached,
                  (std::vector<std::pair<int, bool>>{{Qt::Key_Semicolon, c.type == QEvent::KeyPress}}));
        EXPECT_FALSE(e.isAccepted()) << "nobody uses it: it ends at the window unused";
    }
    // A shortcut of the window is the window's: the Cabinet sees it once, and it goes no further.
    reached.clear();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(w.mainCabinet, &tab);
    EXPECT_EQ(reached.size(), 1u);
    EXPECT_TRUE(tab.isAccepted());
    // The hook refers to the local list, which is destroyed before the window, so it is removed
    // first.
    w.mainCabinet->keyEventHook = {};
}

// Runs without a game, where taking a key and doing something with it are different things: Alt+R
// is taken although there is nothing to reset, while Ctrl+R is declined. The later blocks change
// the screen mode and the link's state and check the same keys again.
TEST(HotKeys, ModifierTablesTakeOrDeclineKeys)
{
    hostfakes::FakeLink link;
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.hosts.linkPort = &link;
    w.show();
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool taken;
    };
    const Case cases[] = {
        {"Alt+Q is not an Alt key", Qt::Key_Q, Qt::AltModifier, false},
        {"Alt+R without a game", Qt::Key_R, Qt::AltModifier, true},
        {"Ctrl+Q with the link not ready", Qt::Key_Q, Qt::ControlModifier, true},
        {"Ctrl+R without a game", Qt::Key_R, Qt::ControlModifier, false},
        {"Shift+Z", Qt::Key_Z, Qt::ShiftModifier, false},
        {"plain letter", Qt::Key_Z, Qt::NoModifier, false},
        {"Shift+F3 unlinked", Qt::Key_F3, Qt::ShiftModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pressKey(w, c.key, c.mods), c.taken);
    }
    {
        // The code some keyboards send for a key without a meaning is taken and dropped.
        vkeys::SyntheticKeyScope ignored(252);
        // The same plain Z was declined in the table above, so being taken here shows that the
        // synthetic code decides and not the key in the event.
        EXPECT_TRUE(pressKey(w, Qt::Key_Z));
    }
    EXPECT_TRUE(w.isVisible()) << "Ctrl+Q closes nothing while the link is not ready";
    // Left over from the last row of the table, so that row has to stay last or the mode checked
    // here may be another one.
    EXPECT_EQ(w.screenMode, 5) << "Shift+F3 stretched the front";
    w.setScreenMode(0);
    // Covers all the keys so far: none of them may send anything while the link is not ready.
    EXPECT_TRUE(link.sent.empty());

    // Ctrl+E leaves design mode alone in the borderless mode.
    w.setScreenMode(2);
    EXPECT_TRUE(pressKey(w, Qt::Key_E, Qt::ControlModifier));
    EXPECT_FALSE(w.mainCabinet->editMode);
    w.setScreenMode(0);
    EXPECT_TRUE(pressKey(w, Qt::Key_E, Qt::ControlModifier));
    EXPECT_TRUE(w.mainCabinet->editMode);
    w.setEditMode(false);

    // With the link ready a follower asks its leader to close it.
    link.isReady = true;
    link.following = true;
    EXPECT_TRUE(pressKey(w, Qt::Key_Q, Qt::ControlModifier));
    ASSERT_EQ(link.sent.size(), 1u);
    // In a message record a holds the receiving process and b the code, so this is code 9 sent to
    // the leader, 4242. The window stays open meanwhile, since the leader is the one to answer.
    EXPECT_EQ(link.sent[0].a, link.leader);
    EXPECT_EQ(link.sent[0].b, 9);
    EXPECT_TRUE(w.isVisible());
    w.hosts.linkPort = nullptr;
}

// Tells four similar commands apart by their side effects: how often the machine resets, what the
// linked windows are told, and whether the RAM file is written, read or left alone.
TEST(HotKeys, MachineKeysResetAndTellTheLinkedWindows)
{
    windowtest::ScriptedRunEnv env;
    hostfakes::FakeLink link;
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    w.hosts.linkPort = &link;
    // A scripted run writes no RAM file; these keys are told apart by the file they write or read.
    env.unset("TAMB_UITEST");
    MachineHost& host = defaultMachine();
    ASSERT_FALSE(host.ramPath.empty());
    // The loop fills this memory directly, so a missing buffer or a zero length has to stop the
    // test here.
    ASSERT_TRUE(host.board.persistence.nvram && host.board.persistence.nvramLength > 0);
    const auto length = static_cast<std::size_t>(host.board.persistence.nvramLength);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int resets;
        std::vector<hostfakes::Sent> sent;
        bool writesRam, readsRam;
    };
    const Case cases[] = {
        {Qt::Key_R, Qt::ControlModifier, 1, {{"broadcast", 20, 0, 0}}, false, false}, // command 5
        {Qt::Key_K, Qt::ControlModifier, 1, {}, false, false},                        // command 9
        {Qt::Key_S, Qt::ControlModifier, 0, {}, true, false},                         // command 11
        {Qt::Key_R, Qt::AltModifier, 1, {{"broadcast", 10, 0, 0}}, false, true},      // command 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(int(c.key) | int(c.mods)).toString().toStdString());
        // File and memory get different patterns so that the direction of a copy shows. After a
        // save the file holds 0x11 throughout, after a load the memory holds 0x5A, and otherwise
        // both keep what they had. The temporary stream closes at the end of the statement, so the
        // file is complete before the key is pressed.
        std::ofstream(host.ramPath, std::ios::binary) << std::string(length, '\x5A');
        std::fill_n(host.board.persistence.nvram, length, std::uint8_t(0x11));
        link.sent.clear();
        // Held on purpose, so the check after the key shows that the command itself lets the clock
        // run again, also for the save that resets nothing.
        w.mainCabinet->clock.held = true;
        // The counter keeps growing from row to row, so only the difference counts.
        const int before = rw.rig()->resets;
        EXPECT_TRUE(pressKey(w, c.key, c.mods));
        EXPECT_EQ(rw.rig()->resets - before, c.resets);
        EXPECT_EQ(link.sent, c.sent);
        EXPECT_FALSE(w.mainCabinet->clock.held) << "the clock runs again after the command";
        std::ifstream in(host.ramPath, std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(file == std::string(length, '\x11'), c.writesRam) << "the RAM file written";
        // Looks at the last byte, so a load that stops short of the full length fails as well.
        EXPECT_EQ(host.board.persistence.nvram[length - 1], c.readsRam ? 0x5A : 0x11)
            << "the RAM file read back";
    }
    w.hosts.linkPort = nullptr;
}

TEST(HotKeys, LongTermMetersKeys)
{
    // The setting goes back to what the other tests expect.
    struct Restore {
        // Read before the test writes the setting. The struct is declared ahead of the window, so
        // its destructor runs after the window is gone and its write is the last one, even when an
        // assertion ends the test early.
        int before = vorn::readSettingFlag("LongTermMeters");
        ~Restore() { vorn::writeSettingInt("LongTermMeters", before); }
    } restore;
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    for (int longTerm : {1, 0}) {
        SCOPED_TRACE(longTerm);
        vorn::writeSettingInt("LongTermMeters", longTerm);
        // Any value but 0 would do: the key must clear it when long-term meters are off and leave
        // it alone when they are on. The key counts as taken in both cases.
        defaultMachine().driftIn = 7;
        EXPECT_TRUE(pressKey(w, Qt::Key_F12, Qt::ShiftModifier));
        EXPECT_EQ(defaultMachine().driftIn, longTerm ? 7 : 0);
    }
    // F12 flips the setting each time.
    for (int expected : {1, 0}) {
        // The loop above ended with the setting at 0, so the first press must give 1 and the
        // second 0.
        QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
        w.handleFunctionKey(&f12);
        EXPECT_EQ(vorn::readSettingFlag("LongTermMeters"), expected);
    }
}

// Puts the window in a screen mode and captures the trackball at once, then presses Escape twice.
// The first press may undo only the screen mode and the second only the capture; neither may close
// the window.
TEST(HotKeys, EscapeLeavesTheScreenModeBeforeTheCapture)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    // This state is shared by the whole process, so it is reset before the test and again at its
    // end to keep a capture from leaking into other tests.
    trackballState() = TrackballState{};
    w.mainCabinet->newLayout(400, 300);
    w.mainCabinet->layout.setHeaderInt(116, 1);
    w.show();
    windowtest::settle();
    w.setTrackballCapture(true);
    ASSERT_TRUE(trackballState().captured);
    w.setScreenMode(3);
    ASSERT_EQ(w.screenMode, 3);
    // The mode change may take the window's activation; the capture is taken again as the user's
    // click would.
    w.setTrackballCapture(true);
    ASSERT_TRUE(trackballState().captured);
    // Sent to the Cabinet through Qt's delivery rather than straight to the handler, as a key
    // typed with the focus there would be.
    sendKey(w.mainCabinet, Qt::Key_Escape);
    EXPECT_EQ(w.screenMode, 0);
    EXPECT_TRUE(trackballState().captured);
    sendKey(w.mainCabinet, Qt::Key_Escape);
    EXPECT_EQ(w.screenMode, 0);
    EXPECT_FALSE(trackballState().captured);
    EXPECT_TRUE(w.isVisible());
    trackballState() = TrackballState{};
}

// A synthetic key is a press followed by a release, so the highlight is already off when the send
// returns. The release hook is the place where it can still be seen lit.
TEST(HotKeys, SyntheticTabLightsAndClearsTheReelHighlight)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    std::vector<bool> seen;
    // The capture copies the old hook before the new one replaces it, so calling inner runs the
    // original and not this lambda again. The flag is recorded before inner runs, while the
    // release is still being handled.
    w.mainCabinet->keyReleaseHook = [&, inner = w.mainCabinet->keyReleaseHook](QKeyEvent* e) {
        seen.push_back(w.reelHighlightOn);
        return inner(e);
    };
    sendSyntheticKey(w.mainCabinet, 9, 0);
    EXPECT_EQ(seen, std::vector<bool>{true}) << "lit while Tab was down";
    EXPECT_FALSE(w.reelHighlightOn);
    EXPECT_EQ(vkeys::syntheticKeyCode, 0);

    // A nested send puts the outer code back.
    {
        // Setting the code back to 0 after a send would pass the check above; an outer code of 65
        // shows that the previous value is what returns.
        vkeys::SyntheticKeyScope outer(65);
        sendSyntheticKey(w.mainCabinet, 9, 0);
        EXPECT_EQ(vkeys::syntheticKeyCode, 65);
    }
    // A null target must be harmless and must not leave code 9 behind.
    sendSyntheticKey(nullptr, 9, 0);
    EXPECT_EQ(vkeys::syntheticKeyCode, 0);
}

// The share is the time held divided by 500 ms and stops at 1: 250 ms gives 0.5, and 900 ms still
// gives 1.0. A touch that is off the exit spot or has moved gives -1, which keeps "not holding"
// apart from a hold that has just begun at 0.
TEST(HotKeys, ExitHoldProgressGrowsToOneOverHalfASecond)
{
    struct Case {
        bool onExit, moved;
        std::int64_t ms;
        double expected;
    };
    const Case cases[] = {
        {true, false, 0, 0.0},   {true, false, 250, 0.5},   {true, false, 500, 1.0},
        {true, false, 900, 1.0}, {false, false, 250, -1.0}, {true, true, 250, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_DOUBLE_EQ(Cabinet::exitHoldShare(c.onExit, c.moved, c.ms), c.expected);
    }
    Cabinet cab(nullptr, nullptr, true);
    EXPECT_DOUBLE_EQ(cab.exitHoldProgress(), -1.0) << "no touch on the overlay";
}

// Walks one window through linking, moving and unlinking against a fake link. The steps build on
// each other: the role, screen mode and load mode left by one key are the starting point of the
// next, and the record is emptied before each step that compares it.
TEST(HotKeys, LinkKeysLinkUnlinkAndNudge)
{
    hostfakes::FakeLink link;
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    w.hosts.linkPort = &link;
    QStringList toasts;
    w.hosts.toast = [&](const QString& text) { toasts << text; };
    std::vector<QString> boxes;
    // Replaces the real message box, which would wait for a user, and keeps its text for the check
    // at the end.
    w.messageBox = [&](int, const QString& title, const QString& text, int, int) {
        boxes.push_back(title + ": " + text);
        return 0;
    };

    // No peers: nothing is linked.
    EXPECT_TRUE(pressKey(w, Qt::Key_L, Qt::AltModifier));
    EXPECT_FALSE(link.leading);
    EXPECT_TRUE(link.sent.empty());
    // The same key as before, now with two answers to discover, so the difference in outcome comes
    // from the peers alone. Their number also appears in the toast.
    link.peers = 2;
    EXPECT_TRUE(pressKey(w, Qt::Key_L, Qt::AltModifier));
    EXPECT_TRUE(link.leading);
    EXPECT_TRUE(w.keepLinkedPosition);
    EXPECT_EQ(w.loadMode, 0);
    EXPECT_EQ(link.sent, (std::vector<hostfakes::Sent>{{"linkAll", 1, 0, 0}}));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("2 Games Linked")});

    // The borderless window moves by a pixel and takes its linked windows along.
    w.setScreenMode(2);
    // The fake does not become ready by leading, so this is set by hand; the shifted arrow moves a
    // borderless window only with a ready link.
    link.isReady = true;
    link.sent.clear();
    const QPoint before = w.pos();
    EXPECT_TRUE(pressKey(w, Qt::Key_Right, Qt::ShiftModifier));
    EXPECT_EQ(w.pos(), before + QPoint(1, 0));
    EXPECT_EQ(link.sent, (std::vector<hostfakes::Sent>{{"move", 1, 0, 0}}));
    w.setScreenMode(0);

    // Makes unlinkAll report that there were peers, which is the case followed here. The load mode
    // set to 0 by linking must then return to the game's own value.
    link.hadPeers = true;
    link.sent.clear();
    EXPECT_TRUE(pressKey(w, Qt::Key_U, Qt::AltModifier));
    EXPECT_FALSE(w.keepLinkedPosition);
    EXPECT_EQ(w.loadMode, -1) << "the game has no LoadMode line";
    EXPECT_EQ(link.sent, (std::vector<hostfakes::Sent>{{"unlinkAll", 0, 0, 0}}));
    EXPECT_EQ(toasts.last(), QStringLiteral("Game Unlinked"));

    // A slave machine cannot lead a link.
    std::ofstream(rw.game.game, std::ios::app) << "LinkType 2\n";
    link.sent.clear();
    // Nothing here reloads the game after the line is added to its file, so the link type must be
    // read from the file when the key is pressed. Two peers would still answer, so the refusal
    // comes from the type alone.
    EXPECT_TRUE(pressKey(w, Qt::Key_L, Qt::AltModifier));
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Info: Not Available on Slave")});
    EXPECT_TRUE(link.sent.empty());
    // Drops the link pointer and the toast function, both of which refer to locals of this test,
    // before the window is destroyed.
    w.hosts = WindowHosts{};
}

TEST(HotKeys, TheWindowsOwnToastAndNotesServeTheKeys)
{
    hostfakes::FakeLink link;
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    ASSERT_TRUE(w.hosts.toast) << "the window fills its own notice slot";
    ASSERT_TRUE(w.hosts.openNotes) << "and its notes slot";
    w.hosts.linkPort = &link;
    // Emptied so that the later check proves the link notice did not go to the status bar as well.
    w.lastStatusText.clear();

    // Ctrl+N opens the layout notes window.
    EXPECT_TRUE(pressKey(w, Qt::Key_N, Qt::ControlModifier));
    ASSERT_TRUE(w.notesForm && w.notesForm->window);
    EXPECT_TRUE(w.notesForm->window->isVisible());
    w.notesForm->window->close();

    // A link notice shows in the window's toast, not on the status bar.
    link.peers = 2;
    EXPECT_TRUE(pressKey(w, Qt::Key_L, Qt::AltModifier));
    ASSERT_TRUE(w.toastWindow);
    EXPECT_TRUE(w.toastWindow->isVisible());
    const auto* label = w.toastWindow->findChild<QLabel*>(QStringLiteral("Label"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("2 Games Linked"));
    EXPECT_TRUE(w.lastStatusText.isEmpty());

    // With the slot cleared the status bar takes the notice.
    w.hosts.toast = nullptr;
    // The same kind of notice is sent again by unlinking, and this time its text must turn up in
    // the status bar.
    link.hadPeers = true;
    EXPECT_TRUE(pressKey(w, Qt::Key_U, Qt::AltModifier));
    EXPECT_EQ(w.lastStatusText, QStringLiteral("Game Unlinked"));
    w.hosts = WindowHosts{};
}

// With no Game Manager the key must stop at a status message. Switching the screen mode or hiding
// the window first would leave the user with nothing to return to.
TEST(HotKeys, LibraryKeyWithoutAGameManagerKeepsTheWindow)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.show();
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    w.handleFunctionKey(&f4);
    EXPECT_EQ(w.screenMode, 0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.lastStatusText, QStringLiteral("Game Manager is not available in this version"));
}

TEST(HotKeys, FunctionKeysOfThePanelAndMeters)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    w.show();
    ASSERT_TRUE(w.meterToolBar);
    // The starting state is remembered instead of assumed, so the test checks that F9 flips the
    // panel and flips it back, whatever the default is.
    const bool shown = w.meterPanelShown;
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    w.handleFunctionKey(&f9);
    EXPECT_EQ(w.meterPanelShown, !shown);
    EXPECT_EQ(w.meterToolBar->isVisible(), !shown);
    w.handleFunctionKey(&f9);
    EXPECT_EQ(w.meterPanelShown, shown);
    const bool profit = w.profitLossShown;
    QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    w.handleFunctionKey(&f11);
    EXPECT_EQ(w.profitLossShown, !profit);
    // In design mode F9 leaves the panel alone.
    w.setEditMode(true);
    w.handleFunctionKey(&f9);
    EXPECT_EQ(w.meterPanelShown, shown);
    w.setEditMode(false);
}

namespace {

// The window's own window link with a transport that records what would go on the wire.
struct WireLink : WindowLink {
    // Messages and moves share one record. For a message a and b are code and value; for a move
    // they are the two distances.
    struct Wire {
        const char* what;
        long long pid;
        int a, b;
        bool operator==(const Wire& o) const = default;
    };
    std::vector<Wire> wire;
    std::vector<long long> answering;
    bool listen(QString*) override { return true; }
    void sendMessage(long long pid, int code, int value) override
    {
        wire.push_back({"msg", pid, code, value});
    }
    // Recorded and reported as delivered, so the link sees no failed peer.
    bool sendMoveMessage(long long pid, int dx, int dy) override
    {
        wire.push_back({"move", pid, dx, dy});
        return true;
    }
    std::vector<long long> findPeers() override { return answering; }
    // Replaces the table rather than adding to it. Just the process id is filled in; the other
    // fields of a peer stay empty or zero.
    void setPeers(std::initializer_list<long long> pids)
    {
        peers.clear();
        for (long long pid : pids)
            peers.push_back(Peer{pid, {}, 0, 0, {}, 0, false});
    }
};

} // namespace

// Exercises the real link logic, with just the transport replaced, in the order of a link's life:
// leading, missing a follower, following, unlinked, linked again by key and finally alone. The
// peer table and roles carry over between the steps, while the wire record is cleared before each
// comparison.
TEST(HotKeys, TheWindowLinkCarriesTheKeysToItsPeers)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    auto owned = std::make_unique<WireLink>();
    // Taken before the pointer is moved into the window. The move hands over ownership but leaves
    // the object where it is, so the reference stays valid while the window keeps this link.
    WireLink& link = *owned;
    w.windowLink = std::move(owned);
    w.linkSetup();
    ASSERT_EQ(w.hosts.linkPort, nullptr) << "no stand-in: the window link itself answers";
    ASSERT_EQ(w.linkPort(), &link);
    QStringList toasts;
    w.hosts.toast = [&](const QString& text) { toasts << text; };
    const int self = static_cast<int>(currentProcessId());

    // A leader with both of its followers: the keys reach every peer.
    link.leading = true;
    // A leader is ready once its table holds this many followers. Two are expected and two are
    // listed; raising the number to 3 further down makes the same table incomplete.
    link.expected = 2;
    link.setPeers({111, 222});
    using W = WireLink::Wire;
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::vector<W> wire;
    };
    // For a forwarded key the value holds the modifiers above bit 16 and the key code below.
    // Ctrl+M is 4 * 65536 + 77 = 262221, while the keypad plus is a bare 107. The two reset keys
    // send codes of their own instead, and an empty list means the key must stay in this window.
    const Case cases[] = {
        {"Ctrl+R resets the peers",
         Qt::Key_R,
         Qt::ControlModifier,
         {{"msg", 111, 20, 0}, {"msg", 222, 20, 0}}},
        {"Alt+R resets and reloads them",
         Qt::Key_R,
         Qt::AltModifier,
         {{"msg", 111, 10, 0}, {"msg", 222, 10, 0}}},
        {"Ctrl+K stays here", Qt::Key_K, Qt::ControlModifier, {}},
        {"Ctrl+S stays here", Qt::Key_S, Qt::ControlModifier, {}},
        {"Ctrl+M mutes the peers too",
         Qt::Key_M,
         Qt::ControlModifier,
         {{"msg", 111, 6, (4 << 16) | 'M'}, {"msg", 222, 6, (4 << 16) | 'M'}}},
        {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, {{"msg", 111, 6, 107}, {"msg", 222, 6, 107}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.wire.clear();
        EXPECT_TRUE(pressKey(w, c.key, c.mods));
        EXPECT_EQ(link.wire, c.wire);
    }
    // The keypad plus in the table opened the volume window. It is hidden so that finding it
    // visible later proves the forwarded key opened it again.
    if (w.volumeForm && w.volumeForm->window)
        w.volumeForm->window->hide();

    // The borderless window takes its peers along by a pixel.
    w.setScreenMode(2);
    link.wire.clear();
    EXPECT_TRUE(pressKey(w, Qt::Key_Left, Qt::ShiftModifier));
    EXPECT_EQ(link.wire, (std::vector<W>{{"move", 111, -1, 0}, {"move", 222, -1, 0}}));
    // With a follower still missing the link is not ready: the window stays put.
    link.expected = 3;
    link.wire.clear();
    const QPoint at = w.pos();
    EXPECT_FALSE(w.linkReady());
    // The key is declined rather than taken and dropped, and neither the window nor a peer moves,
    // so an incomplete set is not pulled apart.
    EXPECT_FALSE(pressKey(w, Qt::Key_Left, Qt::ShiftModifier));
    EXPECT_EQ(w.pos(), at);
    EXPECT_TRUE(link.wire.empty());
    w.setScreenMode(0);

    // A key a peer forwarded is typed here but not sent on again.
    link.expected = 2;
    link.wire.clear();
    link.handleMessage(111, WindowLink::Key, 107);
    // Sending it on would make linked windows pass the same key back and forth without end.
    EXPECT_TRUE(link.wire.empty());
    ASSERT_TRUE(w.volumeForm && w.volumeForm->window);
    EXPECT_TRUE(w.volumeForm->window->isVisible()) << "the forwarded keypad plus opened the volume window";
    w.volumeForm->window->hide();

    // A follower asks its leader to close it.
    link.leading = false;
    link.following = true;
    link.leaderPid = 4242;
    link.wire.clear();
    w.show();
    EXPECT_TRUE(pressKey(w, Qt::Key_Q, Qt::ControlModifier));
    // The request goes to the leader alone, not to 111 and 222, which are still in the table, and
    // its value names the process that wants to close.
    EXPECT_EQ(link.wire, (std::vector<W>{{"msg", 4242, 9, self}}));
    EXPECT_TRUE(w.isVisible());

    // Alt+U unlinks: every peer hears it and the table empties.
    link.wire.clear();
    EXPECT_TRUE(pressKey(w, Qt::Key_U, Qt::AltModifier));
    EXPECT_EQ(link.wire, (std::vector<W>{{"msg", 111, 3, self}, {"msg", 222, 3, self}}));
    EXPECT_FALSE(link.following);
    EXPECT_TRUE(link.peers.empty());
    EXPECT_EQ(toasts.last(), QStringLiteral("Game Unlinked"));

    // Alt+L finds the other instances, leads them and tells each who is in the set; this
    // process's id stands in for the receiving peer's own.
    link.answering = {333, 444};
    link.wire.clear();
    EXPECT_TRUE(pressKey(w, Qt::Key_L, Qt::AltModifier));
    EXPECT_TRUE(link.leading);
    EXPECT_EQ(link.expected, 2);
    EXPECT_TRUE(w.linkReady()) << "both followers are in the table";
    // Each peer gets code 1 first and then one code 2 for each member of the set, in table order.
    // The receiver's own place is filled by this process: 333 hears self and 444, while 444 hears
    // 333 and self. That makes three messages for each of the two peers.
    EXPECT_EQ(link.wire, (std::vector<W>{{"msg", 333, 1, self},
                                         {"msg", 333, 2, self},
                                         {"msg", 333, 2, 444},
                                         {"msg", 444, 1, self},
                                         {"msg", 444, 2, 333},
                                         {"msg", 444, 2, self}}));
    EXPECT_EQ(toasts.last(), QStringLiteral("2 Games Linked"));

    // Alone again, Ctrl+Q closes the window itself.
    link.resetState();
    // Cleared so that the empty record at the end shows that closing an unlinked window sends
    // nothing.
    link.wire.clear();
    EXPECT_TRUE(pressKey(w, Qt::Key_Q, Qt::ControlModifier));
    EXPECT_FALSE(w.isVisible()) << "an unlinked window closes";
    EXPECT_TRUE(link.wire.empty());
    w.hosts = WindowHosts{};
}
