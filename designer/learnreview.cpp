// The review of what lamp-name learning concluded: one row per learned step, ticked where a step
// names one lamp, with a pick of the test's button lamps where the step lit only those, saved as
// the game's names file through the panel's writer.
#include "designer/panel.h"
#include "designer/panelstyle.h"
#include "machine/desktop/tooldialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace placement {

// State shared between the open dialog and its button handlers. It lives on the stack of
// reviewLearned(), and row n of the table belongs to rows[n], so the table must not be sorted or
// have rows removed.
struct Panel::Review {
    QDialog* dialog = nullptr;
    QTableWidget* table = nullptr;
    std::vector<LearnedRow> rows;
    bool keep = false;
};

namespace {

const QString kReviewTitle = QStringLiteral("Learned lamp names");

// The order is the column order of the table; the last entry is their number.
enum ReviewColumn { kReviewTest, kReviewName, kReviewLamp, kReviewNote, kReviewColumns };

// Without the editable flag the cell can't be changed by the user. The table takes ownership once
// the item is set.
QTableWidgetItem* reviewFixedItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// Each byte becomes one character, so no byte sequence is malformed here. saveTicked() converts
// the name back as UTF-8.
QString reviewLatin1(const std::string& s)
{
    return QString::fromLatin1(s.c_str());
}

} // namespace

// Builds the table from a copy of the learner's conclusions and runs it as a modal dialog. The
// copy keeps the rows steady while exec() handles events; how the dialog ended decides whether
// learning goes on.
void Panel::reviewLearned()
{
    learnButton->setChecked(false);
    // Declared before the dialog, so it outlives the dialog and the handlers that capture it by
    // reference.
    Review r;
    r.rows = learner.learnedRows();
    const std::vector<int> buttons = learner.buttonLamps();
    // The callback is optional; without it the button lamps are offered by number alone.
    const std::map<int, QString> captions =
        editor.buttonCaptions ? editor.buttonCaptions() : std::map<int, QString>{};

    QDialog dialog(this);
    dialog.setWindowTitle(kReviewTitle);
    dialog.setStyleSheet(panelStyleSheet());
    dialog.resize(820, 660);
    auto* v = new QVBoxLayout(&dialog);
    auto* summary = new QLabel;
    summary->setWordWrap(true);
    v->addWidget(summary);
    auto* table = new QTableWidget(static_cast<int>(r.rows.size()), kReviewColumns);
    table->setObjectName(QStringLiteral("learnedTable"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Test"), QStringLiteral("Name"), QStringLiteral("Lamp"), QStringLiteral("Note")});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(kReviewName, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(kReviewNote, QHeaderView::Stretch);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    v->addWidget(table, 1);
    r.dialog = &dialog;
    r.table = table;

    // The name that first claimed each lamp. If two rows both name lamp 14, the upper one is
    // ticked and the lower one starts unticked with a note, since saving refuses two names for one
    // lamp.
    std::map<int, QString> takenBy;
    int counts[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        const LearnedRow& row = r.rows[i];
        const int at = static_cast<int>(i);
        const QString name = reviewLatin1(row.name);
        auto* test = new QTableWidgetItem(row.testNumber >= 0 ? QString::number(row.testNumber) : QString());
        auto* nameItem = new QTableWidgetItem(name);
        QString lampText, note;
        bool usable = true;
        Qt::CheckState tick = Qt::Unchecked;
        switch (row.kind) {
        case 0: {
            const int lamp = row.lamps.front();
            lampText = QString::number(lamp);
            const auto taken = takenBy.find(lamp);
            if (taken == takenBy.end()) {
                tick = Qt::Checked;
                takenBy.emplace(lamp, name);
                // A merged run shows its joined display texts, so that the user can check which
                // steps went into the shortened name.
                if (row.steps > 1)
                    note = QStringLiteral("%1 steps of the test light this one lamp (%2)")
                               .arg(row.steps)
                               .arg(reviewLatin1(row.text));
            } else {
                note = QStringLiteral("same lamp as %1").arg(taken->second);
            }
            break;
        }
        case 1:
            // With no button lamps there is nothing to choose from, so the row can't be ticked.
            if (buttons.empty()) {
                usable = false;
                note = QStringLiteral("no lamp seen for it");
            } else {
                auto* pick = new QComboBox;
                pick->setObjectName(QStringLiteral("learnPick%1").arg(at));
                // The value -1 marks that no lamp is chosen; both the handler below and
                // saveTicked() test for it.
                pick->addItem(QStringLiteral("choose..."), -1);
                for (int lamp : buttons) {
                    const auto caption = captions.find(lamp);
                    pick->addItem(caption == captions.end()
                                      ? QString::number(lamp)
                                      : QStringLiteral("%1 · %2 button").arg(lamp).arg(caption->second),
                                  lamp);
                }
                // Choosing a lamp ticks the row, and going back to the first entry unticks it. The
                // connection comes after the items are added: the first addItem() already changes
                // the index, and the row's test item, which the handler uses without a check,
                // isn't in the table yet.
                connect(pick, &QComboBox::currentIndexChanged, table, [table, at, pick] {
                    table->item(at, kReviewTest)
                        ->setCheckState(pick->currentData().toInt() >= 0 ? Qt::Checked : Qt::Unchecked);
                });
                table->setCellWidget(at, kReviewLamp, pick);
                note = QStringLiteral("the test lights its own buttons on every step, so which one this is "
                                      "cannot be seen: choose it");
            }
            break;
        case 2:
            usable = false;
            lampText = QStringLiteral("%1 lamps").arg(row.lamps.size());
            note = QStringLiteral("a group of lamps: not written");
            // The name of a group can't be edited either, as the row is not saved.
            nameItem->setFlags(Qt::ItemIsEnabled);
            break;
        default:
            // Such a row can be ticked by hand when it has exactly one lamp, but starts unticked
            // and doesn't claim the lamp in takenBy.
            usable = row.lamps.size() == 1;
            lampText = row.lamps.size() <= 1
                           ? (row.lamps.empty() ? QString() : QString::number(row.lamps.front()))
                           : QStringLiteral("%1 lamps").arg(row.lamps.size());
            note = QStringLiteral("not one of the test's numbered steps (a menu text, or a key's message)");
            break;
        }
        // The clamp keeps the index within the four counters whatever the kind.
        ++counts[std::clamp(row.kind, 0, 3)];
        // saveTicked() reads the checkable flag again to tell which rows may be saved, so the flag
        // and usable must stay in step.
        test->setFlags(usable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled);
        // An item that is given no check state shows no box, which sets groups apart from rows
        // that have a box.
        if (row.kind != 2)
            test->setCheckState(tick);
        table->setItem(at, kReviewTest, test);
        table->setItem(at, kReviewName, nameItem);
        // Rows with a pick already have their lamp cell filled by the combo box.
        if (!table->cellWidget(at, kReviewLamp))
            table->setItem(at, kReviewLamp, reviewFixedItem(lampText));
        table->setItem(at, kReviewNote, reviewFixedItem(note));
    }
    table->resizeColumnToContents(kReviewTest);
    table->resizeColumnToContents(kReviewLamp);

    QString text = QStringLiteral("%1 rows from the lamp test: %2 lamps named, %3 to choose, %4 %5")
                       .arg(r.rows.size())
                       .arg(counts[0])
                       .arg(counts[1])
                       .arg(counts[2])
                       .arg(counts[2] == 1 ? QStringLiteral("group") : QStringLiteral("groups"));
    if (counts[3] > 0)
        text += QStringLiteral(", %1 not numbered").arg(counts[3]);
    // completeBaseName() cuts off just the last suffix, so "game.v1.zip" would show as
    // "game.v1.placement.tsv".
    text +=
        QStringLiteral(".\nTicked rows are saved as %1 beside the game. Untick a row to leave it out; a name "
                       "can be edited.")
            .arg(QFileInfo(QString::fromUtf8(gamePath.c_str())).completeBaseName() +
                 QStringLiteral(".placement.tsv"));
    summary->setText(text);

    auto* buttonRow = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Save names file"));
    save->setObjectName(QStringLiteral("learnSave"));
    save->setDefault(true);
    auto* keep = new QPushButton(QStringLiteral("Keep learning"));
    auto* again = new QPushButton(QStringLiteral("Start again"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    buttonRow->addWidget(save);
    buttonRow->addWidget(keep);
    buttonRow->addStretch(1);
    buttonRow->addWidget(again);
    buttonRow->addWidget(close);
    v->addLayout(buttonRow);
    connect(save, &QPushButton::clicked, &dialog, [this] { saveTicked(); });
    connect(keep, &QPushButton::clicked, &dialog, [&r] {
        // Set before the dialog closes, because reject() is also how Close and a confirmed Start
        // again end it; the flag tells them apart after exec().
        r.keep = true;
        r.dialog->reject();
    });
    connect(again, &QPushButton::clicked, &dialog, [this] { startAgain(); });
    connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);

    // Set only while the dialog runs. saveTicked() and startAgain() return at once when it is
    // null, and clearing it keeps them off a record that is about to leave the stack.
    review = &r;
    dialog.exec();
    review = nullptr;
    if (r.keep)
        learnButton->setChecked(true);
    else
        setLearning(false);
    updateRows();
}

// Gathers the ticked rows into a list and hands it over in one go. A lamp given twice or an empty
// list ends the attempt with a message before anything is written, and the dialog stays open for
// correction.
void Panel::saveTicked()
{
    if (!review)
        return;
    QTableWidget* table = review->table;
    std::vector<LearnedEntry> list;
    std::map<int, QString> nameOf;
    for (int at = 0; at < table->rowCount(); ++at) {
        const QTableWidgetItem* test = table->item(at, kReviewTest);
        if (!test || !(test->flags() & Qt::ItemIsUserCheckable) || test->checkState() != Qt::Checked)
            continue;
        LearnedEntry entry = review->rows[static_cast<std::size_t>(at)];
        // In a row with a pick the lamp comes from the combo box, as the learned entry has none.
        // The user can tick such a row without choosing; it is then skipped.
        if (auto* pick = qobject_cast<QComboBox*>(table->cellWidget(at, kReviewLamp))) {
            const int lamp = pick->currentData().toInt();
            if (lamp < 0)
                continue;
            entry.lamps = {lamp};
        }
        if (entry.lamps.size() != 1)
            continue;
        QString name = table->item(at, kReviewName)->text().trimmed();
        // The file is tab-separated, so a tab inside an edited name would be read as a column
        // break.
        name.replace(QLatin1Char('\t'), QLatin1Char(' '));
        const int lamp = entry.lamps.front();
        // The check covers learned and picked lamps alike, as both have been put into entry.lamps
        // by now.
        const auto earlier = nameOf.find(lamp);
        if (earlier != nameOf.end()) {
            // Both names go into one arg() call, so a "%3" typed in the first name isn't taken for
            // a placeholder.
            tooldialogs::message(
                review->dialog, QMessageBox::Warning, kReviewTitle,
                QStringLiteral("Lamp %1 is given to two names, %2 and %3. Untick one of them.")
                    .arg(lamp)
                    .arg(earlier->second, name));
            return;
        }
        nameOf.emplace(lamp, name);
        entry.name = name.toUtf8().toStdString();
        list.push_back(std::move(entry));
    }
    if (list.empty()) {
        tooldialogs::message(review->dialog, QMessageBox::Information, kReviewTitle,
                             QStringLiteral("No rows are ticked."));
        return;
    }
    // When saving returns false the dialog stays open with its ticks and edits, so the user can
    // try again.
    if (saveNamesFile(list))
        review->dialog->accept();
}

// Any answer but Yes leaves both the records and the dialog as they are. After Yes, keep is still
// false, so reviewLearned() goes on to switch learning off.
void Panel::startAgain()
{
    if (!review)
        return;
    if (tooldialogs::message(review->dialog, QMessageBox::Question, kReviewTitle,
                             QStringLiteral("Forget everything learned so far?"),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    forgetLearning();
    review->dialog->reject();
}

} // namespace placement
