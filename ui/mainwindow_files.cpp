// The window's commands on game and layout files: leaving the running game, loading a game, a
// recent or random game or a layout, saving the game under another name and showing its folder.
#include "base/errorlog.h"
#include "base/files.h"
#include "machine/host/settingsstore.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Returns the pressed button as an int. When the messageBox hook is set it answers in place of a
// real box and gets the icon and buttons as plain ints, so callers compare the result with
// QMessageBox values either way. Passing NoButton as the default leaves the choice of default
// button to Qt.
int askBox(MainWindow& w, QMessageBox::Icon icon, const QString& title, const QString& text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    if (w.messageBox)
        return w.messageBox(int(icon), title, text, int(buttons), int(defaultButton));
    QMessageBox box(icon, title, text, buttons, &w);
    // The texts carry file names and error reasons; as plain text, a name with "<" or "&" in it is
    // shown as it is, not read as markup.
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return box.exec();
}

// An empty result means the user cancelled, and callers must test for it before they use the path.
// The fileDialog hook, when set, replaces both system dialogs and learns from save which one was
// wanted.
QString chooseFile(MainWindow& w, const QString& caption, const QString& start, const QString& filter,
                   bool save)
{
    if (w.fileDialog)
        return w.fileDialog(caption, start, filter, save);
    return save ? QFileDialog::getSaveFileName(&w, caption, start, filter)
                : QFileDialog::getOpenFileName(&w, caption, start, filter);
}

// Builds the text for the box and also writes a log line, so call it once per failed load. For
// "/g/b.gam" with the reason "bad data" it returns "Could not load b.gam: bad data."; with no
// reason, "Could not load b.gam.". The log line gets the whole path instead.
QString loadErrorText(const QString& path, const std::string& reason)
{
    QString text = QStringLiteral("Could not load ") + QFileInfo(path).fileName();
    if (!reason.empty())
        text += QStringLiteral(": ") + QString::fromStdString(vorn::printable(reason));
    vorn::logError("cannot load " + vorn::printable(path.toLocal8Bit().toStdString()));
    return text + QLatin1Char('.');
}

// A file without its owner's write permission counts as read-only, also for a user whom the
// system would let write it anyway.
bool fileReadOnly(const QFileInfo& info)
{
    return !info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner);
}

} // namespace

// Adds the write bits to the permissions the file already has, so its read and execute bits stay.
// Returns false when the system refuses the change; the makeFileWritable hook takes over the whole
// job when set.
bool MainWindow::makeWritable(const QString& file)
{
    if (makeFileWritable)
        return makeFileWritable(file);
    QFile f(file);
    return f.setPermissions(f.permissions() | QFile::WriteOwner | QFile::WriteUser);
}

// Files on this system differ by letter case: two paths are the same file only when their
// canonical forms match exactly.
QString samePathKey(const QString& path)
{
    // canonicalFilePath resolves links but is empty for a file that does not exist, as a new save
    // target may be. The key is then the cleaned absolute path, so "/g/x/../a.gam" still gives
    // "/g/a.gam".
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Returns 1 when the caller may go on and 2 when it must stay. An edited layout is asked about
// first, and that answer is final: the exit question is put only when there is no edit to settle.
int MainWindow::confirmLeaveGame(bool askExit)
{
    if (neighbours.confirmLeaveGame)
        return neighbours.confirmLeaveGame(*this, askExit);
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    if (layoutEdited && c && !c->layout.records.empty()) {
        const QString layoutFile = QString::fromLocal8Bit(c->layoutPath.c_str());
        const QFileInfo info(layoutFile);
        // A read-only layout file gets no offer to save, only the choice between dropping the edit
        // (1) and staying (2). A layout with no path, or whose file does not exist yet, goes on to
        // the save question below.
        if (!layoutFile.isEmpty() && info.exists() && fileReadOnly(info)) {
            return askBox(*this, QMessageBox::Warning, QStringLiteral("Warning"),
                          QStringLiteral("Layout has changed, But is Read-Only, Exit anyway?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) == QMessageBox::Yes
                       ? 1
                       : 2;
        }
        const int answer = askBox(*this, QMessageBox::Warning, QStringLiteral("Warning"),
                                  QStringLiteral("Layout has changed, Save before exit?"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            // A save that fails must not let the edit go.
            if (!layoutSaver || !layoutSaver()) {
                // Two causes share this branch: no layoutSaver is set, or it returned false. The
                // text tells them apart, and both keep the user in the game.
                neighbours.warningBox(this, QStringLiteral("Warning"),
                                      layoutSaver ? QStringLiteral("The layout could not be saved.")
                                                  : notAvailableText(QStringLiteral("Saving the layout")));
                return 2;
            }
            return 1;
        }
        // No lets the edit go and gives 1. Cancel, which is also what closing the box gives, stays
        // with 2.
        return answer == QMessageBox::No ? 1 : 2;
    }
    // The load commands pass askExit as false, so replacing a running game whose layout is
    // unedited asks nothing.
    if (askExit && isGameLoaded())
        return askBox(*this, QMessageBox::Warning, QStringLiteral("Warning"),
                      QStringLiteral("Exit Game, Are you sure?"), QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::NoButton) == QMessageBox::Yes
                   ? 1
                   : 2;
    return 1;
}

bool MainWindow::loadGameFile(const std::string& path, bool saveCurrent)
{
    // A machine of an in-process set is attached while the set is open.
    const bool setWasOpen = boundMachine() != nullptr;
    // Closing comes after setWasOpen is read, because boundMachine() could no longer tell
    // afterwards whether a set had been open.
    if (neighbours.closeInProcessSet)
        neighbours.closeInProcessSet(*this, false);
    // A window that follows another plays its one machine; the leader opens the set.
    const bool following = windowLink && windowLink->following;
    // An in-process set takes precedence over loading into the cabinet. Both hooks must be set
    // before either is called, and the test of the path runs last.
    if (!following && neighbours.inProcessSetUsable && neighbours.openInProcessSet &&
        neighbours.inProcessSetUsable(path))
        return neighbours.openInProcessSet(*this, path, false);
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    // saveCurrent is passed on only if no in-process set was open on entry; otherwise the cabinet
    // is told not to save.
    return c->loadGame(path, saveCurrent && !setWasOpen);
}

// Tries the remembered folder, then the folder of the loaded game, then the home folder. A
// remembered folder that was since deleted fails isDir() and is passed over, so the dialog does
// not start at a missing place.
QString MainWindow::dialogStartFolder(const char* setting)
{
    if (std::string last; vorn::settingsGet(setting, last) && !last.empty()) {
        const QString folder = QString::fromStdString(last);
        if (QFileInfo(folder).isDir())
            return folder;
    }
    if (isGameLoaded()) {
        const QFileInfo game(QString::fromLocal8Bit(gameFilePath().c_str()));
        if (game.absoluteDir().exists())
            return game.absolutePath();
    }
    return QDir::homePath();
}

// Stores the folder, not the file, as UTF-8, which is how dialogStartFolder reads it back. The
// result is dropped on purpose: a failed store only costs the next dialog its start folder.
void MainWindow::rememberDialogFolder(const char* setting, const QString& chosenFile)
{
    if (!chosenFile.isEmpty())
        (void)vorn::settingsSet(setting, QFileInfo(chosenFile).absolutePath().toStdString());
}

void MainWindow::loadGameClick()
{
    if (isGameLoaded() && confirmLeaveGame(false) == 2)
        return;
    const QString file = chooseFile(*this, QStringLiteral("Load Game"), dialogStartFolder("LastGameFolder"),
                                    QStringLiteral("TAMB Game (*.gam)"), false);
    if (file.isEmpty())
        return;
    // Remembered before the load, so a file that fails to load still moves the next dialog to its
    // folder.
    rememberDialogFolder("LastGameFolder", file);
    if (!loadGameFile(file.toLocal8Bit().toStdString(), true))
        neighbours.warningBox(this, QStringLiteral("Load Game"), loadErrorText(file, lastLoadError()));
}

void MainWindow::loadRecentGame(int index)
{
    // An index outside the list ends the command before any question is asked.
    if (index < 0 || index >= recentGames.size())
        return;
    if (isGameLoaded() && confirmLeaveGame(false) == 2)
        return;
    layoutEdited = false;
    updateWindowTitle();
    // A copy, not a reference: the entry may be removed from the list below while the error text
    // still needs its name.
    const QString file = recentGames[index];
    if (loadGameFile(file.toLocal8Bit().toStdString(), true))
        return;
    recentGames.removeAt(index);
    updateHistoryMenu(true);
    neighbours.warningBox(this, QStringLiteral("Load Game"), loadErrorText(file, lastLoadError()));
}

void MainWindow::randomGame()
{
    // A window that follows another leaves the draw to its leader, which loads the set's game.
    if (windowLink && windowLink->following) {
        windowLink->sendMessage(windowLink->leaderPid, WindowLink::RandomGame, 0);
        return;
    }
    GameManagerSlot* manager = hosts.gameManagerInstance ? hosts.gameManagerInstance()
                               : hosts.gameManager       ? hosts.gameManager()
                                                         : nullptr;
    // The game library draws the game; without it there is nothing to draw from.
    if (!manager) {
        showStatus(notAvailableText(QStringLiteral("Random Game")), kNotAvailableMs);
        return;
    }
    // In the library view the main window is hidden: the boxes stand over the library.
    QWidget* parent = this;
    if (QWidget* library = screenMode == 6 ? manager->window() : nullptr)
        parent = library;
    // Asked before the leave question, so that a library with no games does not first make the
    // user settle an edited layout.
    if (!manager->hasGames(parent))
        return;
    if (isGameLoaded() && confirmLeaveGame(false) == 2)
        return;
    // Drawn before the edit mark goes, so that a draw of nothing leaves the edited layout marked.
    const QString file = manager->randomGame();
    if (file.isEmpty())
        return;
    layoutEdited = false;
    updateWindowTitle();
    if (loadGameFile(file.toLocal8Bit().toStdString(), true)) {
        // The library view shows no window to place on the next turn; the game is placed now.
        if (displaySettingsPending && screenMode == 6)
            applyDisplaySettings();
        return;
    }
    neighbours.warningBox(parent, QStringLiteral("Random Game"), loadErrorText(file, lastLoadError()));
}

void MainWindow::loadLayoutClick()
{
    const QString file =
        chooseFile(*this, QStringLiteral("Load Layout"), dialogStartFolder("LastLayoutFolder"),
                   QStringLiteral("TAMB Layout (*.dat *.kpw);;All files (*.*)"), false);
    if (file.isEmpty())
        return;
    // As with games, the folder is kept even if the layout then fails to load.
    rememberDialogFolder("LastLayoutFolder", file);
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    if (!c->loadLayoutFile(file.toLocal8Bit().toStdString()))
        neighbours.warningBox(this, QStringLiteral("Load Layout"),
                              QStringLiteral("Could not load/parse that layout file."));
}

// An empty path opens the save dialog. A given path skips the dialog and the rename question, but
// not the warning about replacing another game. Saving under the same name writes the settings;
// another name renames the game's files, so this is no copy.
void MainWindow::saveGame(const QString& path)
{
    if (!isGameLoaded())
        return;
    const QString current = QString::fromLocal8Bit(gameFilePath().c_str());
    QString target = path.isEmpty()
                         ? chooseFile(*this, QString(), current, QStringLiteral("TAMB Game (*.gam)"), true)
                         : path;
    if (target.isEmpty())
        return;
    // Done before the tests below, so that they look at the final name: "a.GAM" stays, "a.v2"
    // becomes "a.v2.gam".
    if (QFileInfo(target).suffix().compare(QLatin1String("gam"), Qt::CaseInsensitive) != 0)
        target += QStringLiteral(".gam");
    if (QFileInfo::exists(target) && fileReadOnly(QFileInfo(target)) && !makeWritable(target)) {
        askBox(*this, QMessageBox::Critical, QStringLiteral("Error"),
               QStringLiteral("Cannot set game file writable"), QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    const bool rename = samePathKey(target) != samePathKey(current);
    if (rename && path.isEmpty() &&
        askBox(*this, QMessageBox::Warning, QStringLiteral("Warning"),
               QStringLiteral("Rename game file, Are you sure?"), QMessageBox::Yes | QMessageBox::No,
               QMessageBox::NoButton) != QMessageBox::Yes)
        return;
    // Renaming onto another game replaces that game's RAM, EEPROM and snapshot files.
    if (rename && QFileInfo::exists(target) &&
        askBox(
            *this, QMessageBox::Warning, QStringLiteral("Warning"),
            QStringLiteral("%1 is another game; its saved RAM, EEPROM and snapshot will be replaced. Go on?")
                .arg(QFileInfo(target).fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // The result is not tested here; the write or rename that follows reports its own failure.
    makeWritable(current);
    bool ok = false;
    if (!rename) {
        std::string why;
        if (!writeGameSettings(why)) {
            vorn::logError("Save Game: " + gameFilePath() + " not saved: " + why);
            askBox(*this, QMessageBox::Critical, QStringLiteral("Error"),
                   QStringLiteral("Game file %1 was not saved: %2.")
                       .arg(QFileInfo(target).fileName(), QString::fromStdString(why)),
                   QMessageBox::Ok, QMessageBox::NoButton);
            return;
        }
        ok = true;
    } else {
        const std::string newPath = target.toLocal8Bit().toStdString();
        ok = renameGameFiles ? renameGameFiles(newPath) : MachineCalls::renameGameFiles(newPath);
    }
    // Only a failed rename gets here, since a failed settings write has returned above.
    if (!ok) {
        askBox(*this, QMessageBox::Critical, QStringLiteral("Error"),
               QStringLiteral("Game file ") + QFileInfo(target).fileName() + QStringLiteral(" not writable!"),
               QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    if (rename) {
        // Taken after the rename: once the old file is gone, this key and that of its entry in the
        // list both fall back to the cleaned absolute path, so they still match.
        const QString oldKey = samePathKey(current);
        for (qsizetype i = 0; i < recentGames.size(); ++i)
            if (samePathKey(recentGames[i]) == oldKey) {
                recentGames.removeAt(i);
                // Only the first match goes, and the loop must stop here because removeAt shifts
                // the later entries down.
                break;
            }
    }
    addRecentGame(target);
    updateWindowTitle();
}

void MainWindow::showGameInExplorer()
{
    const QString game = QString::fromLocal8Bit(gameFilePath().c_str());
    if (game.isEmpty())
        return;
    showInFolder(game);
}
