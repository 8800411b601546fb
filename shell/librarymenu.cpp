// The library's menu (machine database, what is listed, folders, pictures, cabinet sounds, the
// older program's list and settings, reports, updates, about), the machine-database import with
// its report, and the menu of one game.
#include "base/errorlog.h"
#include "library/gamerecord.h"
#include "library/machinedatabase.h"
#include "machine/host/settingsstore.h"
#include "shell/cabinetsounds.h"
#include "shell/look.h"
#include "shell/shell.h"
#include "shell/shellimpl.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace vorn {

namespace {

// Builds the library's menu and the menu of a single game, waits for a choice and carries it out.
// The actions are kept as pointers, and the one that dialogs.runMenu returns is compared with
// them. Work done elsewhere goes out through shellHooks. A change of the machine database is
// followed by rematchRows, fillList and showDetails in that order, so the rows, the list and the
// open details agree again.
const QString kImportTitle = QStringLiteral("Import machine database");

// The look every shell menu shares.
void styleMenu(QMenu& menu)
{
    menu.setStyleSheet(QLatin1String(menuStyle));
    menu.setFont(shellFont(15, 400, true));
}

// The two counts never overlap: matched rows have their machine, shared rows have none but several
// candidates. What is left of the total is matched minus shared taken away from the number of
// rows.
struct Counts {
    int matched = 0;
    int shared = 0;
};

// Uses the flags that the last matching left in the rows, so it must run after rematchRows to
// describe a new database. One matched row, one unmatched with 3 candidates and one with 0 give
// matched 1 and shared 1.
Counts countMatches(const std::vector<LibraryRow>& rows)
{
    Counts c;
    for (const LibraryRow& r : rows) {
        c.matched += r.matched ? 1 : 0;
        c.shared += !r.matched && r.candidates > 1 ? 1 : 0;
    }
    return c;
}

// With a single button there is nothing to decide, so the callers here ignore the box's result.
ShellBox okBox(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    ShellBox b;
    b.icon = icon;
    b.title = title;
    b.text = text;
    b.buttons = {QStringLiteral("OK")};
    return b;
}

} // namespace

// The menu is built anew at each opening, so its counts, ticks and greyed entries show the state
// of that moment. The button may be null.
void Shell::showLibraryMenu(QWidget* button)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("vornLibraryMenuPopup"));
    styleMenu(menu);
    const MachineDatabase& db = *impl->database;
    const int rows = static_cast<int>(impl->rows.size());
    const int matched = countMatches(impl->rows).matched;
    const bool hasMachines = db.count() > 0;
    const Hooks& h = shellHooks;

    QAction* status = menu.addAction(
        hasMachines ? QStringLiteral("Machine database: %1  (%2 machines, %3 of %4 games matched)")
                          .arg(QFileInfo(db.source()).fileName())
                          .arg(db.count())
                          .arg(matched)
                          .arg(rows)
                    : QStringLiteral("No machine database imported"));
    // This entry only informs; being disabled, it cannot be chosen as a command.
    status->setEnabled(false);
    QAction* import = menu.addAction(hasMachines ? QStringLiteral("Import the machine database again...")
                                                 : QStringLiteral("Import a machine database (.xlsx)..."));
    QAction* forget = menu.addAction(QStringLiteral("Forget the machine database"));
    forget->setEnabled(hasMachines);
    menu.addSeparator();
    QAction* nonRunners = menu.addAction(QStringLiteral("Show non-runners"));
    nonRunners->setCheckable(true);
    nonRunners->setChecked(impl->showNonRunners);
    QAction* wip = menu.addAction(QStringLiteral("Show work in progress (WIP)"));
    wip->setCheckable(true);
    wip->setChecked(impl->showWip);
    menu.addSeparator();
    QAction* scan = menu.addAction(QStringLiteral("Scan the game folders"));
    QAction* folders = menu.addAction(QStringLiteral("Additional game folders..."));
    QAction* mainFolder = menu.addAction(QStringLiteral("Main game folder..."));
    QAction* pictures = menu.addAction(QStringLiteral("Make missing pictures..."));
    // An entry whose hook is not set is greyed, and the check after runMenu relies on that.
    pictures->setEnabled(static_cast<bool>(h.onMakePictures));
    QAction* sounds = menu.addAction(
        defaultSoundsInstalled() ? QStringLiteral("Cabinet sound effects: copy again from my TAMB folder...")
                                 : QStringLiteral("Cabinet sound effects: find my TAMB folder..."));
    menu.addSeparator();
    QAction* gameList =
        menu.addAction(QStringLiteral("Import a Game Manager list (TAMB's gamesZ20.0.db)..."));
    QAction* settings = menu.addAction(QStringLiteral("Import TAMB 20.1 settings..."));
    // The hook must be tested before it is called, and the entry also needs the import hook
    // itself, since asking and importing are separate hooks.
    settings->setEnabled(h.canImportSettings && h.canImportSettings() && h.onImportSettings);
    menu.addSeparator();
    QAction* report = menu.addAction(QStringLiteral("Report a problem..."));
    report->setEnabled(static_cast<bool>(h.onReportProblem));
    // Without its hook this entry is left out rather than greyed, so the pointer can be null and
    // is tested again before the comparison below.
    QAction* updates = h.onCheckUpdates ? menu.addAction(QStringLiteral("Check for updates...")) : nullptr;
    QAction* about = menu.addAction(QStringLiteral("About VORN Desktop..."));
    about->setEnabled(static_cast<bool>(h.onAbout));

    menuShot(&menu);
    // Opens at the button's lower left corner, or at the mouse pointer when there is no button.
    const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos();
    QAction* chosen = dialogs.runMenu(menu, at);
    // Covers a menu closed without a choice. Stopping disabled actions here as well is what lets
    // the branches below call the picture, settings, report and about hooks without testing them
    // again.
    if (!chosen || !chosen->isEnabled())
        return;
    // These commands concern no single game, so the path is empty. Without a command hook the
    // choice does nothing, and the hook's answer is not looked at.
    auto command = [this](const char* handler) {
        if (shellHooks.onCommand)
            shellHooks.onCommand(QString(), QLatin1String(handler));
    };
    if (chosen == import) {
        const QString file = dialogs.runOpenFile(
            this, kImportTitle, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            QStringLiteral("Spreadsheets (*.xlsx)"));
        // An empty name means no file was picked. Passing false for quiet makes the import report
        // in boxes.
        if (!file.isEmpty())
            importMachineDatabase(file, false);
    } else if (chosen == forget) {
        ShellBox ask;
        ask.icon = QMessageBox::Question;
        ask.title = QStringLiteral("Forget machine database");
        // The source name is put into the question now, while the database still holds it.
        ask.text = QStringLiteral("VORN forgets its copy of ") + db.source() +
                   QStringLiteral(": games no longer show manufacturer, type, year or cabinet from it.\nYour "
                                  "spreadsheet is not touched; it can be imported again.");
        ask.buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
        // Answer 0 is the first button, Yes; any other answer leaves the database alone.
        if (dialogs.runBox(this, ask) != 0)
            return;
        // The rows carry their own copies of the machine data, so forgetting the database is not
        // enough: they must be matched again before the list and the details are drawn from them.
        impl->database->forget();
        rematchRows();
        fillList();
        if (!impl->selectedPath.isEmpty())
            showDetails(impl->selectedPath);
    } else if (chosen == nonRunners || chosen == wip) {
        // A checkable action flips when it is triggered, so this already is the new setting.
        const bool on = chosen->isChecked();
        (chosen == nonRunners ? impl->showNonRunners : impl->showWip) = on;
        // The flag in memory is set first. If openSettings returns nothing, the list still follows
        // the choice, but it is not stored.
        if (const std::unique_ptr<QSettings> s = openSettings())
            s->setValue(chosen == nonRunners ? QStringLiteral("libraryShowNonRunners")
                                             : QStringLiteral("libraryShowWip"),
                        on);
        // Only the filter changed, so no new matching is needed.
        fillList();
    } else if (chosen == scan) {
        command("ScanDirectoryClick");
        updateWelcome();
    } else if (chosen == folders) {
        command("SetGameDirectoryClick");
    } else if (chosen == mainFolder) {
        command("SetMainFolder1Click");
        updateWelcome();
    } else if (chosen == pictures) {
        h.onMakePictures();
    } else if (chosen == sounds) {
        offerCabinetSounds(window(), dialogs);
        updateSoundsLine();
    } else if (chosen == gameList) {
        command("VornImportGameList");
    } else if (chosen == settings) {
        h.onImportSettings();
    } else if (chosen == report) {
        h.onReportProblem();
    } else if (updates && chosen == updates) {
        h.onCheckUpdates();
    } else if (chosen == about) {
        h.onAbout();
    }
}

// Imports a spreadsheet and refreshes everything that shows machine data. With quiet set, success
// and failure go to stderr and no box interrupts the user.
void Shell::importMachineDatabase(const QString& path, bool quiet)
{
    int count = 0;
    const QString message = impl->database->importSpreadsheet(path, &count);
    const QString name = QFileInfo(path).fileName();
    // The importer answers with an empty text on success and an error message otherwise. On
    // failure the rows, list and details are not refreshed.
    if (!message.isEmpty()) {
        if (quiet)
            std::fprintf(stderr, "[vorn] machine database: %s\n", message.toLocal8Bit().constData());
        else
            dialogs.runBox(this, okBox(QMessageBox::Warning, kImportTitle, message));
        return;
    }
    rematchRows();
    fillList();
    if (!impl->selectedPath.isEmpty())
        showDetails(impl->selectedPath);
    // Counted after the new matching; before it, the flags would still describe the earlier
    // database.
    const Counts c = countMatches(impl->rows);
    const int rows = static_cast<int>(impl->rows.size());
    // Tested only after the refresh, so a quiet import updates the screen just as a loud one does.
    if (quiet) {
        std::fprintf(stderr, "[vorn] machine database: %d machines from %s\n", count,
                     name.toLocal8Bit().constData());
        return;
    }
    // The last group is worked out, not counted: of 10 games with 6 matched and 3 sharing a name,
    // 10 - 6 - 3 = 1 is reported as not in the database.
    dialogs.runBox(
        this, okBox(QMessageBox::Information, kImportTitle,
                    QStringLiteral(
                        "Imported %1 machines from %2.\n\n%3 of your %4 games match one machine clearly: "
                        "they now show its manufacturer, type, year and cabinet, where your database "
                        "has them.\n%5 share a name with several machines and %6 are not in it: they "
                        "show none - nothing is guessed.\n\nThe spreadsheet was only read. VORN keeps "
                        "its own copy in %7.")
                        .arg(count)
                        .arg(name)
                        .arg(c.matched)
                        .arg(rows)
                        .arg(c.shared)
                        .arg(rows - c.matched - c.shared)
                        .arg(QDir::toNativeSeparators(libraryFolder()))));
}

// Offers the actions for the game at this path. Play and the folder entry use hooks of their own;
// the others send a handler name with the path through onCommand.
void Shell::showGameMenu(const QPoint& globalPosition, const QString& path)
{
    // Stays null when no row has this path, which greys everything except the folder entry. It
    // points into impl->rows and is read only while the menu is being built, not after it has run.
    const LibraryRow* row = nullptr;
    for (const LibraryRow& r : impl->rows)
        if (gamemgr::samePath(r.path, path)) {
            row = &r;
            break;
        }
    // Stricter than the test for Play: a work in progress that runs can be played here, but the
    // commands for listed games are greyed.
    const bool listed = row && row->runs() && !row->isWip();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("vornGameMenu"));
    styleMenu(menu);
    // Qt menus hide tooltips unless told otherwise, and the reason for a greyed entry is given in
    // one.
    menu.setToolTipsVisible(true);

    struct Entry {
        const char* text;
        const char* handler;
    };
    QAction* play = menu.addAction(QStringLiteral("Play"));
    play->setEnabled(row && row->runs());
    QList<std::pair<QAction*, QString>> commands;
    // Adds an entry and records its handler in one step, so the loop at the end finds each command
    // without a branch of its own. The action is returned for the entries that need extra care
    // there.
    auto addCommand = [&](const Entry& e) {
        QAction* a = menu.addAction(QString::fromUtf8(e.text));
        a->setEnabled(listed);
        if (!listed)
            a->setToolTip(
                QStringLiteral("Not for this game: it is not in the Game Manager's list (a non-runner "
                               "or WIP)"));
        commands.append({a, QLatin1String(e.handler)});
        return a;
    };
    addCommand({"Play in a new window", "RuninnewInstance1Click"});
    // Needs the path alone, so it stays enabled for non-runners and unknown games.
    QAction* showFolder = menu.addAction(QStringLiteral("Show in its folder"));
    menu.addSeparator();
    QAction* notes = addCommand({"Game notes...", "AddNotes1Click"});
    addCommand({"Read its .gam again", "RescanEntryClick"});
    QAction* remove = addCommand({"Remove from the library", "RemoveEntry1Click"});
    QAction* hide = addCommand({"Remove and hide (writes Hidden into its .gam)", "RemoveAndHide1Click"});

    menuShot(&menu);
    QAction* chosen = dialogs.runMenu(menu, globalPosition);
    if (!chosen || !chosen->isEnabled())
        return;
    if (chosen == play) {
        if (shellHooks.onPlay)
            shellHooks.onPlay(path);
        return;
    }
    if (chosen == showFolder) {
        if (shellHooks.onShowFile)
            shellHooks.onShowFile(path);
        return;
    }
    if (!shellHooks.onCommand)
        return;
    for (const auto& [action, handler] : commands) {
        if (action != chosen)
            continue;
        // The next refill then selects the running game, or nothing.
        if (action == remove || action == hide)
            impl->selectedPath.clear();
        // The selection is cleared before this call because the command may itself refill the
        // list. A false answer means the command was not available for the game, and the user is
        // told so.
        const bool ok = shellHooks.onCommand(path, handler);
        if (!ok)
            dialogs.runBox(this,
                           okBox(QMessageBox::Information, QStringLiteral("Games library"),
                                 QStringLiteral("This game is not in the Game Manager's list (a non-runner "
                                                "or WIP), so this command is not available for it.")));
        // The notes may have changed whatever the answer.
        if (action == notes)
            showDetails(path);
        return;
    }
}

} // namespace vorn
