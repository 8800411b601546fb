// The meter toolbar's cabinet key buttons on a TESTRIG cabinet of type 40 (test keys 4 and 6
// latch), and the meter panel's figures, its fitting, the magnifier step and the SEC window.
#include "ui/tests/windowfixture.h"

#include "forms/layouter.h"
#include "machine/host/settingsstore.h"
#include "render/fancyreel.h"

#include <QAbstractButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <cstring>

using windowtest::Boxes;
using windowtest::RigWindow;

namespace {

// The numbers are this rig's choice, handed to the machine through keySwitch below. All four fall
// in byte 1 of the matrix, as bits 2 to 5.
constexpr int kDoorSwitch = 10, kTestSwitch = 11, kTest2Switch = 12, kRefillSwitch = 13;

// Reads the machine's own matrix, not the button, so a test can tell what was sent from what is
// merely shown. Eight switches share a byte: switch 13 is byte 13 / 8 = 1, bit 13 % 8 = 5.
bool switchOn(int sw)
{
    return (defaultMachine().matrix()[sw / 8] >> (sw % 8)) & 1;
}

// A rig window whose machine offers the service door, refill and both test keys, not the cash
// door, top-up, jackpot reset or demo keys.
struct KeyRig : RigWindow {
    // The base class has already built the window when this body runs, so the toolbar was made
    // before these keys were set. That is why the tests call refreshToolbar() before they rely on
    // a button.
    KeyRig()
    {
        // Held to the end of the constructor, so that the cabinet type and the key table change
        // together under the machine's lock.
        TicketLock held(machineapi::defaultMachineLock());
        MachineHost& h = defaultMachine();
        h.cabinetType = 40;
        // The position is the key type that keyTypeOfName() gives, and the value is the switch it
        // works: position 4 is Test on switch 11, position 6 is Test2 on switch 12. 255 marks a
        // key the cabinet lacks, and its button must then be disabled.
        h.keySwitch = {kDoorSwitch, 255, kRefillSwitch, 255, kTestSwitch, 255, kTest2Switch, 255};
    }
    // Gives null for a name that exists but is no button; for the text labels beside the buttons
    // use widget().
    QAbstractButton* button(const char* name) const
    {
        return qobject_cast<QAbstractButton*>(window->mainForm->find(QLatin1String(name)));
    }
    QWidget* widget(const char* name) const
    {
        return qobject_cast<QWidget*>(window->mainForm->find(QLatin1String(name)));
    }
    // Press and release are sent apart, as the latching keys act on the release. The short settle
    // afterwards lets the event loop run before the test looks at the switch or the button.
    void click(const char* name)
    {
        QWidget* w = widget(name);
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(3, 3));
        windowtest::settle(5);
    }
};

} // namespace

TEST(MeterToolbar, ButtonsFollowTheCabinetsKeys)
{
    KeyRig r;
    ASSERT_EQ(r.window->toolbarButtons.size(), 8u);
    EXPECT_EQ(r.window->meterToolBar->windowTitle(), "MeterPanel");
    // Brings the buttons into line with the key table the rig set after the window was built.
    r.window->refreshToolbar();
    // The order is that of the key table, so each true stands where keySwitch has a real switch
    // and each false where it has 255.
    const std::pair<const char*, bool> cases[] = {{"BackDoor", true}, {"CashDoor", false}, {"Refill", true},
                                                  {"TopUp", false},   {"Test", true},      {"JPReset", false},
                                                  {"Test2", true},    {"Demo", false}};
    for (const auto& [name, enabled] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(r.button(name)->isEnabled(), enabled);
    }
    // A missing key: the hook answers false and the machine is not told.
    EXPECT_FALSE(r.window->mainCabinet->onCabinetKey('C', true));
    EXPECT_FALSE(r.window->mainCabinet->onCabinetKey('P', true));
    // Refill is there, so the hook answers true, and both the button and switch 13 follow.
    // Checking both catches a hook that updates only one side.
    EXPECT_TRUE(r.window->mainCabinet->onCabinetKey('R', true));
    EXPECT_TRUE(r.button("Refill")->isChecked());
    EXPECT_TRUE(switchOn(kRefillSwitch));
}

TEST(MeterToolbar, KeyTypesOfNames)
{
    // One trailing "Label" is taken off before the name is looked up: "Test2Label" becomes
    // "Test2", type 6, while "DemoLabelLabel" leaves "DemoLabel", which is no key. The match is
    // case-sensitive, so "testlabel" gives -1 as well.
    const std::pair<const char*, int> cases[] = {{"BackDoor", 0},   {"TestLabel", 4}, {"Test2Label", 6},
                                                 {"JPReset", 5},    {"Demo", 7},      {"DemoLabelLabel", -1},
                                                 {"testlabel", -1}, {"Status", -1}};
    for (const auto& [name, type] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(keyTypeOfName(name), type);
    }
}

TEST(MeterToolbar, LatchingKeysToggleOnReleaseAndTheDoorReleasesThem)
{
    KeyRig r;
    r.window->refreshToolbar();
    // A label acts as its button; a latching key does nothing on press and toggles on release.
    QWidget* label = r.widget("TestLabel");
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(switchOn(kTestSwitch));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(3, 3));
    windowtest::settle(5);
    EXPECT_TRUE(switchOn(kTestSwitch));
    EXPECT_TRUE(r.button("Test")->isChecked());
    r.click("Test");
    EXPECT_FALSE(switchOn(kTestSwitch)) << "the second release unlatches";
    EXPECT_FALSE(r.button("Test")->isChecked());

    // Both test keys are latched again, so that the closing door has more than one latch to
    // release.
    r.click("Test");
    r.click("Test2");
    EXPECT_TRUE(switchOn(kTestSwitch));
    EXPECT_TRUE(switchOn(kTest2Switch));
    // Opening the door leaves the latches; closing it releases every one.
    QTest::mouseClick(r.button("BackDoor"), Qt::LeftButton);
    EXPECT_TRUE(switchOn(kDoorSwitch));
    EXPECT_TRUE(switchOn(kTestSwitch));
    // The door button toggles on each full click, so this second click is the closing one.
    QTest::mouseClick(r.button("BackDoor"), Qt::LeftButton);
    EXPECT_FALSE(switchOn(kDoorSwitch));
    EXPECT_FALSE(switchOn(kTestSwitch));
    EXPECT_FALSE(switchOn(kTest2Switch));
    EXPECT_FALSE(r.button("Test")->isChecked());
    // The latch is also kept as a property on the button, so it must be cleared along with the
    // switch and the check mark or the three would disagree.
    EXPECT_FALSE(r.button("Test")->property("latched").toBool());
}

TEST(MeterToolbar, CabinetKeyHook)
{
    KeyRig r;
    r.window->refreshToolbar();
    // The hook is called directly here, without mouse events. Unlike a mouse click, a latching key
    // toggles on its press here and ignores the release.
    auto& hook = r.window->mainCabinet->onCabinetKey;
    struct Step {
        const char* name;
        int letter;
        bool pressed;
        int sw;
        bool on;
    };
    // The steps run in order on one machine and each builds on the state the last one left: the
    // third unlatches only because the first latched. The door is no latch; it follows the pressed
    // flag, so a repeated press leaves it open.
    const Step steps[] = {
        {"test press latches", 'T', true, kTestSwitch, true},
        {"test release keeps the latch", 'T', false, kTestSwitch, true},
        {"test press unlatches", 'T', true, kTestSwitch, false},
        {"door open", 'S', true, kDoorSwitch, true},
        {"door open again changes nothing", 'S', true, kDoorSwitch, true},
        {"door closed", 'S', false, kDoorSwitch, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The answer tells whether the cabinet has the key, not whether anything changed: it is
        // true even for the repeated door press.
        EXPECT_TRUE(hook(s.letter, s.pressed));
        EXPECT_EQ(switchOn(s.sw), s.on);
    }
}

TEST(MeterToolbar, NewGameUnchecksWithoutTellingTheMachine)
{
    KeyRig r;
    r.window->refreshToolbar();
    r.click("Test");
    ASSERT_TRUE(r.button("Test")->isChecked());
    // A game name other than the one the toolbar remembers makes the next refresh start its
    // buttons afresh.
    r.window->toolbarGameName = "another game";
    r.window->refreshToolbar();
    EXPECT_FALSE(r.button("Test")->isChecked());
    EXPECT_FALSE(r.button("Test")->property("latched").toBool());
    EXPECT_TRUE(switchOn(kTestSwitch)) << "the machine keeps its own key state";
}

TEST(MeterToolbar, CcTalkPairingShowsTheDoorsOpenAndTheTextOnce)
{
    KeyRig r;
    int state = 0;
    // The lambda reads the local by reference, so setting state below is enough to change what the
    // next refresh sees. 1 stands for pairing in progress and 2 for finished.
    r.window->pairingState = [&] { return state; };
    // A refresh in state 0 comes first, so that the step to 1 is a change the toolbar can notice.
    r.window->refreshToolbar();
    state = 1;
    r.window->refreshToolbar();
    EXPECT_TRUE(r.button("BackDoor")->isChecked());
    EXPECT_FALSE(switchOn(kDoorSwitch)) << "shown, not sent";
    EXPECT_EQ(r.window->statusBar()->currentMessage(),
              "ccTalk: a device is not paired - pairing every device with the service door open");
    state = 2;
    r.window->refreshToolbar();
    EXPECT_FALSE(r.button("BackDoor")->isChecked());
    EXPECT_EQ(r.window->statusBar()->currentMessage(), "ccTalk: pairing finished, service door closed");
    // The state stays 2 while the bar is emptied, so a text that reappeared would show that the
    // message goes out on every refresh and not just on the change.
    r.window->statusBar()->clearMessage();
    r.window->refreshToolbar();
    EXPECT_EQ(r.window->statusBar()->currentMessage(), "") << "told once";
}

TEST(MeterPanel, Figures)
{
    RigWindow r;
    MachineHost& h = defaultMachine();
    // The totals, not the drift counts: whatever an earlier test left in the shared store.
    vorn::settingsSet("LongTermMeters", "1");
    struct Case {
        const char* name;
        int in, out, percent;
        bool profit;
        const char* inText;
        const char* percentText;
        const char* label;
        const char* drift;
    };
    // The percentage is out over in: 700 of 1000 gives 70.00, and the drift is the set figure less
    // that, 78 - 70 = 8.00. With nothing in, both read 0.00, so there is no division by zero and
    // no drift of 78. Profit/Loss is negative when less went out than came in, as with 780 of
    // 1000.
    const Case cases[] = {
        {"on target", 1000, 780, 78, false, "1000", "78.00", "Drift", "0.00"},
        {"profit shown", 1000, 780, 78, true, "1000", "78.00", "Profit/Loss", "-22.00"},
        {"nothing in", 0, 0, 78, false, "0", "0.00", "Drift", "0.00"},
        {"no percentage leaves the drift empty", 1000, 500, 0, false, "1000", "50.00", "Drift", ""},
        {"paying less than set", 1000, 700, 78, false, "1000", "70.00", "Drift", "8.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The lock covers just the three writes and is released before the panel is refreshed.
            TicketLock held(machineapi::defaultMachineLock());
            h.setMeterTotal(true, c.in);
            h.setMeterTotal(false, c.out);
            h.setPercentSetting(c.percent);
        }
        // Set for every case, since they share one window and the profit case would otherwise
        // carry over into the next.
        r.window->profitLossShown = c.profit;
        r.window->refreshMeters();
        EXPECT_EQ(r.text("TotalInMeter"), c.inText);
        EXPECT_EQ(r.text("PercentMeter"), c.percentText);
        EXPECT_EQ(r.text("Meterlabel"), c.label);
        EXPECT_EQ(r.text("DriftMeter"), c.drift);
    }
}

TEST(MeterPanel, DriftCountsOnLightYellow)
{
    RigWindow r;
    auto* in = qobject_cast<QWidget*>(r.window->mainForm->find("TotalInMeter"));
    vorn::settingsSet("LongTermMeters", "1");
    r.window->refreshMeters();
    // First shows that the yellow is absent with the totals, so that finding it later means
    // something.
    EXPECT_NE(in->palette().color(QPalette::Disabled, QPalette::Base), QColor(255, 255, 155));
    vorn::settingsSet("LongTermMeters", "0");
    {
        TicketLock held(machineapi::defaultMachineLock());
        // A total of 5000 makes the two sources differ: a panel still reading the totals would
        // show 5000 instead of 0.
        defaultMachine().setMeterTotal(true, 5000);
    }
    r.window->refreshMeters();
    // Put back before the checks because the settings store outlives this test; the widgets
    // already hold what the refresh gave them.
    vorn::settingsSet("LongTermMeters", "1");
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(in->palette().color(group, QPalette::Base), QColor(255, 255, 155));
    EXPECT_EQ(r.text("TotalInMeter"), "0") << "the drift counts, not the totals";
}

TEST(MeterPanel, NarrowWindowsHidePairs)
{
    RigWindow r;
    auto* panel = qobject_cast<QWidget*>(r.window->mainForm->find("MeterPanel"));
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for every
    // child of a window that is not shown.
    auto hidden = [&](const char* name) {
        return qobject_cast<QWidget*>(r.window->mainForm->find(QLatin1String(name)))->isHidden();
    };
    struct Case {
        int width;
        bool vtp, drift, percent;
    };
    // The pairs go in a fixed order as the panel narrows: VTP first, then drift, then percentage.
    // A label and its meter go together, so no figure is left without its name.
    const Case cases[] = {{1008, false, false, false},
                          {800, true, false, false},
                          {600, true, true, false},
                          {400, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        panel->resize(c.width, 33);
        // The children are laid out for the new width before the fit decides what to hide.
        dfm::layoutChildren(panel);
        r.window->fitMeterPanel();
        EXPECT_EQ(hidden("VTPLabel"), c.vtp);
        EXPECT_EQ(hidden("VTPmeter"), c.vtp);
        EXPECT_EQ(hidden("Meterlabel"), c.drift);
        EXPECT_EQ(hidden("DriftMeter"), c.drift);
        EXPECT_EQ(hidden("PercLabel"), c.percent);
        EXPECT_EQ(hidden("PercentMeter"), c.percent);
    }
}

TEST(MeterPanel, ResizingTheWindowFitsThePanel)
{
    RigWindow r;
    r.window->show();
    windowtest::settle();
    // 640 lies between the 800 and 600 cases of the test above: the drift pair is already gone,
    // the percentage is still there.
    r.window->resize(640, 480);
    windowtest::settle();
    auto hidden = [&](const char* name) {
        return qobject_cast<QWidget*>(r.window->mainForm->find(QLatin1String(name)))->isHidden();
    };
    EXPECT_TRUE(hidden("VTPLabel"));
    EXPECT_TRUE(hidden("DriftMeter"));
    EXPECT_FALSE(hidden("PercentMeter"));
    // Growing again must bring the pairs back, so the fit has to show as well as hide.
    r.window->resize(1100, 800);
    windowtest::settle();
    EXPECT_FALSE(hidden("VTPLabel"));
    EXPECT_FALSE(hidden("DriftMeter"));
}

TEST(MeterPanel, ReelArcCyclesThroughTwoArcsAndTheLayoutsOwn)
{
    Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    Cabinet& c = *w.cabinet;
    // Two reels alike but for the band picture, so that reel 4 shows what the cycle must leave
    // alone.
    for (int n : {3, 4}) {
        tamb::LayoutReelDetail d;
        d.number = n, d.width = 80, d.height = 120, d.reelHeight = 300;
        if (n == 3)
            d.bandPicture = {1, 2, 3}; // drawn from a band picture (any bytes: a blank band stands in)
        c.layout.reelDetails.push_back(d);
        FancyReelEntry e;
        e.number = n;
        e.draw = std::make_shared<FancyReelDraw>();
        e.draw->setup(d);
        c.fancyReels.push_back(std::move(e));
    }
    FancyReelDraw& draw = *c.fancyReels[0].draw;
    // Taken before the first step, as the value the third step has to return to.
    const float own = draw.radius;
    std::vector<float> radii;
    std::vector<int> steps;
    for (int i = 0; i < 4; ++i) {
        w.cycleReelArc();
        radii.push_back(draw.radius);
        // The state is keyed by the reel's number, not its index. Step 0 is the layout's own arc,
        // so the run 1, 2, 0, 1 is one full round and the start of the next.
        steps.push_back(w.reelArcState[3]);
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_NE(radii[0], radii[1]);
    EXPECT_EQ(radii[2], own) << "the third step is the layout's own arc";
    EXPECT_EQ(radii[3], radii[0]);
    EXPECT_EQ(c.layout.reelDetails[0].reelHeight, 300) << "the layout is not changed";
    EXPECT_EQ(w.reelArcState.count(4), 0u) << "a reel without a band picture is left alone";
}

TEST(MeterPanel, MagnifierScaleStaysWithinFiveAndFortyFour)
{
    RigWindow r;
    // 44 + 1 and 5 - 1 stay at the limits; the other steps move by one.
    const std::tuple<const char*, int, int> cases[] = {
        {"44", 1, 44}, {"44", -1, 43}, {"5", -1, 5}, {"5", 1, 6}, {"10", 1, 11}};
    for (const auto& [stored, step, expected] : cases) {
        SCOPED_TRACE(std::string(stored) + " " + std::to_string(step));
        // The step starts from the stored value, not from the window's: before the last case the
        // window holds 6, yet 10 in the store gives 11.
        vorn::settingsSet("MagnifierScale2", stored);
        r.window->stepMagnifier(step);
        std::string now;
        ASSERT_TRUE(vorn::settingsGet("MagnifierScale2", now));
        EXPECT_EQ(now, std::to_string(expected));
        EXPECT_EQ(r.window->magnifierScale, expected);
    }
}

TEST(MeterPanel, SecCounters)
{
    RigWindow r;
    MachineHost& h = defaultMachine();
    SecForm& sec = *r.window->secForm;
    ASSERT_TRUE(sec.built());
    {
        TicketLock held(machineapi::defaultMachineLock());
        h.globals.SEC_Counters[0] = 7;
        h.globals.SEC_Counters[3] = 42;
        // Each counter's name has eight bytes, so counter 3 starts at byte 24. "CASHIN" is six
        // letters, and the two zeros fill the rest of the field.
        std::memcpy(h.globals.SEC_Strings + 8 * 3, "CASHIN\0\0", 8);
        // The arguments count from 1 and 0 means none: the first picks a name, the second a value.
        // (0, 1) thus puts counter 0's value, 7, in the title.
        h.globals.statusHooks->secShow(0, 1);
    }
    sec.showCounter(3);
    ASSERT_EQ(sec.rows().count(3), 1u);
    EXPECT_EQ(sec.rows().at(3).name->text(), "CASHIN");
    EXPECT_EQ(sec.rows().at(3).value->text(), "0000042");
    EXPECT_EQ(sec.window()->windowTitle(), "SEC - 0000007") << "the value of the counter changed last (1)";
    // (4, 0) picks the name of counter 3, so the title changes from a number to "CASHIN".
    h.globals.statusHooks->secShow(4, 0);
    sec.updateTitle();
    EXPECT_EQ(sec.window()->windowTitle(), "SEC - CASHIN");
    // A marker text: had the ignored call below refreshed the title, it would be overwritten.
    sec.window()->setWindowTitle("kept");
    sec.showCounter(31);
    EXPECT_EQ(sec.rows().size(), 1u);
    EXPECT_EQ(sec.window()->windowTitle(), "kept") << "31 is ignored, title and all";
    // -1 clears all rows, which also leaves an empty list for the hook check that follows.
    sec.showCounter(-1);
    EXPECT_TRUE(sec.rows().empty());
    // The ticket hook reaches it through the hand-over.
    h.ticketHook(3);
    EXPECT_EQ(sec.rows().size(), 1u);
}
