/*
 * Keeps the designer's side panel and toolbar in step with the layout being edited and the running
 * machine. Edits go out through the optional callbacks in editor, while refresh(),
 * componentSelected(), sourceSelected() and sourceMoved() bring the layout's state in. One of
 * selectedRecord, selectedSource and selectedReel at a time says what is being edited, and
 * currentNumber is the lamp or digit picked in the list. The updating flag is up while code fills
 * the widgets, so that their handlers do not send the values back as edits. A timer polls the
 * machine ten times a second while the panel is visible.
 */
#include "designer/panel.h"

#include "designer/panelstyle.h"
#include "designer/picklist.h"
#include "machine/host/machineapi.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTextStream>
#include <QTimerEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace placement {

namespace {

const QColor kPanelGold(255, 210, 90);
const QString kNamesTitle = QStringLiteral("Learned lamp names");
// liveTick() polls this many lamp numbers; the few above them come from litLamps.extraLamps().
constexpr int kLiveLamps = 640;
// A digit stands for 8 LED numbers, so 40 digits cover LEDs 0 to 319.
constexpr int kLiveDigits = 40;

// With keyboard tracking off, a half-typed number does not count as a new value. The box has no
// parent until it is put into a layout, which then gives it one.
QDoubleSpinBox* panelNumberBox(const char* name, double lo = 0, double hi = 10000, int decimals = 0)
{
    auto* b = new QDoubleSpinBox;
    b->setObjectName(QString::fromLatin1(name));
    b->setKeyboardTracking(false);
    b->setRange(lo, hi);
    b->setDecimals(decimals);
    return b;
}

QSlider* panelSlider(const char* name, int lo, int hi, int value, int maxWidth)
{
    auto* s = new QSlider(Qt::Horizontal);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    s->setValue(value);
    s->setMaximumWidth(maxWidth);
    return s;
}

// Rows are refreshed on every live tick, and this leaves alone those whose text is already right.
void setTextIfChanged(QListWidgetItem* item, const QString& text)
{
    if (item->text() != text)
        item->setText(text);
}

// Rounds because fractions turned into percent can fall just short: 0.29 * 100 is slightly under
// 29 in a double, and a plain cast would give 28.
int panelRound(double v)
{
    return static_cast<int>(std::lround(v));
}

// Masks off the alpha and pads to six digits, so 255 gives #0000ff; unpadded, the style sheet
// would get #ff, which is no colour.
QString colourStyle(int rgb)
{
    return QStringLiteral("background:#%1; color:#111").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

} // namespace

// The toolbar and the content must both exist before setLightsEditable(), rebuildList() and
// showSelection(), which use their widgets without checking them. All reads start out on the
// running machine.
Panel::Panel(QWidget* parent, Editor e)
    : QDockWidget(QStringLiteral("Layout designer"), parent), editor(std::move(e))
{
    reads.lampOn = [](int lamp) { return machineapi::lampOn(lamp); };
    reads.ledDigit = [](int digit) { return machineapi::ledDigit(digit); };
    litLamps.level = [](int lamp) { return machineapi::lampLevel(lamp); };
    litLamps.reelLamp = [](int lamp, uint32_t& value) { return machineapi::reelLampColour(lamp, value); };
    litLamps.extraExists = [](int lamp) { return machineapi::isAwdsLamp(lamp); };
    learnReads.totalCycles = [] { return machineapi::totalCycles(); };
    learnReads.clockRate = [] { return machineapi::clockRate(); };
    setObjectName(QStringLiteral("PlacementPanel"));
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setTitleBarWidget(new QWidget(this));
    // The toolbar belongs to the parent widget when there is one and not to the dock, so it needs
    // the style sheet set on it separately below, and showEvent() and hideEvent() must show and
    // hide it.
    buildToolBar(parent ? parent : this);
    buildContent();
    wireLearning();
    setStyleSheet(panelStyleSheet());
    bar->setStyleSheet(panelStyleSheet());
    setLightsEditable(false);
    rebuildList();
    showSelection();
}

Panel::~Panel() = default;

// Replaces the lamp and digit reads only; litLamps and learnReads keep what the constructor gave
// them.
void Panel::setMachineReads(MachineReads r)
{
    reads = std::move(r);
}

void Panel::buildToolBar(QWidget* owner)
{
    bar = new QToolBar(QStringLiteral("Layout designer"), owner);
    bar->setObjectName(QStringLiteral("DesignerBar"));
    bar->setMovable(false);
    undoAction = bar->addAction(QStringLiteral("Undo"));
    redoAction = bar->addAction(QStringLiteral("Redo"));
    QAction* save = bar->addAction(QStringLiteral("Save layout"));
    save->setObjectName(QStringLiteral("DesignerSave"));
    QAction* saveAs = bar->addAction(QStringLiteral("Save layout as..."));
    bar->addSeparator();
    QAction* artwork = bar->addAction(QStringLiteral("Load artwork..."));
    bar->addWidget(new QLabel(QStringLiteral("  Blackout overlay ")));
    blackoutSlider = panelSlider("blackoutOpacity", 0, 100, 0, 160);
    bar->addWidget(blackoutSlider);
    bar->addWidget(new QLabel(QStringLiteral("  Off glass ")));
    offGlassSlider = panelSlider("offGlass", 0, 100, 60, 160);
    offGlassSlider->setToolTip(QStringLiteral("Unlit glass brightness, percent of the artwork"));
    bar->addWidget(offGlassSlider);
    bar->addWidget(new QLabel(QStringLiteral("  All lamps:")));
    const char* names[2] = {"Brightness", "Spread"};
    const char* lower[2] = {"brightness", "spread"};
    const char* objects[2] = {"allLampsBrightness", "allLampsSpread"};
    for (int which = 0; which < 2; ++which) {
        allLampsCaption[which] = new QLabel(QStringLiteral("  %1 100% ").arg(QLatin1String(names[which])));
        bar->addWidget(allLampsCaption[which]);
        // Values are percent, with 100 leaving each lamp as it is set. Spread starts at 10, so
        // this slider cannot bring it to zero.
        allLampsSlider[which] = which == 0 ? panelSlider(objects[0], 0, 300, 100, 140)
                                           : panelSlider(objects[1], 10, 400, 100, 140);
        allLampsSlider[which]->setToolTip(
            QStringLiteral("Every lamp's %1 x this percent (each lamp keeps its own %2 in the sidebar)")
                .arg(QLatin1String(lower[which]), QLatin1String(lower[which])));
        bar->addWidget(allLampsSlider[which]);
    }
    bar->addSeparator();
    QAction* makeNative = bar->addAction(QStringLiteral("Make VORN layout..."));
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    QAction* close = bar->addAction(QStringLiteral("Close designer"));

    // The callbacks in editor are optional, and an empty one does nothing. The connections look
    // the member up when the action fires, so they use what editor holds at that moment.
    auto call = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    connect(undoAction, &QAction::triggered, this, [this, call] { call(editor.undo); });
    connect(redoAction, &QAction::triggered, this, [this, call] { call(editor.redo); });
    connect(save, &QAction::triggered, this, [this, call] { call(editor.saveLayout); });
    connect(saveAs, &QAction::triggered, this, [this, call] { call(editor.saveLayoutAs); });
    connect(artwork, &QAction::triggered, this, [this, call] { call(editor.loadArtwork); });
    connect(blackoutSlider, &QSlider::valueChanged, this, [this](int v) {
        if (editor.setBlackout)
            editor.setBlackout(v / 100.0);
    });
    // The last argument is false while the slider is held and true otherwise, which tells passing
    // values from a final one. Letting go does not change the value and so emits no valueChanged;
    // the release handler below therefore sends the last value again as final.
    connect(offGlassSlider, &QSlider::valueChanged, this, [this](int v) {
        if (!updating && editor.setOffGlass)
            editor.setOffGlass(v / 100.0, !offGlassSlider->isSliderDown());
    });
    connect(offGlassSlider, &QSlider::sliderReleased, this, [this] {
        if (editor.setOffGlass)
            editor.setOffGlass(offGlassSlider->value() / 100.0, true);
    });
    for (int which = 0; which < 2; ++which) {
        connect(allLampsSlider[which], &QSlider::valueChanged, this, [this, which, names](int v) {
            // The caption follows the slider even when syncSliders() moves it; only the call to
            // the editor is held back by updating.
            allLampsCaption[which]->setText(
                QStringLiteral("  %1 %2% ").arg(QLatin1String(names[which])).arg(v));
            if (!updating && editor.setAllLamps)
                editor.setAllLamps(which, v / 100.0, !allLampsSlider[which]->isSliderDown());
        });
        connect(allLampsSlider[which], &QSlider::sliderReleased, this, [this, which] {
            if (editor.setAllLamps)
                editor.setAllLamps(which, allLampsSlider[which]->value() / 100.0, true);
        });
    }
    connect(makeNative, &QAction::triggered, this, [this, call] { call(editor.makeNativeLayout); });
    connect(close, &QAction::triggered, this, [this, call] { call(editor.closeDesigner); });
}

void Panel::buildContent()
{
    auto* content = new QWidget(this);
    content->setMinimumWidth(330);
    auto* v = new QVBoxLayout(content);

    artworkLabel = new QLabel(QStringLiteral("No artwork loaded"));
    artworkLabel->setObjectName(QStringLiteral("artworkStatus"));
    artworkLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    v->addWidget(artworkLabel);

    modeBox = new QComboBox;
    modeBox->setObjectName(QStringLiteral("componentMode"));
    modeBox->addItems({QStringLiteral("Lamps"), QStringLiteral("LED digits")});
    v->addWidget(modeBox);

    sectionBox = new QComboBox;
    sectionBox->setObjectName(QStringLiteral("sections"));
    v->addWidget(sectionBox);

    countLabel = new QLabel;
    v->addWidget(countLabel);

    auto* litRow = new QHBoxLayout;
    onlyLit = new QCheckBox(QStringLiteral("Only what the game has lit"));
    auto* clear = new QPushButton(QStringLiteral("Clear"));
    clear->setToolTip(QStringLiteral("Forget what has been lit so far"));
    litRow->addWidget(onlyLit, 1);
    litRow->addWidget(clear);
    v->addLayout(litRow);

    techButton = new QPushButton;
    techButton->setObjectName(QStringLiteral("addTechPanel"));
    techButton->setToolTip(
        QStringLiteral("Adds the buttons most layouts for this technology have, on the switches "
                       "they use, its display, and the door / refill / test switches the toolbar "
                       "needs"));
    techButton->hide();
    v->addWidget(techButton);

    auto* learnRow = new QHBoxLayout;
    learnButton = new QPushButton(QStringLiteral("Learn from test mode"));
    learnButton->setObjectName(QStringLiteral("learnTestMode"));
    learnButton->setCheckable(true);
    learnButton->setToolTip(QStringLiteral("Put the machine in its lamp test first (door, test, then the "
                                           "lamp test), press this, and step through "
                                           "every lamp with the game's own buttons (or let a test that walks "
                                           "its lamps run). Each name on the display "
                                           "is paired with the lamp the game lights for it."));
    reviewButton = new QPushButton(QStringLiteral("Review..."));
    reviewButton->setObjectName(QStringLiteral("learnReview"));
    reviewButton->setEnabled(false);
    reviewButton->setToolTip(
        QStringLiteral("See what has been learned and save it as this game's names file"));
    learnRow->addWidget(learnButton, 1);
    learnRow->addWidget(reviewButton);
    v->addLayout(learnRow);

    learnStatus = new QLabel;
    learnStatus->setObjectName(QStringLiteral("learnStatus"));
    learnStatus->setWordWrap(true);
    learnStatus->hide();
    v->addWidget(learnStatus);

    stepRow = new QWidget;
    auto* stepLayout = new QHBoxLayout(stepRow);
    stepLayout->setContentsMargins(0, 0, 0, 0);
    stepLayout->addWidget(new QLabel(QStringLiteral("At each bulb check press")));
    stepBox = new QComboBox;
    stepBox->setObjectName(QStringLiteral("learnStepOn"));
    stepBox->setToolTip(QStringLiteral("The lamp test stops at a lamp whose bulb check fails and waits for a "
                                       "key. Choose the test's own step "
                                       "button to have it pressed there for you, or step on yourself."));
    stepLayout->addWidget(stepBox, 1);
    stepRow->hide();
    v->addWidget(stepRow);

    findEdit = new QLineEdit;
    findEdit->setPlaceholderText(QStringLiteral("Find a ROM name or output"));
    findEdit->setClearButtonEnabled(true);
    v->addWidget(findEdit);

    list = new PickList;
    list->setObjectName(QStringLiteral("palette"));
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragOnly);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Names a row by what it stands for, such as lamp:12 or digit:3, looked up in rowNumbers
    // because a filtered list's row index is not the number. A row out of range gives an empty
    // string.
    list->rowText = [this](int row) {
        if (row < 0 || row >= static_cast<int>(rowNumbers.size()))
            return QString();
        return (mode() == 0 ? QStringLiteral("lamp:%1") : QStringLiteral("digit:%1")).arg(rowNumbers[row]);
    };
    v->addWidget(list, 1);

    titleLabel = new QLabel;
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    v->addWidget(titleLabel);

    details = new QWidget;
    auto* dv = new QVBoxLayout(details);
    dv->setContentsMargins(0, 0, 0, 0);
    form = new QFormLayout;
    xBox = panelNumberBox("positionX");
    yBox = panelNumberBox("positionY");
    widthBox = panelNumberBox("areaWidth", 1);
    heightBox = panelNumberBox("areaHeight", 1);
    spreadBox = panelNumberBox("lightSpread", 1, 1000, 1);
    spreadBox->setToolTip(QStringLiteral("This lamp's own spread; the glass lights it x All lamps: Spread"));
    brightnessBox = panelNumberBox("lightBrightness", 0, 300);
    brightnessBox->setSuffix(QStringLiteral(" %"));
    brightnessBox->setToolTip(
        QStringLiteral("This lamp's own brightness; the glass lights it x All lamps: Brightness"));
    fillBox = panelNumberBox("lightFill", 0, 100);
    fillBox->setSuffix(QStringLiteral(" %"));
    domainBox = new QSpinBox;
    domainBox->setObjectName(QStringLiteral("lightDomain"));
    domainBox->setRange(0, 65535);
    // Qt shows this text in place of the lowest value, so a domain of 0 reads "under it".
    domainBox->setSpecialValueText(QStringLiteral("under it"));
    domainBox->setToolTip(QStringLiteral("The opening this light lights, by the glass's opening map: all of "
                                         "its pieces, wherever the bulb is.\n"
                                         "\"under it\" = the opening under the bulb (or the nearest)."));
    filterBox = new QComboBox;
    filterBox->setObjectName(QStringLiteral("lightFilter"));
    filterBox->addItems(
        {QStringLiteral("None"), QStringLiteral("Red legend"), QStringLiteral("Green legend")});
    filterBox->setToolTip(
        QStringLiteral("In a filtered opening (two legends in one window, each in its own ink): the "
                       "legend this bulb lights.\nThe bulb colour is only how it looks; this "
                       "chooses the legend."));
    outputEdit = new QLineEdit;
    outputEdit->setObjectName(QStringLiteral("lampOutput"));
    form->addRow(QStringLiteral("X"), xBox);
    form->addRow(QStringLiteral("Y"), yBox);
    form->addRow(QStringLiteral("Width"), widthBox);
    form->addRow(QStringLiteral("Height"), heightBox);
    form->addRow(QStringLiteral("Spread"), spreadBox);
    form->addRow(QStringLiteral("Brightness"), brightnessBox);
    form->addRow(QStringLiteral("Fill"), fillBox);
    form->addRow(QStringLiteral("Opening"), domainBox);
    form->addRow(QStringLiteral("Legend"), filterBox);
    form->addRow(QStringLiteral("Lamp output"), outputEdit);
    dv->addLayout(form);
    colourButton = new QPushButton(QStringLiteral("Lamp colour"));
    unplaceButton = new QPushButton(QStringLiteral("Unplace"));
    dv->addWidget(colourButton);
    dv->addWidget(unplaceButton);
    v->addWidget(details);

    reelBox = new QWidget;
    auto* rv = new QVBoxLayout(reelBox);
    rv->setContentsMargins(0, 0, 0, 0);
    reelTitle = new QLabel;
    rv->addWidget(reelTitle);
    grid = new ReelGrid;
    grid->setObjectName(QStringLiteral("reelGrid"));
    // Cells are numbered down each column, five rows to a light: row 1 of column 2 is 2 * 5 + 1 =
    // 11. showReel() reads the lamps by the same rule, so the two must change together.
    grid->cellDropped = [this](int row, int column, int lamp) {
        if (selectedReel >= 0 && editor.setReelLamp)
            editor.setReelLamp(selectedReel, column * 5 + row, lamp);
    };
    rv->addWidget(grid);
    auto* lightRow = new QHBoxLayout;
    auto* boardRow = new QHBoxLayout;
    for (int n = 1; n <= 3; ++n) {
        lightButtons[n - 1] = new QPushButton(QStringLiteral("Light %1").arg(n));
        lightButtons[n - 1]->setToolTip(QStringLiteral("The bulb colour of this light (white, red, ...)"));
        lightRow->addWidget(lightButtons[n - 1]);
        boardBoxes[n - 1] = new QCheckBox(QStringLiteral("Board colour"));
        boardBoxes[n - 1]->setObjectName(QStringLiteral("reelBoard%1").arg(n));
        boardBoxes[n - 1]->setToolTip(
            QStringLiteral("Light this light's lamps in the colour the game sends them (red, green, blue and "
                           "white mixed), not its "
                           "own colour - for boards with colour reel lamps (MPU6)"));
        boardRow->addWidget(boardBoxes[n - 1]);
    }
    rv->addLayout(lightRow);
    rv->addLayout(boardRow);
    auto* unlitRow = new QHBoxLayout;
    unlitLabel = new QLabel(QStringLiteral("Unlit 70"));
    unlitSlider = panelSlider("reelUnlit", 0, 255, 70, QWIDGETSIZE_MAX);
    unlitSlider->setToolTip(
        QStringLiteral("How bright the reel is where no lamp is lit (0 black, 255 as lit)"));
    unlitRow->addWidget(unlitLabel);
    unlitRow->addWidget(unlitSlider, 1);
    rv->addLayout(unlitRow);
    auto* reelHint = new QLabel(QStringLiteral(
        "Drag lamp rows onto the grid (or onto the reel on the layout); Delete clears a cell."));
    reelHint->setWordWrap(true);
    rv->addWidget(reelHint);
    reelBox->hide();
    v->addWidget(reelBox);

    hintLabel =
        new QLabel(QStringLiteral("Drag a row onto the layout. Gold rows are lit in the game now; ✓ = on the "
                                  "layout. On an VORN layout a lamp is a light source: drag its dot to move "
                                  "it."));
    hintLabel->setWordWrap(true);
    v->addWidget(hintLabel);
    setWidget(content);

    for (int n = 1; n <= 3; ++n) {
        connect(lightButtons[n - 1], &QPushButton::clicked, this, [this, n] { pickLightColour(n); });
        connect(boardBoxes[n - 1], &QCheckBox::toggled, this, [this, n](bool on) {
            if (!updating && selectedReel >= 0 && editor.setReelBoardColour)
                editor.setReelBoardColour(selectedReel, n - 1, on);
        });
    }
    // The label follows every step, but the editor is told only when the slider is not held; a
    // drag is sent once, by the release handler. showReel() leaves a held slider alone for the
    // same reason.
    connect(unlitSlider, &QSlider::valueChanged, this, [this](int v) {
        unlitLabel->setText(QStringLiteral("Unlit %1").arg(v));
        if (!updating && selectedReel >= 0 && !unlitSlider->isSliderDown() && editor.setReelUnlit)
            editor.setReelUnlit(selectedReel, v, true);
    });
    connect(unlitSlider, &QSlider::sliderReleased, this, [this] {
        if (selectedReel >= 0 && editor.setReelUnlit)
            editor.setReelUnlit(selectedReel, unlitSlider->value(), true);
    });
    connect(modeBox, &QComboBox::currentIndexChanged, this, [this] {
        // A selection made in one mode means nothing in the other, so all of it is dropped. Code
        // that switches the mode and wants to keep a selection must set it again afterwards, as
        // componentSelected() and sourceSelected() do.
        selectedRecord = selectedSource = currentNumber = selectedReel = -1;
        // The value does not change, but which form rows are shown depends on the mode as well, so
        // they are worked out again.
        setLightsEditable(lightsEditable);
        rebuildList();
        showSelection();
    });
    connect(sectionBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!updating)
            rebuildList();
    });
    connect(onlyLit, &QCheckBox::toggled, this, [this] { rebuildList(); });
    connect(findEdit, &QLineEdit::textChanged, this, [this] { rebuildList(); });
    connect(clear, &QPushButton::clicked, this, [this] {
        // Whatever is still lit is added again by the next live tick.
        seenLamps.clear();
        seenDigits.clear();
        rebuildList();
    });
    connect(techButton, &QPushButton::clicked, this, [this] { addTechPanelClicked(); });
    // Acts on the press and not on the click, so the number is already picked when a drag of the
    // row begins.
    connect(list, &QListWidget::itemPressed, this, [this](QListWidgetItem* item) {
        const int r = list->row(item);
        if (r >= 0 && r < static_cast<int>(rowNumbers.size()))
            pickNumber(rowNumbers[r]);
    });
    // editingFinished comes with Return or when the box loses focus, so a number is applied when
    // it is complete. It can also come without any change, which applyDetails() has to allow for.
    for (QDoubleSpinBox* b : {xBox, yBox, widthBox, heightBox, spreadBox, brightnessBox, fillBox})
        connect(b, &QDoubleSpinBox::editingFinished, this, [this] { applyDetails(); });
    connect(outputEdit, &QLineEdit::editingFinished, this, [this] { applyDetails(); });
    connect(domainBox, &QSpinBox::editingFinished, this, [this] { applyDetails(); });
    connect(filterBox, &QComboBox::currentIndexChanged, this, [this] { applyDetails(); });
    connect(colourButton, &QPushButton::clicked, this, [this] { pickColour(); });
    connect(unplaceButton, &QPushButton::clicked, this, [this] { unplace(); });
}

// Any index other than 1, including -1 for no choice, counts as lamp mode.
int Panel::mode() const
{
    return modeBox->currentIndex() == 1 ? 1 : 0;
}

QString Panel::lampName(int n) const
{
    const auto it = namesFile.lamps.find(n);
    return it == namesFile.lamps.end() ? QString() : it->second.name;
}

// Works out which numbers the mode, section, lit filter and search text let through, then refills
// the list only if they differ from those it shows. Rows carry no number of their own:
// rowNumbers[i] belongs to row i, so the two must always be filled together.
void Panel::rebuildList()
{
    const int m = mode();
    sectionBox->setVisible(m == 0 && sectionBox->count() >= 2);
    findEdit->setPlaceholderText(m == 1 ? QStringLiteral("Find a digit")
                                        : QStringLiteral("Find a ROM name or output"));
    const QString find = findEdit->text();
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(m)
                            .arg(sectionBox->currentIndex())
                            .arg(onlyLit->isChecked() ? 1 : 0)
                            .arg(find);
    // The same settings as last time mean that the list changed underneath the user, for instance
    // because a new lamp was lit, so the place they had scrolled to should be kept. Changed
    // settings give a new list, which is not scrolled back.
    const bool sameKey = key == listKey;
    int anchor = -1;
    // Remembers the number in the top visible row, as row positions shift when numbers are added
    // above it. It stays -1 if no row is found there.
    if (sameKey && list->count() > 0) {
        const int top = list->row(list->itemAt(QPoint(2, 2)));
        if (top >= 0 && top < static_cast<int>(rowNumbers.size()))
            anchor = rowNumbers[top];
    }
    std::vector<int> numbers;
    if (m == 1) {
        for (int d = 0; d < kLiveDigits; ++d) {
            if (onlyLit->isChecked() && !seenDigits.count(d))
                continue;
            if (!find.isEmpty() && !QString::number(d).startsWith(find))
                continue;
            numbers.push_back(d);
        }
    } else {
        const bool named = !namesFile.lamps.empty();
        std::vector<int> candidates;
        if (named) {
            const int section = sectionBox->currentIndex();
            if (section <= 0) {
                for (const auto& [n, entry] : namesFile.lamps)
                    candidates.push_back(n);
            } else {
                // Entry 0 of the box is all lamps, so named sections count from 1. Sections
                // without a name are skipped here just as setGame() skips them when filling the
                // box; otherwise the two counts would drift apart.
                int k = 0;
                for (const NameSection& s : namesFile.sections) {
                    if (s.name.isEmpty())
                        continue;
                    if (++k == section) {
                        candidates = s.lamps;
                        break;
                    }
                }
            }
        } else {
            // Without names the list offers 0 to 255 only. Higher numbers appear once they have
            // been seen lit and the lit filter is on, through the loop over seenLamps below.
            for (int n = 0; n < 256; ++n)
                candidates.push_back(n);
        }
        if (onlyLit->isChecked()) {
            std::vector<int> kept;
            for (int n : candidates)
                if (seenLamps.count(n))
                    kept.push_back(n);
            if (!named)
                for (int n : seenLamps)
                    if (n > 255)
                        kept.push_back(n);
            candidates = std::move(kept);
        }
        // A number matches by how it begins and a name by any part of it: searching 1 finds
        // outputs 1, 12 and 100, and also a lamp named "Hold 1".
        for (int n : candidates)
            if (find.isEmpty() || QString::number(n).startsWith(find) ||
                lampName(n).contains(find, Qt::CaseInsensitive))
                numbers.push_back(n);
    }
    listKey = key;
    // Refilling would lose the scroll position and build every item again, so an unchanged set of
    // numbers only has its rows refreshed.
    if (numbers != rowNumbers) {
        const int scroll = list->verticalScrollBar()->value();
        list->clear();
        rowNumbers = std::move(numbers);
        for (std::size_t i = 0; i < rowNumbers.size(); ++i)
            list->addItem(new QListWidgetItem);
        updateRows();
        if (sameKey) {
            // The scroll bar's range is stale until the new items are laid out, and a value set
            // before that could be cut short.
            list->doItemsLayout();
            int target = -1;
            // Looks for the first row whose number is at least the old top one: with 8 at the top
            // and new rows 3, 7, 9, it scrolls to row 2. The list scrolls per item, so the bar's
            // value is a row index. Without an anchor or a match the old value is used.
            if (anchor >= 0)
                for (std::size_t i = 0; i < rowNumbers.size(); ++i)
                    if (rowNumbers[i] >= anchor) {
                        target = static_cast<int>(i);
                        break;
                    }
            list->verticalScrollBar()->setValue(target >= 0 ? target : scroll);
        }
    } else {
        updateRows();
    }
}

// Brings the text, colour, tip and selection of the existing rows up to date without adding or
// removing any. It runs on every live tick, so it compares before setting and leaves rows that
// have not changed alone.
void Panel::updateRows()
{
    const int m = mode();
    int placedCount = 0;
    // A brush that was never given a colour lets the row fall back to the style sheet's text
    // colour.
    const QBrush normal;
    const QBrush gold(kPanelGold);
    for (std::size_t r = 0; r < rowNumbers.size(); ++r) {
        QListWidgetItem* item = list->item(static_cast<int>(r));
        if (!item)
            continue;
        const int n = rowNumbers[r];
        bool lit = false, placed = false;
        QString text;
        if (m == 0) {
            lit = reads.lampOn && reads.lampOn(n);
            placed = placedLamps.count(n) != 0;
            const auto named = namesFile.lamps.find(n);
            const auto learned = learnedNames.find(n);
            // The names file comes before a learned name, and a bare number is the last resort.
            // The test number is shown only when the file gives one, as -1 stands for none.
            if (named != namesFile.lamps.end()) {
                text = named->second.name;
                if (named->second.testNumber >= 0)
                    text += QStringLiteral(" · ROM test %1").arg(named->second.testNumber);
                text += QStringLiteral(" · output %1").arg(n);
            } else if (learned != learnedNames.end()) {
                text = learned->second.name + QStringLiteral(" · output %1 · learned").arg(n);
            } else {
                text = QStringLiteral("Lamp %1").arg(n);
            }
        } else {
            // Only the low 8 bits count as segments here, the same mask that liveTick() uses, so a
            // gold row and the lit filter agree.
            lit = reads.ledDigit && (reads.ledDigit(n) & 0xFF) != 0;
            // A digit counts as placed as soon as one of its eight LEDs is on the layout: digit 3
            // looks at LEDs 24 to 31 and stops at the first hit.
            for (int led = n * 8; led < n * 8 + 8 && !placed; ++led)
                placed = placedLeds.count(led) != 0;
            text = QStringLiteral("LED digit %1 · LED %2..%3").arg(n).arg(n * 8).arg(n * 8 + 7);
        }
        placedCount += placed ? 1 : 0;
        setTextIfChanged(item, (placed ? QStringLiteral("✓  ") : QStringLiteral("●  ")) + text);
        const QBrush& fg = lit ? gold : normal;
        if (item->foreground() != fg)
            item->setForeground(fg);
        if (m == 0) {
            const auto named = namesFile.lamps.find(n);
            const QString tip = named == namesFile.lamps.end() ? QString() : named->second.section;
            if (item->toolTip() != tip)
                item->setToolTip(tip);
        }
        // The selection always follows currentNumber, so a pick made on the layout shows in the
        // list, and -1 leaves no row selected.
        const bool select = n == currentNumber;
        if (item->isSelected() != select)
            item->setSelected(select);
    }
    QString count = QStringLiteral("%1 placed / %2").arg(placedCount).arg(rowNumbers.size());
    if (!namesFile.loaded)
        count += QStringLiteral("  · no names file for this game");
    if (countLabel->text() != count)
        countLabel->setText(count);
}

void Panel::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    bar->show();
    // A liveTimer of 0 means that none is running. Both event handlers keep to this, so a repeated
    // show does not start a second timer.
    if (liveTimer == 0)
        liveTimer = startTimer(100, Qt::CoarseTimer);
}

void Panel::hideEvent(QHideEvent* event)
{
    QDockWidget::hideEvent(event);
    bar->hide();
    // Polling stops with the panel hidden, and the learn button is released as well, so learning
    // is not left switched on out of sight.
    if (liveTimer != 0)
        killTimer(liveTimer);
    liveTimer = 0;
    learnButton->setChecked(false);
}

// Two timers share this handler and are told apart by id; others go on to the base class.
void Panel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == liveTimer)
        liveTick();
    else if (event->timerId() == learnTimer)
        learnTick();
    else
        QDockWidget::timerEvent(event);
}

// Adds what is lit now to the seen sets, which only grow until Clear or setGame() empties them. A
// lamp that flashed once therefore stays in the filtered list.
void Panel::liveTick()
{
    bool added = false;
    if (reads.lampOn) {
        // insert().second is true only for a number not seen before, so added stays false while
        // the same lamps go on and off, and the list is not rebuilt for them.
        for (int n = 0; n < kLiveLamps; ++n)
            if (reads.lampOn(n))
                added |= seenLamps.insert(n).second;
        // The few numbers above the plain lamps that this machine has (an award display's, say).
        for (int n : litLamps.extraLamps())
            if (reads.lampOn(n))
                added |= seenLamps.insert(n).second;
    }
    if (reads.ledDigit)
        for (int d = 0; d < kLiveDigits; ++d)
            if ((reads.ledDigit(d) & 0xFF) != 0)
                added |= seenDigits.insert(d).second;
    // At ten ticks a second this asks the editor what is placed about once a second; the rows in
    // between use the stored sets.
    if (++liveTicks % 10 == 0)
        refreshPlaced();
    undoAction->setEnabled(editor.canUndo && editor.canUndo());
    redoAction->setEnabled(editor.canRedo && editor.canRedo());
    // Only the lit filter makes the list depend on the seen sets. Without it a newly lit lamp
    // changes colours but not which rows there are.
    if (added && onlyLit->isChecked())
        rebuildList();
    else
        updateRows();
    // Keeps the gold lamps in the reel grid live, and notices when the reel is no longer valid.
    if (selectedReel >= 0)
        showReel();
}

// Asks for lamps with 0 and for LEDs with 1. Without the callback both sets end up empty and no
// row is ticked.
void Panel::refreshPlaced()
{
    placedLamps = editor.placedNumbers ? editor.placedNumbers(0) : std::set<int>{};
    placedLeds = editor.placedNumbers ? editor.placedNumbers(1) : std::set<int>{};
}

// Follows a selection made on the layout. Type 3 with a valid reel opens the reel grid and type 4
// the lamp form; other types and invalid records leave the panel's selection as it is.
void Panel::componentSelected(int record)
{
    if (!editor.recordInfo)
        return;
    const Editor::Info info = editor.recordInfo(record);
    if (!info.valid)
        return;
    if (info.type == 3 && editor.reel && editor.reel(record).valid) {
        selectedReel = record;
        selectedRecord = currentNumber = selectedSource = -1;
        if (modeBox->currentIndex() != 0)
            modeBox->setCurrentIndex(0);
        // Switching the mode runs its handler at once, and that handler sets every selection to
        // -1, so the reel has to be set again here.
        selectedReel = record;
        showSelection();
        updateRows();
    } else if (info.type == 4) {
        currentNumber = info.firstLamp;
        selectedRecord = record;
        selectedSource = selectedReel = -1;
        showSelection();
        updateRows();
    }
}

void Panel::sourceSelected(int index)
{
    selectedSource = index;
    selectedRecord = selectedReel = -1;
    currentNumber = editor.source ? editor.source(index).output : -1;
    if (modeBox->currentIndex() != 0) {
        // The mode handler clears the number and the source, so both are put back after the
        // switch. The number is kept aside to save asking the editor twice.
        const int keep = currentNumber;
        modeBox->setCurrentIndex(0);
        selectedSource = index;
        currentNumber = keep;
    }
    showSelection();
    updateRows();
}

// Called while a light is being moved: it refreshes X and Y only, and only if that light is the
// one shown, leaving the other boxes untouched.
void Panel::sourceMoved(int index)
{
    if (index != selectedSource || !editor.source)
        return;
    const Editor::Source s = editor.source(index);
    if (!s.valid)
        return;
    updating = true;
    xBox->setValue(s.x);
    yBox->setValue(s.y);
    updating = false;
}

// Selects a number from the list and looks for its first user on the layout. With a reel open,
// only the number changes: the reel stays selected, so that its grid remains there to drop lamps
// on.
void Panel::pickNumber(int n)
{
    currentNumber = n;
    if (selectedReel < 0) {
        selectedRecord = selectedSource = -1;
        // On an editable light layout a lamp is found among the light sources, otherwise among the
        // records. The record selection is cleared with -1, so that a record and a light are not
        // marked together.
        if (mode() == 0 && lightsEditable && editor.sourcesWithOutput) {
            const std::vector<int> lights = editor.sourcesWithOutput(n);
            if (!lights.empty())
                selectedSource = lights.front();
            // Called even when no light uses the number: -1 then goes out, so that an earlier
            // light does not stay marked.
            if (editor.selectSource)
                editor.selectSource(selectedSource);
            if (editor.selectRecord)
                editor.selectRecord(-1);
        } else if (editor.recordsUsing) {
            if (mode() == 1) {
                // Records are looked up by LED number, so the digit's eight are tried in turn, 16
                // to 23 for digit 2, and the first one with a record decides.
                for (int led = n * 8; led < n * 8 + 8; ++led) {
                    const std::vector<int> records = editor.recordsUsing(led, true);
                    if (!records.empty()) {
                        selectedRecord = records.front();
                        break;
                    }
                }
            } else {
                const std::vector<int> records = editor.recordsUsing(n, false);
                if (!records.empty())
                    selectedRecord = records.front();
            }
            if (editor.selectRecord)
                editor.selectRecord(selectedRecord);
        }
    }
    showSelection();
    updateRows();
}

// Shows either the reel grid or the form, and fills the form from the selected light or, failing
// that, the selected record. With neither it blanks the boxes and disables them.
void Panel::showSelection()
{
    details->setVisible(selectedReel < 0);
    reelBox->setVisible(selectedReel >= 0);
    if (selectedReel >= 0) {
        showReel();
        // showReel() sets selectedReel to -1 when the reel is no longer valid. In that case the
        // panel goes on to show the plain form.
        if (selectedReel >= 0)
            return;
        details->setVisible(true);
        reelBox->setVisible(false);
    }
    // Filling filterBox emits currentIndexChanged, which runs applyDetails(). Without the flag
    // that would write a half-filled form back to the light.
    updating = true;
    Editor::Source s;
    Editor::Info info;
    if (selectedSource >= 0 && editor.source)
        s = editor.source(selectedSource);
    else if (selectedRecord >= 0 && editor.recordInfo)
        info = editor.recordInfo(selectedRecord);
    const bool on = info.valid || s.valid;
    QString title;
    if (currentNumber < 0) {
        title = QStringLiteral("Nothing selected");
    } else if (mode() == 1) {
        title = QStringLiteral("LED digit %1").arg(currentNumber);
    } else {
        title = lampName(currentNumber);
        if (title.isEmpty())
            title = QStringLiteral("Lamp %1").arg(currentNumber);
    }
    if (!on)
        title += QStringLiteral("  · not on the layout");
    else if (s.valid)
        title += QStringLiteral("  · light source");
    titleLabel->setText(title);
    titleLabel->setToolTip(title);
    for (QWidget* w :
         std::initializer_list<QWidget*>{xBox, yBox, widthBox, heightBox, spreadBox, brightnessBox, fillBox,
                                         outputEdit, colourButton, unplaceButton})
        w->setEnabled(on);
    domainBox->setEnabled(s.valid);
    filterBox->setEnabled(s.valid);
    auto clearBoxes = [](std::initializer_list<QDoubleSpinBox*> boxes) {
        for (QDoubleSpinBox* b : boxes)
            b->clear();
    };
    if (s.valid) {
        xBox->setValue(s.x);
        yBox->setValue(s.y);
        spreadBox->setValue(s.spread);
        // Brightness and fill are fractions in the editor and percent in the boxes, so 0.75 shows
        // as 75; applyDetails() divides by 100 again.
        brightnessBox->setValue(s.brightness * 100);
        fillBox->setValue(s.fill * 100);
        domainBox->setValue(s.domain);
        // The box has three entries, and setting an index outside them would leave it with no
        // choice.
        filterBox->setCurrentIndex(std::clamp(s.filter, 0, 2));
        clearBoxes({widthBox, heightBox});
        outputEdit->setText(QString::number(s.output));
        colourButton->setStyleSheet(colourStyle(s.colour));
    } else if (info.valid) {
        xBox->setValue(info.rect.x());
        yBox->setValue(info.rect.y());
        widthBox->setValue(info.rect.width());
        heightBox->setValue(info.rect.height());
        clearBoxes({spreadBox, brightnessBox, fillBox});
        outputEdit->setText(QString::number(info.firstLamp));
        colourButton->setStyleSheet(colourStyle(info.colour));
    } else {
        clearBoxes({xBox, yBox, widthBox, heightBox, spreadBox, brightnessBox, fillBox});
        outputEdit->clear();
        colourButton->setStyleSheet(QString());
    }
    updating = false;
}

// Sends the form to the selected light, or else to the selected record. It does nothing while code
// is filling the boxes, when nothing is selected, or when the selection is no longer valid.
void Panel::applyDetails()
{
    if (updating)
        return;
    bool converted = false;
    const int output = outputEdit->text().toInt(&converted, 10);
    // Text that is not a whole number from 0 up keeps the old output, while the other boxes are
    // still applied.
    const bool outputOk = converted && output >= 0;
    if (selectedSource >= 0 && editor.source && editor.setSource) {
        const Editor::Source old = editor.source(selectedSource);
        if (!old.valid)
            return;
        // Starts from a copy, so fields that the form does not cover, such as the colour, go back
        // unchanged.
        Editor::Source s = old;
        s.x = xBox->value();
        s.y = yBox->value();
        s.spread = spreadBox->value();
        s.brightness = brightnessBox->value() / 100.0;
        s.fill = fillBox->value() / 100.0;
        s.domain = domainBox->value();
        s.filter = filterBox->currentIndex();
        s.output = outputOk ? output : old.output;
        // If the values read from the form equal the old ones, the editor is not called at all, so
        // merely leaving a box makes no edit.
        if (s.x == old.x && s.y == old.y && s.spread == old.spread && s.brightness == old.brightness &&
            s.fill == old.fill && s.output == old.output && s.domain == old.domain && s.filter == old.filter)
            return;
        editor.setSource(selectedSource, s);
        currentNumber = s.output;
    } else if (selectedRecord >= 0 && editor.recordInfo) {
        const Editor::Info info = editor.recordInfo(selectedRecord);
        if (!info.valid)
            return;
        const QRect rect(static_cast<int>(xBox->value()), static_cast<int>(yBox->value()),
                         static_cast<int>(widthBox->value()), static_cast<int>(heightBox->value()));
        // Copied before the first callback, so that the rectangle and the lamp go to the same
        // record even if the callback changes the selection.
        const int record = selectedRecord;
        if (rect != info.rect && editor.setRecordRect)
            editor.setRecordRect(record, rect);
        if (outputOk && output != info.firstLamp && editor.setRecordLamp) {
            editor.setRecordLamp(record, output);
            currentNumber = output;
        }
    }
}

// A light takes precedence over a record, as in applyDetails(). Cancelling the dialog gives an
// invalid colour, and then nothing is sent.
void Panel::pickColour()
{
    auto choose = [this](QColor initial, const QString& title) {
        return dialogs.chooseColour ? dialogs.chooseColour(this, initial, title)
                                    : QColorDialog::getColor(initial, this, title);
    };
    if (selectedSource >= 0 && editor.source && editor.setSource) {
        Editor::Source s = editor.source(selectedSource);
        const QColor c = choose(QColor::fromRgb(static_cast<QRgb>(s.colour)), QStringLiteral("Bulb colour"));
        if (!c.isValid())
            return;
        // Only red, green and blue are kept: the mask drops the alpha byte that rgb() always sets
        // for an opaque colour.
        s.colour = static_cast<int>(c.rgb() & 0xFFFFFF);
        editor.setSource(selectedSource, s);
    } else if (selectedRecord >= 0 && editor.recordInfo && editor.setRecordColour) {
        const Editor::Info info = editor.recordInfo(selectedRecord);
        const QColor c =
            choose(QColor::fromRgb(static_cast<QRgb>(info.colour)), QStringLiteral("Lamp colour"));
        if (c.isValid())
            editor.setRecordColour(selectedRecord, c.rgb() & 0xFFFFFF);
    }
}

// The selection is cleared before the editor is called, so anything the call sets off in the panel
// no longer refers to the item being removed.
void Panel::unplace()
{
    if (selectedSource >= 0 && editor.removeSource) {
        const int old = selectedSource;
        selectedSource = -1;
        editor.removeSource(old);
    } else if (selectedRecord >= 0 && editor.removeRecords) {
        const int old = selectedRecord;
        selectedRecord = -1;
        editor.removeRecords({old});
    }
}

// Fills the reel grid from the editor and runs on every live tick while a reel is selected, so it
// changes only cells that differ. If the reel is no longer valid, it clears selectedReel and
// returns, which showSelection() checks for.
void Panel::showReel()
{
    const Editor::Reel reel = editor.reel ? editor.reel(selectedReel) : Editor::Reel{};
    if (!reel.valid) {
        selectedReel = -1;
        return;
    }
    reelTitle->setText(QStringLiteral("Reel %1 lamps").arg(reel.reelNumber + 1));
    titleLabel->setText(
        QStringLiteral("Reel %1 (reel number %2)").arg(reel.reelNumber + 1).arg(reel.reelNumber));
    static const char* const kRows[5] = {"2 above", "Above", "Payline", "Below", "2 below"};
    const QBrush gold(kPanelGold);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 5; ++row) {
            QTableWidgetItem* item = grid->item(row, column);
            // Grid cells start without an item, so one is made the first time the cell is filled;
            // the grid then owns it.
            if (!item) {
                item = new QTableWidgetItem;
                grid->setItem(row, column, item);
            }
            const int lamp = reel.lamps[static_cast<std::size_t>(column * 5 + row)];
            QString text, tip;
            // A lamp below 0 marks an empty cell, whose tip says what can be dropped there: row 2
            // of column 0 reads "Payline, light 1".
            if (lamp >= 0) {
                text = QStringLiteral("%1  %2").arg(lamp).arg(lampName(lamp));
                tip = text.trimmed();
            } else {
                tip = QStringLiteral("Drop a lamp here: %1, light %2")
                          .arg(QLatin1String(kRows[row]))
                          .arg(column + 1);
            }
            if (item->text() != text)
                item->setText(text);
            if (item->toolTip() != tip)
                item->setToolTip(tip);
            const QBrush fg = lamp >= 0 && reads.lampOn && reads.lampOn(lamp) ? gold : QBrush();
            if (item->foreground() != fg)
                item->setForeground(fg);
        }
    for (int n = 0; n < 3; ++n) {
        const QColor c =
            QColor::fromRgb(static_cast<QRgb>(reel.colours[static_cast<std::size_t>(n)]) | 0xFF000000u);
        // Text on the button is dark on a light colour and light on a dark one, split at a
        // lightness of 128 out of 255.
        const QString style =
            QStringLiteral("background:%1; color:%2")
                .arg(c.name(), c.lightness() > 128 ? QStringLiteral("#111") : QStringLiteral("#eee"));
        if (lightButtons[n]->styleSheet() != style)
            lightButtons[n]->setStyleSheet(style);
    }
    updating = true;
    // During a drag the editor still has the old value, and a live tick that set it here would
    // pull the slider back from under the mouse.
    if (!unlitSlider->isSliderDown()) {
        unlitSlider->setValue(reel.unlit);
        unlitLabel->setText(QStringLiteral("Unlit %1").arg(reel.unlit));
    }
    // The boxes for board colour show only on a native layout whose editor can set it. They are
    // checked under updating, because setChecked() emits toggled and would otherwise count as an
    // edit.
    const bool boards = editor.isNativeLayout && editor.isNativeLayout() && editor.setReelBoardColour;
    for (int n = 0; n < 3; ++n) {
        boardBoxes[n]->setVisible(boards);
        boardBoxes[n]->setChecked(reel.boardColour[static_cast<std::size_t>(n)]);
    }
    updating = false;
}

// n runs from 1 to 3 as on the buttons, while the editor and the arrays count from 0, hence n - 1.
void Panel::pickLightColour(int n)
{
    if (selectedReel < 0 || !editor.reel || !editor.setReelLightColour)
        return;
    const Editor::Reel reel = editor.reel(selectedReel);
    const QColor initial = QColor::fromRgb(static_cast<QRgb>(reel.colours[static_cast<std::size_t>(n - 1)]));
    const QString title = QStringLiteral("Light %1 colour").arg(n);
    const QColor c = dialogs.chooseColour ? dialogs.chooseColour(this, initial, title)
                                          : QColorDialog::getColor(initial, this, title);
    if (c.isValid())
        editor.setReelLightColour(selectedReel, n - 1, c.rgb() & 0xFFFFFF);
}

// To be called after the layout has changed. Selections that are no longer valid are dropped
// first, so that showSelection() at the end does not fill the form from something removed.
void Panel::refresh()
{
    refreshPlaced();
    if (selectedRecord >= 0 && editor.recordInfo && !editor.recordInfo(selectedRecord).valid)
        selectedRecord = -1;
    if (selectedSource >= 0 && editor.source && !editor.source(selectedSource).valid)
        selectedSource = -1;
    if (selectedReel >= 0 && (!editor.reel || !editor.reel(selectedReel).valid))
        selectedReel = -1;
    syncSliders();
    updateRows();
    showSelection();
}

// Lights can be edited only in lamp mode, so the rows for spread, brightness, fill, opening and
// legend need both conditions, and width and height show in every other case. The toolbar sliders
// depend on the layout alone and stay enabled in digit mode.
void Panel::setLightsEditable(bool on)
{
    lightsEditable = on;
    const bool light = on && modeBox->currentIndex() == 0;
    for (QWidget* w :
         std::initializer_list<QWidget*>{spreadBox, brightnessBox, fillBox, domainBox, filterBox})
        form->setRowVisible(w, light);
    form->setRowVisible(widthBox, !light);
    form->setRowVisible(heightBox, !light);
    colourButton->setText(light ? QStringLiteral("Bulb colour") : QStringLiteral("Lamp colour"));
    offGlassSlider->setEnabled(on);
    allLampsSlider[0]->setEnabled(on);
    allLampsSlider[1]->setEnabled(on);
    syncSliders();
}

// Sets the sliders from the editor's fractions, 0.6 becoming 60. Without the updating flag,
// setValue() would send the rounded percent back as a change. When lights are not editable the
// sliders are left where they are.
void Panel::syncSliders()
{
    if (!lightsEditable)
        return;
    updating = true;
    if (editor.offGlass)
        offGlassSlider->setValue(panelRound(editor.offGlass() * 100));
    if (editor.allLamps)
        for (int which = 0; which < 2; ++which)
            allLampsSlider[which]->setValue(panelRound(editor.allLamps(which) * 100));
    updating = false;
}

void Panel::setArtworkStatus(const QString& text)
{
    artworkLabel->setText(text);
    artworkLabel->setToolTip(text);
}

// Adds names that the layout carries for lamps the names file does not name, so the file always
// wins and empty names are ignored. They are kept in memory only and are gone when setGame() reads
// the file again.
void Panel::addLayoutNames(const std::map<int, QString>& names)
{
    bool added = false;
    for (const auto& [lamp, name] : names) {
        if (name.isEmpty() || namesFile.lamps.count(lamp))
            continue;
        namesFile.lamps[lamp].name = name;
        added = true;
    }
    if (added) {
        // Emptying the key makes rebuildList() treat this as a new list. The first names added
        // turn the plain 0 to 255 into the named lamps, so the old scroll position has no meaning.
        listKey.clear();
        rebuildList();
    }
}

void Panel::addTechPanelClicked()
{
    const QString answer = editor.addTechPanel ? editor.addTechPanel() : QString();
    hintLabel->setText(answer.isEmpty() ? QStringLiteral("The layout already has this panel.")
                                        : QStringLiteral("Added the ") + answer + QStringLiteral("."));
}

// Loads everything that belongs to a game: its names, sections, technology panel and an empty
// record of lit lamps. It may be called again with the same path to read the names file afresh,
// and learning then carries on undisturbed.
void Panel::setGame(const std::string& path, const QString& fallback)
{
    if (path != gamePath) {
        // The learning state of the game before goes with it.
        learnButton->setChecked(false);
        forgetLearning();
        setLearning(false);
        // The extra lamps found belong to the machine's game, so they are searched for again on
        // the next use.
        litLamps.forget();
        reviewButton->setEnabled(false);
        learnStatus->hide();
        stepRow->hide();
    }
    gamePath = path;
    namesFallback = fallback;
    namesFile = readNamesFile(gamePath, namesFallback);
    const QString tech = editor.techPanelName ? editor.techPanelName() : QString();
    techButton->setText(QStringLiteral("Add the %1 panel").arg(tech));
    techButton->setVisible(!tech.isEmpty());
    seenLamps.clear();
    seenDigits.clear();
    selectedRecord = currentNumber = selectedSource = -1;
    // Clearing and filling the box changes its index, and without the flag each change would
    // rebuild the list from a half-filled box. The list is built once, below.
    updating = true;
    sectionBox->clear();
    sectionBox->addItem(QStringLiteral("All lamps"));
    // Sections without a name get no entry, which rebuildList() relies on when it turns the box's
    // index back into a section.
    for (const NameSection& s : namesFile.sections)
        if (!s.name.isEmpty())
            sectionBox->addItem(s.name);
    updating = false;
    listKey.clear();
    refreshPlaced();
    rebuildList();
    showSelection();
}

// The functions in dialogs take the place of the real message boxes when they are set, here and
// wherever the panel asks for something.
void Panel::warn(const QString& text)
{
    if (dialogs.warning)
        dialogs.warning(this, kNamesTitle, text);
    else
        QMessageBox::warning(this, kNamesTitle, text);
}

// Writes the learned names beside the game. An existing file is replaced only after the user
// agrees and a copy has been made; any failure or refusal on the way returns false with the old
// file still in place.
bool Panel::saveNamesFile(const std::vector<LearnedEntry>& entries)
{
    if (gamePath.empty()) {
        warn(QStringLiteral("No game is loaded."));
        return false;
    }
    const QString path = namesFilePath(gamePath);
    const QDateTime now = dialogs.now ? dialogs.now() : QDateTime::currentDateTime();
    QString wiring;
    if (QFileInfo::exists(path)) {
        QFile old(path);
        if (old.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in(&old);
            // The learned entries carry no LED wiring, so the old file's line is taken over word
            // for word; without this, replacing the file would lose it. If there are several, the
            // last one counts, as it does when reading.
            while (!in.atEnd()) {
                const QString line = in.readLine();
                if (line.startsWith(QLatin1String("ledwiring\t")))
                    wiring = line;
            }
        }
        // The time to the second goes into the name, so earlier copies are kept and sort by age.
        const QString backup = path + QLatin1Char('.') + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                               QStringLiteral(".bak");
        const QString question =
            QStringLiteral("This game already has a names file:\n%1\n\nReplace it? The old one "
                           "is kept as %2.")
                .arg(QDir::toNativeSeparators(path), QFileInfo(backup).fileName());
        const bool yes = dialogs.askYesNo
                             ? dialogs.askYesNo(this, kNamesTitle, question)
                             : QMessageBox::question(this, kNamesTitle, question,
                                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        if (!yes)
            return false;
        // QFile::copy() does not overwrite, so a copy with the same name also ends the save here.
        // Nothing has been written to the names file up to this point.
        if (!QFile::copy(path, backup)) {
            warn(QStringLiteral("Could not keep the old names file as %1, so it was not replaced.")
                     .arg(QDir::toNativeSeparators(backup)));
            return false;
        }
    }
    const QString name = editor.gameName ? editor.gameName()
                                         : QFileInfo(QString::fromUtf8(gamePath.c_str())).completeBaseName();
    const QByteArray bytes = namesFileText(name, now.date(), wiring, entries).toUtf8();
    bool written = false;
    if (dialogs.writeFile) {
        written = dialogs.writeFile(path, bytes);
    } else {
        // Written beside the old file and renamed in, so the names file is old or new, never torn.
        QSaveFile file(path);
        // The count is compared so that a short write is never committed. Without commit()
        // QSaveFile discards its temporary file and the old one stays.
        written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    }
    if (!written) {
        warn(QStringLiteral("Could not write %1.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // The same path is passed again, so the new file is read and the list rebuilt while the
    // learning state is kept. The status and hint are set after this.
    setGame(gamePath, namesFallback);
    savedStatus =
        QStringLiteral("Saved %1 lamp names in %2.").arg(entries.size()).arg(QFileInfo(path).fileName());
    // Counts the learner's own records and not the entries written, which the caller may have
    // chosen from them.
    savedCount = static_cast<int>(learner.records.size());
    hintLabel->setText(savedStatus);
    return true;
}

} // namespace placement
