// The Game Manager's window: built from its form text, its hand-moved splitters, the preview of
// the game tab, the saved place and the routing of the window's events.
#include "base/diagswitch.h"
#include "forms/form.h"
#include "forms/layouter.h"
#include "library/managerimpl.h"
#include "machine/host/generalsettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMargins>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace gamemgr {

namespace {

// The labels of the details panel that show the selected game.
const char* const kManagerDetailLabels[] = {"Name",       "Manufacturer", "ReleaseDate", "MachineType",
                                            "Technology", "Stakes",       "Prizes"};

// The older program's key numbers: F1..F24 are 112..135, letters keep their codes; Return and
// Enter only where asked for; everything else is 0.
int managerKeyNumber(const QKeyEvent* key, bool keepReturn)
{
    // Qt numbers its function keys in one unbroken run, so the offset from F1 carries over: F1
    // gives 112, F4 gives 115, F6 gives 117. Callers compare against these results.
    const int k = key->key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    // Qt's letter keys have the codes of the capital letters, with or without Shift, which is why
    // listKeyDown can compare the result with 'F' or 'G'.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return k;
    if (keepReturn && (k == Qt::Key_Return || k == Qt::Key_Enter))
        return 13;
    return 0;
}

// A setting key with a column number after it.
QByteArray managerKey(const char* stem, int n)
{
    // For example "ManagerColumn" and 3 give "ManagerColumn3". The result is a temporary, so a
    // caller may use its constData() only within the same full expression.
    return QByteArray(stem) + QByteArray::number(n);
}

} // namespace

// Gives a panel a new width or height by changing its stored design rectangle and then making the
// parent lay out its children again. Returns the parent, or null when there is no panel or no
// parent.
QWidget* setPanelExtent(QWidget* panel, int extent, bool width)
{
    if (!panel)
        return nullptr;
    // The rectangle kept in the property wins over the current geometry; the geometry serves only
    // while the property is missing or holds no valid rectangle.
    QRect r = panel->property("vclRect").toRect();
    if (!r.isValid())
        r = panel->geometry();
    // An extent of 0 or less becomes 1, so a saved or dragged value cannot give an empty rectangle
    // in the changed direction.
    extent = std::max(extent, 1);
    if (width)
        r.setWidth(extent);
    else
        r.setHeight(extent);
    dfm::setControlRect(panel, r);
    QWidget* parent = panel->parentWidget();
    if (parent) {
        // The parent's own size has not changed, so Qt would send it no resize event. This one,
        // with equal old and new sizes, makes it react anyway. sendEvent delivers it at once and
        // does not take ownership, so it can live on the stack.
        QResizeEvent again(parent->size(), parent->size());
        QCoreApplication::sendEvent(parent, &again);
    }
    return parent;
}

// Gives null when there is no form yet, when the name is unknown and when the object is not a
// widget, for instance an action or a timer. Callers test the result.
QWidget* Manager::Impl::widgetNamed(const QString& name) const
{
    if (!form)
        return nullptr;
    QObject* o = form->find(name);
    return o && o->isWidgetType() ? static_cast<QWidget*>(o) : nullptr;
}

QLabel* Manager::Impl::labelNamed(const QString& name) const
{
    return form ? qobject_cast<QLabel*>(form->find(name)) : nullptr;
}

QAction* Manager::Impl::actionNamed(const QString& name) const
{
    return form ? qobject_cast<QAction*>(form->find(name)) : nullptr;
}

// Builds the window once the form can be created, looks up the controls, attaches filters and
// handlers, and then applies saved settings. The lookups come first because the setup methods work
// through the pointers they fill.
void Manager::Impl::buildWindow()
{
    // Widgets need a QApplication. Under a plain QCoreApplication the cast fails and the window
    // stays unbuilt, which is why other methods test window and form.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // With CustomizeWindowHint the title bar has just the listed parts, so there is a maximize and
    // a close button but no minimize button.
    auto* w = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                                       Qt::WindowCloseButtonHint);
    // Closing this window does not count towards Qt's quitting when the last window is closed.
    w->setAttribute(Qt::WA_QuitOnClose, false);
    w->setObjectName(QStringLiteral("ManagerWindow"));
    window = w;
    form = std::make_unique<dfm::Form>(QStringLiteral("TMANAGERFORM"), w, true);
    // At this point window is already set while the control pointers are not, so a window alone
    // does not prove that the form was built.
    if (!form->root || !form->window)
        return;
    formWidget = form->window;

    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QMenuBar(w);
    form->buildMenuBar(QStringLiteral("ManagerMenu"), bar);
    layout->setMenuBar(bar);
    layout->addWidget(formWidget);

    const dfm::Node* root = form->nonVisualNode(QStringLiteral("ManagerForm"));
    w->setWindowTitle(root ? root->stringProp("Caption", QStringLiteral("Game Manager"))
                           : QStringLiteral("Game Manager"));
    w->setFont(formWidget->font());
    w->installEventFilter(this);
    form->fallback = [](const dfm::Event&) {};

    // A control that is missing or of another type leaves its pointer null, so the code below
    // tests each pointer before use.
    list = qobject_cast<QTreeWidget*>(form->find(QStringLiteral("GameList")));
    statusBar = widgetNamed(QStringLiteral("StatusBar"));
    managerTab = qobject_cast<QTabWidget*>(form->find(QStringLiteral("ManagerTab")));
    cabinet = labelNamed(QStringLiteral("Cabinet"));
    flyer = labelNamed(QStringLiteral("Flyer"));
    pictureTimer = qobject_cast<QTimer*>(form->find(QStringLiteral("PictureTimer")));
    frozen = qobject_cast<QAbstractButton*>(form->find(QStringLiteral("Frozen")));
    panel1 = widgetNamed(QStringLiteral("Panel1"));
    panel2 = widgetNamed(QStringLiteral("Panel2"));
    panel5 = widgetNamed(QStringLiteral("Panel5"));

    if (panel1)
        panel1->setProperty("vclClientMargins", QVariant::fromValue(QMargins(4, 4, 4, 4)));
    if (QWidget* p = widgetNamed(QStringLiteral("GameListPanel")))
        p->setProperty("vclClientMargins", QVariant::fromValue(QMargins(4, 4, 4, 4)));
    if (panel2)
        panel2->setProperty("vclClientMargins", QVariant::fromValue(QMargins(1, 1, 1, 1)));

    setupList();
    setupSplitters();
    setupPreview();
    if (statusBar)
        statusBar->installEventFilter(this);
    bindHandlers();

    useFileNames = vorn::readSettingFlag("UseFileNames") != 0;
    if (QAction* a = actionNamed(QStringLiteral("ShowFileNames1"))) {
        a->setCheckable(true);
        // Must follow setCheckable, since Qt ignores setChecked on an action that is not
        // checkable.
        a->setChecked(useFileNames);
    }
    updateNameColumnTitle();
    setPanelExtent(panel1, settingInt("ManagerS1", 310), true);
    // The details panel is capped at kDetailsMaxHeight here as in dragSplitter, so a larger saved
    // height cannot get past the limit.
    setPanelExtent(panel2, std::min(settingInt("ManagerS2", kDetailsMaxHeight), kDetailsMaxHeight), false);

    if (list) {
        QList<int> order;
        // ManagerColumn<n> holds the column shown at position n, the form in which
        // saveWindowSettings writes it. Without a setting, position n shows column n.
        for (int n = 0; n < kListColumns; ++n)
            order.append(settingInt(managerKey("ManagerColumn", n).constData(), n));
        applyColumnOrder(order);
        for (int n = 0; n < kListColumns; ++n) {
            const int width = settingInt(managerKey("ManagerColumnWidth", n).constData(), 0);
            // The default of 0 falls outside the range, so a column without a saved width keeps
            // the one it already has, as does one with an absurd saved width.
            if (width >= 16 && width <= 4000)
                list->setColumnWidth(n, width);
        }
        // Entries are column numbers plus one, so that the sign can carry the direction even for
        // column 0. With column 3 sorted in direction -1, entry 3 goes from 4 to -4.
        sortEntries.clear();
        for (int c = 0; c < kListColumns; ++c)
            sortEntries.append(c + 1);
        // The newer key is tried first, then the older one, then column 0. saveWindowSettings
        // writes the newer key only.
        sortedColumn = settingInt("ManagerSortedColumnV19", settingInt("ManagerSortedColumn", 0));
        if (sortedColumn < 0 || sortedColumn >= kListColumns)
            sortedColumn = 0;
        // Reduces the setting to a plain sign: a negative value becomes -1 and anything else, 0
        // included, becomes 1.
        sortDirection = settingInt("ManagerSortedDirection", 1) < 0 ? -1 : 1;
        sortEntries[sortedColumn] *= sortDirection;
        iconColumn = sortedColumn;
        for (int c = 0; c < kListColumns; ++c)
            setSortIcon(c, c <= 7 || c == 14 ? 3 : -1);
        // Has to come after the loop, which gives the sorted column the same icon as its
        // neighbours; here it is replaced by 0 for a positive direction or 1 for a negative one.
        setSortIcon(sortedColumn, sortDirection > 0 ? 0 : 1);
    }
    // A starting size only; restoreGeometry replaces it with the saved one at the first show.
    w->resize(784, 457);
}

// The filter installed here brings mouse events to eventFilter, which knows the splitters by these
// object names and passes the events to dragSplitter.
void Manager::Impl::setupSplitters()
{
    if (QWidget* s = widgetNamed(QStringLiteral("Splitter1"))) {
        s->setCursor(Qt::SplitHCursor);
        s->installEventFilter(this);
    }
    if (QWidget* s = widgetNamed(QStringLiteral("Splitter2"))) {
        s->setCursor(Qt::SplitVCursor);
        s->installEventFilter(this);
    }
}

void Manager::Impl::setupPreview()
{
    if (panel5) {
        // The preview is created in code as a child of panel5, which owns it. Its first geometry
        // is provisional: placePreview fits it again whenever panel5 is resized.
        auto* p = new QWidget(panel5);
        p->setObjectName(QStringLiteral("GamePreview"));
        p->setGeometry(0, 0, panel5->width(), 236);
        p->show();
        p->installEventFilter(this);
        panel5->installEventFilter(this);
        gamePreview = p;
    }
    for (QLabel* l : {cabinet.data(), flyer.data()})
        if (l) {
            // Both labels are painted by eventFilter from their gmImage property, not from a
            // QLabel pixmap.
            l->installEventFilter(this);
            l->setFrameStyle(QFrame::NoFrame);
        }
    // Lets eventFilter show or hide the Frozen button as the width of panel1 changes.
    if (panel1)
        panel1->installEventFilter(this);
}

void Manager::Impl::bindHandlers()
{
    // The form is used without a test, so this may run only after buildWindow has created it.
    dfm::Form& f = *form;
    f.bindEvent(QStringLiteral("FormKeyDown"), [this](const dfm::Event& e) { formKeyDown(e); });
    f.bindEvent(QStringLiteral("GameListKeyDown"), [this](const dfm::Event& e) { listKeyDown(e); });
    // These events get empty handlers. Several have their work done in eventFilter instead: status
    // bar painting, the resizing of Panel1 and Panel5, and the closing and showing of the window.
    for (const char* quiet : {"GameListSelectItem", "GameListColumnClick", "GameListDrawItem",
                              "StatusBarDrawPanel", "ManagerTabDrawTab", "Panel1Resize", "Panel5Resize",
                              "Splitter2CanResize", "FormClose", "FormShow", "FormDestroy"})
        f.bind(QString::fromLatin1(quiet), [] {});
    f.bind(QStringLiteral("RunGameClick"), [this] { playSelected(); });
    f.bind(QStringLiteral("RuninnewInstance1Click"), [this] { runInNewInstance(); });
    f.bind(QStringLiteral("FilterClick"), [this] {
        if (!filterForm || !filterForm->window)
            return;
        centreOver(filterForm->window, window);
        filterForm->window->show();
        filterForm->window->raise();
    });
    f.bind(QStringLiteral("ShowFileNames1Click"), [this] { toggleFileNames(); });
    f.bind(QStringLiteral("ResetWindow1Click"), [this] { resetWindow(); });
    f.bind(QStringLiteral("ResetColumns1Click"), [this] { resetColumns(); });
    f.bind(QStringLiteral("SetMainFolder1Click"), [this] { chooseMainFolder(); });
    f.bind(QStringLiteral("AddCurrentClick"), [this] { owner.scanCurrentGameFolder(); });
    f.bind(QStringLiteral("ScanDirectoryClick"), [this] { startScan(); });
    f.bind(QStringLiteral("SetVTP1Click"), [this] {
        // Only the low 32 bits of the total are passed on, read as a signed number: 4294967297
        // arrives as 1.
        if (owner.host.setVtp)
            owner.host.setVtp(int(quint32(quint64(totalIn))));
    });
    f.bind(QStringLiteral("ClearVTP1Click"), [this] {
        if (owner.host.setVtp)
            owner.host.setVtp(0);
    });
    f.bind(QStringLiteral("ExitManagerClick"), [this] { exitManager(); });
    f.bind(QStringLiteral("SelectCurrentGameClick"), [this] { selectCurrentGame(); });
    f.bind(QStringLiteral("RescanEntryClick"), [this] { rescanEntry(); });
    f.bind(QStringLiteral("RemoveEntry1Click"), [this] { removeSelected(); });
    f.bind(QStringLiteral("RemoveAndHide1Click"), [this] { removeAndHide(); });
    f.bind(QStringLiteral("AddNotes1Click"), [this] { addNotes(); });
    f.bind(QStringLiteral("FindClick"), [this] { findClick(); });
    f.bind(QStringLiteral("SetGameDirectoryClick"), [this] { foldersForm(); });
    f.bind(QStringLiteral("BackupRAM1Click"), [this] { backupRam(); });
    f.bind(QStringLiteral("ExportGameListClick"), [this] { exportForm(); });
    f.bind(QStringLiteral("OpenExplorer1Click"), [this] { openSelectedFolder(); });
    f.bind(QStringLiteral("CopyFolderClick"), [this] { copySelectedFolder(); });
    f.bind(QStringLiteral("RemoveTags1Click"), [this] { clearTags(); });
    f.bind(QStringLiteral("ManagerTabChange"), [this] { restartShow(); });
    f.bind(QStringLiteral("PictureSwitchTimeout"), [this] { pictureTick(); });
    f.bind(QStringLiteral("FrozenClick"), [this] { frozenClick(); });
    f.bind(QStringLiteral("CabinetDblClick"), [this] { openViewer(1); });
    f.bind(QStringLiteral("FlyerDblClick"), [this] { openViewer(2); });
    f.bind(QStringLiteral("Preview1Click"), [this] { openViewer(popupSet()); });
    f.bind(QStringLiteral("ImageMenuPopup"), [this] { imageMenuPopup(); });
    f.bindEvent(QStringLiteral("Rotate"), [this](const dfm::Event& e) { rotatePicture(e); });
    f.bind(QStringLiteral("DeleteImageClick"), [this] { deleteImage(); });
}

void Manager::Impl::formKeyDown(const dfm::Event& e)
{
    if (!e.qevent || e.qevent->type() != QEvent::KeyPress)
        return;
    // The key preview sees a key again on every parent the unused key travels up to: only its
    // first receiver counts.
    if (e.qevent == formKeyEvent && formKeyAt && e.sender && e.sender != formKeyAt &&
        e.sender->isWidgetType() && static_cast<QWidget*>(e.sender)->isAncestorOf(formKeyAt))
        return;
    // The event address alone would not do, because a later key press can reuse it. The test above
    // therefore also wants a sender that is an ancestor of the first receiver; a press arriving at
    // the same widget again counts as new.
    formKeyEvent = e.qevent;
    formKeyAt = e.sender && e.sender->isWidgetType() ? static_cast<QWidget*>(e.sender) : nullptr;
    // 117 is F6. Return is not asked for, so it gives 0 here and is left to listKeyDown.
    if (managerKeyNumber(static_cast<QKeyEvent*>(e.qevent), false) == 117 && owner.host.randomGame)
        owner.host.randomGame();
}

void Manager::Impl::listKeyDown(const dfm::Event& e)
{
    if (!e.qevent || e.qevent->type() != QEvent::KeyPress)
        return;
    const auto* key = static_cast<QKeyEvent*>(e.qevent);
    const int k = managerKeyNumber(key, true);
    // 115 is F4, which leaves the manager.
    if (k == 115) {
        exitManager();
    } else if (k == 13) {
        // Return is tested before the modifiers, so Ctrl+Return plays the game too. An entry
        // without a runner is ignored.
        if (GameRecord* r = entryOfRow(selectedRow()); r && r->runner())
            playSelected();
    } else if (key->modifiers() & Qt::ControlModifier) {
        if (k == 'F')
            QTimer::singleShot(0, this, [this] { findClick(); });
        else if (k == 'G')
            selectCurrentGame();
        else if (k == 'N')
            findNext(true);
        else if (k == 'P')
            findNext(false);
    }
}

void Manager::Impl::toggleFileNames()
{
    // The new state is saved at once, and the column title and the rows are refreshed to match.
    // The selected row is asked for after the refill, not carried over from before it.
    useFileNames = !useFileNames;
    if (QAction* a = actionNamed(QStringLiteral("ShowFileNames1"))) {
        a->setCheckable(true);
        a->setChecked(useFileNames);
    }
    saveSetting("UseFileNames", useFileNames ? QStringLiteral("1") : QStringLiteral("0"));
    updateNameColumnTitle();
    fillList(false);
    if (QTreeWidgetItem* row = selectedRow(); row && list)
        list->scrollToItem(row);
}

void Manager::Impl::restoreGeometry()
{
    // Set before the window test, so onShow makes just one attempt and later shows keep the place
    // the user has chosen.
    geometryRestored = true;
    if (!window)
        return;
    QRect frame(settingInt("ManagerLeft", 50), settingInt("ManagerTop", 50), settingInt("ManagerWidth", 800),
                settingInt("ManagerHeight", 600));
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Any overlap with a screen's usable area is enough. With none, perhaps because a monitor was
    // removed, the window moves to the primary screen's corner and keeps its size.
    const bool onScreen = std::any_of(screens.begin(), screens.end(),
                                      [&](QScreen* s) { return s->availableGeometry().intersects(frame); });
    if (!onScreen) {
        if (QScreen* primary = QGuiApplication::primaryScreen())
            frame.moveTopLeft(primary->availableGeometry().topLeft());
    }
    // The settings describe the outer frame but resize takes the inner size, so the decoration is
    // subtracted: a saved width of 800 with 16 pixels of border gives 784. The result is held to
    // at least 100 each way.
    const QRect current = window->frameGeometry();
    const int decoW = std::max(current.width() - window->width(), 0);
    const int decoH = std::max(current.height() - window->height(), 0);
    int w = frame.width() - decoW, h = frame.height() - decoH;
    if (w <= 100)
        w = 100;
    if (h <= 100)
        h = 100;
    window->resize(w, h);
    window->move(frame.topLeft());
}

void Manager::Impl::resetWindow()
{
    if (window) {
        const QRect frame = window->frameGeometry();
        // Aims at an outer size of 1024 by 768. An inner width of 784 in a frame of 800 becomes
        // 784 + 1024 - 800 = 1008. The position is left alone.
        window->resize(window->width() + 1024 - frame.width(), window->height() + 768 - frame.height());
    }
    setPanelExtent(panel1, 310, true);
    setPanelExtent(panel2, kDetailsMaxHeight, false);
}

// Shared end of the menu command, F4 and the window's close event. It stops the picture timer and
// hides the filter window before handing control back to the host.
void Manager::Impl::exitManager()
{
    if (pictureTimer)
        pictureTimer->stop();
    if (filterForm && filterForm->window)
        filterForm->window->hide();
    if (owner.host.back)
        owner.host.back();
}

void Manager::Impl::onShow()
{
    // The place is restored before anything is filled or scrolled, and on the first show only.
    if (!geometryRestored)
        restoreGeometry();
    if (list && list->topLevelItemCount() == 0)
        fillDefaultRows();
    if (showLiveCurrentGame()) {
        placePreview();
    } else if (list) {
        // Qt keeps the current item and the selection apart, so both are cleared.
        list->setCurrentItem(nullptr);
        list->clearSelection();
    }
    if (QTreeWidgetItem* row = selectedRow()) {
        list->scrollToItem(row);
        showGameDetails(row);
    } else {
        // With nothing selected, the labels, notes and preview are emptied so they do not go on
        // describing an earlier game.
        for (const char* name : kManagerDetailLabels)
            if (QLabel* l = labelNamed(QString::fromLatin1(name)))
                dfm::setLabelText(l, QString());
        if (auto* notes = form ? qobject_cast<QPlainTextEdit*>(form->find(QStringLiteral("Notes"))) : nullptr)
            notes->clear();
        previewPicture = QImage();
        if (gamePreview)
            gamePreview->update();
    }
    if (list && list->isVisible())
        list->setFocus(Qt::OtherFocusReason);
    updateStatusBar();
}

void Manager::Impl::showGameDetails(QTreeWidgetItem* row)
{
    if (!row || !list) {
        updateStatusBar();
        return;
    }
    list->scrollToItem(row);
    GameRecord* r = entryOfRow(row);
    if (!r)
        return;
    const QString notes = notesFilePath(r->strings[kPath]);
    loadNotes(notes);
    if (QAction* a = actionNamed(QStringLiteral("AddNotes1")))
        a->setEnabled(true);
    // The pictures are looked up by the notes path less its last three characters: a three-letter
    // extension goes, its dot stays.
    loadPictures(notes.chopped(3));
    if (QAction* a = actionNamed(QStringLiteral("RunGame")))
        a->setEnabled(r->runner());
    previewPicture = QImage();
    pictureSets[0].smooth = false;
    if (gamePreview)
        gamePreview->update();
    if (QLabel* l = labelNamed(QStringLiteral("ImageNumber")))
        dfm::setLabelText(l, QString());
    // The show starts only if the open tab has a picture set and that set has files.
    if (const int k = currentSet(); k >= 0 && !pictureSets[k].files.isEmpty())
        restartShow();
    updateStatusBar();
}

void Manager::Impl::placePreview(bool square)
{
    if (!panel5 || !gamePreview)
        return;
    double aspect = 1.0;
    // Aspect is height divided by width. It stays 1.0 when a square is asked for or there is no
    // picture, which also avoids dividing by zero.
    if (!square && !previewPicture.isNull() && previewPicture.width() >= 1)
        aspect = double(previewPicture.height()) / previewPicture.width();
    const int availW = std::max(panel5->width() - 9, 1);
    const int availH = std::max(panel5->height() - 24, 1);
    int w = 0, h = 0;
    // Fits the larger rectangle of that aspect. In a 309 by 324 panel, 300 by 300 is available: a
    // 400 by 300 picture fills the width and gets 300 by 225, a 200 by 400 one fills the height
    // and gets 150 by 300.
    if (availH >= availW * aspect) {
        w = availW;
        h = int(availW * aspect);
    } else {
        w = int(availH / aspect);
        h = availH;
    }
    gamePreview->setGeometry((panel5->width() - w) / 2, 0, w, h);
}

void Manager::Impl::paintImage(QWidget* widget, const QImage& picture, bool smooth, bool stretch)
{
    QPainter p(widget);
    // The background is filled first because a fitted picture may leave bands uncovered, and
    // without a picture this is all that is drawn.
    p.fillRect(widget->rect(), widget->palette().color(QPalette::Button));
    if (picture.isNull())
        return;
    if (smooth)
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (stretch) {
        p.drawImage(widget->rect(), picture);
        return;
    }
    // The smaller ratio keeps the whole picture visible: 400 by 300 in a 200 by 200 widget scales
    // by 0.5 to 200 by 150, centred with 25 pixels above and below.
    const double scale =
        std::min(double(widget->width()) / picture.width(), double(widget->height()) / picture.height());
    const int w = int(picture.width() * scale), h = int(picture.height() * scale);
    p.drawImage(QRect((widget->width() - w) / 2, (widget->height() - h) / 2, w, h), picture);
}

bool Manager::Impl::dragSplitter(QObject* splitter, QEvent* event)
{
    const bool first = splitter->objectName() == QLatin1String("Splitter1");
    QWidget* panel = first ? panel1 : panel2;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPointF g = static_cast<QMouseEvent*>(event)->globalPosition();
        dragging = splitter;
        // Global coordinates are used because the splitter itself moves during the drag, which
        // would shift local ones.
        dragPress = QPoint(int(std::lround(g.x())), int(std::lround(g.y())));
        dragExtent = panel ? (first ? panel->width() : panel->height()) : 0;
        return true;
    }
    case QEvent::MouseMove: {
        // Moves that belong to no drag of this splitter are left to normal handling.
        if (dragging != splitter)
            return false;
        const QPointF g = static_cast<QMouseEvent*>(event)->globalPosition();
        // The extent is worked out from the values at the press, so rounding does not add up.
        // Moving left or up enlarges the panel: pressed at x 500 with width 310, a move to 480
        // gives 330.
        int extent = first ? dragExtent + (dragPress.x() - int(std::lround(g.x())))
                           : dragExtent + (dragPress.y() - int(std::lround(g.y())));
        const int formExtent = formWidget ? (first ? formWidget->width() : formWidget->height()) : 1;
        // Leaves at least 5 pixels of the form beside the panel. The lower limit of 1 is applied
        // last and so wins over the other limits in a tiny form.
        extent = std::min(extent, std::max(formExtent - 5, 1));
        if (!first)
            extent = std::min(extent, kDetailsMaxHeight);
        extent = std::max(extent, 1);
        setPanelExtent(panel, extent, first);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (dragging != splitter)
            return false;
        dragging = nullptr;
        return true;
    default: return false;
    }
}

bool Manager::Impl::eventFilter(QObject* watched, QEvent* event)
{
    // The scan dialog gets the first look, and whatever it takes goes no further.
    if (scanDialogEvent(watched, event))
        return true;
    const QEvent::Type type = event->type();
    // Returning true after painting keeps the widget's own paint code from drawing over the
    // result; the other paint branches do the same.
    if (watched == statusBar && type == QEvent::Paint) {
        paintStatusBar(statusBar);
        return true;
    }
    if (watched == gamePreview && type == QEvent::Paint) {
        paintImage(gamePreview, previewPicture, pictureSets[0].smooth, true);
        return true;
    }
    if ((watched == cabinet || watched == flyer) && watched) {
        auto* label = static_cast<QLabel*>(watched);
        if (type == QEvent::Paint) {
            paintImage(label, label->property("gmImage").value<QImage>(),
                       pictureSets[label == cabinet ? 1 : 2].smooth, false);
            return true;
        }
        if (type == QEvent::MouseButtonDblClick) {
            openViewer(label == cabinet ? 1 : 2);
            return true;
        }
    }
    // Viewer windows are recognised by their title alone, so a change to that prefix must be made
    // here as well.
    if (watched->isWidgetType() && type == QEvent::Paint &&
        static_cast<QWidget*>(watched)->windowTitle().startsWith(QLatin1String("Viewer - "))) {
        auto* w = static_cast<QWidget*>(watched);
        paintImage(w, w->property("gmImage").value<QImage>(), true, false);
        return true;
    }
    const QString name = watched->objectName();
    if ((name == QLatin1String("Splitter1") || name == QLatin1String("Splitter2")) &&
        dragSplitter(watched, event))
        return true;
    // This and the following cases do not return true: the event still goes on to its widget, so a
    // resize, close or show takes its normal course.
    if (watched == panel5 && type == QEvent::Resize)
        placePreview();
    if (watched == panel1 && type == QEvent::Resize && frozen)
        frozen->setVisible(panel1->width() > 149);
    if (watched == window && type == QEvent::Close)
        exitManager();
    if (watched == window && type == QEvent::Show)
        onShow();
    return QObject::eventFilter(watched, event);
}

// Writes what buildWindow and restoreGeometry read back. Call it only while both window and list
// exist, as they are used directly.
void Manager::Impl::saveWindowSettings()
{
    // For a maximized window the place it would return to is saved, not the maximized one.
    const QRect frame = window->isMaximized() ? window->normalGeometry() : window->frameGeometry();
    saveSetting("ManagerLeft", QString::number(frame.left()));
    saveSetting("ManagerTop", QString::number(frame.top()));
    saveSetting("ManagerWidth", QString::number(frame.width()));
    saveSetting("ManagerHeight", QString::number(frame.height()));
    saveSetting("ManagerS1", QString::number(panel1 ? panel1->width() : 0));
    saveSetting("ManagerS2", QString::number(panel2 ? panel2->height() : 0));
    QHeaderView* header = list->header();
    for (int n = 0; n < kListColumns; ++n) {
        // The two keys count differently: the order is by position, the width by column. If column
        // 5 is dragged to the front, ManagerColumn0 becomes 5 while ManagerColumnWidth0 still
        // holds the width of column 0.
        saveSetting(managerKey("ManagerColumn", n).constData(), QString::number(header->logicalIndex(n)));
        saveSetting(managerKey("ManagerColumnWidth", n).constData(), QString::number(list->columnWidth(n)));
    }
    saveSetting("ManagerSortedColumnV19", QString::number(sortedColumn));
    saveSetting("ManagerSortedDirection", QString::number(sortDirection));
    saveSetting("UseFileNames", useFileNames ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace gamemgr
