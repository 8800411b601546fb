#pragma once
// The preferences window (form text TGENERALCONFIG): one check box per general setting, named
// after it, written to the settings store as it is clicked. What a setting changes in the running
// program reaches the main window through the host's callbacks. Owned by whoever opens it.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
namespace dfm {
class Form;
}

namespace prefs {

// The twelve callbacks of the window that opened the preferences, in this order.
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
    std::function<void(int)> selectAudioDevice;
    std::function<int()> sampleRate;
};

class Form {
public:
    Form(QWidget* parent, Host host);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    bool built() const;
    QWidget* window() const;

    Host host;
    // Set when the "LongTermMeters" or the "MeterPanelOff" box was clicked.
    bool longTermMetersClicked = false;
    bool meterPanelOffClicked = false;

private:
    void settingClicked(QObject* box);

    std::unique_ptr<dfm::Form> form_;
};

} // namespace prefs
