// The lamp export window's batch tools over every picture lamp of the current screen: pictures
// cut from the layout background, one picture masked by another's outline, the pictures painted
// into the background, and the lamps made plain picture lamps.
#include "editors/lamp/lampexport.h"

#include "forms/form.h"

namespace {

constexpr int kBatchLampSlots = 12;

// The RGB of the bottom-left pixel, the colour a picture marks its see-through area with.
std::uint32_t batchKeyColour(const Img32& b)
{
    return b.pixels[static_cast<std::size_t>(b.height - 1) * b.width] & 0x00FFFFFFu;
}

// Every pixel opaque, then those of the key colour fully transparent.
void batchKeyOpaque(Img32& b)
{
    if (b.isEmpty())
        return;
    const std::uint32_t key = batchKeyColour(b);
    for (std::uint32_t& p : b.pixels)
        p = (p & 0x00FFFFFFu) == key ? p & 0x00FFFFFFu : p | 0xFF000000u;
}

bool batchHasHole(const Img32& b)
{
    for (std::uint32_t p : b.pixels)
        if ((p >> 24) == 0)
            return true;
    return false;
}

} // namespace

void LampExport::extractBackground()
{
    if (!isBuilt())
        return;
    const int slot = index("ExtractType");
    if (slot < 1 || slot > kStates)
        return;
    int n = 0;
    for (Lamp& l : lamps()) {
        const QImage picture = host.backgroundImageOf ? host.backgroundImageOf(l.info.bounds) : QImage();
        if (picture.isNull())
            continue;
        host.setImage(l.tags, slot, picture);
        if (layoutrec::storeRecord(host, l.index, l.tags))
            ++n;
    }
    changed(false);
    if (n >= 1) {
        inform(QStringLiteral("%1 Images extracted").arg(n));
        edited();
    }
}

void LampExport::maskImages()
{
    if (!isBuilt())
        return;
    const int d = index("MaskType");
    if (d < 1 || d > kStates)
        return;
    // The Off picture is masked by On1's outline, every On picture by the Off one.
    const int source = d == 1 ? 2 : 1;
    int n = 0;
    for (Lamp& l : lamps()) {
        const bool t = l.info.transparent;
        devtool::Bmp32 m = layoutrec::pictureToBmp(host.image(l.tags, source), t);
        m.drawMode = 1;
        if (m.isEmpty())
            continue;
        const std::uint32_t k = batchKeyColour(m);
        for (std::uint32_t& p : m.pixels)
            p = (p & 0x00FFFFFFu) == k ? k | 0xFF000000u : p & 0x00FFFFFFu;
        devtool::Bmp32 a = layoutrec::pictureToBmp(host.image(l.tags, d), t);
        m.drawAt(a, 0, 0);
        if (t) {
            batchKeyOpaque(a);
            devtool::Bmp32 p = layoutrec::pictureToBmp(host.image(l.tags, source), t);
            batchKeyOpaque(p);
            host.setImage(l.tags, source, devtool::toQImage(p));
        }
        host.setImage(l.tags, d, devtool::toQImage(a));
        if (layoutrec::storeRecord(host, l.index, l.tags))
            ++n;
    }
    changed(false);
    if (n >= 1)
        edited();
}

void LampExport::copyToBackground()
{
    if (!isBuilt())
        return;
    const int slot = index("CopyType");
    if (slot < 1 || slot > kStates)
        return;
    devtool::Bmp32 bg = devtool::fromQImage(host.backgroundPicture ? host.backgroundPicture() : QImage());
    int ox = 0, oy = 0;
    const std::vector<tamb::LayoutRecord>& records = host.records();
    for (int i : layoutrec::groupRecordIndices(host)) {
        const tamb::LayoutRecord& r = records[static_cast<std::size_t>(i)];
        if (r.type != 1)
            continue;
        tamb::RecTags tags;
        if (r.decode(tags)) {
            ox = tamb::tagInt(tags.typeTags, 10, 0);
            oy = tamb::tagInt(tags.typeTags, 11, 0);
        }
        break;
    }
    int n = 0;
    for (const Lamp& l : lamps()) {
        const bool t = l.info.transparent;
        devtool::Bmp32 p = devtool::fromQImage(host.image(l.tags, slot));
        if (t && !p.isEmpty() && !batchHasHole(p)) {
            const std::uint32_t key = batchKeyColour(p);
            for (std::uint32_t& px : p.pixels)
                if ((px & 0x00FFFFFFu) == key)
                    px &= 0x00FFFFFFu;
        }
        p.drawMode = t ? 1 : 0;
        p.drawAt(bg, l.info.x - ox, l.info.y - oy);
        ++n;
    }
    if (n > 0) {
        if (host.setBackgroundPicture)
            host.setBackgroundPicture(devtool::toQImage(bg));
        edited();
    }
    changed(false);
}

void LampExport::setToGraphic()
{
    if (!isBuilt())
        return;
    const bool rectangle = checked("Rectangle");
    const bool noOutline = checked("NoOutLine");
    const bool transparent = checked("Transparent");
    const bool clearText = checked("ClearText");
    const bool clearUnused = checked("ClearUnused");
    static constexpr int kTextTags[] = {38, 39, 40, 41, 82, 83, 84, 85, 27, 28, 31, 32};
    for (Lamp& l : lamps()) {
        if (rectangle)
            host.setLampFlags(l.tags, 0);
        tamb::setTagByte(l.tags.typeTags, 7, 1);
        if (noOutline)
            tamb::setTagByte(l.tags.typeTags, 8, 0);
        if (transparent)
            host.setTransparent(l.tags, true);
        if (clearText) {
            // An empty caption in both of its forms: a count of zero.
            for (int tag : {63, 40})
                if (tamb::findTag(l.tags.base, tag))
                    tamb::setTag(l.tags.base, tag, tamb::Bytes(4, 0));
            for (int tag : kTextTags)
                tamb::removeTag(l.tags.typeTags, tag);
        }
        if (clearUnused) {
            std::vector<int> slots = host.lampSlots(l.tags, kBatchLampSlots);
            slots.resize(kBatchLampSlots, -2);
            // The on picture and the mask of every slot of the first two pages without a number.
            for (int i = 0; i < 8; ++i)
                if (slots[static_cast<std::size_t>(i)] < 0) {
                    host.setImage(l.tags, i + 2, QImage());
                    host.setImage(l.tags, i + 17, QImage());
                }
        }
        layoutrec::storeRecord(host, l.index, l.tags);
    }
    changed(false);
    if (host.refreshProperties)
        host.refreshProperties();
    edited();
}
