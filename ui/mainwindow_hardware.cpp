// The main window's side of the cabinet hardware: starting the object, its hooks and keys, and
// configuring it for each game.
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "base/files.h"
#include "hardware/pacio.h"
#include "machine/host/settingsstore.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/cabinetslots.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <cstdlib>

namespace {

constexpr unsigned kCabinetHardwareLog = 176;

int pacSettingInt(const char* name, int fallback)
{
    std::string text;
    if (!vorn::settingsGet(name, text) || text.empty())
        return fallback;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    return end && *end == 0 ? int(v) : fallback;
}

std::string pacProgramFolder()
{
    std::string folder = vorn::programFolder();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Where "template.pac" is read from: the user data folder first, since a program installed in a
// system folder cannot hold the user's template, then the program's own folder.
std::string pacTemplateFolder()
{
    std::string user = vorn::userDataDir();
    if (!user.empty()) {
        if (user.back() != '/')
            user += '/';
        if (QFileInfo::exists(QString::fromStdString(user + "template.pac")))
            return user;
    }
    return pacProgramFolder();
}

} // namespace

void MainWindow::pacStart()
{
    if (!pac)
        pac = std::make_unique<PacIo>();
    pacIo.store(pac.get(), std::memory_order_release);

    // Log lines, error boxes and the I/O board's keys come from the poll worker as often as from
    // this thread. The worker's reach this thread through the window's own queue, so what it
    // wrote is seen here through a lock of ours, not only one inside Qt; it ends in the window's
    // destructor before anything it posts to goes. A log line of this thread is written at once.
    pac->messageHook = [this](const std::string& text) {
        handOver([this, text] {
            if (neighbours.dataWindowLog)
                neighbours.dataWindowLog(int(kCabinetHardwareLog), text);
        });
    };
    QPointer<MainWindow> self(this);
    pac->messageBoxHook = [self](const std::string& text, const std::string& title) {
        if (!self)
            return;
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                        QMessageBox::Ok, self.data());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    // A box is shown without waiting for it: the worker that reports must never wait for this
    // thread, which may be joining it at quit. The object reports a failing board once until a
    // write gets through.
    pac->errorHook = [this](const std::string& text) {
        queueHandOver([this, text] {
            auto* box = new QMessageBox(QMessageBox::Information, QCoreApplication::applicationName(),
                                        QString::fromStdString(text), QMessageBox::Ok, this);
            box->setTextFormat(Qt::PlainText);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setObjectName(QStringLiteral("cabinetHardwareError"));
            box->show();
        });
    };
    // The I/O board's inputs reach this window only, as its own keys would: nothing goes to
    // the rest of the desktop.
    pac->keySender = [this](int vk, bool down) {
        queueHandOver([this, vk, down] {
            if (mainCabinet)
                sendSyntheticKeyEdge(mainCabinet, vk, 0, down);
        });
    };
    if (!neighbours.hardwareMeters)
        neighbours.hardwareMeters = [this](int out, int in, double drift, double percent) {
            if (pac)
                pac->showDisplayNumbers(out, in, float(drift), float(percent));
        };
    pac->displayClock = pacSettingInt("DisplayClock", 1) != 0;
    pac->displayBrightness = pacSettingInt("DisplayBrightness", 7);
    installPacHooks();

    hosts.hopperKey = [this](int vk) { return pac && pac->hopperKey(vk); };
    hosts.hopperKeyUp = [this](int vk) { return pac && pac->hopperKeyUp(vk); };
    hosts.refillKeyUp = [this] {
        if (pac)
            pac->refillHoppers();
    };

    if (vorn::environmentSet("TAMB_FORMSTEST") || vorn::environmentSet("TAMB_SHOT"))
        return;
    const int copies = hosts.otherInstances ? hosts.otherInstances() : countRunningCopies();
    if (copies == 1 && pac->discoverBoards() > 0)
        pac->startWorker();
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (pac)
                pac->stop();
        });
}

void MainWindow::configurePacIo()
{
    if (!pac)
        return;
    pac->resetForLayout(pacTemplateFolder());
    const tamb::Layout& layout = mainCabinet->layout;
    tamb::Bytes bytes;
    if (layout.findHeaderTag(107, bytes))
        pac->applyLegacyKinds(bytes);
    if (layout.findHeaderTag(108, bytes))
        pac->applyLegacyValue2(bytes);
    if (layout.findHeaderTag(147, bytes))
        pac->applyEntryTag(bytes);
    if (layout.findHeaderTag(148, bytes))
        pac->applyLabelTag(bytes);
    if (layout.findHeaderTag(149, bytes))
        pac->applyKeyTag(bytes);
    pac->rebuildOutputMap();
    pac->gameLoaded = mainCabinet->gameLoaded;
}

bool MainWindow::pacButtonLamps(uint16_t key, int& lamp1, int& lamp2) const
{
    if (!mainCabinet || key == 0)
        return false;
    for (const ButtonSlot& b : mainCabinet->buttonSlots) {
        if (b.shortcut != int(key))
            continue;
        lamp1 = b.lamps.empty() ? b.lamp : b.lamps[0];
        lamp2 = b.lamps.size() > 1 ? b.lamps[1] : -1;
        return true;
    }
    return false;
}

void MainWindow::reloadPacTemplate()
{
    if (pac)
        pac->reloadTemplate(pacTemplateFolder());
}
