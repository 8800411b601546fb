// A stored form from anywhere: the reader stays inside the bytes, and the layout made from it
// keeps only components whose required properties were there.
#include "layout/formlayout.h"
#include "layout/formstream.h"
#include "layout/layout.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<FormObject> objects;
    BinaryFormReader reader(data, size);
    reader.read(objects);
    if (reader.position() > size)
        std::abort();
    BinaryFormReader values(data, size);
    // Each value must take at least its type byte and stay within the data; without that progress
    // this loop would not end.
    while (!values.atEnd()) {
        const std::size_t before = values.position();
        values.readValue();
        if (values.position() <= before || values.position() > size)
            std::abort();
    }
    tamb::Layout layout;
    // The same bytes now go through the whole mapping, which must report success exactly when the
    // plain read found an object.
    const bool read = tamb::readFormLayout(data, size, 0, layout);
    if (read != !objects.empty() || !layout.records.empty())
        std::abort();
    for (const auto& lamp : layout.lamps)
        if (lamp.number < 0)
            std::abort();
    for (const auto& bitmap : layout.bitmaps)
        if (bitmap.picture.size() < 2 || bitmap.picture[0] != 'B' || bitmap.picture[1] != 'M')
            std::abort();
    // A reel entry needs at least one stop and a picture of either kind.
    for (const auto& reel : layout.reels)
        if (reel.stops < 1 || (reel.stopPictures.empty() && reel.bandPicture.empty()))
            std::abort();
    // This holds for a form without a canvas too, where the layout keeps its initial size.
    if (layout.width < 1 || layout.height < 1)
        std::abort();
    return 0;
}
