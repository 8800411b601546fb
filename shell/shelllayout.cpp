// The shell's widget tree: masthead, menu strip, library column and machine column, with the
// library's stored choices restored before anything that writes them is connected, and the
// keyboard of the search field and the library views.
#include "base/diagswitch.h"
#include "library/gamepicturecache.h"
#include "machine/host/settingsstore.h"
#include "shell/bezel.h"
#include "shell/cabinetsounds.h"
#include "shell/glyphs.h"
#include "shell/librarydelegates.h"
#include "shell/look.h"
#include "shell/shell.h"
#include "shell/shellimpl.h"
#include "shell/widgetkit.h"

#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vorn {

namespace {

// Milliseconds the search field must stay quiet before the list is refilled. Each change of the
// text starts the wait again, so three letters typed 50 ms apart cause one fill, 140 ms after the
// third.
constexpr int kSearchDelayMs = 140;

// One library tab: the object name, the text on the button and the tooltip. The tab's number isn't
// stored here; it is the entry's position in kLibraryTabs.
struct TabSpec {
    const char* name;
    const char* caption;
    const char* tip;
};
// The position in this table is used three times: as the index into Impl::tabs, as the button's id
// in the tab group and as the stored "libraryTab" value. Reordering entries would make a stored 3
// open something other than Technology. A sixth entry would also need a larger Impl::tabs and a
// wider range check in restoreLibrarySettings.
constexpr TabSpec kLibraryTabs[] = {
    {"vornTabAll", "All Games", "Every game, by name (the Game Manager's database)"},
    {"vornTabMaker", "Manufacturer",
     "Grouped by manufacturer, from your imported machine database (library menu)"},
    {"vornTabType", "Type", "Grouped by type (AWP, Club ...), from your imported machine database"},
    {"vornTabTech", "Technology", "Grouped by technology (the .gam's System)"},
    {"vornTabRated", "Rated", "Games with a rating, best first (the Game Manager's Rating)"},
};

// The Ignored horizontal policy makes the layout disregard the block's size hint, so its width
// comes from its stretch factor and the given minimum, not from its contents. The masthead relies
// on this to give its two side blocks equal claims on the space.
QWidget* plainBlock(QWidget* parent, int minimumWidth)
{
    auto* w = new QWidget(parent);
    w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    w->setMinimumWidth(minimumWidth);
    return w;
}

// The text is read as rich text, so plain text put into such a label later needs its <, > and &
// escaped. The colour is set through the widget's own style sheet, and a later setStyleSheet call
// replaces it entirely.
QLabel* welcomeLabel(QWidget* parent, double size, int weight, const char* colour, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    l->setFont(shellFont(size, weight, true));
    l->setWordWrap(true);
    l->setTextFormat(Qt::RichText);
    l->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: 0;").arg(QLatin1String(colour)));
    return l;
}

// Fixes the height only, so the button's width is left to the welcome column's layout. The caller
// still has to add the button to that layout.
MetalButton* welcomeButton(QWidget* parent, int glyph, int style, const char* caption, int height,
                           const char* name, const char* tip)
{
    auto* b = new MetalButton(glyph, QString::fromUtf8(caption), parent, style);
    b->setFixedHeight(height);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QString::fromUtf8(tip));
    return b;
}

// A null tip leaves the link without a tooltip. The text may be empty, as it is for the two links
// of the hidden-games line, which get no caption while the library is built.
LinkButton* linkButton(QWidget* parent, const char* name, const QString& text, const char* tip)
{
    auto* b = new LinkButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    if (tip)
        b->setToolTip(QString::fromUtf8(tip));
    return b;
}

// The sheet is either bare declarations, such as "color: #A6A9AD;", or a full rule with a
// selector, as the statistics line uses. The text format is left at Qt's default, so callers
// showing names or markup set it themselves.
QLabel* styledLabel(QWidget* parent, double size, int weight, const char* sheet)
{
    auto* l = new QLabel(parent);
    l->setFont(shellFont(size, weight, true));
    l->setStyleSheet(QLatin1String(sheet));
    return l;
}

} // namespace

// Builds from the outside in: the main layout, the masthead, the strip, then the two empty columns
// that buildLibrary and buildMachineColumn fill. impl->pictures must already be set, because
// buildLibrary dereferences it for the item delegates. The first game list and details come last,
// when the widgets they concern exist.
void Shell::build()
{
    impl->shellLayout = new QVBoxLayout(this);
    impl->shellLayout->setContentsMargins(6, 6, 6, 6);
    impl->shellLayout->setSpacing(6);
    buildMasthead();

    impl->menuStrip = new QWidget(this);
    impl->menuStrip->setObjectName(QStringLiteral("vornMenuStrip"));
    impl->menuStrip->setFixedHeight(28);
    auto* strip = new QHBoxLayout(impl->menuStrip);
    strip->setContentsMargins(8, 0, 8, 0);
    strip->setSpacing(0);
    impl->shellLayout->addWidget(impl->menuStrip);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    // The stretch of 1 gives the body the height left over by the masthead and the 28 pixel strip.
    // Inside it the library column stays 560 wide and the machine column takes the rest, so
    // resizing the window changes the machine's room and not the library's.
    impl->shellLayout->addLayout(body, 1);
    impl->libraryColumn = new QWidget(this);
    impl->libraryColumn->setObjectName(QStringLiteral("vornLibraryColumn"));
    impl->libraryColumn->setFixedWidth(560);
    body->addWidget(impl->libraryColumn);
    impl->machineColumn = new QWidget(this);
    impl->machineColumn->setObjectName(QStringLiteral("vornMachineColumn"));
    body->addWidget(impl->machineColumn, 1);

    buildLibrary();
    buildMachineColumn();
    // Registered after both columns are built, so a picture that becomes ready can't call back
    // into a half-built shell.
    impl->pictures->setOnChanged([this] { onPictureReady(); });
    // An empty library and an empty path put the views and the details panel into their no-game
    // state through the same methods that later handle real games.
    setGames(std::vector<LibraryRow>{});
    showDetails(QString());
    // An unset or empty variable is skipped. A value is taken as a file name in the system's local
    // 8-bit encoding, and the import runs last, after the library has had its first, empty game
    // list.
    if (const std::optional<std::string> sheet = environmentText("VORN_IMPORT_FMDB");
        sheet && !sheet->empty())
        importMachineDatabase(QString::fromLocal8Bit(sheet->c_str()), true);
}

// The row has three parts: a left block, the meter box and a right block. The side blocks both
// have stretch 1 and ignore their size hints, so they share the spare width evenly and the meters
// stay near the middle however long the running game's name is, until a block reaches its minimum
// width.
void Shell::buildMasthead()
{
    impl->masthead = new Masthead(this);
    impl->masthead->setObjectName(QStringLiteral("vornMasthead"));
    // The maximise button calls this same handler, so a double click on the masthead and a click
    // on the button can't drift apart. It has to stay set, since the button calls it without
    // testing it.
    impl->masthead->doubleClicked = [this] { toggleMaximised(); };
    auto* row = new QHBoxLayout(impl->masthead);
    row->setContentsMargins(26, 10, 8, 10);
    row->setSpacing(10);

    QWidget* left = plainBlock(impl->masthead, 430);
    auto* leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->setSpacing(10);
    leftRow->addWidget(new LogoArea(left));
    impl->runningGame = new TaglinePlate(left);
    impl->runningGame->setObjectName(QStringLiteral("vornRunningGame"));
    impl->runningGame->setAccessibleName(impl->runningGame->title);
    impl->runningGame->setAccessibleDescription(QStringLiteral("The running game and its system"));
    leftRow->addWidget(impl->runningGame, 1);
    leftRow->addStretch();
    row->addWidget(left, 1);

    auto* box = new MeterBox(impl->masthead);
    box->setObjectName(QStringLiteral("vornMeters"));
    auto* meters = new QHBoxLayout(box);
    meters->setContentsMargins(10, 5, 10, 6);
    meters->setSpacing(11);
    // The order here is the index order of Impl::meters, so moving an entry changes which meter
    // the rest of the shell reaches by number. The loop fills slots 0 to 4 and leaves the sixth,
    // slot 5, null.
    const std::pair<const char*, int> kMeters[] = {{"IN", 5}, {"OUT", 5}, {"%", 4}, {"DRIFT", 4}, {"VTP", 4}};
    for (std::size_t i = 0; i < std::size(kMeters); ++i) {
        impl->meters[i] = new LedMeter(QLatin1String(kMeters[i].first), kMeters[i].second, box);
        meters->addWidget(impl->meters[i]);
    }
    row->addWidget(box, 0);

    QWidget* right = plainBlock(impl->masthead, 0);
    auto* rightRow = new QHBoxLayout(right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->setSpacing(10);
    rightRow->addStretch(1);
    impl->focusButton = new MetalButton(GlyphScreen, QStringLiteral("FOCUS ON\nMACHINE"), right,
                                        MetalButton::Amber, QStringLiteral("BORDERLESS  F1"));
    impl->focusButton->setObjectName(QStringLiteral("vornCtl_focus"));
    impl->focusButton->setFixedSize(176, 70);
    impl->focusButton->setToolTip(
        QStringLiteral("The machine alone, borderless, where it is (TAMB's Borderless, F1). Esc returns."));
    // The hook is looked up at the click and not while building, so it may be assigned after the
    // shell is built. Without one the button does nothing. The full screen button works the same
    // way.
    connect(impl->focusButton, &QAbstractButton::clicked, this, [this] {
        if (shellHooks.onBorderless)
            shellHooks.onBorderless();
    });
    // The registry key is the object name without its "vornCtl_" prefix: "vornCtl_focus" is filed
    // under "focus", and "vornCtl_fullscreen" under "fullscreen". Keep the two in step when
    // renaming a control.
    impl->controls.insert(QStringLiteral("focus"), impl->focusButton);
    rightRow->addWidget(impl->focusButton);
    impl->fullScreenButton = new MetalButton(GlyphFullScreen, QStringLiteral("FULL SCREEN"), right,
                                             MetalButton::Metal, QStringLiteral("F3"));
    impl->fullScreenButton->setObjectName(QStringLiteral("vornCtl_fullscreen"));
    impl->fullScreenButton->setCompact(true);
    impl->fullScreenButton->setFixedSize(104, 70);
    impl->fullScreenButton->setToolTip(
        QStringLiteral("The machine alone on the whole screen, fitted with its own proportions (TAMB's Full "
                       "Screen Max, F3). Esc returns."));
    connect(impl->fullScreenButton, &QAbstractButton::clicked, this, [this] {
        if (shellHooks.onFullScreen)
            shellHooks.onFullScreen();
    });
    impl->controls.insert(QStringLiteral("fullscreen"), impl->fullScreenButton);
    rightRow->addWidget(impl->fullScreenButton);

    auto* captionColumn = new QVBoxLayout;
    captionColumn->setContentsMargins(0, 0, 0, 0);
    auto* captions = new QHBoxLayout;
    captions->setSpacing(0);
    // Indexed by the button kind, so this order must match CaptionButton's values, with Minimise
    // as 0, Maximise as 1 and Close as 2. The loop below also counts through these values.
    const char* const kCaptionNames[] = {"vornMinimise", "vornMaximise", "vornClose"};
    for (int kind = CaptionButton::Minimise; kind <= CaptionButton::Close; ++kind) {
        auto* b = new CaptionButton(kind, right);
        b->setObjectName(QLatin1String(kCaptionNames[kind]));
        captions->addWidget(b);
        if (kind == CaptionButton::Maximise)
            impl->maximiseButton = b;
        // The kind is captured by value, because the loop variable is gone by the time a button is
        // clicked. window() is likewise asked at the click, so the command reaches whichever
        // top-level window holds the shell then.
        connect(b, &QAbstractButton::clicked, this, [this, kind] {
            if (kind == CaptionButton::Minimise)
                window()->showMinimized();
            else if (kind == CaptionButton::Maximise)
                impl->masthead->doubleClicked();
            else
                window()->close();
        });
    }
    captionColumn->addLayout(captions);
    // The stretch under the caption buttons pushes them to the top edge, while the two large
    // buttons beside them are 70 high.
    captionColumn->addStretch(1);
    rightRow->addLayout(captionColumn);
    // The block ignores its size hint, and its minimum was created as 0, so without this a narrow
    // window could squeeze the buttons out of sight. It has to follow the last addLayout, since
    // the hint covers just what the row holds at that moment.
    right->setMinimumWidth(rightRow->sizeHint().width());
    row->addWidget(right, 1);
    impl->shellLayout->addWidget(impl->masthead);
}

// Builds the column from top to bottom: the panel with tabs, search row, the views and two notice
// lines, then the details panel and the statistics line. Order matters around
// restoreLibrarySettings: the widgets it changes are created before it, and the handlers that
// refill the list on a view switch are connected after it.
void Shell::buildLibrary()
{
    auto* column = new QVBoxLayout(impl->libraryColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* panel = new Panel(QStringLiteral("GAMES LIBRARY"), GlyphCherries, impl->libraryColumn);
    panel->setObjectName(QStringLiteral("vornLibraryPanel"));
    column->addWidget(panel, 1);

    auto* tabRow = new QHBoxLayout;
    tabRow->setSpacing(5);
    impl->tabGroup = new QButtonGroup(this);
    impl->tabGroup->setExclusive(true);
    for (std::size_t i = 0; i < std::size(kLibraryTabs); ++i) {
        auto* t = new TabButton(QLatin1String(kLibraryTabs[i].caption), panel);
        t->setObjectName(QLatin1String(kLibraryTabs[i].name));
        t->setToolTip(QString::fromUtf8(kLibraryTabs[i].tip));
        impl->tabs[i] = t;
        impl->tabGroup->addButton(t, static_cast<int>(i));
        tabRow->addWidget(t);
    }
    // The default for a first start. Nothing is connected to the tabs yet, so this neither fills
    // the list nor writes a setting.
    impl->tabs[0]->setChecked(true);
    panel->layout->addLayout(tabRow);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(6);
    impl->search = new QLineEdit(panel);
    impl->search->setObjectName(QStringLiteral("vornSearch"));
    impl->search->setPlaceholderText(QStringLiteral("Search games, manufacturers, technologies..."));
    impl->search->setFixedHeight(32);
    impl->search->setStyleSheet(QLatin1String(searchFieldStyle));
    impl->search->setFont(shellFont(15.5, 400, true));
    impl->search->setClearButtonEnabled(true);
    impl->search->addAction(QIcon(searchIcon()), QLineEdit::LeadingPosition);
    // The shell sees the field's events before the field does, which lets keys such as Down,
    // Return and Escape be taken over while typing still reaches the line edit.
    impl->search->installEventFilter(this);
    searchRow->addWidget(impl->search, 1);
    impl->searchTimer = new QTimer(this);
    impl->searchTimer->setSingleShot(true);
    impl->searchTimer->setInterval(kSearchDelayMs);
    impl->viewList = new IconButton(GlyphList, QStringLiteral("List"), panel, true);
    impl->viewList->setObjectName(QStringLiteral("vornViewList"));
    impl->viewGrid = new IconButton(GlyphGrid, QStringLiteral("Pictures"), panel, true);
    impl->viewGrid->setObjectName(QStringLiteral("vornViewGrid"));
    impl->libraryMenu =
        new IconButton(GlyphMore,
                       QStringLiteral("Library menu: game folders and scan, what is listed, machine "
                                      "database, cabinet sounds, report a problem, about"),
                       panel);
    impl->libraryMenu->setObjectName(QStringLiteral("vornLibraryMenu"));
    // Being exclusive, this group unchecks one view button when the other is checked. Later code
    // therefore needs to ask viewGrid alone which view is in use.
    auto* views = new QButtonGroup(this);
    views->setExclusive(true);
    views->addButton(impl->viewList);
    views->addButton(impl->viewGrid);
    impl->viewList->setChecked(true);
    for (QWidget* b : std::initializer_list<QWidget*>{impl->viewList, impl->viewGrid, impl->libraryMenu})
        searchRow->addWidget(b);
    panel->layout->addLayout(searchRow);

    impl->grid = new QListWidget(panel);
    impl->grid->setObjectName(QStringLiteral("vornGrid"));
    impl->grid->setViewMode(QListView::IconMode);
    impl->grid->setResizeMode(QListView::Adjust);
    // Icon mode on its own lets the user drag items about. Static keeps the pictures in list
    // order, and Adjust above lays them out again when the width changes.
    impl->grid->setMovement(QListView::Static);
    impl->grid->setUniformItemSizes(true);
    impl->grid->setGridSize(QSize(168, 182));
    impl->grid->setStyleSheet(QLatin1String(pictureGridStyle));
    impl->grid->setSelectionMode(QAbstractItemView::SingleSelection);
    impl->grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    impl->grid->setContextMenuPolicy(Qt::CustomContextMenu);
    impl->grid->installEventFilter(this);
    impl->grid->setItemDelegate(new GridDelegate(*impl->pictures, impl->grid));
    // The grid, the list and the welcome area sit in the same layout with stretch 1 each. A hidden
    // widget takes no room, so the visible one gets the whole space; showing two at once would
    // split the panel between them.
    impl->grid->hide();
    panel->layout->addWidget(impl->grid, 1);

    impl->list = new QTreeWidget(panel);
    impl->list->setObjectName(QStringLiteral("vornList"));
    impl->list->viewport()->setObjectName(QStringLiteral("vornListView"));
    impl->list->setColumnCount(4);
    impl->list->setHeaderLabels({QStringLiteral("Game Name"), QStringLiteral("Rating"),
                                 QStringLiteral("Version"), QStringLiteral("Tech")});
    impl->list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Removes the expand arrows of top-level rows, so games listed without groups aren't indented
    // for an arrow they don't need.
    impl->list->setRootIsDecorated(false);
    // The tree takes one row's height for the whole list, which keeps long libraries quick to lay
    // out. It holds only while the delegate gives group heads and games the same height.
    impl->list->setUniformRowHeights(true);
    impl->list->setStyleSheet(QLatin1String(gameTreeStyle));
    impl->list->setItemDelegate(new RowDelegate(*impl->pictures, impl->list));
    QHeaderView* header = impl->list->header();
    header->setFont(shellFont(15, 400, true));
    // Section 0 stretches and the others have set widths. With the library column at 560 and the
    // others at 100 + 96 + 82 = 278, the name gets at most 282, less the panel's margins and the
    // scroll bar. restoreLibrarySettings repeats these three widths as its fallback, so change
    // both places together.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->resizeSection(1, 100);
    header->resizeSection(2, 96);
    header->resizeSection(3, 82);
    header->setSectionsClickable(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setObjectName(QStringLiteral("vornListHeader"));
    header->viewport()->setObjectName(QStringLiteral("vornListHeaderView"));
    panel->layout->addWidget(impl->list, 1);

    // Must run here: the tabs, view buttons, grid and header it changes exist by now, and the view
    // buttons' refill handlers further down aren't connected yet.
    restoreLibrarySettings();

    impl->list->setSelectionMode(QAbstractItemView::SingleSelection);
    impl->list->setFocusPolicy(Qt::StrongFocus);
    impl->list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    impl->list->installEventFilter(this);
    // The current item is null when nothing is current, and a group head has no path. Both return
    // early, so selectedPath and the details keep the last real game instead of going blank.
    connect(impl->list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now) {
        const QString path = now ? now->data(0, LibraryPathRole).toString() : QString();
        if (path.isEmpty())
            return;
        impl->selectedPath = path;
        showDetails(path);
    });
    connect(impl->list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString path = item ? item->data(0, LibraryPathRole).toString() : QString();
        if (!path.isEmpty() && shellHooks.onPlay)
            shellHooks.onPlay(path);
    });
    connect(impl->grid, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* now) {
        const QString path = now ? now->data(LibraryPathRole).toString() : QString();
        if (path.isEmpty())
            return;
        impl->selectedPath = path;
        showDetails(path);
    });
    connect(impl->grid, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const QString path = item ? item->data(LibraryPathRole).toString() : QString();
        if (!path.isEmpty() && shellHooks.onPlay)
            shellHooks.onPlay(path);
    });
    // Starting a running timer restarts it, which is what merges quick typing into one fill.
    // Clearing the field also changes the text, so the full list comes back by this same route.
    connect(impl->search, &QLineEdit::textChanged, impl->searchTimer, [this] { impl->searchTimer->start(); });
    connect(impl->searchTimer, &QTimer::timeout, this, [this] { fillList(); });
    // Switching views toggles both buttons, one off and one on. Each handler acts on its own "on"
    // alone, so a switch updates the panels and refills the list once, not twice.
    connect(impl->viewList, &QAbstractButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        updateLibraryPanels();
        fillList();
    });
    connect(impl->viewGrid, &QAbstractButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        updateLibraryPanels();
        fillList();
    });
    connect(impl->libraryMenu, &QAbstractButton::clicked, this,
            [this] { showLibraryMenu(impl->libraryMenu); });
    // Only a game item opens the game's menu; group heads carry no path.
    connect(impl->list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = impl->list->itemAt(at);
        const QString path = item ? item->data(0, LibraryPathRole).toString() : QString();
        if (path.isEmpty())
            return;
        // Making the item current first runs the handler above, so the details panel and
        // selectedPath already name the game its menu is about.
        impl->list->setCurrentItem(item);
        // A scroll area reports this position in its viewport's coordinates. Mapping from the tree
        // itself would put the menu too high by the height of the header.
        showGameMenu(impl->list->viewport()->mapToGlobal(at), path);
    });
    connect(impl->grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* item = impl->grid->itemAt(at);
        const QString path = item ? item->data(LibraryPathRole).toString() : QString();
        if (path.isEmpty())
            return;
        impl->grid->setCurrentItem(item);
        showGameMenu(impl->grid->viewport()->mapToGlobal(at), path);
    });

    // The welcome area shares the list's scroll bars.
    impl->welcomeArea = new QScrollArea(panel);
    impl->welcomeArea->setObjectName(QStringLiteral("vornWelcomeArea"));
    impl->welcomeArea->setWidgetResizable(true);
    impl->welcomeArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    impl->welcomeArea->setFocusPolicy(Qt::NoFocus);
    // Reuses the tree's sheet by swapping the class name for this area's selector, so both get the
    // same scroll bars. The selector contains the object name set above; renaming one without the
    // other loses the style.
    impl->welcomeArea->setStyleSheet(
        QString::fromLatin1(gameTreeStyle)
            .replace(QStringLiteral("QTreeWidget"), QStringLiteral("QScrollArea#vornWelcomeArea")));
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it and deletes it.
    auto* welcome = new QFrame;
    welcome->setObjectName(QStringLiteral("vornWelcome"));
    welcome->setStyleSheet(QStringLiteral("QFrame#vornWelcome { background: #141619; border: 0; }"));
    auto* w = new QVBoxLayout(welcome);
    w->setContentsMargins(22, 18, 22, 14);
    w->setSpacing(11);
    QLabel* title = welcomeLabel(welcome, 25, 600, "#F2F2F0");
    title->setObjectName(QStringLiteral("vornWelcomeTitle"));
    w->addWidget(title);
    QLabel* text = welcomeLabel(welcome, 15.5, 400, "#C9CBCF");
    text->setObjectName(QStringLiteral("vornWelcomeText"));
    w->addWidget(text);
    QLabel* note = welcomeLabel(welcome, 15, 400, "#F2D9A0");
    note->setObjectName(QStringLiteral("vornWelcomeNote"));
    // Replaces the sheet that welcomeLabel set, so the text colour has to be given again along
    // with the box and border.
    note->setStyleSheet(QStringLiteral(
        "QLabel { color: #F2D9A0; background: #2A2110; border: 1px solid #8C6A40; padding: 9px 11px; }"));
    w->addWidget(note);
    MetalButton* add = welcomeButton(
        welcome, GlyphFolder, MetalButton::Red, "ADD YOUR GAMES FOLDER...", 52, "vornWelcomeAdd",
        "Choose the folder your TAMB games are in; VORN then looks through it and "
        "lists the games it finds");
    MetalButton* scan =
        welcomeButton(welcome, GlyphMagnifier, MetalButton::Amber, "SCAN THIS FOLDER", 46, "vornWelcomeScan",
                      "Look through the games folder, and the folders inside it, for games (the "
                      "library menu's Scan the game folders)");
    w->addWidget(add);
    w->addWidget(scan);
    w->addSpacing(10);
    QLabel* coming =
        welcomeLabel(welcome, 15.5, 400, "#C9CBCF",
                     QStringLiteral("<b style='color:#E8E8E6'>Coming from TAMB?</b> VORN can copy what "
                                    "TAMB knows. TAMB's own files and settings are only read, never "
                                    "changed."));
    w->addWidget(coming);
    MetalButton* importSettings = welcomeButton(
        welcome, GlyphGear, MetalButton::Metal, "IMPORT TAMB 20.1 SETTINGS...", 42,
        "vornWelcomeImportSettings",
        "TAMB 20.1's options, recent games and Game Manager folders, copied into VORN's own settings");
    MetalButton* importList = welcomeButton(welcome, GlyphList, MetalButton::Metal,
                                            "IMPORT TAMB'S GAME LIST...", 42, "vornWelcomeImportList",
                                            "A Game Manager list (gamesZ20.0.db, in TAMB's main game "
                                            "folder): its games, ratings and plays copied into "
                                            "VORN's own list");
    w->addWidget(importSettings);
    w->addWidget(importList);
    w->addStretch(1);
    QLabel* foot =
        welcomeLabel(welcome, 13, 400, "#8A8D92",
                     QStringLiteral("Use a copy of your collection: like TAMB, VORN writes into a game's "
                                    "folder while you play it.<br>All of this is also in the library menu "
                                    "- the three dots above."));
    w->addWidget(foot);
    // Later code reaches these labels by position, so the order must match the one noted at
    // Impl::welcomeLabels. The first three are created without text here; the other two have fixed
    // wording.
    impl->welcomeLabels = {title, text, note, coming, foot};
    impl->welcomeFolder = add;
    impl->welcomeScan = scan;
    impl->welcomeImportSettings = importSettings;
    impl->welcomeArea->setWidget(welcome);
    impl->welcomeArea->hide();
    panel->layout->addWidget(impl->welcomeArea, 1);
    // The folder and scan buttons show the outcome at once; a new game list arrives through
    // setGames in any case.
    auto command = [this](const char* handler, bool refresh) {
        // The handler name is captured as a bare pointer, which works because callers pass string
        // literals that live as long as the program. If no command hook is set, the click ends
        // before the refresh too.
        return [this, handler, refresh] {
            if (!shellHooks.onCommand)
                return;
            shellHooks.onCommand(QString(), QLatin1String(handler));
            if (refresh)
                updateWelcome();
        };
    };
    connect(add, &QAbstractButton::clicked, this, command("VornAddGamesFolder", true));
    connect(scan, &QAbstractButton::clicked, this, command("ScanDirectoryClick", true));
    connect(importList, &QAbstractButton::clicked, this, command("VornImportGameList", false));
    connect(importSettings, &QAbstractButton::clicked, this, [this] {
        if (shellHooks.onImportSettings)
            shellHooks.onImportSettings();
        updateWelcome();
    });

    impl->hiddenLine = new QWidget(panel);
    impl->hiddenLine->setObjectName(QStringLiteral("vornHiddenLine"));
    impl->hiddenLine->setFixedHeight(24);
    auto* hidden = new QHBoxLayout(impl->hiddenLine);
    hidden->setContentsMargins(4, 0, 4, 0);
    hidden->setSpacing(10);
    QLabel* hiddenText = styledLabel(impl->hiddenLine, 14, 400, "color: #A6A9AD;");
    hiddenText->setObjectName(QStringLiteral("vornHiddenText"));
    hiddenText->setTextFormat(Qt::PlainText);
    hidden->addWidget(hiddenText);
    impl->hiddenText = hiddenText;
    LinkButton* showWip =
        linkButton(impl->hiddenLine, "vornShowWip", QString(),
                   "Lists them (the library menu's Show work in progress (WIP), which is remembered)");
    LinkButton* showNonRunners =
        linkButton(impl->hiddenLine, "vornShowNonRunners", QString(),
                   "Lists them, greyed (the library menu's Show non-runners, which is "
                   "remembered)");
    hidden->addWidget(showWip);
    hidden->addWidget(showNonRunners);
    impl->showWipLink = showWip;
    impl->showNonRunnersLink = showNonRunners;
    hidden->addStretch();
    impl->hiddenLine->hide();
    panel->layout->addWidget(impl->hiddenLine);
    // Makes a click handler that sets one of Impl's flags, stores it and refills the list. The
    // keys must be the ones restoreLibrarySettings reads: the work-in-progress link sets
    // Impl::showWip and writes "libraryShowWip". If the settings can't be opened, the choice still
    // holds until the program ends.
    auto remember = [this](bool Impl::*flag, const char* key) {
        return [this, flag, key] {
            impl.get()->*flag = true;
            if (const std::unique_ptr<QSettings> s = openSettings())
                s->setValue(QLatin1String(key), true);
            fillList();
        };
    };
    connect(showWip, &QAbstractButton::clicked, this, remember(&Impl::showWip, "libraryShowWip"));
    connect(showNonRunners, &QAbstractButton::clicked, this,
            remember(&Impl::showNonRunners, "libraryShowNonRunners"));

    impl->soundsLine = new QWidget(panel);
    impl->soundsLine->setObjectName(QStringLiteral("vornSoundsLine"));
    impl->soundsLine->setFixedHeight(24);
    auto* sounds = new QHBoxLayout(impl->soundsLine);
    sounds->setContentsMargins(4, 0, 4, 0);
    sounds->setSpacing(10);
    QLabel* soundsText = styledLabel(impl->soundsLine, 14, 400, "color: #A6A9AD;");
    soundsText->setText(QStringLiteral("No cabinet sound effects (TAMB's sound files):"));
    soundsText->setToolTip(
        QStringLiteral("The reels, coins, buttons and payout sounds are TAMB's own files (its "
                       "DefaultSounds folder). VORN does not include them; it can copy them from "
                       "your TAMB folder."));
    sounds->addWidget(soundsText);
    LinkButton* soundsFind =
        linkButton(impl->soundsLine, "vornSoundsFind", QStringLiteral("find my TAMB folder..."), nullptr);
    sounds->addWidget(soundsFind);
    sounds->addStretch();
    LinkButton* soundsDismiss =
        linkButton(impl->soundsLine, "vornSoundsDismiss", QStringLiteral("dismiss"),
                   "Puts this line away for good. The helper stays in the library menu (the three "
                   "dots): Cabinet sound effects");
    sounds->addWidget(soundsDismiss);
    connect(soundsFind, &QAbstractButton::clicked, this, [this] {
        offerCabinetSounds(window(), dialogs);
        updateSoundsLine();
    });
    // The dismissal is recorded before the line is updated, so the update can take it into
    // account.
    connect(soundsDismiss, &QAbstractButton::clicked, this, [this] {
        dismissCabinetSoundsOffer();
        updateSoundsLine();
    });
    impl->soundsLine->hide();
    panel->layout->addWidget(impl->soundsLine);

    auto* details = new Panel(QString(), GlyphNone, impl->libraryColumn);
    details->setObjectName(QStringLiteral("vornDetails"));
    details->setFixedHeight(196);
    impl->detailsPanel = details;
    auto* detailsRow = new QHBoxLayout;
    detailsRow->setSpacing(14);
    impl->picture = new QLabel(details);
    impl->picture->setFixedSize(124, 158);
    impl->picture->setAlignment(Qt::AlignCenter);
    impl->picture->setStyleSheet(QStringLiteral("QLabel { background: #000; border: 1px solid #3A3D42; }"));
    detailsRow->addWidget(impl->picture);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    impl->nameLabel = styledLabel(details, 25, 600, "color: #F2F2F0;");
    // Without this, Qt guesses the format, and a name that looks like markup would be rendered
    // instead of shown as written. The details text below is rich text, so names put into it need
    // escaping.
    impl->nameLabel->setTextFormat(Qt::PlainText);
    impl->nameLabel->setObjectName(QStringLiteral("vornGameName"));
    nameRow->addWidget(impl->nameLabel, 1);
    impl->versionLabel = styledLabel(details, 15, 400, "color: #A6A9AD;");
    nameRow->addWidget(impl->versionLabel);
    texts->addLayout(nameRow);
    impl->detailsLabel = styledLabel(details, 15, 400, "color: #E8E8E6;");
    impl->detailsLabel->setTextFormat(Qt::RichText);
    impl->detailsLabel->setObjectName(QStringLiteral("vornDetailsText"));
    impl->detailsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    texts->addWidget(impl->detailsLabel, 1);
    impl->databaseNote = styledLabel(details, 12, 400, "color: #8A8D92;");
    impl->databaseNote->setTextFormat(Qt::RichText);
    impl->databaseNote->setObjectName(QStringLiteral("vornDatabaseNote"));
    texts->addWidget(impl->databaseNote);
    detailsRow->addLayout(texts, 1);
    details->layout->addLayout(detailsRow);
    column->addWidget(details);

    impl->statistics = styledLabel(impl->libraryColumn, 13.5, 400,
                                   "QLabel { color: #C9CBCF; background: #0D0E10; border: 1px solid #2E3136; "
                                   "padding: 0 8px; }");
    impl->statistics->setObjectName(QStringLiteral("vornStatistics"));
    impl->statistics->setFixedHeight(30);
    impl->statistics->setTextFormat(Qt::RichText);
    column->addWidget(impl->statistics);
}

// Applies the stored flags, tab, view and column layout, and connects the handlers that save later
// changes. If the settings can't be opened, the defaults set by buildLibrary stay, and the
// handlers are still connected, each trying the settings again when it runs. It doesn't fill the
// list itself.
void Shell::restoreLibrarySettings()
{
    // Restoring must write nothing back: the writers are connected only once the stored choices
    // are in place.
    const std::unique_ptr<QSettings> s = openSettings();
    if (s) {
        impl->showWip = s->value(QStringLiteral("libraryShowWip"), false).toBool();
        impl->showNonRunners = s->value(QStringLiteral("libraryShowNonRunners"), false).toBool();
        bool ok = false;
        const int tab = s->value(QStringLiteral("libraryTab")).toInt(&ok);
        // A missing or unreadable value leaves ok false. A stored 0 needs no action because tab 0
        // is already checked, and a number such as 7 is ignored, which keeps the array index in
        // range.
        if (ok && tab >= 1 && tab <= 4) {
            const QSignalBlocker quiet(impl->tabs[tab]);
            impl->tabs[tab]->setChecked(true);
        }
        if (s->value(QStringLiteral("libraryView")).toString() == QLatin1String("pictures")) {
            // The button's signal is blocked, so the views are swapped by hand in the next lines.
            // Words other than "pictures", or no value at all, leave the list showing.
            const QSignalBlocker quiet(impl->viewGrid);
            impl->viewGrid->setChecked(true);
            impl->grid->show();
            impl->list->hide();
        }
    }
    for (std::size_t i = 0; i < impl->tabs.size(); ++i)
        connect(impl->tabs[i], &QAbstractButton::toggled, this, [this, i](bool on) {
            // A tab change toggles the old tab off and the new one on. Acting on the new one alone
            // gives one fill and stores its number, so choosing Type stores 2.
            if (!on)
                return;
            fillList();
            if (const std::unique_ptr<QSettings> store = openSettings())
                store->setValue(QStringLiteral("libraryTab"), static_cast<int>(i));
        });
    // One connection covers both directions: the pair is exclusive, so viewGrid going off means
    // the list was chosen. That is why, unlike the tab handler, it doesn't return when the button
    // goes off.
    connect(impl->viewGrid, &QAbstractButton::toggled, this, [](bool on) {
        if (const std::unique_ptr<QSettings> store = openSettings())
            store->setValue(QStringLiteral("libraryView"),
                            on ? QStringLiteral("pictures") : QStringLiteral("list"));
    });
    QHeaderView* header = impl->list->header();
    if (s) {
        const QByteArray columns = s->value(QStringLiteral("libraryListColumns")).toByteArray();
        if (!columns.isEmpty()) {
            // A saved state also carries hidden sections, resize modes and the stretch flag, so
            // the rules for the name column have to be applied again after it. When the state is
            // refused, the widths go back to buildLibrary's defaults.
            if (header->restoreState(columns)) {
                // The game's name is never hidden and always takes the room left.
                header->showSection(0);
                header->setSectionResizeMode(0, QHeaderView::Stretch);
                header->setStretchLastSection(false);
            } else {
                header->resizeSection(1, 100);
                header->resizeSection(2, 96);
                header->resizeSection(3, 82);
            }
        }
    }
    // The name column stretches with the window; only the user's widths of the others are kept.
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        if (column != 0)
            saveListColumns();
    });
    connect(header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showColumnMenu(at); });
}

// Handles the keys that leave the search field. True means the key was used up; false leaves it to
// the line edit, as for ordinary letters. Escape goes back to the machine, Down moves into the
// visible view, and Return or Enter does the same and then starts the selected game.
bool Shell::searchKey(QKeyEvent* k)
{
    const int key = k->key();
    if (key == Qt::Key_Escape) {
        // Clearing a field that held text starts the search timer, so the full list returns after
        // the usual delay. An empty field emits no change, and Escape then just moves the focus.
        impl->search->clear();
        if (impl->machine)
            impl->machine->setFocus(Qt::OtherFocusReason);
        return true;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter && key != Qt::Key_Down)
        return false;
    // A search typed and at once confirmed must not wait for the delay.
    if (impl->searchTimer->isActive()) {
        // The fill happens now, so the first item chosen below comes from the new results and not
        // from the list as it was before the last letters. Stopping the timer avoids a second fill
        // 140 ms later.
        impl->searchTimer->stop();
        fillList();
    }
    if (impl->viewGrid->isChecked()) {
        impl->grid->setFocus(Qt::OtherFocusReason);
        // A view that already has a current item keeps it. Otherwise the first one is made
        // current, and an empty view is left alone.
        if (!impl->grid->currentIndex().isValid() && impl->grid->count() > 0)
            impl->grid->setCurrentRow(0);
    } else {
        impl->list->setFocus(Qt::OtherFocusReason);
        if (!impl->list->currentIndex().isValid() && impl->list->topLevelItemCount() > 0) {
            QTreeWidgetItem* first = impl->list->topLevelItem(0);
            // On grouped tabs the first top-level item is a head without a path, so its first
            // child, the first actual game, is taken. On flat lists the item has no children and
            // is itself the game.
            impl->list->setCurrentItem(first->childCount() > 0 ? first->child(0) : first);
        }
    }
    // Making an item current above runs its currentItemChanged handler at once, so selectedPath
    // already holds the new game when it is read here. Down skips this step and just leaves the
    // view focused.
    if (enter && !impl->selectedPath.isEmpty() && shellHooks.onPlay)
        shellHooks.onPlay(impl->selectedPath);
    return true;
}

} // namespace vorn
