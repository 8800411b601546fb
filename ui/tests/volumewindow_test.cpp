// The volume window: its keys, its bar and wheel in the shell, and its one second on screen.
#include "hostfakes.h"
#include "windowfixture.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// The link is declared before the window and so outlives it; w comes last because it is bound to
// the window rw has made. The destructor body runs before the members go, so the window drops its
// pointers to the link and to a test's own shell while it still exists.
struct VolumeRig {
    hostfakes::FakeLink link;
    windowtest::RigWindow rw;
    MainWindow& w = *rw.window;
    VolumeRig() { w.hosts.linkPort = &link; }
    ~VolumeRig()
    {
        w.hosts.linkPort = nullptr;
        w.shell = nullptr;
        w.setVolume(100);
    }
    QLabel* bar() const { return qobject_cast<QLabel*>(w.volumeForm->find(QStringLiteral("Bar1"))); }
    QString percent() const
    {
        auto* l = qobject_cast<QLabel*>(w.volumeForm->find(QStringLiteral("VolumeLabel")));
        return l ? l->text() : QStringLiteral("<missing>");
    }
};

// sendEvent delivers at once, so the volume can be read as soon as this returns. No release
// follows, and x may lie past the bar's edge.
void pressOnBar(QLabel* bar, int x)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 5), bar->mapToGlobal(QPointF(x, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
}

} // namespace

// Each row opens the window at its start volume and sends one key. Steps are 5 and stop at the
// ends: 198 goes to 200, not 203, and 3 goes to 0, not -2. Code 187 steps with modifiers 1 but
// leaves 100 alone without them.
TEST(VolumeWindow, KeysStepWithinTheRangeAndAlwaysForward)
{
    VolumeRig v;
    struct Case {
        int start, vk, modifiers, expected;
    };
    const Case cases[] = {
        {100, 107, 0, 105}, {100, 109, 0, 95},  {200, 107, 0, 200}, {0, 109, 0, 0},     {198, 107, 0, 200},
        {3, 109, 0, 0},     {100, 187, 1, 105}, {100, 189, 1, 95},  {100, 187, 0, 100}, {100, 65, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " key " + std::to_string(c.vk));
        v.w.setVolume(c.start);
        v.w.volumeWindow();
        ASSERT_TRUE(v.w.volumeForm);
        v.link.sent.clear();
        sendSyntheticKey(v.w.volumeForm->window, c.vk, c.modifiers);
        EXPECT_EQ(v.w.volume(), c.expected);
        // A shortcut that fits this table: a new row with another key and modifiers 1 would be
        // expected to travel on too.
        const bool volumeKey = c.vk == 107 || c.vk == 109 || c.modifiers == 1;
        EXPECT_EQ(v.link.count("key"), volumeKey ? 1 : 0) << "a volume key travels on even at the limit";
        EXPECT_EQ(v.percent(), QString::number(c.expected) + "%");
    }
}

TEST(VolumeWindow, BarShowsTheVolume)
{
    VolumeRig v;
    v.w.setVolume(100);
    v.w.volumeWindow();
    ASSERT_TRUE(v.bar());
    const QImage picture = v.bar()->pixmap().toImage();
    ASSERT_EQ(picture.size(), QSize(202, 21));
    // At 100 of 200 half the bar is filled, so x 50 falls in the filled part and x 150 in the
    // rest.
    EXPECT_EQ(QColor(picture.pixel(50, 10)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(picture.pixel(150, 10)), QColor(255, 249, 173));
    EXPECT_EQ(QColor(picture.pixel(0, 0)), QColor(Qt::black));
}

TEST(VolumeWindow, ShellBarAndWheelSetTheVolume)
{
    VolumeRig v;
    hostfakes::FakeShell shell;
    v.w.shell = &shell;
    v.w.setVolume(100);
    v.w.volumeWindow();
    QLabel* bar = v.bar();
    ASSERT_TRUE(bar);
    const int width = bar->width();
    struct Case {
        int x, expected;
    };
    for (const Case& c : {Case{1, 0}, Case{width - 1, 200}, Case{width + 40, 200}, Case{width / 2, 100}}) {
        SCOPED_TRACE(c.x);
        pressOnBar(bar, c.x);
        EXPECT_EQ(v.w.volume(), c.expected);
    }
    EXPECT_FALSE(v.w.volumeTimer->isActive()) << "the window stays while the pointer works the bar";

    v.w.setVolume(198);
    v.link.sent.clear();
    // One notch up from 198 ends at 200 and sends key 107 twice. Unlike a press, it does not take
    // the volume from the pointer, which is near the left end here.
    QWheelEvent up(QPointF(5, 5), bar->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &up);
    EXPECT_EQ(v.w.volume(), 200);
    EXPECT_EQ(v.link.sent, (std::vector<hostfakes::Sent>{{"key", 107, 0, 0}, {"key", 107, 0, 0}}));
    // At the limit nothing changes and nothing is sent.
    QApplication::sendEvent(bar, &up);
    EXPECT_EQ(v.link.sent.size(), 2u);
}

TEST(VolumeWindow, WithoutTheShellTheBarIsNotAControl)
{
    VolumeRig v;
    v.w.setVolume(100);
    v.w.volumeWindow();
    pressOnBar(v.bar(), 1);
    EXPECT_EQ(v.w.volume(), 100);
}

TEST(VolumeWindow, GoesOneSecondAfterTheLastChange)
{
    VolumeRig v;
    v.w.volumeWindow();
    ASSERT_TRUE(v.w.volumeTimer);
    EXPECT_EQ(v.w.volumeTimer->interval(), 1000);
    EXPECT_TRUE(v.w.volumeTimer->isSingleShot());
    EXPECT_TRUE(v.w.volumeTimer->isActive());
    // A QPointer turns null when the widget is destroyed, so it can still be asked after the form
    // is gone.
    QPointer<QWidget> window = v.w.volumeForm->window.data();
    windowtest::settle(1300);
    EXPECT_FALSE(v.w.volumeForm);
    EXPECT_FALSE(v.w.volumeTimer);
    EXPECT_FALSE(window) << "its window is deleted with it";
    // The next key builds it again.
    v.w.volumeWindow();
    EXPECT_TRUE(v.w.volumeForm);
}
