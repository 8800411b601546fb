// A minute of random input on the main window playing a copy of the demo, on the X server: keys,
// clicks, drags, menu items and whatever dialogs they open, from a fixed seed. The window must
// survive it, keep repainting, and write nothing outside the user data folder and the game's
// folder.
#include "ui/tests/windowfixture.h"

#include "base/errorlog.h"
#include "base/testsupport/scopedenv.h"
#include "machine/desktop/tooldialogs.h"
#include "machine/loader/loadgame.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <map>
#include <random>
#include <unistd.h>

namespace {

// What a folder holds: each file's path with its size and change time.
std::map<QString, QString> folderListing(const QString& root)
{
    // The map is ordered by absolute path, so two listings compare with a plain ==, and a file
    // added, removed, resized or rewritten makes them differ. Hidden files are included. Folders
    // have no entry of their own, so a new empty folder does not show.
    std::map<QString, QString> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        out[f.absoluteFilePath()] = QString::number(f.size()) + QLatin1Char(' ') +
                                    QString::number(f.lastModified().toMSecsSinceEpoch());
    }
    return out;
}

// Counts the paints of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints; the filter only counts.
        return false;
    }
};

// Flattens the menu tree depth first. The list is taken once while the program goes on running, so
// the entries are QPointers, which turn null when their action is deleted.
void collectActions(const QList<QAction*>& actions, std::vector<QPointer<QAction>>& out)
{
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        // An item that opens a submenu gives way to that submenu's items and is never triggered
        // itself.
        if (a->menu()) {
            collectActions(a->menu()->actions(), out);
            continue;
        }
        // Leaving the program ends the run; every other item is fair game.
        const QString name = a->objectName();
        if (name.startsWith(QLatin1String("Exit")))
            continue;
        out.emplace_back(a);
    }
}

} // namespace

TEST(RandomInput, KeysClicksDragsMenusAndDialogsLeaveTheWindowWorking)
{
    // A random Check For Updates must not ask the real update server.
    const testsupport::ScopedEnv noUpdates("VORN_UPDATE_URL", "");
    // atoi yields 0 for text that is not a number, so an unset, empty, zero, negative or
    // unreadable value falls back to 60 seconds.
    const char* secondsText = std::getenv("ZENDRY_RANDOM_INPUT_SECONDS");
    const int seconds = secondsText && std::atoi(secondsText) > 0 ? std::atoi(secondsText) : 60;
    installGameLoader();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The four folders share one root, so a single listing of the root at the end finds stray
    // writes. Home and cwd are there to catch them: a file in either fails the test.
    const QString home = root.filePath(QStringLiteral("home")), cwd = root.filePath(QStringLiteral("cwd")),
                  userData = root.filePath(QStringLiteral("userdata")),
                  gameFolder = root.filePath(QStringLiteral("game"));
    for (const QString& f : {home, cwd, userData, gameFolder})
        ASSERT_TRUE(QDir().mkpath(f));
    // The game is a copy of the demo; the demo in the build tree must stay as it is.
    const QString demoFolder = QFileInfo(QStringLiteral(ZENDRY_DEMO_GAME)).absolutePath();
    // Taken before the window exists, to be compared with a second listing after it is gone.
    const auto demoBefore = folderListing(demoFolder);
    for (const QFileInfo& f : QDir(demoFolder).entryInfoList(QDir::Files))
        ASSERT_TRUE(QFile::copy(f.absoluteFilePath(), gameFolder + QLatin1Char('/') + f.fileName()));
    const QString game =
        gameFolder + QLatin1Char('/') + QFileInfo(QStringLiteral(ZENDRY_DEMO_GAME)).fileName();

    const std::pair<const char*, QString> environment[] = {
        {"HOME", home},
        {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
        {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
        {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
        {"VORN_USER_DATA_DIR", userData},
    };
    // The vector holds the settings until the test returns, so they cover the window's whole life,
    // its destruction included.
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> kept;
    for (const auto& [name, value] : environment) {
        kept.push_back(std::make_unique<testsupport::ScopedEnv>(name));
        kept.back()->set(value.toLocal8Bit().constData());
    }
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd));

    // The seed fixes the sequence of numbers but not the whole run: which widget a draw lands on
    // depends on what is open at that tick, and so on timing.
    std::mt19937 rng(20261218);
    auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
    // Gives 0 to n - 1. The remainder needs n above zero, which is why widths and heights go
    // through std::max(1, ...) before they get here.
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    {
        auto w = std::make_unique<MainWindow>(game.toLocal8Bit().constData(), nullptr);
        ASSERT_TRUE(w->mainCabinet->gameLoaded) << defaultMachine().lastLoadError();
        // Open dialogs answer a cancel or the game itself: a file chooser driven at random could
        // pick any file of the machine.
        w->fileDialog = [&, game](const QString&, const QString&, const QString&, bool save) {
            // Saving always gets the empty answer and, since || stops there, uses up no random
            // number. Opening gets it about 70 times in 100 and otherwise the copied game.
            return save || chance(70) ? QString() : game;
        };
        w->colourChooser = [](QColor&, const QString&) { return false; };
        // The tools' own choosers too: no real file or colour dialog opens.
        tooldialogs::dialogs().file = [&, game](QWidget*, const QString&, const QString&, const QString&,
                                                bool save) { return save || chance(70) ? QString() : game; };
        tooldialogs::dialogs().files = [](QWidget*, const QString&, const QString&, const QString&) {
            return QStringList();
        };
        tooldialogs::dialogs().folder = [](QWidget*, const QString&, const QString&) { return QString(); };
        tooldialogs::dialogs().colour = [](QWidget*, QColor&, const QString&) { return false; };
        tooldialogs::dialogs().font = [](QWidget*, QFont&, const QString&) { return false; };
        PaintCounter paints;
        w->mainCabinet->installEventFilter(&paints);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));

        std::vector<QPointer<QAction>> actions;
        collectActions(w->menuBar()->actions(), actions);
        ASSERT_FALSE(actions.empty());
        static const int kKeys[] = {
            Qt::Key_1,     Qt::Key_2,      Qt::Key_3,     Qt::Key_4,   Qt::Key_Space, Qt::Key_Escape,
            Qt::Key_Tab,   Qt::Key_Left,   Qt::Key_Right, Qt::Key_Up,  Qt::Key_Down,  Qt::Key_Plus,
            Qt::Key_Minus, Qt::Key_Return, Qt::Key_F1,    Qt::Key_F2,  Qt::Key_F3,    Qt::Key_F5,
            Qt::Key_F8,    Qt::Key_F9,     Qt::Key_F10,   Qt::Key_F11, Qt::Key_F12,   Qt::Key_E,
            Qt::Key_R,     Qt::Key_S,      Qt::Key_M,     Qt::Key_Y,   Qt::Key_A,     Qt::Key_Delete};
        // The repeats are weights: three draws in seven press the bare key, and each of the four
        // modifiers gets one in seven.
        static const Qt::KeyboardModifiers kMods[] = {Qt::NoModifier,      Qt::NoModifier,    Qt::NoModifier,
                                                      Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier,
                                                      Qt::KeypadModifier};
        int steps = 0, menus = 0, dialogsClosed = 0;
        QTimer driver;
        QElapsedTimer modalSince;
        // A tick only chooses the input and posts it with a zero timer. An action that opens a
        // modal dialog may stay in that dialog's own event loop, and Qt does not fire a timer
        // again while its slot is still running. Acting right here would therefore silence the
        // driver just when the dialog needs input and closing.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            ++steps;
            QWidget* modal = QApplication::activeModalWidget();
            QWidget* popup = QApplication::activePopupWidget();
            // The clock measures how long ticks have seen a modal widget without a break, not the
            // age of one dialog: a dialog that follows another between two ticks inherits its
            // time.
            if (!modal)
                modalSince.invalidate();
            else if (!modalSince.isValid())
                modalSince.start();
            // A dialog or menu gets some input of its own, then is closed: the run goes on.
            if (QWidget* top = popup ? popup : modal) {
                // At 35 in 100 per tick a dialog is first told to close after about three ticks on
                // average. One that is still there after 1500 ms is told so on every tick.
                const bool stale = modalSince.isValid() && modalSince.elapsed() > 1500;
                if (stale || chance(35)) {
                    QPointer<QWidget> t(top);
                    QTimer::singleShot(0, [t, stale] {
                        if (!t)
                            return;
                        // Reject ends a stale dialog that swallows Escape. A popup on top of a
                        // stale dialog is not a QDialog, so it gets Escape first and the dialog's
                        // turn comes once the popup has gone.
                        if (auto* d = qobject_cast<QDialog*>(t.data()); d && stale)
                            d->reject();
                        else
                            QTest::keyClick(t, Qt::Key_Escape);
                    });
                    // Counts the tries, popups included, so a dialog that needs several adds
                    // several.
                    ++dialogsClosed;
                    return;
                }
            }
            QWidget* target = popup ? popup : modal ? modal : static_cast<QWidget*>(w->mainCabinet);
            // The main window may have been closed by an earlier input. The tick still counts as a
            // step, and the waiting loop below shows the window again.
            if (!target->isVisible())
                return;
            QPointer<QWidget> t(target);
            const QPoint at(pick(std::max(1, target->width())), pick(std::max(1, target->height())));
            // Out of 100: 0 to 39 is a key, 40 to 69 a click, 70 to 84 a drag, 85 to 99 a menu
            // item. The last share does nothing while a dialog or popup is open.
            const int kind = pick(100);
            if (kind < 40) {
                const int key = kKeys[pick(static_cast<int>(std::size(kKeys)))];
                const Qt::KeyboardModifiers mods = kMods[pick(static_cast<int>(std::size(kMods)))];
                QTimer::singleShot(0, [t, key, mods] {
                    if (!t)
                        return;
                    // Keys go to the child that has the focus, such as an edit field in a dialog,
                    // and to the target itself when none has.
                    QWidget* to = t->focusWidget() ? t->focusWidget() : t.data();
                    QTest::keyClick(to, static_cast<Qt::Key>(key), mods);
                });
            } else if (kind < 70) {
                const Qt::MouseButton button = chance(80) ? Qt::LeftButton : Qt::RightButton;
                const Qt::KeyboardModifiers mods = chance(85) ? Qt::NoModifier : Qt::ShiftModifier;
                QTimer::singleShot(0, [t, at, button, mods] {
                    if (t)
                        QTest::mouseClick(t, button, mods, at);
                });
            } else if (kind < 85) {
                const QPoint to(pick(std::max(1, target->width())), pick(std::max(1, target->height())));
                QTimer::singleShot(0, [t, at, to] {
                    if (!t)
                        return;
                    QTest::mousePress(t, Qt::LeftButton, Qt::NoModifier, at);
                    // A press or move can delete the widget through its handlers, so t is tested
                    // before each event. From (10, 10) to (50, 30) the moves go to (20, 15), (30,
                    // 20), (40, 25) and (50, 30).
                    for (int i = 1; i <= 4 && t; ++i)
                        QTest::mouseMove(t, at + (to - at) * i / 4);
                    if (t)
                        QTest::mouseRelease(t, Qt::LeftButton, Qt::NoModifier, to);
                });
            } else if (!modal && !popup) {
                QPointer<QAction> a =
                    actions[static_cast<std::size_t>(pick(static_cast<int>(actions.size())))];
                // Counts the picks, even when the action turns out to be disabled or deleted by
                // the time it would run.
                ++menus;
                QTimer::singleShot(0, [a] {
                    if (a && a->isEnabled())
                        a->trigger();
                });
            }
        });
        // At best 50 ticks a second. The check at the end asks for more than 10, which leaves room
        // for slow actions that hold up the event loop.
        driver.start(20);

        int silentSeconds = 0;
        QElapsedTimer run;
        run.start();
        while (run.elapsed() < seconds * 1000LL) {
            const int before = paints.paints;
            // The posted input runs inside this wait. A modal dialog's own loop nests in it, so
            // one round can last longer than a second.
            QTest::qWait(1000);
            // A random close may have shut the window: it is opened again, and that second
            // does not count.
            if (!w->isVisible()) {
                w->show();
                continue;
            }
            if (paints.paints == before)
                ++silentSeconds;
        }
        driver.stop();
        // Whatever is still open is closed before the window goes.
        for (int i = 0; i < 20 && (QApplication::activeModalWidget() || QApplication::activePopupWidget());
             ++i) {
            // The popup goes first because it lies over any dialog. Twenty rounds of 50 ms bound
            // the clean-up to about a second of waiting, so a widget that refuses to close cannot
            // hang the test.
            if (QWidget* p = QApplication::activePopupWidget())
                p->close();
            else if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->reject();
            else if (QWidget* m = QApplication::activeModalWidget())
                m->close();
            QTest::qWait(50);
        }
        EXPECT_EQ(silentSeconds, 0) << "seconds without a repaint of the machine front";
        EXPECT_GT(steps, seconds * 10) << "the input came too seldom to mean anything";
        EXPECT_GT(menus, 0);
        std::printf("[random input] %d steps, %d menu items, %d dialogs closed, %d paints\n", steps, menus,
                    dialogsClosed, paints.paints);
        w->mainCabinet->removeEventFilter(&paints);
        w.reset();
        // The choosers outlive this test, and two of them hold chance by reference, a local
        // variable here. They are dropped once the window that could call them is gone.
        tooldialogs::dialogs() = {};
        defaultMachine().closeGame();
    }
    // Leaves the temporary folder before root removes it at the end of the test.
    QDir::setCurrent(oldCwd);
    // Written only inside the user data folder and the game's folder.
    for (const auto& [path, stamp] : folderListing(root.path())) {
        // The slash keeps a sibling whose name merely begins the same, such as userdata2, from
        // passing.
        EXPECT_TRUE(path.startsWith(userData + QLatin1Char('/')) ||
                    path.startsWith(gameFolder + QLatin1Char('/')))
            << "written outside: " << qPrintable(path);
    }
    EXPECT_EQ(folderListing(demoFolder), demoBefore) << "the demo in the build tree was changed";
}
