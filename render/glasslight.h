#pragma once
// Glass lighting of the system's own layouts: the printed front glass, dimmed where it is not
// lit, brightened where lamps shine through its openings. Set-up checks and decodes the glass
// pictures into domains (openings) and precomputes every lamp's footprint; render lights a
// picture from lamp levels on the worker pool. Owned by value by the cabinet.
#include "render/core/glowpool.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace glow {

// The glass pictures and their options as the caller hands them to build.
struct GlassInputs {
    QImage art;
    QImage lastBlack;
    // true: an opening is a last-black pixel with alpha below 128; false: with red 128 or more.
    bool lastBlackByAlpha = false;
    QImage openingMap;
    bool front = false;
    QImage coverageMap;
    std::vector<std::int32_t> filteredDomains;
    std::vector<std::int32_t> blindDomains;
    double responseExposure = 1.0;
};

// One lamp light as the caller describes it; position and spread in art pixels.
struct Lamp {
    std::int32_t number = -1;
    double x = 0, y = 0;
    double brightness = 1.0;
    double spread = 40.0;
    double fill = 0.15;
    QRgb colour = 0xFFFFF4E0u;
    // 0 or less: the domain under or nearest to the lamp.
    std::int32_t domain = 0;
    // Ink of a filtered domain: 0 both, 1 red only, 2 green only.
    std::int32_t filter = 0;
};

// A lamp as stored, with its resolved domain and its weights over that domain.
struct LampLight : Lamp {
    std::int32_t resolvedDomain = 0;
    std::int32_t filteredIndex = -1;
    QRect footprintRect;
    std::vector<float> footprint;
};

// A domain lit through two inks of the coverage map.
struct FilteredDomain {
    std::int32_t id = 0;
    QRect rect;
    std::vector<std::uint8_t> redCoverage;
    std::vector<std::uint8_t> greenCoverage;
    // Red-ink and green-ink light per pixel (six floats); zero between renders.
    mutable std::vector<float> light;
};

// One unit of the lighting pass: up to 16 rows of one domain.
struct Band {
    std::int32_t domain = 0;
    std::int32_t filtered = -1;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
};

class Lighting {
public:
    Lighting() = default;

    // Checks the inputs, decodes the domains, scales the art, builds the base picture and
    // recomputes every lamp's footprint. False with the first problem in error.
    bool build(const GlassInputs& inputs, double scale, double offLevel, QString* error);
    void setLevel(double offLevel);
    void setPrintLevel(double printLevel);
    int addLamp(const Lamp& lamp);
    int addLamp(std::int32_t number, double x, double y, double brightness, double spread, double fill,
                QRgb colour, std::int32_t domain, std::int32_t filter);
    void setLamp(int index, const Lamp& lamp);

    using LevelFunction = std::function<double(int)>;
    // Lights the glass into out (made width x height, ARGB32 premultiplied when front, else
    // RGB32). An empty lampLevel lights every lamp fully. Only one thread renders at a time.
    void render(const LevelFunction& lampLevel, QImage& out) const;
    void render(const LevelFunction& lampLevel, QImage& out, WorkerPool& pool) const;

    std::int32_t width = 0, height = 0;
    std::int32_t artWidth = 0, artHeight = 0;
    std::int32_t maxDomain = 0;
    std::int32_t domainCount = 0;
    double scale = 1.0;
    double offLevel = 0.6;
    double printLevel = -1.0;
    double responseExposure = 1.0;
    bool hasOpeningMap = false, front = false;
    std::vector<std::int32_t> artDomains;
    std::vector<std::int32_t> domains;
    std::vector<QRect> domainRects;
    QImage lit;
    QImage base;
    std::vector<FilteredDomain> filtered;
    std::vector<std::int32_t> filteredIndex;
    std::vector<std::uint8_t> blind;
    std::vector<LampLight> lamps;

private:
    bool decodeDomains(const GlassInputs& in, QString* error);
    bool buildFiltered(const GlassInputs& in, QString* error);
    void computeFootprint(LampLight& lamp) const;
    // The lamp's footprint was made for the glass as it now stands (not left over from a
    // failed build or edited by hand out of shape).
    bool footprintMatches(const LampLight& lamp) const;
    void lightOrdinary(const Band& band) const;
    void lightFiltered(const Band& band) const;

    // Render scratch, reused from render to render.
    mutable std::vector<float> levels_;
    mutable std::vector<std::vector<int>> domainLamps_;
    mutable std::vector<std::vector<int>> filteredLamps_;
    mutable std::vector<int> dirtyDomains_;
    mutable std::vector<int> dirtyFiltered_;
    mutable std::vector<Band> bands_;
    mutable uchar* outBits_ = nullptr;
    mutable qsizetype outStride_ = 0;
};

// Moves each lamp's shown level toward its target (0 when target is empty) over dt seconds,
// faster when rising; numbers is sorted and left without repeats.
void smoothLevels(std::map<int, float>& shown, std::vector<int>& numbers,
                  const std::function<float(int)>& target, double dt);
inline void warmLamps(std::map<int, float>& shown, std::vector<int>& numbers,
                      const std::function<float(int)>& target, double dt)
{
    smoothLevels(shown, numbers, target, dt);
}

} // namespace glow
