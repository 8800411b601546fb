// The lit glass of the system's own layouts, lit from the lamp feed once per painted frame.
#include "base/diagswitch.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/cabinetmarks.h"

#include <QPainter>

#include <algorithm>

namespace {

// TAMB_WARMLOG, read once per process on the first lighting.
const std::vector<int>& warmLogLamps()
{
    // Parsed on the first call and kept, so the reference stays valid and the call made for each
    // rendering costs no new parse.
    static const std::vector<int> lamps =
        parseWarmLogLamps(vorn::environmentText("TAMB_WARMLOG").value_or(""));
    return lamps;
}

} // namespace

// The old state is cleared before the early return, so leaving a native layout also stops
// drawGlass from showing the previous glass.
void Cabinet::buildNativeGlass()
{
    glass.glassBuilt = false;
    glass.lit = QImage();
    if (!nativeLayoutActive)
        return;
    glass.build(nativeLayout, QSize(layoutWidth, layoutHeight));
}

glow::Lamp lampLightToGlass(const Cabinet& cabinet, const NativeLampLight& light)
{
    return cabinet.glass.glassLamp(cabinet.nativeLayout, light);
}

// An override wins even over a lamp that is off: 51 gives 0.2. Otherwise an unlit or negative lamp
// gives 0. A lit lamp whose level is 0 or less counts as fully lit, and higher levels are capped,
// so 300 gives 1.0.
float Cabinet::glassLampLevel(int lamp)
{
    if (const auto it = lampOverrides.find(lamp); it != lampOverrides.end())
        return static_cast<float>(it->second) / 255.0f;
    if (lamp < 0 || !lampOn(lamp))
        return 0.0f;
    const int level = lampLevel(lamp);
    return level <= 0 ? 1.0f : static_cast<float>(std::min(level, 255)) / 255.0f;
}

void Cabinet::renderGlass()
{
    // Seconds since the last rendering, so 16,000,000 ns becomes 0.016. The first rendering has no
    // earlier time and uses 0.
    const double dt =
        glass.stopwatch.isValid() ? static_cast<double>(glass.stopwatch.nsecsElapsed()) / 1e9 : 0.0;
    glass.stopwatch.restart();
    glass.render(
        nativeLayout, dt, [this](int lamp) { return glassLampLevel(lamp); }, warmLogLamps());
}

void Cabinet::drawGlass(QPainter& p, bool front)
{
    if (!glass.glassBuilt)
        return;
    // Lighting is advanced in the back pass only, even when the glass belongs in front. Each frame
    // must therefore call with front false first, then true; the image is drawn in whichever pass
    // matches glass.front().
    if (!front)
        renderGlass();
    if (front == glass.front() && !glass.lit.isNull())
        p.drawImage(glass.rect, glass.lit);
}

void Cabinet::drawBootScreen(QPainter& p)
{
    // The animation time counts from the first boot screen painted, not from the Cabinet's
    // creation.
    if (!bootAnimClock.isValid())
        bootAnimClock.start();
    std::string name = gameName();
    if (name.empty())
        name = systemName();
    paintBootScreen(p, size(), QString::fromLatin1(name.c_str()), bootAnimClock.elapsed());
}

void Cabinet::drawGlassLights(QPainter& p)
{
    if (!nativeLayoutActive)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The marks keep their size on the screen at every zoom.
    const double s = std::max(viewMapping().scaleX, 0.05);
    for (std::size_t i = 0; i < nativeLayout.lamps.size(); ++i) {
        const NativeLampLight& light = nativeLayout.lamps[i];
        // Uses the glass's warm levels rather than the lamp state, so a mark changes when the glow
        // passes one half. An output with no entry counts as unlit.
        const auto warm = glass.warmLevels.find(light.output);
        const bool lit = warm != glass.warmLevels.end() && warm->second > 0.5f;
        const bool selected = static_cast<int>(i) == draggedLight;
        QPen pen(selected ? QColor(255, 231, 160) : QColor(20, 20, 20), selected ? 2 : 1);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(lit ? QColor(255, 210, 90) : QColor(150, 160, 175));
        const QPointF centre(light.x, light.y);
        p.drawEllipse(centre, 3.5 / s, 3.5 / s);
        if (selected) {
            QPen reach(QColor(255, 231, 160), 0, Qt::DashLine);
            reach.setCosmetic(true);
            p.setPen(reach);
            p.setBrush(Qt::NoBrush);
            // Unlike the dot, this radius is in layout units and grows with the zoom; a lampSpread
            // of 40 and a spread of 1.5 give 60.
            const double r = nativeLayout.lampSpread * light.spread;
            p.drawEllipse(centre, r, r);
        }
    }
    p.restore();
}
