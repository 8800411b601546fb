// The main window's Extras menu, the About box and the problem report.
#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "debugger/ui/iomonitor.h"
#include "machine/desktop/tooldialogs.h"
#include "machine/host/settingsstore.h"
#include "ui/aboutbox.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/tools/configdialog.h"
#include "ui/tools/configform.h"

#include <QAbstractButton>
#include <QAction>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

#include <cstdlib>

namespace {

// Every tick in this menu is read through here. A key that was never written yields the fallback,
// so the fallback each caller passes is also the state on a first start. Callers that pass the
// same key must agree on it.
bool storedFlag(const char* key, bool fallback)
{
    return vorn::openSettings()->value(QLatin1String(key), fallback).toBool();
}

void storeFlag(const char* key, bool on)
{
    // The explicit sync writes the change out now, instead of leaving it to Qt's later flush, so a
    // choice survives even if the program ends abruptly afterwards.
    auto s = vorn::openSettings();
    s->setValue(QLatin1String(key), on);
    s->sync();
}

// The cabinet view at start: TAMB_CABVIEW as a decimal number when set, else the setting.
bool cabinetViewAtStart()
{
    // The environment wins over the stored setting. atoi gives 0 for text with no leading number,
    // so "0" and "yes" both turn the view off, while "1" or "-1" turns it on.
    if (const auto v = vorn::environmentText("TAMB_CABVIEW"))
        return std::atoi(v->c_str()) != 0;
    return storedFlag("cabinetView", true);
}

// The display look at start: the setting, unless TAMB_ZID_LOOK keeps its own reading.
bool plainDisplayLookAtStart()
{
    // Being static, the environment is looked at on the first call only and that answer is kept
    // for the run. What counts is that the variable is set, not its value; without it the result
    // is the inverse of the stored flag, so a stored or default true gives false here.
    static const bool fromEnvironment = vorn::environmentSet("TAMB_ZID_LOOK");
    return fromEnvironment || !storedFlag("cabinetLook", true);
}

} // namespace

// Builds the menu and also puts the stored display choices into effect. For each checkable entry
// the start state is set before its toggled signal is connected, so starting up never writes a
// setting back. The hooks in neighbours and mainCabinet have to be in place before this runs for
// the start states to reach them.
void MainWindow::buildZendryMenu()
{
    QMenuBar* bar = activeMenuBar();
    // Without a menu bar the function ends here, so the stored view, display look and full-screen
    // choices are not applied either.
    if (!bar)
        return;
    const CabinetExtras& cx = neighbours.cabinetExtras;
    QMenu* extras = bar->addMenu(QStringLiteral("&Extras"));
    extras->setObjectName(QStringLiteral("ExtrasMenu"));
    // QMenu hides the tooltips of its actions by default; the one on the full-screen black entry
    // would not appear without this.
    extras->setToolTipsVisible(true);
    connect(extras->addAction(QStringLiteral("&Reset Machine")), &QAction::triggered, this, [this] {
        // Tested when the entry is chosen, not when the menu is built, because the cabinet may
        // come or go in between.
        if (!cabinet)
            return;
        cabinet->resetMachine();
        cabinet->setFocus(Qt::OtherFocusReason);
    });
    connect(extras->addAction(QStringLiteral("I/O Monitor...")), &QAction::triggered, this,
            [this] { openIoMonitor(); });
    connect(extras->addAction(QStringLiteral("Placement &Panel")), &QAction::triggered, this,
            [this] { openPlacement(); });

    QAction* view = extras->addAction(QStringLiteral("Ca&binet View"));
    view->setObjectName(QStringLiteral("CabinetView"));
    view->setCheckable(true);
    // Shared by the start-up path and the toggle handler. The hook switches the view first, so the
    // window is then fitted and repainted with the new state already in place. It looks the hook
    // up on each call, and a missing hook still leaves the fit and repaint to run.
    auto applyView = [this](bool on) {
        if (neighbours.cabinetExtras.setCabinetView)
            neighbours.cabinetExtras.setCabinetView(on);
        if (mainCabinet) {
            mainCabinet->fitWindowToLayout();
            mainCabinet->update();
        }
    };
    const bool viewOn = cabinetViewAtStart();
    // No handler is connected yet, so ticking the entry triggers nothing and applyView has to be
    // called by hand. It also means a view forced by TAMB_CABVIEW is not saved as the user's
    // setting.
    view->setChecked(viewOn);
    applyView(viewOn);
    connect(view, &QAction::toggled, this, [applyView](bool on) {
        storeFlag("cabinetView", on);
        applyView(on);
    });
    QMenu* cabinets = extras->addMenu(QStringLiteral("Cabine&t"));
    cabinets->setObjectName(QStringLiteral("CabinetMenu"));
    // Filled afresh each time it opens, so the list, the tick and the greying follow the current
    // game and the cabinets that exist at that moment.
    connect(cabinets, &QMenu::aboutToShow, this, [this, cabinets] { fillCabinetMenu(cabinets); });
    connect(extras->addAction(QStringLiteral("Cabinet C&olour...")), &QAction::triggered, this,
            [this] { chooseCabinetColour(); });
    connect(extras->addAction(QStringLiteral("Cabinet Colour as &Photographed")), &QAction::triggered, this,
            [this] { cabinetColourAsPhotographed(); });
    QAction* ports = extras->addAction(QStringLiteral("Port &Settings..."));
    ports->setObjectName(QStringLiteral("PortSettings"));
    connect(ports, &QAction::triggered, this, [this] { portSettings(); });
    extras->addSeparator();
    connect(extras->addAction(QStringLiteral("Set Background &Image...")), &QAction::triggered, this,
            [this] { chooseBackgroundImage(); });
    connect(extras->addAction(QStringLiteral("Set Background &Colour...")), &QAction::triggered, this,
            [this] { chooseBackgroundColour(); });
    connect(extras->addAction(QStringLiteral("Save Layout as .&dat (transcribe)...")), &QAction::triggered,
            this, [this] { saveLayoutAsDat(); });
    connect(
        extras->addAction(QStringLiteral("Simple &Properties Dialog...")), &QAction::triggered, this, [this] {
            // A missing hook is passed on as an empty function, not wrapped: a wrapper would look
            // callable and then fail when called. The wrapper holds its own copy of the hook and
            // drops the window argument it has no use for.
            const auto& edit = neighbours.cabinetExtras.editProperties;
            if (!openTool(QStringLiteral("The simple properties dialog"),
                          edit ? std::function<void(MainWindow&)>([edit](MainWindow&) { edit(); }) : nullptr))
                return;
            if (cabinet)
                cabinet->setFocus(Qt::OtherFocusReason);
        });
    extras->addSeparator();

    // This window is the desktop's; the touch shell has no notes window to open.
    QAction* notes = extras->addAction(QStringLiteral("Show Layout &Notes when a game loads"));
    notes->setObjectName(QStringLiteral("LayoutNotesOnLoad"));
    notes->setCheckable(true);
    notes->setChecked(storedFlag("layoutNotesOnLoad", false));
    connect(notes, &QAction::toggled, this, [](bool on) { storeFlag("layoutNotesOnLoad", on); });
    QAction* black = extras->addAction(QStringLiteral("&Black around the machine in full screen"));
    black->setObjectName(QStringLiteral("FullScreenBlack"));
    black->setToolTip(QStringLiteral(
        "Unticked: the layout's own border colour fills the screen round the machine, as TAMB does"));
    black->setCheckable(true);
    black->setChecked(storedFlag("fullScreenBlack", true));
    // The toggle handler below is not connected yet, so the start value is copied to the cabinet
    // here.
    if (mainCabinet)
        mainCabinet->fullScreenBlack = black->isChecked();
    connect(black, &QAction::toggled, this, [this](bool on) {
        storeFlag("fullScreenBlack", on);
        if (mainCabinet) {
            mainCabinet->fullScreenBlack = on;
            mainCabinet->update();
        }
    });
    QAction* look = extras->addAction(QStringLiteral("&Cabinet-look LED and VFD displays"));
    look->setObjectName(QStringLiteral("CabinetLook"));
    look->setCheckable(true);
    // The entry and the hook have opposite senses: ticked means cabinet look, while the hook takes
    // plain. With the stored flag true and TAMB_ZID_LOOK unset, plain is false and the entry is
    // ticked; with the variable set, plain is true and the entry is unticked, leaving the stored
    // flag untouched.
    const bool plain = plainDisplayLookAtStart();
    if (cx.setPlainDisplayLook)
        cx.setPlainDisplayLook(plain);
    look->setChecked(!plain);
    connect(look, &QAction::toggled, this, [this](bool on) {
        if (neighbours.cabinetExtras.setPlainDisplayLook)
            neighbours.cabinetExtras.setPlainDisplayLook(!on);
        storeFlag("cabinetLook", on);
        if (cabinet)
            cabinet->update();
    });
    extras->addSeparator();
    connect(extras->addAction(QStringLiteral("Report a problem...")), &QAction::triggered, this,
            [this] { reportProblem(); });
    extras->addSeparator();
    connect(extras->addAction(QStringLiteral("About VORN Desktop...")), &QAction::triggered, this,
            [this] { showAbout(); });
}

void MainWindow::openIoMonitor()
{
    openTool(QStringLiteral("The I/O monitor"), neighbours.openIoMonitor);
}

void MainWindow::showIoMonitor()
{
    // Created on the first request and kept, so the starting size is applied once and later calls
    // bring back the same window. The machine and lock handed over are those bound at that first
    // call.
    if (!ioMonitor) {
        ioMonitor = new debugui::IoMonitor(this, boundMachine(), boundLock());
        ioMonitor->resize(470, 760);
    }
    ioMonitor->show();
    // Showing a window that is already visible does not bring it forward, hence the raise and the
    // activation.
    ioMonitor->raise();
    ioMonitor->activateWindow();
}

void MainWindow::openPlacement()
{
    // The follow-up step runs only when openTool reports success.
    if (!openTool(QStringLiteral("The placement panel"), neighbours.openPlacement))
        return;
    openedPlacement();
}

void MainWindow::fillCabinetMenu(QMenu* menu)
{
    // Runs on each opening, so the earlier entries have to go or they would pile up. Clearing
    // deletes the actions the menu owns, and their connections go with them.
    menu->clear();
    const CabinetExtras& cx = neighbours.cabinetExtras;
    // A missing hook counts as not available. The profiles are still listed then, but greyed and
    // without a tick.
    const bool available = cx.viewAvailable && cx.viewAvailable();
    const QString current = cx.currentProfile ? cx.currentProfile() : QString();
    // Copied into the handlers below, as they run long after this function has returned. A failed
    // switch shows the text that setProfile left in error; with no hook nothing happens.
    auto applyProfile = [this](const QString& id) {
        const CabinetExtras& c = neighbours.cabinetExtras;
        QString error;
        if (c.setProfile && !c.setProfile(id, error))
            neighbours.warningBox(this, QStringLiteral("Cabinet"), error);
    };
    for (const CabinetExtras::Profile& p :
         cx.profiles ? cx.profiles() : std::vector<CabinetExtras::Profile>{}) {
        QAction* a = menu->addAction(p.label);
        a->setCheckable(true);
        a->setEnabled(available);
        a->setChecked(available && p.id == current);
        // The id is copied into the handler because p refers to an element of a list that is gone
        // once the loop ends.
        connect(a, &QAction::triggered, this, [applyProfile, id = p.id] { applyProfile(id); });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Make a Cabinet from a Photo...")), &QAction::triggered, this,
            [this, applyProfile] {
                if (!neighbours.cabinetExtras.openMaker) {
                    showStatus(notAvailableText(QStringLiteral("The cabinet maker")), kNotAvailableMs);
                    return;
                }
                // The callback receives the id of the cabinet that was saved. It resets the look
                // first, whether or not the user then chooses to switch to that cabinet.
                neighbours.cabinetExtras.openMaker(
                    this,
                    [this, applyProfile](const QString& id) {
                        const CabinetExtras& now = neighbours.cabinetExtras;
                        if (now.resetLook)
                            now.resetLook();
                        const bool shown = now.viewAvailable && now.viewAvailable();
                        // No question is asked when the view is not available or when the saved
                        // cabinet is already the current one, since there would be nothing to
                        // switch to.
                        if (!shown || (now.currentProfile && now.currentProfile() == id))
                            return;
                        if (tooldialogs::message(this, QMessageBox::Question, QStringLiteral("Cabinet Maker"),
                                                 QStringLiteral("Saved. Show this game in it now?"),
                                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
                            applyProfile(id);
                    },
                    QString());
            });
    connect(menu->addAction(QStringLiteral("Open the Cabinets Folder...")), &QAction::triggered, this,
            [this] {
                const CabinetExtras& c = neighbours.cabinetExtras;
                // The fallback joins the two strings directly, so it relies on the user data
                // directory ending in a separator.
                const QString folder = c.cabinetsFolder ? c.cabinetsFolder()
                                                        : QString::fromStdString(vorn::userDataDir()) +
                                                              QStringLiteral("cabinets");
                // Creates the folder and any missing parents, so there is something to open before
                // the first cabinet is saved; an existing folder is left as it is.
                QDir().mkpath(folder);
                QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
            });
}

void MainWindow::chooseCabinetColour()
{
    const CabinetExtras& cx = neighbours.cabinetExtras;
    if (!cx.hasFittedCabinet || !cx.hasFittedCabinet()) {
        QMessageBox::information(
            this, QStringLiteral("Cabinet colour"),
            QStringLiteral("This layout has no cabinet. The cabinet view is for VORN layouts "
                           "made with one (Placement Panel > Make VORN layout)."));
        return;
    }
    const QColor start = cx.paint ? cx.paint() : QColor();
    // Previews go through setPaint only. setColour, which can fail with a message, is called once,
    // after the dialog is accepted.
    auto preview = [this](const QColor& c) {
        if (neighbours.cabinetExtras.setPaint)
            neighbours.cabinetExtras.setPaint(c);
        if (mainCabinet)
            mainCabinet->update();
    };
    // An invalid start colour means the cabinet has no paint of its own. The dialog then opens on
    // white, but start itself stays invalid so that cancelling restores the unpainted state, not
    // white.
    QColorDialog dialog(start.isValid() ? start : QColor(Qt::white), this);
    dialog.setWindowTitle(QStringLiteral("Cabinet colour"));
    connect(&dialog, &QColorDialog::currentColorChanged, this, preview);
    if (dialog.exec() != QDialog::Accepted) {
        // Every colour shown while choosing was a preview: the one the cabinet had comes back.
        preview(start);
        return;
    }
    QString error;
    if (cx.setColour && !cx.setColour(dialog.selectedColor(), &error))
        neighbours.warningBox(this, QStringLiteral("Cabinet colour"), error);
}

void MainWindow::cabinetColourAsPhotographed()
{
    const CabinetExtras& cx = neighbours.cabinetExtras;
    if (!cx.hasFittedCabinet || !cx.hasFittedCabinet())
        return;
    QString error;
    // An invalid colour is how setColour is told to drop the chosen paint.
    if (cx.setColour && !cx.setColour(QColor(), &error))
        neighbours.warningBox(this, QStringLiteral("Cabinet colour"), error);
}

void MainWindow::portSettings()
{
    // One reset however often the dialog applied: the machine takes every setting at once.
    const bool reset = neighbours.portSettings ? neighbours.portSettings(*this) : openConfigDialog();
    if (reset && cabinet) {
        cabinet->resetMachine();
        cabinet->setFocus(Qt::OtherFocusReason);
    }
}

// Returns whether the machine must be reset and leaves the reset to the caller. The flag is read
// after the dialog closes, however it was closed.
bool MainWindow::openConfigDialog()
{
    ConfigDialog dialog(this, *this);
    dialog.exec();
    return dialog.resetOnClose;
}

void MainWindow::openConfigForm()
{
    if (!configForm) {
        // The layout is handed over as a function, so the form asks mainCabinet for it at each use
        // instead of holding on to one reference.
        auto made = std::make_unique<ConfigForm>(
            this, [this]() -> tamb::Layout& { return mainCabinet->layout; },
            [this] {
                if (mainCabinet->layoutEditedHook)
                    mainCabinet->layoutEditedHook();
            },
            *this);
        // If the form could not be built, the modal dialog takes its place, along with the reset
        // it may ask for. configForm stays empty, so the next call tries again.
        if (!made->built()) {
            made.reset();
            if (openConfigDialog() && cabinet) {
                cabinet->resetMachine();
                cabinet->setFocus(Qt::OtherFocusReason);
            }
            return;
        }
        made->statusMessage = [this](const QString& text) { showStatus(text, ConfigForm::kStatusMs); };
        made->pac = pac.get();
        made->componentLamps = [this](uint16_t key, int& first, int& second) {
            return pacButtonLamps(key, first, second);
        };
        // Gives the folder of the loaded game, for example "/games/a" for "/games/a/b.lay", or an
        // empty string when no game file is set.
        made->gameFolder = [this] {
            const std::string path = gameFilePath();
            return path.empty() ? QString() : QFileInfo(QString::fromLocal8Bit(path.c_str())).absolutePath();
        };
        made->titleChanged = [this] { updateWindowTitle(); };
        // Stored only after all its callbacks are set, so configForm never points to a
        // half-connected form.
        configForm = std::move(made);
    }
    QAbstractButton* door = keyButton(0);
    // A missing button counts as keys disabled.
    const bool keysEnabled = door && door->isChecked();
    const bool editable = mainCabinet->editMode;
    QWidget* w = configForm->window();
    // A form already on screen is left alone. Loading happens only when it goes from hidden to
    // shown, with the platform, edit mode and key state of that moment.
    if (w->isVisible())
        return;
    configForm->load(platformIndex(), editable, keysEnabled);
    showToolWindow(w);
}

void MainWindow::showAbout()
{
    // The report is passed in as a callback, so the About box can offer it through the same path
    // as the menu entry.
    showAboutBox(this, [this] { reportProblem(); });
}

void MainWindow::reportProblem()
{
    // Without a shell the library game name is simply empty.
    const QString libraryGame = shell ? shell->currentLibraryGame() : QString();
    problemreport::Context context = problemReportContext(defaultMachine(), libraryGame);
    // Opens the folder that holds the report, not the report itself: "/tmp/r/a.zip" opens
    // "/tmp/r".
    context.showInFolder = [](const QString& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    };
    problemreport::showDialog(this, context);
    if (mainCabinet)
        mainCabinet->setFocus(Qt::OtherFocusReason);
}
