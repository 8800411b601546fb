/*
 * Connects the form's named widgets to the machine's sound preview and export calls. refresh()
 * fills the list and stores each sample's slot number in its row, and playback and saving read it
 * back from there. Once a preview has started, startPlaying() runs a timer whose tick() polls for
 * the end of the sound, then moves to the next row or restores the buttons. Three flags steer
 * this: refreshing mutes row changes made by code, playedBySelection stops a click from repeating
 * what the selection already played, and playAll lets tick() carry on down the list.
 */
#include "ui/tools/effectsform.h"

#include "forms/form.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <string>

namespace {

// A sample's end is noticed at the next poll, so Play All can leave a gap of roughly this length
// between two samples.
constexpr int kEffectsPollMs = 100;
constexpr int kEffectsLowestRate = 1000;
constexpr int kEffectsHighestRate = 32000;

// Turns a rate outside the limits into 0, the same value saveClick() passes when Override is off.
// 1000 and 32000 are kept, while 999 and 32001 become 0, as does text that toInt() cannot read.
int effectsRateOrOwn(int rate)
{
    return rate < kEffectsLowestRate || rate > kEffectsHighestRate ? 0 : rate;
}

} // namespace

EffectsForm::EffectsForm(QWidget* parent, const MachineCalls& machine)
    : MachineCalls(machine), form_(std::make_unique<dfm::Form>(QStringLiteral("TSAMPLER"), parent, true))
{
    // Without a window there is no timer and no handler, and timer_ stays null, so check built()
    // before calling methods that use either.
    if (!built())
        return;
    // Closing just hides the window, so the same form can be shown again, and FormShow then
    // refills the list.
    form_->window->setAttribute(Qt::WA_DeleteOnClose, false);
    form_->window->setWindowFlag(Qt::Tool, true);
    // There is nothing to play or save until refresh() has found some rows.
    for (const char* name : {"All", "Save", "SaveAll", "Stop"})
        enable(name, false);
    timer_ = new QTimer(this);
    timer_->setInterval(kEffectsPollMs);
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });
    bind();
}

// Defined here because the header only forward-declares dfm::Form, and unique_ptr needs the
// complete type to delete it.
EffectsForm::~EffectsForm() = default;

bool EffectsForm::built() const
{
    return form_ && form_->window;
}

QWidget* EffectsForm::window() const
{
    return form_ ? form_->window.data() : nullptr;
}

QTreeWidget* EffectsForm::list() const
{
    return form_ ? qobject_cast<QTreeWidget*>(form_->find(QStringLiteral("SampleList"))) : nullptr;
}

void EffectsForm::enable(const char* name, bool on)
{
    if (auto* w = qobject_cast<QWidget*>(form_->find(QLatin1String(name))))
        w->setEnabled(on);
}

// Row and slot numbers can differ, because refresh() skips slots without a usable sample: if slot
// 1 is skipped, row 1 holds slot 2. Gives -1 when there is no such row.
int EffectsForm::slotOf(int row) const
{
    QTreeWidget* l = list();
    QTreeWidgetItem* item = l ? l->topLevelItem(row) : nullptr;
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void EffectsForm::bind()
{
    dfm::Form& f = *form_;
    f.bind(QStringLiteral("FormShow"), [this] { refresh(); });
    // The timer has to stop along with the sound, or tick() would take the silence as the cue for
    // the next Play All row.
    f.bind(QStringLiteral("FormClose"), [this] {
        stopPreview();
        timer_->stop();
    });
    f.bind(QStringLiteral("SampleListClick"), [this] { listClick(); });
    // A row chosen by keyboard gets no click to use up the flag. Clearing it here lets the next
    // mouse click on that row play it.
    f.bind(QStringLiteral("SampleListKeyUp"), [this] { playedBySelection = false; });
    f.bind(QStringLiteral("AllClick"), [this] { allClick(); });
    f.bind(QStringLiteral("LoopClick"), [this] { loopClick(); });
    f.bind(QStringLiteral("StopClick"), [this] { stopClick(); });
    f.bind(QStringLiteral("RefreshClick"), [this] { refresh(); });
    f.bind(QStringLiteral("VolumeChange"), [this] { volumeChange(); });
    f.bind(QStringLiteral("SaveClick"), [this] { saveClick(); });
    f.bind(QStringLiteral("SaveClickAllClick"), [this] { saveAllClick(); });
    f.bindEvent(QStringLiteral("SampleListColumnClick"), [](const dfm::Event&) {});
    if (QTreeWidget* l = list())
        connect(l, &QTreeWidget::currentItemChanged, this, [this] { currentRowChanged(); });
}

int EffectsForm::volume() const
{
    auto* s = qobject_cast<QSlider*>(form_ ? form_->find(QStringLiteral("Volume")) : nullptr);
    return s ? s->value() : 127;
}

void EffectsForm::refresh()
{
    // Playback ends before the rows are deleted, so tick() cannot step through a list that is
    // being rebuilt.
    stopPreview();
    timer_->stop();
    QTreeWidget* l = list();
    if (!l)
        return;
    // Clearing the list and selecting a row both change the current item, which would otherwise
    // start a preview through currentRowChanged().
    refreshing = true;
    l->clear();
    if (QTreeWidgetItem* header = l->headerItem())
        header->setText(0, QStringLiteral("Name"));
    const int count = effectSampleCount();
    for (int slot = 0; slot < count; ++slot) {
        std::string name;
        int length = 0, rate = 0;
        if (!effectSampleInfo(slot, name, length, rate) || length <= 0)
            continue;
        auto* item = new QTreeWidgetItem(l);
        item->setText(0, QString::fromLatin1(name.c_str()));
        item->setText(1, QString::number(length));
        item->setText(2, QString::number(rate));
        // Length divided by rate, to three decimals: 22050 at 11025 shows 2.000. A rate of 0
        // leaves the cell blank and avoids the division.
        item->setText(3, rate > 0 ? QString::number(double(length) / rate, 'f', 3) : QString());
        item->setData(0, Qt::UserRole, slot);
    }
    playedBySelection = false;
    const bool rows = l->topLevelItemCount() > 0;
    if (rows)
        l->setCurrentItem(l->topLevelItem(0));
    for (const char* name : {"All", "Save", "SaveAll"})
        enable(name, rows);
    enable("Stop", false);
    refreshing = false;
    form_->window->setWindowTitle(QStringLiteral("%1 Effects").arg(l->topLevelItemCount()));
}

// Takes the rate from the row, or from the Rate field when Override is ticked. It neither starts
// the timer nor touches the buttons, so handlers follow it with startPlaying().
void EffectsForm::playCurrent(bool loop)
{
    QTreeWidget* l = list();
    QTreeWidgetItem* item = l ? l->currentItem() : nullptr;
    if (!item)
        return;
    int rate = item->text(2).toInt();
    auto* override = qobject_cast<QCheckBox*>(form_->find(QStringLiteral("Override")));
    auto* edit = qobject_cast<QLineEdit*>(form_->find(QStringLiteral("Rate")));
    if (override && override->isChecked())
        rate = edit ? edit->text().toInt() : 0;
    previewEffect(item->data(0, Qt::UserRole).toInt(), volume(), loop ? 1 : 0, effectsRateOrOwn(rate));
}

// Call this after the preview has begun, since tick() reads silence as the end. Starting a timer
// that is already active restarts its interval, so a new sample gets a full wait before the first
// poll.
void EffectsForm::startPlaying()
{
    timer_->start();
    for (const char* name : {"All", "Save", "SaveAll", "Loop"})
        enable(name, false);
    enable("Stop", true);
}

// With three rows and row 1 current, Play All moves on to row 2. At the next silence 2 + 1 is no
// longer below 3, so the timer stops and the buttons come back.
void EffectsForm::tick()
{
    if (isPreviewPlaying())
        return;
    QTreeWidget* l = list();
    const int row = l && l->currentItem() ? l->indexOfTopLevelItem(l->currentItem()) : -1;
    if (playAll && l && row + 1 < l->topLevelItemCount()) {
        // The row change plays nothing of its own while Play All runs: it is played here.
        const bool before = refreshing;
        refreshing = true;
        l->setCurrentItem(l->topLevelItem(row + 1));
        refreshing = before;
        l->scrollToItem(l->currentItem());
        playCurrent(false);
        enable("Stop", true);
        return;
    }
    timer_->stop();
    enable("Stop", false);
    for (const char* name : {"All", "Save", "SaveAll"})
        enable(name, true);
    enable("Loop", l && l->topLevelItemCount() > 0);
}

// Clicking a new row changes the selection first, so currentRowChanged() has already played it and
// set the flag. Clicking the current row changes nothing, so the sample is played here. Either way
// the click ends Play All.
void EffectsForm::listClick()
{
    if (!playedBySelection)
        playCurrent(false);
    playAll = false;
    playedBySelection = false;
    startPlaying();
}

// During Play All the timer is already running, so a row picked by keyboard plays and the run
// continues from there.
void EffectsForm::currentRowChanged()
{
    QTreeWidget* l = list();
    if (refreshing || !l || !l->currentItem())
        return;
    playedBySelection = true;
    playCurrent(false);
    if (!playAll)
        startPlaying();
}

// Starts from the current row, not the top: with row 3 of five current, counting from 0, rows 3
// and 4 are played.
void EffectsForm::allClick()
{
    QTreeWidget* l = list();
    if (!l || l->topLevelItemCount() == 0)
        return;
    if (!l->currentItem()) {
        const bool before = refreshing;
        refreshing = true;
        l->setCurrentItem(l->topLevelItem(0));
        refreshing = before;
        l->scrollToItem(l->currentItem());
    }
    playCurrent(false);
    playAll = true;
    startPlaying();
}

void EffectsForm::loopClick()
{
    playCurrent(true);
    playAll = false;
    startPlaying();
}

void EffectsForm::stopClick()
{
    stopPlaying();
}

void EffectsForm::stopPlaying()
{
    // Clearing playAll as well keeps a later single preview from running on into the next row.
    stopPreview();
    playAll = false;
    playedBySelection = false;
    timer_->stop();
    enable("Stop", false);
    for (const char* name : {"All", "Save", "SaveAll", "Loop"})
        enable(name, true);
}

void EffectsForm::volumeChange()
{
    const int v = volume();
    if (auto* label = qobject_cast<QLabel*>(form_->find(QStringLiteral("Vol"))))
        label->setText(QStringLiteral("Volume : %1").arg(v));
    // Adjusts the preview volume at once; later previews read the slider again in playCurrent().
    setPreviewVolume(v);
}

bool EffectsForm::saveSlot(int slot, int rate, const QString& path)
{
    if (exportEffect(slot, rate, QFile::encodeName(path).toStdString()))
        return true;
    // The machine says only that it failed; the folder usually says why.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // Existence is tested first because a missing folder also counts as not writable, and would
    // get the wrong reason.
    const QString reason = !folder.exists()       ? QStringLiteral("the folder does not exist")
                           : !folder.isWritable() ? QStringLiteral("the folder cannot be written")
                                                  : QStringLiteral("the sample could not be written");
    const QString text = QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(path), reason);
    if (dialogs.warning)
        dialogs.warning(window(), QStringLiteral("Effects"), text);
    else
        QMessageBox::warning(window(), QStringLiteral("Effects"), text);
    return false;
}

void EffectsForm::saveClick()
{
    QTreeWidget* l = list();
    QTreeWidgetItem* item = l ? l->currentItem() : nullptr;
    if (!item)
        return;
    const int slot = item->data(0, Qt::UserRole).toInt();
    const QString proposed = QStringLiteral("Sample%1").arg(slot);
    const QString path = dialogs.saveFile
                             ? dialogs.saveFile(window(), proposed)
                             : QFileDialog::getSaveFileName(window(), QString(), proposed,
                                                            QStringLiteral("Wav Files (*.wav )"));
    // An empty path means the chooser was cancelled.
    if (path.isEmpty())
        return;
    auto* override = qobject_cast<QCheckBox*>(form_->find(QStringLiteral("Override")));
    auto* edit = qobject_cast<QLineEdit*>(form_->find(QStringLiteral("Rate")));
    // With Override off this passes 0, whereas playCurrent() passes the rate listed in the row.
    const int rate = override && override->isChecked() && edit ? edit->text().toInt() : 0;
    saveSlot(slot, rate, path);
}

// Ignores Override and passes rate 0 for each sample. Files are named by slot, not row, so slots 0
// and 2 become Sample0.wav and Sample2.wav.
void EffectsForm::saveAllClick()
{
    const QString title = QStringLiteral("Select Sample Folder");
    const QString folder =
        dialogs.folder ? dialogs.folder(window(), title) : QFileDialog::getExistingDirectory(window(), title);
    if (folder.isEmpty())
        return;
    QTreeWidget* l = list();
    for (int row = 0; l && row < l->topLevelItemCount(); ++row) {
        const int slot = slotOf(row);
        // One report is enough: the other slots go to the same folder.
        if (!saveSlot(slot, 0, folder + QStringLiteral("/Sample%1.wav").arg(slot)))
            break;
    }
}
