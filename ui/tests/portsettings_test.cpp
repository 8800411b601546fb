// The port settings dialog as the window runs it from its Extras menu: on the demo machine (an
// MPU4 board reading DIP banks 1 and 2) and on the test rig, which counts its resets.
#include "badgamefiles.h"
#include "windowfixture.h"

#include "base/files.h"
#include "machine/host/generalsettings.h"
#include "machine/host/settingsstore.h"
#include "machine/loader/loadgame.h"
#include "ui/tools/configdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace {

// Looks the item up by object name, so its menu text may change freely. The result is null when
// the window has no such item, which runDialog checks.
QAction* portSettingsItem(MainWindow& w)
{
    return w.findChild<QAction*>(QStringLiteral("PortSettings"));
}

// Runs the dialog from the menu item; steps acts on it once it is up, then it is closed with
// its Close button (unless steps closed it).
void runDialog(MainWindow& w, const std::function<void(ConfigDialog&)>& steps)
{
    bool ran = false;
    // The dialog is modal, so trigger() below returns only once it has closed. The steps are
    // therefore queued beforehand and run inside the dialog's own event loop.
    QTimer::singleShot(0, [&ran, steps] {
        auto* dialog = qobject_cast<ConfigDialog*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda; ran then stays false, and the check after
        // trigger() reports it too.
        ASSERT_NE(dialog, nullptr);
        ran = true;
        steps(*dialog);
        if (dialog->isVisible())
            dialog->findChild<QPushButton*>(QStringLiteral("PortClose"))->click();
    });
    QAction* item = portSettingsItem(w);
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_TRUE(ran);
}

// A name that matches no tab leaves the current page in place without a failure. The events are
// run afterwards so that the new page is up before its controls are used.
void showPage(ConfigDialog& d, const QString& name)
{
    auto* tabs = d.findChild<QTabWidget*>(QStringLiteral("PortPages"));
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->tabText(i) == name)
            tabs->setCurrentIndex(i);
    QCoreApplication::processEvents();
}

void clickApply(ConfigDialog& d)
{
    d.findChild<QPushButton*>(QStringLiteral("PortApply"))->click();
}

std::string fileText(const QString& path)
{
    std::string text;
    vorn::readWholeFile(path.toStdString(), text);
    return text;
}

// The gain lives in the settings store and outlasts a test, so the test that sets it calls this
// both before and after.
void forgetGain(const char* system)
{
    vorn::openSettings()->remove(QString::fromStdString(vorn::outputGainSetting(system)));
}

// Runs the window on its own copy of the demo, or on the game file given. The copy and the message
// boxes are declared before the window because its constructor uses both, and they are destroyed
// after it.
struct DemoWindow {
    badgames::DemoCopy demo;
    windowtest::Boxes boxes;
    std::unique_ptr<MainWindow> window;
    explicit DemoWindow(const QString& game = {})
    {
        // The window loads the game while it is being built, so the loader has to be installed
        // first.
        installGameLoader();
        window = std::make_unique<MainWindow>((game.isEmpty() ? demo.game : game).toLocal8Bit().constData(),
                                              nullptr, boxes.neighbours());
        EXPECT_TRUE(window->mainCabinet->gameLoaded) << defaultMachine().lastLoadError();
    }
    ~DemoWindow()
    {
        // The window goes before the game it shows is closed. The demo's files are members, so
        // they last until both are done.
        window.reset();
        defaultMachine().closeGame();
    }
};

} // namespace

TEST(PortSettings, DemoBoardsBanksAreShownAndApplyRewritesOnlyTheirLines)
{
    badgames::DemoCopy files;
    // The demo's lines with a DIP line of bank 2 among them and a line of its own kind.
    const QString game = files.path(QStringLiteral("dips.gam"));
    std::string text = fileText(files.game);
    text += "DIP 2 00000011\nNote kept as it is  \n";
    vorn::writeFileAtomic(game.toStdString(), text);
    DemoWindow dw(game);
    MainWindow& w = *dw.window;
    // The leftmost digit is switch 1 and the lowest bit. 00000011 sets switches 7 and 8, which are
    // bits 6 and 7: 0x40 + 0x80 = 0xC0.
    EXPECT_EQ(defaultMachine().dipSwitchBank(2), 0xC0) << "the game file's bank";

    runDialog(w, [](ConfigDialog& d) {
        showPage(d, QStringLiteral("DIP Switches"));
        // The first index is the bank less one. The board reads banks 1 and 2, so there are no
        // boxes for bank 3.
        EXPECT_NE(d.dipBoxes[0][0], nullptr);
        EXPECT_NE(d.dipBoxes[1][0], nullptr);
        EXPECT_EQ(d.dipBoxes[2][0], nullptr);
        EXPECT_TRUE(d.findChild<QCheckBox*>(QStringLiteral("PortDip2_7"))->isChecked());
        // Ticking switch 3 of bank 1 sets bit 2, giving 0x04. Clicking switch 8 of bank 2 clears
        // it, which takes 0xC0 to 0x40.
        d.findChild<QCheckBox*>(QStringLiteral("PortDip1_3"))->click();
        d.findChild<QCheckBox*>(QStringLiteral("PortDip2_8"))->click();
        clickApply(d);
    });
    EXPECT_EQ(defaultMachine().dipSwitchBank(1), 0x04);
    EXPECT_EQ(defaultMachine().dipSwitchBank(2), 0x40);
    // Bank 1's line goes in after the System line; bank 2's is replaced where it was.
    std::string expected = fileText(files.game);
    const std::size_t system = expected.find("System MPU4") + std::string("System MPU4").size();
    const std::size_t lineEnd = expected.find_first_of("\r\n", system);
    // The new line has to end as the System line does, so the line end is read from the file and
    // not assumed.
    const std::string newline = expected.compare(lineEnd, 2, "\r\n") == 0 ? "\r\n" : "\n";
    expected.insert(lineEnd + newline.size(), "DIP 1 00100000" + newline);
    // The replaced line keeps its place before the note, and the note keeps its trailing blanks.
    expected += "DIP 2 00000010\nNote kept as it is  \n";
    EXPECT_EQ(fileText(game), expected);
}

TEST(PortSettings, ApplyTwiceResetsOnceAndCloseWithoutApplyNotAtAll)
{
    struct Case {
        const char* name;
        int applies;
        int resets;
    };
    // The second Apply finds nothing changed since the first, so two applies still give one reset.
    const Case cases[] = {{"close without apply", 0, 0}, {"apply once", 1, 1}, {"apply twice", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowtest::RigWindow rw;
        MainWindow& w = *rw.window;
        ASSERT_NE(rw.rig(), nullptr);
        // Loading may already have reset the machine, so only the difference is compared.
        const int before = rw.rig()->resets;
        runDialog(w, [&c](ConfigDialog& d) {
            showPage(d, QStringLiteral("Sound"));
            d.volumeType->setValue(2);
            for (int i = 0; i < c.applies; ++i)
                clickApply(d);
            EXPECT_TRUE(d.isVisible()) << "Apply leaves the dialog open";
        });
        EXPECT_EQ(rw.rig()->resets - before, c.resets);
        EXPECT_EQ(defaultMachine().volumeType(), c.applies > 0 ? 2 : 0);
    }
}

TEST(PortSettings, CloseWithoutApplyLeavesTheDemosBanks)
{
    DemoWindow dw;
    MainWindow& w = *dw.window;
    const std::string before = fileText(dw.demo.game);
    runDialog(w, [](ConfigDialog& d) {
        showPage(d, QStringLiteral("DIP Switches"));
        // All eight switches are clicked, so a change that leaked out without Apply would show in
        // the bank or in the file.
        for (int s = 1; s <= 8; ++s)
            d.findChild<QCheckBox*>(QStringLiteral("PortDip1_%1").arg(s))->click();
    });
    EXPECT_EQ(defaultMachine().dipSwitchBank(1), 0);
    EXPECT_EQ(fileText(dw.demo.game), before);
}

TEST(PortSettings, GainOfThePlatformIsStoredHeardAndTakenAtTheNextLoad)
{
    forgetGain("MPU4");
    DemoWindow dw;
    MainWindow& w = *dw.window;
    EXPECT_FLOAT_EQ(defaultMachine().audio.outputGain, 1.0f) << "no stored gain: 0 dB";
    runDialog(w, [](ConfigDialog& d) {
        showPage(d, QStringLiteral("Sound"));
        EXPECT_EQ(d.outputGain->value(), 0);
        d.outputGain->setValue(6);
        // 6 dB is a factor of 10 to the power 6 / 20, about 1.9953. Apply has not been pressed, so
        // the slider must act by itself.
        EXPECT_NEAR(defaultMachine().audio.outputGain, 1.9953f, 1e-3f) << "heard at once";
    });
    std::string stored;
    ASSERT_TRUE(vorn::settingsGet("outputGainDb/MPU4", stored));
    EXPECT_EQ(stored, "6");
    runDialog(w, [](ConfigDialog& d) { EXPECT_EQ(d.outputGain->value(), 6) << "shown again"; });

    // The next load of a game of the platform takes it; a game of another platform has its own.
    defaultMachine().setOutputGain(1.0f);
    ASSERT_TRUE(w.mainCabinet->loadGame(dw.demo.game.toLocal8Bit().constData(), true));
    EXPECT_NEAR(defaultMachine().audio.outputGain, 1.9953f, 1e-3f);
    {
        // Nothing is stored for the rig's platform, so it must fall back to 0 dB and not keep the
        // factor of the game before it.
        rigtest::RigGame rig;
        ASSERT_TRUE(w.mainCabinet->loadGame(rig.game, true));
        EXPECT_FLOAT_EQ(defaultMachine().audio.outputGain, 1.0f);
    }
    forgetGain("MPU4");
}
