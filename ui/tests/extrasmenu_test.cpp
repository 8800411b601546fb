#include "windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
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
    EXPECT_EQ(texts, (QStringList{"Report a problem...", "About VORN Desktop..."}));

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
