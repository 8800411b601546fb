// The shared look-alike control helpers of the tool windows.
#include "editors/lookalike/vclctl.h"

#include "forms/form.h"

#include <QColor>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QToolButton>
#include <QWidget>

namespace vclctl {

// A stored reference wins and comes back whole, high byte included. Only a widget without one has
// its reference built from the palette, with red in the low byte.
std::uint32_t colourRef(QWidget* w)
{
    if (!w)
        return 0;
    const QVariant v = w->property("vclColorRef");
    if (v.isValid())
        return v.toUInt();
    const QColor c = w->palette().color(QPalette::Window);
    return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
           static_cast<std::uint32_t>(c.blue()) << 16;
}

void setColourRef(QWidget* w, std::uint32_t colorRef)
{
    if (!w)
        return;
    const QColor c(static_cast<int>(colorRef & 255), static_cast<int>((colorRef >> 8) & 255),
                   static_cast<int>((colorRef >> 16) & 255), 255);
    QPalette pal = w->palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(c, Qt::SolidPattern));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    w->setProperty("vclFill", c);
    // The reference is kept unmasked beside the colour, so colourRef returns exactly the number
    // given here.
    w->setProperty("vclColorRef", colorRef);
    w->update();
}

LengthLimit::LengthLimit(std::int32_t limitValue, QObject* parent) : QValidator(parent), limit(limitValue) {}

QValidator::State LengthLimit::validate(QString& input, int&) const
{
    // Invalid makes a line edit refuse the keystroke; Intermediate would let the extra character
    // in.
    return input.size() <= limit ? Acceptable : Invalid;
}

// Takes 64 bits so that a step from a number near the end of the 32-bit range can be summed before
// it is limited.
std::int32_t UpDownBinding::clamp(std::int64_t v) const
{
    if (v < min)
        return min;
    if (v > max)
        return max;
    return static_cast<std::int32_t>(v);
}

namespace {
// The edit's text as a decimal number, thousands separators ignored.
bool editNumber(const QLineEdit* edit, std::int32_t& out)
{
    if (!edit)
        return false;
    QString text = edit->text();
    // Commas go wherever they stand, so "1,2" reads as 12.
    text.remove(u',');
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    // On failure out keeps the caller's value, which step relies on for its starting number.
    if (ok)
        out = n;
    return ok;
}
} // namespace

std::int32_t UpDownBinding::value()
{
    std::int32_t n = 0;
    if (active && editNumber(associate, n) && n >= min && n <= max) {
        shown = position = n;
        return n;
    }
    return position;
}

void UpDownBinding::setValue(std::int32_t v)
{
    // Without an edit the callback is skipped as well.
    if (!associate)
        return;
    associate->setText(thousands ? QLocale(QLocale::English).toString(v) : QString::number(v));
    if (onChange)
        onChange();
}

void UpDownBinding::activate()
{
    active = true;
    // Only shown takes the clamped number; position keeps what it was given until a read or a step
    // replaces it.
    shown = clamp(position);
    setValue(shown);
}

void UpDownBinding::step(int delta)
{
    // Used when the edit is absent or holds no number; otherwise the typed number takes its place,
    // even one outside the limits.
    std::int32_t current = shown;
    editNumber(associate, current);
    const std::int32_t n = clamp(static_cast<std::int64_t>(current) + delta);
    if (n != current) {
        // Set before setValue because that runs the callback. position is still the old number at
        // that moment, so a callback wanting the new one should call value().
        shown = n;
        setValue(n);
    }
    // Outside the condition, so a click at a limit still settles it: with position 30 and the edit
    // at a maximum of 12, up writes nothing but leaves 12 here.
    position = n;
}

// The arrow handlers keep the address of b, so it must stay where it is for as long as the widget
// can be clicked. A failed bind has already replaced name and widget, but leaves the limits and
// the callback alone.
bool bindUpDown(UpDownBinding& b, dfm::Form& form, const QString& name, std::function<void()> onChange)
{
    b.name = name;
    QObject* o = form.find(name);
    b.widget = o && o->isWidgetType() ? static_cast<QWidget*>(o) : nullptr;
    const dfm::Node* node = form.nonVisualNode(name);
    if (!b.widget || !node)
        return false;
    b.min = node->intProp("Min", 0);
    b.max = node->intProp("Max", 100);
    b.position = node->intProp("Position", 0);
    b.shown = b.clamp(b.position);
    b.thousands = node->boolProp("Thousands", true);
    if (const std::string* assoc = node->findProp("Associate"))
        b.associate = qobject_cast<QLineEdit*>(form.find(dfm::propertyText(*assoc)));
    b.onChange = std::move(onChange);
    QWidget* w = b.widget;
    for (QToolButton* button : w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        // The interpreter's own stepping would write the edit a second time.
        QObject::disconnect(button, nullptr, w, nullptr);
        const Qt::ArrowType arrow = button->arrowType();
        const int delta = arrow == Qt::UpArrow || arrow == Qt::RightArrow ? 1 : -1;
        UpDownBinding* self = &b;
        QObject::connect(button, &QToolButton::clicked, w, [self, delta] { self->step(delta); });
    }
    return true;
}

bool setTextIfChanged(QLineEdit* edit, const QString& text, const std::function<void()>& onChanged)
{
    if (!edit || edit->text() == text)
        return false;
    edit->setText(text);
    if (onChanged)
        onChanged();
    return true;
}

} // namespace vclctl
