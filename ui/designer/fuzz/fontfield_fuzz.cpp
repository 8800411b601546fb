// Font fields and integer fields from any bytes: a font is read only when the bytes hold all it
// promises, what is read writes back to bytes that read the same, and an integer field reads the
// value its size says.
#include "ui/designer/fields.h"
#include "ui/designer/proptable.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const designer::FontField f = designer::fontFromBytes(bytes);
    if (f.read) {
        if (size < 14 || static_cast<std::uint64_t>(tamb::readLe32(data)) + 14 > size)
            std::abort();
        const designer::FontField again = designer::fontFromBytes(designer::fontToBytes(f));
        if (!again.read || again.name != f.name || again.size != f.size || again.kept != f.kept ||
            again.colour != f.colour || again.style != f.style)
            std::abort();
    }

    // The same bytes as a record's base font and as an integer field.
    tamb::RecTags rec;
    rec.type = 4;
    tamb::setTag(rec.base, 39, tamb::Bytes(data, data + size));
    tamb::setTag(rec.typeTags, 17, tamb::Bytes(data, data + size));
    designer::FontField read;
    if (designer::readFont(rec, 0, read) != f.read)
        std::abort();
    std::int32_t value = 0;
    const bool present = designer::tagIntValue(rec.typeTags, 17, value);
    if (present != (size > 0))
        std::abort();
    if (size >= 4 && value != tamb::readLeI32(data))
        std::abort();
    if (size == 1 && value != data[0])
        std::abort();
    if ((size == 2 || size == 3) && value != 0)
        std::abort();
    return 0;
}
