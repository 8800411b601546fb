#pragma once
// A round button floating over a Cabinet in the touch shell (coin, note, trackball, Exit): a
// label, a second caption line, a pressed look and a dimmed look. The Cabinet decides what a
// touch on it does; the button only draws itself, follows a drag and remembers its place.
// Owned by its parent, the Cabinet.
#include <QString>
#include <QWidget>

namespace touchui {

class OverlayButton : public QWidget {
public:
    // settingsKey names the point setting that keeps the button's place (none when empty).
    OverlayButton(const QString& label, const QString& settingsKey, QWidget* parent);

    QString label() const { return label_; }
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    bool isPressedLook() const { return pressed_; }
    void setPressedLook(bool on);
    bool isDimmed() const { return dimmed_; }
    void setDimmed(bool on);

    // Moves the button to p, kept inside its parent.
    void dragTo(QPoint p);
    // Stores the position as fractions of the parent's free room; false when not stored.
    bool rememberPosition() const;
    // Places the button where rememberPosition left it; false when nothing was stored.
    bool restorePosition();
    QString settingsKey() const { return key_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_, caption_, key_;
    bool pressed_ = false, dimmed_ = false;
};

} // namespace touchui
