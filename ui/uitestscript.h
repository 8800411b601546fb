#pragma once
// The UI test script player: a timed script of steps that drive the main window's own interface
// (clicks, keys, mouse, menu actions, edits, tool windows) and report what they find, one fact a
// line beginning "[UITEST] ". It judges nothing.
#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class MainWindow;
class QByteArray;
class QObject;
class QWidget;

namespace dfm {
class Form;
}

struct UiTestStep {
    QPointer<MainWindow> window;
    QString command;
    QString argument;
    int delayMs = 0;
};

// "seconds:command:argument" steps separated by ";": empty steps dropped, a step without ":"
// ignored; everything after the second ":" is the argument.
std::vector<UiTestStep> parseUiTestScript(const QString& script);
// One precise single-shot timer per step, owned by the window, each delay counted from now.
void scheduleUiTestScript(QObject* window, const QString& script);
void runUiTestScript(const UiTestStep& step);
// A mouse event at a point of the window's cabinet view, sent to it synchronously.
void sendViewMouseEvent(MainWindow& window, QEvent::Type type, QPointF point, Qt::MouseButton button,
                        Qt::MouseButtons buttons);
// The count field of "mem": 16 when absent, else clamped to 1..64.
int uiTestMemCount(const QString& field, bool present);
// The window a scripted step acts on: the open modal dialog, else the active window, else the
// main window given.
QWidget* uiTestTarget(QWidget* mainWindow);
// Clicks the form's check box of that name as a user would; false, clicking nothing, when the
// form has no check box of that name.
bool clickCheckBox(const dfm::Form& form, const QString& name);
// A slot number of "dbg" clamped to 0..1.
int uiTestDebugSlot(const QString& field);
