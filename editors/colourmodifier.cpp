// The colour modifier's dialog, its handlers and the shared state every run reuses.
#include "editors/colourmodifier.h"

#include "forms/form.h"
#include "forms/inputs.h"

#include <QAbstractSlider>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QSignalBlocker>
#include <QVariant>

#include <algorithm>
#include <array>

// The form text is a resource of this static library: registered by name before the first build.
static void registerColourModifierForm()
{
    // Kept in a function outside the namespace because Q_INIT_RESOURCE declares a function of its
    // own and cannot be used inside one.
    Q_INIT_RESOURCE(editors);
}

namespace ColourModifier {

namespace {

// Both arrays are indexed by a control's Tag, so their order has to stay red, green, blue like the
// shifts in modifierChannel.
constexpr std::array<const char*, 3> kModifierEdits{"Red", "Green", "Blue"};
constexpr std::array<const char*, 3> kModifierSpins{"RedValue", "GreenValue", "BlueValue"};

// Tag 0 shifts by 16, 1 by 8 and 2 by 0. The tag must be 0 to 2: a 3 would give a negative shift,
// which is undefined, so the handlers check it first.
int modifierChannel(std::uint32_t argb, int tag)
{
    return static_cast<int>(argb >> (16 - 8 * tag) & 0xFFu);
}

std::uint32_t withModifierChannel(std::uint32_t argb, int tag, std::uint32_t v)
{
    const int shift = 16 - 8 * tag;
    // The new value is cut to its low byte, so an edit holding "1FF" sets the channel to FF
    // without spilling into its neighbour.
    return (argb & ~(0xFFu << shift)) | (v & 0xFFu) << shift;
}

int modifierTag(const QObject* sender)
{
    return sender ? sender->property("Tag").toInt() : -1;
}

QObject* modifierControl(const State& s, const char* name)
{
    return s.form ? s.form->find(QLatin1String(name)) : nullptr;
}

// Puts the slider at 0, the position of no offset, with its signals blocked so that the move is
// not taken for a change by the user.
void setAdjustQuietly(State& s)
{
    if (auto* adjust = qobject_cast<QAbstractSlider*>(modifierControl(s, "Adjust"))) {
        const QSignalBlocker quiet(adjust);
        adjust->setValue(0);
    }
}

void adjustChange(State& s)
{
    if (s.updating)
        return;
    // The offset is added to base, not to current, so clamping does not build up: with red 240,
    // +30 gives 255 and going back to 0 gives 240 again. Channel values entered by hand since the
    // start are replaced when the slider moves.
    const int v = dfm::controlIndex(modifierControl(s, "Adjust"));
    std::uint32_t c = s.base & 0xFF000000u;
    for (int tag = 0; tag < 3; ++tag)
        c = withModifierChannel(
            c, tag, static_cast<std::uint32_t>(std::clamp(modifierChannel(s.base, tag) + v, 0, 255)));
    s.current = c;
    showColour(s);
}

void valueClick(State& s, const dfm::Event& e)
{
    const int tag = modifierTag(e.sender);
    if (s.updating || tag < 0 || tag > 2)
        return;
    // Keeps showColour from writing to the spin controls while one of them is reporting its own
    // change; the edits still follow.
    s.fromSpin = true;
    const auto v = static_cast<std::uint32_t>(std::clamp(dfm::upDownPosition(e.sender), 0, 255));
    s.current = withModifierChannel(s.current, tag, v) | 0xFF000000u;
    showColour(s);
    s.fromSpin = false;
}

void editChange(State& s, const dfm::Event& e)
{
    auto* edit = qobject_cast<QLineEdit*>(e.sender);
    const std::uint32_t v = parseHex(edit ? edit->text() : QString());
    const int tag = modifierTag(e.sender);
    if (s.updating || tag < 0 || tag > 2)
        return;
    // Leaves the edits alone during typing: a lone "5" would otherwise turn into "05" under the
    // user's cursor.
    s.fromEdit = true;
    s.current = withModifierChannel(s.current, tag, v) | 0xFF000000u;
    showColour(s);
    s.fromEdit = false;
}

void applyClick(State& s)
{
    // Set before done(), so neither the close filter nor the check after the modal loop takes the
    // colour back. The 1 given to done() is what exec returns.
    s.applied = true;
    if (s.target)
        setWidgetColour(s.target, s.current);
    if (auto* dialog = s.form ? qobject_cast<QDialog*>(s.form->window.data()) : nullptr)
        dialog->done(1);
}

// Builds the dialog once; a dialog whose parent took it down with it is built again.
bool buildModifierForm(State& s, QWidget* parent)
{
    if (s.form && s.form->window)
        return true;
    s.form.reset();
    registerColourModifierForm();
    auto form = std::make_unique<dfm::Form>(QStringLiteral("TCOLOURFORM"), parent, false);
    auto* dialog = qobject_cast<QDialog*>(form->window.data());
    if (!dialog) {
        delete form->window.data();
        return false;
    }
    // The three edits are required; without one the half-built dialog is deleted and s.form stays
    // null, so the next run tries again.
    for (const char* name : kModifierEdits) {
        if (!qobject_cast<QLineEdit*>(form->find(QLatin1String(name)))) {
            delete dialog;
            return false;
        }
    }
    // The filter is a child of the dialog and goes with it. The handlers bound below hold s by
    // reference, so s must outlive the form.
    dialog->installEventFilter(new CloseQuery(s, dialog));
    form->bind(QStringLiteral("AdjustChange"), [&s] { adjustChange(s); });
    form->bind(QStringLiteral("ApplyClick"), [&s] { applyClick(s); });
    form->bind(QStringLiteral("UndoClick"), [&s] { undo(s); });
    form->bindEvent(QStringLiteral("ValueClick"), [&s](const dfm::Event& e) { valueClick(s, e); });
    form->bindEvent(QStringLiteral("EditChange"), [&s](const dfm::Event& e) { editChange(s, e); });
    s.form = std::move(form);
    return true;
}

} // namespace

// Constructor and destructor are defined here, where dfm::Form is a complete type, as the
// unique_ptr member needs.
State::State() = default;

State::~State()
{
    // Runs before the members are destroyed, so the form record still exists while its window is
    // taken down.
    if (form && form->window)
        delete form->window.data();
}

bool CloseQuery::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        State& s = *owner_;
        if (s.form && watched == s.form->window.data() && !s.applied && s.target)
            undo(s);
    }
    return false;
}

State& state()
{
    static State* const shared = new State;
    return *shared;
}

int exec(State& s, QWidget* target, std::function<void(std::uint32_t)> callback, QWidget* parent)
{
    // Tested before target and callback are replaced, so a second call leaves the open run as it
    // was.
    if (s.form && s.form->window && s.form->window->isVisible())
        return 0;
    s.target = target;
    s.callback = std::move(callback);
    if (!buildModifierForm(s, parent))
        return 0;
    auto* dialog = qobject_cast<QDialog*>(s.form->window.data());
    s.applied = false;
    s.updating = true;
    // Without a target the run starts from opaque black.
    s.base = s.current = 0xFF000000u | (s.target ? widgetColour(s.target) : 0u);
    setAdjustQuietly(s);
    s.updating = false;
    showColour(s);
    // The modal loop may see the dialog destroyed, for instance along with its parent; the guard
    // then turns null and the result is 0.
    const QPointer<QDialog> guard(dialog);
    const int result = dialog->exec();
    // Escape rejects the dialog without a close event: put the colour back as a close would.
    if (guard && !s.applied && s.target && s.current != s.base)
        undo(s);
    return guard ? result : 0;
}

void showColour(State& s)
{
    // Setting the controls triggers their change handlers, which return while this flag is up. It
    // stays up through the callback and is cleared at the end whatever it was before, so callers
    // cannot hold it across this call.
    s.updating = true;
    for (int tag = 0; tag < 3; ++tag) {
        const int v = modifierChannel(s.current, tag);
        if (!s.fromSpin) {
            if (auto* spin = qobject_cast<dfm::VclUpDown*>(modifierControl(s, kModifierSpins[tag])))
                spin->position = v;
        }
        if (!s.fromEdit) {
            if (auto* edit = qobject_cast<QLineEdit*>(modifierControl(s, kModifierEdits[tag])))
                edit->setText(hexByte(v));
        }
    }
    if (auto* shown = qobject_cast<QLineEdit*>(modifierControl(s, "IntensityValue")))
        shown->setText(hexByte(intensity(s.current)));
    setWidgetColour(qobject_cast<QWidget*>(modifierControl(s, "ColourPanel")), s.current);
    if (s.target)
        setWidgetColour(s.target, s.current);
    if (s.callback)
        s.callback(s.current);
    s.updating = false;
}

// Resets the slider as well as the colour; target and callback hear of it through showColour.
void undo(State& s)
{
    s.updating = true;
    setAdjustQuietly(s);
    s.updating = false;
    s.current = s.base;
    showColour(s);
}

void setWidgetColour(QWidget* w, std::uint32_t argb)
{
    if (!w)
        return;
    const QColor c = QColor::fromRgb(0xFF000000u | argb);
    QPalette pal = w->palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(c, Qt::SolidPattern));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    // widgetColour reads this property before the palette, so the exact colour comes back in the
    // next run.
    w->setProperty("rgb", argb & 0xFFFFFFu);
    // The look-alike panels paint their own fill over the palette.
    w->setProperty("vclFill", c);
    w->update();
}

std::uint32_t widgetColour(const QWidget* w)
{
    if (!w)
        return 0;
    const QVariant rgb = w->property("rgb");
    if (rgb.isValid())
        return rgb.toUInt() & 0xFFFFFFu;
    return w->palette().color(QPalette::Window).rgb() & 0xFFFFFFu;
}

std::uint32_t parseHex(const QString& text)
{
    std::uint32_t v = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        // Digits push older ones up by four bits: "1G2" gives 0x12, nine digits lose the first,
        // and a text without digits gives 0.
        if (digit >= 0)
            v = v << 4 | static_cast<std::uint32_t>(digit);
    }
    return v;
}

int intensity(std::uint32_t argb)
{
    const int r = modifierChannel(argb, 0), g = modifierChannel(argb, 1), b = modifierChannel(argb, 2);
    // The weights add up to 256, so white gives 255 and the result stays within a byte; pure green
    // gives 173.
    return (g * 174 + r * 61 + b * 21) / 256;
}

QString hexByte(int v)
{
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

std::uint32_t swapRedBlue(std::uint32_t c)
{
    // Red and blue trade places while green and the top byte stay: 0x00112233 becomes 0x00332211,
    // and a second call restores it.
    return (c & 0xFF000000u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16 | (c & 0xFF00u);
}

} // namespace ColourModifier
