#pragma once
// Component records and their tagged property bytes: the value kinds of every tag, the walkers
// that split property bytes into tag lists, the decoded form RecTags with its small edit
// operations, and the extra-screen header stored as a record of its own type.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout/sharedbytes.h"

class QString;

namespace tamb {

// Value kinds of a tag: how many bytes follow the tag byte.
enum TagKind : int {
    KindFlag = 0,
    KindInt = 1,
    KindByte = 2,
    KindBlock16 = 3,
    KindBlock24 = 4,
    KindBitmap = 5,
    KindText = 6,
    KindWideText = 7,
    KindFont = 8,
    KindIntList = 9,
    KindBlock48 = 10,
    KindBlock1536 = 11,
    KindNone = 12,
};

// Record type that ends the record section, and the extra-screen header type.
constexpr std::uint32_t kEndRecordType = 0xFFFFFFFFu;
constexpr std::uint32_t kScreenHeaderType = 42;
constexpr std::uint32_t kMaxComponentType = 4096;

int baseTagKind(int tag);
int typeTagKind(int type, int tag);
// True for the component types whose property bytes are tag lists that parsing decodes.
bool isWalkedType(std::uint32_t type);
// Display name of a component type; empty for types without one (the rubber band and the lasso
// among them).
const char* componentTypeName(std::uint32_t type);
// The components list's names: those above, and "RubberBand" for 2 and "Lasso" for 48.
const char* componentListTypeName(std::uint32_t type);
// 4 for an int tag, 1 for a byte tag, else 0.
int scalarTagWidth(int type, int tag, bool baseList);

// Size of one value of the given kind at p with avail bytes after the tag byte; false when the
// kind's rule cannot be met (letters B and M missing, length word missing, unknown kind). The
// size may exceed avail; the caller checks it. All arithmetic is 64-bit.
bool tagValueSize(int kind, const std::uint8_t* p, std::size_t avail, std::int32_t lampCount,
                  std::uint64_t& size);

std::uint32_t readLe32(const std::uint8_t* p);
std::int32_t readLeI32(const std::uint8_t* p);
std::uint16_t readLe16(const std::uint8_t* p);
void appendLe32(Bytes& out, std::uint32_t value);
// Key byte, then the value little-endian (screen headers).
void appendTagInt32(Bytes& out, std::uint8_t key, std::uint32_t value);
inline void appendKeyedInt(Bytes& out, std::uint8_t key, std::int32_t value)
{
    appendTagInt32(out, key, static_cast<std::uint32_t>(value));
}

// One tagged property: the tag byte and a copy of its value bytes.
struct RecTagEntry {
    std::uint8_t tag = 0;
    Bytes value;
    bool operator==(const RecTagEntry&) const = default;
};
using TagList = std::vector<RecTagEntry>;

// A view of one value inside the property bytes.
struct TagValue {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    bool present = false;
};

// Tag number to value view, for one list of one record; a later tag replaces an earlier one.
// Views point into the record's bytes, so the map lives no longer than those bytes.
struct TagMap {
    std::array<TagValue, 256> values{};
    // Keeper of the bytes the views point into, when they are shared: tagBytes then hands out
    // views instead of copies. Set by whoever walks shared bytes; clear() leaves it.
    std::shared_ptr<const void> owner;
    void clear() { values.fill(TagValue{}); }
    const TagValue* find(int tag) const
    {
        if (tag < 0 || tag > 255 || !values[static_cast<std::size_t>(tag)].present)
            return nullptr;
        return &values[static_cast<std::size_t>(tag)];
    }
};

// Failure word of the last index walk on this thread: 0x2000 size or format, 0x1000 + tag an
// unknown kind in a base list, the tag alone an unknown kind in a type list.
int& lastWalkFailure();

// Walks one tag list from pos (left after the terminating 0, or at the failing value). True at
// a 0 tag or at the end of the bytes. Base tag 56 sets lampCount, which sizes int lists.
bool parseTagList(const std::uint8_t* bytes, std::size_t n, std::size_t& pos, std::uint32_t type,
                  bool baseList, TagList& out, std::int32_t& lampCount);
bool indexTagList(const std::uint8_t* bytes, std::size_t n, std::size_t& pos, std::uint32_t type,
                  bool baseList, TagMap& out, std::int32_t& lampCount);
inline bool walkTagMap(const std::uint8_t* bytes, std::size_t n, std::size_t& pos, std::uint32_t type,
                       bool baseList, TagMap& out, std::int32_t& lampCount)
{
    return indexTagList(bytes, n, pos, type, baseList, out, lampCount);
}

// Tag-list operations; "first" is the first entry in list order.
const RecTagEntry* findTag(const TagList& list, int tag);
RecTagEntry* findTag(TagList& list, int tag);
int tagInt(const TagList& list, int tag, int fallback);
void setTag(TagList& list, int tag, const Bytes& value);
void setTagInt(TagList& list, int tag, std::int32_t value);
void setTagByte(TagList& list, int tag, std::uint8_t value);
void removeTag(TagList& list, int tag);
// A small value stored in the width its tag has for the type, so the record reads back: 4 or 1
// bytes, or a flag tag present for a value other than 0.
void setScalarTag(TagList& list, int type, int tag, bool baseList, int value);

// The extra screen described by a type-42 record.
struct ScreenHeader {
    std::int32_t number = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::u16string title;
    bool hidden = false;
    bool operator==(const ScreenHeader&) const = default;
};

struct RecTags;

// One stored component: its type and property bytes, plus run-time state that no file holds.
struct LayoutRecord {
    std::uint32_t type = 0;
    // Often a view into the stream the layout was read from; an edit gives it bytes of its own.
    SharedBytes props;
    // Run-time state the designer keeps across rebuilds; never written to a stream.
    std::uint32_t id = 0;
    std::uint8_t inBorder = 0;
    std::uint8_t inBlock = 0;

    // Splits the property bytes into the two lists; true only when both walk and together
    // consume the bytes exactly. The lists already filled stay in out on failure.
    bool decode(RecTags& out) const;
    // Re-encodes type and bytes from tags, keeping run-time state; false (record unchanged)
    // when the tags would make bytes that do not decode back to the same tags.
    [[nodiscard]] bool fromRecTags(const RecTags& tags);
    bool bounds(int& x, int& y, int& width, int& height) const;
    int group() const;
    bool toScreenHeader(ScreenHeader& out) const;
    static LayoutRecord fromScreenHeader(const ScreenHeader& header);
};

// A record decoded into its base and type lists.
struct RecTags {
    int type = 0;
    TagList base;
    TagList typeTags;

    static RecTags make(int type, int x, int y, int width, int height, int number);
    // Lamp numbers in n slots (-2 unset): numbers from base tag 57 counted by 56, placed by 58.
    std::vector<int> lampSlots(int n) const;

    // Record accessors of the editors (recaccess.cpp). Setters act on the first entry of a tag,
    // replacing its value in place or appending it at the end of its list.
    // Base tag 63 (UTF-16) when it holds text, else base tag 40 (Latin-1), else empty.
    QString caption() const;
    // Base tag 63; tag 40 is left alone.
    void setCaption(const QString& text);
    // Keeps the caption's encoding: tag 63 when present, else tag 40 (not added for an empty
    // text on a record without either).
    void updateCaption(const QString& text);
    // A copy of the tag's value, empty when absent.
    static Bytes bytes(const TagList& list, int tag);
    // The first (base tag 56) numbers of base tag 57.
    std::vector<int> lampNumbers() const;
    // The compact form: base 56 = slot count, 57 = every slot, 28 = slots of -1 or more; the
    // slot positions (58) and the older per-slot lamp tags go.
    void setLampSlots(const std::vector<int>& slots);
    // Driven by exactly the one lamp.
    void setSingleLamp(int number);
    // The colour of a colour slot; 0x02010201 for a type or slot that has none.
    std::uint32_t slotColour(int slot) const;
    bool operator==(const RecTags&) const = default;
};

// Property bytes of tags: base entries, 0, type entries, 0. Refused (nullopt) when the result
// would not decode back to the same tags (a value whose size does not fit its tag's kind, a
// tag byte 0) or would end a stream's record walk (a type above 4096, a walked type whose base
// list does not begin with tag 61 or 1), so that an edit can never leave a record the reader
// skips.
[[nodiscard]] std::optional<LayoutRecord> encodeRecord(const RecTags& tags, std::string* why = nullptr);
// The same bytes without the check, for callers that rebuild known-good tags.
Bytes encodePropsUnchecked(const RecTags& tags);

// The texts of a component by position: 0 the caption, 1 to 8 a Lamp's further texts (wide
// text type tags 38 to 41 and 82 to 85). Reading gives empty text where the record has none.
constexpr int kTextPositions = 9;
QString text(const RecTags& tags, int position);
// Writes only Lamps, Buttons, Labels and Checkboxes; positions above 0 only on a Lamp, an empty
// text removing the position's tag.
void setText(RecTags& tags, int position, const QString& text);
// The picture tag of an editor's image slot for the component type; 0 when it has none.
std::uint8_t imageTagFor(int type, int slot);
// What slotColour returns for a type or slot without a colour.
constexpr std::uint32_t kNoColourSlot = 0x02010201u;

// Colours as stored (0x00BBGGRR, negative = system colour) turned into 0x00RRGGBB.
std::uint32_t storedColourToRgb(std::int32_t value);
inline std::uint32_t colourFromTColor(std::int32_t value)
{
    return storedColourToRgb(value);
}
// The button-face colour as 0x00RRGGBB (the classic light grey face of a Windows desktop).
std::uint32_t systemButtonFace();
inline std::uint32_t buttonFaceColour()
{
    return systemButtonFace();
}

} // namespace tamb
