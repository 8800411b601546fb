// The component property panel: one state record per control, filled from the selected node and
// written back by the change handlers.
#include "em/editor/emeditor.h"

#include "sound/core/effecttable.h"
#include "sound/core/soundmanager.h"

#include <algorithm>

using namespace z20em;

namespace {

// Text that is not a whole decimal number gives 0. Handlers with a lower limit of 1 thereby reject
// it, while fields without a limit, such as volts, store the 0.
int intValue(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

// Accepts null, so callers can test the selection directly. A true result is what permits the
// casts to Motor in this file, for reel motors as well as plain ones.
bool isMotor(const Node* n)
{
    return n && (n->type == KMotor || n->type == KReelMotor);
}

} // namespace

// Returns null for an unknown name and adds nothing to the map, so it can be used where a control
// may be absent.
const EmEditor::Control* EmEditor::findControl(const QString& name) const
{
    auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : &it->second;
}

// A disabled field is blanked whatever text is passed, so callers need not prepare an empty one.
// The label is found by adding ".EditLabel" to the name and follows the enabled state.
void EmEditor::setEdit(const QString& name, bool enabled, const QString& text)
{
    Control& c = control(name);
    c.enabled = enabled;
    c.text = enabled ? text : QString();
    control(name + QStringLiteral(".EditLabel")).enabled = enabled;
}

void EmEditor::showProperties()
{
    if (!current_item_)
        return;
    // While this flag is set, changeProperty() and selectSound() return at once, so values filled
    // in here are not taken for user input and written back to the node. It is raised after the
    // early return above, which therefore cannot leave it set.
    filling_ = true;
    Node* n = itemNode(current_item_);
    // Categories and terminals have no node, so the kind becomes -1. It matches none of the tests
    // below, which switches the component fields off and keeps the casts from being reached with a
    // null pointer.
    const int k = n ? n->type : -1;
    const bool motor = isMotor(n);
    const bool voltsRule =
        motor || k == KRail || k == KRelay || k == KLamp || k == KSolenoid || k == KMeter || k == KBell;
    auto num = [](int v) { return QString::number(v); };
    setEdit(QStringLiteral("Volts"), voltsRule, n ? num(n->volts) : QString());
    setEdit(QStringLiteral("Resistance"), (voltsRule && k != KRail) || k == KResistor,
            n ? num(n->ohms) : QString());
    setEdit(QStringLiteral("Capacitance"), k == KCapacitor, n ? num(n->uF) : QString());
    Control& dir = control(QStringLiteral("Direction"));
    dir.enabled = k == KMotor && n->parent && n->parent->type == KReelMech;
    control(QStringLiteral("DirectionLabel")).enabled = dir.enabled;
    // The list has entry 0 for a direction of zero or more and entry 1 for a negative one; -1
    // selects nothing when the node is not a plain motor. changeProperty() maps entry 1 back to -1
    // and the rest to 1.
    dir.index = k == KMotor ? (static_cast<Motor*>(n)->dir >= 0 ? 0 : 1) : -1;
    for (const char* name :
         {"CamProfile", "CamProfileAdd", "CamProfileClear", "CamProfileInvert", "CamStart", "CamSpacing",
          "CamWidth", "CamRepeatCount", "CamProfileApply", "CamStart.EditLabel", "CamSpacing.EditLabel",
          "CamWidth.EditLabel", "CamRepeatCount.EditLabel"})
        control(QString::fromLatin1(name)).enabled = k == KCam;
    if (k == KCam)
        control(QStringLiteral("CamProfile")).text.clear();
    setEdit(QStringLiteral("RevsPerMin"), motor, motor ? num(static_cast<Motor*>(n)->rpm) : QString());
    setEdit(QStringLiteral("InitialAngle"), motor && !n->parent,
            motor ? num(static_cast<Motor*>(n)->initial) : QString());
    setEdit(QStringLiteral("ReelStops"), k == KReel,
            k == KReel ? num(static_cast<Reel*>(n)->stops) : QString());
    setEdit(QStringLiteral("Current"), k == KFuse, k == KFuse ? num(static_cast<Fuse*>(n)->amps) : QString());
    const bool wiper = k == KWiper || k == KReelWiper;
    const auto* wb = wiper ? static_cast<const WiperBase*>(n) : nullptr;
    // On a stepper the stud count follows the number of positions, so it cannot be edited at the
    // wiper itself.
    const bool studs = k == KWiper && n->parent && n->parent->type != KStepper;
    setEdit(QStringLiteral("Studs"), studs, wb ? num(wb->studs) : QString());
    if (k == KReelWiper)
        control(QStringLiteral("Studs")).text = num(wb->studs); // shown, disabled
    Control& spacing = control(QStringLiteral("StudSpacing"));
    spacing.visible = studs;
    // Whole degrees are shown: 20 studs give 18 and 25 studs give 14. The test for zero comes
    // before the division.
    spacing.text =
        studs && wb->studs != 0 ? QStringLiteral("%1 degree spacing").arg(360 / wb->studs) : QString();
    const bool range = studs || k == KReelWiper;
    Control& rangeType = control(QStringLiteral("RangeType"));
    rangeType.visible = range;
    // The range is the full width of contact, twice the stored half. When it is wider than the
    // distance between studs, the wiper reaches the next stud before leaving the last: a half of
    // 10 gives 20, which is more than a spacing of 18.
    rangeType.text = wb && 2 * int64_t{wb->half} > wb->spacing ? QStringLiteral("Make Before Break")
                                                               : QStringLiteral("Break Before Make");
    setEdit(QStringLiteral("Range"), range, wb ? num(2 * wb->half) : QString());
    Control& inverted = control(QStringLiteral("Inverted"));
    inverted.enabled = k == KSwitch || (k == KSolenoid && n->parent &&
                                        (n->parent->type == KCreditCounter || n->parent->type == KStepper));
    inverted.checked = inverted.enabled && n->inverted;
    const bool positions = k == KStepper || k == KCreditCounter;
    setEdit(QStringLiteral("StepperPositions"), positions,
            k == KStepper         ? num(static_cast<Stepper*>(n)->positions)
            : k == KCreditCounter ? num(static_cast<CreditCounter*>(n)->maximum)
                                  : QString());
    Control& limit = control(QStringLiteral("StepperLimit"));
    limit.enabled = positions;
    limit.checked = positions && (k == KStepper ? static_cast<Stepper*>(n)->endStop
                                                : static_cast<CreditCounter*>(n)->endStop);

    control(QStringLiteral("Connect")).enabled = canConnect();
    const Terminal* t = selectedTerminal();
    const bool colour = t && t->group;
    for (const char* name : {"SetColour", "MainLabel", "StripeLabel", "ColourMain", "ColourStripe"})
        control(QString::fromLatin1(name)).enabled = colour;
    // Undoes the packing of setColour(): 770 gives main colour 2 and stripe 3.
    control(QStringLiteral("ColourMain")).index = colour ? (t->group->colour & 0xFF) : 0;
    control(QStringLiteral("ColourStripe")).index = colour ? ((t->group->colour >> 8) & 0xFF) : 0;
    control(QStringLiteral("PropertiesLabel")).text =
        n ? QStringLiteral("%1 - %2").arg(QString::fromLatin1(kindName(k)),
                                          QString::fromLatin1(n->fullName().c_str()))
          : QString();
    if (k == KCam) {
        showCam(static_cast<Cam*>(n), true);
    } else {
        control(QStringLiteral("CamDetails")).text.clear();
        control(QStringLiteral("CamDetails2")).text.clear();
        camPicture_.fill(0xFFFFFFFFu);
    }
    const bool sounds =
        n && k != KRail && k != KFuse && k != KWiper && k != KContact && k != KReelWiper && k != KReelMech;
    for (const char* name : {"SoundFileOn", "SoundFileOff", "SoundOnLabel", "SoundOffLabel"})
        control(QString::fromLatin1(name)).enabled = sounds;
    // Entry 0 of the sound lists means no sound, so the stored index is shifted by one: -1 shows
    // entry 0 and sample 2 shows entry 3. An index of -1 selects nothing when the kind has no
    // sounds.
    control(QStringLiteral("SoundFileOff")).index = sounds ? n->offSnd.index + 1 : -1;
    control(QStringLiteral("SoundFileOn")).index = sounds ? n->onSnd.index + 1 : -1;
    control(QStringLiteral("SoundPlayOff")).enabled = sounds && n->offSnd.index >= 0;
    control(QStringLiteral("SoundStopOff")).enabled = sounds && n->offSnd.index >= 0;
    control(QStringLiteral("SoundPlayOn")).enabled = sounds && n->onSnd.index >= 0;
    control(QStringLiteral("SoundStopOn")).enabled = sounds && n->onSnd.index >= 0;
    updateCounts();
    filling_ = false;
}

// The list holds one terminal more than there are studs, hence the studs + 1 in both loops. New
// terminals are named by their index: going from 10 to 12 studs adds "11" and "12". The caller
// must pass at least 1, because the spacing divides by it, and must rebuild the tree afterwards.
void EmEditor::wiperStuds(Wiper* w, int studs)
{
    while (static_cast<int>(w->studTerms.size()) < studs + 1)
        w->studTerms.push_back(w->addTerminal(std::to_string(w->studTerms.size())));
    while (static_cast<int>(w->studTerms.size()) > studs + 1) {
        Terminal* t = w->studTerms.back();
        w->studTerms.pop_back();
        // The terminal has to leave its group and both of the wiper's lists before it is deleted,
        // or one of them would keep a dangling pointer.
        disconnectTerminal(t);
        w->terms.erase(std::remove(w->terms.begin(), w->terms.end(), t), w->terms.end());
        delete t;
    }
    w->studs = studs;
    // The map is built after the count and the spacing are set, so that it is made from the new
    // values. The spacing is a whole number, so 25 studs are 14 degrees apart.
    w->spacing = 360 / studs;
    w->buildStudMap();
}

// Changes the reel and brings its wipers into line with it. The caller guarantees at least one
// stop, since 360 is divided by the number. It rebuilds the tree and marks the edit itself, so
// changeProperty() returns straight after the call.
void EmEditor::reelStops(Reel* reel, int stops)
{
    reel->stops = stops;
    reel->step = 360 / stops;
    for (Node* x : reel->wipers) {
        if (x->type != KReelWiper)
            continue;
        auto* rw = static_cast<ReelWiper*>(x);
        if (rw->studs == stops)
            continue;
        while (static_cast<int>(rw->contactList.size()) < stops)
            new WiperContact(current_, std::to_string(rw->contactList.size() + 1), &rw->contactList, rw);
        // removeNode() takes the contact out of contactList, which is what ends this loop, and it
        // also drops the selection if it was on that contact.
        while (static_cast<int>(rw->contactList.size()) > stops)
            removeNode(rw->contactList.back());
        // The second array is copied afresh because contacts may have been deleted. Stud numbers
        // count from 0 while the contact names count from 1, so contact "1" is stud 0.
        rw->contacts.assign(rw->contactList.begin(), rw->contactList.end());
        for (std::size_t i = 0; i < rw->contactList.size(); ++i)
            static_cast<WiperContact*>(rw->contactList[i])->stud = static_cast<int32_t>(i);
        rw->studs = stops;
        rw->spacing = 360 / stops;
        rw->buildStudMap();
    }
    rebuild();
    setEdited(true);
}

// Writes one changed control back to the selected node. The handler name picks the branch, and
// most branches also test the kind before casting. A value outside the allowed range fails its
// branch and falls to the last else, which leaves the model and the edited flag alone.
void EmEditor::changeProperty(const QString& handler, const QString& text)
{
    Node* n = selectedNode();
    if (filling_ || !n)
        return;
    const int k = n->type;
    const int value = intValue(text);
    const bool motor = isMotor(n);
    if (handler == QLatin1String("VoltsChange")) {
        n->volts = value;
        // A rail holds its voltage in a second field too, and both have to be kept equal.
        if (k == KRail)
            n->railVolts = value;
    } else if (handler == QLatin1String("ResistanceChange")) {
        n->ohms = value;
    } else if (handler == QLatin1String("CapacitanceChange") && k == KCapacitor) {
        n->uF = value;
    } else if (handler == QLatin1String("CurrentChange") && k == KFuse) {
        static_cast<Fuse*>(n)->amps = value;
    } else if (handler == QLatin1String("RevsPerMinChange") && motor) {
        static_cast<Motor*>(n)->rpm = value;
        // The time per degree is derived from the speed, so it has to be renewed with each change
        // of it.
        static_cast<Motor*>(n)->msPerDeg = msPerDegree(value);
    } else if (handler == QLatin1String("InitialAngleChange") && motor && value >= -1 && value <= 359) {
        static_cast<Motor*>(n)->initial = value;
    } else if (handler == QLatin1String("Direction") && k == KMotor) {
        const Control* d = findControl(QStringLiteral("Direction"));
        static_cast<Motor*>(n)->dir = d && d->index == 1 ? -1 : 1;
    } else if (handler == QLatin1String("ReelStopsChange") && k == KReel && value >= 1 && value <= 25) {
        reelStops(static_cast<Reel*>(n), value);
        return;
    } else if (handler == QLatin1String("StudsChange") && k == KWiper &&
               (!n->parent || n->parent->type != KStepper) && value >= 1 && value <= kMaxStuds) {
        wiperStuds(static_cast<Wiper*>(n), value);
        rebuild();
    } else if (handler == QLatin1String("RangeChange") && (k == KWiper || k == KReelWiper)) {
        auto* wb = static_cast<WiperBase*>(n);
        // Halves the range and rounds down on both sides of zero: 5 gives 2 and -3 gives -2, where
        // plain division would give -1. An odd range is therefore shown as an even one the next
        // time the panel is filled, 5 as 4.
        wb->half = value >= 0 ? value / 2 : -((1 - value) / 2);
        wb->buildStudMap();
    } else if (handler == QLatin1String("InvertedClick")) {
        const Control* box = findControl(QStringLiteral("Inverted"));
        if ((k == KSwitch || k == KSolenoid) && box)
            n->inverted = box->checked ? 1 : 0;
    } else if (handler == QLatin1String("StepperPositionsChange") && k == KStepper && value >= 1 &&
               value <= kMaxStuds) {
        static_cast<Stepper*>(n)->positions = value;
        // The stepper's wipers get the same count, so that there is a stud for each position.
        // Terminals may come and go here, hence the rebuild.
        for (Node* w : static_cast<Stepper*>(n)->wipers)
            if (w->type == KWiper)
                wiperStuds(static_cast<Wiper*>(w), value);
        rebuild();
    } else if (handler == QLatin1String("StepperLimitClick") && (k == KStepper || k == KCreditCounter) &&
               findControl(QStringLiteral("StepperLimit"))) {
        const bool on = findControl(QStringLiteral("StepperLimit"))->checked;
        if (k == KStepper)
            static_cast<Stepper*>(n)->endStop = on ? 1 : 0;
        else
            static_cast<CreditCounter*>(n)->endStop = on ? 1 : 0;
    } else {
        return;
    }
    setEdited(true);
}

// The entry is the position in the list, where 0 removes the sound and entry 3 selects sample 2.
// The upper limit is inclusive because of that shift.
void EmEditor::selectSound(bool onSound, int entry)
{
    Node* n = selectedNode();
    if (filling_ || !n || entry < 0 || entry > kFxSampleCount)
        return;
    WavRec& rec = onSound ? n->onSnd : n->offSnd;
    const int before = rec.index;
    if (entry > 0) {
        const Z20FxSample& s = kFxSampleTable[static_cast<std::size_t>(entry - 1)];
        rec.index = entry - 1;
        // Loop and untracked are copied from the sample table into the record, so they have to be
        // set again whenever the index changes to another sample.
        rec.loop = s.loop ? 1 : 0;
        rec.untracked = s.untracked ? 1 : 0;
    } else {
        rec.index = -1;
    }
    showProperties();
    // Taking a sound off is a change of the circuit as much as putting one on.
    if (rec.index != before || entry > 0)
        setEdited(true);
}

void EmEditor::playSound(bool onSound, bool play)
{
    Node* n = selectedNode();
    // The host may provide no sound manager, in which case both playing and stopping do nothing.
    Z20SoundManager* sm = host_.soundManager ? host_.soundManager() : nullptr;
    if (!n || !sm)
        return;
    WavRec& rec = onSound ? n->onSnd : n->offSnd;
    if (rec.index < 0)
        return;
    if (play) {
        sm->startSample(rec);
        return;
    }
    // The voice is changed only while its serial still equals the one in the record, so a voice
    // that has since been given another serial is left alone. Untracked sounds are not stopped
    // here. The record lets go of its voice in either case.
    if (rec.voice && rec.voice->state == 3 && rec.voice->serial == rec.serial && !rec.untracked) {
        rec.voice->state = 4;
        rec.voice->loop = 0;
    }
    rec.voice = nullptr;
}
