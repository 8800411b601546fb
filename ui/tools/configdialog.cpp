/*
 * Builds the tabbed settings dialog for a running machine and passes edits to it through the
 * inherited MachineCalls. The constructor reads the system name first, then builds the pages,
 * which fill their widgets from the machine's current state. After that, data takes two routes:
 * DIP and volume edits wait in the widgets until apply() gathers them, while gain and ccTalk edits
 * go out from their signal handlers. A timer polls the ccTalk masks back into the boxes, so those
 * handlers and refreshCcTalk() share the machine's masks as their only state.
 */
#include "ui/tools/configdialog.h"

#include "machine/host/generalsettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Indexed by device number, which is also the bit number in the DES and paired masks, so the order
// must follow the masks.
constexpr const char* kDeviceNames[ConfigDialog::kCcTalkDevices] = {"Coin Mech", "Note Acc", "Hopper 1",
                                                                    "Hopper 2"};

// Made without a parent; the form layout it is added to hands it to the page.
QLabel* valueLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Changes one bit and keeps the others: mask 5 with bit 1 on gives 7, and mask 5 with bit 0 off
// gives 4.
int withBit(int mask, int bit, bool on)
{
    return on ? mask | (1 << bit) : mask & ~(1 << bit);
}

} // namespace

QString outputGainKey(const QString& system)
{
    return QString::fromStdString(vorn::outputGainSetting(system.toStdString()));
}

int storedGainDb(const QString& system)
{
    return vorn::storedOutputGainDb(system.toStdString());
}

// The dialog binds to the same machine and lock as the caller's MachineCalls, and this happens
// before the body runs because the page builders already query the machine.
ConfigDialog::ConfigDialog(QWidget* parent, const MachineCalls& machine)
    : QDialog(parent), MachineCalls(machine.boundMachine(), machine.boundLock())
{
    setWindowTitle(QStringLiteral("Configuration"));
    setObjectName(QStringLiteral("PortSettingsDialog"));
    // Must be set before the pages are built: the game page shows it and the sound page looks up
    // the stored gain by it.
    system_ = QString::fromStdString(systemName());

    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PortPages"));
    tabs->addTab(gamePage(), QStringLiteral("Game"));
    tabs->addTab(dipPage(), QStringLiteral("DIP Switches"));
    tabs->addTab(soundPage(), QStringLiteral("Sound"));
    // Without this page the ccTalk box pointers and the timer stay null, which refreshCcTalk()
    // allows for.
    if (hasCcTalk())
        tabs->addTab(ccTalkPage(), QStringLiteral("ccTalk"));
    layout->addWidget(tabs);
    auto* note =
        new QLabel(QStringLiteral("Applying reboots the machine so the settings take effect."), this);
    note->setObjectName(QStringLiteral("PortNote"));
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("PortButtons"));
    QPushButton* applyButton = buttons->button(QDialogButtonBox::Apply);
    applyButton->setObjectName(QStringLiteral("PortApply"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("PortClose"));
    // A button with the Apply role emits neither accepted nor rejected from the button box, so its
    // own click is connected. Close arrives as rejected.
    connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QWidget* ConfigDialog::gamePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PortGamePage"));
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("System:"), valueLabel(system_));
    form->addRow(QStringLiteral("Game:"), valueLabel(QString::fromStdString(gameName())));
    form->addRow(QStringLiteral("Stake:"), valueLabel(QString::number(stakeIndex())));
    form->addRow(QStringLiteral("Jackpot:"), valueLabel(QString::number(jackpotIndex())));
    form->addRow(QStringLiteral("Percentage:"), valueLabel(QString::number(percentage())));
    // The attribute numbers are not consecutive (3 is not shown), so each row carries its own
    // index.
    static constexpr struct {
        const char* name;
        int index;
    } kAttributes[] = {
        {"Reel type", 0}, {"Hopper type", 1}, {"LED type", 2}, {"Extender type", 4}, {"Sound type", 5}};
    for (const auto& a : kAttributes)
        form->addRow(QLatin1String(a.name) + QLatin1Char(':'),
                     valueLabel(QString::number(gameAttribute(a.index))));
    return page;
}

QWidget* ConfigDialog::dipPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PortDipPage"));
    auto* grid = new QGridLayout(page);
    // Counts the groups placed, not the banks, so a skipped bank leaves no gap: with banks 1 and 3
    // read, they take rows 0 and 1.
    int row = 0;
    for (int bank = 1; bank <= 3; ++bank) {
        if (!readsDipBank(bank))
            continue;
        const int value = dipSwitchBank(bank);
        auto* group = new QGroupBox(QStringLiteral("DIP Switch %1").arg(bank), page);
        group->setObjectName(QStringLiteral("PortDipBank%1").arg(bank));
        auto* line = new QHBoxLayout(group);
        for (int s = 1; s <= 8; ++s) {
            auto* box = new QCheckBox(QString::number(s), group);
            box->setObjectName(QStringLiteral("PortDip%1_%2").arg(bank).arg(s));
            // Switch 1 is bit 0, so a bank value of 5 ticks switches 1 and 3. apply() packs the
            // bits in the same order.
            box->setChecked((value >> (s - 1)) & 1);
            line->addWidget(box);
            dipBoxes[static_cast<std::size_t>(bank - 1)][static_cast<std::size_t>(s - 1)] = box;
        }
        grid->addWidget(group, row++, 0);
    }
    if (row == 0) {
        auto* none = new QLabel(QStringLiteral("This board reads no DIP switches."), page);
        none->setObjectName(QStringLiteral("PortNoDips"));
        grid->addWidget(none, 0, 0);
    }
    // The stretch goes to the first row below the content, which is row 1 when only the label in
    // row 0 is there.
    grid->setRowStretch(row == 0 ? 1 : row, 1);
    return page;
}

QWidget* ConfigDialog::soundPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PortSoundPage"));
    auto* form = new QFormLayout(page);
    volumeType = new QSpinBox(page);
    volumeType->setObjectName(QStringLiteral("PortVolumeType"));
    volumeType->setRange(0, 2);
    // Qualified because the spin box member of the same name hides the inherited function.
    volumeType->setValue(MachineCalls::volumeType());
    form->addRow(QStringLiteral("Volume type (0=loud..2=off):"), volumeType);
    outputGain = new QSpinBox(page);
    outputGain->setObjectName(QStringLiteral("PortOutputGain"));
    // The range is set before the value, since a spin box starts at 0 to 99 and would clamp a
    // stored gain outside that.
    outputGain->setRange(vorn::kMinOutputGainDb, vorn::kMaxOutputGainDb);
    outputGain->setSuffix(QStringLiteral(" dB"));
    outputGain->setValue(storedGainDb(system_));
    // Connected after the stored value is set, so opening the dialog does not write the gain back.
    connect(outputGain, &QSpinBox::valueChanged, this, [this](int db) { gainChanged(db); });
    form->addRow(QStringLiteral("Output gain for %1 (port, 0 dB = ZOR):").arg(system_), outputGain);
    return page;
}

QWidget* ConfigDialog::ccTalkPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PortCcTalkPage"));
    auto* grid = new QGridLayout(page);
    // A negative DES mask means the machine offers no DES choice; the DES boxes are then disabled
    // for the life of the dialog.
    const bool desChoice = ccTalkDesMask() >= 0;
    for (int i = 0; i < kCcTalkDevices; ++i) {
        auto* group = new QGroupBox(QLatin1String(kDeviceNames[i]), page);
        group->setObjectName(QStringLiteral("PortDevice%1").arg(i));
        auto* line = new QHBoxLayout(group);
        auto* des = new QCheckBox(QStringLiteral("DES"), group);
        des->setObjectName(QStringLiteral("PortDes%1").arg(i));
        des->setEnabled(desChoice);
        auto* trusted = new QCheckBox(QStringLiteral("Trusted"), group);
        trusted->setObjectName(QStringLiteral("PortTrusted%1").arg(i));
        line->addWidget(des);
        line->addWidget(trusted);
        desBoxes[static_cast<std::size_t>(i)] = des;
        trustedBoxes[static_cast<std::size_t>(i)] = trusted;
        connect(des, &QCheckBox::toggled, this, [this, i](bool on) { desToggled(i, on); });
        connect(trusted, &QCheckBox::toggled, this, [this, i](bool on) { trustedToggled(i, on); });
        // Two devices to a row: device 2 lands in row 1, column 0. Four devices fill rows 0 and 1,
        // and the fixed rows 2 to 4 below depend on that.
        grid->addWidget(group, i / 2, i % 2);
    }
    auto* note =
        new QLabel(QStringLiteral("A device takes its DES / Trusted setting when the machine is next "
                                  "reset.\nTrusted clears itself once the device has handed its key "
                                  "to the game."),
                   page);
    grid->addWidget(note, 2, 0, 1, 2);
    autoPair = new QCheckBox(
        QStringLiteral(
            "Pair devices automatically when one is not paired (Trusted, boot with the door open)"),
        page);
    autoPair->setObjectName(QStringLiteral("PortAutoPair"));
    autoPair->setChecked(ccTalkAutoPair());
    connect(autoPair, &QCheckBox::toggled, this, [this](bool on) { setCcTalkAutoPair(on); });
    grid->addWidget(autoPair, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
    // Fills the boxes now instead of leaving them blank until the first timer tick. It needs both
    // box arrays filled.
    refreshCcTalk();
    ccTalkTimer = new QTimer(this);
    ccTalkTimer->setObjectName(QStringLiteral("PortCcTalkRefresh"));
    connect(ccTalkTimer, &QTimer::timeout, this, [this] { refreshCcTalk(); });
    ccTalkTimer->start(kRefreshMs);
    return page;
}

// Runs on every value change, including in-range values passed through while a number is being
// typed.
void ConfigDialog::gainChanged(int db)
{
    // The gain is the platform's, not the game's: stored at once for every game of the System,
    // and heard at once.
    vorn::storeOutputGainDb(system_.toStdString(), db);
    setOutputGain(vorn::outputGainFactor(db));
}

void ConfigDialog::desToggled(int device, bool on)
{
    const int mask = ccTalkDesMask();
    // Starts from the machine's current mask so the other devices keep their bits. A negative mask
    // is replaced by 0, because -1 already has every bit set and adding one would leave it at -1.
    setCcTalkDesMask(withBit(mask < 0 ? 0 : mask, device, on));
    // Updates whether Trusted can be clicked at once, without waiting for the next tick.
    refreshCcTalk();
}

void ConfigDialog::trustedToggled(int device, bool on)
{
    setCcTalkPairedMask(withBit(ccTalkPairedMask(), device, on));
}

void ConfigDialog::refreshCcTalk()
{
    const int des = ccTalkDesMask();
    const int paired = ccTalkPairedMask();
    for (int i = 0; i < kCcTalkDevices; ++i) {
        QCheckBox* desBox = desBoxes[static_cast<std::size_t>(i)];
        QCheckBox* trusted = trustedBoxes[static_cast<std::size_t>(i)];
        // The page fills both arrays in order, so the first null means there are no further boxes.
        if (!desBox || !trusted)
            break;
        // Without the blockers, setChecked() would fire the toggled handlers, writing polled
        // values back to the machine and, for DES, calling this method again.
        const QSignalBlocker quietDes(desBox);
        const QSignalBlocker quietTrusted(trusted);
        trusted->setChecked((paired >> i) & 1);
        // With no DES choice, Trusted does not depend on DES and stays available.
        if (des < 0) {
            desBox->setChecked(false);
            trusted->setEnabled(true);
            continue;
        }
        desBox->setChecked((des >> i) & 1);
        // Trusted can be changed only while DES is on. With a DES mask of 5, devices 0 and 2 have
        // it enabled and 1 and 3 have it greyed, still showing their paired bit.
        trusted->setEnabled(desBox->isChecked() && desBox->isEnabled());
    }
}

void ConfigDialog::apply()
{
    for (int bank = 1; bank <= 3; ++bank) {
        const auto& boxes = dipBoxes[static_cast<std::size_t>(bank - 1)];
        // dipPage() creates all eight boxes of a bank or none, so testing the first is enough. A
        // bank that is not read is never written.
        if (!boxes[0])
            continue;
        int value = 0;
        for (int s = 0; s < 8; ++s)
            if (boxes[static_cast<std::size_t>(s)]->isChecked())
                value |= 1 << s;
        setDipBank(bank, value);
    }
    setVolumeType(volumeType->value());
    // Called after the banks are set, so that the new values are the ones written.
    saveDipSwitches();
    // Set on every Apply, even when nothing changed, and not cleared here if the dialog is then
    // closed.
    resetOnClose = true;
}
