// The ten most recent games in the File menu and the settings, and the name a game file gives
// itself.
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "forms/form.h"
#include "machine/host/settingsstore.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>

namespace {

// Bounds both the stored keys, history0 to history9, and the menu actions, H1 to H10.
constexpr int kRecentGames = 10;

std::string historyKey(int i)
{
    return "history" + std::to_string(i);
}

} // namespace

// Missing and empty keys are skipped, so gaps close up: with only history0 and history2 stored,
// the list holds two entries. The menu is not touched here; updateHistoryMenu fills it.
void MainWindow::loadRecentGames()
{
    recentGames.clear();
    for (int i = 0; i < kRecentGames; ++i) {
        std::string value;
        if (vorn::settingsGet(historyKey(i), value) && !value.empty())
            recentGames.append(QString::fromLocal8Bit(value.c_str()));
    }
}

void MainWindow::addRecentGame(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString key = samePathKey(absolute);
    // Taking out the old entry before prepending keeps a reopened game from pushing out the
    // oldest: a full list drops to nine, then returns to ten.
    for (qsizetype i = 0; i < recentGames.size(); ++i)
        if (samePathKey(recentGames[i]) == key) {
            recentGames.removeAt(i);
            break;
        }
    recentGames.prepend(absolute);
    while (recentGames.size() > kRecentGames)
        recentGames.removeLast();
    updateHistoryMenu(true);
}

void MainWindow::updateHistoryMenu(bool changed)
{
    // Runs backwards so that a removal does not shift the entries still to be checked.
    for (qsizetype i = recentGames.size() - 1; i >= 0; --i)
        if (!QFileInfo::exists(recentGames[i])) {
            recentGames.removeAt(i);
            changed = true;
        }
    // Actions count from 1 and the list from 0, so H1 shows recentGames[0].
    for (int n = 1; n <= kRecentGames; ++n) {
        QAction* a = formAction(QStringLiteral("H%1").arg(n));
        if (!a)
            continue;
        if (n - 1 < recentGames.size()) {
            a->setText(QFileInfo(recentGames[n - 1]).completeBaseName());
            a->setVisible(true);
        } else {
            a->setVisible(false);
        }
    }
    // Scripted runs and runs with TAMB_SHOT set leave the stored list as it was.
    if (changed && !vorn::isScriptedRun() && !vorn::environmentFlag("TAMB_SHOT"))
        saveRecentGames();
}

void MainWindow::saveRecentGames()
{
    // All ten keys are written, the unused ones empty; otherwise a shortened list would leave old
    // paths to be loaded again.
    for (int i = 0; i < kRecentGames; ++i)
        vorn::settingsSet(historyKey(i), i < recentGames.size() ? recentGames[i].toLocal8Bit().toStdString()
                                                                : std::string());
}

// A non-empty "Game" value wins over "System", and the file's base name is the last resort. Keys
// are case-sensitive, and a later line replaces an earlier one with the same key.
QString gameDisplayName(const std::string& gamePath)
{
    const QString path = QString::fromLocal8Bit(gamePath.c_str());
    const QString base = QFileInfo(path).completeBaseName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return base;
    QString game, system;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(1 << 16);
        qsizetype i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const qsizetype keyStart = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n')
            ++i;
        const QByteArray key = line.mid(keyStart, i - keyStart);
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        qsizetype end = i;
        // The value stops at the line end or after 255 bytes; inner and trailing blanks stay in
        // it.
        while (end < line.size() && line[end] != '\r' && line[end] != '\n' && end - i < 255)
            ++end;
        const QString value = QString::fromLatin1(line.mid(i, end - i));
        if (key == "Game")
            game = value;
        else if (key == "System")
            system = value;
    }
    if (!game.isEmpty())
        return game;
    return system.isEmpty() ? base : system;
}
