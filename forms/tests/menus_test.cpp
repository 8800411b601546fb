/*
 * Turns menu descriptions of the form TMenus into Qt menus and checks the result. Shortcut numbers
 * are decoded by a free function; the form builds its menus, fills a menu bar on request and finds
 * items by name. Handlers are bound by name after building, and triggering an action must reach
 * them.
 */
#include "forms/form.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <memory>

TEST(FormMenus, ShortCutCodes)
{
    struct Case {
        int value;
        QKeySequence expected;
    };
    // The key code sits in the low bits, with 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for
    // Alt: 16467 is 0x4000 + 83, the code of S. The 0x1000 bit has no effect. A modifier without a
    // key, a code with no mapping and a negative number give an empty sequence.
    const Case cases[] = {
        {16467, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {8305, QKeySequence(Qt::SHIFT | Qt::Key_F2)},
        {46, QKeySequence(Qt::Key_Delete)},
        {0x8000 + 48, QKeySequence(Qt::ALT | Qt::Key_0)},
        {0x4000 + 0x2000 + 135, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F24)},
        {0x1000 + 13, QKeySequence(Qt::Key_Return)},
        {0, QKeySequence()},
        {96, QKeySequence()},
        {0x4000, QKeySequence()},
        {-1, QKeySequence()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(dfm::shortCutSequence(c.value), c.expected);
    }
}

TEST(FormMenus, MenuBarFromTheMainMenu)
{
    auto form = std::make_unique<dfm::Form>("TMenus", nullptr, true);
    // The test owns the window. Declared after form, it is destroyed before it.
    std::unique_ptr<QWidget> window(form->window.data());
    QMenuBar bar;
    // An unknown menu name leaves the bar empty.
    form->buildMenuBar("MissingMenu", &bar);
    EXPECT_TRUE(bar.actions().isEmpty());
    form->buildMenuBar("MainMenu1", &bar);
    const auto top = bar.actions();
    ASSERT_EQ(top.size(), 3);
    auto* file = form->findMenu("FileMenu");
    ASSERT_NE(file, nullptr);
    // The bar shows the menu's own action, so changes to that action show on the bar too.
    EXPECT_EQ(top[0], file->menuAction());
    EXPECT_EQ(file->title(), "&File");
    EXPECT_TRUE(file->isEnabled()); // Enabled has no effect on the bar itself
    EXPECT_FALSE(form->findMenu("HiddenMenu")->menuAction()->isVisible());
    EXPECT_EQ(top[2]->text(), "-");
    // A dash at the top level stays plain text, while Sep1 inside a menu becomes a separator.
    EXPECT_FALSE(top[2]->isSeparator());

    auto* save = qobject_cast<QAction*>(form->find("SaveItem"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(save->statusTip(), "Save the game");
    EXPECT_FALSE(save->isCheckable());
    auto* sep = qobject_cast<QAction*>(form->find("Sep1"));
    ASSERT_NE(sep, nullptr);
    EXPECT_TRUE(sep->isSeparator());
    EXPECT_FALSE(sep->isVisible());
    auto* recent = form->findMenu("RecentMenu");
    EXPECT_FALSE(recent->isEnabled());
    // A submenu carries its Tag on the action that opens it, not on the QMenu.
    EXPECT_EQ(recent->menuAction()->property("Tag").toInt(), 3);
    auto* one = qobject_cast<QAction*>(form->find("RecentOne"));
    EXPECT_TRUE(one->isCheckable() && one->isChecked());
    auto* autoItem = qobject_cast<QAction*>(form->find("AutoItem"));
    EXPECT_TRUE(autoItem->isCheckable());
    EXPECT_FALSE(autoItem->isChecked());
    auto* plain = qobject_cast<QAction*>(form->find("PlainItem"));
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_FALSE(plain->isVisible());

    QStringList seen;
    form->bindEvent("SaveClick",
                    [&](const dfm::Event& e) { seen << e.event + " " + e.sender->objectName(); });
    // The handler runs inside trigger(), so seen is filled before the next line.
    save->trigger();
    EXPECT_EQ(seen, QStringList{"OnClick SaveItem"});
}

TEST(FormMenus, PopupMenus)
{
    auto form = std::make_unique<dfm::Form>("TMenus", nullptr, true);
    std::unique_ptr<QWidget> window(form->window.data());
    QMenu* popup = form->findMenu("ListPopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->parent(), window.get());
    ASSERT_EQ(popup->actions().size(), 2);
    // The popup's entries are the same objects that find() returns.
    EXPECT_EQ(popup->actions()[1], form->find("PopupSep"));
    EXPECT_TRUE(popup->actions()[1]->isSeparator());
    EXPECT_EQ(form->nonVisualNode("ListPopup")->className, "TPopupMenu");
    int copies = 0;
    form->bind("CopyClick", [&] { ++copies; });
    qobject_cast<QAction*>(form->find("CopyItem"))->trigger();
    EXPECT_EQ(copies, 1);
}
