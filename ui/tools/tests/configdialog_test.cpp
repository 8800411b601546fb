// The port settings dialog driven through its own widgets on machines of their own: a machine
// of an in-process set (with its lock) that runs an MPU4 game file, one whose board reads no DIP
// switch, one with a ccTalk bus, and the default machine.
#include "ui/tools/configdialog.h"

#include "gamemachine.h"

#include "base/testsupport/tempdir.h"
#include "devices/cctalk.h"
#include "machine/host/generalsettings.h"
#include "machine/host/machineapi.h"
#include "machine/host/machinecontext.h"
#include "machine/host/settingsstore.h"
#include "machine/host/ticketmutex.h"
#include "machine/loader/loadgame.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps line ends as they are in the file, so the checks compare exact bytes. A file
// that can't be opened gives an empty string and no failure of its own.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using Machine = toolstest::GameMachine;

// A dialog without the tab widget gives an empty list, since the loop condition tests the pointer
// before it counts; the caller's comparison then fails instead of the test crashing.
QStringList tabNames(const ConfigDialog& d)
{
    QStringList names;
    auto* tabs = d.findChild<QTabWidget*>(QStringLiteral("PortPages"));
    for (int i = 0; tabs && i < tabs->count(); ++i)
        names << tabs->tabText(i);
    return names;
}

// A user's click on a button or box (as a click, whatever the clicks before it).
void press(QAbstractButton* button)
{
    // An ASSERT leaves only this helper, and the calling test runs on. A missed click therefore
    // shows up twice: here, and in the checks that follow it.
    ASSERT_NE(button, nullptr);
    // QAbstractButton::click() silently does nothing on a disabled button, so this check turns
    // that into a failure. isVisible() is also false while a parent is hidden, which is why tests
    // call showPage() before they press a box.
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    button->click();
}

// Shows the dialog on one of its pages: only a page on show takes clicks.
void showPage(ConfigDialog& d, const QString& name)
{
    // The dialog must be on show first: press() asks for visible boxes, and a box on the current
    // page is not visible until its window is. An unknown page name leaves the current tab as it
    // was.
    d.show();
    auto* tabs = d.findChild<QTabWidget*>(QStringLiteral("PortPages"));
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->tabText(i) == name)
            tabs->setCurrentIndex(i);
    // The page lays its boxes out on the next turn of the event loop.
    QCoreApplication::processEvents();
}

void clickApply(ConfigDialog& d)
{
    auto* apply = d.findChild<QPushButton*>(QStringLiteral("PortApply"));
    ASSERT_NE(apply, nullptr);
    press(apply);
}

// Removes the stored gain when the test ends, also when a failed ASSERT ends it early. The tests
// declare it first, so it is destroyed last, after the dialogs and the machine that could still
// use the setting.
struct RemoveGain {
    const char* system;
    ~RemoveGain() { vorn::openSettings()->remove(QString::fromStdString(vorn::outputGainSetting(system))); }
};

} // namespace

// Builds the dialog twice for the same system, once with a bus and once without, so the ccTalk
// page, its timer and its DES boxes can depend on nothing but the bus pointer.
TEST(PortSettings, PagesFollowTheMachine)
{
    struct Case {
        const char* system;
        bool ccTalk;
        QStringList tabs;
    };
    const Case cases[] = {
        {"MPU4", false, {"Game", "DIP Switches", "Sound"}},
        {"MPU4", true, {"Game", "DIP Switches", "Sound", "ccTalk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ccTalk);
        Machine m(c.system, "System MPU4\n");
        Z20CcTalkBus bus;
        // The bus is attached before the dialog is built, because the checks read the pages
        // straight after construction, with no refresh between.
        if (c.ccTalk)
            m.host().ccTalkBus = &bus;
        ConfigDialog d(nullptr, m.calls);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configuration"));
        EXPECT_EQ(tabNames(d), c.tabs);
        EXPECT_EQ(d.ccTalkTimer != nullptr, c.ccTalk);
        EXPECT_EQ(d.desBoxes[0] != nullptr, c.ccTalk);
        // The bus is declared after the machine and so is destroyed before it. Clearing the
        // pointer keeps the machine from holding a dead bus while it is torn down.
        m.host().ccTalkBus = nullptr;
    }
}

// The game file says stake 2 and jackpot 4, but the host is then set to 3 and 5. The expected rows
// carry 3 and 5, so the page has to read the running machine and not the file's text.
TEST(PortSettings, GamePageShowsTheMachinesSettings)
{
    Machine m("MPU4", "System MPU4\nGame Demo\nStake 2\nJackpot 4\n");
    m.host().gameName_ = "Demo";
    m.host().setStake(3);
    m.host().setJackpot(5);
    m.host().setPercentage(2);
    MachineConfig& c = loaderState(m.host()).config;
    c.reelType = 1, c.hopperType = 2, c.ledType = 3, c.extenderType = 4, c.soundType = 5;
    ConfigDialog d(nullptr, m.calls);
    QStringList rows;
    auto* page = d.findChild<QWidget*>(QStringLiteral("PortGamePage"));
    ASSERT_NE(page, nullptr);
    auto* form = qobject_cast<QFormLayout*>(page->layout());
    ASSERT_NE(form, nullptr);
    // Rows are joined as label and value in form order, so the one list comparison below checks
    // the texts, the values, the order and the number of rows together.
    for (int r = 0; r < form->rowCount(); ++r) {
        auto* label = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget());
        auto* value = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::FieldRole)->widget());
        rows << label->text() + QLatin1Char(' ') + value->text();
    }
    EXPECT_EQ(rows, (QStringList{"System: MPU4", "Game: Demo", "Stake: 3", "Jackpot: 5", "Percentage: 2",
                                 "Reel type: 1", "Hopper type: 2", "LED type: 3", "Extender type: 4",
                                 "Sound type: 5"}));
}

// The file starts with a line for bank 2 and none for bank 1. Apply has to put the missing line in
// before the present one, rewrite that one, and leave the ROM and Layout lines where they are.
TEST(PortSettings, DipBanksTheBoardReadsAreShownAndApplied)
{
    const std::string before = "Game Demo\nSystem MPU4\nDIP 2 01000000\nROM a.bin\nLayout a.kpw\n";
    Machine m("MPU4", before);
    m.host().setDipBank(1, 0x05);
    m.host().setDipBank(2, 0x02);
    m.host().setDipBank(3, 0x77); // the board does not read it
    ConfigDialog d(nullptr, m.calls);
    showPage(d, QStringLiteral("DIP Switches"));

    auto* grid = qobject_cast<QGridLayout*>(d.findChild<QWidget*>(QStringLiteral("PortDipPage"))->layout());
    ASSERT_NE(grid, nullptr);
    auto* bank1 = d.findChild<QGroupBox*>(QStringLiteral("PortDipBank1"));
    auto* bank2 = d.findChild<QGroupBox*>(QStringLiteral("PortDipBank2"));
    ASSERT_TRUE(bank1 && bank2);
    EXPECT_EQ(bank1->title(), QStringLiteral("DIP Switch 1"));
    EXPECT_EQ(bank2->title(), QStringLiteral("DIP Switch 2"));
    int row = -1, column = 0, span = 0;
    // Both span results go into the same variable because only the row matters here: one bank
    // below the other.
    grid->getItemPosition(grid->indexOf(bank1), &row, &column, &span, &span);
    EXPECT_EQ(row, 0);
    grid->getItemPosition(grid->indexOf(bank2), &row, &column, &span, &span);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(d.findChild<QGroupBox*>(QStringLiteral("PortDipBank3")), nullptr);
    EXPECT_EQ(d.findChild<QCheckBox*>(QStringLiteral("PortDip3_1")), nullptr);
    // The array counts from 0 while the object names count from 1, so index 2 is bank 3, the one
    // without boxes.
    EXPECT_EQ(d.dipBoxes[2][0], nullptr);
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("PortNoDips")), nullptr);

    // The boxes show the banks bit by bit, switch 1 the lowest bit.
    QString shown;
    // Bank 1 holds 0x05, switches 1 and 3, and gives 10100000; bank 2 holds 0x02, switch 2, and
    // gives 01000000. Joined they make the sixteen digits expected below.
    for (int b = 1; b <= 2; ++b)
        for (int s = 1; s <= 8; ++s)
            shown += d.findChild<QCheckBox*>(QStringLiteral("PortDip%1_%2").arg(b).arg(s))->isChecked() ? '1'
                                                                                                        : '0';
    EXPECT_EQ(shown, QStringLiteral("1010000001000000"));

    // Ticking changes nothing on the machine until Apply.
    press(d.findChild<QCheckBox*>(QStringLiteral("PortDip1_8")));
    // Switch 8 adds 0x80 to bank 1, so 0x05 becomes 0x85; switch 2 was on, so this click takes
    // bank 2 from 0x02 to 0. Both directions of a tick are covered.
    press(d.findChild<QCheckBox*>(QStringLiteral("PortDip2_2")));
    EXPECT_EQ(m.host().dipSwitchBank(1), 0x05);
    EXPECT_EQ(readText(m.path), before);

    clickApply(d);
    EXPECT_EQ(m.host().dipSwitchBank(1), 0x85);
    EXPECT_EQ(m.host().dipSwitchBank(2), 0x00);
    EXPECT_EQ(m.host().dipSwitchBank(3), 0x77) << "a bank without boxes is left alone";
    EXPECT_TRUE(d.resetOnClose);
    EXPECT_TRUE(d.isVisible() || !d.isHidden()) << "the dialog stays open";
    EXPECT_EQ(readText(m.path),
              "Game Demo\nSystem MPU4\nDIP 1 10100001\nDIP 2 00000000\nROM a.bin\nLayout a.kpw\n");
}

// Apply does more than store switches: with no DIP box on the page it must still pass the volume
// type on, write the file and ask for the reset on close.
TEST(PortSettings, BoardWithoutDipSwitchesStillAppliesTheRest)
{
    Machine m("TESTRIG", "System TESTRIG\nROM a.bin\n");
    ConfigDialog d(nullptr, m.calls);
    showPage(d, QStringLiteral("DIP Switches"));
    auto* none = d.findChild<QLabel*>(QStringLiteral("PortNoDips"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), QStringLiteral("This board reads no DIP switches."));
    EXPECT_TRUE(d.findChildren<QGroupBox*>(QRegularExpression(QStringLiteral("^PortDipBank"))).isEmpty());
    for (const auto& bank : d.dipBoxes)
        for (QCheckBox* box : bank)
            EXPECT_EQ(box, nullptr);

    // The spin box is set without going to the Sound page, because setValue() works on a hidden
    // widget; only the clicks need the page on show.
    d.volumeType->setValue(1);
    EXPECT_EQ(m.host().volumeType(), 0) << "the volume type waits for Apply";
    clickApply(d);
    EXPECT_EQ(m.host().volumeType(), 1);
    EXPECT_TRUE(d.resetOnClose);
    // The lines of the banks the file lacks are added all the same, with no switch on.
    EXPECT_EQ(readText(m.path), "System TESTRIG\nDIP 1 00000000\nDIP 2 00000000\nROM a.bin\nVolume 1\n");
}

// Changes one value on each of two pages and then leaves by Close. Machine, file and reset flag
// must all be as before, so neither widget may write through on its own.
TEST(PortSettings, CloseWithoutApplyChangesNothing)
{
    const std::string before = "System MPU4\nDIP 1 00000000\nDIP 2 00000000\n";
    Machine m("MPU4", before);
    ConfigDialog d(nullptr, m.calls);
    showPage(d, QStringLiteral("DIP Switches"));
    press(d.findChild<QCheckBox*>(QStringLiteral("PortDip1_1")));
    // Proves that the click really ticked the box; otherwise the unchanged bank below would show
    // nothing.
    ASSERT_TRUE(d.dipBoxes[0][0]->isChecked());
    d.volumeType->setValue(2);
    press(d.findChild<QPushButton*>(QStringLiteral("PortClose")));
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.resetOnClose);
    EXPECT_EQ(m.host().dipSwitchBank(1), 0);
    EXPECT_EQ(m.host().volumeType(), 0);
    EXPECT_EQ(readText(m.path), before);
}

TEST(PortSettings, GainIsStoredForTheSystemAndHeardAtOnce)
{
    const RemoveGain cleanup{"MPU4"};
    // A gain left in the settings by an earlier run would break the 0 dB check, so the key is
    // removed before the first dialog is built.
    vorn::openSettings()->remove(QStringLiteral("outputGainDb/MPU4"));
    Machine m("MPU4", "System MPU4\n");
    {
        ConfigDialog d(nullptr, m.calls);
        EXPECT_EQ(d.outputGain->value(), 0) << "no stored gain reads 0 dB";
        EXPECT_EQ(d.outputGain->minimum(), -24);
        EXPECT_EQ(d.outputGain->maximum(), 48);
        EXPECT_EQ(d.outputGain->suffix(), QStringLiteral(" dB"));
        // No Apply follows: setting the value must store it and change the machine's audio in the
        // same call. The factor is 10^(6/20) = 1.9953.
        d.outputGain->setValue(6);
        std::string stored;
        ASSERT_TRUE(vorn::settingsGet("outputGainDb/MPU4", stored));
        EXPECT_EQ(stored, "6");
        EXPECT_NEAR(m.host().audio.outputGain, 1.9953f, 1e-3f);
        EXPECT_FALSE(d.resetOnClose) << "the gain needs no Apply";
    }
    // A new dialog reads the gain back from the settings, so the value outlives the dialog that
    // set it.
    ConfigDialog again(nullptr, m.calls);
    EXPECT_EQ(again.outputGain->value(), 6);
    ASSERT_TRUE(vorn::settingsSet("outputGainDb/MPU4", "loud"));
    ConfigDialog broken(nullptr, m.calls);
    EXPECT_EQ(broken.outputGain->value(), 0) << "a gain that is no number reads 0 dB";
}

// Uses the machine shared by the whole process, so its system name and gain are put back at the
// end. The made-up system name keeps the stored key apart from that of a real system.
TEST(PortSettings, GainOfTheDefaultMachine)
{
    const RemoveGain cleanup{"PORTTESTSYS"};
    installGameLoader();
    MachineHost& h = defaultMachine();
    const std::string system = h.systemName_;
    h.systemName_ = "PORTTESTSYS";
    // Overrides nothing: with the plain base calls the dialog works on the default machine, as the
    // gain check on h below shows.
    struct Calls final : MachineCalls {
    } calls;
    {
        ConfigDialog d(nullptr, calls);
        d.outputGain->setValue(-6);
        // 10^(-6/20) = 0.5012, so a negative value makes the output quieter.
        EXPECT_NEAR(h.audio.outputGain, 0.5012f, 1e-3f);
        EXPECT_EQ(vorn::storedOutputGainDb("PORTTESTSYS"), -6);
    }
    h.systemName_ = system;
    h.setOutputGain(1.0f);
}

TEST(PortSettings, CcTalkFlagsReachTheMachineAtOnce)
{
    Machine m("MPU4", "System MPU4\n");
    Z20CcTalkBus bus;
    MachineHost& h = m.host();
    h.ccTalkBus = &bus;
    // Bit i belongs to device i. Here devices 0 and 2 have DES on, and devices 0 and 1 are
    // trusted.
    h.ccTalkDes = 0b0101;
    bus.trustedMask = 0b0011;
    h.setCcTalkAutoPair(true);
    {
        ConfigDialog d(nullptr, m.calls);
        showPage(d, QStringLiteral("ccTalk"));
        ASSERT_NE(d.desBoxes[3], nullptr);
        // Each group of three digits is DES ticked, Trusted ticked, Trusted enabled. Device 1
        // gives 010: its trusted bit is shown, but the box can't be changed while DES is off.
        QString shown;
        for (int i = 0; i < 4; ++i)
            shown += QStringLiteral("%1%2%3 ")
                         .arg(d.desBoxes[i]->isChecked())
                         .arg(d.trustedBoxes[i]->isChecked())
                         .arg(d.trustedBoxes[i]->isEnabled());
        EXPECT_EQ(shown, QStringLiteral("111 010 101 000 "));
        EXPECT_EQ(d.findChild<QGroupBox*>(QStringLiteral("PortDevice1"))->title(),
                  QStringLiteral("Note Acc"));
        EXPECT_TRUE(d.autoPair->isChecked());

        // DES off disables Trusted at once.
        press(d.desBoxes[0]);
        EXPECT_EQ(h.ccTalkDes, 0b0100u);
        // Only the enabled state changes. The box keeps its tick and the bus keeps bit 0, which is
        // why the mask checks below still have that bit set.
        EXPECT_FALSE(d.trustedBoxes[0]->isEnabled());
        press(d.desBoxes[1]);
        EXPECT_EQ(h.ccTalkDes, 0b0110u);
        EXPECT_TRUE(d.trustedBoxes[1]->isEnabled());
        press(d.trustedBoxes[1]);
        EXPECT_EQ(bus.trustedMask, 0b0001u);
        press(d.trustedBoxes[1]);
        EXPECT_EQ(bus.trustedMask, 0b0011u);
        press(d.autoPair);
        EXPECT_FALSE(h.ccTalkAutoPair());
        EXPECT_FALSE(d.resetOnClose);

        // The machine clears a paired bit itself; the next refresh shows it.
        bus.trustedMask = 0;
        EXPECT_TRUE(d.trustedBoxes[0]->isChecked());
        ASSERT_NE(d.ccTalkTimer, nullptr);
        EXPECT_EQ(d.ccTalkTimer->interval(), 100);
        EXPECT_TRUE(d.ccTalkTimer->isActive());
        // Fires the timer's signal directly, so the refresh has run when the call returns and the
        // test needn't wait out the 100 ms.
        ASSERT_TRUE(QMetaObject::invokeMethod(d.ccTalkTimer, "timeout", Qt::DirectConnection));
        EXPECT_FALSE(d.trustedBoxes[0]->isChecked());
        EXPECT_EQ(bus.trustedMask, 0u) << "showing the machine's mask writes nothing back";
    }
    h.ccTalkBus = nullptr;
}

// Read as a signed number this mask is -1. Although every bit is set, no DES box may look ticked,
// and Trusted must stay usable because there is no DES choice for it to depend on.
TEST(PortSettings, NegativeDesMaskDisablesEveryDesBox)
{
    Machine m("MPU4", "System MPU4\n");
    Z20CcTalkBus bus;
    MachineHost& h = m.host();
    h.ccTalkBus = &bus;
    h.ccTalkDes = 0xFFFFFFFFu; // the devices have no DES choice
    bus.trustedMask = 0b1010;
    {
        ConfigDialog d(nullptr, m.calls);
        showPage(d, QStringLiteral("ccTalk"));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(d.desBoxes[i]->isEnabled());
            EXPECT_FALSE(d.desBoxes[i]->isChecked());
            EXPECT_TRUE(d.trustedBoxes[i]->isEnabled());
            EXPECT_EQ(d.trustedBoxes[i]->isChecked(), i == 1 || i == 3);
        }
        // Sets bit 0 beside the bits 1 and 3 already there, 0b1010 to 0b1011, so a click changes
        // its own device only.
        press(d.trustedBoxes[0]);
        EXPECT_EQ(bus.trustedMask, 0b1011u);
    }
    h.ccTalkBus = nullptr;
}
