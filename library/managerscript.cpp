// gamemgr::Manager::uiTest: the script player's manager steps. Each acts on the manager window,
// the filter window or the list view as a user would, and answers in "[UITEST] gm:" lines.
#include "forms/form.h"
#include "library/managerimpl.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageWriter>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QSaveFile>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdio>

namespace gamemgr {

namespace {

// A grab of window saved whole under name, its format from the name's suffix; a picture that
// cannot be saved leaves no torn file behind.
void saveGrab(QWidget* window, const QString& name)
{
    // Pending events run first so that layout and text changes made by earlier steps are in the
    // grab.
    QCoreApplication::processEvents();
    if (!window || name.isEmpty())
        return;
    const QPixmap picture = window->grab();
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The format comes from the suffix, "png" for shot.png. A suffix that Qt has no writer for
    // makes write fail, and the temporary file is then dropped.
    QImageWriter writer(&file, QFileInfo(name).suffix().toLatin1());
    if (writer.write(picture.toImage()))
        file.commit();
    else
        file.cancelWriting();
}

} // namespace

// The bytes are written as they are, with no line end added; uiTest supplies its own. The flush
// makes each line visible at once, even if the program ends abruptly afterwards.
void writeScriptLine(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

// Runs one step: command picks the branch and argument is read as that branch needs it. Answers go
// through scriptOutput, so without one the step still acts but says nothing. Some branches ignore
// a malformed argument silently, while an unknown command is reported.
void Manager::uiTest(const QString& command, const QString& argument)
{
    Impl& d = *impl_;
    const auto say = [this](const QString& text) {
        if (scriptOutput)
            scriptOutput(QByteArrayLiteral("[UITEST] gm: ") + text.toLocal8Bit() + '\n');
    };
    // The list and the filter form may both be missing, so each branch tests for them before use.
    QTreeWidget* list = d.list;
    dfm::Form* filter = d.filterForm.get();

    if (command == QLatin1String("act")) {
        // The name is looked up in a fixed order: the manager's named actions, then any action
        // under the window, then a menu of the form, and last a button of the filter window. The
        // first hit wins, so an action hides a filter button of the same name.
        QAction* action = d.actionNamed(argument);
        if (!action && d.window)
            action = d.window->findChild<QAction*>(argument);
        if (!action && d.form)
            if (QMenu* menu = d.form->findMenu(argument))
                action = menu->menuAction();
        if (action) {
            action->trigger();
        } else if (auto* button = filter ? qobject_cast<QAbstractButton*>(filter->find(argument)) : nullptr) {
            // click() runs the button's normal handlers and does nothing on a disabled button,
            // just as with the mouse.
            button->click();
        } else {
            say(QStringLiteral("no action %1").arg(argument));
        }
    } else if (command == QLatin1String("sel")) {
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; list && !found && i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == argument)
                found = list->topLevelItem(i);
        if (found)
            list->setCurrentItem(found);
        else
            say(QStringLiteral("no row %1").arg(argument));
    } else if (command == QLatin1String("tick")) {
        // This toggles the box, so the same step run twice restores the first state. The platform
        // step sets a given state instead.
        if (auto* box = filter ? qobject_cast<QCheckBox*>(filter->find(argument)) : nullptr)
            box->click();
        else
            say(QStringLiteral("no box %1").arg(argument));
    } else if (command == QLatin1String("platform")) {
        // The argument has the form title=1 or title=0; anything but "1" after the sign means
        // unticked.
        const QStringList parts = argument.split(QLatin1Char('='));
        const QString title = parts.size() > 1 ? parts[0] : QString();
        const bool ticked = parts.size() > 1 && parts[1] == QLatin1String("1");
        QCheckBox* found = nullptr;
        for (const QPointer<QCheckBox>& box : d.techBoxes)
            if (box && box->text() == title) {
                found = box;
                break;
            }
        if (!found)
            say(QStringLiteral("no platform %1").arg(argument));
        else if (found->isChecked() != ticked)
            found->click();
    } else if (command == QLatin1String("name") || command == QLatin1String("tags")) {
        // A text set from here raises no edit signal, so the refresh the user's typing would
        // schedule is scheduled here.
        if (command == QLatin1String("name")) {
            if (auto* edit =
                    filter ? qobject_cast<QLineEdit*>(filter->find(QStringLiteral("FilterName"))) : nullptr)
                edit->setText(argument);
        } else if (auto* box = filter ? qobject_cast<QComboBox*>(filter->find(QStringLiteral("FilterTags")))
                                      : nullptr) {
            box->setEditText(argument);
        }
        d.scheduleRefresh();
    } else if (command == QLatin1String("refresh")) {
        d.applyFilterTags();
    } else if (command == QLatin1String("col")) {
        bool ok = false;
        const int column = argument.trimmed().toInt(&ok);
        // Text that is not a number is dropped without an answer.
        if (ok)
            d.sortByColumn(column);
    } else if (command == QLatin1String("key")) {
        // The argument is a key text such as "Ctrl+F"; of a sequence with several chords only the
        // first is sent.
        const QKeySequence sequence(argument);
        if (list && !sequence.isEmpty()) {
            const QKeyCombination key = sequence[0];
            QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(), QString(), false, 1);
            // The events go straight to the list, so it needs no focus, and its handlers have
            // finished when the step returns. They carry no character text, only the key and its
            // modifiers.
            QCoreApplication::sendEvent(list, &press);
            QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers(), QString(), false, 1);
            QCoreApplication::sendEvent(list, &release);
        }
    } else if (command == QLatin1String("dump")) {
        QString excluded;
        // One digit for each entry of techExcluded, in order: "010" means that just the second
        // platform is excluded.
        for (bool flag : d.techExcluded)
            excluded += flag ? QLatin1Char('1') : QLatin1Char('0');
        // Built by joining: a folder, a platform or a tag may hold a "%" followed by a digit.
        const auto number = [](qint64 n) { return QString::number(n); };
        say(QStringLiteral("folder ") + nativePath(d.mainFolder) + QStringLiteral(" db ") +
            nativePath(d.listFile()) + QStringLiteral(" records ") + number(qint64(d.records.size())) +
            QStringLiteral(" listed ") + number(d.listedCount) + QStringLiteral(" in ") + number(d.totalIn) +
            QStringLiteral(" out ") + number(d.totalOut) + QStringLiteral(" nonrunners ") +
            number(d.nonRunnerCount) + QStringLiteral(" wips ") + number(d.wipCount) +
            QStringLiteral(" random ") + number(d.randomPool.size()) + QStringLiteral(" sort ") +
            number(d.sortedColumn) + QLatin1Char('/') + number(d.sortDirection) +
            QStringLiteral(" platforms [") + d.technologies.join(QLatin1Char(',')) +
            QStringLiteral("] excluded [") + excluded + QStringLiteral("] tags [") +
            d.tags.join(QLatin1Char(',')) + QStringLiteral("] visible ") + number(isVisible() ? 1 : 0));
        // One indented line for each row, its columns joined by " | ", with the selected row
        // marked at the end.
        for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            QStringList texts;
            for (int c = 0; c < kListColumns; ++c)
                texts << row->text(c);
            say(QStringLiteral("  ") + texts.join(QStringLiteral(" | ")) +
                (row->isSelected() ? QStringLiteral("   <selected>") : QString()));
        }
        for (const QString& path : d.randomPool)
            say(QStringLiteral("  random ") + path);
        if (QLabel* name = d.labelNamed(QStringLiteral("Name"))) {
            const QAction* run = d.actionNamed(QStringLiteral("RunGame"));
            say(QStringLiteral("  info name '") + name->text() + QStringLiteral("' runGame ") +
                (run && run->isEnabled() ? QLatin1Char('1') : QLatin1Char('0')));
        }
    } else if (command == QLatin1String("random")) {
        // The pool is filled only when it is empty. It is tested again below, because the fill may
        // still find no game.
        if (d.randomPool.isEmpty())
            d.fillList(true);
        if (!d.randomPool.isEmpty()) {
            say(QStringLiteral("random -> ") + randomGame());
        } else if (dialogs.box) {
            dialogs.box(d.window, ManagerDialogs::Warning, QStringLiteral("Warning"),
                        QStringLiteral("No Games Found!\r\n\r\nPerform a Database Scan or Clear Filters"));
        }
    } else if (command == QLatin1String("shot")) {
        saveGrab(d.window, argument);
        // The answer gives the window's size, 0x0 without a window, and does not depend on whether
        // the picture was saved.
        say(QStringLiteral("shot %1x%2")
                .arg(d.window ? d.window->width() : 0)
                .arg(d.window ? d.window->height() : 0));
    } else if (command == QLatin1String("filtershot")) {
        saveGrab(filter ? filter->window.data() : nullptr, argument);
    } else if (command == QLatin1String("colwidth")) {
        // "2=120" makes column 2 wide by 120 pixels. A missing or second "=", a part that is not a
        // number or a column outside the list changes nothing.
        const QStringList parts = argument.split(QLatin1Char('='));
        bool columnOk = false, widthOk = false;
        const int column = parts.size() == 2 ? parts[0].trimmed().toInt(&columnOk) : -1;
        const int width = parts.size() == 2 ? parts[1].trimmed().toInt(&widthOk) : 0;
        if (list && columnOk && widthOk && column >= 0 && column < kListColumns)
            list->setColumnWidth(column, width);
    } else if (command == QLatin1String("widths")) {
        QStringList items;
        for (int c = 0; list && c < kListColumns; ++c)
            items << QStringLiteral("%1@%2").arg(list->columnWidth(c)).arg(list->header()->visualIndex(c));
        say(QStringLiteral("widths ") + items.join(QLatin1Char(' ')));
    } else if (command == QLatin1String("tab")) {
        bool ok = false;
        const int index = argument.trimmed().toInt(&ok);
        if (d.managerTab && ok)
            d.managerTab->setCurrentIndex(index);
    } else {
        say(QStringLiteral("unknown %1").arg(command));
    }
}

} // namespace gamemgr
