// The machine tool windows on the X server: the sprite viewer's picture of a memory pattern as the
// screen shows it, against the picture the pattern must give (kept here as digits of the palette),
// and the autoplay window as the screen shows it against the window as it draws itself. The
// screenshots are kept in the test's working folder for a look.
#include "x11server.h"

#include "forms/form.h"
#include "ui/tools/autoplay.h"
#include "ui/tools/viewers.h"

#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <map>

#include "layout/layout.h"

namespace {

// Eight rows of eight pixels: red a falling diagonal, green the left half of the top rows, blue
// the right half of the bottom rows.
std::map<uint32_t, int> spritePattern()
{
    std::map<uint32_t, int> m;
    for (uint32_t y = 0; y < 8; ++y) {
        m[y] = 0x80 >> y;
        m[0x800 + y] = y < 4 ? 0xF0 : 0x00;
        m[0x1000 + y] = y < 4 ? 0x00 : 0x0F;
    }
    return m;
}

// The pattern turned a quarter to the left, as palette indexes.
const char* const kRotatedSprite[8] = {"00004445", "00004454", "00004544", "00005444",
                                       "22230000", "22320000", "23220000", "32220000"};

} // namespace

TEST(ToolWindowsOnScreen, TheSpriteViewerShowsTheDecodedPattern)
{
    const std::map<uint32_t, int> memory = spritePattern();
    GraphicsSource source;
    source.gameLoaded = [] { return true; };
    source.peekByte = [&memory](uint32_t a) {
        auto it = memory.find(a);
        return it == memory.end() ? 0 : it->second;
    };
    SpriteViewer v(nullptr, source);
    ASSERT_TRUE(v.built());
    v.setEditText(QStringLiteral("Edit1"), QStringLiteral("1"));
    v.setEditText(QStringLiteral("Edit2"), QStringLiteral("8"));
    QWidget* w = v.window();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    v.redraw();
    QTest::qWait(100);
    auto* label = qobject_cast<QLabel*>(v.form()->find(QStringLiteral("SpriteImage")));
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->size(), QSize(256, 256));

    QImage reference(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            reference.setPixel(x, y, SpriteViewer::kDefaultPalette[kRotatedSprite[y / 32][x / 32] - '0']);
    const QPoint at = label->mapTo(w, QPoint(0, 0));
    const QImage screen = w->screen()
                              ->grabWindow(w->winId(), at.x(), at.y(), 256, 256)
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(QStringLiteral("sprite_screen.png")));
    reference.save(QDir::current().filePath(QStringLiteral("sprite_reference.png")));
    ASSERT_EQ(screen.size(), reference.size());
    QPoint first(-1, -1);
    EXPECT_EQ(x11test::differingPixels(screen, reference, &first), 0)
        << "first at " << first.x() << ", " << first.y();
}

TEST(ToolWindowsOnScreen, TheAutoplayWindowOnTheScreenIsTheWindowAsItDrawsItself)
{
    tamb::Layout layout;
    AutoPlayForm::Hooks hooks;
    hooks.layout = [&layout]() -> tamb::Layout& { return layout; };
    AutoPlayForm a(nullptr, hooks);
    ASSERT_TRUE(a.built());
    a.settings.keys[0] = 0x41;
    a.settings.counts[0] = 2;
    a.settings.keys[1] = 0x20;
    a.settings.counts[1] = 14;
    a.settings.loops = 25;
    QWidget* w = a.window();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    a.showValues();
    w->repaint();
    QTest::qWait(100);
    const QImage screen = w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage reference = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(QStringLiteral("autoplay_screen.png")));
    reference.save(QDir::current().filePath(QStringLiteral("autoplay_reference.png")));
    ASSERT_EQ(screen.size(), reference.size());
    EXPECT_EQ(screen.size(), w->size());
    QPoint first(-1, -1);
    const int differ = x11test::differingPixels(screen, reference, &first);
    EXPECT_LE(differ, screen.width() * screen.height() / 1000)
        << differ << " pixels differ, the first at " << first.x() << ", " << first.y();
    // The list as the controls show it.
    auto* key = qobject_cast<QWidget*>(a.form()->find(QStringLiteral("AutoKey2")));
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->isVisible());
}
