// The games library at work: taking the game list, filling the two views under the tab, the
// search and the show flags, the list header's column menu, the details of the chosen game and
// the strip that names the running game.
#include "base/diagswitch.h"
#include "library/gamepicturecache.h"
#include "library/gamerecord.h"
#include "library/machinedatabase.h"
#include "machine/host/settingsstore.h"
#include "shell/librarydelegates.h"
#include "shell/look.h"
#include "shell/shell.h"
#include "shell/shelldialogs.h"
#include "shell/shellimpl.h"
#include "shell/widgetkit.h"
#include "ui/hosts.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

namespace vorn {

namespace {

// The default widths of list columns 1 to 3, so the index is the column less one. Column 0, the
// title, has no entry.
constexpr int kListColumnWidths[] = {100, 96, 82};
const QString kDetailsSeparatorDot = QStringLiteral("  \u00B7  ");

// Returns the first row whose path names the same file, or null. The pointer leads into rows and
// is lost as soon as that vector is replaced or grows.
const LibraryRow* libraryRowOf(const std::vector<LibraryRow>& rows, const QString& path)
{
    for (const LibraryRow& r : rows)
        if (gamemgr::samePath(r.path, path))
            return &r;
    return nullptr;
}

// The native path, with the status on a second line only for a game that does not run.
QString libraryToolTip(const LibraryRow& r)
{
    QString tip = QDir::toNativeSeparators(r.path);
    if (!r.runs())
        tip += QLatin1Char('\n') + r.status;
    return tip;
}

// One line of the details table. fromDatabase decides whether the value is marked with the diamond
// and named as database data in the tool tip.
struct DetailField {
    QString label;
    QString value;
    bool fromDatabase = false;
};

// Looks for an exact label, so callers must ask with the wording the notes use, such as "Release
// Date", and not with the shorter "Year" that showDetails writes itself.
bool hasDetail(const QList<DetailField>& facts, const char* label)
{
    return std::any_of(facts.begin(), facts.end(),
                       [label](const DetailField& f) { return f.label == QLatin1String(label); });
}

// The scroll bar values of a view; the default is the top left corner, which fillList uses for a
// new list.
struct ScrollPlace {
    int vertical = 0, horizontal = 0;
};

ScrollPlace scrollPlaceOf(const QAbstractItemView* v)
{
    return {v->verticalScrollBar()->value(), v->horizontalScrollBar()->value()};
}

} // namespace

// Makes the game current in both views, whichever is showing. fillList refills only the visible
// view, so a path may be found in one and not in the other; where it is not found, that view's
// current item stays as it was.
void selectGameItem(QTreeWidget* tree, QListWidget* grid, const QString& path)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (gamemgr::samePath((*it)->data(0, LibraryPathRole).toString(), path)) {
            tree->setCurrentItem(*it);
            tree->scrollToItem(*it);
            break;
        }
    for (int i = 0; i < grid->count(); ++i)
        if (QListWidgetItem* item = grid->item(i);
            gamemgr::samePath(item->data(LibraryPathRole).toString(), path)) {
            grid->setCurrentItem(item);
            grid->scrollToItem(item);
            break;
        }
}

void Shell::setGames(const QList<ShellGame>& games)
{
    std::vector<LibraryRow> rows;
    rows.reserve(static_cast<std::size_t>(games.size()));
    for (const ShellGame& g : games)
        rows.push_back(libraryRowFrom(g));
    setGames(rows);
}

// Takes the new list and refreshes everything drawn from it. Matching comes first because the
// later steps read the match results: the panels, the list, the details and the statistics.
void Shell::setGames(const std::vector<LibraryRow>& rows)
{
    // libraryRows() hands out this very vector, so a caller can pass it back to refresh the shell;
    // the copy is then skipped.
    if (&rows != &impl->rows)
        impl->rows = rows;
    rematchRows();
    if (environmentSet("VORN_IMPORT_FMDB") && !impl->rows.empty()) {
        int matched = 0, shared = 0;
        // The three groups do not overlap: a matched row is never counted as shared, and the
        // remainder is "not found". With 10 games, 6 matched and 1 shared, 3 are not found.
        for (const LibraryRow& r : impl->rows) {
            matched += r.matched ? 1 : 0;
            shared += !r.matched && r.candidates > 1 ? 1 : 0;
        }
        const int games = static_cast<int>(impl->rows.size());
        std::fprintf(stderr,
                     "[vorn] library: %d games; %d match one machine, %d share a name, %d not found\n", games,
                     matched, shared, games - matched - shared);
    }
    updateLibraryPanels();
    fillList();
    // The row behind the open details may have changed, so they are built again. With nothing
    // selected, fillList has already shown the placeholder.
    if (!impl->selectedPath.isEmpty())
        showDetails(impl->selectedPath);
    impl->statistics->setText(libraryStatistics(impl->rows, moneyLocale));
}

const std::vector<LibraryRow>& Shell::libraryRows() const
{
    return impl->rows;
}

// Updates the match data in the rows in place and refreshes no view; setGames shows the refreshes
// that have to follow.
void Shell::rematchRows()
{
    matchLibraryRows(impl->rows, *impl->database);
}

// Counts every run of fillList, also those that produce the same list again.
int Shell::fillCount() const
{
    return impl->fills;
}

// Filters the rows, updates the line about hidden games, sorts what is left and rebuilds the
// visible view only. Afterwards it restores the scroll position where the view is still the same
// one, and selects the chosen game again.
void Shell::fillList()
{
    ++impl->fills;
    // The user's own choice comes before the running game, which is selected only when nothing is
    // chosen.
    const QString keyPath = impl->selectedPath.isEmpty() ? impl->runningGamePath : impl->selectedPath;
    const QString query = impl->search->text().trimmed();
    // checkedId() is -1 while no tab is checked; that is treated as mode 0.
    const int mode = std::max(0, impl->tabGroup->checkedId());
    const bool grouping = groupingMode(mode);
    const bool pictures = impl->viewGrid->isChecked();
    const QString missing = impl->database->count() > 0
                                ? QStringLiteral("Not in your machine database")
                                : QStringLiteral("No machine database imported (library menu)");

    // Pairs a row with its sort key, so that the key is worked out once per row and not in every
    // comparison. The pointer leads into impl->rows, which must not change while this function
    // runs.
    struct Visible {
        const LibraryRow* row;
        LibraryOrderKey key;
    };
    std::vector<Visible> visible;
    int hiddenWip = 0, hiddenNotRunning = 0;
    for (const LibraryRow& r : impl->rows) {
        // The rating and search tests come before the counting, so the hidden totals cover only
        // games that belong in this view and that the show flags hold back.
        if (mode == RatedGames && libraryRating(r.rating) < 1)
            continue;
        if (!librarySearchFinds(r, query))
            continue;
        if (libraryRowShown(r, impl->showWip, impl->showNonRunners))
            visible.push_back({&r, libraryOrderKey(r, mode, *impl->database)});
        else if (r.isWip())
            ++hiddenWip;
        else
            ++hiddenNotRunning;
    }

    const bool hasRows = !impl->rows.empty();
    const QString line =
        hiddenLineText(hiddenWip, hiddenNotRunning, static_cast<int>(visible.size()), hasRows, query, mode);
    impl->hiddenText->setText(line);
    impl->showWipLink->setText(QStringLiteral("%1 work in progress - show").arg(hiddenWip));
    impl->showWipLink->setVisible(hiddenWip > 0);
    impl->showNonRunnersLink->setText(QStringLiteral("%1 not running - show").arg(hiddenNotRunning));
    impl->showNonRunnersLink->setVisible(hiddenNotRunning > 0);
    // The line disappears when it has no text, and also when the library is empty.
    impl->hiddenLine->setVisible(!line.isEmpty() && hasRows);
    if (environmentSet("VORN_SHELL_DEBUG")) {
        std::fprintf(stderr, "[vorn] hidden line: '%s' wip %d not running %d\n", line.toUtf8().constData(),
                     hiddenWip, hiddenNotRunning);
        std::fprintf(stderr, "[vorn] fillList q='%s' mode %d grid %d rows %d\n", query.toUtf8().constData(),
                     mode, pictures ? 1 : 0, static_cast<int>(visible.size()));
    }

    // A stable sort keeps games that compare equal in the order of the library, so a refill does
    // not shuffle them.
    std::stable_sort(visible.begin(), visible.end(),
                     [mode](const Visible& a, const Visible& b) { return libraryOrder(a.key, b.key, mode); });

    // The key names everything that makes this a different view: search, mode, pictures or list,
    // and the show flags. The separator keeps the search apart from the mode: without it, "a1" in
    // mode 2 and "a" in mode 12 would both begin "a12".
    QString key =
        query + QChar(0x1F) + QString::number(mode) + (pictures ? QLatin1Char('g') : QLatin1Char('l'));
    if (impl->showNonRunners)
        key += QLatin1Char('n');
    if (impl->showWip)
        key += QLatin1Char('w');
    const bool same = key == impl->listSignature;
    impl->listSignature = key;
    // Read before clear(), which empties the views and with that loses their scroll positions.
    const ScrollPlace treePlace = scrollPlaceOf(impl->list), gridPlace = scrollPlaceOf(impl->grid);

    if (pictures) {
        // Without the blocker, clearing the view would report a change of the current item while
        // the cards are being rebuilt. It ends with this block, so the later selection does send
        // its signals.
        const QSignalBlocker quiet(impl->grid);
        impl->grid->setUpdatesEnabled(false);
        impl->grid->clear();
        for (const Visible& v : visible) {
            const LibraryRow& r = *v.row;
            // Naming the grid as parent also appends the card to it, so the sorted order becomes
            // the order on screen.
            auto* card = new QListWidgetItem(r.title.simplified(), impl->grid);
            card->setData(LibraryPathRole, r.path);
            card->setData(LibraryStatusRole, r.status);
            card->setData(LibrarySecondLineRole, gridSecondLine(r, mode));
            card->setToolTip(libraryToolTip(r));
        }
        impl->grid->setUpdatesEnabled(true);
    } else {
        const QSignalBlocker quiet(impl->list);
        impl->list->setUpdatesEnabled(false);
        impl->list->clear();
        QTreeWidgetItem* group = nullptr;
        QString previous;
        bool hasPrevious = false;
        QList<QTreeWidgetItem*> topLevel;
        for (const Visible& v : visible) {
            const LibraryRow& r = *v.row;
            // Relies on the sort having brought equal groups together. Letter case is ignored, so
            // "Fruit" followed by "FRUIT" shares one heading in the first spelling. hasPrevious is
            // needed because a first group with an empty name would otherwise equal the empty
            // previous and get no heading.
            if (grouping && (!hasPrevious || v.key.group.compare(previous, Qt::CaseInsensitive) != 0)) {
                group = new QTreeWidgetItem({v.key.group.isEmpty() ? missing : v.key.group});
                // Enabled but not selectable: a heading carries no game path and must not become
                // the chosen game.
                group->setFlags(Qt::ItemIsEnabled);
                topLevel.append(group);
                previous = v.key.group;
                hasPrevious = true;
            }
            // The cells are title, rating, version and system. The rating cell has no text; its
            // number is stored under LibraryRatingRole.
            auto* item = new QTreeWidgetItem({r.title.simplified(), QString(), r.version, r.system});
            item->setData(0, LibraryPathRole, r.path);
            item->setData(0, LibraryStatusRole, r.status);
            item->setData(1, LibraryRatingRole, libraryRating(r.rating));
            item->setToolTip(0, libraryToolTip(r));
            if (group)
                group->addChild(item);
            else
                topLevel.append(item);
        }
        // The finished tree is added in one call. Only headings have children, which is how the
        // next loop tells them from games in a list without groups.
        impl->list->addTopLevelItems(topLevel);
        // Spanning is a property of the view's row, so it holds only once the item is placed.
        for (QTreeWidgetItem* g : topLevel)
            if (g->childCount() > 0)
                g->setFirstColumnSpanned(true);
        if (grouping)
            impl->list->expandAll();
        impl->list->setUpdatesEnabled(true);
    }

    // Another view key shows its list from the top; the same key (a new game list, say) keeps
    // the user's place in it.
    QAbstractItemView* view = pictures ? static_cast<QAbstractItemView*>(impl->grid) : impl->list;
    const ScrollPlace place = same ? (pictures ? gridPlace : treePlace) : ScrollPlace{};
    // Lays out the new items at once so that the scroll bars have their new range; otherwise the
    // values set next could be cut to the range of the emptied view.
    view->doItemsLayout();
    view->verticalScrollBar()->setValue(place.vertical);
    view->horizontalScrollBar()->setValue(place.horizontal);
    // Comes after the scroll position, since selecting scrolls further only where the game would
    // lie outside the view.
    if (!keyPath.isEmpty())
        selectGameItem(impl->list, impl->grid, keyPath);
    // The placeholder text depends on whether the library has games, so it is renewed with the
    // list.
    if (impl->selectedPath.isEmpty())
        showDetails(QString());
}

QString Shell::selectedGame() const
{
    return impl->selectedPath;
}

// Does nothing while the shell is hidden. Selecting the whole text lets the next key typed replace
// the old search.
void Shell::focusSearch()
{
    if (isHidden())
        return;
    if (!impl->selectedPath.isEmpty())
        selectGameItem(impl->list, impl->grid, impl->selectedPath);
    impl->search->setFocus(Qt::OtherFocusReason);
    impl->search->selectAll();
}

// Offers columns 1 to 3 only, so the title column cannot be hidden here. Changes act on the header
// at once, and the layout is stored after the menu has closed.
void Shell::showColumnMenu(const QPoint& position)
{
    QHeaderView* header = impl->list->header();
    QMenu menu(this);
    menu.setStyleSheet(QLatin1String(menuStyle));
    menu.setFont(shellFont(15.5, 400, true));
    menu.setObjectName(QStringLiteral("vornColumnMenu"));
    QTreeWidgetItem* labels = impl->list->headerItem();
    for (int column = 1; column <= 3; ++column) {
        QAction* a = menu.addAction(labels->text(column));
        a->setCheckable(true);
        // Set before toggled is connected, so that showing the present state does not itself
        // change the header.
        a->setChecked(!header->isSectionHidden(column));
        connect(a, &QAction::toggled, &menu,
                [header, column](bool on) { header->setSectionHidden(column, !on); });
    }
    menu.addSeparator();
    QAction* reset = menu.addAction(QStringLiteral("Reset the columns"));
    connect(reset, &QAction::triggered, &menu, [header] {
        // Brings hidden columns back as well as restoring widths; column 2, for example, gets 96.
        for (int column = 1; column <= 3; ++column) {
            header->showSection(column);
            header->resizeSection(column, kListColumnWidths[column - 1]);
        }
    });
    // Whatever way an entry is chosen, closing the menu without one stores nothing.
    bool chosen = false;
    for (QAction* a : menu.actions())
        connect(a, &QAction::triggered, &menu, [&chosen] { chosen = true; });
    // exec() blocks until the menu closes, so this has to come before it.
    menuShot(&menu);
    menu.exec(header->mapToGlobal(position));
    // The entry's handler has run by the time exec() returns, so the saved state includes the
    // choice.
    if (chosen)
        saveListColumns();
}

// Stores Qt's own packed header state, which holds widths, order and hidden columns together. If
// no settings store can be opened, nothing is saved and nothing is reported.
void Shell::saveListColumns()
{
    if (const std::unique_ptr<QSettings> store = openSettings())
        store->setValue(QStringLiteral("libraryListColumns"), impl->list->header()->saveState());
}

// It is not told which picture arrived, so both views repaint. The details picture is asked for
// again only while it is empty, with the same size that showDetails uses.
void Shell::onPictureReady()
{
    impl->list->viewport()->update();
    impl->grid->viewport()->update();
    if (!impl->detailsPath.isEmpty() && impl->picture->pixmap().isNull()) {
        const QPixmap pm = impl->pictures->thumbnail(impl->detailsPath, impl->picture->size() - QSize(4, 4));
        if (!pm.isNull())
            impl->picture->setPixmap(pm);
    }
}

// Fills the details panel for a path, or shows a hint when the path is empty. A path that has no
// library row still gets a name from its file and the facts from its notes.
void Shell::showDetails(const QString& path)
{
    // Recorded first because onPictureReady uses it to fetch a thumbnail that was not ready during
    // this call.
    impl->detailsPath = path;
    QWidget* play = impl->controls.value(QStringLiteral("play"), nullptr);
    if (path.isEmpty()) {
        impl->nameLabel->clear();
        impl->versionLabel->clear();
        impl->picture->clear();
        impl->databaseNote->clear();
        impl->detailsLabel->setToolTip(QString());
        impl->detailsLabel->setText(
            impl->rows.empty()
                ? QStringLiteral(
                      "<span style='color:#8A8C90'>No games are listed yet.<br>Add your games folder in "
                      "the library above; the game you choose then shows here.</span>")
                : QStringLiteral(
                      "<span style='color:#8A8C90'>Choose a game in the library.<br>Enter or PLAY runs "
                      "it; the game's files, plays and notes show here.</span>"));
        if (play)
            play->setEnabled(false);
        return;
    }
    const LibraryRow* row = libraryRowOf(impl->rows, path);
    const QString name = row ? row->title.simplified() : QFileInfo(path).completeBaseName();
    impl->nameLabel->setText(QFontMetrics(impl->nameLabel->font()).elidedText(name, Qt::ElideRight, 300));
    impl->versionLabel->setText(row ? row->version : QString());
    const QPixmap pm = impl->pictures->thumbnail(path, impl->picture->size() - QSize(4, 4));
    // Clearing removes the previous game's picture and also leaves the empty pixmap that
    // onPictureReady looks for.
    if (pm.isNull())
        impl->picture->clear();
    else
        impl->picture->setPixmap(pm);

    // The game's own notes come first, and values from the row only fill the gaps. If the notes
    // give a "Release Date", for example, no "Year" is added from the database.
    QList<DetailField> facts;
    for (const NoteFact& n : readGameNotes(path))
        facts.append({n.label, n.value, false});
    if (row) {
        // Put at the front so that it is still among the few lines shown below, however many facts
        // the notes supply.
        if (!row->runs())
            facts.prepend({QStringLiteral("Status"), QStringLiteral("Non-runner: ") + row->status, false});
        if (!row->maker.isEmpty() && !hasDetail(facts, "Manufacturer"))
            facts.append({QStringLiteral("Manufacturer"), row->maker, true});
        if (!row->machineType.isEmpty() && !hasDetail(facts, "Machine Type"))
            facts.append({QStringLiteral("Type"), row->machineType, true});
        if (!row->year.isEmpty() && !hasDetail(facts, "Release Date"))
            facts.append({QStringLiteral("Year"), row->year, true});
        if (!row->system.isEmpty() && !hasDetail(facts, "Technology"))
            facts.append({QStringLiteral("Technology"), row->system, false});
        if (!row->cabinet.isEmpty())
            facts.append({QStringLiteral("Cabinet"), row->cabinet, true});
        facts.append(
            {QStringLiteral("Played"), row->played.isEmpty() ? QStringLiteral("0") : row->played, false});
        if (!row->link.isEmpty())
            facts.append({QStringLiteral("Link"), row->link, false});
        facts.append({QStringLiteral("File"), QFileInfo(path).fileName(), false});
    }
    const int rating = row ? libraryRating(row->rating) : 0;
    const bool rated = rating > 0;
    QString text;
    if (rated)
        text = QStringLiteral("<span style='color:#F7BC2E; font-size:16px'>%1</span><br>")
                   .arg(QString(rating, QChar(0x2605)));
    text += QStringLiteral("<table cellspacing='0' cellpadding='1'>");
    QStringList tip;
    // The tool tip lists every fact at full length, including those the table leaves out or
    // shortens.
    for (const DetailField& f : facts)
        tip << f.label + QStringLiteral(": ") + f.value +
                   (f.fromDatabase ? QStringLiteral("  (machine database)") : QString());
    impl->detailsLabel->setToolTip(tip.join(QLatin1Char('\n')));
    // The star line takes up room, so a rated game shows fewer facts: with 8 facts, 4 rows appear
    // for a rated game and 6 for an unrated one.
    const int shown = std::min(static_cast<int>(facts.size()), rated ? 4 : 6);
    const QFontMetrics valueMetrics(shellFont(15, 400, true));
    bool anyFromDatabase = false;
    for (int i = 0; i < shown; ++i) {
        const DetailField& f = facts[i];
        // Only rows actually shown count, so the note about the database appears only when a
        // diamond is visible to explain.
        anyFromDatabase = anyFromDatabase || f.fromDatabase;
        // The value is shortened before it is escaped, so the cut cannot fall inside an entity
        // such as &amp;. Passing all four texts in one arg() call keeps a "%1" within a value from
        // being taken for a placeholder.
        text +=
            QStringLiteral("<tr><td style='color:#A6A9AD; padding-right:16px'>%1:</td><td%2>%3%4</td></tr>")
                .arg(f.label.toHtmlEscaped(),
                     f.label == QLatin1String("Status") ? QStringLiteral(" style='color:#FF6A5A'")
                                                        : QString(),
                     valueMetrics.elidedText(f.value, Qt::ElideRight, 250).toHtmlEscaped(),
                     f.fromDatabase ? QStringLiteral(" <span style='color:#C9A25A'>&#9670;</span>")
                                    : QString());
    }
    text += QStringLiteral("</table>");
    impl->detailsLabel->setText(text);
    // Explains the diamonds if any are shown; otherwise it says when several machines share the
    // name, which is why no database facts appear.
    if (anyFromDatabase)
        impl->databaseNote->setText(
            QStringLiteral("<span style='color:#C9A25A'>&#9670;</span> from your machine "
                           "database (") +
            impl->database->source().toHtmlEscaped() + QLatin1Char(')'));
    else if (impl->database->count() > 0 && row && row->candidates > 1)
        impl->databaseNote->setText(
            QStringLiteral("%1 machines in your database share this name; none is picked")
                .arg(row->candidates));
    else
        impl->databaseNote->clear();
    // A game without a row has no known status, so it may be started; only a listed non-runner is
    // refused.
    if (play)
        play->setEnabled(!row || row->runs());
}

// Updates the strip, the file fields and the play counter for the running game. The stored game
// path is also what fillList selects when the user has chosen nothing.
void Shell::showRunningGame(const QString& title, const QString& system, const QString& gamePath,
                            const QString& romPath, const QString& layoutPath, const QString& played)
{
    impl->runningGamePath = gamePath;
    impl->romPath = romPath;
    impl->layoutPath = layoutPath;
    QString name = title, key = gamePath;
    // The library's own title and path spelling take precedence over those passed in, so the strip
    // and the selection agree with the list.
    if (const LibraryRow* row = libraryRowOf(impl->rows, gamePath)) {
        name = row->title;
        key = row->path;
    }
    // A blank title falls back to the file's name without its extension; with no path either, the
    // strip has no second line.
    if (name.trimmed().isEmpty() && !gamePath.isEmpty())
        name = QFileInfo(gamePath).completeBaseName();
    QString second;
    if (!name.isEmpty()) {
        second = name.simplified().toUpper();
        if (!system.isEmpty())
            second += kDetailsSeparatorDot + system.toUpper();
    }
    // Repaints only when the text has changed.
    if (impl->runningGame->subtitle != second) {
        impl->runningGame->subtitle = second;
        impl->runningGame->update();
    }
    // With no game named, a screen reader still gets the strip's fixed title.
    impl->runningGame->setAccessibleName(second.isEmpty() ? impl->runningGame->title : second);
    const QString romName = romPath.isEmpty() ? QString() : QFileInfo(romPath).fileName();
    const QString layoutName = layoutPath.isEmpty() ? QString() : QFileInfo(layoutPath).fileName();
    impl->fileFields[0]->setText(romName);
    impl->fileFields[0]->setToolTip(romName);
    impl->fileFields[1]->setText(layoutName);
    impl->fileFields[1]->setToolTip(layoutName);
    if (impl->meters[5]->value != played)
        impl->meters[5]->setValue(played);
    // While the user has the focus in either view, the running game does not take over the
    // selection. Otherwise it becomes the chosen game, and the details are filled directly so that
    // they appear even if filters keep the game out of the list.
    if (!gamePath.isEmpty() && !impl->list->hasFocus() && !impl->grid->hasFocus()) {
        impl->selectedPath = key;
        selectGameItem(impl->list, impl->grid, key);
        showDetails(key);
    }
}

} // namespace vorn
