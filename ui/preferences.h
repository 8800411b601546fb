#pragma once
// The preferences window (form text TGENERALCONFIG): the program's general settings, each stored
// in the settings store the moment its control changes, and three resets. What a setting changes
// in the running program at once (dragging, muting, the audio device) reaches the main window
// through the host's callbacks; the meter panel follows after the window closes, the other
// settings when their readers next read them. One form per opening, owned by the opener.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class QWidget;
namespace dfm {
class Form;
}

namespace prefs {

// The twelve callbacks of the window that opened the preferences, in this order. Any may be
// empty; an empty one does nothing (and an empty gameLoaded counts as no game).
struct Host {
    std::function<void(bool)> setDragMove;
    std::function<void(bool)> setDragOffscreen;
    std::function<void(bool)> setMuted;
    std::function<void()> refreshMeters;
    std::function<void()> toggleMeterPanel;
    std::function<bool()> meterPanelVisible;
    std::function<void()> clearRecentGames;
    std::function<void()> resetManagerList;
    std::function<bool()> gameLoaded;
    std::function<QStringList()> audioDevices;
    // False when the output could not be opened again on the device.
    std::function<bool(int)> selectAudioDevice;
    std::function<int()> sampleRate;
};

// The general setting a check box's "Tag" stands for; null for a tag without one.
const char* settingOfTag(int tag);
constexpr int kLastTag = 30;

class Form {
public:
    Form(QWidget* parent, Host host);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    bool built() const;
    QWidget* window() const;
    // A control of the form by its object name; null when the form has none.
    QObject* control(const QString& name) const;

    // Every control from the settings store, nothing stored.
    void load();
    void bindHandlers();

    Host host;
    // Set when "Long Term Meters" or "Meter Panel Off" changed; the opener acts on them after
    // the window closed.
    bool metersChanged = false;
    bool meterPanelChanged = false;

private:
    void checkboxClick(QObject* sender);
    void showCpuProperties();
    void fillMonitors();
    void fillAudioDevices();
    void refreshSampleRate();
    void storeNumber(const char* control, const char* setting, int fallback);
    void audioChanged();
    void resetLayoutPositions();
    void resetManager();

    std::unique_ptr<dfm::Form> form_;
};

// The monotonic clock's resolution as counts per second; 0 when the clock gives none.
long long counterFrequency();
// Whether the processor reports MMX, SSE and SSE2 (always false on other processors than x86).
struct CpuFeatures {
    bool mmx = false, sse = false, sse2 = false;
};
CpuFeatures cpuFeatures();

} // namespace prefs
