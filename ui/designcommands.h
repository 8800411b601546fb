#pragma once
// Pieces of the layout edit commands that the designer panel's drops share with the main
// window's menus (mainwindow_editmenus.cpp).
#include "layout/rectags.h"

#include <array>
#include <cstdint>
#include <vector>

class Cabinet;

namespace designcommands {

// A Lamp record made a segment of a dropped digit: its lamp list only that lamp, red on a dark
// red off colour, drawn as an LED without an outline.
void initDigitSegmentLamp(tamb::RecTags& t, int lamp);
// A dropped lamp put in one column (0 to 4) of a reel's fifteen lamp slots (three rows of five,
// negative = empty): the column's first empty slot takes it and every other slot holding it is
// emptied. A column that already holds it above its first empty slot only sets changed; a full
// column takes nothing.
bool assignReelLampColumn(std::array<int, 15>& slots, int column, int lamp, bool& changed);

} // namespace designcommands

// The refresh of any Cabinet after an edit of its records: ids, layout, renderers, index and a
// repaint, then the highlight of record highlightIndex (when 0 or more) and the selection hook
// (when notifySelection is set).
void refreshCabinetAfterEdit(Cabinet* cabinet, int highlightIndex, bool notifySelection);
// The same refresh with the selection kept exactly as it was, and the components hook told;
// the layout is not marked edited.
void refreshKeepingSelection(Cabinet* cabinet);

class QImage;
class QRect;
// The inner rectangle of a border around outer (relative to its top-left): a probe grown from
// the centre until each side meets a member's edge or the outer edge, in at most 100000 rounds.
QRect borderInnerRect(const QRect& outer, const std::vector<QRect>& members);
// A border picture, clear but for `thickness` one-pixel outlines: on the picture's edge (kind
// bit 0, outer colour) and on the inner rectangle's edge and outward (kind bit 1, inner colour).
QImage borderImage(int width, int height, int kind, int thickness, std::uint32_t outerColour,
                   std::uint32_t innerColour, const QRect& inner);

namespace dfm {
class Form;
}
class QString;

// Index, among the radio buttons inside a form's control (in creation order), of the last one
// checked; 0 when none is or the control is missing.
int formRadioIndex(const dfm::Form& form, const QString& control);
// A form's line edit read as a decimal whole number; 0 when it is not one or is missing.
int formEditInt(const dfm::Form& form, const QString& control);
class QWidget;
// A form whose window deletes itself when closed and frees the form with it; null, with nothing
// left behind, when the form's window cannot be built.
dfm::Form* newSelfClosingForm(const QString& className, QWidget* parent);
