// The game configuration window as the main window runs it from its "Configuration" item, on a
// copy of the demo game (an MPU4 board): made once and kept, filled again only while hidden,
// following design mode and the back door, and a stored option reaching the machine after the
// layout is saved and the game loaded again through the real loader.
#include "badgamefiles.h"
#include "windowfixture.h"

#include "forms/inputs.h"
#include "layout/layout.h"
#include "machine/loader/loadgame.h"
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

struct ConfigWindow {
    badgames::DemoCopy demo;
    windowtest::Boxes boxes;
    std::unique_ptr<MainWindow> window;
    ConfigWindow()
    {
        installGameLoader();
        window =
            std::make_unique<MainWindow>(demo.game.toLocal8Bit().constData(), nullptr, boxes.neighbours());
        EXPECT_TRUE(window->mainCabinet->gameLoaded) << defaultMachine().lastLoadError();
    }
    ~ConfigWindow()
    {
        window.reset();
        defaultMachine().closeGame();
    }
    void open()
    {
        auto* item = window->findChild<QAction*>(QStringLiteral("Configuration"));
        ASSERT_NE(item, nullptr);
        item->trigger();
        QCoreApplication::processEvents();
    }
    ConfigForm& form() const { return *window->configForm; }
    template <class T> T* get(const char* name) const
    {
        T* w = qobject_cast<T*>(window->configForm->form->find(QLatin1String(name)));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QAbstractButton* door() const
    {
        return qobject_cast<QAbstractButton*>(window->mainForm->find(QStringLiteral("BackDoor")));
    }
};

} // namespace

TEST(ConfigFormWindow, MadeOnceFilledAgainOnlyWhileHidden)
{
    ConfigWindow w;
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
    EXPECT_EQ(w.get<QLineEdit>("TGameName")->text(), QStringLiteral("Demo"));
    EXPECT_EQ(bar->currentIndex(), 0);
    EXPECT_FALSE(w.window->layoutEdited) << "filling marks nothing edited";
}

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
    ASSERT_EQ(defaultMachine().gameAttribute(0), 0) << "the demo's reels";
    w.window->setEditMode(true);
    w.open();
    auto* reels = w.get<QComboBox>("ReelsType");
    ASSERT_NE(reels, nullptr);
    reels->setCurrentIndex(2);
    Q_EMIT reels->activated(2);
    EXPECT_EQ(w.window->mainCabinet->layout.headerInt(6, -1), 2);
    EXPECT_TRUE(w.window->layoutEdited);
    EXPECT_EQ(defaultMachine().gameAttribute(0), 0) << "the running machine keeps its reels";

    const std::string layoutFile = w.window->mainCabinet->layoutPath;
    ASSERT_FALSE(layoutFile.empty());
    ASSERT_TRUE(w.window->saveLayoutTo(QString::fromLocal8Bit(layoutFile.c_str())));
    w.window->setEditMode(false);
    ASSERT_TRUE(w.window->loadGameFile(w.demo.game.toLocal8Bit().toStdString(), false))
        << defaultMachine().lastLoadError();
    EXPECT_EQ(defaultMachine().gameAttribute(0), 2);
    w.form().window()->close();
    w.open();
    EXPECT_EQ(dfm::controlIndex(w.get<QComboBox>("ReelsType")), 2);
}
