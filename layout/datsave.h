#pragma once
// Saving an older stored-form (.dat) layout: the source file's form stream is copied object by
// object and only the positions, sizes, captions and a few numbers of the objects the reader
// maps onto the layout's typed lists are replaced, in list order. Everything else is carried
// over byte for byte. No Qt.
#include "layout/rectags.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamb {

class Layout;

// Where one property's value lies in the decoded bytes, its type byte included.
struct DatExtent {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t length() const { return end - start; }
};

using DatExtents = std::map<std::string, DatExtent, std::less<>>;
// Property name to a complete encoded value (type byte and payload).
using DatOverrides = std::map<std::string, Bytes, std::less<>>;

// How many entries each typed list has handed out during one save.
struct DatPatchCounters {
    std::size_t bitmaps = 0;
    std::size_t labels = 0;
    std::size_t lamps = 0;
    std::size_t lampImages = 0;
    std::size_t reels = 0;
    std::size_t buttons = 0;
    std::size_t sevenSegs = 0;
};

// The copying reader over decoded container bytes it does not own.
class DatRewriter {
public:
    DatRewriter(const std::uint8_t* data, std::size_t size, std::size_t offset = 0)
        : data_(data), size_(size), pos_(offset < size ? offset : size)
    {
    }

    // Copies the object at the position and its children into out, replacing what the layout
    // changed. False when the data ends before the object does, or nests deeper than a form
    // reader follows; out then holds a partial copy that must not be written anywhere.
    bool copyObject(Bytes& out, const Layout& layout, DatPatchCounters& counters);
    // Passes over one value; false when the data ends inside it (the position then stays at
    // the end of the data).
    bool skipValue();

    std::size_t position() const { return pos_; }

    static constexpr int kMaxDepth = 64;

private:
    bool copyObjectAt(Bytes& out, const Layout& layout, DatPatchCounters& counters, int depth);
    bool skipValueAt(int depth);
    bool skipCollection(int depth);
    bool skipBytes(std::uint64_t n);
    bool readU32(std::uint32_t& value);
    bool readShortString(std::string& out);
    int peek() const { return pos_ < size_ ? data_[pos_] : -1; }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_;
};

// Writes the layout back into the form stream of the .dat source, as a plain container at the
// output path. False (nothing written) when the source cannot be decoded, holds no "TPF0", its
// stream ends before its root object does, or the write fails; why then says which, when given.
bool saveDatLayout(const Layout& layout, const std::string& sourcePath, const std::string& outputPath,
                   std::string* why = nullptr);

// Fills the overrides of one object of the class, taking the next entry of its typed list.
// Position and size of an object that lacks them are kept in the overrides (and then added to
// the object) only where the entry differs from what the reader takes when they are absent.
void patchDatObject(const Layout& layout, DatPatchCounters& counters, std::string_view className,
                    const std::uint8_t* data, const DatExtents& extents, DatOverrides& overrides);

std::optional<DatExtent> findDatProp(const DatExtents& extents, std::string_view name);
// The override of that name, added empty when absent.
Bytes& datOverride(DatOverrides& overrides, std::string_view name);
void setDatBounds(DatOverrides& overrides, std::int32_t left, std::int32_t top, std::int32_t width,
                  std::int32_t height);
void setDatInt(DatOverrides& overrides, std::string_view name, std::int32_t value);
// The number as decimal text, encoded like a caption.
void setDatNumberText(DatOverrides& overrides, std::string_view name, std::int32_t value);
void setDatCaption(DatOverrides& overrides, const std::string& text);
// True for a binary value whose data (after its length word) holds "BM" within the extent.
bool valueHoldsBitmap(const std::uint8_t* value, std::size_t extentLength);

} // namespace tamb
