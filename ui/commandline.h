#pragma once
// The program's command line read into a record: the file to open, the assets folder, the window
// launch values, a linked instance's options and the problems found. Reading never fails and
// shows nothing; the caller decides what to load and how to tell the problems.
#include <QString>
#include <QStringList>

struct CommandLine {
    int x = 0, y = 0, w = 0, h = 0;
    int mode = 0;
    // How many usable values each of -x, -y, -w and -h gave.
    int xCount = 0, yCount = 0, wCount = 0, hCount = 0;
    bool modeValid = false;
    QString serverName;
    bool noHistory = false;
    bool slave = false;
    bool ripWizard = false;
    QStringList classicSwitches;
    QString linkSetName;
    QString assetsFolder;
    QString file;
    int kind = 0; // 0 no file, 1 game (.gam), 2 layout (.kpw), 3 anything else
    QStringList missingFiles;
    QStringList numberErrors;
    QStringList unknownOptions;
    int argumentCount = 0;
};

// The launch options of this instance: a position or size only when each half was given once.
struct InstanceOptions {
    QString serverName;
    int x = 0, y = 0, w = 0, h = 0;
    int mode = 0;
    // The server name is set, or a position, a size or a mode was given.
    bool geometryGiven = false;
    bool xGiven = false, yGiven = false;
    bool wGiven = false, hGiven = false;
    bool modeGiven = false;
    bool slave = false;
    bool noHistory = false;
    QString linkSetName;
};

// The arguments as QCoreApplication::arguments gives them (program name first), relative paths
// taken from startFolder.
CommandLine parseCommandLine(const QStringList& arguments, const QString& startFolder);
// An absolute, cleaned path with forward slashes; a path with a drive letter is only cleaned.
QString resolveArgumentPath(const QString& argument, const QString& startFolder);
InstanceOptions instanceOptionsOf(const CommandLine& line);
// The error lines of a command line: the path lists only when no file was found.
QStringList commandLineProblems(const CommandLine& line);

// --RIPWizard was given (and the touch UI is not what runs): the main menus offer the ROM tools.
bool& ripWizardTools();
