// The main form's menu bar and design popup menus bound to the window's commands, design mode
// as the menus, meter panel and frame show it, the design hooks of the main Cabinet, and what
// the window does as a game closes, loads or is left.
#include "designer/panel.h"
#include "forms/form.h"
#include "layout/rectags.h"
#include "machine/desktop/windowhelpers.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designer/zidproperties.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/tools/autoplay.h"
#include "ui/tools/configform.h"
#include "ui/tools/romloader.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>

#include <set>

namespace {

// Lamp numbers a lasso lamp may take.
constexpr int kLampNumbers = 624;

// A small value in a tag of the width its kind has; a flag tag is present for a value other
// than 0 and absent for 0, so that the record always reads back.
void setSmallTag(tamb::TagList& list, int type, int tag, bool baseList, int value)
{
    switch (tamb::scalarTagWidth(type, tag, baseList)) {
    case 4: tamb::setTagInt(list, tag, value); break;
    case 1: tamb::setTagByte(list, tag, static_cast<std::uint8_t>(value)); break;
    default:
        if (value != 0)
            tamb::setTag(list, tag, {});
        else
            tamb::removeTag(list, tag);
        break;
    }
}

bool layoutPublished(const Cabinet& cabinet)
{
    return (cabinet.layout.headerInt(150, 0) & 3) != 0;
}

} // namespace

QAction* MainWindow::formAction(const QString& name) const
{
    if (!mainForm)
        return nullptr;
    QObject* o = mainForm->find(name);
    if (auto* a = qobject_cast<QAction*>(o))
        return a;
    if (auto* m = qobject_cast<QMenu*>(o))
        return m->menuAction();
    return nullptr;
}

void MainWindow::showNotPorted(const dfm::Event& e)
{
    QString label = e.sender ? e.sender->objectName() : QString();
    if (auto* a = qobject_cast<QAction*>(e.sender))
        label = a->text().remove(QLatin1Char('&'));
    // The user is told in the menu's own words; the handler behind the item is no business of theirs.
    showStatus(QStringLiteral("%1 is not in this version yet")
                   .arg(label.isEmpty() ? QStringLiteral("This item") : label),
               6000);
}

void MainWindow::bindMenuHandlers()
{
    dfm::Form& f = *mainForm;
    auto leaveGame = [this] {
        if (confirmLeaveGame(true) != 2)
            exitGame();
    };
    f.bind(QStringLiteral("LoadGame1Click"), [this] { loadGameClick(); });
    f.bind(QStringLiteral("GeneralClick"), [this] { openPreferences(); });
    f.bind(QStringLiteral("RandomGameClick"), [this] { randomGame(); });
    f.bind(QStringLiteral("SaveGameClick"), [this] { saveGame(QString()); });
    f.bind(QStringLiteral("LoadLayoutClick"), [this] { loadLayoutClick(); });
    f.bindEvent(QStringLiteral("LoadHistory"), [this](const dfm::Event& e) {
        if (e.sender)
            loadRecentGame(e.sender->property("Tag").toInt());
    });
    f.bind(QStringLiteral("Exit1Click"), [this] { close(); });
    f.bind(QStringLiteral("GameManager1Click"),
           [this] { openTool(QStringLiteral("Game Manager"), neighbours.showGameManager); });
    f.bind(QStringLiteral("EditModeClick"), [this] { setEditMode(!(cabinet && cabinet->editMode)); });
    f.bind(QStringLiteral("ClearLayoutClick"), leaveGame);
    f.bind(QStringLiteral("QuitGameClick"), leaveGame);
    f.bind(QStringLiteral("ExitWithoutSave1Click"), [this] {
        // A cancelled close leaves the flag as it was: a game that never saves must not start.
        const bool before = isNoSave();
        setNoSave(true);
        if (!close())
            setNoSave(before);
    });
    f.bind(QStringLiteral("HiddenFromManagerClick"), [this] {
        if (!isGameLoaded()) {
            // The checkable item toggled itself on the click; without a game nothing changes.
            if (QAction* a = formAction(QStringLiteral("HiddenFromManager")); a && a->isCheckable())
                a->setChecked(false);
            return;
        }
        const bool hidden = !isHiddenFromManager();
        setHiddenFromManager(hidden);
        if (QAction* a = formAction(QStringLiteral("HiddenFromManager"))) {
            a->setCheckable(true);
            a->setChecked(hidden);
        }
    });
    f.bind(QStringLiteral("CheckForUpdates1Click"),
           [this] { showStatus(QStringLiteral("Check For Updates: VORN has no update service yet"), 6000); });
    f.bind(QStringLiteral("ConfigurationClick"),
           [this] { openTool(QStringLiteral("Configuration"), neighbours.showConfiguration); });
    f.bind(QStringLiteral("SEC1Click"), [this] {
        if (!secForm || !secForm->built())
            return;
        showToolWindow(secForm->window());
        secForm->updateTitle();
    });
    f.bind(QStringLiteral("MainBoard1Click"),
           [this] { openTool(QStringLiteral("Debugger"), neighbours.showDebugger); });
    f.bind(QStringLiteral("About1Click"), [this] { showAbout(); });
    f.bind(QStringLiteral("LampImageEditor1Click"), [this] {
        if (cabinet && layoutPublished(*cabinet))
            return;
        lampExportForm().showWindow();
    });
    f.bind(QStringLiteral("ComponentList1Click"), [this] { compOpen(); });
    f.bind(QStringLiteral("DotMatrixBoard1Click"),
           [this] { openTool(QStringLiteral("Debugger"), neighbours.showDebugger); });
    // Only an extra screen can be deleted; the main layout (screen 0) stays.
    // The Window menu's screen modes; the full-screen window is not offered while designing.
    f.bind(QStringLiteral("FullScreen1Click"), [this] {
        if (!mainCabinet->editMode)
            setScreenMode(screenMode == 1 ? 0 : 1);
    });
    bindCropMenus(f);
    bindDiscoTool(f);
    bindReelEditor(f);
    // The design menu's and the component popup's "Properties" (the group popup's own is bound
    // with the edit commands, since it first highlights the selection's first component).
    f.bind(QStringLiteral("Properties1Click"), [this] { showProperties(); });
    if (!parityForms)
        parityForms = [this] {
            ZidProperties& p = propertiesWindow();
            return std::vector<std::pair<QString, dfm::Form*>>{
                {QStringLiteral("TPROPERTIESFORM"), p.form.get()}};
        };
    f.bind(QStringLiteral("GraphicEditorClick"),
           [this] { openGraphicEditor(this, nullptr, nullptr, {}, false, {}, {}); });
    f.bind(QStringLiteral("LampCreator1Click"), [this] { openLampCreator(); });
    bindToolWindows(f);
    bindRomTools(f);
    f.bind(QStringLiteral("Screen1Click"), [this] { newScreen(); });
    f.bind(QStringLiteral("NormalBorderlessClick"), [this] { setScreenMode(2); });
    f.bind(QStringLiteral("FullScreenBorderlessClick"), [this] { setScreenMode(3); });
    f.bind(QStringLiteral("FullScreenBorderlessMaxClick"), [this] { setScreenMode(4); });
    f.bind(QStringLiteral("FullScreenStretch1Click"), [this] { setScreenMode(5); });
    f.bind(QStringLiteral("DeleteScreenClick"), [this] {
        if (cabinet == mainCabinet)
            return;
        if (QWidget* w = cabinet ? cabinet->window() : nullptr; w && w != this)
            w->close();
    });
}

// ---------------------------------------------------------------------------------------------
// Design mode

void MainWindow::setEditMode(bool on)
{
    cabinet = mainCabinet;
    if (on) {
        setScreenMode(0);
        if (cropSelecting) {
            cropSelecting = false;
            cropDrag = QRect();
            mainCabinet->unsetCursor();
            mainCabinet->update();
        }
    }
    // The extra screens design with the main one; each remembers where it stands as it changes.
    for (ScreenWin& s : screens) {
        if (!s.cabinet)
            continue;
        s.cabinet->setEditMode(on);
        s.topLeft = s.cabinet->mapToGlobal(QPoint(0, 0));
        s.cabinet->update();
    }
    mainCabinet->setEditMode(on);
    if (!on && placementPanel)
        placementPanel->hide();
    if (configForm)
        configForm->setEditable(on);
    // Designing needs the pointer; playing again takes the trackball back.
    setTrackballCapture(!on);
    mainCabinet->setFocus(Qt::OtherFocusReason);
    if (QAction* a = formAction(QStringLiteral("EditMenu"))) {
        a->setCheckable(true);
        a->setChecked(on);
    }
    for (const char* name : {"GameManager1", "Window1"})
        if (QAction* a = formAction(QLatin1String(name)))
            a->setEnabled(!on);
    if (QWindow* native = windowHandle()) {
        vorn::setMaximizeBox(native, !on);
    } else {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowMaximizeButtonHint, !on);
        if (shown)
            show();
    }
    if (QObject* panel = mainForm ? mainForm->find(QStringLiteral("MeterPanel")) : nullptr) {
        panel->setProperty("vclFill", on ? QVariant(QColor(Qt::red)) : QVariant());
        if (auto* w = qobject_cast<QWidget*>(panel))
            w->update();
    }
    if (on && mainCabinet->magnifierShown)
        mainCabinet->hideMagnifier();
    if (!on && groupBrowserForm && groupBrowserForm->window)
        groupBrowserForm->window->hide();
    // The components list stays built for the next time the designer opens it.
    if (!on && componentsForm && componentsForm->window)
        componentsForm->window->hide();
    for (const char* name : {"SnapToGrid", "Platform", "GroupBrowser1", "ReelEditor1", "ComponentList1",
                             "PictureViewer", "LampImageEditor1", "LampCreator1", "Tools"})
        if (QAction* a = formAction(QLatin1String(name)))
            a->setVisible(on);
    if (QAction* a = formAction(QStringLiteral("LampImageEditor1")))
        a->setEnabled(!layoutPublished(*mainCabinet));
    // Open notes are written only while designing, and never once publishing locked them.
    if (notesForm && notesForm->window && notesForm->window->isVisible())
        if (auto* notes = qobject_cast<QPlainTextEdit*>(notesForm->find(QStringLiteral("Notes")))) {
            const bool readOnly = !on || (mainCabinet->layout.headerInt(150, 0) & 2) != 0;
            notes->setReadOnly(readOnly);
            notes->setContextMenuPolicy(readOnly ? Qt::NoContextMenu : Qt::DefaultContextMenu);
        }
    updateWindowTitle();
}

void MainWindow::popupDesignMenu(const QString& name, const QPoint& global)
{
    QMenu* menu = mainForm ? mainForm->findMenu(name) : nullptr;
    if (!menu)
        return;
    lastPopupMenu = name;
    menu->popup(global);
}

void MainWindow::testPress(int record)
{
    Cabinet* c = cabinet;
    if (!c || record < 0 || record >= static_cast<int>(c->layout.records.size()))
        return;
    tamb::RecTags tags;
    if (!c->layout.records[static_cast<std::size_t>(record)].decode(tags) ||
        (tags.type != 5 && tags.type != 20))
        return;
    // A record that is not on show has no centre to press (the origin would press another button).
    const QRect r = c->componentRect(record);
    if (r.isEmpty())
        return;
    const int button = c->buttonAt(QPointF(r.center()));
    if (button < 0)
        return;
    // A press still held (its release lost) lets its switch go first.
    if (auto it = c->heldButtons.find(Cabinet::kMouseKey); it != c->heldButtons.end()) {
        const Cabinet::BtnHold old = it->second;
        c->heldButtons.erase(it);
        c->btnUp(old);
    }
    c->btnDown(static_cast<std::size_t>(button), c->heldButtons[Cabinet::kMouseKey]);
}

int MainWindow::addLampFromImage(const QRect& area, const QImage& image, bool transparent)
{
    Cabinet* c = cabinet;
    if (!c)
        return -1;
    std::set<int> used;
    for (const tamb::LayoutRecord& rec : c->layout.records) {
        tamb::RecTags tags;
        if (rec.decode(tags) && tags.type == 4)
            for (int n : tags.lampNumbers())
                used.insert(n);
    }
    int number = 0;
    while (number < kLampNumbers && used.count(number))
        ++number;
    if (number == kLampNumbers)
        return -1;
    const std::vector<int> selection = c->selection;
    const int index = c->addComponent(
        4, area.topLeft(), area.size(),
        [&](tamb::RecTags& t) {
            std::vector<int> slots(12, -2);
            slots[0] = number;
            t.setLampSlots(slots);
            setSmallTag(t.base, t.type, 7, true, 1);
            setSmallTag(t.base, t.type, 8, true, 0);
            if (transparent)
                setSmallTag(t.typeTags, t.type, 9, false, 1);
            if (const std::uint8_t tag = tamb::imageTagFor(t.type, 1); tag != 0 && !image.isNull())
                tamb::setTag(t.typeTags, tag, imageToBmpBytes(image));
        },
        number, false, false);
    if (index < 0)
        return -1;
    c->refreshAfterRecordEdit(true);
    c->setSelection(selection);
    if (c->layoutEditedHook)
        c->layoutEditedHook();
    return index;
}

void MainWindow::installDesignHooks()
{
    Cabinet* c = mainCabinet;
    static const QString kMenus[] = {QStringLiteral("GroupMenu"), QStringLiteral("PropertiesMenu"),
                                     QStringLiteral("NewMenu")};
    c->designMenuHook = [this](const QPoint& global, int kind) {
        if (kind >= 0 && kind <= 2)
            popupDesignMenu(kMenus[kind], global);
    };
    c->lassoModeHook = [this](bool on) {
        if (QObject* panel = mainForm ? mainForm->find(QStringLiteral("MeterPanel")) : nullptr) {
            const bool design = mainCabinet->editMode;
            panel->setProperty("vclFill", on ? QVariant(QColor(Qt::yellow))
                                             : (design ? QVariant(QColor(Qt::red)) : QVariant()));
            if (auto* w = qobject_cast<QWidget*>(panel))
                w->update();
        }
    };
    // A cut from the picture keeps its outline; a rectangle over the background is taken whole.
    c->lassoCutHook = [this](QRect area, QImage picture) {
        if (cabinet && cabinet->lassoMode && area.width() > 5 && area.height() > 5)
            addLampFromImage(area, picture, true);
    };
    c->bandCutHook = [this](QRect area) {
        if (cabinet && cabinet->lassoMode && area.width() > 5 && area.height() > 5)
            addLampFromImage(area, cabinet->backgroundImage(area), false);
    };
    c->layoutEditedHook = [this] {
        layoutEdited = true;
        updateWindowTitle();
        if (reelEditor)
            reelEditor->layoutChanged();
    };
    c->componentPressedHook = [this](int record) { testPress(record); };
    installPropertiesHooks(c);
    c->zoomChangedHook = [this] {
        updateWindowTitle();
        if (mainCabinet->zoomLevel == 0)
            mainCabinet->fitWindowToLayout();
    };
}

// ---------------------------------------------------------------------------------------------
// The game life cycle

void MainWindow::installLifeCycleHooks()
{
    // The machine's thread writes the window's lines from a copy that the GUI thread keeps fresh.
    placementTimer_ = new QTimer(this);
    placementTimer_->setInterval(500);
    connect(placementTimer_, &QTimer::timeout, this, [this] { snapshotPlacement(); });
    placementTimer_->start();
    // Every layout load or new layout replaces the extra screens' windows.
    mainCabinet->onLayoutLoaded = [this] {
        rebuildScreenWindows();
        setupTrackball();
        // The panel edits light sources only in a layout of the system's own format.
        if (designer.panelExists && designer.panelExists() && designer.setLightsEditable)
            designer.setLightsEditable(mainCabinet->nativeLayoutActive);
        sendLampNamesToPanel();
    };
    mainCabinet->onLeavingGame = [this] {
        debugFormsFollowGame(false);
        detachEmEditor();
        updateManagerGame();
        // The reminder belongs to the game that goes.
        if (snapReminderTimer)
            snapReminderTimer->stop();
        closeSnapReminder();
    };
    // What a load brings is taken up in a fixed order: notes, meters, the cabinet's outputs,
    // recent games, the manager, then the display settings on the next turn.
    mainCabinet->onGameLoaded = [this] {
        const QString game = QString::fromLocal8Bit(gameFilePath().c_str());
        // A picture run loads one library game after another: none of them is the user's, so
        // they open no notes, join no recent games, remind of no snapshot and take no pointer.
        const bool pictureRun = picturesRunning;
        if (romLoaderNoSave && game != romLoaderGamePath) {
            romLoaderNoSave = false;
            setNoSave(romLoaderNoSaveBefore);
        }
        // A new game starts unlinked; the machine link links it again once it is up.
        if (windowLink)
            windowLink->resetState();
        noteLayoutTitles();
        if (!pictureRun)
            showNotesOnLoad();
        // A font the layout draws with that is not installed opens the font check.
        if (fontCheck && !pictureRun)
            fontCheck->refresh(false);
        profitLossShown = false;
        refreshMeters();
        // The cabinet's outputs follow the new game's assignments.
        configurePacIo();
        if (!pictureRun)
            addRecentGame(game);
        if (GameManagerSlot* manager = hosts.gameManager ? hosts.gameManager() : nullptr)
            manager->addGame(game);
        if (QAction* a = formAction(QStringLiteral("HiddenFromManager"))) {
            a->setCheckable(true);
            a->setChecked(isHiddenFromManager());
        }
        // Placed on the next turn of the loop, once the load has finished drawing.
        displaySettingsPending = true;
        QTimer::singleShot(0, this, [this, pictureRun] {
            if (displaySettingsPending)
                applyDisplaySettings();
            setupTrackball();
            if (!pictureRun)
                setTrackballCapture(true);
        });
        // The glass artwork fitted to the previous game does not belong to this one.
        glassArtwork = GlassArtwork{};
        artworkScale = 0.0;
        artworkOverlay = QImage();
        if (designer.setArtworkOverlay)
            designer.setArtworkOverlay(QImage());
        if (designer.panelExists && designer.panelExists()) {
            if (designer.setGame)
                designer.setGame(game, layoutNamesFile());
            if (designer.setArtworkStatus)
                designer.setArtworkStatus(QStringLiteral("No artwork loaded"));
            resetPlacementUndo();
        }
        if (!pictureRun)
            armSnapReminder();
        // The new machine may have other processors than the ones the debuggers list.
        refreshDebuggers();
        armPictureWatch();
        if (autoPlayForm)
            autoPlayForm->loadFromGame();
    };
}

void MainWindow::exitGame()
{
    // The editor may hold the circuit of the game that closes.
    detachEmEditor();
    // The library keeps the game's meters and play count from before it closes.
    updateManagerGame();
    if (mainCabinet->magnifierShown)
        mainCabinet->hideMagnifier();
    closeGame();
    debugFormsFollowGame(false);
    mainCabinet->gameLoaded = false;
    if (windowLink)
        windowLink->resetState();
    setScreenMode(0);
    mainCabinet->cropEnabled = false;
    mainCabinet->cropRect = QRect();
    croppedGeometry = QRect();
    mainCabinet->newLayout(1024, 768);
    layoutEdited = false;
    profitLossShown = false;
    updateWindowTitle();
    refreshMeters();
    updateWindowTitle();
    if (secForm)
        secForm->showCounter(-1);
    if (QAction* a = formAction(QStringLiteral("HiddenFromManager"))) {
        a->setCheckable(true);
        a->setChecked(false);
    }
    if (romLoader)
        romLoader->clearAll();
}
