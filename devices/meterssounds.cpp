// Meter clicks on the cabinet's effect voices: each meter has a pair of effect events from the
// layout, one for the counted pulse and one for the release.
#include "devices/meters.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/soundmanager.h"

namespace {

constexpr int kMeterFxSlot = 8;

void playMeterSound(Z20CabinetEffects& fx, uint16_t meters, int entry)
{
    if (meters == 0 || !fx.sm || !fx.groupActive(Z20CabinetEffects::kMeters))
        return;
    for (int j = 0; j < 16; ++j) {
        if (!((meters >> j) & 1))
            continue;
        const int32_t event = fx.meterFx[static_cast<size_t>(j)][static_cast<size_t>(entry)];
        if (event > 0)
            fx.sm->playEffect(event - 1, kMeterFxSlot + j);
    }
}

} // namespace

bool Z20Meters::tickWithSounds(Z20CabinetEffects& fx)
{
    const uint16_t before = pulsing;
    const bool any = tick();
    // A meter leaves `pulsing` in a tick only by counting its pulse.
    playMeterSound(fx, static_cast<uint16_t>(before & ~pulsing), 0);
    return any;
}

bool Z20Meters::writeWithSounds(uint16_t lines, Z20CabinetEffects& fx)
{
    uint16_t released = 0;
    for (int j = 0; j < 16; ++j) {
        const uint16_t bit = static_cast<uint16_t>(1u << j);
        if ((last & bit) && !(lines & bit) && ticks[static_cast<size_t>(j)] == 0)
            released |= bit;
    }
    const bool changed = write(lines);
    playMeterSound(fx, released, 1);
    return changed;
}
