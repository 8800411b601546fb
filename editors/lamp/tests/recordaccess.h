#pragma once
// The record side of a layout host over a test's own records: what the lamp export window and
// the lamp wizard read and write of records, as the main window's host does it.
#include "editors/layoutrec.h"
#include "render/recimages.h"

#include <vector>

namespace lamptest {

inline void recordAccess(layoutrec::Host& h, std::vector<tamb::LayoutRecord>& records, const int& group)
{
    h.records = [&records]() -> std::vector<tamb::LayoutRecord>& { return records; };
    h.currentGroup = [&group] { return group; };
    h.image = [](const tamb::RecTags& t, int slot) { return tamb::image(t, slot); };
    h.setImage = [](tamb::RecTags& t, int slot, const QImage& p) { tamb::setImage(t, slot, p, true); };
    h.lampSlots = [](const tamb::RecTags& t, int n) { return t.lampSlots(n); };
    h.setLampSlots = [](tamb::RecTags& t, const std::vector<int>& s) { t.setLampSlots(s); };
}

} // namespace lamptest
