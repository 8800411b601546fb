/*
 * Decodes a binary object tree by moving one position, pos_, forward through a byte block.
 * readObject takes an object's two names, its properties and then its children, calling itself for
 * each child and readValueAt for each property value. Runs of properties, children and list values
 * end at a zero byte or at the end of the data, which peek tells apart as 0 and -1. When nesting
 * goes too deep, the position jumps to the end, and that makes the enclosing loops stop. The
 * functions at the bottom look up properties already read.
 */
#include "layout/formstream.h"

#include <algorithm>
#include <array>

namespace {

// Value types of the stream (the older program's TValueType).
enum : int {
    kNull = 0,
    kList = 1,
    kInt8 = 2,
    kInt16 = 3,
    kInt32 = 4,
    kExtended = 5,
    kString = 6,
    kIdent = 7,
    kFalse = 8,
    kTrue = 9,
    kBinary = 10,
    kSet = 11,
    kLString = 12,
    kNil = 13,
    kCollection = 14,
    kSingle = 15,
    kCurrency = 16,
    kDate = 17,
    kWString = 18,
    kInt64 = 19,
    kUtf8String = 20,
    kDouble = 21,
};

} // namespace

void BinaryFormReader::skip(std::uint64_t n)
{
    // The count is 64 bits wide because a wide string can ask for twice a 32-bit length. The
    // position stops at size_ at most.
    const std::uint64_t left = size_ - pos_;
    pos_ += static_cast<std::size_t>(std::min(n, left));
}

std::uint32_t BinaryFormReader::readU32()
{
    std::uint32_t v = 0;
    // The lowest byte comes first: 2C 01 00 00 gives 300. Bytes missing at the end count as zero.
    for (int k = 0; k < 4 && pos_ < size_; ++k)
        v |= static_cast<std::uint32_t>(data_[pos_++]) << (8 * k);
    return v;
}

std::string BinaryFormReader::readShortString()
{
    if (pos_ >= size_)
        return {};
    const std::size_t length = data_[pos_++];
    const std::size_t n = std::min(length, size_ - pos_);
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
}

FormValue BinaryFormReader::readValue()
{
    return readValueAt(0);
}

void BinaryFormReader::skipCollection(int depth)
{
    if (depth > kMaxDepth) {
        pos_ = size_;
        return;
    }
    for (;;) {
        const int b = peek();
        if (b < 0)
            return;
        if (b == 0) {
            ++pos_;
            return;
        }
        if (b == kInt8 || b == kInt16 || b == kInt32) {
            readValueAt(depth + 1); // the item's order value
            continue;
        }
        // The byte stays unread, so the enclosing loop takes it as its own next byte.
        if (b != kList)
            return; // not an item: the rest is not a collection
        ++pos_;
        while (peek() > 0) {
            readShortString();
            readValueAt(depth + 1);
        }
        if (peek() == 0)
            ++pos_;
    }
}

FormValue BinaryFormReader::readValueAt(int depth)
{
    FormValue v;
    if (pos_ >= size_)
        return v;
    const int type = data_[pos_++];
    switch (type) {
    case kList:
        if (depth >= kMaxDepth) {
            pos_ = size_;
            break;
        }
        // The elements are read only to get past them. The list itself keeps kind None, so its
        // property counts as absent.
        while (peek() > 0)
            readValueAt(depth + 1);
        if (peek() == 0)
            ++pos_;
        break;
    case kInt8:
        v.kind = FormValue::Integer;
        if (pos_ < size_)
            v.integer = static_cast<std::int8_t>(data_[pos_++]);
        break;
    case kInt16: {
        // Assembled unsigned and given its sign afterwards: FE FF is 0xFFFE, which becomes -2.
        std::uint16_t u = 0;
        for (int k = 0; k < 2 && pos_ < size_; ++k)
            u = static_cast<std::uint16_t>(u | data_[pos_++] << (8 * k));
        v.kind = FormValue::Integer;
        v.integer = static_cast<std::int16_t>(u);
        break;
    }
    case kInt32:
        v.kind = FormValue::Integer;
        v.integer = static_cast<std::int32_t>(readU32());
        break;
    case kExtended: skip(10); break;
    case kString:
    case kIdent:
        v.kind = type == kString ? FormValue::String : FormValue::Identifier;
        v.text = readShortString();
        break;
    case kFalse:
    case kTrue:
        v.kind = FormValue::Boolean;
        v.boolean = type == kTrue;
        break;
    case kBinary:
    case kLString: {
        const std::size_t length = readU32();
        // Cutting the length before the copy keeps an oversized one from reading past the block or
        // allocating more than the data holds.
        const std::size_t n = std::min(length, size_ - pos_);
        if (type == kBinary) {
            v.kind = FormValue::Binary;
            v.bytes.assign(data_ + pos_, data_ + pos_ + n);
        } else {
            v.kind = FormValue::String;
            v.text.assign(reinterpret_cast<const char*>(data_ + pos_), n);
        }
        pos_ += n;
        break;
    }
    case kSet:
        v.kind = FormValue::StringList;
        for (;;) {
            std::string name = readShortString();
            // An empty name is the end mark of a set. readShortString also returns one when the
            // data runs out, so the loop ends there too.
            if (name.empty())
                break;
            v.list.push_back(std::move(name));
        }
        break;
    case kCollection: skipCollection(depth + 1); break;
    case kSingle: skip(4); break;
    case kCurrency:
    case kDate:
    case kDouble: skip(8); break;
    case kWString:
        // Wide text is not used by any reader; it is passed over whole.
        skip(2 * static_cast<std::uint64_t>(readU32()));
        v.kind = FormValue::String;
        break;
    case kInt64:
        skip(8);
        v.kind = FormValue::Integer;
        break;
    case kUtf8String: skip(readU32()); break;
    default: break; // null, nil and unknown types: only the type byte
    }
    return v;
}

void BinaryFormReader::read(std::vector<FormObject>& out)
{
    readObject(out, 0);
}

void BinaryFormReader::readObject(std::vector<FormObject>& out, int depth)
{
    if (depth > kMaxDepth) {
        pos_ = size_;
        return;
    }
    if (atEnd())
        return;
    // A byte this high is passed over as a prefix and not taken as the length of the class name.
    if (peek() >= 0xF0)
        ++pos_;
    FormObject object;
    object.className = readShortString();
    object.objectName = readShortString();
    while (peek() > 0) {
        std::string name = readShortString();
        // A repeated name keeps its last value. Value nesting starts again at 0 here, separate
        // from the depth of objects.
        object.props.insert_or_assign(std::move(name), readValueAt(0));
    }
    if (peek() == 0)
        ++pos_;
    out.push_back(std::move(object));
    // Each child takes at least the length byte of its class name, so the loop moves forward even
    // on empty names.
    while (peek() > 0)
        readObject(out, depth + 1);
    if (peek() == 0)
        ++pos_;
}

namespace tamb {

const FormValue* findFormProp(const FormProps& props, std::string_view name)
{
    // The map's std::less<> allows a search by string_view without building a string. The pointer
    // leads into props and is valid only while that entry exists.
    const auto it = props.find(name);
    return it == props.end() ? nullptr : &it->second;
}

int shapeNumber(const FormProps& props, std::string_view name, bool lampTable)
{
    static constexpr std::array<std::string_view, 6> kLamp = {"stRectangle",   "stSquare",  "stRoundRect",
                                                              "stRoundSquare", "stEllipse", "stCircle"};
    // The position in the table is the shape number, so the order must stay: gstStar gives 7.
    // Inside this function the table hides the value type of the same name.
    static constexpr std::array<std::string_view, 13> kExtended = {
        "gstRectangle",     "gstSquare",     "gstRoundRect",   "gstRoundSquare", "gstEllipse",
        "gstCircle",        "gstDiamond",    "gstStar",        "gstPolyGon",     "gstTriangleLeft",
        "gstTriangleRight", "gstTriangleUp", "gstTriangleDown"};
    const int fallback = lampTable ? 0 : 2;
    const FormValue* v = findFormProp(props, name);
    if (!v || v->kind != FormValue::Identifier)
        return fallback;
    if (lampTable) {
        const auto it = std::find(kLamp.begin(), kLamp.end(), v->text);
        return it == kLamp.end() ? fallback : static_cast<int>(it - kLamp.begin());
    }
    const auto it = std::find(kExtended.begin(), kExtended.end(), v->text);
    return it == kExtended.end() ? fallback : static_cast<int>(it - kExtended.begin());
}

} // namespace tamb
