#pragma once
// The shell's own widgets: every one paints itself completely from its few fields, so the cabinet
// look is the same on every platform style. Only the shell builds them; the classes outside the
// vorn:: names the shell hands out are kept in this header for the shell's own files.
#include <QAbstractButton>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QWindow;

namespace vorn {

// How the frameless shell asks the window system to move or resize its window. A window manager
// that does not take the request leaves the window where it is, which is no error; tests put
// their own recorders in place.
struct SystemWindowMoves {
    std::function<bool(QWindow*)> move;
    std::function<bool(QWindow*, Qt::Edges)> resize;
};
// The process's moves, QWindow's own until replaced.
SystemWindowMoves& systemWindowMoves();

class CaptionButton : public QAbstractButton {
public:
    enum Kind { Minimise = 0, Maximise = 1, Close = 2 };
    CaptionButton(int kind, QWidget* parent);
    int kind;

protected:
    void paintEvent(QPaintEvent*) override;
};

class IconButton : public QAbstractButton {
public:
    IconButton(int glyph, const QString& tooltip, QWidget* parent, bool checkable = false);
    int glyph;

protected:
    void paintEvent(QPaintEvent*) override;
};

class LinkButton : public QAbstractButton {
public:
    explicit LinkButton(QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
};

class TabButton : public QAbstractButton {
public:
    TabButton(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

class MetalButton : public QAbstractButton {
public:
    enum Style { Metal = 0, Red = 1, Amber = 2 };
    MetalButton(int glyph, const QString& caption, QWidget* parent, int style = Metal,
                const QString& keyText = {});
    QSize sizeHint() const override;
    // The size hint follows the layout, so the layouts must hear of the change.
    void setCompact(bool on);

    int glyph;
    int style;
    QString keyText;
    bool hover = false;
    bool lamp = false;
    bool lit = false;
    bool compact = false;

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void paintEvent(QPaintEvent*) override;
};

// One cell of an LED meter: its segment pattern and its decimal point.
struct LedCell {
    uint8_t segments = 0;
    bool point = false;
    bool operator==(const LedCell&) const = default;
};
// The cells a meter of the given number of digits shows for a value: the rightmost digits kept,
// short values right-aligned behind blanks.
std::vector<LedCell> ledCells(const QString& value, int digits);

class LedMeter : public QWidget {
public:
    LedMeter(const QString& label, int digits, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void setValue(const QString& v);

    QString label;
    QString value;
    int digits;

protected:
    void paintEvent(QPaintEvent*) override;
};

class Panel : public QWidget {
public:
    Panel(const QString& title, int glyph, QWidget* parent);
    QString title;
    int glyph;
    QVBoxLayout* layout;

protected:
    void paintEvent(QPaintEvent*) override;
};

class Plate : public QWidget {
public:
    Plate(bool makerPlate, const QString& text, QWidget* parent);
    bool makerPlate;
    QString text;

protected:
    void paintEvent(QPaintEvent*) override;
};

class TaglinePlate : public QWidget {
public:
    explicit TaglinePlate(QWidget* parent);
    QSize sizeHint() const override { return {360, 60}; }
    // The title font: the largest size from 19 px down whose advance fits the given width.
    static QFont titleFont(const QString& title, int width);
    QString title;
    QString subtitle;

protected:
    void paintEvent(QPaintEvent*) override;
};

class LogoArea : public QWidget {
public:
    explicit LogoArea(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

class Masthead : public QWidget {
public:
    explicit Masthead(QWidget* parent);
    std::function<void()> doubleClicked;

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void paintEvent(QPaintEvent*) override;
};

class MeterBox : public QWidget {
public:
    explicit MeterBox(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

class Field : public QWidget {
public:
    explicit Field(QWidget* parent);
    void setText(const QString& t);
    QString text;

protected:
    void paintEvent(QPaintEvent*) override;
};

class LoadingPlate : public QWidget {
public:
    explicit LoadingPlate(QWidget* parent);
    QString text;

protected:
    void paintEvent(QPaintEvent*) override;
};

class HintPlate : public QWidget {
public:
    HintPlate(QWidget* window, const QString& key, const QString& text);
    QString key;
    QString text;
    int keyCapWidth = 0;

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace vorn
