// The main window's part in the program's start: the launch position, the machine link, the
// library at start, the preferences and the recent games.
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "forms/form.h"
#include "link/machinelink.h"
#include "machine/host/generalsettings.h"
#include "machine/host/machineapi.h"
#include "machine/host/settingsstore.h"
#include "sound/out/audiooutput.h"
#include "ui/commandline.h"
#include "ui/formstest.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/preferences.h"
#include "ui/uitestscript.h"

#include <QAction>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

bool linkedPositionOf(const std::string& line, const QRect& desktop, QPoint& position)
{
    // Up to four decimal numbers, read as far as they go; a number past the int range is no number
    // (the line comes from a game file that anyone may have written).
    long long v[4] = {0, 0, 0, 0};
    int n = 0;
    const char* p = line.c_str();
    while (n < 4) {
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(p, &end, 10);
        if (end == p || errno == ERANGE || value < INT_MIN || value > INT_MAX)
            break;
        v[n++] = value;
        p = end;
    }
    if (n < 2)
        return false;
    long long x = v[0], y = v[1];
    const long long w = v[2], h = v[3];
    // A window left outside every screen opens on the screen instead.
    if (desktop.isValid()) {
        if (x + w < desktop.left() || x >= desktop.left() + static_cast<long long>(desktop.width()))
            x = 0;
        if (y + h < desktop.top() || y >= desktop.top() + static_cast<long long>(desktop.height()))
            y = 0;
    }
    position = QPoint(static_cast<int>(x), static_cast<int>(y));
    return true;
}

namespace {

// The size cut so that the window, placed at pos, ends inside the available area of the screen
// there (else the window's own screen, else the primary screen); unchanged when pos lies outside it.
QSize boundedToScreen(const QWidget& window, QPoint pos, QSize size)
{
    QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return size;
    const QRect area = screen->availableGeometry();
    if (!area.contains(pos))
        return size;
    return QSize(std::min(size.width(), area.right() + 1 - pos.x()),
                 std::min(size.height(), area.bottom() + 1 - pos.y()));
}

} // namespace

void MainWindow::applyLaunchOptions(const InstanceOptions& options)
{
    if (!options.geometryGiven && !options.slave)
        return;
    if (options.xGiven && options.yGiven) {
        linkedPosition = QPoint(options.x, options.y);
        positionGiven = true;
    }
    if (options.wGiven && options.hGiven && options.w > 0 && options.h > 0) {
        linkedSize = QSize(options.w, options.h);
        sizeGiven = true;
    }
    if (options.modeGiven)
        launchScreenMode = options.mode;
    // A slave started by a top box follows the top box's window: its keys and requests go there.
    launchLeaderPid = MachineLink::topBoxPidFromServerName(options.serverName);
    launchFollowing = options.slave;
    if (windowLink) {
        windowLink->leaderPid = launchLeaderPid;
        if (launchFollowing)
            windowLink->following = true;
    }
    if (options.slave)
        setWindowFlag(Qt::WindowStaysOnTopHint);
    if (positionGiven)
        setGeometry(
            QRect(linkedPosition, sizeGiven ? linkedSize : boundedToScreen(*this, linkedPosition, size())));
    else if (sizeGiven)
        resize(linkedSize);
}

void MainWindow::startInLibrary()
{
    if (screenMode > 1)
        setScreenMode(0);
    if (shell)
        shell->focusSearch();
}

void MainWindow::closeInProcessSet(bool save)
{
    if (neighbours.closeInProcessSet)
        neighbours.closeInProcessSet(*this, save);
}

void MainWindow::formsTest(const QString& argument)
{
    if (neighbours.formsTest)
        neighbours.formsTest(*this, argument);
    else
        runFormsTest(*this, argument);
}

void MainWindow::scheduleUiTestScript(const QString& script)
{
    if (neighbours.uiTestScript)
        neighbours.uiTestScript(*this, script);
    else
        ::scheduleUiTestScript(this, script);
}

// ---------------------------------------------------------------------------------------------
// Preferences

void MainWindow::openPreferences()
{
    prefs::Host host;
    // Every screen's Cabinet drags as the main one does.
    auto everyCabinet = [this](bool Cabinet::*flag, bool on) {
        mainCabinet->*flag = on;
        for (const ScreenWin& s : screens)
            if (s.cabinet)
                s.cabinet->*flag = on;
    };
    host.setDragMove = [everyCabinet](bool on) { everyCabinet(&Cabinet::dragMove, on); };
    host.setDragOffscreen = [everyCabinet](bool on) { everyCabinet(&Cabinet::dragOffscreen, on); };
    host.setMuted = [this](bool on) {
        muted = on;
        setMuted(on);
        updateWindowTitle();
    };
    host.refreshMeters = [this] { refreshMeters(); };
    host.toggleMeterPanel = [this] {
        if (meterToolBar)
            meterToolBar->setVisible(meterToolBar->isHidden());
    };
    host.meterPanelVisible = [this] { return meterToolBar && !meterToolBar->isHidden(); };
    host.clearRecentGames = [this] {
        recentGames.clear();
        updateHistoryMenu(true);
    };
    host.resetManagerList = [this] {
        if (GameManagerSlot* manager = hosts.gameManagerInstance ? hosts.gameManagerInstance() : nullptr)
            manager->resetLayout();
    };
    host.gameLoaded = [this] { return isGameLoaded(); };
    host.audioDevices = [] {
        QStringList names;
        for (int i = 0; i < audioDeviceCount(); ++i)
            names << QString::fromStdString(audioDeviceName(i));
        return names;
    };
    host.selectAudioDevice = [](int index) { return audioSelectDevice(index); };
    host.sampleRate = [this] { return MachineCalls::sampleRate(); };

    auto form = std::make_unique<prefs::Form>(this, std::move(host));
    if (!form->built()) {
        showStatus(QStringLiteral("Preferences: the TGeneralConfig form could not be built"), 6000);
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(form->window()))
        dialog->exec();
    else
        form->window()->show();
    if (form->metersChanged && form->host.refreshMeters)
        form->host.refreshMeters();
    // The panel ends up shown exactly when "MeterPanelOff" is 0, however often its box was clicked.
    if (form->meterPanelChanged && form->host.toggleMeterPanel && form->host.meterPanelVisible) {
        const bool off = vorn::readSettingFlag("MeterPanelOff") != 0;
        if (off == form->host.meterPanelVisible())
            form->host.toggleMeterPanel();
    }
    form->metersChanged = false;
    if (cabinet)
        cabinet->setFocus(Qt::OtherFocusReason);
}
