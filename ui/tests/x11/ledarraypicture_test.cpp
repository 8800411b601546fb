// The LED array tool's dialog on the X server, over a main window in design mode: what the screen
// shows of it is the dialog as it draws itself and the picture of it kept here in 12 x 16 cells
// (ledarraythumb.inc), it stands centred on the main window, its colour panel shows the chosen colour,
// and the window system's close request ends it like its system menu would, leaving the ring.
// The screenshot and the reference are kept beside the test's working folder for a look.
#include "ui/tests/layoutfixture.h"
#include "x11server.h"

#include "editors/led/discoform.h"
#include "ui/formstest.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdlib>

#include "closerequest.h"

namespace {

// The dialog as the server showed it, in 12 x 16 cells (see x11test::cellsOffTheKept for how it
// is made).
constexpr int kThumbWidth = 12, kThumbHeight = 16;
const unsigned kLedArrayThumb[kThumbWidth * kThumbHeight] = {
#include "ledarraythumb.inc"
};

int countLeds(const Cabinet& c)
{
    int n = 0;
    for (const tamb::LayoutRecord& r : c.layout.records)
        n += r.type == 38 ? 1 : 0;
    return n;
}

} // namespace

TEST(LedArrayHost, TheDialogOnTheScreenIsTheDialogAsItDrawsItself)
{
    layouttest::LayoutWindow l;
    MainWindow& w = l.w();
    Cabinet& c = l.cab();
    c.newLayout(400, 300);
    c.layout.records.push_back(layouttest::boxRecord(4, 10, 20, 100, 60, 7));
    c.refreshAfterRecordEdit(false);
    w.setEditMode(true);
    c.setSelection({static_cast<int>(c.layout.records.size()) - 1});
    w.colourChooser = [](QColor& colour, const QString&) {
        colour = QColor(0xE0, 0x20, 0x20);
        return true;
    };
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QAction* item = formItemAction(*w.mainForm, QStringLiteral("CreateDiscoButton1"));
    ASSERT_NE(item, nullptr);

    const QString shotPath = QDir::current().filePath(QStringLiteral("disco_screen.png"));
    const QString referencePath = QDir::current().filePath(QStringLiteral("disco_reference.png"));
    bool looked = false;
    QTimer::singleShot(0, &w, [&] {
        auto* dialog = qobject_cast<QDialog*>(w.discoTool ? w.discoTool->widget() : nullptr);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // A ring made and coloured, so that the picture has the tool's states in it.
        auto* base = dialog->findChild<QLineEdit*>(QStringLiteral("Base"));
        ASSERT_NE(base, nullptr);
        base->selectAll();
        QTest::keyClicks(base, QStringLiteral("100"));
        dialog->findChild<QPushButton*>(QStringLiteral("CreateButton"))->click();
        dialog->findChild<QAction*>(QStringLiteral("SetColour"))->trigger();
        EXPECT_EQ(countLeds(c), 12);
        dialog->repaint();
        QTest::qWait(100);

        // Centred on the main window, and all on the screen.
        const QPoint mid = w.frameGeometry().center(), own = dialog->frameGeometry().center();
        EXPECT_LE(std::abs(mid.x() - own.x()), 2) << own.x() << " against " << mid.x();
        EXPECT_LE(std::abs(mid.y() - own.y()), 2) << own.y() << " against " << mid.y();
        EXPECT_TRUE(x11test::screenRect().contains(dialog->frameGeometry()));

        const QImage screen =
            dialog->screen()->grabWindow(dialog->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage reference = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        screen.save(shotPath);
        reference.save(referencePath);
        ASSERT_EQ(screen.size(), QSize(229, 326));
        ASSERT_EQ(reference.size(), screen.size());
        QPoint first(-1, -1);
        const int differ = x11test::differingPixels(screen, reference, &first);
        EXPECT_LE(differ, screen.width() * screen.height() / 1000)
            << differ << " pixels differ, the first at " << first.x() << ", " << first.y();
        int worst = 0;
        EXPECT_LE(x11test::cellsOffTheKept(x11test::thumbnail(screen, kThumbWidth, kThumbHeight),
                                           kLedArrayThumb, &worst),
                  3)
            << "cells of the kept picture that differ; the worst by " << worst;
        // The colour panel's face in the chosen colour, the buttons in their states.
        QWidget* panel = dialog->findChild<QWidget*>(QStringLiteral("OffColour"));
        ASSERT_NE(panel, nullptr);
        const QPoint face = panel->geometry().center();
        EXPECT_EQ(QColor(screen.pixel(face)), QColor(0xE0, 0x20, 0x20));
        EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("CreateButton"))->isEnabled());
        EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("DeleteButton"))->isEnabled());

        // Closed by the window system; the next turn ends the test's dialog if that did not.
        EXPECT_TRUE(x11test::sendCloseRequest(dialog));
        looked = true;
        QTimer::singleShot(2000, dialog, [dialog] {
            if (dialog->isVisible())
                dialog->done(5);
        });
    });
    item->trigger();
    EXPECT_TRUE(looked);
    auto* dialog = qobject_cast<QDialog*>(w.discoTool->widget());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected) << "the close request did not end the dialog";
    EXPECT_EQ(countLeds(c), 12);
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("DeleteButton"))->isEnabled());
}
