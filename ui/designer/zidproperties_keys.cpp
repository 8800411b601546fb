// A Lamp or Button as an input of the machine: the coin it stands for, its mechanical sound
// effect and its two keyboard shortcuts, captured from the keys pressed in the shortcut edits.
#include "ui/cabinet/virtualkeys.h"
#include "ui/designer/coins.h"
#include "ui/designer/fields.h"
#include "ui/designer/zidproperties.h"

#include "forms/form.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// These names must match the form's controls. bindCoinsAndKeys looks up each one, skips a name the
// form does not have, and installs a KeyHook on the edits it finds.
constexpr const char* kZkShortcutEdits[] = {"LampShortcut", "LampShortcut2", "ButtonShortcut",
                                            "ButtonShortcut2"};

} // namespace

// Turns a key press in a shortcut edit into a virtual-key code and stores it in the shown record.
// Returning true swallows the press, so the line edit never types the character itself; returning
// false leaves the press to the edit.
bool ZidProperties::KeyHook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || window.shownKind != 9 || !window.recordDecoded)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The stored code is the Windows virtual-key code; the event's native code is an X keysym
    // here, so the code comes from the Qt key and whether it was typed on the keypad.
    int k = vkeys::syntheticKeyCode;
    // A nonzero syntheticKeyCode takes precedence over the key in the event.
    if (k == 0)
        k = vkeys::fromQtKey(key->key(), (key->modifiers() & Qt::KeypadModifier) != 0);
    // A key with no virtual-key code is swallowed, since the edit may only hold key names.
    if (k == 0)
        return true;
    // These two codes go to the normal handling and can never become shortcuts; 27 is Escape.
    if (k == 27 || k == 252)
        return false;
    tamb::TagList& base = window.shownRecord.base;
    const bool second = edit->property("Tag").toInt() != 0;
    // The first shortcut is flagged in tag 21 with its code in 22, the second in 42 and 43. A
    // cleared code is 0, which k cannot be here, so an empty shortcut never blocks a key.
    const int otherKey = tamb::tagInt(base, second ? 22 : 43, 0);
    // A key the other shortcut already has is refused.
    if (k == otherKey)
        return true;
    window.setBaseScalar(second ? 42 : 21, 1);
    window.setBaseScalar(second ? 43 : 22, k);
    // While loading is set, clearShortcutIfEmpty returns at once, so a change event from setText
    // cannot touch the tags just written. The old value is put back because the caller may already
    // be loading.
    const bool was = window.loading;
    window.loading = true;
    edit->setText(vkeys::keyNameText(k));
    window.loading = was;
    window.recordEdited();
    return true;
}

// Call it once, after the form is built: every further call would install another hook on each
// edit.
void ZidProperties::bindCoinsAndKeys()
{
    if (!formBuilt())
        return;
    fillCoinLists();
    form->bind(QStringLiteral("CoinChange"), [this] { coinChange(); });
    form->bind(QStringLiteral("EffectChange"), [this] { effectChange(); });
    form->bindEvent(QStringLiteral("ShortcutChange"), [this](const dfm::Event& e) {
        if (shownKind == 9)
            clearShortcutIfEmpty(qobject_cast<QLineEdit*>(e.sender));
        else
            setEdited(true);
    });
    form->bindEvent(QStringLiteral("Clear2Click"), [this](const dfm::Event& e) {
        auto* edit = qobject_cast<QLineEdit*>(designer::popupComponentOf(e));
        if (!edit)
            return;
        edit->clear();
        if (shownKind == 9)
            clearShortcutIfEmpty(edit);
    });
    for (const char* name : kZkShortcutEdits)
        if (QLineEdit* edit = findLineEdit(QLatin1String(name)))
            edit->installEventFilter(new KeyHook(*this, edit));
}

// Writes the picked coin into the record, then rebuilds the effect list, whose content depends on
// the coin.
void ZidProperties::coinChange()
{
    const bool lamp = shownRecord.type == 4;
    QComboBox* coin = findComboBox(lamp ? QStringLiteral("LampCoin") : QStringLiteral("ButtonCoin"));
    if (!coin || !recordDecoded)
        return;
    tamb::TagList& base = shownRecord.base;
    // Choosing no coin only resets tags the record already has, so it does not add new ones.
    const auto setPresent = [&](int tag, int value) {
        if (tamb::findTag(base, tag))
            setBaseScalar(tag, value);
    };
    const QString numberEdit = lamp ? QStringLiteral("LampButton") : QStringLiteral("ButtonNumber");
    const bool was = loading;
    loading = true;
    if (coin->currentIndex() <= 0) {
        setPresent(25, 0);
        // With a button number still entered the record remains an input, so tag 23 is cleared
        // only when that edit is empty.
        if (editText(numberEdit).isEmpty())
            designer::setBaseField(shownRecord, 23, 0, 0);
        setPresent(73, designer::kNoCoinIndex);
        fillEffectList();
        selectEffect(0);
        setPresent(72, 0);
    } else {
        const int code = coin->currentData().toInt();
        setBaseScalar(25, 1);
        setBaseScalar(23, 1);
        // The tag holds the coin's code less one: code 5 is stored as 4, and showCoinKeyEffect
        // adds the one back when it looks the coin up.
        designer::setBaseField(shownRecord, 73, code - 1, designer::kNoCoinIndex);
        // fillEffectList reads tags 23, 25 and 73, so it must run after they are written and
        // before selectEffect searches the list.
        fillEffectList();
        designer::setBaseField(shownRecord, 72, designer::coinDefaultEffect(code), 0);
        setEditText(numberEdit, QString());
        selectEffect(tamb::tagInt(base, 72, 0));
    }
    loading = was;
    recordEdited();
}

void ZidProperties::effectChange()
{
    QComboBox* effect =
        findComboBox(shownRecord.type == 4 ? QStringLiteral("LampEffect") : QStringLiteral("ButtonEffect"));
    // An empty effect list has index -1 and leaves the record alone.
    if (!effect || !recordDecoded || effect->currentIndex() < 0)
        return;
    tamb::TagList& base = shownRecord.base;
    const int v = effect->currentData().toInt();
    designer::setBaseField(shownRecord, 72, v, 0);
    if (v != 0) {
        // A switch given a coin effect becomes a coin input without a coin; an arm pull (9 to
        // 11) leaves it a plain switch.
        if (tamb::tagInt(base, 25, 0) == 0 && tamb::tagInt(base, 23, 0) != 0) {
            designer::setBaseField(shownRecord, 25, v < 9 ? 1 : 0, 0);
            designer::setBaseField(shownRecord, 73, designer::kNoCoinIndex, designer::kNoCoinIndex);
        }
    } else if (tamb::tagInt(base, 25, 0) != 0 &&
               tamb::tagInt(base, 73, designer::kNoCoinIndex) == designer::kNoCoinIndex) {
        // With neither an effect nor a coin left, the record stops being a coin input.
        designer::setBaseField(shownRecord, 25, 0, 0);
    }
    recordEdited();
}

// Only an edit the user has emptied counts. Flag and code are zeroed together, and only where the
// record has them.
void ZidProperties::clearShortcutIfEmpty(QLineEdit* edit)
{
    if (!edit || loading || !recordDecoded || !edit->text().isEmpty())
        return;
    const bool second = edit->property("Tag").toInt() != 0;
    for (int tag : {second ? 42 : 21, second ? 43 : 22})
        if (tamb::findTag(shownRecord.base, tag))
            setBaseScalar(tag, 0);
    recordEdited();
}
