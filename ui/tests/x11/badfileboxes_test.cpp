// The window on the X server told of game files that are no good: each spoiled file of the
// demo's copy, loaded as the user does, brings up a real message box on the screen whose text
// names what is wrong. The boxes are the window's own (none is replaced by the test); the test
// reads each one once it is on the screen and closes it.
#include "ui/tests/windowfixture.h"
#include "x11server.h"

#include "machine/loader/loadgame.h"
#include "machine/state/savestates.h"
#include "ui/tests/badgamefiles.h"

#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

namespace {

// Every message box the application shows, modal or not, read once it is exposed on the screen
// and then closed.
class BoxReader {
public:
    BoxReader()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { take(); });
        timer_.start();
    }
    QString all() const { return texts_.join(QLatin1Char('\n')); }
    bool has(const QString& part) const { return all().contains(part); }
    int count() const { return static_cast<int>(texts_.size()); }

private:
    void take()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed())
                continue;
            // The whole box on the screen, so that the user can read it.
            EXPECT_TRUE(x11test::screenRect().contains(box->frameGeometry()))
                << qPrintable(box->text()) << " at " << box->frameGeometry().x() << ", "
                << box->frameGeometry().y();
            texts_ << box->windowTitle() + QStringLiteral(": ") + box->text();
            box->done(QMessageBox::Ok);
        }
    }
    QTimer timer_;
    QStringList texts_;
};

// The window as the user meets it: shown on the screen, its boxes its own; the file dialog and
// the question before leaving a game are answered by the test.
struct ShownWindow {
    std::unique_ptr<MainWindow> w;
    explicit ShownWindow(const QString& game = {})
    {
        installGameLoader();
        installSaveStates();
        const QByteArray path = game.toLocal8Bit();
        w = std::make_unique<MainWindow>(game.isEmpty() ? nullptr : path.constData(), nullptr);
        w->messageBox = [](int, const QString&, const QString&, int, int) { return int(QMessageBox::No); };
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    ~ShownWindow()
    {
        w.reset();
        defaultMachine().closeGame();
    }
};

} // namespace

TEST(BadFileBoxes, EachSpoiledGameFileIsToldInABoxOnTheScreen)
{
    badgames::DemoCopy demo;
    ASSERT_FALSE(demo.romName().isEmpty());
    QTemporaryDir outside;
    for (const badgames::Case& c : badgames::spoiledGames(demo, outside)) {
        SCOPED_TRACE(c.name);
        ShownWindow win;
        BoxReader boxes;
        win.w->fileDialog = [&c](const QString&, const QString&, const QString&, bool) { return c.game; };
        win.w->loadGameClick();
        EXPECT_TRUE(x11test::waitFor([&] { return boxes.has(c.told); })) << qPrintable(boxes.all());
    }
}

TEST(BadFileBoxes, ADamagedSnapshotOfTheGameOnTheCommandLineIsToldInABox)
{
    badgames::DemoCopy demo;
    const badgames::Case snapshot = badgames::damagedSnapshot(demo);
    BoxReader boxes;
    ShownWindow win(snapshot.game);
    EXPECT_TRUE(x11test::waitFor([&] { return boxes.has(snapshot.told); })) << qPrintable(boxes.all());
    EXPECT_TRUE(boxes.has(QStringLiteral("kept as mpu4demo.gam.qsnap.unused"))) << qPrintable(boxes.all());
}
