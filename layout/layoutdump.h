#pragma once
// The layout parser's trace on standard error, switched on by TAMB_Z20_DUMP (TAMB_DUMP_ALL adds
// every component's tags, TAMB_Z20_RECDUMP the bytes around a record that did not read). Kept out
// of the parser so that the parser reads as parsing.
#include "layout/layout.h"

#include <cstddef>
#include <cstdint>

namespace tamb {

// Reads the switches afresh: once per parse, which then asks them per entry at no cost.
void refreshZ20DumpSwitches();
bool z20DumpOn();
void dumpHeaderEntry(std::uint32_t tag, const std::uint8_t* v, std::uint32_t len, bool whole);
void dumpComponent(std::uint32_t type, const TagMap& b, const TagMap& t);
// The reel lines, written after the record was decoded.
void dumpReels(const Layout& L, std::uint32_t type, const TagMap& b, const TagMap& t);
void dumpFailure(std::uint32_t type, std::size_t offset, std::uint32_t length, const std::uint8_t* props,
                 std::size_t n, std::size_t stop);
void dumpSummary(int components, std::size_t stop, std::size_t size, bool unparsedFollows);

} // namespace tamb
