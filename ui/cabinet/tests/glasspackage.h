#pragma once
// A lit-glass package made in code for the glass and scripted-run tests.
#include "base/testsupport/tempdir.h"
#include "layout/nativelayout.h"

#include <QDir>
#include <QImage>

namespace glasstest {

// A glass package in a folder of its own: a 40 x 20 art, its last black with an opening in the
// middle, and optionally an opening map; the manifest itself is never read here.
struct GlassPackage {
    testsupport::TempDir dir;
    NativeLayout native;

    GlassPackage()
    {
        QImage art(40, 20, QImage::Format_RGB32);
        art.fill(QColor(200, 100, 50));
        art.save(file("art.png"));
        QImage black(40, 20, QImage::Format_RGB32);
        black.fill(Qt::black);
        for (int y = 5; y < 15; ++y)
            for (int x = 10; x < 30; ++x)
                black.setPixel(x, y, qRgb(255, 255, 255));
        black.save(file("black.png"));
        native.path = file("glass.tzk");
        native.art = QStringLiteral("art.png");
        native.lastBlack = QStringLiteral("black.png");
        native.glassRect = QRect(0, 0, 40, 20);
        NativeLampLight light;
        light.output = 7;
        light.x = 20;
        light.y = 10;
        native.lamps.push_back(light);
    }
    QString file(const char* name) const { return QDir(QString::fromStdString(dir.path())).filePath(name); }
};

} // namespace glasstest
