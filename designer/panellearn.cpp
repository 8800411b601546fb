// The designer panel's side of lamp-name learning: the 20 ms tick that feeds the learner with
// machine time, display text and lit lamps, starting and stopping, the status line and the
// pressing of the test's step button at each bulb check.
#include "designer/panel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace placement {

namespace {

// The learning tick, in wall time; the machine time it adds comes from the cycle counter.
constexpr int kLearnTickMs = 20;
// The status line, which rebuilds the rows, is written every tenth tick.
constexpr int kLearnStatusEvery = 10;
// A machine that ran ten seconds or more between two ticks was not running the test.
constexpr uint32_t kLearnMaxJumpSeconds = 10;
constexpr double kLearnNoTextMs = 5000;
constexpr double kLearnCheckHintMs = 1000;
// The step button goes down this long after a bulb check begins, then again at this interval
// while the test stays there.
constexpr double kLearnFirstPressMs = 300;
constexpr double kLearnRepressMs = 3500;

} // namespace

void Panel::wireLearning()
{
    connect(learnButton, &QPushButton::toggled, this, [this](bool on) { setLearning(on); });
    connect(reviewButton, &QPushButton::clicked, this, [this] { reviewLearned(); });
}

void Panel::setLearnReads(LearnReads r)
{
    learnReads = std::move(r);
}

void Panel::forgetLearning()
{
    learner.reset();
    learnedNames.clear();
    machineMs = 0;
    lastTextMs = -1;
    savedCount = -1;
    lastPressMs = -1;
    pressedCheckMs = -1;
}

void Panel::setLearning(bool on)
{
    const bool records = !learner.records.empty();
    if (on) {
        if (learnTimer == 0)
            learnTimer = startTimer(kLearnTickMs, Qt::PreciseTimer);
        // Counted from now, so that the time spent stopped adds nothing.
        lastCycles = learnReads.totalCycles ? learnReads.totalCycles() : 0;
        fillStepButtons();
        learnStatus->show();
        showLearnStatus();
    } else {
        if (learnTimer != 0)
            killTimer(learnTimer);
        learnTimer = 0;
        if (records)
            showLearnStatus();
        else
            learnStatus->hide();
    }
    learnButton->setText(on        ? QStringLiteral("Stop learning")
                         : records ? QStringLiteral("Learn more")
                                   : QStringLiteral("Learn from test mode"));
    reviewButton->setEnabled(records);
}

void Panel::learnTick()
{
    const uint32_t now = learnReads.totalCycles ? learnReads.totalCycles() : 0;
    const int32_t rate = learnReads.clockRate ? learnReads.clockRate() : 0;
    // Unsigned, so that a counter wrapping past 2^32 still gives the cycles run.
    const uint32_t delta = now - lastCycles;
    lastCycles = now;
    if (rate > 0 && delta / kLearnMaxJumpSeconds < static_cast<uint32_t>(rate))
        machineMs += static_cast<double>(delta) * 1000.0 / rate;
    const QString text = editor.displayText ? editor.displayText() : QString();
    if (!text.trimmed().isEmpty())
        lastTextMs = machineMs;
    learner.feed(machineMs, text.toLatin1().toStdString(), litLamps.litNow());
    pressStepButton();
    if (learner.checks > 0 && stepRow->isHidden())
        stepRow->show();
    if (++learnTicks % kLearnStatusEvery == 0)
        showLearnStatus();
}

void Panel::showLearnStatus()
{
    const std::vector<LearnedRow> rows = learner.learnedRows();
    learnedNames.clear();
    int named = 0, toChoose = 0, groups = 0;
    for (const LearnedRow& r : rows) {
        if (r.kind == 0) {
            ++named;
            learnedNames.emplace(r.lamps.front(),
                                 LearnedName{QString::fromLatin1(r.name.c_str()), r.testNumber});
        }
        toChoose += r.kind == 1 ? 1 : 0;
        groups += r.kind == 2 ? 1 : 0;
    }
    const bool learning = learnButton->isChecked();
    QString status =
        (learning ? QStringLiteral("Learning: %1 lamps named") : QStringLiteral("Stopped: %1 lamps named"))
            .arg(named);
    if (toChoose > 0)
        status += QStringLiteral(", %1 to choose").arg(toChoose);
    if (groups > 0)
        status += QStringLiteral(", %1 %2").arg(groups).arg(groups == 1 ? QStringLiteral("group")
                                                                        : QStringLiteral("groups"));
    const int recordCount = static_cast<int>(learner.records.size());
    if (learning && learner.current >= 0 && learner.current < recordCount) {
        const LearnedEntry e = learner.entries()[static_cast<std::size_t>(learner.current)];
        status += QStringLiteral("\nNow: %1").arg(QString::fromLatin1(e.text.c_str()));
        if (e.enough && e.lamps.size() == 1)
            status += QStringLiteral(" → lamp %1").arg(e.lamps.front());
        if (learner.atCheck && machineMs - learner.checkSinceMs > kLearnCheckHintMs) {
            if (pressedCheckMs == learner.checkSinceMs)
                status += QStringLiteral("\nAt its bulb check: pressed %1").arg(pressedButton);
            else
                status +=
                    QStringLiteral("\nThe test stopped at this lamp's bulb check: it goes on after a key "
                                   "(the test's step button), or choose that button below to have it "
                                   "pressed at each check");
        }
    }
    if (!learning && recordCount > 0)
        status += recordCount == savedCount
                      ? QStringLiteral("\n") + savedStatus
                      : QStringLiteral("\nReview to save them as this game's names file.");
    const double sinceText = lastTextMs < 0 ? machineMs : machineMs - lastTextMs;
    if (learning && sinceText > kLearnNoTextMs) {
        status += QStringLiteral("\nNo text on the game's display");
        if (editor.displayIsDots && editor.displayIsDots())
            status += QStringLiteral(": this game draws its text as dots, which Learn cannot read yet");
    }
    learnStatus->setText(status);
    reviewButton->setEnabled(recordCount > 0);
}

void Panel::fillStepButtons()
{
    const QVariant data = stepBox->currentData();
    const int chosen = data.isValid() ? data.toInt() : -1;
    stepBox->clear();
    stepBox->addItem(QStringLiteral("nothing: I step on myself"), -1);
    if (editor.stepButtons)
        for (const auto& [sw, caption] : editor.stepButtons())
            stepBox->addItem(caption.isEmpty() ? QStringLiteral("switch %1").arg(sw)
                                               : QStringLiteral("%1 (switch %2)").arg(caption).arg(sw),
                             sw);
    const int at = stepBox->findData(chosen);
    stepBox->setCurrentIndex(at >= 0 ? at : 0);
}

void Panel::pressStepButton()
{
    const QVariant data = stepBox->currentData();
    const int sw = data.isValid() ? data.toInt() : -1;
    if (sw < 0 || !editor.pressButton || learner.current < 0 || !learner.atCheck)
        return;
    const bool firstForCheck = learner.checkSinceMs != pressedCheckMs;
    const double from = firstForCheck ? learner.checkSinceMs : lastPressMs;
    const double wait = firstForCheck ? kLearnFirstPressMs : kLearnRepressMs;
    if (machineMs - from < wait)
        return;
    // A switch no layout button carries is not pressed, and is tried again on the next tick.
    if (!editor.pressButton(sw))
        return;
    pressedCheckMs = learner.checkSinceMs;
    lastPressMs = machineMs;
    pressedButton = stepBox->currentText();
}

} // namespace placement
