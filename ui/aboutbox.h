#pragma once
// The About box and what a problem report is told about the running program.
#include "online/problemreport.h"

#include <QString>

#include <functional>

class QWidget;
class MachineHost;

namespace vorn {
struct BuildInfo;
}

// The build's version lines followed by the Qt run-time version, one per line.
QString aboutVersionBlock(const vorn::BuildInfo& info);
// The About box's rich text for the build.
QString aboutBoxText(const vorn::BuildInfo& info);
// The report context of the machine: its game when one runs, else libraryGame (may be empty).
problemreport::Context problemReportContext(const MachineHost& machine, const QString& libraryGame);
// Modal; when the "Report a problem..." button closes it, onReport runs.
void showAboutBox(QWidget* parent, const std::function<void()>& onReport);
