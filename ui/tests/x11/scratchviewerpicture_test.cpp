// The scratchpad browser on the X server: what the screen shows of its window is the window as it
// draws itself (the reference picture, made by the test from the same widgets), with the first
// row's thumbnails where the sheet has them. Both pictures are kept in the working folder.
#include "x11server.h"

#include "editors/reel/scratchviewer.h"
#include "forms/form.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

TEST(ScratchViewerPicture, TheBrowserOnScreenIsTheBrowserAsItDrawsItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::array<std::unique_ptr<devtool::Bmp32>, 50> pad;
    for (int slot : {0, 1, 6}) {
        pad[static_cast<std::size_t>(slot)] = std::make_unique<devtool::Bmp32>();
        pad[static_cast<std::size_t>(slot)]->setSize(4, 4);
        pad[static_cast<std::size_t>(slot)]->fill(0xFF000000u | static_cast<std::uint32_t>(0x30 * (slot + 1))
                                                                    << 8);
    }
    const std::vector<std::uint8_t> bytes = toolreel::scratchpadBytes(pad);
    for (const char* name : {"first.scr", "second.scr"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    toolreel::scratchFolder() = QDir::toNativeSeparators(dir.path() + QLatin1Char('/'));
    QWidget parent;
    toolreel::ScratchViewer viewer(&parent);
    auto* dialog = qobject_cast<QDialog*>(viewer.form->window.data());
    ASSERT_NE(dialog, nullptr);
    dialog->resize(697, 483);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ASSERT_EQ(viewer.rowCount, 2);
    dialog->repaint();
    QTest::qWait(100);
    const QImage screen =
        dialog->screen()->grabWindow(dialog->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage reference = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(QStringLiteral("scratchviewer_screen.png")));
    reference.save(QDir::current().filePath(QStringLiteral("scratchviewer_reference.png")));
    ASSERT_EQ(screen.size(), QSize(697, 483));
    ASSERT_EQ(reference.size(), screen.size());
    QPoint first(-1, -1);
    const int differ = x11test::differingPixels(screen, reference, &first);
    EXPECT_LE(differ, screen.width() * screen.height() / 1000)
        << differ << " pixels differ, the first at " << first.x() << ", " << first.y();
    // Slot 0 in the upper cell of the first column, slot 1 below it, slot 6 in the fourth column;
    // slot 2 is absent and black.
    const auto at = [&](int x, int y) {
        return screen.pixel(viewer.content->mapTo(dialog, QPoint(x, y))) & 0xFFFFFFu;
    };
    EXPECT_EQ(at(40, 28), 0x003000u);
    EXPECT_EQ(at(40, 56 + 28), 0x006000u);
    EXPECT_EQ(at(80 * 3 + 40, 28), 0x015000u);
    EXPECT_EQ(at(80 + 40, 28), 0x000000u);
    EXPECT_EQ(at(600, 120), 0xFFFFFFu);
}
