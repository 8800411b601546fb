// Watch windows over a fake slot: creation with a paged address, space and columns, Reset after
// scrolling and after a type change, the title dialog, and a window without a target.
#include "debugger/ui/memview.h"
#include "debugger/ui/watchwin.h"
#include "faketarget.h"
#include "forms/form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using debugui::WatchWin;

namespace {

struct WatchRig {
    debugtest::FakeSpaces spaces;
    QMenu popup;

    WatchRig()
    {
        spaces.bytes[1].assign(0x100, 0x11);
        spaces.bytes[2].assign(0x10000, 0x22);
        spaces.bytes[5].assign(0x800, 0x55);
        spaces.attach();
    }
    ~WatchRig() { debugger::reset(); }
};

template <class T> T* find(WatchWin& w, const char* name)
{
    return qobject_cast<T*>(w.form->find(QLatin1String(name)));
}

// Answers the title dialog once it is up: types the text, then presses Return or Apply.
void answerLabelDialog(const QString& text, bool byReturn)
{
    QTimer::singleShot(0, [text, byReturn] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            if (!d || !d->isModal() || !d->isVisible())
                continue;
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("Label"));
            edit->setText(text);
            if (byReturn)
                QTest::keyClick(edit, Qt::Key_Return);
            else
                d->findChild<QAbstractButton*>(QStringLiteral("Apply"))->click();
        }
    });
}

} // namespace

TEST(WatchWindow, CreatedOnAPagedAddress)
{
    WatchRig rig;
    WatchWin w(nullptr, 0, QStringLiteral("8:1F00"), QStringLiteral("Stack"), 2, 2, &rig.popup);
    ASSERT_TRUE(w.form->window);
    w.form->window->show();
    EXPECT_EQ(w.form->window->windowTitle(), QStringLiteral("Stack"));
    EXPECT_EQ(find<QComboBox>(w, "Type")->currentText(), QStringLiteral("External RAM"));
    EXPECT_EQ(find<QComboBox>(w, "Columns")->currentText(), QStringLiteral("32"));
    EXPECT_EQ(w.view->page, 8);
    EXPECT_EQ(w.view->space, 2);
    EXPECT_EQ(w.view->columns, 32);
    EXPECT_EQ(w.view->topAddress, 0x1F00u);
    EXPECT_EQ(w.startAddress, 0x81F00u) << "the page digits count in the start address";
    EXPECT_EQ(find<QComboBox>(w, "Type")->count(), 15);
    EXPECT_EQ(find<QComboBox>(w, "Type")->itemText(14), QStringLiteral("WSP"));

    const auto log = debugtest::paintOf(w.view);
    EXPECT_EQ(log.textAt(0, 0, 8), QStringLiteral("00001f00"));
    EXPECT_EQ(log.textAt(0, 15, 8), QStringLiteral("00001f20"));
    EXPECT_EQ(log.textAt(80 + 24 * 31, 0, 2), QStringLiteral("22"));

    // A context menu request hands the popup the view it was opened on.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(100, 10),
                                w.view->mapToGlobal(QPoint(100, 10)));
    QApplication::sendEvent(w.view, &menuEvent);
    EXPECT_EQ(rig.popup.property("PopupComponent").value<QWidget*>(), w.view);
    rig.popup.hide();
}

TEST(WatchWindow, ResetReturnsToTheCreationPlace)
{
    WatchRig rig;
    WatchWin w(nullptr, 0, QStringLiteral("8:1F00"), QStringLiteral("Watch"), 2, 2, nullptr);
    w.form->window->show();
    w.view->scrollBy(-1200);
    EXPECT_NE(w.view->topAddress, 0x1F00u);
    find<QLineEdit>(w, "MemAddress")->setText(QStringLiteral("300"));
    EXPECT_EQ(w.view->page, 0);

    // The lists report the user's choices only, as activated does.
    find<QComboBox>(w, "Type")->setCurrentIndex(5);
    Q_EMIT find<QComboBox>(w, "Type")->activated(5);
    EXPECT_EQ(w.type, 5);
    EXPECT_EQ(w.view->space, 5);
    find<QComboBox>(w, "Columns")->setCurrentIndex(0);
    Q_EMIT find<QComboBox>(w, "Columns")->activated(0);
    EXPECT_EQ(w.view->columns, 8);

    const int asks = rig.spaces.sizeAsks;
    find<QAbstractButton>(w, "Reset")->click();
    EXPECT_EQ(rig.spaces.sizeAsks - asks, 1) << "Reset sets the space once, TypeChange does not run";
    EXPECT_EQ(w.type, 2);
    EXPECT_EQ(w.view->space, 2);
    EXPECT_EQ(find<QComboBox>(w, "Type")->currentIndex(), 2);
    EXPECT_EQ(w.view->page, 8);
    EXPECT_EQ(w.view->topAddress, 0x1F00u);
    EXPECT_EQ(find<QLineEdit>(w, "MemAddress")->text(), QStringLiteral("8:1F00"));
    // The list shows the columns of the last choice and the view keeps them.
    EXPECT_EQ(w.columnsIndex, 0);
    EXPECT_EQ(w.view->columns, 8);
}

TEST(WatchWindow, TitleDialog)
{
    WatchRig rig;
    WatchWin w(nullptr, 0, QStringLiteral("0"), QStringLiteral("First"), 1, 1, nullptr);
    w.form->window->show();
    struct Case {
        const char* typed;
        bool byReturn;
        const char* title;
    };
    const Case cases[] = {{"Lamps", false, "Lamps"}, {"", false, "Watch"}, {"Reels", true, "Reels"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        answerLabelDialog(QLatin1String(c.typed), c.byReturn);
        find<QAbstractButton>(w, "Label")->click();
        EXPECT_EQ(w.form->window->windowTitle(), QLatin1String(c.title));
    }
    // Closing the dialog without Apply keeps the title.
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(top); d && d->isModal() && d->isVisible()) {
                d->findChild<QLineEdit*>(QStringLiteral("Label"))->setText(QStringLiteral("Lost"));
                d->reject();
            }
    });
    w.label();
    EXPECT_EQ(w.form->window->windowTitle(), QStringLiteral("Reels"));
}

TEST(WatchWindow, WithoutATargetShowsAnEmptyWhiteView)
{
    WatchRig rig;
    WatchWin w(nullptr, -1, QStringLiteral("100"), QStringLiteral("Watch"), 2, 1, nullptr);
    w.form->window->show();
    const auto log = debugtest::paintOf(w.view);
    EXPECT_TRUE(log.texts.empty());
    ASSERT_FALSE(log.fills.empty());
    EXPECT_EQ(log.fills.front().colour, QColor(Qt::white));
    EXPECT_EQ(w.view->size, 0u);
}

TEST(WatchWindow, ClosingCallsItsOwnerWithTheWindow)
{
    WatchRig rig;
    WatchWin w(nullptr, 0, QStringLiteral("0"), QStringLiteral("Watch"), 2, 1, nullptr);
    WatchWin* closed = nullptr;
    w.onClosed = [&](WatchWin* which) { closed = which; };
    w.form->window->show();
    w.form->window->close();
    EXPECT_EQ(closed, &w);
    EXPECT_TRUE(w.form->window);
}
