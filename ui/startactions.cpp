// The main window's start-up actions: the pending-pictures timer, the follow-up of the game opened
// at start, and the developer switches that script switch presses, clicks, the cabinet maker, the
// designer automation and the handler parity file.
#include "ui/startactions.h"

#include "base/diagswitch.h"
#include "forms/form.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/trackballcapture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr int kPictureTickMs = 500;
constexpr int kCabinetMakerMs = 1000;
// Half a second after the maker's run, so with both switches set the run is started before the
// photograph is handed over.
constexpr int kCabinetPhotoMs = 1500;
constexpr int kDesignerMs = 1500;
constexpr int kParitySecondStageMs = 1000;
constexpr int kDisplaySettingsMs = 50;
constexpr int kMaxSwitch = 127;

// A variable with no value gives a null QString, which the isEmpty tests in runStartActions treat
// like an empty one: the action is off.
QString envText(const char* name)
{
    const auto v = vorn::environmentText(name);
    return v ? QString::fromLocal8Bit(v->c_str()) : QString();
}

// The stream is local, so its destructor flushes the lines into file before the return and the
// caller can close the file or append the next form.
void appendParity(QFile& file, const QString& prefix, const dfm::Form& form)
{
    QTextStream out(&file);
    for (const QString& line : form.parityLines())
        out << prefix << '\t' << line << '\n';
}

} // namespace

int scriptDelayMs(const QString& seconds)
{
    bool ok = false;
    const double s = seconds.toDouble(&ok);
    if (!ok || !std::isfinite(s) || s <= 0.0)
        return 0;
    const double ms = s * 1000.0;
    // The limit is compared as a double, because casting a double beyond int's range is undefined.
    // "1.5" gives 1500, and "3000000" would be 3000000000 ms and is held at 2147483647. A fraction
    // of a millisecond is cut off, not rounded.
    return ms >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

// Items keep the order of the text and are not sorted by time, as each gets a timer of its own.
// "1.5:12+,3:7" gives switch 12 held from 1500 ms and switch 7 pulsed at 3000 ms.
std::vector<SwitchScriptItem> parseSwitchScript(const QString& text)
{
    std::vector<SwitchScriptItem> items;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        if (parts.size() != 2)
            continue;
        QString number = parts[1];
        // The plus counts as hold only at the end, so this is tested before every plus is removed
        // for the number's sake.
        const bool hold = number.endsWith(QLatin1Char('+'));
        number.remove(QLatin1Char('+'));
        bool ok = false;
        int sw = number.toInt(&ok);
        if (!ok)
            sw = 0;
        // A switch the matrix does not have would reach past the machine's switch table.
        if (sw < 0 || sw > kMaxSwitch)
            continue;
        items.push_back({scriptDelayMs(parts[0]), sw, hold});
    }
    return items;
}

std::vector<ClickScriptItem> parseClickScript(const QString& text)
{
    std::vector<ClickScriptItem> items;
    // Semicolons part the items because the comma already parts x from y: "2:100.5,40;3:10,20"
    // gives a click at (100.5, 40) after 2000 ms and one at (10, 20) after 3000 ms.
    for (const QString& item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        if (parts.size() != 2)
            continue;
        const QStringList xy = parts[1].split(QLatin1Char(','));
        if (xy.size() != 2)
            continue;
        items.push_back({scriptDelayMs(parts[0]), xy[0].toDouble(), xy[1].toDouble()});
    }
    return items;
}

StartActionSwitches StartActionSwitches::fromEnvironment()
{
    StartActionSwitches s;
    s.switchScript = envText("TAMB_SWSCRIPT");
    s.clickScript = envText("TAMB_CLICKSCRIPT");
    s.cabinetMaker = envText("TAMB_CABMAKER");
    s.cabinetMakerPhoto = envText("TAMB_CABMAKER_OPEN");
    s.parityFile = envText("TAMB_PARITY");
    s.designer = vorn::environmentSet("TAMB_DESIGNER");
    return s;
}

// Reading the environment is kept apart from acting on it, so runStartActions can also be run with
// switches filled in by its caller.
void MainWindow::startTimedActions()
{
    runStartActions(StartActionSwitches::fromEnvironment());
}

// Schedules everything and returns without waiting. The switches may be a temporary, as they are
// in startTimedActions, so the delayed functions copy the texts they need and hold no reference to
// s.
void MainWindow::runStartActions(const StartActionSwitches& s)
{
    // A startActionTimer that is set receives the delay and the function in place of Qt's timer.
    // Otherwise the window is the timer's context object, so a call still pending when the window
    // is destroyed is dropped. The precise type avoids the coarse timer's tolerance of about 5
    // percent.
    auto later = [this](int ms, std::function<void()> f) {
        if (startActionTimer)
            startActionTimer(ms, std::move(f));
        else
            QTimer::singleShot(ms, Qt::PreciseTimer, this, std::move(f));
    };
    // A second call keeps the running timer and does not connect pictureTick twice.
    if (!pictureTimer) {
        pictureTimer = new QTimer(this);
        pictureTimer->setInterval(kPictureTickMs);
        connect(pictureTimer, &QTimer::timeout, this, [this] { pictureTick(); });
        pictureTimer->start();
    }
    if (mainCabinet->gameLoaded && isGameLoaded())
        later(0, [this] { armPictureWatch(); });

    for (const SwitchScriptItem& item : parseSwitchScript(s.switchScript)) {
        // The release is scheduled from inside the press, so the pulse is measured from the moment
        // the switch really closed: an item at 1500 ms opens again at about 1800 ms. The helper is
        // captured by copy because the local one is gone by then.
        later(item.ms, [this, item, later] {
            setSwitch(item.sw, true);
            if (!item.hold)
                later(kSwitchPulseMs, [this, sw = item.sw] { setSwitch(sw, false); });
        });
    }
    for (const ClickScriptItem& item : parseClickScript(s.clickScript))
        later(item.ms,
              [this, item] { mainCabinet->clickAtLayoutPoint(QPointF(item.x, item.y), kClickHoldMs); });

    if (!s.cabinetMaker.isEmpty()) {
        later(kCabinetMakerMs, [this, path = s.cabinetMaker] {
            // The hook is looked up when the timer fires, not when it is scheduled, so one set
            // within that second is still used.
            if (makeTestCabinet)
                makeTestCabinet(path);
            else
                cabinetMakerRun(path);
        });
    }
    if (!s.cabinetMakerPhoto.isEmpty()) {
        later(kCabinetPhotoMs, [this, photo = s.cabinetMakerPhoto] {
            if (!neighbours.cabinetExtras.openMaker) {
                std::fprintf(stderr, "[cabmaker] the cabinet maker is not available in this version\n");
                return;
            }
            std::fprintf(stderr, "[cabmaker] photograph %s\n", photo.toLocal8Bit().constData());
            // The maker gets the photograph's path and a callback that resets the cabinet's look;
            // the callback ignores the text it is passed.
            neighbours.cabinetExtras.openMaker(
                this, [this](const QString&) { mainCabinet->resetCabinetLook(); }, photo);
        });
    }
    if (s.designer) {
        later(kDesignerMs, [this] {
            if (openDesignerAutomation)
                openDesignerAutomation();
            else
                std::fprintf(stderr, "[designer] the designer automation is not available in this version\n");
        });
    }

    // At exit the captured pointer is given back before the window's filter goes.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // Only the release of the capture depends on a trackball layout; the filter is removed in
        // either case, since Qt holds just a plain pointer to it.
        if (trackballState().trackballLayout != 0)
            setTrackballCapture(false);
        QCoreApplication::instance()->removeNativeEventFilter(&trackFilter);
    });

    if (mainCabinet->hasLayout && !gameName().empty()) {
        later(0, [this, later] {
            showNotesOnLoad();
            setupTrackball();
            setTrackballCapture(true);
            if (addGameToManager)
                addGameToManager(QString::fromLocal8Bit(gameFilePath().c_str()));
            // Nested in the follow-up so that its 50 ms start only after the notes, the trackball
            // and the game manager have had their turn.
            later(kDisplaySettingsMs, [this] { applyDisplaySettings(); });
        });
    }

    if (!s.parityFile.isEmpty() && mainForm) {
        // The first stage truncates the file and writes the main form at once. The file closes at
        // the end of this block, and the second stage reopens it by path to append, so the main
        // form's lines come first.
        QFile file(s.parityFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            appendParity(file, QStringLiteral("TMAINFORM"), *mainForm);
        later(kParitySecondStageMs, [this, path = s.parityFile] {
            QFile out(path);
            if (!out.open(QIODevice::Append | QIODevice::Text))
                return;
            if (parityForms) {
                for (const auto& [prefix, form] : parityForms()) {
                    // An entry without a form is skipped and the rest are still written.
                    if (!form)
                        continue;
                    appendParity(out, prefix, *form);
                    if (form->window && form->window->isVisible())
                        form->window->hide();
                }
            } else {
                std::fprintf(stderr, "[vorn] parity: the properties and configuration forms are not in this "
                                     "version\n");
            }
        });
    }
}
