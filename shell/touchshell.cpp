#include "shell/touchshell.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "machine/host/machineapi.h"
#include "shell/touchlauncher.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/overlaybutton.h"
#include "ui/cabinet/touchsettings.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStackedLayout>

#include <cstdio>

namespace {

// A touch shot is a scripted run: it saves nothing, even before start-up has settled that.
bool touchShellScripted()
{
    return vorn::isScriptedRun() || (vorn::touchUiRequested() && vorn::environmentSet("TAMB_TOUCH_SHOT"));
}

struct TouchOverlaySpec {
    const char* name;
    const char* caption;
    QColor colour;
    bool round;
    touchui::OverlayButton::DefaultPosition at;
};

} // namespace

TouchShell::TouchShell() : QWidget(nullptr)
{
    setWindowTitle(QStringLiteral("VORN Desktop"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, Qt::black);
    setPalette(pal);
    stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    library = new touchui::GameManagerView(this);
    stack->addWidget(library);
    library->play = [this](const QString& path) { play(path); };
    library->aboutToRemoveFiles = [this](const QString& path) {
        if (cabinet && cabinet->gameLoaded && gamePath == path)
            noSave = true;
    };
    connect(&tickTimer, &QTimer::timeout, this, [this] { tick(); });
    tickTimer.start(500);
    connect(&noteTimer, &QTimer::timeout, this, [this] { refreshNoteButtons(); });
    noteTimer.start(200);

    if (const auto game = vorn::environmentText("TAMB_TOUCH_PLAY"); game && !game->empty()) {
        const QString path = QString::fromLocal8Bit(game->c_str());
        QTimer::singleShot(200, this, [this, path] { play(path); });
    }
    if (const auto shot = vorn::environmentText("TAMB_TOUCH_SHOT"); shot && !shot->empty()) {
        const ShotRequest r = parseTouchShot(QString::fromLocal8Bit(shot->c_str()));
        QTimer::singleShot(r.delayMs, this, [this, r] {
            noSave = true;
            if (!grab(rect()).save(r.file))
                std::fprintf(stderr, "TAMB_TOUCH_SHOT: cannot write %s\n", qPrintable(r.file));
            QApplication::quit();
        });
    }
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { onApplicationState(s); });
}

TouchShell::~TouchShell() = default;

QSize TouchShell::startSize()
{
    const auto text = vorn::environmentText("VORN_TOUCH_SIZE");
    if (text) {
        const QStringList parts = QString::fromStdString(*text).split(QLatin1Char('x'));
        bool okW = false, okH = false;
        const int w = parts.size() == 2 ? parts[0].trimmed().toInt(&okW) : 0;
        const int h = parts.size() == 2 ? parts[1].trimmed().toInt(&okH) : 0;
        if (okW && okH && w > 0 && h > 0)
            return {w, h};
    }
    return {1180, 820};
}

TouchShell::ShotRequest TouchShell::parseTouchShot(const QString& value)
{
    ShotRequest r;
    const int comma = value.lastIndexOf(QLatin1Char(','));
    if (comma <= 0) {
        r.file = value;
        return r;
    }
    r.file = value.left(comma);
    r.delayMs = int(value.mid(comma + 1).toDouble() * 1000);
    return r;
}

bool TouchShell::showingLibrary() const
{
    return stack->currentWidget() == library;
}

touchui::OverlayButton* TouchShell::overlay(const QString& name) const
{
    if (!cabinet)
        return nullptr;
    for (touchui::OverlayButton* b :
         {cabinet->overlayExitButton, cabinet->overlayCoinButton, cabinet->overlayNoteButton,
          cabinet->overlayTrackballButtons[0], cabinet->overlayTrackballButtons[1]})
        if (b && b->name() == name)
            return b;
    return nullptr;
}

bool TouchShell::mayWriteSaves() const
{
    return !noSave && !touchShellScripted();
}

void TouchShell::saveMachine()
{
    if (!mayWriteSaves())
        return;
    machineapi::writeRamFile();
    machineapi::saveSnapshot();
}

void TouchShell::releaseHeldButtons()
{
    // Each press is taken out of the table first: btnUp may look at what is still held.
    while (!cabinet->heldButtons.empty()) {
        const Cabinet::BtnHold h = cabinet->heldButtons.begin()->second;
        cabinet->heldButtons.erase(cabinet->heldButtons.begin());
        cabinet->btnUp(h);
    }
}

void TouchShell::setUpCabinet()
{
    cabinet->hostedView = true;
    cabinet->exitHook = [this] { leaveGame(); };
    cabinet->portraitFit = true;
    cabinet->userZoomEnabled = true;
    cabinet->pinchEndHook = [this](double zoom, double x, double y) {
        if (!gamePath.isEmpty())
            touchui::saveZoom(gamePath, {zoom, x, y});
    };
    cabinet->panEndHook = [this](double pan) {
        if (!gamePath.isEmpty())
            touchui::savePan(gamePath, pan);
    };
    const QString pound = QStringLiteral("\u00a3");
    const TouchOverlaySpec specs[] = {
        {"exit", "Exit", QColor(110, 112, 118), false, [](QSize, QSize) { return QPoint(8, 52); }},
        {"coin", "1", QColor(176, 132, 24), false,
         [](QSize p, QSize b) { return QPoint(p.width() - b.width() - 8, 52); }},
        {"note", "20", QColor(112, 70, 150), false,
         [](QSize p, QSize b) { return QPoint(p.width() - b.width() - 8, b.height() + 60); }},
        {"tbleft", "", QColor(232, 196, 36), true,
         [](QSize p, QSize) { return QPoint(8, int(p.height() * 0.62)); }},
        {"tbright", "", QColor(214, 44, 36), true,
         [](QSize p, QSize b) { return QPoint(p.width() - b.width() - 8, int(p.height() * 0.62)); }},
    };
    touchui::OverlayButton* made[5] = {};
    for (int i = 0; i < 5; ++i) {
        const TouchOverlaySpec& s = specs[i];
        QString caption = QString::fromLatin1(s.caption);
        if (i == 1 || i == 2)
            caption.prepend(pound);
        made[i] = new touchui::OverlayButton(cabinet, QString::fromLatin1(s.name), caption, s.colour, s.at);
        made[i]->round = s.round;
        made[i]->relayout();
    }
    cabinet->overlayExitButton = made[0];
    cabinet->overlayCoinButton = made[1];
    cabinet->overlayNoteButton = made[2];
    cabinet->overlayTrackballButtons = {made[3], made[4]};
    made[0]->progress = [this] { return cabinet ? cabinet->exitHoldProgress() : -1.0; };
    made[3]->hide();
    made[4]->hide();
    stack->addWidget(cabinet);
}

void TouchShell::play(const QString& path)
{
    if (cabinet) {
        const bool saveCurrent = mayWriteSaves();
        if (!cabinet->loadGame(path.toLocal8Bit().toStdString(), saveCurrent)) {
            library->showInfo(gameLoadErrorText(path));
            return;
        }
    } else {
        auto* made = new Cabinet(path.toLocal8Bit().constData(), nullptr, false);
        if (!made->gameLoaded) {
            delete made;
            library->showInfo(gameLoadErrorText(path));
            return;
        }
        cabinet = made;
        setUpCabinet();
    }
    gamePath = path;
    noSave = false;
    for (const QString& n : {QStringLiteral("exit"), QStringLiteral("coin"), QStringLiteral("note"),
                             QStringLiteral("tbleft"), QStringLiteral("tbright")})
        overlay(n)->setGame(path);
    const double pan = touchui::loadPan(path);
    cabinet->panFraction = pan < 0 ? 0.0 : pan;
    const touchui::ZoomSetting z = touchui::loadZoom(path);
    cabinet->userZoom = z.zoom;
    cabinet->userShiftX = z.x;
    cabinet->userShiftY = z.y;

    const bool topBox = QFileInfo(path).fileName().contains(QLatin1String("topbox"), Qt::CaseInsensitive);
    touchui::OverlayButton* coin = cabinet->overlayCoinButton;
    touchui::OverlayButton* note = cabinet->overlayNoteButton;
    coin->setVisible(!topBox && cabinet->coinButtonIndex() >= 0);
    note->setVisible(!topBox && cabinet->hasNoteInput());
    noteShown = note->isVisibleTo(cabinet);
    note->dimmed = !cabinet->noteAccepted();
    cabinet->setupTouchTrackball();

    takePicture = !touchui::hasTilePicture(path) && !touchShellScripted();
    shownClock.invalidate();
    cabinet->setPaused(false);
    stack->setCurrentWidget(cabinet);
    cabinet->setFocus(Qt::OtherFocusReason);
}

QImage TouchShell::grabMachinePicture()
{
    if (!cabinet)
        return {};
    std::vector<std::pair<QWidget*, bool>> hidden;
    for (QWidget* w : {static_cast<QWidget*>(cabinet->overlayExitButton),
                       static_cast<QWidget*>(cabinet->overlayCoinButton),
                       static_cast<QWidget*>(cabinet->overlayNoteButton),
                       static_cast<QWidget*>(cabinet->overlayTrackballButtons[0]),
                       static_cast<QWidget*>(cabinet->overlayTrackballButtons[1])})
        if (w) {
            hidden.emplace_back(w, w->isVisible());
            w->hide();
        }
    QRect source = cabinet->layoutViewRect().toRect();
    if (source.width() <= 0 || source.height() <= 0)
        source = cabinet->rect();
    source &= cabinet->rect();
    const QImage picture = cabinet->grab(source).toImage();
    for (const auto& [w, visible] : hidden)
        w->setVisible(visible);
    return picture;
}

void TouchShell::leaveGame()
{
    if (!cabinet)
        return;
    if (cabinet->gameLoaded && !cabinet->clock.turbo && mayWriteSaves() && !gamePath.isEmpty()) {
        if (touchui::saveTilePicture(touchui::tileJpegPath(gamePath), grabMachinePicture()))
            QFile::remove(touchui::tilePngPath(gamePath));
    }
    if (cabinet->refillMode)
        cabinet->refillModeOff();
    else
        cabinet->clearRefillState();
    saveMachine();
    releaseHeldButtons();
    cabinet->setPaused(true);
    library->reload();
    stack->setCurrentWidget(library);
}

void TouchShell::onApplicationState(Qt::ApplicationState state)
{
    if (showingLibrary()) {
        if (state == Qt::ApplicationActive)
            library->reloadWhenIdle();
        return;
    }
    if (!cabinet || !cabinet->gameLoaded || stack->currentWidget() != cabinet)
        return;
    if (state == Qt::ApplicationActive) {
        cabinet->setPaused(false);
        if (vorn::environmentSet("TAMB_KEYS"))
            std::fprintf(stderr, "[gm] foreground back: resumed\n");
        return;
    }
    saveMachine();
    cabinet->setPaused(true);
    if (vorn::environmentSet("TAMB_KEYS"))
        std::fprintf(stderr, "[gm] foreground lost: %s and paused\n",
                     mayWriteSaves() ? "saved" : "not saved");
}

void TouchShell::refreshNoteButtons()
{
    if (cabinet && cabinet->overlayNoteButton && noteShown && stack->currentWidget() == cabinet)
        cabinet->overlayNoteButton->dimmed = !cabinet->noteAccepted();
}

void TouchShell::tick()
{
    if (!takePicture || !cabinet || stack->currentWidget() != cabinet || cabinet->clock.turbo ||
        cabinet->paused)
        return;
    if (!shownClock.isValid()) {
        shownClock.start();
        return;
    }
    if (shownClock.elapsed() < 3000)
        return;
    touchui::saveTilePictureIfMissing(gamePath, grabMachinePicture());
    takePicture = false;
}

void TouchShell::saveAtQuit()
{
    if (cabinet && cabinet->gameLoaded)
        saveMachine();
}
