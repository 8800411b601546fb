/*
 * Drives the controls of built dfm::Form windows with simulated input and compares the events they
 * raise, as text lines, with exact expected sequences. Shown builds a form as a plain widget,
 * binds one Recorder under the handler names a test lists and shows the window. A test then finds
 * controls by name, acts on them and compares the recorded lines, so a missing event fails as
 * surely as a surplus one. Two tests at the end delete the form or one of its controls first and
 * look at what remains.
 */
#include "forms/form.h"
#include "forms/inputs.h"
#include "forms/rocker.h"
#include "forms/tabs.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One line per dispatched event: handler, event name, sender's name and mouse button.
struct Recorder {
    QStringList lines;
    // The lambda keeps a pointer to this Recorder, which must stay in place while a form can call
    // it. Shown ensures that: its unique_ptr and its own destructor leave it neither copyable nor
    // movable.
    dfm::Handler handler()
    {
        return [this](const dfm::Event& e) {
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(e.handler, e.event, e.sender ? e.sender->objectName() : QStringLiteral("-"))
                         .arg(e.mouseButton());
        };
    }
};

struct Shown {
    std::unique_ptr<dfm::Form> form;
    Recorder rec;
    Shown(const char* cls, std::initializer_list<const char*> handlers)
        : form(std::make_unique<dfm::Form>(cls, nullptr, true))
    {
        // Every name gets its own closure over the same list, which keeps the order across
        // handlers. Binding precedes show(), so a listed handler would also record an event raised
        // by showing.
        for (const char* h : handlers)
            form->bindEvent(h, rec.handler());
        form->window->show();
    }
    ~Shown()
    {
        // The window outlives the form and is deleted separately. Its pointer is read first
        // because it is a member of the form. The recorder is still alive for both deletions, as
        // members go only after this body.
        QWidget* w = form->window;
        form.reset();
        delete w;
    }
    template <typename T> T* get(const char* name) const
    {
        // Null when the name is unknown or the object has another type.
        return qobject_cast<T*>(form->find(QString::fromUtf8(name)));
    }
};

} // namespace

TEST(FormEvents, ButtonClickAndMouseUp)
{
    Shown s("TControls", {"ApplyClick", "ApplyUp"});
    QTest::mouseClick(s.get<QPushButton>("ApplyButton"), Qt::LeftButton);
    // The release comes first through the filter; the click comes once, from the button itself.
    EXPECT_EQ(s.rec.lines,
              (QStringList{"ApplyUp OnMouseUp ApplyButton 1", "ApplyClick OnClick ApplyButton 0"}));
}

TEST(FormEvents, LeftReleaseClicksOnNonButtons)
{
    Shown s("TControls", {"LabelClick", "LabelUp"});
    auto* label = s.get<QLabel>("InfoLabel");
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(label, Qt::RightButton, {}, QPoint(2, 2));
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(2, 2));
    // A left release far outside the label still raises both OnMouseUp and OnClick, whereas the
    // right button above raises OnMouseUp alone.
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(300, 200)); // dragged off
    EXPECT_EQ(s.rec.lines, (QStringList{"LabelUp OnMouseUp InfoLabel 1", "LabelClick OnClick InfoLabel 1",
                                        "LabelUp OnMouseUp InfoLabel 2", "LabelUp OnMouseUp InfoLabel 1",
                                        "LabelClick OnClick InfoLabel 1"}));
}

TEST(FormEvents, FallbackTakesUnboundClicksOnly)
{
    Shown s("TControls", {});
    s.form->fallback = s.rec.handler();
    s.get<QCheckBox>("OptionBox")->click();
    auto* count = s.get<QLineEdit>("CountEdit");
    count->clear();
    // Typing raises CountChange, but the fallback gets no line for it: it stands in for unbound
    // clicks, not for unbound changes.
    QTest::keyClicks(count, "7");
    EXPECT_EQ(s.rec.lines, QStringList{"OptionClick OnClick OptionBox 0"});
}

TEST(FormEvents, ChangesComeFromTheUserOnly)
{
    Shown s("TControls", {"CountChange", "NotesChange"});
    auto* count = s.get<QLineEdit>("CountEdit");
    // Of the three changes to this edit only the typed 7 may leave a line; setText() and clear()
    // must stay silent.
    count->setText("12");
    count->clear();
    QTest::keyClicks(count, "7");
    auto* memo = s.get<QPlainTextEdit>("NotesMemo");
    memo->setPlainText("set by code");
    EXPECT_EQ(s.rec.lines, QStringList{"CountChange OnChange CountEdit 0"});
    // Typing reaches the memo only in the active window; the offscreen platform activates it too.
    s.form->window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.form->window, 30000));
    memo->setFocus();
    QTest::keyClicks(memo, "x");
    EXPECT_EQ(s.rec.lines.last(), "NotesChange OnChange NotesMemo 0");
}

TEST(FormEvents, TimerRaisesOnceBound)
{
    Shown s("TControls", {});
    // The timer runs before its handler is bound, and its ticks raise nothing.
    auto* timer = qobject_cast<QTimer*>(s.form->find(QStringLiteral("SlowTimer")));
    ASSERT_NE(timer, nullptr);
    // The spy proves that the timer really ticked, so the empty list below means an unbound
    // handler and not an idle timer.
    QSignalSpy ticks(timer, &QTimer::timeout);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 2; }, 30000));
    EXPECT_TRUE(s.rec.lines.isEmpty());
    s.form->bindEvent("Tick", s.rec.handler());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.rec.lines.isEmpty(); }, 30000));
    EXPECT_EQ(s.rec.lines.first(), "Tick OnTimer SlowTimer 0");
}

TEST(FormEvents, KeyPressUsesTheKeyDownEntry)
{
    // Both press and down handlers arrive as OnKeyDown. Never and NotAnEvent are bound as well and
    // must leave no line.
    Shown s("TMenus", {"GridPress", "GridDown", "OtherDown", "OtherPress", "FormKey", "Never", "NotAnEvent"});
    QTest::keyClick(s.get<QListWidget>("Grid"), Qt::Key_A);
    QTest::keyClick(s.get<QLineEdit>("Other"), Qt::Key_B);
    // The control's own entry, then the form's key preview; the later property wins the entry.
    EXPECT_EQ(s.rec.lines, (QStringList{"FormKey OnKeyDown Grid 0", "GridDown OnKeyDown Grid 0",
                                        "FormKey OnKeyDown Other 0", "OtherPress OnKeyDown Other 0"}));
}

TEST(FormEvents, InnerPartsReportTheOuterControl)
{
    Shown s("TPages", {"ChoiceClick", "LightClick", "PageChange"});
    auto* choice = s.get<dfm::VclRadioGroup>("Choice");
    choice->group.button(1)->click();
    QTest::mouseClick(s.get<dfm::ZcLightOnOff>("Light"), Qt::LeftButton, {}, QPoint(30, 20));
    // Unlike the text of an edit, a page switched by code does raise OnChange. The second sheet is
    // current at first, so index 0 is a real change; QTabWidget signals nothing when the index
    // stays the same.
    s.get<QTabWidget>("Pages")->setCurrentIndex(0);
    EXPECT_EQ(s.rec.lines, (QStringList{"ChoiceClick OnClick Choice 0", "LightClick OnClick Light 0",
                                        "PageChange OnChange Pages 0"}));
    EXPECT_FALSE(dfm::isLightOn(s.get<dfm::ZcLightOnOff>("Light")));

    Shown l("TLayout", {"TabChange"});
    l.get<dfm::VclTabControl>("Tabs")->tabBar->setCurrentIndex(0);
    EXPECT_EQ(l.rec.lines, QStringList{"TabChange OnChange Tabs 0"});
}

TEST(FormEvents, PopupMenusKnowTheirControl)
{
    Shown s("TMenus", {"PopupShown"});
    auto* grid = s.get<QListWidget>("Grid");
    QMenu* menu = s.form->findMenu("ListPopup");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(grid->contextMenuPolicy(), Qt::CustomContextMenu);
    // Emitting the signal stands in for a right click. The checks below run with the menu not yet
    // closed, so showing it must not block; close() then ends the popup.
    Q_EMIT grid->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(menu->property("PopupComponent").value<QWidget*>(), grid);
    EXPECT_EQ(s.rec.lines, QStringList{"PopupShown OnPopup ListPopup 0"});
    menu->close();
}

TEST(FormEvents, BindingAndParity)
{
    Shown s("TControls", {});
    int first = 0, second = 0;
    s.form->bind("ApplyClick", [&] { ++first; });
    // A second bind under the same name replaces the first handler instead of adding to it.
    s.form->bind("ApplyClick", [&] { ++second; });
    s.get<QPushButton>("ApplyButton")->click();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    const QList<QString> lines = s.form->parityLines();
    // Fields are separated by tabs: component, class, event, handler, caption, and 1 or 0 for
    // whether the handler is bound. The form's own line comes first.
    EXPECT_TRUE(lines.contains("ApplyButton\tTButton\tOnClick\tApplyClick\tApply\t1"));
    EXPECT_TRUE(lines.contains("ApplyButton\tTButton\tOnMouseUp\tApplyUp\tApply\t0"));
    EXPECT_EQ(lines.first(),
              QString::fromUtf8("ControlsForm\tTControlsForm\tOnShow\tFormShow\tControls \xc3\xa9\t0"));
}

// The form may go before its window: nothing it connected may then reach it.
TEST(FormEvents, NoHandlerRunsOnAFreedForm)
{
    auto form = std::make_unique<dfm::Form>("TPages", nullptr, true);
    int calls = 0;
    for (const char* h : {"ChoiceClick", "LightClick", "PageChange"})
        form->bind(h, [&] { ++calls; });
    std::unique_ptr<QWidget> window(form->window.data());
    window->show();
    // Controls are looked up before the reset, because find() belongs to the form.
    auto* choice = qobject_cast<dfm::VclRadioGroup*>(form->find("Choice"));
    auto* light = qobject_cast<dfm::ZcLightOnOff*>(form->find("Light"));
    auto* pages = qobject_cast<QTabWidget*>(form->find("Pages"));
    form.reset();
    choice->group.button(0)->click();
    QTest::mouseClick(light, Qt::LeftButton, {}, QPoint(30, 20));
    pages->setCurrentIndex(0);
    EXPECT_EQ(calls, 0);

    auto controls = std::make_unique<dfm::Form>("TControls", nullptr, true);
    controls->bind("LabelClick", [&] { ++calls; });
    controls->bind("CountChange", [&] { ++calls; });
    std::unique_ptr<QWidget> second(controls->window.data());
    second->show();
    auto* label = qobject_cast<QLabel*>(controls->find("InfoLabel"));
    auto* upDown = qobject_cast<dfm::VclUpDown*>(controls->find("CountUpDown"));
    controls.reset();
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, 2));
    // With the form alive a step writes the edit and raises its OnChange; here it has to do
    // without the form.
    upDown->step(+1);
    EXPECT_EQ(calls, 0);
}

TEST(FormEvents, RegistryForgetsDeletedObjects)
{
    Shown s("TControls", {});
    // Deleting a child also removes it from its Qt parent, so the window does not delete it again.
    // find() then gives null, while the parsed node is independent of the widget and stays.
    delete s.get<QPushButton>("ApplyButton");
    EXPECT_EQ(s.form->find("ApplyButton"), nullptr);
    EXPECT_NE(s.form->nonVisualNode("ApplyButton"), nullptr);
}
