/*
 * Runs a tool window that joins sound ROM files into one image, lists the samples its table
 * describes, gathers WAV samples in a second list and plays either through the sound manager's
 * voices. Form events reach lambdas set up in Impl::build, which call OkiEditor's public methods;
 * those change the sample vectors and then refill the lists from them. Voices hold plain pointers
 * into the samples, so a sample must outlive its playing: replaced ones move to keptSamples until
 * a timer finds them silent, and the destructor clears the voices still using them. A separate
 * dialog function encodes one WAV file for MPU5.
 */
#include "editors/soundrom/okieditor.h"

#include "base/debugreport.h"
#include "forms/form.h"
#include "machine/desktop/tooldialogs.h"
#include "sound/core/mpu5adpcm.h"
#include "sound/core/soundmanager.h"
#include "sound/core/wavfile.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Serves as the title of warning boxes and as the window caption when the form has none.
const QString kTitle = QStringLiteral("OKI Sound ROM Editor");

// Runs a callback on the window's close; never takes the event.
class CloseFilter : public QObject {
public:
    CloseFilter(QObject* parent, std::function<void()> onClose)
        : QObject(parent), onClose_(std::move(onClose))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && onClose_)
            onClose_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClose_;
};

// Matches by the address of the sound inside its Sample. Moving the shared pointer from one list
// to another leaves that address alone, so a sample can change lists while it plays.
bool playsSample(const Z20SoundManager::Voice& v, const OkiRomSample& s)
{
    return v.state != 0 && v.src == &s.sound;
}

} // namespace

// The form text is a resource of this static library: registered before the first build.
static void initSoundRomResources()
{
    // The macro declares a function of its own and cannot be used inside a namespace, which is why
    // this helper stands outside the unnamed one.
    Q_INIT_RESOURCE(soundrom);
}

struct OkiEditor::Impl {
    OkiEditor* owner = nullptr;
    Hooks hooks;
    // Becomes null by itself if a parent widget deletes the window first, so the methods that use
    // it test it.
    QPointer<QWidget> window;
    // Null when the form could not be built; list and control then return null as well.
    std::unique_ptr<dfm::Form> form;
    // A child of the window, started by playSample and stopped by reapVoices. It stays null if
    // build gives up early.
    QTimer* timer = nullptr;
    QString lastFolder;
    // The joined image. It is emptied when the window closes, while the sample lists stay.
    std::vector<std::uint8_t> rom;
    // romSamples mirrors the ROM table, and availableSamples holds loaded WAVs and samples removed
    // from the ROM list. keptSamples owns those that left the lists while a voice was still
    // playing them.
    std::vector<std::shared_ptr<Sample>> romSamples, availableSamples, keptSamples;
    std::int32_t sampleCount = 0;
    QString lastWarning;
    bool quietBoxes = false;

    // Gives null for a missing form, an unknown name or a control of another type, so callers must
    // check.
    QTreeWidget* list(const char* name) const
    {
        return form ? qobject_cast<QTreeWidget*>(form->find(QLatin1String(name))) : nullptr;
    }
    QWidget* control(const char* name) const
    {
        return form ? qobject_cast<QWidget*>(form->find(QLatin1String(name))) : nullptr;
    }
    void setLabel(const char* name, qsizetype value) const
    {
        if (auto* l = qobject_cast<QLabel*>(control(name)))
            l->setText(QString::number(value));
    }
    Z20SoundManager* manager() const { return hooks.soundManager ? hooks.soundManager() : nullptr; }
    void report(const std::string& text) const
    {
        if (hooks.report)
            hooks.report(debugger::kReportCode, text);
    }
    // Without a sound manager nothing counts as playing, so kept samples are then let go at the
    // next pass.
    bool playing(const Sample& s) const
    {
        if (Z20SoundManager* sm = manager())
            for (const auto& v : sm->voice)
                if (playsSample(v, s))
                    return true;
        return false;
    }

    // The text is stored before the quiet check, so lastWarning works even when no box is shown.
    void warn(const QString& text)
    {
        lastWarning = text;
        if (!quietBoxes)
            tooldialogs::message(window, QMessageBox::Warning, kTitle, text);
    }

    void updateButton(QTreeWidget* view, const char* button) const
    {
        if (QWidget* b = control(button))
            b->setEnabled(view && !view->selectedItems().isEmpty());
    }

    // Numbers are shown from 1, so number 0 appears as 1. The size column is twice the element
    // count: 100 elements show as 200. The caller owns the item until it adds it to a view.
    static QTreeWidgetItem* makeSampleItem(const Sample& s, bool fromRom)
    {
        auto* item = new QTreeWidgetItem;
        item->setText(0, QString::number(s.number + 1));
        item->setText(1, fromRom ? QString::number(s.address) : QString());
        item->setText(2, QString::number(static_cast<qulonglong>(s.sound.data.size() * 2)));
        item->setText(3, QString::number(s.sound.rate));
        return item;
    }

    // Rows are added in the order of samples, and playSample and removeSelected use a row as an
    // index into the same vector, so every change to a vector needs a refill. Clearing the view
    // also drops its selection, which is why the button is updated afterwards.
    void fill(const char* listName, const char* button, const char* countLabel,
              const std::vector<std::shared_ptr<Sample>>& samples, bool fromRom)
    {
        QTreeWidget* view = list(listName);
        if (view) {
            view->clear();
            for (const auto& s : samples)
                view->addTopLevelItem(makeSampleItem(*s, fromRom));
            for (int c = 0; c < view->columnCount(); ++c)
                view->resizeColumnToContents(c);
        }
        updateButton(view, button);
        setLabel(countLabel, static_cast<qsizetype>(samples.size()));
    }
    void fillRomList() { fill("ListView2", "Remove", "Samples", romSamples, true); }
    void fillAvailableList()
    {
        // The address belongs to a place in the ROM table, which a sample in this list no longer
        // has. The reset is made on the shared Sample itself, so the old address is gone for good.
        for (const auto& s : availableSamples)
            s->address = 0;
        fill("ListView3", "Insert", "AvailableSamples", availableSamples, false);
    }

    // Cancelling returns an empty list and leaves the remembered folder as it was.
    QStringList chooseFiles()
    {
        const QStringList files = tooldialogs::openFiles(window, QString(), lastFolder, QString());
        if (!files.isEmpty())
            lastFolder = QFileInfo(files.first()).absolutePath();
        return files;
    }

    // One tick of the timer. The audio hook runs first, so voices it finishes are already seen as
    // silent when the kept samples are sorted out in the same pass.
    void reapVoices()
    {
        if (hooks.pumpIdleAudio)
            hooks.pumpIdleAudio();
        keptSamples.erase(std::remove_if(keptSamples.begin(), keptSamples.end(),
                                         [this](const std::shared_ptr<Sample>& s) { return !playing(*s); }),
                          keptSamples.end());
        Z20SoundManager* sm = manager();
        // Any voice in use counts here, not just this editor's, so the timer keeps running while
        // other sounds play.
        const bool busy = sm && std::any_of(sm->voice.begin(), sm->voice.end(),
                                            [](const Z20SoundManager::Voice& v) { return v.state != 0; });
        if (!busy && timer)
            timer->stop();
    }

    void build(QWidget* parent);
};

void OkiEditor::Impl::build(QWidget* parent)
{
    // Must come before the Form below, which reads its text from these resources.
    initSoundRomResources();
    window = new QWidget(parent, Qt::Tool);
    // Closing only hides the window, so showWindow can bring the same one back with its lists.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    form = std::make_unique<dfm::Form>(QStringLiteral("TOKIEDITORFORM"), window, true);
    // On failure the form goes before the window it was built in. Deleting the window nulls the
    // QPointer, so hasWindow then reports false and showWindow does nothing.
    if (!form->window) {
        form.reset();
        delete window.data();
        return;
    }
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QMenuBar(window);
    form->buildMenuBar(QStringLiteral("MainMenu1"), bar);
    layout->setMenuBar(bar);
    layout->addWidget(form->window);
    QString title = kTitle;
    // The caption is looked up on the OKIEditorForm node first, then on the form's root.
    if (const dfm::Node* root = form->nonVisualNode(QStringLiteral("OKIEditorForm")))
        title = root->stringProp("Caption", kTitle);
    else if (form->root)
        title = form->root->stringProp("Caption", kTitle);
    window->setWindowTitle(title);
    // The menu bar sits inside the window, so its height is added to keep the full area for the
    // form.
    window->resize(736, 497 + bar->sizeHint().height());

    form->bind(QStringLiteral("LoadROMClick"), [this] {
        const QStringList files = chooseFiles();
        if (!files.isEmpty())
            owner->loadRoms(files);
    });
    form->bind(QStringLiteral("LoadWav1Click"), [this] {
        const QStringList files = chooseFiles();
        if (!files.isEmpty())
            owner->loadWavs(files);
    });
    form->bind(QStringLiteral("RemoveClick"), [this] { owner->removeSelected(); });
    // Building a ROM from the lists has no defined behaviour yet; the button stays inert.
    form->bind(QStringLiteral("RebuildClick"), [] {});
    // Selection and double clicks are handled by the Qt signals connected below; these handlers
    // are empty so that nothing happens twice.
    for (const char* name :
         {"ListView2SelectItem", "ListView3SelectItem", "ListView2DblClick", "ListView3DblClick"})
        form->bind(QLatin1String(name), [] {});
    if (auto* exit = qobject_cast<QAction*>(form->find(QStringLiteral("Exit1"))))
        QObject::connect(exit, &QAction::triggered, window, [w = window] {
            if (w)
                w->close();
        });

    for (const auto& [name, button, fromRom] :
         {std::tuple{"ListView2", "Remove", true}, std::tuple{"ListView3", "Insert", false}}) {
        QTreeWidget* view = list(name);
        if (!view)
            continue;
        for (int c = 0; c < view->columnCount(); ++c)
            view->resizeColumnToContents(c);
        // Structured bindings cannot be captured by a lambda before C++20, and they refer to
        // tuples that are gone after the loop. The copies b and rom are captured by value instead.
        const char* b = button;
        QObject::connect(view, &QTreeWidget::itemSelectionChanged, window,
                         [this, view, b] { updateButton(view, b); });
        const bool rom = fromRom;
        QObject::connect(view, &QTreeWidget::itemDoubleClicked, window, [this, view, rom] {
            const QList<QTreeWidgetItem*> selected = view->selectedItems();
            if (!selected.isEmpty())
                owner->playSample(rom, view->indexOfTopLevelItem(selected.first()));
        });
    }
    // Swapping with an empty vector gives the memory back, which clear() would not do. The window
    // owns the filter, so both go together.
    window->installEventFilter(new CloseFilter(window, [this] {
        // Closing keeps the lists for the next opening; only the image goes.
        std::vector<std::uint8_t>().swap(rom);
    }));
    timer = new QTimer(window);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, window, [this] { reapVoices(); });
}

OkiEditor::OkiEditor(QWidget* parent, Hooks hooks) : d(std::make_unique<Impl>())
{
    // Hooks and owner are set before build because the lambdas it connects use them as soon as an
    // event arrives.
    d->hooks = std::move(hooks);
    d->owner = this;
    d->build(parent);
}

OkiEditor::~OkiEditor()
{
    // No voice may keep playing a sample that is about to go.
    if (Z20SoundManager* sm = d->manager()) {
        // Only voices whose source is in one of the three lists are cleared; sounds started
        // elsewhere go on. One match is enough, hence the break.
        for (auto& v : sm->voice) {
            for (const auto* samples : {&d->romSamples, &d->availableSamples, &d->keptSamples}) {
                const bool ours =
                    std::any_of(samples->begin(), samples->end(),
                                [&v](const std::shared_ptr<Sample>& s) { return v.src == &s->sound; });
                if (ours) {
                    Z20SoundManager::clearVoice(v);
                    break;
                }
            }
        }
    }
    // The form goes before the window that holds its widgets. If a parent has already deleted the
    // window, the pointer is null and the delete does nothing.
    d->form.reset();
    delete d->window.data();
}

bool OkiEditor::hasWindow() const
{
    return d->form && d->window;
}

void OkiEditor::showWindow()
{
    if (!d->window)
        return;
    d->window->show();
    d->window->raise();
    d->window->activateWindow();
}

QWidget* OkiEditor::window() const
{
    return d->window;
}

// Replaces the current image and ROM list. Paths are taken by value and sorted, because the order
// of joining decides every address: parts named a.bin and b.bin are joined in that order however
// they were picked. Files that give no bytes are skipped.
void OkiEditor::loadRoms(QStringList paths)
{
    paths.sort();
    d->rom.clear();
    QStringList leftOut;
    for (const QString& path : paths) {
        const std::vector<std::uint8_t> bytes = readFileBytes(path.toStdString());
        if (bytes.empty())
            continue;
        // The table addresses 21 bits: a file that would take the image past that is not read.
        if (d->rom.size() + bytes.size() > kOkiRomMaxBytes) {
            // Only this file is passed over: with 1.5 MB joined, a 1 MB file is left out, but a
            // later one of 256 KB is still added.
            leftOut << QFileInfo(path).fileName();
            continue;
        }
        d->rom.insert(d->rom.end(), bytes.begin(), bytes.end());
    }
    // Must happen before the clear below. Without this second owner a playing sample would be
    // destroyed while its voice still points at it.
    for (const auto& s : d->romSamples)
        if (d->playing(*s))
            d->keptSamples.push_back(s);
    d->romSamples.clear();
    d->sampleCount = 0;
    parseOkiRomTable(d->rom, d->sampleCount, d->romSamples, [this](int kind, const std::string& text) {
        if (d->hooks.report)
            d->hooks.report(kind, text);
    });
    d->fillRomList();
    if (!leftOut.isEmpty())
        d->warn(QStringLiteral("Beyond the 2 MB a sound ROM can address, not loaded:\n") +
                leftOut.join(QLatin1Char('\n')));
}

// Adds to the available list instead of replacing it, and gathers the refused names so that one
// box reports them all.
void OkiEditor::loadWavs(const QStringList& paths)
{
    QStringList noted;
    for (const QString& path : paths) {
        const std::string p = path.toStdString();
        WavFormat format;
        if (!probeWav(p, format)) {
            // A file that is no WAV at all is named too, so that nothing goes missing unsaid.
            noted << QFileInfo(path).fileName();
            continue;
        }
        // Tag 1 is plain PCM, and only that is held here to one 16-bit channel: a 16-bit stereo
        // file is noted and skipped. Files with other tags go on to readWavFile.
        if (format.tag == 1 && (format.channels != 1 || format.bits != 16)) {
            noted << QFileInfo(path).fileName();
            continue;
        }
        auto sample = std::make_shared<Sample>();
        if (readWavFile(p, sample->sound))
            d->availableSamples.push_back(std::move(sample));
    }
    d->fillAvailableList();
    if (!noted.isEmpty())
        d->warn(QStringLiteral("Not 16-bit mono PCM, not loaded:\n") + noted.join(QLatin1Char('\n')));
}

void OkiEditor::removeSelected()
{
    QTreeWidget* view = d->list("ListView2");
    if (!view || view->selectedItems().isEmpty())
        return;
    // Rows are marked first and the vectors split afterwards, because refilling the views deletes
    // the selected items. With samples A, B, C and row 1 selected, A and C stay in order and B
    // goes to the end of the available list.
    std::vector<bool> marked(d->romSamples.size(), false);
    for (QTreeWidgetItem* item : view->selectedItems()) {
        const int row = view->indexOfTopLevelItem(item);
        if (row >= 0 && static_cast<std::size_t>(row) < marked.size())
            marked[static_cast<std::size_t>(row)] = true;
    }
    std::vector<std::shared_ptr<Sample>> kept;
    for (std::size_t i = 0; i < d->romSamples.size(); ++i)
        (marked[i] ? d->availableSamples : kept).push_back(d->romSamples[i]);
    d->romSamples = std::move(kept);
    d->fillRomList();
    d->fillAvailableList();
}

void OkiEditor::playSample(bool fromRomList, int row)
{
    const auto& samples = fromRomList ? d->romSamples : d->availableSamples;
    if (row < 0 || static_cast<std::size_t>(row) >= samples.size())
        return;
    const std::shared_ptr<Sample>& s = samples[static_cast<std::size_t>(row)];
    // An empty sample has no first chunk, and the read of data[chunk - 1] below would fall outside
    // the vector.
    if (s->sound.data.empty())
        return;
    Z20SoundManager* sm = d->manager();
    if (!sm)
        return;
    Z20SoundManager::Voice* free = nullptr;
    // Both conditions are needed: a voice with state 0 whose stream has not ended is passed over.
    for (auto& v : sm->voice)
        if (v.state == 0 && v.streamEnded) {
            free = &v;
            break;
        }
    if (!free) {
        d->report("No Free Voices!!");
        return;
    }
    Z20SoundManager::Voice& v = *free;
    const auto& data = s->sound.data;
    v.src = &s->sound;
    v.pos = 0;
    // The first chunk holds at most 50 elements, and last is its final one: 1000 elements give
    // chunk 50 and data[49], 30 give chunk 30 and data[29].
    v.chunk = static_cast<std::int32_t>(std::min<std::size_t>(50, data.size()));
    v.last = data[static_cast<std::size_t>(v.chunk - 1)];
    v.rate = s->sound.rate;
    v.loop = 0;
    v.L = v.R = 128;
    v.next = nullptr;
    v.cbArmed = 0;
    v.inTail = 0;
    v.frac = 0.0;
    v.ended = 0;
    // From here on playing() finds the sample, so src has to be set by now; clearing streamEnded
    // as well keeps the voice from being picked as free.
    v.state = 3;
    v.streamEnded = 0;
    v.busy = 1;
    ++sm->plays;
    // The first pass runs at once instead of waiting for a tick. The timer is started after it
    // because reapVoices may stop the timer.
    d->reapVoices();
    if (d->timer)
        d->timer->start();
}

// This and the accessors below return references to the live vectors, whose contents change with
// the next load, removal or timer pass.
const std::vector<std::shared_ptr<OkiEditor::Sample>>& OkiEditor::romSamples() const
{
    return d->romSamples;
}
const std::vector<std::shared_ptr<OkiEditor::Sample>>& OkiEditor::availableSamples() const
{
    return d->availableSamples;
}
const std::vector<std::shared_ptr<OkiEditor::Sample>>& OkiEditor::keptSamples() const
{
    return d->keptSamples;
}
const std::vector<std::uint8_t>& OkiEditor::rom() const
{
    return d->rom;
}

// Counts every voice in use in the sound manager, including those playing sounds from elsewhere,
// and gives 0 without a manager.
int OkiEditor::busyVoices() const
{
    Z20SoundManager* sm = d->manager();
    if (!sm)
        return 0;
    return static_cast<int>(std::count_if(sm->voice.begin(), sm->voice.end(),
                                          [](const Z20SoundManager::Voice& v) { return v.state != 0; }));
}

// Keeps the text of the latest warning; a later load without problems does not clear it.
QString OkiEditor::lastWarning() const
{
    return d->lastWarning;
}

void OkiEditor::setQuietBoxes(bool quiet)
{
    d->quietBoxes = quiet;
}

// Needs no OkiEditor. Cancelling the file dialog ends it without a message; otherwise
// encodeMpu5Sample fills in either the output path and sample count or the error text, and one box
// shows the result.
void encodeMpu5SampleDialog(QWidget* parent, const QString& folder)
{
    const QString wav = tooldialogs::openFile(parent, QString(), folder, QStringLiteral("Wav File (*.wav)"));
    if (wav.isEmpty())
        return;
    std::string out, error;
    int count = 0;
    const QString title = QStringLiteral("Encode MPU5 Sample");
    if (encodeMpu5Sample(wav.toStdString(), out, count, error))
        tooldialogs::message(parent, QMessageBox::Information, title,
                             QStringLiteral("%1 samples encoded to %2")
                                 .arg(count)
                                 .arg(QDir::toNativeSeparators(QString::fromStdString(out))));
    else
        tooldialogs::message(parent, QMessageBox::Warning, title, QString::fromStdString(error));
}
