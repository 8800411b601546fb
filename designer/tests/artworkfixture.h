#pragma once
// Pictures drawn by the tests and written into a test's own folder.
#include "base/testsupport/tempdir.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <cstdio>
#include <initializer_list>
#include <string>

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

// A last black with a single-pixel opening on every other pixel of every other row.
inline QImage dottedLastBlack(int w, int h)
{
    QImage p = filled(w, h, 0xFF000000u, QImage::Format_RGB32);
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2)
            p.setPixel(x, y, 0xFFFFFFFFu);
    return p;
}

// What a command wrote on its standard output; status gets its exit status (-1 when it did not
// start).
inline std::string commandOutput(const std::string& cmd, int& status)
{
    std::string text;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) {
        status = -1;
        return text;
    }
    char buf[4096];
    while (std::fgets(buf, sizeof buf, pipe))
        text += buf;
    status = ::pclose(pipe);
    return text;
}

} // namespace artworktest
