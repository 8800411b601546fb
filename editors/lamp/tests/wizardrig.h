/*
 * Gives each test a wizard whose surroundings all live in one Rig. A test builds the Rig, alters
 * sheets or mask if it needs to, and calls open(), which creates the wizard over host() and hands
 * it the sheets. Input then goes out through sendEvent or QTest, which return after the event is
 * handled, so results can be checked on the next line. The host's hooks write straight into the
 * Rig's records, counters and lists, so the wizard must be gone before those members are.
 */
#pragma once
// The lamp wizard over a record list of the tests' own: sheets drawn in code, a record host that
// counts its notices, and helpers that press the window's real controls and send the sheet view
// its mouse, keys and wheel.
#include "editors/lamp/lampwizardimpl.h"
#include "editors/lamp/tests/recordaccess.h"
#include "forms/form.h"
#include "forms/imgview.h"
#include "forms/panels.h"
#include "render/recimages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace wizardtest {

// Both constants carry full alpha because the tests compare whole 32-bit pixels. Black is the
// mask's background and white marks the regions to make lamps from.
constexpr std::uint32_t kRigBlack = 0xFF000000u;
constexpr std::uint32_t kRigWhite = 0xFFFFFFFFu;

// Sheet pixels that differ everywhere and from each other, and never hold the key colour.
inline std::uint32_t offAt(int x, int y)
{
    // The column goes into red and the row into green, so coordinates must stay below 256: (3, 4)
    // gives 0xFF030410.
    return 0xFF000010u | static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y) << 8;
}
inline std::uint32_t onAt(int x, int y)
{
    return 0xFF800020u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
}
inline std::uint32_t on2At(int x, int y)
{
    // Column and row sit in the outer colour bytes here: (3, 4) gives 0xFF038034, which the status
    // bar shows as ff038034.
    return 0xFF008030u | static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y);
}

inline devtool::Bmp32 sheetOf(int w, int h, std::uint32_t (*at)(int, int))
{
    devtool::Bmp32 b;
    b.setSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.pixel(x, y) = at(x, y);
    return b;
}

// Fills columns x to x + w - 1 and rows y to y + h - 1 without clipping, so the rectangle must lie
// inside the bitmap.
inline void paint(devtool::Bmp32& b, int x, int y, int w, int h, std::uint32_t c)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            b.pixel(i, j) = c;
}

// Records the keys that reached the object it watches.
struct KeySpy : QObject {
    std::vector<int> keys;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
            keys.push_back(static_cast<QKeyEvent*>(e)->key());
        // Returning false lets the event travel on, so watching a widget does not change what it
        // receives.
        return false;
    }
};

struct Rig {
    std::vector<tamb::LayoutRecord> records;
    int group = 0;
    // Ids start at 1 because 0 marks a record that has none yet.
    std::uint32_t nextId = 1;
    int changed = 0, edited = 0, closed = 0;
    std::vector<bool> transparentCalls;
    std::vector<QString> cursorNames;
    devtool::Bmp32 mask, off, on, on2;
    QWidget parent;
    std::unique_ptr<LampWizard> wizard;

    explicit Rig(int w = 40, int h = 30, bool withOn2 = true)
    {
        mask.setSize(w, h);
        mask.fill(kRigBlack);
        off = sheetOf(w, h, offAt);
        on = sheetOf(w, h, onAt);
        if (withOn2)
            on2 = sheetOf(w, h, on2At);
    }
    // The destructor body runs before any member is destroyed, so the hooks still find everything
    // they refer to, whatever the order of declaration.
    ~Rig() { wizard.reset(); }

    LampWizard::Host host()
    {
        LampWizard::Host h;
        // The list and the group number go in by reference, so a test may change them after the
        // wizard is built and the hooks see the new values.
        lamptest::recordAccess(h, records, group);
        h.setTransparent = [this](tamb::RecTags& t, bool on) {
            transparentCalls.push_back(on);
            tamb::setTransparent(t, on, true);
        };
        h.layoutChanged = [this](bool) { ++changed; };
        h.markEdited = [this] { ++edited; };
        h.recordId = [this](int index) -> std::uint32_t {
            // Every record without an id gets one in list order before the answer is given. With
            // two new records, asking for index 1 first numbers them 1 and 2 and returns 2; an
            // index outside the list returns 0.
            for (tamb::LayoutRecord& r : records)
                if (r.id == 0)
                    r.id = nextId++;
            return index >= 0 && static_cast<std::size_t>(index) < records.size()
                       ? records[static_cast<std::size_t>(index)].id
                       : 0;
        };
        h.closed = [this] { ++closed; };
        return h;
    }

    LampWizard& open()
    {
        // The cursor source logs each name and returns the same cross for all of them, so tests
        // tell cursors apart by name and not by shape.
        wizard = std::make_unique<LampWizard>(&parent, host(), [this](const QString& name) {
            cursorNames.push_back(name);
            return QCursor(Qt::CrossCursor);
        });
        // An ASSERT cannot be used in a function that returns a value, so a failed build is
        // reported here and the run goes on.
        EXPECT_TRUE(wizard->isBuilt());
        wizard->setSheets(&mask, &off, &on, &on2);
        return *wizard;
    }
    LampWizard::Impl& d() { return wizard->impl(); }
    QWidget* window() { return wizard->widget(); }
    template <class T = QWidget> T* control(const char* name)
    {
        // The cast gives null for a missing control and also for one of another class. Either is
        // reported by name, but null is still returned to the caller.
        auto* c = qobject_cast<T*>(d().form->find(QLatin1String(name)));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void click(const char* name) { QTest::mouseClick(control<QAbstractButton>(name), Qt::LeftButton); }
    void showView(int v)
    {
        // The position in the list is the view number, so v must be 0 to 3.
        static const char* const names[] = {"MaskView", "OffView", "OnView", "On2View"};
        QTest::mouseClick(control<QAbstractButton>(names[v]), Qt::LeftButton);
        ASSERT_EQ(d().view, v);
    }
    QString panel(int k)
    {
        auto* bar = control<dfm::VclStatusBar>("StatusBar1");
        return bar && k < bar->panelTexts.size() ? bar->panelTexts[k] : QString();
    }

    // The mouse on the sheet widget at a pixel (scale 1 puts pixel x at widget x).
    void mouse(QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton,
               QWidget* to = nullptr)
    {
        QWidget* target = to ? to : static_cast<QWidget*>(d().sheetContent.data());
        // The quarter pixel keeps the point inside pixel (x, y) whether the receiver truncates or
        // rounds.
        const QPointF local(x + 0.25, y + 0.25);
        // Qt reports the buttons held after the event, so a release has none, while a move names
        // its button only here and not as the one that caused it.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, local, target->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    }
    void press(int x, int y, Qt::MouseButton b = Qt::LeftButton) { mouse(QEvent::MouseButtonPress, x, y, b); }
    void release(int x, int y, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonRelease, x, y, b);
    }
    void move(int x, int y) { mouse(QEvent::MouseMove, x, y); }
    void clickAt(int x, int y)
    {
        press(x, y);
        release(x, y);
    }
    void key(QEvent::Type type, int k, bool autoRepeat = false)
    {
        QKeyEvent e(type, k, Qt::NoModifier, QString(), autoRepeat);
        // The key goes directly to the window, so no test depends on which widget has the focus.
        QCoreApplication::sendEvent(window(), &e);
    }
    void wheel(int delta)
    {
        QWidget* target = d().sheetContent.data();
        // The delta is the vertical angle, where 120 is one notch of an ordinary wheel.
        QWheelEvent e(QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &e);
    }
    // The record's tags, decoded.
    tamb::RecTags tags(int index)
    {
        tamb::RecTags t;
        // at() throws for an index outside the list, while a failed decode is only reported and
        // the tags are returned as they stand.
        EXPECT_TRUE(records.at(static_cast<std::size_t>(index)).decode(t));
        return t;
    }
};

} // namespace wizardtest
