// The quiz bot on a fake machine: memory, lamps, switches and variables in maps, machine time in
// eighths of a second so that every threshold is met exactly; the lines it writes are compared
// whole.
#include "ui/cabinet/quizbot.h"

#include "base/testsupport/scopedenv.h"
#include "layout/readlayout.h"
#include "machine/host/machinehost.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Drives a QuizBot step by step against a machine made of maps, and checks the lines it writes and
// the switches it presses. The constructor ties the callbacks of bot.machine to the fake's own
// fields. A test passes the bot's variables in, changes memory and litLamps, moves time on with
// stepAt and reads the result with take and takeCalls, which also empty the record. The tests on
// the fake begin with a step at 0, where the bot writes its opening lines. The last test runs the
// shared bot on a Cabinet and the default machine instead.
struct FakeQuizMachine {
    // An eighth of a second is exactly 128 cycles, so 1.375 s becomes 1408 with nothing lost to
    // rounding.
    static constexpr std::int32_t kRate = 1024;
    std::map<std::uint32_t, int> memory;
    std::set<int> litLamps;
    // From switch to lamp. A switch that is not listed, such as 6, has no lamp and gives -1.
    std::map<int, int> buttonLamps{{3, 10}, {4, 11}, {5, 12}, {9, 19}};
    std::map<std::string, std::string> vars;
    std::uint32_t cycles = 0;
    std::vector<std::string> calls;
    std::string out;
    int frameRegister = -1;
    std::uint32_t frameValue = 0;

    QuizBot bot;

    // The lambdas hold this, so a copy of the object would have its bot act on the first one; the
    // tests build each machine in place.
    explicit FakeQuizMachine(std::map<std::string, std::string> v) : vars(std::move(v))
    {
        QuizBotMachine& m = bot.machine;
        m.totalCycles = [this] { return cycles; };
        m.clockRate = [] { return kRate; };
        m.peekByte = [this](std::uint32_t a) {
            const auto it = memory.find(a);
            // An address that was never set reads as 0, which as an answer byte means A.
            return it == memory.end() ? 0 : it->second;
        };
        // Writes land in the map that peekByte reads, so both the bot and the test see a forced
        // byte.
        m.writeByte = [this](std::uint32_t a, int v) { memory[a] = v; };
        m.lampOn = [this](int l) { return litLamps.count(l) != 0; };
        m.pressSwitch = [this](int sw) { calls.push_back("press " + std::to_string(sw)); };
        m.releaseSwitch = [this](int sw) { calls.push_back("release " + std::to_string(sw)); };
        m.coinAction = [this](int i) {
            calls.push_back("coin " + std::to_string(i));
            return true;
        };
        m.buttonLamp = [this](int sw) {
            const auto it = buttonLamps.find(sw);
            return it == buttonLamps.end() ? -1 : it->second;
        };
        m.findFrameRegister = [this] { return frameRegister; };
        m.readRegister = [this](int) { return frameValue; };
        // An unset variable gives nullopt, which differs from one set to an empty text.
        m.variable = [this](const char* name) -> std::optional<std::string> {
            const auto it = vars.find(name);
            return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        m.write = [this](const std::string& text) { out += text; };
    }
    // One step at machine time t (eighths of a second are exact).
    void stepAt(double t)
    {
        cycles = static_cast<std::uint32_t>(t * kRate);
        bot.step();
    }
    std::string take()
    {
        std::string s;
        s.swap(out);
        return s;
    }
    std::vector<std::string> takeCalls()
    {
        std::vector<std::string> c;
        c.swap(calls);
        return c;
    }
    void lightAnswerLamps(bool on)
    {
        // The casts to void give both arms of the conditional one type, since insert returns a
        // pair and erase a count.
        for (int l : {10, 11, 12})
            on ? (void)litLamps.insert(l) : (void)litLamps.erase(l);
    }
};

using Calls = std::vector<std::string>;
using Vars = std::map<std::string, std::string>;

} // namespace

TEST(QuizBot, AnswersOncePerLighting)
{
    FakeQuizMachine m(Vars{{"QUIZ_BOT", "1F00,3,4,5"}});
    m.memory[0x1F00] = 1;
    m.stepAt(0.0);
    EXPECT_EQ(m.take(), "quiz bot on: answer byte 0x1F00, buttons 3 4 5, lamps 10 11 12, delay 0.50 s\n");
    EXPECT_TRUE(m.bot.on);
    m.lightAnswerLamps(true);
    // The lamps are first seen lit here, so with a delay of 0.50 s the answer falls due at 1.5. At
    // 1.375 nothing is written yet; at exactly 1.5 it is.
    m.stepAt(1.0);
    m.stepAt(1.375);
    EXPECT_EQ(m.take(), "");
    m.stepAt(1.5);
    EXPECT_EQ(m.take(), "t=  1.50  quiz bot 1: answer byte 1 -> B (switch 4)\n");
    EXPECT_EQ(m.takeCalls(), Calls{"press 4"});
    // Only 0.125 s after the press, so the switch is still down; at 1.75 it has been held for 0.25
    // s and is released.
    m.stepAt(1.625);
    EXPECT_EQ(m.takeCalls(), Calls{}) << "held for 0.15 s";
    m.stepAt(1.75);
    EXPECT_EQ(m.takeCalls(), Calls{"release 4"});
    for (double t = 1.875; t < 4.0; t += 0.125)
        m.stepAt(t);
    EXPECT_EQ(m.take(), "") << "the same lighting is answered once";
    // The bot sees the lamps only when it steps, so a step with them dark has to lie between the
    // two lightings. The new one is first seen at 5.25 and falls due at 5.75.
    m.lightAnswerLamps(false);
    m.stepAt(4.0);
    m.lightAnswerLamps(true);
    // Bytes 0, 1 and 2 mean A, B and C; 3 is reported but presses nothing.
    m.memory[0x1F00] = 3;
    m.stepAt(5.25);
    m.stepAt(5.75);
    EXPECT_EQ(m.take(), "t=  5.75  quiz bot: answer byte 3, not an answer\n");
    EXPECT_EQ(m.takeCalls(), Calls{});
}

TEST(QuizBot, PeeksAfterAnAnswer)
{
    // The fifth value of QUIZ_BOT is the delay. At 0 the answer comes in the very step that first
    // sees the lamps.
    FakeQuizMachine m(Vars{{"QUIZ_BOT", "1F00,3,4,5,0"}, {"QUIZ_BOT_PEEK", "20:3,zz,30:1"}});
    m.memory[0x1F00] = 2;
    m.memory[0x21] = 0xAB;
    m.stepAt(0.0);
    m.take();
    m.lightAnswerLamps(true);
    m.stepAt(2.0);
    // 20:3 dumps three bytes from 0x20, and only 0x21 was set, so AB stands in the middle. There
    // is no line for 30:1: the entry behind the unreadable zz is not used either.
    EXPECT_EQ(m.take(), "t=  2.00  quiz bot 1: answer byte 2 -> C (switch 5)\n    20: 00 AB 00\n");

    FakeQuizMachine big(Vars{{"QUIZ_BOT", "1F00,3,4,5,0"}, {"QUIZ_BOT_PEEK", "0:2000000000"}});
    big.stepAt(0.0);
    big.take();
    big.lightAnswerLamps(true);
    big.stepAt(2.0);
    const std::string dump = big.take();
    // Each dumped byte takes three characters, a space and two digits, so the length is that of
    // the fixed text plus three times the limit.
    EXPECT_EQ(dump.size(),
              std::string("t=  2.00  quiz bot 1: answer byte 0 -> A (switch 3)\n    0:\n").size() +
                  3 * QuizBot::kMaxPeekBytes)
        << "a huge count is cut";
}

TEST(QuizBot, MalformedVariablesKeepTheDefaults)
{
    // With a missing lamp the bot still writes its line, showing -1, while a QUIZ_BOT that can't
    // be read gives no line at all. A bad companion variable is dropped and leaves the bot on.
    const struct {
        const char* name;
        std::map<std::string, std::string> vars;
        bool on;
        const char* firstLine;
    } cases[] = {
        {"missing lamp",
         {{"QUIZ_BOT", "1F00,3,4,6"}},
         false,
         "quiz bot OFF (a button lamp is missing): answer byte 0x1F00, buttons 3 4 6, lamps 10 11 -1, delay "
         "0.50 s\n"},
        {"too few values", {{"QUIZ_BOT", "1F00,3,4"}}, false, ""},
        {"not numbers", {{"QUIZ_BOT", "zz,a,b,c"}}, false, ""},
        {"empty", {{"QUIZ_BOT", ""}}, false, ""},
        {"negative delay kept at 0.5",
         {{"QUIZ_BOT", "1F00,3,4,5,-2"}},
         true,
         "quiz bot on: answer byte 0x1F00, buttons 3 4 5, lamps 10 11 12, delay 0.50 s\n"},
        {"bad companions",
         {{"QUIZ_BOT", "1F00,3,4,5"},
          {"QUIZ_BOT_GRID", "100,0,3,30,24,20,21,22,23"},
          {"QUIZ_BOT_PLAY", "2,7"},
          {"QUIZ_BOT_END", "5"},
          {"QUIZ_BOT_FORCE", "1,2"},
          {"QUIZ_BOT_TRAIL", "xgbr"}},
         true,
         "quiz bot on: answer byte 0x1F00, buttons 3 4 5, lamps 10 11 12, delay 0.50 s\n"},
        {"huge grid refused",
         {{"QUIZ_BOT", "1F00,3,4,5"}, {"QUIZ_BOT_GRID", "100,100000,100000,30,24,20,21,22,23"}},
         true,
         "quiz bot on: answer byte 0x1F00, buttons 3 4 5, lamps 10 11 12, delay 0.50 s\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeQuizMachine m(c.vars);
        m.stepAt(0.0);
        const std::string out = m.take();
        // Takes the text up to and including the first newline, or nothing when there is none.
        EXPECT_EQ(out.substr(0, out.find('\n') == std::string::npos ? 0 : out.find('\n') + 1), c.firstLine);
        EXPECT_EQ(m.bot.on, c.on);
        EXPECT_FALSE(m.bot.gridOn);
        EXPECT_LT(m.bot.playAt, 0.0);
        EXPECT_EQ(m.bot.endButton, -1);
        EXPECT_FALSE(m.bot.forceOn);
        EXPECT_FALSE(m.bot.trailOn);
        EXPECT_DOUBLE_EQ(m.bot.delay, 0.5);
        // The lamps stay lit from 1.0 to 3.0, well past the delay, so a bot that was on would
        // answer.
        m.lightAnswerLamps(true);
        m.stepAt(1.0);
        m.stepAt(3.0);
        if (!c.on)
            EXPECT_EQ(m.take(), "");
    }
}

TEST(QuizBot, GridQueueAndSelectCheck)
{
    // The tenth value, 200, is the address of the selection bytes; with it the bot confirms one
    // box before it goes on to the next.
    FakeQuizMachine m(Vars{{"QUIZ_BOT", "1F00,3,4,5"}, {"QUIZ_BOT_GRID", "100,2,3,30,24,20,21,22,23,200"}});
    m.stepAt(0.0);
    EXPECT_NE(
        m.take().find("quiz bot grid: right boxes at 0x100, 2 x 3, live lamp 30, select 24, up 20 down 21 "
                      "left 22 right 23, selections checked\n"),
        std::string::npos);
    // Boxes count from 0 in rows of three, so 0x101 is box 1 in the upper row and 0x104 is box 4
    // right below it.
    m.memory[0x101] = 1;
    m.memory[0x104] = 1;
    m.litLamps.insert(30);
    m.stepAt(0.125);
    // 0.125 lies exactly between 0.12 and 0.13 and prints as 0.12, because the tie goes to the
    // even digit; 7.125 prints as 7.12 further down.
    EXPECT_EQ(m.take(), "t=  0.12  quiz bot grid 1: right boxes 010010\n");
    // Two ups and three lefts, one for each row and column, take the cursor to box 0. Box 4 is 1 *
    // 3 + 1, so one down and one right follow, then its select. Box 1 is not queued before box 4
    // is confirmed.
    EXPECT_EQ(std::vector<std::int32_t>(m.bot.actionQueue.begin(), m.bot.actionQueue.end()),
              (std::vector<std::int32_t>{20, 20, 22, 22, 22, 21, 23, QuizBot::selectCode(4)}));
    EXPECT_EQ(m.bot.pendingBoxes, (std::vector<std::int32_t>{4, 1}));
    // Each queued press waits for the last one and 0.6 s.
    double t = 1.125;
    // The eight steps run from 1.125 to 6.375, and each releases the switch before it and presses
    // the next. The loop leaves t at 7.125 for the check below.
    for (int i = 0; i < 8; ++i, t += 0.75)
        m.stepAt(t);
    Calls expected;
    for (int sw : {20, 20, 22, 22, 22, 21, 23, 24})
        expected.push_back("press " + std::to_string(sw)),
            expected.push_back("release " + std::to_string(sw));
    // The select from the eighth step is still held, so its release is not recorded yet.
    expected.pop_back();
    EXPECT_EQ(m.takeCalls(), expected);
    EXPECT_EQ(m.bot.pendingCheck, QuizBot::selectCode(4));
    // 0x200 + 4 is the selection byte of box 4, which the next step looks at.
    m.memory[0x204] = 1;
    m.stepAt(t);
    EXPECT_EQ(m.take(), "t=  7.12  quiz bot grid: box 4 selected\n");
    EXPECT_EQ(m.bot.pendingBoxes, (std::vector<std::int32_t>{1}));
    // Up from box 4 to box 1 is pressed at once, its select waits in the queue.
    EXPECT_EQ(m.takeCalls(), (Calls{"release 24", "press 20"}));
    EXPECT_EQ(std::vector<std::int32_t>(m.bot.actionQueue.begin(), m.bot.actionQueue.end()),
              (std::vector<std::int32_t>{QuizBot::selectCode(1)}));
}

TEST(QuizBot, GridWithoutSelectionsQueuesEveryBox)
{
    // Nine values give no address for selections, so nothing can be confirmed and both boxes are
    // queued at once. Box 1 is reached from box 4, where the cursor was left, so a single up is
    // enough.
    FakeQuizMachine m(Vars{{"QUIZ_BOT", "1F00,3,4,5"}, {"QUIZ_BOT_GRID", "100,2,3,30,24,20,21,22,23"}});
    m.memory[0x101] = 1;
    m.memory[0x104] = 1;
    m.litLamps.insert(30);
    m.stepAt(0.0);
    m.stepAt(0.125);
    EXPECT_EQ(std::vector<std::int32_t>(m.bot.actionQueue.begin(), m.bot.actionQueue.end()),
              (std::vector<std::int32_t>{20, 20, 22, 22, 22, 21, 23, QuizBot::selectCode(4), 20,
                                         QuizBot::selectCode(1)}));
    EXPECT_TRUE(m.bot.pendingBoxes.empty());
}

TEST(QuizBot, TrailPicks)
{
    {
        SCOPED_TRACE("category");
        FakeQuizMachine m(Vars{{"QUIZ_BOT", "1F00,3,4,5"}, {"QUIZ_BOT_TRAIL", "gbr"}});
        // The square the player stands on. The steps 1, 2 and 3 set below lead from it to squares
        // 11, 12 and 13, whose kinds are looked up at 0x127766 plus the square.
        m.memory[0x8060A] = 10;
        for (int i = 0; i < 3; ++i) {
            m.memory[0x82550 + static_cast<std::uint32_t>(i)] = i + 1;
            m.memory[0x8205C + static_cast<std::uint32_t>(i)] = 5 + i;
        }
        m.memory[0x127766 + 11] = 0; // G, lit
        m.memory[0x127766 + 12] = 7; // PRIZE UP
        m.memory[0x127766 + 13] = 8; // ?
        // Bit 0 marks G as lit, so A, which leads to G, is passed over for PRIZE UP at B. The
        // answer byte was never set and would have meant A.
        m.memory[0x8025F] = 0x01;
        m.stepAt(0.0);
        EXPECT_NE(m.take().find("quiz bot trail: Guinness"), std::string::npos);
        m.lightAnswerLamps(true);
        m.stepAt(1.0);
        m.stepAt(1.5);
        EXPECT_EQ(m.take(),
                  "t=  1.50  quiz bot category: square 10, letters lit 01; A: id 05 step 1 -> square 11 G, "
                  "B: id 06 step 2 -> square 12 PRIZE UP, C: id 07 step 3 -> square 13 ?; picks B\n");
        EXPECT_EQ(m.takeCalls(), Calls{"press 4"});
    }
    {
        SCOPED_TRACE("books");
        FakeQuizMachine m(Vars{{"QUIZ_BOT", "1F00,3,4,5"}, {"QUIZ_BOT_TRAIL", "gbr,q"}});
        m.frameRegister = 14;
        m.frameValue = 0x1000;
        // Stores the highest byte at the lowest address, so 0x10D8E8 becomes 00 10 D8 E8.
        const auto be32 = [&m](std::uint32_t a, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                m.memory[a + static_cast<std::uint32_t>(i)] = static_cast<int>(v >> (24 - 8 * i) & 0xFF);
        };
        be32(0x1000, 0x3000); // not the books routine: on to the caller's frame
        // A frame begins with the caller's frame, and the return address is 4 above it. 0x1004 was
        // never set and reads 0, so the walk goes on to 0x3000. There 0x10D8E8 matches, and the
        // link 0x2000 is the frame that holds the shuffle 68 bytes below it.
        be32(0x3000, 0x2000);
        be32(0x3004, 0x10D8E8);
        m.memory[0x2000 - 68] = 1;
        // Shuffles are rows of three bytes, so shuffle 1 begins at 0x127B90 + 3.
        m.memory[0x127B90 + 3] = 2, m.memory[0x127B90 + 4] = 0, m.memory[0x127B90 + 5] = 1;
        m.memory[0x824B8] = 5, m.memory[0x824B9] = 4, m.memory[0x824BA] = 0;
        m.stepAt(0.0);
        m.take();
        m.lightAnswerLamps(true);
        m.stepAt(1.0);
        m.stepAt(1.5);
        EXPECT_EQ(
            m.take(),
            "t=  1.50  quiz bot books: shuffle 1; A BONUS LETTER, B PRIZE UP, C DISQUALIFIED; picks A\n");
        EXPECT_EQ(m.takeCalls(), Calls{"press 3"});
    }
}

TEST(QuizBot, PlayEndGameAndForcing)
{
    FakeQuizMachine m(Vars{{"QUIZ_BOT", "1F00,3,4,5"},
                           {"QUIZ_BOT_PLAY", "2,7,10"},
                           {"QUIZ_BOT_END", "9,20,40,3"},
                           {"QUIZ_BOT_FORCE", "1,2,3"}});
    // The three outcome bytes stay at 9 up to 22.0 without a force line; one comes only after the
    // first of them turns to 8.
    m.memory[0x824B8] = 9, m.memory[0x824B9] = 9, m.memory[0x824BA] = 9;
    m.stepAt(0.0);
    EXPECT_EQ(m.take(), "quiz bot on: answer byte 0x1F00, buttons 3 4 5, lamps 10 11 12, delay 0.50 s\n"
                        "quiz bot end-game button 9 (lamp 19) from 20 s, only with the byte at 0x40 >= 3\n"
                        "quiz bot play: coin index 2 at 10 s, start switch 7\n");
    m.stepAt(9.875);
    EXPECT_EQ(m.take(), "");
    m.stepAt(10.0);
    EXPECT_EQ(m.take(), "t= 10.00  quiz bot: coin index 2\n");
    EXPECT_EQ(m.takeCalls(), Calls{"coin 2"});
    // Start follows the coin by 4 s, so it falls due at 14.0 and not an eighth earlier.
    m.stepAt(13.875);
    EXPECT_EQ(m.take(), "");
    m.stepAt(14.0);
    EXPECT_EQ(m.take(), "t= 14.00  quiz bot: start (switch 7)\n");
    EXPECT_EQ(m.takeCalls(), Calls{"press 7"});
    // Lamp 19 belongs to switch 9. At 21.0 it is lit and the 20 s are past, so the byte at 0x40
    // alone holds the press back.
    m.litLamps.insert(19);
    m.stepAt(21.0);
    EXPECT_EQ(m.take(), "") << "the condition byte is below its minimum";
    m.memory[0x40] = 3;
    m.stepAt(22.0);
    EXPECT_EQ(m.take(), "t= 22.00  quiz bot: end-game button (switch 9)\n");
    // The lamp goes dark so that the end-game button plays no part in the next step.
    m.litLamps.erase(19);
    m.memory[0x824B8] = 8;
    m.stepAt(26.0);
    EXPECT_EQ(m.take(), "t= 26.00  quiz bot force: outcomes 08 09 09 -> 01 02 03\n");
    EXPECT_EQ(m.memory[0x824B8], 1);
    EXPECT_EQ(m.memory[0x824BA], 3);
}

TEST(QuizBotOnTheCabinet, ButtonLampsFromTheGameLayout)
{
    testsupport::ScopedEnv env;
    tamb::Layout l;
    l.makeBlank(120, 80, 0);
    // Switch 4 comes twice, first without a lamp and then with lamp 11, so the bot has to look
    // past the first button to find 11.
    for (const auto& [sw, lamp] : {std::pair{3, 10}, {4, -1}, {4, 11}, {5, 12}}) {
        tamb::RecTags t = tamb::RecTags::make(5, 10 * sw, 10, 8, 8, 0);
        rigtest::setScalar(t, 24, sw, true);
        if (lamp >= 0) { // one lamp: the count, then the list of little-endian ints
            rigtest::setScalar(t, 56, 1, true);
            tamb::setTag(t.base, 57, tamb::Bytes{static_cast<std::uint8_t>(lamp), 0, 0, 0});
        }
        l.records.push_back(*tamb::encodeRecord(t));
    }
    rigtest::RigGame g("quiz.kpw", true, l);
    // Set before the bot's first step; the address is hexadecimal, so 1F is 0x1F.
    env.set("QUIZ_BOT", "1F,3,4,5");
    Cabinet cab(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab.gameLoaded);
    ASSERT_EQ(cab.layout.buttons.size(), 4u);
    // The bot takes the document the load read: the file is not read again, nor needed.
    std::filesystem::remove(g.dir.file("quiz.kpw"));
    // Counted after the load, so only a read made by quizBotStep would raise it.
    const std::uint64_t reads = tamb::layoutFileReads();
    testing::internal::CaptureStdout();
    cab.quizBotStep();
    EXPECT_EQ(tamb::layoutFileReads(), reads);
    const std::string out = testing::internal::GetCapturedStdout();
    env.unset("QUIZ_BOT");
    EXPECT_EQ(out, "quiz bot on: answer byte 0x1F, buttons 3 4 5, lamps 10 11 12, delay 0.50 s\n")
        << "the first button of a switch with a lamp gives the lamp";
    // quizBot() is the shared bot that quizBotStep has just set up, so its callbacks now reach the
    // default machine.
    EXPECT_TRUE(quizBot().on);
    // Without the debugger attached, forced bytes go through the driver's poke.
    quizBot().machine.writeByte(0x42, 0x5A);
    EXPECT_EQ(defaultMachine().peekByte(0x42), 0x5A);
}
