#pragma once
// The circuit editor's window: a tool window built from the form text TEMEDITORFORM that shows the
// editor's model (em/editor) and hands every command the user gives to it. The tree, the terminal
// list and the property panel are filled from the model after every command; the model's
// questions become message boxes and file dialogs (tooldialogs, which tests answer). The main
// window owns one of these at most and deletes it when it asks to be released. GUI thread only.
#include "em/editor/emeditor.h"

#include <QString>

#include <memory>

class QWidget;

class EmEditorWindow {
public:
    // formClass names the form text; a text that is missing or does not parse leaves the editor
    // without a window, its commands still reaching the model.
    EmEditorWindow(QWidget* parent, EmEditor::Host host,
                   const QString& formClass = QStringLiteral("TEMEDITORFORM"));
    ~EmEditorWindow();
    EmEditorWindow(const EmEditorWindow&) = delete;
    EmEditorWindow& operator=(const EmEditorWindow&) = delete;

    EmEditor& model();
    bool hasWindow() const;
    QWidget* window() const;
    // Shows, raises and activates the window; nothing without one.
    void showWindow();
    // Lets go of the running game's circuit before that game goes; the window may ask to save.
    void detachGame();
    // The scripted test hook: the model's reply, with the views refilled after it.
    QString test(const QString& command);
    // Refills every view from the model.
    void refresh();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
