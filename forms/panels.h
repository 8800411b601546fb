#pragma once
// Look-alike panels, bevels, shapes and status bars: controls of the form texts that Qt has no
// widget for, painted here from the widget's own palette. The control builder fills their fields.
#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

namespace dfm {

// A panel with raised or lowered bevel rings and a caption; also stands in for unknown classes.
class VclPanel : public QWidget {
    Q_OBJECT
public:
    explicit VclPanel(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    QString caption;
    int bevelOuter = 1; // 0 none, 1 raised, 2 lowered
    int bevelInner = 0;
    int bevelWidth = 1;
    bool bordered = false;
    Qt::Alignment alignment = Qt::AlignCenter;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A bevel line or box in the two 3-D colours.
class VclBevel : public QWidget {
    Q_OBJECT
public:
    explicit VclBevel(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    QString shape = QStringLiteral("bsBox");
    bool raised = false;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A rectangle, square, rounded rectangle, ellipse or circle with an outline.
class VclShape : public QWidget {
    Q_OBJECT
public:
    explicit VclShape(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    QString shape = QStringLiteral("stRectangle");
    QColor brushColour = Qt::white;
    QColor penColour = Qt::black;
    int penWidth = 1;
    bool brushClear = false;

    // Where the figure is drawn in the current size, and the corner radius of rounded shapes.
    QRect figureRect() const;
    qreal cornerRadius() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A status bar of fixed-width panels, or one simple text.
class VclStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit VclStatusBar(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    QStringList panelTexts;
    QList<int> panelWidths;
    QString simpleText;
    bool simplePanel = false;

protected:
    void paintEvent(QPaintEvent* event) override;
};

int bevelKind(const QString& text, int fallback);
void setShapeColour(QObject* object, const QColor& colour);
void setStatusPanelText(QObject* object, int panel, const QString& text);

} // namespace dfm
