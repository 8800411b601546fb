/*
 * Turns a decoded form stream back into a container with the layout's current values in it, in a
 * single forward pass. saveDatLayout finds the stream, hands a DatRewriter the bytes after the
 * signature and writes the result out. For an object, the rewriter first reads the property list
 * to learn where each value lies, then has patchDatObject build overrides from the layout, then
 * emits the properties and goes on to the children. One DatPatchCounters is shared by the whole
 * walk, so objects and typed-list entries are paired purely by order: the tests that decide
 * whether an object takes an entry must agree with those of the reader that filled the lists. If
 * they disagree once, later objects of that kind get their neighbour's values.
 */
#include "layout/datsave.h"

#include "layout/container.h"
#include "layout/formlayout.h"
#include "layout/layout.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tamb {

namespace {

// Value types of the form stream that the rewriter sizes.
enum : int {
    // These numbers are the type bytes found in the stream, so they cannot be renumbered. A type
    // that is not listed here is passed over as a lone byte by skipValueAt.
    kList = 1,
    kInt8 = 2,
    kInt16 = 3,
    kInt32 = 4,
    kExtended = 5,
    kString = 6,
    kIdent = 7,
    kBinary = 10,
    kSet = 11,
    kLString = 12,
    kCollection = 14,
    kSingle = 15,
    kCurrency = 16,
    kDate = 17,
    kWString = 18,
    kInt64 = 19,
    kUtf8String = 20,
    kDouble = 21,
};

// setBounds pairs these names by index with its x, y, width, height arrays, so the order must stay
// the same in both places.
constexpr std::array<std::string_view, 4> kBoundsNames = {"Left", "Top", "Width", "Height"};

void appendShortString(Bytes& out, const std::string& s)
{
    // Names come from the stream's own length byte, so they never exceed 255 bytes.
    out.push_back(static_cast<std::uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// A text property of type 6, 7 or 12; any other type reads as empty.
std::string datText(const std::uint8_t* data, const DatExtents& extents, std::string_view name)
{
    // A value needs its type byte and at least one more, so that v[1] can be read and the
    // subtraction of the header size below cannot go under zero.
    const auto e = findDatProp(extents, name);
    if (!e || e->length() < 2)
        return {};
    const std::uint8_t* v = data + e->start;
    std::size_t at = 0, n = 0;
    if (v[0] == kString || v[0] == kIdent) {
        at = 2;
        n = v[1];
    } else if (v[0] == kLString && e->length() >= 5) {
        // Type 12 has a four-byte length after the type byte. For 12, 3, 0, 0, 0, 'a', 'b', 'c'
        // the extent is 8, the text starts at 5 and n is 3.
        at = 5;
        n = readLe32(v + 1);
    } else {
        return {};
    }
    // The declared length is cut to what the extent really holds.
    n = std::min(n, e->length() - at);
    return std::string(reinterpret_cast<const char*>(v + at), n);
}

// An integer value of type 2, 3 or 4.
std::optional<std::int32_t> plainInt(const std::uint8_t* v, std::size_t n)
{
    // The size must match the type exactly. The signed casts extend the sign: 2, 0xFF gives -1,
    // and 2, 200 gives -56.
    if (n == 2 && v[0] == kInt8)
        return static_cast<std::int8_t>(v[1]);
    if (n == 3 && v[0] == kInt16)
        return static_cast<std::int16_t>(readLe16(v + 1));
    if (n == 5 && v[0] == kInt32)
        return readLeI32(v + 1);
    return std::nullopt;
}

// An integer, or the text of type 6 or 12, as one comparable value.
std::optional<std::string> plainValue(const std::uint8_t* v, std::size_t n)
{
    // The prefix keeps the kinds apart: the integer 12 becomes "i12" and the text "12" becomes
    // "s12", so they never compare equal.
    if (const auto i = plainInt(v, n))
        return "i" + std::to_string(*i);
    if (n >= 2 && v[0] == kString && n == 2u + v[1])
        return "s" + std::string(reinterpret_cast<const char*>(v + 2), n - 2);
    if (n >= 5 && v[0] == kLString && n - 5 == readLe32(v + 1))
        return "s" + std::string(reinterpret_cast<const char*>(v + 5), n - 5);
    // Other types, identifiers among them, have no comparable form, so sameValue is false for them
    // and the override is written.
    return std::nullopt;
}

// The override says what the value already is: the stored bytes are kept, so that a save
// without edits gives back the source stream exactly.
bool sameValue(const std::uint8_t* stored, std::size_t storedSize, const Bytes& replacement)
{
    // Compares meaning and not encoding. A stored 2, 100 and an override 4, 100, 0, 0, 0 both read
    // as "i100", so the shorter stored form survives. The test on a stops two values without a
    // comparable form from counting as equal.
    const auto a = plainValue(stored, storedSize);
    return a && a == plainValue(replacement.data(), replacement.size());
}

// A missing property and one that is not an integer both give nullopt.
std::optional<std::int32_t> datInt(const std::uint8_t* data, const DatExtents& extents, std::string_view name)
{
    const auto e = findDatProp(extents, name);
    if (!e)
        return std::nullopt;
    return plainInt(data + e->start, e->length());
}

// Looks at the type byte before reading the text, because datText alone would also accept types 6
// and 12. An extent recorded by copyObjectAt holds at least its type byte, so reading the byte at
// start needs no length test.
std::string datIdentifier(const std::uint8_t* data, const DatExtents& extents, std::string_view name)
{
    const auto e = findDatProp(extents, name);
    return e && data[e->start] == kIdent ? datText(data, extents, name) : std::string{};
}

bool holdsBitmap(const std::uint8_t* data, const DatExtents& extents, std::string_view name)
{
    const auto e = findDatProp(extents, name);
    return e && valueHoldsBitmap(data + e->start, e->length());
}

// The lamp number of a "Hint", -1 when the text is empty or its number negative.
std::int32_t hintNumber(const std::uint8_t* data, const DatExtents& extents)
{
    const std::string hint = datText(data, extents, "Hint");
    if (hint.empty())
        return -1;
    const std::int64_t n = hintLeadingNumber(hint);
    return n < 0 ? -1 : static_cast<std::int32_t>(n);
}

// The entry at the counter, advancing it whether or not one is left.
template <typename Entry> const Entry* takeEntry(const std::vector<Entry>& list, std::size_t& counter)
{
    // The counter moves even past the end of the list, so surplus objects simply get nullptr and
    // stay unpatched.
    const std::size_t at = counter++;
    return at < list.size() ? &list[at] : nullptr;
}

// Buttons made from a lamp's "Button" belong to that lamp, not to the colour-button objects:
// the counter passes over them, so it stays a list index.
const LayoutButton* takeButton(const std::vector<LayoutButton>& list, std::size_t& counter)
{
    // With a lamp-made button at index 0 and an ordinary one at 1, the first call moves the
    // counter to 1, returns that entry and leaves the counter at 2.
    while (counter < list.size() && list[counter].fromLamp)
        ++counter;
    return takeEntry(list, counter);
}

// Position and size; where the object lacks one, the override stays (and is added to the
// object) only when the entry differs from what the reader takes in its absence, so that a
// moved component is not silently left where it was.
void setBounds(DatOverrides& overrides, const DatExtents& extents, std::int32_t x, std::int32_t y,
               std::int32_t width, std::int32_t height, std::int32_t readerWidth, std::int32_t readerHeight)
{
    // All four overrides are set first, so the find in the loop below always has an entry to
    // erase.
    setDatBounds(overrides, x, y, width, height);
    const std::array<std::int32_t, 4> value = {x, y, width, height};
    const std::array<std::int32_t, 4> absent = {0, 0, readerWidth, readerHeight};
    // A lamp without "Width" reads as 20 wide. If its entry is still 20 the override is dropped
    // and the object stays without the property; if the entry is 30 it stays and copyObjectAt adds
    // it.
    for (std::size_t k = 0; k < kBoundsNames.size(); ++k)
        if (!findDatProp(extents, kBoundsNames[k]) && value[k] == absent[k])
            overrides.erase(overrides.find(kBoundsNames[k]));
}

template <typename Entry>
void setEntryBounds(DatOverrides& overrides, const DatExtents& extents, const Entry& e,
                    std::int32_t readerWidth, std::int32_t readerHeight)
{
    setBounds(overrides, extents, e.x, e.y, e.width, e.height, readerWidth, readerHeight);
}

// Shared by the three reel classes, which draw on one list and one counter. The caller must
// already have found a picture in the object, since a call uses up an entry.
void patchReel(const Layout& layout, DatPatchCounters& counters, const DatExtents& extents,
               DatOverrides& overrides, bool lampsFlag)
{
    const LayoutReel* r = takeEntry(layout.reels, counters.reels);
    if (!r)
        return;
    setEntryBounds(overrides, extents, *r, 70, 132);
    setDatInt(overrides, "Number", r->number);
    setDatInt(overrides, "Darkness", r->darkness);
    setDatInt(overrides, "Lamp1", r->lamp1);
    setDatInt(overrides, "Lamp2", r->lamp2);
    setDatInt(overrides, "Lamp3", r->lamp3);
    // A boolean is a type byte without payload, 9 for true and 8 for false, so one byte is the
    // complete value.
    if (lampsFlag && findDatProp(extents, "ReelLamps"))
        datOverride(overrides, "ReelLamps") = Bytes{static_cast<std::uint8_t>(r->lampsShown ? 9 : 8)};
}

} // namespace

bool DatRewriter::skipBytes(std::uint64_t n)
{
    // Comparing with what is left, instead of adding n to the position, means a huge declared
    // length cannot wrap around.
    const std::uint64_t left = size_ - pos_;
    if (n > left) {
        pos_ = size_;
        return false;
    }
    pos_ += static_cast<std::size_t>(n);
    return true;
}

bool DatRewriter::readU32(std::uint32_t& value)
{
    // Too few bytes move the position to the end, as in skipBytes, so later reads fail as well.
    if (size_ - pos_ < 4) {
        pos_ = size_;
        return false;
    }
    value = readLe32(data_ + pos_);
    pos_ += 4;
    return true;
}

// One length byte, then that many bytes. A length of 0 gives an empty string, which is why callers
// that read lists peek for the closing 0 first.
bool DatRewriter::readShortString(std::string& out)
{
    if (pos_ >= size_)
        return false;
    const std::size_t n = data_[pos_++];
    if (n > size_ - pos_) {
        pos_ = size_;
        return false;
    }
    out.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
}

bool DatRewriter::skipValue()
{
    return skipValueAt(0);
}

// Items of a collection as the form reader passes over them: an optional order value, then a
// list of named values ended by a 0; a 0 ends the collection.
bool DatRewriter::skipCollection(int depth)
{
    if (depth > kMaxDepth)
        return false;
    for (;;) {
        const int b = peek();
        if (b < 0)
            return false;
        if (b == 0) {
            ++pos_;
            return true;
        }
        // peek leaves the type byte in place because skipValueAt reads it itself. The loop then
        // looks at the next byte afresh, so several integers in a row are passed over too.
        if (b == kInt8 || b == kInt16 || b == kInt32) {
            if (!skipValueAt(depth + 1))
                return false;
            continue;
        }
        // Any other byte ends the collection without being consumed, and the caller goes on from
        // it.
        if (b != kList)
            return true;
        ++pos_;
        // A name cannot begin with 0 here, since a zero length byte is the end of the item.
        while (peek() > 0) {
            std::string name;
            if (!readShortString(name) || !skipValueAt(depth + 1))
                return false;
        }
        if (peek() < 0)
            return false;
        ++pos_;
    }
}

// The depth bounds recursion on nested input. A list adds one level and a collection two, one here
// and one for its items, so with a limit of 64 the 65th nested list or the 33rd nested collection
// makes the read fail.
bool DatRewriter::skipValueAt(int depth)
{
    if (pos_ >= size_)
        return false;
    const int type = data_[pos_++];
    std::uint32_t n = 0;
    switch (type) {
    case kList:
        if (depth >= kMaxDepth)
            return false;
        // List items are bare values without names. A 0 byte closes the list, and running out of
        // data before it is a failure.
        while (peek() > 0)
            if (!skipValueAt(depth + 1))
                return false;
        if (peek() < 0)
            return false;
        ++pos_;
        return true;
    case kInt8: return skipBytes(1);
    case kInt16: return skipBytes(2);
    case kInt32:
    case kSingle: return skipBytes(4);
    case kExtended: return skipBytes(10);
    case kString:
    case kIdent:
        if (pos_ >= size_)
            return false;
        n = data_[pos_++];
        return skipBytes(n);
    case kBinary:
    case kLString:
    case kUtf8String: return readU32(n) && skipBytes(n);
    case kSet:
        // A set is a run of short strings closed by an empty one, whose length byte is the 0
        // tested here.
        while (peek() > 0) {
            std::string name;
            if (!readShortString(name))
                return false;
        }
        if (peek() < 0)
            return false;
        ++pos_;
        return true;
    case kCollection: return skipCollection(depth + 1);
    case kCurrency:
    case kDate:
    case kInt64:
    case kDouble: return skipBytes(8);
    // The count is in two-byte units. Doubling it in 64 bits keeps a count such as 0x80000000 from
    // wrapping to 0 and passing as an empty string.
    case kWString: return readU32(n) && skipBytes(2 * static_cast<std::uint64_t>(n));
    default: return true; // null, false, true, nil and unknown types: the type byte alone
    }
}

bool DatRewriter::copyObject(Bytes& out, const Layout& layout, DatPatchCounters& counters)
{
    return copyObjectAt(out, layout, counters, 0);
}

// Objects are visited parent first, then children in stream order, and this order decides which
// list entry an object receives. On failure the counters and out keep what was done so far.
bool DatRewriter::copyObjectAt(Bytes& out, const Layout& layout, DatPatchCounters& counters, int depth)
{
    if (depth > kMaxDepth || pos_ >= size_)
        return false;
    // A byte of 0xF0 or more is taken as a prefix before the class name and copied unchanged, so
    // it is never read as a name length.
    if (data_[pos_] >= 0xF0)
        out.push_back(data_[pos_++]);
    std::string className, objectName;
    if (!readShortString(className) || !readShortString(objectName))
        return false;
    appendShortString(out, className);
    appendShortString(out, objectName);

    struct Prop {
        std::string name;
        DatExtent value;
    };
    // The vector keeps stream order and repeated names for the output, while the map serves
    // lookups by name.
    std::vector<Prop> props;
    DatExtents extents;
    for (;;) {
        const int b = peek();
        if (b < 0)
            return false;
        if (b == 0) {
            ++pos_;
            break;
        }
        Prop p;
        if (!readShortString(p.name))
            return false;
        p.value.start = pos_;
        if (!skipValue())
            return false;
        p.value.end = pos_;
        // For a repeated name the last value is the one looked up. An override, if there is one,
        // is still checked against each occurrence when they are written.
        extents.insert_or_assign(p.name, p.value);
        props.push_back(std::move(p));
    }

    DatOverrides overrides;
    // This needs the complete property list, because the choice of entry depends on properties
    // that may come anywhere in it. It must also run before the children are copied, or they would
    // take their entries first.
    patchDatObject(layout, counters, className, data_, extents, overrides);
    for (const Prop& p : props) {
        appendShortString(out, p.name);
        const auto it = overrides.find(p.name);
        if (it != overrides.end() && !sameValue(data_ + p.value.start, p.value.length(), it->second))
            out.insert(out.end(), it->second.begin(), it->second.end());
        else
            out.insert(out.end(), data_ + p.value.start, data_ + p.value.end);
    }
    // Only the four bounds can be added to an object. An override for another absent property,
    // such as a "Caption", is dropped, as nothing writes it. A bound left over here is one that
    // setBounds found to differ from the reader's default.
    for (std::string_view name : kBoundsNames) {
        const auto it = overrides.find(name);
        if (it != overrides.end() && !findDatProp(extents, name)) {
            appendShortString(out, std::string(name));
            out.insert(out.end(), it->second.begin(), it->second.end());
        }
    }
    // Closes the property list. The source's own 0 was consumed without being copied, and added
    // bounds have to come before it.
    out.push_back(0);

    // Children follow until a 0 byte, which is likewise consumed here and written again after the
    // loop.
    for (;;) {
        const int b = peek();
        if (b < 0)
            return false;
        if (b == 0) {
            ++pos_;
            break;
        }
        if (!copyObjectAt(out, layout, counters, depth + 1))
            return false;
    }
    out.push_back(0);
    return true;
}

bool saveDatLayout(const Layout& layout, const std::string& sourcePath, const std::string& outputPath,
                   std::string* why)
{
    auto fail = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    const Bytes source = readContainerCached(sourcePath);
    if (source.empty())
        return fail("the layout's own file cannot be read as a layout container");
    static constexpr char kSignature[] = "TPF0";
    // The first occurrence of the signature counts. Whatever precedes it is kept as a prefix of
    // the output.
    const auto sig = std::search(source.begin(), source.end(), kSignature, kSignature + 4);
    if (sig == source.end())
        return fail(
            "the layout's own file holds no form stream to write into (only a layout read from a .dat "
            "can be saved as one)");
    // With the signature at offset 10, start is 14: bytes 0 to 13 are copied as they are and the
    // rewriter begins at the root object's first byte.
    const std::size_t start = static_cast<std::size_t>(sig - source.begin()) + 4;
    Bytes out(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(start));
    out.reserve(source.size() + 64);
    DatRewriter rewriter(source.data(), source.size(), start);
    DatPatchCounters counters;
    // A stream that ends inside its root object would be written cut off: refused instead.
    if (!rewriter.copyObject(out, layout, counters))
        return fail("the form stream of the layout's own file ends before its root object does");
    // Whatever follows the root object is carried over from where the rewriter stopped. This is
    // valid only after copyObject succeeded, when the position lies just past the root's final 0.
    out.insert(out.end(), source.begin() + static_cast<std::ptrdiff_t>(rewriter.position()), source.end());
    std::string error;
    if (writePlainContainer(out, sourcePath, outputPath, &error))
        return true;
    // The writer's own message is preferred, with a general one in case it left none.
    if (why)
        *why = error.empty() ? std::string("the file could not be written") : error;
    return false;
}

// Each branch tests first whether the object qualifies and only then takes an entry, so an object
// that fails the test leaves the counter alone. Classes not named here get no overrides and are
// copied unchanged.
void patchDatObject(const Layout& layout, DatPatchCounters& counters, std::string_view c,
                    const std::uint8_t* data, const DatExtents& extents, DatOverrides& overrides)
{
    if (c == "TImage") {
        if (!holdsBitmap(data, extents, "Picture.Data"))
            return;
        if (const LayoutBitmap* e = takeEntry(layout.bitmaps, counters.bitmaps))
            setEntryBounds(overrides, extents, *e, 0, 0);
    } else if (c == "TLabel") {
        // A caption that is missing, empty or of a type datText does not read makes the label take
        // no entry.
        if (datText(data, extents, "Caption").empty())
            return;
        if (const LayoutLabel* e = takeEntry(layout.labels, counters.labels)) {
            setEntryBounds(overrides, extents, *e, 0, 0);
            setDatCaption(overrides, e->caption);
        }
    } else if (c == "TLamp" || c == "TLamp2") {
        if (hintNumber(data, extents) < 0)
            return;
        // The reader takes the surface as an identifier only, so a text value is a shape lamp.
        if (c == "TLamp2" && datIdentifier(data, extents, "SurfaceType") == "stBrushImage" &&
            holdsBitmap(data, extents, "OnImage1.Data")) {
            // An exhausted picture-lamp list gives nothing: the shape lamps are other objects.
            if (const LayoutLampImage* e = takeEntry(layout.lampImages, counters.lampImages)) {
                setEntryBounds(overrides, extents, *e, 0, 0);
                setDatNumberText(overrides, "Hint", e->number);
            }
            return;
        }
        // Reached by a TLamp, and by a TLamp2 that lacks either the brush surface or the bitmap.
        // 20 by 20 is the size assumed where the object gives none.
        if (const LayoutLamp* e = takeEntry(layout.lamps, counters.lamps)) {
            setEntryBounds(overrides, extents, *e, 20, 20);
            setDatNumberText(overrides, "Hint", e->number);
            setDatCaption(overrides, e->caption);
        }
    } else if (c == "TReel") {
        // The reader looks for pictures only up to the reel's stop count (12, 16 or 24, else
        // 16); an object it skipped must not take a reel entry from the one it did read.
        const auto stops = datInt(data, extents, "Stops");
        // An absent or non-integer "Stops" compares unequal to both numbers, so it is dereferenced
        // only when it holds 12 or 24. A value of 20, for example, leads to 16 pictures being
        // tried.
        const int n = stops == 12 || stops == 24 ? *stops : 16;
        for (int k = 1; k <= n; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "reel%d.Data", k);
            if (holdsBitmap(data, extents, name)) {
                patchReel(layout, counters, extents, overrides, true);
                return;
            }
        }
    } else if (c == "TFancyReel" || c == "TBandReel") {
        if (holdsBitmap(data, extents, "Band.Data"))
            patchReel(layout, counters, extents, overrides, false);
    } else if (c == "TzcShapeBitColBtn" || c == "TzNWColorBtn") {
        if (const LayoutButton* e = takeButton(layout.buttons, counters.buttons))
            setEntryBounds(overrides, extents, *e, 50, 25);
    } else if (c == "TSevenSegment") {
        if (const LayoutSevenSeg* e = takeEntry(layout.sevenSegs, counters.sevenSegs)) {
            setEntryBounds(overrides, extents, *e, 0, 0);
            setDatInt(overrides, "Tag", e->number);
        }
    } else if (c == "TAlpha") {
        // The layout has a single alpha display and no counter for it, so each TAlpha object
        // receives the same bounds.
        if (layout.hasAlpha)
            setBounds(overrides, extents, layout.alphaX, layout.alphaY, layout.alphaWidth, layout.alphaHeight,
                      0, 0);
    }
}

std::optional<DatExtent> findDatProp(const DatExtents& extents, std::string_view name)
{
    const auto it = extents.find(name);
    if (it == extents.end())
        return std::nullopt;
    return it->second;
}

// The reference stays valid while other names are added, because map nodes do not move. Callers
// replace the whole content, so setting a name twice keeps the last value.
Bytes& datOverride(DatOverrides& overrides, std::string_view name)
{
    auto it = overrides.find(name);
    if (it == overrides.end())
        it = overrides.emplace(std::string(name), Bytes{}).first;
    return it->second;
}

// Integers are always encoded in the five-byte form, whatever their size. sameValue later restores
// a shorter stored form when the number has not changed.
void setDatInt(DatOverrides& overrides, std::string_view name, std::int32_t value)
{
    Bytes& v = datOverride(overrides, name);
    v.assign(1, kInt32);
    appendLe32(v, static_cast<std::uint32_t>(value));
}

void setDatBounds(DatOverrides& overrides, std::int32_t left, std::int32_t top, std::int32_t width,
                  std::int32_t height)
{
    setDatInt(overrides, "Left", left);
    setDatInt(overrides, "Top", top);
    setDatInt(overrides, "Width", width);
    setDatInt(overrides, "Height", height);
}

namespace {

void encodeText(Bytes& v, const std::string& text)
{
    v.clear();
    // The short form has a single length byte, so 255 bytes is its limit and a text of 256 takes
    // the long form. The number 12 from setDatNumberText becomes 6, 2, '1', '2'.
    if (text.size() < 256) {
        v.push_back(kString);
        v.push_back(static_cast<std::uint8_t>(text.size()));
    } else {
        v.push_back(kLString);
        appendLe32(v, static_cast<std::uint32_t>(text.size()));
    }
    v.insert(v.end(), text.begin(), text.end());
}

} // namespace

void setDatNumberText(DatOverrides& overrides, std::string_view name, std::int32_t value)
{
    encodeText(datOverride(overrides, name), std::to_string(value));
}

void setDatCaption(DatOverrides& overrides, const std::string& text)
{
    encodeText(datOverride(overrides, "Caption"), text);
}

bool valueHoldsBitmap(const std::uint8_t* value, std::size_t extentLength)
{
    // The type byte and the four-byte length come first, so data starts at offset 5. The length
    // word itself is not consulted; the extent sets the bound.
    if (extentLength < 5 || value[0] != kBinary)
        return false;
    // The mark may lie anywhere in the data, not just at its start. The smallest extent that can
    // match is 7, with 'B' at 5 and 'M' at 6.
    for (std::size_t i = 5; i + 1 < extentLength; ++i)
        if (value[i] == 'B' && value[i + 1] == 'M')
            return true;
    return false;
}

} // namespace tamb
