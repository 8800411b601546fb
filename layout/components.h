#pragma once
// Decoding of one walked record into the layout's typed lists.
#include "layout/rectags.h"

#include <cstdint>

namespace tamb {

class Layout;

// Appends the typed entries of one record (already walked into its two tag maps) to the
// layout's lists, and sets the layout-level fields of Background, Alpha and AceMatrix records.
void decodeComponent(Layout& layout, int recordIndex, std::uint32_t type, const TagMap& base,
                     const TagMap& typeTags);

} // namespace tamb
