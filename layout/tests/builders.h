#pragma once
// Small builders for hand-made z20 streams, component records and BMP pictures in the tests.
#include "layout/rectags.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testz20 {

using tamb::Bytes;

inline void le32(Bytes& b, std::uint32_t v)
{
    tamb::appendLe32(b, v);
}

inline Bytes le32s(std::initializer_list<std::int32_t> values)
{
    Bytes b;
    for (auto v : values)
        le32(b, static_cast<std::uint32_t>(v));
    return b;
}

// Tag list entries written as they are (no kind checks), for building good and bad bytes.
class Props {
public:
    Props& raw(std::initializer_list<std::uint8_t> bytes)
    {
        b_.insert(b_.end(), bytes);
        return *this;
    }
    Props& bytes(const Bytes& v)
    {
        b_.insert(b_.end(), v.begin(), v.end());
        return *this;
    }
    Props& i(std::uint8_t tag, std::int32_t v)
    {
        b_.push_back(tag);
        le32(b_, static_cast<std::uint32_t>(v));
        return *this;
    }
    Props& u8(std::uint8_t tag, std::uint8_t v)
    {
        b_.push_back(tag);
        b_.push_back(v);
        return *this;
    }
    Props& flag(std::uint8_t tag)
    {
        b_.push_back(tag);
        return *this;
    }
    Props& ints(std::uint8_t tag, std::initializer_list<std::int32_t> v)
    {
        b_.push_back(tag);
        auto x = le32s(v);
        b_.insert(b_.end(), x.begin(), x.end());
        return *this;
    }
    Props& blob(std::uint8_t tag, const Bytes& v)
    {
        b_.push_back(tag);
        b_.insert(b_.end(), v.begin(), v.end());
        return *this;
    }
    Props& text(std::uint8_t tag, const std::string& s)
    {
        b_.push_back(tag);
        le32(b_, static_cast<std::uint32_t>(s.size()));
        b_.insert(b_.end(), s.begin(), s.end());
        return *this;
    }
    Props& wide(std::uint8_t tag, const std::u16string& s)
    {
        b_.push_back(tag);
        le32(b_, static_cast<std::uint32_t>(s.size()));
        for (char16_t c : s) {
            b_.push_back(static_cast<std::uint8_t>(c));
            b_.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        return *this;
    }
    // Font block: name, height, charset 1, colour (0x00BBGGRR), style.
    Props& font(std::uint8_t tag, const std::string& name, std::int32_t height, std::int32_t colour,
                std::uint8_t style)
    {
        b_.push_back(tag);
        le32(b_, static_cast<std::uint32_t>(name.size()));
        b_.insert(b_.end(), name.begin(), name.end());
        le32(b_, static_cast<std::uint32_t>(height));
        b_.push_back(1);
        le32(b_, static_cast<std::uint32_t>(colour));
        b_.push_back(style);
        return *this;
    }
    Props& end()
    {
        b_.push_back(0);
        return *this;
    }
    const Bytes& bytes() const { return b_; }

private:
    Bytes b_;
};

// Base list that every record of this system starts with: group, x, y, height, width, number.
inline Props baseOf(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t number,
                    std::int32_t group = 0)
{
    Props p;
    p.i(61, group).i(1, x).i(2, y).i(3, h).i(4, w).i(5, number);
    return p;
}

// A stream: header entries, end marker (with or without the zero word), records, tail.
class Stream {
public:
    Stream& header(std::uint32_t tag, const Bytes& value)
    {
        le32(b_, tag);
        le32(b_, static_cast<std::uint32_t>(value.size()));
        b_.insert(b_.end(), value.begin(), value.end());
        return *this;
    }
    Stream& headerRaw(const Bytes& bytes)
    {
        b_.insert(b_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Stream& endHeader(bool zeroWord = true)
    {
        le32(b_, 0xFFFFFFFFu);
        if (zeroWord)
            le32(b_, 0);
        return *this;
    }
    Stream& record(std::uint32_t type, const Bytes& props)
    {
        le32(b_, type);
        le32(b_, static_cast<std::uint32_t>(props.size() + 8));
        b_.insert(b_.end(), props.begin(), props.end());
        return *this;
    }
    Stream& record(std::uint32_t type, const Props& p) { return record(type, p.bytes()); }
    Stream& raw(const Bytes& bytes)
    {
        b_.insert(b_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const Bytes& bytes() const { return b_; }

private:
    Bytes b_;
};

// A BMP file: 24-bit sized by its size field, or 32-bit whose size field may lie.
inline Bytes bmp(std::int32_t width, std::int32_t height, int bits, std::uint32_t sizeField = 0,
                 std::uint8_t fill = 0x5A)
{
    const std::uint32_t row = bits == 32 ? 4u * static_cast<std::uint32_t>(width < 0 ? -width : width)
                                         : ((3u * static_cast<std::uint32_t>(width) + 3u) & ~3u);
    const std::uint32_t pixels = row * static_cast<std::uint32_t>(height < 0 ? -height : height);
    const std::uint32_t size = 54 + pixels;
    Bytes b(size, fill);
    std::fill(b.begin(), b.begin() + 54, std::uint8_t{0});
    b[0] = 'B';
    b[1] = 'M';
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    put32(2, sizeField ? sizeField : size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    b[26] = 1;
    b[28] = static_cast<std::uint8_t>(bits);
    return b;
}

inline Bytes fromHex(const char* hex)
{
    Bytes out;
    int nibble = -1;
    for (const char* p = hex; *p; ++p) {
        int v;
        if (*p >= '0' && *p <= '9')
            v = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            v = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            v = *p - 'A' + 10;
        else
            continue;
        if (nibble < 0)
            nibble = v;
        else {
            out.push_back(static_cast<std::uint8_t>(nibble << 4 | v));
            nibble = -1;
        }
    }
    return out;
}

inline std::string toHex(const std::uint8_t* p, std::size_t n)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(d[p[i] >> 4]);
        s.push_back(d[p[i] & 15]);
    }
    return s;
}

} // namespace testz20
