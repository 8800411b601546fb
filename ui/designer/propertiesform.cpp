/*
 * Loads the property window from its form text and answers two fixed questions about it: which
 * handler names its controls raise, and which tab shows a given component type.
 * buildPropertiesForm has to register the embedded resource before it creates the form, because
 * the text is looked up by name. The two lookups keep no state and can be called before a window
 * exists.
 */
#include "ui/designer/propertiesform.h"

#include "forms/form.h"

// The form text lives in this static library; the resource must be registered by name.
static void initDesignerResources()
{
    // The macro declares an outside function at the place where it is used, so it has to stand in
    // a function at global scope. Moved into namespace designer, it would refer to designer's own
    // symbol and fail to link.
    Q_INIT_RESOURCE(designer);
}

namespace designer {

std::unique_ptr<dfm::Form> buildPropertiesForm(QWidget* parent)
{
    // Must come before the form is made: the constructor is handed only the name of the text, and
    // that text lives in the resource registered here.
    initDesignerResources();
    // make_unique never returns null, so a caller tests the window inside the form, not this
    // pointer, to learn whether the build worked.
    return std::make_unique<dfm::Form>(QStringLiteral("TPROPERTIESFORM"), parent, false);
}

// Positions are part of the contract: index 0 is LampNumberChange and index 80 is RotateClick.
// Inserting a name in the middle shifts those after it.
const std::array<const char*, 81>& generalHandlerNames()
{
    // With the size fixed at 81, one name too many does not compile, but one too few does and
    // leaves a null pointer in the last place. Change the size here and in the header together
    // with the list.
    static const std::array<const char*, 81> names = {
        "LampNumberChange",
        "LampEditChange",
        "LampShapeChange",
        "LampCheckBoxClick",
        "OffChange",
        "PageClick",
        "TextTabChange",
        "ButtonEditChange",
        "ButtonCheckboxClick",
        "ButtonShapeChange",
        "ButtonOffChange",
        "ReelEditChange",
        "ReelCheckBoxClick",
        "ReelOffColour2Change",
        "LampReverseClick",
        "DiscEditChange",
        "DiscReelCheckBoxClick",
        "BandReelEditChange",
        "BandReelCheckBoxClick",
        "FlipReelEditChange",
        "FlipReelCheckboxClick",
        "SegmentEditChange",
        "SegmentClick",
        "SegmentStyleChange",
        "FillClick",
        "ClearClick",
        "AlphaEditChange",
        "AlphaReversedClick",
        "BFMDigitEditChange",
        "BFMReversedClick",
        "AlphaNewChange",
        "AlphaNewCheckboxClick",
        "CharsetClick",
        "DotMatrixSizeChange",
        "ProconnSizeChange",
        "ACEEditChange",
        "AceFlipClick",
        "DotAlphaSizeChange",
        "EpochAlphaSizeChange",
        "MatrixAlphaSizeChange",
        "BFMEditChange",
        "IGTVFDChange",
        "EpochMatrixSizeChange",
        "PlasmaSizeChange",
        "BFMColourLedSizeChange",
        "LEDEditChange",
        "LEDComboChange",
        "LEDLedClick",
        "RGBLedNbrChange",
        "RGBComboBoxChange",
        "RGBMuxLedClick",
        "CheckboxEditChange",
        "FrameChange",
        "BorderBorderEditChange",
        "BorderClick",
        "LabelTransparentClick",
        "BitmapCheckBoxClick",
        "StretchFilterClick",
        "VideoEditChange",
        "MaygayVideoQualityChange",
        "MaygayVideoVerticalClick",
        "BFMVideoSizeClick",
        "BFMVideoEditChange",
        "RBChange",
        "PrismStyleClick",
        "PrismSpacingChange",
        "LightSourceIntensityChange",
        "BGTransparentClick",
        "TransparencyTypeChange",
        "BackgroundEditChange",
        "ShowAlphaClick",
        "BlockEditChange",
        "SSCheckboxClick",
        "DigitsChange",
        "SSBFillClick",
        "SSBClearClick",
        "SegmentBlockStyleChange",
        "LampNumChange",
        "LampValueChanged",
        "ClearAllButtonClick",
        "RotateClick",
    };
    return names;
}

// The returned names are object names of tabs in the form text, so renaming a tab there means
// changing its case here.
QString propertyPageOf(int type)
{
    // Two types share a code name but not a page (the Epoch alpha and the ACE video), and the
    // Astra and Maygay matrices use the dot matrix page.
    switch (type) {
    case 1: return QStringLiteral("Background");
    case 3: return QStringLiteral("Reel");
    case 4: return QStringLiteral("Lamp");
    case 5: return QStringLiteral("Button");
    case 6: return QStringLiteral("DiscReel");
    case 7: return QStringLiteral("Alpha");
    case 8: return QStringLiteral("BandReel");
    case 9: return QStringLiteral("Frame");
    case 10: return QStringLiteral("Label");
    case 11: return QStringLiteral("Bitmap");
    case 12: return QStringLiteral("BFMAlpha");
    // Types 13, 44 and 46 share one tab, so a tab name cannot be turned back into a single type.
    case 13:
    case 44:
    case 46: return QStringLiteral("DotMatrix");
    case 14: return QStringLiteral("SevenSegment");
    case 15: return QStringLiteral("Video");
    case 16: return QStringLiteral("AceMatrix");
    case 17: return QStringLiteral("ProconnMatrix");
    case 18: return QStringLiteral("LED");
    case 19: return QStringLiteral("DotAlpha");
    case 20: return QStringLiteral("CheckBox");
    case 21: return QStringLiteral("BFMLed");
    case 22: return QStringLiteral("EpochAlpha");
    case 25: return QStringLiteral("AlphaNew");
    case 26: return QStringLiteral("MatrixAlpha");
    case 27: return QStringLiteral("Border");
    case 28: return QStringLiteral("SevenSegBlock");
    case 31: return QStringLiteral("BFMVideo");
    case 32: return QStringLiteral("IGTvfd");
    case 33: return QStringLiteral("ACEVideo");
    case 34: return QStringLiteral("EpochMatrix");
    case 35: return QStringLiteral("Plasma");
    case 36: return QStringLiteral("BFMColourLed");
    case 38: return QStringLiteral("RGBLED");
    case 39: return QStringLiteral("ReelBonusReel");
    case 40: return QStringLiteral("MaygayVideo");
    case 41: return QStringLiteral("PrismLamp");
    case 43: return QStringLiteral("LightSource");
    case 45: return QStringLiteral("FlipReel");
    // Gaps in the numbering, such as 2, 23 or 42, land here. The result is the word None, not an
    // empty string, so callers compare against that word.
    default: return QStringLiteral("None");
    }
}

} // namespace designer
