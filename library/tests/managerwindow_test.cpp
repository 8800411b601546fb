// The Game Manager's window: built over the fixture store, its settings read and written, the
// hand-moved splitters, the Pause box and closing without ending the program.
#include "library/tests/managerwindowfixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace librarytest;
using namespace managertest;
using namespace gamemgr;

namespace {

// Finds a control of the form by its name. Null comes back when there is no form, when the name is
// not found and when the object found is no widget, so a caller has to allow for it. The
// isWidgetType test is what makes the static_cast valid.
QWidget* named(Manager::Impl& impl, const char* name)
{
    QObject* o = impl.form ? impl.form->find(QString::fromLatin1(name)) : nullptr;
    return o && o->isWidgetType() ? static_cast<QWidget*>(o) : nullptr;
}

// Presses a splitter, moves it by (dx, dy) and lets go, as the user drags it.
void dragBy(QWidget* splitter, int dx, int dy)
{
    // The drag starts at the centre, so the press lands on the splitter whatever its size. The
    // move and the release are both given relative to that point.
    const QPoint at(splitter->width() / 2, splitter->height() / 2);
    QTest::mousePress(splitter, Qt::LeftButton, Qt::NoModifier, at);
    // Built by hand so that the move carries the left button as held down, and a global position
    // that agrees with the local one. With dx or dy of 5000 both lie far outside the splitter.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(dx, dy)),
                     QPointF(splitter->mapToGlobal(at + QPoint(dx, dy))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    // sendEvent delivers the move before it returns, so the release below cannot overtake it.
    QCoreApplication::sendEvent(splitter, &move);
    QTest::mouseRelease(splitter, Qt::LeftButton, Qt::NoModifier, at + QPoint(dx, dy));
}

} // namespace

TEST(ManagerWindow, BuiltOverTheFixtureStore)
{
    WindowEnv env;
    TestManager m;
    loadGames(m, env, fixtureGames());
    Manager::Impl& impl = m.impl();
    QWidget* w = m->window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("ManagerWindow"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Game Manager"));
    // Qt may end the program when the last window that has this attribute closes. With it off,
    // closing the manager cannot be taken for the end of the run.
    EXPECT_FALSE(w->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    m->show();
    EXPECT_TRUE(m->isVisible());
    ASSERT_TRUE(impl.list && impl.statusBar && impl.managerTab && impl.gamePreview && impl.frozen);
    EXPECT_TRUE(impl.list->isVisible()) << "the first fill shows the list";
    EXPECT_EQ(impl.list->columnCount(), 15);
    const QStringList titles = {"Game Name",    "Rating",    "Version", "Tech",        "Played",
                                "Total In",     "Total Out", "%",       "WIP",         "DX",
                                "Multi Player", "Lo Tech",   "Tags",    "Last Played", "Status"};
    for (int c = 0; c < 15; ++c)
        EXPECT_EQ(impl.list->headerItem()->text(c), titles[c]);
    // Of the twelve games, Charlie Work and Hotel Tinker are WIPs, and Delta Broken and Lima Stub
    // lack a ROM entry. That leaves eight; Echo Slave is among them, since being a slave does not
    // drop a game here.
    EXPECT_EQ(rowNames(*impl.list).size(), 8) << "the complete runners";
    // The hint is -1 for a row that does not exist, so this check needs the filled list from
    // above.
    EXPECT_EQ(impl.list->sizeHintForRow(0), 17);
    EXPECT_EQ(impl.panel1->width(), 310);
    EXPECT_EQ(impl.panel2->height(), 118);
    EXPECT_EQ(impl.statusBar->height(), 19);
    EXPECT_EQ(impl.managerTab->count(), 4);
    EXPECT_EQ(impl.managerTab->tabText(0), QStringLiteral("Game"));
    auto* bar = w->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QStringList menus;
    for (QAction* a : bar->actions())
        menus << a->text();
    // Comparing whole lists checks the order and the absence of further entries as well as the
    // texts.
    EXPECT_EQ(menus, (QStringList{"Run Game", "Add/Edit Notes", "Find", "Filter", "View", "Database", "Tools",
                                  "Exit"}));
    // The details panel starts empty and the filter window is a stay-on-top tool window.
    EXPECT_EQ(qobject_cast<QLabel*>(named(impl, "Name"))->text(), QString());
    ASSERT_TRUE(impl.filterForm && impl.filterForm->window);
    EXPECT_EQ(impl.filterForm->window->windowTitle(), QStringLiteral("Filters"));
    EXPECT_TRUE(impl.filterForm->window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(impl.filterForm->window->size(), QSize(394, 553));
    m->hide();
    EXPECT_FALSE(m->isVisible());
}

TEST(ManagerWindow, ExitAndCloseReturnToTheMainWindowWithoutEndingTheProgram)
{
    WindowEnv env;
    TestManager m;
    loadGames(m, env, fixtureGames());
    int back = 0;
    // The test takes the place of the main window: the count shows that each way out reaches
    // host.back exactly once, and the callback hides the manager as part of the return.
    m->host.back = [&] {
        ++back;
        m->hide();
    };
    m->show();
    // Set up before the close, because a spy records just the signals emitted while it exists.
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    m->window()->close();
    EXPECT_EQ(back, 1);
    EXPECT_FALSE(m->isVisible());
    EXPECT_EQ(lastClosed.count(), 0) << "closing the manager does not end the program";
    EXPECT_NE(m->window(), nullptr) << "it is hidden, not deleted";

    m->show();
    Manager::Impl& impl = m.impl();
    impl.list->setFocus();
    // The key press goes to the list itself, so it is the list's own key handling that has to lead
    // to host.back, not a menu.
    QTest::keyClick(impl.list, Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(back, 2) << "F4 in the list leaves the manager";
    m->show();
    QAction* exit = nullptr;
    for (QAction* a : m->window()->findChild<QMenuBar*>()->actions())
        if (a->text() == QLatin1String("Exit"))
            exit = a;
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    EXPECT_EQ(back, 3);
    // Find opens its dialog over the window; cancelling it leaves the manager where it was.
    bool found = false;
    // Find runs modally, so trigger() does not return until its dialog is closed. The timer ticks
    // inside the dialog's event loop, notes the title and rejects the dialog; without it the test
    // would hang there. While no modal window is up, the cast gives null and the tick does
    // nothing.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            found = d->windowTitle() == QLatin1String("Find");
            d->reject();
        }
    });
    closer.start();
    for (QAction* a : m->window()->findChild<QMenuBar*>()->actions())
        if (a->text() == QLatin1String("Find"))
            a->trigger();
    // Stopped as soon as the trigger has returned, so that it cannot reject a later dialog.
    closer.stop();
    EXPECT_TRUE(found);
    EXPECT_EQ(back, 3);
    EXPECT_TRUE(m.boxes.empty());
}

TEST(ManagerWindow, SettingsTable)
{
    // Asked of the running screen rather than written as a number, because the corner a lost
    // window moves to depends on the machine.
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    // One row of the table: the settings stored before the manager is made, and the layout
    // expected once it is shown. A key left out of the map stays unset, so its default applies.
    struct Case {
        const char* what;
        std::map<std::string, QString> settings;
        int panel1, panel2;
        QPoint topLeft;          // (-1, -1): not checked
        QSize size;              // the frame's size; invalid: not checked
        bool clientSize = false; // size is the client's
    };
    // The off-screen window would span -5000 to -4700 across, which meets no screen; its place
    // changes but its size of 300 by 200 is kept. A width of 100 stays 100 and a height of -4
    // becomes 100; that row alone compares the client area. " 200 " is read as 200 despite its
    // blanks, while "abc" falls back to 118.
    const Case cases[] = {
        {"the defaults", {}, 310, 118, QPoint(50, 50), QSize(800, 600)},
        {"a details panel higher than 118 is 118", {{"ManagerS2", "200"}}, 310, 118, {-1, -1}, {}},
        {"a picture panel of 0 is 1 wide", {{"ManagerS1", "0"}, {"ManagerS2", "40"}}, 1, 40, {-1, -1}, {}},
        {"a place on no screen moves to the primary screen",
         {{"ManagerLeft", "-5000"},
          {"ManagerTop", "-5000"},
          {"ManagerWidth", "300"},
          {"ManagerHeight", "200"}},
         310,
         118,
         primary.topLeft(),
         QSize(300, 200)},
        {"sizes of 100 or less become 100",
         {{"ManagerLeft", "10"}, {"ManagerTop", "20"}, {"ManagerWidth", "100"}, {"ManagerHeight", "-4"}},
         310,
         118,
         QPoint(10, 20),
         QSize(100, 100),
         true},
        {"numbers with blanks and no numbers",
         {{"ManagerS1", " 200 "}, {"ManagerS2", "abc"}},
         200,
         118,
         {-1, -1},
         {}},
    };
    for (const Case& c : cases) {
        // Made anew for each case: its constructor and destructor clear the window's keys, so no
        // case sees the settings of the one before. It has to come before setSetting, or it would
        // wipe the values just stored.
        WindowEnv env;
        for (const auto& [k, v] : c.settings)
            setSetting(k.c_str(), v);
        TestManager m;
        Manager::Impl& impl = m.impl();
        m->show();
        EXPECT_EQ(impl.panel1->width(), c.panel1) << c.what;
        EXPECT_EQ(impl.panel2->height(), c.panel2) << c.what;
        // The place is skipped only when both coordinates are -1, so a place with a single -1
        // would still be compared.
        if (c.topLeft.x() != -1 || c.topLeft.y() != -1)
            EXPECT_EQ(m->window()->frameGeometry().topLeft(), c.topLeft) << c.what;
        if (c.size.isValid())
            EXPECT_EQ(c.clientSize ? m->window()->size() : m->window()->frameGeometry().size(), c.size)
                << c.what;
        m->hide();
    }
}

// Each block has its own scope, so the variables and settings of one environment are put back
// before the next is made.
TEST(ManagerWindow, MainFolderSettings)
{
    {
        // BrowseDir names the user folder and the variable names the games folder. As the two
        // differ, the result shows which of them was used.
        WindowEnv env(true);
        setSetting("BrowseDir", env.user);
        setSetting("AdditionalFolders", env.user + QStringLiteral(";") + env.games);
        TestManager m;
        EXPECT_EQ(m->mainFolder(), QDir::toNativeSeparators(QDir::cleanPath(env.games)))
            << "TAMB_MANAGER_FOLDER ignores BrowseDir";
        EXPECT_TRUE(m.impl().additionalFolders.isEmpty()) << "and AdditionalFolders";
    }
    {
        // The doubled semicolon leaves an empty part between the two folders. It is dropped, so
        // two entries remain, and the first keeps the trailing slash of env.user.
        WindowEnv env(false);
        setSetting("BrowseDir", env.games);
        setSetting("AdditionalFolders", env.user + QStringLiteral(";;") + env.games);
        TestManager m;
        EXPECT_EQ(m->mainFolder(), QDir::toNativeSeparators(QDir::cleanPath(env.games)));
        EXPECT_EQ(m.impl().additionalFolders, (QStringList{env.user, env.games}));
    }
    {
        // The folder "gone" is not created, which makes the setting point nowhere. cleanPath takes
        // the trailing slash off env.user for the comparison.
        WindowEnv env(false);
        setSetting("BrowseDir", env.games + QStringLiteral("/gone"));
        TestManager m;
        EXPECT_EQ(m->mainFolder(), QDir::toNativeSeparators(QDir::cleanPath(env.user)))
            << "a main folder that is gone gives the user data folder";
    }
}

// Three managers run one after another over the same settings: the first changes and saves them,
// the second reads them and saves again, and the third saves as a test run, which must leave them
// alone.
TEST(ManagerWindow, SavedSettingsReadBackTheSame)
{
    WindowEnv env;
    QMap<QString, QString> saved;
    QRect frame;
    {
        TestManager m;
        loadGames(m, env, fixtureGames());
        Manager::Impl& impl = m.impl();
        m->show();
        m->window()->move(40, 30);
        m->window()->resize(640, 400);
        // The last argument chooses the direction: true sets a width, false a height.
        setPanelExtent(impl.panel1, 250, true);
        setPanelExtent(impl.panel2, 90, false);
        // The list gives the column shown at each position. Position 0 shows column 3 and the last
        // two are swapped, hence ManagerColumn0 is 3 and ManagerColumn13 is 14 below.
        impl.applyColumnOrder({3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13});
        impl.list->setColumnWidth(6, 123);
        // The second call on the same column turns the direction round, which is why -1 is stored.
        impl.sortByColumn(6);
        impl.sortByColumn(6);
        impl.toggleFileNames();
        // Taken after the last change of the layout and while the window is still shown, so it is
        // the frame that saveSettings sees.
        frame = m->window()->frameGeometry();
        m->saveSettings();
        for (const QString& k : windowSettingKeys())
            saved[k] = storedSetting(k.toLatin1().constData());
        m->hide();
    }
    EXPECT_EQ(saved["ManagerS1"], QStringLiteral("250"));
    EXPECT_EQ(saved["ManagerS2"], QStringLiteral("90"));
    EXPECT_EQ(saved["ManagerColumn0"], QStringLiteral("3"));
    EXPECT_EQ(saved["ManagerColumn13"], QStringLiteral("14"));
    EXPECT_EQ(saved["ManagerColumnWidth6"], QStringLiteral("123"));
    EXPECT_EQ(saved["ManagerSortedColumnV19"], QStringLiteral("6"));
    EXPECT_EQ(saved["ManagerSortedDirection"], QStringLiteral("-1"));
    EXPECT_EQ(saved["UseFileNames"], QStringLiteral("1"));
    EXPECT_EQ(saved["ManagerLeft"], QString::number(frame.left()));
    EXPECT_EQ(saved["ManagerTop"], QString::number(frame.top()));
    EXPECT_EQ(saved["ManagerWidth"], QString::number(frame.width()));
    EXPECT_EQ(saved["ManagerHeight"], QString::number(frame.height()));
    {
        // No games are loaded into this manager, so what it shows here comes from the settings.
        TestManager again;
        Manager::Impl& impl = again.impl();
        again->show();
        EXPECT_EQ(impl.panel1->width(), 250);
        EXPECT_EQ(impl.panel2->height(), 90);
        EXPECT_EQ(impl.list->header()->logicalIndex(0), 3);
        EXPECT_EQ(impl.list->columnWidth(6), 123);
        EXPECT_EQ(impl.sortedColumn, 6);
        EXPECT_EQ(impl.sortDirection, -1);
        EXPECT_TRUE(impl.useFileNames);
        // Index 0 is the column's own number, not its place: after the reordering this column
        // stands second.
        EXPECT_EQ(impl.list->headerItem()->text(0), QStringLiteral("File Name"));
        EXPECT_EQ(again->window()->frameGeometry(), frame);
        // Saving without a change must give back the same values. A frame size stored as a client
        // size, for instance, would make the window grow or shrink from run to run.
        again->saveSettings();
        for (const QString& k : windowSettingKeys())
            EXPECT_EQ(storedSetting(k.toLatin1().constData()), saved[k]) << k.toStdString();
        again->hide();
    }
    {
        // A test run writes none of them.
        testsupport::ScopedEnv uitest("TAMB_UITEST", "1");
        TestManager quiet;
        quiet->show();
        // 111 differs from the stored 250, so a save that went through would show in the check
        // below.
        setPanelExtent(quiet.impl().panel1, 111, true);
        quiet->saveSettings();
        EXPECT_EQ(storedSetting("ManagerS1"), QStringLiteral("250"));
        quiet->hide();
    }
}

TEST(ManagerWindow, SplittersStopShortOfTheFormAndAt118)
{
    WindowEnv env;
    TestManager m;
    loadGames(m, env, fixtureGames());
    Manager::Impl& impl = m.impl();
    m->show();
    QWidget* s1 = named(impl, "Splitter1");
    QWidget* s2 = named(impl, "Splitter2");
    ASSERT_TRUE(s1 && s2);
    EXPECT_EQ(s1->cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(s2->cursor().shape(), Qt::SplitVCursor);
    // The picture panel lies to the right of its splitter, so 40 to the left gives 310 + 40 = 350.
    // Each drag starts from the extent the one before left, so the order of these steps matters.
    dragBy(s1, -40, 0);
    EXPECT_EQ(impl.panel1->width(), 350) << "dragging left widens the picture panel";
    dragBy(s1, -5000, 0);
    EXPECT_EQ(impl.panel1->width(), impl.formWidget->width() - 5);
    // The lower limit is 1, not 0, the same as for a stored ManagerS1 of 0.
    dragBy(s1, 5000, 0);
    EXPECT_EQ(impl.panel1->width(), 1);
    // The details panel lies below its splitter, so 30 downwards takes 30 off: 118 - 30 = 88.
    dragBy(s2, 0, 30);
    EXPECT_EQ(impl.panel2->height(), 88);
    dragBy(s2, 0, -5000);
    EXPECT_EQ(impl.panel2->height(), 118) << "the details panel is never higher than 118";
    // A move of a splitter that was not pressed is not the splitter's.
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(s2->mapToGlobal(QPoint(1, 1))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(s2, &move);
    EXPECT_EQ(impl.panel2->height(), 118);
    m->hide();
}

TEST(ManagerWindow, NarrowPicturePanelHidesPause)
{
    WindowEnv env;
    TestManager m;
    Manager::Impl& impl = m.impl();
    m->show();
    ASSERT_TRUE(impl.frozen);
    EXPECT_EQ(impl.frozen->text(), QStringLiteral("Pause"));
    EXPECT_TRUE(impl.frozen->isVisible());
    // 149 and 150 stand on either side of the limit. The widths are ordered so that every step
    // flips the visibility, which shows that the box comes back as well as goes.
    for (const auto& [width, visible] :
         std::vector<std::pair<int, bool>>{{149, false}, {150, true}, {40, false}, {310, true}}) {
        setPanelExtent(impl.panel1, width, true);
        EXPECT_EQ(impl.frozen->isVisible(), visible) << width;
    }
    // The reset gives a frame of 1024 by 768, not the 800 by 600 that a start without settings
    // gives.
    m->resetLayout();
    EXPECT_EQ(impl.panel1->width(), 310);
    EXPECT_EQ(impl.panel2->height(), 118);
    EXPECT_EQ(m->window()->frameGeometry().size(), QSize(1024, 768));
    m->hide();
}
