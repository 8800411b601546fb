#pragma once
// Behaviours of the look-alike controls that the form interpreter leaves to the tool windows: the
// colour of a colour panel, a limit on typed text, the up-down arrows of a numeric edit and an
// edit's text written only when it changes. GUI thread only.
#include <QPointer>
#include <QString>
#include <QValidator>

#include <cstdint>
#include <functional>

class QLineEdit;
class QWidget;

namespace dfm {
class Form;
}

namespace vclctl {

// A panel's colour as a 0x00BBGGRR colour reference: the one it was given, else its palette's
// window colour; 0 for no widget.
std::uint32_t colourRef(QWidget* w);
// Paints the panel in the colour and remembers the reference for colourRef.
void setColourRef(QWidget* w, std::uint32_t colorRef);

// Refuses typed text longer than the limit. Text the program sets is not validated by QLineEdit,
// so a window that puts this on an edit (with the edit's own maximum length lifted) limits the
// user without cutting what it shows itself.
class LengthLimit : public QValidator {
    Q_OBJECT
public:
    LengthLimit(std::int32_t limit, QObject* parent);
    State validate(QString& input, int& pos) const override;

    std::int32_t limit;
};

// One TUpDown of a form with the edit it steps. Held by value by its tool window, which must not
// move it once bound: the arrow buttons call back into it.
struct UpDownBinding {
    QString name;
    QPointer<QWidget> widget;
    QPointer<QLineEdit> associate;
    std::int32_t min = 0;
    std::int32_t max = 100;
    std::int32_t position = 0;
    std::int32_t shown = 0; // the value last written to the edit
    bool thousands = true;
    bool active = false; // reads and writes its edit only once activated
    std::function<void()> onChange;

    std::int32_t clamp(std::int64_t v) const;
    // The edit's number when it is one inside min..max (then also stored), else the position.
    std::int32_t value();
    // Writes v into the edit; leaves shown and position alone.
    void setValue(std::int32_t v);
    void activate();
    // An arrow click: moves the edit's number by delta within min..max.
    void step(int delta);
};

// Binds b to the form's TUpDown of that name and takes over its arrow buttons; false, with b's
// limits untouched, when the form has no such control.
bool bindUpDown(UpDownBinding& b, dfm::Form& form, const QString& name, std::function<void()> onChange);

// Sets the edit's text and calls onChanged, unless the edit is missing or already shows it.
bool setTextIfChanged(QLineEdit* edit, const QString& text, const std::function<void()>& onChanged);

} // namespace vclctl
