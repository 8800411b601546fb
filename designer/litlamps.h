#pragma once
// The lamps lit on the machine right now, as lamp-name learning and the panel's live display
// read them: the 640 ordinary lamp numbers and the few numbers above them that the machine has.
// The panel owns one and gives it the machine's queries; free of Qt.
#include <cstdint>
#include <functional>
#include <vector>

namespace placement {

struct LitLamps {
    // Numbers below this are always asked; above it only those extraExists finds.
    static constexpr int kPlainLamps = 640;
    static constexpr int kLastExtra = 65535;

    std::function<int(int lamp)> level;
    // True with a non-zero value for a lit lamp carried by a reel's colour lights.
    std::function<bool(int lamp, uint32_t& value)> reelLamp;
    std::function<bool(int lamp)> extraExists;
    std::vector<int> extra;
    bool extraKnown = false;

    std::vector<int> litNow();
    // Found with one pass over 640..65535 on first use after the game was set.
    const std::vector<int>& extraLamps();
    // A new game: its extra lamps are found afresh.
    void forget();
};

} // namespace placement
