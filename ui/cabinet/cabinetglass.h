#pragma once
// The lit front glass of the system's own layout packages: the lighting built from the package's
// art, last black, maps and lamp lights, each light's level warmed up and cooled down from its
// lamp, and the lit picture made every frame (with an optional series of saved pictures). Owned
// by the Cabinet by value; the warm levels live as long as it does.
#include "layout/nativelayout.h"
#include "render/glasslight.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

// The lamp numbers of a warm-log text: split at commas, empty parts skipped, no number gives 0.
std::vector<int> parseWarmLogLamps(const std::string& text);

struct CabinetGlass {
    glow::Lighting glassLighting;
    bool glassBuilt = false;
    QImage lit;
    // The glass rectangle in layout pixels, and art pixels per layout pixel.
    QRect rect;
    double pixelRatio = 1.0;
    std::map<int, float> warmLevels;
    std::vector<int> glassLamps;
    QElapsedTimer warmLogClock; // the warm-up log's time line
    QElapsedTimer stopwatch;
    // A series of saved lit-glass pictures: count left, next index, rectangle, base name.
    int seriesCount = 0, seriesNext = 0;
    QRect seriesRect;
    QString seriesBase;
    QElapsedTimer seriesClock;
    // A frame that could not be saved ends the series: the run then fails.
    bool seriesFailed = false;

    // Builds the lighting from the package; every failure prints a "[native] glass not built" line
    // and leaves the glass unbuilt. layoutSize is the glass rectangle when the package names none.
    bool build(const NativeLayout& native, QSize layoutSize);
    void addNativeLampLights(const NativeLayout& native);
    // A light of the layout as the glass lighting takes it: moved to the glass rectangle's corner
    // and scaled to art pixels, with the layout's lamp brightness and spread applied.
    glow::Lamp glassLamp(const NativeLayout& native, const NativeLampLight& light) const;
    // Lights one frame dt seconds after the last; target gives each lamp's level 0 to 1.
    // warmLog lists the lamps of the warm-up log (none: no log line).
    void render(const NativeLayout& native, double dt, const std::function<float(int)>& target,
                const std::vector<int>& warmLog);
    void startSeries(int count, const QRect& layoutRect, const QString& baseName);
    bool front() const { return glassLighting.front; }
};
