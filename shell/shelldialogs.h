#pragma once
// The menus, message boxes and file and folder dialogs the shell runs modally, as callbacks that
// a test fills with its own answers; an unset callback runs the real dialog.
#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace vorn {

struct ShellBox {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
    // Button texts in order; "OK", "Cancel", "Yes" and "No" become the standard buttons.
    QStringList buttons;
    int defaultButton = 0;
};

struct ShellDialogs {
    // The entry chosen, or null when the menu closed without one; a chosen entry is triggered as
    // the real menu triggers it.
    std::function<QAction*(QMenu& menu, const QPoint& globalPosition)> menu;
    // The index of the button chosen, or -1 when the box was closed another way.
    std::function<int(QWidget* parent, const ShellBox& box)> box;
    // A file to open, empty on cancel.
    std::function<QString(QWidget* parent, const QString& title, const QString& start, const QString& filter)>
        openFile;
    // An existing folder, empty on cancel.
    std::function<QString(QWidget* parent, const QString& title, const QString& start)> chooseFolder;

    QAction* runMenu(QMenu& m, const QPoint& globalPosition) const;
    int runBox(QWidget* parent, const ShellBox& b) const;
    QString runOpenFile(QWidget* parent, const QString& title, const QString& start,
                        const QString& filter) const;
    QString runChooseFolder(QWidget* parent, const QString& title, const QString& start) const;
};

// Every shell menu passes here just before it opens: with VORN_MENU_SHOT naming a picture file,
// the menu is grabbed into that file 400 ms later and closed.
void menuShot(QMenu* menu);

} // namespace vorn
