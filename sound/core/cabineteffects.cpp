/*
 * Decides whether a mechanical effect may sound, which file it plays and which manager slot it
 * uses. loadEffectSettings fills the switches, mask, style and folders; triacEffects and
 * meterPulse then turn machine events into playEffect and stopEffectSlot calls, gated by
 * groupActive. The manager calls back through pathResolver, which attach points at samplePath.
 * attach has to run before loadEffectSettings, because volume and mute live in the manager and are
 * skipped without one.
 */
#include "sound/core/cabineteffects.h"

#include "base/diagswitch.h"
#include "base/platforms.h"

#include "base/files.h"
#include "sound/core/effecttable.h"
#include "sound/core/soundmanager.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kStyles[8] = {"",          "Rio\\",   "Genesis\\",  "Eclipse\\",
                                    "Electra\\", "Vogue\\", "Elegance\\", "Horizon\\"};

bool endsWithSeparator(const std::string& s)
{
    return !s.empty() && (s.back() == '\\' || s.back() == '/');
}

} // namespace

const char* Z20CabinetEffects::platformName(int t)
{
    return t >= 0 && t < static_cast<int>(vorn::kPlatformNames.size())
               ? vorn::kPlatformNames[static_cast<std::size_t>(t)]
               : "";
}

const char* Z20CabinetEffects::styleFolder(int style)
{
    return style >= 0 && style < 8 ? kStyles[style] : "";
}

void Z20CabinetEffects::attach(Z20SoundManager* manager)
{
    sm = manager;
    // The lambda holds this object's address, so the object must not move or die while the manager
    // can still resolve a path.
    if (sm)
        sm->pathResolver = [this](const std::string& name) { return samplePath(name); };
}

bool Z20CabinetEffects::groupActive(int group) const
{
    bool flag = false;
    // Meters and triacs share one switch but have separate mask bits: with mask 5 and the switch
    // on, triacs sound and meters stay silent. A combination of group bits falls to default and is
    // refused.
    switch (group) {
    case kReels: flag = reelEffects; break;
    case kMeters:
    case kTriacs: flag = meterTriacEffects; break;
    case kButtons: flag = buttonEffects; break;
    case kCoinsNotes: flag = coinNoteEffects; break;
    default: return false;
    }
    return flag && (mask & group) && !(autoplay && autoplayNoFx);
}

std::string Z20CabinetEffects::samplePath(const std::string& name) const
{
    const std::string base = soundFolder + "DefaultSounds\\";
    std::string style;
    // For styles 2-7 the platform decides first: style 3 on MPU5 gives the Genesis folder, not
    // Eclipse. The style's own folder serves platforms not listed here.
    if (cabinetStyle == 0 || cabinetStyle == 1) {
        style = styleFolder(cabinetStyle);
    } else if (cabinetStyle >= 2 && cabinetStyle <= 7) {
        const std::string platform = platformName(tech);
        if (platform == "MPU4" || platform == "MPU5")
            style = "Genesis\\";
        else if (platform == "IMPACT")
            style = "Electra\\";
        else if (platform == "SCORPION4" || platform == "SCORPION5" || platform == "ADDER5")
            style = "Eclipse\\";
        else if (platform == "EPOCH")
            style = "Elegance\\";
        else if (platform == "MPU6")
            style = "Horizon\\";
        else
            style = styleFolder(cabinetStyle);
    }
    const std::string custom = base + "Custom\\" + platformName(tech) + "\\" + style;
    if (!ignoreLocal && !gameFolder.empty()) {
        const std::string local =
            endsWithSeparator(gameFolder) ? gameFolder + name : gameFolder + "\\" + name;
        if (vorn::isRegularFile(local))
            return local;
    }
    if (vorn::isRegularFile(custom + name))
        return custom + name;
    // Returned without checking that the file exists.
    return base + name;
}

void Z20CabinetEffects::triacEffects(std::uint32_t on, std::uint32_t off)
{
    on &= 0xFFFF;
    off &= 0xFFFF;
    if (!on && !off)
        return;
    const bool active = groupActive(kTriacs);
    for (int t = 0; t < 16 && (on || off); ++t) {
        const std::uint32_t bit = 1u << t;
        const int slot = 24 + t;
        const std::int32_t onValue = triacFx[static_cast<std::size_t>(t)][0];
        const std::int32_t offValue = triacFx[static_cast<std::size_t>(t)][1];
        // On is tested first, so a triac present in both masks counts as turned on.
        if (on & bit) {
            if (onValue > 0 && active && sm)
                sm->playEffect(onValue - 1, slot);
        } else if (off & bit) {
            // Values are one-based, with 0 for no effect, hence the - 1. The slot is stopped even
            // when the group is silenced, so a loop begun earlier still ends.
            if (offValue > 0) {
                if (sm)
                    sm->stopEffectSlot(slot);
                if (active && sm)
                    sm->playEffect(offValue - 1, slot);
            } else if (onValue >= 1 && onValue <= kFxEventCount && sm) {
                const Z20FxEvent& e = kFxEventTable[static_cast<std::size_t>(onValue - 1)];
                // Without an off effect, only a looping on effect is cut. Value 20 is event 19
                // with samples 1 and 3; sample 3 loops, so the slot stops. Value 2 is event 1,
                // whose sample 1 is a one-shot and plays out.
                bool loops = false;
                for (int k = 0; k < e.count; ++k)
                    loops = loops || kFxSampleTable[static_cast<std::size_t>(e.sample[k])].loop;
                if (loops)
                    sm->stopEffectSlot(slot);
            }
        }
        on &= ~bit;
        off &= ~bit;
    }
}

void Z20CabinetEffects::meterPulse(int meter)
{
    if (meter < 0 || meter >= 16 || !sm || !groupActive(kMeters))
        return;
    // Meter 3 takes its value from tag109[7] and plays in slot 11; meters fill slots 8-23, just
    // below the triacs' 24-39.
    const std::int32_t v = meterFx[static_cast<std::size_t>(meter)][1];
    if (v > 0)
        sm->playEffect(v - 1, 8 + meter);
}

int effectSettingInt(const Z20SettingReader& read, const char* name, int fallback)
{
    std::string v;
    if (!read || !read(name, v) || v.empty())
        return fallback;
    if (v == "True" || v == "true")
        return 1;
    if (v == "False" || v == "false")
        return 0;
    // Text without a leading number gives 0, so "TRUE" in capitals reads as off.
    return static_cast<int>(std::strtol(v.c_str(), nullptr, 10));
}

void loadEffectSettings(Z20CabinetEffects& fx, const Z20SettingReader& read, const Z20EffectsSetup& setup)
{
    fx.reelEffects = effectSettingInt(read, "ReelEffects", 1) != 0;
    fx.buttonEffects = effectSettingInt(read, "ButtonEffects", 1) != 0;
    fx.coinNoteEffects = effectSettingInt(read, "CoinNoteEffects", 1) != 0;
    fx.meterTriacEffects = effectSettingInt(read, "MeterTriacEffects", 1) != 0;
    fx.reelBounce = effectSettingInt(read, "ReelBounce", 1) != 0;
    fx.ignoreLocal = effectSettingInt(read, "IgnoreLocalEffects", 0) != 0;
    if (fx.sm) {
        fx.sm->fxVolume = effectSettingInt(read, "EffectsVolume", 127);
        fx.sm->muted = effectSettingInt(read, "Muted", 0) != 0;
    }
    // Non-numeric text also reads as 0 and switches all four groups off, overriding the stored
    // settings.
    if (const auto env = vorn::environmentText("TAMB_FX"); env && std::strtol(env->c_str(), nullptr, 10) == 0)
        fx.reelEffects = fx.buttonEffects = fx.coinNoteEffects = fx.meterTriacEffects = false;
    fx.mask = setup.effectsMask;
    fx.autoplay = false;
    fx.autoplayNoFx = setup.tag135;
    fx.cabinetStyle = setup.tag143;
    for (std::size_t t = 0; t < 16; ++t) {
        fx.triacFx[t] = {setup.tag106[2 * t], setup.tag106[2 * t + 1]};
        fx.meterFx[t] = {setup.tag109[2 * t], setup.tag109[2 * t + 1]};
    }
    fx.tech = setup.tech;
    fx.soundFolder = setup.dataFolder;
    if (const auto dir = vorn::environmentText("TAMB_ZID_DIR"); dir && !dir->empty()) {
        fx.soundFolder = *dir;
        // samplePath appends DefaultSounds directly, so the folder needs its separator;
        // setup.dataFolder is taken as it stands and must already end in one.
        if (!endsWithSeparator(fx.soundFolder))
            fx.soundFolder += "\\";
    }
    fx.gameFolder = setup.gameFolder;
    std::fprintf(
        stderr,
        "  effects: Reel %d Button %d CoinNote %d MeterTriac %d Bounce %d volume %d mask %d style %d | "
        "%sDefaultSounds\\ (%s)\n",
        fx.reelEffects, fx.buttonEffects, fx.coinNoteEffects, fx.meterTriacEffects, fx.reelBounce,
        fx.sm ? fx.sm->fxVolume : 127, fx.mask, fx.cabinetStyle, fx.soundFolder.c_str(),
        fx.samplePath("CoinIn.wav").c_str());
}
