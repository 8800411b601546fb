#pragma once
// The port settings dialog: the running machine's game settings, and the settings that live on
// the machine rather than in the layout (DIP switch banks, volume type, the platform's output
// gain, and on machines with a ccTalk bus the devices' DES and Trusted flags and automatic
// pairing). Built in code, run modally by its opener, which resets the machine afterwards when
// resetOnClose is set. DIP banks and the volume type reach the machine only through Apply; the
// gain and the ccTalk flags at once.
#include "machine/host/machinecalls.h"

#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QSpinBox;
class QTimer;

class ConfigDialog : public QDialog, public MachineCalls {
    Q_OBJECT
public:
    // The ccTalk devices by their bit in the machine's DES and paired masks.
    static constexpr int kCcTalkDevices = 4;
    static constexpr int kRefreshMs = 100;

    ConfigDialog(QWidget* parent, const MachineCalls& machine);

    // Sets the banks shown and the volume type on the machine, has the machine write its DIP
    // lines, and asks for the reset on close. The dialog stays open.
    void apply();
    // The ccTalk boxes from the machine's masks (the machine clears a paired bit itself).
    void refreshCcTalk();

    // Bank 1-3, switch 1-8; all null for a bank the board does not read.
    std::array<std::array<QCheckBox*, 8>, 3> dipBoxes{};
    QSpinBox* volumeType = nullptr;
    QSpinBox* outputGain = nullptr;
    // Null without a ccTalk page.
    std::array<QCheckBox*, kCcTalkDevices> desBoxes{};
    std::array<QCheckBox*, kCcTalkDevices> trustedBoxes{};
    QCheckBox* autoPair = nullptr;
    QTimer* ccTalkTimer = nullptr;
    bool resetOnClose = false;

private:
    QWidget* gamePage();
    QWidget* dipPage();
    QWidget* soundPage();
    QWidget* ccTalkPage();
    void gainChanged(int db);
    void desToggled(int device, bool on);
    void trustedToggled(int device, bool on);

    QString system_;
};

// The key the gain of a System is stored under, and the stored gain in whole decibels (0 when
// none is stored or it holds no number).
QString outputGainKey(const QString& system);
int storedGainDb(const QString& system);
