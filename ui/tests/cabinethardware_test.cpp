// The main window's cabinet hardware: started with the window on a recorded board, configured
// from the layout's assignment tags, reached by the machine's lamps and by the window's keys.
#include "base/errorlog.h"
#include "devices/cabinethooks.h"
#include "forms/form.h"
#include "hardware/pacio.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/cabinetslots.h"
#include "ui/tools/configform.h"
#include "windowfixture.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

namespace {

void hwAppendLe32(tamb::Bytes& b, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
}

// The rig's front with one assignment in its header: output 3 follows lamp 5; output 4 is the
// hopper motor of hopper 1 (two coins per emulated coin).
tamb::Layout hwLayout()
{
    tamb::Layout l = rigtest::standardLayout();
    tamb::Bytes entries;
    for (std::int32_t v : {3, 1, 6, 0, 4, 4, 3, 0})
        hwAppendLe32(entries, v);
    l.setHeaderBytes(147, entries);
    return l;
}

struct HardwareWindow {
    // The machine runs on the window's clock, so it changes no lamp while a test drives them.
    testsupport::ScopedEnv env;
    std::shared_ptr<FakeBoardWriter> writer = std::make_shared<FakeBoardWriter>();
    rigtest::RigGame game;
    windowtest::Boxes boxes;
    std::unique_ptr<MainWindow> window;
    PacIo* pac = nullptr;

    explicit HardwareWindow(const tamb::Layout& layout = rigtest::standardLayout(), WindowNeighbours n = {})
        : game("hw.kpw", true, layout)
    {
        env.set("TAMB_DETERMINISTIC", "1");
        // Copies of the test binary may run beside this one.
        pacRunningCopies = [] { return 1; };
        pacBoardDiscovery = [this](PacIo& p) {
            p.removeBoards();
            return p.installBoard(1, 0, 1, writer) + 1;
        };
        if (!n.warningBox)
            n.warningBox = boxes.neighbours().warningBox;
        window = std::make_unique<MainWindow>(game.game.c_str(), nullptr, std::move(n));
        EXPECT_TRUE(window->mainCabinet->gameLoaded) << defaultMachine().lastLoadError();
        pac = window->cabinetHardware();
    }
    ~HardwareWindow()
    {
        window.reset();
        defaultMachine().closeGame();
        pacBoardDiscovery = nullptr;
        pacRunningCopies = nullptr;
        clearCabinetHooks();
    }
    bool key(QEvent::Type type, Qt::Key k)
    {
        QKeyEvent e(type, k, Qt::NoModifier);
        return type == QEvent::KeyPress ? window->handleKeyPress(&e) : window->handleKeyRelease(&e);
    }
};

} // namespace

TEST(CabinetHardwareWindow, StartsWithTheWindowAndInstallsTheHooks)
{
    HardwareWindow h;
    ASSERT_NE(h.pac, nullptr);
    EXPECT_EQ(pacIo.load(), h.pac);
    EXPECT_NE(cabinetLampMapped.load(), nullptr);
    EXPECT_NE(cabinetSetLed.load(), nullptr);
    EXPECT_NE(hopperOpticHook.load(), nullptr);
    EXPECT_EQ(h.pac->boardCount(), 1);
    EXPECT_TRUE(h.pac->gameLoaded);
    EXPECT_TRUE(h.pac->displayClock);
    EXPECT_EQ(h.pac->displayBrightness, 7);
}

TEST(CabinetHardwareWindow, LayoutAssignmentsDriveTheBoard)
{
    HardwareWindow h(hwLayout());
    ASSERT_EQ(h.pac->entryCount(), 2);
    // A load configures again from the same tags.
    h.pac->resetEntries(true);
    h.pac->rebuildOutputMap();
    EXPECT_FALSE(h.pac->lampMapped(5));
    ASSERT_TRUE(h.window->loadGameFile(h.game.game, false));
    ASSERT_EQ(h.pac->entryCount(), 2);
    EXPECT_TRUE(h.pac->lampMapped(5));
    // The poll runs here, not on the worker: the test decides when.
    h.pac->stop();
    // The lamp model sends changes only: start from a lamp that is off, whatever the game's
    // restored state left.
    rigtest::rig().setLamp(5, false);
    h.pac->pollOnce();
    rigtest::rig().setLamp(5, true);
    h.pac->pollOnce();
    EXPECT_EQ(h.writer->lastState(0, 0) & (1 << 2), 1 << 2);
    rigtest::rig().setLamp(5, false);
    h.pac->pollOnce();
    EXPECT_EQ(h.writer->lastState(0, 0) & (1 << 2), 0);
}

TEST(CabinetHardwareWindow, HopperKeysAreTakenAndReleasingRRefills)
{
    HardwareWindow h(hwLayout());
    h.pac->stop();
    h.pac->hopperCoin(0, true); // two coins owed
    h.pac->pollOnce();          // motor on
    EXPECT_TRUE(h.key(QEvent::KeyPress, Qt::Key_BracketLeft)) << "the opto key is consumed";
    EXPECT_TRUE(h.key(QEvent::KeyPress, Qt::Key_BracketLeft));
    EXPECT_TRUE(h.key(QEvent::KeyRelease, Qt::Key_BracketLeft));
    h.pac->pollOnce();
    EXPECT_EQ(h.pac->group(0, 0).slots[0].toPay, 1) << "a held key counts one coin";
    for (int i = 0; i < 1000; ++i)
        h.pac->pollOnce();
    ASSERT_EQ(h.pac->group(0, 0).slots[0].empty, 1);
    h.key(QEvent::KeyRelease, Qt::Key_R);
    EXPECT_EQ(h.pac->group(0, 0).slots[0].empty, 0);
}

TEST(CabinetHardwareWindow, LogLinesReachTheDataWindowOnItsThread)
{
    std::vector<std::pair<int, std::string>> lines;
    HardwareWindow h;
    h.window->neighbours.dataWindowLog = [&](int category, const std::string& text) {
        lines.emplace_back(category, text);
    };
    h.pac->addEntry([] {
        PacAssignment e;
        e.output = 1;
        e.kind = int(PacKind::Hopper1);
        e.value = 2;
        return e;
    }());
    h.pac->rebuildOutputMap();
    std::thread worker([&] { h.pac->hopperCoin(0, true); });
    worker.join();
    EXPECT_TRUE(lines.empty()) << "delivered queued, not on the reporting thread";
    windowtest::settle();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].first, 176);
    EXPECT_EQ(lines[0].second, "Hopper 1 Add Coin(s) 1 To Pay 1 Empty 0");
}

TEST(CabinetHardwareWindow, ErrorBoxIsQueuedAndStopDoesNotWaitForIt)
{
    HardwareWindow h;
    // Stopped before the output is added: a poll still running when stop is asked would send the
    // output before the writes fail, and the failing writes would then have nothing to send.
    h.pac->stop();
    PacAssignment e;
    e.output = 1;
    e.kind = int(PacKind::AlwaysOn);
    h.pac->addEntry(e);
    h.pac->rebuildOutputMap();
    h.writer->setFailWrites(true, "PacSetLEDStates failed");
    const uint64_t before = h.pac->pollCount();
    h.pac->startWorker();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (h.pac->pollCount() < before + 5 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The worker went on polling while the box waited to be shown.
    EXPECT_GE(h.pac->pollCount(), before + 5);
    h.writer->setFailWrites(false);
    const auto t0 = std::chrono::steady_clock::now();
    h.pac->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    windowtest::settle();
    int boxes = 0;
    for (QMessageBox* box : h.window->findChildren<QMessageBox*>(QStringLiteral("cabinetHardwareError"))) {
        ++boxes;
        EXPECT_EQ(box->text(), QStringLiteral("PacSetLEDStates failed"));
        box->close();
    }
    EXPECT_EQ(boxes, 1) << "one box per failing board";
    windowtest::settle();
}

TEST(CabinetHardwareWindow, ButtonLampLookup)
{
    HardwareWindow h;
    ButtonSlot b;
    b.shortcut = 65;
    b.lamps = {12, 13};
    h.window->mainCabinet->buttonSlots.push_back(b);
    int l1 = -1, l2 = -1;
    EXPECT_TRUE(h.window->pacButtonLamps(65, l1, l2));
    EXPECT_EQ(l1, 12);
    EXPECT_EQ(l2, 13);
    EXPECT_FALSE(h.window->pacButtonLamps(66, l1, l2));
    PacAssignment e;
    e.output = 2;
    e.key = 65;
    h.pac->addEntry(e);
    EXPECT_TRUE(h.pac->assignButtonLamps(
        [&](uint16_t key, int& a, int& c) { return h.window->pacButtonLamps(key, a, c); }));
    EXPECT_EQ(h.pac->outputEntry(0).kind, int(PacKind::Lamp));
    EXPECT_EQ(h.pac->outputEntry(0).value, 13);
    EXPECT_EQ(h.pac->outputEntry(0).value2, 14);
}

TEST(CabinetHardwareWindow, ScreenshotRunsInstallTheHooksAndStartNothing)
{
    testsupport::ScopedEnv env;
    env.set("TAMB_SHOT", "1");
    bool discovered = false;
    pacRunningCopies = [] { return 1; };
    pacBoardDiscovery = [&](PacIo&) {
        discovered = true;
        return 0;
    };
    {
        rigtest::RigGame game;
        windowtest::Boxes boxes;
        MainWindow w(game.game.c_str(), nullptr, boxes.neighbours());
        ASSERT_NE(w.cabinetHardware(), nullptr);
        EXPECT_EQ(pacIo.load(), w.cabinetHardware());
        EXPECT_NE(cabinetSetLamp.load(), nullptr);
        EXPECT_NE(cabinetHopperCoin.load(), nullptr);
        EXPECT_FALSE(discovered);
        EXPECT_FALSE(w.cabinetHardware()->workerRunning());
    }
    EXPECT_EQ(pacIo.load(), nullptr) << "the window took its object back";
    defaultMachine().closeGame();
    pacBoardDiscovery = nullptr;
    pacRunningCopies = nullptr;
    clearCabinetHooks();
}

TEST(CabinetHardwareWindow, TheUsersTemplateIsReadFromTheUserDataFolder)
{
    // A program installed in a system folder cannot hold the user's template.
    const std::string path = vorn::userDataDir() + "template.pac";
    {
        std::ofstream out(path, std::ios::binary);
        out << "7 \"Mine\" 11 0 0 0\r\n";
    }
    {
        HardwareWindow h;
        ASSERT_EQ(h.pac->entryCount(), 1);
        EXPECT_EQ(h.pac->outputEntry(0).output, 7);
        EXPECT_STREQ(h.pac->outputEntry(0).label, "Mine");
    }
    std::remove(path.c_str());
}

TEST(CabinetHardwareWindow, TheConfigurationPageListsTheLoadedLayoutsAssignments)
{
    HardwareWindow h(hwLayout());
    h.window->openConfigForm();
    ASSERT_TRUE(h.window->configForm);
    auto* list = qobject_cast<QTreeWidget*>(h.window->configForm->form->find(QStringLiteral("Assignments")));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("1 - 3"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("Lamp"));
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("5"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("Hopper 1"));
    h.window->configForm->window()->hide();
}
