/*
 * Fills the preferences window from the stored settings and writes a change back as soon as it is
 * made, with no separate step to apply it. Check boxes share one path: the Tag property picks the
 * setting's name from a table, both when loading and when a box is clicked. Other controls are
 * found by name and have handlers of their own. Changes that must act at once go through the
 * callbacks in host, which may be unset and are tested before use. Loading runs with the controls'
 * signals blocked, so that showing a value does not store it again.
 */
#include "ui/preferences.h"

#include "forms/form.h"
#include "machine/host/generalsettings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QWidget>

#include <array>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace prefs {

namespace {

// By "Tag": the setting each check box of the form stands for.
constexpr std::array<const char*, kLastTag + 1> kTagSettings{
    "DragReels",
    nullptr,
    "DragMove",
    "DragOffscreen",
    "MeterPanelOff",
    "ReelBounce",
    "LongTermMeters",
    "StartInManager",
    "EscQuitsProgram",
    nullptr,
    "BmpToJpg",
    "MagnifierEnabled",
    "HideCursor",
    "Muted",
    "ClickProperties",
    "ReelEffects",
    "ButtonEffects",
    "CoinNoteEffects",
    "MeterTriacEffects",
    "UseWholeDesktop",
    "IgnoreLayoutSizePosition",
    "RandomTiles",
    "RandomBackDrops",
    "IgnoreLayoutBackgrounds",
    "UnpackBlendedLamps",
    "LoadCropped",
    "IgnoreLocalEffects",
    "DisableScreenSaver",
    "CheckUpdateOnStartUp",
    "SnapShotReminders",
    "AddToGameDB",
};

// The tags whose boxes do more than store a setting; each value is that setting's index in
// kTagSettings, so the two must be changed together.
enum Tag {
    DragReels = 0,
    DragMove = 2,
    DragOffscreen = 3,
    MeterPanelOff = 4,
    LongTermMeters = 6,
    Muted = 13,
    RandomTiles = 21,
    RandomBackDrops = 22
};

// The number an edit holds, or the row's fallback when it holds none.
int numberOr(const QString& text, int fallback)
{
    // Text such as " 12 " gives 12. Empty text, letters or a number too large for int give the
    // fallback.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// A null object gives -1, which settingOfTag turns into no setting.
int tagOf(const QObject* o)
{
    return o ? o->property("Tag").toInt() : -1;
}

} // namespace

// Null means the tag has no setting: it is out of range, or one of the gaps in the table, such as
// 1 or 9. Callers must test for it.
const char* settingOfTag(int tag)
{
    return tag >= 0 && tag <= kLastTag ? kTagSettings[static_cast<std::size_t>(tag)] : nullptr;
}

// Ticks per second, worked out from the resolution of the monotonic clock. A resolution of 1 ns
// gives 1000000000, and one of 4 ms, or 4000000 ns, gives 250. When the clock can't be read, or
// reports no resolution, the result is 0, which also avoids dividing by zero.
long long counterFrequency()
{
    timespec res{};
    if (clock_getres(CLOCK_MONOTONIC, &res) != 0)
        return 0;
    const long long ns = static_cast<long long>(res.tv_sec) * 1000000000LL + res.tv_nsec;
    return ns > 0 ? 1000000000LL / ns : 0;
}

// CPUID leaf 1 reports these features in EDX: bit 23 for MMX, 25 for SSE and 26 for SSE2. On other
// processors, or where the leaf is not supported, the fields keep their initial values.
CpuFeatures cpuFeatures()
{
    CpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        f.mmx = (d >> 23) & 1;
        f.sse = (d >> 25) & 1;
        f.sse2 = (d >> 26) & 1;
    }
#endif
    return f;
}

// If the window can't be made, the constructor stops early and built() answers false. Otherwise
// the controls are filled before the handlers are bound.
Form::Form(QWidget* parent, Host hostIn) : host(std::move(hostIn))
{
    form_ = std::make_unique<dfm::Form>(QStringLiteral("TGeneralConfig"), parent, false);
    if (!form_->window)
        return;
    // The window is kept after it closes: the opener reads the marks and then destroys the form.
    form_->window->setAttribute(Qt::WA_DeleteOnClose, false);
    load();
    bindHandlers();
}

Form::~Form()
{
    // Hidden now, since its handlers end with the form; the deletion waits for the event loop,
    // because the form may end inside one of the window's own signals.
    if (form_ && form_->window) {
        form_->window->hide();
        form_->window->deleteLater();
    }
}

bool Form::built() const
{
    return form_ && form_->window;
}

QWidget* Form::window() const
{
    return form_ ? form_->window.data() : nullptr;
}

// Null when there is no window or no such control, so callers cast the result and test it, and a
// control absent from the form is simply skipped.
QObject* Form::control(const QString& name) const
{
    return form_ && form_->window ? form_->find(name) : nullptr;
}

void Form::load()
{
    if (!built())
        return;
    for (QAbstractButton* box : form_->window->findChildren<QAbstractButton*>()) {
        // Buttons that can't be checked, and tags without a setting, are left out.
        const char* setting = box->isCheckable() ? settingOfTag(tagOf(box)) : nullptr;
        if (!setting)
            continue;
        const QSignalBlocker quiet(box);
        box->setChecked(vorn::readSettingFlag(setting) != 0);
    }
    if (auto* limit = qobject_cast<QLineEdit*>(control(QStringLiteral("DragLimit")))) {
        const QSignalBlocker quiet(limit);
        const int value = vorn::readSettingFlag("LimitDrag");
        // A limit of 0 is shown as an empty edit, which matches the way an empty edit is stored as
        // 0. The edit is open only while DragReels is on.
        limit->setText(value != 0 ? QString::number(value) : QString());
        limit->setEnabled(vorn::readSettingFlag("DragReels") != 0);
    }
    if (auto* mode = qobject_cast<QComboBox*>(control(QStringLiteral("DefaultScreenMode")))) {
        const QSignalBlocker quiet(mode);
        mode->setCurrentIndex(vorn::readSettingFlag("ScreenMode"));
    }
    auto setEdit = [this](const char* name, int value) {
        if (auto* e = qobject_cast<QLineEdit*>(control(QLatin1String(name)))) {
            const QSignalBlocker quiet(e);
            e->setText(QString::number(value));
        }
    };
    setEdit("TrackBallRes", vorn::readSettingFlag("TrackBallResolution"));
    setEdit("SlideShow", vorn::readSettingFlag("SlideShowTimeout"));
    const int volume = vorn::readSettingFlag("EffectsVolume");
    if (auto* slider = qobject_cast<QSlider*>(control(QStringLiteral("EffectsSlider")))) {
        const QSignalBlocker quiet(slider);
        slider->setValue(volume);
    }
    if (auto* label = qobject_cast<QLabel*>(control(QStringLiteral("EVolume"))))
        label->setText(QString::number(volume));
    fillMonitors();
    fillAudioDevices();
    refreshSampleRate();
    // Filling the form is not a change, so the mark starts out clear.
    metersChanged = false;
}

// Entry 0 is the primary screen, and the full list of screens follows, the primary among them. Two
// screens make three entries, and a stored 2 means the second screen of that list. A stored number
// that no longer fits, say after a screen was unplugged, falls back to entry 0.
void Form::fillMonitors()
{
    auto* monitor = qobject_cast<QComboBox*>(control(QStringLiteral("NativeMonitor")));
    if (!monitor)
        return;
    // Clearing and refilling the list moves its current index; unblocked, that could overwrite the
    // stored monitor before it is read below.
    const QSignalBlocker quiet(monitor);
    monitor->clear();
    if (QScreen* primary = QGuiApplication::primaryScreen())
        monitor->addItem(
            QStringLiteral("Primary %1 x %2").arg(primary->size().width()).arg(primary->size().height()));
    else
        monitor->addItem(QStringLiteral("Primary 0 x 0"));
    for (QScreen* s : QGuiApplication::screens())
        monitor->addItem(
            QStringLiteral("%1 %2 x %3").arg(s->name()).arg(s->size().width()).arg(s->size().height()));
    const int chosen = vorn::readSettingFlag("DefaultMonitor");
    monitor->setCurrentIndex(chosen >= 0 && chosen < monitor->count() ? chosen : 0);
}

void Form::fillAudioDevices()
{
    auto* audio = qobject_cast<QComboBox*>(control(QStringLiteral("NativeAudio")));
    if (!audio)
        return;
    const QSignalBlocker quiet(audio);
    audio->clear();
    if (host.audioDevices)
        audio->addItems(host.audioDevices());
    const int chosen = vorn::readSettingFlag("DefaultAudio");
    // A stored index beyond the present devices is not applied, and the box keeps the entry it
    // chose while being filled.
    if (chosen >= 0 && chosen < audio->count())
        audio->setCurrentIndex(chosen);
    // The output is not moved under a running game.
    audio->setEnabled(!(host.gameLoaded && host.gameLoaded()));
}

// Called on loading and again after a device change, as the rate may differ between devices.
// Without the host's callback the edit is left empty.
void Form::refreshSampleRate()
{
    if (auto* rate = qobject_cast<QLineEdit*>(control(QStringLiteral("SampleRate")))) {
        const QSignalBlocker quiet(rate);
        rate->setText(host.sampleRate ? QString::number(host.sampleRate()) : QString());
    }
}

// The names are the events the form's controls refer to. The handlers hold a bare pointer to this
// object, so they must not run after it is gone.
void Form::bindHandlers()
{
    if (!built())
        return;
    dfm::Form& f = *form_;
    f.bind(QStringLiteral("FormShow"), [this] { showCpuProperties(); });
    // Bound with the event itself, because one handler serves all the boxes and needs the sender
    // to tell them apart.
    f.bindEvent(QStringLiteral("CheckboxClick"), [this](const dfm::Event& e) { checkboxClick(e.sender); });
    f.bind(QStringLiteral("DefaultScreenModeChange"), [this] {
        if (auto* mode = qobject_cast<QComboBox*>(control(QStringLiteral("DefaultScreenMode"))))
            vorn::writeSettingInt("ScreenMode", mode->currentIndex());
    });
    // Text that isn't a number is stored as 1 here and for the slide show, but as 0 for the drag
    // limit, where 0 stands for an empty edit.
    f.bind(QStringLiteral("TrackBallResChange"),
           [this] { storeNumber("TrackBallRes", "TrackBallResolution", 1); });
    f.bind(QStringLiteral("NativeMonitorChange"), [this] {
        if (auto* monitor = qobject_cast<QComboBox*>(control(QStringLiteral("NativeMonitor"))))
            vorn::writeSettingInt("DefaultMonitor", monitor->currentIndex());
    });
    f.bind(QStringLiteral("SlideShowChange"), [this] { storeNumber("SlideShow", "SlideShowTimeout", 1); });
    f.bind(QStringLiteral("ClearHistoryClick"), [this] {
        if (host.clearRecentGames)
            host.clearRecentGames();
    });
    f.bind(QStringLiteral("EffectsSliderChange"), [this] {
        auto* slider = qobject_cast<QSlider*>(control(QStringLiteral("EffectsSlider")));
        if (!slider)
            return;
        vorn::writeSettingInt("EffectsVolume", slider->value());
        if (auto* label = qobject_cast<QLabel*>(control(QStringLiteral("EVolume"))))
            label->setText(QString::number(slider->value()));
    });
    f.bind(QStringLiteral("ResetPositionInfoClick"), [this] { resetLayoutPositions(); });
    f.bind(QStringLiteral("NativeAudioChange"), [this] { audioChanged(); });
    f.bind(QStringLiteral("ResetManagerClick"), [this] { resetManager(); });
    f.bind(QStringLiteral("DragLimitChange"), [this] { storeNumber("DragLimit", "LimitDrag", 0); });
}

void Form::storeNumber(const char* control, const char* setting, int fallback)
{
    // The parameter hides the method of the same name, hence the explicit this.
    if (auto* e = qobject_cast<QLineEdit*>(this->control(QLatin1String(control))))
        vorn::writeSettingInt(setting, numberOr(e->text(), fallback));
}

// The setting is stored first, and the switch then adds what some boxes need beyond it. A sender
// that is no button, or has no setting, changes nothing.
void Form::checkboxClick(QObject* sender)
{
    auto* box = qobject_cast<QAbstractButton*>(sender);
    const int tag = tagOf(box);
    const char* setting = settingOfTag(tag);
    if (!box || !setting)
        return;
    const bool on = box->isChecked();
    vorn::writeSettingInt(setting, on ? 1 : 0);
    switch (tag) {
    case DragReels:
        if (auto* limit = qobject_cast<QLineEdit*>(control(QStringLiteral("DragLimit")))) {
            limit->setEnabled(on);
            if (!on) {
                // Clearing the edit would otherwise run its own change handler; the 0 is written
                // below instead, even if the edit isn't there.
                const QSignalBlocker quiet(limit);
                limit->clear();
            }
        }
        if (!on)
            vorn::writeSettingInt("LimitDrag", 0);
        break;
    case DragMove:
        if (host.setDragMove)
            host.setDragMove(on);
        break;
    case DragOffscreen:
        if (host.setDragOffscreen)
            host.setDragOffscreen(on);
        break;
    // This and the next mark are only set here, for the opener to read after the window closes.
    case MeterPanelOff: meterPanelChanged = true; break;
    case LongTermMeters: metersChanged = true; break;
    case Muted:
        if (host.setMuted)
            host.setMuted(on);
        break;
    case RandomTiles:
    case RandomBackDrops:
        // A tile and a backdrop picked at random exclude each other; unticking one leaves the other.
        if (on) {
            // The other box is unticked with its signals blocked, so its handler does not run and
            // its setting has to be written here. Ticking RandomTiles unticks the RandomBackdrop
            // box and stores RandomBackDrops as 0; the names of the controls and of the settings
            // differ.
            const bool tiles = tag == RandomTiles;
            if (auto* other = qobject_cast<QAbstractButton*>(
                    control(tiles ? QStringLiteral("RandomBackdrop") : QStringLiteral("RandomTiled")))) {
                const QSignalBlocker quiet(other);
                other->setChecked(false);
            }
            vorn::writeSettingInt(tiles ? "RandomBackDrops" : "RandomTiles", 0);
        }
        break;
    default: break;
    }
}

// Runs when the form is shown. These boxes only report what the processor has and are set without
// signals, so nothing is stored for them.
void Form::showCpuProperties()
{
    if (auto* counter = qobject_cast<QLabel*>(control(QStringLiteral("Counter"))))
        counter->setText(QString::number(counterFrequency()));
    const CpuFeatures cpu = cpuFeatures();
    const std::pair<const char*, bool> features[] = {{"MMX", cpu.mmx}, {"SSE", cpu.sse}, {"SSE2", cpu.sse2}};
    for (const auto& [name, has] : features)
        if (auto* box = qobject_cast<QAbstractButton*>(control(QLatin1String(name)))) {
            const QSignalBlocker quiet(box);
            box->setChecked(has);
        }
}

// The choice is stored in any case, but with a game loaded the output in use is left alone.
// Otherwise the host switches at once, a refusal brings a warning, and the sample rate is read
// again after the attempt.
void Form::audioChanged()
{
    auto* audio = qobject_cast<QComboBox*>(control(QStringLiteral("NativeAudio")));
    if (!audio)
        return;
    const int index = audio->currentIndex();
    vorn::writeSettingInt("DefaultAudio", index);
    if (host.gameLoaded && host.gameLoaded())
        return;
    if (host.selectAudioDevice && !host.selectAudioDevice(index))
        QMessageBox::warning(window(), QStringLiteral("Error"),
                             QStringLiteral("Cannot create Mastering Voice for selected device"),
                             QMessageBox::Ok);
    refreshSampleRate();
}

void Form::resetLayoutPositions()
{
    if (QMessageBox::question(window(), QStringLiteral("Confirm Reset"),
                              QStringLiteral("This will reset all layout position/size info, Are you sure?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // A new seed tells every layout that its stored place and size are stale.
    const int old = vorn::readSettingFlag("LayoutSeed");
    int seed = old;
    // Drawn again until it differs from the old seed, since an equal one would leave the stored
    // places valid. The bound is exclusive, so the value runs from 0 to 0x7FFFFFFE and fits an
    // int.
    while (seed == old)
        seed = static_cast<int>(QRandomGenerator::global()->bounded(0x7FFFFFFF));
    vorn::writeSettingInt("LayoutSeed", seed);
}

// Nothing is stored here: after a Yes the work is left to the host, and any other answer, closing
// the box included, changes nothing.
void Form::resetManager()
{
    if (QMessageBox::question(window(), QStringLiteral("Confirm Reset"),
                              QStringLiteral("This will reset Manager position and columns, Are you sure?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (host.resetManagerList)
        host.resetManagerList();
}

} // namespace prefs
