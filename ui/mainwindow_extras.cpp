// The main window's Extras menu, the About box and the problem report.
#include "machine/base/diagswitch.h"
#include "machine/host/settingsstore.h"
#include "ui/aboutbox.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include <cstdlib>

namespace {

bool storedFlag(const char* key, bool fallback)
{
    return vorn::openSettings()->value(QLatin1String(key), fallback).toBool();
}

void storeFlag(const char* key, bool on)
{
    auto s = vorn::openSettings();
    s->setValue(QLatin1String(key), on);
    s->sync();
}

// The cabinet view at start: TAMB_CABVIEW as a decimal number when set, else the setting.
bool cabinetViewAtStart()
{
    if (const auto v = vorn::environmentText("TAMB_CABVIEW"))
        return std::atoi(v->c_str()) != 0;
    return storedFlag("cabinetView", true);
}

} // namespace

void MainWindow::buildZendryMenu()
{
    QMenuBar* bar = activeMenuBar();
    if (!bar)
        return;
    QMenu* extras = bar->addMenu(QStringLiteral("&Extras"));
    extras->setObjectName(QStringLiteral("ExtrasMenu"));
    extras->setToolTipsVisible(true);
    connect(extras->addAction(QStringLiteral("&Reset Machine")), &QAction::triggered, this, [this] {
        if (!cabinet)
            return;
        cabinet->resetMachine();
        cabinet->setFocus(Qt::OtherFocusReason);
    });
    QAction* view = extras->addAction(QStringLiteral("Ca&binet View"));
    view->setObjectName(QStringLiteral("CabinetView"));
    view->setCheckable(true);
    view->setChecked(cabinetViewAtStart());
    connect(view, &QAction::toggled, this, [this](bool on) {
        storeFlag("cabinetView", on);
        if (mainCabinet) {
            mainCabinet->fitWindowToLayout();
            mainCabinet->update();
        }
    });
    QAction* simpleProperties = extras->addAction(QStringLiteral("Simple &Properties Dialog..."));
    simpleProperties->setObjectName(QStringLiteral("SimplePropertiesDialog"));
    connect(simpleProperties, &QAction::triggered, this, [this] {
        if (!cabinet)
            return;
        cabinet->editProperties();
        cabinet->setFocus(Qt::OtherFocusReason);
    });
    extras->addSeparator();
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
    if (mainCabinet)
        mainCabinet->fullScreenBlack = black->isChecked();
    connect(black, &QAction::toggled, this, [this](bool on) {
        storeFlag("fullScreenBlack", on);
        if (mainCabinet) {
            mainCabinet->fullScreenBlack = on;
            mainCabinet->update();
        }
    });
    extras->addSeparator();
    connect(extras->addAction(QStringLiteral("Report a problem...")), &QAction::triggered, this,
            [this] { reportProblem(); });
    extras->addSeparator();
    connect(extras->addAction(QStringLiteral("About VORN Desktop...")), &QAction::triggered, this,
            [this] { showAbout(); });
}

void MainWindow::showAbout()
{
    showAboutBox(this, [this] { reportProblem(); });
}

void MainWindow::reportProblem()
{
    showProblemReport(this, problemReportContext(defaultMachine(), QString()));
    if (mainCabinet)
        mainCabinet->setFocus(Qt::OtherFocusReason);
}
