// The debugger windows the main window hosts (the classic form of each processor slot and the
// machine debugger) and the debugger core's stop notice, which reaches them on the GUI thread.
#include "base/debugreport.h"
#include "debugger/core/debugger.h"
#include "debugger/ui/debugform.h"
#include "machine/host/machineworker.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QFileInfo>
#include <QTimer>

void MainWindow::openDebugger(int slot)
{
    if (slot < 0 || slot >= static_cast<int>(debugForms.size()))
        return;
    auto& form = debugForms[static_cast<std::size_t>(slot)];
    if (!form) {
        if (!hosts.makeDebugForm) {
            showStatus(notAvailableText(QStringLiteral("Debugger")), kNotAvailableMs);
            return;
        }
        DebugFormSlot::Host host;
        host.gameFolder = [this] {
            return QFileInfo(QString::fromLocal8Bit(gameFilePath().c_str())).absolutePath();
        };
        host.loadCount = [this] { return cabinet ? cabinet->loadGeneration : 0; };
        form = hosts.makeDebugForm(*this, slot, std::move(host));
        if (!form)
            return;
        debugNotify();
    }
    form->show();
}

namespace {

// The classic debugger form behind the main window's slot interface.
class ClassicDebugForm final : public DebugFormSlot {
public:
    ClassicDebugForm(QWidget* parent, int slot, DebugFormSlot::Host host)
        : form_(parent, slot, hooksOf(std::move(host)))
    {
    }
    void show() override { form_.open(); }
    void attach() override { form_.attach(); }
    void detach() override { form_.detach(); }
    void onNotify() override { form_.stopNotice(); }
    QString test(const QString& command, const QString& text) override
    {
        return form_.uiCommand(command, text);
    }

private:
    static debugui::DebugForm::Hooks hooksOf(DebugFormSlot::Host host)
    {
        debugui::DebugForm::Hooks hooks;
        hooks.gameFolder = std::move(host.gameFolder);
        hooks.loadGeneration = std::move(host.loadCount);
        return hooks;
    }
    debugui::DebugForm form_;
};

} // namespace

std::unique_ptr<DebugFormSlot> MainWindow::makeClassicDebugForm(MainWindow& window, int slot,
                                                                DebugFormSlot::Host host)
{
    return std::make_unique<ClassicDebugForm>(&window, slot, std::move(host));
}

void MainWindow::debugFormsFollowGame(bool loaded)
{
    for (auto& form : debugForms) {
        if (!form)
            continue;
        if (loaded)
            form->attach();
        else
            form->detach();
    }
}

void MainWindow::openMachineDebugger()
{
    if (!machineDebuggerWidget) {
        // Its widget went with its parent: the object it belonged to is gone too.
        machineDebugger = nullptr;
        if (!hosts.makeMachineDebugger) {
            showStatus(notAvailableText(QStringLiteral("Debugger")), kNotAvailableMs);
            return;
        }
        machineDebugger = hosts.makeMachineDebugger(*this);
        if (!machineDebugger || !machineDebugger->widget()) {
            machineDebugger = nullptr;
            return;
        }
        machineDebuggerWidget = machineDebugger->widget();
        debugNotify();
    }
    QWidget* w = machineDebuggerWidget;
    const bool wasVisible = w->isVisible();
    w->show();
    w->raise();
    w->activateWindow();
    if (!wasVisible)
        machineDebugger->fillCpuList();
}

void MainWindow::debugNotify()
{
    // The core calls these on the thread that runs the machine; the windows are the GUI
    // thread's, so the notice and the report lines are handed over (at once when they already
    // run there). They are put in while the machine is held, and the window removes them when it
    // goes.
    setDebugHooks(true);
}

void MainWindow::setDebugHooks(bool on)
{
    auto install = [this, on] {
        if (!on) {
            debugger::setStopNotifier({});
            debugger::setReportSink({});
            return;
        }
        debugger::setStopNotifier([this](int slot) { handOver([this, slot] { debugStopped(slot); }); });
        debugger::setReportSink(reportSinkToLog());
    };
    if (worker) {
        TicketLock held(worker->lock());
        install();
    } else {
        install();
    }
    debugNotifyInstalled = on;
    reportSinkInstalled = on;
}

void MainWindow::setReportSinkHook(bool on)
{
    // The machines' own messages (circuit notes, device reports) use the same sink as the
    // debugger's, so the diagnostics window hears them from the first game on, not only after a
    // debugger window was opened.
    auto install = [this, on] { debugger::setReportSink(on ? reportSinkToLog() : debugger::ReportSink{}); };
    if (worker) {
        TicketLock held(worker->lock());
        install();
    } else {
        install();
    }
    reportSinkInstalled = on;
}

debugger::ReportSink MainWindow::reportSinkToLog()
{
    return [this](int code, const std::string& text) {
        handOver([this, code, text] {
            if (neighbours.dataWindowLog)
                neighbours.dataWindowLog(code, text);
        });
    };
}

void MainWindow::debugStopped(int slot)
{
    if (slot == 0 || slot == 1)
        if (auto& form = debugForms[static_cast<std::size_t>(slot)])
            form->onNotify();
    if (!machineDebuggerWidget || !machineDebugger || !machineDebuggerWidget->isVisible())
        return;
    MachineDebuggerSlot& d = *machineDebugger;
    if (d.tempBreakpoint >= 0 && d.tempBreakpointSlot == slot) {
        debugger::deleteBreakpoint(slot, debugger::kExecute, d.tempBreakpoint);
        d.tempBreakpoint = -1;
    }
    if (slot != d.currentSlot)
        return;
    QTimer::singleShot(0, machineDebuggerWidget, [this] {
        if (!machineDebuggerWidget || !machineDebugger)
            return;
        if (machineDebugger->stepsLeft <= 0)
            machineDebugger->refresh();
        else
            machineDebugger->stepTick();
    });
}
