// The Game Manager's tools: the notes beside each game, the RAM backup, the list export, find,
// the additional folders, Clear Tags and the folder commands of the list's menu.
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "forms/form.h"
#include "forms/layouter.h"
#include "library/managerimpl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <memory>

namespace gamemgr {

namespace {

// A dialog built from a form text with the manager window as parent; none when it cannot be.
std::unique_ptr<dfm::Form> toolsDialogForm(const char* className, QWidget* parent)
{
    if (!parent)
        return nullptr;
    auto f = std::make_unique<dfm::Form>(QString::fromLatin1(className), parent, false);
    // Callers cast the window to QDialog without a test of their own, so a form built on anything
    // else must be refused here.
    if (!qobject_cast<QDialog*>(f->window.data()))
        return nullptr;
    f->fallback = [](const dfm::Event&) {};
    return f;
}

// Gives null both for a missing name and for a widget of another type; callers test each result
// before using it.
template <typename T> T* toolsFind(const dfm::Form& f, const char* name)
{
    return qobject_cast<T*>(f.find(QString::fromLatin1(name)));
}

// The file in folder named name ignoring letter case, or an empty text.
QString toolsFileIgnoringCase(const QDir& folder, const QStringList& entries, const QString& name)
{
    // The first match in the order of entries wins. A folder that bears the wanted name is passed
    // over.
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0 && QFileInfo(folder.filePath(e)).isFile())
            return folder.filePath(e);
    return {};
}

// Whether folder holds base + ".jpg", ".bmp" or ".png", ignoring letter case.
bool toolsHasPicture(const QDir& folder, const QStringList& entries, const QString& base)
{
    for (const char* ext : {".jpg", ".bmp", ".png"})
        if (!toolsFileIgnoringCase(folder, entries, base + QLatin1String(ext)).isEmpty())
            return true;
    return false;
}

// Copies from into folder under its own name through a temporary copy renamed over the old one,
// so that a failed copy keeps the last good backup.
bool toolsBackupCopy(const QString& from, const QString& folder)
{
    // The name is appended directly, so folder has to end with a slash.
    const QString target = folder + QFileInfo(from).fileName();
    const QString temp = target + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a .part left by an interrupted run would otherwise
    // block each later backup.
    QFile::remove(temp);
    if (!QFile::copy(from, temp))
        return false;
    if (vorn::replaceFile(temp.toLocal8Bit().toStdString(), target.toLocal8Bit().toStdString()))
        return true;
    QFile::remove(temp);
    return false;
}

} // namespace

// Either the whole of bytes ends up at path or the old file stays. On false, problem receives the
// reason if the caller passed a place for it.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* problem)
{
    // A file marked read-only stays as it is, even for a user whom the system would let write.
    if (const QFileInfo old(path); old.exists() && !(old.permissions() & QFileDevice::WriteOwner)) {
        if (problem)
            *problem = QStringLiteral("the file is read-only");
        return false;
    }
    QSaveFile file(path);
    // A short write counts as a failure. Nothing at path changes before commit succeeds.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (problem)
        *problem = file.errorString();
    file.cancelWriting();
    return false;
}

// ---- notes

QString notesFilePath(const QString& gamePath)
{
    // The notes file takes the game's path with the extension replaced: "/g/Foo.xyz" gives
    // "/g/Foo.db". Both slash styles count as separators, so "/g/v1.2/Foo" has its last dot before
    // the last slash and becomes "/g/v1.2/Foo.db".
    const qsizetype dot = gamePath.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash =
        std::max(gamePath.lastIndexOf(QLatin1Char('/')), gamePath.lastIndexOf(QLatin1Char('\\')));
    // A dot in a folder's name is no extension of the file.
    return (dot > slash ? gamePath.left(dot) : gamePath) + QStringLiteral(".db");
}

// Reads eight texts, each ended by a zero byte: seven facts, then the comments. Texts that are
// missing come out empty, so facts has seven entries whatever the input. The four bytes A, 0, 0, B
// give the facts "A", "", "B" and four empty ones, with empty comments.
GameNotes parseNotes(const QByteArray& bytes)
{
    GameNotes out;
    qsizetype p = 0;
    for (int i = 0; i < 8; ++i) {
        QString text;
        if (p < bytes.size()) {
            qsizetype end = bytes.indexOf('\0', p);
            // A text without its zero byte runs to the end of the data, as happens when loadNotes
            // cuts a long file at kNotesLimit.
            if (end < 0)
                end = bytes.size();
            text = cp1252Text(bytes.mid(p, end - p));
            p = end + 1;
        }
        if (i < 7)
            out.facts << text;
        else
            out.comments = text;
    }
    return out;
}

// The counterpart of parseNotes. Seven facts are written even when the list is shorter, since
// parseNotes tells the fields apart by position alone.
QByteArray notesBytes(const GameNotes& notes)
{
    QByteArray out;
    for (int i = 0; i < 7; ++i) {
        out += cp1252Bytes(notes.facts.value(i));
        out += '\0';
    }
    QString comments = notes.comments;
    // Existing CR LF pairs are first reduced to LF; replacing LF directly would turn them into CR
    // CR LF. "a\r\nb\nc" comes out as "a\r\nb\r\nc".
    comments.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    comments.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    out += cp1252Bytes(comments);
    out += QByteArray(2, '\0');
    return out;
}

// A missing or unreadable file leaves data empty, and parseNotes turns that into empty texts. The
// last game's notes are therefore cleared from the window instead of staying under the new game.
void Manager::Impl::loadNotes(const QString& notesFile)
{
    QByteArray data;
    if (QFileInfo(notesFile).isFile()) {
        QFile file(notesFile);
        if (file.open(QIODevice::ReadOnly))
            data = file.read(kNotesLimit);
    }
    const GameNotes notes = parseNotes(data);
    for (int i = 0; i < 7; ++i)
        if (QLabel* l = labelNamed(QString::fromLatin1(kNotesFields[i])))
            dfm::setLabelText(l, notes.facts.value(i));
    if (auto* memo = form ? qobject_cast<QPlainTextEdit*>(form->find(QStringLiteral("Notes"))) : nullptr)
        memo->setPlainText(notes.comments);
    if (managerTab)
        if (QWidget* tab = widgetNamed(QStringLiteral("NotesTab")))
            if (const int at = managerTab->indexOf(tab); at >= 0)
                managerTab->setTabIcon(at, notes.comments.isEmpty() ? QIcon() : managerTabMark());
}

// The text travels from the manager window into the dialog, back into the window when the first
// button is pressed, and from the window into the file. The second button, or closing the dialog,
// leaves both window and file as they were.
void Manager::Impl::addNotes()
{
    GameRecord* r = entryOfRow(selectedRow());
    if (!r)
        return;
    std::unique_ptr<dfm::Form> f = toolsDialogForm("TGAMENOTES", window);
    if (!f)
        return;
    auto* dialog = static_cast<QDialog*>(f->window.data());
    auto* managerMemo = form ? qobject_cast<QPlainTextEdit*>(form->find(QStringLiteral("Notes"))) : nullptr;
    auto* dialogMemo = toolsFind<QPlainTextEdit>(*f, "Notes");
    for (const char* name : kNotesFields) {
        auto* edit = toolsFind<QLineEdit>(*f, name);
        QLabel* label = labelNamed(QString::fromLatin1(name));
        if (edit && label) {
            // The limit is set before the text, so a longer fact is cut to 120 characters on its
            // way into the dialog.
            edit->setMaxLength(120);
            edit->setText(label->text());
        }
    }
    if (dialogMemo)
        dialogMemo->setPlainText(managerMemo ? managerMemo->toPlainText() : QString());
    // The handler captures this method's locals by reference; they outlive it because the dialog
    // runs inside exec() below.
    f->bind(QStringLiteral("SpeedButton1Click"), [&] {
        for (const char* name : kNotesFields)
            if (auto* edit = toolsFind<QLineEdit>(*f, name))
                if (QLabel* label = labelNamed(QString::fromLatin1(name)))
                    dfm::setLabelText(label, edit->text());
        if (managerMemo && dialogMemo)
            managerMemo->setPlainText(dialogMemo->toPlainText());
        dialog->done(1);
    });
    f->bind(QStringLiteral("SpeedButton2Click"), [dialog] { dialog->done(2); });
    centreOver(dialog, window);
    const int result = dialog->exec();
    dialog->deleteLater();
    // When saving is not allowed, the edited notes remain in the window but reach no file.
    if (result != 1 || !savesAllowed())
        return;
    GameNotes notes;
    // The facts are gathered in the order of kNotesFields, the order in which loadNotes hands them
    // out. A missing label still adds an empty text, or the later facts would shift by one place.
    for (const char* name : kNotesFields) {
        QLabel* label = labelNamed(QString::fromLatin1(name));
        notes.facts << (label ? label->text() : QString());
    }
    notes.comments = managerMemo ? managerMemo->toPlainText() : QString();
    const QString file = notesFilePath(r->strings[kPath]);
    QString problem;
    if (!writeWholeFile(file, notesBytes(notes), &problem)) {
        vorn::logError("cannot write the notes file " + nativePath(file).toStdString());
        box(ManagerDialogs::Warning, QStringLiteral("Game Notes"),
            QStringLiteral("Cannot save the notes in\n") + nativePath(file) + QStringLiteral("\n(") +
                problem +
                QStringLiteral(")\n\nThe notes stay in the window until another game is selected."));
        return;
    }
    if (managerTab)
        if (QWidget* tab = widgetNamed(QStringLiteral("NotesTab")))
            if (const int at = managerTab->indexOf(tab); at >= 0)
                managerTab->setTabIcon(at, notes.comments.isEmpty() ? QIcon() : managerTabMark());
}

// ---- RAM backup

void Manager::Impl::paintBackupBar(QLabel* bar, int done, int total)
{
    if (!bar)
        return;
    // At least one pixel each way, because a pixmap without area is null and cannot be painted on.
    QPixmap p(std::max(bar->width(), 1), std::max(bar->height(), 1));
    p.fill(QColor(255, 176, 176));
    // An empty list leaves just the background and avoids dividing by zero. Otherwise the filled
    // part is proportional: 3 of 12 on a bar 200 pixels wide fills 50.
    if (total != 0) {
        QPainter painter(&p);
        painter.fillRect(QRect(0, 0, p.width() * done / total, p.height()), QColor(0, 255, 0));
    }
    bar->setPixmap(p);
}

// Walks the rows now listed, so filtered-out games are not backed up. For each game file with a
// .ram beside it, both files and any of four companion files are copied into a RAMBackup folder
// next to the game.
void Manager::Impl::backupRam()
{
    std::unique_ptr<dfm::Form> f = toolsDialogForm("TBACKUPFORM", window);
    if (!f || !list)
        return;
    // A guarded pointer, because the event loops run below could destroy the dialog; it is tested
    // again before the final close.
    QPointer<QDialog> progress = static_cast<QDialog*>(f->window.data());
    QLabel* size = toolsFind<QLabel>(*f, "Size");
    QLabel* backups = toolsFind<QLabel>(*f, "Backups");
    QLabel* failedLabel = toolsFind<QLabel>(*f, "Failed");
    QLabel* bar = toolsFind<QLabel>(*f, "Bar1");
    const int total = list->topLevelItemCount();
    if (size)
        dfm::setLabelText(size, QString::number(total));
    paintBackupBar(bar, 0, total);
    centreOver(progress, window);
    progress->show();
    int done = 0;
    QStringList failed;
    const bool allowed = savesAllowed();
    // The rows are taken first: the event loop run between games may change the list.
    QList<GameRecord*> rows;
    for (int j = 0; j < total; ++j)
        rows << entryOfRow(list->topLevelItem(j));
    for (int j = 0; j < total; ++j) {
        const GameRecord* r = rows[j];
        if (r && allowed) {
            const QFileInfo game(r->strings[kPath]);
            // completeBaseName removes just the last extension, so "Foo.v1.xyz" is matched with
            // "Foo.v1.ram".
            const QString stem = game.absolutePath() + QLatin1Char('/') + game.completeBaseName();
            const QString ram = stem + QStringLiteral(".ram");
            const QString folder = game.absolutePath() + QStringLiteral("/RAMBackup/");
            // A game without a .ram file is skipped, and counts neither as done nor as failed.
            if (game.isFile() && QFileInfo(ram).isFile()) {
                if (QDir().mkpath(folder)) {
                    const bool g = toolsBackupCopy(game.absoluteFilePath(), folder);
                    const bool m = toolsBackupCopy(ram, folder);
                    bool others = true;
                    for (const char* ext : {".eep", ".rtc", ".e2p", ".wsp"})
                        if (const QString file = stem + QLatin1String(ext); QFileInfo(file).isFile())
                            others = toolsBackupCopy(file, folder) && others;
                    // The count needs the game and its RAM alone. A game whose companion file
                    // failed is therefore counted as done and also named among the failed.
                    if (g && m)
                        ++done;
                    if (!g || !m || !others)
                        failed << game.fileName();
                } else {
                    failed << game.fileName();
                }
            }
        }
        // The bar follows the rows visited, not the copies made, so it reaches its end even when
        // games are skipped or saving is not allowed.
        paintBackupBar(bar, j + 1, total);
        if (backups)
            dfm::setLabelText(backups, QString::number(done));
        if (failedLabel && !failed.isEmpty())
            dfm::setLabelText(failedLabel, QStringLiteral("Not copied (%1): ").arg(failed.size()) +
                                               failed.join(QStringLiteral(", ")));
        // Lets the progress window repaint while the copying occupies this thread.
        QCoreApplication::processEvents();
    }
    if (!failed.isEmpty())
        vorn::logError("RAM backup: " + std::to_string(failed.size()) +
                       " game(s) not copied: " + failed.join(QStringLiteral(", ")).toStdString());
    // Holds the final figures on screen for a second and a half, in a loop of its own so that the
    // windows stay live.
    QEventLoop wait;
    QTimer::singleShot(1500, &wait, &QEventLoop::quit);
    wait.exec();
    if (progress) {
        progress->close();
        progress->deleteLater();
    }
}

// ---- export

QString exportField(const QString& text)
{
    // Quotes are added only where a comma, quote or line break would upset the columns. Inner
    // quotes are doubled: the text 5" disk becomes "5"" disk".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Builds one line of sixteen fixed fields, followed by the words Cabinet and Flyer for the
// pictures found. The tail varies in length: a game with just a flyer has "Flyer" as its
// seventeenth field, not its eighteenth.
QByteArray Manager::Impl::exportLine(const GameRecord& record) const
{
    QStringList fields;
    for (int i = 0; i < 16; ++i)
        fields << exportField(record.strings.value(i));
    const QString base = QFileInfo(record.strings[kPath]).completeBaseName();
    const QDir main(mainFolder);
    for (const char* kind : {"Cabinets", "Flyers"}) {
        // This path stands if no folder matches below; listing a folder that does not exist gives
        // no entries, so no word is added.
        QDir folder(main.filePath(QString::fromLatin1(kind)));
        // The folder's own name is found ignoring case as well.
        const QStringList top = main.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& e : top)
            if (e.compare(QLatin1String(kind), Qt::CaseInsensitive) == 0)
                folder = QDir(main.filePath(e));
        // Only the picture with the game's plain file name counts. The numbered ones and those in
        // the game's own folder, which listPictureFiles can find for the panel, do not.
        if (toolsHasPicture(folder, folder.entryList(QDir::Files), base))
            fields << QString::fromLatin1(kind).chopped(1);
    }
    return cp1252Bytes(fields.join(QLatin1Char(','))) + "\r\n";
}

// Returns false only when the file could not be written; an empty list or a cancelled file dialog
// counts as success. The whole text is built first and written in one go, so a failure leaves an
// existing file intact.
bool Manager::Impl::exportGameList(bool full, bool nonRunners, bool wips)
{
    if (records.empty())
        return true;
    QString file = owner.dialogs.chooseSaveFile
                       ? owner.dialogs.chooseSaveFile(dialogParent(), QString(), mainFolder,
                                                      QStringLiteral("Text (*.txt)"))
                       : QString();
    if (file.isEmpty())
        return true;
    // A name typed without a suffix gets one: "games" becomes "games.txt".
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".txt");
    QByteArray out;
    for (const auto& r : records) {
        if (!full) {
            // In a filtered export any one of three reasons lets a game in: a known platform that
            // is not excluded, the wips option with a filled kWip field, or the nonRunners option
            // with a status other than "OK". The range tests stand first because techExcluded must
            // not be indexed with an unknown platform's number.
            const bool knownTech =
                r->techIndex >= 0 && r->techIndex < techExcluded.size() && !techExcluded[r->techIndex];
            const bool wip = !r->strings[kWip].isEmpty() && wips;
            const bool broken = r->strings[kStatus] != QLatin1String("OK") && nonRunners;
            if (!knownTech && !wip && !broken)
                continue;
        }
        out += exportLine(*r);
    }
    QString problem;
    if (writeWholeFile(file, out, &problem))
        return true;
    box(ManagerDialogs::Warning, QStringLiteral("Export Game List"),
        QStringLiteral("Cannot write the game list to\n") + nativePath(file) + QStringLiteral("\n(") +
            problem + QStringLiteral(")"));
    return false;
}

void Manager::Impl::exportForm()
{
    std::unique_ptr<dfm::Form> f = toolsDialogForm("TEXPORTFORM", window);
    if (!f)
        return;
    auto* dialog = static_cast<QDialog*>(f->window.data());
    f->bindEvent(QStringLiteral("FilteredButtonClick"), [&](const dfm::Event& e) {
        // A sender with Tag 1 asks for the full list, in which case exportGameList ignores the two
        // boxes.
        const bool full = e.sender && e.sender->property("Tag").toInt() == 1;
        auto* runners = toolsFind<QCheckBox>(*f, "CustomNonRunners");
        auto* wips = toolsFind<QCheckBox>(*f, "CustomWIPs");
        exportGameList(full, runners && runners->isChecked(), wips && wips->isChecked());
        // The dialog closes whatever the outcome, since exportGameList has already told the user
        // about a failed write.
        dialog->close();
    });
    centreOver(dialog, window);
    dialog->exec();
    dialog->deleteLater();
}

// ---- find

void Manager::Impl::findClick()
{
    std::unique_ptr<dfm::Form> f = toolsDialogForm("TMANAGERFINDFORM", window);
    if (!f || !list)
        return;
    auto* dialog = static_cast<QDialog*>(f->window.data());
    auto* name = toolsFind<QLineEdit>(*f, "Name");
    auto* button = toolsFind<QAbstractButton>(*f, "Find");
    if (name)
        name->clear();
    f->bind(QStringLiteral("NameChange"), [&] {
        if (!name)
            return;
        if (button)
            button->setEnabled(!name->text().isEmpty());
        // The text is kept in lower case because findFrom compares it with lower-cased rows. It is
        // stored while typing, so findNext uses it even if the dialog is closed without a search.
        findText = name->text().toLower();
    });
    f->bind(QStringLiteral("FindClick"), [dialog] { dialog->done(1); });
    f->bindEvent(QStringLiteral("FormKeyPress"), [&](const dfm::Event& e) {
        if (!e.qevent || e.qevent->type() != QEvent::KeyPress || !name || name->text().isEmpty())
            return;
        // Return and Enter act as the Find button, but not while the name is empty.
        const int key = static_cast<QKeyEvent*>(e.qevent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            dialog->done(1);
    });
    centreOver(dialog, window);
    const int result = dialog->exec();
    dialog->deleteLater();
    if (result != 1)
        return;
    // Forgetting the last hit makes this a new search from the top row.
    lastFound = nullptr;
    if (!findText.isEmpty())
        findFrom(0, true);
}

// The row at from is tested too, so a caller that wants the next hit must step past the current
// one. A start outside the list returns false at once. An empty findText would match any row,
// which is why both callers test for it first.
bool Manager::Impl::findFrom(int from, bool forward)
{
    for (int i = from; i >= 0 && i < list->topLevelItemCount(); i += forward ? 1 : -1) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (row->text(0).toLower().contains(findText)) {
            list->setCurrentItem(row);
            list->scrollToItem(row);
            lastFound = row;
            return true;
        }
    }
    return false;
}

// Moves on from the last hit while it is still the selected row; otherwise it starts at the near
// end. With ten rows and the last hit at index 4, forward starts at 5 and backward at 3; after
// another row was selected, they start at 0 and 9.
void Manager::Impl::findNext(bool forward)
{
    if (findText.isEmpty() || !list)
        return;
    const int count = list->topLevelItemCount();
    QTreeWidgetItem* current = selectedRow();
    int i = 0;
    if (lastFound && lastFound == current)
        i = list->indexOfTopLevelItem(lastFound) + (forward ? 1 : -1);
    else
        i = forward ? 0 : count - 1;
    if (findFrom(i, forward))
        return;
    // The search does not wrap by itself, but with the last hit forgotten the next call normally
    // begins at the end of the list again.
    lastFound = nullptr;
    // With no further hit, the selection returns to the current game's row if it has one;
    // otherwise selection and picture panel are cleared.
    if (GameRecord* live = currentGameEntry(); live && live->row) {
        list->setCurrentItem(live->row);
        list->scrollToItem(live->row);
        return;
    }
    list->setCurrentItem(nullptr);
    list->clearSelection();
    clearPicturePanel();
}

// ---- additional folders

void Manager::Impl::foldersForm()
{
    // The dialog works on its own list widget, and additionalFolders is replaced once it has
    // closed. There is no cancel: closing it in any way keeps the changes.
    std::unique_ptr<dfm::Form> f = toolsDialogForm("TFOLDERSFORM", window);
    if (!f)
        return;
    auto* dialog = static_cast<QDialog*>(f->window.data());
    auto* folders = toolsFind<QListWidget>(*f, "Folders");
    auto* remove = toolsFind<QAbstractButton>(*f, "DeleteFolder");
    if (folders)
        folders->addItems(additionalFolders);
    f->bind(QStringLiteral("AddFolderClick"), [&] {
        if (!folders || !owner.dialogs.chooseFolder)
            return;
        const QString chosen =
            owner.dialogs.chooseFolder(dialog, QStringLiteral("Select Game Folder"), mainFolder);
        if (chosen.isEmpty())
            return;
        const QString folder = nativePath(QDir::cleanPath(chosen));
        // Folders are told apart ignoring letter case, as the list's own paths are.
        const auto same = [](const QString& a, const QString& b) {
            return samePathKey(a).compare(samePathKey(b), Qt::CaseInsensitive) == 0;
        };
        // The main folder and folders already in the list are refused without a message.
        if (same(folder, mainFolder))
            return;
        for (int i = 0; i < folders->count(); ++i)
            if (same(folders->item(i)->text(), folder))
                return;
        folders->addItem(folder);
    });
    f->bind(QStringLiteral("FoldersClick"), [&] {
        if (remove && folders)
            remove->setEnabled(folders->currentRow() >= 0);
    });
    f->bind(QStringLiteral("DeleteFolderClick"), [&] {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        if (folders && folders->currentRow() >= 0)
            delete folders->takeItem(folders->currentRow());
        if (remove)
            remove->setEnabled(false);
    });
    f->bind(QStringLiteral("ClearListClick"), [&] {
        if (folders)
            folders->clear();
    });
    f->bind(QStringLiteral("CloseButtonClick"), [dialog] { dialog->done(1); });
    centreOver(dialog, window);
    dialog->exec();
    dialog->deleteLater();
    // The widget can still be read after deleteLater, because the deletion waits until control is
    // back in the event loop.
    if (folders) {
        additionalFolders.clear();
        for (int i = 0; i < folders->count(); ++i)
            additionalFolders << folders->item(i)->text();
    }
    const auto named = vorn::environmentText("TAMB_MANAGER_FOLDER");
    // Reached only when TAMB_MANAGER_FOLDER is unset or empty. A run with its folder named in the
    // environment uses the new list but leaves the stored setting alone.
    if (!named || named->empty())
        saveSetting("AdditionalFolders", additionalFolders.join(QLatin1Char(';')));
}

// ---- list menu commands

void Manager::Impl::clearTags()
{
    GameRecord* r = entryOfRow(selectedRow());
    if (!r)
        return;
    // The file is rewritten before the record changes, so a failure leaves the tags in both
    // places. When saving is not allowed, the tags are cleared in the list alone.
    if (savesAllowed()) {
        QString problem;
        if (!rewriteGameFile(
                r->strings[kPath], [](const QByteArray& key) { return key != "Tags"; }, QByteArray(),
                &problem)) {
            box(ManagerDialogs::Warning, QStringLiteral("Error"),
                QStringLiteral("Cannot clear the tags in\n") + nativePath(r->strings[kPath]) +
                    QStringLiteral("\n(") + problem + QStringLiteral(")\n\nThe game keeps its tags."));
            return;
        }
    }
    r->strings[kTags].clear();
    // kTags serves both as the index into strings and as the column number of the row.
    if (r->row)
        r->row->setText(kTags, QString());
    dirty = true;
    // The choice of tags is rebuilt before the list is filled, since removing these tags can
    // change both.
    refreshTagList();
    fillList(true);
}

// Hands over the path of the game file itself rather than its folder, so the file can be pointed
// out within it.
void Manager::Impl::openSelectedFolder()
{
    GameRecord* r = entryOfRow(selectedRow());
    if (r && owner.dialogs.showFile)
        owner.dialogs.showFile(QDir::cleanPath(r->strings[kPath]));
}

// Puts the folder on the clipboard as a file URL, which file managers can paste as a folder. The
// clipboard takes ownership of the data object, so it must not be deleted here.
void Manager::Impl::copySelectedFolder()
{
    GameRecord* r = entryOfRow(selectedRow());
    if (!r)
        return;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QFileInfo(r->strings[kPath]).absolutePath())});
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

// Asks the desktop's file manager over D-Bus to show the file itself and returns true if it
// answers. In all other cases the containing folder is opened, through openFolder if one is given,
// and the result is false. An empty busAddress means the session bus.
bool showInFileManager(const QString& path, const QString& busAddress,
                       const std::function<void(const QUrl& folder)>& openFolder)
{
    QDBusConnection bus =
        busAddress.isEmpty()
            ? QDBusConnection::sessionBus()
            : QDBusConnection::connectToBus(busAddress, QStringLiteral("zendry-file-manager"));
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    bool asked = false;
    // Only a service that is already running counts as registered, so this does not start a file
    // manager.
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service)) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()} << QString();
        // The window stays live while the file manager answers; one that never does is given up.
        asked = bus.call(call, QDBus::BlockWithGui, 3000).type() == QDBusMessage::ReplyMessage;
    }
    // Only the connection made here under its own name is closed; the session bus is shared by the
    // whole process and stays open.
    if (!busAddress.isEmpty())
        QDBusConnection::disconnectFromBus(QStringLiteral("zendry-file-manager"));
    if (asked)
        return true;
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    if (openFolder)
        openFolder(folder);
    else
        QDesktopServices::openUrl(folder);
    return false;
}

} // namespace gamemgr
