#pragma once
// A main window on a TESTRIG game with its boxes recorded instead of shown, and small readers of
// its meter panel.
#include "base/errorlog.h"
#include "base/testsupport/scopedenv.h"
#include "forms/form.h"
#include "forms/panels.h"
#include "machine/host/machineapi.h"
#include "machine/host/machinehost.h"
#include "ui/cabinet/tests/rigfixture.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace windowtest {

// The variables that make a run scripted, changed for one scope: the process's kept answer is read
// again at each change and once they are back as they were, so that later tests see theirs.
class ScriptedRunEnv {
public:
    void set(const char* name, const char* value)
    {
        env_.set(name, value);
        vorn::rereadScriptedRun();
    }
    void unset(const char* name) { set(name, nullptr); }

private:
    // Declared before the variables, so destroyed after them: read again once they are back.
    struct Reread {
        ~Reread() { vorn::rereadScriptedRun(); }
    } reread_;
    testsupport::ScopedEnv env_;
};

// Runs the event loop until nothing more is posted (and posted calls of 0 ms timers ran).
inline void settle(int ms = 30)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Boxes {
    std::vector<std::pair<QString, QString>> shown;
    WindowNeighbours neighbours()
    {
        WindowNeighbours n;
        n.warningBox = [this](QWidget*, const QString& title, const QString& text) {
            shown.emplace_back(title, text);
        };
        return n;
    }
};

struct RigWindow {
    rigtest::RigGame game;
    Boxes boxes;
    std::unique_ptr<MainWindow> window;

    explicit RigWindow(WindowNeighbours extra = {})
    {
        WindowNeighbours n = std::move(extra);
        if (!n.warningBox)
            n.warningBox = boxes.neighbours().warningBox;
        window = std::make_unique<MainWindow>(game.game.c_str(), nullptr, std::move(n));
        EXPECT_TRUE(window->mainCabinet->gameLoaded) << defaultMachine().lastLoadError();
    }
    ~RigWindow()
    {
        window.reset();
        defaultMachine().closeGame();
    }

    QString text(const char* name) const
    {
        QObject* o = window->mainForm->find(QLatin1String(name));
        if (auto* e = qobject_cast<QLineEdit*>(o))
            return e->text();
        if (auto* l = qobject_cast<QLabel*>(o))
            return l->text();
        return QStringLiteral("<missing>");
    }
    QColor statusColour() const
    {
        auto* s = qobject_cast<dfm::VclShape*>(window->mainForm->find(QStringLiteral("Status")));
        return s ? s->brushColour : QColor();
    }
    TTestRig* rig() const { return testRigOf(defaultMachine()); }
};

} // namespace windowtest
