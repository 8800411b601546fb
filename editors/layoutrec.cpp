/*
 * Moves lamp data between a host's record list and the forms an editor works with. Records are
 * reached through the host's hooks and addressed by their position in the whole list, while their
 * contents are read and changed as decoded tags. A change to tags, such as setLampFlags makes,
 * reaches the list only when storeRecord writes them back.
 */
#include "editors/layoutrec.h"

namespace layoutrec {

bool storeRecord(Host& host, int index, const tamb::RecTags& tags)
{
    std::vector<tamb::LayoutRecord>& records = host.records();
    // The sign is tested first because a negative index would turn into a huge one in the cast.
    if (index < 0 || static_cast<std::size_t>(index) >= records.size())
        return false;
    return records[static_cast<std::size_t>(index)].fromRecTags(tags);
}

std::vector<int> groupRecordIndices(Host& host)
{
    // A host without a currentGroup hook works on group 0, but the records hook is required.
    const int group = host.currentGroup ? host.currentGroup() : 0;
    const std::vector<tamb::LayoutRecord>& records = host.records();
    std::vector<int> out;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].type != tamb::kScreenHeaderType && records[i].group() == group)
            out.push_back(static_cast<int>(i));
    return out;
}

LampInfo lampInfo(const tamb::LayoutRecord& record, const tamb::RecTags& tags)
{
    LampInfo info;
    info.x = tamb::tagInt(tags.base, 1, 0);
    info.y = tamb::tagInt(tags.base, 2, 0);
    info.width = tamb::tagInt(tags.base, 4, 0);
    info.height = tamb::tagInt(tags.base, 3, 0);
    int x = 0, y = 0, w = 0, h = 0;
    // A record that cannot give its bounds falls back on the plain position and size tags.
    info.bounds =
        record.bounds(x, y, w, h) ? QRect(x, y, w, h) : QRect(info.x, info.y, info.width, info.height);
    info.number = tamb::tagInt(tags.base, 5, 0);
    info.assigned = tamb::tagInt(tags.base, 28, 0);
    info.graphic = tamb::tagInt(tags.typeTags, 7, 0) != 0;
    info.transparent = tamb::tagInt(tags.typeTags, 9, 0) != 0;
    return info;
}

devtool::Bmp32 pictureToBmp(const QImage& picture, bool transparent)
{
    devtool::Bmp32 bmp = devtool::fromQImage(picture);
    if (!transparent || bmp.pixels.empty())
        return bmp;
    // A picture that already holds a hole was keyed before: keying it again would punch out
    // whatever colour now sits in its corner.
    for (std::uint32_t p : bmp.pixels)
        if ((p >> 24) == 0)
            return bmp;
    // The bottom left pixel sets the key. Colours are compared without alpha, and a match loses
    // only its alpha: 0xFF0000FF becomes 0x000000FF.
    const std::uint32_t key = bmp.pixel(0, bmp.height - 1) & 0x00FFFFFFu;
    for (std::uint32_t& p : bmp.pixels)
        if ((p & 0x00FFFFFFu) == key)
            p &= 0x00FFFFFFu;
    return bmp;
}

void setLampFlags(tamb::RecTags& tags, int value)
{
    // A missing tag reads as 0, so clearing flags that were never set also ends here, with tags 33
    // and 34 left alone.
    if (tamb::tagInt(tags.typeTags, 10, 0) == value)
        return;
    tamb::removeTag(tags.typeTags, 33);
    tamb::removeTag(tags.typeTags, 34);
    if (value != 0) {
        tamb::setTagInt(tags.typeTags, 10, value);
        if (value == 1 || value == 3 || value == 5 || value == 7 || value == 17)
            tamb::setTagByte(tags.base, 62, 1);
        else
            tamb::removeTag(tags.base, 62);
    } else {
        tamb::removeTag(tags.typeTags, 10);
        tamb::removeTag(tags.base, 62);
    }
    if (value == 7) {
        tamb::setTagInt(tags.typeTags, 14, 50);
        tamb::setTagInt(tags.typeTags, 11, 10);
    } else {
        tamb::removeTag(tags.typeTags, 14);
    }
}

} // namespace layoutrec
