// The machine column: the bezel, the column of seventeen machine controls beside it and the file
// rows under it, and the state the main window keeps current in them and in the masthead meters.
#include "shell/bezel.h"
#include "shell/glyphs.h"
#include "shell/look.h"
#include "shell/shell.h"
#include "shell/shellimpl.h"
#include "shell/widgetkit.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace vorn {

namespace {

// How a control reports: a click, or its press and its release apart, so that a switch is held
// exactly as long as the mouse button is.
enum class ControlAction { Click, Hold };

// One button of the column. The key names it throughout: in impl->controls, in the object name
// after "vornCtl_", in the state calls from the window and in the onMachineKey hook.
struct ControlSpec {
    const char* key;
    // Read as Latin-1, while the tip is read as UTF-8, so a caption cannot hold characters outside
    // Latin-1.
    const char* caption;
    int glyph;
    ControlAction action;
    const char* tip;
};

// The order here is the order on screen, top to bottom. A new Click row also needs a branch in the
// clicked handler of buildControls, or its button does nothing. A new Hold row without a branch of
// its own reports through onMachineKey under its key.
constexpr ControlSpec kMachineControls[] = {
    {"play", "PLAY", GlyphPlay, ControlAction::Click, "Run the game chosen in the library (Enter)"},
    {"coin", "COIN IN", GlyphCoins, ControlAction::Click,
     "Press the layout's own coin input once (its key 0 button, else its coin button)"},
    {"notein", "NOTE IN", GlyphCoins, ControlAction::Click,
     "Put a \u00A320 note in (the layout's own \u00A320 note button, else the note acceptor); lit while the "
     "game "
     "takes notes. In a linked set: the seat last clicked"},
    {"notes", "NOTES", GlyphNotes, ControlAction::Click, "The layout's notes (TAMB's Notes, Ctrl+N)"},
    {"keys", "KEYS", GlyphKeyboard, ControlAction::Hold,
     "Hold: each of the layout's buttons shows its key (TAMB's Ctrl+Y)"},
    {"test", "TEST", GlyphSpanner, ControlAction::Hold,
     "Hold the machine's test button (TAMB's MeterPanel Test, Shift+T)"},
    {"service", "SERVICE DOOR", GlyphDoor, ControlAction::Click,
     "Open / close the service door (TAMB's S Door, Shift+S)"},
    {"refill", "REFILL KEY", GlyphKeyboard, ControlAction::Click,
     "Turn the refill key (TAMB's Refill, Shift+R)"},
    {"cdoor", "CASH DOOR", GlyphDoor, ControlAction::Hold,
     "Open / close the cash door (TAMB's C Door, Shift+C)"},
    {"topup", "TOP UP", GlyphCoins, ControlAction::Hold, "Hold the top-up switch (TAMB's Top Up, Shift+P)"},
    {"jpreset", "JP RESET", GlyphReset, ControlAction::Hold,
     "Hold the jackpot reset switch (TAMB's JP Reset)"},
    {"test2", "TEST 2", GlyphSpanner, ControlAction::Hold, "Hold the second test switch (TAMB's Test 2)"},
    {"demo", "DEMO", GlyphDisplay, ControlAction::Hold, "Hold the demo switch (TAMB's Demo)"},
    {"config", "CONFIG", GlyphSliders, ControlAction::Click,
     "This game's configuration (TAMB's Configuration)"},
    {"screen", "SCREEN", GlyphDisplay, ControlAction::Click,
     "The window modes: borderless, full screen, the screen used (the Window menu, as TAMB's)"},
    {"sound", "SOUND", GlyphSpeaker, ControlAction::Click, "The master volume (NumPad + / -)"},
    {"settings", "SETTINGS", GlyphGear, ControlAction::Click,
     "VORN's preferences (the Preferences form, as TAMB's; kept in VORN's own settings)"},
};

template <typename F> void callIf(const F& hook)
{
    // Hooks start empty and may stay so; testing first makes such a control do nothing instead of
    // calling an empty function.
    if (hook)
        hook();
}

} // namespace

void Shell::buildMachineColumn()
{
    // Created first, because buildBottomPanel adds its panel to this layout at the end.
    impl->machineLayout = new QVBoxLayout(impl->machineColumn);
    impl->machineLayout->setContentsMargins(0, 0, 0, 0);
    impl->machineLayout->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    impl->bezel = new Bezel(impl->machineColumn);
    impl->bezel->setObjectName(QStringLiteral("vornBezel"));
    // The hook is looked up when the bezel reports, not now, so the window may fill shellHooks
    // after the shell has been built.
    impl->bezel->placed = [this] { callIf(shellHooks.onBezelChanged); };
    // The stretch gives the bezel all the spare width; the controls column beside it has a fixed
    // one.
    row->addWidget(impl->bezel, 1);
    // This creates impl->controlsColumn, so it must run before the column is added to the row.
    buildControls(impl->machineColumn);
    row->addWidget(impl->controlsColumn);
    // The row takes the spare height in the same way, above a bottom panel of fixed height.
    impl->machineLayout->addLayout(row, 1);
    buildBottomPanel();
}

void Shell::buildControls(QWidget* parent)
{
    impl->controlsColumn = new QWidget(parent);
    impl->controlsColumn->setObjectName(QStringLiteral("vornControls"));
    impl->controlsColumn->setFixedWidth(160);
    auto* column = new QVBoxLayout(impl->controlsColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* plate = new Plate(false, QStringLiteral("MACHINE\nCONTROLS"), impl->controlsColumn);
    plate->setFixedHeight(62);
    column->addWidget(plate);
    column->addSpacing(6);
    for (const ControlSpec& c : kMachineControls) {
        const QString key = QLatin1String(c.key);
        const bool play = key == QLatin1String("play");
        auto* b = new MetalButton(c.glyph, QLatin1String(c.caption), impl->controlsColumn,
                                  play ? MetalButton::Red : MetalButton::Metal);
        b->setObjectName(QStringLiteral("vornCtl_") + key);
        b->setToolTip(QString::fromUtf8(c.tip));
        if (play) {
            b->setFixedHeight(52);
        } else {
            // Plain buttons share the height between these limits. With the six that start hidden
            // left out, ten remain, which take 340 to 440 pixels before spacing.
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            b->setMinimumHeight(34);
            b->setMaximumHeight(44);
        }
        // Hidden until the window reports that the machine has them, through setControlState or,
        // for the note button, setNoteInState.
        if (isOptionalSwitchKey(key) || key == QLatin1String("notein"))
            b->hide();
        // These two carry a lamp from the start. Other buttons gain theirs at the first
        // setControlState call, and the note button's follows setNoteInState.
        if (key == QLatin1String("service") || key == QLatin1String("refill"))
            b->lamp = true;
        // controlWidget and the state setters find the button again through this map.
        impl->controls.insert(key, b);
        column->addWidget(b);
        if (c.action == ControlAction::Hold) {
            // The key is captured by value because the loop's own string is gone by the time the
            // button is pressed.
            auto hold = [this, key](bool down) {
                if (key == QLatin1String("keys")) {
                    if (shellHooks.onKeyHints)
                        shellHooks.onKeyHints(down);
                } else if (key == QLatin1String("test")) {
                    // The test switch and the key hints each have a hook of their own, which gets
                    // only the up or down state.
                    if (shellHooks.onTestKey)
                        shellHooks.onTestKey(down);
                } else if (shellHooks.onMachineKey) {
                    // The cash door, top-up, jackpot reset, second test and demo switches share
                    // this hook, so the key goes along to tell them apart.
                    shellHooks.onMachineKey(key, down);
                }
            };
            // Press and release are connected separately, so the machine sees the switch down for
            // as long as the button is held.
            connect(b, &QAbstractButton::pressed, this, [hold] { hold(true); });
            connect(b, &QAbstractButton::released, this, [hold] { hold(false); });
            // A Hold control must not reach the clicked connection below, since a full press and
            // release also counts as a click.
            continue;
        }
        connect(b, &QAbstractButton::clicked, this, [this, key, b] {
            // A reference to the live hooks, read at each click, so a hook set or replaced later
            // takes effect.
            const Hooks& h = shellHooks;
            if (key == QLatin1String("play")) {
                // Play starts the game selected in the library, and without a selection the click
                // does nothing.
                if (!impl->selectedPath.isEmpty() && h.onPlay)
                    h.onPlay(impl->selectedPath);
            } else if (key == QLatin1String("coin")) {
                callIf(h.onCoin);
            } else if (key == QLatin1String("notein")) {
                callIf(h.onNoteIn);
            } else if (key == QLatin1String("notes")) {
                callIf(h.onNotes);
            } else if (key == QLatin1String("service")) {
                callIf(h.onService);
            } else if (key == QLatin1String("refill")) {
                callIf(h.onRefill);
            } else if (key == QLatin1String("config")) {
                callIf(h.onConfig);
            } else if (key == QLatin1String("sound")) {
                callIf(h.onSound);
            } else if (key == QLatin1String("settings")) {
                // The menu is asked for at each click rather than kept, and a null one opens
                // nothing.
                callIf(h.onSettings);
            } else if (key == QLatin1String("screen") && h.windowMenu) {
                // The menu drops down from the button's bottom-left corner.
                if (QMenu* menu = h.windowMenu())
                    menu->exec(b->mapToGlobal(QPoint(0, b->height())));
            }
        });
    }
    // The stretch takes the height left over, so the buttons stay packed at the top.
    column->addStretch(1);
}

void Shell::buildBottomPanel()
{
    auto* panel = new Panel(QString(), GlyphNone, impl->machineColumn);
    panel->setObjectName(QStringLiteral("vornBottomPanel"));
    panel->setFixedHeight(104);
    impl->bottomPanel = panel;
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto* files = new QGridLayout;
    files->setHorizontalSpacing(10);
    files->setVerticalSpacing(6);
    // addFileRow finds the grid by this name, so the two spellings must agree.
    files->setObjectName(QStringLiteral("vornFileRows"));
    row->addLayout(files, 1);
    // The grid becomes a descendant of the panel only here. The addFileRow calls must come after
    // it, or their findChild would return null.
    panel->layout->addLayout(row);
    addFileRow(0, QStringLiteral("ROM"));
    addFileRow(1, QStringLiteral("LAYOUT"));
    // Slot 5 is the play count; setMeters writes slots 0 to 4 and leaves this one alone.
    impl->meters[5] = new LedMeter(QStringLiteral("PLAYED"), 4, panel);
    impl->meters[5]->setObjectName(QStringLiteral("vornPlayed"));
    impl->meters[5]->setToolTip(QStringLiteral("Times this game has been played (its .gam's Played count)"));
    row->addWidget(impl->meters[5]);
    auto* maker = new Plate(true, QStringLiteral("FRUIT MACHINE EMULATOR"), panel);
    maker->setFixedSize(196, 74);
    row->addWidget(maker);
    impl->machineLayout->addWidget(panel);
}

void Shell::addFileRow(int row, const QString& name)
{
    // The cast relies on buildBottomPanel having stored a Panel in this plain widget pointer
    // before calling.
    auto* panel = static_cast<Panel*>(impl->bottomPanel);
    auto* files = panel->findChild<QGridLayout*>(QStringLiteral("vornFileRows"));
    auto* label = new QLabel(name, panel);
    label->setFont(shellFont(16, 400, true, 2));
    label->setStyleSheet(QStringLiteral("color: #D6D7D9;"));
    label->setFixedWidth(70);
    files->addWidget(label, row, 0);
    auto* field = new Field(panel);
    // Row 0 is the ROM and the other row the layout. The same test picks the button's name and the
    // path at the click, so a third row would need all three changed.
    field->setObjectName(row == 0 ? QStringLiteral("vornRomField") : QStringLiteral("vornLayoutField"));
    impl->fileFields[row] = field;
    files->addWidget(field, row, 1);
    auto* show = new MetalButton(GlyphFolder, QString(), panel, MetalButton::Metal);
    show->setObjectName(row == 0 ? QStringLiteral("vornShowRom") : QStringLiteral("vornShowLayout"));
    show->setFixedSize(38, 34);
    show->setToolTip(QStringLiteral("Show this file in its folder"));
    files->addWidget(show, row, 2);
    // The path is read at the click: the running game may have changed since the row was built.
    connect(show, &QAbstractButton::clicked, this, [this, row] {
        const QString path = row == 0 ? impl->romPath : impl->layoutPath;
        if (!path.isEmpty() && shellHooks.onShowFile)
            shellHooks.onShowFile(path);
    });
}

QWidget* Shell::controlWidget(const QString& key) const
{
    // An unknown key gives null, which callers have to expect.
    return impl->controls.value(key, nullptr);
}

void Shell::setControlState(const QString& key, bool enabled, bool lit)
{
    // buildControls fills the map with MetalButton objects, which is what makes this cast valid.
    auto* b = static_cast<MetalButton*>(impl->controls.value(key, nullptr));
    if (!b)
        return;
    b->setEnabled(enabled);
    // Repaints only on a change. The first call with lit false still draws once, because the lamp
    // itself appears; the same call again draws nothing.
    if (!b->lamp || b->lit != lit) {
        b->lamp = true;
        b->lit = lit;
        b->update();
    }
    // True when the button is hidden but enabled, or shown but disabled, so only a mismatch is
    // acted on. While the chrome is hidden the button stays hidden, and a later call can show it.
    if (isOptionalSwitchKey(key) && b->isHidden() == enabled)
        b->setVisible(enabled && chromeShown);
}

void Shell::setNoteInState(bool available, bool accepting)
{
    auto* b = static_cast<MetalButton*>(impl->controls.value(QStringLiteral("notein"), nullptr));
    if (!b)
        return;
    // Availability and acceptance are separate: a game that can take notes but is refusing them
    // now shows the button disabled, with its lamp dark.
    if (b->isEnabled() != accepting)
        b->setEnabled(accepting);
    // Unlike setControlState, this can take the lamp away again, when notes are no longer
    // available.
    if (b->lamp != available || b->lit != accepting) {
        b->lamp = available;
        b->lit = accepting;
        b->update();
    }
    if (b->isHidden() == available)
        b->setVisible(available && chromeShown);
}

void Shell::setMeters(const QString& in, const QString& out, const QString& percent, const QString& drift,
                      bool profitLoss, const QString& vtp)
{
    // The order must match the meter slots: drift sits in slot 3, whose label changes below, and
    // vtp in slot 4.
    const QString values[] = {in, out, percent, drift, vtp};
    for (int i = 0; i < 5; ++i)
        impl->meters[i]->setValue(values[i]);
    const QString label = profitLoss ? QStringLiteral("P/L") : QStringLiteral("DRIFT");
    // The fourth meter shows either profit and loss or drift. It is relabelled only when the
    // choice changes, to save a repaint.
    if (impl->meters[3]->label != label) {
        impl->meters[3]->label = label;
        impl->meters[3]->update();
    }
}

} // namespace vorn
