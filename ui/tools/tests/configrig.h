#pragma once
// A configuration window driven through its own widgets: a real window from its form text on an
// in-memory layout, over a machine of its own whose game file sits in a temporary folder (the
// System name picks the platform). Shared by the configuration window's test files.
#include "ui/tools/configform.h"

#include "gamemachine.h"

#include "forms/form.h"
#include "forms/inputs.h"
#include "layout/layout.h"
#include "machine/loader/loadgame.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace configtest {

// A configuration window on a machine of its own and a blank layout; counts the layout edits and
// keeps the status messages.
struct ConfigRig : toolstest::GameMachine {
    tamb::Layout layout;
    int edits = 0;
    QStringList messages;
    std::unique_ptr<ConfigForm> form;

    explicit ConfigRig(const char* system = "MPU4", const std::string& lines = {})
        : GameMachine(system, std::string("System ") + system + "\nGame Rig\n" + lines)
    {
        layout.makeBlank(320, 240, 0);
        makeForm();
    }
    void makeForm()
    {
        form = std::make_unique<ConfigForm>(
            nullptr, [this]() -> tamb::Layout& { return layout; }, [this] { ++edits; }, calls);
        form->statusMessage = [this](const QString& t) { messages << t; };
    }
    void load(bool editable = true, bool keys = true) { form->load(calls.platformIndex(), editable, keys); }
    QObject* find(const char* name) const { return form->form->find(QLatin1String(name)); }
    template <class T> T* get(const char* name) const
    {
        T* w = qobject_cast<T*>(find(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QStringList tabs() const
    {
        QStringList out;
        auto* select = qobject_cast<QWidget*>(find("Select"));
        QTabBar* bar = select ? select->findChild<QTabBar*>() : nullptr;
        for (int i = 0; bar && i < bar->count(); ++i)
            out << bar->tabText(i);
        return out;
    }
    void selectTab(const QString& text)
    {
        QTabBar* bar = qobject_cast<QWidget*>(find("Select"))->findChild<QTabBar*>();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == text)
                bar->setCurrentIndex(i);
    }
    // The panels of the page area on show, by name.
    QStringList shownPanels() const
    {
        QStringList out;
        auto* page = qobject_cast<QWidget*>(find("TabPanel"));
        for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!w->isHidden())
                out << w->objectName();
        out.sort();
        return out;
    }
    std::string setting(const char* key) { return host().gameSetting(key); }
};

// The BLACKBOX board's test program loaded through the real loader: a game with a board and RAM
// of its own. False with the reason when it cannot be.
inline bool configLoadBlackbox(ConfigRig& r, std::string& why)
{
#ifndef CONFIGFORM_BB_PROGRAM
    (void)r;
    why = "the BLACKBOX test program needs crasm at build time";
    return false;
#else
    {
        std::ifstream in(CONFIGFORM_BB_PROGRAM, std::ios::binary);
        std::ofstream(r.dir.file("bb.p1"), std::ios::binary) << in.rdbuf();
    }
    const std::string game = r.dir.file("bb.gam");
    std::ofstream(game, std::ios::binary) << "System BLACKBOX\r\nGame Box\r\nROM bb.p1\r\n";
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const bool loaded = loadGame(r.host(), game);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    why = loaded ? std::string() : r.host().lastLoadError();
    return loaded;
#endif
}

// A user's choice in a drop-down list.
inline void configChoose(QComboBox* c, int index)
{
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->isEnabled());
    c->setCurrentIndex(index);
    Q_EMIT c->activated(index);
}

// A user's typing: the box's text replaced by keys.
inline void configType(QLineEdit* e, const QString& text)
{
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    if (!text.isEmpty())
        QTest::keyClicks(e, text);
}

inline void configClick(QObject* radioGroup, int index)
{
    auto* g = qobject_cast<dfm::VclRadioGroup*>(radioGroup);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->group.button(index), nullptr);
    g->group.button(index)->click();
}

} // namespace configtest
