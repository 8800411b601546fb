// The scripted commands of the classic debugger window: each acts on the window's controls as a
// user would, or reads its state back, and answers with a short text.
#include "debugger/ui/debugform.h"
#include "debugger/ui/formcontrol.h"
#include "debugger/ui/formhelpers.h"
#include "debugger/ui/hexviewer.h"
#include "debugger/ui/memview.h"
#include "debugger/ui/watchwin.h"
#include "forms/form.h"
#include "machine/host/machineapi.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QRadioButton>
#include <QTabBar>

#include <cstdio>
#include <mutex>

namespace debugui {

namespace {

// Grabs a whole window into an image file, after the events that would still change it.
void grabWindowInto(QWidget* w, const QString& path)
{
    // Runs the pending layout and update events first, and with them whatever handlers are queued,
    // so the picture shows the state the previous command led to.
    QCoreApplication::processEvents();
    // No format is passed, so Qt picks it from the suffix of the path.
    w->grab().save(path);
}

// The text before and after the first occurrence of a separator; all of it before when absent.
std::pair<QString, QString> splitAtFirst(const QString& text, QChar separator)
{
    // Only the first separator splits: "Edit1=a=b" gives "Edit1" and "a=b", so a value may itself
    // contain the separator.
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return {text, QString()};
    return {text.left(at), text.mid(at + 1)};
}

// Shared by the main form, the watch windows and the hex viewer. The click goes through the
// button's own signals, so its connected handlers run before the answer is returned. A disabled
// button ignores the click and the answer is still "ok".
QString clickFormButton(const dfm::Form& form, const QString& name)
{
    auto* button = qobject_cast<QAbstractButton*>(form.find(name));
    if (!button)
        return QStringLiteral("no button");
    button->click();
    return QStringLiteral("ok");
}

} // namespace

// Compares the command with one name after another, case-sensitively; the first match does its
// work and returns, and a name that matches none ends in "unknown". Controls are looked up by name
// in the form at each call, so no pointer to one is kept between commands. An "ok" means that the
// command was carried out on the controls, not that the debugger core accepted the result.
QString DebugForm::uiCommand(const QString& command, const QString& argument)
{
    Impl& i = *d;
    if (!i.form || !i.form->root)
        return QStringLiteral("no form");
    dfm::Form& f = *i.form;
    const QString& arg = argument;
    // Rows of a listing go out here one by one, apart from the short answer that the command
    // returns.
    auto log = [&i](const QString& line) {
        if (i.testLog)
            i.testLog(line);
        else
            std::fprintf(stderr, "[UITEST]   %s\n", line.toLocal8Bit().constData());
    };
    if (command == QLatin1String("path")) {
        i.presetPath = arg;
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("click"))
        return clickFormButton(f, arg);
    if (command == QLatin1String("type")) {
        const auto [name, text] = splitAtFirst(arg, QLatin1Char('='));
        QLineEdit* edit = nullptr;
        // An editable combo box is typed into through its inner line edit. One that is not
        // editable has none, and the cast below fails on it too, so the answer is "no edit".
        if (auto* box = qobject_cast<QComboBox*>(f.find(name)))
            edit = box->lineEdit();
        if (!edit)
            edit = qobject_cast<QLineEdit*>(f.find(name));
        if (!edit)
            return QStringLiteral("no edit");
        edit->setText(text);
        // setText emits textChanged but not textEdited, which Qt keeps for typing by the user, so
        // handlers bound to that signal need it sent by hand.
        Q_EMIT edit->textEdited(text);
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("combo")) {
        const auto [name, index] = splitAtFirst(arg, QLatin1Char('='));
        auto* box = qobject_cast<QComboBox*>(f.find(name));
        if (!box)
            return QStringLiteral("no combo");
        // Text that is not a number becomes 0, so a bare name without "=" selects the first entry.
        const int n = index.toInt();
        box->setCurrentIndex(n);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user.
        // Sending it here also reaches the handlers when the index was already the current one.
        Q_EMIT box->activated(n);
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("tab")) {
        auto* tabs = qobject_cast<QWidget*>(f.find(QStringLiteral("Registers")));
        if (QTabBar* bar = tabs ? tabs->findChild<QTabBar*>() : nullptr)
            bar->setCurrentIndex(arg.toInt());
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("trigger")) {
        auto* action = qobject_cast<QAction*>(f.find(arg));
        if (!action)
            return QStringLiteral("no action");
        action->trigger();
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("shot")) {
        grabWindowInto(i.window, arg);
        // The size is in device-independent pixels, so on a scaled screen the saved image can have
        // more pixels than the answer says.
        return QStringLiteral("%1x%2").arg(i.window->width()).arg(i.window->height());
    }
    if (command == QLatin1String("watchshot")) {
        if (i.watches.empty() || !i.watches.front()->form || !i.watches.front()->form->window)
            return QStringLiteral("none");
        QWidget* w = i.watches.front()->form->window;
        grabWindowInto(w, arg);
        return w->windowTitle();
    }
    if (command == QLatin1String("viewershot")) {
        if (!i.hexViewer || !i.hexViewer->form || !i.hexViewer->form->window)
            return QStringLiteral("none");
        QWidget* w = i.hexViewer->form->window;
        grabWindowInto(w, arg);
        return w->windowTitle();
    }
    if (command == QLatin1String("list")) {
        QObject* o = f.find(arg);
        if (auto* list = qobject_cast<QListWidget*>(o)) {
            // At most twelve rows are logged while the answer gives the full count: a list of 40
            // rows logs 12 lines and returns "40".
            for (int r = 0; r < std::min(12, list->count()); ++r)
                log(list->item(r)->text());
            return QString::number(list->count());
        }
        if (auto* box = qobject_cast<QComboBox*>(o)) {
            for (int r = 0; r < std::min(12, box->count()); ++r)
                log(box->itemText(r));
            return QString::number(box->count());
        }
        return QStringLiteral("no list");
    }
    if (command == QLatin1String("text")) {
        QObject* o = f.find(arg);
        if (auto* edit = qobject_cast<QLineEdit*>(o))
            return edit->text();
        if (auto* box = qobject_cast<QComboBox*>(o))
            return box->currentText();
        return QStringLiteral("no edit");
    }
    if (command == QLatin1String("code")) {
        auto* code = qobject_cast<QListWidget*>(f.find(QStringLiteral("Code")));
        const int row = arg.toInt();
        if (!code || row < 0 || row >= code->count())
            return QStringLiteral("no line");
        code->setCurrentRow(row);
        // The text is copied before the dispatch, because a handler that refills the list would
        // delete the item.
        const QString text = code->item(row)->text();
        f.dispatch(QStringLiteral("CodeClick"), QStringLiteral("OnDblClick"), code, nullptr);
        return text;
    }
    if (command == QLatin1String("popup")) {
        const auto [actionName, controlName] = splitAtFirst(arg, QLatin1Char('@'));
        // The argument is an action and a control joined by "@". "Data" stands for the memory
        // view, which is taken from its own pointer instead of being looked up in the form.
        QWidget* on = controlName == QLatin1String("Data") ? static_cast<QWidget*>(i.memView)
                                                           : qobject_cast<QWidget*>(f.find(controlName));
        // No menu is really opened, so the control it would have opened on is recorded by hand.
        // All three menus get it, which saves finding out which one holds the action. This must
        // come before the trigger, so that a handler can read it.
        for (const char* menuName : {"EditMenu", "CodePopup", "BPMenu"})
            if (QMenu* menu = f.findMenu(QLatin1String(menuName)))
                menu->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(on));
        auto* action = qobject_cast<QAction*>(f.find(actionName));
        if (!action)
            return QStringLiteral("no item");
        action->trigger();
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("sel")) {
        const QStringList parts = arg.split(QLatin1Char(','));
        if (i.memView && parts.size() == 2) {
            i.memView->selStart = parseHex(parts[0]);
            // The length is read as decimal, unlike the start, which goes through parseHex.
            i.memView->selLength = parts[1].toUInt();
            i.memView->selActive = true;
            // The fields are written directly, so the view has to be told to repaint.
            i.memView->update();
        }
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("wheel")) {
        i.scrollWheel(arg.toInt());
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("state")) {
        int mode = 0;
        uint32_t pc = 0, cycles = 0;
        if (i.attached) {
            // One lock spans the three reads, so mode, program counter and cycle count belong to
            // the same moment. A detached window skips the core and reports zeros.
            std::lock_guard hold(machineapi::defaultMachineLock());
            mode = debugger::runMode(i.slot);
            pc = debugger::pc(i.slot);
            cycles = debugger::totalCycles(i.slot);
        }
        return QStringLiteral(
                   "bound %1 type %2 reason %3 pc %4 cycles %5 exec %6 read %7 write %8 watches %9 "
                   "viewer %10")
            .arg(i.attached ? 1 : 0)
            .arg(i.cpuKind)
            .arg(mode)
            .arg(hexText(pc, 4))
            .arg(cycles)
            .arg(i.keptBreakpoints[0].size())
            .arg(i.keptBreakpoints[1].size())
            .arg(i.keptBreakpoints[2].size())
            .arg(i.watches.size())
            .arg(i.hexViewer ? 1 : 0);
    }
    if (command == QLatin1String("watch")) {
        const auto [indexText, rest] = splitAtFirst(arg, QLatin1Char(':'));
        const qsizetype n = qsizetype(i.watches.size());
        // Text that is not a number gives 0, the first window.
        qsizetype index = indexText.toInt();
        // -1 names no window; -2 is the last, -3 the one before it.
        if (index < -1)
            index += n + 1;
        // With three windows, -2 has become 2 and -4 has become 0, while -5 ends at -1 and is
        // refused here, as are -1 itself and 3.
        if (index < 0 || index >= n)
            return QStringLiteral("no watch");
        WatchWin* w = i.watches[size_t(index)];
        if (!w->form)
            return QStringLiteral("no watch");
        if (rest.contains(QLatin1Char('='))) {
            const auto [name, value] = splitAtFirst(rest, QLatin1Char('='));
            if (auto* box = qobject_cast<QComboBox*>(w->form->find(name))) {
                box->setCurrentIndex(value.toInt());
                // The handler's name is built from the control's: a box named "Size" runs
                // "SizeChange".
                w->form->dispatch(name + QStringLiteral("Change"), QStringLiteral("OnChange"), box, nullptr);
            }
            return QStringLiteral("ok");
        }
        return clickFormButton(*w->form, rest);
    }
    if (command == QLatin1String("viewer")) {
        if (!i.hexViewer || !i.hexViewer->form)
            return QStringLiteral("no viewer");
        dfm::Form& v = *i.hexViewer->form;
        const bool hex = arg.startsWith(QLatin1String("hex="));
        if (hex || arg.startsWith(QLatin1String("search="))) {
            auto* radio = qobject_cast<QAbstractButton*>(
                v.find(hex ? QStringLiteral("HexSearch") : QStringLiteral("TextSearch")));
            if (radio) {
                radio->setChecked(true);
                // setChecked does not emit clicked, so the handler for the search type is run by
                // hand, before the search that depends on it.
                v.dispatch(QStringLiteral("SearchTypeClick"), QStringLiteral("OnClick"), radio, nullptr);
            }
            // Everything after the first "=" is the pattern, so "search=a=b" looks for "a=b".
            if (auto* text = qobject_cast<QLineEdit*>(v.find(QStringLiteral("SearchText"))))
                text->setText(splitAtFirst(arg, QLatin1Char('=')).second);
            v.dispatch(QStringLiteral("SearchClick"), QStringLiteral("OnClick"), nullptr, nullptr);
            // Read only after the search handler has returned, so the answer is whatever address
            // the box shows by then.
            auto* address = qobject_cast<QLineEdit*>(v.find(QStringLiteral("Address")));
            return address ? address->text() : QString();
        }
        if (auto* action = qobject_cast<QAction*>(v.find(arg))) {
            action->trigger();
            return QStringLiteral("ok");
        }
        // Checked here first so that an unknown name is answered with "no item" and not with the
        // helper's "no button".
        if (qobject_cast<QAbstractButton*>(v.find(arg)))
            return clickFormButton(v, arg);
        return QStringLiteral("no item");
    }
    return QStringLiteral("unknown");
}

} // namespace debugui
