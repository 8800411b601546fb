// The main window's timed start-up actions: the switch and click scripts and the parity file.
#include "windowfixture.h"

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "designer/cabmaker.h"
#include "ui/cabinet/cabinetlook.h"
#include "ui/startactions.h"

#include <QApplication>
#include <QFile>
#include <QLabel>

#include <fstream>

namespace {

// Stands in for the window's start-up timer. Actions are stored with their delay, and a test fires
// them by that delay, so nothing waits and the order is the test's choice.
struct TimedActions {
    struct Timer {
        int ms;
        std::function<void()> run;
    };
    std::vector<Timer> timers;
    void install(MainWindow& w)
    {
        // The function keeps a pointer to this object, so the object must stay where it is for as
        // long as the window may start a timer.
        w.startActionTimer = [this](int ms, std::function<void()> f) {
            timers.push_back({ms, std::move(f)});
        };
    }
    // Runs and removes the first timer of ms; false when there is none.
    bool fire(int ms)
    {
        for (std::size_t i = 0; i < timers.size(); ++i) {
            if (timers[i].ms != ms)
                continue;
            // The action is moved out and its entry erased before it runs, because it may start
            // another timer. That would grow the vector and could move the entry being run. A
            // switch pulse does this when it adds its 300 ms release.
            auto f = std::move(timers[i].run);
            timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
            f();
            return true;
        }
        return false;
    }
    int count(int ms) const
    {
        return static_cast<int>(
            std::count_if(timers.begin(), timers.end(), [ms](const Timer& t) { return t.ms == ms; }));
    }
};

bool switchClosed(MainWindow& w, int sw)
{
    // The same bit layout as the machine's matrix: switch 17 is bit 1 of byte 2.
    return (w.switchByte(sw >> 3) >> (sw & 7) & 1) != 0;
}

} // namespace

TEST(TimedStartActions, SwitchScriptItems)
{
    struct Item {
        int ms, sw;
        bool hold;
    };
    struct Case {
        const char* text;
        std::vector<Item> items;
    };
    // An item is seconds, a colon and a switch, and a trailing "+" holds the switch. Seconds
    // become whole milliseconds by cutting: 0.0019 s is 1.9 ms and gives 1. Items without exactly
    // one colon are dropped, as are switches outside 0 to 127, so 127 stays while 128 and -1 go.
    // Text that is no number reads as 0 and keeps its item: "x:6" acts at 0 ms and "1:abc" works
    // switch 0.
    const Case cases[] = {
        {"2:5,3.5:17+", {{2000, 5, false}, {3500, 17, true}}},
        {"2:5:1", {}},
        {"2", {}},
        {",,1:3,", {{1000, 3, false}}},
        {"0.0019:4", {{1, 4, false}}},
        {"x:6", {{0, 6, false}}},
        {"1:abc", {{1000, 0, false}}},
        {"1:+9+", {{1000, 9, true}}},
        {"1:127,1:128,1:-1", {{1000, 127, false}}},
        {"1:99999999999", {{1000, 0, false}}}, // not a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<SwitchScriptItem> items = parseSwitchScript(QString::fromLatin1(c.text));
        // Stops the test on a wrong count, since the loop below indexes both lists.
        ASSERT_EQ(items.size(), c.items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].ms, c.items[i].ms);
            EXPECT_EQ(items[i].sw, c.items[i].sw);
            EXPECT_EQ(items[i].hold, c.items[i].hold);
        }
    }
}

TEST(TimedStartActions, ClickScriptItems)
{
    struct Case {
        const char* text;
        std::vector<ClickScriptItem> items;
    };
    // Items are split at ";" because the comma already parts x from y. An item needs one colon and
    // exactly two coordinates, otherwise it is dropped. Fractions and negative coordinates are
    // kept: "0.5:1.5,-2" is a click at 500 ms on 1.5, -2.
    const Case cases[] = {
        {"1:100,200;;4:50,60", {{1000, 100, 200}, {4000, 50, 60}}},
        {"1:100", {}},
        {"1:1,2,3", {}},
        {"1:2:3,4", {}},
        {"0.5:1.5,-2", {{500, 1.5, -2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<ClickScriptItem> items = parseClickScript(QString::fromLatin1(c.text));
        ASSERT_EQ(items.size(), c.items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].ms, c.items[i].ms);
            EXPECT_DOUBLE_EQ(items[i].x, c.items[i].x);
            EXPECT_DOUBLE_EQ(items[i].y, c.items[i].y);
        }
    }
}

TEST(TimedStartActions, SwitchScriptPulsesAndHolds)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    TimedActions timers;
    timers.install(w);
    StartActionSwitches s;
    s.switchScript = QStringLiteral("2:5,3.5:17+");
    w.runStartActions(s);
    EXPECT_EQ(timers.count(2000), 1);
    EXPECT_EQ(timers.count(3500), 1);

    ASSERT_TRUE(timers.fire(2000));
    EXPECT_TRUE(switchClosed(w, 5));
    // The release timer does not exist until the press has run, which is why it is counted only
    // here.
    ASSERT_EQ(timers.count(300), 1) << "opened again 300 ms later";
    ASSERT_TRUE(timers.fire(300));
    EXPECT_FALSE(switchClosed(w, 5));

    ASSERT_TRUE(timers.fire(3500));
    EXPECT_TRUE(switchClosed(w, 17));
    EXPECT_EQ(timers.count(300), 0) << "a held switch stays closed";
    // No timer opens a held switch, so the test does it.
    w.setSwitch(17, false);
}

TEST(TimedStartActions, ClickScriptClicksLayoutPoints)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    TimedActions timers;
    timers.install(w);
    StartActionSwitches s;
    s.clickScript = QStringLiteral("1:100,200;;4:50,60;2:bad");
    w.runStartActions(s);
    EXPECT_EQ(timers.count(1000), 1);
    EXPECT_EQ(timers.count(4000), 1);
    // "2:bad" has no pair of coordinates, so no timer is started for it, and the items around it
    // still count.
    EXPECT_EQ(timers.count(2000), 0);
}

TEST(TimedStartActions, ParityFileInTwoStages)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("parity.txt"));
    TimedActions timers;
    timers.install(w);
    // The form is built as TGENERALCONFIG but listed below as TCONFIG, which shows that the file's
    // line prefix comes from the list's name.
    dfm::Form second(QStringLiteral("TGENERALCONFIG"), nullptr, false);
    ASSERT_TRUE(second.window);
    ASSERT_FALSE(second.parityLines().isEmpty());
    // Shown on purpose, so the last check proves that the second stage hides it.
    second.window->show();
    w.parityForms = [&second] {
        return std::vector<std::pair<QString, dfm::Form*>>{{QStringLiteral("TCONFIG"), &second}};
    };
    StartActionSwitches s;
    s.parityFile = path;
    w.runStartActions(s);

    // Reads the file afresh on each call, because the second stage adds to it. Skipping empty
    // parts drops the one after the final newline.
    auto lines = [&path] {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const QStringList first = lines();
    // The first stage writes the main form's lines within runStartActions(), before any timer
    // fires.
    ASSERT_EQ(first.size(), w.mainForm->parityLines().size());
    ASSERT_FALSE(first.isEmpty());
    for (const QString& l : first)
        EXPECT_TRUE(l.startsWith(QStringLiteral("TMAINFORM\t"))) << l.toStdString();

    // The second stage hangs on the 1000 ms timer and adds the other forms' lines after the main
    // form's.
    ASSERT_TRUE(timers.fire(1000));
    const QStringList both = lines();
    EXPECT_EQ(both.size(), first.size() + second.parityLines().size());
    EXPECT_TRUE(both.last().startsWith(QStringLiteral("TCONFIG\t")));
    EXPECT_FALSE(second.window->isVisible()) << "the form's window does not stay visible";
}

TEST(TimedStartActions, TheCabinetMakerSwitchesOpenTheMakerAndRunTheSelfTestOnce)
{
    testsupport::TempDir dir;
    // Set before the window exists, so the cabinet written by the self-test goes to the temporary
    // folder.
    const testsupport::ScopedEnv data("VORN_USER_DATA_DIR", dir.file("userdata"));
    QImage photo(200, 300, QImage::Format_RGB32);
    photo.fill(QColor(40, 80, 120));
    const QString photoPath = QString::fromStdString(dir.file("photo.png"));
    ASSERT_TRUE(photo.save(photoPath));
    const std::string description = dir.file("test.json");
    // The stream is a temporary and closes at the end of this statement, so the description is
    // complete on disk before the window reads it.
    std::ofstream(description) << "{\"label\": \"Timed Cab\", \"photo\": \"" << photoPath.toStdString()
                               << "\", \"top\": [[20,20],[180,20],[180,150],[20,150]],"
                                  " \"lower\": [[20,160],[180,160],[180,220],[20,220]],"
                                  " \"deck\": [[10,240],[190,240],[190,260],[10,260]]}";
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    TimedActions timers;
    timers.install(w);
    StartActionSwitches s;
    s.cabinetMaker = QString::fromStdString(description);
    s.cabinetMakerPhoto = photoPath;
    w.runStartActions(s);
    // The two switches give separate timers: the self-test at 1000 ms and the maker window at 1500
    // ms. They are fired in reverse below, so neither may depend on the other.
    EXPECT_EQ(timers.count(1000), 1) << "one self-test";
    EXPECT_EQ(timers.count(1500), 1);

    ASSERT_TRUE(timers.fire(1500));
    cabmaker::Maker* maker = nullptr;
    // The window hands out no pointer to the maker, so it is looked up among the application's
    // top-level widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* m = dynamic_cast<cabmaker::Maker*>(top))
            maker = m;
    ASSERT_NE(maker, nullptr);
    EXPECT_TRUE(maker->isVisible());
    EXPECT_EQ(maker->canvas->photo.size(), QSize(200, 300));
    EXPECT_EQ(maker->status->text(), QStringLiteral("Photo 200 x 300"));
    EXPECT_TRUE(maker->testAttribute(Qt::WA_DeleteOnClose));
    // Closing also deletes the maker, so the pointer must not be used after this.
    maker->close();

    ASSERT_TRUE(timers.fire(1000));
    CabinetProfile profile;
    QString error;
    // The folder name is made from the label: "Timed Cab" becomes timed_cab.
    EXPECT_TRUE(readCabinetProfile(userCabinetsFolder() + QStringLiteral("/timed_cab"), profile, error))
        << error.toStdString();
    EXPECT_EQ(profile.label, QStringLiteral("Timed Cab"));
}
