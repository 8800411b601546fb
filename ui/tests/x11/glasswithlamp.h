#pragma once
// The layout the lamp tools' screen tests open: a 200 x 100 glass (its Background a plain
// picture) with one graphic lamp of 40 x 40 at (80, 30), dark when off and red when lit.
#include "ui/tests/layoutfixture.h"

#include "render/recimages.h"

inline tamb::Layout glassWithRedLamp()
{
    tamb::Layout layout;
    layout.makeBlank(200, 100, 0x101010);
    tamb::RecTags bg;
    EXPECT_TRUE(layout.records[0].decode(bg));
    QImage glass(200, 100, QImage::Format_RGB32);
    glass.fill(0xFF305070u);
    tamb::setTag(bg.typeTags, 3, imageToBmpBytes(glass));
    layout.records[0] = layouttest::recordOf(bg);
    tamb::RecTags lamp;
    EXPECT_TRUE(rigtest::lampRecord(1, 80, 30, 40, 40).decode(lamp));
    tamb::setTagByte(lamp.typeTags, 7, 1);
    QImage off(40, 40, QImage::Format_ARGB32), on(40, 40, QImage::Format_ARGB32);
    off.fill(0xFF202020u);
    on.fill(0xFFFF0000u);
    tamb::setImage(lamp, 1, off, true);
    tamb::setImage(lamp, 2, on, true);
    layout.records.push_back(layouttest::recordOf(lamp));
    return layout;
}
