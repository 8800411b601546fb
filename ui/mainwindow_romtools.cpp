// The ROM tools of the main window: the ROM loader, the unpacking of MPU5 program images and the
// sample player of the machine's effect sounds.
#include "forms/form.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/tools/effectsform.h"
#include "ui/tools/romloader.h"
#include "ui/tools/unpackrom.h"

#include <QFileInfo>
#include <QStringList>

#include <string>
#include <vector>

namespace {

// An empty game path gives an empty folder. Otherwise the path is read in the local 8-bit
// encoding, and a relative one is resolved against the current directory.
QString romToolsGameFolder(const std::string& gamePath)
{
    return gamePath.empty() ? QString() : QFileInfo(QString::fromLocal8Bit(gamePath.c_str())).absolutePath();
}

} // namespace

// The loader reaches the window only through these callbacks. They capture this, so they must not
// be called once the window is gone.
void MainWindow::buildRomLoader()
{
    RomLoader::Host host;
    host.start = [this](const QString& platform, const QStringList& program, const QStringList& sound,
                        const QStringList& video, const QStringList& slave) {
        return launchRomLoaderGame(platform, program, sound, video, slave);
    };
    host.stop = [this] { stopRomLoaderGame(); };
    host.isRunning = [this] { return isGameLoaded(); };
    // Worked out at each call, so the loader follows a change of game.
    host.gameFolder = [this] { return romToolsGameFolder(gameFilePath()); };
    romLoader = std::make_unique<RomLoader>(this, std::move(host));
}

// Detaches the debug forms and the editor before closing the game, then leaves a blank, unedited
// layout. mainCabinet must exist.
void MainWindow::stopRomLoaderGame()
{
    debugFormsFollowGame(false);
    detachEmEditor();
    closeGame();
    mainCabinet->gameLoaded = false;
    mainCabinet->newLayout(1024, 768);
    layoutEdited = false;
    refreshMeters();
    updateWindowTitle();
}

unpackrom::Host MainWindow::unpackHost()
{
    unpackrom::Host host;
    host.gameLoaded = [this] { return isGameLoaded(); };
    host.platformIndex = [this] { return platformIndex(); };
    host.gameFolder = [this] { return romToolsGameFolder(gameFilePath()); };
    // Stores the names as the game's ROM lines and passes the same list to the loader if it has
    // been built, keeping the two in step.
    host.setRomFiles = [this](const QStringList& names) {
        std::vector<std::string> lines;
        for (const QString& n : names)
            lines.push_back(n.toLocal8Bit().toStdString());
        setGameSettingLines("ROM", lines);
        if (romLoader)
            romLoader->setProgramList(names);
    };
    return host;
}

void MainWindow::unpackRomClick()
{
    unpackrom::run(this, unpackHost(), unpackDialogs);
}

// Builds the form on first use and returns the same one afterwards.
EffectsForm& MainWindow::effects()
{
    if (!effectsForm)
        effectsForm = std::make_unique<EffectsForm>(this, *this);
    return *effectsForm;
}

void MainWindow::bindRomTools(dfm::Form& f)
{
    f.bind(QStringLiteral("PlatformClick"), [this] {
        // Tested at click time, so the binding may be made before the loader is built.
        if (romLoader)
            romLoader->open();
    });
    f.bind(QStringLiteral("SplitROMClick"), [this] { unpackRomClick(); });
    f.bind(QStringLiteral("Effects1Click"), [this] {
        EffectsForm& e = effects();
        // Without a built form there is no window to show, so the click does nothing.
        if (!e.built())
            return;
        showToolWindow(e.window());
        e.refresh();
    });
}
