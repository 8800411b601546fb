#pragma once
// The About box and what a problem report is told about the running program.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class MachineHost;

namespace vorn {
struct BuildInfo;
}

namespace problemreport {

// What the problem report is told; the game fields are filled only while a game runs.
struct Context {
    QString gameFile;
    bool gameRunning = false;
    QString title;
    QString system;
    QString layoutFile;
    QStringList missingFiles;
    QString version;
    QString errorLog;
    std::function<void(const QString&)> showInFolder;
};

} // namespace problemreport

// The build's version lines followed by the Qt run-time version, one per line.
QString aboutVersionBlock(const vorn::BuildInfo& info);
// The About box's rich text for the build.
QString aboutBoxText(const vorn::BuildInfo& info);
// The report context of the machine: its game when one runs, else libraryGame (may be empty).
problemreport::Context problemReportContext(const MachineHost& machine, const QString& libraryGame);
// Modal; when the "Report a problem..." button closes it, onReport runs.
void showAboutBox(QWidget* parent, const std::function<void()>& onReport);
// The problem report of the context. Until the report form is part of the program, its facts
// are shown for the user to copy into a report.
void showProblemReport(QWidget* parent, const problemreport::Context& context);
