#pragma once
// The older program's binary form stream ("TPF0" and the serialised object tree of its layout
// window), read into a flat list of objects with typed property values. Plain values, no Qt.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// One property value of a stored form. Fields the kind does not set stay empty.
struct FormValue {
    enum Kind : int {
        None = 0,
        Integer = 1,
        String = 2,
        Identifier = 3,
        Binary = 4,
        StringList = 5,
        Boolean = 6
    };
    Kind kind = None;
    std::int32_t integer = 0;
    std::string text;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> list;
    bool boolean = false;
};

using FormProps = std::map<std::string, FormValue, std::less<>>;

// One object of the tree: its class, its name and its properties by exact name.
struct FormObject {
    std::string className;
    std::string objectName;
    FormProps props;
};

// Reads a form stream from a byte block it does not own. Nothing is ever read past the end:
// lists and object lists that run out end there, and lengths are cut to the bytes present.
class BinaryFormReader {
public:
    BinaryFormReader(const std::uint8_t* data, std::size_t size, std::size_t offset = 0)
        : data_(data), size_(size), pos_(offset < size ? offset : size)
    {
    }

    // Reads the object at the position and all its children, appending each to out in pre-order.
    void read(std::vector<FormObject>& out);
    FormValue readValue();
    std::string readShortString();

    std::size_t position() const { return pos_; }
    bool atEnd() const { return pos_ >= size_; }

    // Nesting deeper than this (objects in objects, lists in lists) ends the read: no layout
    // window nests anywhere near it, and it keeps a crafted stream from exhausting the stack.
    static constexpr int kMaxDepth = 64;

private:
    void readObject(std::vector<FormObject>& out, int depth);
    FormValue readValueAt(int depth);
    void skipCollection(int depth);
    void skip(std::uint64_t n);
    std::uint32_t readU32();
    int peek() const { return pos_ < size_ ? data_[pos_] : -1; }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_;
};

namespace tamb {

// The property of that exact name, or null.
const FormValue* findFormProp(const FormProps& props, std::string_view name);

// Shape number of an identifier property: lampTable picks the six-shape lamp table ("st...",
// unknown 0), else the extended table ("gst...", unknown 2).
int shapeNumber(const FormProps& props, std::string_view name, bool lampTable);
inline int formShape(const FormProps& props, std::string_view name, bool lampTable)
{
    return shapeNumber(props, name, lampTable);
}

} // namespace tamb
