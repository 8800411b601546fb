// The lit glass of the system's own layouts, lit from the lamp feed once per painted frame.
#include "machine/base/diagswitch.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/cabinetmarks.h"

#include <QPainter>

namespace {

// TAMB_WARMLOG, read once per process on the first lighting.
const std::vector<int>& warmLogLamps()
{
    static const std::vector<int> lamps =
        parseWarmLogLamps(vorn::environmentText("TAMB_WARMLOG").value_or(""));
    return lamps;
}

} // namespace

void Cabinet::buildNativeGlass()
{
    glass.glassBuilt = false;
    glass.lit = QImage();
    if (!nativeLayoutActive)
        return;
    glass.build(nativeLayout, QSize(layoutWidth, layoutHeight));
}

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
    if (!front)
        renderGlass();
    if (front == glass.front() && !glass.lit.isNull())
        p.drawImage(glass.rect, glass.lit);
}

void Cabinet::drawBootScreen(QPainter& p)
{
    if (!bootAnimClock.isValid())
        bootAnimClock.start();
    std::string name = gameName();
    if (name.empty())
        name = systemName();
    paintBootScreen(p, size(), QString::fromLatin1(name.c_str()), bootAnimClock.elapsed());
}
