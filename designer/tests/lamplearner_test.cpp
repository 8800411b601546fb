/*
 * Feeds timed display texts and lit lamps to a learner and checks which lamps it assigns to each
 * step of a lamp test. A text becomes a step once it has stayed long enough; its ticks are then
 * counted in a record, from which entries and finally table rows are made. Since results depend on
 * the order and spacing of the ticks, a small script type keeps the clock and feeds them. The
 * later tests cover merging runs of steps and the text helpers for numbers and names.
 */
#include "designer/lamplearner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A lamp test as the learner sees it: ticks every 20 ms of machine time unless a step says
// otherwise, each with the display's text and the lamps lit.
struct LearnScript {
    placement::LampLearner l;
    // Runs on across calls, so consecutive shows form one continuous recording. It is advanced
    // before each feed, which puts the first tick at 20 and keeps the times rising, as the learner
    // ignores a tick that does not advance.
    double ms = 0;
    // Shows text for ticks ticks with lit on every one.
    void show(const std::string& text, int ticks, const std::vector<int>& lit = {}, double stepMs = 20)
    {
        for (int i = 0; i < ticks; ++i) {
            ms += stepMs;
            l.feed(ms, text, lit);
        }
    }
    // Shows text for ticks ticks, lamp lit on the first litTicks of them.
    void showLit(const std::string& text, int ticks, int lamp, int litTicks)
    {
        // The lit ticks come first, so some of them fall in the time when the text is not yet
        // accepted as a step.
        for (int i = 0; i < ticks; ++i) {
            ms += 20;
            l.feed(ms, text, i < litTicks ? std::vector<int>{lamp} : std::vector<int>{});
        }
    }
    // Looks a record up by its trimmed text. Both at() calls throw for a text that never became a
    // step, so a test fails there instead of reading a wrong record.
    const placement::LampLearner::StepRecord& record(const std::string& text) const
    {
        return l.records.at(static_cast<std::size_t>(l.index.at(text)));
    }
};

std::vector<std::string> recordTexts(const placement::LampLearner& l)
{
    std::vector<std::string> out;
    for (const auto& r : l.records)
        out.push_back(r.text);
    return out;
}

} // namespace

// A new text is held as pending until it has stayed 50 ms; only then does it get a record, and the
// ticks held back are credited to it. A shorter flicker leaves no trace in the records.
TEST(LampLearner, TextMustStayFiftyMillisecondsToBeAStep)
{
    LearnScript s;
    s.show("1 HOLD 1", 3, {5}); // 0..40 ms after it appeared
    s.show("2 HOLD 2", 3, {6});
    EXPECT_TRUE(s.l.records.empty()) << "a text shown under 50 ms is no step";
    EXPECT_EQ(s.l.current, -1);

    // Each text is back every 80 ms and fills half of the time in total, but the wait starts again
    // at each change, so neither gets through.
    LearnScript alternating;
    for (int i = 0; i < 20; ++i)
        alternating.show(i % 2 ? "A" : "B", 2);
    EXPECT_TRUE(alternating.l.records.empty()) << "two texts alternating faster than 50 ms";

    // The fourth tick is 60 ms after the first: the step is entered and all four ticks count.
    LearnScript settles;
    // The blanks around the text are dropped before it is used as the key, so the same step is
    // found however the display pads it.
    settles.show("  1 HOLD 1  ", 4, {5});
    ASSERT_EQ(recordTexts(settles.l), std::vector<std::string>{"1 HOLD 1"});
    EXPECT_EQ(settles.record("1 HOLD 1").samples, 4);
    EXPECT_EQ(settles.record("1 HOLD 1").litCount.at(5), 4);
    EXPECT_EQ(settles.record("1 HOLD 1").name, "HOLD 1");
    EXPECT_EQ(settles.record("1 HOLD 1").testNumber, 1);
    // The waiting ticks have moved into the record, so none are left that could be counted again.
    EXPECT_TRUE(settles.l.pending.empty());
}

// A blank display, empty or made of spaces, counts as the current step going on: 5 + 5 + 2 = 12
// samples, with lamp 4 on the last two. Without this, a blinking display would lose samples.
TEST(LampLearner, BlankDisplayKeepsTheStepAndItsLamps)
{
    LearnScript s;
    s.show("1 HOLD 1", 5, {3});
    s.show("", 5, {3});
    s.show("    ", 2, {3, 4});
    ASSERT_EQ(s.l.records.size(), 1u);
    EXPECT_EQ(s.l.current, 0);
    EXPECT_EQ(s.l.currentText, "1 HOLD 1");
    EXPECT_EQ(s.record("1 HOLD 1").samples, 12);
    EXPECT_EQ(s.record("1 HOLD 1").litCount.at(3), 12);
    EXPECT_EQ(s.record("1 HOLD 1").litCount.at(4), 2);

    LearnScript blank;
    // Before the first step there is nothing a blank could belong to, so its lamps are dropped
    // even after 200 ms.
    blank.show("", 10, {1});
    EXPECT_TRUE(blank.l.records.empty());
    EXPECT_TRUE(blank.l.pending.empty()) << "nothing waits for a text that never came";
}

// A tick at the same or an earlier time is ignored as a whole: text, lamps and the stored time all
// stay as they were.
TEST(LampLearner, TimeThatDoesNotAdvanceChangesNothing)
{
    placement::LampLearner l;
    l.feed(100, "X", {});
    for (double ms : {100.0, 90.0, -5.0}) {
        SCOPED_TRACE(ms);
        l.feed(ms, "Y", {7});
        EXPECT_EQ(l.currentText, "X");
        EXPECT_EQ(l.pending.size(), 1u);
        EXPECT_EQ(l.lastMs, 100);
    }
    // Exactly 50 ms after the first tick, so the limit itself is enough. The two samples are those
    // at 100 and 150; lamp 7 of the ignored ticks must not appear.
    l.feed(150, "X", {});
    ASSERT_EQ(l.records.size(), 1u);
    EXPECT_EQ(l.records[0].samples, 2);
    EXPECT_TRUE(l.records[0].litCount.empty());
}

TEST(LampLearner, LampThreshold)
{
    struct ThresholdCase {
        const char* name;
        int ticks;
        int litTicks;
        bool own;
    };
    // A lamp belongs to a step when it is lit on at least a fifth of the ticks and at least twice.
    // 4 of 20 is exactly a fifth and counts, while 4 of 21 falls just short. 1 of 4 is a quarter
    // but only one tick, so it does not count.
    const ThresholdCase cases[] = {
        {"2 of 10", 10, 2, true},
        {"1 of 10", 10, 1, false},
        {"4 of 20", 20, 4, true},
        {"3 of 20", 20, 3, false},
        {"2 of 4 (at least twice)", 4, 2, true},
        {"1 of 4", 4, 1, false},
        {"3 of 15", 15, 3, true},
        {"4 of 21", 21, 4, false},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.name);
        LearnScript s;
        s.showLit("1 HOLD 1", c.ticks, 9, c.litTicks);
        const auto entries = s.l.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].samples, c.ticks);
        EXPECT_EQ(entries[0].lamps, c.own ? std::vector<int>{9} : std::vector<int>{});
    }
}

TEST(LampLearner, StepsOfTwoTicksOrFewerGiveNoRow)
{
    // Ticks 60 ms apart: the second tick enters the text with two samples.
    LearnScript s;
    // The ticks come at 60 and 120 ms, so the second one already meets the 50 ms limit and the
    // step is entered with just two samples.
    s.show("1 HOLD 1", 2, {4}, 60);
    s.show("2 HOLD 2", 3, {5}, 60);
    ASSERT_EQ(s.l.records.size(), 2u);
    EXPECT_EQ(s.record("1 HOLD 1").samples, 2);
    EXPECT_EQ(s.record("2 HOLD 2").samples, 3);
    // entries() keeps the short step and marks it as not enough; learnedRows() leaves it out. Code
    // that needs the position of each record must therefore use the entries.
    const auto entries = s.l.entries();
    EXPECT_FALSE(entries[0].enough);
    EXPECT_TRUE(entries[0].lamps.empty()) << "a two-tick step counts no lamps";
    EXPECT_TRUE(entries[1].enough);
    EXPECT_EQ(entries[1].lamps, std::vector<int>{5});
    const auto rows = s.l.learnedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "2 HOLD 2");
    EXPECT_EQ(rows[0].kind, 0);
}

// Lamps lit on more than half of the steps are taken for button lamps and removed from each step's
// own lamps. Steps with too few ticks do not take part in the count.
TEST(LampLearner, ButtonLampsAreLitOnMostSteps)
{
    LearnScript one;
    // With a single step every lit lamp would be on all steps, so the rule must not apply or the
    // step would lose all its lamps.
    one.show("1 HOLD 1", 50, {1, 2, 3});
    EXPECT_TRUE(one.l.buttonLamps().empty()) << "one long step has no button lamps";
    EXPECT_EQ(one.l.entries()[0].lamps, (std::vector<int>{1, 2, 3}));

    LearnScript s;
    s.show("1 HOLD 1", 10, {10, 90, 91});
    s.show("2 HOLD 2", 10, {11, 90, 91});
    s.show("3 HOLD 3", 10, {12, 90});
    s.show("4 START", 2, {13, 91}, 60); // too few ticks: not counted among the steps
    EXPECT_EQ(s.l.buttonLamps(), (std::vector<int>{90, 91})) << "91 on 2 of 3 steps is more than half";
    const auto entries = s.l.entries();
    ASSERT_EQ(entries.size(), 4u);
    // The step was shown with 10, 90 and 91; once the two button lamps are taken out, only its own
    // lamp is left.
    EXPECT_EQ(entries[0].lamps, std::vector<int>{10});
    EXPECT_EQ(entries[2].lamps, std::vector<int>{12});
    EXPECT_TRUE(entries[3].lamps.empty());
}

// A check is recognised by its text: either the current step's name without the number, or the
// same number with another name. Sampling then stops until a text with another number comes, so
// the lamps lit during the check do not get into the step.
TEST(LampLearner, BulbCheckStopsCountingUntilTheNextStep)
{
    for (const char* checkText : {"HOLD 2", "12 FAIL"}) {
        SCOPED_TRACE(checkText);
        LearnScript s;
        s.show("12 HOLD 2", 10, {12});
        // The time of the check's first tick. The check is dated from when its text appeared, not
        // from when the text had stayed 50 ms.
        const double checkStart = s.ms + 20;
        s.show(checkText, 10, {12, 40});
        EXPECT_EQ(s.l.checks, 1);
        EXPECT_TRUE(s.l.atCheck);
        EXPECT_FALSE(s.l.sampling);
        EXPECT_EQ(s.l.current, 0);
        EXPECT_DOUBLE_EQ(s.l.checkSinceMs, checkStart);
        ASSERT_EQ(s.l.records.size(), 1u) << "a check makes no record";
        EXPECT_EQ(s.record("12 HOLD 2").samples, 10) << "lamps are not counted during the check";
        EXPECT_EQ(s.record("12 HOLD 2").litCount.count(40), 0u);

        // Going back to the step's own text does not resume sampling: lamp 40 is still lit and the
        // count stays at 10.
        s.show("12 HOLD 2", 10, {12, 40});
        EXPECT_EQ(s.l.checks, 1) << "the step's own text during the check changes nothing";
        EXPECT_TRUE(s.l.atCheck);
        EXPECT_EQ(s.record("12 HOLD 2").samples, 10);
        s.show(checkText, 10, {12});
        EXPECT_EQ(s.l.checks, 1) << "the check's text after it is still the same check";
        EXPECT_DOUBLE_EQ(s.l.checkSinceMs, checkStart);

        s.show("13 HOLD 3", 10, {13});
        EXPECT_EQ(s.l.checks, 1) << "another number is a new step";
        EXPECT_FALSE(s.l.atCheck);
        EXPECT_TRUE(s.l.sampling);
        EXPECT_EQ(recordTexts(s.l), (std::vector<std::string>{"12 HOLD 2", "13 HOLD 3"}));
        // This is a position in records, not the test number: step 13 is the second record.
        EXPECT_EQ(s.l.lastNumbered, 1);
        s.show("HOLD 3", 10);
        EXPECT_EQ(s.l.checks, 2) << "a check of the next step counts anew";
        EXPECT_EQ(s.l.current, 1);
    }
}

// Numbered steps in a row that light the same single lamp become one entry. A step with too few
// ticks between them does not break the run; it is moved behind it.
TEST(LampLearner, RunOfOneLampMergesWithShortStepAfterIt)
{
    LearnScript s;
    s.show("10 REEL 1 TOP", 10, {20});
    s.show("WAIT", 2, {}, 60);
    s.show("11 REEL 1 TOP", 10, {20});
    // These three steps also keep lamp 20 at 2 of 5 counted steps. On more than half of them it
    // would be a button lamp, and the run would have no lamp left to merge by.
    s.show("12 HOLD 1", 10, {30});
    s.show("13 HOLD 2", 10, {31});
    s.show("14 START", 10, {32});
    const auto merged = placement::mergeRuns(s.l.entries());
    ASSERT_EQ(merged.size(), 5u);
    EXPECT_EQ(merged[0].text, "10 REEL 1 TOP/11 REEL 1 TOP");
    // Two equal names are both kept, so the merged name still shows that two steps went into it;
    // samples add up to 10 + 10 = 20.
    EXPECT_EQ(merged[0].name, "REEL 1 TOP/REEL 1 TOP");
    EXPECT_EQ(merged[0].testNumber, 10);
    EXPECT_EQ(merged[0].lamps, std::vector<int>{20});
    EXPECT_EQ(merged[0].steps, 2);
    EXPECT_EQ(merged[0].samples, 20);
    EXPECT_EQ(merged[1].text, "WAIT") << "the passed-over short step follows the run";
    EXPECT_EQ(merged[2].text, "12 HOLD 1");
    EXPECT_EQ(merged[2].steps, 1);

    const auto rows = s.l.learnedRows();
    ASSERT_EQ(rows.size(), 4u) << "the short step gives no row";
    EXPECT_EQ(rows[0].steps, 2);
    EXPECT_EQ(rows[0].kind, 0);
}

TEST(LampLearner, MergeRunsEndsAtAnotherLampOrAnUnnumberedStep)
{
    // Builds entries directly, without a recording, so number, lamps and the enough flag can be
    // combined freely.
    auto entry = [](const char* text, int test, std::vector<int> lamps, bool enough = true) {
        placement::LearnedEntry e;
        e.text = text;
        e.name = text;
        e.testNumber = test;
        e.lamps = std::move(lamps);
        e.enough = enough;
        e.samples = enough ? 5 : 1;
        return e;
    };
    // C has lamp 5 too, but without a number it neither continues the run of A and B nor starts
    // one with D. F has the same lamp as D, yet E with lamp 6 lies between them, so they stay
    // apart.
    const std::vector<placement::LearnedEntry> in = {
        entry("A", 1, {5}), entry("B", 2, {5}), entry("short", 3, {}, false), entry("C", -1, {5}),
        entry("D", 4, {5}), entry("E", 5, {6}), entry("F", 6, {5}),
    };
    const auto out = placement::mergeRuns(in);
    std::vector<std::string> texts;
    for (const auto& e : out)
        texts.push_back(e.text);
    // The run A/B ends at the unnumbered C; the short step after B lies past the run's last
    // entry and so is walked on its own.
    EXPECT_EQ(texts, (std::vector<std::string>{"A/B", "short", "C", "D", "E", "F"}));
    EXPECT_EQ(out[0].samples, 10);
}

// The kind depends on the whole recording. When most steps are numbered, an unnumbered text gets
// kind 3 whatever its lamps; otherwise the number of lamps decides.
TEST(LampLearner, MenuTextIsNotNumberedAmongNumberedSteps)
{
    LearnScript numbered;
    numbered.show("1 HOLD 1", 10, {1});
    numbered.show("2 HOLD 2", 10, {2});
    numbered.show("3 HOLD 3", 10, {3});
    // Three of four steps are numbered, so this text gets kind 3 although it has exactly one lamp.
    numbered.show("LAMP TEST", 10, {4});
    const auto rows = numbered.l.learnedRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].kind, 3);
    EXPECT_EQ(rows[3].lamps, std::vector<int>{4});
    EXPECT_TRUE(placement::mostlyNumbered(numbered.l.entries()));

    // Only one of three steps is numbered, so the missing numbers mean nothing here. One lamp
    // gives kind 0, none gives 1 and two give 2.
    LearnScript unnumbered;
    unnumbered.show("HOLD A", 10, {1});
    unnumbered.show("HOLD B", 10, {});
    unnumbered.show("3 START", 10, {3, 4});
    const auto plain = unnumbered.l.learnedRows();
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_FALSE(placement::mostlyNumbered(unnumbered.l.entries()));
    EXPECT_EQ(plain[0].kind, 0);
    EXPECT_EQ(plain[1].kind, 1);
    EXPECT_EQ(plain[2].kind, 2);
}

TEST(LampLearner, ResetForgetsEverything)
{
    LearnScript s;
    s.show("12 HOLD 2", 10, {12});
    // The step's name alone starts a check, so the check flag and counter are set too before the
    // reset has to clear them.
    s.show("HOLD 2", 10);
    s.l.reset();
    EXPECT_TRUE(s.l.records.empty());
    EXPECT_TRUE(s.l.index.empty());
    EXPECT_TRUE(s.l.currentText.empty());
    EXPECT_EQ(s.l.current, -1);
    EXPECT_EQ(s.l.lastNumbered, -1);
    EXPECT_FALSE(s.l.atCheck);
    EXPECT_EQ(s.l.checks, 0);
    EXPECT_FALSE(s.l.hasLast);
    // The script had reached 400 ms. Time 1 is accepted only because the reset also forgot that
    // there was a last tick; otherwise it would be ignored as going backwards.
    s.l.feed(1, "1 A", {});
    EXPECT_EQ(s.l.currentText, "1 A") << "an earlier time is taken after a reset";
}

TEST(LampLearner, SplitTestNumber)
{
    struct SplitCase {
        const char* text;
        int number;
        const char* name;
    };
    // A test number is one to five digits followed by a blank and a name. Anything else gives -1
    // and keeps the text as the name: six digits, digits alone, or a letter directly after them.
    // Leading zeros are dropped, so 00042 is 42.
    const SplitCase cases[] = {
        {"12 HOLD 2", 12, "HOLD 2"},
        {"123456 X", -1, "123456 X"},
        {"12", -1, "12"},
        {"12A X", -1, "12A X"},
        {"  7   START ", 7, "START"},
        {"00042 NUDGE", 42, "NUDGE"},
        {"HOLD 2", -1, "HOLD 2"},
        {"", -1, ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto split = placement::splitTestNumber(c.text);
        EXPECT_EQ(split.testNumber, c.number);
        EXPECT_EQ(split.name, c.name);
    }
}

TEST(LampLearner, MergeNamesAndWords)
{
    struct MergeCase {
        std::vector<std::string> names;
        const char* merged;
    };
    // Leading words shared with the first name are left out of the second, as in "REEL 1 TOP/MID".
    // If that would leave nothing, the name is written in full. The shared part is compared word
    // by word, so double blanks there do not matter, but the blanks inside the remaining "MID  X"
    // are kept.
    const MergeCase cases[] = {
        {{"REEL 1 TOP", "REEL 1 MID"}, "REEL 1 TOP/MID"},
        {{"HOLD", "HOLD 1"}, "HOLD/HOLD 1"},
        {{"REEL 1 TOP", "REEL 1 TOP"}, "REEL 1 TOP/REEL 1 TOP"},
        {{"REEL  1 TOP", "REEL 1  MID  X"}, "REEL 1 TOP/MID  X"},
        {{"NUDGE UP", "HOLD"}, "NUDGE UP/HOLD"},
        {{"START"}, "START"},
        {{}, ""},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.merged);
        EXPECT_EQ(placement::mergeNames(c.names), c.merged);
    }
    EXPECT_EQ(placement::trimSpaces("  a b  "), "a b");
    EXPECT_EQ(placement::trimSpaces("\ta "), "\ta") << "only blanks are trimmed";
    // Runs of blanks count as one separator and give no empty words, which is what lets names with
    // uneven spacing be compared.
    EXPECT_EQ(placement::splitWords("  a  b c "), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(placement::splitWords("   ").empty());
}
