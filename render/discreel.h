#pragma once
// Renderer of a disc reel: a round picture turning about its centre with up to two rings of lamp
// segments lit from behind, an overlay and a front picture. Plain record held by the cabinet
// through a shared pointer; GUI thread only.
#include "layout/layouttypes.h"
#include "render/core/img32.h"

#include <array>
#include <cstdint>
#include <vector>

struct DiscReelDraw {
    // One lamp segment: its place in the lamp layer and three frames stacked (unlit, primary
    // lamp lit, secondary lamp lit).
    struct Glyph {
        bool present = false;
        std::int32_t x = 0, y = 0, w = 0, h = 0;
        Img32 image; // w x 3h
    };

    bool ready = false;
    std::int32_t width = 0, height = 0;
    std::int32_t steps = 96;
    std::int32_t lampStops = 12; // D: lamps per ring
    std::int32_t offsetDeg = 0;
    std::int32_t lampOffset = 0; // degrees: where the first lamp segment starts
    bool reversed = false;
    bool lampsShown = false;
    std::array<std::int32_t, 64> lampNumber{};
    Img32 disc;
    std::vector<Img32> stepFrames;
    bool smoothActive = false;
    std::int32_t smoothPosition = 0;
    Img32 smoothFrame;
    std::uint32_t lampOffColour = 0;
    Img32 lampLayer;
    std::array<Glyph, 32> glyph;
    std::array<std::int32_t, 32> slotLit{}; // bit 1 primary lit, bit 2 secondary lit
    std::array<std::int32_t, 64> shownLevel{};
    Img32 overlay;
    Img32 front;
    Img32 output;

    bool setup(const tamb::LayoutReelVariant& entry);
    void setSmoothPosition(int position, float fraction);
    const Img32& image(int position);
    // The Cabinet's names.
    void setFineAngle(int position, float fraction) { setSmoothPosition(position, fraction); }
    const Img32& frameAt(int position) { return image(position); }

    // The disc turned by `degrees` clockwise, as a width x height image.
    Img32 turned(double degrees) const;
    void drawGlyphFrame(int slot, int frame, int amount);

private:
    void buildRing(int ring, int outer, int inner, int halfSize, const Img32& primary, const Img32& secondary,
                   bool gap);
    void storeGlyph(int slot, int frame, const Img32& canvas);
};

// Lights or darkens lamp `index` (0..63) of a disc reel at `level`.
void setReelLamp(DiscReelDraw& reel, int index, bool on, int level);
