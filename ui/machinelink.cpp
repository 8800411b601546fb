/*
 * Keeps the launch options and callbacks of a linked start, counts game loads and logs once that a
 * named server is not connected; the only cycles it runs go through runMachine.
 */
#include "ui/machinelink.h"

#include "base/errorlog.h"
#include "base/files.h"

#include <QStringList>

MachineLink::MachineLink(const char* serverName)
    : serverName_(QString::fromLocal8Bit(serverName ? serverName : ""))
{
}

void MachineLink::setInstance(const InstanceOptions& options, std::function<void()> close)
{
    options_ = options;
    // Replaces the constructor's name even with an empty one, which then silences the message in
    // gameLoaded.
    serverName_ = options.serverName;
    closeWindow = std::move(close);
}

void MachineLink::gameLoaded(QPoint, const QString&)
{
    ++gameLoads_;
    // A follower named on the command line is told once that there is no leader to reach.
    if (!serverName_.isEmpty() && !toldUnavailable_) {
        // Nothing resets this, so later loads stay silent even under a new server name.
        toldUnavailable_ = true;
        vorn::logError(
            "machine link: linked play between program instances is not available in this version; " +
            vorn::printable(serverName_.toStdString()) + " is not connected");
    }
}

bool MachineLink::saveLinkedSet()
{
    return false;
}

int MachineLink::topPidFromName(const QString& serverName)
{
    // "vorn-link-1234-2" gives four parts and 1234; a minus sign before the id would make a fifth
    // part, hence 0.
    const QStringList parts = serverName.split(QLatin1Char('-'));
    if (parts.size() != 4 || parts[0] != QLatin1String("vorn") || parts[1] != QLatin1String("link"))
        return 0;
    bool ok = false;
    const int pid = parts[2].toInt(&ok);
    return ok ? pid : 0;
}

void MachineLink::runLockStep(int cycles)
{
    // Calling an empty std::function would throw.
    if (cycles > 0 && runMachine)
        runMachine(cycles);
}

QString MachineLink::statusText() const
{
    if (!serverName_.isEmpty())
        return QStringLiteral("linked machine (not connected)");
    return QStringLiteral("top box, %1 linked machine(s)").arg(machineCount());
}
