// The meter toolbar with its cabinet key buttons, the meter read-outs and the SEC window.
#include "ui/mainwindow.h"

#include "forms/form.h"
#include "forms/layouter.h"
#include "forms/panels.h"
#include "machine/host/settingsstore.h"
#include "render/fancyreel.h"
#include "ui/maincabinet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

namespace {

// The panel's labels were measured in the older program's font. Where one does not fit, its
// column widens and the controls right of it move along (their design places, from which the
// form lays them out), so that no label is cut. Gives the width the left-hand controls take.
int widenCutLabels(QWidget* panel)
{
    // Two passes: the whole shortfall of each column must be known before a control moves, because
    // a control shifts by the sum of the columns left of it. A label at x 10, 40 wide with a hint
    // of 52, puts 12 under key 10; it then becomes 52 wide, and a control at x 60 goes to x 72.
    const QList<QWidget*> kids = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The stored design rectangle comes before the live geometry, which may already have been
    // stretched or moved by a resize; the geometry serves where no valid rectangle is stored.
    auto design = [](const QWidget* w) {
        const QRect r = w->property("vclRect").toRect();
        return r.isValid() ? r : w->geometry();
    };
    // A control tied to the right edge alone takes its place from the panel's width, so it neither
    // widens a column nor counts towards the left-hand width. One anchored on both sides is still
    // treated as a left-hand control.
    auto rightAnchored = [](const QWidget* w) {
        const int a =
            w->property("vclAnchors").isValid() ? w->property("vclAnchors").toInt() : dfm::AnchorLeft;
        return (a & dfm::AnchorRight) && !(a & dfm::AnchorLeft);
    };
    // Edit fields and plain panels give an empty text here, so they can be moved but are not
    // widened.
    auto text = [](const QWidget* w) {
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            return b->text().trimmed();
        if (const auto* l = qobject_cast<const QLabel*>(w))
            return l->text().trimmed();
        return QString();
    };
    std::map<int, int> grow; // a column's design left edge, the width its widest label lacks
    for (const QWidget* w : kids) {
        if (rightAnchored(w) || text(w).isEmpty())
            continue;
        const int lacking = w->sizeHint().width() - design(w).width();
        // Labels that share a left edge form one column, and the largest shortfall among them
        // decides its growth.
        if (lacking > 0)
            grow[design(w).x()] = std::max(grow[design(w).x()], lacking);
    }
    int right = 0;
    for (QWidget* w : kids) {
        if (rightAnchored(w))
            continue;
        QRect r = design(w);
        int shift = 0;
        // The comparison is strict: a column's own growth widens it and does not push it. With
        // growth 12 at x 10 and 5 at x 80, a control at x 80 shifts by 12 and one at x 150 by 17.
        for (const auto& [x, extra] : grow)
            shift += x < r.x() ? extra : 0;
        if (const auto it = grow.find(r.x()); it != grow.end() && !text(w).isEmpty())
            r.setWidth(r.width() + it->second);
        r.translate(shift, 0);
        if (r != design(w))
            dfm::setControlRect(w, r);
        // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the width up
        // to and including it.
        right = std::max(right, r.right() + 1);
    }
    return right;
}

// Ties a button's object name on the form to the name the shell uses for the same key.
struct KeyName {
    const char* button;
    const char* shellName;
};
// The position in this table is the key type used throughout the window: 0 and 1 are the doors,
// and types from 3 up are made checkable in buildToolbar. Reordering the rows would change what
// the numeric tests on the type mean.
constexpr std::array<KeyName, 8> kKeys = {{{"BackDoor", "service"},
                                           {"CashDoor", "cdoor"},
                                           {"Refill", "refill"},
                                           {"TopUp", "topup"},
                                           {"Test", "test"},
                                           {"JPReset", "jpreset"},
                                           {"Test2", "test2"},
                                           {"Demo", "demo"}}};
// The order in which refreshToolbar reports the keys to the shell, which differs from the type
// order above. A name here has to match a shellName, or the key is reported as disabled and
// unchecked.
constexpr const char* kShellOrder[] = {"service", "refill", "cdoor", "topup",
                                       "jpreset", "test2",  "demo",  "test"};

QString format2(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    return QString::fromLatin1(text);
}

// Pads with zeros to seven characters: 123 gives 0000123. A longer number is not cut, and a minus
// sign takes one of the seven places.
QString format07(int v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%07d", v);
    return QString::fromLatin1(text);
}

} // namespace

// A button and its caption lead to the same type, so a press on either works the key: both Refill
// and RefillLabel give 2. An unknown name gives -1, which the callers treat as no key.
int keyTypeOfName(const QString& name)
{
    QString n = name;
    if (n.endsWith(QLatin1String("Label")))
        n.chop(5);
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (n == QLatin1String(kKeys[i].button))
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Toolbar and keys

void MainWindow::buildToolbar()
{
    // The tool bar is added even when the form has no meter panel; in that case no keys are bound
    // and the refresh timer is not created.
    meterToolBar = new QToolBar(QStringLiteral("MeterPanel"), this);
    meterToolBar->setObjectName(QStringLiteral("MeterPanel"));
    meterToolBar->setMovable(false);
    meterToolBar->setFloatable(false);
    meterToolBar->setContentsMargins(0, 0, 0, 0);
    if (meterToolBar->layout()) {
        meterToolBar->layout()->setContentsMargins(0, 0, 0, 0);
        meterToolBar->layout()->setSpacing(0);
    }
    addToolBar(meterToolBar);
    auto* panel = mainForm ? qobject_cast<QWidget*>(mainForm->find(QStringLiteral("MeterPanel"))) : nullptr;
    if (!panel)
        return;
    panel->setMinimumSize(0, 33);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The width that shows the left-hand controls and the status lamp at the right edge; the
    // window starts at least that wide (a narrower one hides the pairs that no longer fit).
    meterToolBar->setProperty("vornNaturalWidth", widenCutLabels(panel) + 28);
    meterToolBar->addWidget(panel);
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (auto* b = qobject_cast<QAbstractButton*>(mainForm->find(QLatin1String(kKeys[i].button)))) {
            // The checked state shows a held or latched key, and a button that is not checkable
            // would ignore setChecked.
            if (i >= 3)
                b->setCheckable(true);
            // The latched property is the real state of a latching key. The checked state is just
            // its picture, which Qt may toggle by itself on a click, and is put back from this
            // property.
            b->setProperty("latched", false);
            toolbarButtons.push_back({static_cast<int>(i), b});
        }
    }
    mainForm->bindEvent(QStringLiteral("ToggleClick"), [this](const dfm::Event& e) {
        auto* b = qobject_cast<QAbstractButton*>(e.sender);
        const int type = b ? keyTypeOfName(b->objectName()) : -1;
        if (type < 0)
            return;
        // Closing the service door lets the latched keys go first, so the machine sees them
        // released before it sees the door shut. cabinetKey keeps the same order.
        if (type == 0 && !b->isChecked())
            releaseLatchedKeys();
        applyDoor(type, b->isChecked());
        cabinet->setFocus();
    });
    mainForm->bindEvent(QStringLiteral("ButtonMouseDown"), [this](const dfm::Event& e) { keyDown(e); });
    mainForm->bindEvent(QStringLiteral("ButtonLabelMouseDown"), [this](const dfm::Event& e) { keyDown(e); });
    mainForm->bindEvent(QStringLiteral("ButtonMouseUp"), [this](const dfm::Event& e) { keyUp(e); });
    mainForm->bindEvent(QStringLiteral("ButtonLabelMouseUp"), [this](const dfm::Event& e) { keyUp(e); });
    mainForm->bindEvent(QStringLiteral("ButtonUpClick"), [](const dfm::Event& e) {
        if (auto* b = qobject_cast<QAbstractButton*>(e.sender))
            b->setChecked(b->property("latched").toBool());
    });
    // The toolbar polls the machine: the enabled keys, a change of game and the pairing state are
    // picked up by this tick.
    toolbarTimer_ = new QTimer(this);
    toolbarTimer_->setInterval(300);
    QObject::connect(toolbarTimer_, &QTimer::timeout, this, [this] { refreshToolbar(); });
    toolbarTimer_->start();
}

// Gives null for a type whose button the form lacks, and for -1, so callers test the result before
// using it.
QAbstractButton* MainWindow::keyButton(int type) const
{
    for (const KeyButton& k : toolbarButtons)
        if (k.type == type)
            return k.button;
    return nullptr;
}

// The common path for door changes from the mouse and the keyboard. The service door is also
// passed on to the configuration's door controls, which keeps them in step with the toolbar.
void MainWindow::applyDoor(int type, bool open)
{
    if (type == 0 && neighbours.configDoorControls)
        neighbours.configDoorControls(open);
    setCabinetKey(type, open);
}

// Covers momentary keys: the key goes down with the mouse button and comes up in toolbarKeyUp. A
// latching key ignores the press, since it changes on release; acting on both would switch it
// twice per click.
void MainWindow::toolbarKeyDown(int type)
{
    QAbstractButton* b = keyButton(type);
    if (type < 0 || !b || !b->isEnabled() || isLatchingKey(type))
        return;
    setCabinetKey(type, true);
    b->setChecked(true);
}

// For a momentary key the state stays false, which is its release. A latching key flips: the first
// click sends true, the second false. The button is returned so that keyUp can correct its
// picture; null means nothing was done.
QAbstractButton* MainWindow::toolbarKeyUp(int type)
{
    QAbstractButton* b = keyButton(type);
    if (type < 0 || !b || !b->isEnabled())
        return nullptr;
    bool state = false;
    if (isLatchingKey(type)) {
        state = !b->property("latched").toBool();
        b->setProperty("latched", state);
    }
    setCabinetKey(type, state);
    return b;
}

void MainWindow::keyDown(const dfm::Event& e)
{
    if (e.mouseButton() != Qt::LeftButton || !e.sender)
        return;
    toolbarKeyDown(keyTypeOfName(e.sender->objectName()));
}

void MainWindow::keyUp(const dfm::Event& e)
{
    if (e.mouseButton() != Qt::LeftButton || !e.sender)
        return;
    QAbstractButton* b = toolbarKeyUp(keyTypeOfName(e.sender->objectName()));
    if (!b)
        return;
    // Qt toggles a clicked button after the release: its state is put back on the next turn.
    QPointer<QAbstractButton> guard(b);
    // The property is read when the timer fires, not captured now, so a change of game in between,
    // which clears the latch, is respected. The guarded pointer covers a button destroyed before
    // then.
    QTimer::singleShot(0, this, [guard] {
        if (guard)
            guard->setChecked(guard->property("latched").toBool());
    });
    cabinet->setFocus();
}

// Clears the property, the picture and the machine's key together for each latched button. Keys
// that are merely held are left alone.
void MainWindow::releaseLatchedKeys()
{
    for (const KeyButton& k : toolbarButtons) {
        if (!k.button->property("latched").toBool())
            continue;
        k.button->setProperty("latched", false);
        k.button->setChecked(false);
        setCabinetKey(k.type, false);
    }
}

// The keyboard's way to the toolbar keys. The result tells whether the letter was used: false
// means the button is absent or disabled. A letter other than S, C, R or P works type 4.
bool MainWindow::cabinetKey(int letter, bool pressed)
{
    const int type = letter == 'S' ? 0 : letter == 'C' ? 1 : letter == 'R' ? 2 : letter == 'P' ? 3 : 4;
    QAbstractButton* b = keyButton(type);
    if (!b || !b->isEnabled())
        return false;
    // These keys have no door logic. A latching one flips on the press and swallows the release,
    // while a momentary one follows the letter down and up.
    if (type >= 3) {
        bool state = false;
        if (pressed) {
            state = true;
            if (isLatchingKey(type)) {
                state = !b->property("latched").toBool();
                b->setProperty("latched", state);
            }
        } else if (isLatchingKey(type)) {
            return true;
        }
        b->setChecked(state);
        setCabinetKey(type, state);
        return true;
    }
    // Types 0 to 2 follow the letter, and just a real change is passed on: a second press while
    // the button is already checked does nothing.
    if (pressed != b->isChecked()) {
        b->setChecked(pressed);
        if (type == 0 && !pressed)
            releaseLatchedKeys();
        applyDoor(type, pressed);
    }
    return true;
}

void MainWindow::refreshToolbar()
{
    // With no game loaded the name is empty, so leaving a game also counts as a change and resets
    // the buttons.
    const std::string name = isGameLoaded() ? gameName() : std::string();
    const bool sameGame = name == toolbarGameName;
    toolbarGameName = name;
    for (const KeyButton& k : toolbarButtons) {
        k.button->setEnabled(hasCabinetKey(k.type));
        if (!sameGame && k.button->isChecked()) {
            // A new game starts with its own key state: the machine is not told.
            const QSignalBlocker quiet(k.button);
            k.button->setChecked(false);
        }
        if (!sameGame)
            k.button->setProperty("latched", false);
    }
    if (shell) {
        for (const char* key : kShellOrder) {
            QAbstractButton* b = nullptr;
            for (std::size_t i = 0; i < kKeys.size(); ++i)
                if (QLatin1String(kKeys[i].shellName) == QLatin1String(key))
                    b = keyButton(static_cast<int>(i));
            // A key without a button is sent as disabled and unchecked, so the shell does not keep
            // an earlier game's state for it.
            shell->setKeyState(QLatin1String(key), b && b->isEnabled(), b && b->isChecked());
        }
        const bool loaded = isGameLoaded() && !isGameClosed();
        // A layout opened alone, to be designed, is shown as well: the face is for an empty window.
        shell->setBezelActive(shellIdle());
        // Focus and full screen are offered with a game running and neither designing nor crop
        // selection going on. Full screen is further withheld while this window leads or follows
        // another over the link.
        const bool alone = !mainCabinet->editMode && !cropSelecting && loaded;
        if (QWidget* focus = shell->controlWidget(QStringLiteral("focus")))
            focus->setEnabled(alone);
        LinkPort* link = linkPort();
        if (QWidget* full = shell->controlWidget(QStringLiteral("fullscreen")))
            full->setEnabled(alone && !(link && (link->leading || link->following)));
        const bool notes = loaded && mainCabinet->hasNoteInput();
        shell->setNoteInput(notes, notes && mainCabinet->noteAccepted());
    }

    // The pairingState callback, where set, takes precedence over the built-in phase. What follows
    // runs on a change of state alone, so the status line is not rewritten on each tick.
    const int state = pairingState ? pairingState() : ccTalkPairingPhase();
    if (state == ccTalkPairingShown)
        return;
    const bool cashDoor = hasCabinetKey(1);
    // The door buttons are drawn open while pairing runs and closed when it ends. Signals are
    // blocked because this is display: no key is sent from here. If the game changed on this same
    // tick, the buttons stay as the reset above left them.
    if (sameGame && (state == 1 || ccTalkPairingShown == 1)) {
        for (int type : {0, 1}) {
            QAbstractButton* b = keyButton(type);
            // A machine without a cash door key shows just the service door, and the messages
            // below make the same distinction.
            if (!b || (type == 1 && !cashDoor))
                continue;
            const QSignalBlocker quiet(b);
            b->setChecked(state == 1);
        }
    }
    if (state == 1)
        showStatus(cashDoor ? QStringLiteral(
                                  "ccTalk: a device is not paired - pairing every device with the doors open")
                            : QStringLiteral("ccTalk: a device is not paired - pairing every device with the "
                                             "service door open"),
                   0);
    else if (ccTalkPairingShown == 1)
        showStatus(cashDoor ? QStringLiteral("ccTalk: pairing finished, doors closed")
                            : QStringLiteral("ccTalk: pairing finished, service door closed"),
                   8000);
    ccTalkPairingShown = state;
}

// ---------------------------------------------------------------------------------------------
// Meters

void MainWindow::refreshMeters()
{
    if (!mainForm)
        return;
    const MeterRecord m = meters();
    std::string longTerm = "1";
    vorn::settingsGet("LongTermMeters", longTerm);
    // A non-zero number selects the total counters; 0, or text that is not a number, selects the
    // drift counters, which are told apart by a pale yellow field.
    const bool lt = std::atoi(longTerm.c_str()) != 0;
    const int in = lt ? m.totalIn : m.driftIn, out = lt ? m.totalOut : m.driftOut;
    const QColor base =
        lt ? QApplication::palette().color(QPalette::Active, QPalette::Base) : QColor(255, 255, 155);
    auto edit = [this](const char* name) {
        return qobject_cast<QLineEdit*>(mainForm->find(QLatin1String(name)));
    };
    for (const char* name : {"TotalInMeter", "TotalOutMeter", "PercentMeter", "DriftMeter"}) {
        if (QLineEdit* e = edit(name)) {
            QPalette pal = e->palette();
            // All three colour groups are set, so the field keeps its colour when the window loses
            // focus or the field is disabled.
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                pal.setColor(group, QPalette::Base, base);
            e->setPalette(pal);
        }
    }
    // An in counter of 0 gives 0 percent instead of a division by zero.
    const float percent = in != 0 ? static_cast<float>(out) / static_cast<float>(in) * 100.0f : 0.0f;
    const double P = m.percentSetting;
    // Drift is what was kept less what the percentage setting says should be kept. With in 200,
    // out 150 and a setting of 80, 5.00 was kept and 4.00 expected, so drift is 1.00. Profit has
    // the opposite view, out less in, and is -5.00 here.
    const double drift = (in - out) / 10.0 - (100.0 - P) / 100.0 * (in / 10.0);
    const double profit = (out - in) / 10.0;
    // This callback takes out before in, unlike the configuration's callback further down, which
    // also gets the totals whichever set of counters is on show.
    if (neighbours.hardwareMeters)
        neighbours.hardwareMeters(out, in, drift, percent);
    if (QLineEdit* e = edit("TotalInMeter"))
        e->setText(QString::number(in));
    if (QLineEdit* e = edit("TotalOutMeter"))
        e->setText(QString::number(out));
    if (QLineEdit* e = edit("PercentMeter"))
        e->setText(format2(percent));
    dfm::setLabelText(mainForm->find(QStringLiteral("Meterlabel")),
                      profitLossShown ? QStringLiteral("Profit/Loss") : QStringLiteral("Drift"));
    // Without a percentage setting there is nothing to measure drift against, so the field stays
    // blank; profit needs no setting and is shown regardless.
    const QString driftText = profitLossShown         ? format2(profit)
                              : m.percentSetting != 0 ? format2(drift)
                                                      : QString();
    if (QLineEdit* e = edit("DriftMeter"))
        e->setText(driftText);
    if (QLineEdit* e = edit("VTPmeter"))
        e->setText(QString::number(m.vtp));
    if (neighbours.configMeters)
        neighbours.configMeters(m.totalIn, m.totalOut);
    if (shell)
        shell->setMeters(QString::number(in), QString::number(out), format2(percent), driftText,
                         profitLossShown, QString::number(m.vtp));
    fitMeterPanel();
}

// Decides from geometry alone. Hidden widgets keep their geometry, so a pair that was hidden in a
// narrow panel can come back once there is room. The seven controls are all needed, otherwise
// nothing changes.
void MainWindow::fitMeterPanel()
{
    if (!mainForm)
        return;
    auto w = [this](const char* name) { return qobject_cast<QWidget*>(mainForm->find(QLatin1String(name))); };
    QWidget *meterLabel = w("Meterlabel"), *vtpLabel = w("VTPLabel"), *vtpMeter = w("VTPmeter"),
            *status = w("Status"), *driftMeter = w("DriftMeter"), *percLabel = w("PercLabel"),
            *percentMeter = w("PercentMeter");
    if (!meterLabel || !vtpLabel || !vtpMeter || !status || !driftMeter || !percLabel || !percentMeter)
        return;
    // The VTP pair has to clear the meter label, while the other two pairs have to clear the
    // status lamp. Touching still fits: a label whose last pixel is 359 leaves room for a control
    // at x 360.
    const bool vtp = meterLabel->geometry().right() + 1 <= vtpLabel->geometry().x();
    vtpLabel->setVisible(vtp);
    vtpMeter->setVisible(vtp);
    const bool drift = driftMeter->geometry().right() + 1 <= status->geometry().x();
    meterLabel->setVisible(drift);
    driftMeter->setVisible(drift);
    const bool perc = percentMeter->geometry().right() + 1 <= status->geometry().x();
    percLabel->setVisible(perc);
    percentMeter->setVisible(perc);
}

// Each call moves the drawn reels to the next of three heights: step 0 gives 190, step 1 gives
// 250, step 2 the layout's own height, and then it starts over.
void MainWindow::cycleReelArc()
{
    for (FancyReelEntry& r : cabinet->fancyReels) {
        if (!r.draw)
            continue;
        for (const tamb::LayoutReelDetail& d : cabinet->layout.reelDetails) {
            // Details without a band picture are passed over; the first usable one with the reel's
            // number is taken and ends the search.
            if (d.number != r.number || d.bandPicture.empty())
                continue;
            int& step = reelArcState[r.number];
            // The height is changed in a copy, so the layout keeps its own value for the third
            // step and is not altered by a viewing choice.
            tamb::LayoutReelDetail copy = d;
            copy.reelHeight = step == 0 ? 190 : step == 1 ? 250 : d.reelHeight;
            r.draw->setup(copy);
            r.shownPosition = -999;
            step = (step + 1) % 3;
            break;
        }
    }
    cabinet->update();
}

// Moves by one whatever the size of the step, and just its sign counts. Stepping down stops at 5
// and up at 44; without a stored value it starts from 10.
void MainWindow::stepMagnifier(int step)
{
    std::string stored;
    int v = vorn::settingsGet("MagnifierScale2", stored) ? std::atoi(stored.c_str()) : 10;
    if (step < 0 && v > 5)
        --v;
    else if (step > 0 && v < 44)
        ++v;
    // The stored setting and the member are written together, so the next step, which starts from
    // the setting, agrees with what is drawn.
    vorn::settingsSet("MagnifierScale2", std::to_string(v));
    magnifierScale = v;
    cabinet->update();
}

// ---------------------------------------------------------------------------------------------
// SEC window

SecForm::SecForm(QWidget* parent, MachineCalls* machine)
    : form_(std::make_unique<dfm::Form>(QStringLiteral("TSecForm"), parent, false)), machine_(machine)
{
}

// The window is tested first because it may already be gone by now; deleting it here comes before
// form_ itself is released.
SecForm::~SecForm()
{
    if (form_ && form_->window)
        delete form_->window.data();
}

bool SecForm::built() const
{
    return form_ && form_->window;
}

QWidget* SecForm::window() const
{
    return built() ? form_->window.data() : nullptr;
}

// Places the rows 20 pixels apart from y 2 and fits the window to them. Three rows end at y 62,
// giving the host a minimum height of 64 and the window a height of 66. It uses the window
// unchecked, so callers make sure the form is built.
void SecForm::layoutRows()
{
    auto* panel = qobject_cast<QWidget*>(form_->find(QStringLiteral("Counters")));
    QWidget* host = panel ? panel : form_->window.data();
    int y = 2;
    for (auto& [index, row] : rows_) {
        row.name->setGeometry(4, y, 90, 18);
        row.value->setGeometry(96, y, 80, 18);
        y += 20;
    }
    host->setMinimumHeight(y + 2);
    form_->window->resize(form_->window->width(), y + 4);
}

// An index from 0 to 30 adds or updates one row, a higher one is ignored, and a negative one
// empties the window, as exitGame does with -1.
void SecForm::showCounter(int index)
{
    if (!built() || index > 30)
        return;
    if (index < 0) {
        for (auto& [n, row] : rows_) {
            // rows_ holds plain pointers, so the labels are deleted before the map is cleared;
            // afterwards nothing would lead to them.
            delete row.name;
            delete row.value;
        }
        rows_.clear();
        layoutRows();
        updateTitle();
        return;
    }
    auto* panel = qobject_cast<QWidget*>(form_->find(QStringLiteral("Counters")));
    QWidget* host = panel ? panel : form_->window.data();
    // try_emplace leaves an existing row untouched, so a counter that is shown again reuses its
    // labels and only its texts change.
    auto [it, fresh] = rows_.try_emplace(index);
    if (fresh) {
        it->second.name = new QLabel(host);
        it->second.value = new QLabel(host);
        it->second.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        it->second.name->show();
        it->second.value->show();
    }
    const std::string name = machine_->secString(index);
    it->second.name->setText(QString::fromLatin1(name.data(), qsizetype(name.size())));
    it->second.value->setText(format07(machine_->secCounter(index)));
    // The geometry depends on the number of rows, so an update of an existing row needs no new
    // layout.
    if (fresh)
        layoutRows();
    updateTitle();
}

void SecForm::updateTitle()
{
    if (!built())
        return;
    // The pair counts from 1, with 0 for none, hence the subtraction before each lookup. A string
    // takes precedence over a counter: with no string, counter number 5 reads index 4, and a value
    // of 123 gives the title SEC - 0000123.
    int stringNumber = 0, counterNumber = 0;
    machine_->secShownPair(stringNumber, counterNumber);
    QString title = QStringLiteral("SEC - ");
    if (stringNumber > 0) {
        const std::string s = machine_->secString(stringNumber - 1);
        title += QString::fromLatin1(s.data(), qsizetype(s.size()));
    } else if (counterNumber > 0) {
        title += format07(machine_->secCounter(counterNumber - 1));
    }
    form_->window->setWindowTitle(title);
}
