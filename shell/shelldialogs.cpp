// The real dialogs behind the shell's dialog callbacks, and the menu screenshot.
#include "shell/shelldialogs.h"

#include "base/diagswitch.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <string>

namespace vorn {

namespace {

// Long enough for the menu to open and paint, since menuShot is called before the menu runs.
constexpr int kMenuShotDelayMs = 400;

QMessageBox::StandardButton standardButton(const QString& text)
{
    // The match is exact, including case: "ok" would become a custom button.
    if (text == QLatin1String("OK"))
        return QMessageBox::Ok;
    if (text == QLatin1String("Cancel"))
        return QMessageBox::Cancel;
    if (text == QLatin1String("Yes"))
        return QMessageBox::Yes;
    if (text == QLatin1String("No"))
        return QMessageBox::No;
    return QMessageBox::NoButton;
}

} // namespace

QAction* ShellDialogs::runMenu(QMenu& m, const QPoint& globalPosition) const
{
    if (!menu)
        return m.exec(globalPosition);
    // A choice made in a real menu triggers its entry (a checkable one toggles) before exec
    // returns; a chosen answer does the same.
    QAction* chosen = menu(m, globalPosition);
    // A disabled entry is still returned to the caller but not triggered.
    if (chosen && chosen->isEnabled())
        chosen->activate(QAction::Trigger);
    return chosen;
}

int ShellDialogs::runBox(QWidget* parent, const ShellBox& b) const
{
    if (box)
        return box(parent, b);
    // Starts without buttons, so that the list below holds exactly those of b.buttons in the same
    // order and its indexes can be returned.
    QMessageBox mb(b.icon, b.title, b.text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> buttons;
    for (const QString& text : b.buttons) {
        const QMessageBox::StandardButton standard = standardButton(text);
        QAbstractButton* button =
            standard != QMessageBox::NoButton
                ? static_cast<QAbstractButton*>(mb.addButton(standard))
                : static_cast<QAbstractButton*>(mb.addButton(text, QMessageBox::AcceptRole));
        // Escape then answers as Cancel or No. When both are present the later one wins: for
        // "Yes", "No", "Cancel" it gives index 2.
        if (standard == QMessageBox::Cancel || standard == QMessageBox::No)
            mb.setEscapeButton(button);
        buttons.append(button);
    }
    // An index out of range sets no default here and leaves the choice to Qt.
    if (b.defaultButton >= 0 && b.defaultButton < buttons.size())
        if (auto* push = qobject_cast<QPushButton*>(buttons[b.defaultButton]))
            mb.setDefaultButton(push);
    mb.exec();
    // Without a clicked button the search finds nothing and gives -1.
    return static_cast<int>(buttons.indexOf(mb.clickedButton()));
}

QString ShellDialogs::runOpenFile(QWidget* parent, const QString& title, const QString& start,
                                  const QString& filter) const
{
    if (openFile)
        return openFile(parent, title, start, filter);
    return QFileDialog::getOpenFileName(parent, title, start, filter);
}

QString ShellDialogs::runChooseFolder(QWidget* parent, const QString& title, const QString& start) const
{
    if (chooseFolder)
        return chooseFolder(parent, title, start);
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

void menuShot(QMenu* menu)
{
    const std::optional<std::string> target = environmentText("VORN_MENU_SHOT");
    if (!menu || !target || target->empty())
        return;
    const QString file = QString::fromLocal8Bit(target->c_str());
    // The timer fires inside the menu's own event loop, while the caller waits in it. With the
    // menu as context, a menu deleted earlier cancels the shot.
    QTimer::singleShot(kMenuShotDelayMs, menu, [menu, file] {
        if (!menu->grab().save(file))
            std::fprintf(stderr, "[vorn] menu shot: cannot write %s\n", file.toLocal8Bit().constData());
        // Closed even when saving failed, so that the waiting caller gets control back.
        menu->close();
    });
}

} // namespace vorn
