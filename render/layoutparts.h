#pragma once
// The renderers' input records filled from the layout document's typed entries.
#include "layout/layouttypes.h"
#include "render/partinputs.h"

PartCommon partCommonFrom(const tamb::CommonProps& common);
BitmapPart partFrom(const tamb::LayoutBitmap& e);
BorderPart partFrom(const tamb::LayoutBorder& e);
FramePart partFrom(const tamb::LayoutFrame& e);
CheckboxPart partFrom(const tamb::LayoutCheckbox& e);
LabelPart partFrom(const tamb::LayoutLabel& e);
ButtonPart partFrom(const tamb::LayoutButton& e);
