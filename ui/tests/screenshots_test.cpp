// Screenshots of the machine front and the reminder to take one.
#include "machine/host/generalsettings.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs the test in a folder of its own and goes back afterwards.
struct InFolder {
    QString before = QDir::currentPath();
    explicit InFolder(const std::string& folder) { QDir::setCurrent(QString::fromStdString(folder)); }
    ~InFolder() { QDir::setCurrent(before); }
};

struct ReminderSetting {
    explicit ReminderSetting(int on) { vorn::writeSettingInt("SnapShotReminders", on); }
    ~ReminderSetting() { vorn::writeSettingInt("SnapShotReminders", 0); }
};

} // namespace

TEST(WindowScreenshots, NumberedPicturesWithABlackFrameBesideTheGame)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    const QString folder = QString::fromStdString(rw.game.dir.path());
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        const QString written = w.takeScreenshot();
        EXPECT_EQ(written, folder + QStringLiteral("/rig_%1.jpg").arg(n));
        QImage picture(written);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(202, 152));
        for (QPoint corner : {QPoint(0, 0), QPoint(201, 151), QPoint(0, 151), QPoint(201, 0)})
            EXPECT_LT(qGray(picture.pixel(corner)), 40) << corner.x() << "," << corner.y();
    }
}

TEST(WindowScreenshots, WithoutAGameTheyGoIntoTheCurrentFolder)
{
    testsupport::TempDir dir;
    InFolder in(dir.path());
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.mainCabinet->newLayout(40, 30);
    EXPECT_EQ(w.takeScreenshot(), QStringLiteral("screenshot_1.jpg"));
    EXPECT_EQ(w.takeScreenshot(), QStringLiteral("screenshot_2.jpg"));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir.file("screenshot_2.jpg"))));
    EXPECT_EQ(QImage(QString::fromStdString(dir.file("screenshot_1.jpg"))).size(), QSize(42, 32));
}

TEST(WindowScreenshots, AFailedSaveIsToldInTheStatusBar)
{
    testsupport::TempDir dir;
    const std::string gone = dir.file("gone");
    std::filesystem::create_directory(gone);
    InFolder in(gone);
    // The folder vanishes under the program: nothing can be written there any more.
    std::filesystem::remove(gone);
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.mainCabinet->newLayout(40, 30);
    w.lastStatusText.clear();
    EXPECT_TRUE(w.takeScreenshot().isEmpty());
    EXPECT_TRUE(w.lastStatusText.startsWith(QStringLiteral("The screenshot could not be saved")))
        << w.lastStatusText.toStdString();
    // A front without a size writes nothing and says nothing.
    w.mainCabinet->layoutWidth = 0;
    w.lastStatusText.clear();
    EXPECT_TRUE(w.takeScreenshot().isEmpty());
    EXPECT_TRUE(w.lastStatusText.isEmpty());
}

TEST(WindowScreenshots, ReminderArmsAtLoadOnlyWhenAsked)
{
    for (int on : {1, 0}) {
        SCOPED_TRACE(on);
        ReminderSetting setting(on);
        windowtest::RigWindow rw;
        MainWindow& w = *rw.window;
        ASSERT_TRUE(w.mainCabinet->loadGame(rw.game.game, false));
        ASSERT_TRUE(w.snapReminderTimer);
        EXPECT_EQ(w.snapReminderTimer->isActive(), on == 1);
        if (on) {
            EXPECT_EQ(w.snapReminderTimer->interval(), 3000);
            // Another load within the three seconds starts them again: one reminder at most.
            vorn::writeSettingInt("SnapShotReminders", 0);
            ASSERT_TRUE(w.mainCabinet->loadGame(rw.game.game, false));
            EXPECT_FALSE(w.snapReminderTimer->isActive()) << "the first load's reminder is cancelled";
        }
    }
}

TEST(WindowScreenshots, ReminderOnlyWithoutAPictureAndItsKeys)
{
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    const std::string png = rw.game.dir.file("rig.png");
    QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(png));
    w.snapReminder();
    EXPECT_FALSE(w.snapshotForm) << "the game has a picture";
    std::filesystem::remove(png);

    w.snapReminder();
    ASSERT_TRUE(w.snapshotForm);
    QPointer<QWidget> window = w.snapshotForm->window.data();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Other keys leave it; Space in the main window closes it.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(window, &other);
    EXPECT_TRUE(w.snapshotForm);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    w.handleKeyPress(&space);
    EXPECT_FALSE(w.snapshotForm);
    windowtest::settle();
    EXPECT_FALSE(window);

    // F6 in the reminder closes it, then draws a random game on the next turn.
    w.snapReminder();
    ASSERT_TRUE(w.snapshotForm);
    w.lastStatusText.clear();
    QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    QApplication::sendEvent(w.snapshotForm->window, &f6);
    EXPECT_FALSE(w.snapshotForm);
    windowtest::settle();
    EXPECT_EQ(w.lastStatusText, QStringLiteral("Random Game is not available in this version"));

    // Yes writes a picture and closes it.
    w.snapReminder();
    ASSERT_TRUE(w.snapshotForm);
    auto* yes = qobject_cast<QAbstractButton*>(w.snapshotForm->find(QStringLiteral("Yes")));
    ASSERT_TRUE(yes);
    yes->click();
    EXPECT_FALSE(w.snapshotForm);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(rw.game.dir.file("rig_1.jpg"))));
    windowtest::settle();

    // Closed from its frame it goes on the next turn.
    std::filesystem::remove(rw.game.dir.file("rig_1.jpg"));
    w.snapReminder();
    ASSERT_TRUE(w.snapshotForm);
    QPointer<QWidget> framed = w.snapshotForm->window.data();
    framed->close();
    EXPECT_TRUE(w.snapshotForm) << "not inside the close";
    windowtest::settle();
    EXPECT_FALSE(w.snapshotForm);
    EXPECT_FALSE(framed);
}
