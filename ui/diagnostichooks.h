#pragma once
// Start-up diagnostics of developer runs: the once-a-second status log of a linked instance and
// the two round trips of the layout export in the older program's format, with the comparison of
// a layout and its read-back copy.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <functional>
#include <string>

class Cabinet;
class MachineCalls;
class MachineLink;
class MainWindow;
namespace tamb {
class Layout;
}

// The alpha display as the link log shows it: 16 characters, code c (taken modulo 64) as c + 64
// below 32 and as itself from 32.
std::string linkLogAlphaText(const std::function<int(int)>& alphaChar);

struct LinkLogRecord {
    std::FILE* file = nullptr;
    // Milliseconds since the log started; tests set it, the record's timer otherwise.
    std::function<qint64()> elapsedMs;
    QElapsedTimer started;
    double limitSeconds = 0.0;
    bool slave = false;
    MachineLink* link = nullptr;
};
// Writes one status line and resets the run statistics; true when this top box's time is up.
bool linkLogStatusLine(LinkLogRecord& record, MachineCalls& machine);
// TAMB_LINK_LOG's log: the file "<folder>/<pid>.log" with its first line and a 1 s timer owned by
// the window; false (nothing started) when the file cannot be opened.
bool startLinkLog(MainWindow& window, MachineLink& link, const QString& folder, const QString& limitSeconds);

// The comparison lines of a layout and the layout read back from its export.
std::string layoutConversionText(const tamb::Layout& source, const char* tag, const tamb::Layout& readBack,
                                 const std::string& gameName);
void checkLayoutConversion(const tamb::Layout& source, const char* tag, const tamb::Layout& readBack);

// TAMB_DESIGNTEST: a test layout built in the designer, exported through the loaded game's layout
// as template, read back and counted; the Cabinet is left in design mode. Files go to folder.
void runDesignerCheck(Cabinet& cabinet, const QString& folder);
// TAMB_KPWTEST: the Cabinet's loaded layout exported, read back and compared; with show the read-back
// copy replaces the Cabinet's layout.
void runKpwCheck(Cabinet& cabinet, const QString& folder, bool show);
