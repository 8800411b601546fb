// The port settings dialog and the preferences form on the X server, run from the main window's
// menus: what the screen shows of each is the dialog as it draws itself (the reference picture,
// made by the test from the same widgets), every caption fits its control, and the dialog lies on
// the screen. The pictures are kept beside the test's working folder for a look.
#include "ui/tests/badgamefiles.h"
#include "ui/tests/windowfixture.h"
#include "x11server.h"

#include "devices/cctalk.h"
#include "machine/host/generalsettings.h"
#include "machine/loader/loadgame.h"
#include "ui/tools/configdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdlib>
#include <functional>

namespace {

// The screen's picture of the dialog against its own drawing; the pictures are saved as name.
void compareWithScreen(QDialog* dialog, const QString& name)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->repaint();
    QTest::qWait(100);
    const QImage screen =
        dialog->screen()->grabWindow(dialog->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage reference = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(name + QStringLiteral("_screen.png")));
    reference.save(QDir::current().filePath(name + QStringLiteral("_reference.png")));
    ASSERT_EQ(reference.size(), screen.size());
    QPoint first(-1, -1);
    const int differ = x11test::differingPixels(screen, reference, &first);
    EXPECT_LE(differ, screen.width() * screen.height() / 1000)
        << differ << " pixels differ, the first at " << first.x() << ", " << first.y();
    EXPECT_TRUE(x11test::screenRect().contains(dialog->frameGeometry()));
}

// Every check box, button and label of the dialog shows its whole text.
void captionsFit(QDialog* dialog)
{
    for (QLabel* l : dialog->findChildren<QLabel*>()) {
        if (l->text().isEmpty() || !l->isVisibleTo(dialog) || l->wordWrap() || l->text().contains(u'\n'))
            continue;
        SCOPED_TRACE(l->objectName().toStdString() + " " + l->text().toStdString());
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
    }
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->text().isEmpty() || !b->isVisibleTo(dialog))
            continue;
        SCOPED_TRACE(b->objectName().toStdString() + " " + b->text().toStdString());
        EXPECT_GE(b->width(), b->sizeHint().width() - 2);
    }
}

void runFromMenu(QAction* item, const std::function<void(QDialog*)>& look)
{
    ASSERT_NE(item, nullptr);
    bool looked = false;
    QTimer::singleShot(0, [&looked, look] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        look(dialog);
        looked = true;
        dialog->reject();
    });
    item->trigger();
    EXPECT_TRUE(looked);
}

} // namespace

TEST(SettingsDialogs, PortSettingsOnTheScreen)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    runFromMenu(w.findChild<QAction*>(QStringLiteral("PortSettings")), [](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Configuration"));
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("PortPages"));
        ASSERT_NE(tabs, nullptr);
        const char* names[] = {"port_game", "port_dips", "port_sound"};
        for (int i = 0; i < tabs->count() && i < 3; ++i) {
            SCOPED_TRACE(names[i]);
            tabs->setCurrentIndex(i);
            compareWithScreen(dialog, QLatin1String(names[i]));
            captionsFit(dialog);
        }
        // The rig's board reads no DIP switch: the page says so, readable on the screen.
        tabs->setCurrentIndex(1);
        auto* none = dialog->findChild<QLabel*>(QStringLiteral("PortNoDips"));
        ASSERT_NE(none, nullptr);
        EXPECT_TRUE(none->isVisible());
        EXPECT_GE(none->width(), none->sizeHint().width());
    });
}

TEST(SettingsDialogs, DemosDipBanksAndACcTalkBusOnTheScreen)
{
    installGameLoader();
    badgames::DemoCopy demo;
    windowtest::Boxes boxes;
    {
        MainWindow w(demo.game.toLocal8Bit().constData(), nullptr, boxes.neighbours());
        ASSERT_TRUE(w.mainCabinet->gameLoaded) << defaultMachine().lastLoadError();
        Z20CcTalkBus bus;
        defaultMachine().ccTalkBus = &bus;
        bus.trustedMask = 0b0110;
        w.resize(900, 700);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        runFromMenu(w.findChild<QAction*>(QStringLiteral("PortSettings")), [](QDialog* dialog) {
            auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("PortPages"));
            ASSERT_NE(tabs, nullptr);
            ASSERT_EQ(tabs->count(), 4);
            tabs->setCurrentIndex(1);
            compareWithScreen(dialog, QStringLiteral("port_demo_dips"));
            captionsFit(dialog);
            // Bank 2 below bank 1, each with its eight switches in a row.
            auto* bank1 = dialog->findChild<QGroupBox*>(QStringLiteral("PortDipBank1"));
            auto* bank2 = dialog->findChild<QGroupBox*>(QStringLiteral("PortDipBank2"));
            ASSERT_TRUE(bank1 && bank2);
            EXPECT_GE(bank2->geometry().top(), bank1->geometry().bottom());
            for (int s = 2; s <= 8; ++s) {
                QWidget* left = dialog->findChild<QWidget*>(QStringLiteral("PortDip1_%1").arg(s - 1));
                QWidget* right = dialog->findChild<QWidget*>(QStringLiteral("PortDip1_%1").arg(s));
                EXPECT_GT(right->geometry().left(), left->geometry().right());
            }
            tabs->setCurrentIndex(3);
            compareWithScreen(dialog, QStringLiteral("port_cctalk"));
            captionsFit(dialog);
        });
        defaultMachine().ccTalkBus = nullptr;
    }
    defaultMachine().closeGame();
}

TEST(SettingsDialogs, PreferencesOnTheScreen)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    runFromMenu(
        qobject_cast<QAction*>(w.mainForm->find(QStringLiteral("Preferences1"))), [](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Preferences"));
            compareWithScreen(dialog, QStringLiteral("preferences"));
            captionsFit(dialog);
            // No group's controls reach past its frame.
            for (QGroupBox* g : dialog->findChildren<QGroupBox*>())
                for (QWidget* child : g->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                    SCOPED_TRACE(child->objectName().toStdString());
                    EXPECT_TRUE(g->rect().contains(child->geometry()));
                }
            auto* counter = dialog->findChild<QLabel*>(QStringLiteral("Counter"));
            ASSERT_NE(counter, nullptr);
            EXPECT_NE(counter->text(), QStringLiteral("0")) << "shown when the form shows";
        });
}
