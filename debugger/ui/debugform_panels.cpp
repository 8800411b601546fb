// The classic debugger window's register tabs, register edits, stack list, cycle fields and
// statistics page, and its memory commands: the pattern search, the write box, the watch
// windows and the hex viewer.
#include "debugger/core/registers.h"
#include "debugger/ui/debugform.h"
#include "debugger/ui/formcontrol.h"
#include "debugger/ui/formhelpers.h"
#include "debugger/ui/hexviewer.h"
#include "debugger/ui/memview.h"
#include "debugger/ui/watchwin.h"
#include "forms/form.h"
#include "machine/host/machineapi.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace debugui {

namespace {

// Null both when the form was never built and when it has no control of that name and kind, so
// callers test one pointer for both cases.
template <class T> T* panelControl(const std::unique_ptr<dfm::Form>& form, const char* name)
{
    return form ? control<T>(*form, name) : nullptr;
}

// Signals stay blocked around setText so a value the debugger fills in is not taken for a user
// edit by whatever listens to the field. A missing field is skipped, so a form may leave out
// controls.
void setQuietText(QLineEdit* edit, const QString& text)
{
    if (!edit)
        return;
    const QSignalBlocker block(edit);
    edit->setText(text);
}

QTabBar* registerTabBar(const std::unique_ptr<dfm::Form>& form)
{
    auto* tabs = panelControl<QWidget>(form, "Registers");
    return tabs ? tabs->findChild<QTabBar*>() : nullptr;
}

const char* panelTitle(int panel)
{
    // A title's position is the panel number that registerPanels returns: its 16 for processor
    // kind 6 picks "Z80/180". Inserting or reordering entries here without changing that table
    // would mislabel tabs.
    static const char* const kTitles[DebugForm::kPanels] = {
        "2674",  "5206E",   "6800/3",  "68000",  "6809", "68307/40 1", "68340 2", "6840",   "6850",
        "76489", "INS8060", "9995/80", "H83002", "i960", "MCS51",      "Updates", "Z80/180"};
    return panel >= 0 && panel < DebugForm::kPanels ? kTitles[panel] : "";
}

} // namespace

// Builds the text from the highest digit down: value 5 with 8 digits gives "00000101". Positions
// from bit 32 up are written as '0' without shifting, because a shift by 32 or more is undefined
// for a 32-bit value. Zero or negative digits give an empty text.
QString binaryText(uint32_t value, int digits)
{
    QString text;
    text.reserve(std::max(0, digits));
    for (int bit = digits - 1; bit >= 0; --bit)
        text += bit < 32 && ((value >> bit) & 1u) ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

// ---- register tabs

void DebugForm::Impl::rebuildRegisterTabs()
{
    for (QWidget* p : panels)
        if (p)
            p->hide();
    tabPanel.fill(kNoPanel);
    QTabBar* bar = registerTabBar(form);
    if (bar) {
        // Removing and adding tabs moves the bar's current index. Unblocked, those signals could
        // reach a handler while tabPanel is only partly filled, so they stay off until the page
        // has been chosen.
        bar->blockSignals(true);
        while (bar->count() > 0)
            bar->removeTab(0);
    }
    int first = -1;
    if (attached) {
        for (int panel : registerPanels(cpuKind)) {
            if (panel < 0 || panel >= kPanels || !bar)
                continue;
            // Stored before addTab, while count() is still the position the new tab will get.
            tabPanel[size_t(bar->count())] = panel;
            bar->addTab(QLatin1String(panelTitle(panel)));
            if (first < 0)
                first = panel;
        }
        auto* update = panelControl<QAbstractButton>(form, "Update");
        if (update && update->isChecked() && runMode() == debugger::kRunning)
            refreshTimer->start();
        for (WatchWin* w : watches)
            if (w->form && w->form->window)
                w->form->window->show();
    }
    updateRunButtons();
    if (bar && bar->count() < kPanels) {
        tabPanel[size_t(bar->count())] = kStatisticsPanel;
        bar->addTab(QLatin1String(panelTitle(kStatisticsPanel)));
    }
    // With no register panel to show, statistics is the fallback. statisticsForced records that
    // this replaced another page, so a later rebuild returns to a register panel. If statistics
    // was already current without the mark, it counts as chosen and stays selected through
    // rebuilds.
    if (first < 0) {
        if (currentPanel != kStatisticsPanel)
            statisticsForced = true;
        currentPanel = kStatisticsPanel;
    } else if (currentPanel == kStatisticsPanel && !statisticsForced) {
        // The statistics tab was added after the register tabs, so it has the last position.
        if (bar)
            bar->setCurrentIndex(bar->count() - 1);
    } else {
        currentPanel = first;
        statisticsForced = false;
        if (bar)
            bar->setCurrentIndex(0);
    }
    if (currentPanel >= 0 && currentPanel < kPanels && panels[size_t(currentPanel)])
        panels[size_t(currentPanel)]->show();
    if (bar)
        bar->blockSignals(false);
}

// Hides the old page before currentPanel changes, since that field is the sole record of which
// page is visible, then looks the new one up through tabPanel.
void DebugForm::Impl::registersChange()
{
    if (currentPanel >= 0 && currentPanel < kPanels && panels[size_t(currentPanel)])
        panels[size_t(currentPanel)]->hide();
    QTabBar* bar = registerTabBar(form);
    const int i = bar ? bar->currentIndex() : -1;
    // This page comes from a tab selection, not from the fallback in rebuildRegisterTabs, so a
    // statistics page picked here survives the next rebuild.
    statisticsForced = false;
    if (i >= 0 && i < kPanels && tabPanel[size_t(i)] < kPanels) {
        currentPanel = tabPanel[size_t(i)];
        if (panels[size_t(currentPanel)])
            panels[size_t(currentPanel)]->show();
    } else {
        currentPanel = kNoPanel;
    }
    if (attached && currentPanel == kStatisticsPanel)
        refreshStatistics();
}

// ---- register edits

void DebugForm::Impl::showRegisters()
{
    std::lock_guard hold(machineapi::defaultMachineLock());
    const debugger::RegisterInfo* table = debugger::registerTable(slot);
    const int count = debugger::registerCount(slot);
    // setText emits change signals here. The guard makes writeRegister return at once, so showing
    // a value does not write it back to the processor.
    registerGuard = true;
    for (int i = 0; table && i < count; ++i) {
        const debugger::RegisterInfo& entry = table[i];
        if (!entry.name || !*entry.name)
            continue;
        auto* edit = panelControl<QLineEdit>(form, entry.name);
        // A focused edit is left alone so a refresh does not overwrite what the user is typing.
        if (!edit || edit->hasFocus())
            continue;
        const uint32_t v = debugger::getRegister(slot, i);
        edit->setText(entry.binary ? binaryText(v, entry.digits) : hexText(v, entry.digits));
    }
    registerGuard = false;
}

// Takes the register from the edit's object name through registerIndex, then checks the index
// against the current table before writing. Read-only registers and calls made while showRegisters
// fills the fields are ignored.
void DebugForm::Impl::writeRegister(QLineEdit* edit)
{
    if (registerGuard || !attached || !edit)
        return;
    const auto it = registerIndex.constFind(edit->objectName());
    if (it == registerIndex.constEnd())
        return;
    const int index = it.value();
    std::lock_guard hold(machineapi::defaultMachineLock());
    const debugger::RegisterInfo* table = debugger::registerTable(slot);
    if (!table || index < 0 || index >= debugger::registerCount(slot) || !table[index].writable)
        return;
    uint32_t value = 0;
    if (table[index].binary) {
        // Characters other than 0 and 1 are skipped, so "10 1" reads as 5. Beyond 32 digits the
        // earliest ones shift out at the top.
        for (QChar c : edit->text())
            if (c == QLatin1Char('0') || c == QLatin1Char('1'))
                value = (value << 1) | (c == QLatin1Char('1') ? 1u : 0u);
    } else {
        value = parseHex(edit->text());
    }
    debugger::setRegister(slot, index, value);
    // The page latch changes which bank the code list shows.
    if (edit->objectName() == QLatin1String("Pagelatch"))
        refresh();
}

// ---- stack, cycles and statistics

void DebugForm::Impl::refreshStack()
{
    auto* stack = panelControl<QListWidget>(form, "Stack");
    if (!stack)
        return;
    // Cleared before the range is asked for, so a processor without a stack range leaves an empty
    // list, not stale rows.
    stack->clear();
    std::lock_guard hold(machineapi::defaultMachineLock());
    uint32_t from = 0, to = 0;
    if (!debugger::stackRange(slot, &from, &to))
        return;
    // The end address is exclusive. A range from 0x100 to 0x114 gives one row of 16 bytes and one
    // of 4, and kStackLines caps the rows for a large stack.
    for (int line = 0; line < kStackLines && from < to; ++line) {
        QString text = hexText(from, 8) + QLatin1Char(' ');
        QString chars;
        for (int column = 0; column < 16; ++column) {
            if (from >= to) {
                // Three blanks replace a missing byte, the width of a space and two digits, which
                // keeps the character column aligned in a short last row.
                text += QStringLiteral("   ");
                continue;
            }
            // A negative result means no byte could be read. It shows as "--" and as a dot among
            // the characters, yet still takes up its address.
            const int b = debugger::readMemory(slot, from, 0, 0);
            text += b < 0 ? QStringLiteral(" --") : QLatin1Char(' ') + hexText(uint32_t(b), 2);
            chars += b >= 32 && b <= 126 ? QChar(char16_t(b)) : QLatin1Char('.');
            ++from;
        }
        stack->addItem(text + QStringLiteral("  ") + chars);
    }
}

// Shows the cycles since the mark, the rate since the previous call and the length of the last
// step. The machine lock is held while refreshStatistics takes it again, so it must be a lock one
// thread can take twice.
void DebugForm::Impl::refreshCycles(uint32_t total)
{
    std::lock_guard hold(machineapi::defaultMachineLock());
    setQuietText(panelControl<QLineEdit>(form, "TotalCycles"),
                 QString::number(total - debugger::cycleMark(slot)));
    // The elapsed time has to be read before the clock restarts, or the rate would be measured
    // over almost nothing.
    const qint64 e = cycleElapsed();
    restartCycleClock();
    QString rate = QStringLiteral("0");
    // Below 1 the rate stays "0", which avoids a division by zero. The 32-bit difference stays
    // right when the counter wraps, and widening it keeps the product from overflowing: 2,000,000
    // cycles in 500 ms give 4,000,000.
    if (e >= 1)
        rate = QString::number(uint64_t(uint32_t(total - cycleBase)) * 1000u / uint64_t(e));
    setQuietText(panelControl<QLineEdit>(form, "CyclesPerSecond"), rate);
    cycleBase = total;
    if (currentPanel == kStatisticsPanel)
        refreshStatistics();
    setQuietText(panelControl<QLineEdit>(form, "Cycles"), QString::number(debugger::lastStepCycles(slot)));
}

void DebugForm::Impl::refreshStatistics()
{
    debugger::SliceStats s;
    {
        // The lock covers just the copy into s; the fields are filled from that copy afterwards.
        std::lock_guard hold(machineapi::defaultMachineLock());
        debugger::sliceTiming(&s);
    }
    const std::pair<const char*, int> counters[] = {{"LampUpdates", s.lampUpdates},
                                                    {"ReelUpdates", s.reelUpdates},
                                                    {"LEDUpdates", s.ledUpdates},
                                                    {"AlphaUpdates", s.alphaUpdates},
                                                    {"SoundUpdates", s.soundUpdates}};
    for (const auto& [name, value] : counters)
        setQuietText(panelControl<QLineEdit>(form, name), QString::number(value));
    // The counters above are updated regardless, but without a valid timing, or while
    // single-stepping, the time and load fields keep their last values.
    if (!s.valid || (attached && runMode() == debugger::kSingleStep))
        return;
    setQuietText(panelControl<QLineEdit>(form, "FreeTime"), QString::number(qint64(s.freeMs * 1000)));
    setQuietText(panelControl<QLineEdit>(form, "ExecuteTime"), QString::number(qint64(s.executeMs * 1000)));
    const double sum = s.executeMs + s.freeMs;
    // Load is the executing share of the slice: 3 ms executing and 1 ms free give 75. When both
    // are zero it shows 100 rather than dividing by zero.
    const int load = sum > 0 ? int(s.executeMs * 100 / sum) : 100;
    setQuietText(panelControl<QLineEdit>(form, "Load"), QString::number(load));
    if (auto* bar = panelControl<QProgressBar>(form, "LoadBar"))
        bar->setValue(load);
}

// ---- pattern search

void DebugForm::Impl::searchClick()
{
    // A second press while a search runs ends it.
    if (search.active) {
        stopSearch();
        return;
    }
    if (!attached)
        return;
    auto* update = panelControl<QAbstractButton>(form, "Update");
    const int m = runMode();
    // With Update checked, a search starts only in one of the two stopped modes.
    if (update && update->isChecked() && m != debugger::kStopped && m != debugger::kStoppedListing)
        return;
    auto* data = panelControl<QLineEdit>(form, "SearchData");
    const QString text = data ? data->text() : QString();
    std::vector<int> pattern;
    // Text is taken two characters at a time, "**" becoming -1 for any byte: "3E**C9" gives 0x3E,
    // -1, 0xC9. A single character left at the end is ignored.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const QString pair = text.mid(i, 2);
        pattern.push_back(pair == QLatin1String("**") ? -1 : int(parseHex(pair) & 0xFF));
    }
    if (pattern.empty())
        return;
    auto* from = panelControl<QLineEdit>(form, "SearchAddress");
    search = {};
    search.pattern = std::move(pattern);
    {
        std::lock_guard hold(machineapi::defaultMachineLock());
        search.size = debugger::memorySize(slot, 0);
    }
    // Starts one past the given address, because a hit writes its own address into SearchAddress
    // and pressing again should find the next one. In 64 bits, 0xFFFFFFFF + 1 ends the search
    // instead of wrapping to 0.
    search.next = uint64_t(parseHex(from ? from->text() : QString())) + 1;
    search.active = true;
    if (auto* button = panelControl<QAbstractButton>(form, "Search"))
        button->setText(QStringLiteral("Stop"));
    // The first block is searched right here; searchTimer is started only if start positions
    // remain.
    searchStep();
}

void DebugForm::Impl::stopSearch()
{
    if (!search.active)
        return;
    search.active = false;
    if (searchTimer)
        searchTimer->stop();
    if (auto* button = panelControl<QAbstractButton>(form, "Search"))
        button->setText(QStringLiteral("Search"));
}

// Searches one block and keeps its place in search.next, so the window stays responsive and the
// lock is released between blocks. It ends on a hit, at the end of memory or on detaching.
void DebugForm::Impl::searchStep()
{
    if (!search.active)
        return;
    const uint64_t n = search.pattern.size();
    // This check also guarantees that size - n below cannot go under zero, even for a pattern
    // longer than memory.
    if (!attached || search.next + n > search.size) {
        stopSearch();
        return;
    }
    // Start positions c with c + n <= size; this turn takes at most kSearchChunk of them.
    const uint64_t lastStart = search.size - n;
    const uint64_t end = std::min(lastStart + 1, search.next + kSearchChunk);
    const uint64_t from = search.next;
    // Reads n - 1 bytes past the last start position so a match crossing the block's end is found:
    // 4 starts with a 3-byte pattern need 6 bytes.
    const uint64_t length = end - from + n - 1;
    searchBytes.resize(size_t(length));
    {
        std::lock_guard hold(machineapi::defaultMachineLock());
        debugger::readMemoryBlock(slot, uint32_t(from), 0, 0, searchBytes.data(), int(length));
    }
    const int* bytes = searchBytes.data();
    const int* pattern = search.pattern.data();
    for (uint64_t s = 0; s < end - from; ++s) {
        bool match = true;
        for (uint64_t i = 0; i < n && match; ++i) {
            const int b = bytes[s + i];
            // An unreadable byte, given as a negative value, fails even against a "**" position.
            match = b >= 0 && (pattern[i] < 0 || b == pattern[i]);
        }
        if (!match)
            continue;
        stopSearch();
        const QString t = hexText(uint32_t(from + s), 1);
        if (auto* code = panelControl<QLineEdit>(form, "CodeAddress")) {
            code->setText(t);
            goToCodeAddress();
        }
        if (auto* mem = panelControl<QLineEdit>(form, "MemAddress"))
            mem->setText(t);
        if (auto* next = panelControl<QLineEdit>(form, "SearchAddress"))
            next->setText(t);
        return;
    }
    search.next = end;
    if (end > lastStart) {
        stopSearch();
        return;
    }
    if (!searchTimer->isActive())
        searchTimer->start();
}

// ---- write box

void DebugForm::Impl::writeClick()
{
    if (!attached)
        return;
    auto text = [this](const char* name) {
        auto* edit = panelControl<QLineEdit>(form, name);
        return edit ? edit->text() : QString();
    };
    auto checked = [this](const char* name) {
        auto* b = panelControl<QAbstractButton>(form, name);
        return b && b->isChecked();
    };
    const uint32_t a = parseHex(text("WriteAddress"));
    const uint32_t v = parseHex(text("Value"));
    std::vector<uint32_t> bytes;
    // The highest byte goes to the lowest address whatever the processor: 0x12345678 at 0x100 puts
    // 0x12 at 0x100 and 0x78 at 0x103. The upper bits left by the shifts are masked off in the
    // write loop.
    if (checked("DWordWise"))
        bytes = {v >> 24, v >> 16, v >> 8, v};
    else if (checked("WordWise"))
        bytes = {v >> 8, v};
    else
        bytes = {v};
    {
        std::lock_guard hold(machineapi::defaultMachineLock());
        for (size_t i = 0; i < bytes.size(); ++i)
            debugger::writeMemory(slot, a + uint32_t(i), int(bytes[i] & 0xFF), memoryType);
    }
    repaintViews();
}

// ---- watch windows and the hex viewer

QString DebugForm::Impl::popupText(const char* menuName) const
{
    QWidget* on = popupComponent(*form, menuName);
    if (auto* edit = qobject_cast<QLineEdit*>(on))
        return edit->text();
    if (auto* box = qobject_cast<QComboBox*>(on))
        return box->currentText();
    return {};
}

void DebugForm::Impl::createWatch(const QString& address, int type, int columnsIndex, const QString& title)
{
    auto* w = new WatchWin(window, attached ? slot : -1, address, title, type, columnsIndex,
                           form->findMenu(QStringLiteral("CodePopup")));
    if (!w->form || !w->form->window) {
        delete w;
        return;
    }
    w->onClosed = [this](WatchWin* closed) {
        const auto it = std::find(watches.begin(), watches.end(), closed);
        if (it != watches.end())
            watches.erase(it);
        // The watch is still running its own callback, so it is deleted later from the event loop;
        // deleting it here would destroy the object and this function in mid-call. It leaves the
        // list first, so deleteWatches will not meet it again.
        closed->deleteLater();
    };
    watches.push_back(w);
    w->form->window->show();
}

void DebugForm::Impl::deleteWatches()
{
    // The list is emptied before any window is hidden. Should hiding one call onClosed, it finds
    // nothing to erase, and this loop's own copy stays intact.
    const std::vector<WatchWin*> all = std::move(watches);
    watches.clear();
    for (WatchWin* w : all) {
        if (w->form && w->form->window)
            w->form->window->hide();
        w->deleteLater();
    }
}

void DebugForm::Impl::openHexViewer()
{
    // hexViewer doubles as the "already open" mark, allowing one viewer at a time. onClosed resets
    // it to null, which lets the next call build a new one.
    if (hexViewer)
        return;
    auto* viewer = new HexViewer(window, attached ? slot : -1);
    if (!viewer->form || !viewer->form->window) {
        delete viewer;
        return;
    }
    hexViewer = viewer;
    viewer->onClosed = [this] {
        if (hexViewer) {
            hexViewer->deleteLater();
            hexViewer = nullptr;
        }
    };
    viewer->showCode = [this](const QString& address) {
        if (auto* code = panelControl<QLineEdit>(form, "CodeAddress"))
            code->setText(address);
        goToCodeAddress();
    };
    viewer->addBreakpoint = [this](int kind, unsigned address) { breakAtAddress(kind, address); };
    viewer->showMemory = [this](const QString& address) {
        if (auto* mem = panelControl<QLineEdit>(form, "MemAddress"))
            mem->setText(address);
    };
    viewer->form->window->show();
}

} // namespace debugui
