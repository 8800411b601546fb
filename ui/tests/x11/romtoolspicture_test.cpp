// The ROM loader and the sample player on the X server: each window as the screen shows it against
// the window as it draws itself. The screenshots are kept in the test's working folder for a look.
#include "x11server.h"

#include "forms/form.h"
#include "ui/tools/effectsform.h"
#include "ui/tools/romloader.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct NoMachinePicture : MachineCalls {};

void expectScreenShowsWindow(QWidget* w, const QString& name)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->repaint();
    QTest::qWait(100);
    const QImage screen = w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage reference = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(name + QStringLiteral("_screen.png")));
    reference.save(QDir::current().filePath(name + QStringLiteral("_reference.png")));
    ASSERT_EQ(screen.size(), reference.size());
    EXPECT_EQ(screen.size(), w->size());
    QPoint first(-1, -1);
    const int differ = x11test::differingPixels(screen, reference, &first);
    EXPECT_LE(differ, screen.width() * screen.height() / 1000)
        << differ << " pixels differ, the first at " << first.x() << ", " << first.y();
}

} // namespace

TEST(RomToolsOnScreen, TheRomLoaderAndTheSamplePlayerShowAsTheyDrawThemselves)
{
    RomLoader loader(nullptr, {});
    ASSERT_TRUE(loader.built());
    ASSERT_TRUE(loader.selectPlatform(QStringLiteral("MPU4")));
    loader.romList(0)->addItems({QStringLiteral("/roms/game.p1"), QStringLiteral("/roms/game.p2")});
    loader.romList(1)->addItem(QStringLiteral("/roms/sound.p1"));
    loader.updateStart();
    EXPECT_EQ(qobject_cast<QComboBox*>(loader.form()->find(QStringLiteral("TechList")))->currentText(),
              QStringLiteral("MPU 4"));
    expectScreenShowsWindow(loader.window(), QStringLiteral("romloader"));

    NoMachinePicture none;
    EffectsForm effects(nullptr, none);
    ASSERT_TRUE(effects.built());
    effects.refresh();
    EXPECT_EQ(effects.window()->windowTitle(), QStringLiteral("0 Effects"));
    // Rows as a refresh lists them, so that the picture shows the columns filled.
    for (const char* row : {"Motor On|1600|16000|0.100", "Wiper|1200|12000|0.100"}) {
        auto* item = new QTreeWidgetItem(effects.list(), QString::fromLatin1(row).split(QLatin1Char('|')));
        EXPECT_EQ(item->columnCount(), 4);
    }
    expectScreenShowsWindow(effects.window(), QStringLiteral("sampleplayer"));
    EXPECT_EQ(effects.list()->headerItem()->text(0), QStringLiteral("Name"));
}
