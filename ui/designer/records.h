#pragma once
// Record operations of the layout designer that the main window and the editors lean on.
#include "layout/rectags.h"

#include <QDir>
#include <QRect>
#include <QString>

namespace designer {

// The Lamp made for one lamp when blended lamp pictures are unpacked into separate Lamps: at the
// rectangle, numbered and driven by the lamp, drawn as a blended graphic without outline, an LED
// lamp when the source is one. Fills out and returns it.
tamb::RecTags& unpackedLampRecord(tamb::RecTags& out, const QRect& rect, int lamp,
                                  const tamb::RecTags& source);

// base.extension, or the first base_N.extension (N = 2, 3, ...) that the folder has no file of.
// Nothing is created or reserved.
QString uniqueFileName(const QDir& folder, const QString& base, const QString& extension);

} // namespace designer
