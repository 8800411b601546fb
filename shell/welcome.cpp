// What the library column shows: the views and the details while it has games, else the
// welcome panel with the next step and what the last scan found; and the cabinet sound effects
// offer under the library.
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "shell/bezel.h"
#include "shell/cabinetsounds.h"
#include "shell/shell.h"
#include "shell/shellimpl.h"
#include "shell/widgetkit.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>

namespace vorn {

namespace {

// The room the welcome panel's margins and the scroll bar take from the column.
constexpr int kWelcomeInset = 88;

} // namespace

// Every field is read by key from the map. A value that holds no map gives an empty one, and an
// absent key gives false, an empty string or 0, so the result then reads as "no scan has run" and
// no error is raised.
Shell::ScanResult Shell::scanResultFrom(const QVariant& value)
{
    ScanResult r;
    const QVariantMap m = value.toMap();
    r.done = m.value(QStringLiteral("done")).toBool();
    r.folder = m.value(QStringLiteral("folder")).toString();
    r.files = m.value(QStringLiteral("files")).toInt();
    r.found = m.value(QStringLiteral("found")).toInt();
    r.added = m.value(QStringLiteral("added")).toInt();
    return r;
}

// Sets list, grid and welcome panel together so that exactly one of them is visible: welcome
// without rows, otherwise grid or list by the viewGrid switch. Call it after the rows or that
// switch change, since nothing here watches them.
void Shell::updateLibraryPanels()
{
    const bool empty = impl->rows.empty();
    const bool pictures = impl->viewGrid->isChecked();
    impl->list->setVisible(!empty && !pictures);
    impl->grid->setVisible(!empty && pictures);
    impl->welcomeArea->setVisible(empty);
    impl->detailsPanel->setVisible(!empty);
    // Bezel::setMessage repaints only when the text changed.
    impl->bezel->setMessage(empty ? QStringLiteral("Add your games folder to begin")
                                  : QStringLiteral("Choose a game from the library"));
    if (empty) {
        // The line is only hidden here. Nothing in this method shows it again once rows are back.
        impl->hiddenLine->hide();
        updateWelcome();
    }
    updateSoundsLine();
}

void Shell::updateWelcome()
{
    // With rows present the panel is hidden, so its texts are left as they are;
    // updateLibraryPanels fills them when the library is empty again.
    if (!impl->welcomeArea || !impl->rows.empty())
        return;
    // Both hooks may be unset, and calling an empty std::function throws, so each is tested first.
    // Without them the folder is empty and the scan counts as not run.
    const QString folder = shellHooks.mainFolder ? shellHooks.mainFolder() : QString();
    const ScanResult scan = shellHooks.lastScan ? scanResultFrom(shellHooks.lastScan()) : ScanResult{};
    // A finished scan names the folder it really looked in, which can differ from the one set now.
    // The path is escaped because it goes into HTML, where a folder named "A&B" or "<x>" would
    // otherwise be read as markup.
    const QString shown =
        QDir::toNativeSeparators(scan.done && !scan.folder.isEmpty() ? scan.folder : folder).toHtmlEscaped();
    const bool noFolder = folder.isEmpty();
    // Binds by reference to the five labels in their stored order, so reordering welcomeLabels
    // would put texts into the wrong labels.
    auto& [title, text, note, coming, foot] = impl->welcomeLabels;
    (void)coming;
    (void)foot;
    title->setText(noFolder ? QStringLiteral("Add your games") : QStringLiteral("No games listed yet"));
    text->setText(
        noFolder
            ? QStringLiteral(
                  "VORN Desktop plays the TAMB games you already have - it comes with none.<br><br>Choose "
                  "the folder your games are in. VORN looks through it and the folders inside it, and "
                  "lists every game it finds. A game is a folder with a .gam file, its ROMs and its "
                  "layout.")
            : QStringLiteral("Your games folder is <b style='color:#E8E8E6'>") +
                  QDir::toNativeSeparators(folder).toHtmlEscaped() +
                  QStringLiteral(
                      "</b>.<br><br>VORN lists the games it finds there when it scans the folder and "
                      "the folders inside it. A game is a folder with a .gam file, its ROMs and its "
                      "layout."));
    QString noteText;
    if (scan.done) {
        // Used only by the last of the three notes below, the one for a scan that saw files but no
        // .gam file.
        const QString count =
            scan.files == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(scan.files);
        // The cases run from least to most seen: 0 files, then .gam files that gave no game, then
        // files without a .gam among them. With 240 files and 0 found the last note appears. The
        // path is filled in by the final two-argument arg(), which replaces %2 and %3 in one pass,
        // so a "%1" inside a folder name stays as it is.
        if (scan.files == 0)
            noteText = QStringLiteral("<b>No games were found.</b> ") + shown +
                       QStringLiteral(" is empty, or VORN could not read it.");
        else if (scan.found != 0)
            noteText =
                QStringLiteral("<b>No games could be listed.</b> VORN found %1 .gam %2 in %3, but none could "
                               "be read as an TAMB game (or all are marked hidden from the Game Manager).")
                    .arg(scan.found)
                    .arg(scan.found == 1 ? QStringLiteral("file") : QStringLiteral("files"), shown);
        else
            noteText =
                QStringLiteral("<b>No games were found</b> in ") + shown +
                QStringLiteral(".<br>VORN looked at ") + count +
                QStringLiteral(" there and in the folders inside it; none is a .gam file, the file every "
                               "TAMB game has. Choose the folder that holds your game folders.");
    }
    // Set even when empty, so a note from an earlier call does not linger.
    note->setText(noteText);
    note->setVisible(!noteText.isEmpty());
    // A column 400 wide gives labels of 312. The floor of 1 covers a column narrower than the
    // inset.
    const int width = std::max(1, impl->libraryColumn->width() - kWelcomeInset);
    for (QLabel* l : impl->welcomeLabels) {
        l->setFixedWidth(width);
        // Wrapped text needs its height worked out for the width just fixed. A negative answer
        // means the label has no height for a width, and its size hint is used instead.
        const int height = l->heightForWidth(width);
        l->setFixedHeight(height >= 0 ? height : l->sizeHint().height());
    }
    impl->welcomeFolder->setText(noFolder ? QStringLiteral("ADD YOUR GAMES FOLDER...")
                                          : QStringLiteral("CHOOSE ANOTHER FOLDER..."));
    impl->welcomeScan->setText(scan.done ? QStringLiteral("SCAN IT AGAIN")
                                         : QStringLiteral("SCAN THIS FOLDER"));
    impl->welcomeScan->setVisible(!noFolder);
    // The offer needs both hooks: one that says there is something to import, and one that does
    // the import.
    impl->welcomeImportSettings->setVisible(shellHooks.canImportSettings && shellHooks.canImportSettings() &&
                                            shellHooks.onImportSettings);
    if (environmentSet("VORN_SHELL_DEBUG"))
        std::fprintf(stderr, "[vorn] welcome: folder '%s' scan ran %d files %d found %d added %d\n",
                     folder.toLocal8Bit().constData(), scan.done ? 1 : 0, scan.files, scan.found, scan.added);
}

// The offer shows only while there are games, the default sounds are not installed and the user
// has not dismissed it.
void Shell::updateSoundsLine()
{
    if (!impl->soundsLine)
        return;
    impl->soundsLine->setVisible(!impl->rows.empty() && !defaultSoundsInstalled() &&
                                 !cabinetSoundsOfferDismissed());
}

} // namespace vorn
