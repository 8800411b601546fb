// The main window's Extras menu, the About box and the problem report.
#include "ui/aboutbox.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

void MainWindow::buildZendryMenu()
{
    QMenuBar* bar = activeMenuBar();
    if (!bar)
        return;
    QMenu* extras = bar->addMenu(QStringLiteral("&Extras"));
    extras->setObjectName(QStringLiteral("ExtrasMenu"));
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
