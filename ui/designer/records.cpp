/*
 * Builds a one-lamp record from scratch, taking over only tag 36 of the source, and finds a free
 * file name by probing the folder.
 */
#include "ui/designer/records.h"

#include "ui/designer/proptable.h"

#include <vector>

namespace designer {

tamb::RecTags& unpackedLampRecord(tamb::RecTags& out, const QRect& rect, int lamp,
                                  const tamb::RecTags& source)
{
    // This replaces all of out before source is read, so the two must be different records.
    out = tamb::RecTags::make(4, rect.x(), rect.y(), rect.width(), rect.height(), lamp);
    std::vector<int> slots(12, -2);
    slots[0] = lamp;
    out.setLampSlots(slots);
    tamb::setTagByte(out.typeTags, 7, 1);
    tamb::setTagByte(out.typeTags, 23, 1);
    tamb::setTagByte(out.typeTags, 8, 0);
    std::int32_t led = 0;
    // Only the low byte counts: 256 has a zero low byte, so the tag is removed.
    if (tagIntValue(source.typeTags, 36, led) && (led & 0xFF) != 0)
        tamb::setTagByte(out.typeTags, 36, static_cast<std::uint8_t>(led));
    else
        tamb::removeTag(out.typeTags, 36);
    return out;
}

QString uniqueFileName(const QDir& folder, const QString& base, const QString& extension)
{
    QString name = base + QLatin1Char('.') + extension;
    for (int n = 2; folder.exists(name); ++n)
        name = QStringLiteral("%1_%2.%3").arg(base).arg(n).arg(extension);
    return name;
}

} // namespace designer
