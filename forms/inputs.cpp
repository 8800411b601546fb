/*
 * Paints and steps the look-alike input controls, and gives window code free functions that take a
 * plain QObject, find the control by cast and do nothing, or return a default, for other objects.
 * The up-down's buttons lead into step(), which takes its start value from the associated edit,
 * moves it and writes it back. The radio group keys its buttons by id 0 to n-1; selecting, index
 * reading and layout rely on those ids. Fields such as columns, min or max are plain data, so a
 * change to them shows at the next layout or step.
 */
#include "forms/inputs.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QToolButton>

namespace dfm {

VclEdit::VclEdit(QWidget* parent) : QLineEdit(parent) {}

// Enabled edits are left to Qt. For a disabled one the option's state is forced to enabled, so the
// style draws its normal frame, and the text is then drawn by hand.
void VclEdit::paintEvent(QPaintEvent* event)
{
    if (isEnabled()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Disabled edits keep the enabled look (readable on the normal background) with grey text.
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    opt.state |= QStyle::State_Enabled;
    // The Active group is named explicitly because a disabled widget's palette would otherwise
    // answer with its disabled colours.
    p.fillRect(rect(), palette().color(QPalette::Active, QPalette::Base));
    if (hasFrame())
        style()->drawPrimitive(QStyle::PE_FrameLineEdit, &opt, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r = r.marginsRemoved(textMargins());
    r.adjust(2, 0, -2, 0);
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    // displayText() rather than text() keeps a password edit masked while it is disabled.
    p.drawText(r, int((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), displayText());
}

VclEditValidator::VclEditValidator(int maxLength, bool numbersOnly, QObject* parent)
    : QValidator(parent), maxLength(maxLength), numbersOnly(numbersOnly)
{
}

// Returns no Intermediate state, so an edit using this validator refuses the offending input at
// once. With maxLength 3, "1234" is invalid; with numbersOnly, "12a" and "-5" are too. Empty input
// passes both tests, so a field can be cleared.
QValidator::State VclEditValidator::validate(QString& input, int&) const
{
    if (maxLength > 0 && input.size() > maxLength)
        return Invalid;
    if (!numbersOnly)
        return Acceptable;
    for (QChar c : input)
        if (!c.isDigit())
            return Invalid;
    return Acceptable;
}

VclCheckBox::VclCheckBox(QWidget* parent) : QCheckBox(parent) {}

// Indicator and caption are drawn as separate style elements, since drawing the whole check box in
// one call would keep the caption inside the style's own contents rectangle.
void VclCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    p.setClipRect(rect());
    QStyleOptionButton opt;
    initStyleOption(&opt);
    QStyleOptionButton ind = opt;
    ind.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
    p.drawPrimitive(QStyle::PE_IndicatorCheckBox, ind);
    // The caption may use the whole width, not only what the style reserves for it.
    const QRect c = style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this);
    QStyleOptionButton label = opt;
    // Right to left, the caption runs from the left edge of the widget to the end of the contents;
    // QRect::right() is the last column inside, hence the + 1 for a width.
    if (layoutDirection() == Qt::RightToLeft)
        label.rect = QRect(0, c.top(), c.right() + 1, c.height());
    else
        label.rect = QRect(c.left(), c.top(), width() - c.left(), c.height());
    p.drawControl(QStyle::CE_CheckBoxLabel, label);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &opt, this);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

VclUpDown::VclUpDown(QWidget* parent) : QWidget(parent)
{
    upButton = new QToolButton(this);
    downButton = new QToolButton(this);
    upButton->setArrowType(Qt::UpArrow);
    downButton->setArrowType(Qt::DownArrow);
    // While a button is held down, auto-repeat emits clicked again and again, so step() runs once
    // per repeat.
    upButton->setAutoRepeat(true);
    downButton->setAutoRepeat(true);
    connect(upButton, &QToolButton::clicked, this, [this] { step(+1); });
    connect(downButton, &QToolButton::clicked, this, [this] { step(-1); });
}

void VclUpDown::setHorizontal(bool on)
{
    horizontal = on;
    upButton->setArrowType(on ? Qt::RightArrow : Qt::UpArrow);
    downButton->setArrowType(on ? Qt::LeftArrow : Qt::DownArrow);
    // Places the buttons for the new orientation at once; the handler never reads its event, so
    // null is fine here.
    resizeEvent(nullptr);
}

// A number typed into the edit overrides the stored position; commas are dropped first because the
// thousands format writes them. Text that is no integer leaves the stored position as the start.
void VclUpDown::step(int direction)
{
    if (associate) {
        QString text = associate->text();
        text.remove(u',');
        bool ok = false;
        int typed = text.toInt(&ok, 10);
        if (ok)
            position = typed;
    }
    // Computed in 64 bits so that a position near the int limits cannot overflow before it is
    // clamped. Wrapping jumps to the opposite limit and drops the excess: with 0 to 100, position
    // 95 and increment 10, a step up gives 105, which becomes 100, or 0 when wrap is on.
    long long n = (long long)position + (long long)direction * increment;
    bool wrapped = false;
    if (n > max) {
        n = wrap ? min : max;
        wrapped = wrap;
    }
    if (!wrapped && n < min)
        n = wrap ? max : min;
    position = int(n);
    if (associate) {
        QString text = thousands ? QLocale(QLocale::English).toString(position) : QString::number(position);
        // The comparison is on formatted text, so "1000" is rewritten as "1,000" even if the value
        // stays the same. onAssociateChanged runs only on such a rewrite, while onClick below also
        // runs when the position is stuck at a limit.
        if (text != associate->text()) {
            associate->setText(text);
            if (onAssociateChanged)
                onAssociateChanged();
        }
    }
    if (onClick)
        onClick(direction > 0);
}

// The second button takes the odd pixel: a width of 17 splits into 8 and 9.
void VclUpDown::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = height();
    if (horizontal) {
        downButton->setGeometry(0, 0, w / 2, h);
        upButton->setGeometry(w / 2, 0, w - w / 2, h);
    } else {
        upButton->setGeometry(0, 0, w, h / 2);
        downButton->setGeometry(0, h / 2, w, h - h / 2);
    }
}

VclRadioGroup::VclRadioGroup(QWidget* parent) : QGroupBox(parent)
{
    group.setExclusive(true);
}

// Deletes the old buttons immediately, so it must not be called from a signal of one of them. The
// new buttons start unchecked; a caller that wants to keep the selection has to restore it, as
// setControlItems does.
void VclRadioGroup::setItems(const QStringList& items)
{
    const auto old = group.buttons();
    for (QAbstractButton* b : old) {
        group.removeButton(b);
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        group.addButton(b, i);
        // A child created after its parent is already on screen stays hidden until it is shown
        // explicitly.
        b->show();
    }
    layoutButtons();
}

// An index without a button, such as -1, clears the selection.
void VclRadioGroup::setCheckedIndex(int index)
{
    if (QAbstractButton* b = group.button(index)) {
        b->setChecked(true);
        return;
    }
    if (QAbstractButton* checked = group.checkedButton()) {
        // An exclusive group never lets its last checked button go.
        group.setExclusive(false);
        checked->setChecked(false);
        group.setExclusive(true);
    }
}

// Fills the columns from top to bottom, rounding the row count up: 7 buttons in 3 columns give 3
// rows, so button 4 sits in column 1, row 1. With width 190, height 105 and font height 15, colW
// is 60 and rowH is 85 / 3 = 28, which places it at x 68, y 44. The early return also keeps rows
// from being zero in the divisions.
void VclRadioGroup::layoutButtons()
{
    const auto buttons = group.buttons();
    const int n = int(buttons.size());
    if (n == 0)
        return;
    const int cols = std::max(1, columns);
    const int fh = QFontMetrics(font()).height();
    const int avail = height() - fh - 5;
    const int rows = (n + cols - 1) / cols;
    const int rowH = avail / rows, rem = avail % rows;
    const int colW = (width() - 10) / cols;
    for (int i = 0; i < n; ++i) {
        if (QAbstractButton* b = group.button(i))
            b->setGeometry(colW * (i / rows) + 8, fh + rem / 2 + rowH * (i % rows) + 1, colW, rowH);
    }
}

void VclRadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    layoutButtons();
}

VclEdit* newVclEdit(QWidget* parent)
{
    return new VclEdit(parent);
}

// -1 stands both for no selection and for an object of another type.
int controlIndex(QObject* object)
{
    if (auto* g = qobject_cast<VclRadioGroup*>(object))
        return g->group.checkedId();
    if (auto* c = qobject_cast<QComboBox*>(object))
        return c->currentIndex();
    if (auto* s = qobject_cast<QAbstractSlider*>(object))
        return s->value();
    return -1;
}

// The earlier blocking state is put back instead of plain false, so a caller that has already
// blocked the signals stays blocked. For a radio group this silences the group object, not the
// buttons' own signals.
void setControlIndex(QObject* object, int index)
{
    if (auto* g = qobject_cast<VclRadioGroup*>(object)) {
        const bool was = g->group.blockSignals(true);
        g->setCheckedIndex(index);
        g->group.blockSignals(was);
    } else if (auto* c = qobject_cast<QComboBox*>(object)) {
        const bool was = c->blockSignals(true);
        c->setCurrentIndex(index);
        c->blockSignals(was);
    } else if (auto* s = qobject_cast<QAbstractSlider*>(object)) {
        const bool was = s->blockSignals(true);
        s->setValue(index);
        s->blockSignals(was);
    }
}

// Keeps the selection by position, not by text; a radio position beyond the new list ends up
// unselected.
void setControlItems(QObject* object, const QStringList& items)
{
    if (auto* g = qobject_cast<VclRadioGroup*>(object)) {
        const int checked = g->group.checkedId();
        g->setItems(items);
        g->setCheckedIndex(checked);
    } else if (auto* c = qobject_cast<QComboBox*>(object)) {
        const bool was = c->blockSignals(true);
        const int current = c->currentIndex();
        c->clear();
        c->addItems(items);
        // Filling an empty combo box selects its first entry, so the old index has to be set after
        // the items are added, even if it was -1.
        c->setCurrentIndex(current);
        c->blockSignals(was);
    }
}

int upDownPosition(QObject* object)
{
    auto* u = qobject_cast<VclUpDown*>(object);
    return u ? u->position : 0;
}

// Lowering the maximum pulls the position down with it, but not below min. The text of the
// associated edit is left alone.
void setUpDownMax(QObject* object, int value)
{
    if (auto* u = qobject_cast<VclUpDown*>(object)) {
        u->max = value;
        if (value < u->position)
            u->position = std::max(u->min, value);
    }
}

// Changes the stored position without touching the edit or running callbacks. A number in the
// associated edit still replaces it at the next step.
void setUpDownPosition(QObject* object, int value)
{
    if (auto* u = qobject_cast<VclUpDown*>(object))
        u->position = std::max(u->min, std::min(value, u->max));
}

void applyToolButtonGroup(QToolButton* button)
{
    if (!button)
        return;
    // The click has already toggled the button by now, so an unchecked state means the pressed
    // button was clicked again; it goes back down unless all may be up.
    if (!button->isChecked() && !button->property("vclAllowAllUp").toBool())
        button->setChecked(true);
    if (!button->isChecked() || !button->parentWidget())
        return;
    const int index = button->property("vclGroupIndex").toInt();
    // Looks at direct children of the parent. A tool button without the group property reads as
    // group 0.
    for (QObject* o : button->parentWidget()->children()) {
        auto* other = qobject_cast<QToolButton*>(o);
        if (other && other != button && other->property("vclGroupIndex").toInt() == index)
            other->setChecked(false);
    }
}

} // namespace dfm
