/*
 * Presses a list of keys over and over on a timer, and lets the user edit that list, keep it in
 * the layout's header or in a text file. The settings are the shared state: control handlers and
 * the key filter change them and write them to the layout, while loading fills them and then the
 * controls, with the updating flag keeping that from looking like an edit. A run begins in
 * start(), goes on from one stepTick() to the next through the entries, and ends in stop(); a
 * second timer lets each pressed key go.
 */
#include "ui/tools/autoplay.h"

#include "forms/form.h"
#include "forms/panels.h"
#include "layout/layout.h"
#include "ui/cabinet/virtualkeys.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cstring>

// Q_INIT_RESOURCE declares a function of its own and must be expanded outside any namespace, so
// this helper stays out of the anonymous one below.
static void initToolResources()
{
    Q_INIT_RESOURCE(tools);
}

void initToolForms()
{
    initToolResources();
}

namespace {

// The record holds little-endian 32-bit numbers: keys from byte 0, counts from 60, then maxIn at
// 120, maxPercent at 124, delay at 128 and loops at 132, which ends it at 136. That leaves room
// for 15 entries. The no-effects switch has a header tag of its own.
constexpr int kRecordTag = 154, kOldRecordTag = 120, kNoEffectsTag = 135, kRecordBytes = 136;

// Writes the low byte first whatever the host's byte order. Shifting the unsigned value keeps
// negatives well defined: -1 becomes four bytes of 0xFF. The caller must have made room for at + 4
// bytes.
void putInt(tamb::Bytes& b, size_t at, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t getInt(const tamb::Bytes& b, size_t at)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= uint32_t(b[at + size_t(i)]) << (8 * i);
    return static_cast<int32_t>(u);
}

// A whole token as a signed decimal number; anything else reads as 0.
int decimalToken(const QByteArray& token)
{
    int value = 0;
    const char* first = token.constData();
    const char* last = first + token.size();
    // from_chars accepts a leading minus but no plus, so the plus is stepped over here.
    if (first != last && *first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value, 10);
    // Requiring ptr to reach the end rejects "12x", and a number too large for int sets ec; both
    // give 0.
    return ec == std::errc() && ptr == last ? value : 0;
}

// Adds one to clamped for each value it had to change, which loadFile() later reports to the user.
int clampTo(int v, int lo, int hi, int& clamped)
{
    const int c = std::clamp(v, lo, hi);
    if (c != v)
        ++clamped;
    return c;
}

// The text for a count box item, whose index is the stored count plus one. Item 0 is blank (count
// -1), items 1 to 10 are numbers of presses, and items 11 to 19 are chances: 11 gives 10%, 19
// gives 90%.
QString countItemText(int index)
{
    if (index == 0)
        return QString();
    if (index <= 10)
        return QString::number(index);
    return QString::number((index - 10) * 10) + QLatin1Char('%');
}

} // namespace

// -1 stands for not set: no key, no count, no limit. Loops of 0 means a run without an end of its
// own.
void AutoplaySettings::reset()
{
    keys.fill(-1);
    counts.fill(-1);
    maxIn = -1;
    maxPercent = -1;
    delay = 200;
    loops = 0;
    noEffects = false;
}

// One line with loops, delay, maxIn and maxPercent, then a line of key and count for each entry.
// noEffects is not written, so a reader has to take it from elsewhere.
QByteArray autoplayFileText(const AutoplaySettings& s)
{
    QByteArray out;
    out += QByteArray::number(s.loops) + ' ' + QByteArray::number(s.delay) + ' ' +
           QByteArray::number(s.maxIn) + ' ' + QByteArray::number(s.maxPercent) + "\r\n";
    for (int i = 0; i < AutoplaySettings::kEntries; ++i)
        out += QByteArray::number(s.keys[size_t(i)]) + ' ' + QByteArray::number(s.counts[size_t(i)]) + "\r\n";
    return out;
}

// Reads by position, with any white space as separator, so line breaks carry no meaning. Missing
// tokens read as 0 and go through the same range checks: a missing key becomes -1 and is counted
// as clamped, a missing count stays 0. What the text does not hold, noEffects, comes from base.
AutoplayFileRead parseAutoplayText(const QByteArray& text, const AutoplaySettings& base)
{
    AutoplayFileRead r;
    r.settings = base;
    const QList<QByteArray> tokens = text.simplified().split(' ');
    auto value = [&](int i) { return i < tokens.size() ? decimalToken(tokens[i]) : 0; };
    AutoplaySettings& s = r.settings;
    int& n = r.clamped;
    s.loops = clampTo(value(0), 0, 999999, n);
    s.delay = clampTo(value(1), AutoPlayForm::kMinDelay, 9999, n);
    s.maxIn = clampTo(value(2), -1, 999999, n);
    s.maxPercent = clampTo(value(3), -1, 999, n);
    for (int i = 0; i < AutoplaySettings::kEntries; ++i) {
        const int key = value(4 + 2 * i);
        // A code out of range becomes "no key" instead of the nearest valid code, which would
        // press a different key.
        if (key == -1 || (key >= 1 && key <= 254)) {
            s.keys[size_t(i)] = key;
        } else {
            s.keys[size_t(i)] = -1;
            ++n;
        }
        s.counts[size_t(i)] = clampTo(value(5 + 2 * i), -1, 18, n);
    }
    return r;
}

// On failure the result carries base unchanged along with the error text, so the caller tells
// success by an empty error.
AutoplayFileRead readAutoplayFile(const QString& path, const AutoplaySettings& base)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        AutoplayFileRead r;
        r.settings = base;
        r.error = QStringLiteral("Cannot read %1: %2").arg(QFileInfo(path).fileName(), f.errorString());
        return r;
    }
    // Autoplay files are a few hundred bytes; a large one is not one.
    const QByteArray text = f.read(64 * 1024);
    // read() may return the part it got before an error, so the file's state is asked before the
    // text is parsed.
    if (f.error() != QFileDevice::NoError) {
        AutoplayFileRead r;
        r.settings = base;
        r.error = QStringLiteral("Cannot read %1: %2").arg(QFileInfo(path).fileName(), f.errorString());
        return r;
    }
    return parseAutoplayText(text, base);
}

QString writeAutoplayFile(const QString& path, const AutoplaySettings& s)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed or
    // short write leaves an existing file as it was.
    QSaveFile f(path);
    const QByteArray text = autoplayFileText(s);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        return QStringLiteral("Cannot write %1: %2").arg(QFileInfo(path).fileName(), f.errorString());
    return QString();
}

// ---------------------------------------------------------------------------------------------

AutoPlayForm::AutoPlayForm(QWidget* parent, Hooks hooks, std::function<int()> draw)
    : QObject(parent), hooks_(std::move(hooks)), draw_(std::move(draw))
{
    initToolForms();
    // Draws run from 0 to 99 and are compared with skipChance; a caller can pass its own function
    // to make a run predictable.
    if (!draw_)
        draw_ = [] { return int(QRandomGenerator::global()->bounded(100)); };
    form_ = std::make_unique<dfm::Form>(QStringLiteral("TAutoPlayForm"), parent, false);
    stepTimer = new QTimer(this);
    releaseTimer = new QTimer(this);
    releaseTimer->setSingleShot(true);
    releaseTimer->setInterval(kReleaseMs);
    connect(stepTimer, &QTimer::timeout, this, &AutoPlayForm::stepTick);
    connect(releaseTimer, &QTimer::timeout, this, &AutoPlayForm::releaseTick);
    presses.fill(0);
    // The timers exist by now, so start() and stop() work without a window too; the control
    // lookups then give null.
    if (!built())
        return;
    // Closing must not delete the window, since this object goes on using it and can show it
    // again.
    form_->window->setAttribute(Qt::WA_DeleteOnClose, false);
    form_->window->setWindowFlag(Qt::Tool, true);
    for (int i = 0; i < kEntries; ++i) {
        if (auto* c = control<QComboBox>(QStringLiteral("AutoCount%1").arg(i + 1))) {
            const QSignalBlocker block(c);
            c->clear();
            for (int item = 0; item < 20; ++item)
                c->addItem(countItemText(item));
            c->setCurrentIndex(0);
        }
        // The key boxes take a key press as their value, not typed text; eventFilter() does the
        // conversion.
        if (auto* e = control<QLineEdit>(QStringLiteral("AutoKey%1").arg(i + 1)))
            e->installEventFilter(this);
    }
    // Bound after the boxes are filled, so that filling them cannot run a handler that stores.
    bindHandlers();
}

AutoPlayForm::~AutoPlayForm()
{
    if (form_ && form_->window)
        delete form_->window.data();
}

bool AutoPlayForm::built() const
{
    return form_ && form_->window;
}

QWidget* AutoPlayForm::window() const
{
    return built() ? form_->window.data() : nullptr;
}

// Null when there is no window, no control of that name, or one of another type, so callers test
// the result before using it.
template <class T> T* AutoPlayForm::control(const QString& name) const
{
    return built() ? qobject_cast<T*>(form_->find(name)) : nullptr;
}

// Most handlers return while updating is set, because showValues() writes to the same controls and
// would otherwise store its own output as edits. The sender's Tag is the zero-based entry or
// field, while the control names count from 1.
void AutoPlayForm::bindHandlers()
{
    auto tagOf = [](const dfm::Event& e) { return e.sender ? e.sender->property("Tag").toInt() : -1; };
    form_->bindEvent(QStringLiteral("AutoKey1Change"), [this, tagOf](const dfm::Event& e) {
        if (updating)
            return;
        const int tag = tagOf(e);
        auto* edit = qobject_cast<QLineEdit*>(e.sender);
        // Handles just the emptying of a key box; a chosen key is stored by eventFilter().
        if (tag >= 0 && tag < kEntries && edit && edit->text().isEmpty()) {
            settings.keys[size_t(tag)] = -1;
            store();
        }
    });
    form_->bindEvent(QStringLiteral("AutoCountChange"), [this, tagOf](const dfm::Event& e) {
        if (updating)
            return;
        const int tag = tagOf(e);
        auto* box = qobject_cast<QComboBox*>(e.sender);
        if (tag >= 0 && tag < kEntries && box) {
            // Item 0 is the blank one, so it stores -1, and the item "1" stores 0.
            settings.counts[size_t(tag)] = box->currentIndex() - 1;
            store();
        }
    });
    form_->bindEvent(QStringLiteral("AutoDelayChange"), [this, tagOf](const dfm::Event& e) {
        if (updating)
            return;
        auto* edit = qobject_cast<QLineEdit*>(e.sender);
        if (!edit)
            return;
        bool ok = false;
        int v = edit->text().trimmed().toInt(&ok, 10);
        // Empty or unreadable text becomes -1: no limit for the loops, maxIn and maxPercent, and
        // for the delay a value that start() refuses.
        if (!ok)
            v = -1;
        switch (tagOf(e)) {
        case 0: settings.loops = v; break;
        case 1: settings.delay = v; break;
        case 2: settings.maxIn = v; break;
        case 3: settings.maxPercent = v; break;
        default: return;
        }
        store();
    });
    form_->bindEvent(QStringLiteral("NoEffectsClick"), [this](const dfm::Event& e) {
        if (updating)
            return;
        if (auto* b = qobject_cast<QAbstractButton*>(e.sender)) {
            settings.noEffects = b->isChecked();
            store();
        }
    });
    form_->bind(QStringLiteral("AutoStartClick"), [this] {
        if (!updating)
            start();
    });
    form_->bind(QStringLiteral("AutoStopClick"), [this] {
        if (!updating)
            stop();
    });
    form_->bind(QStringLiteral("ClearButtonClick"), [this] {
        if (updating)
            return;
        settings.reset();
        presses.fill(0);
        clearRunFields();
        showValues();
        store();
    });
    form_->bind(QStringLiteral("AutoLoadClick"), [this] {
        if (updating)
            return;
        const QString folder = hooks_.gameFolder ? hooks_.gameFolder() : QString();
        const QString path = QFileDialog::getOpenFileName(window(), QString(), folder,
                                                          QStringLiteral("TAMB Autoplay (*.aut)"));
        if (!path.isEmpty())
            loadFile(path);
    });
    form_->bind(QStringLiteral("AutoSaveClick"), [this] {
        if (updating)
            return;
        const QString folder = hooks_.gameFolder ? hooks_.gameFolder() : QString();
        QString path = QFileDialog::getSaveFileName(window(), QString(), folder,
                                                    QStringLiteral("TAMB Autoplay (*.aut)"));
        if (path.isEmpty())
            return;
        // The extension is added when the name has none: "a" becomes "a.aut", "a.txt" stays.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".aut");
        saveFile(path);
    });
    // loadFromGame() leaves a hidden window's controls alone, so they are filled when it is shown.
    form_->bind(QStringLiteral("FormShow"), [this] { showValues(); });
}

void AutoPlayForm::setStatus(const QString& text)
{
    if (auto* bar = control<dfm::VclStatusBar>(QStringLiteral("StatusBar"))) {
        bar->simpleText = text;
        bar->update();
    }
}

QString AutoPlayForm::statusText() const
{
    auto* bar = control<dfm::VclStatusBar>(QStringLiteral("StatusBar"));
    return bar ? bar->simpleText : QString();
}

// Ends a run first, because the list it steps through is about to be replaced. The reset gives a
// layout without a record the default values instead of those of the game before.
void AutoPlayForm::loadFromGame()
{
    stop();
    settings.reset();
    if (hooks_.layout) {
        tamb::Layout& layout = hooks_.layout();
        tamb::Bytes record;
        bool old = false;
        // The current tag wins; the old one is looked up when the current is missing.
        if (!layout.findHeaderTag(kRecordTag, record)) {
            old = layout.findHeaderTag(kOldRecordTag, record);
            if (!old)
                record.clear();
        }
        // A record that is too short is ignored as a whole, which leaves the values from reset().
        if (record.size() >= size_t(kRecordBytes)) {
            for (int i = 0; i < kEntries; ++i) {
                settings.keys[size_t(i)] = getInt(record, size_t(4 * i));
                int c = getInt(record, size_t(60 + 4 * i));
                // Old records count chances in steps of 20%, so they map to every second current
                // step: 10 becomes 11, shown as 20%, and 13 becomes 17, shown as 80%. Counts of 0
                // to 9 mean the same in both.
                if (old && c >= 10)
                    c = 2 * c - 9;
                settings.counts[size_t(i)] = c;
            }
            settings.maxIn = getInt(record, 120);
            settings.maxPercent = getInt(record, 124);
            settings.delay = getInt(record, 128);
            settings.loops = getInt(record, 132);
        }
        settings.noEffects = layout.headerInt(kNoEffectsTag, 0) != 0;
    }
    if (built() && form_->window->isVisible())
        showValues();
}

// Writes the whole record under the current tag, even if it was read from the old one;
// loadFromGame() then prefers it. Without a layout hook the settings live in this object alone.
void AutoPlayForm::store()
{
    if (!hooks_.layout)
        return;
    tamb::Bytes record(size_t(kRecordBytes), 0);
    for (int i = 0; i < kEntries; ++i) {
        putInt(record, size_t(4 * i), settings.keys[size_t(i)]);
        putInt(record, size_t(60 + 4 * i), settings.counts[size_t(i)]);
    }
    putInt(record, 120, settings.maxIn);
    putInt(record, 124, settings.maxPercent);
    putInt(record, 128, settings.delay);
    putInt(record, 132, settings.loops);
    tamb::Layout& layout = hooks_.layout();
    layout.setHeaderBytes(kRecordTag, record);
    layout.setHeaderInt(kNoEffectsTag, settings.noEffects ? 1 : 0);
    if (hooks_.layoutEdited)
        hooks_.layoutEdited();
}

void AutoPlayForm::showValues()
{
    if (!built())
        return;
    // The former value is put back at the end, so a call made while updating is already set does
    // not lift the outer guard.
    const bool was = updating;
    updating = true;
    for (int i = 0; i < kEntries; ++i) {
        if (auto* e = control<QLineEdit>(QStringLiteral("AutoKey%1").arg(i + 1))) {
            const QSignalBlocker block(e);
            const int key = settings.keys[size_t(i)];
            e->setText(key < 0 ? QString() : vkeys::keyNameText(key));
        }
        if (auto* c = control<QComboBox>(QStringLiteral("AutoCount%1").arg(i + 1))) {
            const QSignalBlocker block(c);
            const int index = settings.counts[size_t(i)] + 1;
            // A count outside the box's items shows as blank; the setting itself is not changed.
            c->setCurrentIndex(index >= 0 && index < c->count() ? index : 0);
        }
    }
    // zeroEmpty is for the loops, where 0 means no limit. For maxIn a 0 is a real limit and has to
    // be visible.
    auto setNumber = [this](const char* name, int v, bool zeroEmpty) {
        if (auto* e = control<QLineEdit>(QLatin1String(name))) {
            const QSignalBlocker block(e);
            e->setText(v < 0 || (zeroEmpty && v == 0) ? QString() : QString::number(v));
        }
    };
    setNumber("AutoLoops", settings.loops, true);
    setNumber("AutoDelay", settings.delay, false);
    setNumber("MaxIn", settings.maxIn, false);
    setNumber("MaxPercent", settings.maxPercent, false);
    if (auto* b = control<QAbstractButton>(QStringLiteral("NoEffects"))) {
        const QSignalBlocker block(b);
        b->setChecked(settings.noEffects);
    }
    updating = was;
}

// on means that the settings may be edited, which is when nothing runs; AutoStop therefore gets
// the opposite state.
void AutoPlayForm::setControlsEnabled(bool on)
{
    if (!built())
        return;
    static const QStringList exact = {
        QStringLiteral("AutoDelay"),  QStringLiteral("AutoLoops"), QStringLiteral("MaxIn"),
        QStringLiteral("MaxPercent"), QStringLiteral("AutoStart"), QStringLiteral("ClearButton"),
        QStringLiteral("AutoLoad"),   QStringLiteral("AutoSave"),  QStringLiteral("NoEffects")};
    for (QWidget* w : form_->window->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name == QLatin1String("AutoStop"))
            w->setEnabled(!on);
        else if (name.startsWith(QLatin1String("AutoKey")) || name.startsWith(QLatin1String("AutoCount")) ||
                 exact.contains(name))
            w->setEnabled(on);
    }
}

// The first entry that fails this test ends the list: stepTick() goes back to entry 0 there, and
// entries after the gap are not played.
bool AutoPlayForm::entryUsable(int index) const
{
    return index >= 0 && index < kEntries && settings.keys[size_t(index)] > 0 &&
           settings.counts[size_t(index)] >= 0;
}

void AutoPlayForm::clearRunFields()
{
    for (int i = 0; i < kEntries; ++i)
        if (auto* e = control<QLineEdit>(QStringLiteral("AutoExecutes%1").arg(i + 1)))
            e->clear();
    if (auto* e = control<QLineEdit>(QStringLiteral("Loops")))
        e->clear();
}

// Counts 0 to 9 give 1 to 10 presses without skipping. Counts 10 to 18 give one step with a
// chance: 10 skips 90 draws in 100, so it presses at 10%, and 18 skips 10, so it presses at 90%.
void AutoPlayForm::setUpEntry(int index)
{
    const int c = settings.counts[size_t(index)];
    remaining = c > 9 ? 1 : c + 1;
    skipChance = c > 9 ? 190 - 10 * c : 0;
}

void AutoPlayForm::start()
{
    if (running)
        return;
    // Refusing silently would leave the user pressing Start with nothing to go on.
    if (settings.delay < kMinDelay) {
        setStatus(QStringLiteral("Not started: the delay must be at least %1 ms").arg(kMinDelay));
        return;
    }
    if (!entryUsable(0)) {
        setStatus(QStringLiteral("Not started: the first entry needs a key and a count"));
        return;
    }
    cycles = 0;
    presses.fill(0);
    clearRunFields();
    current = 0;
    setUpEntry(0);
    running = true;
    setStatus(QStringLiteral("Running"));
    // Announced before the first press below, so the receiver knows of the run when the key
    // arrives.
    if (hooks_.setActive)
        hooks_.setActive(true, settings.noEffects);
    stepTimer->start(settings.delay);
    // The first step comes at once; the timer brings the next after one delay.
    pressStep();
    setControlsEnabled(false);
}

// Does nothing to a key that is still down: releaseTimer is left running and lets it go. The
// status counts finished cycles, so a round broken off is not in it.
void AutoPlayForm::stop()
{
    stepTimer->stop();
    if (!running)
        return;
    running = false;
    setStatus(QStringLiteral("Stopped after %1 cycles").arg(cycles));
    if (hooks_.setActive)
        hooks_.setActive(false, settings.noEffects);
    setControlsEnabled(true);
}

void AutoPlayForm::pressStep()
{
    const int r = draw_();
    // A skipped step still uses up its turn and its delay, but is not counted in presses.
    if (r < skipChance)
        return;
    // The delay can be shorter than the release time, so the last key may still be down. Letting
    // it go first keeps to one held key and makes a repeated key two separate presses.
    if (heldKey > 0 && hooks_.pressVk)
        hooks_.pressVk(heldKey, false);
    heldKey = settings.keys[size_t(current)];
    if (hooks_.pressVk)
        hooks_.pressVk(heldKey, true);
    // Starting a running timer begins its interval anew, so the new key gets the full time.
    releaseTimer->start();
    const int n = ++presses[size_t(current)];
    if (auto* e = control<QLineEdit>(QStringLiteral("AutoExecutes%1").arg(current + 1)))
        e->setText(QString::number(n));
}

void AutoPlayForm::releaseTick()
{
    if (heldKey > 0 && hooks_.pressVk)
        hooks_.pressVk(heldKey, false);
    // Marks the key as up, so that the next pressStep() does not release it a second time.
    heldKey = 0;
}

void AutoPlayForm::stepTick()
{
    if (!running)
        return;
    // The press that began the entry is included in remaining: a count of 2 sets 3, and the third
    // tick after that first press moves on, after three presses.
    if (--remaining < 1) {
        int next = current + 1;
        if (current == kEntries - 1 || !entryUsable(next)) {
            // The limits are looked at when a round of the list ends, not between entries, and
            // before the cycle is counted, so a round that reaches a limit is missing from the
            // number in the status.
            const int in = hooks_.totalIn ? hooks_.totalIn() : 0;
            const int out = hooks_.totalOut ? hooks_.totalOut() : 0;
            // An in of 0 skips the percentage and so the division by it. The product needs 64
            // bits: an out of 30000000 times 100 no longer fits in 32. The division drops the
            // fraction, so 199 of 200 counts as 99%.
            if ((settings.maxIn >= 0 && in >= settings.maxIn) ||
                (settings.maxPercent >= 0 && in != 0 &&
                 int64_t(out) * 100 / int64_t(in) >= int64_t(settings.maxPercent))) {
                stop();
                return;
            }
            ++cycles;
            if (auto* e = control<QLineEdit>(QStringLiteral("Loops")))
                e->setText(QString::number(cycles));
            if (settings.loops > 0 && cycles >= settings.loops) {
                stop();
                return;
            }
            next = 0;
        }
        // The next entry's first step is taken on this same tick, without an extra delay.
        current = next;
        setUpEntry(current);
    }
    pressStep();
}

bool AutoPlayForm::loadFile(const QString& path)
{
    // The present settings are the base, so noEffects survives the load. A failed read returns
    // before they are touched.
    const AutoplayFileRead r = readAutoplayFile(path, settings);
    if (!r.error.isEmpty()) {
        setStatus(r.error);
        return false;
    }
    // The loaded list is not written to the layout here; the next edit stores all of it.
    settings = r.settings;
    showValues();
    setStatus(r.clamped ? QStringLiteral("Loaded %1: %2 values out of range were brought into range")
                              .arg(QFileInfo(path).fileName())
                              .arg(r.clamped)
                        : QStringLiteral("Loaded %1").arg(QFileInfo(path).fileName()));
    return true;
}

bool AutoPlayForm::saveFile(const QString& path)
{
    const QString error = writeAutoplayFile(path, settings);
    setStatus(error.isEmpty() ? QStringLiteral("Saved %1").arg(QFileInfo(path).fileName()) : error);
    return error.isEmpty();
}

// True means that the file was loaded. start() may still refuse the list, and then says why in the
// status.
bool AutoPlayForm::runFile(const QString& path)
{
    if (!loadFile(path))
        return false;
    start();
    return true;
}

// Takes each key press meant for a key box, returning true so that the box never inserts it as
// text. Other events go on as usual.
bool AutoPlayForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (updating)
        return true;
    // The window system's own key codes are not virtual-key codes on every platform.
    int vk = vkeys::syntheticKeyCode;
    // A synthetic code, when set, comes first; otherwise the code is worked out from the Qt key,
    // with the keypad told apart by its modifier.
    if (vk == 0)
        vk = vkeys::fromQtKey(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
    // Keys without a usable code are swallowed too, and leave the entry as it was.
    if (vk <= 0 || vk == 252)
        return true;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const int tag = watched->property("Tag").toInt();
    if (!edit || tag < 0 || tag >= kEntries)
        return true;
    updating = true;
    {
        const QSignalBlocker block(edit);
        edit->setText(vkeys::keyNameText(vk));
    }
    updating = false;
    settings.keys[size_t(tag)] = vk;
    store();
    return true;
}
