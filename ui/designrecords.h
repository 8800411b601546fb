#pragma once
// Record types and type tags that the design commands look at, by the numbers the layout's
// records carry, and the small helpers those commands share. Files name what they use with
// using-declarations, which may repeat when the files share a batch of the build.
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"

#include <QImage>

namespace designrec {

constexpr int kReel = 3, kLamp = 4, kButton = 5, kDiscReel = 6, kLed = 18, kCheckbox = 20, kBorder = 27,
              kBlock = 29, kRgbLed = 38;
constexpr int kTagGraphic = 7, kTagNoOutline = 8, kTagTransparent = 9, kTagBlend = 23;

inline bool typeFlag(const tamb::RecTags& t, int tag)
{
    return tamb::tagInt(t.typeTags, tag, 0) != 0;
}

// Tells the window that stored records changed, so that closing asks first.
inline void markEdited(Cabinet* c)
{
    if (c && c->layoutEditedHook)
        c->layoutEditedHook();
}

inline QImage argbOf(const QImage& picture)
{
    return picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_ARGB32);
}

} // namespace designrec
