#pragma once
// The texts of scripted runs: the state save and the pictures at exact deterministic ticks, the
// views of those pictures, the wall-clock picture and its lit-glass series. Free of Qt so that
// every rule of the texts is tested on its own; the Cabinet acts on what they say.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scriptedrun {

struct TickedPath {
    std::string path;
    std::int64_t tick = 0;
};

// "path@tick": the first '@' splits; without one the whole text is the path for tick 0.
TickedPath parseSave(std::string_view text);
// "path@tick;path@tick": empty entries skipped; each entry's last '@' splits.
std::vector<TickedPath> parseShots(std::string_view text);
// "view;view": empty entries kept in their place.
std::vector<std::string> parseViews(std::string_view text);

struct ShotView {
    // Empty or "1:1": the layout at its own size.
    bool layoutSize = true;
    int width = 0, height = 0;
    bool touch = false, noBackground = false, clip = false;
    double zoom = 1.0, shiftX = 0.0, shiftY = 0.0;
};
// "800x600,touch,nobg,z2:0.1:0,clip" with blanks around it trimmed.
ShotView parseView(std::string_view text);

struct PictureShot {
    std::string path;
    double delaySeconds = 0.0; // 0: no picture
};
// "path,seconds": the last ',' splits when it stands after the first character.
PictureShot parsePictureShot(std::string_view text);

struct Series {
    int count = 0;
    bool hasRect = false;
    int x = 0, y = 0, w = 0, h = 0;
};
// "count[,x,y,w,h]".
Series parseSeries(std::string_view text);
// The shot path without a final ".png" (any case).
std::string seriesBase(const std::string& path);

// A leading decimal number as strtoll/strtod read it; 0 without one.
std::int64_t leadingInt(std::string_view text);
double leadingDouble(std::string_view text);

} // namespace scriptedrun
