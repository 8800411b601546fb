#pragma once
// The record of callbacks through which the main window lends a tool window the component
// records of the main cabinet's layout, and the small helpers the tools build on it. The host
// holds no state of its own; the records are edited in place, without undo. GUI thread only.
#include "editors/bmp32.h"
#include "layout/rectags.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

namespace layoutrec {

struct Host {
    // The layout's record list itself: tools append, replace and erase records in it.
    std::function<std::vector<tamb::LayoutRecord>&()> records;
    // The cabinet's current group (screen), compared with a record's base tag 61.
    std::function<int()> currentGroup;
    // The picture in image slot n of a lamp, button or prism lamp record; null when absent.
    std::function<QImage(const tamb::RecTags&, int slot)> image;
    // Stores the picture in slot n with its alpha; a null picture removes the slot.
    std::function<void(tamb::RecTags&, int slot, const QImage&)> setImage;
    // The record's n lamp numbers, -2 for an unassigned slot.
    std::function<std::vector<int>(const tamb::RecTags&, int n)> lampSlots;
    std::function<void(tamb::RecTags&, const std::vector<int>&)> setLampSlots;
    // The transparency flag (type tag 9), the stored pictures keyed again when it changes.
    std::function<void(tamb::RecTags&, bool)> setTransparent;
    // The lamp's shape (type tag 10) with the tags that go with it: setLampFlags below.
    std::function<void(tamb::RecTags&, int value)> setLampFlags;
    // The cabinet takes over the edited records; true empties its selection, false keeps it.
    std::function<void(bool clearSelection)> layoutChanged;
    // Marks the layout edited (unsaved).
    std::function<void()> markEdited;
    // The properties window, when shown, follows the selection again.
    std::function<void()> refreshProperties;
    // The run-time id of records()[index], ids given first to every record still without one;
    // ids travel with their records through erases and replacements.
    std::function<std::uint32_t(int index)> recordId;
};

// A lamp record as the tools read it.
struct LampInfo {
    std::int32_t x = 0, y = 0, width = 0, height = 0; // base tags 1, 2, 4 and 3
    QRect bounds;
    std::int32_t number = 0;   // base tag 5
    std::int32_t assigned = 0; // base tag 28, the assigned lamp slots
    bool graphic = false;      // type tag 7
    bool transparent = false;  // type tag 9
};

// Re-encodes tags into records()[index], keeping its run-time id and flags. False, the record
// unchanged, for an index outside the list or tags that would not encode back to themselves.
bool storeRecord(Host& host, int index, const tamb::RecTags& tags);
// Indices, ascending, of the records of the current group (0 without the member), screen
// headers left out.
std::vector<int> groupRecordIndices(Host& host);
LampInfo lampInfo(const tamb::LayoutRecord& record, const tamb::RecTags& tags);
// The picture as a bitmap; with transparent, and only when no pixel is fully transparent yet,
// every pixel of the bottom-left pixel's colour gets alpha 0.
devtool::Bmp32 pictureToBmp(const QImage& picture, bool transparent);

// The shape setter: nothing when type tag 10 already holds value; else the offsets (33, 34) go,
// tag 10 takes the value (removed for 0) with base tag 62 = 1 for the outlined shapes 1, 3, 5, 7
// and 17, and shape 7 sets tag 14 = 50 and tag 11 = 10 while every other shape drops tag 14.
void setLampFlags(tamb::RecTags& tags, int value);

} // namespace layoutrec
