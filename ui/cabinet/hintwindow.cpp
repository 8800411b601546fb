// The hint window: a text drawn once into a small picture with a raised frame, shown without
// taking the focus.
#include "ui/cabinet/cabinet.h"

#include <QFontMetrics>
#include <QPainter>

Cabinet::HintWindow::HintWindow() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void Cabinet::HintWindow::setText(const QString& text)
{
    text_ = text;
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(9);
    font.setWeight(QFont::Normal);
    // The 4096 pixel box is only a wrapping limit; shorter lines break just where the text itself
    // does.
    const QRect measured =
        QFontMetrics(font).boundingRect(QRect(0, 0, 4096, 4096), Qt::TextWordWrap | Qt::TextDontPrint, text);
    const int w = measured.width(), h = measured.height();
    picture_ = QImage(w + 6, h + 6, QImage::Format_RGB32);
    picture_.fill(QColor(249, 249, 249));
    {
        QPainter p(&picture_);
        p.setPen(QColor(180, 180, 180));
        p.drawLine(0, 0, w + 5, 0);
        p.drawLine(0, 0, 0, h + 5);
        p.setPen(QColor(100, 100, 100));
        p.drawLine(0, h + 5, w + 5, h + 5);
        p.drawLine(w + 5, 0, w + 5, h + 5);
        // For w = 100 the picture is 106 wide and this covers columns 3 to 104, leaving two grey
        // columns inside the light line at 0 and meeting the dark line at 105.
        const QRect inner(3, 3, w + 2, h + 2);
        p.fillRect(inner, QColor(255, 255, 164));
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(inner, Qt::TextWordWrap, text);
    }
    setFixedSize(picture_.size());
    // A new text of the same size causes no resize, so the repaint has to be asked for.
    update();
}

void Cabinet::HintWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}
