// The review of learned lamp names on the X server: the screen shows the dialog as it draws
// itself, in the panel's dark style, with a ticked named row, a row whose button lamp is still to
// be chosen and a group. The screenshot and the reference are kept beside the test's working
// folder for a look.
#include "x11server.h"

#include "base/testsupport/tempdir.h"
#include "designer/panel.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(LearnedNamesReview, DialogOnTheScreen)
{
    placement::Editor editor;
    editor.buttonCaptions = [] { return std::map<int, QString>{{90, QStringLiteral("Start")}}; };
    placement::Panel panel(nullptr, std::move(editor));
    testsupport::TempDir dir;
    panel.setGame(dir.file("walk.gam"), {});
    // Learned straight from a scripted lamp test: steps of ten 20 ms ticks.
    const std::pair<const char*, std::vector<int>> steps[] = {
        {"1 HOLD 1", {10, 90}},    {"2 HOLD 2", {11, 90}}, {"3 START", {90}},
        {"4 REELS", {20, 21, 90}}, {"MENU", {12, 90}},     {"5 NUDGE", {13, 90}},
    };
    double ms = 0;
    for (const auto& [text, lit] : steps)
        for (int i = 0; i < 10; ++i)
            panel.learner.feed(ms += 20, text, lit);
    ASSERT_EQ(panel.learner.learnedRows().size(), 6u);
    panel.setLearning(false);

    bool looked = false;
    QImage screen, reference;
    QTimer::singleShot(0, qApp, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Learned lamp names"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->move(60, 60);
        QTest::qWait(150);
        dialog->repaint();
        QTest::qWait(100);
        screen =
            dialog->screen()->grabWindow(dialog->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        reference = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("learnedTable"));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rowCount(), 6);
        EXPECT_EQ(table->item(0, 0)->checkState(), Qt::Checked);
        EXPECT_NE(dialog->findChild<QComboBox*>(QStringLiteral("learnPick2")), nullptr);
        // The dark style reaches the table: its background is no light system colour.
        const QRect cell = table->visualItemRect(table->item(5, 3));
        const QPoint inside = table->viewport()->mapTo(dialog, cell.center() + QPoint(cell.width() / 3, 0));
        EXPECT_LT(qGray(screen.pixel(inside)), 100) << "at " << inside.x() << ", " << inside.y();
        looked = true;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Close"))
                b->click();
    });
    panel.reviewLearned();
    ASSERT_TRUE(looked);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("walk.placement.tsv"))))
        << "closing the review writes nothing";
    screen.save(QDir::current().filePath(QStringLiteral("learned_review_screen.png")));
    reference.save(QDir::current().filePath(QStringLiteral("learned_review_reference.png")));
    ASSERT_EQ(screen.size(), QSize(820, 660));
    ASSERT_EQ(screen.size(), reference.size());
    QPoint first(-1, -1);
    const int differ = x11test::differingPixels(screen, reference, &first);
    EXPECT_LE(differ, screen.width() * screen.height() / 1000)
        << differ << " pixels differ, the first at " << first.x() << ", " << first.y();
}
