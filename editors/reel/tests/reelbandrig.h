#pragma once
// A Reel Editor over a layout of the test's own reel records, shown offscreen, for the tests of the
// band transforms, the size tool and the decorations: bands whose pixels tell their row and
// column, the popup items and the scripted commands.
#include "editors/reel/reeleditorimpl.h"
#include "layout/layout.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <optional>

namespace reelrig {

// A Reel record of the given component width; with a picture, that is its stored band.
inline tamb::LayoutRecord reelRecord(int number, int count, const Img32* picture = nullptr, int width = 80)
{
    tamb::RecTags t = tamb::RecTags::make(toolreel::kReelType, 0, 0, width, 100, number);
    tamb::setTagInt(t.typeTags, 4, count);
    if (picture) {
        const std::vector<std::uint8_t> bytes = toolreel::encodeBmp(*picture);
        tamb::setTag(t.typeTags, static_cast<std::uint8_t>(toolreel::pictureTag(toolreel::kReelType)),
                     tamb::Bytes(bytes.begin(), bytes.end()));
    }
    return tamb::encodeRecord(t).value_or(tamb::LayoutRecord{});
}

// Opaque pixels holding their row in the low 16 bits and their column (below 128) above it; none
// is black, white or transparent.
inline Img32 rowPicture(int w, int h)
{
    Img32 p;
    p.setSize(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.pixel(x, y) = 0xFF800000u | static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y);
    return p;
}

inline int rowOf(std::uint32_t pixel)
{
    return static_cast<int>(pixel & 0xFFFFu);
}

inline int columnOf(std::uint32_t pixel)
{
    return static_cast<int>(pixel >> 16 & 0x7Fu);
}

struct BandRig {
    tamb::Layout layout;
    std::optional<toolreel::ReelEditor> editor;

    explicit BandRig(std::vector<tamb::LayoutRecord> records)
    {
        layout.records = std::move(records);
        std::uint32_t serial = 1;
        for (tamb::LayoutRecord& r : layout.records)
            r.id = serial++;
        toolreel::ReelEditor::Host h;
        h.layout = [this] { return &layout; };
        editor.emplace(nullptr, std::move(h));
        editor->show();
    }
    toolreel::ReelEditor::Impl& d() { return editor->impl(); }
    toolreel::ReelEntry& reel(int i) { return *d().reels.at(static_cast<std::size_t>(i)); }
    // The answer of a command without its state dump.
    QString answer(const QString& command)
    {
        return editor->test(command).section(QStringLiteral(" || "), 0, 0);
    }
    bool applyOn()
    {
        const QWidget* w = editor->impl().control(QStringLiteral("Apply"));
        return w && w->isEnabled();
    }
};

} // namespace reelrig
