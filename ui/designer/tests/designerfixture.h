#pragma once
// What the designer's test files share.
#include "layout/rectags.h"

#include <cstdint>
#include <string>

namespace designertest {

// The bytes of a font field: name length, name, size, the kept byte, colour, style.
inline tamb::Bytes fontValue(const std::string& name, std::int32_t size, std::uint8_t kept,
                             std::int32_t colour, std::uint8_t style)
{
    tamb::Bytes b;
    tamb::appendLe32(b, static_cast<std::uint32_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    tamb::appendLe32(b, static_cast<std::uint32_t>(size));
    b.push_back(kept);
    tamb::appendLe32(b, static_cast<std::uint32_t>(colour));
    b.push_back(style);
    return b;
}

} // namespace designertest
