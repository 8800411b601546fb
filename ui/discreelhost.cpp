// The disc reel editor's host: the editor with the desktop hooks, its dialogs parented to the
// editor's window, the colour chooser and message box that tests may replace.
#include "editors/discreel/discreelhooks.h"
#include "ui/mainwindow.h"

#include <QFileDialog>
#include <QMessageBox>

// The editor is built on the first call and kept, so later calls return the same one.
tooldisc::DiscReelEditor* MainWindow::discReelEditor()
{
    if (discReelTool)
        return discReelTool.get();
    tooldisc::DiscReelHostParts parts;
    // The hooks look the editor up when they run, because discReelTool is still empty while they
    // are being made. Until it has a window, the main window is the parent.
    parts.dialogParent = [this]() -> QWidget* {
        QWidget* w = discReelTool ? discReelTool->widget() : nullptr;
        return w ? w : this;
    };
    // An installed colourChooser replaces the dialog entirely, and its result is passed on
    // unchanged.
    parts.colourChooser = [this](QColor& colour, const QString& title) {
        if (colourChooser)
            return colourChooser(colour, title);
        QWidget* w = discReelTool ? discReelTool->widget() : nullptr;
        return tooldisc::discReelColourDialog(colour, title, w ? w : this);
    };
    parts.fileChooser = [this](QWidget* parent, const QString& title, const QString& filter) {
        if (fileDialog)
            return fileDialog(title, QString(), filter, false);
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    };
    // An installed messageBox takes the error instead, so no modal box opens.
    parts.errorBox = [this](const QString& title, const QString& text) {
        if (messageBox) {
            messageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
            return;
        }
        QWidget* w = discReelTool ? discReelTool->widget() : nullptr;
        QMessageBox::critical(w ? w : this, title, text);
    };
    // The hooks capture this window, so the editor must not outlive it.
    discReelTool =
        std::make_unique<tooldisc::DiscReelEditor>(this, tooldisc::discReelDesktopHooks(std::move(parts)));
    return discReelTool.get();
}
