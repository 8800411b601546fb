/*
 * Drives the placement panel's learn mode against a simulated machine and checks what it records
 * and reports. A test sets the fixture's machine state (cycle counter, display text, lit lamps,
 * step buttons), turns the learn button on and ticks. The panel derives machine time from the
 * counter and passes text and lit lamps to its learner, whose records feed the status line, the
 * list rows and the names file. Steps have to be shown while the button is on, and a change of
 * game turns it off, so setGame comes first where names are saved.
 */
#include "designer/picklist.h"
#include "learnfixture.h"

#include <QTableWidget>
#include <QTest>

using learntest::LearnCase;

namespace {

// Expected ending of the status once a bulb check has run for more than 1000 ms without an
// accepted press. It starts with a line break because it is appended straight to the "Now:" line.
const QString kBulbHint =
    QStringLiteral("\nThe test stopped at this lamp's bulb check: it goes on after a key (the test's step "
                   "button), or choose that button below to have it pressed at each check");
const QString kReviewLine = QStringLiteral("\nReview to save them as this game's names file.");

QStringList learnRowTexts(placement::Panel& p)
{
    QStringList out;
    auto* list = p.findChild<placement::PickList*>(QStringLiteral("palette"));
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

// Machine time is the difference of two counter readings divided by the clock rate. A jump of ten
// seconds or more is dropped whole instead of being clipped, and a rate of zero or below adds
// nothing, which also keeps the division away from zero.
TEST(LampNameLearning, MachineTimeComesFromTheCycleCounter)
{
    struct TimeCase {
        const char* name;
        int32_t rate;
        uint32_t start;
        uint32_t delta;
        double addedMs;
    };
    // 80,000 cycles at 4,000,000 a second are 20 ms. In the last case the counter starts at 2^32 -
    // 40,000 and ends at 40,000 after wrapping; the unsigned 32-bit difference is still 80,000, so
    // the result is 20 ms again. A signed or wider subtraction would give a large wrong step here.
    const TimeCase cases[] = {
        {"4 MHz, 80,000 cycles", 4'000'000, 0, 80'000, 20},
        {"ten seconds", 4'000'000, 0, 40'000'000, 0},
        {"more than ten seconds", 4'000'000, 0, 400'000'000, 0},
        {"just under ten seconds", 4'000'000, 0, 39'999'990, 9999.9975},
        {"clock rate 0", 0, 0, 80'000, 0},
        {"negative clock rate", -4'000'000, 0, 80'000, 0},
        {"counter wraps past 2^32", 4'000'000, 0xFFFFFFFFu - 39'999u, 80'000, 20},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        LearnCase f;
        f.m.rate = c.rate;
        f.m.cycles = c.start;
        // Turning the button on takes the first counter reading, so the start value has to be in
        // place before this line. Otherwise the first tick would measure from some other count.
        f.learnButton()->setChecked(true);
        f.m.cycles += c.delta;
        f.p().learnTick();
        EXPECT_DOUBLE_EQ(f.p().machineMs, c.addedMs);
    }
}

// Turning learning on again has to take a fresh counter reading. If the old one were kept, the
// second that passed while stopped would be added and the total would be 1040 ms instead of 40.
TEST(LampNameLearning, TimeStoppedIsNotCounted)
{
    LearnCase f;
    f.learnButton()->setChecked(true);
    EXPECT_EQ(f.learnButton()->text(), QStringLiteral("Stop learning"));
    f.tick(20);
    f.learnButton()->setChecked(false);
    f.m.cycles += 4'000'000; // a second while stopped
    f.learnButton()->setChecked(true);
    f.tick(20);
    EXPECT_DOUBLE_EQ(f.p().machineMs, 40);
}

// The remark about a display without text appears only when more than 5000 ms have passed since
// the last text, or since the start if there never was one. A step that was shown without any lit
// lamp counts as one to choose.
TEST(LampNameLearning, NoTextOnTheDisplay)
{
    struct NoTextCase {
        const char* name;
        bool textOnce;
        bool dots;
        QString head;
        QString ending;
    };
    const NoTextCase cases[] = {
        // The blank display keeps the text shown once as the step.
        {"text once, then blank", true, false,
         QStringLiteral("Learning: 0 lamps named, 1 to choose\nNow: 1 HOLD 1"),
         QStringLiteral("\nNo text on the game's display")},
        {"never text, dot display", false, true, QStringLiteral("Learning: 0 lamps named"),
         QStringLiteral("\nNo text on the game's display: this game draws its text as dots, which Learn "
                        "cannot read yet")},
    };
    for (const NoTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        LearnCase f;
        f.m.dots = c.dots;
        f.learnButton()->setChecked(true);
        if (c.textOnce)
            f.show(QStringLiteral("1 HOLD 1"), 1);
        // One 20 ms tick showed the text in the first case, so its silence is measured from 20 ms.
        // With no text at all it is measured from 0.
        const double textAt = c.textOnce ? 20 : 0;
        f.m.text = QStringLiteral("    ");
        // Ends with the clock exactly at the limit: 5020 ms in the first case and 5000 ms in the
        // second. The single tick after the first status check then goes past it.
        while (f.p().machineMs < textAt + 5000)
            f.tick();
        EXPECT_EQ(f.statusNow(), c.head) << "5000 ms is not yet more";
        f.tick();
        EXPECT_EQ(f.statusNow(), c.head + c.ending);
    }
}

// A bulb check begins when the step's number leaves the display and only its name stays, as in "12
// HOLD 2" turning into "HOLD 2". The chosen switch is first pressed 300 ms into the check and
// pressed again 3500 ms after an accepted press. A refused press starts no such wait.
TEST(LampNameLearning, StepButtonAtEachBulbCheck)
{
    struct PressCase {
        const char* name;
        int choice; // item of "learnStepOn"
        // Replies the simulated machine gives to successive presses, false being a refusal. Once
        // the list is used up presses are accepted, so an empty list means that the first one
        // already works.
        std::vector<bool> answers;
        // The first presses asked for, in ms after the check began, and how many there are.
        std::vector<double> askedAt;
        std::size_t asked;
        QString ending;
    };
    // A switch no button carries is refused every time, so it is asked on every tick from 300 ms
    // to the end of the 4000 ms check.
    const std::vector<bool> alwaysRefused(1000, false);
    // An accepted press at 300 ms is repeated at 3800. If the one at 300 is refused, the next tick
    // tries at 320 and the repeat moves to 3820. With refusals only, there is a press on each tick
    // from 300 to 3980, which makes 3680 / 20 + 1 = 185, and the hint stays because nothing was
    // pressed successfully.
    const PressCase cases[] = {
        {"step button",
         1,
         {},
         {300, 3800},
         2,
         QStringLiteral("\nAt its bulb check: pressed Step (switch 5)")},
        {"nothing: I step on myself", 0, {}, {}, 0, kBulbHint},
        {"refused press is tried next tick",
         1,
         {false},
         {300, 320, 3820},
         3,
         QStringLiteral("\nAt its bulb check: pressed Step (switch 5)")},
        {"switch never carried by a button",
         2,
         alwaysRefused,
         {300, 320, 340},
         (3980 - 300) / 20 + 1,
         kBulbHint},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        LearnCase f;
        f.m.stepButtons = {{5, QStringLiteral("Step")}, {7, QString()}};
        f.m.pressAnswers = c.answers;
        f.learnButton()->setChecked(true);
        ASSERT_EQ(f.stepBox()->count(), 3);
        EXPECT_EQ(f.stepBox()->itemText(0), QStringLiteral("nothing: I step on myself"));
        EXPECT_EQ(f.stepBox()->itemText(1), QStringLiteral("Step (switch 5)"));
        EXPECT_EQ(f.stepBox()->itemText(2), QStringLiteral("switch 7"));
        f.stepBox()->setCurrentIndex(c.choice);
        EXPECT_TRUE(f.stepRow()->isHidden());
        f.show(QStringLiteral("12 HOLD 2"), 10, {12});
        // The check begins with the first tick that sees the text without its number, one tick of
        // 20 ms after the present time. The 200 ticks that follow therefore lie at 0 to 3980 ms of
        // the check.
        const double checkStart = f.p().machineMs + 20;
        f.show(QStringLiteral("HOLD 2"), 200, {12, 40}); // 4000 ms at the check
        EXPECT_EQ(f.p().learner.checks, 1);
        EXPECT_FALSE(f.stepRow()->isHidden()) << "the step-button row shows from the first check on";
        std::vector<double> asked;
        for (const auto& [sw, ms] : f.m.presses) {
            EXPECT_EQ(sw, c.choice == 2 ? 7 : 5);
            asked.push_back(ms - checkStart);
        }
        ASSERT_EQ(asked.size(), c.asked);
        for (std::size_t i = 0; i < c.askedAt.size(); ++i)
            EXPECT_NEAR(asked[i], c.askedAt[i], 1e-6) << i;
        // Lamp 40 was lit only during the check, yet the step still resolves to lamp 12 alone, so
        // what lights up at a bulb check must not turn the step into a group.
        EXPECT_EQ(f.statusNow(),
                  QStringLiteral("Learning: 1 lamps named\nNow: 12 HOLD 2 → lamp 12") + c.ending);
    }
}

// The first of the 51 ticks is the start of the check at 0 ms, so the last one lies at 50 * 20 =
// 1000 ms. The hint needs more than that and comes with the next tick, at 1020 ms.
TEST(LampNameLearning, ShortCheckGivesNoHint)
{
    LearnCase f;
    f.learnButton()->setChecked(true);
    f.show(QStringLiteral("12 HOLD 2"), 10, {12});
    f.show(QStringLiteral("HOLD 2"), 51); // 1000 ms: not more than that
    EXPECT_EQ(f.statusNow(), QStringLiteral("Learning: 1 lamps named\nNow: 12 HOLD 2 → lamp 12"));
    f.tick();
    EXPECT_EQ(f.statusNow(), QStringLiteral("Learning: 1 lamps named\nNow: 12 HOLD 2 → lamp 12") + kBulbHint);
}

// The list of step buttons is filled anew each time learning is turned on. The choice has to
// follow the switch number and not the caption: switch 7 reads "switch 7" at first and "Collect
// (switch 7)" after the refill. When the switch is gone, the choice falls back to stepping by
// hand.
TEST(LampNameLearning, StepButtonChoiceSurvivesARefill)
{
    LearnCase f;
    f.m.stepButtons = {{5, QStringLiteral("Step")}, {7, QString()}};
    f.learnButton()->setChecked(true);
    f.stepBox()->setCurrentIndex(2);
    f.learnButton()->setChecked(false);
    f.m.stepButtons = {{3, QStringLiteral("Start")}, {7, QStringLiteral("Collect")}};
    f.learnButton()->setChecked(true);
    EXPECT_EQ(f.stepBox()->currentText(), QStringLiteral("Collect (switch 7)"));
    f.learnButton()->setChecked(false);
    f.m.stepButtons = {{3, QStringLiteral("Start")}};
    f.learnButton()->setChecked(true);
    EXPECT_EQ(f.stepBox()->currentText(), QStringLiteral("nothing: I step on myself"));
    EXPECT_EQ(f.stepBox()->count(), 2);

    LearnCase bare(false);
    bare.learnButton()->setChecked(true);
    ASSERT_EQ(bare.stepBox()->count(), 1) << "without step buttons only stepping by hand";
    // The entry for stepping by hand carries -1 in place of a switch number.
    EXPECT_EQ(bare.stepBox()->itemData(0).toInt(), -1);
}

// Lamp 90 is lit on all five steps and is therefore taken for one of the test's own button lamps
// and left out. That leaves lamp 10 for HOLD 1 and 11 for HOLD 2, nothing for START, which becomes
// the one to choose, and two lamps each for REELS and NUDGE, the two groups.
TEST(LampNameLearning, StatusCountsAndStoppedLines)
{
    testsupport::TempDir dir;
    LearnCase f;
    f.p().setGame(dir.file("g.gam"), {});
    f.learnButton()->setChecked(true);
    EXPECT_FALSE(f.status()->isHidden());
    EXPECT_FALSE(f.reviewButton()->isEnabled());
    f.show(QStringLiteral("1 HOLD 1"), 10, {10, 90});
    f.show(QStringLiteral("2 HOLD 2"), 10, {11, 90});
    f.show(QStringLiteral("3 START"), 10, {90});
    f.show(QStringLiteral("4 REELS"), 10, {20, 21, 90});
    f.show(QStringLiteral("5 NUDGE"), 10, {22, 23, 90});
    EXPECT_EQ(f.statusNow(), QStringLiteral("Learning: 2 lamps named, 1 to choose, 2 groups\nNow: 5 NUDGE"));
    EXPECT_TRUE(f.reviewButton()->isEnabled());
    // The list names the learned lamps until a names file does.
    f.p().liveTick();
    const QStringList rows = learnRowTexts(f.p());
    // Row 10 of the list is output 10, so the rows can be indexed by lamp number here.
    EXPECT_EQ(rows[10], QStringLiteral("●  HOLD 1 · output 10 · learned"));
    EXPECT_EQ(rows[11], QStringLiteral("●  HOLD 2 · output 11 · learned"));
    EXPECT_EQ(f.p().learnedLampNames().at(10).testNumber, 1);

    f.learnButton()->setChecked(false);
    EXPECT_EQ(f.learnButton()->text(), QStringLiteral("Learn more"));
    EXPECT_EQ(f.status()->text(),
              QStringLiteral("Stopped: 2 lamps named, 1 to choose, 2 groups") + kReviewLine);
    EXPECT_TRUE(f.reviewButton()->isEnabled());

    // Only one of the two learned names is saved. The "Saved" line then takes the place of the
    // review line, until a further record (6 FEATURE below) brings the review line back.
    placement::LearnedEntry hold;
    hold.name = "HOLD 1";
    hold.lamps = {10};
    hold.testNumber = 1;
    ASSERT_TRUE(f.p().saveNamesFile({hold}));
    EXPECT_EQ(f.statusNow(),
              QStringLiteral(
                  "Stopped: 2 lamps named, 1 to choose, 2 groups\nSaved 1 lamp names in g.placement.tsv."));
    EXPECT_EQ(f.p().learner.records.size(), 5u) << "saving for the same game keeps what was learned";

    // One group, and a record more than was saved.
    f.learnButton()->setChecked(true);
    f.show(QStringLiteral("6 FEATURE"), 10, {30});
    f.learnButton()->setChecked(false);
    EXPECT_EQ(f.status()->text(),
              QStringLiteral("Stopped: 3 lamps named, 1 to choose, 2 groups") + kReviewLine);
}

TEST(LampNameLearning, OneGroupIsSingular)
{
    LearnCase f;
    f.learnButton()->setChecked(true);
    f.show(QStringLiteral("1 REELS"), 10, {20, 21});
    EXPECT_EQ(f.statusNow(), QStringLiteral("Learning: 0 lamps named, 1 group\nNow: 1 REELS"));
}

// Lit lamps come from three sources that are merged in ascending order: the ordinary lamps, the
// reel lamps and the extra lamps found by a search. Lamp 700 is reported lit but was not found by
// the search, so it is dropped. For a reel lamp any non-zero value counts as lit, hence 481 with
// 0x10 is in and 482 with 0 is not.
TEST(LampNameLearning, LitLampsAndTheExtraLampSearch)
{
    testsupport::TempDir dir;
    LearnCase f;
    f.m.extra = {1408, 1500};
    f.m.lit = {30, 1500, 700};
    f.p().litLamps.reelLamp = [](int lamp, uint32_t& value) {
        value = lamp == 481 ? 0x10u : 0u;
        return lamp == 481 || lamp == 482; // 482 answers, but dark
    };
    EXPECT_EQ(f.p().litLamps.litNow(), (std::vector<int>{30, 481, 1500})) << "700 is no lamp of this machine";
    // The search asks once for each number from 640 to 65535, that is 64,896 queries. Its result
    // has to be kept, since repeating it on each tick would be far too much work; the count below
    // shows that only a change of game causes a second search.
    EXPECT_EQ(f.m.extraQueries, 65536 - 640);
    EXPECT_EQ(f.p().litLamps.extraLamps(), (std::vector<int>{1408, 1500}));
    f.learnButton()->setChecked(true);
    f.tick();
    f.tick();
    f.p().setGame(dir.file("a.gam"), {});
    f.tick();
    EXPECT_EQ(f.m.extraQueries, 2 * (65536 - 640)) << "a new game searches again";
    f.p().setGame(dir.file("a.gam"), {});
    f.tick();
    EXPECT_EQ(f.m.extraQueries, 2 * (65536 - 640)) << "the same game keeps its list";

    // With no queries set, the search still counts as done with an empty result, so it is not
    // tried again.
    placement::LitLamps none;
    EXPECT_TRUE(none.litNow().empty()) << "missing queries count as not lit";
    EXPECT_TRUE(none.extraLamps().empty());
    EXPECT_TRUE(none.extraKnown);
}

// Setting the same path again must leave a running session alone, while another path clears the
// records, the checks and both times. A lastTextMs of -1 means that no text has been seen yet.
TEST(LampNameLearning, NewGameForgetsWhatWasLearned)
{
    testsupport::TempDir dir;
    LearnCase f;
    f.p().setGame(dir.file("a.gam"), {});
    f.learnButton()->setChecked(true);
    f.show(QStringLiteral("12 HOLD 2"), 10, {12});
    f.show(QStringLiteral("HOLD 2"), 10);
    f.p().showLearnStatus();
    // Makes sure that the row was showing beforehand; without this, finding it hidden after the
    // change of game would prove nothing.
    ASSERT_FALSE(f.stepRow()->isHidden());
    f.p().setGame(dir.file("a.gam"), {});
    EXPECT_TRUE(f.learnButton()->isChecked()) << "the same game keeps learning";
    EXPECT_EQ(f.p().learner.records.size(), 1u);

    f.p().setGame(dir.file("b.gam"), {});
    EXPECT_FALSE(f.learnButton()->isChecked());
    EXPECT_EQ(f.learnButton()->text(), QStringLiteral("Learn from test mode"));
    EXPECT_FALSE(f.reviewButton()->isEnabled());
    EXPECT_TRUE(f.status()->isHidden());
    EXPECT_TRUE(f.stepRow()->isHidden());
    EXPECT_TRUE(f.p().learner.records.empty());
    EXPECT_EQ(f.p().learner.checks, 0);
    EXPECT_EQ(f.p().machineMs, 0);
    EXPECT_EQ(f.p().lastTextMs, -1);
    EXPECT_TRUE(f.p().learnedLampNames().empty());
}

// The other tests call the tick themselves; here the panel's own timer has to do it, which needs a
// running event loop. Since nothing was learned, the button returns to its first caption instead
// of "Learn more".
TEST(LampNameLearning, TimerTicksWhileLearningAndHidingStops)
{
    LearnCase f;
    // Every read of the counter finds the machine 20 ms further on.
    f.p().setLearnReads({[&f] { return f.m.cycles += 80'000; }, [] { return 4'000'000; }});
    f.p().show();
    f.learnButton()->setChecked(true);
    QTest::qWait(200);
    // How many ticks fit into the wait depends on the computer, so the test only asks for more
    // than zero and then for no change after hiding.
    const double ran = f.p().machineMs;
    EXPECT_GT(ran, 0) << "the learning timer runs the tick";
    f.p().hide();
    EXPECT_FALSE(f.learnButton()->isChecked());
    EXPECT_EQ(f.learnButton()->text(), QStringLiteral("Learn from test mode"));
    QTest::qWait(100);
    EXPECT_EQ(f.p().machineMs, ran) << "no tick after hiding";
}

// A lamp test that walks twelve lamps, one a step, with its two button lamps lit throughout, and
// that stops at the bulb checks of steps 4 and 9 until its step switch is pressed.
TEST(LampNameLearning, TwelveStepLampTestEndToEnd)
{
    static const char* const kNames[12] = {"HOLD 1",   "HOLD 2",   "HOLD 3",     "HOLD 4",
                                           "NUDGE UP", "NUDGE DN", "START",      "COLLECT",
                                           "CANCEL",   "FEATURE",  "REEL 1 TOP", "REEL 2 TOP"};
    constexpr int kStepSwitch = 9;
    testsupport::TempDir dir;
    learntest::ToolBoxes boxes;
    LearnCase f;
    f.p().setGame(dir.file("walk.gam"), {});
    f.m.stepButtons = {{kStepSwitch, QStringLiteral("Step")}};
    // State of the simulated lamp test: the step from 0, the ticks it has been shown for, and
    // whether it is held at a bulb check.
    struct Walk {
        int step = 0;
        int ticks = 0;
        bool waiting = false;
    } walk;
    // Puts the current step on the machine. While waiting, the text loses its number ("4 HOLD 4"
    // becomes "HOLD 4"), and that is what the learner recognises as a bulb check. Valid only while
    // step is below 12, the size of kNames.
    auto shown = [&] {
        const QString name = QString::fromLatin1(kNames[walk.step]);
        f.m.text = walk.waiting ? name : QStringLiteral("%1 %2").arg(walk.step + 1).arg(name);
        f.m.lit = {200, 201, 100 + walk.step};
    };
    // Only a press of the step switch during a check moves the walk on; at other times it is
    // ignored, as a second press would otherwise skip a step.
    f.m.pressed = [&](int sw) {
        if (sw == kStepSwitch && walk.waiting) {
            walk.waiting = false;
            walk.ticks = 0;
            ++walk.step;
        }
    };
    f.learnButton()->setChecked(true);
    f.stepBox()->setCurrentIndex(1);
    int guard = 0;
    // The guard ends the loop if no press ever comes, so a failure shows up in the assert below
    // and not as a test that hangs.
    while (walk.step < 12 && ++guard < 5000) {
        shown();
        f.tick();
        // A step lasts 15 ticks, or 300 ms. Indexes 3 and 8 are the steps numbered 4 and 9; they
        // are held here until the press arrives during a later tick.
        if (!walk.waiting && ++walk.ticks == 15) {
            walk.ticks = 0;
            if (walk.step == 3 || walk.step == 8)
                walk.waiting = true; // the bulb check waits for the step switch
            else
                ++walk.step;
        }
    }
    ASSERT_EQ(walk.step, 12) << "the walk got stuck at a bulb check";
    EXPECT_EQ(f.p().learner.checks, 2);
    EXPECT_EQ(f.m.presses.size(), 2u);
    // These ticks repeat the last step's text and lamps. shown() must not be called any more,
    // because step is now 12 and would index past the end of kNames.
    for (int i = 0; i < 10; ++i)
        f.tick();
    EXPECT_TRUE(f.status()->text().startsWith(QStringLiteral("Learning: 12 lamps named\n")))
        << f.status()->text().toStdString();
    EXPECT_EQ(f.p().learner.buttonLamps(), (std::vector<int>{200, 201}));

    learntest::reviewWith(f, [](QDialog* d) {
        auto* table = d->findChild<QTableWidget*>(QStringLiteral("learnedTable"));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rowCount(), 12);
        learntest::buttonNamed(d, QStringLiteral("Save names file"))->click();
    });
    EXPECT_TRUE(boxes.texts.empty());
    // Reads the file from disk independently of the panel, which proves that lamp, name and test
    // number all survive the round trip. Step i lit lamp 100 + i and showed the number i + 1.
    const placement::NamesFile back = placement::readNamesFile(dir.file("walk.gam"), {});
    ASSERT_TRUE(back.loaded);
    ASSERT_EQ(back.lamps.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(back.lamps.count(100 + i));
        EXPECT_EQ(back.lamps.at(100 + i).name, QString::fromLatin1(kNames[i]));
        EXPECT_EQ(back.lamps.at(100 + i).testNumber, i + 1);
    }
    EXPECT_EQ(f.p().namesFile.lamps.size(), 12u) << "the panel reads the saved file back";
    EXPECT_TRUE(f.status()->text().startsWith(QStringLiteral("Stopped: 12 lamps named")));
    EXPECT_TRUE(f.status()->text().endsWith(QStringLiteral("\nSaved 12 lamp names in walk.placement.tsv.")));
}
