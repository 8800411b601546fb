// The classic debugger window's breakpoint panels: the kept copy of every breakpoint, the edits
// and boxes that make and change them, the menus that add, delete, enable and show them, and the
// display of the breakpoint that stopped the processor.
#include "debugger/ui/debugform.h"
#include "debugger/ui/formcontrol.h"
#include "debugger/ui/formhelpers.h"
#include "debugger/ui/memview.h"
#include "forms/form.h"
#include "machine/host/machineapi.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <mutex>

namespace debugui {

namespace {

// Gives null while there is no form. A null name is not caught here, so callers test the optional
// names of kBreakPanels, or use them just for the kinds that have them.
template <class T> T* bpControl(const std::unique_ptr<dfm::Form>& form, const char* name)
{
    return form ? control<T>(*form, name) : nullptr;
}

// The controls of one kind's panel.
struct BreakPanelNames {
    const char* box;
    const char* value;
    const char* enable;
    const char* trace;
    const char* negate;
    const char* diff;
    const char* port;
    const char* count;
    const char* lastAddress;
    const char* lastValue;
};

// Indexed by breakpoint kind: 0 execute, 1 read, 2 write, the same number that picks a list in
// keptBreakpoints. The execute row holds null where its panel has no such control, so those names
// must be tested or skipped for kind 0.
constexpr BreakPanelNames kBreakPanels[3] = {
    {"ExecuteBreak", nullptr, "CbExecute", "ExecuteTrace", nullptr, nullptr, nullptr, "ExecuteCount", nullptr,
     nullptr},
    {"ReadBreak", "ReadValue", "CbRead", "ReadTrace", "ReadNot", "ReadDiff", "PortRead", "ReadCount", "Raddr",
     "Rvalue"},
    {"WriteBreak", "WriteValue", "CbWrite", "WriteTrace", "WriteNot", "WriteDiff", "PortWrite", "WriteCount",
     "Waddr", "Wvalue"},
};

// Blocks the button's signals while it is set, so that refreshing a panel cannot set off a handler
// that writes the change back. A missing control is ignored.
void setBoxQuietly(QAbstractButton* b, bool on)
{
    if (!b)
        return;
    const QSignalBlocker block(b);
    b->setChecked(on);
}

// Blocked as in setBoxQuietly: text shown for a breakpoint must not come back as an edit of it.
void setEditQuietly(QLineEdit* edit, const QString& text)
{
    if (!edit)
        return;
    const QSignalBlocker block(edit);
    edit->setText(text);
}

// Compares whole strings, case included, and gives the first match or -1. Callers use the result
// as an index into keptBreakpoints too, which holds because combo items and kept entries are added
// and removed in the same order.
int itemIndexOf(QComboBox* box, const QString& text)
{
    if (!box)
        return -1;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) == text)
            return i;
    return -1;
}

// A null name or a missing control counts as unchecked, so a panel without the option reads as
// having it off.
bool breakIsChecked(const std::unique_ptr<dfm::Form>& form, const char* name)
{
    auto* b = name ? bpControl<QAbstractButton>(form, name) : nullptr;
    return b && b->isChecked();
}

// Raises the window's guard for the life of the object, so that no handler re-enters.
struct BreakGuard {
    // A counter instead of a flag lets guards nest; handlers stay off until the outermost one is
    // gone.
    explicit BreakGuard(int& g) : guard(g) { ++guard; }
    ~BreakGuard() { --guard; }
    // A copy would lower the counter a second time for a single raise.
    BreakGuard(const BreakGuard&) = delete;
    BreakGuard& operator=(const BreakGuard&) = delete;
    int& guard;
};

// Starts with all address bits compared, no page (-1) and both actions off, so a caller that wants
// the breakpoint to stop the processor must set breaks itself.
debugger::Breakpoint freshBreakpoint(int kind)
{
    debugger::Breakpoint bp;
    bp.address = 0;
    bp.addressMask = 0xFFFFFFFFu;
    bp.breaks = false;
    bp.logs = false;
    bp.page = -1;
    bp.kind = kind;
    return bp;
}

} // namespace

// Writes the address as hex from the top nibble down, with '*' where the mask nibble is 0. Address
// 0x1234 with mask 0xFFFFFF0F gives "12*4"; a nibble that is masked in part still shows its digit.
QString breakpointText(uint32_t address, uint32_t mask)
{
    QString text;
    for (int nibble = 7; nibble >= 0; --nibble) {
        const uint32_t m = (mask >> (4 * nibble)) & 15u;
        const uint32_t v = (address >> (4 * nibble)) & 15u;
        if (m == 0) {
            text += QLatin1Char('*');
            continue;
        }
        // Leading zeros are dropped while nothing has been written, except in the last nibble, so
        // address 0 under a full mask gives "0". After a '*' the text is no longer empty and zeros
        // are kept, which holds the digits in their places.
        if (v == 0 && text.isEmpty() && nibble > 0)
            continue;
        text += QLatin1Char("0123456789ABCDEF"[v]);
    }
    return text;
}

// A negative page means the breakpoint has none, and the text is then the address without a colon.
// Lookups in the ExecuteBreak combo compare this exact form.
QString executeBreakpointText(int page, uint32_t address)
{
    if (page < 0)
        return hexText(address, 1);
    return hexText(uint32_t(page), 2) + QLatin1Char(':') + hexText(address, 1);
}

// ---- keeping the core's lists in step

bool DebugForm::Impl::coreAgrees(int kind, int index)
{
    // An index outside the kept list has nothing to compare and counts as agreement.
    const auto& kept = keptBreakpoints[size_t(kind)];
    if (index < 0 || size_t(index) >= kept.size())
        return true;
    debugger::Breakpoint core;
    std::lock_guard hold(machineapi::defaultMachineLock());
    // The lengths are compared first: with a different count, the same index may stand for another
    // breakpoint in the core.
    if (debugger::breakpointCount(slot, kind) != int(kept.size()))
        return false;
    if (!debugger::getBreakpoint(slot, kind, index, &core))
        return false;
    // Only what identifies a breakpoint is compared. Its value, flags and hit count may differ
    // without making the index wrong.
    const debugger::Breakpoint& k = kept[size_t(index)];
    return core.kind == k.kind && core.address == k.address && core.addressMask == k.addressMask &&
           core.page == k.page;
}

// Rebuilds the core's list of this kind from the kept one, in order, so that indexes match again.
// The lock covers both the clearing and the adding, so no holder of the lock sees a half-filled
// list.
void DebugForm::Impl::sendKeptBreakpoints(int kind)
{
    std::lock_guard hold(machineapi::defaultMachineLock());
    debugger::clearBreakpoints(slot, kind);
    for (const debugger::Breakpoint& bp : keptBreakpoints[size_t(kind)])
        debugger::addBreakpoint(slot, bp);
}

// Passes one changed entry to the core. The caller has already stored the change in the kept list
// and hands over the old state as before. Without an attached machine the kept list alone changes.
void DebugForm::Impl::updateCore(int kind, int index, const debugger::Breakpoint& before,
                                 const debugger::Breakpoint& after)
{
    if (!attached)
        return;
    // The other debugger window may have changed the core's list since; the kept list is the
    // window's truth, and a stale index would change someone else's breakpoint.
    auto& kept = keptBreakpoints[size_t(kind)];
    // This must be a copy, since the entry is overwritten on the next line. The core still holds
    // the old state, so the old entry is put back while coreAgrees compares the two.
    const debugger::Breakpoint now = kept[size_t(index)];
    kept[size_t(index)] = before;
    const bool agrees = coreAgrees(kind, index);
    // Restored before after is used: enableKept and showBreakpoint pass a reference to this very
    // entry, which would otherwise still show the old state.
    kept[size_t(index)] = now;
    if (!agrees) {
        // Sending the whole list already includes the change, so no single update follows.
        sendKeptBreakpoints(kind);
        return;
    }
    std::lock_guard hold(machineapi::defaultMachineLock());
    debugger::updateBreakpoint(slot, kind, index, after);
}

// ---- the panels

void DebugForm::Impl::showBreakpoint(int row)
{
    // Code that changes a combo raises the guard first; a call made meanwhile would show or store
    // a half-changed state.
    if (breakGuard > 0)
        return;
    BreakGuard guard(breakGuard);
    if (row == 3 || row == 4) {
        // Rows 0 to 2 refresh the panel of that kind. Rows 3 and 4 go the other way and store the
        // value edit of kind 1 or 2, so row 3 gives kind 3 - 2 = 1.
        const int kind = row - 2;
        const BreakPanelNames& n = kBreakPanels[kind];
        auto* edit = bpControl<QLineEdit>(form, n.value);
        auto* box = bpControl<QComboBox>(form, n.box);
        if (!edit || !box)
            return;
        const int i = itemIndexOf(box, box->currentText());
        auto& kept = keptBreakpoints[size_t(kind)];
        // Address text that matches no kept entry has nothing to store into yet; applyBreakpoint
        // reads the value edit when it creates the breakpoint.
        if (i < 0 || size_t(i) >= kept.size())
            return;
        const debugger::Breakpoint before = kept[size_t(i)];
        const MaskedHex v = parseMaskedHex(edit->text());
        kept[size_t(i)].value = v.value;
        kept[size_t(i)].valueMask = v.mask;
        updateCore(kind, i, before, kept[size_t(i)]);
        return;
    }
    if (row < 0 || row > 2)
        return;
    const BreakPanelNames& n = kBreakPanels[row];
    auto* box = bpControl<QComboBox>(form, n.box);
    if (!box)
        return;
    const int i = itemIndexOf(box, box->currentText());
    const auto& kept = keptBreakpoints[size_t(row)];
    // Stays null when the typed text is not a known breakpoint; the boxes below then show off and
    // the value edit is emptied.
    const debugger::Breakpoint* p = i >= 0 && size_t(i) < kept.size() ? &kept[size_t(i)] : nullptr;
    setBoxQuietly(bpControl<QAbstractButton>(form, n.enable), p && p->breaks);
    setBoxQuietly(bpControl<QAbstractButton>(form, n.trace), p && p->logs);
    // The execute panel ends here, because its remaining names in kBreakPanels are null.
    if (row == 0)
        return;
    // A value mask of 0 compares no bits, so the edit stays blank instead of showing eight
    // asterisks.
    setEditQuietly(bpControl<QLineEdit>(form, n.value),
                   p && p->valueMask != 0 ? breakpointText(p->value, p->valueMask) : QString());
    setBoxQuietly(bpControl<QAbstractButton>(form, n.negate), p && p->negate);
    setBoxQuietly(bpControl<QAbstractButton>(form, n.diff), p && p->onChange);
    setBoxQuietly(bpControl<QAbstractButton>(form, n.port), p && p->port);
}

// Turns the panel into a breakpoint: text that matches a combo item changes that entry, other text
// creates a new one with the flags the boxes show. Empty text does nothing.
void DebugForm::Impl::applyBreakpoint(int kind)
{
    if (breakGuard > 0 || kind < 0 || kind > 2)
        return;
    const BreakPanelNames& n = kBreakPanels[kind];
    auto* box = bpControl<QComboBox>(form, n.box);
    if (!box || box->currentText().isEmpty())
        return;
    const QString text = box->currentText();
    const int i = itemIndexOf(box, text);
    auto& kept = keptBreakpoints[size_t(kind)];
    const bool known = i >= 0 && size_t(i) < kept.size();
    // A known entry is taken as the base so that fields the panel does not hold keep their values.
    debugger::Breakpoint bp = known ? kept[size_t(i)] : freshBreakpoint(kind);
    if (kind == 0) {
        const PagedMask p = parsePagedMask(text);
        bp.page = p.page;
        bp.address = p.value;
        bp.addressMask = 0xFFFFFFFFu;
    } else {
        const MaskedHex a = parseMaskedHex(text);
        bp.address = a.value;
        bp.addressMask = a.mask;
        auto* value = bpControl<QLineEdit>(form, n.value);
        const MaskedHex v = parseMaskedHex(value ? value->text() : QString());
        bp.value = v.value;
        bp.valueMask = v.mask;
        bp.negate = breakIsChecked(form, n.negate);
        bp.onChange = breakIsChecked(form, n.diff);
        bp.port = breakIsChecked(form, n.port);
    }
    bp.logs = breakIsChecked(form, n.trace);
    bp.breaks = breakIsChecked(form, n.enable);
    // New entries go through appendBreakpoint, which extends combo, kept list and core together;
    // there is no old state to compare.
    if (!known) {
        appendBreakpoint(kind, text, bp);
        return;
    }
    const debugger::Breakpoint before = kept[size_t(i)];
    kept[size_t(i)] = bp;
    updateCore(kind, i, before, bp);
}

// Adds at the end of the combo, the kept list and the core's list alike. Callers rely on this and
// take the kept list's last index as the new entry's index.
void DebugForm::Impl::appendBreakpoint(int kind, const QString& text, const debugger::Breakpoint& bp)
{
    if (kind < 0 || kind > 2)
        return;
    auto& kept = keptBreakpoints[size_t(kind)];
    {
        BreakGuard guard(breakGuard);
        if (auto* box = bpControl<QComboBox>(form, kBreakPanels[kind].box)) {
            // Adding to an empty combo can select the new item and replace the typed text, so the
            // text is saved and put back.
            const QString current = box->currentText();
            box->addItem(text);
            box->setEditText(current);
        }
    }
    kept.push_back(bp);
    if (!attached)
        return;
    bool inStep = false;
    {
        std::lock_guard hold(machineapi::defaultMachineLock());
        // The kept list has already grown, so the core should be one shorter: with 3 kept entries
        // it must hold 2. Then adding one is enough; any other count means the lists drifted
        // apart.
        inStep = debugger::breakpointCount(slot, kind) + 1 == int(kept.size());
        if (inStep)
            debugger::addBreakpoint(slot, bp);
    }
    // Done after the block above has released the lock, as sendKeptBreakpoints takes it itself.
    if (!inStep)
        sendKeptBreakpoints(kind);
}

// Sets breaks and leaves logs and all other fields as they were. The index is not checked here;
// callers pass one they found in the kept list.
int DebugForm::Impl::enableKept(int kind, int index)
{
    auto& kept = keptBreakpoints[size_t(kind)];
    const debugger::Breakpoint before = kept[size_t(index)];
    kept[size_t(index)].breaks = true;
    updateCore(kind, index, before, kept[size_t(index)]);
    return index;
}

void DebugForm::Impl::addExecuteBreakpoint(const QString& text)
{
    const QString token = addressToken(text);
    if (token.isEmpty())
        return;
    const PagedMask p = parsePagedMask(token);
    // The text is parsed and written anew, so different spellings of one address find the same
    // combo item instead of adding a second.
    const QString canonical = executeBreakpointText(p.page, p.value);
    auto* box = bpControl<QComboBox>(form, "ExecuteBreak");
    int i = itemIndexOf(box, canonical);
    auto& kept = keptBreakpoints[0];
    if (i < 0 || size_t(i) >= kept.size()) {
        debugger::Breakpoint bp = freshBreakpoint(0);
        bp.address = p.value;
        bp.page = p.page;
        bp.breaks = true;
        appendBreakpoint(0, canonical, bp);
        i = int(kept.size()) - 1;
    } else {
        enableKept(0, i);
    }
    // Selecting the item would otherwise lead back into showBreakpoint. With that held off, the
    // two boxes of the execute panel are set by hand below.
    BreakGuard guard(breakGuard);
    if (box)
        box->setCurrentIndex(i);
    setBoxQuietly(bpControl<QAbstractButton>(form, "CbExecute"), true);
    setBoxQuietly(bpControl<QAbstractButton>(form, "ExecuteTrace"), kept[size_t(i)].logs);
}

// Searches the kept list by address, not the combo by text, and reuses only an entry whose mask
// covers all address bits. One with wildcards that merely includes the address is left alone and a
// new one is added.
void DebugForm::Impl::breakAtAddress(int kind, unsigned address)
{
    if (kind != 1 && kind != 2)
        return;
    auto& kept = keptBreakpoints[size_t(kind)];
    int i = -1;
    for (size_t k = 0; k < kept.size() && i < 0; ++k)
        if (kept[k].address == address && kept[k].addressMask == 0xFFFFFFFFu)
            i = int(k);
    if (i >= 0) {
        enableKept(kind, i);
    } else {
        debugger::Breakpoint bp = freshBreakpoint(kind);
        bp.address = address;
        bp.breaks = true;
        appendBreakpoint(kind, breakpointText(address, 0xFFFFFFFFu), bp);
        i = int(kept.size()) - 1;
    }
    {
        // The block ends the guard before showBreakpoint is called, which returns at once while
        // the guard is raised.
        BreakGuard guard(breakGuard);
        if (auto* box = bpControl<QComboBox>(form, kBreakPanels[kind].box))
            box->setCurrentIndex(i);
    }
    showBreakpoint(kind);
}

// Takes the address from free text and keeps the token as the combo's text, wildcards included. A
// token already listed is enabled again instead of being added twice.
void DebugForm::Impl::addDataBreakpoint(int kind, const QString& text)
{
    if (kind != 1 && kind != 2)
        return;
    const QString token = addressToken(text);
    if (token.isEmpty())
        return;
    const BreakPanelNames& n = kBreakPanels[kind];
    auto* box = bpControl<QComboBox>(form, n.box);
    auto& kept = keptBreakpoints[size_t(kind)];
    int i = itemIndexOf(box, token);
    if (i < 0 || size_t(i) >= kept.size()) {
        debugger::Breakpoint bp = freshBreakpoint(kind);
        const MaskedHex a = parseMaskedHex(token);
        bp.address = a.value;
        bp.addressMask = a.mask;
        bp.breaks = true;
        appendBreakpoint(kind, token, bp);
        i = int(kept.size()) - 1;
    } else {
        enableKept(kind, i);
    }
    BreakGuard guard(breakGuard);
    if (box)
        box->setCurrentIndex(i);
    setBoxQuietly(bpControl<QAbstractButton>(form, n.enable), true);
    setBoxQuietly(bpControl<QAbstractButton>(form, n.trace), kept[size_t(i)].logs);
}

void DebugForm::Impl::clearHitCount(int kind)
{
    if (kind < 0 || kind > 2)
        return;
    const BreakPanelNames& n = kBreakPanels[kind];
    const int i = comboIndexIfExact(bpControl<QComboBox>(form, n.box));
    if (i >= 0 && attached) {
        // The reset goes by index, so the core's list is first brought into step; otherwise
        // another breakpoint's count would be cleared.
        if (!coreAgrees(kind, i))
            sendKeptBreakpoints(kind);
        std::lock_guard hold(machineapi::defaultMachineLock());
        debugger::resetBreakpointHits(slot, kind, i);
    }
    setEditQuietly(bpControl<QLineEdit>(form, n.count), QString());
}

// The box's Tag property gives the kind. Text that is not exactly a listed item deletes nothing.
void DebugForm::Impl::deleteBreakpoint(QComboBox* box)
{
    if (!box)
        return;
    const int kind = box->property("Tag").toInt();
    const int i = comboIndexIfExact(box);
    if (i < 0 || kind < 0 || kind > 2)
        return;
    auto& kept = keptBreakpoints[size_t(kind)];
    if (size_t(i) >= kept.size())
        return;
    BreakGuard guard(breakGuard);
    // Must be asked before the entry is erased, because coreAgrees compares the core with the list
    // as it was before the deletion.
    const bool agrees = !attached || coreAgrees(kind, i);
    // The combo item and the kept entry go together, which keeps their indexes equal.
    box->removeItem(i);
    kept.erase(kept.begin() + i);
    const BreakPanelNames& n = kBreakPanels[kind];
    for (const char* name : {n.enable, n.trace, n.negate, n.diff, n.port})
        if (name)
            setBoxQuietly(bpControl<QAbstractButton>(form, name), false);
    setEditQuietly(bpControl<QLineEdit>(form, n.count), QString());
    if (attached) {
        if (agrees) {
            std::lock_guard hold(machineapi::defaultMachineLock());
            debugger::deleteBreakpoint(slot, kind, i);
        } else {
            sendKeptBreakpoints(kind);
        }
    }
    // Removing an item can make a neighbour current, so the selection and text are emptied to
    // match the boxes cleared above.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

// Empties the kept lists, combos and core lists of all three kinds, then clears the panels. The
// guard stays up throughout, so clearing a combo does not refresh a panel halfway.
void DebugForm::Impl::deleteAllBreakpoints()
{
    BreakGuard guard(breakGuard);
    for (int kind = 0; kind < 3; ++kind) {
        keptBreakpoints[size_t(kind)].clear();
        if (auto* box = bpControl<QComboBox>(form, kBreakPanels[kind].box)) {
            box->clear();
            box->setEditText(QString());
        }
        if (attached) {
            std::lock_guard hold(machineapi::defaultMachineLock());
            debugger::clearBreakpoints(slot, kind);
        }
    }
    for (const char* name : {"ReadValue", "WriteValue", "ExecuteCount", "ReadCount", "WriteCount"})
        setEditQuietly(bpControl<QLineEdit>(form, name), QString());
    for (const char* name : {"CbExecute", "ExecuteTrace", "CbRead", "ReadTrace", "ReadNot", "ReadDiff",
                             "PortRead", "CbWrite", "WriteTrace", "WriteNot", "WriteDiff", "PortWrite"})
        setBoxQuietly(bpControl<QAbstractButton>(form, name), false);
}

// Switches stopping and logging together for each kept entry, so earlier differences between the
// two flags are lost.
void DebugForm::Impl::enableAllBreakpoints(bool on)
{
    for (auto& list : keptBreakpoints)
        for (debugger::Breakpoint& bp : list) {
            bp.breaks = on;
            bp.logs = on;
        }
    if (attached) {
        std::lock_guard hold(machineapi::defaultMachineLock());
        debugger::setAllBreakpointFlags(slot, on);
    }
    BreakGuard guard(breakGuard);
    for (int kind = 0; kind < 3; ++kind) {
        auto* box = bpControl<QComboBox>(form, kBreakPanels[kind].box);
        // Switching on skips a panel with no address, whose ticked boxes would describe no
        // breakpoint. Switching off applies to every panel.
        if (on && (!box || box->currentText().isEmpty()))
            continue;
        setBoxQuietly(bpControl<QAbstractButton>(form, kBreakPanels[kind].enable), on);
        setBoxQuietly(bpControl<QAbstractButton>(form, kBreakPanels[kind].trace), on);
    }
}

void DebugForm::Impl::gotoBreakpoint()
{
    auto* box = qobject_cast<QComboBox*>(popupComponent(*form, "BPMenu"));
    const int i = comboIndexIfExact(box);
    if (i < 0)
        return;
    const QString text = box->itemText(i);
    // A nonzero Tag marks a data breakpoint, which is shown in the memory view; execute
    // breakpoints go to the code list.
    if (box->property("Tag").toInt() != 0) {
        if (auto* mem = bpControl<QLineEdit>(form, "MemAddress"))
            mem->setText(text);
        return;
    }
    if (auto* code = bpControl<QLineEdit>(form, "CodeAddress")) {
        if (code->text() != text)
            code->setText(text);
    }
    // Called even when the edit already held this text, so the code list still jumps back after
    // being moved.
    goToCodeAddress();
}

void DebugForm::Impl::codeClick()
{
    auto* code = bpControl<QListWidget>(form, "Code");
    QListWidgetItem* item = code ? code->currentItem() : nullptr;
    if (!item)
        return;
    // Each code row carries its address in UserRole and its page in the role after it; showTrace
    // fills its rows the same way.
    const uint32_t address = item->data(Qt::UserRole).toUInt();
    const uint32_t page = item->data(Qt::UserRole + 1).toUInt();
    // For these processor kinds the page becomes part of the breakpoint; for others the address
    // stands alone.
    const bool banked = cpuKind == 2 || cpuKind == 4 || cpuKind == 7 || cpuKind == 12 || cpuKind == 13;
    addExecuteBreakpoint(banked ? hexText(page, 2) + QLatin1Char(':') + hexText(address, 1)
                                : hexText(address, 1));
}

void DebugForm::Impl::showBreakHit(int mode)
{
    const int kind = mode == debugger::kExecuteBreak ? 0
                     : mode == debugger::kReadBreak  ? 1
                     : mode == debugger::kWriteBreak ? 2
                                                     : -1;
    if (kind < 0)
        return;
    // Held to the end, so the index of the hit and the breakpoint read with it come from the same
    // state of the core.
    std::lock_guard hold(machineapi::defaultMachineLock());
    int i = -1;
    const BreakPanelNames& n = kBreakPanels[kind];
    if (debugger::breakHit(slot, kind, &i) && i >= 0) {
        auto* box = bpControl<QComboBox>(form, n.box);
        {
            BreakGuard guard(breakGuard);
            // The core's list may be longer than the combo; such an index selects nothing.
            if (box)
                box->setCurrentIndex(i < box->count() ? i : -1);
        }
        showBreakpoint(kind);
        if (box)
            box->setFocus();
        debugger::Breakpoint hit;
        if (debugger::getBreakpoint(slot, kind, i, &hit)) {
            setEditQuietly(bpControl<QLineEdit>(form, n.count), QString::number(hit.hits));
            if (kind != 0) {
                setEditQuietly(bpControl<QLineEdit>(form, n.lastAddress), hexText(hit.lastAddress, 1));
                // Two hex digits per byte: an access of size 2 asks for 4 digits, and a size of 0
                // is treated as 1, giving 2.
                setEditQuietly(bpControl<QLineEdit>(form, n.lastValue),
                               hexText(hit.lastValue, 2 * std::max(1, int(hit.lastSize))));
            }
        }
    }
    // Clears the last access shown by the other data panels, so an old one does not look current.
    // An execute hit clears both, a read hit only the write panel's.
    for (int other = 1; other < 3; ++other) {
        if (other == kind)
            continue;
        setEditQuietly(bpControl<QLineEdit>(form, kBreakPanels[other].lastAddress), QString());
        setEditQuietly(bpControl<QLineEdit>(form, kBreakPanels[other].lastValue), QString());
    }
}

void DebugForm::Impl::bindBreakpointHandlers()
{
    dfm::Form& f = *form;
    // The sender's Tag is the row for showBreakpoint: 0 to 2 for the panels, 3 and 4 for the value
    // edits.
    f.bindEvent(QStringLiteral("BreakChange"), [this](const dfm::Event& e) {
        if (e.sender)
            showBreakpoint(e.sender->property("Tag").toInt());
    });
    f.bind(QStringLiteral("CbExecuteClick"), [this] { applyBreakpoint(0); });
    f.bind(QStringLiteral("CbReadClick"), [this] { applyBreakpoint(1); });
    f.bind(QStringLiteral("CbWriteClick"), [this] { applyBreakpoint(2); });
    f.bind(QStringLiteral("ClearExecuteClick"), [this] { clearHitCount(0); });
    f.bind(QStringLiteral("ClearReadClick"), [this] { clearHitCount(1); });
    f.bind(QStringLiteral("ClearWriteClick"), [this] { clearHitCount(2); });
    f.bindEvent(QStringLiteral("EnableAll2Click"), [this](const dfm::Event& e) {
        // One handler serves both directions: a nonzero Tag switches all on, zero or no sender
        // switches all off.
        enableAllBreakpoints(e.sender && e.sender->property("Tag").toInt() != 0);
    });
    f.bind(QStringLiteral("DeleteAll1Click"), [this] { deleteAllBreakpoints(); });
    f.bind(QStringLiteral("DeleteBPClick"),
           [this] { deleteBreakpoint(qobject_cast<QComboBox*>(popupComponent(*form, "BPMenu"))); });
    f.bind(QStringLiteral("DisplayBP1Click"), [this] { gotoBreakpoint(); });
    // Uses the start of the selection in the memory view the menu was opened on; without an active
    // selection nothing is added. The handlers below copy this lambda, since the local one ends
    // with the function.
    auto fromView = [this](int kind) {
        auto* view = qobject_cast<MemView*>(popupComponent(*form, "CodePopup"));
        if (view && view->selActive)
            breakAtAddress(kind, view->selStart);
    };
    f.bind(QStringLiteral("AddReadBPClick"), [fromView] { fromView(1); });
    f.bind(QStringLiteral("AddWriteBPClick"), [fromView] { fromView(2); });
    f.bind(QStringLiteral("AddReadBP1Click"), [this] { addDataBreakpoint(1, popupText("EditMenu")); });
    f.bind(QStringLiteral("AddWriteBP1Click"), [this] { addDataBreakpoint(2, popupText("EditMenu")); });
    f.bind(QStringLiteral("AddExecuteBP1Click"), [this] { addExecuteBreakpoint(popupText("EditMenu")); });
    f.bind(QStringLiteral("CodeClick"), [this] { codeClick(); });
}

} // namespace debugui
