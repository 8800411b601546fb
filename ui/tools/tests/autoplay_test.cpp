// The autoplay window driven through its own controls, with a layout of its own, a recording key
// hook, meters the test sets and a seeded generator; the steps are driven by the test.
#include "ui/tools/autoplay.h"

#include "base/testsupport/tempdir.h"
#include "forms/form.h"
#include "layout/layout.h"
#include "ui/cabinet/virtualkeys.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kVkA = 0x41, kVkB = 0x42;

// A form wired to a host that only records. The form has to stay the last member: its callbacks
// use the members above it, which are therefore built before it and destroyed after it.
struct Rig {
    tamb::Layout layout;
    std::vector<std::pair<int, bool>> keys; // every press and release, in order
    std::vector<std::pair<bool, bool>> active;
    int edits = 0, totalIn = 0, totalOut = 0;
    std::mt19937 rng{1234};
    // Each chance value handed out, 0 to 99, so that a test can work out which presses should have
    // happened.
    std::vector<int> draws;
    AutoPlayForm form{nullptr,
                      {[this]() -> tamb::Layout& { return layout; }, [this] { ++edits; },
                       [this](int vk, bool down) { keys.emplace_back(vk, down); },
                       [this](bool on, bool fx) { active.emplace_back(on, fx); }, [this] { return totalIn; },
                       [this] { return totalOut; }, [] { return QString(); }},
                      [this] {
                          const int r = int(rng() % 100);
                          draws.push_back(r);
                          return r;
                      }};

    template <class T> T* get(const QString& name) { return qobject_cast<T*>(form.form()->find(name)); }
    // Sets a key the way the user does: pressing it in the entry's edit.
    void pressKeyInto(int entry, Qt::Key key)
    {
        // Entries count from 0 but the controls from 1, so entry 0 is AutoKey1.
        QTest::keyClick(get<QLineEdit>(QStringLiteral("AutoKey%1").arg(entry + 1)), key);
    }
    void chooseCount(int entry, int index)
    {
        auto* box = get<QComboBox>(QStringLiteral("AutoCount%1").arg(entry + 1));
        box->setCurrentIndex(index);
        // setCurrentIndex does not send activated, which Qt keeps for a choice by the user, so it
        // is sent by hand.
        Q_EMIT box->activated(index);
    }
    void type(const char* edit, const QString& text)
    {
        auto* e = get<QLineEdit>(QLatin1String(edit));
        // The selection makes the keys replace the old text. For an empty text keyClicks would
        // send nothing, hence the Backspace.
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Backspace);
        else
            QTest::keyClicks(e, text);
    }
    void click(const char* button) { get<QPushButton>(QLatin1String(button))->click(); }
    // A and three presses, B at 50 %, the rest empty.
    void abList()
    {
        pressKeyInto(0, Qt::Key_A);
        chooseCount(0, 3);
        pressKeyInto(1, Qt::Key_B);
        // Index 11 is 10 %, so index 15 is 50 %.
        chooseCount(1, 15);
    }
    std::vector<int> downs() const
    {
        std::vector<int> v;
        for (auto [vk, down] : keys)
            if (down)
                v.push_back(vk);
        return v;
    }
};

TEST(AutoPlay, FormBuildsWithItsControlsAndDefaults)
{
    Rig r;
    ASSERT_TRUE(r.form.built());
    EXPECT_EQ(r.form.window()->windowTitle(), QStringLiteral("Auto Play"));
    auto* box = r.get<QComboBox>(QStringLiteral("AutoCount15"));
    ASSERT_NE(box, nullptr);
    // One blank entry, the counts 1 to 10 and the chances 10 % to 90 %: 1 + 10 + 9 = 20.
    ASSERT_EQ(box->count(), 20);
    EXPECT_EQ(box->itemText(0), QString());
    EXPECT_EQ(box->itemText(10), QStringLiteral("10"));
    EXPECT_EQ(box->itemText(11), QStringLiteral("10%"));
    EXPECT_EQ(box->itemText(19), QStringLiteral("90%"));
    EXPECT_EQ(r.form.settings, AutoplaySettings());
    EXPECT_FALSE(r.get<QPushButton>(QStringLiteral("AutoStop"))->isEnabled());
}

TEST(AutoPlay, KeyCaptureTakesTheVirtualKeyAndIgnoresTypedText)
{
    Rig r;
    r.pressKeyInto(0, Qt::Key_A);
    r.pressKeyInto(2, Qt::Key_F5);
    EXPECT_EQ(r.form.settings.keys[0], kVkA);
    // 0x74 is the Windows virtual key code of F5, not Qt's value for the key.
    EXPECT_EQ(r.form.settings.keys[2], 0x74);
    EXPECT_EQ(r.get<QLineEdit>(QStringLiteral("AutoKey1"))->text(), vkeys::keyNameText(kVkA));
    EXPECT_EQ(r.get<QLineEdit>(QStringLiteral("AutoKey3"))->text(), QStringLiteral("F5"));
    // Every change goes to the layout at once.
    EXPECT_EQ(r.edits, 2);
    // Room for 34 numbers of 4 bytes, as in the older record built in the last test: 15 keys, 15
    // counts and 4 limits.
    EXPECT_EQ(r.layout.headerBytes(154).size(), 136u);
}

TEST(AutoPlay, EachCyclePressesAThreeTimesThenBHalfTheTime)
{
    Rig r;
    r.abList();
    r.click("AutoStart");
    ASSERT_TRUE(r.form.running);
    EXPECT_FALSE(r.get<QPushButton>(QStringLiteral("AutoStart"))->isEnabled());
    EXPECT_TRUE(r.get<QPushButton>(QStringLiteral("AutoStop"))->isEnabled());
    ASSERT_EQ(r.active.size(), 1u);
    EXPECT_TRUE(r.active[0].first);
    // Start made the first step; eleven more give three whole cycles of four steps.
    for (int i = 0; i < 11; ++i)
        r.form.stepTick();
    // Each step draws once, even a step of A, which needs no chance; B's draw is therefore the
    // fourth of each cycle, at 3, 7 and 11.
    ASSERT_EQ(r.draws.size(), 12u);
    std::vector<int> expected;
    int bPresses = 0;
    for (int cycle = 0; cycle < 3; ++cycle) {
        expected.insert(expected.end(), {kVkA, kVkA, kVkA});
        // At 50 % the upper half presses: a draw of 50 does, 49 does not.
        if (r.draws[size_t(cycle * 4 + 3)] >= 50) {
            expected.push_back(kVkB);
            ++bPresses;
        }
    }
    EXPECT_EQ(r.downs(), expected);
    EXPECT_EQ(r.form.presses[0], 9);
    EXPECT_EQ(r.form.presses[1], bPresses);
    EXPECT_EQ(r.get<QLineEdit>(QStringLiteral("AutoExecutes1"))->text(), QStringLiteral("9"));
    EXPECT_EQ(r.form.cycles, 2); // the third completes on the next tick
    // This tick also presses A for the fourth cycle, so a key is held for releaseTick whatever B's
    // draws were.
    r.form.stepTick();
    EXPECT_EQ(r.form.cycles, 3);
    EXPECT_EQ(r.get<QLineEdit>(QStringLiteral("Loops"))->text(), QStringLiteral("3"));
    // A press releases the key held before it, and the release timer lets go of the last.
    r.form.releaseTick();
    EXPECT_EQ(r.keys.back(), std::make_pair(r.form.settings.keys[size_t(r.form.current)], false));
    EXPECT_EQ(r.form.heldKey, 0);
    r.click("AutoStop");
    EXPECT_FALSE(r.form.running);
    EXPECT_EQ(r.active.back(), std::make_pair(false, false));
    EXPECT_TRUE(r.get<QPushButton>(QStringLiteral("AutoStart"))->isEnabled());
}

TEST(AutoPlay, AnUnusableSettingDoesNotStartAndSaysWhy)
{
    struct Case {
        const char* what;
        QString delay;
        bool firstKey;
        bool starts;
        const char* status;
    };
    // Of the two delays only 200 may start. The last row leaves the entries empty and fails on the
    // first of them.
    const Case cases[] = {
        {"delay 150", QStringLiteral("150"), true, false, "at least 200"},
        {"delay 200", QStringLiteral("200"), true, true, "Running"},
        {"no first key", QStringLiteral("200"), false, false, "first entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        if (c.firstKey)
            r.abList();
        r.type("AutoDelay", c.delay);
        // The edit stores the typed value as it is, 150 included; it is Start that refuses it.
        EXPECT_EQ(r.form.settings.delay, c.delay.toInt());
        r.click("AutoStart");
        EXPECT_EQ(r.form.running, c.starts);
        EXPECT_EQ(r.keys.empty(), !c.starts);
        EXPECT_TRUE(r.form.statusText().contains(QLatin1String(c.status)))
            << r.form.statusText().toStdString();
        EXPECT_EQ(r.form.stepTimer->isActive(), c.starts);
        if (c.starts)
            EXPECT_EQ(r.form.stepTimer->interval(), 200);
    }
}

TEST(AutoPlay, CycleLimits)
{
    struct Case {
        const char* what;
        const char* edit;
        QString text;
        int totalIn, totalOut;
        int stopsAfterCycles; // -1: still running after ten cycles
    };
    // A percentage needs an IN meter above 0, so with totalIn 0 the run goes on. In the row of
    // large meters 39000000 of 40000000 is 97.5 %, and 39000000 x 100 is above the signed 32-bit
    // limit of 2147483647.
    const Case cases[] = {
        {"until IN >= 1000 with 1000 in", "MaxIn", QStringLiteral("1000"), 1000, 0, 0},
        {"until IN >= 1000 with 999 in", "MaxIn", QStringLiteral("1000"), 999, 0, -1},
        {"90 % with nothing in", "MaxPercent", QStringLiteral("90"), 0, 500, -1},
        {"90 % reached", "MaxPercent", QStringLiteral("90"), 100, 90, 0},
        // The percentage is taken in 64 bits: 30 million out x 100 overflows 32.
        {"90 % of large meters", "MaxPercent", QStringLiteral("90"), 40000000, 39000000, 0},
        {"two cycles", "AutoLoops", QStringLiteral("2"), 0, 0, 2},
        {"empty cycles", "AutoLoops", QString(), 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.abList();
        r.type(c.edit, c.text);
        r.totalIn = c.totalIn;
        r.totalOut = c.totalOut;
        r.click("AutoStart");
        ASSERT_TRUE(r.form.running);
        // Start makes step 1 and the 40 ticks steps 2 to 41. Ten cycles of four steps end with
        // step 40 and the tenth is counted on the next tick, which gives exactly 10.
        for (int i = 0; i < 40 && r.form.running; ++i)
            r.form.stepTick();
        if (c.stopsAfterCycles < 0) {
            EXPECT_TRUE(r.form.running);
            EXPECT_EQ(r.form.cycles, 10);
        } else {
            EXPECT_FALSE(r.form.running);
            EXPECT_EQ(r.form.cycles, c.stopsAfterCycles);
            EXPECT_FALSE(r.form.stepTimer->isActive());
        }
    }
}

TEST(AutoPlay, SaveThenLoadGivesTheSameSettingsIn16Lines)
{
    testsupport::TempDir dir;
    Rig r;
    r.abList();
    r.type("AutoDelay", QStringLiteral("350"));
    r.type("MaxIn", QStringLiteral("1200"));
    r.type("AutoLoops", QStringLiteral("7"));
    const AutoplaySettings saved = r.form.settings;
    const QString path = QString::fromStdString(dir.file("soak.aut"));
    ASSERT_TRUE(r.form.saveFile(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // One line for the limits and one for each of the 15 entries. The equal counts of CRLF and LF
    // show that no line ends in LF alone.
    EXPECT_EQ(text.count("\r\n"), 16);
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_EQ(text.count('\n'), 16);
    // First come loops, delay, maxIn and maxPercent, then a key and a count per line. The count is
    // one less than the list index: index 3 is written as 2 and 15 as 14, while an unused entry is
    // -1 -1.
    EXPECT_TRUE(text.startsWith("7 350 1200 -1\r\n65 2\r\n66 14\r\n-1 -1\r\n"));
    // Cleared first, so that the values compared after loading can only have come from the file.
    r.click("ClearButton");
    EXPECT_EQ(r.form.settings, AutoplaySettings());
    EXPECT_TRUE(r.get<QLineEdit>(QStringLiteral("AutoKey1"))->text().isEmpty());
    ASSERT_TRUE(r.form.loadFile(path));
    EXPECT_EQ(r.form.settings, saved);
    EXPECT_EQ(r.get<QLineEdit>(QStringLiteral("AutoDelay"))->text(), QStringLiteral("350"));
    EXPECT_EQ(r.get<QComboBox>(QStringLiteral("AutoCount2"))->currentIndex(), 15);
}

TEST(AutoPlay, FileReadingIsDecimalLenientAndClamped)
{
    struct Case {
        const char* what;
        QByteArray text;
        int loops, delay, maxIn, maxPercent, key0, count0, clamped;
    };
    // The clamped totals include the entries missing from the text: their keys read as 0 and
    // become -1, 14 of them when one key is given and 15 when none is. The third row adds six of
    // its own: -5 to 0, 20 to 200, -9 to -1, 5000 to 999, key 300 to -1 and count 40 to 18, the 90
    // % entry.
    const Case cases[] = {
        {"garbage reads 0, 010 reads 10", "garbage 300 010 -1 65 3", 0, 300, 10, -1, 65, 3, 14},
        {"first line only: keys 0 become none", "0 300 -1 -1", 0, 300, -1, -1, -1, 0, 15},
        {"out of range", "-5 20 -9 5000 300 40", 0, 200, -1, 999, -1, 18, 20},
        {"any whitespace", "1\n\n250\t5 6 66\r\n0", 1, 250, 5, 6, 66, 0, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AutoplayFileRead r = parseAutoplayText(c.text, AutoplaySettings());
        EXPECT_TRUE(r.error.isEmpty());
        EXPECT_EQ(r.settings.loops, c.loops);
        EXPECT_EQ(r.settings.delay, c.delay);
        EXPECT_EQ(r.settings.maxIn, c.maxIn);
        EXPECT_EQ(r.settings.maxPercent, c.maxPercent);
        EXPECT_EQ(r.settings.keys[0], c.key0);
        EXPECT_EQ(r.settings.counts[0], c.count0);
        EXPECT_EQ(r.clamped, c.clamped);
    }
}

TEST(AutoPlay, AFileThatCannotBeReadOrWrittenIsNamedAndChangesNothing)
{
    testsupport::TempDir dir;
    Rig r;
    r.abList();
    const AutoplaySettings before = r.form.settings;
    EXPECT_FALSE(r.form.loadFile(QString::fromStdString(dir.file("missing.aut"))));
    EXPECT_TRUE(r.form.statusText().contains(QLatin1String("missing.aut")));
    EXPECT_EQ(r.form.settings, before);
    // abList left settings that could start, so not running shows that a failed load ends runFile
    // early.
    EXPECT_FALSE(r.form.runFile(QString::fromStdString(dir.file("missing.aut"))));
    EXPECT_FALSE(r.form.running);
    // The folder does not exist, so the file cannot be created.
    const QString blocked = QString::fromStdString(dir.file("nofolder/x.aut"));
    EXPECT_FALSE(r.form.saveFile(blocked));
    EXPECT_TRUE(r.form.statusText().contains(QLatin1String("x.aut")));
    EXPECT_FALSE(QFile::exists(blocked));
}

TEST(AutoPlay, RunFileLoadsAndStarts)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("run.aut"));
    AutoplaySettings s;
    s.keys[0] = kVkB;
    s.counts[0] = 1;
    ASSERT_TRUE(writeAutoplayFile(path, s).isEmpty());
    Rig r;
    ASSERT_TRUE(r.form.runFile(path));
    EXPECT_TRUE(r.form.running);
    r.form.stepTick();
    // runFile made the first press and the tick the second; a stored count of 1 stands for two
    // presses.
    EXPECT_EQ(r.downs(), (std::vector<int>{kVkB, kVkB}));
}

TEST(AutoPlay, LayoutHeaderRoundTripAndTheOlderRecord)
{
    Rig r;
    r.abList();
    r.get<QAbstractButton>(QStringLiteral("NoEffects"))->click();
    EXPECT_EQ(r.layout.headerInt(135, 0), 1);
    const AutoplaySettings stored = r.form.settings;
    // This resets only the form's copy. The layout keeps the record written by the edits, which
    // loadFromGame has to read back.
    r.form.settings.reset();
    r.form.loadFromGame();
    EXPECT_EQ(r.form.settings, stored);

    // Only the older record: chance values 10, 11 and 12 move to the new scale.
    Rig old;
    // Keys are at 0, counts at 60 and four limits at 120; the last three, at 124, 128 and 132, are
    // maxPercent, delay and loops.
    tamb::Bytes rec(136, 0);
    auto put = [&rec](size_t at, int32_t v) {
        // Lowest byte first: 400 is 0x190 and is stored as 90 01 00 00. The cast gives -1 four
        // bytes of FF.
        for (int i = 0; i < 4; ++i)
            rec[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
    };
    for (int i = 0; i < 15; ++i) {
        put(size_t(4 * i), i < 4 ? kVkA + i : -1);
        put(size_t(60 + 4 * i), -1);
    }
    // The old 10, 11 and 12 must come back as 11, 13 and 15, which are 20 %, 40 % and 60 % in the
    // list; 5 is a plain count and stays.
    put(60, 10);
    put(64, 11);
    put(68, 12);
    put(72, 5);
    put(120, -1);
    put(124, 95);
    put(128, 400);
    put(132, 3);
    old.layout.setHeaderBytes(120, rec);
    old.form.loadFromGame();
    EXPECT_EQ(old.form.settings.counts[0], 11);
    EXPECT_EQ(old.form.settings.counts[1], 13);
    EXPECT_EQ(old.form.settings.counts[2], 15);
    EXPECT_EQ(old.form.settings.counts[3], 5);
    EXPECT_EQ(old.form.settings.maxPercent, 95);
    EXPECT_EQ(old.form.settings.delay, 400);
    EXPECT_EQ(old.form.settings.loops, 3);

    // A short record leaves the defaults; a new game stops a run.
    Rig shortRec;
    shortRec.abList();
    shortRec.click("AutoStart");
    // 20 bytes of 1 in place of 136: if part of such a record were used, the keys would no longer
    // be the defaults.
    shortRec.layout.setHeaderBytes(154, tamb::Bytes(20, 1));
    shortRec.form.loadFromGame();
    EXPECT_FALSE(shortRec.form.running);
    EXPECT_EQ(shortRec.form.settings, AutoplaySettings());
}

} // namespace
