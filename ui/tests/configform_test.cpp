// The game configuration window as the main window runs it from its "Configuration" item, on a
// copy of the demo game (an MPU4 board): made once and kept, filled again only while hidden,
// following design mode and the back door, and what it stores (a board option, the wiring of a
// meter to the totals) reaching the machine after the layout is saved and the game loaded again
// through the real loader.
#include "badgamefiles.h"
#include "windowfixture.h"

#include "demo/mpu4demo.h"
#include "drivers/mpu4.h"
#include "drivers/tmpu4.h"
#include "forms/inputs.h"
#include "layout/layout.h"
#include "machine/host/machineapi.h"
#include "machine/host/machinehost.h"
#include "machine/host/ticketmutex.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/meters.h"
#include "ui/cabinet/cabinet.h"
#include "ui/tools/configform.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <memory>

namespace {

// Fixture for the tests below that use the demo game unchanged. The demo copy and the box handlers
// are declared before the window, so they exist when its constructor uses them and outlive it.
struct ConfigWindow {
    badgames::DemoCopy demo;
    windowtest::Boxes boxes;
    std::unique_ptr<MainWindow> window;
    ConfigWindow()
    {
        // The loader has to be in place first, because the main window loads the game inside its
        // own constructor, as the check after it shows.
        installGameLoader();
        window =
            std::make_unique<MainWindow>(demo.game.toLocal8Bit().constData(), nullptr, boxes.neighbours());
        // EXPECT and not ASSERT: a fatal assertion returns from its function, which a constructor
        // does not allow.
        EXPECT_TRUE(window->mainCabinet->gameLoaded) << defaultMachine().lastLoadError();
    }
    ~ConfigWindow()
    {
        // The window goes first, so that no window is left over the machine when its game is
        // closed. The machine is reached through defaultMachine() and outlives the fixture, hence
        // the explicit close.
        window.reset();
        defaultMachine().closeGame();
    }
    // A missing item fails the test but returns only from this function. Processing the events
    // lets the showing of the window take effect before the caller looks at it.
    void open()
    {
        auto* item = window->findChild<QAction*>(QStringLiteral("Configuration"));
        ASSERT_NE(item, nullptr);
        item->trigger();
        QCoreApplication::processEvents();
    }
    ConfigForm& form() const { return *window->configForm; }
    // Looks a control up by its name in the form and casts it to T. A wrong name or class is
    // recorded as a failure and gives null. The configuration form must exist, so open() comes
    // before any call.
    template <class T> T* get(const char* name) const
    {
        T* w = qobject_cast<T*>(window->configForm->form->find(QLatin1String(name)));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The back door belongs to the main form, not to the configuration form, so it can be clicked
    // while the configuration window is hidden or not yet made.
    QAbstractButton* door() const
    {
        return qobject_cast<QAbstractButton*>(window->mainForm->find(QStringLiteral("BackDoor")));
    }
};

} // namespace

TEST(ConfigFormWindow, MadeOnceFilledAgainOnlyWhileHidden)
{
    ConfigWindow w;
    // Set before the first opening, since the name box takes its text from this header entry when
    // the form is filled. The closing 0 is not part of the text shown.
    w.window->mainCabinet->layout.setHeaderBytes(12, {'D', 'e', 'm', 'o', 0});
    w.open();
    ASSERT_TRUE(w.window->configForm);
    ConfigForm* made = w.window->configForm.get();
    QWidget* shown = made->window();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(made->platform, 2);
    EXPECT_EQ(w.get<QLineEdit>("TGameName")->text(), QStringLiteral("Demo"));
    QTabBar* bar = w.get<QWidget>("Select")->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->tabText(0), QStringLiteral("MPU4"));
    // Shown, the window's layout keeps the page's places.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.get<QWidget>("Payout")->pos(), QPoint(311, 5));
    EXPECT_EQ(w.get<QWidget>("CabinetType")->pos(), QPoint(422, 339));

    // The long-term meters follow the machine while the window is on show.
    defaultMachine().setMeterTotal(true, 1234);
    // Called by hand after the total is set straight on the machine, so the check depends on no
    // timing.
    w.window->refreshMeters();
    EXPECT_EQ(w.get<QLineEdit>("InMeter")->text(), QStringLiteral("1234"));

    // Scribbled on while open: a second opening leaves the window as it is.
    made->setText(QStringLiteral("TGameName"), QStringLiteral("scribble"));
    bar->setCurrentIndex(2);
    w.open();
    EXPECT_EQ(w.window->configForm.get(), made);
    EXPECT_EQ(w.get<QLineEdit>("TGameName")->text(), QStringLiteral("scribble"));
    EXPECT_EQ(bar->currentIndex(), 2);

    // Closed, it is hidden and kept; opened again, every control is filled again.
    shown->close();
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(w.window->configForm.get(), made);
    w.open();
    EXPECT_EQ(w.window->configForm.get(), made);
    EXPECT_EQ(made->window(), shown);
    EXPECT_TRUE(shown->isVisible());
    // The scribble was put only in the control, so the layout header still holds "Demo" and
    // filling brings it back.
    EXPECT_EQ(w.get<QLineEdit>("TGameName")->text(), QStringLiteral("Demo"));
    EXPECT_EQ(bar->currentIndex(), 0);
    EXPECT_FALSE(w.window->layoutEdited) << "filling marks nothing edited";
}

// Covers both orders for design mode and for the door: changed while the window is on show, and
// already set when it opens.
TEST(ConfigFormWindow, DesignModeAndTheBackDoorReachTheWindowAtOnce)
{
    ConfigWindow w;
    w.window->setEditMode(true);
    w.open();
    EXPECT_TRUE(w.get<QWidget>("Payout")->isEnabled()) << "opened in design mode";
    EXPECT_TRUE(w.get<QWidget>("TGameName")->isEnabled());
    w.window->setEditMode(false);
    EXPECT_FALSE(w.get<QWidget>("Payout")->isEnabled());
    EXPECT_FALSE(w.get<QWidget>("TGameName")->isEnabled());
    w.window->setEditMode(true);
    EXPECT_TRUE(w.get<QWidget>("Payout")->isEnabled());

    QAbstractButton* door = w.door();
    ASSERT_NE(door, nullptr);
    ASSERT_TRUE(door->isEnabled());
    // These controls follow the door and not design mode: design mode is on throughout the loops
    // below, yet they are disabled while the door is shut.
    const char* keys[] = {"StakeKey", "JackpotKey", "PercentKey", "InMeter", "OutMeter", "TPercentage"};
    for (const char* k : keys)
        EXPECT_FALSE(w.get<QWidget>(k)->isEnabled()) << k << " with the door shut";
    QTest::mouseClick(door, Qt::LeftButton);
    ASSERT_TRUE(door->isChecked());
    for (const char* k : keys)
        EXPECT_TRUE(w.get<QWidget>(k)->isEnabled()) << k << " with the door open";
    QTest::mouseClick(door, Qt::LeftButton);
    ASSERT_FALSE(door->isChecked());
    for (const char* k : keys)
        EXPECT_FALSE(w.get<QWidget>(k)->isEnabled()) << k << " with the door shut again";

    // Opened with the door open, the keys are enabled from the start.
    w.form().window()->close();
    QTest::mouseClick(door, Qt::LeftButton);
    w.open();
    EXPECT_TRUE(w.get<QWidget>("StakeKey")->isEnabled());
    QTest::mouseClick(door, Qt::LeftButton);
}

TEST(ConfigFormWindow, StoredOptionReachesTheMachineAfterSaveAndLoad)
{
    ConfigWindow w;
    // The starting value must differ from the 2 chosen below, or the check after loading would
    // prove nothing.
    ASSERT_EQ(defaultMachine().gameAttribute(0), 0) << "the demo's reels";
    w.window->setEditMode(true);
    w.open();
    auto* reels = w.get<QComboBox>("ReelsType");
    ASSERT_NE(reels, nullptr);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it as well.
    reels->setCurrentIndex(2);
    Q_EMIT reels->activated(2);
    EXPECT_EQ(w.window->mainCabinet->layout.headerInt(6, -1), 2);
    EXPECT_TRUE(w.window->layoutEdited);
    EXPECT_EQ(defaultMachine().gameAttribute(0), 0) << "the running machine keeps its reels";

    const std::string layoutFile = w.window->mainCabinet->layoutPath;
    ASSERT_FALSE(layoutFile.empty());
    // Saved over the layout of the demo copy, which is the file the loader reads when the same
    // game is loaded again below.
    ASSERT_TRUE(w.window->saveLayoutTo(QString::fromLocal8Bit(layoutFile.c_str())));
    w.window->setEditMode(false);
    ASSERT_TRUE(w.window->loadGameFile(w.demo.game.toLocal8Bit().toStdString(), false))
        << defaultMachine().lastLoadError();
    EXPECT_EQ(defaultMachine().gameAttribute(0), 2);
    // An open window is not filled again, so without closing it the box would still show the
    // test's own choice instead of the loaded value.
    w.form().window()->close();
    w.open();
    EXPECT_EQ(dfm::controlIndex(w.get<QComboBox>("ReelsType")), 2);
}

TEST(ConfigFormWindow, ChangedWiringCountsAfterSaveAndLoad)
{
    ConfigWindow w;
    // The main window runs the machine on its worker, in real time: the test reads and presses it
    // under the machine's lock and waits for it.
    auto locked = [](auto read) {
        TicketLock held(machineapi::defaultMachineLock());
        return read(defaultMachine());
    };
    // The driver's own count of clicks, before any multiplier is applied; -1 when the machine runs
    // another driver.
    auto clicks = [&locked] {
        return locked([](MachineHost& m) {
            auto* driver = dynamic_cast<TMPU4_20*>(m.driver());
            return driver ? int(driver->board.meterBank.counted[mpu4demo::kCoinMeter]) : -1;
        });
    };
    auto waitForAttract = [] {
        return QTest::qWaitFor(
            [] {
                std::string text;
                for (int i = 0; i < 11; ++i)
                    text += char(machineapi::alphaChar(i) + (machineapi::alphaChar(i) < 0x20 ? 0x40 : 0));
                return text == "INSERT COIN";
            },
            20000);
    };
    // A 20p coin buys two credits, each clicking the coin-in meter (meter 1) once; the money the
    // two clicks added.
    auto coin = [&clicks] {
        // Both readings are taken before the press, so that only this coin is measured.
        const int from = clicks();
        const int32_t before = machineapi::meters().totalIn;
        machineapi::pressSwitch(mpu4demo::kCoinSwitch[1]);
        // The switch is held for a while in real time, so that the running machine can notice it
        // before it is released.
        QTest::qWait(200);
        machineapi::releaseSwitch(mpu4demo::kCoinSwitch[1]);
        // Waits for the second click and not for a fixed time; after one click the difference
        // would be only half the coin's money.
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicks() >= from + 2; }, 20000));
        return machineapi::meters().totalIn - before;
    };
    ASSERT_TRUE(waitForAttract());
    EXPECT_EQ(coin(), 2) << "without a table in the layout, a meter-1 click is one unit";

    w.window->setEditMode(true);
    w.open();
    // The indexes are places in the lists, not values: place 1 reads "Meter 1" and place 5 reads
    // "10", as checked below.
    for (const auto& [box, index] : {std::pair{"CashInSource", 1}, std::pair{"CashInMult", 5}}) {
        auto* c = w.get<QComboBox>(box);
        ASSERT_NE(c, nullptr);
        c->setCurrentIndex(index);
        Q_EMIT c->activated(index);
    }
    EXPECT_EQ(w.get<QComboBox>("CashInSource")->currentText(), QStringLiteral("Meter 1"));
    EXPECT_EQ(w.get<QComboBox>("CashInMult")->currentText(), QStringLiteral("10"));
    EXPECT_EQ(w.get<QComboBox>("CashOutSource")->currentText(), QStringLiteral("Meter 2"));
    EXPECT_TRUE(w.window->layoutEdited);
    const std::string layoutFile = w.window->mainCabinet->layoutPath;
    ASSERT_FALSE(layoutFile.empty());
    ASSERT_TRUE(w.window->saveLayoutTo(QString::fromLocal8Bit(layoutFile.c_str())));
    w.window->setEditMode(false);
    w.form().window()->close();
    // Two clicks at 10 each make 20, where the same coin made 2 before. Unlike the reels option,
    // this needs no loading.
    EXPECT_EQ(coin(), 20) << "the running machine takes the wiring at once";

    ASSERT_TRUE(w.window->loadGameFile(w.demo.game.toLocal8Bit().toStdString(), false))
        << defaultMachine().lastLoadError();
    // Meters count from 0 here: kMeterIn + 0 is the in multiplier of meter 1, and kMeterOut + 1
    // the out multiplier of meter 2.
    EXPECT_EQ(locked([](MachineHost& m) { return m.meterValues[kMeterIn + 0]; }), 10)
        << "read from the saved layout";
    EXPECT_EQ(locked([](MachineHost& m) { return m.meterValues[kMeterOut + 1]; }), 1) << "the out side kept";
    ASSERT_TRUE(waitForAttract());
    EXPECT_EQ(coin(), 20) << "loaded again, the meters count with the saved multipliers";
    w.open();
    EXPECT_EQ(w.get<QComboBox>("CashInSource")->currentText(), QStringLiteral("Meter 1"));
    EXPECT_EQ(w.get<QComboBox>("CashInMult")->currentText(), QStringLiteral("10"));
    EXPECT_EQ(w.get<QComboBox>("CashOutSource")->currentText(), QStringLiteral("Meter 2"));
}

// Built without the fixture, which would load the game unchanged. Here the game's Percentage line
// carries key 15, and the machine then holds 16.
TEST(ConfigFormWindow, PercentageKeyPastTheBoxShowsItsPercentage)
{
    badgames::DemoCopy demo;
    const QString game = demo.gameWith(QStringLiteral("keyed.gam"), QStringLiteral("Percentage"),
                                       QStringLiteral("Percentage 15"));
    windowtest::Boxes boxes;
    installGameLoader();
    auto window = std::make_unique<MainWindow>(game.toLocal8Bit().constData(), nullptr, boxes.neighbours());
    ASSERT_TRUE(window->mainCabinet->gameLoaded) << defaultMachine().lastLoadError();
    EXPECT_EQ(defaultMachine().percentage(), 16);
    window->openConfigForm();
    ASSERT_TRUE(window->configForm);
    auto* shown = qobject_cast<QLineEdit*>(window->configForm->form->find(QStringLiteral("TPercentage")));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QStringLiteral("100"));
    auto* key = qobject_cast<QComboBox*>(window->configForm->form->find(QStringLiteral("PercentKey")));
    ASSERT_NE(key, nullptr);
    // Sixteen entries have the indexes 0 to 15, so the machine's 16 has no entry, and filling must
    // not add one.
    EXPECT_EQ(key->count(), 16) << "the box itself offers keys up to 15";
    window.reset();
    defaultMachine().closeGame();
}
