#pragma once
// The one entry point for every layout file the program takes by name: its own package (".tzk"
// in any case) and the older program's containers (".kpw", ".dat", any other name), which hold
// a z20 component stream or a stored form.
#include <cstdint>
#include <string>

namespace tamb {

class Layout;

// Fills a freshly constructed layout in place; true when a layout was read. A container whose
// bytes are no z20 stream is read as a stored form when they hold "TPF0".
bool readLayout(const std::string& path, Layout& layout);

// Layout files read through readLayout by this process, a failed read included: a load that
// reads its layout more than once shows here.
std::uint64_t layoutFileReads();

} // namespace tamb
