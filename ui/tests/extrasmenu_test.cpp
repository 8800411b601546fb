#include "windowfixture.h"

#include "machine/host/settingsstore.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

TEST(ExtrasMenu, ComesAfterTheWindowsMenusAndReachesTheAboutBox)
{
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    windowtest::settle();
    QMenuBar* bar = w.activeMenuBar();
    const auto before = bar->actions().size();
    w.buildZendryMenu();
    ASSERT_EQ(bar->actions().size(), before + 1);
    QMenu* extras = bar->actions().back()->menu();
    ASSERT_NE(extras, nullptr);
    EXPECT_EQ(extras->title(), QStringLiteral("&Extras"));
    QStringList texts;
    for (QAction* a : extras->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts,
              (QStringList{"&Reset Machine", "Ca&binet View", "Simple &Properties Dialog...",
                           "Show Layout &Notes when a game loads", "&Black around the machine in full screen",
                           "Report a problem...", "About VORN Desktop..."}));

    // The About item opens the box; its report button leads to the report with no game named.
    QStringList titles;
    std::function<void()> closeNext = [&titles, &closeNext] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        titles << box->windowTitle();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("Report a problem...")) {
                QTimer::singleShot(0, closeNext);
                b->click();
                return;
            }
        EXPECT_TRUE(box->text().contains(QStringLiteral("Game: (none)"))) << box->text().toStdString();
        box->accept();
    };
    QTimer::singleShot(0, closeNext);
    extras->actions().back()->trigger();
    EXPECT_EQ(titles, (QStringList{"About VORN Desktop", "Report a problem"}));
}

TEST(ExtrasMenu, StoredTogglesAndTheCabinetViewSwitch)
{
    {
        auto s = vorn::openSettings();
        s->setValue(QStringLiteral("cabinetView"), true);
        s->setValue(QStringLiteral("fullScreenBlack"), false);
        s->remove(QStringLiteral("layoutNotesOnLoad"));
        s->sync();
    }
    qputenv("TAMB_CABVIEW", "0");
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    w.buildZendryMenu();
    qunsetenv("TAMB_CABVIEW");
    auto* view = w.findChild<QAction*>(QStringLiteral("CabinetView"));
    auto* black = w.findChild<QAction*>(QStringLiteral("FullScreenBlack"));
    auto* notes = w.findChild<QAction*>(QStringLiteral("LayoutNotesOnLoad"));
    ASSERT_TRUE(view && black && notes);
    EXPECT_FALSE(view->isChecked()) << "TAMB_CABVIEW=0 wins over the setting";
    EXPECT_FALSE(black->isChecked());
    EXPECT_FALSE(w.mainCabinet->fullScreenBlack);
    EXPECT_FALSE(notes->isChecked());
    view->trigger();
    black->trigger();
    notes->trigger();
    auto s = vorn::openSettings();
    EXPECT_TRUE(s->value(QStringLiteral("cabinetView")).toBool());
    EXPECT_TRUE(s->value(QStringLiteral("fullScreenBlack")).toBool());
    EXPECT_TRUE(s->value(QStringLiteral("layoutNotesOnLoad")).toBool());
    EXPECT_TRUE(w.mainCabinet->fullScreenBlack);
}
