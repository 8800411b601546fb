/*
 * Builds the About box and gathers the details that a problem report starts from. The version
 * block is shared: the box shows it as escaped HTML, while the report context carries it as plain
 * text. Showing the box blocks until it is closed, and only then is the caller's report callback
 * run, if that button was chosen.
 */
#include "ui/aboutbox.h"

#include "base/buildinfo.h"
#include "base/errorlog.h"
#include "machine/host/machinehost.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The fixed body: opens by closing the heading and ends by opening the small print of the
// version block.
constexpr const char* kAboutBody =
    "</h3>"
    "<p>A fruit machine emulator for the screens you own. It grew out of the older emulator TAMB and "
    "plays TAMB's games and layouts.</p>"
    "<p>It recreates the electronics inside each machine: the processor and circuit board, reels, lamps, "
    "displays, meters, buttons, coin and note mechanisms and sound chips, so that the machine's own program "
    "runs as it does in the cabinet. The front glass is drawn from the machine's layout.</p>"
    "<p><b>Editions.</b> A desktop edition for computers and a touch edition for phones and tablets.</p>"
    "<p>With thanks to the author of TAMB, whose emulation this program ports and keeps faithful, so that "
    "existing layouts carry on working.</p>"
    "<p>Made by the Zendry developers: <a href=\"https://zendry.org/\">zendry.org</a> and "
    "<a href=\"https://zendry.org/videos\">zendry.org/videos</a>.</p>"
    "<p><b>Your games.</b> No games come with the program: you need your own games, each game's ROM files "
    "and its layout. The program never downloads ROMs or layouts. Work on a copy of your collection, "
    "because the program writes into a game's folder while it is played. ROM images and the machines' "
    "artwork are protected material: do not use them without their owner's permission.</p>"
    "<p>The open-source parts used and their licences are listed in the file \"LICENSES.txt\" beside the "
    "program.</p>"
    "<p><small>";

} // namespace

QString aboutVersionBlock(const vorn::BuildInfo& info)
{
    // qVersion() gives the Qt library loaded at run time, which can differ from the one compiled
    // against.
    return QString::fromStdString(vorn::aboutVersionText(info)) + QStringLiteral("Qt: ") +
           QString::fromLatin1(qVersion()) + QLatin1Char('\n');
}

QString aboutBoxText(const vorn::BuildInfo& info)
{
    // Escaping must come before the line breaks are inserted; in the other order the <br> tags
    // would themselves be escaped and appear as text.
    QString version = aboutVersionBlock(info).toHtmlEscaped();
    version.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // The tags are balanced across the pieces: the h3 opened here is closed by the body, and the
    // body's last p and small are closed here.
    return QStringLiteral("<h3>VORN Desktop ") + QString::fromLatin1(info.version).toHtmlEscaped() +
           QString::fromLatin1(kAboutBody) + version + QStringLiteral("</small></p>");
}

problemreport::Context problemReportContext(const MachineHost& machine, const QString& libraryGame)
{
    problemreport::Context c;
    const QString running = QString::fromLocal8Bit(machine.gameFilePath().c_str());
    // A loaded game without a file path counts as not running. The context then names the
    // library's game, and its name, system, missing files and layout keep their defaults, so
    // details of one game are never mixed with another's path.
    c.running = machine.isGameLoaded() && !running.isEmpty();
    c.gamePath = c.running ? running : libraryGame;
    if (c.running) {
        c.gameName = QString::fromLocal8Bit(machine.gameName().c_str());
        c.system = QString::fromLatin1(machine.systemName().c_str());
        for (const std::string& m : machine.missingFiles())
            c.missingFiles << QString::fromLocal8Bit(m.c_str());
        c.layoutPath = QString::fromLocal8Bit(machine.layoutPath().c_str());
    }
    c.versionInfo = aboutVersionBlock(vorn::buildInfo());
    c.errorLogPath = QString::fromLocal8Bit(vorn::errorLogPath().c_str());
    return c;
}

void showAboutBox(QWidget* parent, const std::function<void()>& onReport)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("About VORN Desktop"),
                    aboutBoxText(vorn::buildInfo()), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::RichText);
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The text label belongs to QMessageBox and is reachable only through Qt's internal object
    // name. If a Qt version names it differently, the box still works but loses the browser links
    // and the minimum width.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setOpenExternalLinks(true);
        label->setMinimumWidth(560);
    }
    QPushButton* report = box.addButton(QStringLiteral("Report a problem..."), QMessageBox::ActionRole);
    // With a second button the box finds no escape button of its own: Escape closes it as OK does.
    box.setEscapeButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // An empty std::function throws when called, so a caller may pass none and the button then
    // merely closes the box.
    if (box.clickedButton() == report && onReport)
        onReport();
}
