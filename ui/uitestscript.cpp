// The UI test script player's steps: lookups by object name, input, reading state, pictures and the
// tool windows. A missing widget, action or tool gives its command's "no" line, where the command
// has one, and nothing else.
#include "ui/uitestscript.h"

#include "base/diagswitch.h"
#include "editors/soundrom/okieditor.h"
#include "em/editorwindow/emeditorwindow.h"
#include "forms/form.h"
#include "layout/rectags.h"
#include "sound/core/mpu5adpcm.h"
#include "ui/cabinet/cabinet.h"
#include "ui/formstest.h"
#include "ui/gamepictures.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/selftestoutput.h"
#include "ui/settingsimport.h"
#include "ui/tools/autoplay.h"
#include "ui/tools/romloader.h"
#include "ui/tools/smallwindows.h"
#include "ui/tools/unpackrom.h"
#include "ui/tools/viewers.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

// Plays a script of timed steps against the running program, and reports on lines that start with
// [UITEST]. The text is parsed into steps, each step gets its own timer counted from the same
// moment, and when it fires the step is echoed and then offered to stepInput, stepRead and
// stepTools in turn. The first two clear a done flag for commands they do not know, which passes
// the step on. Widgets are found by object name in one of three scopes: the target window alone,
// that window and then the visible top-level ones, or the visible ones alone.
void say(const QString& line)
{
    const QByteArray bytes = QByteArrayLiteral("[UITEST] ") + line.toLocal8Bit() + '\n';
    selfTestOutput()(bytes);
}

// The width is a minimum: 0xA at width 2 gives 0A, while 0x1234 at width 2 keeps its four digits.
QString hexUpper(unsigned value, int width)
{
    return QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

// toInt gives 0 for empty, malformed or overflowing text, so a bad number in a script acts as 0
// and does not stop the step.
int num(const QString& s)
{
    return s.toInt();
}

QWidget* targetWindow(MainWindow& w)
{
    return uiTestTarget(&w);
}

QWidget* findIn(QWidget* top, const QString& name)
{
    if (!top)
        return nullptr;
    // findChild looks only at descendants, so the window's own name needs this separate test.
    if (top->objectName() == name)
        return top;
    return top->findChild<QWidget*>(name);
}

// Rule B: the target window first, then the visible top-level windows in order.
QWidget* ruleB(MainWindow& w, const QString& name)
{
    // A modal box can be the target, so a name inside it wins over the same name in the main
    // window. In the loop below only children are matched, not the top-level windows' own names.
    if (QWidget* found = findIn(targetWindow(w), name))
        return found;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible())
            if (QWidget* found = top->findChild<QWidget*>(name))
                return found;
    }
    return nullptr;
}

// Rule C: the first visible top-level window that has the child.
QWidget* ruleC(const QString& name)
{
    // Neither the modal nor the active window is preferred here. If two visible windows hold the
    // same name, the order of topLevelWidgets decides.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible())
            if (QWidget* found = top->findChild<QWidget*>(name))
                return found;
    }
    return nullptr;
}

// A menu is looked up before an item, so a name shared by both gives the menu, represented by its
// menuAction. The result is null while there is no main form.
QAction* mainAction(MainWindow& w, const QString& name)
{
    if (!w.mainForm)
        return nullptr;
    if (auto* m = w.mainForm->findMenu(name))
        return m->menuAction();
    return formItemAction(*w.mainForm, name);
}

// sendEvent delivers at once, so the handlers of both events have run when this returns. The
// events carry no text, so a widget that inserts the event's text gets nothing to insert; the type
// and set commands are the way to fill an edit.
void sendKeyPair(QWidget* receiver, int key, Qt::KeyboardModifiers mods)
{
    if (!receiver)
        return;
    QKeyEvent press(QEvent::KeyPress, key, mods, QString(), false, 1);
    QCoreApplication::sendEvent(receiver, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, QString(), false, 1);
    QCoreApplication::sendEvent(receiver, &release);
}

bool firstKey(const QString& text, int& key, Qt::KeyboardModifiers& mods)
{
    // Only the first chord of a sequence is used. Text that gives no key returns false, and
    // callers must then leave key and mods alone.
    const QKeySequence seq(text, QKeySequence::NativeText);
    if (seq.isEmpty())
        return false;
    const int combined = seq[0].toCombined();
    // Qt packs the modifiers above the key code. Ctrl+A is 0x04000041: the mask leaves 0x41 as the
    // key, and the rest, 0x04000000, is the Ctrl modifier. The mask keeps bit 24 because special
    // keys such as Escape (0x01000000) use it.
    key = combined & 0x01FFFFFF;
    mods = Qt::KeyboardModifiers(combined & ~0x01FFFFFF);
    return key != 0;
}

// Scales a layout position and moves it into the view. The added half aims inside the pixel and
// not at its edge: x 5 with scale 2 and offset 10 gives 20.5, halfway across pixel 20.
QPointF layoutToView(const Cabinet& c, double x, double y)
{
    const ViewMapping m = c.viewMapping();
    return QPointF(x * m.scaleX + m.offsetX + 0.5, y * m.scaleY + m.offsetY + 0.5);
}

// Halves go away from zero: 15.5 becomes 16 and -15.5 becomes -16.
int roundAway(double v)
{
    return static_cast<int>(std::lround(v));
}

// Any action other than down or up is sent as a move with the button held, so a scripted move is
// part of a drag. The point is in the widget's own coordinates.
void mouseOnWidget(QWidget* widget, QPoint p, const QString& action, bool right)
{
    const Qt::MouseButton b = right ? Qt::RightButton : Qt::LeftButton;
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons = b;
    if (action == QLatin1String("down")) {
        type = QEvent::MouseButtonPress;
        button = b;
    } else if (action == QLatin1String("up")) {
        type = QEvent::MouseButtonRelease;
        button = b;
        // In Qt a release event no longer lists the released button among those held, while a
        // press does list its own.
        buttons = Qt::NoButton;
    }
    QMouseEvent e(type, QPointF(p), QPointF(widget->mapToGlobal(p)), button, buttons,
                  QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(widget, &e);
}

void saveGrab(QWidget* w, const QString& path)
{
    // Lets pending layout and paint work finish before the picture is taken. Other events that are
    // due, timers of later steps included, can run inside this call.
    QApplication::processEvents();
    w->grab().save(path);
}

std::map<int, int> recordCounts(const tamb::Layout& layout, int& hotkeys, int& withLamps)
{
    std::map<int, int> counts;
    hotkeys = withLamps = 0;
    for (const tamb::LayoutRecord& r : layout.records) {
        // Counted before decoding, so a record whose tags cannot be decoded still appears under
        // its type, but not in the two tag counts.
        ++counts[static_cast<int>(r.type)];
        tamb::RecTags t;
        if (!r.decode(t))
            continue;
        // A record with both tags set counts once. A tag that is present but 0 does not count.
        if (tamb::tagInt(t.base, 21, 0) != 0 || tamb::tagInt(t.base, 42, 0) != 0)
            ++hotkeys;
        if (tamb::tagInt(t.base, 28, 0) != 0)
            ++withLamps;
    }
    return counts;
}

// Gives a dash for an absent tag, which keeps it apart from a tag that is stored as 0.
QString tagText(const tamb::TagList& list, int tag)
{
    const tamb::RecTagEntry* e = tamb::findTag(list, tag);
    return e ? QString::number(tamb::tagInt(list, tag, 0)) : QStringLiteral("-");
}

void stepCommand(MainWindow& w, const QString& cmd, const QString& arg);

} // namespace

// With no count given the dump is 16 bytes. A count that is given is held to 1 to 64: 200 gives
// 64, and empty or unreadable text converts to 0 and gives 1.
int uiTestMemCount(const QString& field, bool present)
{
    if (!present)
        return 16;
    return std::clamp(field.toInt(), 1, 64);
}

QWidget* uiTestTarget(QWidget* mainWindow)
{
    // A modal window blocks input to the application's other windows, so it comes before the
    // active one.
    if (QWidget* m = QApplication::activeModalWidget())
        return m;
    // A plate that never takes the focus (the shell's way back) is no target, though a window
    // system without focus rules may call it active.
    if (QWidget* a = QApplication::activeWindow();
        a && !a->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
        return a;
    return mainWindow;
}

// True means the box was found, not that it changed: click() does nothing on a disabled box. The
// name goes through Latin-1, where a character outside that set is replaced before the lookup.
bool clickCheckBox(const dfm::Form& form, const QString& name)
{
    auto* box = qobject_cast<QCheckBox*>(form.find(QString::fromLatin1(name.toLatin1())));
    if (!box)
        return false;
    box->click();
    return true;
}

// The result indexes the debugger windows directly, so it must stay 0 or 1: 7 gives 1, and
// unreadable text gives 0.
int uiTestDebugSlot(const QString& field)
{
    return std::clamp(field.toInt(), 0, 1);
}

// Steps are separated by semicolons and read as seconds, command, argument. Only the first two
// colons split, so "1.5:set:Edit1=a:b" waits 1500 ms and runs set with "Edit1=a:b". An argument
// can hold colons but no semicolon, and a piece without a colon is dropped.
std::vector<UiTestStep> parseUiTestScript(const QString& script)
{
    std::vector<UiTestStep> steps;
    for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype first = step.indexOf(QLatin1Char(':'));
        if (first < 0)
            continue;
        UiTestStep s;
        bool ok = false;
        const double seconds = step.left(first).toDouble(&ok);
        // An unreadable, negative or infinite time becomes 0, so the step still runs, without a
        // delay.
        const double ms = ok && std::isfinite(seconds) && seconds > 0 ? seconds * 1000.0 : 0.0;
        // The cap comes before the cast because converting a double beyond int's range is
        // undefined. The fraction of a millisecond is cut off.
        s.delayMs = ms >= 2147483647.0 ? 2147483647 : static_cast<int>(ms);
        const qsizetype second = step.indexOf(QLatin1Char(':'), first + 1);
        if (second < 0) {
            s.command = step.mid(first + 1);
        } else {
            s.command = step.mid(first + 1, second - first - 1);
            s.argument = step.mid(second + 1);
        }
        steps.push_back(s);
    }
    return steps;
}

void scheduleUiTestScript(QObject* window, const QString& script)
{
    auto* w = dynamic_cast<MainWindow*>(window);
    if (!w)
        return;
    // All delays count from this call and not from the step before: steps at 0.5 and 2 run 1.5
    // seconds apart. A slow step does not push back the ones after it.
    for (UiTestStep s : parseUiTestScript(script)) {
        s.window = w;
        // The window is the timer's context object, so steps still waiting are dropped when it is
        // destroyed. The lambda holds its own copy of the step.
        QTimer::singleShot(s.delayMs, Qt::PreciseTimer, w, [s] { runUiTestScript(s); });
    }
}

// Takes a point in the view's coordinates and delivers the event at once. The modifiers are fixed
// to none, so keys held on the real keyboard do not change the result, unlike in mouseOnWidget.
void sendViewMouseEvent(MainWindow& window, QEvent::Type type, QPointF point, Qt::MouseButton button,
                        Qt::MouseButtons buttons)
{
    Cabinet* view = window.mainCabinet;
    if (!view)
        return;
    QMouseEvent e(type, point, QPointF(view->mapToGlobal(point.toPoint())), button, buttons, Qt::NoModifier,
                  QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(view, &e);
}

void runUiTestScript(const UiTestStep& step)
{
    // The step was stored when the script was scheduled, so the window is checked again when it
    // runs.
    MainWindow* w = step.window.data();
    if (!w)
        return;
    // The echo comes first, so the output names the step even if the command blocks in a modal box
    // or ends the program.
    say(step.command + QLatin1Char(' ') + step.argument);
    stepCommand(*w, step.command, step.argument);
}

namespace {

void stepInput(MainWindow& w, const QString& cmd, const QString& arg, bool& done)
{
    // Set before the dispatch and cleared only in the last else. An early return for a bad
    // argument therefore still counts as handled, and the step is not offered to the other groups.
    done = true;
    Cabinet* view = w.mainCabinet;
    if (cmd == QLatin1String("act")) {
        // The main form's menus and items come first, then any action below the window with that
        // object name.
        QAction* a = mainAction(w, arg);
        if (!a)
            a = w.findChild<QAction*>(arg);
        if (a)
            a->trigger();
        else
            say(QStringLiteral("no action %1").arg(arg));
    } else if (cmd == QLatin1String("trigger")) {
        // Takes the first match among the visible windows. Its handlers run before the done line
        // is written, and the function then returns at once, because the action may have closed
        // windows that these lists still point to.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (QAction* a : top->findChildren<QAction*>()) {
                if (a->objectName() == arg) {
                    a->trigger();
                    say(QStringLiteral("trigger done"));
                    return;
                }
            }
        }
        say(QStringLiteral("trigger none"));
    } else if (cmd == QLatin1String("key")) {
        int key = 0;
        Qt::KeyboardModifiers mods;
        if (firstKey(arg, key, mods)) {
            // The focus widget receives the key as it would from a user; without one the key goes
            // to the target window. Text that names no key sends nothing.
            QWidget* focus = QApplication::focusWidget();
            sendKeyPair(focus ? focus : targetWindow(w), key, mods);
        }
    } else if (cmd == QLatin1String("keydown") || cmd == QLatin1String("keyup")) {
        // Sends half of a key stroke, optionally to a named widget, as in "F5=Name". A keydown
        // needs its own keyup step, or the receiver goes on seeing the key as held.
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString keyText = eq < 0 ? arg : arg.left(eq);
        const QString name = eq < 0 ? QString() : arg.mid(eq + 1);
        int key = 0;
        Qt::KeyboardModifiers mods;
        // These two names stand for the modifier keys themselves, sent with empty modifiers.
        if (keyText == QLatin1String("Shift"))
            key = Qt::Key_Shift;
        else if (keyText == QLatin1String("Ctrl"))
            key = Qt::Key_Control;
        else if (!firstKey(keyText, key, mods))
            return;
        QWidget* receiver = nullptr;
        // This search covers hidden top-level windows too, unlike rules B and C. A name that is
        // not found falls back to the focus widget and then to the target window.
        if (!name.isEmpty())
            for (QWidget* top : QApplication::topLevelWidgets())
                if ((receiver = findIn(top, name)))
                    break;
        if (!receiver)
            receiver = QApplication::focusWidget();
        if (!receiver)
            receiver = targetWindow(w);
        QKeyEvent e(cmd == QLatin1String("keydown") ? QEvent::KeyPress : QEvent::KeyRelease, key, mods,
                    QString(), false, 1);
        QCoreApplication::sendEvent(receiver, &e);
    } else if (cmd == QLatin1String("popupkey")) {
        int key = 0;
        Qt::KeyboardModifiers mods;
        // An open menu need not be the focus widget, so the key goes straight to the active popup.
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || !firstKey(arg, key, mods))
            say(QStringLiteral("popupkey: no menu"));
        else
            sendKeyPair(popup, key, mods);
    } else if (cmd == QLatin1String("vkey")) {
        // The second number is optional: "65" passes 65 and 0, while "65,4" passes 65 and 4.
        const QStringList f = arg.split(QLatin1Char(','));
        w.typeForwardedKey(num(f.value(0)), f.size() > 1 ? num(f[1]) : 0);
    } else if (cmd == QLatin1String("type")) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? arg : arg.left(eq);
        auto* edit = qobject_cast<QLineEdit*>(findIn(targetWindow(w), name));
        // A missing equals sign is reported in the same way as a missing edit. "Edit1=" is valid
        // and empties the field.
        if (!edit || eq < 0) {
            say(QStringLiteral("no edit %1").arg(name));
            return;
        }
        edit->setText(arg.mid(eq + 1));
        // setText emits textChanged but not textEdited, which Qt keeps for changes by the user.
        // Without this line, handlers of typed input would not run.
        Q_EMIT edit->textEdited(edit->text());
    } else if (cmd == QLatin1String("click")) {
        // Only the target window is searched, so while a modal box is up the buttons behind it are
        // out of reach, as they are for a user. A disabled button takes the click without effect
        // and without a line.
        auto* button = qobject_cast<QAbstractButton*>(findIn(targetWindow(w), arg));
        if (button)
            button->click();
        else
            say(QStringLiteral("no button %1").arg(arg));
    } else if (cmd == QLatin1String("set")) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? arg : arg.left(eq);
        const QString value = eq < 0 ? QString() : arg.mid(eq + 1);
        // The widget's class decides how the value is applied. A class without a branch below is
        // left unchanged, and no line is written for it.
        QWidget* widget = ruleB(w, name);
        if (!widget) {
            say(QStringLiteral("no widget %1").arg(name));
        } else if (auto* e = qobject_cast<QLineEdit*>(widget)) {
            e->setText(value);
            Q_EMIT e->textEdited(value);
        } else if (auto* l = qobject_cast<QListWidget*>(widget)) {
            l->setCurrentRow(num(value));
        } else if (auto* c = qobject_cast<QComboBox*>(widget)) {
            c->setCurrentIndex(num(value));
            // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so
            // it is emitted here. It goes out even when the index was already the current one.
            Q_EMIT c->activated(num(value));
        } else if (auto* b = qobject_cast<QCheckBox*>(widget)) {
            b->setChecked(num(value) != 0);
        } else if (auto* s = qobject_cast<QScrollBar*>(widget)) {
            s->setValue(num(value));
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(widget)) {
            QString text = value;
            // A script holds its text on one line, so a backslash followed by n stands for a line
            // break: "Memo1=one\ntwo" sets two lines.
            text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            p->setPlainText(text);
        } else if (auto* g = qobject_cast<QGroupBox*>(widget)) {
            // The value is the button's place among the group's direct children, from 0, so 2
            // clicks the third. Buttons nested deeper are not counted, and a number out of range
            // does nothing.
            const QList<QRadioButton*> radios = g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
            const int i = num(value);
            if (i >= 0 && i < radios.size())
                radios[i]->click();
        } else if (auto* r = qobject_cast<QRadioButton*>(widget)) {
            r->click();
        }
    } else if (cmd == QLatin1String("dbl")) {
        QWidget* widget = ruleB(w, arg);
        if (!widget) {
            say(QStringLiteral("no widget %1").arg(arg));
            return;
        }
        // The halves are whole numbers: a widget of 101 by 51 is hit at (50, 25). Only the
        // double-click event is sent, without the press and release that come before it from a
        // real mouse.
        const QPointF c(widget->width() / 2, widget->height() / 2);
        QMouseEvent e(QEvent::MouseButtonDblClick, c, QPointF(widget->mapToGlobal(c.toPoint())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    } else if (cmd == QLatin1String("mouse")) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? arg : arg.left(eq);
        QWidget* widget = ruleB(w, name);
        if (!widget) {
            say(QStringLiteral("no widget %1").arg(name));
            return;
        }
        const QStringList f = eq < 0 ? QStringList() : arg.mid(eq + 1).split(QLatin1Char(','));
        if (f.size() != 3)
            return;
        QString action = f[2];
        // A leading r selects the right button and is cut off: "Grid=10,20,rdown" presses the
        // right button at (10, 20). Because of this prefix, a plain action must not begin with r.
        const bool right = action.startsWith(QLatin1Char('r'));
        if (right)
            action = action.mid(1);
        mouseOnWidget(widget, QPoint(num(f[0]), num(f[1])), action, right);
    } else if (cmd == QLatin1String("lmouse")) {
        // Works in layout coordinates on the cabinet view, while mouse uses a widget's own pixels.
        // A third field other than down or up is a move with the button held.
        const QStringList f = arg.split(QLatin1Char(','));
        if (f.size() < 3 || !view)
            return;
        const bool right = f.size() > 3 && f[3] == QLatin1String("right");
        const Qt::MouseButton b = right ? Qt::RightButton : Qt::LeftButton;
        const QPointF p = layoutToView(*view, f[0].toDouble(), f[1].toDouble());
        if (f[2] == QLatin1String("down"))
            sendViewMouseEvent(w, QEvent::MouseButtonPress, p, b, b);
        else if (f[2] == QLatin1String("up"))
            sendViewMouseEvent(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
        else
            sendViewMouseEvent(w, QEvent::MouseMove, p, Qt::NoButton, b);
    } else if (cmd == QLatin1String("drag")) {
        const QStringList f = arg.split(QLatin1Char(','));
        if (f.size() != 4 || !view)
            return;
        // A drag from (10, 10) to (21, 30) presses at the start, moves to the rounded middle (16,
        // 20), moves to the end and then releases there. The receiver thus sees motion before it
        // reaches the final point.
        const double x1 = f[0].toDouble(), y1 = f[1].toDouble(), x2 = f[2].toDouble(), y2 = f[3].toDouble();
        sendViewMouseEvent(w, QEvent::MouseButtonPress, layoutToView(*view, x1, y1), Qt::LeftButton,
                           Qt::LeftButton);
        sendViewMouseEvent(w, QEvent::MouseMove,
                           layoutToView(*view, roundAway((x1 + x2) / 2), roundAway((y1 + y2) / 2)),
                           Qt::NoButton, Qt::LeftButton);
        const QPointF end = layoutToView(*view, x2, y2);
        sendViewMouseEvent(w, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
        // The release waits for the event loop's next pass, so this step returns with the button
        // still down. The window can be destroyed before then, hence the guarded pointer.
        QTimer::singleShot(0, &w, [win = QPointer<MainWindow>(&w), end] {
            if (win)
                sendViewMouseEvent(*win, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        });
    } else if (cmd == QLatin1String("ctxmenu")) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? arg : arg.left(eq);
        QWidget* widget = ruleC(name);
        const QStringList f = eq < 0 ? QStringList() : arg.mid(eq + 1).split(QLatin1Char(','));
        if (!widget || f.size() < 2) {
            say(QStringLiteral("no widget %1").arg(name));
            return;
        }
        const QPoint p(num(f[0]), num(f[1]));
        // The event is delivered at once. If the receiver runs its menu in a nested loop, this
        // step does not return until the menu closes; later steps can still drive the menu with
        // popupkey, since their timers fire in that loop.
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, widget->mapToGlobal(p), Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    } else if (cmd == QLatin1String("wheel")) {
        const int n = num(arg);
        // The sign gives the direction and the size the number of notches: -3 sends three events
        // of -120, the angle Qt uses for one notch. For 0, or without a view, nothing is sent and
        // only the switch byte is reported.
        for (int i = 0; i < std::abs(n) && view; ++i) {
            const QPointF p(10, 10);
            QWheelEvent e(p, QPointF(view->mapToGlobal(QPoint(10, 10))), QPoint(),
                          QPoint(0, n >= 1 ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
            QCoreApplication::sendEvent(view, &e);
        }
        say(QStringLiteral("rotary %1").arg(w.switchByte20()));
    } else if (cmd == QLatin1String("post")) {
        // The line is written from the event loop, so its place in the output shows when the loop
        // came round again after this step.
        QTimer::singleShot(0, &w, [arg] { say(QStringLiteral("posted %1").arg(arg)); });
    } else if (cmd == QLatin1String("msg")) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* b : box->buttons()) {
            // The ampersand that marks a button's shortcut is removed, so "&Yes" matches Yes. The
            // box's text is written before the click, because clicking closes the box.
            if (b->text().remove(QLatin1Char('&')) == arg) {
                say(QStringLiteral("message '%1'").arg(box->text()));
                b->click();
                return;
            }
        }
    } else if (cmd == QLatin1String("close")) {
        if (QWidget* m = QApplication::activeModalWidget())
            m->close();
    } else if (cmd == QLatin1String("popup")) {
        QMenu* menu = w.mainForm ? w.mainForm->findMenu(arg) : nullptr;
        // Emits the signal without opening the menu. Handlers that prepare the items run, and no
        // popup takes over the input.
        if (menu)
            Q_EMIT menu->aboutToShow();
        else
            say(QStringLiteral("no popup %1").arg(arg));
    } else {
        done = false;
    }
}

void stepRead(MainWindow& w, const QString& cmd, const QString& arg, bool& done)
{
    done = true;
    Cabinet* view = w.mainCabinet;
    if (cmd == QLatin1String("vis")) {
        QAction* a = mainAction(w, arg);
        // Shown and hidden come from the action's own visible flag; shown does not mean that its
        // menu is open.
        say(QStringLiteral("vis %1 %2")
                .arg(arg, !a               ? QStringLiteral("missing")
                          : a->isVisible() ? QStringLiteral("shown")
                                           : QStringLiteral("hidden")));
    } else if (cmd == QLatin1String("enabled")) {
        QString text;
        for (const QString& name : arg.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Each name is looked up separately and reported in the order given, as in " Start=1
            // Other=none". A widget inside a disabled parent reads 0, because Qt's isEnabled
            // includes the parents.
            QWidget* widget = ruleC(name);
            text += QStringLiteral(" %1=%2").arg(
                name, !widget ? QStringLiteral("none") : QString::number(widget->isEnabled() ? 1 : 0));
        }
        say(QStringLiteral("enabled") + text);
    } else if (cmd == QLatin1String("tops")) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            // geometry() leaves out the window frame, so these numbers compare with the client
            // part of geom and not with its frame part.
            const QRect g = top->geometry();
            say(QStringLiteral("top %1 '%2' %3,%4 %5x%6")
                    .arg(QLatin1String(top->metaObject()->className()), top->windowTitle())
                    .arg(g.x())
                    .arg(g.y())
                    .arg(g.width())
                    .arg(g.height()));
        }
    } else if (cmd == QLatin1String("mode")) {
        QWidget* modal = QApplication::activeModalWidget();
        say(QStringLiteral("mode %1 main visible %2 manager visible %3 modal '%4'")
                .arg(w.screenMode)
                .arg(w.isVisible() ? 1 : 0)
                .arg(0)
                .arg(modal ? modal->windowTitle() : QString()));
    } else if (cmd == QLatin1String("geom")) {
        const QRect f = w.frameGeometry(), c = w.geometry();
        const QRect v = view ? view->geometry() : QRect();
        QMenuBar* bar = w.activeMenuBar();
        auto* meter = w.findChild<QToolBar*>(QStringLiteral("MeterPanel"));
        // The line is built in two halves, and each is filled with its own values before they are
        // joined. The second half can therefore number its places from 1 again; a value added to
        // one half needs its argument on that half's chain.
        say(QStringLiteral("geom state=0x%1 frame %2,%3 %4x%5 client %6,%7 %8x%9 ")
                .arg(static_cast<int>(w.windowState()), 0, 16)
                .arg(f.x())
                .arg(f.y())
                .arg(f.width())
                .arg(f.height())
                .arg(c.x())
                .arg(c.y())
                .arg(c.width())
                .arg(c.height()) +
            QStringLiteral("view %1,%2 %3x%4 menu %5 meter %6 status %7 flags 0x%8")
                .arg(v.x())
                .arg(v.y())
                .arg(v.width())
                .arg(v.height())
                .arg(bar && bar->isVisible() ? 1 : 0)
                .arg(meter && meter->isVisible() ? 1 : 0)
                .arg(w.statusBar()->isVisible() ? 1 : 0)
                .arg(static_cast<unsigned>(w.windowFlags()), 0, 16));
    } else if (cmd == QLatin1String("recs")) {
        // The totals start at 0 so that the line is complete without a view. The map is ordered,
        // so the types come out in ascending order, as in " c3=2 c4=40".
        int hotkeys = 0, withLamps = 0;
        QString text;
        if (view)
            for (const auto& [type, count] : recordCounts(view->layout, hotkeys, withLamps))
                text += QStringLiteral(" c%1=%2").arg(type).arg(count);
        say(QStringLiteral("recs%1 hotkeys=%2 withLamps=%3 edited=%4")
                .arg(text)
                .arg(hotkeys)
                .arg(withLamps)
                .arg(w.layoutEdited ? 1 : 0));
    } else if (cmd == QLatin1String("reels")) {
        if (!view)
            return;
        for (std::size_t i = 0; i < view->layout.records.size(); ++i) {
            const tamb::LayoutRecord& r = view->layout.records[i];
            // Three record types have a tag of their own to show, and 0 skips the rest. The tag is
            // printed in hex: type 3 reads tag 19 and shows c0x13, type 6 shows c0x12 and type 8
            // shows c0x0B.
            const int typeTag = r.type == 3 ? 19 : r.type == 6 ? 18 : r.type == 8 ? 11 : 0;
            tamb::RecTags t;
            if (typeTag == 0 || !r.decode(t))
                continue;
            say(QStringLiteral("reel rec %1 class %2 number %3 b0x40=%4 c0x%5=%6")
                    .arg(i)
                    .arg(r.type)
                    .arg(tamb::tagInt(t.base, 5, 0))
                    .arg(tagText(t.base, 64))
                    .arg(hexUpper(typeTag, 2))
                    .arg(tagText(t.typeTags, typeTag)));
        }
    } else if (cmd == QLatin1String("lamps")) {
        int slots = 0, in256 = 0, in192 = 0;
        if (view) {
            for (const tamb::LayoutRecord& r : view->layout.records) {
                tamb::RecTags t;
                // Only type 4 records in the group of the current screen are counted, so the
                // result changes with the screen shown.
                if (r.type != 4 || r.group() != view->screenIndex || !r.decode(t))
                    continue;
                // Negative entries are not counted. The two ranges overlap from 256 to 319, so
                // number 300 adds to both and their sum can exceed the slot count.
                for (int n : t.lampSlots(12)) {
                    slots += n >= 0 ? 1 : 0;
                    in256 += n >= 256 && n <= 383 ? 1 : 0;
                    in192 += n >= 192 && n <= 319 ? 1 : 0;
                }
            }
        }
        say(QStringLiteral("lamps slots=%1 in256-383=%2 in192-319=%3 edited=%4")
                .arg(slots)
                .arg(in256)
                .arg(in192)
                .arg(w.layoutEdited ? 1 : 0));
    } else if (cmd == QLatin1String("group")) {
        QString text;
        // A copy of the selection is walked, with an empty list standing in when there is no view.
        // An entry reads index:x,y,widthxheight, as in " 3:10,20,40x30".
        const std::vector<int> sel = view ? view->selection : std::vector<int>{};
        for (int i : sel) {
            const QRect r = view->componentRect(i);
            text +=
                QStringLiteral(" %1:%2,%3,%4x%5").arg(i).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        say(QStringLiteral("group %1%2").arg(sel.size()).arg(text));
    } else if (cmd == QLatin1String("mem")) {
        const qsizetype comma = arg.indexOf(QLatin1Char(','));
        const QString addressText = comma < 0 ? arg : arg.left(comma);
        const int count = uiTestMemCount(comma < 0 ? QString() : arg.mid(comma + 1), comma >= 0);
        // The address is read as hex and the count after the comma as decimal: "1F00,10" dumps ten
        // bytes from 0x1F00. An unreadable address becomes 0.
        const auto address = static_cast<std::uint32_t>(addressText.toUInt(nullptr, 16));
        QString bytes;
        for (int i = 0; i < count; ++i)
            bytes +=
                QLatin1Char(' ') + hexUpper(w.peekByte(address + static_cast<std::uint32_t>(i)) & 0xFF, 2);
        say(QStringLiteral("mem %1:%2 | reels %3 %4 %5 %6")
                .arg(hexUpper(address, 6), bytes)
                .arg(w.reelPosition(0))
                .arg(w.reelPosition(1))
                .arg(w.reelPosition(2))
                .arg(w.reelPosition(3)));
    } else if (cmd == QLatin1String("money")) {
        const MeterRecord m = w.meters();
        say(QStringLiteral("money in %1 out %2 session %3 / %4 vtp %5 setpct %6 played %7")
                .arg(m.totalIn)
                .arg(m.totalOut)
                .arg(m.driftIn)
                .arg(m.driftOut)
                .arg(m.vtp)
                .arg(m.percentSetting)
                .arg(m.timesPlayed));
    } else if (cmd == QLatin1String("coinbtn")) {
        // The press happens while the line is being built: clickCoinButton is the action itself,
        // and its result picks the word. Without a view it is not called.
        say(QStringLiteral("coinbtn %1")
                .arg(view && view->clickCoinButton(num(arg)) ? QStringLiteral("pressed")
                                                             : QStringLiteral("none")));
    } else if (cmd == QLatin1String("link")) {
        say(QStringLiteral("link %1").arg(w.windowStateLine()));
    } else {
        done = false;
    }
}

// The last group has no done flag, so an unknown command ends here with nothing but its echo in
// the output.
void stepTools(MainWindow& w, const QString& cmd, const QString& arg)
{
    Cabinet* view = w.mainCabinet;
    auto field = [&arg](QChar sep, int i) { return arg.section(sep, i, i); };
    if (cmd == QLatin1String("shot")) {
        QString path = arg;
        // Putting the process id in the name keeps programs that run the same script at once from
        // overwriting each other's pictures.
        path.replace(QStringLiteral("%p"), QString::number(QCoreApplication::applicationPid()));
        QWidget* target = targetWindow(w);
        saveGrab(target, path);
        say(QStringLiteral("shot %1 %2x%3 at %4,%5 pid %6")
                .arg(QLatin1String(target->metaObject()->className()))
                .arg(target->width())
                .arg(target->height())
                .arg(target->x())
                .arg(target->y())
                .arg(QCoreApplication::applicationPid()));
    } else if (cmd == QLatin1String("shottitle")) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq < 0)
            return;
        const QString part = arg.left(eq);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // An empty part before the equals sign picks the main window; otherwise the first
            // visible window whose title contains the part is taken. No match gives no picture and
            // no line.
            if (!top->isVisible() || (part.isEmpty() ? top == &w : !top->windowTitle().contains(part)))
                continue;
            saveGrab(top, arg.mid(eq + 1));
            say(QStringLiteral("shot '%1' %2x%3")
                    .arg(top->windowTitle())
                    .arg(top->width())
                    .arg(top->height()));
            return;
        }
    } else if (cmd == QLatin1String("screen")) {
        QApplication::processEvents();
        // Grabbing window 0 takes the whole screen, frames and other programs' windows included,
        // where shot paints only the target widget. The primary screen is used if the window has
        // none.
        QScreen* s = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
        if (s)
            s->grabWindow(0).save(arg);
    } else if (cmd == QLatin1String("picview")) {
        QString path = arg;
        QImage picture;
        if (completeImageFileName(path) && picture.load(path))
            w.showPreviewPicture(picture);
        // A picture that did not load gives none even when a preview window from an earlier step
        // is still there.
        say(QStringLiteral("picview %1")
                .arg(w.previewForm && w.previewForm->window() && !picture.isNull()
                         ? w.previewForm->window()->windowTitle()
                         : QStringLiteral("none")));
    } else if (cmd == QLatin1String("oki")) {
        OkiEditor& editor = w.ensureOkiEditor();
        // A scripted run must not stop at a warning box.
        editor.setQuietBoxes(true);
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString sub = eq < 0 ? arg : arg.left(eq);
        const QString value = eq < 0 ? QString() : arg.mid(eq + 1);
        // The summary line below follows every subcommand, an unknown one included, so a bare
        // "oki" can be used to read the counts.
        if (sub == QLatin1String("open")) {
            editor.showWindow();
        } else if (sub == QLatin1String("rom")) {
            // Paths are separated by a vertical bar, so they may contain commas and spaces.
            editor.loadRoms(value.split(QLatin1Char('|'), Qt::SkipEmptyParts));
        } else if (sub == QLatin1String("wav")) {
            editor.loadWavs(value.split(QLatin1Char('|'), Qt::SkipEmptyParts));
        } else if (sub == QLatin1String("play")) {
            const QStringList f = value.split(QLatin1Char(','));
            // The first field is a flag that is true only for "1", the second a number: "play=1,5"
            // calls playSample(true, 5). Any other number of fields plays nothing.
            if (f.size() == 2)
                editor.playSample(f[0] == QLatin1String("1"), f[1].toInt());
        } else if (sub == QLatin1String("remove")) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* list = top->findChild<QTreeWidget*>(QStringLiteral("ListView2"));
                auto* remove = top->findChild<QPushButton*>(QStringLiteral("Remove"));
                // The editor's window is recognised by holding both widgets. The first such window
                // ends the search, even if the row asked for does not exist.
                if (!list || !remove)
                    continue;
                if (QTreeWidgetItem* item = list->topLevelItem(value.toInt())) {
                    // The selection is cleared first so that only the chosen row is selected when
                    // the button is clicked.
                    list->clearSelection();
                    item->setSelected(true);
                    remove->click();
                }
                break;
            }
        }
        say(QStringLiteral("oki rom=%1 available=%2 voices=%3")
                .arg(editor.romSamples().size())
                .arg(editor.availableSamples().size())
                .arg(editor.busyVoices()));
    } else if (cmd == QLatin1String("em")) {
        if (arg == QLatin1String("open")) {
            // Any argument other than open goes to an editor that already exists, and it is not
            // created for that purpose.
            w.emEditorClick();
            say(QStringLiteral("em open %1")
                    .arg(w.emEditor && w.emEditor->window() ? w.emEditor->window()->windowTitle()
                                                            : QStringLiteral("no window")));
        } else if (w.emEditor) {
            say(QStringLiteral("em ") + w.emEditor->test(arg));
        } else {
            say(QStringLiteral("em no editor"));
        }
    } else if (cmd == QLatin1String("reel")) {
        say(w.reelEditor ? QStringLiteral("reel ") + w.reelEditor->test(arg)
                         : QStringLiteral("reel no editor"));
    } else if (cmd == QLatin1String("encode")) {
        std::string out, error;
        int count = 0;
        const bool ok = encodeMpu5Sample(arg.toStdString(), out, count, error);
        // All the results are printed on failure too, so the error text reaches the output next to
        // the count.
        say(QStringLiteral("encode %1 %2 samples -> %3 %4")
                .arg(ok ? QStringLiteral("ok") : QStringLiteral("failed"))
                .arg(count)
                .arg(QString::fromStdString(out), QString::fromStdString(error)));
    } else if (cmd == QLatin1String("romload")) {
        // The loader's own form is filled and started, as a user would.
        const QStringList f = arg.split(QLatin1Char('|'));
        // The fields are the platform, the first list and an optional second list, as in
        // "Name|a.bin,b.bin|c.bin".
        if (f.size() < 2 || !w.romLoader || !w.romLoader->built())
            return;
        RomLoader& loader = *w.romLoader;
        // Clears what an earlier step or the user left in the form, so that only the files named
        // here are loaded.
        loader.clearAll();
        bool ok = loader.selectPlatform(f[0]);
        if (ok) {
            loader.romList(0)->addItems(f[1].split(QLatin1Char(','), Qt::SkipEmptyParts));
            if (f.size() > 2)
                loader.romList(1)->addItems(f[2].split(QLatin1Char(','), Qt::SkipEmptyParts));
            // Must follow the filling of the lists and come before the button is tested, because a
            // disabled Start button is not clicked.
            loader.updateStart();
            auto* start = qobject_cast<QAbstractButton*>(loader.form()->find(QStringLiteral("Start")));
            if (start && start->isEnabled())
                start->click();
            // The reported value is whether the loader shows a running game afterwards. A known
            // platform with a Start button that stayed disabled therefore does not count as
            // success in itself.
            ok = loader.showsRunning();
        }
        say(QStringLiteral("romload %1").arg(ok ? 1 : 0));
    } else if (cmd == QLatin1String("unpack")) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return;
        QFile file(arg.left(eq));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QString rest = arg.mid(eq + 1);
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        // The parts go beside the image file and not into the working directory.
        const QString folder = QFileInfo(file).absolutePath() + QLatin1Char('/');
        QStringList written =
            unpackrom::splitImage(file.readAll(), folder, comma < 0 ? rest : rest.left(comma),
                                  comma < 0 ? QString() : rest.mid(comma + 1));
        for (QString& name : written)
            name.prepend(folder);
        say(QStringLiteral("unpacked %1").arg(written.join(QLatin1Char(' '))));
    } else if (cmd == QLatin1String("lens")) {
        const QStringList f = arg.split(QLatin1Char(','));
        if (!view)
            return;
        // Fewer than two fields hides the lens, so an empty argument is the way to switch it off.
        if (f.size() < 2) {
            view->hideMagnifier();
            return;
        }
        // The hook may be unset or return 0 or less; both give 300. Without a third field the
        // scale is the window's current one.
        const int size = view->magnifierSizeHook ? view->magnifierSizeHook() : 300;
        view->showMagnifier(QPointF(f[0].toDouble(), f[1].toDouble()), size > 0 ? size : 300,
                            f.size() > 2 ? num(f[2]) : w.magnifierScale);
    } else if (cmd == QLatin1String("sprite")) {
        // "Name=text" sets one of the viewer's edits as typing it would.
        if (w.spriteViewer && w.spriteViewer->built()) {
            // Without a name before an equals sign no edit is changed, and the step just shows the
            // window and redraws it.
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            if (eq > 0)
                w.spriteViewer->setEditText(arg.left(eq), arg.mid(eq + 1));
            w.showToolWindow(w.spriteViewer->window());
            w.spriteViewer->redraw();
        }
    } else if (cmd == QLatin1String("autoplay")) {
        if (w.autoPlayForm) {
            // A file can be accepted without the player running afterwards, so both are tested. In
            // every other case the form's own status text says what happened.
            const bool ok = w.autoPlayForm->runFile(arg);
            say(QStringLiteral("autoplay %1")
                    .arg(ok && w.autoPlayForm->running ? QStringLiteral("running")
                                                       : w.autoPlayForm->statusText()));
        }
    } else if (cmd == QLatin1String("savegameas")) {
        w.saveGame(arg);
    } else if (cmd == QLatin1String("loadgame")) {
        say(QStringLiteral("loadgame %1").arg(w.loadGameFile(arg.toLocal8Bit().toStdString(), true) ? 1 : 0));
    } else if (cmd == QLatin1String("snapremind")) {
        w.snapReminder();
        say(QStringLiteral("snapremind %1")
                .arg(w.snapshotForm ? QStringLiteral("shown") : QStringLiteral("not shown")));
    } else if (cmd == QLatin1String("importsettings")) {
        offerOlderSettingsImport(&w);
    } else if (cmd == QLatin1String("xdbg")) {
        // Without the debugger window a command has nobody to answer it.
        if (arg == QLatin1String("open"))
            w.openMachineDebugger();
        else if (w.machineDebugger)
            say(QStringLiteral("xdbg %1").arg(w.machineDebugger->test(arg)));
    } else if (cmd == QLatin1String("dbg")) {
        const int slot = uiTestDebugSlot(field(QLatin1Char(':'), 0));
        const QString sub = field(QLatin1Char(':'), 1);
        // The text is all that follows the second colon, so it may hold colons itself:
        // "1:find:a:b" gives slot 1, command find and text "a:b". With no colon at all the inner
        // search gives -1, the outer one starts at 0 and finds nothing either.
        const qsizetype second = arg.indexOf(QLatin1Char(':'), arg.indexOf(QLatin1Char(':')) + 1);
        const QString text =
            second < 0 || arg.indexOf(QLatin1Char(':')) < 0 ? QString() : arg.mid(second + 1);
        // This must stay a reference: the last test below has to see a window that openDebugger
        // has just put there. An open that worked therefore prints nothing more, and one that
        // failed prints not open.
        auto& form = w.debugForms[static_cast<std::size_t>(slot)];
        if (sub == QLatin1String("open"))
            w.openDebugger(slot);
        else if (form)
            say(QStringLiteral("dbg%1 %2 -> %3").arg(slot).arg(sub, form->test(sub, text)));
        if (!form)
            say(QStringLiteral("dbg%1 not open").arg(slot));
    } else if (cmd == QLatin1String("diag")) {
        DataWindow* d = w.dataWindow && w.dataWindow->built() ? w.dataWindow.get() : nullptr;
        if (!d) {
            say(QStringLiteral("diag none"));
        } else if (arg.startsWith(QLatin1String("click:"))) {
            const QString name = arg.mid(6);
            const bool clicked = clickCheckBox(*d->form(), name);
            auto* box = qobject_cast<QCheckBox*>(d->form()->find(name));
            // Shows the state after the click. A name that is no check box gives 0, the same as a
            // box that is now clear.
            say(QStringLiteral("diag click %1 %2").arg(name).arg(clicked && box->isChecked() ? 1 : 0));
        } else if (arg == QLatin1String("dump")) {
            const QString text = d->text();
            // Splitting an empty string gives one empty entry, so empty text is handled apart to
            // be reported as 0 lines.
            const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
            say(QStringLiteral("diag %1 lines").arg(lines.size()));
            // At most 20 lines are printed; the count written before them is the full number.
            for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 20); ++i)
                say(QStringLiteral("  %1").arg(lines[i]));
        }
    } else if (cmd == QLatin1String("gm")) {
        // The manager writes its own lines; without one there is nobody to write them.
        if (GameManagerSlot* m = w.hosts.gameManagerInstance ? w.hosts.gameManagerInstance() : nullptr) {
            const qsizetype colon = arg.indexOf(QLatin1Char(':'));
            m->uiTest(colon < 0 ? arg : arg.left(colon), colon < 0 ? QString() : arg.mid(colon + 1));
        }
    } else if (cmd == QLatin1String("gmcmd") || cmd == QLatin1String("importlist")) {
        const bool list = cmd == QLatin1String("importlist");
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // For importlist the command is fixed and the whole argument is the value, so a path may
        // contain an equals sign. For gmcmd the first equals sign separates the command from its
        // value.
        const QString command = list ? QStringLiteral("VornImportGameList") : eq < 0 ? arg : arg.left(eq);
        const QString value = list ? arg : eq < 0 ? QString() : arg.mid(eq + 1);
        GameManagerSlot* m = w.hosts.gameManagerInstance ? w.hosts.gameManagerInstance() : nullptr;
        // runCommand takes the value first and the command second. Both are strings, so swapping
        // them would still compile.
        say(QStringLiteral("%1 %2").arg(cmd).arg(m && m->runCommand(value, command) ? 1 : 0));
    } else if (cmd == QLatin1String("gmlist")) {
        GameManagerSlot* m = w.hosts.gameManagerInstance ? w.hosts.gameManagerInstance() : nullptr;
        say(QStringLiteral("gmlist %1 | %2 games | main folder %3 | folder list offered %4")
                .arg(m ? m->listLocation() : QString())
                .arg(m ? m->games().size() : 0)
                .arg(m ? m->mainFolder() : QString())
                .arg(m && m->offersFolderList() ? 1 : 0));
    } else if (cmd == QLatin1String("quit")) {
        // quit() only asks the event loop to end, so this step returns normally before the program
        // leaves the loop.
        QCoreApplication::quit();
    }
}

void stepCommand(MainWindow& w, const QString& cmd, const QString& arg)
{
    bool done = false;
    stepInput(w, cmd, arg, done);
    if (!done)
        stepRead(w, cmd, arg, done);
    if (!done)
        stepTools(w, cmd, arg);
}

} // namespace
