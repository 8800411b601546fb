#pragma once
// Turning one kind of component record into another (lamps, LEDs, prism lamps, buttons and check
// boxes), and carrying chosen parts of one record onto another: the pieces the designer's
// Convert, Copy and Apply commands and the drop of one component onto another are built from.
// Pictures are decoded, so these run on the GUI thread.
#include "layout/rectags.h"

#include <QImage>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace designer {

// A new record of the type at the source's place, size and number, with the type's count of
// unassigned lamp slots and its starting values (a check box invisible and working as a button
// with the source's number; an RGB LED not multiplexed; a prism lamp with red, blue and black
// starting pictures).
tamb::RecTags makeRecordFrom(int type, const tamb::RecTags& source);

// Each converter fills out from in and returns true, or returns false when in is of a kind it
// does not convert (out is then meaningless).
bool lampLedConverter(const tamb::RecTags& in, tamb::RecTags& out);
bool lampToPrismConverter(const tamb::RecTags& in, tamb::RecTags& out);
bool buttonCheckboxConverter(const tamb::RecTags& in, tamb::RecTags& out);
bool buttonToLamp(const tamb::RecTags& in, tamb::RecTags& out);
// LED to RGB LED (multiplexed or on one colour channel's lamp) and back.
bool ledRgbConverter(const tamb::RecTags& in, tamb::RecTags& out, bool mux);

// Button to lamp and lamp to button. A graphic lamp's pictures are drawn over the renderings of
// the component as shown, kept by record index beforehand; the record being converted names its
// rendering, so a target that fails to decode cannot shift later renderings onto other lamps.
struct ButtonLampConverter {
    std::map<int, QImage> renderings;
    bool operator()(int record, const tamb::RecTags& in, tamb::RecTags& out) const;
};

// Colour slots: a colour, or nothing for a slot the record's type has no colour in.
std::optional<std::uint32_t> colourSlot(const tamb::RecTags& record, int slot);
// Writes a slot's colour; a colour equal to the slot's default removes the tag instead. A slot
// the type has no colour in is left alone.
void setColourSlot(tamb::RecTags& record, int slot, std::uint32_t colour);
// The target list takes the source list's value of the tag, or loses the tag when the source
// has none.
void copyTag(tamb::TagList& target, const tamb::TagList& source, int tag);

// Parts values of the Copy menu: one bit per part; with kPartsPicture set, the low bits name one
// image slot (1 off image, 2 to 5 on images, 17 to 20 masks, 29 every mask).
constexpr int kPartsText = 1, kPartsFont = 2, kPartsSize = 4, kPartsShape = 8, kPartsAngle = 16,
              kPartsAll = 31, kPartsColours = 32, kPartsOffColour = 64, kPartsOnColour = 128,
              kPartsBackColour = 256, kPartsPosition = 512, kPartsPicture = 1024;
// Carries the parts of source onto target.
void applyPartsFrom(tamb::RecTags& target, const tamb::RecTags& source, int parts);

} // namespace designer
