// The Game Manager's filter window and the fill of the list view through it: which records are
// listed, the money sums and counts of the view, and the pool Random Game draws from.
#include "forms/form.h"
#include "library/managerimpl.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

namespace gamemgr {

namespace {

// The two boxes of a pair exclude each other: onFilterBoxClicked unticks the partner, found as
// pair[1 - i]. fillList relies on this, because with both ticked the Not box would win.
const char* const kFilterPairs[][2] = {
    {"DXs", "NotDXs"}, {"LoTechs", "NotLoTechs"}, {"MultiPlayers", "NotMultiPlayers"}};

// The boxes resetFilters unticks. A new filter box has to be added here too, or it would survive a
// reset.
const char* const kFilterBoxes[] = {"ShowWIPs", "ShowNonRunners", "DXs",          "NotDXs",
                                    "LoTechs",  "NotLoTechs",     "MultiPlayers", "NotMultiPlayers"};

// Text that is no whole number, or is too large for 64 bits, counts as 0, so one bad record cannot
// spoil the sums. fillList uses the same reading to add and to subtract a record.
qint64 filterMoney(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    return ok ? v : 0;
}

} // namespace

// The filter window is built with the manager's window as its parent, so that one must exist
// first. The handlers meet in two paths: changes to the controls go through scheduleRefresh and
// the timer, while the refresh button fills the list at once.
void Manager::Impl::buildFilterForm()
{
    if (!window)
        return;
    filterForm = std::make_unique<dfm::Form>(QStringLiteral("TFILTERFORM"), window, false);
    if (!filterForm->root || !filterForm->window)
        return;
    dfm::Form& f = *filterForm;
    // Text typed into the box must not become an entry, since refreshTagList alone fills it from
    // the records' tags.
    if (auto* tags = qobject_cast<QComboBox*>(f.find(QStringLiteral("FilterTags"))))
        tags->setInsertPolicy(QComboBox::NoInsert);
    f.bindEvent(QStringLiteral("RefreshClick"),
                [this](const dfm::Event& e) { onFilterBoxClicked(e.sender); });
    f.bind(QStringLiteral("FilterChange"), [this] { scheduleRefresh(); });
    f.bind(QStringLiteral("FilterTagsChange"), [this] { scheduleRefresh(); });
    f.bind(QStringLiteral("FilterTagsCloseUp"), [] {});
    f.bind(QStringLiteral("RefreshTimerTimer"), [this] { applyFilterTags(); });
    f.bind(QStringLiteral("RefreshButtonClick"), [this] {
        fillList(true);
        refreshCurrentGame();
    });
    f.bind(QStringLiteral("ResetButtonClick"), [this] { resetFilters(); });
    f.bind(QStringLiteral("ClearAllButtonClick"), [this] {
        setAllTechs(false);
        scheduleRefresh();
    });
    f.bind(QStringLiteral("SelectAllButtonClick"), [this] {
        setAllTechs(true);
        scheduleRefresh();
    });
    f.bind(QStringLiteral("FormShow"), [this] {
        if (QObject* name = filterForm->find(QStringLiteral("FilterName")); name && name->isWidgetType())
            static_cast<QWidget*>(name)->setFocus(Qt::OtherFocusReason);
    });
    f.bind(QStringLiteral("FormDestroy"), [] {});
}

// A missing form or box counts as unticked, so fillList also works before the filter window is
// built.
bool Manager::Impl::filterBoxChecked(const QString& name) const
{
    auto* box = filterForm ? qobject_cast<QAbstractButton*>(filterForm->find(name)) : nullptr;
    return box && box->isChecked();
}

// The money sums and listedCount run on from call to call: a record is added when it gets a row
// and subtracted when it loses it. Having a row therefore means being in the sums. Code that
// changes the money texts of a listed record must adjust the sums too: added with 100 and removed
// with 150, it would leave -50 behind. wipCount and nonRunnerCount are instead counted afresh on
// each call.
void Manager::Impl::fillList(bool refillPool)
{
    if (!list)
        return;
    if (refillPool)
        randomPool.clear();
    // Painting is held back until the rows are complete and sorted, so the view does not redraw
    // for each row.
    list->setUpdatesEnabled(false);
    wipCount = nonRunnerCount = 0;
    const bool showWips = filterBoxChecked(QStringLiteral("ShowWIPs"));
    const bool showNonRunners = filterBoxChecked(QStringLiteral("ShowNonRunners"));
    // Each of these three filters has an "on" flag, set when either box of the pair is ticked, and
    // a "not" flag telling which one. With neither ticked the property is ignored.
    const bool notDx = filterBoxChecked(QStringLiteral("NotDXs"));
    const bool dxOn = notDx || filterBoxChecked(QStringLiteral("DXs"));
    const bool notMp = filterBoxChecked(QStringLiteral("NotMultiPlayers"));
    const bool mpOn = notMp || filterBoxChecked(QStringLiteral("MultiPlayers"));
    const bool notLo = filterBoxChecked(QStringLiteral("NotLoTechs"));
    const bool loOn = notLo || filterBoxChecked(QStringLiteral("LoTechs"));
    auto* nameEdit =
        filterForm ? qobject_cast<QLineEdit*>(filterForm->find(QStringLiteral("FilterName"))) : nullptr;
    const QString nameFilter = nameEdit ? nameEdit->text().toLower() : QString();
    QTreeWidgetItem* current = selectedRow();

    for (auto& own : records) {
        GameRecord* r = own.get();
        const QStringList& s = r->strings;
        const bool isWip = !s[kWip].isEmpty();
        const bool nonRunner = s[kStatus] != QLatin1String("OK");
        bool listed = true;
        // An index outside the exclusion list counts as excluded.
        const bool techOn =
            r->techIndex >= 0 && r->techIndex < techExcluded.size() && !techExcluded[r->techIndex];
        // A game of an excluded technology still gets past this test when it does not run and
        // ShowNonRunners is ticked.
        if (!techOn && !(showNonRunners && nonRunner))
            listed = false;
        // Ticking either box replaces the normal list instead of extending it: with only ShowWIPs
        // ticked, finished runners disappear. With both ticked a record needs just one of the two
        // properties, and with neither only finished runners remain.
        if (listed && !((showWips && isWip) || (showNonRunners && nonRunner) ||
                        (!showWips && !showNonRunners && !isWip && !nonRunner)))
            listed = false;
        // The record is dropped when its property equals the "not" flag. With NotDXs ticked a
        // "Yes" gives true == true and goes; with DXs ticked a "No" gives false == false and goes.
        if (listed && dxOn && (s[kDx] == QLatin1String("Yes")) == notDx)
            listed = false;
        if (listed && mpOn && (s[kLinkType] == QLatin1String("Master")) == notMp)
            listed = false;
        if (listed && loOn && (s[kLoTech] == QLatin1String("Yes")) == notLo)
            listed = false;
        // Counted whether or not the record is listed, so these two numbers cover the whole
        // library and do not follow the filter.
        if (isWip)
            ++wipCount;
        if (nonRunner)
            ++nonRunnerCount;
        if (listed && !nameFilter.isEmpty() && !displayName(*r).toLower().contains(nameFilter))
            listed = false;
        // One matching word is enough, and it may match inside a tag: "car" also finds "cards". A
        // record without tags is dropped as soon as any word is given.
        if (listed && !tagWords.isEmpty()) {
            const QString tags = s[kTags].toLower();
            bool any = false;
            for (const QString& word : tagWords)
                any = any || tags.contains(word);
            listed = !tags.isEmpty() && any;
        }
        if (listed) {
            if (refillPool && !nonRunner &&
                (s[kLinkType].isEmpty() || s[kLinkType] == QLatin1String("Master")))
                randomPool.append(s[kPath]);
            // A record that already has a row is in the sums, so only its name is renewed, which
            // may have switched to another display form.
            if (r->row) {
                r->row->setText(0, displayName(*r));
            } else {
                addListRow(r);
                totalIn += filterMoney(s[kMoneyIn]);
                totalOut += filterMoney(s[kMoneyOut]);
                ++listedCount;
            }
        } else if (r->row) {
            totalIn -= filterMoney(s[kMoneyIn]);
            totalOut -= filterMoney(s[kMoneyOut]);
            --listedCount;
            // The panel is emptied before the row goes, and current is reset so that it does not
            // keep pointing at a removed row.
            if (r->row == current) {
                clearPicturePanel();
                current = nullptr;
            }
            removeListRow(r);
        }
    }
    sortRows();
    list->setUpdatesEnabled(true);
    list->viewport()->update();
    updateStatusBar();
    if (list->isHidden())
        list->show();
}

// The timer is stopped first, so that no further tick works on the pictures of the game that went.
void Manager::Impl::clearPicturePanel()
{
    if (pictureTimer)
        pictureTimer->stop();
    previewPicture = QImage();
    if (gamePreview)
        gamePreview->update();
    if (auto* notes = form ? qobject_cast<QPlainTextEdit*>(form->find(QStringLiteral("Notes"))) : nullptr)
        notes->clear();
    loadPictures(QString());
    updateStatusBar();
}

// Collects the distinct tags by sorted insertion, ignoring case; the first spelling met is kept.
// With Fruit and Pub present, "Nudge" passes Fruit, stops at Pub and goes in at 1, while "fruit"
// is found equal and skipped.
void Manager::Impl::refreshTagList()
{
    tags.clear();
    for (const auto& r : records)
        for (const QString& t : r->strings[kTags].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            qsizetype at = 0;
            bool there = false;
            while (at < tags.size()) {
                const int c = tags[at].compare(t, Qt::CaseInsensitive);
                if (c == 0)
                    there = true;
                if (c >= 0)
                    break;
                ++at;
            }
            if (!there)
                tags.insert(at, t);
        }
    auto* box =
        filterForm ? qobject_cast<QComboBox*>(filterForm->find(QStringLiteral("FilterTags"))) : nullptr;
    if (!box)
        return;
    // Clearing and filling the box changes its edit text, which would otherwise start a refresh.
    // What the user had typed is put back afterwards.
    const QSignalBlocker quiet(box);
    const QString text = box->currentText();
    box->clear();
    box->addItems(tags);
    box->setEditText(text);
}

// Each call starts the half second again, so a burst of typing or clicks ends in a single refill.
void Manager::Impl::scheduleRefresh()
{
    if (auto* t =
            filterForm ? qobject_cast<QTimer*>(filterForm->find(QStringLiteral("RefreshTimer"))) : nullptr) {
        t->stop();
        t->start(500);
    }
}

void Manager::Impl::applyFilterTags()
{
    auto* box =
        filterForm ? qobject_cast<QComboBox*>(filterForm->find(QStringLiteral("FilterTags"))) : nullptr;
    // Lower case, because fillList compares the words with lowered tags.
    tagWords = box ? box->currentText().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
    // A QTimer repeats unless it is single-shot; stopping it keeps the list from being refilled
    // every half second.
    if (auto* t =
            filterForm ? qobject_cast<QTimer*>(filterForm->find(QStringLiteral("RefreshTimer"))) : nullptr)
        t->stop();
    fillList(true);
    refreshCurrentGame();
}

// Only ticking a box affects its partner; unticking one leaves both off, which switches that
// filter off.
void Manager::Impl::onFilterBoxClicked(QObject* sender)
{
    auto* box = qobject_cast<QAbstractButton*>(sender);
    if (box && box->isChecked()) {
        const QString name = box->objectName();
        for (const auto& pair : kFilterPairs)
            for (int i = 0; i < 2; ++i)
                if (name == QLatin1String(pair[i]))
                    if (auto* other =
                            qobject_cast<QAbstractButton*>(filterForm->find(QLatin1String(pair[1 - i])))) {
                        const QSignalBlocker quiet(other);
                        other->setChecked(false);
                    }
    }
    scheduleRefresh();
}

// Signals are blocked throughout, so the reset leads to one refresh at the end. The technology
// boxes keep their state.
void Manager::Impl::resetFilters()
{
    if (!filterForm)
        return;
    for (const char* name : kFilterBoxes)
        if (auto* b = qobject_cast<QAbstractButton*>(filterForm->find(QLatin1String(name)))) {
            const QSignalBlocker quiet(b);
            b->setChecked(false);
        }
    if (auto* e = qobject_cast<QLineEdit*>(filterForm->find(QStringLiteral("FilterName")))) {
        const QSignalBlocker quiet(e);
        e->clear();
    }
    tagWords.clear();
    if (auto* c = qobject_cast<QComboBox*>(filterForm->find(QStringLiteral("FilterTags")))) {
        const QSignalBlocker quiet(c);
        c->setEditText(QString());
    }
    scheduleRefresh();
}

// The guard makes onTechBoxClicked ignore the boxes while they change. The flags are then set
// directly, which also covers technologies whose box is gone. The caller has to schedule the
// refresh.
void Manager::Impl::setAllTechs(bool ticked)
{
    techGuard = true;
    for (const QPointer<QCheckBox>& box : techBoxes)
        if (box)
            box->setChecked(ticked);
    for (qsizetype i = 0; i < techExcluded.size(); ++i)
        techExcluded[i] = !ticked;
    techGuard = false;
}

void Manager::Impl::onTechBoxClicked(QCheckBox* box)
{
    if (techGuard || !box)
        return;
    // The box's Tag is its index in techExcluded, so the boxes must be rebuilt whenever that list
    // changes order.
    const int index = box->property("Tag").toInt();
    if (index >= 0 && index < techExcluded.size())
        techExcluded[index] = !box->isChecked();
    scheduleRefresh();
}

// When the host lends no callback or answers false, the record keeps its stored values. A current
// game that the filter hides has no row to select, but its record is still returned.
GameRecord* Manager::Impl::showLiveCurrentGame()
{
    GameRecord* r = currentGameEntry();
    if (!r)
        return nullptr;
    LiveGame live;
    if (owner.host.fillLiveGame && owner.host.fillLiveGame(live))
        applyLiveGame(r, live);
    if (r->row && list) {
        list->setCurrentItem(r->row);
        list->scrollToItem(r->row);
    }
    return r;
}

// Belongs after fillList, which decides whether the current game has a row to select. The preview
// is placed even without a current game.
void Manager::Impl::refreshCurrentGame()
{
    showLiveCurrentGame();
    placePreview();
}

} // namespace gamemgr
