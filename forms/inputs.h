#pragma once
// Look-alike input controls: an edit that stays readable when disabled, a digits-only validator,
// a check box whose caption may use the full width, an up-down stepping a number in an edit, a
// radio group that lays its buttons out in columns, and the helpers through which window code
// reads and sets control values without raising their change events.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

#include <functional>

class QToolButton;

namespace dfm {

class VclEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit VclEdit(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class VclEditValidator : public QValidator {
    Q_OBJECT
public:
    VclEditValidator(int maxLength, bool numbersOnly, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

    int maxLength = 0; // 0 or less: no limit
    bool numbersOnly = false;
};

class VclCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit VclCheckBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Two arrow buttons that step a position and write it into an associated edit.
class VclUpDown : public QWidget {
    Q_OBJECT
public:
    explicit VclUpDown(QWidget* parent = nullptr);

    void step(int direction);
    // Puts the arrows on the horizontal (right/left) or stacked (up/down) buttons.
    void setHorizontal(bool on);

    int min = 0;
    int max = 100;
    int position = 0;
    int increment = 1;
    bool wrap = false;
    bool horizontal = false;
    bool thousands = true;
    QPointer<QLineEdit> associate;
    std::function<void()> onAssociateChanged;
    std::function<void(bool)> onClick;
    QToolButton* upButton = nullptr;
    QToolButton* downButton = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// A group box of exclusive radio buttons laid out in columns, button i with id i.
class VclRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit VclRadioGroup(QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    void setCheckedIndex(int index);
    void layoutButtons();

    QButtonGroup group;
    int columns = 1;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

[[nodiscard]] VclEdit* newVclEdit(QWidget* parent);
int controlIndex(QObject* object);
void setControlIndex(QObject* object, int index);
void setControlItems(QObject* object, const QStringList& items);
int upDownPosition(QObject* object);
void setUpDownMax(QObject* object, int value);
void setUpDownPosition(QObject* object, int value);
// A grouped speed button was clicked: keeps the last pressed button down unless all may be up,
// and releases the other buttons of its group under the same parent.
void applyToolButtonGroup(QToolButton* button);

} // namespace dfm
