#pragma once
// Pictures drawn by the tests and written into a test's own folder.
#include "base/testsupport/tempdir.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <initializer_list>

namespace artworktest {

inline QString pathIn(const testsupport::TempDir& dir, const char* name)
{
    return QString::fromStdString(dir.file(name));
}

inline QImage filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage p(w, h, format);
    p.fill(colour);
    return p;
}

// A picture with the rectangles painted in one colour (replacing the pixels, alpha included).
inline QImage withRects(QImage p, std::initializer_list<QRect> rects, QRgb colour)
{
    QPainter painter(&p);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : rects)
        painter.fillRect(r, QColor::fromRgba(colour));
    return p;
}

inline QString save(const QImage& p, const testsupport::TempDir& dir, const char* name)
{
    const QString path = pathIn(dir, name);
    p.save(path);
    return path;
}

} // namespace artworktest
