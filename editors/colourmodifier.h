#pragma once
// "Colour Modifier": a small modal dialog that fine-tunes one colour, channel by channel or all
// three together with a Darken/Lighten slider, showing it live on its own panel, on the widget the
// colour came from and through an optional callback. Apply keeps the colour; Undo or closing the
// dialog puts the starting colour back. One dialog per process, built on first use and reused by
// every window that fine-tunes a colour. GUI thread only.
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace dfm {
class Form;
}

namespace ColourModifier {

// Watches the dialog's window: a close that did not come from Apply puts the starting colour back
// on the target. The close itself goes on.
struct State;
class CloseQuery : public QObject {
    Q_OBJECT
public:
    CloseQuery(State& owner, QObject* parent) : QObject(parent), owner_(&owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    State* owner_;
};

// Colours are 0xAARRGGBB; the controls' channels are red, green, blue with the Tags 0, 1, 2.
struct State {
    std::unique_ptr<dfm::Form> form;             // null until the first run; rebuilt when its window has gone
    std::uint32_t base = 0xFF000000u;            // what Undo and a close without Apply go back to
    std::uint32_t current = 0xFF000000u;         // what is being edited; alpha always 0xFF
    QPointer<QWidget> target;                    // shows the colour in its "rgb" property
    std::function<void(std::uint32_t)> callback; // called with every change; may be empty
    bool updating = false; // the controls are being set from the colour: handlers stand still
    bool fromEdit = false; // the change comes from a hexadecimal edit, which is not rewritten
    bool fromSpin = false; // the change comes from a spin control, which is not rewritten
    bool applied = false;  // Apply was pressed in this run

    State();
    ~State(); // takes the dialog down with it: its handlers call into this record
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

// The one record of the process, made on first use (from any thread, once) and never destroyed:
// its dialog may outlive every window and must not be freed after the application has gone.
State& state();

// Runs the dialog modally on the target's colour; the callback replaces the previous one. Gives 1
// after Apply, something else when the dialog was closed otherwise, and 0 when it cannot be built
// (then nothing has been shown or written) or is already open.
int exec(State& s, QWidget* target, std::function<void(std::uint32_t)> callback, QWidget* parent);
// Writes the current colour to the controls, the panel, the target (when it still exists) and
// the callback.
void showColour(State& s);
// Back to the colour the run started with.
void undo(State& s);

// Paints the widget in the colour (alpha ignored) and keeps its 0xRRGGBB in the "rgb" property.
void setWidgetColour(QWidget* w, std::uint32_t argb);
// A widget's colour as 0xRRGGBB: its "rgb" property, else its window background.
std::uint32_t widgetColour(const QWidget* w);
// The hexadecimal digits of the text shifted in from the left; other characters are skipped.
std::uint32_t parseHex(const QString& text);
// (g x 174 + r x 61 + b x 21) / 256 of the colour's channels.
int intensity(std::uint32_t argb);
// Two upper-case hexadecimal digits with a leading zero.
QString hexByte(int v);
// 0x00BBGGRR to 0x00RRGGBB and back; the top byte is kept.
std::uint32_t swapRedBlue(std::uint32_t c);

} // namespace ColourModifier
