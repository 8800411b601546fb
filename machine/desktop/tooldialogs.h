#pragma once
// The dialogs of the tool windows (message boxes, file and folder choosers, the colour dialog)
// behind one process-wide record that tests and scripted runs fill with their own answers. A
// member left empty is Qt's own dialog. GUI thread only.
#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tooldialogs {

struct Dialogs {
    // A QMessageBox icon, its standard buttons and default button; answers the standard button
    // chosen (the escape button when the box is closed).
    std::function<int(QWidget* parent, int icon, const QString& title, const QString& text, int buttons,
                      int defaultButton)>
        message;
    // An open (save false) or save dialog; an empty answer is a cancel.
    std::function<QString(QWidget* parent, const QString& caption, const QString& start,
                          const QString& filter, bool save)>
        file;
    // An open dialog that takes several files; an empty answer is a cancel.
    std::function<QStringList(QWidget* parent, const QString& caption, const QString& start,
                              const QString& filter)>
        files;
    // A folder chooser; an empty answer is a cancel.
    std::function<QString(QWidget* parent, const QString& caption, const QString& start)> folder;
    // The colour comes in as the start and goes out as the choice; false when cancelled.
    std::function<bool(QWidget* parent, QColor& colour, const QString& title)> colour;
    // The font comes in as the start and goes out as the choice; false when cancelled.
    std::function<bool(QWidget* parent, QFont& font, const QString& title)> font;
};

// The record in use; replace members to answer the dialogs, reset it to {} for Qt's own.
Dialogs& dialogs();

int message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QString openFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter);
QStringList openFiles(QWidget* parent, const QString& caption, const QString& start, const QString& filter);
QString saveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter);
QString chooseFolder(QWidget* parent, const QString& caption, const QString& start);
bool chooseColour(QWidget* parent, QColor& colour, const QString& title);
bool chooseFont(QWidget* parent, QFont& font, const QString& title);

} // namespace tooldialogs
