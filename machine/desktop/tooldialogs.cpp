/*
 * Puts each dialog behind a function that first looks in the shared record: a filled member gets
 * the arguments and its answer is returned as it is, an empty one leads to Qt's blocking static
 * dialog or message box. The record is read anew at every call, so filling or clearing a member
 * works from the next call on. Colour and font are passed by reference and, on Qt's path, written
 * only after the user accepts.
 */
#include "machine/desktop/tooldialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

namespace tooldialogs {

Dialogs& dialogs()
{
    // Built at the first call with all members empty, so Qt's dialogs are the starting state.
    static Dialogs d;
    return d;
}

int message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    if (const auto& fn = dialogs().message)
        return fn(parent, int(icon), title, text, int(buttons), int(defaultButton));
    QMessageBox box(icon, title, text, buttons, parent);
    // With NoButton the choice of default is left to QMessageBox.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return box.exec();
}

namespace {

// Serves openFile and saveFile, which differ only in the save flag, so one member of the record
// answers both.
QString fileDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                   bool save)
{
    if (const auto& fn = dialogs().file)
        return fn(parent, caption, start, filter, save);
    return save ? QFileDialog::getSaveFileName(parent, caption, start, filter)
                : QFileDialog::getOpenFileName(parent, caption, start, filter);
}

} // namespace

QString openFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
{
    return fileDialog(parent, caption, start, filter, false);
}

QStringList openFiles(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
{
    if (const auto& fn = dialogs().files)
        return fn(parent, caption, start, filter);
    return QFileDialog::getOpenFileNames(parent, caption, start, filter);
}

QString saveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
{
    return fileDialog(parent, caption, start, filter, true);
}

QString chooseFolder(QWidget* parent, const QString& caption, const QString& start)
{
    if (const auto& fn = dialogs().folder)
        return fn(parent, caption, start);
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

bool chooseColour(QWidget* parent, QColor& colour, const QString& title)
{
    if (const auto& fn = dialogs().colour)
        return fn(parent, colour, title);
    const QColor chosen = QColorDialog::getColor(colour, parent, title);
    // A cancelled colour dialog returns an invalid colour; returning here keeps the caller's
    // value.
    if (!chosen.isValid())
        return false;
    colour = chosen;
    return true;
}

bool chooseFont(QWidget* parent, QFont& font, const QString& title)
{
    if (const auto& fn = dialogs().font)
        return fn(parent, font, title);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent, title);
    // The returned font is valid even after a cancel, so ok is the only sign of one.
    if (!ok)
        return false;
    font = chosen;
    return true;
}

} // namespace tooldialogs
