#pragma once
// A designer panel learning from a fake machine: a cycle counter and clock the test advances, the
// display's text, the lit lamps, the step buttons and their presses; and a driver for the modal
// review dialog with the message boxes it raises answered by the test.
#include "designer/panel.h"
#include "machine/desktop/tooldialogs.h"
#include "panelfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace learntest {

struct LearnMachine {
    uint32_t cycles = 0;
    int32_t rate = 4'000'000;
    QString text;
    std::set<int> lit;
    bool dots = false;
    std::vector<std::pair<int, QString>> stepButtons;
    std::map<int, QString> captions;
    // Every press asked for: the switch and the machine time; refused ones included.
    std::vector<std::pair<int, double>> presses;
    // Answers of pressButton in turn; true once they run out.
    std::vector<bool> pressAnswers;
    std::function<void(int sw)> pressed;
    std::set<int> extra;
    int extraQueries = 0;
};

struct LearnCase {
    LearnMachine m;
    paneltest::FakeMachine reads;
    paneltest::Answers answers;
    std::unique_ptr<placement::Panel> panel;

    explicit LearnCase(bool withStepButtons = true)
    {
        placement::Editor e;
        e.displayText = [this] { return m.text; };
        e.displayIsDots = [this] { return m.dots; };
        e.buttonCaptions = [this] { return m.captions; };
        if (withStepButtons)
            e.stepButtons = [this] { return m.stepButtons; };
        e.pressButton = [this](int sw) {
            m.presses.push_back({sw, panel->machineMs});
            const std::size_t n = m.presses.size();
            const bool yes = n > m.pressAnswers.size() || m.pressAnswers[n - 1];
            if (yes && m.pressed)
                m.pressed(sw);
            return yes;
        };
        e.gameName = [] { return QStringLiteral("Learn test"); };
        panel = paneltest::makePanel(std::move(e), reads, answers);
        panel->setLearnReads({[this] { return m.cycles; }, [this] { return m.rate; }});
        panel->litLamps.level = [this](int lamp) { return m.lit.count(lamp) ? 255 : 0; };
        panel->litLamps.reelLamp = nullptr;
        panel->litLamps.extraExists = [this](int lamp) {
            ++m.extraQueries;
            return m.extra.count(lamp) != 0;
        };
    }

    placement::Panel& p() { return *panel; }
    QPushButton* learnButton() { return panel->findChild<QPushButton*>(QStringLiteral("learnTestMode")); }
    QPushButton* reviewButton() { return panel->findChild<QPushButton*>(QStringLiteral("learnReview")); }
    QLabel* status() { return panel->findChild<QLabel*>(QStringLiteral("learnStatus")); }
    QComboBox* stepBox() { return panel->findChild<QComboBox*>(QStringLiteral("learnStepOn")); }
    QWidget* stepRow() { return stepBox()->parentWidget(); }

    // One learning tick after ms of machine time at the machine's clock.
    void tick(double ms = 20)
    {
        m.cycles += static_cast<uint32_t>(static_cast<double>(m.rate) * ms / 1000.0);
        panel->learnTick();
    }
    // The display shows text for ticks ticks of 20 ms with lit lit.
    void show(const QString& text, int ticks, std::set<int> lit = {})
    {
        m.text = text;
        m.lit = std::move(lit);
        for (int i = 0; i < ticks; ++i)
            tick();
    }
    // The status line as it reads after a fresh build.
    QString statusNow()
    {
        panel->showLearnStatus();
        return status()->text();
    }
};

// Answers the message boxes of the tool dialog layer for one test and keeps what they said.
struct ToolBoxes {
    std::vector<QString> texts;
    std::vector<int> icons;
    int answer = QMessageBox::Yes;
    ToolBoxes()
    {
        tooldialogs::dialogs().message = [this](QWidget*, int icon, const QString&, const QString& text, int,
                                                int) {
            texts.push_back(text);
            icons.push_back(icon);
            return answer;
        };
    }
    ~ToolBoxes() { tooldialogs::dialogs() = {}; }
    ToolBoxes(const ToolBoxes&) = delete;
    ToolBoxes& operator=(const ToolBoxes&) = delete;
};

// Opens the review by its button and runs act on the dialog once it shows. act must leave the
// dialog closed; one it leaves open fails the test and is closed, so that the test cannot hang.
inline void reviewWith(LearnCase& c, std::function<void(QDialog*)> act)
{
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, waited] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d && d->windowTitle() == QStringLiteral("Learned lamp names")) {
            timer->stop();
            timer->deleteLater();
            act(d);
            if (d->isVisible()) {
                ADD_FAILURE() << "the review was left open";
                d->reject();
            }
            return;
        }
        if (++*waited > 400) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the review did not open";
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                other->reject();
        }
    });
    timer->start();
    c.reviewButton()->click();
}

inline QPushButton* buttonNamed(QWidget* w, const QString& text)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace learntest
