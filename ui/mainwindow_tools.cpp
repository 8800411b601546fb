// The tool windows of the main window that look at the running machine: autoplay, the sprite and
// video RAM viewers, the diagnostics log and the picture preview.
#include "base/debugreport.h"
#include "drivers/telectro20.h"
#include "editors/soundrom/okieditor.h"
#include "em/editorwindow/emeditorwindow.h"
#include "forms/form.h"
#include "machine/host/machineapi.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/tools/autoplay.h"
#include "ui/tools/smallwindows.h"
#include "ui/tools/viewers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <mutex>

// Builds the tool windows and ties them to the menu. This method makes autoplay, the sprite viewer
// and the data window up front and puts their entry points into hosts, while bindToolWindows
// connects the form's click names to them. The picture preview and both editors are made on first
// use, and a video viewer on each click. Windows may be missing or unbuilt, so most handlers test
// for that at click time. What the windows need from the game reaches them through hooks that
// capture this window.
void MainWindow::buildToolWindows()
{
    AutoPlayForm::Hooks hooks;
    hooks.layout = [this]() -> tamb::Layout& { return mainCabinet->layout; };
    hooks.layoutEdited = [this] {
        if (mainCabinet->layoutEditedHook)
            mainCabinet->layoutEditedHook();
    };
    hooks.pressVk = [this](int vk, bool down) { mainCabinet->pressVk(vk, down); };
    // The flag changes before the title is refreshed, so a title that reads it sees the new state.
    // noEffects goes on as 1 or 0.
    hooks.setActive = [this](bool active, bool noEffects) {
        autoplayOn = active;
        updateWindowTitle();
        setAutoplay(active, noEffects ? 1 : 0);
    };
    hooks.totalIn = [this] { return int(meters().totalIn); };
    hooks.totalOut = [this] { return int(meters().totalOut); };
    // Gives the folder without the file name, so /games/a.gam yields /games. Without a game file
    // the answer is an empty string.
    hooks.gameFolder = [this] {
        const std::string path = gameFilePath();
        return path.empty() ? QString() : QFileInfo(QString::fromLocal8Bit(path.c_str())).absolutePath();
    };
    autoPlayForm = std::make_unique<AutoPlayForm>(this, std::move(hooks));
    autoPlayForm->loadFromGame();
    spriteViewer = std::make_unique<SpriteViewer>(this, GraphicsSource::of(*this));
    dataWindow = std::make_unique<DataWindow>(this);
    buildFontCheck();
    buildRomLoader();

    // Decides by the form's own running flag, not by autoplayOn, which follows later through the
    // setActive hook.
    hosts.toggleAutoplay = [this] {
        if (!autoPlayForm)
            return;
        if (autoPlayForm->running)
            autoPlayForm->stop();
        else
            autoPlayForm->start();
    };
    hosts.showDataWindow = [this] {
        if (dataWindow && dataWindow->built())
            showToolWindow(dataWindow->window());
    };
    hosts.showPreview = [this] { pictureViewer(); };
    // The debugger's reports reach the log unless a neighbour takes them.
    if (!neighbours.dataWindowLog)
        neighbours.dataWindowLog = [this](int category, const std::string& text) {
            if (dataWindow)
                dataWindow->appendLine(unsigned(category), QString::fromStdString(text));
        };
    // Comes last, so that dataWindowLog is already filled when the sink is switched on.
    setReportSinkHook(true);
}

void MainWindow::showToolWindow(QWidget* w)
{
    if (!w)
        return;
    // The mark sits on the widget itself: the first show centres it, and later shows leave it
    // where the user moved it. A rebuilt widget has no mark and is centred again.
    if (!w->property("vornShownOnce").toBool()) {
        w->setProperty("vornShownOnce", true);
        const QRect frame = frameGeometry();
        // With the frame at left 100 and width 800, a 300 wide tool lands at 100 + 500 / 2 = 350.
        // A tool wider than the frame gets a negative offset and sticks out on both sides.
        w->move(frame.left() + (frame.width() - w->width()) / 2,
                frame.top() + (frame.height() - w->height()) / 2);
    }
    w->show();
    w->raise();
}

void MainWindow::showPreviewPicture(const QImage& picture)
{
    if (picture.isNull())
        return;
    // Made once and kept, so a later picture goes into the same form.
    if (!previewForm)
        previewForm = new PreviewForm(this, false);
    if (previewForm->built())
        previewForm->setImage(picture);
}

void MainWindow::pictureViewer()
{
    // The game's own picture when it has one, else a picture the user picks.
    QString path;
    if (const std::string game = gameFilePath(); !game.empty()) {
        const QFileInfo info(QString::fromLocal8Bit(game.c_str()));
        // completeBaseName drops only the last suffix: /games/reel.v1.gam gives the base
        // /games/reel.v1.
        const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
        const QStringList pictures = hosts.pictureFiles ? hosts.pictureFiles(base) : gamePictureFiles(base);
        if (!pictures.isEmpty())
            path = pictures.first();
    }
    // Reached without a game and also when the game has no picture of its own.
    if (path.isEmpty()) {
        const QString title = QStringLiteral("Picture Viewer");
        const QString filter = QStringLiteral("Pictures (*.bmp *.jpg *.jpeg *.png)");
        // The window's own chooser when it has one, as its other file commands take it.
        path = fileDialog ? fileDialog(title, dialogStartFolder("LastPictureFolder"), filter, false)
                          : QFileDialog::getOpenFileName(this, title, dialogStartFolder("LastPictureFolder"),
                                                         filter);
    }
    // Still empty here means the chooser was cancelled, which ends the command without a message.
    if (path.isEmpty())
        return;
    QImage picture;
    if (!picture.load(path)) {
        showStatus(QStringLiteral("Picture Viewer: %1 is not a picture that can be read")
                       .arg(QFileInfo(path).fileName()),
                   6000);
        return;
    }
    showPreviewPicture(picture);
}

void MainWindow::bindToolWindows(dfm::Form& f)
{
    f.bind(QStringLiteral("AutoPlay1Click"), [this] {
        if (autoPlayForm && autoPlayForm->built()) {
            // Refreshed before the window appears, so it opens with current values.
            autoPlayForm->showValues();
            showToolWindow(autoPlayForm->window());
        }
    });
    f.bind(QStringLiteral("SpriteViewer1Click"), [this] {
        if (spriteViewer && spriteViewer->built()) {
            showToolWindow(spriteViewer->window());
            // Redrawn on each click, even when the window was already open.
            spriteViewer->redraw();
        }
    });
    f.bind(QStringLiteral("A5VideoViewer1Click"), [this] {
        // Each click makes another viewer, so several can be open at once. No member keeps them;
        // one that did not build is deleted on the spot.
        auto* viewer = new VideoViewer(this, GraphicsSource::of(*this));
        if (!viewer->built()) {
            delete viewer;
            return;
        }
        viewer->window()->show();
        viewer->window()->raise();
    });
    f.bind(QStringLiteral("Diag1Click"), [this] {
        if (hosts.showDataWindow)
            hosts.showDataWindow();
    });
    f.bind(QStringLiteral("PictureViewerClick"), [this] { pictureViewer(); });
    f.bind(QStringLiteral("OKISoundROMeditor1Click"), [this] {
        // The editor object can exist without a window, hence the test before showing it.
        OkiEditor& editor = ensureOkiEditor();
        if (editor.hasWindow())
            editor.showWindow();
    });
    f.bind(QStringLiteral("EMEditor1Click"), [this] { emEditorClick(); });
    f.bind(QStringLiteral("EncodeMPU5SampleClick"), [this] {
        // Stays empty when no game is loaded, and the dialog is opened all the same.
        QString folder;
        if (isGameLoaded())
            folder = QFileInfo(QString::fromLocal8Bit(gameFilePath().c_str())).absolutePath();
        encodeMpu5SampleDialog(this, folder);
    });
}

// Creates the editor on the first call and returns the same one afterwards. The reference holds
// only as long as okiEditor keeps that object.
OkiEditor& MainWindow::ensureOkiEditor()
{
    if (!okiEditor) {
        OkiEditor::Hooks hooks;
        hooks.soundManager = [] { return machineapi::soundManager(); };
        hooks.pumpIdleAudio = [] { machineapi::pumpIdleAudio(); };
        hooks.report = [](int kind, const std::string& text) { debugger::report(kind, text); };
        okiEditor = std::make_unique<OkiEditor>(this, std::move(hooks));
    }
    return *okiEditor;
}

void MainWindow::emEditorClick()
{
    if (!emEditor) {
        EmEditor::Host host;
        // The default machine only: its driver runs on this thread between its slices, so the
        // circuit is read under its lock and then used here.
        host.gameModel = []() -> z20em::Model* {
            // The lock covers the lookup only and is released on return.
            std::lock_guard<TicketMutex> lock(machineapi::defaultMachineLock());
            auto* electro = dynamic_cast<TELECTRO20*>(defaultMachine().driver());
            // Null when the machine runs another kind of driver. Otherwise the pointer leads into
            // the driver object and is good only while that driver lives.
            return electro ? &electro->model : nullptr;
        };
        host.gameNodeListPath = []() -> std::string {
            std::lock_guard<TicketMutex> lock(machineapi::defaultMachineLock());
            auto* electro = dynamic_cast<TELECTRO20*>(defaultMachine().driver());
            // The returned string is built before the lock is released, so the caller holds its
            // own copy.
            return electro ? electro->nodeListPath() : std::string();
        };
        // Tries the game's folder, then that of the open layout, then the program's own.
        host.defaultFolder = [this] {
            QString folder;
            if (isGameLoaded())
                folder = QFileInfo(QString::fromLocal8Bit(gameFilePath().c_str())).absolutePath();
            else if (mainCabinet && !mainCabinet->layoutPath.empty())
                folder = QFileInfo(QString::fromLocal8Bit(mainCabinet->layoutPath.c_str())).absolutePath();
            else
                folder = QCoreApplication::applicationDirPath();
            return QDir::toNativeSeparators(folder);
        };
        host.soundManager = [] { return machineapi::soundManager(); };
        host.showStatus = [this](const QString& text) { showStatus(text, 5000); };
        host.releaseEditor = [this] {
            // The zero timer puts the deletion off until the event loop runs, so the editor is not
            // destroyed inside its own call to this hook. With this window as context, the timer
            // is dropped if the window goes first.
            QTimer::singleShot(0, this, [this] {
                // Taken out first: deleting it may run code that asks for it again.
                std::unique_ptr<EmEditorWindow> going = std::move(emEditor);
            });
        };
        emEditor = std::make_unique<EmEditorWindow>(this, std::move(host));
    }
    emEditor->showWindow();
}

// Does not create an editor: without one there is nothing to detach.
void MainWindow::detachEmEditor()
{
    if (emEditor)
        emEditor->detachGame();
}
