/*
 * Passes sound requests on to the effects and sound manager reached through fx; sample, effect and
 * report calls do nothing while either pointer is null.
 */
#include "machine/host/cabinetsounds.h"

#include "sound/core/cabineteffects.h"
#include "sound/core/soundmanager.h"

bool HostCabinetSounds::active() const
{
    return fx && fx->sm && fx->groupActive(Z20CabinetEffects::kCoinsNotes);
}

bool HostCabinetSounds::playSample(int sample, std::function<int()> onEnd)
{
    if (!fx || !fx->sm)
        return false;
    Z20SoundManager* sm = fx->sm;
    Z20SoundManager::NextFn next;
    // Without onEnd, next stays empty; wrapping an empty std::function would throw as soon as it
    // was called.
    if (onEnd) {
        // The continuation dies with the voice that carries it, so the manager outlives it.
        next = [sm, onEnd = std::move(onEnd)]() -> Z20SoundManager::SampleData* {
            const int n = onEnd();
            if (n < 0 || n >= Z20SoundManager::kFxSamples)
                return nullptr;
            Z20SoundManager::SampleData& s = sm->fxSamples[static_cast<size_t>(n)];
            return s.loaded && !s.data.empty() ? &s : sm->loadSample(n);
        };
    }
    return sm->playSample(sample, std::move(next));
}

void HostCabinetSounds::playEffect(int event, int slot)
{
    if (fx && fx->sm)
        fx->sm->playEffect(event, slot);
}

// The :: reaches the free function; the bare name would find this one-argument method and not
// compile.
void HostCabinetSounds::stopEffectSlot(int slot)
{
    ::stopEffectSlot(fx, slot);
}

void HostCabinetSounds::report(const char* text, int code)
{
    if (fx && fx->sm && fx->sm->logHook)
        fx->sm->logHook(text, code, std::string());
}
